#pragma once
// Number texts shared by the engine, the runtime and the JSON writer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// The shortest decimal digits that read back to a finite, non-zero-or-zero double:
// value = 0.d1d2d3... × 10^(exponent + 1), i.e. `exponent` is the decimal exponent of the
// first digit. Zero gives digits "0" and exponent 0. The sign is not included.
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
};
ShortestDigits shortest_digits(double v);

// Python's repr of a float: positional for decimal exponents -4 to 15 (integral values end
// in ".0"), else "1e-05", "1.5e+16"; "nan", "inf", "-inf".
std::string float_repr(double v);

// The JSON float text: positional for decimal exponents -5 to 15, else "1e+16", "1.5e-7";
// zero is 0.0 and negative zero -0.0. Not for non-finite values (the writer makes them null).
std::string json_float_text(double v);

// Python's repr of a text: single quotes unless the text holds a single quote and no double
// quote; \t \n \r \\ and the quote escaped, other codes below 32 and 127 as \xNN.
std::string str_repr(std::string_view text);

// A signed 64-bit decimal integer: an optional "+" or "-", then ASCII digits only, in range.
std::optional<std::int64_t> parse_int64_text(std::string_view text);

// A decimal float written as an optional sign, digits with at most one ".", at least one digit,
// and an optional exponent ("e" or "E", optional sign, digits); the whole text must be of that
// form. The result is the nearest double: ±infinity past the range, ±0 below it.
std::optional<double> parse_decimal_text(std::string_view text);

// The byte length of the number that leads a "number and unit" text, 0 when none stands there: an
// optional sign, any run of digits and "." that holds a digit, and an exponent only when a digit
// follows its "e" ("4e" is 4 and the unit "e"). The caller's parse judges the run, so "1.2.3" is one
// number.
std::size_t leading_number_length(std::string_view text);

// The reading of float(): trimmed, optional sign, "inf"/"infinity"/"nan" in any case, digits
// with "_" only between two digits, at most one ".", an optional exponent.
std::optional<double> parse_float_text(std::string_view text);

// How a message quotes a text: str_repr of the text when it has at most kQuotedChars characters;
// otherwise str_repr of its first kQuotedChars characters (whole UTF-8 sequences), then
// " … (N characters)" with N the text's own count, so that a huge input makes a short sentence.
// Every control, format, line separator and paragraph separator character (Unicode categories Cc,
// Cf, Zl, Zp: a tab, a line end, ESC, DEL, U+0085, U+2028, a byte order mark) is written by its
// code point, "<U+001B>", never as it is nor as an escape.
inline constexpr std::size_t kQuotedChars = 60;
// Whether a quote writes the character by its code point: Cc, Cf, Zl and Zp.
bool is_named_by_code_point(char32_t c);
std::string quote_excerpt(std::string_view text);
// The same cut and the same naming for a text a message shows as it stands (a name, a list already
// written out, a question's text): at most kQuotedChars characters of it, then " … (N characters)"
// when it is longer.
std::string clip_excerpt(std::string_view text);

// An exact rational with a positive denominator, always reduced, so equal values have equal
// fields. Arithmetic is checked: a result that does not fit in 64 bits is nothing.
struct Ratio {
    std::int64_t num = 0;
    std::int64_t den = 1;

    // n/d reduced; nothing for a zero denominator or a result outside the 64-bit range.
    static std::optional<Ratio> make(std::int64_t n, std::int64_t d);
    static constexpr Ratio integer(std::int64_t n) { return Ratio{n, 1}; }

    friend bool operator==(const Ratio&, const Ratio&) = default;
};
std::optional<Ratio> ratio_add(Ratio a, Ratio b);
std::optional<Ratio> ratio_sub(Ratio a, Ratio b);
std::optional<Ratio> ratio_mul(Ratio a, Ratio b);

// A whole number ("-2"), a fraction of two whole numbers ("1/2") or a decimal ("0.25"), after
// trimming white space; nothing when the text is none of these or leaves the 64-bit range.
std::optional<Ratio> parse_ratio_text(std::string_view text);

// `v` rounded exactly to `digits` significant digits (0 counts as 1), halfway cases to the even
// digit, laid out as Python's general format: positional when the decimal exponent lies in
// [-4, digits), else "1.5e+300"; trailing zeros dropped; "nan", "inf", "-inf", "0", "-0".
std::string format_sig(unsigned digits, double v);
// The same through big-integer digits at every precision; format_sig keeps it for more than 17.
std::string format_sig_exact(unsigned digits, double v);
// The double that format_sig's text reads back to (float(format(v, ".12g")) for 12 digits), found
// without laying the text out.
double round_sig(unsigned digits, double v);

} // namespace qo
