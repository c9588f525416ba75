// The standard normal routines against values computed in high precision, far into both tails,
// and the two checks of a probability.
#include "act/normal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using act::Val;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The float a routine returns, or the description of the error it threw.
std::string run(const std::function<Val()>& f, double* value) {
    try {
        Val v = f();
        if (v.kind() != qo::Kind::Float) return "not a float: " + qo::value_repr(v.get());
        *value = v.get().as_float();
        return "";
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

struct Case {
    const char* name;
    std::function<Val(Val)> routine;
    double x, expected;
    double tolerance = 1e-14; // relative
};

TEST(Normal, DistributionDensityAndQuantileToTheLastDigits) {
    const Case cases[] = {
        {"cdf", act::normal_cdf, 0.0, 0.5},
        {"cdf", act::normal_cdf, 1.0, 0.8413447460685429},
        {"cdf", act::normal_cdf, -3.0, 0.0013498980316300946},
        {"cdf", act::normal_cdf, -10.0, 7.619853024160525e-24},
        // The rounding of x / sqrt(2) (t = 26.5) grows 2 t^2 times in erfc this far out.
        {"cdf", act::normal_cdf, -37.5, 4.605353009581955e-308, 2e-13},
        {"cdf", act::normal_cdf, 8.0, 0.9999999999999993},
        {"cdf", act::normal_cdf, 40.0, 1.0},
        {"cdf", act::normal_cdf, -40.0, 0.0},
        {"pdf", act::normal_pdf, 0.0, 0.3989422804014327},
        {"pdf", act::normal_pdf, 1.0, 0.24197072451914334},
        {"pdf", act::normal_pdf, -1.0, 0.24197072451914334},
        {"pdf", act::normal_pdf, 37.0, 2.1200065515246056e-298},
        {"pdf", act::normal_pdf, 40.0, 0.0},
        // Every region of the first guess and both of its break points, which belong to the
        // central region; the smallest probability that still refines without overflow.
        {"quantile", act::normal_quantile, 5.9e-311, -37.677057169687835},
        {"quantile", act::normal_quantile, 1e-300, -37.0470962993612},
        {"quantile", act::normal_quantile, 1e-100, -21.273453560965326},
        {"quantile", act::normal_quantile, 1e-10, -6.361340902404057},
        {"quantile", act::normal_quantile, 0.001, -3.0902323061678136},
        {"quantile", act::normal_quantile, 0.02425, -1.972961051311885},
        {"quantile", act::normal_quantile, 0.3, -0.5244005127080408},
        {"quantile", act::normal_quantile, 0.5, 0.0},
        // Just above the middle: Phi(x) - p taken as 1 - p - Phi(-x) would keep four digits.
        {"quantile", act::normal_quantile, 0.5000000000001, 2.507407698629262e-13},
        {"quantile", act::normal_quantile, 0.95, 1.6448536269514722},
        {"quantile", act::normal_quantile, 0.975, 1.9599639845400538},
        {"quantile", act::normal_quantile, 0.97575, 1.972961051311885},
        {"quantile", act::normal_quantile, 0.99, 2.3263478740408408},
        {"quantile", act::normal_quantile, 0.999999999, 5.9978070196016375},
        {"quantile", act::normal_quantile, 1.0 - 0x1p-53, 8.209536151601387},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x));
        double got = kNaN;
        ASSERT_EQ(run([&] { return c.routine(c.x); }, &got), "");
        if (c.expected == 0.0 || c.expected == 1.0 || c.expected == 0.5)
            EXPECT_EQ(got, c.expected);
        else
            EXPECT_NEAR(got / c.expected, 1.0, c.tolerance);
    }
}

// Phi(x) - Phi(x - width) for bands narrow beside the density's slope, where the difference keeps
// none of its digits, and wide ones on either side of 0 and across it; values in 400-digit
// arithmetic.
TEST(Normal, BandsKeepTheirDigitsHoweverNarrow) {
    const struct {
        double x, width, expected;
    } cases[] = {
        {37.0, 1e-4, 2.1239334017277194e-302}, {0.0, 1e-7, 3.9894228040143199e-8},
        {-5.0, 0.05, 6.5746539609650599e-8},   {-30.0, 1e-6, 1.4736240304073239e-202},
        {10.0, 1e-12, 7.6945986267448922e-35}, {5.0, 1e-3, 1.4904422672192497e-9},
        {3.0, 0.2, 0.0012052322987978384},     {0.25, 2.0, 0.55864716881910663},
        {-1.0, 3.0, 0.15862358268962393},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " less " + std::to_string(c.width));
        double value = 0;
        ASSERT_EQ(run([&] { return act::normal_band(c.x, c.width); }, &value), "");
        EXPECT_NEAR(value / c.expected, 1.0, 1e-12);
    }
}

TEST(Normal, QuantileAndSecurityLevelRefuseWhatIsNotAProbability) {
    const double bad[] = {0.0, 1.0, 1.5, -0.1, kNaN, kInf, -kInf};
    for (double p : bad) {
        SCOPED_TRACE(p);
        double got = 0;
        EXPECT_EQ(run([&] { return act::normal_quantile(p); }, &got),
                  "ValueError: a probability must lie strictly between 0 and 1");
        EXPECT_EQ(run(
                      [&] {
                          act::check_security_level(p);
                          return Val(0.0);
                      },
                      &got),
                  "ValueError: the security level p must lie strictly between 0 and 1");
    }
    // A bool is not a number, though True compares as 1.
    double got = 0;
    EXPECT_EQ(run([] { return act::normal_quantile(true); }, &got),
              "ValueError: a probability must lie strictly between 0 and 1");
    EXPECT_EQ(run(
                  [] {
                      act::check_security_level(0.95);
                      return Val(0.0);
                  },
                  &got),
              "");
}

TEST(Normal, ExtremesOverflowOrSaturateWithoutAMessage) {
    double got = 0;
    // Below about 5.9e-311 the first refinement's exp(x^2 / 2) leaves the float range.
    EXPECT_EQ(run([] { return act::normal_quantile(1e-320); }, &got), "OverflowError");
    // The distribution routines check nothing: a text fails in the runtime's own words.
    EXPECT_NE(run([] { return act::normal_cdf("x"); }, &got), "");
    EXPECT_NE(run([] { return act::normal_pdf("x"); }, &got), "");
}

} // namespace
