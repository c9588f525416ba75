#pragma once
// Number texts shared by the engine, the runtime and the JSON writer.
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

} // namespace qo
