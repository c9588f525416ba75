// The severity routines on their own: what each gives at the ends of its range, and the name
// that selects the formulas.
#include "act/severity.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using act::Val;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string repr(const std::function<Val()>& f) {
    try {
        return qo::value_repr(f().get());
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

TEST(Severity, RoutinesAtTheEndsOfTheirRange) {
    struct Case {
        const char* what;
        std::function<Val()> f;
        const char* result;
    } cases[] = {
        // No limit at all gives the mean; the exponential hands back its theta as it came.
        {"exponential mean", [] { return act::limited_expected_value("exponential", 1000, 0.0, kInf); }, "1000"},
        {"Pareto mean", [] { return act::limited_expected_value("pareto", 3.0, 2000.0, kInf); }, "1000.0"},
        {"lognormal mean", [] { return act::limited_expected_value("lognormal", 0.0, 1.0, kInf); },
         "1.6487212707001282"},
        // Any other name reads as lognormal.
        {"other name", [] { return act::limited_expected_value("weibull", 0.0, 1.0, kInf); }, "1.6487212707001282"},
        {"lognormal at 0", [] { return act::limited_expected_value("lognormal", 0.0, 1.0, 0.0); }, "0.0"},
        {"exponential at 0", [] { return act::limited_expected_value("exponential", 1000.0, 0.0, 0.0); }, "0.0"},
        // Nothing lies at or below 0, whatever the severity.
        {"survival at 0", [] { return act::severity_survival("pareto", 3.0, 2000.0, 0.0); }, "1.0"},
        {"survival below 0", [] { return act::severity_survival("lognormal", 0.0, 1.0, -5.0); }, "1.0"},
        {"excess at 0", [] { return act::excess_loss("lognormal", 0.0, 1.0, 0.0); }, "1.6487212707001282"},
        // The routines check nothing: a Pareto shape of 1 divides by zero.
        {"Pareto alpha 1", [] { return act::limited_expected_value("pareto", 1.0, 2000.0, 500.0); },
         "ZeroDivisionError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repr(c.f), c.result);
    }
}

// In the body of each severity the survival integral is the difference of the limited expected
// values at its two ends.
TEST(Severity, SurvivalIntegralIsTheDifferenceOfLimitedExpectedValues) {
    struct Case {
        const char* name;
        double p1, p2, a, width;
    } cases[] = {
        {"exponential", 1000.0, 0.0, 200.0, 2800.0},
        {"pareto", 3.0, 2000.0, 500.0, 4500.0},
        {"lognormal", 7.0, 1.0, 1000.0, 4000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double span = act::survival_integral(c.name, c.p1, c.p2, c.a, c.width).get().as_float();
        double upper = act::limited_expected_value(c.name, c.p1, c.p2, c.a + c.width).get().as_float();
        double lower = act::limited_expected_value(c.name, c.p1, c.p2, c.a).get().as_float();
        EXPECT_NEAR(span / (upper - lower), 1.0, 1e-13);
    }
}

} // namespace
