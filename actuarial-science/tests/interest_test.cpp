// The interest-theory bodies through the field's dispatcher: every refusal in its own words and
// in its order, the work each answer costs, and the root finder on its own.
#include "act/interest.hpp"
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "answers.hpp"
#include "bodies.hpp"
#include "qo/runtime/builtins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using act::Val;

// NaN compares false with everything, so a range check written as "refuse when below or above"
// would let it through. The refusal table feeds it in as an amount, a time, a nominal rate and one
// entry of a list of times, and expects a refusal in each place.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Serves two purposes: an input beyond the limits in the refusal table, and the residual that
// annuity_yield_check is expected to give when it has no usable rate to put back.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds an argument of integer kind. The kind matters, not just the value: m = I(12) is accepted
// by the rate conversion, while m = 12.0 is refused as not being a whole number. Writing a bare
// double for a count in these tables would therefore test a different check.
qo::ArgValue I(std::int64_t n) { return n; }
// Builds a list argument. The braces go to the vector's initializer-list constructor, so V({100})
// is a list with the single entry 100.0, not a hundred zeros, and integer constants such as those
// in V({1, 2}) become doubles.
qo::ArgValue V(std::vector<double> xs) { return xs; }

// One call that has to fail, with the exact words it has to fail with. The name is local to this
// file's unnamed namespace and separate from testanswers::Refusal.
struct Refusal {
    // The procedure key as the dispatcher knows it. Several rows share a key, which is why the
    // trace in the test joins the key and the sentence.
    const char* key;
    // Inputs by symbol. Where a row is meant to pin the order of checks, more than one of them is
    // wrong on purpose, so correcting a "needlessly" bad value would weaken the row.
    qo::ArgMap args;
    // The complete sentence, compared word for word. Rewording a message in a body means changing
    // it here as well.
    const char* sentence;
};

// Each case is one check failing; where several inputs are wrong, the first check's sentence is
// the one given.
const std::vector<Refusal>& refusals() {
    // Rows with several faults fix the order. P = inf, i = 7, t = 300 must complain of P, and i =
    // 0, t = 300 of i, so the order there is P, i, t. For a nominal rate it is kind, then m, then
    // the rate. For a loan it is L, i, n, the cap of 1000 on n, then t. For cash flows the count
    // of times comes before their range. Limits are strict where shown: t = -1e-300 is refused,
    // and so is PV = n R = 10000, whose yield would be zero.
    static const std::vector<Refusal> cases = {
        // Compound interest and rates of interest.
        {"act_accumulated_value", {{"P", kNaN}, {"i", 0.05}, {"t", 10.0}}, "every input must be a finite number"},
        {"act_accumulated_value", {{"P", kInf}, {"i", 7.0}, {"t", 300.0}}, "every input must be a finite number"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.0}, {"t", 300.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1.0}, {"t", 10.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", I(5)}, {"t", 10.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", true}, {"t", 10.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", std::string("0.05")}, {"t", 10.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.05}, {"t", 200.5}},
         "the time t must lie between 0 and 200 years"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.05}, {"t", -1e-300}},
         "the time t must lie between 0 and 200 years"},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.05}, {"t", kNaN}},
         "the time t must lie between 0 and 200 years"},
        {"act_force_of_interest", {{"delta", 0.0}}, "the force of interest must lie between 0 and 1"},
        {"act_force_of_interest", {{"delta", 1.0}}, "the force of interest must lie between 0 and 1"},
        {"act_force_of_interest", {{"delta", kInf}}, "the force of interest must lie between 0 and 1"},
        {"act_interest_rate_conversion",
         {{"i", 5.0}, {"m", I(0)}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_interest_rate_conversion",
         {{"i", 0.05}, {"m", I(0)}},
         "the number of conversion periods per year m must be a whole number of at least 1"},
        {"act_interest_rate_conversion",
         {{"i", 0.05}, {"m", 12.0}},
         "the number of conversion periods per year m must be a whole number of at least 1"},
        {"act_interest_rate_conversion", {{"i", 0.05}, {"m", I(366)}}, "m must be at most 365"},
        {"act_nominal_to_effective_rate",
         {{"rate", -1.0}, {"m", I(0)}, {"kind", std::string("bond")}},
         "kind must be interest or discount"},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.06}, {"m", I(12)}, {"kind", std::string("Interest")}},
         "kind must be interest or discount"},
        {"act_nominal_to_effective_rate",
         {{"rate", -1.0}, {"m", I(0)}, {"kind", std::string("interest")}},
         "the number of conversion periods per year m must be a whole number of at least 1"},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.06}, {"m", I(366)}, {"kind", std::string("discount")}},
         "m must be at most 365"},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0}, {"m", I(12)}, {"kind", std::string("interest")}},
         "the nominal rate must be positive"},
        {"act_nominal_to_effective_rate",
         {{"rate", kNaN}, {"m", I(12)}, {"kind", std::string("discount")}},
         "the nominal rate must be positive"},
        {"act_nominal_to_effective_rate",
         {{"rate", 1.0}, {"m", I(12)}, {"kind", std::string("interest")}},
         "the nominal rate must lie below 100%"},
        {"act_nominal_to_effective_rate",
         {{"rate", 1.0}, {"m", I(12)}, {"kind", std::string("discount")}},
         "the nominal discount rate must lie below 100%"},
        // Annuities certain.
        {"act_annuity_certain",
         {{"n", I(0)}, {"i", 0.0}},
         "the number of payments n must be a whole number of at least 1"},
        {"act_annuity_certain",
         {{"n", 10.0}, {"i", 0.05}},
         "the number of payments n must be a whole number of at least 1"},
        {"act_annuity_certain", {{"n", I(1001)}, {"i", 0.0}}, "n must be at most 1000"},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 1.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_increasing_decreasing_annuity",
         {{"n", I(0)}, {"i", 0.05}},
         "the term n must be a whole number of at least 1"},
        {"act_increasing_decreasing_annuity", {{"n", I(1001)}, {"i", 0.05}}, "n must be at most 1000"},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 0.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_perpetuity", {{"i", 0.0}}, "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_perpetuity", {{"i", -0.05}}, "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        // Annuity yield.
        {"act_annuity_yield",
         {{"PV", 0.0}, {"R", 1000.0}, {"n", I(0)}},
         "the present value and the payment must be a positive number"},
        {"act_annuity_yield",
         {{"PV", 7721.73}, {"R", -1000.0}, {"n", I(10)}},
         "the present value and the payment must be a positive number"},
        {"act_annuity_yield",
         {{"PV", 7721.73}, {"R", kInf}, {"n", I(10)}},
         "the present value and the payment must be a positive number"},
        {"act_annuity_yield",
         {{"PV", 7721.73}, {"R", 1000.0}, {"n", I(0)}},
         "the number of payments n must be a whole number of at least 1"},
        {"act_annuity_yield", {{"PV", 7721.73}, {"R", 1000.0}, {"n", I(1001)}}, "n must be at most 1000"},
        {"act_annuity_yield",
         {{"PV", 12000.0}, {"R", 1000.0}, {"n", I(10)}},
         "the present value must be below the total of the payments (a positive yield)"},
        {"act_annuity_yield",
         {{"PV", 10000.0}, {"R", 1000.0}, {"n", I(10)}},
         "the present value must be below the total of the payments (a positive yield)"},
        {"act_annuity_yield", {{"PV", 500.0}, {"R", 1000.0}, {"n", I(1)}}, "the yield would exceed 99%"},
        // Loan amortization.
        {"act_loan_amortization",
         {{"L", 0.0}, {"i", 2.0}, {"n", I(0)}, {"t", I(0)}},
         "the loan amount L must be a positive number"},
        {"act_loan_amortization",
         {{"L", -5000.0}, {"i", 0.1}, {"n", I(4)}, {"t", I(2)}},
         "the loan amount L must be a positive number"},
        {"act_loan_amortization",
         {{"L", 5000.0}, {"i", 2.0}, {"n", I(0)}, {"t", I(2)}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_loan_amortization",
         {{"L", 5000.0}, {"i", 0.1}, {"n", I(0)}, {"t", I(0)}},
         "the term n must be a whole number of at least 1"},
        {"act_loan_amortization", {{"L", 5000.0}, {"i", 0.1}, {"n", I(1001)}, {"t", I(0)}}, "n must be at most 1000"},
        {"act_loan_amortization",
         {{"L", 5000.0}, {"i", 0.1}, {"n", I(4)}, {"t", I(0)}},
         "the payment number t must be a whole number of at least 1"},
        {"act_loan_amortization",
         {{"L", 5000.0}, {"i", 0.1}, {"n", I(4)}, {"t", I(5)}},
         "the payment number t must lie between 1 and n"},
        // Cash flows, duration and convexity.
        {"act_present_value_cash_flows",
         {{"amounts", V({100})}, {"times", V({1, 2})}, {"i", 0.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_present_value_cash_flows",
         {{"amounts", V({100})}, {"times", V({1, -2})}, {"i", 0.05}},
         "give one time for every amount"},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, kNaN})}, {"i", 0.05}},
         "every time must lie between 0 and 200 years"},
        {"act_duration_convexity",
         {{"amounts", V({100})}, {"times", V({1, 2})}, {"i", 0.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_duration_convexity",
         {{"amounts", V({100, -5})}, {"times", V({1})}, {"i", 0.05}},
         "give one time for every amount"},
        {"act_duration_convexity",
         {{"amounts", V({100, -5})}, {"times", V({-1, 2})}, {"i", 0.05}},
         "the cash flows must be zero or positive (liability or bond cash flows)"},
        {"act_duration_convexity",
         {{"amounts", V({100, kInf})}, {"times", V({1, 2})}, {"i", 0.05}},
         "the cash flows must be zero or positive (liability or bond cash flows)"},
        {"act_duration_convexity",
         {{"amounts", V({100, 5})}, {"times", V({2, -1})}, {"i", 0.05}},
         "every time must lie between 0 and 200 years"},
        {"act_duration_convexity",
         {{"amounts", V({0, 0.0})}, {"times", V({1, 2})}, {"i", 0.05}},
         "the present value must be positive"},
    };
    // The table is a function-local static, built on the first call and returned by reference, so
    // the loop in the test walks one lasting object instead of a copy.
    return cases;
}

// Sends the rows through act::dispatch_native, not straight to the bodies, so the test also shows
// that a refusal's sentence survives the dispatcher and reaches the caller unchanged.
TEST(Interest, RefusesInItsOwnWordsInCheckOrder) {
    for (const Refusal& c : refusals()) {
        // The sentence is part of the trace because the key alone does not tell the rows apart:
        // act_accumulated_value, for instance, has ten of them.
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // The error may only be read when there is no value, so this has to be an ASSERT. It
        // leaves the whole test function, which means that one row wrongly accepted also stops the
        // rows after it.
        ASSERT_FALSE(r.has_value());
        // The message is optional: an error can come without a sentence of its own. Its presence
        // is settled here because the next line dereferences it.
        ASSERT_TRUE(r.error().message.has_value());
        // An EXPECT, so a wrong sentence is reported and the remaining rows still run.
        EXPECT_EQ(*r.error().message, c.sentence);
    }
}

// Here an answer is judged by its cost, not by its outputs. testanswers::Answer, used further down
// with its full name, is the type that carries expected outputs.
struct Answer {
    const char* key;
    qo::ArgMap args;
    std::uint64_t steps; // one run of the body, checks and cleaning included
};

// The work of one run of each documented template: each +, -, *, /, < and <= of the formulas,
// the checks and the cleaning counts one step, so a step written twice or left out shows here.
TEST(Interest, TemplatesCostTheStepsOfTheirFormulas) {
    // Two inputs per procedure show what the cost depends on. The annuity certain takes 22 steps
    // for n = 10 and n = 25 alike, so its work does not grow with the number of payments. Present
    // value takes 22 steps for three flows and 27 for four, five more for the extra flow; duration
    // and convexity go from 36 for two flows to 47 for three. A change to a formula, a check or
    // the cleaning shifts these numbers, and they have to be counted again from the formula, not
    // copied from the failure.
    const Answer cases[] = {
        {"act_accumulated_value", {{"P", 1000.0}, {"i", 0.05}, {"t", 10.0}}, 10},
        {"act_accumulated_value", {{"P", 2500.0}, {"i", 0.07}, {"t", 3.5}}, 10},
        {"act_force_of_interest", {{"delta", 0.05}}, 5},
        {"act_force_of_interest", {{"delta", 0.1}}, 5},
        {"act_interest_rate_conversion", {{"i", 0.05}, {"m", I(12)}}, 18},
        {"act_interest_rate_conversion", {{"i", 0.08}, {"m", I(4)}}, 18},
        {"act_nominal_to_effective_rate", {{"rate", 0.06}, {"m", I(12)}, {"kind", std::string("interest")}}, 14},
        // One more: the comparison inside min(1.0, m).
        {"act_nominal_to_effective_rate", {{"rate", 0.08}, {"m", I(4)}, {"kind", std::string("discount")}}, 15},
        {"act_annuity_certain", {{"n", I(10)}, {"i", 0.05}}, 22},
        {"act_annuity_certain", {{"n", I(25)}, {"i", 0.08}}, 22},
        {"act_increasing_decreasing_annuity", {{"n", I(10)}, {"i", 0.05}}, 89},
        {"act_increasing_decreasing_annuity", {{"n", I(5)}, {"i", 0.1}}, 86},
        {"act_perpetuity", {{"i", 0.05}}, 9},
        {"act_perpetuity", {{"i", 0.04}}, 9},
        // Each halving evaluates the equation, whose series grow longer as the rate falls
        // (below 0.1).
        {"act_annuity_yield", {{"PV", 7721.73}, {"R", 1000.0}, {"n", I(10)}}, 3107},
        {"act_annuity_yield", {{"PV", 4000.0}, {"R", 1000.0}, {"n", I(5)}}, 3437},
        {"act_loan_amortization", {{"L", 100000.0}, {"i", 0.06}, {"n", I(20)}, {"t", I(5)}}, 78},
        {"act_loan_amortization", {{"L", 5000.0}, {"i", 0.1}, {"n", I(4)}, {"t", I(2)}}, 87},
        {"act_present_value_cash_flows", {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 0.05}}, 22},
        {"act_present_value_cash_flows",
         {{"amounts", V({-1000, 400, 400, 400})}, {"times", V({0, 1, 2, 3})}, {"i", 0.08}},
         27},
        {"act_duration_convexity", {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 0.05}}, 47},
        {"act_duration_convexity", {{"amounts", V({1000, 2000})}, {"times", V({2, 10})}, {"i", 0.04}}, 36},
    };
    // A row is run twice: once through run_counted for the step count, then through the dispatcher
    // for the residual. Keeping them apart leaves whatever work the dispatcher adds out of the
    // counted figure.
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.key);
        testbodies::CountedRun run = testbodies::run_counted(c.key, c.args);
        // The streamed description is evaluated only when the assertion fails, so error() is not
        // touched on a result that holds a value.
        ASSERT_TRUE(run.result.has_value()) << qo::describe(run.result.error());
        // Exact equality, with no allowance: one step more or fewer is what this test is there to
        // notice.
        EXPECT_EQ(run.steps, c.steps);
        // The whole call: the runner's check accepts every template.
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // The residual can only be read from a result that holds a value, so this check has to
        // stop the test when it fails.
        ASSERT_TRUE(r.has_value());
        // A NaN residual fails here too, since NaN <= 1e-9 is false.
        EXPECT_LE(r->residual, 1e-9);
    }
}

// One call and its expected outputs by position. A row has to list the outputs in the order the
// procedure returns them, and as many as it returns, or the size check in the test stops it.
struct SmallRateCase {
    const char* key;
    qo::ArgMap args;
    std::vector<double> outputs; // in the order of the result
};

// Every capability at rates near 0, where 1 - v^n, (1+i)^n - 1, n - a_n and their kin cancel
// when written the textbook way. The expected values are the formulas computed in 60-digit
// arithmetic; for the yield, the exact root for the PV given (the value of an annuity at the
// rate, rounded to a double).
const std::vector<SmallRateCase>& small_rate_cases() {
    // At a rate of 1e-15 the sum 1 + i rounds to 1 + 1.11e-15, so a rate recovered from it is
    // already 11% off; these rows catch a formula that does so. Many can be checked by hand: for n
    // = 10 and i = 1e-9 the annuity is 10 - 55e-9 = 9.999999945. For flows 5, 5, 105 at times 1,
    // 2, 3 and a rate near 0 the duration is 330 / 115 = 2.869565 and the convexity 1300 / 115 =
    // 11.304348.
    static const std::vector<SmallRateCase> cases = {
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-15}, {"t", 10.0}},
         {1000.00000000001, 999.99999999999, 1.00000000000001}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-15}, {"t", 200.0}},
         {1000.0000000002, 999.9999999998, 1.0000000000002}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-12}, {"t", 10.0}},
         {1000.00000001, 999.99999999, 1.00000000001}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-12}, {"t", 200.0}},
         {1000.0000002, 999.9999998, 1.0000000002}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-09}, {"t", 10.0}},
         {1000.0000100000001, 999.99999, 1.00000001}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-09}, {"t", 200.0}},
         {1000.0002000000198, 999.9998000000201, 1.0000002000000199}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-06}, {"t", 10.0}},
         {1000.0100000450001, 999.9900000549998, 1.000010000045}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 1e-06}, {"t", 200.0}},
         {1000.2000199013135, 999.8000200986467, 1.0002000199013135}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.0001}, {"t", 10.0}},
         {1001.000450120021, 999.0005497800714, 1.001000450120021}},
        {"act_accumulated_value",
         {{"P", 1000.0}, {"i", 0.0001}, {"t", 200.0}},
         {1020.2003198939342, 980.199653440577, 1.0202003198939342}},
        {"act_force_of_interest",
         {{"delta", 1e-15}},
         {1.0000000000000007e-15, 9.999999999999995e-16, 0.999999999999999}},
        {"act_force_of_interest", {{"delta", 1e-12}}, {1.0000000000005e-12, 9.999999999995e-13, 0.999999999999}},
        {"act_force_of_interest", {{"delta", 1e-09}}, {1.0000000005000001e-09, 9.999999995e-10, 0.999999999}},
        {"act_force_of_interest", {{"delta", 1e-06}}, {1.0000005000001665e-06, 9.999995000001667e-07, 0.9999990000005}},
        {"act_force_of_interest",
         {{"delta", 0.0001}},
         {0.00010000500016667084, 9.999500016666251e-05, 0.9999000049998333}},
        {"act_interest_rate_conversion",
         {{"i", 1e-15}, {"m", I(2)}},
         {9.99999999999999e-16, 0.999999999999999, 9.999999999999995e-16, 9.999999999999999e-16,
          9.999999999999993e-16}},
        {"act_interest_rate_conversion",
         {{"i", 1e-15}, {"m", I(12)}},
         {9.99999999999999e-16, 0.999999999999999, 9.999999999999995e-16, 9.999999999999997e-16,
          9.999999999999995e-16}},
        {"act_interest_rate_conversion",
         {{"i", 1e-15}, {"m", I(365)}},
         {9.99999999999999e-16, 0.999999999999999, 9.999999999999995e-16, 9.999999999999995e-16,
          9.999999999999995e-16}},
        {"act_interest_rate_conversion",
         {{"i", 1e-12}, {"m", I(2)}},
         {9.99999999999e-13, 0.999999999999, 9.999999999995e-13, 9.9999999999975e-13, 9.9999999999925e-13}},
        {"act_interest_rate_conversion",
         {{"i", 1e-12}, {"m", I(12)}},
         {9.99999999999e-13, 0.999999999999, 9.999999999995e-13, 9.999999999995416e-13, 9.999999999994584e-13}},
        {"act_interest_rate_conversion",
         {{"i", 1e-12}, {"m", I(365)}},
         {9.99999999999e-13, 0.999999999999, 9.999999999995e-13, 9.999999999995014e-13, 9.999999999994985e-13}},
        {"act_interest_rate_conversion",
         {{"i", 1e-09}, {"m", I(2)}},
         {9.999999990000001e-10, 0.999999999, 9.999999995e-10, 9.9999999975e-10, 9.999999992500002e-10}},
        {"act_interest_rate_conversion",
         {{"i", 1e-09}, {"m", I(12)}},
         {9.999999990000001e-10, 0.999999999, 9.999999995e-10, 9.999999995416667e-10, 9.999999994583335e-10}},
        {"act_interest_rate_conversion",
         {{"i", 1e-09}, {"m", I(365)}},
         {9.999999990000001e-10, 0.999999999, 9.999999995e-10, 9.9999999950137e-10, 9.999999994986302e-10}},
        {"act_interest_rate_conversion",
         {{"i", 1e-06}, {"m", I(2)}},
         {9.999990000009998e-07, 0.999999000001, 9.999995000003334e-07, 9.99999750000125e-07, 9.999992500006249e-07}},
        {"act_interest_rate_conversion",
         {{"i", 1e-06}, {"m", I(12)}},
         {9.999990000009998e-07, 0.999999000001, 9.999995000003334e-07, 9.999995416669595e-07, 9.999994583337095e-07}},
        {"act_interest_rate_conversion",
         {{"i", 1e-06}, {"m", I(365)}},
         {9.999990000009998e-07, 0.999999000001, 9.999995000003334e-07, 9.999995013701948e-07, 9.999994986304716e-07}},
        {"act_interest_rate_conversion",
         {{"i", 0.0001}, {"m", I(2)}},
         {9.999000099990002e-05, 0.9999000099990001, 9.999500033330834e-05, 9.99975001249922e-05,
          9.999250062494532e-05}},
        {"act_interest_rate_conversion",
         {{"i", 0.0001}, {"m", I(12)}},
         {9.999000099990002e-05, 0.9999000099990001, 9.999500033330834e-05, 9.99954169594694e-05,
          9.999458370946175e-05}},
        {"act_interest_rate_conversion",
         {{"i", 0.0001}, {"m", I(365)}},
         {9.999000099990002e-05, 0.9999000099990001, 9.999500033330834e-05, 9.999501403057e-05, 9.999498663604919e-05}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(2)}, {"kind", std::string("interest")}},
         {1.0000000000000003e-15, 9.999999999999993e-16, 9.999999999999999e-16, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(12)}, {"kind", std::string("interest")}},
         {1.0000000000000005e-15, 9.999999999999995e-16, 1e-15, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(365)}, {"kind", std::string("interest")}},
         {1.0000000000000007e-15, 9.999999999999995e-16, 1e-15, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(2)}, {"kind", std::string("discount")}},
         {1.0000000000000009e-15, 9.999999999999999e-16, 1.0000000000000003e-15, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(12)}, {"kind", std::string("discount")}},
         {1.0000000000000007e-15, 9.999999999999997e-16, 1e-15, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-15}, {"m", I(365)}, {"kind", std::string("discount")}},
         {1.0000000000000007e-15, 9.999999999999995e-16, 1e-15, 0.999999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(2)}, {"kind", std::string("interest")}},
         {1.00000000000025e-12, 9.9999999999925e-13, 9.9999999999975e-13, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(12)}, {"kind", std::string("interest")}},
         {1.0000000000004584e-12, 9.999999999994584e-13, 9.999999999999584e-13, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(365)}, {"kind", std::string("interest")}},
         {1.0000000000004986e-12, 9.999999999994985e-13, 9.999999999999986e-13, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(2)}, {"kind", std::string("discount")}},
         {1.00000000000075e-12, 9.9999999999975e-13, 1.00000000000025e-12, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(12)}, {"kind", std::string("discount")}},
         {1.0000000000005416e-12, 9.999999999995416e-13, 1.0000000000000416e-12, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-12}, {"m", I(365)}, {"kind", std::string("discount")}},
         {1.0000000000005014e-12, 9.999999999995014e-13, 1.0000000000000014e-12, 0.999999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(2)}, {"kind", std::string("interest")}},
         {1.00000000025e-09, 9.999999992500002e-10, 9.9999999975e-10, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(12)}, {"kind", std::string("interest")}},
         {1.0000000004583334e-09, 9.999999994583335e-10, 9.999999999583333e-10, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(365)}, {"kind", std::string("interest")}},
         {1.0000000004986301e-09, 9.999999994986302e-10, 9.999999999986303e-10, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(2)}, {"kind", std::string("discount")}},
         {1.00000000075e-09, 9.9999999975e-10, 1.00000000025e-09, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(12)}, {"kind", std::string("discount")}},
         {1.0000000005416667e-09, 9.999999995416667e-10, 1.0000000000416668e-09, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-09}, {"m", I(365)}, {"kind", std::string("discount")}},
         {1.00000000050137e-09, 9.9999999950137e-10, 1.0000000000013699e-09, 0.999999999}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(2)}, {"kind", std::string("interest")}},
         {1.00000025e-06, 9.999992500005e-07, 9.999997500000833e-07, 0.99999900000075}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(12)}, {"kind", std::string("interest")}},
         {1.0000004583334607e-06, 9.999994583335439e-07, 9.999999583333356e-07, 0.9999990000005416}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(365)}, {"kind", std::string("interest")}},
         {1.0000004986303023e-06, 9.99999498630305e-07, 9.99999998630137e-07, 0.9999990000005013}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(2)}, {"kind", std::string("discount")}},
         {1.0000007500004999e-06, 9.9999975e-07, 1.0000002500000832e-06, 0.99999900000025}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(12)}, {"kind", std::string("discount")}},
         {1.0000005416668772e-06, 9.99999541666794e-07, 1.000000041666669e-06, 0.9999990000004584}},
        {"act_nominal_to_effective_rate",
         {{"rate", 1e-06}, {"m", I(365)}, {"kind", std::string("discount")}},
         {1.000000501370031e-06, 9.999995013700282e-07, 1.000000001369863e-06, 0.9999990000004987}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(2)}, {"kind", std::string("interest")}},
         {0.0001000025, 9.999250049996875e-05, 9.999750008333021e-05, 0.9999000074995}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(12)}, {"kind", std::string("interest")}},
         {0.00010000458346065054, 9.99945835439749e-05, 9.999958333564814e-05, 0.9999000054164561}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(365)}, {"kind", std::string("interest")}},
         {0.00010000498646667327, 9.999498646940466e-05, 9.999998630137236e-05, 0.9999000050135306}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(2)}, {"kind", std::string("discount")}},
         {0.00010000750050003125, 9.99975e-05, 0.00010000250008333646, 0.9999000025}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(12)}, {"kind", std::string("discount")}},
         {0.0001000054168773214, 9.99954167939791e-05, 0.0001000004166689815, 0.999900004583206}},
        {"act_nominal_to_effective_rate",
         {{"rate", 0.0001}, {"m", I(365)}, {"kind", std::string("discount")}},
         {0.00010000501386667341, 9.999501386392536e-05, 0.00010000001369863265, 0.9999000049861361}},
        {"act_annuity_certain",
         {{"n", I(1)}, {"i", 1e-15}},
         {0.999999999999999, 1.0, 1.0, 1.000000000000001, 0.9999999999999994}},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 1e-15}},
         {9.999999999999945, 9.999999999999956, 10.000000000000044, 10.000000000000055, 9.99999999999995}},
        {"act_annuity_certain",
         {{"n", I(360)}, {"i", 1e-15}},
         {359.999999999935, 359.99999999993537, 360.00000000006463, 360.000000000065, 359.9999999999352}},
        {"act_annuity_certain",
         {{"n", I(1)}, {"i", 1e-12}},
         {0.999999999999, 1.0, 1.0, 1.000000000001, 0.9999999999995}},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 1e-12}},
         {9.999999999945, 9.999999999955, 10.000000000045, 10.000000000055, 9.99999999995}},
        {"act_annuity_certain",
         {{"n", I(360)}, {"i", 1e-12}},
         {359.99999993502, 359.99999993538, 360.00000006462, 360.00000006498, 359.9999999352}},
        {"act_annuity_certain", {{"n", I(1)}, {"i", 1e-09}}, {0.999999999, 1.0, 1.0, 1.000000001, 0.9999999995}},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 1e-09}},
         {9.999999945, 9.999999955, 10.000000045, 10.000000055000001, 9.99999995}},
        {"act_annuity_certain",
         {{"n", I(360)}, {"i", 1e-09}},
         {359.99993502000785, 359.9999353800078, 360.0000646200077, 360.0000649800078, 359.9999352000078}},
        {"act_annuity_certain", {{"n", I(1)}, {"i", 1e-06}}, {0.999999000001, 1.0, 1.0, 1.000001, 0.9999995000004167}},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 1e-06}},
         {9.999945000219999, 9.999955000165, 10.00004500012, 10.000055000165, 9.999950000191665}},
        {"act_annuity_certain",
         {{"n", I(360)}, {"i", 1e-06}},
         {359.9350278402085, 359.93538777523634, 360.0646277120083, 360.064987776636, 359.9352078076924}},
        {"act_annuity_certain",
         {{"n", I(1)}, {"i", 0.0001}},
         {0.9999000099990001, 1.0, 1.0, 1.0001, 0.9999500041662917}},
        {"act_annuity_certain",
         {{"n", I(10)}, {"i", 0.0001}},
         {9.9945021992852, 9.995501649505128, 10.004501200210026, 10.005501650330046, 9.99500191606683}},
        {"act_annuity_certain",
         {{"n", I(360)}, {"i", 0.0001}},
         {353.57970278534344, 353.615060755622, 366.5398063646857, 366.57646034532223, 353.59738147584767}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(1)}, {"i", 1e-15}},
         {0.999999999999999, 1.0, 0.999999999999999, 1.0}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-15}},
         {54.999999999999616, 54.99999999999967, 54.99999999999978, 54.99999999999984}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(360)}, {"i", 1e-15}},
         {64979.999999984386, 64979.99999998445, 64979.99999999216, 64979.99999999222}},
        {"act_increasing_decreasing_annuity", {{"n", I(1)}, {"i", 1e-12}}, {0.999999999999, 1.0, 0.999999999999, 1.0}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-12}},
         {54.999999999615, 54.99999999967, 54.99999999978, 54.999999999835}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(360)}, {"i", 1e-12}},
         {64979.99998438314, 64979.99998444812, 64979.99999215908, 64979.99999222406}},
        {"act_increasing_decreasing_annuity", {{"n", I(1)}, {"i", 1e-09}}, {0.999999999, 1.0, 0.999999999, 1.0}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-09}},
         {54.999999615, 54.99999967, 54.99999978, 54.999999835}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(360)}, {"i", 1e-09}},
         {64979.98438314212, 64979.9844481221, 64979.99215908071, 64979.992224060705}},
        {"act_increasing_decreasing_annuity", {{"n", I(1)}, {"i", 1e-06}}, {0.999999000001, 1.0, 0.999999000001, 1.0}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-06}},
         {54.999615001704996, 54.99967000132, 54.999780000715, 54.999835000495}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(360)}, {"i", 1e-06}},
         {64964.38525880357, 64964.45022318883, 64972.159791511694, 64972.22476367148}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(1)}, {"i", 0.0001}},
         {0.9999000099990001, 1.0, 0.9999000099990001, 1.0}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 0.0001}},
         {54.9615170441387, 54.967013195843116, 54.9780071479985, 54.9835049487133}},
        {"act_increasing_decreasing_annuity",
         {{"n", I(360)}, {"i", 0.0001}},
         {63439.30055894345, 63445.644488999336, 64202.97214656554, 64209.3924437802}},
        {"act_perpetuity", {{"i", 1e-15}}, {999999999999999.9, 1000000000000000.9, 1000000000000000.4}},
        {"act_perpetuity", {{"i", 1e-12}}, {1000000000000.0, 1000000000001.0, 1000000000000.5}},
        {"act_perpetuity", {{"i", 1e-09}}, {999999999.9999999, 1000000000.9999999, 1000000000.4999999}},
        {"act_perpetuity", {{"i", 1e-06}}, {1000000.0, 1000001.0, 1000000.4999999168}},
        {"act_perpetuity", {{"i", 0.0001}}, {10000.0, 10001.0, 10000.499991667082}},
        {"act_annuity_yield",
         {{"PV", 999.999999999999}, {"R", 1000.0}, {"n", I(1)}},
         {1.0231815394945454e-15, 0.999999999999999}},
        {"act_annuity_yield",
         {{"PV", 9999.999999999945}, {"R", 1000.0}, {"n", I(10)}},
         {9.921760382977439e-16, 9.999999999999945}},
        {"act_annuity_yield",
         {{"PV", 359999.99999993504}, {"R", 1000.0}, {"n", I(360)}},
         {9.996883591787851e-16, 359.999999999935}},
        {"act_annuity_yield",
         {{"PV", 999.999999999}, {"R", 1000.0}, {"n", I(1)}},
         {9.999894246003346e-13, 0.999999999999}},
        {"act_annuity_yield",
         {{"PV", 9999.999999945}, {"R", 1000.0}, {"n", I(10)}},
         {1.0000142290042922e-12, 9.999999999944999}},
        {"act_annuity_yield",
         {{"PV", 359999.99993502}, {"R", 1000.0}, {"n", I(360)}},
         {1.0000000900779999e-12, 359.99999993502}},
        {"act_annuity_yield", {{"PV", 999.999999}, {"R", 1000.0}, {"n", I(1)}}, {9.999999984752427e-10, 0.999999999}},
        {"act_annuity_yield",
         {{"PV", 9999.999945}, {"R", 1000.0}, {"n", I(10)}},
         {1.0000000118104098e-09, 9.999999944999999}},
        {"act_annuity_yield",
         {{"PV", 359999.93502000783}, {"R", 1000.0}, {"n", I(360)}},
         {1.0000000001161356e-09, 359.99993502000785}},
        {"act_annuity_yield",
         {{"PV", 999.999000001}, {"R", 1000.0}, {"n", I(1)}},
         {9.999999999859284e-07, 0.9999990000010001}},
        {"act_annuity_yield",
         {{"PV", 9999.94500022}, {"R", 1000.0}, {"n", I(10)}},
         {1.0000000000015208e-06, 9.999945000219999}},
        {"act_annuity_yield",
         {{"PV", 359935.0278402085}, {"R", 1000.0}, {"n", I(360)}},
         {9.999999999998964e-07, 359.9350278402085}},
        {"act_annuity_yield",
         {{"PV", 999.9000099990001}, {"R", 1000.0}, {"n", I(1)}},
         {0.00010000000000002372, 0.9999000099990001}},
        {"act_annuity_yield",
         {{"PV", 9994.5021992852}, {"R", 1000.0}, {"n", I(10)}},
         {0.00010000000000000597, 9.9945021992852}},
        {"act_annuity_yield",
         {{"PV", 353579.70278534346}, {"R", 1000.0}, {"n", I(360)}},
         {9.999999999999986e-05, 353.57970278534344}},
        // One step below n R = 2^20: about the smallest yield any PV allows, far below 1e-12.
        {"act_annuity_yield",
         {{"PV", 1048575.9999999999}, {"R", 2048.0}, {"n", I(512)}},
         {4.328354871832969e-19, 511.99999999999994}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-15}, {"n", I(1)}, {"t", I(1)}},
         {100000.0000000001, 1e-10, 100000.0, 0.0, 1e-10}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-15}, {"n", I(10)}, {"t", I(4)}},
         {10000.000000000055, 7.000000000000011e-11, 9999.999999999985, 60000.00000000012, 5.500000000000009e-10}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-15}, {"n", I(360)}, {"t", I(120)}},
         {277.7777777778279, 6.694444444444843e-11, 277.77777777776095, 66666.66666667067, 1.805000000000108e-08}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-12}, {"n", I(1)}, {"t", I(1)}},
         {100000.0000001, 1e-07, 100000.0, 0.0, 1e-07}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-12}, {"n", I(10)}, {"t", I(4)}},
         {10000.000000055, 7.0000000000105e-08, 9999.999999985, 60000.00000012, 5.50000000000825e-07}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-12}, {"n", I(360)}, {"t", I(120)}},
         {277.7777778279167, 6.694444444842764e-08, 277.77777776097224, 66666.66667066667, 1.8050000001079992e-05}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-09}, {"n", I(1)}, {"t", I(1)}},
         {100000.0001, 0.0001, 100000.0, 0.0, 0.0001}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-09}, {"n", I(10)}, {"t", I(4)}},
         {10000.000055, 7.0000000105e-05, 9999.999985, 60000.00012, 0.000550000000825}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-09}, {"n", I(360)}, {"t", I(120)}},
         {277.77782791666965, 6.694444842763881e-05, 277.77776097222124, 66666.67066666659, 0.018050001079991666}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-06}, {"n", I(1)}, {"t", I(1)}},
         {100000.1, 0.09999999999999999, 100000.0, 0.0, 0.09999999999999999}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-06}, {"n", I(10)}, {"t", I(4)}},
         {10000.0550000825, 0.0700001049998775, 9999.9849999775, 60000.1199999, 0.5500008249995875}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-06}, {"n", I(360)}, {"t", I(120)}},
         {277.827919666642, 0.06694842755589624, 277.76097123908613, 66670.66658465714, 18.051079991124336}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 0.0001}, {"n", I(1)}, {"t", I(1)}},
         {100010.0, 10.0, 100000.0, 0.0, 10.0}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 0.0001}, {"n", I(10)}, {"t", I(4)}},
         {10005.500824958739, 7.001049877492129, 9998.499775081247, 60011.99899984004, 55.00824958738865}},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 0.0001}, {"n", I(360)}, {"t", I(120)}},
         {282.8216642874139, 6.734192465034749, 276.0874718223792, 67065.83717852511, 1815.7991434690148}},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 1e-15}},
         {599.9999999999986, 600.0000000000005}},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 1e-12}},
         {599.9999999986, 600.0000000004}},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 1e-09}},
         {599.9999986, 600.0000004}},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 1e-06}},
         {599.9986000025, 600.0004000001}},
        {"act_present_value_cash_flows",
         {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 0.0001}},
         {599.8600249961006, 600.040001}},
        {"act_duration_convexity",
         {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 1e-15}},
         {114.99999999999967, 2.869565217391304, 2.869565217391301, 11.304347826086932}},
        {"act_duration_convexity",
         {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 1e-12}},
         {114.99999999967, 2.869565217391104, 2.8695652173882342, 11.304347826063308}},
        {"act_duration_convexity",
         {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 1e-09}},
         {114.99999967, 2.8695652171909263, 2.8695652143213612, 11.304347802438564}},
        {"act_duration_convexity",
         {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 1e-06}},
         {114.99967000065, 2.8695650170131772, 2.8695621474510298, 11.304324177729486}},
        {"act_duration_convexity",
         {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 0.0001}},
         {114.96700649892516, 2.869545179032645, 2.8692582532073243, 11.301983343954918}},
    };
    // Yield rows start from a rounded PV, so their root is not the round rate. Doubles just below
    // 1000 lie 1.137e-13 apart; 1000 - 1e-12 is stored as nine such steps below 1000, which gives
    // 1.0232e-15 instead of 1e-15. In the row with n = 512, PV is short of n R by a fraction 2^-53
    // = 1.11e-16, and dividing by (n + 1) / 2 = 256.5 gives the expected 4.328e-19. Changing a PV
    // means working out its root again from the stored double.
    return cases;
}

// Checks two separate things per row: that the dispatcher's own residual stays small, and that the
// outputs agree with values computed outside this code. A formula that loses digits the same way
// in the body and in its check could pass the first and still fail the second.
TEST(Interest, SmallRatesKeepTheirDigits) {
    // Goes by index because the same key appears with many rates and terms. The number in the
    // trace, counted from 0, is what leads back to the failing row.
    for (std::size_t k = 0; k < small_rate_cases().size(); ++k) {
        const SmallRateCase& c = small_rate_cases()[k];
        SCOPED_TRACE(std::string(c.key) + ", case " + std::to_string(k));
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        ASSERT_TRUE(r.has_value());
        EXPECT_LE(r->residual, 1e-9);
        // Guards the indexing below, where j runs over the expected list and is used on both
        // lists. It also fails a procedure that gains or loses an output.
        ASSERT_EQ(r->entries.size(), c.outputs.size());
        for (std::size_t j = 0; j < c.outputs.size(); ++j) {
            // The name of the output serves the trace only; what decides the comparison is the
            // position j.
            const auto& [name, value] = r->entries[j];
            SCOPED_TRACE(name);
            // Has to come before as_double: the outputs are general values and need not be
            // numbers.
            ASSERT_TRUE(value.is_number());
            // The tolerance is relative. With an absolute 1e-9, an expected rate of 1e-15 would be
            // matched by 0 or by a number a million times too large; here the room is 1e-24. For
            // an expected 0.0, such as the loan balance after the only payment (n = 1, t = 1), the
            // tolerance is 0 as well, so the output has to be exactly zero.
            EXPECT_NEAR(value.as_double(), c.outputs[j], 1e-9 * std::abs(c.outputs[j]));
        }
    }
}

// Rates below 1e-154, where i^2 is no float, down to subnormal ones, where delta/m is rounded to
// a few digits; values from a high-precision computation of the textbook forms.
TEST(Interest, RatesWhoseSquareIsNoFloat) {
    // The square of 1e-200 would be 1e-400, below the smallest double, so it becomes 0 and a
    // division by it fails; the square of 1e-160 is a subnormal with few digits left. With v
    // practically 1 the annuities are plain sums: 1 + ... + 10 = 55 and 1 + ... + 1000 = 500500.
    // In the loan, 241/360 of L is owed before payment 120, so its interest is 66944.44 * 1e-200 =
    // 6.694e-196. The rate 1e-320 is stored as 9.99989e-321, which is why that figure is expected
    // back.
    const testanswers::Answer cases[] = {
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-200}},
         {{"Ia", 55.0}, {"Ia_due", 55.0}, {"Da", 55.0}, {"Da_due", 55.0}},
         1e-9},
        {"act_increasing_decreasing_annuity",
         {{"n", I(10)}, {"i", 1e-160}},
         {{"Ia", 55.0}, {"Ia_due", 55.0}, {"Da", 55.0}, {"Da_due", 55.0}},
         1e-9},
        {"act_increasing_decreasing_annuity",
         {{"n", I(1000)}, {"i", 1e-310}},
         {{"Ia", 500500.0}, {"Ia_due", 500500.0}, {"Da", 500500.0}, {"Da_due", 500500.0}},
         1e-9},
        {"act_loan_amortization",
         {{"L", 100000.0}, {"i", 1e-200}, {"n", I(360)}, {"t", I(120)}},
         {{"R", 277.77777777777778},
          {"interest_t", 6.6944444444444443e-196},
          {"principal_t", 277.77777777777778},
          {"balance_t", 66666.666666666667},
          {"total_interest", 1.805e-193}},
         1e-9},
        {"act_interest_rate_conversion",
         {{"i", 1e-320}, {"m", I(12)}},
         {{"d", 9.9998886718268301e-321},
          {"v", 1.0},
          {"delta", 9.9998886718268301e-321},
          {"i_m", 9.9998886718268301e-321},
          {"d_m", 9.9998886718268301e-321}},
         1e-9},
    };
    // The qualified call goes with the qualified type above: these rows name their outputs, so
    // they do not fit the positional comparison used for the small rates.
    testanswers::expect_answers(cases);
}

// Goes through the dispatcher from end to end, so the residual pinned here depends on the root
// found, on its cleaning and on the check together. The next test feeds the same check by hand.
TEST(Interest, AnnuityYieldPassesItsEquationCheck) {
    // The rate found, cleaned to 12 digits, put back into R a_n(i) = PV; a_n is PV / R exactly.
    struct Case {
        // The present value and the payment. Their quotient is the annuity value the rate must
        // reproduce: 7721.73 / 1000 = 7.72173 in the first row, 4000 / 1000 = 4 in the second.
        double PV, R;
        std::int64_t n;
        // Small but not zero, because the rate put back has been cut to 12 digits: 0.0500001314491
        // in the first row no longer solves the equation to the last bit.
        double residual;
    } cases[] = {{7721.73, 1000.0, 10, 2.1778224615185256e-13}, {4000.0, 1000.0, 5, 7.5431216828292233e-14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PV);
        act::NativeResult r = act::dispatch_native("act_annuity_yield", {{"PV", c.PV}, {"R", c.R}, {"n", I(c.n)}});
        ASSERT_TRUE(r.has_value());
        // Agreement within 4 units in the last place, far stricter than the 1e-9 limit applied to
        // other templates. A different stopping point of the root finder or a different cleaning
        // could leave the answer acceptable and still show here.
        EXPECT_DOUBLE_EQ(r->residual, c.residual);
    }
}

// Calls the check on its own with made-up first results, because a normal solve gives no way to
// present it with a wrong annuity value, a missing rate or a rate of zero.
TEST(Interest, AnnuityYieldCheckPutsTheRateBack) {
    struct Case {
        const char* name;
        // Stands in for the output of the first run, the thing being checked. It is a dictionary,
        // so a row can also leave an entry out.
        qo::ScriptValue first;
        double residual;
    };
    // Builds a first result with the two entries of the procedure's answer, the rate and the
    // annuity value, under the keys "i" and "a_n".
    auto first = [](double i, double a_n) {
        return qo::new_dict({{qo::new_str("i"), qo::make_float(i)}, {qo::new_str("a_n"), qo::make_float(a_n)}});
    };
    // The inputs stay the same for all four rows; only the claimed result changes. They are those
    // of the first row of the previous test, so the first residual below has to equal the one
    // expected there. The count n is an explicit int64 to keep it of integer kind.
    qo::ScriptValue args = act::argument_dict({{"PV", 7721.73}, {"R", 1000.0}, {"n", std::int64_t{10}}});
    // In the second row the rate is still right, so r1 stays near 2e-13 and r2 decides: 1e-6 / (1
    // + 1e-6) is about 9.99999e-07. That shows an error in a_n is caught even when the equation
    // itself holds. The last two rows have no positive rate to put back, and an infinite residual
    // exceeds whatever finite limit it is held against.
    const Case cases[] = {
        // r1 = |A - PV| / PV, r2 from output_diff; the larger counts.
        {"rate found", first(0.0500001314491, 7.72173), 2.1778224615185256e-13},
        {"a_n off by 1e-6 relative", first(0.0500001314491, 7.72173 * (1 + 1e-6)), 9.999989999246369e-07},
        {"no rate", qo::new_dict({{qo::new_str("a_n"), qo::make_float(7.72173)}}), kInf},
        {"rate zero", first(0.0, 7.72173), kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qo::Result<qo::ScriptValue> v = act::annuity_yield_check(c.first, args);
        // Holds for the row without a rate too: a missing "i" is answered with an infinite
        // residual, not with an error.
        ASSERT_TRUE(v.has_value());
        // Infinity matches itself in this comparison, so the two rows without a usable rate need
        // no separate branch.
        EXPECT_DOUBLE_EQ(v->as_float(), c.residual);
    }
}

TEST(Interest, AnnuityCertainValuesAreTheRawFiveInOrder) {
    // Not cleaned: the callers clean their own results.
    Val values = act::annuity_certain_values(1, 0.05);
    // The kind is checked before the text so that a list with the same five numbers is told apart
    // from a tuple by a clear failure.
    ASSERT_EQ(values.kind(), qo::Kind::Tuple);
    // The first two values are both 1/1.05 and differ only in the sixteenth digit, as different
    // routes of calculation leave them. Cleaning to 12 digits would make them equal, so this text
    // holds only while the function returns its numbers unrounded. Comparing the repr also fixes
    // the order and shows that 1.0 is a float, not an int.
    EXPECT_EQ(qo::value_repr(values.get()), "(0.9523809523809523, 0.9523809523809524, 1.0, 1.0, 1.05)");
}

// The function is R a_n(x) - PV as a value of the rate x alone; R, n and PV are fixed when it is
// made. The root finder needs this shape, since it passes a single argument.
TEST(Interest, YieldEquationHoldsItsOwnCopies) {
    // Kept in a named variable, unlike the other two arguments, so that it can be changed after
    // the function has been made.
    Val R = 1000.0;
    // The arguments are the payment, the number of payments and the present value, in that order.
    // R and PV are both plain numbers, so exchanging them would compile and give another equation.
    Val f = act::yield_equation(R, 10, 7721.73);
    R = 0.0; // the function keeps the value it was given
    // The counter keeps running, so only a difference means something. It is read after the
    // function is made and directly before the call, which leaves building the equation out of the
    // 52 steps.
    const std::uint64_t before = qo::read_step_counter();
    // A single evaluation at 5%, the point where the annuity for ten payments is 7.7217349.
    Val at_five = act::invoke(f, 0.05);
    // Read straight after the call, before anything else can add steps. This is the cost of one
    // evaluation at this rate, which a search for the root pays again at each point it tries.
    EXPECT_EQ(qo::read_step_counter() - before, 52u);
    // R a_n = 7721.7349292, less PV = 7721.73, leaves 0.0049292. Had the function followed the
    // change of R to 0, the value would be -7721.73.
    EXPECT_EQ(qo::value_repr(at_five.get()), "0.004929184813136089");
    // Called with nothing, x is None, which the first addition refuses.
    qo::Result<qo::ScriptValue> none = f.get().as_function()({});
    // Called directly as a function value, it hands its failure back in the Result. The ASSERT
    // comes first because error() needs a result without a value.
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, qo::ErrorKind::Type);
}

// x^2 - 2, counting its calls.
thread_local int g_calls = 0;
// Gives a function with its root at the square root of 2, negative at 0 and positive at 2, so that
// interval brackets the root. Its counter is shared by the functions made here and by later tests,
// so a test has to set g_calls to 0 before each run it wants to count.
Val square_less_two() {
    return act::function_of([](Val x) -> Val {
        // Counted before the arithmetic, so a call whose arithmetic then failed would still be
        // included.
        ++g_calls;
        return x * x - 2.0;
    });
}

// act::bisect_root reports failure by throwing qo::ScriptError. This wrapper turns that into a
// Result, so that a table can hold roots and errors side by side. It takes Val for all its
// arguments, which lets tests pass ints, bools and even something that is not a function.
qo::Result<qo::ScriptValue> bisect(Val f, Val lo, Val hi, Val iterations) {
    try {
        // The call and the get() both stand inside the try, so an error raised while the root is
        // being computed is caught, and the plain value is what leaves the wrapper.
        return act::bisect_root(f, lo, hi, iterations).get();
    } catch (qo::ScriptError& e) {
        // Caught by non-const reference so that the error can be moved out. Other exception types
        // are not handled here and would end the test as an unexpected exception.
        return std::unexpected(std::move(e));
    }
}

// Pins the result and the number of evaluations together: the count shows when the search stops
// and which errors are found before or after the ends are evaluated.
TEST(BisectRoot, FindsARootOfAnyFunctionValue) {
    struct Case {
        const char* name;
        double lo, hi;
        // A Val and not an int, because the rows also pass a bool and a float, which the root
        // finder treats differently: true counts as one halving, 10.0 is refused.
        Val iterations;
        const char* result; // repr, or the error's description
        // Two evaluations for the ends plus one per halving. Ten halvings give 12. Halving [0, 2]
        // down to the gap of 2^-52 between neighbouring floats near 1.41 takes 53, hence 55, even
        // though 500 are allowed. The answer is the middle of the last interval: with no halving
        // 1.0, with one 1.5, and with ten the middle of [1.4140625, 1.416015625], which is
        // 1.4150390625. The float count is refused only after both ends were evaluated, so that
        // row still shows 2.
        int calls;
    } cases[] = {
        // Splits until the two ends are neighbouring floats.
        {"to the last bit", 0.0, 2.0, 500, "1.414213562373095", 55},
        {"ten halvings", 0.0, 2.0, 10, "1.4150390625", 12},
        {"no halving", 0.0, 2.0, 0, "1.0", 2},
        {"negative count", 0.0, 2.0, -3, "1.0", 2},
        {"a true count is one", 0.0, 2.0, true, "1.5", 3},
        {"ends swapped", 2.0, 0.0, 500, "1.414213562373095", 55},
        {"same sign at both ends", 2.0, 3.0, 500, "ValueError: no root in the interval", 2},
        {"a float count", 0.0, 2.0, 10.0, "TypeError: an integer is required", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset inside the loop, otherwise the calls of earlier rows would be added to this one.
        g_calls = 0;
        // Each row gets a newly made function, and the upper limit may lie below the lower one, as
        // in the row with swapped ends, which gives the same root in the same number of calls.
        qo::Result<qo::ScriptValue> r = bisect(square_less_two(), c.lo, c.hi, c.iterations);
        // Both outcomes become text, so one comparison covers them. An unexpected error then shows
        // its description next to the expected root instead of only failing a has_value check.
        EXPECT_EQ(r ? qo::value_repr(*r) : qo::describe(r.error()), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
}

// An end where the function is exactly zero is already a root. The point here is the form of the
// answer: it must be the caller's own end, not a float computed from a middle.
TEST(BisectRoot, AnEndOnAZeroIsReturnedAsItIs) {
    // x - 1 is zero at the int end 1: that end comes back as it was given, after f(lo) and
    // f(hi) and no halving.
    Val f = act::function_of([](Val x) -> Val {
        // The same counter as for square_less_two, which is why the loop below clears it.
        ++g_calls;
        // Subtracting the int 1 leaves an int end as an int, so the zero found there is the exact
        // integer 0.
        return x - 1;
    });
    // Both ends are Val so that one can be an int and the other a float. The zero lies at the
    // lower end in the first row and at the upper end in the second, because the two ends are
    // separate cases.
    struct Case {
        Val lo, hi;
    } cases[] = {{1, 3.0}, {-4.0, 1}};
    for (const Case& c : cases) {
        g_calls = 0;
        qo::Result<qo::ScriptValue> r = bisect(f, c.lo, c.hi, 500);
        // Also shows that a zero at one end is not mistaken for an interval without a change of
        // sign.
        ASSERT_TRUE(r.has_value());
        // The text "1" and not "1.0": the int has not been turned into a float on the way.
        EXPECT_EQ(qo::value_repr(*r), "1");
        // Two calls even when the lower end is already the root, so both ends are evaluated before
        // the result is decided.
        EXPECT_EQ(g_calls, 2);
    }
}

// Two ways for the function itself to fail, by an error inside it and by not being a function at
// all. In both the caller has to see that error, not a message about the interval.
TEST(BisectRoot, ErrorsOfTheFunctionPassThrough) {
    // 1 / x at the end 0: the equation's division by zero is the root finder's error.
    Val reciprocal = act::function_of([](Val x) -> Val { return 1.0 / x - 1.0; });
    // The interval does contain a root, at x = 1, and the other end is harmless with f(2) = -0.5.
    // The search still has to fail, because it starts by evaluating the end 0.
    qo::Result<qo::ScriptValue> r = bisect(reciprocal, 0.0, 2.0, 500);
    ASSERT_FALSE(r.has_value());
    // A Val divided by zero raises an error and does not give infinity as plain doubles would. The
    // kind is compared because it has to come through the root finder unaltered.
    EXPECT_EQ(r.error().kind, qo::ErrorKind::ZeroDivision);
    // A number in the place of the function compiles, since functions and numbers are both Val;
    // the refusal therefore comes at run time, when it is called.
    qo::Result<qo::ScriptValue> not_callable = bisect(Val(3.0), 0.0, 2.0, 500);
    ASSERT_FALSE(not_callable.has_value());
    // The description holds the error type as well as the words, so this also tells the failure
    // apart from the ValueError for an interval without a root.
    EXPECT_EQ(qo::describe(not_callable.error()), "TypeError: object is not callable");
}

// The number of items is a template argument, fixed at compile time to suit the structured
// binding, while the length of the value is known only at run time. A mismatch in either direction
// has to be an error, not a cut or padded result.
TEST(Unpack, TakesExactlyTheNamedItems) {
    // One int and one float on purpose: the text compared next is "1 2.5", so unpacking must keep
    // the kinds of the items as well as their order.
    auto [a, b] = act::unpack<2>(act::tuple_of(1, 2.5));
    EXPECT_EQ(qo::value_repr(a.get()) + " " + qo::value_repr(b.get()), "1 2.5");
    // Returns the error's description, or the word "unpacked" if nothing was thrown. A value
    // wrongly accepted then shows up as a readable mismatch in the comparisons below.
    auto refused = [](Val v) {
        try {
            // The returned items are dropped; only whether the call throws matters here.
            act::unpack<2>(v);
        } catch (qo::ScriptError& e) {
            return qo::describe(e);
        }
        return std::string("unpacked");
    };
    // Three items for two names: the surplus is refused, not ignored.
    EXPECT_EQ(refused(act::tuple_of(1, 2, 3)), "ValueError: unpack");
    // One item for two names. The value is a list and gets the same complaint about the count, so
    // a list is accepted as something to unpack and fails only for its length.
    EXPECT_EQ(refused(act::list_of(1)), "ValueError: unpack");
    // A plain number has no items to count, so it is refused with another error type, before its
    // length could matter.
    EXPECT_EQ(refused(Val(7)), "TypeError: object is not iterable");
}

} // namespace
