// Claim frequency and aggregate losses through the field's dispatcher: the worked values, values
// far in the tails checked against high precision, the extremes of the float range, and every
// refusal in its order.
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

qo::ArgValue I(std::int64_t n) { return n; }

using testanswers::Answer;

TEST(LossModels, WorkedValuesAndTails) {
    const Answer cases[] = {
        // Poisson counts.
        {"act_poisson_frequency",
         {{"lam", 2.0}, {"k", I(3)}},
         {{"pmf", 0.180447044315}, {"cdf", 0.857123460499}, {"mean", 2.0}, {"var", 2.0}},
         0},
        {"act_poisson_frequency", {{"lam", 0.5}, {"k", I(0)}}, {{"pmf", 0.606530659713}, {"cdf", 0.606530659713}}, 0},
        // e^-500 is far below any factorial's reach but not below the float range.
        {"act_poisson_frequency",
         {{"lam", 500.0}, {"k", I(0)}},
         {{"pmf", 7.12457640674e-218}, {"cdf", 7.12457640674e-218}},
         0},
        {"act_poisson_frequency", {{"lam", 500.0}, {"k", I(2000)}}, {{"pmf", 0.0}, {"cdf", 1.0}}, 0},
        {"act_poisson_frequency",
         {{"lam", 500.0}, {"k", I(500)}},
         {{"pmf", 0.01783826786951178}, {"cdf", 0.5118911216987514}},
         1e-11},
        {"act_poisson_frequency", {{"lam", 1e-9}, {"k", I(1)}}, {{"pmf", 9.999999990000001e-10}, {"cdf", 1.0}}, 1e-11},
        // Negative binomial counts.
        {"act_negative_binomial_frequency",
         {{"r", 2.0}, {"beta", 1.5}, {"k", I(3)}},
         {{"pmf", 0.13824}, {"cdf", 0.66304}, {"mean", 3.0}, {"var", 7.5}},
         0},
        {"act_negative_binomial_frequency",
         {{"r", 0.5}, {"beta", 4.0}, {"k", I(0)}},
         {{"pmf", 0.4472135955}, {"cdf", 0.4472135955}, {"mean", 2.0}, {"var", 10.0}},
         0},
        // Every term underflows.
        {"act_negative_binomial_frequency",
         {{"r", 1000.0}, {"beta", 1000.0}, {"k", I(2000)}},
         {{"pmf", 0.0}, {"cdf", 0.0}, {"mean", 1000000.0}, {"var", 1.001e9}},
         0},
        {"act_negative_binomial_frequency",
         {{"r", 1000.0}, {"beta", 0.001}, {"k", I(2000)}},
         {{"cdf", 1.0}, {"mean", 1.0}, {"var", 1.001}},
         0},
        {"act_negative_binomial_frequency",
         {{"r", 500.0}, {"beta", 1.0}, {"k", I(500)}},
         {{"pmf", 0.0126125090891804}, {"cdf", 0.5126125090891804}},
         1e-11},
        {"act_negative_binomial_frequency",
         {{"r", 0.5}, {"beta", 1000.0}, {"k", I(2000)}},
         {{"pmf", 5.4014570240844976e-05}, {"cdf", 0.9544862539587207}},
         1e-11},
        {"act_negative_binomial_frequency",
         {{"r", 1e-6}, {"beta", 1e-6}, {"k", I(1)}},
         {{"pmf", 9.99999e-13}, {"cdf", 1.0}},
         1e-11},
        // Aggregate moments.
        {"act_compound_distribution_moments",
         {{"EN", 3.0}, {"VarN", 3.0}, {"EX", 1000.0}, {"VarX", 250000.0}},
         {{"ES", 3000.0}, {"VarS", 3.75e6}},
         0},
        {"act_compound_distribution_moments",
         {{"EN", 10.0}, {"VarN", 25.0}, {"EX", 500.0}, {"VarX", 40000.0}},
         {{"ES", 5000.0}, {"VarS", 6.65e6}},
         0},
        // A negative mean severity is accepted.
        {"act_compound_distribution_moments",
         {{"EN", 3.0}, {"VarN", 3.0}, {"EX", -1000.0}, {"VarX", 250000.0}},
         {{"ES", -3000.0}, {"VarS", 3.75e6}},
         0},
        {"act_compound_poisson_moments",
         {{"lam", 3.0}, {"m1", 2.0}, {"m2", 6.0}, {"m3", 24.0}},
         {{"mean", 6.0}, {"var", 18.0}, {"skew", 0.942809041582}},
         0},
        {"act_compound_poisson_moments",
         {{"lam", 10.0}, {"m1", 100.0}, {"m2", 20000.0}, {"m3", 6000000.0}},
         {{"mean", 1000.0}, {"var", 200000.0}, {"skew", 0.67082039325}},
         0},
        // A degenerate severity: m2 = m1^2, and m2 below it by less than a relative 1e-12.
        {"act_compound_poisson_moments",
         {{"lam", 1.0}, {"m1", 2.0}, {"m2", 4.0}, {"m3", 8.0}},
         {{"var", 4.0}, {"skew", 1.0}},
         0},
        {"act_compound_poisson_moments", {{"lam", 1.0}, {"m1", 1.0}, {"m2", 1 - 1e-13}, {"m3", 1.0}}, {}, 0},
        // The normal approximation's upper tail keeps its digits far out.
        {"act_normal_approximation_aggregate",
         {{"mean", 3000.0}, {"var", 1000000.0}, {"s", 5000.0}},
         {{"prob_exceed", 0.0227501319482}, {"z", 2.0}},
         0},
        {"act_normal_approximation_aggregate",
         {{"mean", 100000.0}, {"var", 400000000.0}, {"s", 120000.0}},
         {{"prob_exceed", 0.158655253931}, {"z", 1.0}},
         0},
        {"act_normal_approximation_aggregate",
         {{"mean", 3000.0}, {"var", 1000000.0}, {"s", 3000.0}},
         {{"prob_exceed", 0.5}, {"z", 0.0}},
         0},
        {"act_normal_approximation_aggregate",
         {{"mean", 0.0}, {"var", 1.0}, {"s", 10.0}},
         {{"prob_exceed", 7.61985302416e-24}},
         0},
        {"act_normal_approximation_aggregate",
         {{"mean", 0.0}, {"var", 1.0}, {"s", 37.0}},
         {{"prob_exceed", 5.725571222524577e-300}},
         1e-11},
        {"act_normal_approximation_aggregate", {{"mean", 0.0}, {"var", 1.0}, {"s", 40.0}}, {{"prob_exceed", 0.0}}, 0},
        {"act_normal_approximation_aggregate", {{"mean", 0.0}, {"var", 1.0}, {"s", -40.0}}, {{"prob_exceed", 1.0}}, 0},
    };
    testanswers::expect_answers(cases);
}

using testanswers::Refusal;

TEST(LossModels, RefusesInItsOwnWordsInCheckOrder) {
    const std::string lambda = "the Poisson mean must lie between 0 and 500";
    const std::string whole_k = "the number of claims k must be a whole number of at least 0";
    const std::string moments = "the moments must be zero or positive";
    const std::string severity = "the severity moments must be positive";
    const Refusal cases[] = {
        {"act_poisson_frequency", {{"lam", 0.0}, {"k", I(-1)}}, lambda},
        {"act_poisson_frequency", {{"lam", -2.0}, {"k", I(3)}}, lambda},
        {"act_poisson_frequency", {{"lam", 500.0000001}, {"k", I(3)}}, lambda},
        {"act_poisson_frequency", {{"lam", kNaN}, {"k", I(3)}}, lambda},
        {"act_poisson_frequency", {{"lam", 2.0}, {"k", I(-1)}}, whole_k},
        {"act_poisson_frequency", {{"lam", 2.0}, {"k", 3.0}}, whole_k},
        {"act_poisson_frequency", {{"lam", 2.0}, {"k", I(2001)}}, "k must be at most 2000"},
        {"act_negative_binomial_frequency", {{"r", 0.0}, {"beta", 0.0}, {"k", I(3)}}, "r must lie between 0 and 1000"},
        {"act_negative_binomial_frequency",
         {{"r", 1000.5}, {"beta", 1.5}, {"k", I(3)}},
         "r must lie between 0 and 1000"},
        {"act_negative_binomial_frequency",
         {{"r", 2.0}, {"beta", 0.0}, {"k", I(-1)}},
         "beta must lie between 0 and 1000"},
        {"act_negative_binomial_frequency",
         {{"r", 2.0}, {"beta", kInf}, {"k", I(3)}},
         "beta must lie between 0 and 1000"},
        {"act_negative_binomial_frequency", {{"r", 2.0}, {"beta", 1.5}, {"k", I(-1)}}, whole_k},
        {"act_negative_binomial_frequency", {{"r", 2.0}, {"beta", 1.5}, {"k", I(2001)}}, "k must be at most 2000"},
        {"act_compound_distribution_moments", {{"EN", kNaN}, {"VarN", 3.0}, {"EX", kNaN}, {"VarX", 1.0}}, moments},
        {"act_compound_distribution_moments", {{"EN", 3.0}, {"VarN", 3.0}, {"EX", 1000.0}, {"VarX", -1.0}}, moments},
        {"act_compound_distribution_moments",
         {{"EN", 3.0}, {"VarN", 3.0}, {"EX", kNaN}, {"VarX", 1.0}},
         "every input must be a finite number"},
        {"act_compound_poisson_moments",
         {{"lam", 0.0}, {"m1", 0.0}, {"m2", 6.0}, {"m3", 24.0}},
         "lambda must be positive"},
        {"act_compound_poisson_moments", {{"lam", 3.0}, {"m1", 0.0}, {"m2", 6.0}, {"m3", 24.0}}, severity},
        {"act_compound_poisson_moments", {{"lam", 3.0}, {"m1", 2.0}, {"m2", 6.0}, {"m3", kNaN}}, severity},
        {"act_compound_poisson_moments",
         {{"lam", 1.0}, {"m1", 1.0}, {"m2", 1 - 1e-11}, {"m3", 1.0}},
         "the second moment cannot be below the squared mean"},
        {"act_normal_approximation_aggregate",
         {{"mean", kNaN}, {"var", 0.0}, {"s", 5000.0}},
         "every input must be a finite number"},
        {"act_normal_approximation_aggregate",
         {{"mean", 3000.0}, {"var", 1.0}, {"s", kInf}},
         "every input must be a finite number"},
        {"act_normal_approximation_aggregate",
         {{"mean", 3000.0}, {"var", 0.0}, {"s", 5000.0}},
         "the variance must be a positive number"},
        {"act_normal_approximation_aggregate",
         {{"mean", 3000.0}, {"var", -1.0}, {"s", 5000.0}},
         "the variance must be a positive number"},
    };
    testanswers::expect_refusals(cases);
}

// The skewness's power leaves the float range upward, or underflows to a zero divisor.
TEST(LossModels, SkewnessAtTheEndsOfTheFloatRange) {
    const qo::ArgMap cases[] = {
        {{"lam", 1.0}, {"m1", 1.0}, {"m2", 1e250}, {"m3", 1.0}},
        {{"lam", 1.0}, {"m1", 1e-120}, {"m2", 1e-220}, {"m3", 1e-300}},
    };
    for (const qo::ArgMap& args : cases) {
        act::NativeResult r = act::dispatch_native("act_compound_poisson_moments", args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, std::string(act::kTooExtremeMessage));
    }
}

} // namespace
