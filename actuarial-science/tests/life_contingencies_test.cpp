// The death-probability routines and the insurance, annuity and premium bodies built on them:
// the worked values, the textbook identities on the worked tables, every refusal in its order,
// and the answers at rates near 0 against values computed in high precision.
#include "act/death_probabilities.hpp"
#include "act/procedures.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using act::Val;
using testanswers::solved;

// NaN compares false with every number, so a test that looks for q below 0 or above 1 would let it
// through. The rows that use it expect a refusal for q, i and a_due, which pins range checks that
// accept only what is proved to lie inside.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is greater than 0, yet the rows expect an infinite S to be refused as no positive
// number, so the amount check has to ask for a finite value as well.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Survival on this table is 1, 0.9, 0.72, 0.36 and 0, so death falls in years one to four with
// probability 0.1, 0.18, 0.36 and 0.36. Its last q of 1 closes it, which lets whole-life and term
// bodies alike take it. The expected literals below were worked on these entries, so a change here
// invalidates them.
const std::vector<double> kFour = {0.1, 0.2, 0.5, 1.0};
const std::vector<double> kSeven = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};
// The last q is 0.022, so this table does not close and serves only the cases with a term n; a
// whole-life body would refuse it. About 0.9253 of the lives outlast the five years, which gives
// the endowment at 6% its nEx of 0.9253 / 1.06^5 = 0.6914.
const std::vector<double> kFive = {0.01, 0.012, 0.015, 0.018, 0.022};

// 99 ages of rising mortality, capped at one half, and a last q of 1.
std::vector<double> hundred_ages() {
    std::vector<double> q;
    // The rate grows by 9% a year from 0.0005 and would pass one half once 1.09^k exceeds 1000.
    // That happens at k = 81: the entry for k = 80 is about 0.493, and those for k = 81 to 98 are
    // held at 0.5. The values expected near a rate of zero were computed on exactly these floats,
    // so the formula cannot be rearranged freely.
    for (int k = 0; k < 99; ++k) q.push_back(std::min(0.5, 0.0005 * std::pow(1.09, k)));
    // The hundredth entry closes the table. Without it the whole-life bodies would refuse the
    // list, and the half-table term used below would no longer be 50 years.
    q.push_back(1.0);
    return q;
}

// The parameter type makes a literal such as I(3) a 64-bit integer before it becomes an argument.
// Counts (n, u, h and m) go through here because a float is no valid count: the check on the term
// refuses even 2.0.
qo::ArgValue I(std::int64_t n) { return n; }
// Naming the vector type lets a row write V({1.0}) for a table of one year and V({}) for an empty
// one.
qo::ArgValue V(std::vector<double> xs) { return xs; }

// Turns a C++ table into the script list that the death-probability routines take. Each entry
// becomes a float, even a whole 0 or 1, and order and length are kept, so an empty vector gives an
// empty list.
Val list(const std::vector<double>& xs) {
    qo::Items items;
    for (double x : xs) items.push_back(qo::make_float(x));
    return Val(qo::new_list(std::move(items)));
}

// The conversion is unwrapped without a check of its own, so this is meant for routines that
// return a number. Lists and refusals go through outcome instead.
double number(const Val& v) { return qo::value_to_float(v.get()).value(); }

// A routine's value, or its error described.
template <class F> std::string outcome(F f) {
    // The call itself must sit inside the try, since a refusal arrives as a thrown
    // qo::ScriptError. Other exception types are not caught here; they leave the test body and are
    // reported as a failure, not compared as text.
    try {
        Val v = f();
        // The text form shows a float to its last digit, so comparing strings is an exact
        // comparison, and it also tells a list, a number and None apart.
        return qo::value_repr(v.get());
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

// Each row gives one table, whether it must close and an optional term, with the text expected
// back. The term rows fix both ends of its range on a table of four entries: 0 is too small, 4 is
// accepted and 5 is too long. A term of 2.0 is refused although its value is whole, so the type
// counts as well as the size. Closing asks for a last q of exactly 1, since 0.999 is not enough.
TEST(DeathProbabilities, CheckRefusesInItsOrder) {
    struct Case {
        const char* name;
        std::vector<double> q;
        // A default Val is None, as the expected text of the accepted rows shows. For n it means
        // that no term was given, so neither the whole-number check nor the length check applies.
        Val closes, n;
        const char* result;
    } cases[] = {
        {"empty", {}, true, Val(), "ValueError: give at least one death probability"},
        {"above 1", {0.1, 1.2, 0.5, 1}, false, Val(), "ValueError: every death probability q must lie between 0 and 1"},
        {"negative", {-0.5}, false, Val(), "ValueError: every death probability q must lie between 0 and 1"},
        {"NaN", {0.1, kNaN, 1}, false, Val(), "ValueError: every death probability q must lie between 0 and 1"},
        {"infinite", {kInf}, false, Val(), "ValueError: every death probability q must lie between 0 and 1"},
        // The range is checked before the table's close.
        {"range before close",
         {1.5, 0.2},
         true,
         Val(),
         "ValueError: every death probability q must lie between 0 and 1"},
        {"open table", {0.1, 0.2, 0.5}, true, Val(), "ValueError: a whole-life table must close: its last q must be 1"},
        {"nearly closed", {0.1, 0.999}, true, Val(), "ValueError: a whole-life table must close: its last q must be 1"},
        {"open table, term form", {0.1, 0.2, 0.5}, false, 3, "None"},
        {"plain form", {0.1, 0.2, 0.5}, false, Val(), "None"},
        {"zeros and ones", {0, 0, 1}, true, Val(), "None"},
        {"negative zero", {-0.0, 1}, true, Val(), "None"},
        {"term 0", kFour, false, 0, "ValueError: the term n must be a whole number of at least 1"},
        {"float term", kFour, false, 2.0, "ValueError: the term n must be a whole number of at least 1"},
        {"term beyond the table", kFour, false, 5,
         "ValueError: the table must cover the whole term (at least n death probabilities)"},
        {"term of the whole table", kFour, false, 4, "None"},
        // Both forms at once: the close first, then the term.
        {"closing and a term", {0.1, 0.2}, true, 3, "ValueError: a whole-life table must close: its last q must be 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation does not stop the loop, so one failing row still lets the later ones
        // run, and the trace above tells which row it was.
        EXPECT_EQ(outcome([&] {
                      act::check_q_vector(list(c.q), c.closes, c.n);
                      // The check has no result to compare, so an accepted table is reported
                      // through an empty Val, which reads as "None". A refusal throws before this
                      // line and gives its message instead.
                      return Val();
                  }),
                  c.result);
    }
}

// The result has one entry more than the table: it starts at 1.0 for the present age and
// multiplies by 1 - q for each year. The text is compared exactly, so 0.7200000000000001 and
// 0.36000000000000004 also fix the order of the float operations; a version that is equal on paper
// but rounds differently fails here.
TEST(DeathProbabilities, SurvivalIsTheRunningProduct) {
    EXPECT_EQ(outcome([] { return act::survival_from_q(list(kFour)); }),
              "[1.0, 0.9, 0.7200000000000001, 0.36000000000000004, 0.0]");
    // With no years to multiply, the starting 1.0 is all that remains. This routine does not
    // refuse an empty table, whereas check_q_vector does.
    EXPECT_EQ(outcome([] { return act::survival_from_q(list({})); }), "[1.0]");
}

// On kFour at 5% the insurance is 0.1v + 0.18v^2 + 0.36v^3 + 0.36v^4 = 0.0952 + 0.1633 + 0.3110 +
// 0.2962 = 0.8657, and the three-year term drops the last part. The annuity-due is 1 + 0.9v +
// 0.72v^2 + 0.36v^3 = 2.8212. The annuity-immediate is the same for three and four years because
// nobody survives to the fourth payment. A term of 0 or less is an empty sum, while the endowment
// over 0 years is a sure payment of 1 now.
TEST(DeathProbabilities, WorkedValuesAndTerms) {
    const Val v = 1.0 / 1.05;
    struct Case {
        const char* name;
        // The routines run while the array is being filled, so an exception from one of them ends
        // the test before the loop can name a row.
        Val value;
        double expected; // to 12 significant digits
    } cases[] = {
        {"A_x", act::insurance_from_q(list(kFour), v, 4), 0.865657827757},
        {"annuity-due", act::annuity_due_from_q(list(kFour), v, 4), 2.8211856171},
        {"3-year term insurance", act::insurance_from_q(list(kFour), v, 3), 0.569484936832},
        {"3-year annuity-due", act::annuity_due_from_q(list(kFour), v, 3), 2.51020408163},
        {"3-year pure endowment", act::pure_endowment_from_q(list(kFour), v, 3), 0.310981535471},
        {"annuity-immediate", act::annuity_immediate_from_q(list(kFour), v, 4), 1.8211856171},
        {"3-year annuity-immediate", act::annuity_immediate_from_q(list(kFour), v, 3), 1.8211856171},
        {"no years of annuity-immediate", act::annuity_immediate_from_q(list(kFour), v, 0), 0.0},
        {"no years of insurance", act::insurance_from_q(list(kFour), v, 0), 0.0},
        {"no years of annuity", act::annuity_due_from_q(list(kFour), v, -2), 0.0},
        {"no years of endowment", act::pure_endowment_from_q(list(kFour), v, 0), 1.0},
        {"endowment past a closed table", act::pure_endowment_from_q(list(kFour), v, 4), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The literals are rounded to twelve significant digits, so the tolerance grows with the
        // value: 2.82 is allowed about 1.4e-11. The floor of 1 keeps it at 5e-12 for small values,
        // and without it the rows that expect 0.0 would have no tolerance at all.
        EXPECT_NEAR(number(c.value), c.expected, 5e-12 * std::max(1.0, c.expected));
    }
}

// The routines do not repeat the sentences of check_q_vector. The same float term of 2.0 that the
// check refuses with a ValueError is a TypeError here, and a term past the end of the table is a
// bare IndexError. A body that wants the worded refusal therefore has to run the check before it
// calls a routine.
TEST(DeathProbabilities, ATermThatIsNoCountIsRefused) {
    const Val v = 1.0 / 1.05;
    EXPECT_EQ(outcome([&] { return act::insurance_from_q(list(kFour), v, 2.0); }), "TypeError: an integer is required");
    // 2^70 is a whole number but lies above the largest signed 64-bit value, 2^63 - 1. It has to
    // be reported, since cutting it down to 64 bits would turn it into another term.
    EXPECT_EQ(
        outcome([&] { return act::annuity_due_from_q(list(kFour), v, Val(qo::bigint_to_value(mpz_class(1) << 70))); }),
        "Unsupported: an integer beyond 64 bits");
    // A term beyond the table is the caller's fault, never a value.
    EXPECT_EQ(outcome([&] { return act::insurance_from_q(list(kFour), v, 5); }), "IndexError");
}

// A_x + d ä_x = 1 on a closing table, the endowment is its term insurance plus its pure
// endowment, and the annuity-immediate is the annuity-due less its first payment plus the last,
// on every worked table and rate.
TEST(DeathProbabilities, TextbookIdentitiesHoldOnTheWorkedTables) {
    // Each table ends with a q of 1, which the first identity needs. Their lengths of 4, 7, 100
    // and 1 differ, so the length alone is enough to name the case in a failure trace.
    struct Case {
        std::vector<double> q;
        double i;
    } cases[] = {{kFour, 0.05}, {kSeven, 0.04}, {hundred_ages(), 0.03}, {{1.0}, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q.size());
        const Val q = list(c.q);
        const Val v = 1.0 / (1.0 + c.i);
        // This is the discount on 1 over a year, equal to 1 - v. At 5% it is 0.047619, and on
        // kFour the identity reads 0.865658 + 0.047619 * 2.821186 = 1.
        const double d = c.i / (1.0 + c.i);
        const std::int64_t m = static_cast<std::int64_t>(c.q.size());
        // The sum reaches 1 only because every life has died by the end of the table. On an open
        // table it would fall short by the pure endowment, which is why the same identity inside
        // the loop adds that part.
        EXPECT_NEAR(number(act::insurance_from_q(q, v, m)) + d * number(act::annuity_due_from_q(q, v, m)), 1.0, 1e-14);
        // Running n up to the full length includes the closing year, where survival is 0. There
        // the pure endowment vanishes and the endowment insurance becomes the whole-life
        // insurance.
        for (std::int64_t n = 1; n <= m; ++n) {
            const double term = number(act::insurance_from_q(q, v, n));
            const double pure = number(act::pure_endowment_from_q(q, v, n));
            // The endowment body is solved through its public key with S = 1 and compared with the
            // sum of the two routines, which ties the body to its parts. The map is not const
            // because e["A"] uses operator[]; a missing output would read as 0 and fail the
            // comparison.
            std::map<std::string, double> e =
                solved("act_endowment_insurance", {{"q", V(c.q)}, {"i", c.i}, {"n", I(n)}, {"S", 1.0}});
            EXPECT_NEAR(e["A"], term + pure, 1e-12);
            // The endowment's annuity-due: A_(x:n) + d ä_(x:n) = 1 on any table.
            EXPECT_NEAR(term + pure + d * number(act::annuity_due_from_q(q, v, n)), 1.0, 1e-14);
            // a_(x:n) = ä_(x:n) - 1 + nE_x.
            EXPECT_NEAR(number(act::annuity_immediate_from_q(q, v, n)),
                        number(act::annuity_due_from_q(q, v, n)) - 1.0 + pure, 1e-13);
        }
    }
}

// Two tests share this type and read its values differently. The worked examples compare the
// complete map, so each output must be listed there. The test of probabilities near their edges
// looks up only the symbols a row names, so its endowment row can leave out A1 and nEx.
struct Worked {
    const char* key;
    qo::ArgMap args;
    std::map<std::string, double> values; // every output, as documented
};

TEST(LifeContingencies, WorkedExamplesGiveTheirDocumentedValues) {
    // A net premium is the insurance value divided by the annuity-due over the paying years: 1000
    // * 0.569485 / 2.510204 = 226.87 for the three-year term. For the loss at issue with S = 1000
    // and P = 450, death in year one loses 952.38 - 450 = 502.38 and in year two 907.03 - 878.57 =
    // 28.46, while year three already gains, so prob_loss is 0.1 + 0.18 = 0.28. Woolhouse with m =
    // 12 takes off 11/24 for a_m2, and 143/1728 * (ln 1.05 + mu) more for a_m3.
    const Worked cases[] = {
        {"act_whole_life_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 1000.0}},
         {{"A", 0.865657827757}, {"A2", 0.751089106428}, {"EPV", 865.657827757}, {"sd", 41.5407230434}}},
        {"act_whole_life_insurance",
         {{"q", V(kSeven)}, {"i", 0.04}, {"S", 100000.0}},
         {{"A", 0.795948501069}, {"A2", 0.635963049602}, {"EPV", 79594.8501069}, {"sd", 4928.52234244}}},
        {"act_whole_life_insurance",
         {{"q", V({1.0})}, {"i", 0.05}, {"S", 1000.0}},
         {{"A", 0.952380952381}, {"A2", 0.907029478458}, {"EPV", 952.380952381}, {"sd", 0.0}}},
        {"act_term_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(2)}, {"S", 1000.0}},
         {{"A1", 0.258503401361}, {"A1_2", 0.238789393308}, {"EPV", 258.503401361}, {"sd", 414.687092629}}},
        {"act_term_insurance",
         {{"q", V(kFive)}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}},
         {{"A1", 0.0616160698981}, {"A1_2", 0.0511563208338}, {"EPV", 3080.8034949}, {"sd", 10881.1512217}}},
        // The whole table on a closing table is the whole-life insurance.
        {"act_term_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}},
         {{"A1", 0.865657827757}, {"A1_2", 0.751089106428}, {"EPV", 865.657827757}, {"sd", 41.5407230434}}},
        {"act_endowment_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(2)}, {"S", 1000.0}},
         {{"A", 0.91156462585},
          {"A1", 0.258503401361},
          {"nEx", 0.65306122449},
          {"A2", 0.831135175158},
          {"EPV", 911.56462585},
          {"sd", 13.6054421769}}},
        {"act_endowment_insurance",
         {{"q", V(kFive)}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}},
         {{"A", 0.753047927856},
          {"A1", 0.0616160698981},
          {"nEx", 0.691431857958},
          {"A2", 0.567834427673},
          {"EPV", 37652.3963928},
          {"sd", 1372.26639574}}},
        {"act_endowment_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}},
         {{"A", 0.865657827757},
          {"A1", 0.865657827757},
          {"nEx", 0.0},
          {"A2", 0.751089106428},
          {"EPV", 865.657827757},
          {"sd", 41.5407230434}}},
        // Certain death and certain survival: one value, no spread at all.
        {"act_endowment_insurance",
         {{"q", V({1.0})}, {"i", 0.05}, {"n", I(1)}, {"S", 1.0}},
         {{"A", 0.952380952381},
          {"A1", 0.952380952381},
          {"nEx", 0.0},
          {"A2", 0.907029478458},
          {"EPV", 0.952380952381},
          {"sd", 0.0}}},
        {"act_endowment_insurance",
         {{"q", V({0.0})}, {"i", 0.05}, {"n", I(1)}, {"S", 1.0}},
         {{"A", 0.952380952381},
          {"A1", 0.0},
          {"nEx", 0.952380952381},
          {"A2", 0.907029478458},
          {"EPV", 0.952380952381},
          {"sd", 0.0}}},
        {"act_deferred_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"u", I(1)}, {"S", 1000.0}},
         {{"uA", 0.770419732519}, {"EPV", 770.419732519}, {"uEx", 0.857142857143}}},
        {"act_deferred_insurance",
         {{"q", V(kSeven)}, {"i", 0.04}, {"u", I(3)}, {"S", 10000.0}},
         {{"uA", 0.707281782248}, {"EPV", 7072.81782248}, {"uEx", 0.802825941625}}},
        {"act_deferred_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"u", I(0)}, {"S", 1000.0}},
         {{"uA", 0.865657827757}, {"EPV", 865.657827757}, {"uEx", 1.0}}},
        {"act_deferred_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"u", I(3)}, {"S", 1000.0}},
         {{"uA", 0.296172890925}, {"EPV", 296.172890925}, {"uEx", 0.310981535471}}},
        {"act_whole_life_annuity",
         {{"q", V(kFour)}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_due", 2.8211856171}, {"a_imm", 1.8211856171}, {"EPV", 2821.1856171}, {"sd", 872.355183912}}},
        {"act_whole_life_annuity",
         {{"q", V(kSeven)}, {"i", 0.04}, {"P", 12000.0}},
         {{"a_due", 5.30533897221}, {"a_imm", 4.30533897221}, {"EPV", 63664.0676665}, {"sd", 15376.9897084}}},
        {"act_whole_life_annuity",
         {{"q", V({1.0})}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_due", 1.0}, {"a_imm", 0.0}, {"EPV", 1000.0}, {"sd", 0.0}}},
        {"act_temporary_annuity",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(3)}, {"P", 1000.0}},
         {{"a_due", 2.51020408163}, {"a_imm", 1.8211856171}, {"EPV", 2510.20408163}}},
        {"act_temporary_annuity",
         {{"q", V(kFive)}, {"i", 0.06}, {"n", I(5)}, {"P", 2000.0}},
         {{"a_due", 4.36281994121}, {"a_imm", 4.05425179916}, {"EPV", 8725.63988241}}},
        {"act_temporary_annuity",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"P", 1000.0}},
         {{"a_due", 2.8211856171}, {"a_imm", 1.8211856171}, {"EPV", 2821.1856171}}},
        {"act_woolhouse_approximation",
         {{"a_due", 14.8166}, {"m", I(12)}, {"i", 0.05}, {"mu", 0.00473}},
         {{"a_m3", 14.3538376253}, {"a_m2", 14.3582666667}}},
        {"act_woolhouse_approximation",
         {{"a_due", 10.0}, {"m", I(4)}, {"i", 0.06}, {"mu", 0.02}},
         {{"a_m3", 9.61888524155}, {"a_m2", 9.625}}},
        // Once a year, both corrections are exactly 0.
        {"act_woolhouse_approximation",
         {{"a_due", 14.8166}, {"m", I(1)}, {"i", 0.05}, {"mu", 4.9}},
         {{"a_m3", 14.8166}, {"a_m2", 14.8166}}},
        {"act_net_premium_term",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}},
         {{"P", 226.867982966}, {"A1", 0.569484936832}, {"a_due", 2.51020408163}}},
        {"act_net_premium_term",
         {{"q", V(kFive)}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}},
         {{"P", 706.149585915}, {"A1", 0.0616160698981}, {"a_due", 4.36281994121}}},
        {"act_net_premium_term",
         {{"q", V({0.0, 0.0, 0.0})}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}},
         {{"P", 0.0}, {"A1", 0.0}, {"a_due", 2.85941043084}}},
        {"act_net_premium_limited_pay",
         {{"q", V(kFour)}, {"i", 0.05}, {"h", I(2)}, {"S", 1000.0}},
         {{"P", 466.123445715}, {"A", 0.865657827757}, {"a_due_h", 1.85714285714}}},
        {"act_net_premium_limited_pay",
         {{"q", V(kSeven)}, {"i", 0.04}, {"h", I(3)}, {"S", 100000.0}},
         {{"P", 28213.2102889}, {"A", 0.795948501069}, {"a_due_h", 2.8211908284}}},
        {"act_net_premium_limited_pay",
         {{"q", V(kFour)}, {"i", 0.05}, {"h", I(4)}, {"S", 1000.0}},
         {{"P", 306.841854896}, {"A", 0.865657827757}, {"a_due_h", 2.8211856171}}},
        {"act_net_premium_endowment",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}},
         {{"P", 350.754936121}, {"A", 0.880466472303}, {"a_due", 2.51020408163}}},
        {"act_net_premium_endowment",
         {{"q", V(kFive)}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}},
         {{"P", 8630.28887285}, {"A", 0.753047927856}, {"a_due", 4.36281994121}}},
        {"act_net_premium_endowment",
         {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}},
         {{"P", 306.841854896}, {"A", 0.865657827757}, {"a_due", 2.8211856171}}},
        {"act_net_premium_endowment",
         {{"q", V({0.0, 0.0, 0.0})}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}},
         {{"P", 302.103394887}, {"A", 0.863837598531}, {"a_due", 2.85941043084}}},
        {"act_net_premium_endowment",
         {{"q", V({1.0})}, {"i", 0.05}, {"n", I(1)}, {"S", 1000.0}},
         {{"P", 952.380952381}, {"A", 0.952380952381}, {"a_due", 1.0}}},
        {"act_loss_at_issue",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}},
         {{"mean", -403.87569994}, {"sd", 434.100555804}, {"prob_loss", 0.28}}},
        {"act_loss_at_issue",
         {{"q", V(kSeven)}, {"i", 0.04}, {"S", 100000.0}, {"P", 15000.0}},
         {{"mean", 14.7655237545}, {"sd", 24149.759478}, {"prob_loss", 0.29379926}}},
        // No loss at all, and a loss in every year.
        {"act_loss_at_issue",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 1000.0}, {"P", 10000.0}},
         {{"mean", -27346.1983433}, {"sd", 8765.09256216}, {"prob_loss", 0.0}}},
        {"act_loss_at_issue",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 1000.0}, {"P", 1.0}},
         {{"mean", 862.83664214}, {"sd", 42.4130782273}, {"prob_loss", 1.0}}},
        {"act_loss_at_issue",
         {{"q", V({1.0})}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}},
         {{"mean", 502.380952381}, {"sd", 0.0}, {"prob_loss", 1.0}}},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.key);
        // Comparing maps checks the symbols and the numbers at once: a missing output, an extra
        // one or a value that differs in any digit fails the row. There is no tolerance, so solved
        // has to return its numbers in the form of the literals, which carry at most twelve
        // significant digits.
        EXPECT_EQ(solved(c.key, c.args), c.values);
    }
}

// A row usually breaks several rules at once, and the sentence is the one expected from the
// earliest check. Correcting another argument in such a row would weaken it, because the row would
// then say less about the order.
struct Refusal {
    const char* key;
    qo::ArgMap args;
    const char* sentence;
};

// The order differs between bodies. Those with a term n check the table, the term, its cover, the
// rate and then the amount. The deferred insurance and the limited-pay premium check their count
// last: u = -1 together with S = 0 is refused for S, and so is h = 0. Woolhouse goes through
// a_due, m, i and mu in turn. Moving a check inside a body changes which sentence a caller sees
// and fails a row here.
TEST(LifeContingencies, RefusesInItsOwnWordsInCheckOrder) {
    // Several bodies share these sentences word for word, and the comparison below is on the exact
    // text, so a reworded message has to change here as well.
    const char* kQ = "every death probability q must lie between 0 and 1";
    const char* kClose = "a whole-life table must close: its last q must be 1";
    const char* kTerm = "the term n must be a whole number of at least 1";
    const char* kCover = "the table must cover the whole term (at least n death probabilities)";
    const char* kRate = "the interest rate i must lie between 0 and 100% (write 5% or 0.05)";
    const char* kS = "the sum insured S must be a positive number";
    const char* kP = "the annual payment P must be a positive number";
    // Rows just outside a limit pair with accepted ones. On a table of four entries u = 4 is
    // refused, while the worked examples accept u = 3; h = 5 is refused and h = 4 accepted. Both
    // ends of the rate are excluded, as i = 0.0 and i = 1.0 are refused. For Woolhouse a_due = 1.0
    // and m = 365 pass their checks, while m = 366 and mu = 5.0 do not.
    const Refusal cases[] = {
        {"act_whole_life_insurance", {{"q", V({})}, {"i", 0.0}, {"S", 0.0}}, "give at least one death probability"},
        {"act_whole_life_insurance", {{"q", V({0.1, kNaN})}, {"i", 0.0}, {"S", 0.0}}, kQ},
        {"act_whole_life_insurance", {{"q", V({0.1, 0.999})}, {"i", 0.0}, {"S", 0.0}}, kClose},
        {"act_whole_life_insurance", {{"q", V(kFour)}, {"i", 1.0}, {"S", 0.0}}, kRate},
        {"act_whole_life_insurance", {{"q", V(kFour)}, {"i", 0.05}, {"S", 0.0}}, kS},
        {"act_term_insurance", {{"q", V({0.1, -0.2})}, {"i", 0.0}, {"n", I(0)}, {"S", 0.0}}, kQ},
        {"act_term_insurance", {{"q", V({0.1, 0.2})}, {"i", 0.0}, {"n", I(0)}, {"S", 0.0}}, kTerm},
        {"act_term_insurance", {{"q", V({0.1, 0.2})}, {"i", 0.0}, {"n", I(3)}, {"S", 0.0}}, kCover},
        {"act_term_insurance", {{"q", V({0.1, 0.2})}, {"i", 0.0}, {"n", I(2)}, {"S", 0.0}}, kRate},
        {"act_term_insurance", {{"q", V({0.1, 0.2})}, {"i", 0.05}, {"n", I(2)}, {"S", -1.0}}, kS},
        {"act_endowment_insurance", {{"q", V({kInf})}, {"i", 0.0}, {"n", I(5)}, {"S", 0.0}}, kQ},
        {"act_endowment_insurance", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(5)}, {"S", 0.0}}, kCover},
        {"act_endowment_insurance", {{"q", V(kFour)}, {"i", kNaN}, {"n", I(4)}, {"S", 0.0}}, kRate},
        {"act_endowment_insurance", {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", kInf}}, kS},
        {"act_deferred_insurance", {{"q", V({0.1, 0.9})}, {"i", 0.0}, {"u", I(-1)}, {"S", 0.0}}, kClose},
        {"act_deferred_insurance", {{"q", V(kFour)}, {"i", 0.0}, {"u", I(-1)}, {"S", 0.0}}, kRate},
        {"act_deferred_insurance", {{"q", V(kFour)}, {"i", 0.05}, {"u", I(-1)}, {"S", 0.0}}, kS},
        {"act_deferred_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"u", I(-1)}, {"S", 1000.0}},
         "the deferment u must be a whole number of at least 0"},
        {"act_deferred_insurance",
         {{"q", V(kFour)}, {"i", 0.05}, {"u", I(4)}, {"S", 1000.0}},
         "the deferment must end before the table closes"},
        {"act_whole_life_annuity", {{"q", V({0.1, 0.2, 0.5})}, {"i", 0.0}, {"P", 0.0}}, kClose},
        {"act_whole_life_annuity", {{"q", V(kFour)}, {"i", 1.0}, {"P", 0.0}}, kRate},
        {"act_whole_life_annuity", {{"q", V(kFour)}, {"i", 0.05}, {"P", 0.0}}, kP},
        // The temporary annuity's term takes the table's name for it.
        {"act_temporary_annuity", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(0)}, {"P", 0.0}}, kTerm},
        {"act_temporary_annuity", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(5)}, {"P", 0.0}}, kCover},
        {"act_temporary_annuity", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(4)}, {"P", 0.0}}, kRate},
        {"act_temporary_annuity", {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"P", 0.0}}, kP},
        {"act_woolhouse_approximation",
         {{"a_due", 0.999}, {"m", I(0)}, {"i", 0.0}, {"mu", 5.0}},
         "the annual annuity-due must be at least 1"},
        {"act_woolhouse_approximation",
         {{"a_due", kNaN}, {"m", I(12)}, {"i", 0.05}, {"mu", 0.0}},
         "the annual annuity-due must be at least 1"},
        {"act_woolhouse_approximation",
         {{"a_due", 1.0}, {"m", I(0)}, {"i", 0.0}, {"mu", 5.0}},
         "the number of payments per year m must be a whole number of at least 1"},
        {"act_woolhouse_approximation",
         {{"a_due", 1.0}, {"m", I(366)}, {"i", 0.0}, {"mu", 5.0}},
         "m must be at most 365"},
        {"act_woolhouse_approximation", {{"a_due", 1.0}, {"m", I(365)}, {"i", 0.0}, {"mu", 5.0}}, kRate},
        {"act_woolhouse_approximation",
         {{"a_due", 1.0}, {"m", I(365)}, {"i", 0.05}, {"mu", 5.0}},
         "the force of mortality must lie between 0 and 5"},
        {"act_woolhouse_approximation",
         {{"a_due", 1.0}, {"m", I(365)}, {"i", 0.05}, {"mu", -kInf}},
         "the force of mortality must lie between 0 and 5"},
        {"act_net_premium_term", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(5)}, {"S", 0.0}}, kCover},
        {"act_net_premium_term", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(4)}, {"S", 0.0}}, kRate},
        {"act_net_premium_term", {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", 0.0}}, kS},
        {"act_net_premium_limited_pay", {{"q", V({0.1, 0.2, 0.5})}, {"i", 0.0}, {"h", I(0)}, {"S", 0.0}}, kClose},
        {"act_net_premium_limited_pay", {{"q", V(kFour)}, {"i", 0.0}, {"h", I(0)}, {"S", 0.0}}, kRate},
        {"act_net_premium_limited_pay", {{"q", V(kFour)}, {"i", 0.05}, {"h", I(0)}, {"S", 0.0}}, kS},
        {"act_net_premium_limited_pay",
         {{"q", V(kFour)}, {"i", 0.05}, {"h", I(0)}, {"S", 1000.0}},
         "the premium paying period h must be a whole number of at least 1"},
        {"act_net_premium_limited_pay",
         {{"q", V(kFour)}, {"i", 0.05}, {"h", I(5)}, {"S", 1000.0}},
         "the premium paying period cannot outlast the table"},
        {"act_net_premium_endowment", {{"q", V({1.5})}, {"i", 0.0}, {"n", I(5)}, {"S", 0.0}}, kQ},
        {"act_net_premium_endowment", {{"q", V(kFour)}, {"i", 0.0}, {"n", I(5)}, {"S", 0.0}}, kCover},
        {"act_net_premium_endowment", {{"q", V(kFour)}, {"i", 0.05}, {"n", I(4)}, {"S", -5.0}}, kS},
        {"act_loss_at_issue", {{"q", V({0.1, 0.2, 0.5})}, {"i", 0.0}, {"S", 0.0}, {"P", 0.0}}, kClose},
        {"act_loss_at_issue", {{"q", V(kFour)}, {"i", 0.0}, {"S", 0.0}, {"P", 0.0}}, kRate},
        {"act_loss_at_issue",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 0.0}, {"P", 450.0}},
         "the sum insured S and the premium P must be a positive number"},
        {"act_loss_at_issue",
         {{"q", V(kFour)}, {"i", 0.05}, {"S", 1000.0}, {"P", 0.0}},
         "the sum insured S and the premium P must be a positive number"},
    };
    for (const Refusal& c : cases) {
        // One key has many rows, so the trace adds the expected sentence to tell them apart.
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        // This calls the dispatcher directly instead of going through solved, because the refusal
        // itself is what the row examines.
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // Both assertions are fatal on purpose: the error may be read only when there is no value,
        // and the message may be dereferenced only when it is present. The price is that the first
        // row to fail here ends the whole test.
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().message.has_value());
        EXPECT_EQ(*r.error().message, c.sentence);
    }
}

// Near a rate of 0 every value of a benefit is close to 1, and 2A - A^2 cancels: the standard
// deviations come from the deviations of v^(K+1) - 1 instead, and the loss at issue tests its
// sign on 1 - v^(K+1) taken as an expm1. Every output is compared with values computed in
// 50-digit arithmetic on the same tables (the 100-age table as built above), with terms of half
// the table, a deferment of 1 or 50 years, S = 1 and P = 1 (S = 1000 for the loss at issue, with
// P = 500 on the short table, a loss of about -1.5e-9 in the second year at 1e-12, and P = 20
// on the long one).
TEST(LifeContingencies, EveryOutputKeepsItsDigitsNearARateOfZero) {
    // At i = 1e-12 on the short table the deviation of the insurance is 9.69e-13, so its variance
    // is near 1e-24, while 2A and A^2 are both close to 1, where doubles lie about 1e-16 apart.
    // Their difference would hold no correct digit. The expected value can be traced by hand: Z is
    // about 1 - i(K+1), and K+1 has mean 2.98 and variance 9.82 - 8.8804 = 0.9396, so the
    // deviation is about 0.96933 * i. For the annuity the factor i cancels, which leaves 0.96933
    // itself.
    struct Case {
        const char* key;
        bool hundred; // the 100-age table, else [0.1, 0.2, 0.5, 1]
        // The rates are 1e-12, 1e-9 and 1e-6 on each table. A formula that cancels loses a
        // different number of digits at each of them, so a body that passes at one rate may still
        // fail at another.
        double i;
        std::map<std::string, double> values;
    } cases[] = {
        {"act_whole_life_insurance",
         false,
         1e-12,
         {{"A", 0.99999999999702},
          {"A2", 0.99999999999404},
          {"EPV", 0.99999999999702},
          {"sd", 9.6932966528112818e-13}}},
        {"act_term_insurance",
         false,
         1e-12,
         {{"A1", 0.27999999999954001},
          {"A1_2", 0.27999999999908001},
          {"EPV", 0.27999999999954001},
          {"sd", 0.44899888641213533}}},
        {"act_endowment_insurance",
         false,
         1e-12,
         {{"A", 0.9999999999981},
          {"A1", 0.27999999999954001},
          {"nEx", 0.71999999999855999},
          {"A2", 0.9999999999962},
          {"EPV", 0.9999999999981},
          {"sd", 2.999999999994e-13}}},
        {"act_deferred_insurance",
         false,
         1e-12,
         {{"uA", 0.89999999999711999}, {"EPV", 0.89999999999711999}, {"uEx", 0.89999999999909999}}},
        {"act_whole_life_annuity",
         false,
         1e-12,
         {{"a_due", 2.97999999999658},
          {"a_imm", 1.97999999999658},
          {"EPV", 2.97999999999658},
          {"sd", 0.96932966528209752}}},
        {"act_temporary_annuity",
         false,
         1e-12,
         {{"a_due", 1.8999999999991}, {"a_imm", 1.61999999999766}, {"EPV", 1.8999999999991}}},
        {"act_net_premium_term",
         false,
         1e-12,
         {{"P", 0.14736842105245929}, {"A1", 0.27999999999954001}, {"a_due", 1.8999999999991}}},
        {"act_net_premium_limited_pay",
         false,
         1e-12,
         {{"P", 0.5263157894723651}, {"A", 0.99999999999702}, {"a_due_h", 1.8999999999991}}},
        {"act_net_premium_endowment",
         false,
         1e-12,
         {{"P", 0.52631578947293352}, {"A", 0.9999999999981}, {"a_due", 1.8999999999991}}},
        {"act_loss_at_issue",
         false,
         1e-12,
         {{"mean", -490.00000000126999}, {"sd", 484.66483264201809}, {"prob_loss", 0.10000000000000001}}},
        {"act_whole_life_insurance",
         false,
         1e-9,
         {{"A", 0.99999999702000001},
          {"A2", 0.99999999404000002},
          {"EPV", 0.99999999702000001},
          {"sd", 9.6932966220166819e-10}}},
        {"act_term_insurance",
         false,
         1e-9,
         {{"A1", 0.27999999954000002},
          {"A1_2", 0.27999999908000002},
          {"EPV", 0.27999999954000002},
          {"sd", 0.44899888567523195}}},
        {"act_endowment_insurance",
         false,
         1e-9,
         {{"A", 0.9999999981},
          {"A1", 0.27999999954000002},
          {"nEx", 0.71999999855999999},
          {"A2", 0.99999999620000001},
          {"EPV", 0.9999999981},
          {"sd", 2.9999999940000003e-10}}},
        {"act_deferred_insurance", false, 1e-9, {{"uA", 0.89999999712}, {"EPV", 0.89999999712}, {"uEx", 0.8999999991}}},
        {"act_whole_life_annuity",
         false,
         1e-9,
         {{"a_due", 2.97999999658}, {"a_imm", 1.97999999658}, {"EPV", 2.97999999658}, {"sd", 0.96932966317099779}}},
        {"act_temporary_annuity",
         false,
         1e-9,
         {{"a_due", 1.8999999991}, {"a_imm", 1.61999999766}, {"EPV", 1.8999999991}}},
        {"act_net_premium_term",
         false,
         1e-9,
         {{"P", 0.14736842088033242}, {"A1", 0.27999999954000002}, {"a_due", 1.8999999991}}},
        {"act_net_premium_limited_pay",
         false,
         1e-9,
         {{"P", 0.52631578815457064}, {"A", 0.99999999702000001}, {"a_due_h", 1.8999999991}}},
        {"act_net_premium_endowment",
         false,
         1e-9,
         {{"P", 0.52631578872299169}, {"A", 0.9999999981}, {"a_due", 1.8999999991}}},
        {"act_loss_at_issue",
         false,
         1e-9,
         {{"mean", -490.00000126999998}, {"sd", 484.66483255482856}, {"prob_loss", 0.10000000000000001}}},
        {"act_whole_life_insurance",
         false,
         1e-6,
         {{"A", 0.99999702000639999},
          {"A2", 0.99999404002261993},
          {"EPV", 0.99999702000639999},
          {"sd", 9.6932658274842781e-7}}},
        {"act_term_insurance",
         false,
         1e-6,
         {{"A1", 0.27999954000064001},
          {"A1_2", 0.27999908000210001},
          {"EPV", 0.27999954000064001},
          {"sd", 0.44899814877294316}}},
        {"act_endowment_insurance",
         false,
         1e-6,
         {{"A", 0.9999981000028},
          {"A1", 0.27999954000064001},
          {"nEx", 0.71999856000215998},
          {"A2", 0.99999620000929998},
          {"EPV", 0.9999981000028},
          {"sd", 2.9999940000089999e-7}}},
        {"act_deferred_insurance",
         false,
         1e-6,
         {{"uA", 0.89999712000629998}, {"EPV", 0.89999712000629998}, {"uEx", 0.89999910000089999}}},
        {"act_whole_life_annuity",
         false,
         1e-6,
         {{"a_due", 2.97999658000522},
          {"a_imm", 1.97999658000522},
          {"EPV", 2.97999658000522},
          {"sd", 0.9693275520750106}}},
        {"act_temporary_annuity",
         false,
         1e-6,
         {{"a_due", 1.8999991000009}, {"a_imm", 1.61999766000306}, {"EPV", 1.8999991000009}}},
        {"act_net_premium_term",
         false,
         1e-6,
         {{"P", 0.14736824875364803}, {"A1", 0.27999954000064001}, {"a_due", 1.8999991000009}}},
        {"act_net_premium_limited_pay",
         false,
         1e-6,
         {{"P", 0.52631447036260507}, {"A", 0.99999702000639999}, {"a_due_h", 1.8999991000009}}},
        {"act_net_premium_endowment",
         false,
         1e-6,
         {{"P", 0.52631503878203222}, {"A", 0.9999981000028}, {"a_due", 1.8999991000009}}},
        {"act_loss_at_issue",
         false,
         1e-6,
         {{"mean", -490.00126999620999}, {"sd", 484.66474536408805}, {"prob_loss", 0.10000000000000001}}},
        {"act_whole_life_insurance",
         true,
         1e-12,
         {{"A", 0.99999999994583023},
          {"A2", 0.99999999989166046},
          {"EPV", 0.99999999994583023},
          {"sd", 1.3877093759708811e-11}}},
        {"act_term_insurance",
         true,
         1e-12,
         {{"A1", 0.33719512183793703},
          {"A1_2", 0.33719512182494866},
          {"EPV", 0.33719512183793703},
          {"sd", 0.47275212493826768}}},
        {"act_endowment_insurance",
         true,
         1e-12,
         {{"A", 0.99999999995387138},
          {"A1", 0.33719512183793703},
          {"nEx", 0.66280487811593435},
          {"A2", 0.99999999990774276},
          {"EPV", 0.99999999995387138},
          {"sd", 8.1122694512128392e-12}}},
        {"act_deferred_insurance",
         true,
         1e-12,
         {{"uA", 0.6628048781078932}, {"EPV", 0.6628048781078932}, {"uEx", 0.66280487811593435}}},
        {"act_whole_life_annuity",
         true,
         1e-12,
         {{"a_due", 54.169771718895447},
          {"a_imm", 53.169771718895447},
          {"EPV", 54.169771718895447},
          {"sd", 13.877093759722689}}},
        {"act_temporary_annuity",
         true,
         1e-12,
         {{"a_due", 46.128617936476125}, {"a_imm", 45.79142281459206}, {"EPV", 46.128617936476125}}},
        {"act_net_premium_term",
         true,
         1e-12,
         {{"P", 0.0073098899755091203}, {"A1", 0.33719512183793703}, {"a_due", 46.128617936476125}}},
        {"act_net_premium_limited_pay",
         true,
         1e-12,
         {{"P", 0.021678516389173714}, {"A", 0.99999999994583023}, {"a_due_h", 46.128617936476125}}},
        {"act_net_premium_endowment",
         true,
         1e-12,
         {{"P", 0.021678516389348034}, {"A", 0.99999999995387138}, {"a_due", 46.128617936476125}}},
        {"act_loss_at_issue",
         true,
         1e-12,
         {{"mean", -83.395434432078707}, {"sd", 277.54187520833087}, {"prob_loss", 0.31378918874347042}}},
        {"act_whole_life_insurance",
         true,
         1e-9,
         {{"A", 0.99999994583022987},
          {"A2", 0.99999989166046287},
          {"EPV", 0.99999994583022987},
          {"sd", 1.3877093084442889e-8}}},
        {"act_term_insurance",
         true,
         1e-9,
         {{"A1", 0.33719510886255165},
          {"A1_2", 0.33719509587417843},
          {"EPV", 0.33719510886255165},
          {"sd", 0.47275210674660179}}},
        {"act_endowment_insurance",
         true,
         1e-9,
         {{"A", 0.99999995387138318},
          {"A1", 0.33719510886255165},
          {"nEx", 0.66280484500883153},
          {"A2", 0.99999990774276856},
          {"EPV", 0.99999995387138318},
          {"sd", 8.1122691592786992e-9}}},
        {"act_deferred_insurance",
         true,
         1e-9,
         {{"uA", 0.66280483696767822}, {"EPV", 0.66280483696767822}, {"uEx", 0.66280484500883153}}},
        {"act_whole_life_annuity",
         true,
         1e-9,
         {{"a_due", 54.169770184047798},
          {"a_imm", 53.169770184047798},
          {"EPV", 54.169770184047798},
          {"sd", 13.877093098319981}}},
        {"act_temporary_annuity",
         true,
         1e-9,
         {{"a_due", 46.128616863785062}, {"a_imm", 45.791421708793894}, {"EPV", 46.128616863785062}}},
        {"act_net_premium_term",
         true,
         1e-9,
         {{"P", 0.0073098898642087588}, {"A1", 0.33719510886255165}, {"a_due", 46.128616863785062}}},
        {"act_net_premium_limited_pay",
         true,
         1e-9,
         {{"P", 0.021678515720147594}, {"A", 0.99999994583022987}, {"a_due_h", 46.128616863785062}}},
        {"act_net_premium_endowment",
         true,
         1e-9,
         {{"P", 0.021678515894467872}, {"A", 0.99999995387138318}, {"a_due", 46.128616863785062}}},
        {"act_loss_at_issue",
         true,
         1e-9,
         {{"mean", -83.395457850726095}, {"sd", 277.54187584349271}, {"prob_loss", 0.31378918874347042}}},
        {"act_whole_life_insurance",
         true,
         1e-6,
         {{"A", 0.9999458318188005},
          {"A2", 0.99989166676434782},
          {"EPV", 0.9999458318188005},
          {"sd", 1.3876417837383744e-5}}},
        {"act_term_insurance",
         true,
         1e-6,
         {{"A1", 0.33718213375170845},
          {"A1_2", 0.33716914618911405},
          {"EPV", 0.33718213375170845},
          {"sd", 0.47273391550401696}}},
        {"act_endowment_insurance",
         true,
         1e-6,
         {{"A", 0.99995387250193716},
          {"A1", 0.33718213375170845},
          {"nEx", 0.66277173875022871},
          {"A2", 0.99990774719742457},
          {"EPV", 0.99995387250193716},
          {"sd", 8.1119772311306942e-6}}},
        {"act_deferred_insurance",
         true,
         1e-6,
         {{"uA", 0.66276369806709205}, {"EPV", 0.66276369806709205}, {"uEx", 0.66277173875022871}}},
        {"act_whole_life_annuity",
         true,
         1e-6,
         {{"a_due", 54.168235367683949},
          {"a_imm", 53.168235367683949},
          {"EPV", 54.168235367683949},
          {"sd", 13.876431713801582}}},
        {"act_temporary_annuity",
         true,
         1e-6,
         {{"a_due", 46.127544190341015}, {"a_imm", 45.790315929091244}, {"EPV", 46.127544190341015}}},
        {"act_net_premium_term",
         true,
         1e-6,
         {{"P", 0.0073097785644160411}, {"A1", 0.33718213375170845}, {"a_due", 46.127544190341015}}},
        {"act_net_premium_limited_pay",
         true,
         1e-6,
         {{"P", 0.021677846704620067}, {"A", 0.9999458318188005}, {"a_due_h", 46.127544190341015}}},
        {"act_net_premium_endowment",
         true,
         1e-6,
         {{"P", 0.021678021018758784}, {"A", 0.99995387250193716}, {"a_due", 46.127544190341015}}},
        {"act_loss_at_issue",
         true,
         1e-6,
         {{"mean", -83.418875534878484}, {"sd", 277.54251069386902}, {"prob_loss", 0.31378918874347042}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.hundred ? " on 100 ages at " : " on 4 ages at ") + std::to_string(c.i));
        // The same table has to be rebuilt here as the one behind the expected values; the flag in
        // the row chooses between the two.
        const std::vector<double> q = c.hundred ? hundred_ages() : kFour;
        const std::string key = c.key;
        // Half the table is 2 years on the short one and 50 on the long one, which keeps every
        // term inside the table and leaves survivors at its end.
        const auto half = I(static_cast<std::int64_t>(q.size() / 2));
        // The rows hold no arguments of their own, so these are derived from the key. The map
        // starts with what an insurance takes, and the branches below add or replace the rest.
        qo::ArgMap args = {{"q", V(q)}, {"i", c.i}, {"S", 1.0}};
        // Each body has its own name for a count: h for the paying years, u for the deferment and
        // n for a term. Searching for "whole_life" leaves out both the insurance and the annuity
        // of that name, and the loss at issue is excluded by its key, since these three take no
        // count. A new key in the table falls into the last branch and receives n unless it is
        // excluded there.
        if (key == "act_net_premium_limited_pay")
            args.emplace("h", half);
        else if (key == "act_deferred_insurance")
            args.emplace("u", I(c.hundred ? 50 : 1));
        else if (key.find("whole_life") == std::string::npos && key != "act_loss_at_issue")
            args.emplace("n", half);
        // The whole-life and temporary annuities are valued by an annual payment P, not a sum
        // insured, so S is removed before P is added.
        if (key.ends_with("annuity")) {
            args.erase("S");
            args.emplace("P", 1.0);
        } else if (key == "act_loss_at_issue") {
            // S is already in the map, so it is assigned; emplace would leave the earlier 1.0 in
            // place. With P = 500 only a death in the first year of the short table makes a loss,
            // so prob_loss must be 0.1. A wrong sign on the tiny second-year result would raise it
            // to 0.28.
            args["S"] = 1000.0;
            args.emplace("P", c.hundred ? 20.0 : 500.0);
        }
        std::map<std::string, double> got = solved(c.key, args);
        // Equal sizes, together with the lookup of each expected symbol below, mean that the body
        // returned exactly the listed outputs and no others.
        ASSERT_EQ(got.size(), c.values.size());
        for (const auto& [symbol, expected] : c.values) {
            SCOPED_TRACE(symbol);
            // Without this check operator[] would insert a missing symbol as 0.0, and the failure
            // would look like a wrong value.
            ASSERT_TRUE(got.contains(symbol));
            // The tolerance is relative, so a deviation of 9.69e-13 may be off by only about
            // 1e-21. A fixed tolerance of 1e-9 would accept 0 for it, the very result of a
            // difference that cancels. An expected value of 0 would have to match exactly, and no
            // row of this test has one.
            EXPECT_NEAR(got[symbol], expected, 1e-9 * std::fabs(expected));
        }
    }
}

// A death probability within 1e-9 of 0 or 1: a_due - 1 and 2A - A^2 would keep only a few of
// their digits. The expected values were computed in 50-digit arithmetic on the same floats.
// Rates below 1e-154, where Var Z, of the order of i^2, is no float, down to a subnormal one; values
// from a high-precision computation of the textbook forms.
TEST(LifeContingencies, DeviationsAtRatesWhoseSquareIsNoFloat) {
    // The square of 1e-200 would be 1e-400, far below the smallest double of about 4.9e-324, so a
    // variance of that order becomes 0 and its root with it. The deviation itself, 1000 * 0.96933
    // * 1e-200 = 9.69e-198, is an ordinary double, so it has to be found without ever forming the
    // variance at its true scale. A rate of 1e-310 is subnormal and holds only about 13 digits,
    // which is why the expected deviations at the two rates differ near the end.
    const testanswers::Answer cases[] = {
        {"act_loss_at_issue",
         {{"q", kFour}, {"i", 1e-200}, {"S", 1000.0}, {"P", 450.0}},
         {{"mean", -340.99999999999999}, {"sd", 436.19834937789483}, {"prob_loss", 0.28000000000000001}},
         1e-9},
        {"act_loss_at_issue",
         {{"q", kFour}, {"i", 1e-310}, {"S", 1000.0}, {"P", 450.0}},
         {{"mean", -340.99999999999999}, {"sd", 436.19834937789483}, {"prob_loss", 0.28000000000000001}},
         1e-9},
        {"act_whole_life_annuity",
         {{"q", kFour}, {"i", 1e-200}, {"P", 1000.0}},
         {{"a_due", 2.98}, {"a_imm", 1.98}, {"EPV", 2980.0}, {"sd", 969.32966528421074}},
         1e-9},
        {"act_whole_life_annuity",
         {{"q", kFour}, {"i", 1e-310}, {"P", 1000.0}},
         {{"a_due", 2.98}, {"a_imm", 1.98}, {"EPV", 2980.0}, {"sd", 969.32966528421074}},
         1e-9},
        // A term insurance whose table closes within the term has no survivor to set its deviation.
        {"act_term_insurance",
         {{"q", kFour}, {"i", 1e-200}, {"n", I(4)}, {"S", 1000.0}},
         {{"A1", 1.0}, {"A1_2", 1.0}, {"EPV", 1000.0}, {"sd", 9.6932966528421072e-198}},
         1e-9},
        {"act_term_insurance",
         {{"q", kFour}, {"i", 1e-310}, {"n", I(4)}, {"S", 1000.0}},
         {{"A1", 1.0}, {"A1_2", 1.0}, {"EPV", 1000.0}, {"sd", 9.6932966528420778e-308}},
         1e-9},
        {"act_term_insurance",
         {{"q", kFour}, {"i", 1e-200}, {"n", I(2)}, {"S", 1000.0}},
         {{"A1", 0.28000000000000001},
          {"A1_2", 0.28000000000000001},
          {"EPV", 280.00000000000001},
          {"sd", 448.99888641287297}},
         1e-9},
        {"act_whole_life_insurance",
         {{"q", kFour}, {"i", 1e-200}, {"S", 1000.0}},
         {{"A", 1.0}, {"A2", 1.0}, {"EPV", 1000.0}, {"sd", 9.6932966528421072e-198}},
         1e-9},
        {"act_endowment_insurance",
         {{"q", kSeven}, {"i", 1e-200}, {"n", I(3)}, {"S", 1000.0}},
         {{"A", 1.0},
          {"A1", 0.096930000000000002},
          {"nEx", 0.90307},
          {"A2", 1.0},
          {"EPV", 1000.0},
          {"sd", 3.233939393371496e-198}},
         1e-9},
    };
    // The other values are those of a rate of zero. The loss has mean 1000 - 450 * 2.98 = -341 and
    // deviation 450 * 0.96933 = 436.2. The two-year term insurance keeps a large deviation, 1000 *
    // sqrt(0.28 * 0.72) = 449, because 0.72 of the lives are paid nothing.
    testanswers::expect_answers(cases);
}

// With q = {hi, 1} a second payment is made with probability of about 1e-9, so a_imm is about 1e-9
// * v = 9.52e-10. Taking it as a_due - 1 would leave an error near 1e-16 from rounding a_due,
// about one part in ten million and well outside the tolerance. The deviation of the same annuity
// is close to v * sqrt(1e-9) = 3.01e-5, although the variance behind it is only about 9e-10.
TEST(LifeContingencies, ProbabilitiesNearTheirEdgesKeepTheirDigits) {
    // The subtraction rounds, so 1 - hi is about 9.9999997e-10 and not 1e-9. That shift of three
    // parts in a hundred million is larger than the tolerance, and the expected values include it:
    // a_imm is 9.52380925e-10, where an exact 1e-9 would give 9.52380952e-10.
    const double hi = 1.0 - 1e-9;
    const double lo = 1e-9;
    // In the loss row both years lose, 502.38 in the first and 28.46 in the second, so prob_loss
    // is exactly 1. The deviation is their gap of 473.92 times about sqrt(1e-9), which gives
    // 0.015.
    const Worked cases[] = {
        {"act_whole_life_annuity",
         {{"q", V({hi, 1.0})}, {"i", 0.05}, {"P", 1.0}},
         {{"a_due", 1.0000000009523809},
          {"a_imm", 9.5238092544577956e-10},
          {"EPV", 1.0000000009523809},
          {"sd", 3.0116929655900764e-5}}},
        {"act_temporary_annuity",
         {{"q", V({hi, 0.5, 1.0})}, {"i", 0.05}, {"n", I(2)}, {"P", 1.0}},
         {{"a_due", 1.0000000009523809}, {"a_imm", 1.4058956518485317e-9}, {"EPV", 1.0000000009523809}}},
        {"act_whole_life_insurance",
         {{"q", V({lo, lo, 1.0})}, {"i", 0.05}, {"S", 1.0}},
         {{"A", 0.86383759866321131},
          {"A2", 0.7462153968739288},
          {"EPV", 0.86383759866321131},
          {"sd", 3.1153593666358027e-6}}},
        {"act_term_insurance",
         {{"q", V({lo, 0.3})}, {"i", 0.05}, {"n", I(1)}, {"S", 1.0}},
         {{"A1", 9.5238095238095244e-10},
          {"A1_2", 9.0702947845804994e-10},
          {"EPV", 9.5238095238095244e-10},
          {"sd", 3.0116930081783244e-5}}},
        {"act_term_insurance",
         {{"q", V({hi})}, {"i", 0.05}, {"n", I(1)}, {"S", 1.0}},
         {{"A1", 0.95238095142857145},
          {"A1_2", 0.90702947755102043},
          {"EPV", 0.95238095142857145},
          {"sd", 3.0116929655900764e-5}}},
        {"act_endowment_insurance",
         {{"q", V({lo, lo})}, {"i", 0.05}, {"n", I(2)}, {"S", 1.0}},
         {{"A", 0.90702947850340136},
          {"A2", 0.82270247487620898},
          {"EPV", 0.90702947850340136},
          {"sd", 1.4341395277039641e-6}}},
        {"act_loss_at_issue",
         {{"q", V({hi, 1.0})}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}},
         {{"mean", 502.38095190702949}, {"sd", 0.01498675785257919}, {"prob_loss", 1.0}}},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.key);
        std::map<std::string, double> got = solved(c.key, c.args);
        // Only the symbols named in the row are compared, and outputs it leaves out go unnoticed
        // here; the worked examples cover the complete set.
        for (const auto& [symbol, expected] : c.values) {
            SCOPED_TRACE(symbol);
            ASSERT_TRUE(got.contains(symbol));
            // The bound is relative because the results run from about 502 down to 9e-10. These
            // literals carry about 17 digits, so the exact comparison of the worked examples would
            // not suit them.
            EXPECT_NEAR(got[symbol], expected, 1e-9 * std::fabs(expected));
        }
    }
}

} // namespace
