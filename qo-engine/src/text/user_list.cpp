#include "qo/text/user_list.hpp"

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>

namespace qo {

namespace {

using utext::is_ascii_digit;

bool is_line_end(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool blank(std::string_view s) { return utext::trim_white(s).empty(); }

// The span [b, e) of s without the white space at either end.
std::pair<std::size_t, std::size_t> trimmed_span(std::string_view s, std::size_t b, std::size_t e) {
    const std::string_view part = s.substr(b, e - b);
    const std::string_view t = utext::trim_white(part);
    if (t.empty()) return {b, b};
    const std::size_t start = b + static_cast<std::size_t>(t.data() - part.data());
    return {start, start + t.size()};
}

// Exactly three digits at b, and no digit after them: a digit group.
bool three_digits_at(std::string_view s, std::size_t b, std::size_t e) {
    return b + 3 <= e && is_ascii_digit(s[b]) && is_ascii_digit(s[b + 1]) && is_ascii_digit(s[b + 2]) &&
           (b + 3 == e || !is_ascii_digit(s[b + 3]));
}

// What the whole text settles about the spaces between its digits, for each of its rows.
struct TextMarks {
    // A plain space stands between a digit and three digits starting with 0 ("1 000"): split there,
    // it would leave an entry no one types, so its writer groups digits with plain spaces.
    bool plain_spaces_group = false;
    // Some row groups digits with a space, as its reader finds (RowReader::space_grouped).
    bool spaces_group = false;
};

TextMarks text_marks(std::string_view s) {
    TextMarks marks;
    for (std::size_t i = 1; i + 1 < s.size() && !marks.plain_spaces_group; ++i)
        marks.plain_spaces_group =
            s[i] == ' ' && is_ascii_digit(s[i - 1]) && three_digits_at(s, i + 1, s.size()) && s[i + 1] == '0';
    return marks;
}

// A space that typesetting puts between digits (a figure, en or hair space): it looks like a space
// that groups digits, but the grammar takes none of them, and no one separates entries with it.
bool is_typeset_space(char32_t c) { return (c >= 0x2000 && c <= 0x200A && c != 0x2009) || c == 0x205F; }

// A number whose digits are grouped by a space: "1 000", "12 345.5".
bool groups_with_space(std::string_view text) {
    for (std::size_t i = 1; i < text.size();) {
        std::size_t j = i;
        const char32_t c = utext::next(text, j);
        if (is_digit_group_space(c) && is_ascii_digit(text[i - 1]) && j < text.size() && is_ascii_digit(text[j]))
            return read_user_number(text).has_value();
        i = j;
    }
    return false;
}

// A comma between two digits.
bool comma_between_digits(std::string_view text) {
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == ',' && is_ascii_digit(text[i - 1]) && is_ascii_digit(text[i + 1])) return true;
    return false;
}

// A number whose digits start with a 0 and another digit ("05", "000", "-0647"): no one types it.
bool leads_with_zero(std::string_view entry) {
    std::size_t i = 0;
    if (!entry.empty()) {
        std::size_t j = 0;
        if (is_number_sign(utext::next(entry, j))) i = j;
    }
    return i + 1 < entry.size() && entry[i] == '0' && is_ascii_digit(entry[i + 1]);
}

// An entry the grammar reads that the list does not: it has no value.
void unread(ListEntry& entry, EntryFault fault) {
    entry.fault = fault;
    entry.value = std::numeric_limits<double>::quiet_NaN();
}

// A piece of a row: a run of characters that is (part of) an entry, or a mark that may stand
// between entries.
enum class Kind { atom, quoted, comma, semicolon, space, word_and };

struct Piece {
    Kind kind;
    std::size_t begin = 0, end = 0; // a quoted cell: the text between its quotes
    bool closed = true;             // a quoted cell: its closing quote is written
    bool breaks = false;            // white space holding a tab or a line end
    char32_t single = 0;            // white space of one character: that character
};

bool ascii_iequal(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

std::vector<Piece> pieces_of(std::string_view s, std::size_t b, std::size_t e, ListSource source) {
    const bool field = source == ListSource::typed || source == ListSource::pasted;
    // A list in a question's brackets separates with ";" as a field does ("[1,000; 2,000]"); without
    // brackets a ";" ends the list's clause.
    const bool semicolons = field || source == ListSource::question;
    auto ends_atom = [&](char32_t c) {
        return c == U',' || utext::is_white(c) || (semicolons && c == U';') || (field && c == U'"');
    };
    std::vector<Piece> pieces;
    for (std::size_t i = b; i < e;) {
        std::size_t j = i;
        const char32_t c = utext::next(s, j);
        if (c == U',') {
            pieces.push_back({Kind::comma, i, j});
            i = j;
        } else if (semicolons && c == U';') {
            pieces.push_back({Kind::semicolon, i, j});
            i = j;
        } else if (field && c == U'"') {
            const std::size_t close = s.find('"', j);
            if (close == std::string_view::npos || close >= e) {
                // No closing quote: the entry is what was written, its quote included.
                pieces.push_back({Kind::quoted, i, e, false});
                i = e;
            } else {
                pieces.push_back({Kind::quoted, j, close});
                i = close + 1;
            }
        } else if (utext::is_white(c)) {
            Piece white{Kind::space, i, i};
            std::size_t count = 0, k = i;
            while (k < e) {
                std::size_t next = k;
                const char32_t w = utext::next(s, next);
                if (!utext::is_white(w)) break;
                white.breaks = white.breaks || w == U'\t' || is_line_end(w);
                white.single = w;
                ++count;
                k = next;
            }
            if (count != 1) white.single = 0;
            white.end = k;
            pieces.push_back(white);
            i = k;
        } else {
            std::size_t k = j;
            while (k < e) {
                std::size_t next = k;
                if (ends_atom(utext::next(s, next))) break;
                k = next;
            }
            const bool word_and = source == ListSource::question_run && ascii_iequal(s.substr(i, k - i), "and");
            pieces.push_back({word_and ? Kind::word_and : Kind::atom, i, k});
            i = k;
        }
    }
    return pieces;
}

// One row of a list: its entries, and what its commas and plain spaces between digits did.
struct RowRead {
    std::vector<ListEntry> entries;
    bool bare_groups = false;      // a comma between digits is part of an entry that reads
    bool bare_separates = false;   // a comma between digits separates two entries
    bool separates_groups = false; // such a comma separates a group of three digits that it could group
    bool space_separates = false;  // a plain space between a digit and three digits separates them
};

// An entry in the making: the pieces [first, last] of the row.
struct Span {
    std::size_t first = 0, last = 0;
    bool broken = false;                 // a quoted cell glued to other text
    EntryFault fault = EntryFault::none; // settled by the whole row, not by the entry's text
};

class RowReader {
  public:
    RowReader(std::string_view s, std::size_t b, std::size_t e, ListSource source, const TextMarks& text)
        : s_(s), source_(source), text_(text), p_(pieces_of(s, b, e, source)) {
        for (std::size_t k = 0; k < p_.size(); ++k)
            if (p_[k].kind == Kind::comma && (kind_at(k - 1) == Kind::space || kind_at(k + 1) == Kind::space))
                spaced_ = true;
    }

    // Whether an entry of this row, or of another row of the text, groups its digits with a space.
    // In a question, where white space separates no entries, any space before three digits may
    // group them, for the question's reader to judge ("[2 500,75]").
    bool space_grouped() const {
        if (text_.spaces_group) return true;
        for (std::size_t k = 0; k < p_.size(); ++k)
            if (grouping_space(k) || (question() && space_before_group(k)) ||
                (p_[k].kind == Kind::quoted && groups_with_space(s_.substr(p_[k].begin, p_[k].end - p_[k].begin))))
                return true;
        return false;
    }

    // Another row of the text groups digits with a space.
    void spaces_group() { text_.spaces_group = true; }

    // The row's entries; `row` is its place in the table, from 1.
    std::expected<RowRead, ListRefusal> read(std::size_t row) {
        row_ = row;
        const std::size_t n = p_.size();
        bool other = false;
        for (std::size_t k = 0; k < n; ++k) {
            const Kind kind = p_[k].kind;
            other = other || kind == Kind::semicolon || kind == Kind::quoted || kind == Kind::word_and ||
                    (!question() && kind == Kind::space && (p_[k].breaks || between_entries(k)));
        }
        marks_ = spaced_ || other;
        std::vector<Span> spans;
        if (!split(spans)) return std::unexpected(not_a_list());
        if (auto refusal = settle_spaces(spans)) return std::unexpected(*refusal);
        const bool space_grouped = this->space_grouped();
        if (!marks_) {
            if (space_grouped)
                commas_beside_spaces(spans);
            else if (auto refusal = settle_commas(spans))
                return std::unexpected(*refusal);
        }
        spans = unread_zeros(typeset_spaces(spans));
        RowRead out;
        out.bare_separates =
            !marks_ && std::any_of(bare_between_.begin(), bare_between_.end(), [](bool b) { return b; });
        out.separates_groups = separates_groups_;
        for (std::size_t k = 0; k < n && !question(); ++k)
            out.space_separates =
                out.space_separates || (p_[k].single == U' ' && space_before_group(k) && !grouping_space(k));
        for (const Span& span : spans) {
            ListEntry entry = read_entry(span);
            // Where digits are grouped by spaces, a comma between two digits groups none: it is a
            // decimal comma or a separator, and nothing says which.
            if (space_grouped && entry.fault == EntryFault::none &&
                comma_between_digits(s_.substr(entry.begin, entry.end - entry.begin)))
                unread(entry, EntryFault::decimal_comma);
            out.bare_groups = out.bare_groups || (entry.fault == EntryFault::none && holds_bare_comma(span));
            out.entries.push_back(entry);
        }
        return out;
    }

  private:
    std::string_view s_;
    ListSource source_;
    std::size_t row_ = 0;
    TextMarks text_;
    std::vector<Piece> p_;
    bool spaced_ = false; // a comma with white space beside it separates entries
    bool marks_ = false;  // a comma between digits is part of a number
    // Commas between digits that separate entries, after the split (unmarked rows only).
    std::vector<bool> bare_between_;
    bool separates_groups_ = false; // one of them before three digits that it could group
    std::vector<bool> apart_;       // plain spaces taken as separators for a reading of two

    Kind kind_at(std::size_t k) const { return k < p_.size() ? p_[k].kind : Kind::comma; }

    // In a question white space separates no entries: what stands beside a number up to the next
    // separator is that entry's, for the question's reader to judge ("2,000 thousand").
    bool question() const { return source_ == ListSource::question || source_ == ListSource::question_run; }

    bool ends_with_digit(std::size_t k) const {
        return k < p_.size() && p_[k].kind == Kind::atom && is_ascii_digit(s_[p_[k].end - 1]);
    }
    bool starts_with_digit(std::size_t k) const {
        return k < p_.size() && p_[k].kind == Kind::atom && is_ascii_digit(s_[p_[k].begin]);
    }
    bool starts_with_group(std::size_t k) const {
        return k < p_.size() && p_[k].kind == Kind::atom && three_digits_at(s_, p_[k].begin, p_[k].end);
    }

    // A comma glued between two digits: "1,000", "1,5".
    bool bare_comma(std::size_t k) const {
        return k < p_.size() && p_[k].kind == Kind::comma && k > 0 && ends_with_digit(k - 1) &&
               starts_with_digit(k + 1);
    }

    // One space between a digit and a group of three: a no-break, thin or narrow no-break space
    // always, a plain one where commas with white space separate the entries or where the text
    // settles that plain spaces group.
    bool grouping_space(std::size_t k) const {
        if (!space_before_group(k) || (k < apart_.size() && apart_[k])) return false;
        return p_[k].single != U' ' || spaced_ || text_.plain_spaces_group;
    }

    // One space of a kind that groups digits, between a digit and a group of three.
    bool space_before_group(std::size_t k) const {
        const Piece& p = p_[k];
        if (p.kind != Kind::space || p.single == 0 || !is_digit_group_space(p.single)) return false;
        return k > 0 && ends_with_digit(k - 1) && starts_with_group(k + 1);
    }

    // One space between a number and its "%": the grammar reads "5 %" as one number.
    bool percent_space(std::size_t k) const {
        const Piece& p = p_[k];
        if (p.kind != Kind::space || p.single == 0 || !is_digit_group_space(p.single)) return false;
        return k > 0 && ends_with_digit(k - 1) && k + 1 < p_.size() && p_[k + 1].kind == Kind::atom &&
               s_.substr(p_[k + 1].begin, p_[k + 1].end - p_[k + 1].begin) == "%";
    }

    bool joining_space(std::size_t k) const { return grouping_space(k) || percent_space(k); }

    // A plain single space between digits of this row that is no group: it separates entries.
    bool plain_separator(std::size_t k) const {
        return p_[k].kind == Kind::space && p_[k].single == U' ' && k > 0 && ends_with_digit(k - 1) &&
               starts_with_digit(k + 1) && !grouping_space(k);
    }

    // Where the text settles that plain spaces group digits and this row also separates entries
    // with them ("5 000 10 20 300"), a plain space before three digits may do either, as a comma
    // may in a list of commas: the groups up to the last that an entry no one types settles
    // ("000") are groups, and a plain space after it that could group as well leaves the row
    // reading two ways.
    std::optional<ListRefusal> settle_spaces(std::vector<Span>& spans) {
        if (!text_.plain_spaces_group || spaced_ || question()) return std::nullopt;
        bool separates = false;
        std::optional<std::size_t> last_settled;
        for (std::size_t k = 0; k < p_.size(); ++k) {
            separates = separates || plain_separator(k);
            if (p_[k].single == U' ' && grouping_space(k) && s_[p_[k + 1].begin] == '0') last_settled = k;
        }
        if (!separates) return std::nullopt;
        apart_.assign(p_.size(), false);
        bool open = false;
        for (std::size_t k = 0; k < p_.size(); ++k) {
            if (p_[k].single != U' ' || !grouping_space(k) || (last_settled && k <= *last_settled)) continue;
            apart_[k] = s_[p_[k + 1].begin] != '0';
            open = open || apart_[k];
        }
        if (!open) {
            apart_.clear();
            return std::nullopt;
        }
        std::vector<Span> entries;
        split(entries);
        ListRefusal refusal;
        refusal.kind = ListRefusal::Kind::two_readings;
        refusal.entries = written_plainly(entries);
        apart_.clear();
        refusal.numbers = written_plainly(spans);
        refusal.spaces = true;
        refusal.begin = p_.empty() ? 0 : p_.front().begin;
        refusal.end = p_.empty() ? 0 : p_.back().end;
        return refusal;
    }

    // Entries parted by one space that typesetting puts between digits ("14 633" with U+2007) are
    // one entry that is no number: the space neither groups digits nor separates entries.
    std::vector<Span> typeset_spaces(const std::vector<Span>& spans) const {
        std::vector<Span> out;
        for (std::size_t j = 0; j < spans.size(); ++j) {
            if (j > 0 && marked(spans[j - 1], spans[j]) && is_typeset_space(p_[spans[j - 1].last + 1].single)) {
                out.back().last = spans[j].last;
                out.back().fault = EntryFault::typeset_space;
            } else {
                out.push_back(spans[j]);
            }
        }
        return out;
    }

    bool is_item(std::size_t k) const {
        return k < p_.size() && (p_[k].kind == Kind::atom || p_[k].kind == Kind::quoted);
    }

    bool between_entries(std::size_t k) const {
        return p_[k].kind == Kind::space && k > 0 && is_item(k - 1) && is_item(k + 1) && !joining_space(k);
    }

    // The row's entries as spans of pieces. Commas glued between digits stay inside entries where
    // they are marks; elsewhere settle_commas decides them. An empty entry between two separators is
    // dropped in a field and makes no list in a question.
    bool split(std::vector<Span>& spans) {
        const bool question = this->question();
        std::optional<Span> current;
        bool since_separator = false, any_separator = false;
        Kind last_separator = Kind::atom;
        auto close = [&] {
            if (current) spans.push_back(*current);
            current.reset();
        };
        for (std::size_t k = 0; k < p_.size(); ++k) {
            const Kind kind = p_[k].kind;
            if (kind == Kind::atom || kind == Kind::quoted) {
                const bool glued = current && current->last + 1 == k;
                const bool across = current && current->last + 2 == k;
                if (across && ((bare_comma(k - 1) && marks_) || joining_space(k - 1))) {
                    current->last = k;
                } else if (glued || (across && question && p_[k - 1].kind == Kind::space)) {
                    current->last = k;
                    current->broken = true;
                } else {
                    close();
                    current = Span{k, k};
                }
                since_separator = true;
                continue;
            }
            if (kind == Kind::space) {
                if (!joining_space(k) && !question) close();
                continue;
            }
            if (kind == Kind::comma && bare_comma(k) && marks_) continue;
            // "1, 2, and 3": an "and" right after a comma separates with it.
            if (kind == Kind::word_and && !since_separator && last_separator == Kind::comma) {
                last_separator = kind;
                continue;
            }
            // A separator: a comma, a semicolon or "and".
            close();
            any_separator = true;
            if (!since_separator && question) return false;
            since_separator = false;
            last_separator = kind;
        }
        close();
        if (any_separator && !since_separator && question) return false;
        return true;
    }

    // Only commas separate this row's entries: each separates them, save where an entry no one
    // types ("000") settles that the commas before it group. A comma after the last such entry that
    // could group as well makes the row read two ways.
    std::optional<ListRefusal> settle_commas(std::vector<Span>& spans) {
        // spans[j] follows spans[j - 1] across one comma, when that comma is bare.
        const std::size_t m = spans.size();
        std::vector<bool> bare(m, false), can_group(m, false);
        std::optional<std::size_t> last_settled;
        for (std::size_t j = 1; j < m; ++j) {
            const std::size_t comma = spans[j].first - 1;
            bare[j] = spans[j - 1].last + 2 == spans[j].first && bare_comma(comma);
            can_group[j] = bare[j] && starts_with_group(spans[j].first);
            if (can_group[j] && s_[p_[spans[j].first].begin] == '0') last_settled = j;
        }
        std::vector<bool> groups(m, false);
        bool open = false;
        if (last_settled) {
            for (std::size_t j = 1; j < m; ++j) {
                if (j <= *last_settled)
                    groups[j] = can_group[j];
                else
                    open = open || can_group[j];
            }
        }
        if (open) {
            std::vector<bool> all = groups;
            for (std::size_t j = *last_settled + 1; j < m; ++j) all[j] = can_group[j];
            ListRefusal refusal;
            refusal.kind = ListRefusal::Kind::two_readings;
            refusal.numbers = written_plainly(merged(spans, all));
            refusal.entries = written_plainly(merged(spans, groups));
            refusal.grouping = true;
            refusal.begin = p_.empty() ? 0 : p_.front().begin;
            refusal.end = p_.empty() ? 0 : p_.back().end;
            return refusal;
        }
        bare_between_.assign(m, false);
        for (std::size_t j = 1; j < m; ++j) {
            bare_between_[j] = bare[j] && !groups[j];
            separates_groups_ = separates_groups_ || (bare_between_[j] && can_group[j]);
        }
        spans = merged(spans, groups);
        return std::nullopt;
    }

    // Only commas separate this row's entries, and an entry groups its digits with a space: its
    // writer does not group digits with commas, so a comma between two digits separates entries or
    // is a decimal comma, and nothing says which. Where it would read as a decimal comma ("2 500,75",
    // "1,5") the entry it would make is refused; elsewhere ("1 000,2 000") it separates.
    void commas_beside_spaces(std::vector<Span>& spans) {
        const std::size_t m = spans.size();
        std::vector<bool> decimal(m, false);
        bare_between_.assign(m, false);
        for (std::size_t j = 1; j < m; ++j) {
            const std::size_t comma = spans[j].first - 1;
            if (spans[j - 1].last + 2 != spans[j].first || !bare_comma(comma)) continue;
            const std::size_t b = entry_bytes(spans[j - 1]).first, e = entry_bytes(spans[j]).second;
            std::string point(s_.substr(b, e - b));
            point[p_[comma].begin - b] = '.';
            decimal[j] = read_user_number(point).has_value();
            bare_between_[j] = !decimal[j];
        }
        spans = merged(spans, decimal, EntryFault::decimal_comma);
    }

    // Entries no one types ("05", "000" after a figure space, "00" of "1,00,000") are never read as
    // numbers: each is refused, written as its writer wrote the number, from the entry before it
    // when one mark between digits parts them, to the groups of three that follow it the same way.
    // A decimal comma is what that number is, where it reads as one ("1,05").
    std::vector<Span> unread_zeros(const std::vector<Span>& spans) const {
        std::vector<Span> out;
        for (std::size_t j = 0; j < spans.size(); ++j) {
            if (!unread_zero(spans[j])) {
                out.push_back(spans[j]);
                continue;
            }
            Span run = spans[j];
            if (!out.empty() && marked(out.back(), spans[j])) {
                run.first = out.back().first;
                out.pop_back();
            }
            while (j + 1 < spans.size() && marked(spans[j], spans[j + 1]) && group_alone(spans[j + 1]))
                run.last = spans[++j].last;
            const auto read = read_user_number(entry_text(run));
            run.fault = !read && read.error() == NumberFault::decimal_comma ? EntryFault::decimal_comma
                                                                            : EntryFault::leading_zero;
            out.push_back(run);
        }
        return out;
    }

    bool unread_zero(const Span& span) const {
        if (span.fault != EntryFault::none) return false;
        const std::string_view text = entry_text(span);
        if (!leads_with_zero(text)) return false;
        const auto read = read_user_number(text);
        return read || read.error() == NumberFault::decimal_comma;
    }

    // Two spans parted by one mark between digits: a comma or a single white-space character.
    bool marked(const Span& a, const Span& b) const {
        if (b.first != a.last + 2 || !ends_with_digit(a.last) || !starts_with_digit(b.first)) return false;
        const Piece& mark = p_[a.last + 1];
        return mark.kind == Kind::comma || (mark.kind == Kind::space && mark.single != 0);
    }

    bool group_alone(const Span& span) const {
        const Piece& p = p_[span.first];
        return span.first == span.last && p.kind == Kind::atom && p.end - p.begin == 3 &&
               three_digits_at(s_, p.begin, p.end);
    }

    static std::vector<Span> merged(const std::vector<Span>& spans, const std::vector<bool>& joins,
                                    EntryFault joined = EntryFault::none) {
        std::vector<Span> out;
        for (std::size_t j = 0; j < spans.size(); ++j) {
            if (j > 0 && joins[j]) {
                out.back().last = spans[j].last;
                out.back().broken = out.back().broken || spans[j].broken;
                if (joined != EntryFault::none) out.back().fault = joined;
            } else {
                out.push_back(spans[j]);
            }
        }
        return out;
    }

    std::string written_plainly(const std::vector<Span>& spans) const {
        std::string out;
        for (const Span& span : spans) {
            if (!out.empty()) out += ", ";
            const std::string_view text = entry_text(span);
            out += plain_user_number(text).value_or(std::string(text));
        }
        return out;
    }

    std::pair<std::size_t, std::size_t> entry_bytes(const Span& span) const {
        const Piece& first = p_[span.first];
        const Piece& last = p_[span.last];
        // A quoted cell alone is its inner text; glued to other text it is everything written.
        if (span.first == span.last && first.kind == Kind::quoted && first.closed) return {first.begin, first.end};
        const std::size_t begin = first.kind == Kind::quoted && first.closed ? first.begin - 1 : first.begin;
        const std::size_t end = last.kind == Kind::quoted && last.closed ? last.end + 1 : last.end;
        return {begin, end};
    }

    std::string_view entry_text(const Span& span) const {
        const auto [b, e] = entry_bytes(span);
        return s_.substr(b, e - b);
    }

    bool holds_bare_comma(const Span& span) const {
        for (std::size_t k = span.first; k < span.last; ++k)
            if (p_[k].kind == Kind::comma) return true;
        return false;
    }

    ListEntry read_entry(const Span& span) const {
        ListEntry entry;
        std::tie(entry.begin, entry.end) = entry_bytes(span);
        entry.row = row_;
        if (span.fault != EntryFault::none) {
            entry.fault = span.fault;
            return entry;
        }
        const Piece& first = p_[span.first];
        const bool quoted_alone = span.first == span.last && first.kind == Kind::quoted;
        if (span.broken || (quoted_alone && !first.closed)) {
            // Save in a question, where such an entry would be a number with a decimal comma
            // ("2 500,75"): that is its trouble.
            const auto value = read_user_number(s_.substr(entry.begin, entry.end - entry.begin));
            entry.fault = question() && !value && value.error() == NumberFault::decimal_comma
                              ? EntryFault::decimal_comma
                              : EntryFault::not_a_number;
            return entry;
        }
        const NumberWords words =
            source_ == ListSource::typed || source_ == ListSource::pasted ? NumberWords::read : NumberWords::refused;
        const auto value = read_user_number(s_.substr(entry.begin, entry.end - entry.begin), words);
        if (value) {
            entry.value = *value;
        } else if (value.error() == NumberFault::decimal_comma) {
            entry.fault = EntryFault::decimal_comma;
        } else {
            entry.fault = spaced_ && ungrouped(span) ? EntryFault::ungrouped : EntryFault::not_a_number;
        }
        return entry;
    }

    // An entry whose commas between digits fail to group it in threes, each part being a number
    // ("1,000,2"): what its commas do is the trouble, not what else is written ("$1,000").
    bool ungrouped(const Span& span) const {
        if (!holds_bare_comma(span)) return false;
        for (std::size_t k = span.first; k <= span.last; ++k)
            if (p_[k].kind == Kind::atom && !read_user_number(s_.substr(p_[k].begin, p_[k].end - p_[k].begin)))
                return false;
        return true;
    }

    ListRefusal not_a_list() const {
        ListRefusal refusal;
        refusal.kind = ListRefusal::Kind::not_a_list;
        refusal.begin = p_.empty() ? 0 : p_.front().begin;
        refusal.end = p_.empty() ? 0 : p_.back().end;
        return refusal;
    }
};

std::expected<RowRead, ListRefusal> read_row(RowReader& reader, std::size_t row) {
    auto read = reader.read(row);
    if (read)
        for (std::size_t k = 0; k < read->entries.size(); ++k) read->entries[k].column = k + 1;
    return read;
}

// The readers of the rows [b, e) of a text. Where one row groups digits with a space, every row
// reads a comma between digits as a text that groups with spaces does.
std::vector<RowReader> row_readers(std::string_view s, const std::vector<std::pair<std::size_t, std::size_t>>& rows,
                                   ListSource source, const TextMarks& marks) {
    std::vector<RowReader> readers;
    readers.reserve(rows.size());
    bool spaces_group = false;
    for (const auto& [b, e] : rows) {
        const auto [tb, te] = trimmed_span(s, b, e);
        spaces_group = readers.emplace_back(s, tb, te, source, marks).space_grouped() || spaces_group;
    }
    if (spaces_group)
        for (RowReader& reader : readers) reader.spaces_group();
    return readers;
}

// Entries that a field drops: nothing between two separators.
void drop_empty(std::vector<ListEntry>& entries) {
    std::erase_if(entries, [](const ListEntry& e) { return e.begin == e.end; });
}

// The lines of a text: "\r\n", "\r" and "\n" each end one.
std::vector<std::pair<std::size_t, std::size_t>> line_spans(std::string_view s) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        lines.emplace_back(start, i);
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.emplace_back(start, s.size());
    return lines;
}

// The rows of a typed table written "[[1, 2], [3, 4]]": the brackets at both ends go, and a "]"
// followed by white space, at most one ",", white space and a "[" ends a row; any other bracket
// stays in its row, whose entry it spoils.
std::vector<std::pair<std::size_t, std::size_t>> bracketed_rows(std::string_view s, std::size_t b, std::size_t e) {
    while (b < e && (s[b] == '[' || s[b] == ']')) ++b;
    while (e > b && (s[e - 1] == '[' || s[e - 1] == ']')) --e;
    auto skip_white = [&](std::size_t j) {
        while (j < e) {
            std::size_t k = j;
            if (!utext::is_white(utext::next(s, k))) break;
            j = k;
        }
        return j;
    };
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    std::size_t start = b;
    for (std::size_t i = b; i < e; ++i) {
        if (s[i] != ']') continue;
        std::size_t j = skip_white(i + 1);
        if (j < e && s[j] == ',') j = skip_white(j + 1);
        if (j < e && s[j] == '[') {
            rows.emplace_back(start, i);
            start = j + 1;
            i = j;
        }
    }
    rows.emplace_back(start, e);
    return rows;
}

// The rows of a typed table: in brackets, or separated by ";" and line ends.
std::vector<std::pair<std::size_t, std::size_t>> typed_rows(std::string_view s) {
    const auto [b, e] = trimmed_span(s, 0, s.size());
    if (s.substr(b, e - b).starts_with("[[")) return bracketed_rows(s, b, e);
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    std::size_t start = b;
    for (std::size_t i = b; i < e;) {
        std::size_t j = i;
        const char32_t c = utext::next(s, j);
        if (c == U';' || is_line_end(c)) {
            rows.emplace_back(start, i);
            start = j;
        }
        i = j;
    }
    rows.emplace_back(start, e);
    return rows;
}

std::expected<UserList, ListRefusal> read_typed(std::string_view s, ListShape shape, ListSource source) {
    UserList out;
    const TextMarks marks = text_marks(s);
    if (shape == ListShape::table) {
        const auto rows = typed_rows(s);
        auto readers = row_readers(s, rows, source, marks);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (blank(s.substr(rows[r].first, rows[r].second - rows[r].first))) continue;
            auto row = read_row(readers[r], out.rows.size() + 1);
            if (!row) return std::unexpected(row.error());
            drop_empty(row->entries);
            out.rows.push_back(std::move(row->entries));
        }
        return out;
    }
    auto [b, e] = trimmed_span(s, 0, s.size());
    if (source == ListSource::typed && e - b > 1 && s[b] == '[' && s[e - 1] == ']') ++b, --e;
    std::tie(b, e) = trimmed_span(s, b, e);
    RowReader reader(s, b, e, source, marks);
    auto row = read_row(reader, 1);
    if (!row) return std::unexpected(row.error());
    if (source == ListSource::typed) drop_empty(row->entries);
    out.rows.push_back(std::move(row->entries));
    return out;
}

// How one pasted line without tabs reads.
struct PastedLine {
    enum class Kind {
        blank,
        typed,
        // One number with its commas grouping digits, or several entries ("12,345").
        group,
        // One number with a decimal comma, or several entries ("1,5", "10,20").
        decimal,
        // One number with its plain spaces grouping digits, or several entries ("12 345").
        spaced,
    };
    Kind kind = Kind::blank;
    std::size_t begin = 0, end = 0; // the line without the white space around it
    std::expected<RowRead, ListRefusal> typed = RowRead{};
    double number = 0; // the line as one number
};

// The line with its commas and points swapped, as a decimal comma's writer meant it, written
// plainly: "1.234,5" is 1234.5.
std::string decimal_reading(std::string_view line) {
    std::string swapped(line);
    for (char& c : swapped) c = c == ',' ? '.' : c == '.' ? ',' : c;
    return plain_user_number(swapped).value_or(std::string(line));
}

PastedLine read_pasted_line(std::string_view s, std::size_t b, std::size_t e, std::size_t row, RowReader& reader) {
    PastedLine line;
    std::tie(line.begin, line.end) = trimmed_span(s, b, e);
    const std::string_view text = s.substr(line.begin, line.end - line.begin);
    if (text.empty()) return line;
    line.kind = PastedLine::Kind::typed;
    line.typed = read_row(reader, row);
    if (!line.typed) return line;
    drop_empty(line.typed->entries);
    if (line.typed->entries.size() < 2) return line;
    const auto number = read_user_number(text);
    if (number) {
        line.number = *number;
        if (line.typed->bare_separates)
            line.kind = PastedLine::Kind::group;
        else if (line.typed->space_separates)
            line.kind = PastedLine::Kind::spaced;
    } else if (number.error() == NumberFault::decimal_comma && line.typed->bare_separates) {
        line.kind = PastedLine::Kind::decimal;
    }
    return line;
}

ListEntry whole_line_entry(const PastedLine& line, std::size_t row) {
    ListEntry entry;
    entry.begin = line.begin;
    entry.end = line.end;
    entry.row = row;
    entry.column = 1;
    entry.value = line.number;
    entry.whole_line = true;
    if (line.kind == PastedLine::Kind::decimal) unread(entry, EntryFault::decimal_comma);
    return entry;
}

void join(std::string& out, std::string_view piece, std::string_view separator = ", ") {
    if (piece.empty()) return;
    if (!out.empty()) out += separator;
    out += piece;
}

std::string plainly(std::string_view s, const std::vector<ListEntry>& entries) {
    std::string out;
    for (const ListEntry& entry : entries) {
        const std::string_view text = s.substr(entry.begin, entry.end - entry.begin);
        join(out, plain_user_number(text).value_or(std::string(text)));
    }
    return out;
}

// A pasted row is a row of a table, and part of the one row of a list.
void add_pasted_row(UserList& out, std::vector<ListEntry> row, ListShape shape) {
    if (shape == ListShape::table) {
        out.rows.push_back(std::move(row));
        return;
    }
    if (out.rows.empty()) out.rows.emplace_back();
    out.rows[0].insert(out.rows[0].end(), row.begin(), row.end());
}

// The lines of a paste without tabs. Lines whose commas read both as one number and as entries
// follow the lines that settle what a comma between digits is: a line that groups digits with one,
// or a line where one can only separate entries ("10,20,30"). Where no line settles it, or lines
// disagree, a list of several lines reads two ways, and a table takes its rows as typed, as a
// spreadsheet copies a table with tabs. A line whose plain spaces read both ways ("12 345") is
// settled only by the whole text (text_marks), as it reads its spaces; a line that reads two ways
// by itself ("1,000,500") refuses a list or a table of several lines.
std::expected<UserList, ListRefusal>
read_pasted_lines(std::string_view s, const std::vector<std::pair<std::size_t, std::size_t>>& spans, ListShape shape) {
    auto readers = row_readers(s, spans, ListSource::pasted, text_marks(s));
    std::vector<PastedLine> lines;
    bool group_evidence = false, separate_evidence = false;
    std::size_t filled = 0;
    for (std::size_t r = 0; r < spans.size(); ++r) {
        const auto [b, e] = spans[r];
        PastedLine& line = lines.emplace_back(read_pasted_line(s, b, e, r + 1, readers[r]));
        if (line.kind == PastedLine::Kind::blank) continue;
        ++filled;
        if (!line.typed || line.kind != PastedLine::Kind::typed) continue;
        group_evidence = group_evidence || line.typed->bare_groups;
        separate_evidence = separate_evidence || line.typed->bare_separates;
    }
    const bool as_numbers = group_evidence && !separate_evidence;
    const bool as_entries = separate_evidence && !group_evidence;
    // Whether the line is read as one number, as entries, or neither is settled.
    auto settled = [&](const PastedLine& line) {
        switch (line.kind) {
        case PastedLine::Kind::group:
        case PastedLine::Kind::decimal: return as_numbers || as_entries;
        case PastedLine::Kind::spaced: return false;
        default: return true;
        }
    };
    bool unsettled = false, unsettled_line = false;
    ListRefusal refusal;
    refusal.kind = ListRefusal::Kind::two_readings;
    for (const PastedLine& line : lines) {
        if (line.kind == PastedLine::Kind::blank) continue;
        if (!line.typed) {
            unsettled_line = true;
            refusal.decimal = refusal.decimal || line.typed.error().decimal;
            refusal.grouping = refusal.grouping || line.typed.error().grouping;
            refusal.spaces = refusal.spaces || line.typed.error().spaces;
            continue;
        }
        if (settled(line)) continue;
        unsettled = true;
        refusal.decimal = refusal.decimal || line.kind == PastedLine::Kind::decimal;
        refusal.grouping = refusal.grouping || line.kind == PastedLine::Kind::group;
        refusal.spaces = refusal.spaces || line.kind == PastedLine::Kind::spaced;
    }
    if (filled > 1 && (unsettled_line || (unsettled && shape == ListShape::list))) {
        // Each reading as the field would show it: a table's rows parted by "; ".
        const std::string_view rows = shape == ListShape::table ? "; " : ", ";
        for (std::size_t r = 0; r < lines.size(); ++r) {
            const PastedLine& line = lines[r];
            if (line.kind == PastedLine::Kind::blank) continue;
            if (!line.typed) {
                join(refusal.numbers, line.typed.error().numbers, rows);
                join(refusal.entries, line.typed.error().entries, rows);
                if (line.typed.error().grouping && refusal.grouping_line == 0) refusal.grouping_line = r + 1;
                continue;
            }
            const std::string_view text = s.substr(line.begin, line.end - line.begin);
            std::string typed = plainly(s, line.typed->entries), number = typed;
            switch (line.kind) {
            case PastedLine::Kind::group:
                if (as_entries) break;
                number = plain_user_number(text).value_or(std::string(text));
                if (as_numbers) typed = number;
                if (refusal.grouping_line == 0) refusal.grouping_line = r + 1;
                break;
            case PastedLine::Kind::spaced: number = plain_user_number(text).value_or(std::string(text)); break;
            case PastedLine::Kind::decimal:
                if (!as_entries) number = decimal_reading(text);
                break;
            default:
                if (line.typed->separates_groups && refusal.separating_line == 0) refusal.separating_line = r + 1;
            }
            join(refusal.numbers, number, rows);
            join(refusal.entries, typed, rows);
        }
        // A table whose commas group in one line and, where they could as well, separate in
        // another: grouped, it is no table anyone meant.
        if (shape == ListShape::table && refusal.grouping_line != 0 && refusal.separating_line != 0)
            refusal.kind = ListRefusal::Kind::lines_differ;
        refusal.end = s.size();
        return std::unexpected(refusal);
    }
    UserList out;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const PastedLine& line = lines[r];
        std::vector<ListEntry> row;
        switch (line.kind) {
        case PastedLine::Kind::blank: break;
        case PastedLine::Kind::group:
        case PastedLine::Kind::decimal:
            if (as_numbers) {
                row.push_back(whole_line_entry(line, r + 1));
                break;
            }
            [[fallthrough]];
        case PastedLine::Kind::spaced:
        case PastedLine::Kind::typed:
            if (line.typed) row = line.typed->entries;
            break;
        }
        add_pasted_row(out, std::move(row), shape);
    }
    if (shape == ListShape::list && out.rows.empty()) out.rows.emplace_back();
    return out;
}

std::expected<UserList, ListRefusal> read_pasted(std::string_view s, ListShape shape) {
    auto spans = line_spans(s);
    // A copied cell or column ends with a line break; so may a few blank lines.
    while (spans.size() > 1 && blank(s.substr(spans.back().first, spans.back().second - spans.back().first)))
        spans.pop_back();
    if (s.find('\t') == std::string_view::npos) return read_pasted_lines(s, spans, shape);
    UserList out;
    out.cells = true;
    const auto cells = pasted_cells(s);
    // Where a cell groups its digits with a space, a cell's comma between digits groups none.
    bool space_grouped = false;
    for (const auto& row : cells)
        for (const PastedCell& cell : row)
            space_grouped = space_grouped || groups_with_space(s.substr(cell.begin, cell.end - cell.begin));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::vector<ListEntry> row;
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            ListEntry entry;
            entry.begin = cells[r][c].begin;
            entry.end = cells[r][c].end;
            entry.row = r + 1;
            entry.column = c + 1;
            if (entry.begin == entry.end) {
                entry.fault = EntryFault::empty;
            } else if (const auto value =
                           read_user_number(s.substr(entry.begin, entry.end - entry.begin), NumberWords::read)) {
                // A cell the grammar reads may still be one no one types ("007"), or one whose comma
                // groups none.
                const std::string_view text = s.substr(entry.begin, entry.end - entry.begin);
                entry.value = *value;
                if (leads_with_zero(text))
                    unread(entry, EntryFault::leading_zero);
                else if (space_grouped && comma_between_digits(text))
                    unread(entry, EntryFault::decimal_comma);
            } else {
                entry.fault =
                    value.error() == NumberFault::decimal_comma ? EntryFault::decimal_comma : EntryFault::not_a_number;
            }
            row.push_back(entry);
        }
        add_pasted_row(out, std::move(row), shape);
    }
    if (shape == ListShape::list && out.rows.empty()) out.rows.emplace_back();
    return out;
}

// A list in brackets and the lists inside it.
class BracketReader {
  public:
    BracketReader(std::string_view s, const EntryJudge& judge) : s_(s), judge_(judge), marks_(text_marks(s)) {}

    std::expected<json::Value, ListRefusal> run() {
        auto read = parse();
        if (!grouped_ || marks_.spaces_group) return read;
        // A list whose entries group digits with spaces reads a comma between digits in each of its
        // lists so.
        marks_.spaces_group = true;
        return parse();
    }

  private:
    std::string_view s_;
    const EntryJudge& judge_;
    TextMarks marks_;
    bool grouped_ = false; // some run of entries groups digits with a space

    std::expected<json::Value, ListRefusal> parse() {
        const auto [b, e] = trimmed_span(s_, 0, s_.size());
        if (b == e || s_[b] != '[') return std::unexpected(not_a_list());
        std::size_t pos = b;
        auto list = read_list(pos, 1);
        if (!list) return list;
        if (pos != e) return std::unexpected(not_a_list());
        return list;
    }

    ListRefusal not_a_list() const {
        ListRefusal refusal;
        refusal.kind = ListRefusal::Kind::not_a_list;
        refusal.end = s_.size();
        return refusal;
    }

    // The list that opens at `pos`; `pos` moves past its "]".
    std::expected<json::Value, ListRefusal> read_list(std::size_t& pos, std::size_t depth) {
        if (depth > kMaxListDepth) return std::unexpected(not_a_list());
        json::Array items;
        std::size_t cursor = pos + 1;
        bool after_list = false;
        while (true) {
            const std::size_t k = s_.find_first_of("[]", cursor);
            if (k == std::string_view::npos) return std::unexpected(not_a_list());
            const bool before_list = s_[k] == '[';
            if (auto run = read_run(cursor, k, after_list, before_list, items); !run)
                return std::unexpected(run.error());
            if (!before_list) {
                pos = k + 1;
                return json::Value(std::move(items));
            }
            std::size_t inner = k;
            auto list = read_list(inner, depth + 1);
            if (!list) return list;
            items.push_back(std::move(*list));
            if (items.size() > kMaxListItems) return std::unexpected(not_a_list());
            cursor = inner;
            after_list = true;
        }
    }

    // The entries written between two lists, or between a list and a bracket: a comma parts them
    // from a list beside them.
    std::expected<void, ListRefusal> read_run(std::size_t b, std::size_t e, bool after_list, bool before_list,
                                              json::Array& items) {
        std::tie(b, e) = trimmed_span(s_, b, e);
        if (after_list) {
            // "[[1][2]]" parts two lists by nothing; "[[1]]" ends after one.
            if (b == e) {
                if (before_list) return std::unexpected(not_a_list());
                return {};
            }
            if (s_[b] != ',') return std::unexpected(not_a_list());
            std::tie(b, e) = trimmed_span(s_, b + 1, e);
            // "], [" parts two lists; "[[1],]" ends in a comma with nothing after it.
            if (b == e) {
                if (!before_list) return std::unexpected(not_a_list());
                return {};
            }
        }
        if (b == e) return {}; // "[]", or a list right after "["
        if (before_list) {
            if (s_[e - 1] != ',') return std::unexpected(not_a_list());
            std::tie(b, e) = trimmed_span(s_, b, e - 1);
            if (b == e) return std::unexpected(not_a_list());
        }
        RowReader reader(s_, b, e, ListSource::question, marks_);
        grouped_ = grouped_ || reader.space_grouped();
        auto row = read_row(reader, 0);
        if (!row) return std::unexpected(row.error());
        const bool grouping = row->bare_groups;
        for (const ListEntry& entry : row->entries) {
            const std::string_view text = s_.substr(entry.begin, entry.end - entry.begin);
            EntryFault fault = entry.fault;
            if (fault == EntryFault::none &&
                (text.find_first_of("%/") != std::string_view::npos || !std::isfinite(entry.value)))
                fault = EntryFault::not_a_number;
            if (fault == EntryFault::not_a_number && judge_) {
                if (const auto value = judge_(text)) {
                    items.push_back(json::Value::from_double(*value));
                    if (items.size() > kMaxListItems) return std::unexpected(not_a_list());
                    continue;
                }
            }
            if (fault != EntryFault::none) {
                ListRefusal refusal;
                refusal.kind = ListRefusal::Kind::entry;
                refusal.fault = fault;
                refusal.grouping = grouping;
                refusal.begin = entry.begin;
                refusal.end = entry.end;
                return std::unexpected(refusal);
            }
            items.push_back(json::Value::from_double(entry.value));
            if (items.size() > kMaxListItems) return std::unexpected(not_a_list());
        }
        return {};
    }
};

} // namespace

std::expected<UserList, ListRefusal> read_user_list(std::string_view text, ListShape shape, ListSource source) {
    if (source == ListSource::pasted) return read_pasted(text, shape);
    return read_typed(text, shape, source);
}

std::expected<json::Value, ListRefusal> read_bracketed_list(std::string_view text, const EntryJudge& judge) {
    return BracketReader(text, judge).run();
}

std::vector<std::vector<PastedCell>> pasted_cells(std::string_view text) {
    auto spans = line_spans(text);
    while (spans.size() > 1 && blank(text.substr(spans.back().first, spans.back().second - spans.back().first)))
        spans.pop_back();
    const bool tabs = text.find('\t') != std::string_view::npos;
    std::vector<std::vector<PastedCell>> rows;
    for (const auto& [b, e] : spans) {
        const std::string_view line = text.substr(b, e - b);
        // A spreadsheet writes a row of empty cells with its tabs: without one a blank line is none.
        if (tabs && blank(line) && line.find('\t') == std::string_view::npos) continue;
        auto& row = rows.emplace_back();
        std::size_t start = b;
        for (std::size_t i = b; i <= e; ++i) {
            if (i < e && text[i] != '\t') continue;
            auto [cb, ce] = trimmed_span(text, start, i);
            if (ce - cb >= 2 && text[cb] == '"' && text[ce - 1] == '"') ++cb, --ce;
            row.push_back({cb, ce});
            start = i + 1;
        }
    }
    const bool trailing_tab = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& row) {
        return row.size() > 1 && row.back().begin == row.back().end;
    });
    if (trailing_tab)
        for (auto& row : rows) row.pop_back();
    return rows;
}

std::string entry_advice(std::string_view written, EntryFault fault) {
    switch (fault) {
    case EntryFault::decimal_comma: return ": " + std::string(kDecimalCommaAdvice);
    case EntryFault::ungrouped: return ": " + std::string(kListGroupingAdvice);
    case EntryFault::typeset_space:
        for (std::size_t i = 0; i < written.size();) {
            std::size_t j = i;
            const char32_t c = utext::next(written, j);
            if (is_typeset_space(c))
                return fmt::format(": U+{:04X} {}", static_cast<std::uint32_t>(c), kTypesetSpaceAdvice);
            i = j;
        }
        return {};
    case EntryFault::leading_zero: break;
    default: return {};
    }
    // The digits that start with 0, and the mark before them, named where it looks like a space.
    std::size_t zero = 0;
    for (std::size_t i = 0; i + 1 < written.size(); ++i) {
        const bool starts = i == 0 || !(is_ascii_digit(written[i - 1]) || written[i - 1] == '.');
        if (starts && written[i] == '0' && is_ascii_digit(written[i + 1])) {
            zero = i;
            break;
        }
    }
    std::size_t end = zero;
    while (end < written.size() && is_ascii_digit(written[end])) ++end;
    const std::string because =
        ": no number starts with 0 and another digit, as " + quote_excerpt(written.substr(zero, end - zero));
    std::size_t sign = 0;
    if (zero > 0 && is_number_sign(utext::next(written, sign)) && sign == zero) return because + " does";
    if (zero == 0) return because + " does";
    std::size_t mark = zero - 1;
    while (mark > 0 && (static_cast<unsigned char>(written[mark]) & 0xC0) == 0x80) --mark;
    std::size_t after = mark;
    const char32_t c = utext::next(written, after);
    const std::string named = utext::is_white(c) && !is_digit_group_space(c)
                                  ? fmt::format(" after U+{:04X}", static_cast<std::uint32_t>(c))
                                  : std::string();
    return because + named + " does; " + std::string(kLeadingZeroAdvice);
}

std::string entry_refusal(std::string_view written, EntryFault fault) {
    return quote_excerpt(written) + " is not a number" + entry_advice(written, fault);
}

std::string two_readings_refusal(std::string_view written, const ListRefusal& refusal) {
    return quote_excerpt(written) + " reads two ways, as [" + clip_excerpt(refusal.numbers) + "] or as [" +
           clip_excerpt(refusal.entries) + "]: write the one meant as it is shown here";
}

} // namespace qo
