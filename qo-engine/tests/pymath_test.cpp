/*
 * Calls math functions by name through qo::math_call on script values and compares the text of
 * what comes back. One table covers special values, results at the edge of the double range and
 * refused arguments. Comparing text tells -0.0 from 0.0 and lets a nan result be checked, which ==
 * on doubles can't do. Two smaller tests cover the integer kind behind a rounded result and the
 * exact values of sinpi.
 */
#include "pyval.hpp"
#include "qo/runtime/math.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace pyval;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// Computes 2 to the power e exactly in GMP, so e may pass the double range. Finite doubles end
// just under 2^1024, so exp of pow2(1024) must report OverflowError, while log must still answer
// 1024 * ln 2 = 709.78.
mpz_class pow2(unsigned long e) {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), 2, e);
    return x;
}

struct MathCase {
    const char* name;
    ScriptValue x;
    const char* result; // repr of the result, or the error
};

// Results from CPython's math module, except where this runtime's rules differ (marked).
TEST(MathCall, ResultsAndErrors) {
    // Big integers split the functions: sqrt of 10^400 is an OverflowError although the root
    // 10^200 would fit a double, while log10 answers 400.0. Sign goes before size, so log of
    // -2^1400 is a domain error. Fraction -7/2 is -3.5: floor gives -4, ceil and trunc give -3.
    const MathCase cases[] = {
        {"sqrt", F(-0.0), "-0.0"},
        {"sqrt", F(-1e-300), "ValueError: math domain error"},
        {"sqrt", F(nan), "nan"},
        {"sqrt", Pow10(400), "OverflowError"},
        {"log", I(0), "ValueError: math domain error"},
        {"log", F(-0.0), "ValueError: math domain error"},
        {"log", Frac(1, 3), "-1.0986122886681098"},
        {"log10", Pow10(400), "400.0"},
        {"log10", Pow10(308), "308.0"},
        {"log", qo::bigint_to_value(-pow2(1400)), "ValueError: math domain error"},
        {"log", qo::bigint_to_value(pow2(1024)), "709.782712893384"},
        {"log", Pow10(400), "921.0340371976182"},
        {"log2", qo::bigint_to_value(pow2(1100)), "1100.0"},
        {"log2", I(8), "3.0"},
        {"exp", I(1000), "OverflowError"},
        {"exp", F(inf), "inf"},
        {"exp", F(nan), "nan"},
        {"exp", qo::bigint_to_value(pow2(1024)), "OverflowError"},
        {"expm1", F(1e-10), "1.00000000005e-10"},
        {"expm1", I(710), "OverflowError"},
        {"sinh", I(711), "OverflowError"},
        {"cosh", I(-711), "OverflowError"},
        {"tanh", F(inf), "1.0"},
        {"acosh", F(nan), "nan"},
        {"atanh", F(1.0), "ValueError: math domain error"},
        {"atanh", F(0.5), "0.5493061443340548"},
        {"acos", F(1.0000001), "ValueError: math domain error"},
        {"asin", F(nan), "ValueError: math domain error"}, // CPython gives nan
        {"sin", F(inf), "ValueError: math domain error"},
        {"tan", F(-inf), "ValueError: math domain error"},
        {"floor", Frac(-7, 2), "-4"},
        {"ceil", Frac(-7, 2), "-3"},
        {"trunc", Frac(-7, 2), "-3"},
        {"ceil", Frac(7, 1), "7"},
        {"floor", F(2.5), "2"},
        {"floor", B(true), "1"},
        {"floor", F(1e20), "100000000000000000000"},
        {"trunc", F(-2.7), "-2"},
        {"ceil", Pow10(30), "1000000000000000000000000000000"},
        {"ceil", F(inf), "OverflowError"},
        {"ceil", F(nan), "ValueError: cannot convert float NaN to integer"},
        {"gamma", I(5), "24.0"},
        {"gamma", I(0), "ValueError: math domain error"},
        {"gamma", I(-3), "ValueError: math domain error"},
        {"gamma", F(171.7), "OverflowError"},
        {"gamma", F(-200.5), "-0.0"},
        {"gamma", F(0.5), "1.7724538509055159"},
        {"gamma", F(-1.5), "2.3632718012073544"},
        {"gamma", F(1e-21), "1.0000000000000001e+21"},
        {"gamma", F(30.5), "4.8226969334909095e+31"},
        {"gamma", F(141.5), "1.59710891165126e+242"},
        {"gamma", F(-170.5), "-3.312739521538607e-308"},
        {"gamma", F(-inf), "ValueError: math domain error"},
        {"gamma", F(inf), "inf"},
        {"gamma", F(nan), "nan"},
        {"lgamma", I(1), "0.0"},
        {"lgamma", I(2), "0.0"},
        {"lgamma", I(3), "0.693147180559945"},
        {"lgamma", I(0), "ValueError: math domain error"},
        {"lgamma", F(-1e300), "ValueError: math domain error"},
        {"lgamma", F(-inf), "inf"},
        {"lgamma", F(nan), "nan"},
        {"lgamma", F(0.5), "0.5723649429247004"},
        {"lgamma", F(-0.5), "1.265512123484645"},
        {"lgamma", F(-2.5), "-0.05624371649767457"},
        {"lgamma", F(1e-21), "48.35428695287496"},
        {"lgamma", F(100.5), "361.4355404677776"},
        {"lgamma", F(1e300), "6.897755278982137e+302"},
        {"lgamma", F(1.7e308), "OverflowError"},
        {"erfc", F(0.0), "1.0"},
        {"erfc", F(-inf), "2.0"},
        {"erfc", F(inf), "0.0"},
        {"erfc", F(30.0), "0.0"},
        {"erfc", F(-6.0), "2.0"},
        {"erfc", F(1.0), "0.15729920705028513"},
        {"erfc", F(nan), "nan"},
        {"log1p", F(-1.0), "ValueError: math domain error"},
        {"log1p", F(-1.0000001), "ValueError: math domain error"},
        {"log1p", F(1e-20), "1e-20"},
        {"log1p", F(-0.5), "-0.6931471805599453"},
        {"log1p", F(-0.0), "-0.0"},
        {"log1p", F(inf), "inf"},
        {"log1p", F(nan), "nan"},
        {"radians", I(180), "3.141592653589793"},
        {"degrees", F(1.0), "57.29577951308232"},
        {"fabs", I(-2), "2.0"},
        {"isfinite", F(inf), "False"},
        {"isnan", F(nan), "True"},
        {"isinf", F(-inf), "True"},
        {"exp", S("a"), "TypeError: a number is required"},
        {"sqrt", C(1, 0), "TypeError: a number is required"},
        {"hypot", F(1.0), "Unsupported: math.hypot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + qo::value_repr(c.x) + ")");
        // There is no tolerance: a float has to agree to the last printed digit. EXPECT lets the
        // remaining cases run after a mismatch.
        EXPECT_EQ(show(qo::math_call(c.name, c.x)), c.result);
    }
}

// Checks the kind, because the printed digits don't show whether an integer is stored as Int or
// BigInt. -1e19 lies below the 64-bit minimum of about -9.22e18 and needs a BigInt; -9e18 still
// fits an Int.
TEST(MathCall, RoundingGivesExactInts) {
    auto r = qo::math_call("floor", F(-1e19));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind(), qo::Kind::BigInt);
    EXPECT_EQ(qo::math_call("floor", F(-9e18)).value().kind(), qo::Kind::Int);
    EXPECT_EQ(qo::math_call("trunc", I(7)).value().kind(), qo::Kind::Int);
}

// Equality is exact on purpose: sin of 2.0 times a rounded pi would leave a tiny residue instead
// of 0.
TEST(MathReal, SinpiIsExactAtHalfIntegers) {
    EXPECT_EQ(qo::sinpi(0.5), 1.0);
    EXPECT_EQ(qo::sinpi(-1.5), 1.0);
    EXPECT_EQ(qo::sinpi(2.0), 0.0);
    // -0.0 == 0.0 is true, so only signbit can show that this zero is negative.
    EXPECT_TRUE(std::signbit(qo::sinpi(-2.0)));
}

} // namespace
