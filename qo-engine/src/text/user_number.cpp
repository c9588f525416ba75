#include "qo/text/user_number.hpp"

#include "qo/text/num.hpp"
#include "qo/text/rational.hpp"
#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>

namespace qo {

namespace {

using utext::is_ascii_digit;

enum class Mark { none, comma, underscore, space };

// A number found in a text: where it ends and how it reads written plainly.
struct Scanned {
    std::size_t end = 0;
    std::string plain; // "-1000.5e3": an optional "-", digits, ".", digits, "e" and the exponent
    bool whole = true; // no "." and no exponent
};

class Scanner {
  public:
    Scanner(std::string_view s, DigitMarks marks) : s_(s), marks_(marks) {}

    // The `signed` number at byte i, or nothing.
    std::optional<Scanned> signed_number(std::size_t i) const {
        Scanned r;
        std::size_t k = i;
        if (k < s_.size()) {
            std::size_t j = k;
            const char32_t c = utext::next(s_, j);
            if (is_number_sign(c)) {
                if (c != U'+') r.plain += '-';
                k = j;
            }
        }
        const std::size_t lead = digit_run(k);
        r.plain.append(s_, k, lead);
        const bool groups_may_follow = lead >= 1 && lead <= 3 && s_[k] != '0';
        k += lead;
        if (groups_may_follow) k = whole_groups(k, r.plain);
        bool digits = lead > 0;
        if (k < s_.size() && s_[k] == '.') {
            const std::size_t run = digit_run(k + 1);
            if (run > 0 || digits) {
                r.plain += '.';
                r.plain.append(s_, k + 1, run);
                k += 1 + run;
                if (run == 3) k = fraction_groups(k, r.plain);
                digits = digits || run > 0;
                r.whole = false;
            }
        }
        if (!digits) return std::nullopt;
        if (k < s_.size() && (s_[k] == 'e' || s_[k] == 'E')) {
            std::size_t j = k + 1;
            bool negative = false;
            if (j < s_.size()) {
                std::size_t after = j;
                const char32_t c = utext::next(s_, after);
                if (is_number_sign(c)) {
                    negative = is_minus_sign(c);
                    j = after;
                }
            }
            if (const std::size_t run = digit_run(j); run > 0) {
                r.plain += negative ? "e-" : "e";
                r.plain.append(s_, j, run);
                k = j + run;
                r.whole = false;
            }
        }
        r.end = k;
        return r;
    }

    // The byte length of one space mark at i, 0 when none stands there.
    std::size_t space_at(std::size_t i) const {
        if (i >= s_.size()) return 0;
        std::size_t j = i;
        return is_digit_group_space(utext::next(s_, j)) ? j - i : 0;
    }

  private:
    std::string_view s_;
    DigitMarks marks_;

    std::size_t digit_run(std::size_t i) const {
        std::size_t j = i;
        while (j < s_.size() && is_ascii_digit(s_[j])) ++j;
        return j - i;
    }

    // The mark at i and the byte after it.
    std::pair<Mark, std::size_t> mark_at(std::size_t i) const {
        if (i >= s_.size()) return {Mark::none, i};
        const bool others = marks_ == DigitMarks::any;
        if (others && s_[i] == ',') return {Mark::comma, i + 1};
        if (others && s_[i] == '_') return {Mark::underscore, i + 1};
        if (const std::size_t n = space_at(i)) return {Mark::space, i + n};
        return {Mark::none, i};
    }

    // A mark with a digit right after it: what follows a grouping that is none.
    bool mark_then_digit(std::size_t i) const {
        const auto [mark, after] = mark_at(i);
        return mark != Mark::none && after < s_.size() && is_ascii_digit(s_[after]);
    }

    // Groups of three after the lead digits of the whole part, one kind of mark throughout. A
    // grouping followed by a further mark and digit ("1 000 3", "1,000,00") is taken back whole.
    std::size_t whole_groups(std::size_t k, std::string& plain) const {
        std::string digits;
        Mark kind = Mark::none;
        std::size_t g = k;
        while (true) {
            const auto [mark, after] = mark_at(g);
            if (mark == Mark::none || (kind != Mark::none && mark != kind) || digit_run(after) != 3) break;
            kind = mark;
            digits.append(s_, after, 3);
            g = after + 3;
        }
        if (kind == Mark::none || mark_then_digit(g)) return k;
        plain += digits;
        return g;
    }

    // Groups of the fraction after its first three digits, counted from the point and marked by
    // a space: "0.123 456 78". A group of more than three digits, or a group after a short one,
    // takes the grouping back.
    std::size_t fraction_groups(std::size_t k, std::string& plain) const {
        std::string digits;
        std::size_t g = k, last = 3;
        while (last == 3) {
            const std::size_t space = space_at(g);
            const std::size_t run = space ? digit_run(g + space) : 0;
            if (run == 0) break;
            if (run > 3) return k;
            digits.append(s_, g + space, run);
            g += space + run;
            last = run;
        }
        if (const std::size_t space = space_at(g); space && digit_run(g + space) > 0) return k;
        plain += digits;
        return g;
    }
};

bool ascii_iequal(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// "inf", "infinity" or "nan" with an optional ASCII sign, as float() reads them.
std::optional<double> number_word(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (ascii_iequal(t, "inf") || ascii_iequal(t, "infinity")) return negative ? -HUGE_VAL : HUGE_VAL;
    if (ascii_iequal(t, "nan")) return std::nan("");
    return std::nullopt;
}

// A plain number as a sign, its significant digits and a decimal exponent. The exponent is exact:
// a text may write one of any length, and two such texts may still divide to a double
// ("1e10000000000000000/1e10000000000000009" is 1e-9).
struct Decimal {
    bool negative = false;
    mpz_class digits;
    mpz_class exponent;      // value = digits × 10^exponent
    long length = 0;         // decimal digits of `digits`, 0 for zero
    long trailing_zeros = 0; // of `digits`
};

Decimal decimal_of(std::string_view plain) {
    Decimal d;
    std::size_t i = 0;
    if (i < plain.size() && plain[i] == '-') d.negative = true, ++i;
    std::string digits;
    long fraction = 0;
    bool point = false;
    for (; i < plain.size() && plain[i] != 'e'; ++i) {
        if (plain[i] == '.') {
            point = true;
            continue;
        }
        if (digits.empty() && plain[i] == '0') {
            fraction += point;
            continue;
        }
        digits += plain[i];
        fraction += point;
    }
    if (i < plain.size()) {
        std::string_view exponent = plain.substr(i + 1);
        if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
        d.exponent = mpz_class(std::string(exponent), 10);
    }
    d.exponent -= fraction;
    d.length = static_cast<long>(digits.size());
    if (!digits.empty()) d.digits = mpz_class(digits, 10);
    while (d.trailing_zeros < d.length && digits[digits.size() - 1 - static_cast<std::size_t>(d.trailing_zeros)] == '0')
        ++d.trailing_zeros;
    return d;
}

mpz_class power_of_ten(unsigned long n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// The double nearest the exact quotient of two plain numbers; nothing for a zero denominator.
std::optional<double> decimal_quotient(std::string_view numerator, std::string_view denominator) {
    const Decimal a = decimal_of(numerator), b = decimal_of(denominator);
    if (b.length == 0) return std::nullopt;
    const bool negative = a.negative != b.negative;
    if (a.length == 0) return negative ? -0.0 : 0.0;
    // The quotient lies within a factor of ten of 10^(scale - 1).
    const mpz_class scale = (a.length + a.exponent) - (b.length + b.exponent);
    if (scale > 400) return negative ? -HUGE_VAL : HUGE_VAL;
    if (scale < -400) return negative ? -0.0 : 0.0;
    mpz_class num = a.digits, den = b.digits;
    // Bounded by the texts' own lengths once the scale is.
    const mpz_class shift = a.exponent - b.exponent;
    if (shift > 0) num *= power_of_ten(shift.get_ui());
    if (shift < 0) den *= power_of_ten(mpz_class(-shift).get_ui());
    const double q = rational_to_double(mpq_class(num, den));
    return negative ? -q : q;
}

// The plain number with its decimal exponent lowered by 2: the text of its hundredths.
std::string hundredths_text(std::string_view plain) {
    const Decimal d = decimal_of(plain);
    return (d.negative ? "-" : "") + d.digits.get_str() + "e" + mpz_class(d.exponent - 2).get_str();
}

// Whether a plain number's value times 10^shift is whole.
bool whole_decimal(const Decimal& d, long shift) { return d.length == 0 || d.exponent + shift + d.trailing_zeros >= 0; }

// Whether the exact quotient of two plain numbers is whole; the denominator is not zero.
bool whole_quotient(std::string_view numerator, std::string_view denominator) {
    const Decimal a = decimal_of(numerator), b = decimal_of(denominator);
    if (a.length == 0) return true;
    // Without their trailing zeros neither digit string is divisible by 10, so a quotient scaled
    // down by a power of ten is never whole.
    mpz_class x = a.digits, y = b.digits;
    mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), power_of_ten(static_cast<unsigned long>(a.trailing_zeros)).get_mpz_t());
    mpz_divexact(y.get_mpz_t(), y.get_mpz_t(), power_of_ten(static_cast<unsigned long>(b.trailing_zeros)).get_mpz_t());
    const mpz_class shift = (a.exponent + a.trailing_zeros) - (b.exponent + b.trailing_zeros);
    if (shift < 0) return false;
    // x × 10^shift is a multiple of y when its remainder is zero, found without the power itself.
    mpz_class remainder;
    const mpz_class ten = 10;
    mpz_powm(remainder.get_mpz_t(), ten.get_mpz_t(), shift.get_mpz_t(), y.get_mpz_t());
    remainder = (remainder * x) % y;
    return remainder == 0;
}

// The parts of a whole text that is a number.
struct Parsed {
    Scanned number;
    enum class Tail { none, percent, fraction } tail = Tail::none;
    Scanned denominator;
};

std::optional<Parsed> parse(std::string_view text) {
    const std::string_view t = utext::trim_white(text);
    const Scanner scanner(t, DigitMarks::any);
    auto number = scanner.signed_number(0);
    if (!number) return std::nullopt;
    Parsed p{*number, Parsed::Tail::none, {}};
    std::size_t k = number->end;
    if (k == t.size()) return p;
    k += scanner.space_at(k);
    if (k + 1 == t.size() && t[k] == '%') {
        p.tail = Parsed::Tail::percent;
        return p;
    }
    if (k < t.size() && t[k] == '/') {
        ++k;
        k += scanner.space_at(k);
        auto denominator = scanner.signed_number(k);
        if (!denominator || denominator->end != t.size()) return std::nullopt;
        p.tail = Parsed::Tail::fraction;
        p.denominator = *denominator;
        return p;
    }
    return std::nullopt;
}

std::optional<double> value_of(const Parsed& p) {
    switch (p.tail) {
    case Parsed::Tail::none: return parse_decimal_text(p.number.plain);
    case Parsed::Tail::percent: {
        // A percent within the range is read whatever the range of its own text ("1e309%").
        const auto value = parse_decimal_text(hundredths_text(p.number.plain));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        return value;
    }
    case Parsed::Tail::fraction: return decimal_quotient(p.number.plain, p.denominator.plain);
    }
    return std::nullopt;
}

// The text with each comma that stands between two digits made a point, when there is one.
std::optional<std::string> commas_as_points(std::string_view text) {
    std::string out(utext::trim_white(text));
    bool any = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != ',') continue;
        if (i == 0 || i + 1 >= out.size() || !is_ascii_digit(out[i - 1]) || !is_ascii_digit(out[i + 1]))
            return std::nullopt;
        out[i] = '.';
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

// The text with its points and commas swapped, when it holds both: "1.000,50" is how much of Europe
// writes 1,000.50.
std::optional<std::string> points_and_commas_swapped(std::string_view text) {
    std::string out(utext::trim_white(text));
    if (out.find('.') == std::string::npos || out.find(',') == std::string::npos) return std::nullopt;
    for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
    return out;
}

bool reads(const std::optional<std::string>& text) {
    if (!text) return false;
    auto parsed = parse(*text);
    return parsed && value_of(*parsed);
}

} // namespace

std::expected<double, NumberFault> read_user_number(std::string_view text, NumberWords words) {
    if (words == NumberWords::read)
        if (auto word = number_word(utext::trim_white(text))) return *word;
    if (auto parsed = parse(text))
        if (auto value = value_of(*parsed)) return *value;
    if (reads(commas_as_points(text)) || reads(points_and_commas_swapped(text)))
        return std::unexpected(NumberFault::decimal_comma);
    return std::unexpected(NumberFault::not_a_number);
}

std::optional<std::string> plain_user_number(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed || !value_of(*parsed)) return std::nullopt;
    std::string plain = std::move(parsed->number.plain);
    if (parsed->tail == Parsed::Tail::percent) plain += '%';
    if (parsed->tail == Parsed::Tail::fraction) plain += '/' + parsed->denominator.plain;
    return plain;
}

bool is_whole_user_number(std::string_view text) {
    auto parsed = parse(text);
    return parsed && parsed->tail == Parsed::Tail::none && parsed->number.whole;
}

bool is_exactly_whole_user_number(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed || !value_of(*parsed)) return false;
    switch (parsed->tail) {
    case Parsed::Tail::none: return whole_decimal(decimal_of(parsed->number.plain), 0);
    case Parsed::Tail::percent: return whole_decimal(decimal_of(parsed->number.plain), -2);
    case Parsed::Tail::fraction: return whole_quotient(parsed->number.plain, parsed->denominator.plain);
    }
    return false;
}

std::expected<LeadingUserNumber, NumberFault> leading_user_number(std::string_view text) {
    const Scanner scanner(text, DigitMarks::any);
    const auto number = scanner.signed_number(0);
    if (!number) return std::unexpected(NumberFault::not_a_number);
    std::optional<double> value;
    std::size_t end = number->end;
    if (std::size_t k = end + scanner.space_at(end); k < text.size() && text[k] == '/') {
        ++k;
        if (const auto denominator = scanner.signed_number(k + scanner.space_at(k))) {
            value = decimal_quotient(number->plain, denominator->plain);
            if (!value) return std::unexpected(NumberFault::not_a_number);
            end = denominator->end;
        }
    }
    if (!value) value = parse_decimal_text(number->plain);
    if (!value) return std::unexpected(NumberFault::not_a_number);
    // What would continue the number makes it none: "1,5 m" is no 1 with the unit ",5 m".
    if (end < text.size()) {
        const char c = text[end];
        const bool mark_then_digit = (c == ',' || c == '_') && end + 1 < text.size() && is_ascii_digit(text[end + 1]);
        if (is_ascii_digit(c) || c == '.' || mark_then_digit) {
            std::size_t k = end + 1;
            while (k < text.size() && is_ascii_digit(text[k])) ++k;
            const auto read = read_user_number(text.substr(0, k));
            return std::unexpected(read ? NumberFault::not_a_number : read.error());
        }
    }
    return LeadingUserNumber{*value, end};
}

std::string refusal_advice(NumberFault fault) {
    return fault == NumberFault::decimal_comma ? ": " + std::string(kDecimalCommaAdvice) : std::string();
}

std::size_t user_number_length(std::string_view text, DigitMarks marks) {
    auto number = Scanner(text, marks).signed_number(0);
    return number ? number->end : 0;
}

} // namespace qo
