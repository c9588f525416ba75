/*
 * Runs unit texts through the parser and compares the dimension, factor and offset it returns, or
 * its exact error message, with a table. A dimension is eight rational exponents in a fixed order,
 * so the helpers, the constants and the table rows all depend on the same positions. Further tests
 * pin the length limit, the lookup of single base units and the scaling of a dimension, including
 * the case where an exponent overflows.
 */
#include "qo/model/units.hpp"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace {

using qo::Dimension;
using qo::Ratio;

// Exponents as (numerator, denominator) pairs in the order mass, length, time, current,
// temperature, amount, luminous intensity, angle; whole numbers given as n/1.
Dimension dim(std::initializer_list<std::pair<std::int64_t, std::int64_t>> exps) {
    // Positions not listed keep the value a new Dimension starts with; kRootLength gives two pairs
    // and relies on the other six being zero. The result of Ratio::make is dereferenced unchecked,
    // so a pair must be one it accepts, and there may be at most eight.
    Dimension d;
    std::size_t k = 0;
    for (auto [n, den] : exps) d.exps[k++] = *Ratio::make(n, den);
    return d;
}
Dimension whole(std::array<int, 8> e) {
    Dimension d;
    for (std::size_t k = 0; k < 8; ++k) d.exps[k] = Ratio::integer(e[k]);
    return d;
}

const Dimension kNone = whole({0, 0, 0, 0, 0, 0, 0, 0});
const Dimension kAccel = whole({0, 1, -2, 0, 0, 0, 0, 0});
// Mass 1, length 2, time -2: kg*m^2/s^2, which kWh and kcal must reach as well.
const Dimension kEnergy = whole({1, 2, -2, 0, 0, 0, 0, 0});
const Dimension kSpeed = whole({0, 1, -1, 0, 0, 0, 0, 0});
const Dimension kPerSecond = whole({0, 0, -1, 0, 0, 0, 0, 0});
const Dimension kAngle = whole({0, 0, 0, 0, 0, 0, 0, 1});
const Dimension kTemperature = whole({0, 0, 0, 0, 1, 0, 0, 0});
const Dimension kPressure = whole({1, -1, -2, 0, 0, 0, 0, 0});
const Dimension kTime = whole({0, 0, 1, 0, 0, 0, 0, 0});
const Dimension kMass = whole({1, 0, 0, 0, 0, 0, 0, 0});
const Dimension kLength = whole({0, 1, 0, 0, 0, 0, 0, 0});
const Dimension kRootLength = dim({{0, 1}, {1, 2}});

// The factor scales to the base units and the offset shifts the zero point: °C has factor 1 and
// offset 273.15, so 0 °C is 273.15 K. Rows that leave the offset out still check that it is 0.
struct Good {
    Dimension dim;
    double factor;
    double offset = 0.0;
};
struct Case {
    const char* text;
    // The alternative held chooses the check: Good for a text that must parse, a string for the
    // message it must fail with.
    std::variant<Good, const char*> want;
};

TEST(ParseUnitExpr, ReadsUnitsAndRefusesWithTheExactMessage) {
    // A power covers the prefix too, so mm^2 is 0.001 squared, 1e-06; km/h is 1000/3600 and rpm is
    // 2*pi/60. A blank may stand before "^" or inside a parenthesised fraction, but not straight
    // after "^". "not a unit" quotes the whole text, while "unknown unit" quotes just the name, as
    // "m/furlong" shows.
    const Case cases[] = {
        {"m/s^2", Good{kAccel, 1}},
        {"kg*m**2/s^2", Good{kEnergy, 1}},
        {"kg·m²/s²", Good{kEnergy, 1}},
        {"kg ⋅ m^2 / s^2", Good{kEnergy, 1}},
        {"m/s/s", Good{kAccel, 1}},
        {"km/h", Good{kSpeed, 0.2777777777777778}},
        {"kWh", Good{kEnergy, 3600000.0}},
        {"s^-1", Good{kPerSecond, 1}},
        {"s^−1", Good{kPerSecond, 1}}, // U+2212
        {"1/s", Good{kPerSecond, 1}},
        {"Hz", Good{kPerSecond, 1}},
        {"m^(1/2)", Good{kRootLength, 1}},
        {"m^0.5", Good{kRootLength, 1}},
        {"m^( 1 / 2 )", Good{kRootLength, 1}},
        {"m^( -3 / 2 )", Good{dim({{0, 1}, {-3, 2}}), 1}},
        {"m ^2", Good{whole({0, 2, 0, 0, 0, 0, 0, 0}), 1}},
        {"mm^2", Good{whole({0, 2, 0, 0, 0, 0, 0, 0}), 1e-06}},
        {"ft²", Good{whole({0, 2, 0, 0, 0, 0, 0, 0}), 0.09290304}},
        {"°C", Good{kTemperature, 1, 273.15}},
        {"degC", Good{kTemperature, 1, 273.15}},
        {"(°C)", Good{kTemperature, 1, 273.15}},
        {"  K ", Good{kTemperature, 1}},
        {"°", Good{kAngle, 0.017453292519943295}},
        {"deg", Good{kAngle, 0.017453292519943295}},
        {"rev", Good{kAngle, 6.283185307179586}},
        {"mrad", Good{kAngle, 0.001}},
        {"rpm", Good{whole({0, 0, -1, 0, 0, 0, 0, 1}), 0.10471975511965977}},
        {"MPa", Good{kPressure, 1e6}},
        {"mmHg", Good{kPressure, 133.322387415}},
        {"kg", Good{kMass, 1}},
        {"cd", Good{whole({0, 0, 0, 0, 0, 0, 1, 0}), 1}},
        {"min", Good{kTime, 60}},
        {"mi", Good{kLength, 1609.344}},
        {"µs", Good{kTime, 1e-06}}, // micro sign
        {"μs", Good{kTime, 1e-06}}, // Greek mu
        {"kΩ", Good{whole({1, 2, -3, -2, 0, 0, 0, 0}), 1000}},
        {"kcal", Good{kEnergy, 4184}},
        {"1", Good{kNone, 1}},
        {"%", Good{kNone, 0.01}},
        {"1^2", Good{kNone, 1}},
        {"(m/s)^2", Good{whole({0, 2, -2, 0, 0, 0, 0, 0}), 1}},
        {"mL", Good{whole({0, 3, 0, 0, 0, 0, 0, 0}), 1e-06}},
        {"m s^-2", "not a unit: m s^-2"},
        {"kg m", "not a unit: kg m"},
        {"m^(0.5)", "not a unit: m^(0.5)"},
        {"m^ 2", "not a unit: m^ 2"},
        {"m^(1/0)", "not a unit: m^(1/0)"},
        {"m^", "not a unit: m^"},
        {"m^2.", "not a unit: m^2."},
        {"m^2^3", "not a unit: m^2^3"},
        {"m)", "not a unit: m)"},
        {"10/s", "not a unit: 10/s"},
        {"1m", "not a unit: 1m"},
        {"1.5", "not a unit: 1.5"},
        {"m2", "not a unit: m2"},
        {"m/", "not a unit: m/"},
        {"*m", "not a unit: *m"},
        {"m_s", "not a unit: m_s"},
        {"(m/s", "unbalanced parenthesis"},
        {"(m s)", "unbalanced parenthesis"},
        {"°C*m", "an offset unit cannot be combined with another unit"},
        {"m/°C", "an offset unit cannot be combined with another unit"},
        {"°C^2", "an offset unit cannot be raised to a power"},
        {"°C^1", "an offset unit cannot be raised to a power"},
        {"°F", "unknown unit: °F"},
        {"mkg", "unknown unit: mkg"},
        {"Kg", "unknown unit: Kg"},
        {"kh", "unknown unit: kh"},
        {"Mt", "unknown unit: Mt"},
        {"katm", "unknown unit: katm"},
        {"kdeg", "unknown unit: kdeg"},
        {"dm", "unknown unit: dm"},
        {"m/furlong", "unknown unit: furlong"},
        {"", "empty or oversized unit"},
        {" \t ", "empty or oversized unit"},
        // A power near the 64-bit range combined with another unit: unreadable, not undefined.
        {"m^9223372036854775807*m", "not a unit: m^9223372036854775807*m"},
        {"m^(1/9223372036854775807)/m^(1/9223372036854775806)",
         "not a unit: m^(1/9223372036854775807)/m^(1/9223372036854775806)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = qo::parse_unit_expr(c.text);
        if (const auto* good = std::get_if<Good>(&c.want)) {
            ASSERT_TRUE(got.has_value()) << got.error();
            EXPECT_EQ(got->dim, good->dim);
            // Exact equality of doubles, so reordering the parser's multiplications or divisions
            // can fail a row through rounding alone.
            EXPECT_EQ(got->factor, good->factor);
            EXPECT_EQ(got->offset, good->offset);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), std::get<const char*>(c.want));
        }
    }
}

TEST(ParseUnitExpr, LengthLimitCountsCharacters) {
    std::string sixty;
    // 29 times "m*" is 58 characters, and "cd" makes 60, the longest text accepted here.
    for (int k = 0; k < 29; ++k) sixty += "m*";
    sixty += "cd";
    ASSERT_EQ(sixty.size(), 60u);
    EXPECT_TRUE(qo::parse_unit_expr(sixty).has_value());
    EXPECT_TRUE(qo::parse_unit_expr("  " + sixty + " ").has_value()); // blanks are trimmed before counting
    // One character more gives 61. The last name becomes "cdm", yet the length message comes back,
    // so the length is judged ahead of the names.
    auto too_long = qo::parse_unit_expr(sixty + "m");
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error(), "empty or oversized unit");
    // Two-byte characters count once: 59 characters, 79 bytes.
    std::string micro = "µs";
    // A further "*µs" adds three characters but four bytes: 2 + 19*3 = 59 and 3 + 19*4 = 79. A
    // limit counted in bytes would refuse this text.
    for (int k = 0; k < 19; ++k) micro += "*µs";
    ASSERT_EQ(micro.size(), 79u);
    EXPECT_TRUE(qo::parse_unit_expr(micro).has_value());
}

// Letter case tells rows apart: Cal is 1000 times cal and takes no prefix, whereas cal does, which
// is how kcal is read.
TEST(BaseUnit, TableRowsMatchByteForByte) {
    auto cal = qo::base_unit("cal");
    auto big_cal = qo::base_unit("Cal");
    ASSERT_TRUE(cal && big_cal);
    EXPECT_EQ(cal->factor, 4.184);
    EXPECT_TRUE(cal->prefix_allowed);
    EXPECT_EQ(big_cal->factor, 4184);
    EXPECT_FALSE(big_cal->prefix_allowed);
    EXPECT_FALSE(qo::base_unit("CAL"));
    // Both lookups are dereferenced unchecked, so this line needs both rows to exist.
    EXPECT_EQ(qo::base_unit("mho")->exps, qo::base_unit("S")->exps);
}

TEST(DimensionScale, MultipliesEveryExponent) {
    Dimension d = whole({1, -2, 0, 0, 0, 0, 0, 3});
    // Scaling by -1/2 turns 1 into -1/2, -2 into 1 and 3 into -3/2; the product for -2 has to
    // compare equal to 1/1, and zeros stay zero.
    EXPECT_EQ(qo::dimension_scale(d, *Ratio::make(-1, 2)),
              dim({{-1, 2}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {-3, 2}}));
    // 2 * INT64_MAX does not fit in 64 bits. One such exponent voids the whole result, though the
    // other seven are zero.
    EXPECT_EQ(qo::dimension_scale(whole({0, 0, 0, 0, 0, 0, 0, 2}), Ratio::integer(INT64_MAX)), std::nullopt);
}

} // namespace
