#pragma once
// A number as a person writes it: in a form's field, an entry of a list or table, a pasted cell or
// a value of a question. One grammar serves every reader, so that one text is one number wherever
// it is typed, or no number anywhere. Where d is an ASCII digit:
//
//     number   = signed [space] ["%"]  |  signed [space] "/" [space] signed
//     signed   = [sign] mantissa [exponent]
//     sign     = "+" | "-" | "−" (U+2212) | "－" (U+FF0D) | "﹣" (U+FE63)
//     mantissa = whole ["." [fraction]]  |  "." fraction
//     whole    = d+  |  lead (mark d d d)+       lead: 1 to 3 digits, not starting with "0"
//     mark     = "," | "_" | space, one kind of them throughout the whole part
//     fraction = d+  |  (d d d space)+ d{1,3}
//     space    = one U+0020, U+00A0 (no-break), U+2009 (thin) or U+202F (narrow no-break)
//     exponent = ("e" | "E") [sign] d+
//
// White space of any kind may stand around the whole text. So "1,000", "12 345.5", "1_000",
// "0.123 456", "−5", "1.5e3", "5 %" and "3/4" are numbers, while "1,5", "0,500", "12 5", "1_5",
// "1⏎000", "- 5", "5%%" and "1e" are not: a mark that does not group digits in threes is never
// dropped, so no text reads as a number other than the one written.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// Whether the words "inf", "infinity" and "nan" (any case, optional sign) are read, as float()
// reads them; the caller then judges the value that is not finite.
enum class NumberWords { refused, read };

// Why a text is not a number.
enum class NumberFault {
    not_a_number,
    // A comma where the text would read as a number with a decimal point in its place: "1,5",
    // "0,500", "12,34", "1.000,50" (points grouping the digits): written the way much of Europe
    // writes a decimal.
    decimal_comma,
};

// The number the whole text holds: a percent is its hundredths, read by moving the decimal
// exponent of the text ("1.1%" is the double of "0.011"); a fraction is the double nearest the exact
// quotient of its two decimal texts ("1.1/100" is the double of "0.011"), and a zero denominator is
// no number. Past the double's range the value is ±infinity or ±0, as float() reads it, except that
// a percent past the range is no number.
std::expected<double, NumberFault> read_user_number(std::string_view text, NumberWords words = NumberWords::refused);

// The same number written plainly: marks dropped, a minus as "-", no "+", nothing between the
// number and its "%" or around its "/" ("1,000" gives "1000", "−1 000.5 %" gives "-1000.5%");
// nothing when the text is not a number. read_user_number reads the plain text as it reads the text.
std::optional<std::string> plain_user_number(std::string_view text);

// A sign of the grammar: "+" or one of its minus signs, before a number or in its exponent.
constexpr bool is_minus_sign(char32_t c) { return c == U'-' || c == 0x2212 || c == 0xFF0D || c == 0xFE63; }
constexpr bool is_number_sign(char32_t c) { return c == U'+' || is_minus_sign(c); }

// Whether the text is a whole number: [sign] whole, as "12", "−3", "1,000", "1 000" and "1_000".
bool is_whole_user_number(std::string_view text);
// Whether the text is a number whose exact value is whole, whatever double is nearest it: "12.0",
// "1.5e1", "300%" and "6/3" are, "2.99999999999999999", "3.0000000000000001" and "1/3" are not.
bool is_exactly_whole_user_number(std::string_view text);

// The number that leads a "number and unit" text ("1,000 m", "−5 m", "3/4 m", "2.5e3km"): a
// `signed` number, or a fraction of two read as its exact quotient, and its byte length; the rest
// of the text is the unit's. A number that what follows it would continue ("1,5 m", "1.2.3 m",
// "1,000,00 m") is none, and a decimal comma says so.
struct LeadingUserNumber {
    double value = 0;
    std::size_t length = 0;
};
std::expected<LeadingUserNumber, NumberFault> leading_user_number(std::string_view text);

// What a refusal of a decimal comma adds: how to write the number instead.
inline constexpr std::string_view kDecimalCommaAdvice =
    "a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)";
// The same where the number must be whole, so that no decimal point is suggested.
inline constexpr std::string_view kWholeCommaAdvice = "a comma only groups digits in threes";
// What follows a refusal's "is not a number" for the fault: ": " and kDecimalCommaAdvice for a
// decimal comma, nothing else.
std::string refusal_advice(NumberFault fault);

// One of the four spaces that may stand between two digit groups: U+0020, U+00A0, U+2009, U+202F.
constexpr bool is_digit_group_space(char32_t c) { return c == U' ' || c == 0x00A0 || c == 0x2009 || c == 0x202F; }

// Which marks may group the digits of a number found at the start of a longer text.
enum class DigitMarks {
    any,    // ",", "_" and the four spaces, as a field reads them
    spaces, // the four spaces only, where a comma separates numbers
};
// The byte length of the `signed` number at the start of `text` (no "%" or "/"), 0 when none
// starts there. A grouping is taken only when it is followed by no further mark and digit, so
// "1,000, 2" starts with 1,000, while "1 000 3", "1,000,00" and "0,500" start with the number of
// their first digits.
std::size_t user_number_length(std::string_view text, DigitMarks marks = DigitMarks::any);

} // namespace qo
