// Survival data, risk sets and the three estimators through the field's dispatcher.
#include "act/procedures.hpp"
#include "act/survival_data.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using act::Val;

// NaN compares false with every number, so a refusal written as "x <= 0" would let it through. The
// refusal table feeds NaN in as a time, an indicator and t.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

qo::ArgValue V(std::vector<double> xs) { return xs; }
// Converts through arg_to_value, as the work-limit test does for its inputs, so risk_set_tallies
// can be called directly without the dispatcher.
Val list(std::vector<double> xs) { return Val(qo::arg_to_value(qo::ArgValue(std::move(xs)))); }

// The names must match the procedures' input symbols. The vectors come by value, so the caller's
// row stays intact for the next estimator.
qo::ArgMap data(std::vector<double> times, std::vector<double> events, double t) {
    return {{"times", V(std::move(times))}, {"events", V(std::move(events))}, {"t", t}};
}

// The outputs as one compact JSON object, or the refusal.
std::string answer(const char* key, const qo::ArgMap& args) {
    act::NativeResult r = act::dispatch_native(key, args);
    if (!r) return r.error().message ? *r.error().message : "no answer";
    // A residual above 1e-9 replaces the outputs, so no expected JSON can match an answer that
    // failed its own check.
    if (r->residual > 1e-9) return "check failed";
    qo::json::Object o;
    // The entries keep their order, so an expected string fixes the order of the outputs as well
    // as their values.
    for (const auto& [k, v] : r->entries) o.emplace_back(k, v);
    return qo::json::write(qo::json::Value(std::move(o)));
}

// Observed data, a time t and what they give: a risk-set table, or an estimator's outputs.
struct DataCase {
    const char* what; // the case, or the estimator's key
    std::vector<double> times, events;
    double t;
    // A risk-set table is a list of (time, deaths, number at risk); an estimator gives JSON or its
    // refusal sentence.
    const char* expected;
};

constexpr const char* kEstimators[] = {"act_kaplan_meier", "act_nelson_aalen", "act_exponential_mle"};

// Some rows break several rules at once to fix the order: lengths, times, indicators, t. The third
// row has two times for three indicators, a negative time, an indicator of 5 and t = -1, and the
// lengths must win. Two empty lists agree in length and still get the length sentence.
TEST(SurvivalData, RefusedInCheckOrderByEveryEstimator) {
    struct Case {
        std::vector<double> times, events;
        double t;
        const char* sentence;
    } cases[] = {
        {{1, 2}, {1}, 1, "give one event indicator for every time"},
        {{}, {}, 1, "give one event indicator for every time"},
        {{-1, 2}, {1, 5, 0}, -1, "give one event indicator for every time"},
        {{1, 0}, {1, 1}, 1, "every time must be positive"},
        {{1, -2}, {1, 1}, 1, "every time must be positive"},
        {{kNaN}, {1}, 1, "every time must be positive"},
        {{kInf}, {1}, 1, "every time must be positive"},
        // Every time is tested before any indicator.
        {{0, 1}, {2, 1}, 1, "every time must be positive"},
        {{1, 2}, {1, 0.5}, 1, "every event indicator must be 1 (death or failure) or 0 (censored)"},
        {{1, 2, 3}, {1, 2, 0}, 2, "every event indicator must be 1 (death or failure) or 0 (censored)"},
        {{1}, {-1}, 1, "every event indicator must be 1 (death or failure) or 0 (censored)"},
        {{1}, {kNaN}, 1, "every event indicator must be 1 (death or failure) or 0 (censored)"},
        {{1, 2}, {1, 1}, -1, "the time t must be zero or positive"},
        {{1, 2}, {1, 1}, kNaN, "the time t must be zero or positive"},
        {{1, 2}, {1, 1}, kInf, "the time t must be zero or positive"},
        // t is tested before the exponential fit looks for a death.
        {{1, 2}, {0, 0}, -1, "the time t must be zero or positive"},
    };
    for (const auto& c : cases) {
        for (const char* key : kEstimators) {
            SCOPED_TRACE(std::string(key) + ": " + c.sentence);
            EXPECT_EQ(answer(key, data(c.times, c.events, c.t)), c.sentence);
        }
    }
}

// In the first row all five are at risk at time 1. At time 2 four have times of 2 or more,
// including the one censored at 2, and at time 3 two are left. A time gets a row only if a death
// falls on it, no later than t.
TEST(SurvivalData, RiskSetTables) {
    const DataCase cases[] = {
        {"censored at 2 and 5: at risk then",
         {1, 2, 2, 3, 5},
         {1, 1, 0, 1, 0},
         3,
         "[(1.0, 1, 5), (2.0, 1, 4), (3.0, 1, 2)]"},
        {"any order", {5, 3, 2, 1, 2}, {0, 1, 0, 1, 1}, 3, "[(1.0, 1, 5), (2.0, 1, 4), (3.0, 1, 2)]"},
        {"tied deaths", {3, 3, 3}, {1, 1, 0}, 3, "[(3.0, 2, 3)]"},
        {"censored at a death time", {2, 2}, {1, 0}, 2, "[(2.0, 1, 2)]"},
        {"before the first death", {1, 2}, {1, 0}, 0.5, "[]"},
        {"observations after t", {1, 2, 10}, {1, 0, 1}, 5, "[(1.0, 1, 3)]"},
        {"indicators as 1.0 and 0.0", {2.5, 1}, {1.0, 0.0}, 2.5, "[(2.5, 1, 1)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Val table = act::risk_set_tallies(list(c.times), list(c.events), c.t);
        EXPECT_EQ(qo::value_repr(table.get()), c.expected);
    }
}

// For the first data set at t = 3, Kaplan-Meier gives (1 - 1/5)(1 - 1/4)(1 - 1/2) = 0.3 and
// Nelson-Aalen 1/5 + 1/4 + 1/2 = 0.95, with S = exp(-0.95). The exponential fit divides 3 deaths
// by the total time 13, so the hazard is 0.2308, the mean 13/3 and S = exp(-9/13) = 0.5004.
TEST(SurvivalEstimators, Estimates) {
    const DataCase cases[] = {
        {"act_kaplan_meier", {1, 2, 2, 3, 5}, {1, 1, 0, 1, 0}, 3, R"({"S":0.3,"F":0.7,"deaths":3})"},
        {"act_kaplan_meier",
         {2, 3, 3, 5, 6, 8, 9},
         {1, 1, 1, 0, 1, 0, 1},
         6,
         R"({"S":0.380952380952,"F":0.619047619048,"deaths":4})"},
        {"act_nelson_aalen", {1, 2, 2, 3, 5}, {1, 1, 0, 1, 0}, 3, R"({"H":0.95,"S":0.386741023455})"},
        {"act_nelson_aalen",
         {2, 3, 3, 5, 6, 8, 9},
         {1, 1, 1, 0, 1, 0, 1},
         6,
         R"({"H":0.809523809524,"S":0.445069953843})"},
        {"act_exponential_mle",
         {1, 2, 2, 3, 5},
         {1, 1, 0, 1, 0},
         3,
         R"({"hazard":0.230769230769,"mean":4.33333333333,"S":0.500419920361})"},
        // Every observation counts, also those after t: t changes only S.
        {"act_exponential_mle",
         {10, 4, 7.5, 12},
         {1, 1, 1, 1},
         5,
         R"({"hazard":0.119402985075,"mean":8.375,"S":0.550452327358})"},
        {"act_exponential_mle",
         {10, 4, 7.5, 12},
         {1, 1, 1, 1},
         6,
         R"({"hazard":0.119402985075,"mean":8.375,"S":0.488498972711})"},
        // t = 0.
        {"act_kaplan_meier", {1, 2, 2, 3, 5}, {1, 1, 0, 1, 0}, 0, R"({"S":1.0,"F":0.0,"deaths":0})"},
        {"act_nelson_aalen", {1, 2, 2, 3, 5}, {1, 1, 0, 1, 0}, 0, R"({"H":0.0,"S":1.0})"},
        {"act_exponential_mle",
         {1, 2, 2, 3, 5},
         {1, 1, 0, 1, 0},
         0,
         R"({"hazard":0.230769230769,"mean":4.33333333333,"S":1.0})"},
        // No death: the non-parametric estimates need none, the fit does.
        {"act_kaplan_meier", {1, 2}, {0, 0}, 5, R"({"S":1.0,"F":0.0,"deaths":0})"},
        {"act_nelson_aalen", {1, 2}, {0, 0}, 5, R"({"H":0.0,"S":1.0})"},
        {"act_exponential_mle", {1, 2}, {0, 0}, 5, "at least one death is needed to estimate the hazard"},
        // Everyone dies by t: the product-limit estimate reaches 0, exp(-H) never does.
        {"act_kaplan_meier", {1, 2}, {1, 1}, 2, R"({"S":0.0,"F":1.0,"deaths":2})"},
        {"act_nelson_aalen", {1, 2}, {1, 1}, 2, R"({"H":1.5,"S":0.223130160148})"},
        // A death exactly at t counts.
        {"act_kaplan_meier", {1, 2}, {1, 1}, 1, R"({"S":0.5,"F":0.5,"deaths":1})"},
        {"act_kaplan_meier", {1, 2}, {1, 1}, 0.999, R"({"S":1.0,"F":0.0,"deaths":0})"},
        // Censored at the death time: still at risk, so not 0.
        {"act_kaplan_meier", {2, 2}, {1, 0}, 2, R"({"S":0.5,"F":0.5,"deaths":1})"},
    };
    for (const auto& c : cases) {
        // A key repeats over many rows, so t is added to help tell them apart.
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.t));
        EXPECT_EQ(answer(c.what, data(c.times, c.events, c.t)), c.expected);
    }
}

TEST(SurvivalEstimators, ALargeDataSetStopsCleanlyAtTheWorkLimit) {
    // 500 distinct death times: 500 passes over 500 observations.
    std::vector<double> times, events;
    for (int k = 1; k <= 500; ++k) {
        times.push_back(k * 0.5);
        // Every third observation is censored, 166 of the 500, which leaves 334 death times.
        events.push_back(k % 3 == 0 ? 0 : 1);
    }
    for (const char* key : {"act_kaplan_meier", "act_nelson_aalen"}) {
        SCOPED_TRACE(key);
        // The last time is 250, so with t = 1000 the whole data set counts.
        qo::ArgMap args = data(times, events, 1000);
        // The same data must first be answered without the limit, so that the failure below can
        // come only from the budget.
        EXPECT_NE(answer(key, args).find("\"S\":"), std::string::npos);

        const act::Procedure* p = act::field_procedures().find(key);
        ASSERT_NE(p, nullptr);
        std::vector<qo::ScriptValue> values;
        // The body takes its values by position, so they are put in the order of inputs(), not of
        // the map.
        for (std::string_view symbol : p->inputs()) values.push_back(qo::arg_to_value(args.at(std::string(symbol))));
        // The budget is a reading of the running step counter, not an allowance, so the current
        // count has to be added.
        qo::set_step_budget(qo::read_step_counter() + 10000);
        // The body is called directly because its error shows the kind and message. The dispatcher
        // then runs under the same budget and must give no value either.
        qo::Result<qo::ScriptValue> limited = p->body(values);
        act::NativeResult through_dispatch = act::dispatch_native(key, args);
        // Lifted before the assertions, since a failing ASSERT leaves the test at once and would
        // carry the limit into later tests.
        qo::set_step_budget(std::numeric_limits<std::uint64_t>::max());
        EXPECT_TRUE(qo::take_budget_exceeded());
        ASSERT_FALSE(limited.has_value());
        EXPECT_EQ(limited.error().kind, qo::ErrorKind::Unsupported);
        EXPECT_EQ(limited.error().message, "work limit");
        EXPECT_FALSE(through_dispatch.has_value());
    }
}

} // namespace
