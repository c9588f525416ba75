// Credibility and ratemaking through the field's dispatcher: the worked values, answers near the
// edges of what each capability accepts checked against high precision, and every refusal in its
// order.
#include "act/procedures.hpp"
#include "act/runner.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Used both as a lone fault and next to a second one, to show where the test for finite numbers
// stands among the others. It does not always give the general message: a NaN theta, p or k is
// refused in the words of its own range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a plain test for being positive, so it needs a refusal of its own. As n it gets
// the message on the number of observations, as xbar the one on finite numbers.
constexpr double kInf = std::numeric_limits<double>::infinity();

using Matrix = qo::ArgMatrix;

using testanswers::Answer;
using testanswers::expect_answers;

// The credibility rows follow k = EPV/VHM, Z = n/(n + k) and premium = Z xbar + (1 - Z) mu:
// 50000/10000 = 5, 5/10 = 0.5 and 600 + 500 = 1100. For the gamma prior, counts 2, 1, 3 give alpha
// 3 + 6 = 9 and theta 0.5/(1 + 3 * 0.5) = 0.2, so the mean is 1.8. Full credibility is (z/k)^2 =
// (1.644854/0.05)^2 = 1082.217, and the severity standard multiplies it by (sd/mean)^2 = 4.
TEST(Credibility, WorkedValues) {
    // In the first empirical table the row means are 5 and 9 and the row variances 4 and 9, so EPV
    // = 6.5 and VHM = 8 - 6.5/3 = 5.8333. One Z serves all rows there because they have equally
    // many periods; with exposures each risk has its own. The mean is weighted by exposure:
    // 20150/120 = 167.9167 in the first such table. A braced value holds one number for a scalar
    // output and one per risk for a list.
    const Answer cases[] = {
        {"act_buhlmann_credibility",
         {{"mu", 1000.0}, {"EPV", 50000.0}, {"VHM", 10000.0}, {"n", 5.0}, {"xbar", 1200.0}},
         {{"k", {5.0}}, {"Z", {0.5}}, {"premium", {1100.0}}},
         0},
        {"act_buhlmann_credibility",
         {{"mu", 0.2}, {"EPV", 0.2}, {"VHM", 0.04}, {"n", 3.0}, {"xbar", 0.5}},
         {{"k", {5.0}}, {"Z", {0.375}}, {"premium", {0.3125}}},
         0},
        // A fractional number of observations.
        {"act_buhlmann_credibility",
         {{"mu", 1000.0}, {"EPV", 50000.0}, {"VHM", 10000.0}, {"n", 2.5}, {"xbar", 1200.0}},
         {{"Z", {0.333333333333}}, {"premium", {1066.66666667}}},
         0},
        {"act_buhlmann_empirical",
         {{"X", Matrix{{3, 5, 7}, {6, 12, 9}}}},
         {{"EPV", {6.5}},
          {"VHM", {5.83333333333}},
          {"k", {1.11428571429}},
          {"Z", {0.729166666667}},
          {"premiums", {5.54166666667, 8.45833333333}},
          {"mean", {7.0}}},
         0},
        {"act_buhlmann_empirical",
         {{"X", Matrix{{100, 120, 110, 130}, {200, 180, 210, 190}, {150, 160, 140, 170}}}},
         {{"EPV", {166.666666667}},
          {"VHM", {1558.33333333}},
          {"k", {0.106951871658}},
          {"Z", {0.973958333333}},
          {"premiums", {116.041666667, 193.958333333, 155.0}},
          {"mean", {155.0}}},
         0},
        {"act_buhlmann_straub",
         {{"X", Matrix{{100, 120, 110}, {200, 180, 230}}}, {"m", Matrix{{10, 20, 15}, {30, 25, 20}}}},
         {{"EPV", {7661.11111111}},
          {"VHM", {3834.19753086}},
          {"k", {1.99810026725}},
          {"Z", {0.957485509927, 0.974050005645}},
          {"premiums", {114.590043128, 200.466171022}},
          {"mean", {167.916666667}}},
         0},
        {"act_buhlmann_straub",
         {{"X", Matrix{{3, 5}, {8, 6}, {4, 4.5}}}, {"m", Matrix{{50, 60}, {40, 45}, {80, 70}}}},
         {{"EPV", {67.7100415924}},
          {"VHM", {1.59407614318}},
          {"k", {42.4760397314}},
          {"Z", {0.721424823164, 0.666791972665, 0.779317780069}},
          {"premiums", {4.30378603763, 6.24606986966, 4.37054010486}},
          {"mean", {4.85507246377}}},
         0},
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 2}, {3, 4}}}, {"m", Matrix{{1, 1}, {1, 1}}}},
         {{"EPV", {0.5}},
          {"VHM", {1.75}},
          {"k", {0.285714285714}},
          {"Z", {0.875, 0.875}},
          {"premiums", {1.625, 3.375}},
          {"mean", {2.5}}},
         0},
        {"act_poisson_gamma_credibility",
         {{"alpha", 3.0}, {"theta", 0.5}, {"counts", std::vector<double>{2, 1, 3}}},
         {{"post_mean", {1.8}}, {"Z", {0.6}}, {"prior_mean", {1.5}}, {"post_alpha", {9.0}}, {"post_theta", {0.2}}},
         0},
        {"act_poisson_gamma_credibility",
         {{"alpha", 1.0}, {"theta", 0.2}, {"counts", std::vector<double>{0, 0, 1, 0}}},
         {{"post_mean", {0.222222222222}},
          {"Z", {0.444444444444}},
          {"prior_mean", {0.2}},
          {"post_alpha", {2.0}},
          {"post_theta", {0.111111111111}}},
         0},
        // A count written -0.0 is a whole number that adds nothing.
        {"act_poisson_gamma_credibility",
         {{"alpha", 3.0}, {"theta", 0.5}, {"counts", std::vector<double>{-0.0}}},
         {{"post_mean", {1.0}}, {"Z", {0.333333333333}}, {"post_alpha", {3.0}}, {"post_theta", {0.333333333333}}},
         0},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 0.9}, {"k", 0.05}},
         {{"n_full", {1082.21738164}}, {"z", {1.64485362695}}},
         0},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 0.95}, {"k", 0.05}},
         {{"n_full", {1536.58352828}}, {"z", {1.95996398454}}},
         0},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 0.9}, {"k", 0.05}, {"mean_x", 1000.0}, {"sd_x", 2000.0}},
         {{"claims_aggregate", {5411.08690819}},
          {"claims_severity", {4328.86952655}},
          {"claims_frequency", {1082.21738164}}},
         0},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 0.95}, {"k", 0.1}, {"mean_x", 500.0}, {"sd_x", 500.0}},
         {{"claims_aggregate", {768.291764139}},
          {"claims_severity", {384.145882069}},
          {"claims_frequency", {384.145882069}}},
         0},
        {"act_partial_credibility",
         {{"n", 300.0}, {"n_full", 1082.0}, {"xbar", 800.0}, {"M", 1000.0}},
         {{"Z", {0.526558947625}}, {"premium", {894.688210475}}},
         0},
        {"act_partial_credibility",
         {{"n", 2000.0}, {"n_full", 1082.0}, {"xbar", 800.0}, {"M", 1000.0}},
         {{"Z", {1.0}}, {"premium", {800.0}}},
         0},
        {"act_partial_credibility",
         {{"n", 0.0}, {"n_full", 1082.0}, {"xbar", 800.0}, {"M", 1000.0}},
         {{"Z", {0.0}}, {"premium", {1000.0}}},
         0},
        {"act_partial_credibility",
         {{"n", 270.5}, {"n_full", 1082.0}, {"xbar", 800.0}, {"M", 1000.0}},
         {{"Z", {0.5}}, {"premium", {900.0}}},
         0},
        {"act_pure_premium_rate",
         {{"L", 500000.0}, {"X", 2000.0}, {"Fe", 30.0}, {"V", 0.15}, {"Q", 0.05}},
         {{"pure_premium", {250.0}}, {"rate", {350.0}}},
         0},
        {"act_pure_premium_rate",
         {{"L", 90000.0}, {"X", 600.0}, {"Fe", 20.0}, {"V", 0.2}, {"Q", 0.0}},
         {{"pure_premium", {150.0}}, {"rate", {212.5}}},
         0},
        {"act_pure_premium_rate",
         {{"L", 0.0}, {"X", 2000.0}, {"Fe", 30.0}, {"V", 0.15}, {"Q", 0.05}},
         {{"pure_premium", {0.0}}, {"rate", {37.5}}},
         0},
        // A negative provision lowers the rate.
        {"act_pure_premium_rate",
         {{"L", 500000.0}, {"X", 2000.0}, {"Fe", 30.0}, {"V", 0.0}, {"Q", -0.2}},
         {{"rate", {233.333333333}}},
         0},
        {"act_loss_ratio_rate_change",
         {{"L", 650000.0}, {"EP", 1000000.0}, {"F", 0.1}, {"V", 0.15}, {"Q", 0.05}},
         {{"change", {-0.0625}}, {"loss_ratio", {0.65}}, {"permissible", {0.8}}},
         0},
        {"act_loss_ratio_rate_change",
         {{"L", 75000.0}, {"EP", 100000.0}, {"F", 0.05}, {"V", 0.2}, {"Q", 0.03}},
         {{"change", {0.038961038961}}, {"loss_ratio", {0.75}}, {"permissible", {0.77}}},
         0},
        {"act_loss_ratio_rate_change",
         {{"L", 650000.0}, {"EP", 1000000.0}, {"F", 0.0}, {"V", 0.0}, {"Q", -0.49}},
         {{"change", {-0.563758389262}}, {"permissible", {1.49}}},
         0},
    };
    // The partial credibility rows use Z = sqrt(n/n_full) held at 1: 270.5/1082 = 0.25 gives 0.5,
    // and 2000 claims give 1. The rate is (L/X + Fe)/(1 - V - Q) = 280/0.8 = 350, and the change
    // is (L/EP + F)/(1 - V - Q) - 1 = 0.75/0.8 - 1 = -0.0625.
    expect_answers(cases);
}

// Values computed with 50 digits from the same double inputs.
TEST(Credibility, AnswersNearTheEdgesKeepTheirDigits) {
    // For small p the quantile is about p sqrt(pi/2), so 1e-9 gives 1.2533e-9; with p = 1e-20 the
    // sum 1 + p is exactly 1 and a quantile taken from it would be 0. In the first exposure table
    // the subtraction works on numbers near 2e10, where floats are about 4e-6 apart, to reach a
    // result near 4. The rate of 28000075399084 is not 280/1e-11 = 2.8e13, because 0.1 and
    // 0.89999999999 are taken at their exact binary values.
    const Answer cases[] = {
        // The quantile at (1 + p)/2 with p near 0 or 1, where forming (1 + p)/2 first rounds
        // away p's digits (or, for the largest p below 1, all of them).
        {"act_limited_fluctuation_full_credibility",
         {{"p", 1e-9}, {"k", 0.05}},
         {{"z", {1.2533141373155003e-9}}, {"n_full", {6.2831853071795866e-16}}},
         1e-11},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 1e-20}, {"k", 0.05}},
         {{"z", {1.2533141373155002e-20}}, {"n_full", {6.2831853071795851e-38}}},
         1e-11},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 0.999999999}, {"k", 0.05}},
         {{"z", {6.1094102093834491}}, {"n_full", {14929.957242607486}}},
         1e-11},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 0.999999999999}, {"k", 0.05}},
         {{"z", {7.1305098928792724}}, {"n_full", {20337.668532979667}}},
         1e-11},
        {"act_limited_fluctuation_full_credibility",
         {{"p", 0.9999999999999999}, {"k", 0.05}},
         {{"z", {8.2923610758135955}}, {"n_full", {27505.300884667362}}},
         1e-11},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 1e-12}, {"k", 0.05}, {"mean_x", 1.0}, {"sd_x", 1.0}},
         {{"claims_aggregate", {2 * 6.2831853071795855e-22}}, {"claims_frequency", {6.2831853071795855e-22}}},
         1e-11},
        // One risk's exposure dwarfs the others': m - sum m_i^2 / m loses the digits of the VHM.
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 1}, {10, 12}}}, {"m", Matrix{{1e10, 1e10}, {1, 1}}}},
         {{"EPV", {1.0}},
          {"VHM", {49.749999999975}},
          {"k", {0.020100502512572915}},
          {"Z", {0.99999999999899497, 0.99004975124377614}},
          {"premiums", {1.0, 10.900497512447712}},
          {"mean", {1.000000001}}},
         1e-11},
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 1}, {10, 12}, {4, 6}}}, {"m", Matrix{{3e7, 5e7}, {1, 1}, {2, 1}}}},
         {{"EPV", {1.5555555555555556}},
          {"VHM", {23.722222147777779}},
          {"k", {0.065573770697585132}},
          {"Z", {0.99999999918032787, 0.96825396815750639, 0.97860962560275836}},
          {"premiums", {1.0000000000000003, 10.68253969387665, 4.5882353021655502}},
          {"mean", {1.0000003874999758}}},
         1e-11},
        // Little left for losses, with 1 - V rounded (V below 1/2).
        {"act_pure_premium_rate",
         {{"L", 500000.0}, {"X", 2000.0}, {"Fe", 30.0}, {"V", 0.1}, {"Q", 0.89999999999}},
         {{"rate", {28000075399084.372}}},
         1e-11},
        {"act_loss_ratio_rate_change",
         {{"L", 650000.0}, {"EP", 1000000.0}, {"F", 0.1}, {"V", 0.3}, {"Q", 0.699999999998}},
         {{"permissible", {2.0000112677109882e-12}}, {"change", {374997887315.09226}}},
         1e-11},
    };
    expect_answers(cases);
}

using testanswers::Refusal;

// r risks over n periods, row i holding i and i + 1 by turns: every row mean is i + 1/2 and every
// entry lies 1/2 from it.
Matrix alternating(std::size_t r, std::size_t n) {
    // Each row is allocated at its full length n, so the table is rectangular and the loops only
    // assign.
    Matrix X(r, std::vector<double>(n));
    // The sum i + j % 2 is formed in whole numbers before the cast, so the entries are exact. Row
    // 3 reads 3, 4, 3, 4 and so on; the rows differ only by their offset i, which gives equal
    // variances within rows and evenly spaced row means.
    for (std::size_t i = 0; i < r; ++i)
        for (std::size_t j = 0; j < n; ++j) X[i][j] = static_cast<double>(i + j % 2);
    return X;
}

// With every exposure 1 the weighted formulas reduce to the unweighted ones, so the same X must
// give the same EPV, VHM and k through both procedures.
Matrix ones(std::size_t r, std::size_t n) { return Matrix(r, std::vector<double>(n, 1.0)); }

// 200 risks over 100 periods is the largest table; one risk or one period more is refused before
// any entry is read.
TEST(Credibility, TablesAreBoundedInRisksAndPeriods) {
    // Both expected sets follow by hand. Each row has 100 deviations of 1/2, so EPV = 100 *
    // 0.25/99 = 0.252525. The row means run from 0.5 to 199.5 in steps of 1, with variance 200 *
    // 201/12 = 3350, and VHM = 3350 - 0.252525/100 = 3349.997475. The overall mean is 100.
    const Answer largest[] = {
        {"act_buhlmann_empirical",
         {{"X", alternating(200, 100)}},
         {{"EPV", 0.252525252525},
          {"VHM", 3349.99747475},
          {"k", 7.53807292181e-5},
          {"Z", 0.999999246193},
          {"mean", 100.0}},
         0},
        {"act_buhlmann_straub",
         {{"X", alternating(200, 100)}, {"m", ones(200, 100)}},
         {{"EPV", 0.252525252525}, {"VHM", 3349.99747475}, {"k", 7.53807292181e-5}, {"mean", 100.0}},
         0},
    };
    expect_answers(largest);

    // The three messages share their wording and differ in the name of the table, which is how the
    // rows below tell whether the losses or the exposures were refused.
    const std::string data = "the data allows at most 200 risks (rows) and 100 periods (columns)";
    const std::string losses = "the losses per exposure allows at most 200 risks (rows) and 100 periods (columns)";
    const std::string exposures = "the exposures allows at most 200 risks (rows) and 100 periods (columns)";
    Matrix unreadable_risk = alternating(201, 2);
    // A NaN inside a table that is also one row too long. The size message must win; if the
    // entries were read first, the refusal would be about finite numbers.
    unreadable_risk[5][0] = kNaN;
    // The losses are measured before the exposures: with both tables 101 periods wide, the losses
    // are named. In the last two rows the losses have the largest size allowed and the exposures
    // are one period or one risk larger, so the shapes differ as well, and the size limit is
    // reported ahead of that mismatch.
    const Refusal beyond[] = {
        {"act_buhlmann_empirical", {{"X", alternating(201, 100)}}, data},
        {"act_buhlmann_empirical", {{"X", alternating(200, 101)}}, data},
        {"act_buhlmann_empirical", {{"X", unreadable_risk}}, data},
        {"act_buhlmann_straub", {{"X", alternating(201, 2)}, {"m", ones(2, 2)}}, losses},
        {"act_buhlmann_straub", {{"X", alternating(2, 101)}, {"m", ones(2, 101)}}, losses},
        {"act_buhlmann_straub", {{"X", alternating(200, 100)}, {"m", ones(200, 101)}}, exposures},
        {"act_buhlmann_straub", {{"X", alternating(200, 100)}, {"m", ones(201, 100)}}, exposures},
    };
    testanswers::expect_refusals(beyond);
}

// A refusal is the first failed check, so rows with several bad inputs fix the order and rows with
// one fix a limit. Moving a check inside a procedure, or changing a word of its message, breaks a
// row here.
TEST(Credibility, RefusesInItsOwnWordsInCheckOrder) {
    const std::string finite = "every input must be a finite number";
    // One message covers both variances, so it does not say which of them failed: EPV = 0 and VHM
    // = -1 give the same text.
    const std::string variances =
        "the expected process variance and the variance of hypothetical means must be a positive number";
    const std::string count = "the number of observations n must be positive";
    const std::string data_size = "the data needs at least two risks (rows) and two periods (columns)";
    // The estimate subtracts EPV/n from the variance of the row means and can turn negative. Rows
    // 1, 10 and 10, 1 have equal means of 5.5 and EPV 40.5, so it is 0 - 40.5/2 = -20.25.
    const std::string no_vhm =
        "the estimated variance of the hypothetical means is not positive: no credibility (Z = 0)";
    // Rows without any spread inside them, such as 1, 1 and 2, 2, have EPV = 0 while their means
    // still differ, so the check on the hypothetical means passes and this one refuses.
    const std::string no_epv = "the expected process variance estimate is zero";
    const std::string losses_size = "the losses per exposure needs at least two risks (rows) and two periods (columns)";
    const std::string prior = "the gamma prior parameters must be a positive number";
    // Stands for a fraction, a negative count and infinity alike. A count of -0.0 is accepted in
    // WorkedValues, so the sign test goes by value and not by the sign bit.
    const std::string whole = "the claim counts must be whole numbers";
    const std::string level = "the security level p must lie strictly between 0 and 1";
    const std::string tolerance = "the tolerance k must lie strictly between 0 and 1";
    const std::string severity = "the severity mean and standard deviation must be a positive number";
    const std::string nothing_left = "the variable expenses and profit leave nothing for losses";
    // Both ends are refused, -0.5 as well as 1, while -0.49 is answered in WorkedValues. In the
    // loss ratio method an infinite Q gets this message too.
    const std::string provision = "the profit provision Q must lie between -50% and 100%";
    // Zero is accepted and 1 is not: V = 0 passes on to the check of Q in two rows below, while V
    // = 1 stops here.
    const std::string fraction_V = "the variable expense ratio V must be a fraction between 0 and 1";
    // A sound 2 by 2 table with row means 1.5 and 3.5. Passed as the losses, it leaves the
    // exposures as the only possible reason for the refusal.
    const Matrix two{{1, 2}, {3, 4}};
    // The losses are checked completely, size and entries, before the exposures are looked at: a
    // NaN in X is reported although m is a single cell. Size comes before entries too, as the
    // one-row table holding a NaN shows. Among scalars, mu = NaN beats EPV = 0 and n = 0, p is
    // judged before k, the prior before the counts, and F before V.
    const Refusal cases[] = {
        {"act_buhlmann_credibility", {{"mu", kNaN}, {"EPV", 0.0}, {"VHM", 1.0}, {"n", 0.0}, {"xbar", 1.0}}, finite},
        {"act_buhlmann_credibility", {{"mu", 1.0}, {"EPV", 1.0}, {"VHM", 1.0}, {"n", 1.0}, {"xbar", kInf}}, finite},
        {"act_buhlmann_credibility", {{"mu", 1.0}, {"EPV", 0.0}, {"VHM", 1.0}, {"n", 0.0}, {"xbar", 1.0}}, variances},
        {"act_buhlmann_credibility", {{"mu", 1.0}, {"EPV", 1.0}, {"VHM", -1.0}, {"n", 1.0}, {"xbar", 1.0}}, variances},
        {"act_buhlmann_credibility", {{"mu", 1.0}, {"EPV", 1.0}, {"VHM", 1.0}, {"n", 0.0}, {"xbar", 1.0}}, count},
        {"act_buhlmann_credibility", {{"mu", 1.0}, {"EPV", 1.0}, {"VHM", 1.0}, {"n", kInf}, {"xbar", 1.0}}, count},
        {"act_buhlmann_empirical", {{"X", Matrix{}}}, data_size},
        {"act_buhlmann_empirical", {{"X", Matrix{{1}, {2}}}}, data_size},
        {"act_buhlmann_empirical", {{"X", Matrix{{1, 2}}}}, data_size},
        {"act_buhlmann_empirical", {{"X", Matrix{{1, kNaN}}}}, data_size},
        // Only the first row's length is looked at; every row's entries are.
        {"act_buhlmann_empirical", {{"X", Matrix{{1, 2}, {kInf}}}}, "every entry of the data must be a finite number"},
        {"act_buhlmann_empirical", {{"X", Matrix{{1, 2}, {1, 2}}}}, no_vhm},
        {"act_buhlmann_empirical", {{"X", Matrix{{1, 1}, {2, 2}}}}, no_epv},
        {"act_buhlmann_straub", {{"X", Matrix{{1, 2}}}, {"m", Matrix{}}}, losses_size},
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 2}, {3, kNaN}}}, {"m", Matrix{{1}}}},
         "every entry of the losses per exposure must be a finite number"},
        {"act_buhlmann_straub",
         {{"X", two}, {"m", Matrix{{1}, {1}}}},
         "the exposures needs at least two risks (rows) and two periods (columns)"},
        {"act_buhlmann_straub",
         {{"X", two}, {"m", Matrix{{1, 1}, {1, kNaN}}}},
         "every entry of the exposures must be a finite number"},
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 2, 3}, {3, 4, 5}}}, {"m", two}},
         "the exposures must have the same shape as the losses"},
        {"act_buhlmann_straub",
         {{"X", Matrix{{1, 2}, {3, 4}, {5, 6}}}, {"m", two}},
         "the exposures must have the same shape as the losses"},
        {"act_buhlmann_straub", {{"X", two}, {"m", Matrix{{1, 1}, {0, 1}}}}, "every exposure must be positive"},
        // Every entry equal: b = 0 and v = 0, and the VHM is tested first.
        {"act_buhlmann_straub", {{"X", Matrix{{3, 3}, {3, 3}}}, {"m", Matrix{{1, 2}, {3, 4}}}}, no_vhm},
        {"act_buhlmann_straub", {{"X", Matrix{{1, 10}, {10, 1}}}, {"m", Matrix{{1, 1}, {1, 1}}}}, no_vhm},
        {"act_buhlmann_straub", {{"X", Matrix{{5, 5}, {7, 7}}}, {"m", Matrix{{1, 1}, {1, 1}}}}, no_epv},
        {"act_poisson_gamma_credibility",
         {{"alpha", 0.0}, {"theta", 0.5}, {"counts", std::vector<double>{1.5}}},
         prior},
        {"act_poisson_gamma_credibility", {{"alpha", 3.0}, {"theta", kNaN}, {"counts", std::vector<double>{1}}}, prior},
        {"act_poisson_gamma_credibility",
         {{"alpha", 3.0}, {"theta", 0.5}, {"counts", std::vector<double>{2, 1.5}}},
         whole},
        {"act_poisson_gamma_credibility", {{"alpha", 3.0}, {"theta", 0.5}, {"counts", std::vector<double>{-1}}}, whole},
        {"act_poisson_gamma_credibility",
         {{"alpha", 3.0}, {"theta", 0.5}, {"counts", std::vector<double>{kInf}}},
         whole},
        {"act_limited_fluctuation_full_credibility", {{"p", 0.0}, {"k", 0.0}}, level},
        {"act_limited_fluctuation_full_credibility", {{"p", 1.0}, {"k", 0.05}}, level},
        {"act_limited_fluctuation_full_credibility", {{"p", 0.9}, {"k", 1.0}}, tolerance},
        {"act_limited_fluctuation_full_credibility", {{"p", 0.9}, {"k", kNaN}}, tolerance},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", kNaN}, {"k", 0.0}, {"mean_x", 0.0}, {"sd_x", 1.0}},
         level},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 0.9}, {"k", -0.05}, {"mean_x", 0.0}, {"sd_x", 1.0}},
         tolerance},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 0.9}, {"k", 0.05}, {"mean_x", 0.0}, {"sd_x", 1.0}},
         severity},
        {"act_limited_fluctuation_severity_aggregate",
         {{"p", 0.9}, {"k", 0.05}, {"mean_x", 1000.0}, {"sd_x", 0.0}},
         severity},
        {"act_partial_credibility",
         {{"n", -1.0}, {"n_full", 0.0}, {"xbar", 1.0}, {"M", 1.0}},
         "the observed claims n must be zero or positive"},
        {"act_partial_credibility",
         {{"n", 1.0}, {"n_full", 0.0}, {"xbar", kNaN}, {"M", 1.0}},
         "the full credibility standard must be a positive number"},
        {"act_partial_credibility", {{"n", 1.0}, {"n_full", 10.0}, {"xbar", 1.0}, {"M", kInf}}, finite},
        {"act_pure_premium_rate",
         {{"L", -1.0}, {"X", 0.0}, {"Fe", 30.0}, {"V", 0.15}, {"Q", 0.05}},
         "the losses and the fixed expense per exposure must be zero or positive"},
        {"act_pure_premium_rate",
         {{"L", 1.0}, {"X", 0.0}, {"Fe", 30.0}, {"V", 1.0}, {"Q", 0.05}},
         "the exposures must be a positive number"},
        {"act_pure_premium_rate", {{"L", 1.0}, {"X", 1.0}, {"Fe", 30.0}, {"V", kNaN}, {"Q", 0.05}}, finite},
        {"act_pure_premium_rate", {{"L", 1.0}, {"X", 1.0}, {"Fe", 30.0}, {"V", 1.0}, {"Q", 0.05}}, fraction_V},
        {"act_pure_premium_rate", {{"L", 1.0}, {"X", 1.0}, {"Fe", 30.0}, {"V", 0.0}, {"Q", -0.5}}, provision},
        {"act_pure_premium_rate", {{"L", 1.0}, {"X", 1.0}, {"Fe", 30.0}, {"V", 0.0}, {"Q", 1.0}}, provision},
        {"act_loss_ratio_rate_change",
         {{"L", -1.0}, {"EP", 0.0}, {"F", 0.1}, {"V", 0.15}, {"Q", 0.05}},
         "the losses must be zero or positive"},
        {"act_loss_ratio_rate_change",
         {{"L", 1.0}, {"EP", 0.0}, {"F", 0.1}, {"V", 0.15}, {"Q", 0.05}},
         "the earned premium at current rates must be a positive number"},
        {"act_loss_ratio_rate_change",
         {{"L", 1.0}, {"EP", 1.0}, {"F", 1.0}, {"V", 1.0}, {"Q", 0.05}},
         "the fixed expense ratio F must be a fraction between 0 and 1"},
        {"act_loss_ratio_rate_change", {{"L", 1.0}, {"EP", 1.0}, {"F", 0.1}, {"V", -0.1}, {"Q", 0.05}}, fraction_V},
        {"act_loss_ratio_rate_change", {{"L", 1.0}, {"EP", 1.0}, {"F", 0.1}, {"V", 0.1}, {"Q", kInf}}, provision},
    };
    testanswers::expect_refusals(cases);
}

// V + Q = 1 as typed leaves 1 - V - Q at 0 or at a residue of the inputs' binary forms (about
// 5.6e-17 for 0.7 and 0.3), which would give a rate change of 1.35e16: both methods refuse.
TEST(Ratemaking, NothingLeftForLossesWhenVPlusQIsOne) {
    // The pair 0.5 and 0.5 leaves exactly 0, others a tiny residue. The last pair leaves 1e-13,
    // far more than rounding can explain, and is still refused, while the 2e-12 left by V = 0.3
    // and Q = 0.699999999998 is answered in AnswersNearTheEdgesKeepTheirDigits. The smallest
    // remainder accepted lies between the two.
    const double pairs[][2] = {{0.7, 0.3}, {0.6, 0.4}, {0.5, 0.5}, {0.999, 0.001}, {0.3, 0.7 - 1e-13}};
    for (const auto& [V, Q] : pairs) {
        SCOPED_TRACE(testing::Message() << "V " << V << ", Q " << Q);
        // Apart from V and Q these are inputs that WorkedValues gets answers for, here and in the
        // map below, so the refusal can come only from the pair.
        const qo::ArgMap rate{{"L", 500000.0}, {"X", 2000.0}, {"Fe", 30.0}, {"V", V}, {"Q", Q}};
        const qo::ArgMap change{{"L", 650000.0}, {"EP", 1000000.0}, {"F", 0.1}, {"V", V}, {"Q", Q}};
        // Both calls finish before the loop body starts, and the two procedures must refuse in the
        // same words.
        for (act::NativeResult r : {act::dispatch_native("act_pure_premium_rate", rate),
                                    act::dispatch_native("act_loss_ratio_rate_change", change)}) {
            // A failed ASSERT leaves the test at once, so the error is not read from a result that
            // holds an answer; the remaining pairs are then not tried.
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().message, "the variable expenses and profit leave nothing for losses");
        }
    }
}

} // namespace
