// Deferred and m-thly life annuities: the worked values, the deferments at the ends of the table,
// every refusal in its order, and alpha(m) and beta(m) near a zero rate against values computed
// in high precision.
#include "act/procedures.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using testanswers::Answer;
using testanswers::hundred_ages;
using testanswers::Refusal;

const std::vector<double> kFour = {0.1, 0.2, 0.5, 1.0};
const std::vector<double> kSeven = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};

qo::ArgValue I(std::int64_t n) { return n; }

TEST(DeferredAndMthlyAnnuities, WorkedValues) {
    const Answer cases[] = {
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(2)}, {"P", 1000.0}},
         {{"ua_due", 0.964042759961}, {"EPV", 964.042759961}},
         0},
        {"act_deferred_annuity",
         {{"q", kSeven}, {"i", 0.04}, {"u", I(3)}, {"P", 5000.0}},
         {{"ua_due", 2.48414814381}, {"EPV", 12420.740719}},
         0},
        // No deferment: the whole-life annuity-due; the longest: one payment.
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(0)}, {"P", 1000.0}},
         {{"ua_due", 2.8211856171}, {"EPV", 2821.1856171}},
         0},
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(3)}, {"P", 1000.0}},
         {{"ua_due", 0.310981535471}},
         0},
        {"act_deferred_annuity", {{"q", std::vector{1.0}}, {"i", 0.05}, {"u", I(0)}, {"P", 1.0}}, {{"ua_due", 1.0}}, 0},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 0.05}, {"m", I(12)}},
         {{"a_m", 2.3552334027}, {"alpha", 1.00019701122}, {"beta", 0.466508019623}, {"a_due", 2.8211856171}},
         0},
        {"act_mthly_annuity_udd",
         {{"q", kSeven}, {"i", 0.04}, {"m", I(4)}},
         {{"a_m", 4.92478780165}, {"alpha", 1.00012018249}, {"beta", 0.381188779391}, {"a_due", 5.30533897221}},
         0},
        // Once a year nothing is lost to conversion: beta is 0, not a rounding residue.
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 0.05}, {"m", I(1)}},
         {{"a_m", 2.8211856171}, {"alpha", 1.0}, {"beta", 0.0}},
         0},
        {"act_mthly_annuity_udd",
         {{"q", std::vector{1.0}}, {"i", 0.05}, {"m", I(12)}},
         {{"a_m", 0.533688991597}, {"a_due", 1.0}},
         0},
    };
    testanswers::expect_answers(cases);
}

// i - i(m) and (1+i)^(1/m) - 1 cancel near a zero rate, and at daily conversion even at 5%
// (values from a 50-digit computation).
TEST(DeferredAndMthlyAnnuities, AlphaAndBetaNearZeroRates) {
    const std::vector<double> hundred = hundred_ages();
    const Answer cases[] = {
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-12}, {"m", I(12)}},
         {{"a_m", 2.5216666666630811}, {"alpha", 1.0}, {"beta", 0.45833333333349884}, {"a_due", 2.97999999999658}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-9}, {"m", I(12)}},
         {{"a_m", 2.5216666630811574}, {"alpha", 1.0}, {"beta", 0.45833333349884259}, {"a_due", 2.97999999658}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-6}, {"m", I(12)}},
         {{"a_m", 2.5216630811629154},
          {"alpha", 1.0000000000000828},
          {"beta", 0.45833349884255122},
          {"a_due", 2.97999658000522}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 0.05}, {"m", I(365)}},
         {{"a_m", 2.31488337365}, {"alpha", 1.0001983876}, {"beta", 0.506861931685}},
         0},
        {"act_mthly_annuity_udd",
         {{"q", hundred}, {"i", 1e-12}, {"m", I(12)}},
         {{"a_m", 16.940110521862985}, {"alpha", 1.0}, {"beta", 0.45833333333349884}, {"a_due", 17.398443855196483}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", hundred}, {"i", 1e-9}, {"m", I(12)}},
         {{"a_m", 16.940110339278688}, {"beta", 0.45833333349884259}, {"a_due", 17.39844367277753}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", hundred}, {"i", 1e-6}, {"m", I(12)}},
         {{"a_m", 16.939927756621661}, {"beta", 0.45833349884255122}, {"a_due", 17.398261255462772}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", hundred}, {"i", 0.05}, {"m", I(365)}},
         {{"a_m", 10.690459554332544}, {"beta", 0.50686193168452171}, {"a_due", 11.195100516944533}},
         1e-11},
    };
    testanswers::expect_answers(cases);
}

// Rates below 1e-154, where i d and i(m) d(m) are no floats, down to a subnormal one; values from
// a high-precision computation of the textbook forms.
TEST(DeferredAndMthlyAnnuities, RatesWhoseSquareIsNoFloat) {
    const Answer cases[] = {
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-158}, {"m", I(12)}},
         {{"a_m", 2.5216666666666666}, {"alpha", 1.0}, {"beta", 0.45833333333333333}, {"a_due", 2.98}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-200}, {"m", I(12)}},
         {{"a_m", 2.5216666666666666}, {"alpha", 1.0}, {"beta", 0.45833333333333333}, {"a_due", 2.98}},
         1e-9},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 1e-320}, {"m", I(365)}},
         {{"a_m", 2.4813698630136986}, {"alpha", 1.0}, {"beta", 0.49863013698630137}, {"a_due", 2.98}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

TEST(DeferredAndMthlyAnnuities, RefusalsInTheirOrder) {
    const Refusal cases[] = {
        {"act_deferred_annuity",
         {{"q", std::vector{0.1, 0.2, 0.5}}, {"i", 0.05}, {"u", I(9)}, {"P", 0.0}},
         "a whole-life table must close: its last q must be 1"},
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 1.0}, {"u", I(2)}, {"P", 1000.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(9)}, {"P", 0.0}},
         "the annual payment P must be a positive number"},
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(-1)}, {"P", 1000.0}},
         "the deferment u must be a whole number of at least 0"},
        {"act_deferred_annuity",
         {{"q", kFour}, {"i", 0.05}, {"u", I(4)}, {"P", 1000.0}},
         "the deferment must end before the table closes"},
        {"act_mthly_annuity_udd",
         {{"q", std::vector{0.1, 1.5, 1.0}}, {"i", 0.05}, {"m", I(12)}},
         "every death probability q must lie between 0 and 1"},
        {"act_mthly_annuity_udd",
         {{"q", kFour}, {"i", 0.05}, {"m", I(0)}},
         "the number of payments per year m must be a whole number of at least 1"},
        {"act_mthly_annuity_udd", {{"q", kFour}, {"i", 0.05}, {"m", I(366)}}, "m must be at most 365"},
    };
    testanswers::expect_refusals(cases);
}

} // namespace
