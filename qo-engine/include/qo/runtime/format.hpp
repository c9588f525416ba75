#pragma once
// format(value, spec): Python's format-specification mini-language for the numeric kinds.
#include "qo/runtime/value.hpp"

#include <cstdint>
#include <expected>
#include <gmpxx.h>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// The largest field width a spec may ask for; a wider one makes the spec invalid.
inline constexpr std::uint64_t format_width_limit = 1048576;
// The largest precision the fixed, percent and exponent forms build; the significant-digit
// forms take one more. Beyond them formatting fails with an overflow rather than allocating.
inline constexpr std::uint64_t format_precision_limit = 65535;

struct FormatSpec {
    bool precision_given = false;
    std::uint64_t precision = 0;
    std::string type; // zero or one code point
    std::uint64_t width = 0;
    char32_t fill = U' ';
    char sign = '-';
    char alignment = 0; // 0 (none), '<', '=', '>' or '^'
    char grouping = 0;  // 0 (none), ',' or '_'
    bool alternate = false;
    bool zero = false;
};

// A failure of the formatting cores; format_value turns it into the runtime's error.
struct FormatError {
    enum class Kind { Value, Overflow } kind;
    std::string message;
};
using FormatText = std::expected<std::string, FormatError>;

inline constexpr std::string_view precision_not_allowed_message = "Precision not allowed in integer format specifier";
inline constexpr std::string_view char_out_of_range_message = "%c arg not in range(0x110000)";
// "Cannot specify ',' with '{}'." with the type character.
inline constexpr std::string_view comma_with_type_message = "Cannot specify ',' with '{}'.";
inline constexpr std::string_view int_digits_limit_message =
    "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to increase "
    "the limit";

// format(value, spec). An empty spec gives str() of the value; other specs format the numeric
// kinds and are an Unsupported error "format spec {} for this value" for the rest.
Result<std::string> format_value(const ScriptValue& value, std::string_view spec);

std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer as sign and magnitude. No value (inside the text result) means the spec is no
// integer spec and the caller formats the number as a float instead.
std::expected<std::optional<std::string>, FormatError> format_int(bool negative, const mpz_class& magnitude,
                                                                  std::string_view spec);

// A double under any spec; unknown specs fall back to its repr. Fails only for a precision
// beyond the limits above.
FormatText format_float(double x, std::string_view spec);

// The exact ".Nf" form of a rational; no value when the spec is not of that form.
std::optional<std::string> format_fraction_fixed(const mpq_class& q, std::string_view spec);

std::string pad_field(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                      char default_alignment);
std::string group_thousands(std::string_view text);
// Fixed-point text with `decimals` digits after the point, correctly rounded from the exact
// double; non-finite values give "nan", "inf", "-inf". `decimals` must not pass the limit.
std::string format_fixed(double x, std::uint64_t decimals, bool grouping);
std::string repeat_char(std::uint64_t count, char32_t c);

} // namespace qo
