/*
 * Checks how mpf values behave in the runtime's generic operators, comparisons and conversions. M
 * builds an operand from a double, the value_* functions combine it with other kinds, and shown
 * turns the result into text. Arithmetic on an mpf is expected to come back as a plain float, or
 * as a complex when the other side is one, so the type name is part of the expected text.
 */
#include "qo/runtime/mpf.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace qo;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

ScriptValue M(double d) {
    Mpfr x(kMpfConversionBits);
    // Rounding to nearest only matters if kMpfConversionBits is below the 53 bits of a double;
    // otherwise d is stored exactly.
    mpfr_set_d(x.get(), d, MPFR_RNDN);
    return new_mpf(x);
}

std::string shown(const Result<ScriptValue>& r) {
    if (!r) return describe(r.error());
    return std::string(type_name(r->kind())) + " " + value_repr(*r);
}

TEST(Mpf, OperatorsComputeAt117BitsAndReturnFloats) {
    using Binary = Result<ScriptValue> (*)(const ScriptValue&, const ScriptValue&);
    struct Case {
        const char* what;
        Binary op;
        ScriptValue a, b;
        const char* expected;
    };
    // 2^80 - 1 needs 80 bits, so it is exact at 117 bits and rounds to 2^80 only when it becomes a
    // float. 10 ** 400 passes the double range and gives inf, not an error. The exponent 1e9 - 2
    // is still below the limit for integer powers and is even, so -1 gives 1.0.
    const Case cases[] = {
        {"mpf 2 + 3", value_add, M(2), make_int(3), "float 5.0"},
        {"mpf 1 + 'a'", value_add, M(1), new_str("a"), "TypeError: unsupported operand type(s) for +"},
        {"mpf with complex goes on to the complex rule", value_add, M(1), make_complex(1, 2), "complex (2+2j)"},
        {"mpf 0 + Fraction(1, 3)", value_add, M(0), new_fraction(mpq_class(1, 3)), "float 0.3333333333333333"},
        {"big int - mpf", value_sub, bigint_to_value(mpz_class(1) << 80), M(1), "float 1.2089258196146292e+24"},
        {"mpf * list", value_mul, M(2), new_list({}), "TypeError: unsupported operand type(s) for *"},
        {"mpf / 0", value_truediv, M(1), make_int(0), "ZeroDivisionError"},
        {"1 / mpf 0", value_truediv, make_int(1), M(0), "ZeroDivisionError"},
        {"mpf / nan", value_truediv, M(1), make_float(kNaN), "float nan"},
        {"mpf -8 ** 2", value_pow, M(-8), make_int(2), "float 64.0"},
        {"mpf 3 ** -2", value_pow, M(3), make_int(-2), "float 0.1111111111111111"},
        {"mpf -8 ** 0.5", value_pow, M(-8), make_float(0.5), "Unsupported: a complex power (mpc) of a negative mpf"},
        {"mpf 0 ** -1", value_pow, M(0), make_int(-1), "ZeroDivisionError"},
        {"mpf 0 ** -0.5", value_pow, M(0), make_float(-0.5), "ZeroDivisionError"},
        {"mpf 0 ** 0.5", value_pow, M(0), make_float(0.5), "float 0.0"},
        {"mpf 2 ** 0.5", value_pow, M(2), make_float(0.5), "float 1.4142135623730951"},
        // An integral exponent of 1e9 or more takes the general power.
        {"mpf -2 ** 1e9", value_pow, M(-2), make_float(1e9), "Unsupported: a complex power (mpc) of a negative mpf"},
        {"mpf -1 ** (1e9 - 2)", value_pow, M(-1), make_float(1e9 - 2), "float 1.0"},
        {"mpf 10 ** 400", value_pow, M(10), make_int(400), "float inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(c.op(c.a, c.b)), c.expected);
    }
}

TEST(Mpf, ComparisonsAndConversions) {
    EXPECT_TRUE(value_equal(M(2), make_int(2)));
    EXPECT_TRUE(value_equal(make_float(0.5), M(0.5)));
    EXPECT_FALSE(value_equal(M(kNaN), M(kNaN)));
    EXPECT_EQ(shown(value_lt(M(1), make_int(2))), "bool True");
    EXPECT_EQ(shown(value_lt(M(1), new_str("a"))), "bool False");
    // Ordering against a str is not uniform: < answers False, while <= is refused.
    EXPECT_EQ(shown(value_le(M(1), new_str("a"))), "Unsupported: nan or not a number");
    EXPECT_EQ(value_compare(M(kNaN), make_int(1)).error().message, "nan or not a number");
    EXPECT_EQ(*value_compare(bigint_to_value(mpz_class(1) << 70), M(1)), Ordering::Greater);

    EXPECT_EQ(value_repr(M(2.5)), "mpf('2.5')");
    EXPECT_EQ(*value_to_float(M(-0.0)), 0.0);
    // The equality above also holds for -0.0, so the lost sign needs its own check.
    EXPECT_FALSE(std::signbit(*value_to_float(M(-0.0))));
    EXPECT_EQ(shown(value_neg(M(2))), "float -2.0");
    EXPECT_EQ(shown(value_neg(M(0))), "float 0.0");
    EXPECT_EQ(shown(value_abs(M(-2))), "float 2.0");
    EXPECT_FALSE(value_truthy(M(0)));
    EXPECT_TRUE(value_truthy(M(kNaN)));
    EXPECT_EQ(json::write(*value_to_json(M(0.25))), "0.25");

    // A value of more than 64 bits rounds once to the nearest double.
    Mpfr x = mpf_parse_decimal("9007199254740993", 117);
    // 9007199254740993 is 2^53 + 1, halfway between two doubles; the tie goes to the even one,
    // 2^53.
    EXPECT_EQ(mpf_to_float(x.get()), 9007199254740992.0);
    Mpfr tiny(kMpfWorkingBits);
    mpfr_set_ui_2exp(tiny.get(), 3, -1076, MPFR_RNDN); // three quarters of the smallest subnormal
    // Three quarters is nearer to one subnormal step than to zero, so the value must not be
    // flushed to 0.
    EXPECT_EQ(mpf_to_float(tiny.get()), 5e-324);
}

} // namespace
