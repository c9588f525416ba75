#include "qo/text/num.hpp"

#include "qo/text/utext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <gmp.h>
#include <unicode/uchar.h>

namespace qo {

using utext::is_ascii_digit;

namespace {

// The shortest round-trip digits of |v| on the stack: at most 17, no trailing zeros.
struct StackDigits {
    char digits[24];
    int count = 0;
    int exponent = 0;

    std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

StackDigits stack_shortest_digits(double v) {
    StackDigits out;
    v = std::fabs(v);
    if (v == 0.0) {
        out.digits[out.count++] = '0';
        return out;
    }
    // Scientific form of the shortest round-trip text: "d.ddde±XX".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    auto e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') out.digits[out.count++] = c;
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), out.exponent);
    return out;
}

// Positional layout of digits d1d2... with the first digit at decimal exponent `exp`.
void positional(std::string& out, std::string_view d, int exp) {
    int n = static_cast<int>(d.size());
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += d;
    } else if (exp + 1 >= n) {
        out += d;
        out.append(static_cast<std::size_t>(exp + 1 - n), '0');
        out += ".0";
    } else {
        out.append(d.substr(0, static_cast<std::size_t>(exp + 1)));
        out += '.';
        out.append(d.substr(static_cast<std::size_t>(exp + 1)));
    }
}

void exponential(std::string& out, std::string_view d, int exp, int min_exp_digits) {
    out += d[0];
    if (d.size() > 1) {
        out += '.';
        out.append(d.substr(1));
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    char e[8];
    auto res = std::to_chars(e, e + sizeof e, std::abs(exp));
    const auto length = static_cast<int>(res.ptr - e);
    if (length < min_exp_digits) out.append(static_cast<std::size_t>(min_exp_digits - length), '0');
    out.append(e, res.ptr);
}

} // namespace

ShortestDigits shortest_digits(double v) {
    StackDigits d = stack_shortest_digits(v);
    return ShortestDigits{std::string(d.view()), d.exponent};
}

std::string float_repr(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string out;
    if (std::signbit(v)) out += '-';
    StackDigits sd = stack_shortest_digits(v);
    if (v == 0.0 || (sd.exponent >= -4 && sd.exponent < 16))
        positional(out, sd.view(), sd.exponent);
    else
        exponential(out, sd.view(), sd.exponent, 2);
    return out;
}

std::string json_float_text(double v) {
    std::string out;
    if (std::signbit(v)) out += '-';
    StackDigits sd = stack_shortest_digits(v);
    if (v == 0.0 || (sd.exponent >= -5 && sd.exponent < 16))
        positional(out, sd.view(), sd.exponent);
    else
        exponential(out, sd.view(), sd.exponent, 1);
    return out;
}

std::string str_repr(std::string_view text) {
    bool has_single = text.find('\'') != std::string_view::npos;
    bool has_double = text.find('"') != std::string_view::npos;
    char quote = has_single && !has_double ? '"' : '\'';
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else if (ch == quote)
            (out += '\\') += quote;
        else if (c < 32 || c == 127) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += ch;
    }
    out += quote;
    return out;
}

std::optional<std::int64_t> parse_int64_text(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // from_chars takes the "-" itself but not a "+".
    const char* first = text[0] == '+' ? text.data() + 1 : text.data();
    std::int64_t v = 0;
    auto res = std::from_chars(first, text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_decimal_text(std::string_view text) {
    std::size_t i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t body = i;
    std::size_t int_digits = 0, frac_digits = 0;
    // One more than the decimal exponent of the first non-zero digit: tells overflow from underflow.
    long first_nonzero = 0;
    bool seen_nonzero = false;
    while (i < n && is_ascii_digit(text[i])) {
        if (!seen_nonzero && text[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++first_nonzero;
        ++i, ++int_digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_ascii_digit(text[i])) {
            if (!seen_nonzero) {
                --first_nonzero;
                if (text[i] != '0') seen_nonzero = true, ++first_nonzero;
            }
            ++i, ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
        std::size_t exp_start = i;
        while (i < n && is_ascii_digit(text[i])) {
            if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    double v = 0;
    auto res = std::from_chars(text.data() + body, text.data() + n, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Only the extremes are out of range: a large first-digit exponent overflows, a small one underflows.
        v = seen_nonzero && first_nonzero + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + n) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

namespace {

using i128 = __int128;

std::optional<Ratio> reduce128(i128 n, i128 d) {
    if (d == 0) return std::nullopt;
    unsigned __int128 a = n < 0 ? -static_cast<unsigned __int128>(n) : static_cast<unsigned __int128>(n);
    unsigned __int128 b = d < 0 ? -static_cast<unsigned __int128>(d) : static_cast<unsigned __int128>(d);
    unsigned __int128 x = a, y = b;
    while (y != 0) {
        unsigned __int128 t = x % y;
        x = y;
        y = t;
    }
    unsigned __int128 g = x < 2 ? 1 : x;
    a /= g;
    b /= g;
    bool negative = (n < 0) != (d < 0) && a != 0;
    constexpr unsigned __int128 max = static_cast<unsigned __int128>(INT64_MAX);
    if (b > max) return std::nullopt;
    if (negative ? a > max + 1 : a > max) return std::nullopt;
    std::int64_t num = negative ? static_cast<std::int64_t>(-static_cast<i128>(a)) : static_cast<std::int64_t>(a);
    return Ratio{num, static_cast<std::int64_t>(b)};
}

} // namespace

std::optional<Ratio> Ratio::make(std::int64_t n, std::int64_t d) { return reduce128(n, d); }

// Products of two 64-bit values fit in 128 bits; only the sum of two such products can
// overflow, and only at the extremes.
std::optional<Ratio> ratio_add(Ratio a, Ratio b) {
    i128 sum;
    if (__builtin_add_overflow(static_cast<i128>(a.num) * b.den, static_cast<i128>(b.num) * a.den, &sum))
        return std::nullopt;
    return reduce128(sum, static_cast<i128>(a.den) * b.den);
}

std::optional<Ratio> ratio_sub(Ratio a, Ratio b) {
    i128 diff;
    if (__builtin_sub_overflow(static_cast<i128>(a.num) * b.den, static_cast<i128>(b.num) * a.den, &diff))
        return std::nullopt;
    return reduce128(diff, static_cast<i128>(a.den) * b.den);
}

std::optional<Ratio> ratio_mul(Ratio a, Ratio b) {
    return reduce128(static_cast<i128>(a.num) * b.num, static_cast<i128>(a.den) * b.den);
}

std::optional<Ratio> parse_ratio_text(std::string_view text) {
    std::string_view t = utext::trim_white(text);
    if (auto slash = t.find('/'); slash != std::string_view::npos) {
        auto num = parse_int64_text(utext::trim_white(t.substr(0, slash)));
        auto den = parse_int64_text(utext::trim_white(t.substr(slash + 1)));
        if (!num || !den || *den == 0) return std::nullopt;
        return Ratio::make(*num, *den);
    }
    if (auto dot = t.find('.'); dot != std::string_view::npos) {
        std::string_view whole = t.substr(0, dot);
        std::string_view decimals = t.substr(dot + 1);
        bool negative = !t.empty() && t[0] == '-';
        while (!whole.empty() && (whole[0] == '+' || whole[0] == '-')) whole.remove_prefix(1);
        std::string joined(whole);
        joined += decimals;
        auto num = parse_int64_text(joined);
        if (!num || decimals.size() > 18) return std::nullopt;
        std::int64_t den = 1;
        for (std::size_t k = 0; k < decimals.size(); ++k) den *= 10;
        if (negative) {
            if (*num == INT64_MIN) return std::nullopt;
            *num = -*num;
        }
        return Ratio::make(*num, den);
    }
    auto num = parse_int64_text(t);
    if (!num) return std::nullopt;
    return Ratio::integer(*num);
}

namespace {

// The exact decimal digits of |v| (finite, non-zero), without trailing zeros, and the decimal
// exponent of the first digit: v = m·2^e = N·10^shift with N = m·5^-e when e < 0.
ShortestDigits exact_digits(double v) {
    int e2 = 0;
    double frac = std::frexp(std::fabs(v), &e2);
    auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    e2 -= 53;
    while ((m & 1) == 0) {
        m >>= 1;
        ++e2;
    }
    mpz_t n;
    mpz_init(n);
    mpz_import(n, 1, 1, sizeof m, 0, 0, &m);
    long shift = 0;
    if (e2 >= 0) {
        mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(e2));
    } else {
        mpz_t p;
        mpz_init(p);
        mpz_ui_pow_ui(p, 5, static_cast<unsigned long>(-e2));
        mpz_mul(n, n, p);
        mpz_clear(p);
        shift = e2;
    }
    std::string digits(mpz_sizeinbase(n, 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, n);
    mpz_clear(n);
    digits.resize(std::strlen(digits.c_str()));
    ShortestDigits out;
    out.exponent = static_cast<int>(static_cast<long>(digits.size()) - 1 + shift);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    out.digits = std::move(digits);
    return out;
}

// Rounds digits (no trailing zeros) to p significant digits, halfway cases to even.
void round_digits(ShortestDigits& d, std::size_t p) {
    std::string& s = d.digits;
    if (s.size() <= p) return;
    char next = s[p];
    bool up = next > '5' || (next == '5' && (s.size() > p + 1 || (s[p - 1] - '0') % 2 == 1));
    s.resize(p);
    if (up) {
        std::size_t k = p;
        while (k > 0 && s[k - 1] == '9') s[--k] = '0';
        if (k == 0) {
            s.insert(s.begin(), '1');
            s.pop_back();
            ++d.exponent;
        } else {
            ++s[k - 1];
        }
    }
    while (s.size() > 1 && s.back() == '0') s.pop_back();
}

// Through big-integer digits: exact for any precision, and the reference for the fast path.
ShortestDigits exact_sig_digits(std::size_t p, double v) {
    // Up to 15 digits, any p-digit decimal lies more than an ulp from its neighbours, so when
    // the shortest round-trip digits of a normal double are no longer than p they are the
    // rounded value.
    ShortestDigits d = shortest_digits(v);
    if (p > 15 || d.digits.size() > p || std::fabs(v) < 0x1p-1022) {
        d = exact_digits(v);
        round_digits(d, p);
    }
    return d;
}

// std::to_chars with a precision converts from the exact binary value and rounds halfway cases
// to even, as the big-integer path does, without leaving the stack.
constexpr std::size_t kFastSigDigits = 17;

struct SigDigits {
    char digits[kFastSigDigits];
    std::size_t count = 0;
    int exponent = 0;
};

SigDigits sig_digits_fast(std::size_t p, double v) {
    char buf[48];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, static_cast<int>(p) - 1);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = s.find('e');
    SigDigits out;
    for (char c : s.substr(0, e))
        if (c != '.') out.digits[out.count++] = c;
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
    const char* exp_first = s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0);
    std::from_chars(exp_first, s.data() + s.size(), out.exponent);
    return out;
}

// Python's general layout of significant digits (no trailing zeros) whose first digit sits at
// decimal exponent x.
void lay_out_sig(std::string& out, std::string_view digits, long x, std::size_t p) {
    if (x < -4 || x >= static_cast<long>(p)) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += x < 0 ? '-' : '+';
        long ax = x < 0 ? -x : x;
        if (ax < 10) out += '0';
        out += std::to_string(ax);
    } else if (x >= 0) {
        const auto whole = static_cast<std::size_t>(x) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits, 0, whole);
            out += '.';
            out.append(digits, whole);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-x - 1), '0');
        out += digits;
    }
}

std::string sig_text(unsigned digits, double v, bool fast) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string out = std::signbit(v) ? "-" : "";
    if (v == 0.0) return out + "0";
    const std::size_t p = digits == 0 ? 1 : digits;
    if (fast && p <= kFastSigDigits) {
        SigDigits d = sig_digits_fast(p, v);
        lay_out_sig(out, std::string_view(d.digits, d.count), d.exponent, p);
        return out;
    }
    ShortestDigits d = exact_sig_digits(p, v);
    lay_out_sig(out, d.digits, d.exponent, p);
    return out;
}

} // namespace

std::string format_sig(unsigned digits, double v) { return sig_text(digits, v, true); }

std::string format_sig_exact(unsigned digits, double v) { return sig_text(digits, v, false); }

namespace {

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m · 10^k rounded once to the nearest double, when m < 2^53 and |k| <= 22 make both factors
// exact; nothing otherwise.
std::optional<double> exact_scaled(std::int64_t m, int k) {
    if (k >= 0 && k <= 22) return static_cast<double>(m) * kExactPowers[k];
    if (k < 0 && k >= -22) return static_cast<double>(m) / kExactPowers[-k];
    return std::nullopt;
}

} // namespace

double round_sig(unsigned digits, double v) {
    const std::size_t p = digits == 0 ? 1 : digits;
    if (v == 0.0 || !std::isfinite(v)) return v;
    if (p > kFastSigDigits) return *parse_float_text(format_sig(digits, v));
    if (p <= 15 && std::fabs(v) >= 0x1p-1022) {
        // From the shortest digits S of a normal double: no longer than p, they are the rounded
        // value itself (see exact_sig_digits), which reads back to v. Longer, a rounding midpoint
        // (p + 1 digits ending in 5) strictly between S and v would be a shorter or nearer text
        // that reads back to v, so S rounds as v does unless S is that midpoint.
        const StackDigits sd = stack_shortest_digits(v);
        const auto n = static_cast<std::size_t>(sd.count);
        if (n <= p) return v;
        if (n > p + 1 || sd.digits[p] != '5') {
            std::int64_t m = 0;
            for (std::size_t i = 0; i < p; ++i) m = m * 10 + (sd.digits[i] - '0');
            if (sd.digits[p] >= '5') ++m;
            if (auto r = exact_scaled(m, sd.exponent - static_cast<int>(p - 1))) return std::signbit(v) ? -*r : *r;
        }
    }
    // The same correctly rounded digits as format_sig: "d.ddde-XX".
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, static_cast<int>(p) - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    if (p <= 15) {
        // Up to 15 digits the integer of the digits is exact in a double.
        std::int64_t m = 0;
        std::size_t i = text[0] == '-' ? 1 : 0;
        for (; text[i] != 'e'; ++i)
            if (text[i] != '.') m = m * 10 + (text[i] - '0');
        int exponent = 0;
        std::from_chars(text.data() + i + (text[i + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
        if (auto r = exact_scaled(m, exponent - static_cast<int>(p - 1))) return text[0] == '-' ? -*r : *r;
    }
    return *parse_decimal_text(text);
}

std::size_t leading_number_length(std::string_view s) {
    auto digits_from = [&](std::size_t i) {
        while (i < s.size() && is_ascii_digit(s[i])) ++i;
        return i;
    };
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissa = i;
    while (i < s.size() && (is_ascii_digit(s[i]) || s[i] == '.')) ++i;
    if (i == mantissa) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_ascii_digit(s[j])) i = digits_from(j);
    }
    if (!std::any_of(s.begin() + mantissa, s.begin() + i, is_ascii_digit)) return 0;
    return i;
}

namespace {

bool ascii_iequal(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}
} // namespace

std::optional<double> parse_float_text(std::string_view text) {
    // A text that starts and ends in a visible ASCII character has no white space to trim.
    auto visible = [](char c) { return c > ' ' && c < 0x7f; };
    std::string_view t =
        !text.empty() && visible(text.front()) && visible(text.back()) ? text : utext::trim_white(text);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (ascii_iequal(t, "inf") || ascii_iequal(t, "infinity")) return negative ? -HUGE_VAL : HUGE_VAL;
    if (ascii_iequal(t, "nan")) return std::nan("");
    // Most texts hold no "_": read them in place.
    std::string joined;
    std::string_view body = t;
    if (t.find('_') != std::string_view::npos) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '_') {
                if (i == 0 || i + 1 >= t.size() || !is_ascii_digit(t[i - 1]) || !is_ascii_digit(t[i + 1]))
                    return std::nullopt;
                continue;
            }
            joined += t[i];
        }
        body = joined;
    }
    bool digit = false;
    for (char c : body) {
        if (is_ascii_digit(c))
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    if (!digit || body[0] == 'e' || body[0] == 'E' || body[0] == '+' || body[0] == '-') return std::nullopt;
    auto v = parse_decimal_text(body);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

namespace {

// The byte length of the first kQuotedChars characters of a text (all of it when it is no longer),
// and its whole count. A cut that would fall inside a number falls before it, so that the excerpt
// of a long list never ends in a number the list does not hold (the 1 of 17).
std::pair<std::size_t, std::size_t> excerpt_cut(std::string_view text) {
    std::size_t i = 0, count = 0, cut = 0;
    while (i < text.size()) {
        utext::next(text, i);
        if (++count == kQuotedChars) cut = i;
    }
    if (count <= kQuotedChars) return {text.size(), count};
    auto in_number = [](char c) {
        return is_ascii_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' || c == '_';
    };
    if (in_number(text[cut]) && in_number(text[cut - 1])) {
        std::size_t start = cut, end = cut;
        while (start > 0 && in_number(text[start - 1])) --start;
        while (end < text.size() && in_number(text[end])) ++end;
        const bool digit = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                                       text.begin() + static_cast<std::ptrdiff_t>(end), is_ascii_digit);
        if (start > 0 && digit) {
            cut = start;
            while (cut > 1 && text[cut - 1] == ' ') --cut;
        }
    }
    return {cut, count};
}

std::string characters_note(std::size_t count) { return " \u2026 (" + std::to_string(count) + " characters)"; }

// Control, format and line or paragraph separator characters (Cc, Cf, Zl, Zp) by their code points,
// "<U+FEFF>": raw, an escape sequence or a line end reaches the screen, a byte order mark makes
// "\ufeff1000" look like a good number, and a direction override turns the rest of the sentence.
std::string invisibles_named(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        const char32_t c = utext::next(text, i);
        if (is_named_by_code_point(c))
            out += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(c));
        else
            out.append(text, from, i - from);
    }
    return out;
}

} // namespace

bool is_named_by_code_point(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string quote_excerpt(std::string_view text) {
    // Named before the quote is written, so that no character is escaped in another way.
    const auto [cut, count] = excerpt_cut(text);
    if (cut == text.size()) return str_repr(invisibles_named(text));
    return str_repr(invisibles_named(text.substr(0, cut))) + characters_note(count);
}

std::string clip_excerpt(std::string_view text) {
    const auto [cut, count] = excerpt_cut(text);
    if (cut == text.size()) return invisibles_named(text);
    return invisibles_named(text.substr(0, cut)) + characters_note(count);
}

} // namespace qo
