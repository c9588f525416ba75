// A number stated in a question, read whole with the one grammar of a number, and the clause it
// stands in, judged against the table of what may stand around a number: the reader takes a value
// only when everything from its binding to the end of its clause is of a kind it reads. So "1k" is
// not 1, "1.5 million" not 1.5, "120 months" not 120 years and "‑1000" not 1000.
#include <algorithm>
#include <array>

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
    for (const Token& t : tokens) {
        text += t.space;
        starts.push_back(text.size());
        text += t.raw;
    }
}

std::size_t QuestionText::tokens_before(std::size_t offset) const {
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

bool is_year_unit(const UnitRun& unit) {
    const auto word = match_number_word(unit.text);
    return word && word->word == NumberWord::year && word->length == unit.text.size();
}

namespace {

// Marks written before one number that are looked at: more are no marks of a number.
constexpr std::size_t max_marks = 4;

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

// The tokeniser's own: a sign after one of these starts a number.
bool is_sign_context(const Token& t) { return is_symbol(t, "([{,=:;<>"); }

char32_t char_at(std::string_view s, std::size_t k) {
    if (k >= s.size()) return 0;
    return utext::next(s, k);
}

std::size_t after_char(std::string_view s, std::size_t k) {
    utext::next(s, k);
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
bool ends_value(std::string_view s, std::size_t k, NumberReading reading) {
    if (k >= s.size()) return true;
    const char32_t c = char_at(s, k);
    if (utext::is_white(c)) return true;
    const std::size_t n = after_char(s, k);
    const char32_t next = char_at(s, n);
    switch (c) {
    case U';':
    case U')':
    case U']': return true;
    case U',': return reading == NumberReading::entry || !utext::is_ascii_digit(next);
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
bool ends_clause(std::string_view s, std::size_t k, NumberReading reading) {
    if (k >= s.size()) return true;
    const char32_t c = char_at(s, k);
    if (utext::is_white(c) || c == U'-') return false;
    return c == U'}' || ends_value(s, k, reading);
}

// The end of the text glued to a number from byte k, which is part of it: up to white space, a
// separator or a sentence end.
std::size_t glued_end(std::string_view s, std::size_t k, NumberReading reading) {
    std::size_t i = after_char(s, k);
    while (i < s.size() && !ends_value(s, i, reading)) i = after_char(s, i);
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
bool is_ordinal_suffix(std::string_view s, std::size_t k, NumberReading reading) {
    if (k + 2 > s.size()) return false;
    std::string two(s.substr(k, 2));
    for (char& c : two) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (two == "st" || two == "nd" || two == "rd" || two == "th") && ends_value(s, k + 2, reading);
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

std::string note_on(std::string_view templ, std::string_view text, std::string_view number) {
    return fmt::format(fmt::runtime(templ), clip_excerpt(text), code_points(text), clip_excerpt(number));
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

class Reader {
  public:
    Reader(const QuestionText& question, std::span<const Token> tokens, NumberReading reading)
        : s_(question.text), question_(question), tokens_(tokens), reading_(reading) {}

    // The number token n with the marks from token `first` on written before it.
    StatedNumber read(std::size_t first, std::size_t n) {
        const Token& t = tokens_[n];
        b_ = question_.starts[n];
        std::size_t length = t.raw.size();
        bool fraction = false;
        if (reading_ == NumberReading::whole) {
            if (const std::size_t whole = user_number_length(s_.substr(b_), DigitMarks::any)) length = whole;
            if (const std::size_t quotient = fraction_length(s_.substr(b_), length)) {
                length = quotient;
                fraction = true;
            }
        }
        // "t = 10." ends a sentence: the full stop is no decimal point of the number.
        if (!fraction && length > 1 && s_[b_ + length - 1] == '.' && ends_value(s_, b_ + length - 1, reading_))
            --length;
        const std::string number(s_.substr(b_, length));
        const std::size_t from = question_.starts[first];
        r_.first = first;
        r_.written = std::string(s_.substr(from, b_ + length - from));
        const std::optional<std::string> sign = marks(first, n, number);
        const std::string text = sign.value_or("") + number;
        if (reading_ == NumberReading::whole) {
            r_.plain = plain_user_number(text).value_or(text);
            r_.value = read_user_number(text).value_or(t.value);
        } else {
            r_.plain = t.raw;
            r_.value = t.value;
        }
        const std::size_t e = b_ + length;
        r_.last = question_.tokens_before(e) - 1;
        fraction_ = fraction;
        clause(e);
        if (!sign) r_.unread = marks_note_;
        return std::move(r_);
    }

  private:
    std::string_view s_;
    const QuestionText& question_;
    std::span<const Token> tokens_;
    NumberReading reading_;
    StatedNumber r_;
    std::size_t b_ = 0; // where the number starts, after its marks
    bool fraction_ = false;
    std::optional<std::string> marks_note_;

    // The sign the marks before the number give it ("" for none), or nothing with a note when
    // they are not at most one sign and one currency sign, glued to the number or to each other.
    std::optional<std::string> marks(std::size_t first, std::size_t n, std::string_view number) {
        if (first == n) return "";
        const std::size_t from = question_.starts[first], to = question_.starts[n];
        const std::string_view written = s_.substr(from, to - from);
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
        const bool attached = first > 0 && tokens_[first].space.empty() && !is_mark_stop(tokens_[first - 1]);
        // White space inside the marks counts among the others: "- $5" is no sign of 5.
        if (others == 0 && signs <= 1 && currencies <= 1 && !attached && (!apart || is_currency_sign(last)))
            return sign ? std::string(1, sign) : std::string();
        std::string_view templ = is_one_sign(trimmed) ? note::SignBefore : note::TextBefore;
        if (is_one_sign(trimmed) && apart) templ = note::SignApart;
        marks_note_ = note_on(templ, trimmed, number);
        return std::nullopt;
    }

    void take(std::size_t until) { r_.end = question_.tokens_before(until); }

    void leave(std::string note, std::size_t until) {
        r_.unread = std::move(note);
        take(until);
    }

    std::string_view between(std::size_t from, std::size_t to) const { return s_.substr(from, to - from); }

    // The value's clause after the number, which ends at byte e: its percent, then what the clause
    // holds up to its end. Anything the table and the grammar do not read leaves the value unread.
    void clause(std::size_t e) {
        std::size_t pos = e;
        std::size_t tight = e; // an item here stands right after the number or its percent
        std::size_t percent_at = s_.size();
        take(e);
        {
            const std::size_t w = skip_white(s_, e);
            const auto word = match_number_word(s_.substr(w));
            if (word && word->word == NumberWord::percent) {
                r_.percent = true;
                r_.hundredths = read_user_number(r_.plain + "%").value_or(r_.value / 100.0);
                percent_at = w;
                pos = tight = w + word->length;
                take(pos);
                if (fraction_) return refuse(w, w + word->length, w == e, percent_at);
            }
        }
        bool words = false, first = true;
        std::size_t brackets = 0; // a remark in brackets after the value is read as part of it
        while (true) {
            const std::size_t w = skip_white(s_, pos);
            const bool right_after = w == tight;
            if (brackets > 0 && w < s_.size() && s_[w] == ')') {
                --brackets;
                pos = w + 1;
                continue;
            }
            if (ends_clause(s_, w, reading_)) return;
            const char32_t c = char_at(s_, w);
            // A unit of a kind with units ("5 kg", "1,000kg"): its reading is the binding's to judge.
            if (first && !r_.percent) {
                const std::size_t next = r_.last + 1;
                if (next < tokens_.size() && question_.starts[next] == w)
                    if (auto unit = read_unit_after(tokens_, r_.last)) {
                        const std::size_t last = r_.last + unit->span;
                        if (!is_dimensionless(unit->unit.dim) && !is_year_unit(*unit)) {
                            pos = question_.starts[last] + tokens_[last].raw.size();
                            first = false;
                            continue;
                        }
                    }
            }
            first = false;
            const bool letter = is_letter(c) || c == U'_';
            const std::size_t we = letter ? word_end(s_, w) : w;
            // Another binding, or "and", starts the next value.
            if (letter && w > pos && (starts_binding(w) || utext::lower(between(w, we)) == "and")) return;
            // The year and its period after the number ("10 years", "5% p.a.", "5%/yr"); a percent
            // here would be a second one.
            const auto m = match_number_word(s_.substr(w));
            if (m && m->word != NumberWord::percent && is_read(m->word)) {
                pos = w + m->length;
                r_.unit_end = question_.tokens_before(pos);
                words = true;
                continue;
            }
            if (letter) {
                if (m) return refuse(w, w + m->length, right_after, percent_at);
                if (continues_number(w, we))
                    return refuse(w, operand_end(w, glued_end(s_, w, reading_)), right_after, percent_at);
                if (right_after) {
                    if (w == e && utext::is_ascii_digit(s_[e - 1]) && is_ordinal_suffix(s_, w, reading_)) {
                        pos = we;
                        continue;
                    }
                    return refuse(w, glued_end(s_, w, reading_), right_after, percent_at);
                }
                words = true;
                pos = we;
                continue;
            }
            if (starts_number_at(s_, w)) {
                // A number after the words of this value starts the next value; one right after it
                // (two spaces, a tab, "5 1/2") is no part of it and is never read as another value.
                if (words || reading_ == NumberReading::entry) return;
                return refuse(w, digit_run_end(w), right_after, percent_at);
            }
            // The marks of the next value ("at 2 m/s for - 5 s"), or a bracket that opens the next
            // value or binding ("i = 5% (t = 10)"), end this one.
            if (words && starts_marked_number(w)) return;
            if ((c == U'(' || c == U'[') && (words || starts_binding(skip_white(s_, after_char(s_, w))))) return;
            // "1000 (sum insured)", "5% (monthly)", "1.5 (in millions)": what the brackets say is
            // said of the value.
            if (c == U'(' && !right_after && brackets < max_marks) {
                ++brackets;
                pos = w + 1;
                continue;
            }
            // "10-year", "a 30-year-old": a hyphen that makes a word of the number.
            if (c == U'-' && is_letter(char_at(s_, w + 1))) {
                const auto hyphened = match_number_word(s_.substr(w + 1));
                if (hyphened && !is_read(hyphened->word))
                    return refuse(w, w + 1 + hyphened->length, right_after, percent_at);
                pos = word_end(s_, w + 1);
                if (hyphened) r_.unit_end = question_.tokens_before(pos);
                continue;
            }
            // A comma glued to the digits: a decimal comma is said as one.
            if (c == U',' && w == e) {
                const std::size_t end = glued_end(s_, w, reading_);
                if (read_user_number(between(b_, end)) == std::unexpected(NumberFault::decimal_comma)) {
                    r_.decimal_comma = std::string(between(b_, end));
                    return leave(decimal_comma_note(*r_.decimal_comma, kDecimalCommaAdvice), end);
                }
            }
            std::size_t end = glued_end(s_, w, reading_);
            if (m && !is_read(m->word)) end = w + m->length;
            return refuse(w, operand_end(w, end), right_after, percent_at);
        }
    }

    // A name and "=" or ":" at byte k: "t = 10".
    bool starts_binding(std::size_t k) const {
        if (k >= s_.size() || !is_letter(char_at(s_, k))) return false;
        const std::size_t after = skip_white(s_, word_end(s_, k));
        return after < s_.size() && (s_[after] == '=' || s_[after] == ':');
    }

    // Marks and a number at byte k: a sign, a currency sign or a bracket, then the digits.
    bool starts_marked_number(std::size_t k) const {
        for (std::size_t n = 0; n < max_marks && k < s_.size(); ++n) {
            const char32_t c = char_at(s_, k);
            if (!is_number_sign(c) && !is_currency_sign(c) && c != U'(') return false;
            k = skip_white(s_, after_char(s_, k));
            if (starts_number_at(s_, k)) return true;
        }
        return false;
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
        if (v == end || ends_clause(s_, v, reading_)) return end;
        return glued_end(s_, v, reading_);
    }

    // The digits after a number that the grammar did not group with it: every run that follows one
    // group mark after another ("1 000 3": "000 3").
    std::size_t digit_run_end(std::size_t w) const {
        std::size_t end = glued_end(s_, w, reading_);
        while (end < s_.size() && is_digit_group_space(char_at(s_, end)) &&
               utext::is_ascii_digit(char_at(s_, after_char(s_, end))))
            end = glued_end(s_, after_char(s_, end), reading_);
        return end;
    }

    // Leaves the value unread, with a note that quotes what stands from byte w to `end`. Text glued
    // to the percent is quoted with it ("5%%").
    void refuse(std::size_t w, std::size_t end, bool right_after, std::size_t percent_at) {
        const std::size_t from = right_after && percent_at < w ? percent_at : w;
        const std::string_view text = between(from, end);
        std::string_view templ;
        if (right_after)
            templ = is_one_sign(text) ? note::UnreadSign : note::UnreadText;
        else if (is_one_sign(text))
            templ = note::SpacedSign;
        else if (is_one_word(text) && !is_exponent_word(text) && utext::lower(text) != "x" && utext::lower(text) != "e")
            templ = note::SpacedWord;
        else
            templ = note::SpacedText;
        leave(note_on(templ, text, r_.written), end);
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

std::string decimal_comma_note(std::string_view text, std::string_view advice) {
    return fmt::format(fmt::runtime(note::DecimalComma), clip_excerpt(text), advice);
}

std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, NumberReading reading) {
    if (position >= tokens.size()) return std::nullopt;
    std::size_t n = position;
    while (n < tokens.size() && n - position < max_marks && is_mark(tokens[n])) ++n;
    if (n >= tokens.size() || tokens[n].kind != TokenKind::Number) return std::nullopt;
    const std::size_t first = n > position ? position : marks_before(tokens, n);
    return Reader(question, tokens, reading).read(first, n);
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
        out.back() = Token{*plain, *plain, *value, t.spaced, TokenKind::Number, t.space};
        k = after - 1;
        joined = true;
    }
    if (!joined) return std::nullopt;
    return out;
}

} // namespace qo
