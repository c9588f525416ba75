// The gross premium with expenses and its reserve: the worked values, the reserve at every
// duration of the worked table, the cases where the expenses vanish, and every refusal in its
// order.
#include "act/procedures.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using testanswers::Answer;
using testanswers::Refusal;

const std::vector<double> kFour = {0.1, 0.2, 0.5, 1.0};
const std::vector<double> kSeven = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};

qo::ArgMap basis(std::vector<double> q, double i, double S, double e0, double r, double c, double E) {
    return {{"q", std::move(q)}, {"i", i}, {"S", S}, {"e0", e0}, {"r", r}, {"c", c}, {"E", E}};
}

qo::ArgMap at(qo::ArgMap args, std::int64_t t) {
    args["t"] = t;
    return args;
}

TEST(GrossPremiums, WorkedValues) {
    const qo::ArgMap worked = basis(kFour, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0);
    const qo::ArgMap second = basis(kSeven, 0.04, 100000.0, 0.6, 0.03, 50.0, 200.0);
    const Answer cases[] = {
        {"act_gross_premium", worked, {{"G", 391.044393734}, {"P", 306.841854896}, {"loading", 84.2025388389}}, 0},
        {"act_gross_premium", second, {{"G", 17486.0533645}, {"P", 15002.7831443}, {"loading", 2483.27022028}}, 0},
        // Without expenses the gross premium is the net one.
        {"act_gross_premium",
         basis(kFour, 0.05, 1000.0, 0.0, 0.0, 0.0, 0.0),
         {{"G", 306.841854896}, {"P", 306.841854896}, {"loading", 0.0}},
         0},
        // A one-year table: G = ((S + E) v + c) / (1 - e0).
        {"act_gross_premium", basis({1.0}, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0), {{"G", 1635.71428571}}, 0},
        {"act_gross_premium_reserve", at(worked, 0), {{"V", 0.0}, {"G", 391.044393734}}, 0},
        {"act_gross_premium_reserve", at(worked, 1), {{"V", 148.731075614}, {"G", 391.044393734}}, 0},
        {"act_gross_premium_reserve", at(worked, 2), {{"V", 414.668015181}}, 0},
        // The last year: (S + E) v + c - G (1 - r).
        {"act_gross_premium_reserve", at(worked, 3), {{"V", 609.936397381}}, 0},
        {"act_gross_premium_reserve", at(second, 2), {{"V", 20741.8663466}, {"G", 17486.0533645}}, 0},
    };
    testanswers::expect_answers(cases);
}

// An annuity-due near 1 and an initial expense near 1, where ä (1 - r) - (e0 - r) keeps few of its
// digits; values from a high-precision computation of the textbook forms.
TEST(GrossPremiums, ExpensesThatTakeAlmostTheWholePremium) {
    const Answer cases[] = {
        {"act_gross_premium",
         {{"q", std::vector{1.0}},
          {"i", 0.05},
          {"S", 1000.0},
          {"e0", 0.999999999999},
          {"r", 0.3},
          {"c", 10.0},
          {"E", 20.0}},
         {{"G", 9.8145028279704063e+14}, {"P", 952.38095238095238}, {"loading", 9.8145028279608825e+14}},
         1e-9},
        {"act_gross_premium",
         {{"q", std::vector{0.999999, 1.0}},
          {"i", 0.05},
          {"S", 1000.0},
          {"e0", 0.9999999},
          {"r", 0.5},
          {"c", 0.0},
          {"E", 0.0}},
         {{"G", 1.6528924833860138e+9}, {"P", 952.380000000907}, {"loading", 1.6528915310060138e+9}},
         1e-9},
        {"act_gross_premium_reserve",
         {{"q", std::vector{0.1, 0.999999, 1.0}},
          {"i", 0.05},
          {"S", 1000.0},
          {"e0", 0.999999999},
          {"r", 0.3},
          {"c", 10.0},
          {"E", 20.0},
          {"t", std::int64_t{1}}},
         {{"V", -124.99999815595426}, {"G", 1580.610684441965}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

TEST(GrossPremiums, RefusalsInTheirOrder) {
    const std::string closes = "a whole-life table must close: its last q must be 1";
    const Refusal cases[] = {
        {"act_gross_premium", basis({0.1, 0.2, 0.5}, 2.0, 0.0, 0.4, 0.05, 10.0, 20.0), closes},
        {"act_gross_premium", basis(kFour, 0.0, 1000.0, 0.4, 0.05, 10.0, 20.0),
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        // S is looked at before the expenses.
        {"act_gross_premium", basis(kFour, 0.05, 0.0, 1.0, 0.05, 10.0, 20.0),
         "the sum insured S must be a positive number"},
        {"act_gross_premium", basis(kFour, 0.05, 1000.0, 1.0, 0.05, 10.0, 20.0),
         "the initial expense fraction e0 must be a fraction between 0 and 1"},
        {"act_gross_premium", basis(kFour, 0.05, 1000.0, -0.1, 0.05, 10.0, 20.0),
         "the initial expense fraction e0 must be a fraction between 0 and 1"},
        {"act_gross_premium", basis(kFour, 0.05, 1000.0, 0.4, 1.0, 10.0, 20.0),
         "the renewal expense fraction r must be a fraction between 0 and 1"},
        {"act_gross_premium", basis(kFour, 0.05, 1000.0, 0.4, 0.05, 10.0, -20.0),
         "the per-policy expense c and the settlement expense E must be zero or positive"},
        // An open table is refused before the duration is looked at.
        {"act_gross_premium_reserve", at(basis({0.1, 0.2, 0.5}, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0), 0), closes},
        {"act_gross_premium_reserve", at(basis(kFour, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0), -1),
         "the policy duration t must be a whole number of at least 0"},
        {"act_gross_premium_reserve", at(basis(kFour, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0), 4),
         "the duration t must lie inside the table"},
        {"act_gross_premium_reserve", at(basis({1.0}, 0.05, 1000.0, 0.4, 0.05, 10.0, 20.0), 1),
         "the duration t must lie inside the table"},
    };
    testanswers::expect_refusals(cases);
}

} // namespace
