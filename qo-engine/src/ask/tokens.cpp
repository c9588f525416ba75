#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "ask/text.hpp"
#include "ask/tokens.hpp"
#include "ask/values.hpp"
#include "qo/text/user_list.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

const std::array<std::string_view, 110> StopWords = {
    "a",     "an",     "the",     "of",        "in",        "on",      "at",       "to",     "for",      "and",
    "or",    "is",     "are",     "was",       "were",      "be",      "been",     "by",     "with",     "from",
    "as",    "that",   "this",    "these",     "those",     "it",      "its",      "what",   "which",    "who",
    "whom",  "find",   "compute", "calculate", "determine", "given",   "give",     "using",  "use",      "how",
    "does",  "do",     "if",      "when",      "where",     "there",   "then",     "than",   "into",     "per",
    "has",   "have",   "had",     "will",      "would",     "can",     "could",    "should", "must",     "we",
    "you",   "your",   "our",     "i",         "me",        "my",      "they",     "their",  "he",       "she",
    "his",   "her",    "them",    "so",        "such",      "each",    "any",      "all",    "some",     "about",
    "after", "before", "over",    "under",     "between",   "through", "during",   "out",    "up",       "down",
    "off",   "not",    "no",      "only",      "also",      "very",    "just",     "please", "evaluate", "obtain",
    "get",   "whats",  "what's",  "let",       "suppose",   "assume",  "consider", "value",  "result",   "answer",
};

const std::array<std::array<std::string_view, 2>, 19> LeadingPhrases = {{
    {"please", ""},    {"can", "you"},   {"could", "you"}, {"what", "is"},  {"what", "are"},
    {"what's", ""},    {"whats", ""},    {"find", ""},     {"compute", ""}, {"calculate", ""},
    {"determine", ""}, {"evaluate", ""}, {"give", ""},     {"get", ""},     {"obtain", ""},
    {"tell", "me"},    {"work", "out"},  {"me", ""},       {"the", ""},
}};

bool is_stop_word(std::string_view word) {
    static const auto sorted = [] {
        auto s = StopWords;
        std::sort(s.begin(), s.end());
        return s;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), word);
}

namespace {

// The typographic characters that read as their ASCII forms. The minus signs are the grammar's,
// which a number may start with. A dash before a digit is no minus sign: it stays as written, so
// that the value after it is left unread rather than read with a sign its writer may not mean. A
// no-break space between digits groups them ("1 000" in a list) where a plain space would part
// them: it stays too.
void fold_into(std::u32string& out, char32_t c, char32_t next, char32_t after_next) {
    const bool before_digit = utext::is_ascii_digit(next) || (next == U'.' && utext::is_ascii_digit(after_next));
    const bool between_digits = !out.empty() && utext::is_ascii_digit(out.back()) && utext::is_ascii_digit(next);
    if (is_minus_sign(c)) {
        out += U'-';
        return;
    }
    switch (c) {
    case 0x00A0: out += between_digits ? c : U' '; break;
    case 0x00B7:
    case 0x00D7:
    case 0x22C5: out += U'*'; break;
    case 0x2013:
    case 0x2014: out += before_digit ? c : U'-'; break;
    case 0x2018:
    case 0x2019: out += U'\''; break;
    case 0x201C:
    case 0x201D: out += U'"'; break;
    case 0x2264: out += U"<="; break;
    case 0x2265: out += U">="; break;
    default: out += c;
    }
}

constexpr std::size_t look_ahead = 4000;
constexpr std::size_t max_tuple_pieces = 2000;

// The normalised text "(a, b, ...)" of a tuple of numbers, or nothing when the group is none. Its
// entries are those of a question's list (read_user_list); each is written as it stands, or
// plainly where marks group its digits. A list whose commas the reader refuses, or whose entries
// are judged as one value is ("(-$500, 1000)", "(1,5, 2,5)"), is a tuple written as it stands, for
// the reader of the question's lists to read or leave unread with its note: none of its numbers is
// another list's.
std::optional<std::string> tuple_text(std::u32string_view group) {
    const std::string inner = encode_utf8(group);
    // "(1,000)" is one number grouped in threes, in brackets that are its writer's: no pair.
    if (inner.find(',') != std::string::npos && user_number_length(inner) == inner.size()) return std::nullopt;
    const std::string as_written = "(" + inner + ")";
    const auto read = read_user_list(inner, ListShape::list, ListSource::question);
    if (!read) {
        if (read.error().kind == ListRefusal::Kind::two_readings) return as_written;
        return std::nullopt;
    }
    const auto& entries = read->rows.front();
    // One number with a decimal comma ("(2 500,75)", "(1,05)") is such a list too.
    if (entries.size() == 1 && entries.front().fault == EntryFault::decimal_comma) return as_written;
    if (entries.size() < 2 || entries.size() > max_tuple_pieces) return std::nullopt;
    std::string text = "(";
    bool plain = true;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const ListEntry& entry = entries[k];
        const std::string_view piece = std::string_view(inner).substr(entry.begin, entry.end - entry.begin);
        if (entry.fault == EntryFault::decimal_comma || entry.fault == EntryFault::ungrouped) {
            plain = false;
            continue;
        }
        if (entry.fault != EntryFault::none || !std::isfinite(entry.value) ||
            piece.find_first_of("%/") != std::string_view::npos) {
            // A remark in brackets ("(see 1, 2)", "(t = 10, i = 5%)") holds words where a number
            // would start.
            const JudgedEntry judged = judge_list_entry(piece);
            if (!judged.value && !judged.note) return std::nullopt;
            plain = false;
            continue;
        }
        const bool marked = piece.find_first_not_of("0123456789+-.eE") != std::string_view::npos;
        if (k > 0) text += ", ";
        text += marked ? plain_user_number(piece).value_or(std::string(piece)) : std::string(piece);
    }
    if (!plain) return as_written;
    text += ')';
    return text;
}

class Scanner {
  public:
    // The folded characters, the characters as typed, and for each folded character the position
    // of the typed one it comes from.
    Scanner(std::u32string folded, std::u32string typed, std::vector<std::size_t> origin)
        : s_(std::move(folded)), typed_(std::move(typed)), origin_(std::move(origin)) {}

    std::vector<Token> run() {
        while (i_ < s_.size() && out_.size() < max_question_tokens) {
            char32_t c = s_[i_];
            if (utext::is_white(c)) {
                ++i_;
                continue;
            }
            bool spaced = i_ == 0 || utext::is_white(s_[i_ - 1]);
            if (c == U'(' && tuple(spaced)) continue;
            if (c == U'[' && bracket_group(spaced)) continue;
            if (starts_number()) {
                number(spaced);
            } else if (is_letter(c) || c == U'_') {
                word(spaced);
            } else {
                push(i_, i_ + 1, TokenKind::Symbol, spaced);
                ++i_;
            }
        }
        return std::move(out_);
    }

  private:
    std::u32string s_;
    std::u32string typed_;
    std::vector<std::size_t> origin_;
    std::size_t i_ = 0;
    std::size_t last_end_ = 0; // where the token before ends: white space only stands between
    std::vector<Token> out_;

    std::string space_before(std::size_t b) const {
        return encode_utf8(std::u32string_view(s_).substr(last_end_, b - last_end_));
    }

    // Where the typed characters of folded character k start: a typed character folded to two
    // belongs to the first of them.
    std::size_t typed_at(std::size_t k) const {
        if (k >= origin_.size()) return typed_.size();
        return k > 0 && origin_[k - 1] == origin_[k] ? origin_[k] + 1 : origin_[k];
    }

    bool same_as_typed(std::size_t b, std::size_t e) const {
        const std::size_t from = typed_at(b);
        return e - b == typed_at(e) - from &&
               std::u32string_view(s_).substr(b, e - b) == std::u32string_view(typed_).substr(from, e - b);
    }

    std::string typed_between(std::size_t b, std::size_t e) const {
        const std::size_t from = typed_at(b), to = std::max(from, typed_at(e));
        return encode_utf8(std::u32string_view(typed_).substr(from, to - from));
    }

    void add(Token token, std::size_t b, std::size_t e) {
        // Most characters are typed as they fold: the folded text is then the typed one.
        token.typed = same_as_typed(b, e) && token.kind != TokenKind::List ? token.raw : typed_between(b, e);
        token.typed_space = same_as_typed(last_end_, b) ? token.space : typed_between(last_end_, b);
        out_.push_back(std::move(token));
        last_end_ = e;
    }

    char32_t at(std::size_t k) const { return k < s_.size() ? s_[k] : 0; }

    void push(std::size_t b, std::size_t e, TokenKind kind, bool spaced) {
        auto chars = std::u32string_view(s_).substr(b, e - b);
        double value = std::numeric_limits<double>::quiet_NaN();
        std::string raw = encode_utf8(chars);
        if (kind == TokenKind::Number) value = read_user_number(raw).value_or(value);
        add(Token{utext::lower(chars), std::move(raw), value, spaced, kind, space_before(b)}, b, e);
    }

    bool tuple(bool spaced) {
        if (i_ + 1 >= s_.size()) return false;
        std::size_t limit = std::min(s_.size(), i_ + 1 + look_ahead);
        std::size_t k = i_ + 1;
        while (k < limit && s_[k] != U'(' && s_[k] != U')') ++k;
        if (k >= limit || s_[k] != U')') return false;
        auto text = tuple_text(std::u32string_view(s_).substr(i_ + 1, k - i_ - 1));
        if (!text) return false;
        add(Token{*text, *text, std::numeric_limits<double>::quiet_NaN(), spaced, TokenKind::List, space_before(i_)},
            i_, k + 1);
        i_ = k + 1;
        return true;
    }

    bool bracket_group(bool spaced) {
        std::size_t limit = std::min(s_.size(), i_ + 1 + look_ahead);
        long depth = 0;
        for (std::size_t k = i_; k < limit; ++k) {
            if (s_[k] == U'[')
                ++depth;
            else if (s_[k] == U']' && --depth == 0) {
                push(i_, k + 1, TokenKind::List, spaced);
                i_ = k + 1;
                return true;
            }
        }
        return false;
    }

    bool starts_number() const {
        char32_t c = s_[i_];
        if (utext::is_ascii_digit(c)) return true;
        // "c.10", "Rs.1000": a full stop glued to a word before it is the word's, not a decimal point.
        if (c == U'.') return utext::is_ascii_digit(at(i_ + 1)) && !(i_ > 0 && is_letter(s_[i_ - 1]));
        if (c != U'+' && c != U'-') return false;
        bool digits_follow =
            utext::is_ascii_digit(at(i_ + 1)) || (at(i_ + 1) == U'.' && utext::is_ascii_digit(at(i_ + 2)));
        return digits_follow && (i_ == 0 || utext::is_white(s_[i_ - 1]) || sign_may_follow(s_[i_ - 1]));
    }

    void number(bool spaced) {
        std::size_t b = i_, k = i_;
        if (s_[k] == U'+' || s_[k] == U'-') ++k;
        while (utext::is_ascii_digit(at(k))) ++k;
        if (at(k) == U'.' && utext::is_ascii_digit(at(k + 1))) {
            ++k;
            while (utext::is_ascii_digit(at(k))) ++k;
        }
        if (at(k) == U'e' || at(k) == U'E') {
            std::size_t e = k + 1;
            if (at(e) == U'+' || at(e) == U'-') ++e;
            if (utext::is_ascii_digit(at(e))) {
                while (utext::is_ascii_digit(at(e))) ++e;
                if (e >= s_.size() || !is_letter(s_[e])) k = e;
            }
        }
        push(b, k, TokenKind::Number, spaced);
        i_ = k;
    }

    void word(bool spaced) {
        std::size_t b = i_, k = i_ + 1;
        while (k < s_.size()) {
            if (is_word_char(s_[k]))
                ++k;
            else if ((s_[k] == U'-' || s_[k] == U'\'') && k + 1 < s_.size() && is_letter(s_[k + 1]))
                k += 2;
            else
                break;
        }
        push(b, k, TokenKind::Word, spaced);
        i_ = k;
    }
};

void erase_apostrophes(std::string& w) { std::erase(w, '\''); }

} // namespace

std::vector<Token> tokenize_question(std::string_view text) {
    std::u32string chars = decode_utf8(text, max_question_chars);
    std::u32string folded;
    std::vector<std::size_t> origin;
    folded.reserve(chars.size());
    origin.reserve(chars.size());
    for (std::size_t k = 0; k < chars.size(); ++k) {
        fold_into(folded, chars[k], k + 1 < chars.size() ? chars[k + 1] : 0, k + 2 < chars.size() ? chars[k + 2] : 0);
        while (origin.size() < folded.size()) origin.push_back(k);
    }
    return Scanner(std::move(folded), std::move(chars), std::move(origin)).run();
}

std::string normalize_word(std::string_view word) {
    if (word == "times") return std::string(word);
    static constexpr std::pair<std::string_view, std::string_view> greek[] = {
        {"σ", "sigma"}, {"μ", "mu"},    {"µ", "mu"},    {"λ", "lambda"}, {"α", "alpha"}, {"β", "beta"},
        {"ρ", "rho"},   {"θ", "theta"}, {"ω", "omega"}, {"δ", "delta"},  {"Δ", "delta"}, {"π", "pi"},
    };
    std::string w(word);
    for (const auto& [letter, name] : greek)
        if (word == letter) w = name;
    std::size_t c = char_count(w);
    std::string_view v(w);
    if (c < 4) return w;
    if (c >= 5 && v.ends_with("ies")) return w.substr(0, w.size() - 3) + "y";
    if (v.ends_with('s') && !v.ends_with("ss") && !v.ends_with("us") && !v.ends_with("is")) w.pop_back();
    return w;
}

std::vector<std::string> question_words(std::string_view text) {
    std::vector<std::string> out;
    for (const Token& t : tokenize_question(text)) {
        if (t.kind != TokenKind::Word) continue;
        std::string w = t.text;
        erase_apostrophes(w);
        std::string n = normalize_word(w);
        if (!is_stop_word(w) && !is_stop_word(n)) out.push_back(std::move(n));
        if (w.find('-') == std::string::npos) continue;
        std::size_t from = 0;
        while (from <= w.size()) {
            std::size_t dash = std::min(w.find('-', from), w.size());
            std::string_view piece = std::string_view(w).substr(from, dash - from);
            if (!piece.empty() && !is_stop_word(piece)) out.push_back(normalize_word(piece));
            from = dash + 1;
        }
    }
    return out;
}

std::pair<std::size_t, std::size_t> trim_question(std::span<const Token> tokens) {
    std::size_t start = 0, n = tokens.size();
    bool again = true;
    while (again) {
        again = false;
        for (const auto& phrase : LeadingPhrases) {
            std::size_t k = phrase[1].empty() ? 1 : 2;
            if (k >= n - start) continue;
            bool match = true;
            for (std::size_t j = 0; j < k && match; ++j)
                match = tokens[start + j].kind == TokenKind::Word && tokens[start + j].text == phrase[j];
            if (match) {
                start += k;
                again = true;
                break;
            }
        }
    }
    std::size_t end = n;
    while (end > start && tokens[end - 1].kind == TokenKind::Symbol && tokens[end - 1].raw.size() == 1 &&
           std::string_view(".?!").find(tokens[end - 1].raw[0]) != std::string_view::npos)
        --end;
    return {start, end};
}

bool is_symbol_like(const Token& token) {
    if (token.kind != TokenKind::Word || is_stop_word(token.text)) return false;
    auto chars = decode_utf8(token.raw);
    if (chars.size() < 3) return true;
    for (std::size_t k = 1; k < chars.size(); ++k) {
        char32_t c = chars[k];
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && is_upper(c))) return true;
    }
    return false;
}

std::string strip_white_space(std::string_view text) {
    std::string out;
    // Set after a number while only white space has followed it: a number after that white space is
    // another number, kept apart by one space ("1 2" is not 12, "5 .5" not 5.5).
    bool after_number = false, white = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        const bool starts_number =
            utext::is_ascii_digit(rest[0]) || (rest.size() > 1 && rest[0] == '.' && utext::is_ascii_digit(rest[1]));
        if (starts_number) {
            // The digit groups of a number join ("1 000"), as a field reads them.
            const std::size_t length = std::max<std::size_t>(user_number_length(rest, DigitMarks::spaces), 1);
            if (after_number && white) out += ' ';
            out += plain_user_number(rest.substr(0, length)).value_or(std::string(rest.substr(0, length)));
            i += length;
            after_number = true;
            white = false;
            continue;
        }
        std::size_t next = i;
        const char32_t c = utext::next(text, next);
        if (utext::is_white(c)) {
            white = true;
        } else {
            out.append(text, i, next - i);
            after_number = false;
        }
        i = next;
    }
    return out;
}

double percent_value(const Token& number) { return read_user_number(number.raw + "%").value_or(number.value / 100.0); }

} // namespace qo
