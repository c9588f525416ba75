// Claim frequency, deductibles and other coverage modifications, and aggregate losses through the
// field's dispatcher: the worked values, values far in the tails checked against high precision,
// the extremes of the float range, and every refusal in its order.
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "refusals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The return type turns the number into an argument that holds an integer. A bare 3.0 in a table
// stays a double, and the claim counts make that difference matter: k = I(3) is answered and k =
// 3.0 is refused.
qo::ArgValue I(std::int64_t n) { return n; }
qo::ArgValue V(std::vector<double> xs) { return xs; }

struct Expected {
    const char* symbol;
    double value;
};

// One call and the outputs it is checked for. The list may leave outputs out, and those are then
// not compared; an empty one asks only for an answer with a small residual, as for the second
// moment of 1 - 1e-13, where getting past the input check is the point.
struct Answer {
    const char* key;
    qo::ArgMap args;
    std::vector<Expected> outputs;
    double tolerance; // relative; 0 for a worked value, which must come out to its 12 digits
};

// The counts follow their closed forms. Poisson with mean 2 gives e^-2 x 8 / 6 = 0.180447044315 at
// k = 3; the negative binomial with r = 2 and beta = 1.5 gives 4 x 0.4^2 x 0.6^3 = 0.13824, mean 2
// x 1.5 = 3 and variance 3 x 2.5 = 7.5. For the Pareto with alpha 3, theta 2000 and a deductible
// of 500 the limited mean is 1000 x (1 - 0.8^2) = 360, so 640 is paid per loss; divided by the
// chance 0.8^3 = 0.512 of a payment this is 1250 per payment.
TEST(LossModels, WorkedValuesAndTails) {
    // Inflation scales the severity and leaves d and u alone: theta 1000 at 10% becomes 1100, and
    // 0.8 x 1100 x (e^(-200/1100) - e^(-3000/1100)) = 676.15 per loss. The largest payment, 0.8 x
    // (3000 - 200) = 2240, does not depend on it. Three policies with q 0.01, 0.02, 0.05 and b
    // 10000, 5000, 2000 have variance 990000 + 490000 + 190000 = 1670000 from q (1 - q) b^2, and
    // probability 0.99 x 0.98 x 0.95 = 0.92169 of no claim.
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
        // Ordinary deductibles: the worked values.
        {"act_exponential_deductible",
         {{"theta", 1000.0}, {"d", 500.0}},
         {{"mean", 1000.0},
          {"lev_d", 393.469340287},
          {"per_loss", 606.530659713},
          {"per_payment", 1000.0},
          {"LER", 0.393469340287}},
         0},
        {"act_exponential_deductible",
         {{"theta", 2500.0}, {"d", 250.0}},
         {{"mean", 2500.0},
          {"lev_d", 237.90645491},
          {"per_loss", 2262.09354509},
          {"per_payment", 2500.0},
          {"LER", 0.095162581964}},
         0},
        {"act_pareto_deductible",
         {{"alpha", 3.0}, {"theta", 2000.0}, {"d", 500.0}},
         {{"mean", 1000.0}, {"lev_d", 360.0}, {"per_loss", 640.0}, {"per_payment", 1250.0}, {"LER", 0.36}},
         0},
        {"act_pareto_deductible",
         {{"alpha", 2.5}, {"theta", 1000.0}, {"d", 1000.0}},
         {{"mean", 666.666666667},
          {"lev_d", 430.964406271},
          {"per_loss", 235.702260396},
          {"per_payment", 1333.33333333},
          {"LER", 0.646446609407}},
         0},
        {"act_lognormal_deductible",
         {{"mu", 7.0}, {"sigma", 1.0}, {"d", 1000.0}},
         {{"mean", 1808.04241446},
          {"lev_d", 785.105920222},
          {"per_loss", 1022.93649423},
          {"per_payment", 1905.80331922},
          {"LER", 0.434229813385}},
         0},
        {"act_lognormal_deductible",
         {{"mu", 5.0}, {"sigma", 0.5}, {"d", 100.0}},
         {{"mean", 168.174141652},
          {"lev_d", 95.0930233818},
          {"per_loss", 73.0811182701},
          {"per_payment", 93.0807553639},
          {"LER", 0.565443786112}},
         0},
        {"act_lognormal_deductible",
         {{"mu", 7.0}, {"sigma", 1.0}, {"d", 0.0}},
         {{"lev_d", 0.0}, {"per_loss", 1808.04241446}, {"per_payment", 1808.04241446}, {"LER", 0.0}},
         0},
        // Deductibles far in the tail, where E[X] - E[X ∧ d] is lost, and tiny ones, where
        // 1 - S(d) is.
        {"act_exponential_deductible",
         {{"theta", 1000.0}, {"d", 20000.0}},
         {{"lev_d", 999.9999979388464}, {"per_loss", 2.0611536224385576e-06}, {"per_payment", 1000.0}},
         1e-11},
        {"act_exponential_deductible",
         {{"theta", 1000.0}, {"d", 100000.0}},
         {{"lev_d", 1000.0}, {"per_loss", 3.72007597602e-41}, {"per_payment", 1000.0}},
         1e-11},
        {"act_exponential_deductible",
         {{"theta", 1000.0}, {"d", 1e-9}},
         {{"lev_d", 9.999999999995e-10}, {"per_loss", 999.999999999}, {"LER", 9.999999999995002e-13}},
         1e-11},
        {"act_pareto_deductible",
         {{"alpha", 100.0}, {"theta", 1.0}, {"d", 1e-9}},
         {{"mean", 0.010101010101010102},
          {"lev_d", 9.999999500000017e-10},
          {"per_loss", 0.010101009101010151},
          {"per_payment", 0.01010101011111111},
          {"LER", 9.899999505000018e-08}},
         1e-11},
        {"act_pareto_deductible",
         {{"alpha", 3.0}, {"theta", 2000.0}, {"d", 1e7}},
         {{"lev_d", 999.9999600159952}, {"per_loss", 3.998400479872032e-05}, {"per_payment", 5001000.0}},
         1e-11},
        {"act_lognormal_deductible",
         {{"mu", 0.0}, {"sigma", 1.0}, {"d", 1e-6}},
         {{"lev_d", 1e-06}, {"per_loss", 1.648720270700128}, {"LER", 6.065306597126334e-07}},
         1e-11},
        {"act_lognormal_deductible",
         {{"mu", 0.0}, {"sigma", 1.0}, {"d", 1e15}},
         {{"lev_d", 1.6487212707001282}, {"per_loss", 3.1268803474809462e-248}, {"per_payment", 29764213065940.57}},
         1e-11},
        // Coverage modifications: the worked values.
        {"act_single_loss_payment",
         {{"x", 5000.0}, {"d", 500.0}, {"u", 4000.0}, {"c", 0.8}},
         {{"payment", 2800.0}, {"retained", 2200.0}},
         0},
        {"act_single_loss_payment",
         {{"x", 1200.0}, {"d", 250.0}, {"u", 10000.0}, {"c", 0.9}},
         {{"payment", 855.0}, {"retained", 345.0}},
         0},
        {"act_single_loss_payment",
         {{"x", 300.0}, {"d", 500.0}, {"u", 4000.0}, {"c", 0.8}},
         {{"payment", 0.0}, {"retained", 300.0}},
         0},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 3000.0}, {"c", 0.8}, {"r", 0.1}},
         {{"per_loss", 676.152853064}, {"per_payment", 810.975096345}, {"max_payment", 2240.0}},
         0},
        {"act_exponential_coverage_modifications",
         {{"theta", 5000.0}, {"d", 500.0}, {"u", 10000.0}, {"c", 1.0}, {"r", 0.0}},
         {{"per_loss", 3847.510674}, {"per_payment", 4252.15690389}, {"max_payment", 9500.0}},
         0},
        {"act_pareto_coverage_modifications",
         {{"alpha", 3.0}, {"theta", 2000.0}, {"d", 500.0}, {"u", 5000.0}, {"c", 0.8}, {"r", 0.05}},
         {{"per_loss", 474.502746121}, {"per_payment", 900.535608014}, {"max_payment", 3600.0}},
         0},
        {"act_pareto_coverage_modifications",
         {{"alpha", 2.0}, {"theta", 1000.0}, {"d", 100.0}, {"u", 2000.0}, {"c", 0.9}, {"r", 0.0}},
         {{"per_loss", 518.181818182}, {"per_payment", 627.0}, {"max_payment", 1710.0}},
         0},
        // A span of the severity far in its tail, or very short, where the difference of two
        // limited expected values loses every digit.
        {"act_exponential_coverage_modifications",
         {{"theta", 1.0}, {"d", 690.0}, {"u", 1000.0}, {"c", 1.0}, {"r", 0.0}},
         {{"per_loss", 2.171738281389827e-300}, {"per_payment", 1.0}, {"max_payment", 310.0}},
         1e-11},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 0.0}, {"u", 0.001}, {"c", 1.0}, {"r", 0.0}},
         {{"per_loss", 0.0009999995000001666}, {"per_payment", 0.0009999995000001666}},
         1e-11},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 300000.0}, {"u", 300000.001}, {"c", 0.8}, {"r", 0.1}},
         {{"per_loss", 2.8783272874533154e-122},
          {"per_payment", 0.0007999996277955867},
          {"max_payment", 0.0007999999914318324}},
         1e-11},
        {"act_pareto_coverage_modifications",
         {{"alpha", 3.0}, {"theta", 2000.0}, {"d", 1e6}, {"u", 2e6}, {"c", 0.8}, {"r", 0.05}},
         {{"per_loss", 0.0027647321435524536}, {"per_payment", 300419.6694814035}},
         1e-11},
        {"act_pareto_coverage_modifications",
         {{"alpha", 100.0}, {"theta", 1.0}, {"d", 5.0}, {"u", 5.000001}, {"c", 1.0}, {"r", 0.5}},
         {{"per_loss", 2.0786764729892474e-70}, {"per_payment", 9.999923078719257e-07}},
         1e-11},
        // The individual risk model.
        {"act_individual_risk_model",
         {{"q", V({0.01, 0.02, 0.05})}, {"b", V({10000, 5000, 2000})}},
         {{"mean", 300.0}, {"var", 1670000.0}, {"prob_no_claim", 0.92169}},
         0},
        {"act_individual_risk_model",
         {{"q", V({0.1, 0.1, 0.2, 0.05})}, {"b", V({1000, 1000, 3000, 5000})}},
         {{"mean", 1050.0}, {"var", 2807500.0}, {"prob_no_claim", 0.6156}},
         0},
        // A certain claim adds no variance and rules out no claim at all; an impossible one adds
        // nothing.
        {"act_individual_risk_model",
         {{"q", V({1, 0})}, {"b", V({100, 200})}},
         {{"mean", 100.0}, {"var", 0.0}, {"prob_no_claim", 0.0}},
         0},
        {"act_individual_risk_model",
         {{"q", V({1 - 1e-9})}, {"b", V({1e6})}},
         {{"mean", 999999.9990000001}, {"var", 999.9999707180685}, {"prob_no_claim", 9.999999717180685e-10}},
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
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.key);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // The text after << is evaluated only when the assertion fails, so error() is read only
        // when there is no result. The assertion also ends the test there, which keeps the lines
        // below from dereferencing an empty one.
        ASSERT_TRUE(r.has_value()) << (r.error().message ? *r.error().message : "no answer");
        EXPECT_LE(r->residual, 1e-9);
        for (const Expected& e : c.outputs) {
            SCOPED_TRACE(e.symbol);
            // NaN stands for an output that was not found. It equals no expected value and lies
            // within no tolerance, so a misspelt or dropped symbol fails whichever comparison
            // follows; a start of 0.0 would pass in the cases that expect 0.
            double got = kNaN;
            for (const auto& [k, v] : r->entries)
                if (k == e.symbol) got = v.as_double();
            // A tolerance of 0 asks for the same double: an output rounded to 12 digits is the one
            // its 12-digit literal gives. An expected 0 is also compared exactly, since it cannot
            // be divided by. The ratio is used elsewhere because the values go down to about
            // 1e-300, where an absolute tolerance of 1e-11 would accept 0. Rounding alone can
            // shift the ratio by 5e-12, so 1e-11 leaves about the same again for the calculation.
            if (c.tolerance == 0 || e.value == 0.0)
                EXPECT_EQ(got, e.value);
            else
                EXPECT_NEAR(got / e.value, 1.0, c.tolerance);
        }
    }
}

using testrefusals::Refusal;

// A case may break several rules at once, and the sentence names the first one checked. The
// coverage cases for the exponential severity mend one fault after another: with a mean of 0 the
// mean is named, then the deductible, then the limit, then the coinsurance, and with those right
// the inflation. A check moved in a body changes one of these sentences.
TEST(LossModels, RefusesInItsOwnWordsInCheckOrder) {
    // The upper end belongs to the range and 0 does not: a mean of 500 is answered and 500.0000001
    // is refused. At 500 the chance of no claims, e^-500 = 7.12e-218, is still an ordinary double.
    // A mean of 0.0 with k = -1 gives this sentence, so the mean is looked at before k.
    const std::string lambda = "the Poisson mean must lie between 0 and 500";
    // This covers the kind as well as the sign, so 3.0 is refused like -1. Too large a count has a
    // sentence of its own: k = 2000 is answered and 2001 is refused.
    const std::string whole_k = "the number of claims k must be a whole number of at least 0";
    // EX does not fall under this sentence; it has only to be finite and may be negative. The
    // aggregate variance is EN x VarX + VarN x EX^2, so a mean severity of -1000 gives 3 x 250000
    // + 3 x 1000000 = 3.75e6 just as 1000 does. With EN and EX both NaN this sentence is the one
    // given, so EX is looked at afterwards.
    const std::string moments = "the moments must be zero or positive";
    // Being positive is not enough for the second moment: it may not fall below m1^2, apart from a
    // small relative slack for rounding. With m1 = 1, a second moment of 1 - 1e-13 is answered and
    // 1 - 1e-11 is refused in other words. Equality is a loss of one fixed size: 2, 4 and 8 with
    // lam = 1 give variance 4 and skewness 8 / 4^1.5 = 1.
    const std::string severity = "the severity moments must be positive";
    // Zero is in the range: a lognormal deductible of 0 gives a limited mean of 0, and the payment
    // per loss and per payment are both the full mean, 1808.04241446. Infinity and NaN are refused
    // with the same words as a negative number.
    const std::string deductible = "the deductible d must be zero or positive";
    // The payment per payment is the payment per loss divided by the chance that a loss exceeds d,
    // so that chance must not become too small to divide by. For the exponential severity it is
    // e^(-d/theta): a ratio of 690 gives about 2.2e-300 and is answered, 691 gives about 8.0e-301
    // and is refused. The Pareto case, 1001^-100 or about 9.05e-301, is refused as well.
    const std::string beyond = "the deductible is beyond the range of the losses";
    // The Pareto mean is theta / (alpha - 1), 2000 / 2 = 1000 for alpha 3, and is infinite for an
    // alpha of 1 or less, so the lower end has to be left out. The upper end is allowed, 100 being
    // answered in the test above. The Pareto coverage modifications refuse alpha without the words
    // in brackets, so that sentence is written out in its case.
    const std::string finite_mean = "alpha must lie between 1 and 100 (a finite mean)";
    // An equal limit is refused too, as u = 500 with d = 500 shows, because the largest payment c
    // x (u - d) would be 0. The limit is on the loss and not on the payment: a loss of 5000 under
    // d = 500, u = 4000 and c = 0.8 pays 0.8 x (4000 - 500) = 2800 and leaves 2200 retained.
    const std::string limit = "the policy limit u must exceed the deductible d";
    // The two ends are treated differently: 0.0 is refused and 1.0, full cover between the
    // deductible and the limit, is answered.
    const std::string coinsurance = "the coinsurance c must lie between 0 and 100%";
    // The reverse of the coinsurance, although the sentences read alike: 0.0, no inflation, is
    // answered and 1.0 is refused.
    const std::string inflation = "the inflation r must lie between 0 and 100%";
    // The individual risk cases show that the lists are compared in length first, then limited to
    // 200, and then read policy by policy with the probability before the benefit. For q = 0.5, 2
    // and b = -1, 5 the first policy's benefit is named before the second's probability; for q =
    // 0.5, NaN and b = 1, -5 both faults are in the second policy and the probability is named.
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
        {"act_exponential_deductible", {{"theta", 0.0}, {"d", -1.0}}, "the mean theta must be a positive number"},
        {"act_exponential_deductible", {{"theta", 1000.0}, {"d", -1.0}}, deductible},
        {"act_exponential_deductible", {{"theta", 1000.0}, {"d", kInf}}, deductible},
        {"act_exponential_deductible", {{"theta", 1.0}, {"d", 700.0}}, beyond},
        {"act_pareto_deductible", {{"alpha", 0.5}, {"theta", 0.0}, {"d", -1.0}}, finite_mean},
        {"act_pareto_deductible", {{"alpha", 100.5}, {"theta", 2000.0}, {"d", 500.0}}, finite_mean},
        {"act_pareto_deductible", {{"alpha", 3.0}, {"theta", 0.0}, {"d", -1.0}}, "theta must be a positive number"},
        {"act_pareto_deductible", {{"alpha", 3.0}, {"theta", 2000.0}, {"d", kNaN}}, deductible},
        {"act_pareto_deductible", {{"alpha", 100.0}, {"theta", 1.0}, {"d", 1000.0}}, beyond},
        {"act_lognormal_deductible", {{"mu", -20.0}, {"sigma", 0.0}, {"d", -1.0}}, "mu must lie between -20 and 30"},
        {"act_lognormal_deductible", {{"mu", 30.0}, {"sigma", 1.0}, {"d", 1000.0}}, "mu must lie between -20 and 30"},
        {"act_lognormal_deductible", {{"mu", 7.0}, {"sigma", 0.0}, {"d", -1.0}}, "sigma must lie between 0 and 5"},
        {"act_lognormal_deductible", {{"mu", 7.0}, {"sigma", 5.01}, {"d", 1000.0}}, "sigma must lie between 0 and 5"},
        {"act_lognormal_deductible", {{"mu", 7.0}, {"sigma", 1.0}, {"d", -1.0}}, deductible},
        {"act_lognormal_deductible", {{"mu", 0.0}, {"sigma", 1.0}, {"d", 1e20}}, beyond},
        {"act_single_loss_payment",
         {{"x", -1.0}, {"d", 500.0}, {"u", 0.0}, {"c", 0.0}},
         "the loss x and the deductible d must be zero or positive"},
        {"act_single_loss_payment",
         {{"x", 5000.0}, {"d", kNaN}, {"u", 4000.0}, {"c", 0.8}},
         "the loss x and the deductible d must be zero or positive"},
        {"act_single_loss_payment", {{"x", 5000.0}, {"d", 500.0}, {"u", 500.0}, {"c", 0.0}}, limit},
        {"act_single_loss_payment", {{"x", 5000.0}, {"d", 500.0}, {"u", kInf}, {"c", 0.8}}, limit},
        {"act_single_loss_payment", {{"x", 5000.0}, {"d", 500.0}, {"u", 4000.0}, {"c", 1.2}}, coinsurance},
        {"act_exponential_coverage_modifications",
         {{"theta", 0.0}, {"d", -1.0}, {"u", 0.0}, {"c", 0.0}, {"r", 1.0}},
         "the mean theta must be a positive number"},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", -1.0}, {"u", 0.0}, {"c", 0.0}, {"r", 1.0}},
         deductible},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 200.0}, {"c", 0.0}, {"r", 1.0}},
         limit},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 3000.0}, {"c", 0.0}, {"r", 1.0}},
         coinsurance},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 3000.0}, {"c", kNaN}, {"r", 0.1}},
         coinsurance},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 3000.0}, {"c", 0.8}, {"r", 1.0}},
         inflation},
        {"act_exponential_coverage_modifications",
         {{"theta", 1000.0}, {"d", 200.0}, {"u", 3000.0}, {"c", 0.8}, {"r", -0.1}},
         inflation},
        {"act_exponential_coverage_modifications",
         {{"theta", 1.0}, {"d", 691.0}, {"u", 1000.0}, {"c", 1.0}, {"r", 0.0}},
         beyond},
        {"act_pareto_coverage_modifications",
         {{"alpha", 1.0}, {"theta", 2000.0}, {"d", -1.0}, {"u", 5000.0}, {"c", 0.8}, {"r", 0.05}},
         "alpha must lie between 1 and 100"},
        {"act_pareto_coverage_modifications",
         {{"alpha", 3.0}, {"theta", kInf}, {"d", -1.0}, {"u", 5000.0}, {"c", 0.8}, {"r", 0.05}},
         "theta must be a positive number"},
        {"act_pareto_coverage_modifications",
         {{"alpha", 3.0}, {"theta", 2000.0}, {"d", 500.0}, {"u", 400.0}, {"c", 0.8}, {"r", 0.05}},
         limit},
        {"act_individual_risk_model", {{"q", V({0.5, 2})}, {"b", V({-1})}}, "give one benefit for every probability"},
        {"act_individual_risk_model",
         {{"q", V(std::vector<double>(201, 0.5))}, {"b", V(std::vector<double>(201, -1))}},
         "at most 200 policies"},
        {"act_individual_risk_model", {{"q", V({0.5, 2})}, {"b", V({-1, 5})}}, "every benefit must be positive"},
        {"act_individual_risk_model",
         {{"q", V({0.5, kNaN})}, {"b", V({1, -5})}},
         "every claim probability must lie between 0 and 1"},
        {"act_individual_risk_model",
         {{"q", V({0.5, -1e-300})}, {"b", V({1, 5})}},
         "every claim probability must lie between 0 and 1"},
        {"act_individual_risk_model", {{"q", V({0.5, 0.5})}, {"b", V({1, 0})}}, "every benefit must be positive"},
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
    testrefusals::expect_refusals(cases);
}

// The skewness's power leaves the float range upward, or underflows to a zero divisor.
TEST(LossModels, SkewnessAtTheEndsOfTheFloatRange) {
    // The skewness is lam m3 / (lam m2)^1.5. In the first case the power is 1e250^1.5 = 1e375,
    // above the largest double of about 1.8e308. In the second it is 1e-220^1.5 = 1e-330, below
    // the smallest positive double of about 4.9e-324, so it becomes 0. Both sets of moments keep
    // to the input rules, being positive with m2 at least m1^2 (1e250 against 1, 1e-220 against
    // 1e-240), so the refusal comes from the arithmetic.
    const qo::ArgMap cases[] = {
        {{"lam", 1.0}, {"m1", 1.0}, {"m2", 1e250}, {"m3", 1.0}},
        {{"lam", 1.0}, {"m1", 1e-120}, {"m2", 1e-220}, {"m3", 1e-300}},
    };
    for (const qo::ArgMap& args : cases) {
        act::NativeResult r = act::dispatch_native("act_compound_poisson_moments", args);
        ASSERT_FALSE(r.has_value());
        // The message is compared without being unwrapped, so an error that carries none is a
        // plain mismatch. The sentence shows that the failed power is reported as a refusal and
        // not returned as a skewness of zero or infinity.
        EXPECT_EQ(r.error().message, std::string(act::kTooExtremeMessage));
    }
}

} // namespace
