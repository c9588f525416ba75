// The interest-theory bodies through the field's dispatcher: every refusal in its own words and
// in its order, the work each answer costs, and the root finder on its own.
#include "act/interest.hpp"
#include "act/procedures.hpp"
#include "qo/runtime/builtins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using act::Val;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

qo::ArgValue I(std::int64_t n) { return n; }
qo::ArgValue V(std::vector<double> xs) { return xs; }

struct Refusal {
    const char* key;
    qo::ArgMap args;
    const char* sentence;
};

// Each case is one check failing; where several inputs are wrong, the first check's sentence is
// the one given.
const std::vector<Refusal>& refusals() {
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
    return cases;
}

TEST(Interest, RefusesInItsOwnWordsInCheckOrder) {
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().message.has_value());
        EXPECT_EQ(*r.error().message, c.sentence);
    }
}

struct Answer {
    const char* key;
    qo::ArgMap args;
    std::uint64_t steps; // one run of the body, checks and cleaning included
};

// The work of one run of each documented template: each +, -, *, /, < and <= of the formulas,
// the checks and the cleaning counts one step, so a step written twice or left out shows here.
TEST(Interest, TemplatesCostTheStepsOfTheirFormulas) {
    const Answer cases[] = {
        {"act_accumulated_value", {{"P", 1000.0}, {"i", 0.05}, {"t", 10.0}}, 10},
        {"act_accumulated_value", {{"P", 2500.0}, {"i", 0.07}, {"t", 3.5}}, 10},
        {"act_force_of_interest", {{"delta", 0.05}}, 7},
        {"act_force_of_interest", {{"delta", 0.1}}, 7},
        {"act_interest_rate_conversion", {{"i", 0.05}, {"m", I(12)}}, 19},
        {"act_interest_rate_conversion", {{"i", 0.08}, {"m", I(4)}}, 19},
        {"act_nominal_to_effective_rate", {{"rate", 0.06}, {"m", I(12)}, {"kind", std::string("interest")}}, 15},
        // One more: the comparison inside min(1.0, m).
        {"act_nominal_to_effective_rate", {{"rate", 0.08}, {"m", I(4)}, {"kind", std::string("discount")}}, 16},
        {"act_annuity_certain", {{"n", I(10)}, {"i", 0.05}}, 24},
        {"act_annuity_certain", {{"n", I(25)}, {"i", 0.08}}, 24},
        {"act_increasing_decreasing_annuity", {{"n", I(10)}, {"i", 0.05}}, 30},
        {"act_increasing_decreasing_annuity", {{"n", I(5)}, {"i", 0.1}}, 30},
        {"act_perpetuity", {{"i", 0.05}}, 9},
        {"act_perpetuity", {{"i", 0.04}}, 9},
        // 22 before the loop, 53 halvings of 9 steps, a last one that lands on a zero of the
        // equation (7), then PV / R and the cleaning.
        {"act_annuity_yield", {{"PV", 7721.73}, {"R", 1000.0}, {"n", I(10)}}, 509},
        {"act_annuity_yield", {{"PV", 4000.0}, {"R", 1000.0}, {"n", I(5)}}, 509},
        {"act_loan_amortization", {{"L", 100000.0}, {"i", 0.06}, {"n", I(20)}, {"t", I(5)}}, 30},
        {"act_loan_amortization", {{"L", 5000.0}, {"i", 0.1}, {"n", I(4)}, {"t", I(2)}}, 30},
        {"act_present_value_cash_flows", {{"amounts", V({100, 200, 300})}, {"times", V({1, 2, 3})}, {"i", 0.05}}, 22},
        {"act_present_value_cash_flows",
         {{"amounts", V({-1000, 400, 400, 400})}, {"times", V({0, 1, 2, 3})}, {"i", 0.08}},
         27},
        {"act_duration_convexity", {{"amounts", V({5, 5, 105})}, {"times", V({1, 2, 3})}, {"i", 0.05}}, 47},
        {"act_duration_convexity", {{"amounts", V({1000, 2000})}, {"times", V({2, 10})}, {"i", 0.04}}, 36},
    };
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.key);
        const act::Procedure* p = act::field_procedures().find(c.key);
        ASSERT_NE(p, nullptr);
        std::vector<qo::ScriptValue> args;
        for (std::string_view symbol : p->inputs()) args.push_back(qo::arg_to_value(c.args.at(std::string(symbol))));
        const std::uint64_t before = qo::read_step_counter();
        qo::Result<qo::ScriptValue> result = p->body(args);
        const std::uint64_t steps = qo::read_step_counter() - before;
        ASSERT_TRUE(result.has_value()) << qo::describe(result.error());
        EXPECT_EQ(steps, c.steps);
        // The whole call: the runner's check accepts every template.
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        ASSERT_TRUE(r.has_value());
        EXPECT_LE(r->residual, 1e-9);
    }
}

TEST(Interest, AnnuityYieldPassesItsEquationCheck) {
    // The rate found, cleaned to 12 digits, put back into R a_n(i) = PV; a_n is PV / R exactly.
    struct Case {
        double PV, R;
        std::int64_t n;
        double residual;
    } cases[] = {{7721.73, 1000.0, 10, 2.1660440815211295e-13}, {4000.0, 1000.0, 5, 7.605649443576113e-14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PV);
        act::NativeResult r = act::dispatch_native("act_annuity_yield", {{"PV", c.PV}, {"R", c.R}, {"n", I(c.n)}});
        ASSERT_TRUE(r.has_value());
        EXPECT_DOUBLE_EQ(r->residual, c.residual);
    }
}

TEST(Interest, AnnuityCertainValuesAreTheRawFiveInOrder) {
    // Not cleaned: the callers clean their own results.
    Val values = act::annuity_certain_values(1, 0.05);
    ASSERT_EQ(values.kind(), qo::Kind::Tuple);
    EXPECT_EQ(qo::value_repr(values.get()),
              "(0.9523809523809523, 0.9523809523809534, 1.000000000000001, 1.0000000000000009, 1.050000000000001)");
}

TEST(Interest, YieldEquationHoldsItsOwnCopies) {
    Val R = 1000.0;
    Val f = act::yield_equation(R, 10, 7721.73);
    R = 0.0; // the function keeps the value it was given
    const std::uint64_t before = qo::read_step_counter();
    Val at_five = act::invoke(f, 0.05);
    EXPECT_EQ(qo::read_step_counter() - before, 5u);
    EXPECT_EQ(qo::value_repr(at_five.get()), "0.00492918481813831");
    // Called with nothing, x is None, which the first addition refuses.
    qo::Result<qo::ScriptValue> none = f.get().as_function()({});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, qo::ErrorKind::Type);
}

// x^2 - 2, counting its calls.
thread_local int g_calls = 0;
Val square_less_two() {
    return act::function_of([](Val x) -> Val {
        ++g_calls;
        return x * x - 2.0;
    });
}

qo::Result<qo::ScriptValue> bisect(Val f, Val lo, Val hi, Val iterations) {
    try {
        return act::bisect_root(f, lo, hi, iterations).get();
    } catch (qo::ScriptError& e) {
        return std::unexpected(std::move(e));
    }
}

TEST(BisectRoot, FindsARootOfAnyFunctionValue) {
    struct Case {
        const char* name;
        double lo, hi;
        Val iterations;
        const char* result; // repr, or the error's description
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
        g_calls = 0;
        qo::Result<qo::ScriptValue> r = bisect(square_less_two(), c.lo, c.hi, c.iterations);
        EXPECT_EQ(r ? qo::value_repr(*r) : qo::describe(r.error()), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST(BisectRoot, AnEndOnAZeroIsReturnedAsItIs) {
    // x - 1 is zero at the int end 1: that end comes back as it was given, after f(lo) and
    // f(hi) and no halving.
    Val f = act::function_of([](Val x) -> Val {
        ++g_calls;
        return x - 1;
    });
    struct Case {
        Val lo, hi;
    } cases[] = {{1, 3.0}, {-4.0, 1}};
    for (const Case& c : cases) {
        g_calls = 0;
        qo::Result<qo::ScriptValue> r = bisect(f, c.lo, c.hi, 500);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(qo::value_repr(*r), "1");
        EXPECT_EQ(g_calls, 2);
    }
}

TEST(BisectRoot, ErrorsOfTheFunctionPassThrough) {
    // 1 / x at the end 0: the equation's division by zero is the root finder's error.
    Val reciprocal = act::function_of([](Val x) -> Val { return 1.0 / x - 1.0; });
    qo::Result<qo::ScriptValue> r = bisect(reciprocal, 0.0, 2.0, 500);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, qo::ErrorKind::ZeroDivision);
    qo::Result<qo::ScriptValue> not_callable = bisect(Val(3.0), 0.0, 2.0, 500);
    ASSERT_FALSE(not_callable.has_value());
    EXPECT_EQ(qo::describe(not_callable.error()), "TypeError: object is not callable");
}

TEST(Unpack, TakesExactlyTheNamedItems) {
    auto [a, b] = act::unpack<2>(act::tuple_of(1, 2.5));
    EXPECT_EQ(qo::value_repr(a.get()) + " " + qo::value_repr(b.get()), "1 2.5");
    auto refused = [](Val v) {
        try {
            act::unpack<2>(v);
        } catch (qo::ScriptError& e) {
            return qo::describe(e);
        }
        return std::string("unpacked");
    };
    EXPECT_EQ(refused(act::tuple_of(1, 2, 3)), "ValueError: unpack");
    EXPECT_EQ(refused(act::list_of(1)), "ValueError: unpack");
    EXPECT_EQ(refused(Val(7)), "TypeError: object is not iterable");
}

} // namespace
