// The life-table bodies: the two checks every one of them makes first, each refusal in its own
// words and in its order, and the answers at the edges of a table, against values computed with
// 50 digits and reduced to the 12 that a result keeps.
#include "act/life_tables.hpp"
#include "act/procedures.hpp"
#include "qo/json.hpp"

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

Val list(std::vector<double> xs) { return Val(qo::arg_to_value(V(std::move(xs)))); }

// What a routine returned (its repr) or the error it raised.
template <class F> std::string outcome_of(F f) {
    try {
        return qo::value_repr(f().get());
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

std::string value_error(std::string_view sentence) { return "ValueError: " + std::string(sentence); }

TEST(CheckLifeTable, RefusesWithTheFirstFailingCheck) {
    struct Case {
        std::vector<double> lx;
        bool complete;
        std::string result;
    } cases[] = {
        {{1000}, false, value_error(act::kTableTooShort)},
        {{}, true, value_error(act::kTableTooShort)},
        // Every value is looked at before any order.
        {{1000, 1050, -5}, false, value_error(act::kSurvivorsNegative)},
        {{1000, 1050, kNaN}, false, value_error(act::kSurvivorsNegative)},
        {{kInf, 10}, false, value_error(act::kSurvivorsNegative)},
        {{-0.0, 0}, false, value_error(act::kZeroBeforeLast)}, // -0.0 is at least 0
        {{1000, 1050, 900}, false, value_error(act::kSurvivorsIncrease)},
        // At k = 1 the order holds and the zero check fails; at k = 0 of [0, 10] the order fails first.
        {{100, 0, 0}, false, value_error(act::kZeroBeforeLast)},
        {{0, 0}, false, value_error(act::kZeroBeforeLast)},
        {{0, 10}, false, value_error(act::kSurvivorsIncrease)},
        {{100, 50}, true, value_error(act::kTableNotComplete)},
        {{100, 1e-300}, true, value_error(act::kTableNotComplete)},
        {{100, 100, 50}, false, "None"}, // equal neighbours are no increase
        {{100, 0}, false, "None"},
        {{100, 0}, true, "None"},
        {{100, 50}, false, "None"},
        {{5e-324, 5e-324, 0}, true, "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lx) + (c.complete ? " complete" : ""));
        EXPECT_EQ(outcome_of([&] { return act::check_life_table(list(c.lx), c.complete); }), c.result);
    }
}

TEST(LifeTableAge, GivesThePositionOrTheFirstFailingCheck) {
    const std::vector<double> four = {1000, 950, 880, 780};
    const std::vector<double> closed = {1000, 900, 700, 400, 0};
    struct Case {
        const char* name;
        std::vector<double> lx;
        Val x0, x, years;
        std::string result;
    } cases[] = {
        {"an int position", four, 60, 61, act::tuple_of_values({2}), "1"},
        {"the first age", four, 60, 60, act::tuple_of_values({}), "0"},
        {"the last age listed", four, 60, 63, act::tuple_of_values({}), "3"},
        {"a float start", four, 60.0, 61, act::tuple_of_values({}),
         value_error("the starting age x0 must be a whole number of at least 0")},
        {"a negative start before a bad age", four, -1, 5.0, act::tuple_of_values({}),
         value_error("the starting age x0 must be a whole number of at least 0")},
        {"a bool age", four, 60, true, act::tuple_of_values({}),
         value_error("the age x must be a whole number of at least 0")},
        {"an age below x0", four, 60, 59, act::tuple_of_values({}), value_error(act::kAgeOutsideTable)},
        {"an age past the table", four, 60, 64, act::tuple_of_values({}), value_error(act::kAgeOutsideTable)},
        {"nobody alive at the last age", closed, 95, 99, act::tuple_of_values({}), value_error(act::kNobodyAlive)},
        {"one year before it", closed, 95, 98, act::tuple_of_values({}), "3"},
        {"a float count of years", four, 60, 61, act::tuple_of_values({1, 1.0}),
         value_error("every number of years must be a whole number of at least 0")},
        {"a negative count of years", four, 60, 60, act::tuple_of_values({-1}),
         value_error("every number of years must be a whole number of at least 0")},
        {"t reaching past the end", four, 60, 61, act::tuple_of_values({3}), value_error(act::kPastTheTable)},
        // The bound is on the sum of the counts.
        {"u and t to the last age", {5, 4, 3, 2, 1}, 0, 0, act::tuple_of_values({2, 2}), "0"},
        {"u and t one year further",
         {5, 4, 3, 2, 1},
         0,
         0,
         act::tuple_of_values({2, 3}),
         value_error(act::kPastTheTable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome_of([&] { return act::life_table_age(list(c.lx), c.x0, c.x, c.years); }), c.result);
    }
}

// The body's answer as compact JSON, or its refusal's sentence.
std::string answer(const char* key, const qo::ArgMap& args) {
    act::NativeResult r = act::dispatch_native(key, args);
    if (!r) return r.error().message ? "refused: " + *r.error().message : "no result";
    if (!(r->residual <= 1e-9)) return "failed its check";
    qo::json::Object o;
    for (const auto& [k, v] : r->entries) o.emplace_back(k, v);
    return qo::json::write(qo::json::Value(std::move(o)));
}

struct Case {
    const char* key;
    qo::ArgMap args;
    std::string result; // the outputs as JSON, or "refused: " and the sentence
};

std::string refused(std::string_view sentence) { return "refused: " + std::string(sentence); }

TEST(LifeTables, AnswerAtTheEdgesOfTheirTables) {
    const Case cases[] = {
        {"act_life_table_functions",
         {{"lx", V({1000, 950, 880, 780})}},
         R"({"dx":[50.0,70.0,100.0],"qx":[0.05,0.0736842105263,0.113636363636],"px":[0.95,0.926315789474,0.886363636364]})"},
        {"act_life_table_functions",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}},
         R"({"dx":[500.0,600.0,700.0,900.0],"qx":[0.005,0.00603015075377,0.00707785642063,0.0091649694501],)"
         R"("px":[0.995,0.993969849246,0.992922143579,0.99083503055]})"},
        {"act_life_table_functions", {{"lx", V({100, 0})}}, R"({"dx":[100.0],"qx":[1.0],"px":[0.0]})"},
        {"act_life_table_functions", {{"lx", V({100, 100})}}, R"({"dx":[0.0],"qx":[0.0],"px":[1.0]})"},
        // Probabilities within 1e-12 of 0 and 1, each taken directly, not as a complement.
        {"act_life_table_functions",
         {{"lx", V({1e12, 999999999999, 3})}},
         R"({"dx":[1.0,999999999996.0],"qx":[1e-12,0.999999999997],"px":[0.999999999999,3e-12]})"},
        {"act_life_table_functions",
         {{"lx", V({10.5, 3.25, 0.125, 0})}},
         R"({"dx":[7.25,3.125,0.125],"qx":[0.690476190476,0.961538461538,1.0],"px":[0.309523809524,0.0384615384615,0.0]})"},

        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"t", I(2)}},
         R"({"tpx":0.821052631579,"tqx":0.178947368421,"deaths":170.0})"},
        {"act_survival_probability",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}, {"x0", I(40)}, {"x", I(40)}, {"t", I(4)}},
         R"({"tpx":0.973,"tqx":0.027,"deaths":2700.0})"},
        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(63)}, {"t", I(0)}},
         R"({"tpx":1.0,"tqx":0.0,"deaths":0.0})"},
        // To a closing 0 at the last age; and a death probability of 1e-12 kept whole.
        {"act_survival_probability",
         {{"lx", V({1000, 950, 0})}, {"x0", I(60)}, {"x", I(60)}, {"t", I(2)}},
         R"({"tpx":0.0,"tqx":1.0,"deaths":1000.0})"},
        {"act_survival_probability",
         {{"lx", V({1e12, 999999999999})}, {"x0", I(0)}, {"x", I(0)}, {"t", I(1)}},
         R"({"tpx":0.999999999999,"tqx":1e-12,"deaths":1.0})"},

        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(2)}, {"t", I(2)}},
         R"({"prob":0.23,"upx":0.88})"},
        {"act_deferred_death_probability",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}, {"x0", I(40)}, {"x", I(41)}, {"u", I(1)}, {"t", I(1)}},
         R"({"prob":0.0070351758794,"upx":0.993969849246})"},
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(0)}, {"t", I(2)}},
         R"({"prob":0.12,"upx":1.0})"},
        {"act_deferred_death_probability",
         {{"lx", V({1e12, 999999999999, 999999999998})}, {"x0", I(0)}, {"x", I(0)}, {"u", I(1)}, {"t", I(1)}},
         R"({"prob":1e-12,"upx":0.999999999999})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.result);
        EXPECT_EQ(answer(c.key, c.args), c.result);
    }
}

TEST(LifeTables, RefuseInTheirOwnWordsInCheckOrder) {
    const Case cases[] = {
        {"act_life_table_functions", {{"lx", V({1000})}}, refused(act::kTableTooShort)},
        {"act_life_table_functions", {{"lx", V({1000, 1050, 900})}}, refused(act::kSurvivorsIncrease)},
        {"act_life_table_functions", {{"lx", V({1000, 1050, -5})}}, refused(act::kSurvivorsNegative)},
        {"act_life_table_functions", {{"lx", V({100, 0, 0})}}, refused(act::kZeroBeforeLast)},

        {"act_survival_probability",
         {{"lx", V({1000, 1050})}, {"x0", I(-1)}, {"x", I(61)}, {"t", I(9)}},
         refused(act::kSurvivorsIncrease)},
        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"t", I(3)}},
         refused(act::kPastTheTable)},
        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(64)}, {"t", I(0)}},
         refused(act::kAgeOutsideTable)},
        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 0})}, {"x0", I(60)}, {"x", I(63)}, {"t", I(0)}},
         refused(act::kNobodyAlive)},
        {"act_survival_probability",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"t", I(-1)}},
         refused("every number of years must be a whole number of at least 0")},

        // The interval check comes last: a deferment past the table is reported first.
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(2)}, {"t", I(0)}},
         refused("the death interval t must be at least one year")},
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(5)}, {"t", I(0)}},
         refused(act::kPastTheTable)},
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(3)}, {"t", I(2)}},
         refused(act::kPastTheTable)},
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", 60.0}, {"u", I(2)}, {"t", I(0)}},
         refused("the age x must be a whole number of at least 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(answer(c.key, c.args), c.result);
    }
}

// The work of one run of each documented template: every +, -, *, /, < and <= of the checks, the
// formulas and the cleaning counts one step, so a step written twice or left out shows here.
TEST(LifeTables, TemplatesCostTheStepsOfTheirFormulas) {
    struct Work {
        const char* key;
        qo::ArgMap args;
        std::uint64_t steps;
    } cases[] = {
        // The table check 1 + 4 + 1 + 3 x 3, the columns 1 + 3 x 5, nine floats cleaned.
        {"act_life_table_functions", {{"lx", V({1000, 950, 880, 780})}}, 40},
        {"act_life_table_functions", {{"lx", V({100000, 99500, 98900, 98200, 97300})}}, 52},
        // The table 15, the age 10 (a whole-number check is one comparison), the formulas 7, three floats.
        {"act_survival_probability", {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"t", I(2)}}, 35},
        {"act_deferred_death_probability",
         {{"lx", V({1000, 950, 880, 780, 650})}, {"x0", I(60)}, {"x", I(60)}, {"u", I(2)}, {"t", I(2)}},
         41},
    };
    for (const Work& c : cases) {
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
    }
}

} // namespace
