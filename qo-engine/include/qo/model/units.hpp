#pragma once
// Unit texts ("km/h", "m s^-2" is not one, "m/s^2" is) read into a dimension of eight exact
// exponents, a factor to SI and, for the offset temperatures, an offset.
#include "qo/text/num.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// Exponents in the order mass, length, time, current, temperature, amount of substance,
// luminous intensity, angle.
struct Dimension {
    std::array<Ratio, 8> exps{};
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// A value v in the unit is v × factor + offset in SI (the offset is left out for a kind that
// is a difference).
struct UnitSpec {
    Dimension dim;
    double factor = 1.0;
    double offset = 0.0;
};

struct BaseUnit {
    std::array<std::int8_t, 8> exps{};
    double factor = 1.0;
    bool prefix_allowed = false;
};

// A row of the base-unit table, matched byte for byte ("cal" and "Cal" differ).
std::optional<BaseUnit> base_unit(std::string_view name);

// The text that stands for one character of a unit text: '²' is "^2", '·' is "*", '−' is "-".
std::string normalize_unit_char(char32_t c);

// Messages of parse_unit_expr.
inline constexpr std::string_view kUnitEmptyOrOversized = "empty or oversized unit";
inline constexpr std::string_view kUnbalancedParenthesis = "unbalanced parenthesis";
inline constexpr std::string_view kOffsetUnitCombined = "an offset unit cannot be combined with another unit";
inline constexpr std::string_view kOffsetUnitPower = "an offset unit cannot be raised to a power";

// The unit, or one of the messages above, "not a unit: {}" (the text as passed in) or
// "unknown unit: {}" (the name that failed).
std::expected<UnitSpec, std::string> parse_unit_expr(std::string_view text);

// Every exponent multiplied by r; nothing when an exponent leaves the 64-bit range.
std::optional<Dimension> dimension_scale(const Dimension& dim, Ratio r);

} // namespace qo
