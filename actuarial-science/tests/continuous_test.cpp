// Benefits at the moment of death and continuous annuities: under UDD from a table, Thiele's
// endowment under constant forces and whole life under Makeham's law. The worked values, the
// reserve at issue and at maturity, every refusal in its order, and the values at rates and
// forces near 0 against values computed in high precision.
#include "act/procedures.hpp"
#include "act/thiele.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using act::Val;
using testanswers::Answer;
using testanswers::hundred_ages;
using testanswers::Refusal;

// NaN compares false with every number, so no ordered comparison places it inside a range. The row
// of RefusalsInTheirOrder that passes it as mu expects the same message as mu = 0 and mu = 2.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The last q of 1 closes the table. Survival to each year end is 0.9, 0.72, 0.36 and 0, which sums
// to 1.98; half a year more for deaths spread evenly over the year gives 2.48, the a_bar expected
// below when the rate is all but 0.
const std::vector<double> kFour = {0.1, 0.2, 0.5, 1.0};
// Also closed by a last q of 1. Its survival probabilities sum to 4.865035658, and the half year
// on top gives the a_bar of 5.365035658 expected at i = 1e-154.
const std::vector<double> kSeven = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};

// The expected numbers hang together and can be checked by hand. Under UDD, A_bar = A i/delta and
// a_bar = (1 - A_bar)/delta with delta = ln(1 + i): for kFour at 5%, 0.865658 * 1.024797 =
// 0.887123. For the first endowment k = mu + delta = 0.07 and e^(-1.4) = 0.246597, so a_bar =
// 0.753403/0.07 = 10.7629, A_bar = 0.02 a_bar + 0.246597 = 0.461855 and P = 1000 A_bar/a_bar =
// 42.9118.
TEST(Continuous, WorkedValues) {
    const qo::ArgMap makeham = {{"A", 0.00022}, {"B", 2.7e-06},  {"c", 1.124}, {"x", 50.0},
                                {"i", 0.05},    {"S", 100000.0}, {"t", 10.0}};
    // A copy that differs only in t, so the row using it tests the reserve at issue and nothing
    // else; changing the base map changes both rows.
    qo::ArgMap makeham_at_issue = makeham;
    makeham_at_issue["t"] = 0.0;
    // A row may name just some of the outputs, as the one at t = 20 does with P and V. The reserve
    // is S A_bar - P a_bar over the term still to run: at t = 10 that is 640.418 - 42.9118 *
    // 7.19164 = 331.812.
    const Answer cases[] = {
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 0.05}},
         {{"A_bar", 0.887123298818}, {"A", 0.865657827757}, {"a_bar", 2.31351345304}},
         0},
        {"act_continuous_insurance_udd",
         {{"q", kSeven}, {"i", 0.06}},
         {{"A_bar", 0.734604493985}, {"A", 0.713410029458}, {"a_bar", 4.55466756731}},
         0},
        {"act_continuous_insurance_udd",
         {{"q", std::vector{1.0}}, {"i", 0.05}},
         {{"A_bar", 0.975996872109}, {"A", 0.952380952381}, {"a_bar", 0.491966532592}},
         0},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 10.0}},
         {{"P", 42.9117572531}, {"A_bar", 0.461854974244}, {"a_bar", 10.7629005151}, {"V", 331.812227832}},
         0},
        {"act_thiele_endowment",
         {{"mu", 0.05}, {"delta", 0.04}, {"n", 10.0}, {"S", 50000.0}, {"t", 3.0}},
         {{"P", 5583.02987682}, {"A_bar", 0.736253182107}, {"a_bar", 6.59367044733}, {"V", 10618.1073596}},
         0},
        // At maturity V is S itself; just before it, a hair below; at issue exactly 0 here.
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 20.0}},
         {{"P", 42.9117572531}, {"V", 1000.0}},
         0},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 19.999}},
         {{"V", 999.9070915}},
         1e-10},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 0.0}},
         {{"V", 0.0}},
         0},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 100.0}, {"S", 1000.0}, {"t", 7.5}},
         {{"A_bar", 0.286365629975}},
         1e-11},
        {"act_makeham_continuous_whole_life",
         makeham,
         {{"a_bar", 16.5203732076}, {"A_bar", 0.193968279062}, {"P", 1174.11560033}, {"V", 12836.4717411}},
         0},
        {"act_makeham_continuous_whole_life",
         {{"A", 0.0007}, {"B", 5e-05}, {"c", 1.09}, {"x", 40.0}, {"i", 0.04}, {"S", 1000.0}, {"t", 5.0}},
         {{"a_bar", 19.309508675}, {"A_bar", 0.242667299128}, {"P", 12.5672435903}, {"V", 55.1885530381}},
         0},
        // Both integrals are the same one at t = 0.
        {"act_makeham_continuous_whole_life", makeham_at_issue, {{"V", 0.0}}, 0},
    };
    testanswers::expect_answers(cases);
}

// Tests the helper behind the endowment on its own, without premium or sum insured. With E = e^(-k
// s) the pair is a_bar = (1 - E)/k and A_bar = mu a_bar + E. For s = 10, E = e^(-0.7) = 0.496585,
// which gives 7.19164 and 0.143833 + 0.496585 = 0.640418.
TEST(Continuous, ThieleTermValues) {
    // Here s is the term still to run, not the time since issue: 20 and 10 match t = 0 and t = 10
    // of the first worked endowment. At s = 0 the insurance is worth 1 and the annuity 0, which is
    // why the reserve at maturity equals S.
    struct Case {
        double k, mu, s, A_bar, a_bar;
    } cases[] = {
        {0.07, 0.02, 20.0, 0.461854974244, 10.7629005151},
        {0.07, 0.02, 10.0, 0.640418074, 7.19163852},
        {0.07, 0.02, 0.0, 1.0, 0.0},
        // e^(-k s) underflows: the values of an endless term, mu/k and 1/k.
        {0.07, 0.02, 1e5, 0.02 / 0.07, 1.0 / 0.07},
    };
    for (const Case& c : cases) {
        // The rows share k and mu, so s alone tells which one failed.
        SCOPED_TRACE(c.s);
        // The forces are bound first and the result is a callable value, so one f can be evaluated
        // at several terms; here it is built anew for each row and called once with s.
        Val f = act::thiele_term_values(c.k, c.mu);
        Val values = act::invoke(f, c.s);
        // The insurance value comes first and the annuity second. Both are plain numbers, so a
        // swapped order would show up only as wrong values.
        auto [A_bar, a_bar] = act::unpack<2>(values);
        // The typed value for s = 10 stops at nine decimals, so it may be off by half a unit
        // there, 5e-10. A tighter bound would test the rounding of the constant.
        EXPECT_NEAR(qo::value_to_float(A_bar.get()).value(), c.A_bar, 5e-10);
        // Ten times wider than the line above, since 7.19163852 is typed to eight decimals.
        EXPECT_NEAR(qo::value_to_float(a_bar.get()).value(), c.a_bar, 5e-9);
    }
}

// Near a zero rate or force the textbook forms subtract numbers within a few parts in 1e12 of each
// other; the answers must keep their digits (values from a 50-digit computation).
TEST(Continuous, NearZeroRatesAndForces) {
    const std::vector<double> hundred = hundred_ages();
    // At small i the insurance falls short of 1 by i times the mean time to payment: for kFour at
    // 1e-12 that is 2.48e-12 for A_bar and 2.98e-12 for A, paid half a year later on average. A
    // float near 1 has steps of about 1e-16, so 1 + i keeps only some four digits of such a rate,
    // and a form that divides 1 - A_bar by delta loses the rest. In the endowment rows P tends to
    // S/n = 50 and V to S t/n = 500.
    const Answer cases[] = {
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 1e-12}},
         {{"A_bar", 0.99999999999752}, {"A", 0.99999999999702}, {"a_bar", 2.4799999999964133}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 1e-9}},
         {{"A_bar", 0.99999999752}, {"A", 0.99999999702000001}, {"a_bar", 2.4799999964133333}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 1e-6}},
         {{"A_bar", 0.99999752000482666}, {"A", 0.99999702000639999}, {"a_bar", 2.4799964133388433}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", hundred}, {"i", 1e-12}},
         {{"A_bar", 0.99999999998310156}, {"A", 0.99999999998260156}, {"a_bar", 16.898443855196317}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", hundred}, {"i", 1e-9}},
         {{"A_bar", 0.99999998310155634}, {"A", 0.99999998260155634}, {"a_bar", 16.898443672610864}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", hundred}, {"i", 1e-6}},
         {{"A_bar", 0.99998310174736033}, {"A", 0.99998260175614278}, {"a_bar", 16.898261088797597}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 1e-12}, {"delta", 1e-12}, {"n", 20.0}, {"S", 1000.0}, {"t", 10.0}},
         {{"P", 50.0}, {"A_bar", 0.99999999998}, {"a_bar", 19.9999999996}, {"V", 499.999999995}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 1e-9}, {"delta", 1e-9}, {"n", 20.0}, {"S", 1000.0}, {"t", 10.0}},
         {{"P", 50.000000000000007}, {"A_bar", 0.9999999800000004}, {"a_bar", 19.999999600000005}, {"V", 499.999995}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 1e-6}, {"delta", 1e-6}, {"n", 20.0}, {"S", 1000.0}, {"t", 10.0}},
         {{"P", 50.000000006666667},
          {"A_bar", 0.99998000039999467},
          {"a_bar", 19.99960000533328},
          {"V", 499.99500000000017}},
         1e-9},
        // Forces so small that e^(-k n) rounds to 1: the annuity is still the term itself.
        {"act_thiele_endowment",
         {{"mu", 1e-17}, {"delta", 1e-17}, {"n", 1.0}, {"S", 1000.0}, {"t", 0.5}},
         {{"P", 1000.0}, {"A_bar", 1.0}, {"a_bar", 1.0}, {"V", 500.0}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

// Rates whose square is no float (below 1e-154, down to the subnormal ones), and reserves at a
// duration so small that S A - P a keeps none of its digits; values from a high-precision
// computation of the textbook forms.
TEST(Continuous, EdgesOfTheAcceptedInputs) {
    // 1e-200 squared underflows to 0, so a form that divides by the square of the rate breaks down
    // there. For tiny t the reserve grows at the rate P - mu S = 42.9118 - 20 = 22.9118 a year,
    // hence 2.29e-8 at t = 1e-9 and 2.29e-299 at t = 1e-300. In the last row e^(-140) is
    // negligible, so P = mu S = 0.5 and V reduces to e^(-1.4 * 0.1) = 0.869358.
    const Answer cases[] = {
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 1e-200}},
         {{"A_bar", 1.0}, {"A", 1.0}, {"a_bar", 2.48}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 1e-310}},
         {{"A_bar", 1.0}, {"A", 1.0}, {"a_bar", 2.48}},
         1e-9},
        {"act_continuous_insurance_udd",
         {{"q", kSeven}, {"i", 1e-154}},
         {{"A_bar", 1.0}, {"A", 1.0}, {"a_bar", 5.365035658}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 1e-9}},
         {{"P", 42.911757253092029},
          {"A_bar", 0.46185497424400461},
          {"a_bar", 10.762900515119907},
          {"V", 2.2911757253893941e-8}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 0.02}, {"delta", 0.05}, {"n", 20.0}, {"S", 1000.0}, {"t", 1e-300}},
         {{"P", 42.911757253092029},
          {"A_bar", 0.46185497424400461},
          {"a_bar", 10.762900515119907},
          {"V", 2.2911757253092029e-299}},
         1e-9},
        {"act_thiele_endowment",
         {{"mu", 0.5}, {"delta", 0.9}, {"n", 100.0}, {"S", 1.0}, {"t", 99.9}},
         {{"P", 0.5}, {"A_bar", 0.35714285714285714}, {"a_bar", 0.71428571428571427}, {"V", 0.86935823539881274}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

// Under Makeham's law: forces of mortality of hundreds or millions a year, laws that decay over
// thousands of years, B near the end of the float range, c next to 1, interest rates near 0 and
// near 1, short and long t. Each output against a 50-digit computation (with the body's own
// delta, the float log1p(i)).
TEST(Continuous, MakehamSteepAndSlowLawsKeepEveryDigit) {
    // Seven doubles in a row: two arguments passed in the wrong order still compile, so keep to A,
    // B, c, x, i, S, t when adding a row.
    auto makeham = [](double A, double B, double c, double x, double i, double S, double t) {
        return qo::ArgMap{{"A", A}, {"B", B}, {"c", c}, {"x", x}, {"i", i}, {"S", S}, {"t", t}};
    };
    // Limits that confirm the extreme rows: in the first the force at age 60 is 0.01 * 1.3^60,
    // about 68644 a year, so a_bar is near 1/68644 = 1.4568e-5 and P near 1000 * 68644. With B =
    // 1e-300 and A = 0.0999 the force is practically constant, and a_bar = 1/(0.0999 + ln 1.99) =
    // 1.26898. The c of 1.0000000000000002 is the next float above 1, where ln c is about 2.2e-16.
    // The last two rows repeat the laws of WorkedValues with more digits.
    const Answer cases[] = {
        {"act_makeham_continuous_whole_life",
         makeham(0.0, 0.01, 1.3, 60.0, 0.05, 1000.0, 0.0),
         {{"a_bar", 1.4567898033369432e-5}, {"A_bar", 0.99999928922986335}, {"P", 68644034.09052225}, {"V", 0.0}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.00022, 2.7e-06, 1.124, 100.0, 0.05, 1000.0, 60.0),
         {{"a_bar", 2.1847257318229359},
          {"A_bar", 0.89340687287917647},
          {"P", 408.93319461830913},
          {"V", 998.72230143031197}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0, 1e-09, 1.0001, 0.0, 1e-09, 1.0, 100.0),
         {{"a_bar", 109357.1973331838},
          {"A_bar", 0.99989064280272149},
          {"P", 9.1433455427383246e-6},
          {"V", 0.00091423414435745974}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0, 1e-09, 1.0001, 0.0, 0.05, 1000.0, 1e-06),
         {{"a_bar", 20.49593389334183},
          {"A_bar", 2.053802639187295e-8},
          {"P", 1.0020536999558139e-6},
          {"V", 2.0536999559164835e-15}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0999, 1e-300, 1.0001, 0.0, 0.99, 1.0, 3.0),
         {{"a_bar", 1.2689797514529076},
          {"A_bar", 0.12677107717014547},
          {"P", 0.099900000000000003},
          {"V", 3.8078031392894261e-304}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0, 0.0999, 1.4999, 120.0, 0.5, 1000000.0, 100.0),
         {{"a_bar", 7.463763964855874e-21}, {"A_bar", 1.0}, {"P", 1.3398065703961608e+26}, {"V", 1000000.0}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.001, 1e-300, 1.4999, 0.0, 0.01, 100.0, 100.0),
         {{"a_bar", 91.321440895329818},
          {"A_bar", 0.091321449103434156},
          {"P", 0.10000000898814589},
          {"V", 1.6328230921566393e-6}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.00022, 2.7e-06, 1.124, 50.0, 0.05, 100000.0, 1e-09),
         {{"a_bar", 16.520373207568203},
          {"A_bar", 0.19396827906246135},
          {"P", 1174.115600327975},
          {"V", 1.0588590544291985e-6}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0007, 5e-05, 1.09, 120.0, 1e-12, 1000.0, 0.5),
         {{"a_bar", 0.61272501250185684},
          {"A_bar", 0.99999999999938727},
          {"P", 1632.0534980548992},
          {"V", 40.209357700255306}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0, 1e-09, 1.0000000000000002, 0.0, 0.3, 1.0, 100.0),
         {{"a_bar", 3.8114946721809097},
          {"A_bar", 3.8114946721809132e-9},
          {"P", 1.0000000000000009e-9},
          {"V", 8.4632182865828188e-23}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.05, 1e-06, 1.3, 0.0, 1e-06, 1.0, 20.0),
         {{"a_bar", 17.859613168400864},
          {"A_bar", 0.9999821403957614},
          {"P", 0.055991254175932358},
          {"V", 0.20514222845297794}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.00022, 2.7e-06, 1.124, 50.0, 0.05, 100000.0, 10.0),
         {{"a_bar", 16.520373207568203},
          {"A_bar", 0.19396827906246135},
          {"P", 1174.115600327975},
          {"V", 12836.471741053147}},
         1e-9},
        {"act_makeham_continuous_whole_life",
         makeham(0.0007, 5e-05, 1.09, 40.0, 0.04, 1000.0, 5.0),
         {{"a_bar", 19.3095086749806},
          {"A_bar", 0.2426672991277891},
          {"P", 12.567243590315376},
          {"V", 55.188553038076375}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

// Order is tested by rows with two bad inputs, where the message shows which check ran first; the
// other rows have one bad input and pin a limit. Reordering the checks of a procedure therefore
// breaks this test even if each input is still refused.
TEST(Continuous, RefusalsInTheirOrder) {
    // Expected for 0, 2 and NaN, so the lower limit itself is refused, while the tests above get
    // answers down to 1e-17.
    const std::string mortality = "the force of mortality must lie between 0 and 1";
    const std::string interest = "the force of interest must lie between 0 and 1";
    // The lower end is refused and the upper one is not: n = 0 fails here, while n = 100 is
    // answered in WorkedValues.
    const std::string term = "the term n must lie between 0 and 100 years";
    // Both ends belong to the range: t = 0 and t = n = 20 are answered in WorkedValues, and -0.1
    // and 20.5 fail here.
    const std::string time = "t must lie between 0 and n";
    auto thiele = [](double mu, double delta, double n, double S, double t) {
        return qo::ArgMap{{"mu", mu}, {"delta", delta}, {"n", n}, {"S", S}, {"t", t}};
    };
    auto makeham = [](double A, double B, double c, double x, double i, double S, double t) {
        return qo::ArgMap{{"A", A}, {"B", B}, {"c", c}, {"x", x}, {"i", i}, {"S", S}, {"t", t}};
    };
    // Three rows carry two faults. The table with 1.2 inside and 0.9 at the end gets the message
    // on the range of q, so entries are checked before closure. With mu and delta both 2,
    // mortality is named first. With i = 1 and S = 0, interest comes before the sum insured. The
    // values c = 1.5 and i = 1 also show that these upper limits are themselves refused.
    const Refusal cases[] = {
        {"act_continuous_insurance_udd",
         {{"q", std::vector{0.1, 0.2, 0.5, 0.9}}, {"i", 0.05}},
         "a whole-life table must close: its last q must be 1"},
        {"act_continuous_insurance_udd",
         {{"q", std::vector{0.1, 1.2, 0.5, 0.9}}, {"i", 0.05}},
         "every death probability q must lie between 0 and 1"},
        {"act_continuous_insurance_udd",
         {{"q", kFour}, {"i", 0.0}},
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_thiele_endowment", thiele(2.0, 2.0, 20.0, 1000.0, 10.0), mortality},
        {"act_thiele_endowment", thiele(0.0, 0.05, 20.0, 1000.0, 10.0), mortality},
        {"act_thiele_endowment", thiele(kNaN, 0.05, 20.0, 1000.0, 10.0), mortality},
        {"act_thiele_endowment", thiele(0.02, 1.0, 20.0, 1000.0, 10.0), interest},
        {"act_thiele_endowment", thiele(0.02, 0.05, 0.0, 1000.0, 0.0), term},
        {"act_thiele_endowment", thiele(0.02, 0.05, 100.5, 1000.0, 10.0), term},
        {"act_thiele_endowment", thiele(0.02, 0.05, 20.0, 0.0, 10.0), "the sum insured S must be a positive number"},
        {"act_thiele_endowment", thiele(0.02, 0.05, 20.0, 1000.0, -0.1), time},
        {"act_thiele_endowment", thiele(0.02, 0.05, 20.0, 1000.0, 20.5), time},
        {"act_makeham_continuous_whole_life", makeham(-0.001, 2.7e-06, 1.124, 50.0, 0.05, 100000.0, 10.0),
         "Makeham's A must be zero or positive"},
        {"act_makeham_continuous_whole_life", makeham(0.00022, 2.7e-06, 1.5, 50.0, 0.05, 100000.0, 10.0),
         "c must lie between 1 and 1.5"},
        {"act_makeham_continuous_whole_life", makeham(0.00022, 2.7e-06, 1.124, 50.0, 0.05, 100000.0, 100.5),
         "t must lie between 0 and 100 years"},
        {"act_makeham_continuous_whole_life", makeham(0.00022, 2.7e-06, 1.124, 50.0, 1.0, 0.0, 10.0),
         "the interest rate i must lie between 0 and 100% (write 5% or 0.05)"},
        {"act_makeham_continuous_whole_life", makeham(0.00022, 2.7e-06, 1.124, 50.0, 0.05, 0.0, 10.0),
         "the sum insured S must be a positive number"},
    };
    testanswers::expect_refusals(cases);
}

} // namespace
