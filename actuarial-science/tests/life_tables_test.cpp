// The life-table bodies: the two checks every one of them makes first, each refusal in its own
// words and in its order, and the answers at the edges of a table, against values computed with
// 50 digits and reduced to the 12 that a result keeps.
#include "act/life_tables.hpp"
#include "act/procedures.hpp"
#include "procedure_test.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using act::Val;

using testwork::I;
using testwork::kInf;
using testwork::kNaN;
using testwork::V;

Val list(std::vector<double> xs) { return Val(qo::arg_to_value(V(std::move(xs)))); }

// What a routine returned (its repr) or the error it raised.
template <class F> std::string outcome_of(F f) {
    // f is called inside the try, so whatever its lambda builds for the call is covered too. Only
    // a script error becomes text; an exception of another type passes through and GoogleTest
    // reports the test as failed. The two kinds of text cannot be confused in the tables: a result
    // reads None or 1, an error starts with its class, as in ValueError.
    try {
        return qo::value_repr(f().get());
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

// 1000, 999, ..., 871: the most ages a table may list.
std::vector<double> long_table() {
    std::vector<double> lx;
    // The last k is 129, so the table runs from position 0 to 129 and a start at position 0 can
    // look at most 129 years ahead. Over that whole span the survival probability is 871 / 1000 =
    // 0.871, which is the figure the endowment cases on this table discount.
    for (int k = 0; k < 130; ++k) lx.push_back(1000 - k);
    return lx;
}

std::string value_error(std::string_view sentence) { return "ValueError: " + std::string(sentence); }

// The order of the checks is part of what is fixed here: the length first, then the range of the
// values, then neighbour against neighbour. Infinity and NaN fall under the same sentence as a
// negative count. In [0, 0] nothing rises, so the order passes, and the first 0 is refused because
// it stands before the last entry; [100, 0] passes since its only 0 is the last.
TEST(CheckLifeTable, RefusesWithTheFirstFailingCheck) {
    struct Case {
        std::vector<double> lx;
        // True asks in addition that the table end in exactly 0. There is no tolerance: [100,
        // 1e-300] is refused as not complete, and [100, 50] passes only when this is false.
        // Likewise 5e-324, the smallest positive double, still counts as survivors.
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
        // [100, 0] and [100, 50] each appear with both settings of the flag, so the list alone
        // would not tell which case failed.
        SCOPED_TRACE(testing::PrintToString(c.lx) + (c.complete ? " complete" : ""));
        EXPECT_EQ(outcome_of([&] { return act::check_life_table(list(c.lx), c.complete); }), c.result);
    }
}

// The routine turns an age into a position, x - x0, so 61 in a table from 60 gives 1. Its checks
// run from the kind of x0 to the kind of x and on to the table's range, and only an int counts as
// whole: 60.0 and true are refused although both equal whole numbers. A start of -1 together with
// an age of 5.0 is refused for the start.
TEST(LifeTableAge, GivesThePositionOrTheFirstFailingCheck) {
    const std::vector<double> four = {1000, 950, 880, 780};
    // Starting at 95, the closing 0 belongs to age 99. That age is inside the table but has no
    // survivors to divide by, so it gets a refusal of its own, while 98 with its 400 survivors is
    // accepted as position 3.
    const std::vector<double> closed = {1000, 900, 700, 400, 0};
    struct Case {
        const char* name;
        std::vector<double> lx;
        // years holds the spans to be looked ahead from x, and is empty when only the position
        // matters. The counts are added to the position: 0 + 2 + 2 = 4 is the last of five entries
        // and is accepted, 0 + 2 + 3 = 5 is not. The answer is the position of x itself, not of
        // the age reached, hence 0 in the accepted case.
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
    // An error can come without a message; that gives a text no expected result uses, so such a
    // case fails its comparison instead of reading an empty message.
    if (!r) return r.error().message ? "refused: " + *r.error().message : "no result";
    // Written as a negated <= so that a NaN residual counts as a failure: NaN <= 1e-9 is false,
    // and the plain test residual > 1e-9 would let it through.
    if (!(r->residual <= 1e-9)) return "failed its check";
    qo::json::Object o;
    // The entries are copied in the order the body returned them. The expected strings are
    // compared as text, so they fix the names and the order of the outputs, and also the way a
    // number is written, such as 50.0 and not 50.
    for (const auto& [k, v] : r->entries) o.emplace_back(k, v);
    return qo::json::write(qo::json::Value(std::move(o)));
}

struct Case {
    const char* key;
    qo::ArgMap args;
    std::string result; // the outputs as JSON, or "refused: " and the sentence
};

std::string refused(std::string_view sentence) { return "refused: " + std::string(sentence); }

// The outputs are ratios and sums of survivors. With 1000, 950, 880, 780 from age 60, two years
// from 61 give 780 / 950 = 0.821052631579 alive and 950 - 780 = 170 deaths. With 1000, 950, 880,
// 780, 650 a death in the third or fourth year has probability (880 - 650) / 1000 = 0.23, after
// surviving two years with 880 / 1000 = 0.88.
TEST(LifeTables, AnswerAtTheEdgesOfTheirTables) {
    // For 1000, 900, 700, 400, 0 the curtate expectation is (900 + 700 + 400 + 0) / 1000 = 2.0 and
    // the complete one adds half a year. Over a term of two years the curtate value is (900 + 700)
    // / 1000 = 1.6, and the half year is weighted with the 0.3 who die in the term: 1.6 + 0.5 x (1
    // - 0.7) = 1.75. A term to the closing 0 has weight 1, which is why it meets the whole-life
    // figures.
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

        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}},
         R"({"e_curtate":2.0,"e_complete":2.5})"},
        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(97)}},
         R"({"e_curtate":0.571428571429,"e_complete":1.07142857143})"},
        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(98)}},
         R"({"e_curtate":0.0,"e_complete":0.5})"},
        {"act_life_expectancy",
         {{"lx", V({100, 0})}, {"x0", I(0)}, {"x", I(0)}},
         R"({"e_curtate":0.0,"e_complete":0.5})"},
        {"act_life_expectancy",
         {{"lx", V({10.5, 3.25, 0.125, 0})}, {"x0", I(7)}, {"x", I(7)}},
         R"({"e_curtate":0.321428571429,"e_complete":0.821428571429})"},

        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"n", I(2)}},
         R"({"e_curtate":1.6,"e_complete":1.75})"},
        {"act_temporary_expectation",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}, {"x0", I(40)}, {"x", I(40)}, {"n", I(4)}},
         R"({"e_curtate":3.939,"e_complete":3.9525})"},
        // A term to the closing 0 gives the whole-life values; a table need not close.
        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"n", I(4)}},
         R"({"e_curtate":2.0,"e_complete":2.5})"},
        {"act_temporary_expectation",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(62)}, {"n", I(1)}},
         R"({"e_curtate":0.886363636364,"e_complete":0.943181818182})"},

        {"act_pure_endowment",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}, {"x0", I(40)}, {"x", I(40)}, {"n", I(4)}, {"i", 0.05}},
         R"({"nEx":0.800489507973,"accumulation":1.24923561151})"},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"n", I(2)}, {"i", 0.06}},
         R"({"nEx":0.73073391917,"accumulation":1.36848717949})"},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 0})}, {"x0", I(60)}, {"x", I(62)}, {"n", I(0)}, {"i", 0.999}},
         R"({"nEx":1.0,"accumulation":1.0})"},
        // The longest table at both ends of the rate.
        {"act_pure_endowment",
         {{"lx", V(long_table())}, {"x0", I(0)}, {"x", I(0)}, {"n", I(129)}, {"i", 1e-12}},
         R"({"nEx":0.870999999888,"accumulation":1.14810562587})"},
        {"act_pure_endowment",
         {{"lx", V(long_table())}, {"x0", I(0)}, {"x", I(0)}, {"n", I(129)}, {"i", 0.999}},
         R"({"nEx":1.36511020656e-39,"accumulation":7.32541589094e+38})"},

        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"i", 0.05}},
         R"({"D_x":9.7054703765,"N_x":27.5402284876,"C_x":0.924330512048,"M_x":8.39403092471,)"
         R"("A_x":0.864876260406,"a_due_x":2.83759853148})"},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(96)}, {"i", 0.06}},
         R"({"D_x":3.34872468872,"N_x":7.1304615608,"C_x":0.70203871881,"M_x":2.94511365698,)"
         R"("A_x":0.879473211667,"a_due_x":2.12930659388})"},
        // Fifty years younger: the columns grow by v^-50, the insurance and the annuity stay.
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(45)}, {"x", I(45)}, {"i", 0.05}},
         R"({"D_x":111.296508916,"N_x":315.814810259,"C_x":10.5996675158,"M_x":96.2577084276,)"
         R"("A_x":0.864876260406,"a_due_x":2.83759853148})"},
        // The last age with survivors: A_x = v and the annuity is 1.
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(98)}, {"i", 0.05}},
         R"({"D_x":3.35358008906,"N_x":3.35358008906,"C_x":3.19388579911,"M_x":3.19388579911,)"
         R"("A_x":0.952380952381,"a_due_x":1.0})"},
        {"act_commutation_functions",
         {{"lx", V({250, 0})}, {"x0", I(0)}, {"x", I(0)}, {"i", 0.05}},
         R"({"D_x":250.0,"N_x":250.0,"C_x":238.095238095,"M_x":238.095238095,"A_x":0.952380952381,"a_due_x":1.0})"},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"i", 1e-12}},
         R"({"D_x":999.999999905,"N_x":2999.99999971,"C_x":99.9999999904,"M_x":999.999999902,)"
         R"("A_x":0.999999999997,"a_due_x":3.0})"},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"i", 0.999}},
         R"({"D_x":2.64718661835e-26,"N_x":4.43529584372e-26,"C_x":1.32425543689e-27,"M_x":4.30648075142e-27,)"
         R"("A_x":0.162681418891,"a_due_x":1.67547531896})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.result);
        EXPECT_EQ(answer(c.key, c.args), c.result);
    }
}

// Several cases carry more than one fault, and the expected sentence shows which check comes
// first. The commutation cases mend one fault at a time: a table ending in 1 with a rate of 0.0 is
// refused as not complete, a closed table with the same rate and a start of 96 above the age 95 is
// refused for the rate, and with a rate of 0.05 it is refused for the age. Moving a check in a
// body changes the sentence and fails a case here.
TEST(LifeTables, RefuseInTheirOwnWordsInCheckOrder) {
    // The rate is refused at both ends, 0.0 and 1.0, and for NaN, while 1e-12 and 0.999 are
    // answered in the test above. In the last endowment case age 61 and two years lead to position
    // 1 + 2 = 3, inside the table but holding 0. With nobody left, nEx would be 0 and the
    // accumulation 1 / nEx would have no value, so this has a sentence of its own.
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

        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700})}, {"x0", I(95)}, {"x", I(95)}},
         refused(act::kTableNotComplete)},
        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(99)}},
         refused(act::kNobodyAlive)},
        {"act_life_expectancy",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(96)}, {"x", I(95)}},
         refused(act::kAgeOutsideTable)},

        // The term is checked after the table and before every age.
        {"act_temporary_expectation",
         {{"lx", V({1000, 1050})}, {"x0", I(95)}, {"x", I(95)}, {"n", I(0)}},
         refused(act::kSurvivorsIncrease)},
        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(10)}, {"n", I(0)}},
         refused("the term n must be at least one year")},
        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(96)}, {"n", I(4)}},
         refused(act::kPastTheTable)},
        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"n", 2.0}},
         refused("every number of years must be a whole number of at least 0")},

        // The table, then the rate, then the ages, then the survivors at x + n.
        {"act_pure_endowment",
         {{"lx", V({1000, -1})}, {"x0", I(60)}, {"x", I(99)}, {"n", I(0)}, {"i", 0.0}},
         refused(act::kSurvivorsNegative)},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(99)}, {"n", I(0)}, {"i", 1.0}},
         refused(act::kInterestRateMessage)},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"n", I(2)}, {"i", 5.0}},
         refused(act::kInterestRateMessage)},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"n", I(2)}, {"i", kNaN}},
         refused(act::kInterestRateMessage)},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 780})}, {"x0", I(60)}, {"x", I(61)}, {"n", I(3)}, {"i", 0.05}},
         refused(act::kPastTheTable)},
        {"act_pure_endowment",
         {{"lx", V({1000, 950, 880, 0})}, {"x0", I(60)}, {"x", I(61)}, {"n", I(2)}, {"i", 0.05}},
         refused("nobody survives to age x+n in the table")},

        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 1})}, {"x0", I(95)}, {"x", I(95)}, {"i", 0.0}},
         refused(act::kTableNotComplete)},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(96)}, {"x", I(95)}, {"i", 0.0}},
         refused(act::kInterestRateMessage)},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(96)}, {"x", I(95)}, {"i", 0.05}},
         refused(act::kAgeOutsideTable)},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(99)}, {"i", 0.05}},
         refused(act::kNobodyAlive)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(answer(c.key, c.args), c.result);
    }
}

// r must hold a result, as -> on an empty one is undefined; the callers assert that first. A
// symbol that is not there records a failure without stopping, because the fatal macros work only
// in functions returning void, and the NaN handed back then fails the caller's comparison too.
double output(const act::NativeResult& r, std::string_view symbol) {
    for (const auto& [k, v] : r->entries)
        if (k == symbol) return v.as_double();
    ADD_FAILURE() << "no output " << symbol;
    return kNaN;
}

// Nothing in the bodies enforces A_x = 1 - d a_due_x or nEx = 1 / accumulation: both follow
// from the formulas, so a term in the wrong place shows here for tables no case above lists.
TEST(LifeTables, InsuranceAndAnnuityAgreeAtEveryAgeAndRate) {
    const std::vector<double> tables[] = {{1000, 900, 700, 400, 0}, {5, 5, 5, 0}, long_table()};
    for (std::vector<double> lx : tables) {
        // The commutation body takes only a table that ends in 0, and long_table ends in 871. The
        // loop variable is a copy, so the const array stays as it was; the other two tables
        // already end in 0.
        lx.back() = 0;
        // The ages step by 7 and stop before the age of the closing 0, where nobody is alive. The
        // two short tables are therefore tried at age 20 only; the one of 130 ages runs from 20 to
        // 146, the last step below 149, which makes 19 ages for each rate.
        for (double i : {1e-12, 0.05, 0.999})
            for (std::int64_t x = 20; x < 20 + static_cast<std::int64_t>(lx.size()) - 1; x += 7) {
                SCOPED_TRACE(testing::Message() << lx.size() << " ages, i = " << i << ", x = " << x);
                act::NativeResult c = act::dispatch_native("act_commutation_functions",
                                                           {{"lx", V(lx)}, {"x0", I(20)}, {"x", I(x)}, {"i", i}});
                ASSERT_TRUE(c.has_value());
                // i / (1 + i) is d, the discount rate. Rounding to 12 significant digits changes a
                // value by a relative 5e-12 at most, and A_x and d a_due_x are both at most 1
                // here, so their rounding errors add up to no more than 1e-11, half of what is
                // allowed.
                EXPECT_NEAR(output(c, "A_x") + i / (1 + i) * output(c, "a_due_x"), 1.0, 2e-11);
                // To the last age with survivors; each of the two keeps 12 digits.
                const std::int64_t n = static_cast<std::int64_t>(lx.size()) - 2 - (x - 20);
                // n depends on the length of the table: with five ages at x = 20 it is 5 - 2 - 0 =
                // 3, which leads to the 400 survivors. One year more would reach the closing 0,
                // and the body refuses an endowment that nobody survives to collect.
                act::NativeResult e = act::dispatch_native(
                    "act_pure_endowment", {{"lx", V(lx)}, {"x0", I(20)}, {"x", I(x)}, {"n", I(n)}, {"i", i}});
                ASSERT_TRUE(e.has_value());
                EXPECT_NEAR(output(e, "nEx") * output(e, "accumulation"), 1.0, 1e-11);
            }
    }
}

// The work of one run of each documented template: every +, -, *, /, < and <= of the checks, the
// formulas and the cleaning counts one step, so a step written twice or left out shows here.
TEST(LifeTables, TemplatesCostTheStepsOfTheirFormulas) {
    struct Work {
        const char* key;
        qo::ArgMap args;
        // An exact count, not a limit. Five ages in place of four cost 12 more steps in the table
        // functions: one in the range check, three for the new pair of neighbours, five in the
        // columns and three for the new floats to clean, so 40 becomes 52.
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
        {"act_life_expectancy", {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}}, 36},
        {"act_temporary_expectation",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"n", I(2)}},
         51},
        {"act_pure_endowment",
         {{"lx", V({100000, 99500, 98900, 98200, 97300})}, {"x0", I(40)}, {"x", I(40)}, {"n", I(4)}, {"i", 0.05}},
         39},
        {"act_commutation_functions",
         {{"lx", V({1000, 900, 700, 400, 0})}, {"x0", I(95)}, {"x", I(95)}, {"i", 0.05}},
         79},
    };
    for (const Work& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(testwork::body_steps(c.key, c.args), c.steps);
    }
}

} // namespace
