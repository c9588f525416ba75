// A number stated in a question, read whole with the one grammar of a number, and the clause it
// stands in, judged against the table of what may stand around a number: the reader takes a value
// only when what follows it is a word the table reads or a word of the input's own texts, up to the
// end of its clause. So "1k" is not 1, "1.5 million" not 1.5, "120 months" not 120 years, "1
// grand" not 1 and "‑1000" not 1000.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "ask/forms.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/text/num.hpp"
#include "qo/text/number_words.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

QuestionText::QuestionText(std::span<const Token> tokens) {
    starts.reserve(tokens.size());
    std::size_t size = 0;
    for (const Token& t : tokens) size += t.space.size() + t.raw.size();
    text.reserve(size);
    typed.reserve(size);
    typed_at.reserve(size + 1);
    // The folded and the typed characters of a token pair one to one, in order; where the typed
    // text runs short (a character folded to two, a number written plainly), the rest of the folded
    // text stands at its end.
    auto add = [&](std::string_view folded, std::string_view as_typed) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < folded.size();) {
            const std::size_t from = i;
            utext::next(folded, i);
            for (std::size_t k = from; k < i; ++k) typed_at.push_back(typed.size() + j);
            if (j < as_typed.size()) utext::next(as_typed, j);
        }
        typed += as_typed;
        text += folded;
    };
    for (const Token& t : tokens) {
        add(t.space, t.typed_space);
        starts.push_back(text.size());
        add(t.raw, t.typed);
    }
    typed_at.push_back(typed.size());
}

std::string_view QuestionText::typed_between(std::size_t from, std::size_t to) const {
    const std::size_t b = typed_at[std::min(from, text.size())], e = typed_at[std::min(to, text.size())];
    return std::string_view(typed).substr(b, std::max(b, e) - b);
}

std::size_t QuestionText::tokens_before(std::size_t offset) const {
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

bool unit_suits(const Dimension& kind, const std::optional<UnitRun>& unit) {
    if (!is_dimensionless(kind)) return unit && unit->unit.dim == kind;
    return !unit || is_dimensionless(unit->unit.dim) || is_year_unit(*unit);
}

bool is_year_unit(const UnitRun& unit) {
    const auto word = match_number_word(unit.text);
    return word && word->word == NumberWord::year && word->length == unit.text.size();
}

namespace {

// Marks written before one number that are looked at: more are no marks of a number.
constexpr std::size_t max_marks = 4;
// Words after a word that begins a phrase that are looked at for the value it states.
constexpr std::size_t max_phrase_pieces = 8;

bool is_symbol(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::Symbol && t.raw.size() == 1 && chars.find(t.raw[0]) != std::string_view::npos;
}

// A symbol that ends what stands before a number rather than marking the number: a binding, a
// separator, the end of a sentence, a closing bracket, or an operator between two numbers.
bool is_mark_stop(const Token& t) { return is_symbol(t, "=:,;.?!)]}/*^"); }

// Any other symbol right before a number marks it: a sign, a currency sign, a bracket, a quote, a
// dash. Whether the number takes it is decided by what it is.
bool is_mark(const Token& t) { return t.kind == TokenKind::Symbol && !is_mark_stop(t); }

bool is_sign_token(const Token& t) { return is_symbol(t, "+-%"); }

bool is_sign_context(const Token& t) {
    return t.kind == TokenKind::Symbol && t.raw.size() == 1 && sign_may_follow(static_cast<unsigned char>(t.raw[0]));
}

char32_t char_at(std::string_view s, std::size_t k) {
    if (k >= s.size()) return 0;
    return utext::next(s, k);
}

std::size_t after_char(std::string_view s, std::size_t k) {
    utext::next(s, k);
    return k;
}

std::size_t before_char(std::string_view s, std::size_t k) {
    do --k;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80);
    return k;
}

std::size_t skip_white(std::string_view s, std::size_t k) {
    while (k < s.size() && utext::is_white(char_at(s, k))) k = after_char(s, k);
    return k;
}

bool is_currency_token(const Token& t) {
    std::size_t i = 0;
    const char32_t c = utext::next(t.raw, i);
    return t.kind == TokenKind::Symbol && i == t.raw.size() && is_currency_sign(c);
}

// Whether a number's reading may end at byte k: at the end, at white space, at a separator, at the
// end of a sentence or of a quoted phrase, or before a hyphen that makes a word of it ("10-year").
// A comma right before a digit separates the entries of a list, and nothing else.
bool ends_value(std::string_view s, std::size_t k) {
    if (k >= s.size()) return true;
    const char32_t c = char_at(s, k);
    if (utext::is_white(c)) return true;
    const std::size_t n = after_char(s, k);
    const char32_t next = char_at(s, n);
    switch (c) {
    case U';':
    case U')':
    case U']': return true;
    case U',': return !utext::is_ascii_digit(next);
    case U'.':
    case U'?':
    case U'!':
    case U':':
        return n >= s.size() || utext::is_white(next) || next == U')' || next == U']' || next == U'\'' || next == U'"';
    case U'\'':
    case U'"': return !utext::is_ascii_digit(next);
    case U'-': return is_letter(next);
    default: return false;
    }
}

// Whether a value's clause ends at byte k: at the end, at a separator that is not inside a number,
// at a closing bracket, at the end of a sentence or of a quoted phrase.
bool ends_clause(std::string_view s, std::size_t k) {
    if (k >= s.size()) return true;
    const char32_t c = char_at(s, k);
    if (utext::is_white(c) || c == U'-') return false;
    return c == U'}' || ends_value(s, k);
}

// The end of the text glued to a number from byte k, which is part of it: up to white space, a
// separator or a sentence end.
std::size_t glued_end(std::string_view s, std::size_t k) {
    std::size_t i = after_char(s, k);
    while (i < s.size() && !ends_value(s, i)) i = after_char(s, i);
    return i;
}

// The end of a word at byte k: letters, digits and "_", and a "-" or an apostrophe before a letter.
std::size_t word_end(std::string_view s, std::size_t k) {
    std::size_t i = k;
    while (i < s.size()) {
        const char32_t c = char_at(s, i);
        const std::size_t n = after_char(s, i);
        if (is_word_char(c) && !is_other_digit(c))
            i = n;
        else if ((c == U'-' || c == U'\'') && is_letter(char_at(s, n)))
            i = n;
        else
            break;
    }
    return i;
}

// "1st", "2nd", "3rd", "10th": an ordinal reads as its number.
bool is_ordinal_suffix(std::string_view s, std::size_t k) {
    if (k + 2 > s.size()) return false;
    std::string two(s.substr(k, 2));
    for (char& c : two) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (two == "st" || two == "nd" || two == "rd" || two == "th") && ends_value(s, k + 2);
}

// " (U+2030)": the code points of the characters that are not ASCII, each once; invisible ones are
// already named in the quote itself.
std::string code_points(std::string_view text) {
    std::vector<char32_t> seen;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utext::next(text, i);
        if (c < 0x80 || is_named_by_code_point(c)) continue;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    if (seen.empty()) return "";
    std::string out = " (";
    for (std::size_t k = 0; k < seen.size(); ++k)
        out += fmt::format("{}U+{:04X}", k ? ", " : "", static_cast<std::uint32_t>(seen[k]));
    return out + ")";
}

// One character that is no letter, digit or "_" of a word is a sign ("‰", "²", "$"); a letter or
// anything longer is a text.
bool is_one_sign(std::string_view text) {
    std::size_t i = 0;
    const char32_t c = utext::next(text, i);
    return i == text.size() && !is_letter(c) && !utext::is_ascii_digit(c) && c != U'_';
}

// One word: letters, and hyphens between them.
bool is_one_word(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utext::next(text, i);
        if (!is_letter(c) && c != U'-') return false;
    }
    return true;
}

bool is_exponent_word(std::string_view text) {
    return text.size() >= 2 && (text[0] == 'e' || text[0] == 'E') && utext::is_ascii_digits(text.substr(1));
}

bool starts_number_at(std::string_view s, std::size_t k) {
    if (k >= s.size()) return false;
    if (utext::is_ascii_digit(s[k])) return true;
    return s[k] == '.' && k + 1 < s.size() && utext::is_ascii_digit(s[k + 1]);
}

// The byte length of a fraction "a/b" at the start of the text, whose "a" is `signed` bytes long:
// one space may stand around the "/", as the grammar reads it; 0 when no fraction stands there.
std::size_t fraction_length(std::string_view text, std::size_t signed_length) {
    std::size_t k = signed_length;
    if (k < text.size() && is_digit_group_space(char_at(text, k))) k = after_char(text, k);
    if (k >= text.size() || text[k] != '/') return 0;
    ++k;
    if (k < text.size() && is_digit_group_space(char_at(text, k))) k = after_char(text, k);
    const std::size_t denominator = user_number_length(text.substr(k), DigitMarks::any);
    if (denominator == 0) return 0;
    k += denominator;
    return read_user_number(text.substr(0, k)) ? k : 0;
}

bool is_any_of(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// What one item of a value's clause is, from where it starts to where it ends.
struct Item {
    enum Kind {
        read,      // the number's percent, unit, year or period, currency or ordinal: its read run
        describes, // a word of the input's own texts, or a bracket around such words: "20 payments"
        opens,     // a bracket of a remark on the value: "1000 (dollars)"
        ends,      // the clause ends before it: a separator, another binding, another phrase
        unread,    // anything else: the value is not read, and the note quotes the item
    } kind;
    std::size_t end = 0; // one past the item; for an unread one, one past what the note quotes
    std::optional<std::string_view> name = std::nullopt; // how the note names a word of the table
    bool years = false;                                  // a read item that is the year as a unit
    std::optional<NumberWord> word = std::nullopt;       // the table's word a read or describing item is
};

// Words before a number that bound, approximate or negate it: "about 1000", "up to 10", "minus 5".
constexpr std::string_view kBoundingWords[] = {"about",
                                               "approx",
                                               "approximately",
                                               "around",
                                               "roughly",
                                               "nearly",
                                               "almost",
                                               "circa",
                                               "c",
                                               "ca",
                                               "up to",
                                               "at least",
                                               "at most",
                                               "more than",
                                               "less than",
                                               "fewer than",
                                               "greater than",
                                               "no more than",
                                               "not more than",
                                               "just under",
                                               "just over",
                                               "over",
                                               "under",
                                               "above",
                                               "below",
                                               "min",
                                               "max",
                                               "minimum",
                                               "maximum",
                                               "minus",
                                               "negative",
                                               "neg",
                                               "ve",
                                               "some",
                                               "est",
                                               "estimated",
                                               "exceeding",
                                               "upto",
                                               "abt",
                                               "appr",
                                               "approximate"};
// Signs before a number, apart from it, that do the same: "< 5", "~ 10".
constexpr std::u32string_view kBoundingSigns = U"<>~\u00b1\u2264\u2265\u2248\u2272\u2273";

} // namespace

bool is_currency_words(std::string_view text) {
    text = utext::trim_white(text);
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.empty()) return false;
    const auto m = match_number_word(text);
    return m && m->word == NumberWord::currency && m->length == text.size();
}

namespace {

class Reader {
  public:
    Reader(const QuestionText& question, std::span<const Token> tokens, const DescribingWords* describing)
        : s_(question.text), question_(question), tokens_(tokens), describing_(describing) {}

    // The number token n with the marks from token `first` on written before it.
    StatedNumber read(std::size_t first, std::size_t n) {
        number(first, n);
        clause();
        if (!marks_note_) before(r_.first);
        if (marks_note_) r_.unread = marks_note_;
        return std::move(r_);
    }

  private:
    std::string_view s_;
    const QuestionText& question_;
    std::span<const Token> tokens_;
    const DescribingWords* describing_;
    StatedNumber r_;
    std::size_t b_ = 0;     // where the number starts, after its marks
    std::size_t e_ = 0;     // where it ends
    std::size_t tight_ = 0; // where an item stands right after the number or its percent
    std::size_t percent_at_ = std::string_view::npos;
    bool fraction_ = false;
    std::size_t brackets_ = 0; // remarks in brackets open after the value
    std::optional<std::string> marks_note_;

    std::string_view between(std::size_t from, std::size_t to) const { return s_.substr(from, to - from); }
    std::string_view typed(std::size_t from, std::size_t to) const { return question_.typed_between(from, to); }

    // A note quotes the number as the reading took it: with its percent where what it names stands
    // after the percent ("the text 'compounded twice a year' after 6%").
    std::string note_on(std::string_view templ, std::string_view kind, std::string_view text,
                        bool after_percent) const {
        const std::string number = after_percent ? std::string(typed(question_.starts[r_.first], tight_)) : r_.written;
        return fmt::format(fmt::runtime(templ), kind, clip_excerpt(text), code_points(text), clip_excerpt(number));
    }

    // The number as the grammar reads it, the marks before it, and where it ends.
    void number(std::size_t first, std::size_t n) {
        const Token& t = tokens_[n];
        b_ = question_.starts[n];
        std::size_t length = t.raw.size();
        if (const std::size_t whole = user_number_length(s_.substr(b_), DigitMarks::any)) length = whole;
        if (const std::size_t quotient = fraction_length(s_.substr(b_), length)) {
            length = quotient;
            fraction_ = true;
        }
        // "t = 10." ends a sentence: the full stop is no decimal point of the number.
        if (!fraction_ && length > 1 && s_[b_ + length - 1] == '.' && ends_value(s_, b_ + length - 1)) --length;
        e_ = tight_ = b_ + length;
        r_.first = first;
        r_.written = std::string(typed(question_.starts[first], e_));
        const std::optional<std::string> sign = marks(first, n);
        const std::string text = sign.value_or("") + std::string(between(b_, e_));
        r_.plain = plain_user_number(text).value_or(text);
        r_.value = read_user_number(text).value_or(t.value);
        r_.last = question_.tokens_before(e_) - 1;
    }

    // The sign the marks before the number give it ("" for none), or nothing with a note when
    // they are not at most one sign and one currency sign, glued to the number or to each other.
    std::optional<std::string> marks(std::size_t first, std::size_t n) {
        if (first == n) return "";
        const std::size_t from = question_.starts[first], to = question_.starts[n];
        const std::string_view written = between(from, to);
        const std::string_view trimmed = utext::trim_white(written);
        const bool apart = trimmed.size() < written.size();
        std::size_t signs = tokens_[n].raw[0] == '+' || tokens_[n].raw[0] == '-', currencies = 0, others = 0;
        char sign = 0;
        char32_t last = 0;
        for (std::size_t i = 0; i < trimmed.size();) {
            const char32_t c = utext::next(trimmed, i);
            if (is_number_sign(c)) {
                ++signs;
                sign = is_minus_sign(c) ? '-' : '+';
            } else if (is_currency_sign(c)) {
                ++currencies;
            } else {
                ++others;
            }
            last = c;
        }
        // A mark glued to the word or number before it belongs to that: "3-2", "x-5".
        // "US$1000", "R$1000": a currency written with its sign.
        const bool attached = first > 0 && tokens_[first].space.empty() && !is_mark_stop(tokens_[first - 1]) &&
                              !is_currency_words(between(question_.starts[first - 1], to));
        // White space inside the marks counts among the others: "- $5" is no sign of 5.
        if (others == 0 && signs <= 1 && currencies <= 1 && !attached && (!apart || is_currency_sign(last))) {
            if (currencies) {
                r_.currency = std::string(typed(from, to));
                r_.currency_before = true;
            }
            return sign ? std::string(1, sign) : std::string();
        }
        const std::size_t at = from + static_cast<std::size_t>(trimmed.data() - written.data());
        const std::string_view quote = typed(at, at + trimmed.size());
        std::string_view templ = is_one_sign(quote) ? note::SignBefore : note::TextBefore;
        if (is_one_sign(quote) && apart) templ = note::SignApart;
        marks_note_ = fmt::format(fmt::runtime(templ), clip_excerpt(quote), code_points(quote),
                                  clip_excerpt(typed(question_.starts[n], e_)));
        return std::nullopt;
    }

    void take(std::size_t until) { r_.end = question_.tokens_before(until); }

    // What stands before the number and its marks: a word glued to it by a full stop ("c.10",
    // "approx.10"; a currency's "Rs.1000" is read), or words or signs that bound, approximate or
    // negate it ("about 1000", "up to 10", "< 5"). Either leaves it unread, and is its own.
    void before(std::size_t first) {
        if (first == 0) return;
        const Token& prev = tokens_[first - 1];
        if (is_symbol(prev, ".") && prev.space.empty() && tokens_[first].space.empty() && first >= 2 &&
            tokens_[first - 2].kind == TokenKind::Word) {
            if (is_currency_words(tokens_[first - 2].raw)) {
                r_.currency = std::string(typed(question_.starts[first - 2], question_.starts[first]));
                r_.currency_before = true;
                return;
            }
            const std::string_view text = typed(question_.starts[first - 2], e_);
            marks_note_ = fmt::format(fmt::runtime(note::NotANumber), clip_excerpt(text), code_points(text));
            r_.first = first - 2;
            return;
        }
        std::size_t k = first;
        if (is_symbol(tokens_[k - 1], ".") && k >= 2 && tokens_[k - 1].space.empty()) --k;
        std::size_t from = first;
        if (tokens_[k - 1].kind == TokenKind::Symbol) {
            std::size_t i = 0;
            const char32_t c = utext::next(tokens_[k - 1].raw, i);
            if (k == first && i == tokens_[k - 1].raw.size() && kBoundingSigns.find(c) != std::u32string_view::npos)
                from = k - 1;
        } else {
            std::string words;
            for (std::size_t w = k; w > 0 && k - w < 3 && tokens_[w - 1].kind == TokenKind::Word; --w) {
                words = tokens_[w - 1].text + (words.empty() ? "" : " ") + words;
                if (std::find(std::begin(kBoundingWords), std::end(kBoundingWords), words) != std::end(kBoundingWords))
                    from = w - 1;
            }
            // "over 10 years" is a span of time, not more than 10.
            if (from + 1 == k && tokens_[from].text == "over" && r_.years) from = first;
        }
        if (from == first) return;
        const std::string_view quote = typed(question_.starts[from], question_.starts[first]);
        const std::string_view trimmed = utext::trim_white(quote);
        marks_note_ = fmt::format(fmt::runtime(is_one_sign(trimmed) ? note::SignBefore : note::TextBefore),
                                  clip_excerpt(trimmed), code_points(trimmed), clip_excerpt(r_.written));
        r_.first = from;
    }

    // The clause after the number: its percent, then item after item up to the clause's end. The
    // read run ends the value's own tokens; what describes it may follow; anything else leaves it
    // unread.
    void clause() {
        take(e_);
        percent();
        if (fraction_ && r_.percent) return refuse(percent_at_, tight_, percent_at_ == e_);
        // A percent takes no unit.
        if (!r_.percent) r_.unit = read_unit_after(tokens_, r_.last);
        std::size_t pos = tight_;
        for (bool first = true;; first = false) {
            const std::size_t w = skip_white(s_, pos);
            if (brackets_ > 0 && w < s_.size() && s_[w] == ')') {
                --brackets_;
                pos = w + 1;
                continue;
            }
            // A quote inside a remark ("120 ("mths")") quotes what the remark says of the value.
            if (brackets_ > 0 && w < s_.size() && (s_[w] == '"' || s_[w] == '\'')) {
                pos = w + 1;
                continue;
            }
            const Item item = next(w, pos, first);
            switch (item.kind) {
            case Item::read:
                take(item.end);
                r_.years = r_.years || item.years;
                [[fallthrough]];
            case Item::describes:
                said(item, w);
                pos = item.end;
                continue;
            case Item::opens:
                ++brackets_;
                pos = item.end;
                continue;
            case Item::ends: r_.clause_end = question_.tokens_before(w); return;
            case Item::unread: return refuse(w, item.end, w == tight_, item.name);
            }
        }
    }

    // The year as a rate's period, "effective", and a period word of the input's own, as typed.
    void said(const Item& item, std::size_t w) {
        if (!item.word) return;
        const std::string text(typed(w, item.end));
        if (*item.word == NumberWord::year_period && utext::lower(text) == "effective") {
            if (!r_.effective) r_.effective = text;
        } else if (*item.word == NumberWord::year_period) {
            if (!r_.per_year) r_.per_year = text;
        } else if (*item.word == NumberWord::other_period && !r_.period) {
            r_.period = text;
        } else if (*item.word == NumberWord::currency && !r_.currency) {
            r_.currency = text;
        }
    }

    // "5%", "5 %", "5 percent", "5 per cent".
    void percent() {
        const std::size_t w = skip_white(s_, e_);
        const auto word = match_number_word(s_.substr(w));
        if (!word || word->word != NumberWord::percent) return;
        r_.percent = true;
        r_.hundredths = read_user_number(r_.plain + "%").value_or(r_.value / 100.0);
        percent_at_ = w;
        tight_ = w + word->length;
        r_.percent_written = std::string(typed(e_, tight_));
        take(tight_);
    }

    // The item of the clause at byte w, which follows byte pos (white space between them).
    Item next(std::size_t w, std::size_t pos, bool first) const {
        if (ends_clause(s_, w)) return {Item::ends};
        const bool right_after = w == tight_;
        const char32_t c = char_at(s_, w);
        const auto m = match_number_word(s_.substr(w));
        const bool reads = m && is_read(m->word) && m->word != NumberWord::percent;
        // A unit of a kind with units ("5 kg", "1,000kg") is the binding's to judge; the year is a
        // word of the table.
        if (first && r_.unit && !reads && r_.last + 1 < tokens_.size() && question_.starts[r_.last + 1] == w &&
            !is_dimensionless(r_.unit->unit.dim)) {
            const std::size_t last = r_.last + r_.unit->span;
            return {Item::read, question_.starts[last] + tokens_[last].raw.size()};
        }
        const bool letter = is_letter(c) || c == U'_';
        const std::size_t we = letter ? word_end(s_, w) : w;
        if (letter && w > pos && starts_binding(w)) return {Item::ends};
        if (reads)
            return {Item::read, abbreviation_end(w + m->length), std::nullopt, m->word == NumberWord::year, m->word};
        if (m && m->word == NumberWord::phrase && !right_after) return phrase(w, w + m->length);
        // The input's own words say what the value is, a word of the table among them ("m = 12
        // monthly" where m is the payments per year, 12 = monthly).
        if (letter && !right_after && describes(utext::lower(between(w, we)))) {
            const auto own = match_number_word(between(w, we));
            return {Item::describes, we, std::nullopt, false,
                    own && own->length == we - w ? std::optional(own->word) : std::nullopt};
        }
        // A way of counting interest is quoted with what it says ("compounded monthly"); a second
        // percent, or another word of the table that changes the value, alone and named.
        if (m && m->word == NumberWord::convention) return {Item::unread, clause_end(w)};
        if (m && m->word != NumberWord::phrase) return {Item::unread, w + m->length, number_word_name(m->word)};
        if (letter) {
            const std::string word = utext::lower(between(w, we));
            if (continues_number(w, we)) return {Item::unread, operand_end(w, glued_end(s_, w))};
            if (!right_after && word == "in") return in(w, we);
            if (!right_after && word == "over") return over(w, we);
            if (right_after && w == e_ && utext::is_ascii_digit(s_[e_ - 1]) && is_ordinal_suffix(s_, w))
                return {Item::read, we};
            return {Item::unread, right_after ? glued_end(s_, w) : clause_end(w)};
        }
        // Another number after the value is another number ("10 years 6 months", "12 5").
        if (starts_number_at(s_, w)) return {Item::unread, clause_end(w)};
        // A bracket that opens the next binding ("i = 5% (t = 10)") ends the value; one after it
        // opens a remark on it ("1000 (dollars)").
        if ((c == U'(' || c == U'[') && starts_binding(skip_white(s_, after_char(s_, w)))) return {Item::ends};
        if (c == U'(' && !right_after && brackets_ < max_marks) return {Item::opens, w + 1};
        // "10-year": a hyphen that makes a word of the number with a word it reads.
        if (c == U'-' && is_letter(char_at(s_, w + 1))) {
            const auto hyphened = match_number_word(s_.substr(w + 1));
            if (hyphened && is_read(hyphened->word) && hyphened->word != NumberWord::percent)
                return {Item::read, w + 1 + hyphened->length, std::nullopt, hyphened->word == NumberWord::year,
                        hyphened->word};
            return {Item::unread, word_end(s_, w + 1)};
        }
        return {Item::unread, operand_end(w, glued_end(s_, w))};
    }

    // The full stop of an abbreviation ("10 yrs. in arrears") is no sentence end: the sentence
    // goes on in lower case.
    std::size_t abbreviation_end(std::size_t end) const {
        if (end >= s_.size() || s_[end] != '.' || end == 0 || !is_letter(char_at(s_, before_char(s_, end)))) return end;
        const std::size_t v = skip_white(s_, end + 1);
        if (v == end + 1 || v >= s_.size()) return end;
        const char32_t c = char_at(s_, v);
        return (is_letter(c) && !is_upper(c)) || utext::is_ascii_digit(c) ? end + 1 : end;
    }

    // A word that begins another phrase ends the clause, unless it joins the number to what
    // follows ("10 and a half years", "3 to 1") or nothing follows it.
    Item phrase(std::size_t w, std::size_t we) const {
        const std::string word = utext::lower(between(w, we));
        const std::size_t v = skip_white(s_, we);
        if ((word == "and" && (fraction_follows(v) || time_follows(v))) || (word == "to" && starts_number_at(s_, v)))
            return {Item::unread, clause_end(w)};
        // A phrase of no words begins none ("1000 at,"); one begins where the words after it
        // state a value or name a thing: "at 5%", "with k 3", "with i = 0.05", "for the deposit".
        if (ends_clause(s_, v)) return {Item::unread, we};
        if (starts_binding(v) || starts_article(v) || states_number(v)) return {Item::ends};
        return {Item::unread, clause_end(w)};
    }

    bool starts_article(std::size_t v) const {
        const std::string next = utext::lower(between(v, word_end(s_, v)));
        return is_any_of(next, {"a", "an", "the", "each", "every", "this", "that", "these", "those", "its", "their"});
    }

    // Whether the text from byte v to the clause's end holds a number: "k 3", "times 1, 2, 3".
    bool states_number(std::size_t v) const {
        for (std::size_t k = v, pieces = 0; pieces < max_phrase_pieces && !ends_clause(s_, k); ++pieces) {
            if (starts_number_at(s_, k) || starts_marked_number(k)) return true;
            k = skip_white(s_, piece_end(k));
        }
        return false;
    }

    // Marks and a number at byte k: a sign, a currency sign or a bracket, then the digits.
    bool starts_marked_number(std::size_t k) const {
        for (std::size_t n = 0; n < max_marks && k < s_.size(); ++n) {
            const char32_t c = char_at(s_, k);
            if (!is_number_sign(c) && !is_currency_sign(c) && c != U'(' && c != U'[') return false;
            k = skip_white(s_, after_char(s_, k));
            if (starts_number_at(s_, k)) return true;
        }
        return false;
    }

    // "in" before what the value reads ("10 in years") is read with it; before a number or an
    // article it begins another phrase ("in 10 years", "in a straight line"); before anything else
    // it says what the value is counted in ("in months", "in thousands").
    Item in(std::size_t w, std::size_t we) const {
        const std::size_t v = skip_white(s_, we);
        if (v > we && v < s_.size()) {
            if (starts_number_at(s_, v)) return {Item::ends};
            if (starts_article(v)) return {Item::ends};
            const auto m = match_number_word(s_.substr(v));
            if (m && is_read(m->word) && m->word != NumberWord::percent)
                return {Item::read, v + m->length, std::nullopt, m->word == NumberWord::year, m->word};
        }
        return {Item::unread, clause_end(w)};
    }

    // "over" joins the number to another ("12 over 2"), unless it begins a span of time: "over 10
    // years", "over the term".
    Item over(std::size_t w, std::size_t we) const {
        const std::size_t v = skip_white(s_, we);
        if (v > we && v < s_.size()) {
            if (starts_article(v) || starts_binding(v)) return {Item::ends};
            if (starts_number_at(s_, v)) {
                const auto m = match_number_word(s_.substr(skip_white(s_, glued_end(s_, v))));
                if (m && m->word == NumberWord::year) return {Item::ends};
            }
        }
        return {Item::unread, clause_end(w)};
    }

    // "6 months" after "and": more of a time ("10 years and 6 months").
    bool time_follows(std::size_t v) const {
        if (!starts_number_at(s_, v)) return false;
        const auto m = match_number_word(s_.substr(skip_white(s_, glued_end(s_, v))));
        return m && (m->word == NumberWord::year || m->word == NumberWord::other_time);
    }

    // "a half", "one third", "½": a share of a unit after "and".
    bool fraction_follows(std::size_t v) const {
        if (v >= s_.size()) return false;
        if (is_other_digit(char_at(s_, v)) || starts_number_at(s_, v)) {
            const std::size_t end = glued_end(s_, v);
            return between(v, end).find('/') != std::string_view::npos || is_other_digit(char_at(s_, v));
        }
        std::string word = utext::lower(between(v, word_end(s_, v)));
        if (is_any_of(word, {"a", "an", "one"})) {
            const std::size_t u = skip_white(s_, v + word.size());
            word = utext::lower(between(u, word_end(s_, u)));
        }
        return is_any_of(word, {"half", "halves", "third", "thirds", "quarter", "quarters"});
    }

    bool describes(std::string_view word) const { return describing_ && describing_->contains(normalize_word(word)); }

    // Where a clause that stops being read at byte w ends: the next separator, binding or word
    // that begins another phrase. The note quotes up to there.
    std::size_t clause_end(std::size_t w) const {
        std::size_t end = piece_end(w);
        while (true) {
            const std::size_t k = skip_white(s_, end);
            if (ends_clause(s_, k) || begins_phrase(k)) return end;
            end = piece_end(k);
        }
    }

    std::size_t piece_end(std::size_t k) const {
        const char32_t c = char_at(s_, k);
        return is_letter(c) || c == U'_' ? std::max(word_end(s_, k), after_char(s_, k)) : glued_end(s_, k);
    }

    bool begins_phrase(std::size_t k) const {
        const char32_t c = char_at(s_, k);
        if ((c == U'(' || c == U'[') && starts_binding(skip_white(s_, after_char(s_, k)))) return true;
        if (!is_letter(c)) return false;
        if (starts_binding(k)) return true;
        const auto m = match_number_word(s_.substr(k));
        return m && m->word == NumberWord::phrase;
    }

    // A name and "=" or ":" at byte k: "t = 10".
    bool starts_binding(std::size_t k) const {
        if (k >= s_.size() || !is_letter(char_at(s_, k))) return false;
        const std::size_t after = skip_white(s_, word_end(s_, k));
        return after < s_.size() && (s_[after] == '=' || s_[after] == ':');
    }

    // An exponent or a factor that continues the number: "e3", "E-3", "x 10^3", "x10", "times 10".
    bool continues_number(std::size_t w, std::size_t we) const {
        const std::string word = utext::lower(between(w, we));
        if (is_exponent_word(word)) return true;
        if (word.size() > 1 && word[0] == 'x' && utext::is_ascii_digits(std::string_view(word).substr(1))) return true;
        const std::size_t after = skip_white(s_, we);
        if (word == "e" && after == we && we < s_.size() &&
            (starts_number_at(s_, we) || (is_number_sign(char_at(s_, we)) && starts_number_at(s_, after_char(s_, we)))))
            return true;
        return (word == "x" || word == "times") && starts_number_at(s_, after);
    }

    // An operator alone ("× 10^3", "/ 4", "x 10") is named with what it works on.
    std::size_t operand_end(std::size_t w, std::size_t end) const {
        const std::string text = utext::lower(between(w, end));
        if (text != "*" && text != "/" && text != "^" && text != "x" && text != "times") return end;
        const std::size_t v = skip_white(s_, end);
        if (v == end || ends_clause(s_, v)) return end;
        return glued_end(s_, v);
    }

    // Leaves the value unread, with a note that quotes what stands from byte `from` to `to` as
    // typed: text glued to the percent with it ("5%%"), the rest of a word the quote starts in
    // ("year-months") whole. A comma glued to the digits that makes a decimal comma is said as one.
    void refuse(std::size_t from, std::size_t to, bool right_after, std::optional<std::string_view> name = {}) {
        if (from == e_ && s_[from] == ',') {
            const std::size_t end = glued_end(s_, from);
            if (read_user_number(between(b_, end)) == std::unexpected(NumberFault::decimal_comma)) {
                r_.decimal_comma = std::string(typed(b_, end));
                r_.unread = decimal_comma_note(*r_.decimal_comma, kDecimalCommaAdvice);
                return take(end);
            }
        }
        if (right_after && percent_at_ < from) {
            from = percent_at_;
            name.reset();
        }
        if (!right_after && s_[from] == '-') {
            std::size_t k = from;
            while (k > tight_ && is_letter(char_at(s_, before_char(s_, k)))) k = before_char(s_, k);
            if (k < from) {
                from = k;
                name.reset();
            }
        }
        const std::string_view text = typed(from, to);
        std::string_view kind = "text";
        if (name)
            kind = *name;
        else if (is_one_sign(text))
            kind = "sign";
        else if (!right_after && is_one_word(text) && !is_exponent_word(text) && utext::lower(text) != "x" &&
                 utext::lower(text) != "e")
            kind = "word";
        r_.unread =
            note_on(right_after ? note::UnreadRightAfter : note::UnreadAfter, kind, text, r_.percent && from >= tight_);
        take(to);
    }
};

// The first of the marks written before the number token n that are the number's own to take or
// leave: glued to it or to each other, or a sign or currency sign standing alone before it ("- 5",
// "$ 5"). n itself when there are none.
std::size_t marks_before(std::span<const Token> tokens, std::size_t n) {
    std::size_t k = n;
    while (k > 0 && n - k < max_marks && is_mark(tokens[k - 1])) {
        const Token& m = tokens[k - 1];
        if (!tokens[k].space.empty()) {
            const bool alone = k - 1 == 0 || !m.space.empty() || is_sign_context(tokens[k - 2]);
            if (!is_currency_token(m) && !(is_sign_token(m) && alone)) break;
        }
        --k;
    }
    return k;
}

} // namespace

std::string not_a_number_note(std::string_view typed) {
    return fmt::format(fmt::runtime(note::NotANumber), clip_excerpt(typed), code_points(typed));
}

std::string decimal_comma_note(std::string_view text, std::string_view advice) {
    return fmt::format(fmt::runtime(note::DecimalComma), clip_excerpt(text), advice);
}

std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, const DescribingWords* describing) {
    if (position >= tokens.size()) return std::nullopt;
    std::size_t n = position;
    while (n < tokens.size() && n - position < max_marks && is_mark(tokens[n])) ++n;
    if (n >= tokens.size() || tokens[n].kind != TokenKind::Number) return std::nullopt;
    const std::size_t first = n > position ? position : marks_before(tokens, n);
    return Reader(question, tokens, describing).read(first, n);
}

JudgedEntry judge_list_entry(std::string_view entry, const DescribingWords* describing) {
    const std::vector<Token> tokens = tokenize_question(entry);
    const QuestionText question(tokens);
    const auto number = read_stated_number(question, tokens, 0, describing);
    if (!number) return {};
    if (number->unread) return {std::nullopt, number->unread};
    auto note = [&](std::string_view kind, std::size_t from, std::size_t to) {
        const std::string_view text = question.typed_between(question.starts[from], to);
        return fmt::format(fmt::runtime(note::UnreadAfter), kind, clip_excerpt(text), code_points(text),
                           clip_excerpt(number->written));
    };
    // The entry is one value: what its clause does not take ("1000 at 5%") is no part of it.
    if (number->clause_end < tokens.size()) {
        const std::string_view rest = question.typed_between(question.starts[number->clause_end], question.text.size());
        return {std::nullopt, note(is_one_sign(rest)   ? "sign"
                                   : is_one_word(rest) ? "word"
                                                       : "text",
                                   number->clause_end, question.text.size())};
    }
    // An entry of a list of numbers is a pure number, or a number of years, as a value of one.
    if (const auto& unit = number->unit; unit && !is_dimensionless(unit->unit.dim) && !is_year_unit(*unit)) {
        const std::size_t last = number->last + unit->span;
        return {std::nullopt, note("unit", number->last + 1, question.starts[last] + tokens[last].raw.size())};
    }
    const double value = number->percent ? number->hundredths : number->value;
    if (!std::isfinite(value)) return {};
    return {value, std::nullopt};
}

namespace {

// A scale written as a remark away from any number, at token k: in brackets ("(k)", "(€k)", "(£m)",
// "(x1000)", "(000)") or after "in" ("in $k", "in m"), unless it is one of the capability's own
// words (an input named k).
std::optional<std::string> scale_remark(const QuestionText& question, std::span<const Token> tokens,
                                        const std::vector<bool>& skip, std::size_t k, const OwnWord& own) {
    const bool bracket = is_symbol(tokens[k], "(");
    if (!bracket && tokens[k].kind != TokenKind::Word && !is_currency_token(tokens[k])) return std::nullopt;
    // "$m", "€k": a currency glued to a scale, anywhere.
    if (is_currency_token(tokens[k]) && k + 1 < tokens.size() && tokens[k + 1].space.empty() &&
        tokens[k + 1].kind == TokenKind::Word && !(k + 1 < skip.size() && skip[k + 1])) {
        const auto m = match_number_word(question.text.substr(question.starts[k + 1]));
        if (m && m->word == NumberWord::scale && m->length == tokens[k + 1].raw.size() &&
            !own({normalize_word(utext::lower(tokens[k + 1].raw))}, k + 1)) {
            const std::string_view text =
                question.typed_between(question.starts[k], question.starts[k + 1] + tokens[k + 1].raw.size());
            return fmt::format(fmt::runtime(note::ChangesValue), "scale", clip_excerpt(text), code_points(text));
        }
    }
    if (!bracket && !(tokens[k].kind == TokenKind::Word && tokens[k].text == "in")) return std::nullopt;
    std::size_t j = k + 1;
    if (bracket && j < tokens.size() && tokens[j].kind == TokenKind::Word && tokens[j].text == "in") ++j;
    // A quote inside the remark quotes the scale: "("$k")".
    if (bracket && j < tokens.size() && (is_symbol(tokens[j], "\"") || is_symbol(tokens[j], "'"))) ++j;
    const std::size_t from = j;
    if (j < tokens.size() && is_currency_token(tokens[j])) ++j;
    if (j >= tokens.size() || (j < skip.size() && skip[j])) return std::nullopt;
    const std::string_view s = question.text;
    const std::size_t at = question.starts[j];
    std::size_t end = at + tokens[j].raw.size();
    bool scale = false;
    if (tokens[j].kind == TokenKind::Word) {
        const std::string word = utext::lower(tokens[j].raw);
        const auto m = match_number_word(s.substr(at));
        scale =
            m && m->word == NumberWord::scale && m->length == tokens[j].raw.size() && !own({normalize_word(word)}, j);
        // "x1000", "×1000": a factor.
        if (!scale && word.size() > 1 && word[0] == 'x' && utext::is_ascii_digits(std::string_view(word).substr(1)))
            scale = true;
        if (!scale && (word == "x" || word == "\u00d7") && j + 1 < tokens.size() &&
            tokens[j + 1].kind == TokenKind::Number && tokens[j + 1].space.empty()) {
            scale = true;
            end = question.starts[j + 1] + tokens[j + 1].raw.size();
            ++j;
        }
    } else if (bracket && tokens[j].kind == TokenKind::Number) {
        const std::string_view digits = tokens[j].raw;
        scale = digits.size() >= 3 && digits.find_first_not_of('0') == std::string_view::npos;
    }
    // A remark in brackets ends with them; "in" names the scale alone ("in k").
    std::size_t close = j + 1;
    // "(k€)": the currency after the scale.
    if (bracket && close < tokens.size() && is_currency_token(tokens[close])) {
        ++close;
        end = question.starts[close - 1] + tokens[close - 1].raw.size();
    }
    if (bracket && close < tokens.size() && (is_symbol(tokens[close], "\"") || is_symbol(tokens[close], "'"))) ++close;
    if (!scale || (bracket && !(close < tokens.size() && is_symbol(tokens[close], ")")))) return std::nullopt;
    const std::string_view text = question.typed_between(question.starts[from], end);
    return fmt::format(fmt::runtime(note::ChangesValue), "scale", clip_excerpt(text), code_points(text));
}

} // namespace

std::optional<std::string> unread_qualifier(const QuestionText& question, std::span<const Token> tokens,
                                            const std::vector<bool>& skip, const OwnWord& own) {
    const std::string_view s = question.text;
    // A phrase is judged by its words, the little words of a phrase aside ("per", "a").
    std::size_t token = 0;
    auto owned = [&](std::string_view text) {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t e = i;
            while (e < text.size() && !utext::is_white(char_at(text, e))) e = after_char(text, e);
            std::string word = normalize_word(utext::lower(text.substr(i, e - i)));
            if (!is_stop_word(word)) words.push_back(std::move(word));
            i = skip_white(text, e);
        }
        return own(words, token);
    };
    // The year as a period counts too: "1000 at the start of each year" pays 1000 a year.
    auto counts = [](const std::optional<NumberWordMatch>& m) {
        return m && m->alone && (changes_value(m->word) || m->word == NumberWord::year_period);
    };
    auto changes = [&](std::string_view kind, std::size_t from, std::size_t to) {
        const std::string_view text = question.typed_between(from, to);
        return fmt::format(fmt::runtime(note::ChangesValue), kind, clip_excerpt(text), code_points(text));
    };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (k < skip.size() && skip[k]) continue;
        token = k;
        const std::size_t b = question.starts[k], e = b + tokens[k].raw.size();
        if (auto note = scale_remark(question, tokens, skip, k, own)) return note;
        // "simple" beside "interest" or "rate": "Interest is simple.", "a simple rate".
        if (tokens[k].kind == TokenKind::Word && tokens[k].text == "simple" &&
            !counts(match_number_word(s.substr(b))) && !own({"simple"}, k)) {
            for (std::size_t j = k > 3 ? k - 3 : 0; j <= k + 2 && j < tokens.size(); ++j) {
                const std::string_view w = tokens[j].text;
                if (w == "interest" || w == "rate" || w == "rates") return changes("word", b, e);
            }
        }
        // The token, and each part of a word after a hyphen ("year-months").
        for (std::size_t at = b; at < e;) {
            auto m = match_number_word(s.substr(at));
            if (!m && tokens[k].kind == TokenKind::Word) m = match_mistyped_number_word(s.substr(at));
            if (counts(m)) {
                const std::string_view folded = s.substr(at, m->length);
                // The year as a period is no input's own word: every time is counted in years.
                if (m->word == NumberWord::year_period || !owned(folded)) {
                    // With the words of the same kind that follow it: "compounded monthly".
                    std::size_t end = at + m->length;
                    auto name = number_word_name(m->word);
                    while (true) {
                        const std::size_t next = skip_white(s, end);
                        const auto more = next > end ? match_number_word(s.substr(next)) : std::nullopt;
                        if (!counts(more) || owned(s.substr(next, more->length))) break;
                        end = next + more->length;
                        name.reset();
                    }
                    const std::string_view text = question.typed_between(at, end);
                    if (!name && text.find_first_of(" \t") != std::string_view::npos)
                        return fmt::format(fmt::runtime(note::ChangeValue), clip_excerpt(text), code_points(text));
                    return fmt::format(fmt::runtime(note::ChangesValue), name.value_or("word"), clip_excerpt(text),
                                       code_points(text));
                }
                at += m->length;
                continue;
            }
            if (tokens[k].kind != TokenKind::Word) break;
            at = s.find('-', at + 1);
            if (at >= e) break;
            ++at;
        }
    }
    return std::nullopt;
}

std::optional<std::string> list_mark_note(std::string_view list) {
    auto is_number_mark = [](char32_t c) {
        return utext::is_ascii_digit(c) || utext::is_white(c) || is_number_sign(c) ||
               std::u32string_view(U",._%/eE[]()").find(c) != std::u32string_view::npos;
    };
    for (std::size_t i = 0; i < list.size();) {
        std::size_t e = i;
        if (is_number_mark(utext::next(list, e))) {
            i = e;
            continue;
        }
        while (e < list.size()) {
            std::size_t next = e;
            if (is_number_mark(utext::next(list, next))) break;
            e = next;
        }
        const std::string_view mark = list.substr(i, e - i);
        // A word in a list ("[1, a]") makes it no list of numbers; a sign is named.
        if (!is_one_sign(mark)) return std::nullopt;
        return fmt::format(fmt::runtime(note::ListMark), is_one_sign(mark) ? "sign" : "text", clip_excerpt(mark),
                           code_points(mark), clip_excerpt(list));
    }
    return std::nullopt;
}

} // namespace qo

namespace qo {

std::optional<std::vector<Token>> join_grouped_numbers(std::span<const Token> tokens) {
    const QuestionText question(tokens);
    const std::string_view s = question.text;
    std::vector<Token> out;
    bool joined = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        out.push_back(t);
        if (t.kind != TokenKind::Number) continue;
        const std::size_t b = question.starts[k];
        const std::size_t e = b + user_number_length(s.substr(b), DigitMarks::any);
        const std::size_t after = question.tokens_before(e);
        const std::string_view written = s.substr(b, e - b);
        const bool grouped = std::any_of(written.begin(), written.end(), [](char c) { return c == ',' || c == '_'; }) ||
                             std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                         tokens.begin() + static_cast<std::ptrdiff_t>(after),
                                         [](const Token& g) { return !g.space.empty(); });
        // Only a number that ends where a token ends is one: "1,000kg" is, "1,000.5.3" is not.
        if (after <= k + 1 || !grouped || question.starts[after - 1] + tokens[after - 1].raw.size() != e) continue;
        const auto plain = plain_user_number(written);
        const auto value = read_user_number(written);
        if (!plain || !value) continue;
        out.back() = Token{*plain,
                           *plain,
                           *value,
                           t.spaced,
                           TokenKind::Number,
                           t.space,
                           std::string(question.typed_between(b, e)),
                           t.typed_space};
        k = after - 1;
        joined = true;
    }
    if (!joined) return std::nullopt;
    return out;
}

} // namespace qo
