// Value at risk and tail value at risk through the field's dispatcher: the worked values, values
// at the edges of the security level checked against high precision, and every refusal in its
// order.
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Serves both as a bad input and as the value output() returns when a name is missing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Finds an output by its name, so these tests do not depend on the order of the entries. The
// result must hold an answer, since r is read without a check.
double output(const act::NativeResult& r, const std::string& symbol) {
    for (const auto& [k, v] : r->entries)
        if (k == symbol) return v.as_double();
    // ADD_FAILURE records the failure and goes on. The NaN returned next then fails the caller's
    // comparison as well, because NaN equals nothing and is near nothing.
    ADD_FAILURE() << "no output " << symbol;
    return kNaN;
}

// One call with both expected measures. The tail value is the mean loss beyond the value at risk,
// so it is the larger of the two in each row.
struct Answer {
    const char* key;
    qo::ArgMap args;
    double VaR, TVaR;
    // The outputs are rounded to 12 significant digits, which can move a value by up to 5e-12 of
    // itself; the 1e-11 used at the edges leaves room for that and little more.
    double tolerance; // relative; 0 for a worked value, which must come out to its 12 digits
};

TEST(RiskMeasures, WorkedValuesAndTheEdgesOfTheSecurityLevel) {
    // The first row is 1000 x ln(1 / 0.05) = 2995.73, and the exponential tail adds the mean:
    // 3995.73. For the Pareto with alpha 3, 2000 x (20^(1/3) - 1) = 3428.84, and the tail adds
    // (3428.84 + 2000) / (3 - 1) to give 6143.25. The normal row is 1000 + 200 x 1.644854 =
    // 1328.97. At p = 1e-9 the Pareto loss is close to theta p / alpha = 1e-8, which is where
    // cancellation would show.
    const Answer cases[] = {
        {"act_var_tvar_exponential", {{"theta", 1000.0}, {"p", 0.95}}, 2995.73227355, 3995.73227355, 0},
        {"act_var_tvar_exponential", {{"theta", 500.0}, {"p", 0.99}}, 2302.58509299, 2802.58509299, 0},
        {"act_var_tvar_pareto", {{"alpha", 3.0}, {"theta", 2000.0}, {"p", 0.95}}, 3428.83523319, 6143.25284978, 0},
        {"act_var_tvar_pareto", {{"alpha", 2.5}, {"theta", 1000.0}, {"p", 0.99}}, 5309.5734448, 9515.95574134, 0},
        {"act_var_tvar_pareto", {{"alpha", 100.0}, {"theta", 1000.0}, {"p", 0.95}}, 30.4105579113, 40.8187453649, 0},
        {"act_var_tvar_normal", {{"mu", 1000.0}, {"sigma", 200.0}, {"p", 0.95}}, 1328.97072539, 1412.5425615, 0},
        {"act_var_tvar_normal", {{"mu", 0.0}, {"sigma", 1.0}, {"p", 0.99}}, 2.32634787404, 2.66521422035, 0},
        {"act_var_tvar_normal", {{"mu", -50.0}, {"sigma", 10.0}, {"p", 0.95}}, -33.5514637305, -29.3728719249, 0},
        {"act_var_tvar_lognormal", {{"mu", 7.0}, {"sigma", 1.0}, {"p", 0.95}}, 5680.83567601, 9384.13872632, 0},
        {"act_var_tvar_lognormal", {{"mu", 5.0}, {"sigma", 0.5}, {"p", 0.99}}, 474.933092881, 570.092498989, 0},
        // The widest sigma accepted.
        {"act_var_tvar_lognormal",
         {{"mu", 7.0}, {"sigma", 5.0}, {"p", 0.95}},
         4090869.6540038367,
         5883017102.189421,
         1e-11},
        // Within 1e-9 of either end.
        {"act_var_tvar_exponential", {{"theta", 1000.0}, {"p", 1e-9}}, 1.0000000005000001e-06, 1000.000001, 1e-11},
        {"act_var_tvar_exponential",
         {{"theta", 1000.0}, {"p", 1 - 1e-9}},
         20723.265865228343,
         21723.265865228343,
         1e-11},
        // (1 - p)^(-1/alpha) - 1 formed as it is written keeps only seven digits here.
        {"act_var_tvar_pareto",
         {{"alpha", 100.0}, {"theta", 1000.0}, {"p", 1e-9}},
         1.000000000505e-08,
         10.101010111111112,
         1e-11},
        {"act_var_tvar_pareto",
         {{"alpha", 100.0}, {"theta", 1000.0}, {"p", 1e-15}},
         1.0000000000000006e-14,
         10.101010101010111,
         1e-11},
        {"act_var_tvar_pareto",
         {{"alpha", 1.5}, {"theta", 1000.0}, {"p", 1 - 1e-9}},
         999999018.8546214,
         2999999056.563864,
         1e-11},
        {"act_var_tvar_normal",
         {{"mu", 0.0}, {"sigma", 1.0}, {"p", 1 - 1e-9}},
         5.9978070196016375,
         6.156342245288963,
         1e-11},
        {"act_var_tvar_normal",
         {{"mu", 1000.0}, {"sigma", 200.0}, {"p", 1e-12}},
         -406.8967650602264,
         1000.0000000014343,
         1e-11},
        {"act_var_tvar_lognormal",
         {{"mu", 29.9}, {"sigma", 5.0}, {"p", 1 - 1e-9}},
         1.0220625364391102e+26,
         4.1304008836030305e+26,
         1e-11},
        {"act_var_tvar_lognormal",
         {{"mu", -19.9}, {"sigma", 0.01}, {"p", 1e-9}},
         2.145317943484404e-09,
         2.2780409405410065e-09,
         1e-11},
    };
    for (const Answer& c : cases) {
        // The level is read back from the arguments for the trace, so each case must give p as a
        // double; std::get throws on another alternative.
        SCOPED_TRACE(std::string(c.key) + " p = " + std::to_string(std::get<double>(c.args.at("p"))));
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        ASSERT_TRUE(r.has_value()) << (r.error().message ? *r.error().message : "no answer");
        // The same limit as the runner's own: an answer may differ from its check by 1e-9 and no
        // more.
        EXPECT_LE(r->residual, 1e-9);
        // A zero tolerance selects exact equality. It can hold because a rounded output and a
        // literal with the same 12 digits are the same double.
        if (c.tolerance == 0) {
            EXPECT_EQ(output(r, "VaR"), c.VaR);
            EXPECT_EQ(output(r, "TVaR"), c.TVaR);
        } else {
            // Dividing by the expected value makes the tolerance relative, so 1e-8 and 1e+26 can
            // share it. It also works for the negative loss, as the signs cancel, but an expected
            // value of zero could not be used here.
            EXPECT_NEAR(output(r, "VaR") / c.VaR, 1.0, c.tolerance);
            EXPECT_NEAR(output(r, "TVaR") / c.TVaR, 1.0, c.tolerance);
        }
    }
}

using testanswers::Refusal;

// Parameters are checked in the order they are listed and the level comes last: theta = 0 with p =
// 2 reports theta, and alpha = 1 with theta = 0 and p = 0 reports alpha.
TEST(RiskMeasures, RefusesInItsOwnWordsInCheckOrder) {
    const char* level = "the security level p must lie strictly between 0 and 1";
    // The cases also fix which ends are open. alpha = 1 is refused while 100 is accepted in the
    // worked values; mu = -20 and mu = 30 are both refused; sigma = 0 is refused while 5 is
    // accepted, so its last case goes on to the level.
    const Refusal cases[] = {
        {"act_var_tvar_exponential", {{"theta", 0.0}, {"p", 2.0}}, "the mean theta must be a positive number"},
        {"act_var_tvar_exponential", {{"theta", kNaN}, {"p", 0.95}}, "the mean theta must be a positive number"},
        {"act_var_tvar_exponential", {{"theta", 1000.0}, {"p", 1.0}}, level},
        {"act_var_tvar_exponential", {{"theta", 1000.0}, {"p", 0.0}}, level},
        {"act_var_tvar_exponential", {{"theta", 1000.0}, {"p", kNaN}}, level},
        {"act_var_tvar_pareto",
         {{"alpha", 1.0}, {"theta", 0.0}, {"p", 0.0}},
         "alpha must lie between 1 and 100 (a finite mean)"},
        {"act_var_tvar_pareto",
         {{"alpha", 100.5}, {"theta", 2000.0}, {"p", 0.95}},
         "alpha must lie between 1 and 100 (a finite mean)"},
        {"act_var_tvar_pareto",
         {{"alpha", kInf}, {"theta", 2000.0}, {"p", 0.95}},
         "alpha must lie between 1 and 100 (a finite mean)"},
        {"act_var_tvar_pareto", {{"alpha", 3.0}, {"theta", 0.0}, {"p", 1.5}}, "theta must be a positive number"},
        {"act_var_tvar_pareto", {{"alpha", 3.0}, {"theta", 2000.0}, {"p", -0.1}}, level},
        {"act_var_tvar_normal", {{"mu", kInf}, {"sigma", 0.0}, {"p", 0.0}}, "every input must be a finite number"},
        {"act_var_tvar_normal", {{"mu", 1000.0}, {"sigma", 0.0}, {"p", 0.0}}, "sigma must be a positive number"},
        {"act_var_tvar_normal", {{"mu", 1000.0}, {"sigma", 200.0}, {"p", 1.0}}, level},
        {"act_var_tvar_lognormal", {{"mu", -20.0}, {"sigma", 0.0}, {"p", 0.0}}, "mu must lie between -20 and 30"},
        {"act_var_tvar_lognormal", {{"mu", 30.0}, {"sigma", 1.0}, {"p", 0.95}}, "mu must lie between -20 and 30"},
        {"act_var_tvar_lognormal", {{"mu", 7.0}, {"sigma", 0.0}, {"p", 0.0}}, "sigma must lie between 0 and 5"},
        {"act_var_tvar_lognormal", {{"mu", 7.0}, {"sigma", 5.5}, {"p", 0.95}}, "sigma must lie between 0 and 5"},
        {"act_var_tvar_lognormal", {{"mu", 7.0}, {"sigma", 5.0}, {"p", kInf}}, level},
    };
    testanswers::expect_refusals(cases);
}

// A level of 1e-320 passes the check: the exponential and Pareto losses compute with it, while
// the normal quantile's refinement overflows.
TEST(RiskMeasures, ASubnormalSecurityLevel) {
    // 1e-320 is below the smallest normal double but still greater than zero, so the strict lower
    // bound lets it in.
    act::NativeResult exponential =
        act::dispatch_native("act_var_tvar_exponential", {{"theta", 1000.0}, {"p", 1e-320}});
    ASSERT_TRUE(exponential.has_value());
    // The value at risk is about 1000 x 1e-320 = 1e-317, far too small to change the mean of 1000
    // it is added to, so equality is exact.
    EXPECT_EQ(output(exponential, "TVaR"), 1000.0);
    act::NativeResult pareto =
        act::dispatch_native("act_var_tvar_pareto", {{"alpha", 3.0}, {"theta", 2000.0}, {"p", 1e-320}});
    ASSERT_TRUE(pareto.has_value());
    // As p goes to zero the tail value becomes the mean of the distribution, theta / (alpha - 1) =
    // 2000 / 2 = 1000.
    EXPECT_EQ(output(pareto, "TVaR"), 1000.0);
    for (const char* key : {"act_var_tvar_normal", "act_var_tvar_lognormal"}) {
        SCOPED_TRACE(key);
        // mu = 7 and sigma = 1 lie within the limits of both procedures, so nothing but the level
        // can cause the refusal.
        act::NativeResult r = act::dispatch_native(key, {{"mu", 7.0}, {"sigma", 1.0}, {"p", 1e-320}});
        ASSERT_FALSE(r.has_value());
        // The overflow is reported as a refusal with the runner's sentence for extreme inputs, not
        // as an internal error.
        EXPECT_EQ(r.error().message, std::string(act::kTooExtremeMessage));
    }
}

} // namespace
