// A number stated in a question, read whole with the one grammar of a number, and what stands right
// around it: the reader takes a value only when nothing it does not read is written against it, so
// "1k" is not 1, "10^3" not 10 and "－5" not 5.
#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "ask/reader.hpp"
#include "ask/text.hpp"
#include "qo/text/num.hpp"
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

namespace {

// Signs written before one number that are looked at: more are no sign of a number.
constexpr std::size_t max_signs = 4;

bool is_sign_token(const Token& t) {
    return t.kind == TokenKind::Symbol && (t.raw == "-" || t.raw == "+" || t.raw == "%");
}

// The tokeniser's own: a sign after one of these starts a number.
bool is_sign_context(const Token& t) {
    return t.kind == TokenKind::Symbol && t.raw.size() == 1 &&
           std::string_view("([{,=:;<>").find(t.raw[0]) != std::string_view::npos;
}

char32_t char_at(std::string_view s, std::size_t k) {
    if (k >= s.size()) return 0;
    return utext::next(s, k);
}

std::size_t after_char(std::string_view s, std::size_t k) {
    utext::next(s, k);
    return k;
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

// The end of the text glued to a number from byte k, which is part of it: up to white space, a
// separator or a sentence end.
std::size_t glued_end(std::string_view s, std::size_t k, NumberReading reading) {
    std::size_t i = after_char(s, k);
    while (i < s.size() && !ends_value(s, i, reading)) i = after_char(s, i);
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
        const auto type = u_charType(static_cast<UChar32>(c));
        if (c < 0x80 || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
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

bool is_percent_sign(std::string_view raw) {
    static constexpr std::array<std::string_view, 5> signs = {"\u2030", "\u2031", "\u066a", "\uff05", "\ufe6a"};
    return std::find(signs.begin(), signs.end(), raw) != signs.end();
}

bool is_exponent_word(std::string_view text) {
    return text.size() >= 2 && text[0] == 'e' && utext::is_ascii_digits(text.substr(1));
}

class Reader {
  public:
    Reader(const QuestionText& question, std::span<const Token> tokens, NumberReading reading)
        : s_(question.text), question_(question), tokens_(tokens), reading_(reading) {}

    StatedNumber read(std::size_t n) {
        const Token& t = tokens_[n];
        const std::size_t b = question_.starts[n];
        std::size_t length = t.raw.size();
        if (reading_ == NumberReading::whole)
            if (const std::size_t whole = user_number_length(s_.substr(b), DigitMarks::any)) length = whole;
        // "t = 10." ends a sentence: the full stop is no decimal point of the number.
        if (length > 1 && s_[b + length - 1] == '.' && ends_value(s_, b + length - 1, reading_)) --length;
        r_.first = n;
        r_.written = std::string(s_.substr(b, length));
        if (reading_ == NumberReading::whole) {
            r_.plain = plain_user_number(r_.written).value_or(r_.written);
            r_.value = read_user_number(r_.written).value_or(t.value);
        } else {
            r_.plain = t.raw;
            r_.value = t.value;
        }
        const std::size_t e = b + length;
        r_.last = question_.tokens_before(e) - 1;
        follow(b, e);
        return std::move(r_);
    }

  private:
    std::string_view s_;
    const QuestionText& question_;
    std::span<const Token> tokens_;
    NumberReading reading_;
    StatedNumber r_;

    void take(std::size_t until) { r_.end = question_.tokens_before(until); }

    void leave(std::string note, std::size_t until) {
        r_.unread = std::move(note);
        take(until);
    }

    std::string_view between(std::size_t from, std::size_t to) const { return s_.substr(from, to - from); }

    // What stands after the number, which spans bytes [b, e).
    void follow(std::size_t b, std::size_t e) {
        std::size_t w = e;
        while (w < s_.size() && utext::is_white(char_at(s_, w))) w = after_char(s_, w);
        if (w < s_.size() && s_[w] == '%') return percent(w);
        if (e == w) return glued(b, e);
        spaced(e, w);
    }

    // "5%" or "5 %": hundredths, read by moving the text's exponent, as a field reads them.
    void percent(std::size_t at) {
        r_.percent = true;
        r_.hundredths = read_user_number(r_.written + "%").value_or(r_.value / 100.0);
        if (ends_value(s_, at + 1, reading_)) return take(at + 1);
        const std::size_t end = glued_end(s_, at, reading_);
        leave(note_on(note::UnreadText, between(at, end), r_.written), end);
    }

    void glued(std::size_t b, std::size_t e) {
        if (ends_value(s_, e, reading_)) return take(e);
        if (utext::is_ascii_digit(s_[e - 1]) && is_ordinal_suffix(s_, e, reading_)) return take(e);
        const std::size_t next = r_.last + 1;
        if (next < tokens_.size() && question_.starts[next] == e && read_unit_after(tokens_, r_.last)) return take(e);
        const std::size_t end = glued_end(s_, e, reading_);
        if (s_[e] == ',' && read_user_number(between(b, end)) == std::unexpected(NumberFault::decimal_comma))
            return leave(
                fmt::format(fmt::runtime(note::DecimalComma), clip_excerpt(between(b, end)), kDecimalCommaAdvice), end);
        const std::string_view text = between(e, end);
        leave(note_on(is_one_sign(text) ? note::UnreadSign : note::UnreadText, text, r_.written), end);
    }

    // After white space: a percent-like sign or word, or a piece that continues the number.
    void spaced(std::size_t e, std::size_t w) {
        take(e);
        if (w >= s_.size()) return;
        const std::size_t q = question_.tokens_before(w);
        if (q >= tokens_.size() || question_.starts[q] != w) return;
        const Token& t = tokens_[q];
        auto glued_to = [&](std::size_t k) { return k < tokens_.size() && tokens_[k].space.empty(); };
        if (t.kind == TokenKind::Symbol && is_percent_sign(t.raw))
            return leave(note_on(note::SpacedSign, t.raw, r_.written), w + t.raw.size());
        if (t.kind == TokenKind::Word) {
            if (t.text == "pct" || t.text == "percent")
                return leave(note_on(note::SpacedWord, t.raw, r_.written), w + t.raw.size());
            if (t.text == "per" && q + 1 < tokens_.size() && tokens_[q + 1].kind == TokenKind::Word &&
                tokens_[q + 1].text == "cent") {
                const std::size_t end = question_.starts[q + 1] + tokens_[q + 1].raw.size();
                return leave(note_on(note::SpacedWord, between(w, end), r_.written), end);
            }
        }
        // A digit one group mark away, which the grammar did not take as a group: "12 5", "1 000 3".
        const bool group = reading_ == NumberReading::whole && after_char(s_, e) == w &&
                           is_digit_group_space(char_at(s_, e)) && t.kind == TokenKind::Number &&
                           utext::is_ascii_digit(s_[w]);
        const bool power = t.kind == TokenKind::Symbol && (t.raw == "^" || t.raw == "*");
        const bool fraction = t.kind == TokenKind::Symbol && t.raw == "/" && q + 1 < tokens_.size() &&
                              tokens_[q + 1].kind == TokenKind::Number;
        const bool exponent =
            t.kind == TokenKind::Word &&
            (is_exponent_word(t.text) || (t.text == "e" && glued_to(q + 1) &&
                                          (tokens_[q + 1].kind == TokenKind::Number ||
                                           (is_sign_token(tokens_[q + 1]) && tokens_[q + 1].raw != "%" &&
                                            glued_to(q + 2) && tokens_[q + 2].kind == TokenKind::Number))));
        const bool times = t.kind == TokenKind::Word &&
                           ((t.text == "x" && q + 1 < tokens_.size() && tokens_[q + 1].kind == TokenKind::Number) ||
                            (t.text.size() > 1 && t.text[0] == 'x' && utext::is_ascii_digits(t.text.substr(1))));
        if (!group && !power && !fraction && !exponent && !times) return;
        std::size_t end = glued_end(s_, w, reading_);
        // The digits that follow one mark after another belong to the same text: "12 5 7".
        while (group && end < s_.size() && is_digit_group_space(char_at(s_, end)) &&
               utext::is_ascii_digit(char_at(s_, after_char(s_, end))))
            end = glued_end(s_, after_char(s_, end), reading_);
        // An operator alone ("× 10^3", "/ 4") is named with what it works on.
        if (end == w + t.raw.size() && (t.kind == TokenKind::Symbol || t.text == "x")) {
            std::size_t v = end;
            while (v < s_.size() && utext::is_white(char_at(s_, v))) v = after_char(s_, v);
            if (v < s_.size()) end = glued_end(s_, v, reading_);
        }
        leave(note_on(note::SpacedText, between(w, end), r_.written), end);
    }
};

// The signs written before the number token n, when they are the number's own to take or leave:
// glued to it, or standing alone before it ("- 5", "3 - 2"). The first of them, or nothing.
std::optional<std::size_t> signs_before(std::span<const Token> tokens, std::size_t n) {
    if (n == 0 || !is_sign_token(tokens[n - 1])) return std::nullopt;
    std::size_t k = n - 1;
    while (k > 0 && n - k < max_signs && is_sign_token(tokens[k - 1]) && tokens[k].space.empty()) --k;
    if (tokens[n].space.empty()) return k;
    const bool alone = k == 0 || !tokens[k].space.empty() || is_sign_context(tokens[k - 1]);
    return alone ? std::optional<std::size_t>(k) : std::nullopt;
}

} // namespace

std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, NumberReading reading) {
    if (position >= tokens.size()) return std::nullopt;
    std::size_t n = position;
    std::optional<std::size_t> signs;
    if (is_sign_token(tokens[n])) {
        while (n < tokens.size() && n - position < max_signs && is_sign_token(tokens[n])) ++n;
        if (n >= tokens.size() || tokens[n].kind != TokenKind::Number) return std::nullopt;
        signs = position;
    } else if (tokens[n].kind == TokenKind::Number) {
        signs = signs_before(tokens, n);
    } else {
        return std::nullopt;
    }
    StatedNumber r = Reader(question, tokens, reading).read(n);
    if (!signs) return r;
    // A sign the number does not take is never dropped: "--5" and "%5" are not 5, "- 5" not -5.
    r.first = *signs;
    const std::size_t from = question.starts[*signs], to = question.starts[n];
    const std::string_view text = utext::trim_white(std::string_view(question.text).substr(from, to - from));
    std::string_view templ = is_one_sign(text) ? note::SignBefore : note::TextBefore;
    if (is_one_sign(text) && !tokens[n].space.empty()) templ = note::SignApart;
    r.unread = note_on(templ, text, r.written);
    return r;
}

} // namespace qo
