// The whole-life net premium and the net premium reserves: the worked values, the reserve at
// issue, at maturity and in the last year, the prospective, retrospective and recursive reserves
// agreeing on the worked tables, and every refusal in its order.
#include "act/procedures.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using testanswers::Answer;
using testanswers::Refusal;
using testanswers::solved;

constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<double> kFour = {0.1, 0.2, 0.5, 1.0};
const std::vector<double> kSeven = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};
// Neither this table nor the next ends in 1, so they serve only the term and endowment cases,
// where benefits and premiums stop at n.
const std::vector<double> kFive = {0.01, 0.012, 0.015, 0.018, 0.022};
const std::vector<double> kTerm = {0.01, 0.02, 0.04, 0.08};

qo::ArgValue I(std::int64_t n) { return n; }

// A row may list only some of a procedure's results. The first follows from discounted survival:
// a_due = 1 + 0.9/1.05 + 0.72/1.05^2 + 0.36/1.05^3 = 2.82119, A = 1 - a_due * 0.05/1.05 = 0.86566,
// P = 1000 * A / a_due = 306.84. The reserve at t = 1 takes the same sums from the second entry
// on: V = 1000 * 0.898823 - 306.842 * 2.124717 = 246.87.
TEST(Reserves, WorkedValues) {
    const Answer cases[] = {
        {"act_net_premium_whole_life",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}},
         {{"P", 306.841854896}, {"A", 0.865657827757}, {"a_due", 2.8211856171}},
         0},
        {"act_net_premium_whole_life",
         {{"q", kSeven}, {"i", 0.04}, {"S", 100000.0}},
         {{"P", 15002.7831443}, {"A", 0.795948501069}, {"a_due", 5.30533897221}},
         0},
        // A table that ends at once: P = S v.
        {"act_net_premium_whole_life",
         {{"q", std::vector{1.0}}, {"i", 0.05}, {"S", 1000.0}},
         {{"P", 952.380952381}},
         0},
        {"act_reserve_whole_life",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"t", I(1)}},
         {{"V", 246.871052934}, {"P", 306.841854896}, {"A_t", 0.898823021272}, {"a_due_t", 2.12471655329}},
         0},
        {"act_reserve_whole_life",
         {{"q", kSeven}, {"i", 0.04}, {"S", 100000.0}, {"t", I(3)}},
         {{"V", 41676.5834164}, {"P", 15002.7831443}, {"A_t", 0.880990194233}, {"a_due_t", 3.09425494993}},
         0},
        // The last year: the tail is [1], V = S v - P.
        {"act_reserve_whole_life",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"t", I(3)}},
         {{"V", 645.539097485}, {"A_t", 0.952380952381}, {"a_due_t", 1.0}},
         0},
        // At issue the reserve of a one-entry table is 0 exactly.
        {"act_reserve_whole_life", {{"q", std::vector{1.0}}, {"i", 0.05}, {"S", 1000.0}, {"t", I(0)}}, {{"V", 0.0}}, 0},
        {"act_reserve_term",
         {{"q", kTerm}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}, {"t", I(2)}},
         {{"V", 43.2103528242}, {"P", 33.7174063072}},
         0},
        {"act_reserve_term",
         {{"q", kFive}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}, {"t", I(3)}},
         {{"V", 450.093537109}, {"P", 706.149585915}},
         0},
        // At maturity: nothing left to pay.
        {"act_reserve_term",
         {{"q", kTerm}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}, {"t", I(4)}},
         {{"V", 0.0}, {"P", 33.7174063072}},
         0},
        // Entries after the term change nothing.
        {"act_reserve_term",
         {{"q", std::vector{0.01, 0.02, 0.04, 0.08, 0.9, 0.3}}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}, {"t", I(2)}},
         {{"V", 43.2103528242}, {"P", 33.7174063072}},
         0},
        {"act_reserve_endowment",
         {{"q", kFour}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}, {"t", I(1)}},
         {{"V", 298.10298103}, {"P", 350.754936121}},
         0},
        {"act_reserve_endowment",
         {{"q", kFive}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}, {"t", I(3)}},
         {{"V", 27922.3630553}, {"P", 8630.28887285}},
         0},
        {"act_reserve_endowment",
         {{"q", kFour}, {"i", 0.05}, {"n", I(3)}, {"S", 1000.0}, {"t", I(3)}},
         {{"V", 1000.0}, {"P", 350.754936121}},
         0},
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(2)}},
         {{"V", 883.854166667}, {"tEx", 0.65306122449}},
         0},
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(1)}},
         {{"V", 413.888888889}, {"tEx", 0.857142857143}},
         0},
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(3)}},
         {{"V", 1801.09375}, {"tEx", 0.310981535471}},
         0},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 0.01}, {"S", 1000.0}, {"E", 0.0}},
         {{"V_next", 143.686868687}},
         0},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 0.0}, {"S", 1000.0}, {"E", 0.0}},
         {{"V_next", 152.25}},
         0},
        // Signs are not checked: a negative value enters the formula as it is.
        {"act_policy_value_recursion",
         {{"V", -100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 0.0}, {"S", 1000.0}, {"E", 0.0}},
         {{"V_next", -57.75}},
         0},
    };
    // The retrospective rows use a premium of 450, above the net 306.84, so their fund is larger
    // than the prospective reserve: at t = 1, (450 - 1000 * 0.1/1.05) / (0.9/1.05) = 413.89
    // against 246.87. In the first recursion row, (100 + 50 - 5) * 1.05 = 152.25, less 0.01 *
    // 1000, over 0.99 gives 143.69.
    testanswers::expect_answers(cases);
}

// At issue the reserve is zero to within rounding, not forced to it.
TEST(Reserves, AtIssueTheReserveVanishes) {
    // The expected value is 0, so a ratio is impossible and the bound is absolute, scaled to the
    // sum insured: 1e-9 on 100000 is 1e-14 of it. At t = 0 the A and a_due are those behind P, so
    // S A - P a_due cancels apart from rounding.
    EXPECT_NEAR(solved("act_reserve_whole_life", {{"q", kSeven}, {"i", 0.04}, {"S", 100000.0}, {"t", I(0)}})["V"], 0.0,
                1e-9);
    EXPECT_NEAR(solved("act_reserve_term", {{"q", kTerm}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}, {"t", I(0)}})["V"],
                0.0, 1e-11);
    EXPECT_NEAR(
        solved("act_reserve_endowment", {{"q", kFive}, {"i", 0.06}, {"n", I(5)}, {"S", 50000.0}, {"t", I(0)}})["V"],
        0.0, 1e-9);
}

// With the net premium, the prospective reserve, the retrospective one and the recursion from
// 0V = 0 agree at every duration.
TEST(Reserves, ProspectiveRetrospectiveAndRecursionAgree) {
    struct Case {
        std::vector<double> q;
        double i, S;
    } cases[] = {{kFour, 0.05, 1000.0}, {kSeven, 0.04, 100000.0}};
    for (const Case& c : cases) {
        // P is computed, not copied from the worked values, whose twelve digits would carry their
        // own rounding into every step of the recursion.
        const double P = solved("act_net_premium_whole_life", {{"q", c.q}, {"i", c.i}, {"S", c.S}})["P"];
        // The recursion's state, 0 at issue; each pass replaces it with the reserve one year
        // later, so the durations must be walked in order with none skipped.
        double recursive = 0.0;
        // Starts at 1 because the ratios below divide by the prospective reserve, which vanishes
        // at issue. Stops before the table's length, where the duration lies outside the table,
        // nobody survives and the step would need q = 1, all of which the procedures refuse.
        for (std::int64_t t = 1; t < static_cast<std::int64_t>(c.q.size()); ++t) {
            SCOPED_TRACE(t);
            // The year from t - 1 to t uses q[t - 1]. With kFour at t = 1: 306.842 * 1.05 - 0.1 *
            // 1000 = 222.184, over 0.9, gives 246.87, the worked prospective value. Both expenses
            // are 0, since the other two reserves take none.
            recursive = solved("act_policy_value_recursion", {{"V", recursive},
                                                              {"P", P},
                                                              {"e", 0.0},
                                                              {"i", c.i},
                                                              {"q", c.q[t - 1]},
                                                              {"S", c.S},
                                                              {"E", 0.0}})["V_next"];
            const double prospective =
                solved("act_reserve_whole_life", {{"q", c.q}, {"i", c.i}, {"S", c.S}, {"t", I(t)}})["V"];
            // Looks back over the first t entries: premiums paid less deaths paid, shared among
            // the survivors. It meets the prospective figure only because P is the net premium.
            const double retrospective =
                solved("act_retrospective_reserve", {{"q", c.q}, {"i", c.i}, {"S", c.S}, {"P", P}, {"t", I(t)}})["V"];
            EXPECT_NEAR(retrospective / prospective, 1.0, 1e-9);
            EXPECT_NEAR(recursive / prospective, 1.0, 1e-9);
        }
    }
}

// Rows with more than one fault fix which check speaks first: whole life with i = 0, S = 0 and t =
// 9 must name the rate, and the recursion with infinite V and i = 2 the non-finite input. The
// entry 1.2 is refused at t = 1 although it lies after the first year, so entries beyond the years
// used are checked too.
TEST(Reserves, RefusalsInTheirOrder) {
    const std::string closes = "a whole-life table must close: its last q must be 1";
    // Here 1 is allowed, as the closing entry needs it; the recursion has its own sentence, for a
    // q strictly below 1.
    const std::string each_q = "every death probability q must lie between 0 and 1";
    // Both ends are excluded: rows below refuse i = 0 and i = 1.
    const std::string rate = "the interest rate i must lie between 0 and 100% (write 5% or 0.05)";
    const std::string sum = "the sum insured S must be a positive number";
    const Refusal cases[] = {
        {"act_net_premium_whole_life", {{"q", std::vector{0.1, 0.2, 0.5}}, {"i", 0.05}, {"S", 1000.0}}, closes},
        // An entry above 1 is found before the table's end is looked at.
        {"act_net_premium_whole_life", {{"q", std::vector{0.1, 0.2, 0.5, 2.0}}, {"i", 0.05}, {"S", 1000.0}}, each_q},
        {"act_net_premium_whole_life", {{"q", kFour}, {"i", 1.0}, {"S", 1000.0}}, rate},
        {"act_net_premium_whole_life", {{"q", kFour}, {"i", 0.05}, {"S", 0.0}}, sum},
        {"act_reserve_whole_life",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"t", I(4)}},
         "the duration t must lie inside the table"},
        {"act_reserve_whole_life",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"t", I(-1)}},
         "the policy duration t must be a whole number of at least 0"},
        {"act_reserve_whole_life", {{"q", kFour}, {"i", 0.0}, {"S", 0.0}, {"t", I(9)}}, rate},
        {"act_reserve_term",
         {{"q", kTerm}, {"i", 0.05}, {"n", I(5)}, {"S", 1000.0}, {"t", I(2)}},
         "the table must cover the whole term (at least n death probabilities)"},
        {"act_reserve_term",
         {{"q", kTerm}, {"i", 0.05}, {"n", I(4)}, {"S", 1000.0}, {"t", I(5)}},
         "the duration t must lie between 0 and n"},
        {"act_reserve_endowment", {{"q", kFour}, {"i", 0.05}, {"n", I(3)}, {"S", -1.0}, {"t", I(1)}}, sum},
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 0.0}, {"t", I(2)}},
         "the sum insured S and the premium P must be a positive number"},
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(5)}},
         "the table must cover the first t years"},
        // A death probability of 1 in the first t years leaves nobody to hold the fund.
        {"act_retrospective_reserve",
         {{"q", kFour}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(4)}},
         "nobody survives t years in the table"},
        {"act_retrospective_reserve",
         {{"q", std::vector{0.1, 1.2}}, {"i", 0.05}, {"S", 1000.0}, {"P", 450.0}, {"t", I(1)}},
         each_q},
        {"act_policy_value_recursion",
         {{"V", kInf}, {"P", 50.0}, {"e", 5.0}, {"i", 2.0}, {"q", 0.01}, {"S", 1000.0}, {"E", 0.0}},
         "every input must be a finite number"},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 1.0}, {"S", 1000.0}, {"E", 0.0}},
         "q must lie between 0 and 1 (below 1)"},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", -0.01}, {"S", 1000.0}, {"E", 0.0}},
         "q must lie between 0 and 1 (below 1)"},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 0.01}, {"S", 0.0}, {"E", 0.0}},
         "the sum insured S must be a positive number"},
        {"act_policy_value_recursion",
         {{"V", 100.0}, {"P", 50.0}, {"e", 5.0}, {"i", 0.05}, {"q", 0.01}, {"S", 1000.0}, {"E", -1.0}},
         "the settlement expense E must be zero or positive"},
    };
    // On kFour the retrospective reserve refuses t = 4 and t = 5 for different reasons: four years
    // are covered, but survival is 0.36 * 0 = 0 and tEx would be a zero divisor, while a fifth
    // year has no entry. The recursion rejects q = 1 likewise, as it divides by 1 - q.
    testanswers::expect_refusals(cases);
}

} // namespace
