/*
 * Formats doubles and strings as text. shortest_digits reduces a finite double to its significant
 * digits and a decimal exponent; float_repr and json_float_text add the sign and choose between
 * positional and exponential layout, each with its own limits. str_repr is independent and quotes
 * a string for messages.
 */
#include "qo/num.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qo {

// The exponent belongs to the first digit: 1234.5 gives "12345" and 3, 0.05 gives "5" and -2. The
// sign is dropped, so callers write it themselves. v must be finite, because the code below relies
// on finding an e in the text.
ShortestDigits shortest_digits(double v) {
    ShortestDigits out;
    v = std::fabs(v);
    if (v == 0.0) {
        out.digits = "0";
        return out;
    }
    // Scientific form of the shortest round-trip text: "d.ddde±XX".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    auto e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') out.digits.push_back(c);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    int exp = 0;
    // std::from_chars takes a minus but not a plus, so a plus is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    out.exponent = exp;
    return out;
}

namespace {

// Positional layout of digits d1d2... with the first digit at decimal exponent `exp`.
void positional(std::string& out, const ShortestDigits& sd) {
    const std::string& d = sd.digits;
    int exp = sd.exponent;
    int n = static_cast<int>(d.size());
    // Digits "5" with exponent -2 give 0.05, "12" with 3 gives 1200.0, and "12345" with 3 gives
    // 1234.5. The result always has a decimal point.
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += d;
    } else if (exp + 1 >= n) {
        out += d;
        out.append(static_cast<std::size_t>(exp + 1 - n), '0');
        out += ".0";
    } else {
        out.append(d, 0, static_cast<std::size_t>(exp + 1));
        out += '.';
        out.append(d, static_cast<std::size_t>(exp + 1));
    }
}

// min_exp_digits pads the exponent with zeros: 0.00001 is 1e-05 with two and 1e-5 with one. A
// single digit gets no decimal point.
void exponential(std::string& out, const ShortestDigits& sd, int min_exp_digits) {
    out += sd.digits[0];
    if (sd.digits.size() > 1) {
        out += '.';
        out.append(sd.digits, 1);
    }
    out += 'e';
    out += sd.exponent < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(sd.exponent));
    if (static_cast<int>(e.size()) < min_exp_digits) out.append(min_exp_digits - e.size(), '0');
    out += e;
}

} // namespace

std::string float_repr(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string out;
    // signbit also catches negative zero, which a comparison with 0 would miss; it prints as -0.0.
    if (std::signbit(v)) out += '-';
    ShortestDigits sd = shortest_digits(v);
    // So 0.0001 stays positional and 0.00001 becomes 1e-05; at the upper end 1e16 becomes 1e+16.
    if (v == 0.0 || (sd.exponent >= -4 && sd.exponent < 16))
        positional(out, sd);
    else
        exponential(out, sd, 2);
    return out;
}

std::string json_float_text(double v) {
    std::string out;
    if (std::signbit(v)) out += '-';
    ShortestDigits sd = shortest_digits(v);
    if (v == 0.0 || (sd.exponent >= -5 && sd.exponent < 16))
        positional(out, sd);
    else
        exponential(out, sd, 1);
    return out;
}

std::string str_repr(std::string_view text) {
    bool has_single = text.find('\'') != std::string_view::npos;
    bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are used only if the text has a single quote and no double one; with both
    // present, the single quotes inside are escaped.
    char quote = has_single && !has_double ? '"' : '\'';
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (ch == quote) (out += '\\') += quote;
        else if (c < 32 || c == 127) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else out += ch;
    }
    out += quote;
    return out;
}

} // namespace qo
