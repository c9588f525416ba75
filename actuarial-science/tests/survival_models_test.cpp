// Central death rates, fractional ages, the laws of mortality and multiple decrements through the
// field's dispatcher, and Makeham's routines on their own.
#include "act/lib.hpp"
#include "act/makeham.hpp"
#include "act/procedures.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/solve/solve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using act::Val;

// NaN stands in rows whose inputs must also satisfy a range. A check that merely looks for a value
// below or above its bounds would accept it, because both comparisons are false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

qo::ArgValue S(const char* text) { return std::string(text); }

// One call that must be refused. Several rows hold more than one bad input, and the sentence then
// tells which check ran first.
struct Refusal {
    const char* key;
    qo::ArgMap args;
    const char* sentence;
};

// The first row has both a bad assumption and m = 0, and the assumption wins. Many bounds are
// open: mu = 5, x = omega, t = omega - x and q1 + q2 = 1 are refused exactly at the limit.
// Assumption names are matched with their case, so "UDD" fails where "udd" passes. For the single
// decrements, q'(1) = 1 is refused before the NaN in q'(2) is noticed, while an infinite q'(1)
// gets the finite-number sentence.
TEST(SurvivalModels, RefuseInTheirOwnWordsInCheckOrder) {
    const Refusal cases[] = {
        {"act_central_death_rate", {{"m", 0.0}, {"assumption", S("balducci")}}, "assumption: udd or constant_force"},
        {"act_central_death_rate", {{"m", 0.0}, {"assumption", S("udd")}}, "the central death rate must be positive"},
        {"act_central_death_rate",
         {{"m", kNaN}, {"assumption", S("constant_force")}},
         "the central death rate must be positive"},
        {"act_central_death_rate",
         {{"m", 2.0}, {"assumption", S("udd")}},
         "under UDD the central death rate must lie below 2"},
        {"act_fractional_age",
         {{"q", 0.0}, {"s", 2.0}, {"assumption", S("UDD")}},
         "assumption: udd, constant_force or balducci"},
        {"act_fractional_age",
         {{"q", 1.0}, {"s", 1.0}, {"assumption", S("udd")}},
         "q must lie strictly between 0 and 1"},
        {"act_fractional_age",
         {{"q", 0.0}, {"s", 0.5}, {"assumption", S("balducci")}},
         "q must lie strictly between 0 and 1"},
        {"act_fractional_age",
         {{"q", 0.1}, {"s", 0.0}, {"assumption", S("constant_force")}},
         "the fraction of a year s must lie strictly between 0 and 1"},
        {"act_fractional_age",
         {{"q", 0.1}, {"s", kInf}, {"assumption", S("udd")}},
         "the fraction of a year s must lie strictly between 0 and 1"},
        {"act_constant_force_mortality",
         {{"mu", 5.0}, {"t", -1.0}},
         "the force of mortality must lie between 0 and 5 per year"},
        {"act_constant_force_mortality",
         {{"mu", 0.0}, {"t", 10.0}},
         "the force of mortality must lie between 0 and 5 per year"},
        {"act_constant_force_mortality", {{"mu", 0.02}, {"t", -1e-300}}, "t must be zero or positive"},
        {"act_constant_force_mortality", {{"mu", 0.02}, {"t", kInf}}, "t must be zero or positive"},
        {"act_de_moivre_law",
         {{"omega", 0.0}, {"x", -1.0}, {"t", -1.0}},
         "the limiting age omega must be a positive number"},
        {"act_de_moivre_law", {{"omega", 100.0}, {"x", 100.0}, {"t", 0.0}}, "the age x must lie between 0 and omega"},
        {"act_de_moivre_law", {{"omega", 100.0}, {"x", -1.0}, {"t", 0.0}}, "the age x must lie between 0 and omega"},
        {"act_de_moivre_law", {{"omega", 100.0}, {"x", 40.0}, {"t", 60.0}}, "t must lie between 0 and omega - x"},
        {"act_de_moivre_law", {{"omega", 100.0}, {"x", 40.0}, {"t", kNaN}}, "t must lie between 0 and omega - x"},
        {"act_gompertz_law", {{"B", 0.1}, {"c", 1.07}, {"x", 50.0}, {"t", 10.0}}, "B must lie between 0 and 0.1"},
        {"act_gompertz_law", {{"B", kInf}, {"c", 1.07}, {"x", 50.0}, {"t", 10.0}}, "B must lie between 0 and 0.1"},
        {"act_gompertz_law", {{"B", 0.0003}, {"c", 1.0}, {"x", 50.0}, {"t", 10.0}}, "c must lie between 1 and 1.5"},
        {"act_gompertz_law", {{"B", 0.0003}, {"c", 1.5}, {"x", 50.0}, {"t", 10.0}}, "c must lie between 1 and 1.5"},
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.07}, {"x", 120.5}, {"t", 101.0}},
         "the age x must lie between 0 and 120"},
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.07}, {"x", 50.0}, {"t", 100.5}},
         "t must lie between 0 and 100 years"},
        // A's sign comes first, its upper bound only after B and c.
        {"act_makeham_law",
         {{"A", -0.001}, {"B", 0.0003}, {"c", 0.9}, {"x", 50.0}, {"t", 10.0}},
         "Makeham's A must be zero or positive"},
        {"act_makeham_law",
         {{"A", 0.2}, {"B", 0.0003}, {"c", 0.9}, {"x", 50.0}, {"t", 10.0}},
         "c must lie between 1 and 1.5"},
        {"act_makeham_law", {{"A", 0.1}, {"B", 0.0003}, {"c", 1.07}, {"x", -1.0}, {"t", 10.0}}, "A must lie below 0.1"},
        {"act_makeham_law",
         {{"A", kNaN}, {"B", 0.0003}, {"c", 1.07}, {"x", 50.0}, {"t", 10.0}},
         "Makeham's A must be zero or positive"},
        {"act_makeham_law",
         {{"A", 0.00022}, {"B", 2.7e-06}, {"c", 1.124}, {"x", 60.0}, {"t", -0.5}},
         "t must lie between 0 and 100 years"},
        {"act_multiple_decrement_to_single",
         {{"q1", 0.0}, {"q2", 0.2}},
         "both decrement probabilities must be positive"},
        {"act_multiple_decrement_to_single",
         {{"q1", 0.1}, {"q2", kNaN}},
         "both decrement probabilities must be positive"},
        {"act_multiple_decrement_to_single",
         {{"q1", 0.5}, {"q2", 0.5}},
         "the total decrement probability must lie below 1"},
        {"act_single_to_multiple_decrement", {{"q1s", 1.0}, {"q2s", kNaN}}, "q'(1) must be a fraction between 0 and 1"},
        {"act_single_to_multiple_decrement", {{"q1s", kInf}, {"q2s", 0.2}}, "every input must be a finite number"},
        {"act_single_to_multiple_decrement", {{"q1s", 0.1}, {"q2s", kNaN}}, "every input must be a finite number"},
        {"act_single_to_multiple_decrement", {{"q1s", 0.1}, {"q2s", 0.0}}, "q'(2) must be a fraction between 0 and 1"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // The two ASSERTs guard what follows: error() needs a result without a value, and the
        // message must exist before it is dereferenced. A failure here leaves the whole test, so
        // later rows do not run.
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().message.has_value());
        EXPECT_EQ(*r.error().message, c.sentence);
    }
}

// One call that must succeed. Outputs are compared by position, so their order in a row matters as
// much as their values.
struct Expected {
    const char* key;
    qo::ArgMap args;
    std::vector<double> outputs; // in the result's order
};

// A failing ASSERT returns from this helper alone, so the caller's loop goes on to its next row.
// The tolerance is relative because the outputs range from about 1e-283 to above 1e37, where no
// single absolute bound would mean anything.
void expect_outputs(const Expected& c, double relative) {
    act::NativeResult r = act::dispatch_native(c.key, c.args);
    ASSERT_TRUE(r.has_value()) << (r.error().message ? *r.error().message : "no answer");
    // The residual limit stays at 1e-9 whatever relative tolerance the caller asks for.
    EXPECT_LE(r->residual, 1e-9);
    // The sizes must agree before the loop, which indexes the entries by the length of the
    // expected list.
    ASSERT_EQ(r->entries.size(), c.outputs.size());
    for (std::size_t k = 0; k < c.outputs.size(); ++k) {
        SCOPED_TRACE(r->entries[k].first);
        const double got = r->entries[k].second.as_double();
        const double want = c.outputs[k];
        // An expected 0 has no relative error, as the division would be by zero, so it gets an
        // absolute bound. This covers a death probability at t = 0 and a survival probability that
        // has fallen below the float range.
        if (want == 0)
            EXPECT_LE(std::fabs(got), 1e-12);
        else
            EXPECT_LE(std::fabs(got - want) / std::fabs(want), relative) << got << " against " << want;
    }
}

// Inputs the checks accept but where the textbook forms cancel (1 - e^(-m), 1 - (1 - q)^s,
// c^t - 1, p / (1 - p), 1 - p^r, omega - x - t): every output against a 50-digit computation.
TEST(SurvivalModels, EdgeInputsKeepTheirDigits) {
    // In the first row q = 1 - e^(-m) is about m - m^2/2 = 9.999999999995e-13. Subtracting
    // directly from 1 works in steps of about 1e-16, so it would keep roughly four digits and miss
    // the 1e-9 tolerance by far. The Balducci row with q = 0.999999999 and s = 1e-9 divides 1e-9
    // by about 2e-9, giving 0.5: a small error in either difference would show in full.
    const Expected cases[] = {
        {"act_central_death_rate",
         {{"m", 1e-12}, {"assumption", S("constant_force")}},
         {9.9999999999950e-13, 0.999999999999}},
        {"act_central_death_rate",
         {{"m", 1.999999999}, {"assumption", S("udd")}},
         {0.99999999975, 2.5000002074759276e-10}},
        {"act_central_death_rate", {{"m", 40.0}, {"assumption", S("constant_force")}}, {1.0, 4.248354255291589e-18}},
        {"act_fractional_age",
         {{"q", 1e-12}, {"s", 0.5}, {"assumption", S("constant_force")}},
         {0.9999999999995, 5.0000000000012499e-13, 1.0000000000005e-12}},
        {"act_fractional_age",
         {{"q", 1e-12}, {"s", 1e-09}, {"assumption", S("constant_force")}},
         {1.0, 1.0000000000005e-21, 1.0000000000005e-12}},
        {"act_fractional_age",
         {{"q", 0.999999999}, {"s", 0.5}, {"assumption", S("constant_force")}},
         {3.162277615450719e-5, 0.99996837722384549, 20.723265865228343}},
        {"act_fractional_age",
         {{"q", 0.999999999}, {"s", 0.999999999}, {"assumption", S("udd")}},
         {1.9999999424361371e-9, 0.99999999800000006, 5.0000001389096613e+8}},
        {"act_fractional_age",
         {{"q", 1e-12}, {"s", 0.5}, {"assumption", S("udd")}},
         {0.9999999999995, 5e-13, 1.0000000000005e-12}},
        {"act_fractional_age",
         {{"q", 0.999999999}, {"s", 1e-09}, {"assumption", S("balducci")}},
         {0.49999999317951701, 0.50000000682048299, 5.0000000682048296e+8}},
        {"act_fractional_age",
         {{"q", 1e-12}, {"s", 0.5}, {"assumption", S("balducci")}},
         {0.9999999999995, 5.0000000000024999e-13, 1.0000000000005e-12}},
        {"act_constant_force_mortality",
         {{"mu", 1e-12}, {"t", 1e-09}},
         {1.0, 1e-21, 1e12, 9.9999999999950002e+11, 1e24}},
        {"act_constant_force_mortality",
         {{"mu", 1e-12}, {"t", 10.0}},
         {0.99999999999, 9.9999999999499998e-12, 1e12, 9.9999999999950002e+11, 1e24}},
        // Below 5.6e-17 the force rounds 1 - e^(-mu) to 0.
        {"act_constant_force_mortality",
         {{"mu", 1e-17}, {"t", 1.0}},
         {1.0, 1.0000000000000001e-17, 9.9999999999999993e+16, 9.9999999999999992e+16, 9.9999999999999986e+33}},
        {"act_constant_force_mortality",
         {{"mu", 4.999}, {"t", 1e-09}},
         {0.99999999500100001, 4.9989999875049995e-9, 0.20004000800160033, 6.7904880415362449e-3,
          4.0016004801280325e-2}},
        // omega - x is not exact here, and t lies just short of it.
        {"act_de_moivre_law",
         {{"omega", 100.0}, {"x", 0.3}, {"t", 99.69999999}},
         {1.0030095387926133e-10, 0.99999999989969905, 9.999994898240248e+7, 49.85, 828.34083333333333}},
        {"act_de_moivre_law",
         {{"omega", 100.0}, {"x", 0.3}, {"t", 99.6999999999999}},
         {9.6935721457993858e-16, 0.99999999999999903, 1.0347155950305562e+13, 49.85, 828.34083333333333}},
        {"act_gompertz_law",
         {{"B", 0.05}, {"c", 1.000000001}, {"x", 0.0}, {"t", 1e-09}},
         {0.99999999995, 4.9999999998750006e-11, 5.0000000000000003e-2, 5.0000000000000003e-2, 19.999999599999982}},
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.07}, {"x", 50.0}, {"t", 1e-09}},
         {0.99999999999116289, 8.8371075191813278e-12, 8.8371075189214211e-3, 8.8371075195193279e-3,
          26.691143608815179}},
        // A life that lasts hundreds of thousands of years.
        {"act_gompertz_law",
         {{"B", 1e-06}, {"c", 1.000001}, {"x", 0.0}, {"t", 30.0}},
         {0.99997000000000473, 2.999999999527493e-5, 9.9999999999999995e-7, 1.0000300004350015e-6, 596347.45868636633}},
        {"act_makeham_law",
         {{"A", 1e-12}, {"B", 0.05}, {"c", 1.000000001}, {"x", 0.0}, {"t", 1e-09}},
         {0.99999999995, 4.9999999999750006e-11, 5.0000000001000003e-2, 5.0000000001000003e-2, 19.999999599599982}},
        {"act_makeham_law",
         {{"A", 0.099999999}, {"B", 2.7e-06}, {"c", 1.124}, {"x", 120.0}, {"t", 1e-06}},
         {0.99999656327535741, 3.4367246425905659e-6, 3.4367303531207591, 3.4367307431637106, 0.28193672472586288}},
        {"act_multiple_decrement_to_single",
         {{"q1", 1e-12}, {"q2", 2e-12}},
         {1.000000000001e-12, 2.000000000001e-12, 2.9999999999999999e-12}},
        {"act_multiple_decrement_to_single",
         {{"q1", 0.5}, {"q2", 0.499999999}},
         {0.99996837722329545, 0.99996837722264012, 0.99999999899999997}},
        {"act_multiple_decrement_to_single",
         {{"q1", 1e-09}, {"q2", 0.3}},
         {1.1889164798878633e-9, 0.30000000016775845, 0.30000000099999999}},
        {"act_single_to_multiple_decrement",
         {{"q1s", 1e-12}, {"q2s", 0.999999999}},
         {5.0000000049999998e-13, 0.99999999899950003, 0.99999999900000003}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.key);
        // The expected values carry up to 17 digits, but the comparison asks for nine, enough to
        // expose a cancelled subtraction.
        expect_outputs(c, 1e-9);
    }
}

// Laws whose force of mortality passes hundreds or millions a year within the first half-year,
// and laws that decay over thousands of years or more, across the accepted ranges of A, B, c, x
// and t: every output against a 50-digit computation (the complete expectation from its
// closed form with the upper incomplete gamma function, checked against a split quadrature).
TEST(SurvivalModels, SteepAndSlowLawsKeepEveryDigit) {
    // The outputs are survival to t, death before t, the force at x, the force at x + t, and the
    // complete expectation. The first row has a force of 0.01 * 1.2^100 = 828,180, and the
    // expectation is close to its reciprocal, 1.2e-6 years. When the force hardly changes the same
    // rule gives a hand check: A = 0.0999 with B = 1e-300 yields 1 / 0.0999 = 10.01001, and A = B
    // = 0.0999 with c next to 1 yields 1 / 0.1998 = 5.005005.
    const Expected cases[] = {
        // A force of 828,000 a year at x: the life ends within microseconds.
        {"act_gompertz_law",
         {{"B", 0.01}, {"c", 1.2}, {"x", 100.0}, {"t", 0.0}},
         {1.0, 0.0, 828179.74522014245, 828179.74522014245, 1.2074670814207798e-6}},
        // A force above 300 a year.
        {"act_gompertz_law",
         {{"B", 0.0999}, {"c", 1.07}, {"x", 120.0}, {"t", 1.0}},
         {1.8948952333981415e-151, 1.0, 335.44305945070767, 358.92407361225723, 0.0029805308346489937}},
        // c just above 1: the survival function decays over thousands of years.
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.0000001}, {"x", 60.0}, {"t", 5.0}},
         {0.99850111507673407, 0.0014988849232659294, 0.00030000180000531103, 0.00030000195000624113,
          3332.202975658967}},
        // Slower still: over a hundred thousand years.
        {"act_gompertz_law",
         {{"B", 1e-09}, {"c", 1.0001}, {"x", 0.0}, {"t", 50.0}},
         {0.99999994987479893, 5.0125201067288792e-8, 1.0000000000000001e-9, 1.0050122696230507e-9,
          109363.25945186171}},
        // 0 to the float range at every node of a half-year panel.
        {"act_gompertz_law",
         {{"B", 0.09}, {"c", 1.45}, {"x", 100.0}, {"t", 0.0}},
         {1.0, 0.0, 1233226172056956.4, 1233226172056956.4, 8.1088126627417603e-16}},
        // The steepest law at the oldest age: t_p_x is below the float range.
        {"act_gompertz_law",
         {{"B", 0.0999}, {"c", 1.4999}, {"x", 120.0}, {"t", 100.0}},
         {0.0, 1.0, 1.3398065703961608e+20, 5.4109387232121269e+37, 7.463763964855874e-21}},
        // B near the end of the float range: flat for 1700 years, then a cliff.
        {"act_gompertz_law",
         {{"B", 1e-300}, {"c", 1.4999}, {"x", 0.0}, {"t", 100.0}},
         {1.0, 9.962043646773747e-283, 1.0e-300, 4.0385969458353926e-283, 1700.2912706471938}},
        // The c nearest 1: ln c is 2.2e-16.
        {"act_gompertz_law",
         {{"B", 1e-09}, {"c", 1.0000000000000002}, {"x", 0.0}, {"t", 100.0}},
         {0.999999900000005, 9.9999995000001283e-8, 1.0000000000000001e-9, 1.0000000000000223e-9, 999999777.95549362}},
        {"act_gompertz_law",
         {{"B", 1e-06}, {"c", 1.000001}, {"x", 0.0}, {"t", 30.0}},
         {0.99997000000000473, 2.999999999527493e-5, 9.9999999999999995e-7, 1.0000300004350015e-6, 596347.45868636633}},
        {"act_gompertz_law",
         {{"B", 0.05}, {"c", 1.3}, {"x", 37.5}, {"t", 0.25}},
         {6.7648690963593997e-106, 1.0, 937.22899492663664, 1000.7637225993638, 0.0010666765815734383}},
        // The worked example.
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.07}, {"x", 50.0}, {"t", 10.0}},
         {0.88133042972716746, 0.11866957027283254, 0.0088371075189214211, 0.017383928050360107, 26.691143608815179}},
        // A force of 358 a year at x + t.
        {"act_makeham_law",
         {{"A", 0.00022}, {"B", 2.7e-06}, {"c", 1.124}, {"x", 100.0}, {"t", 60.0}},
         {0.0, 1.0, 0.32232308729206112, 358.07485792190071, 2.4009838444141835}},
        {"act_makeham_law",
         {{"A", 0.0999}, {"B", 1e-300}, {"c", 1.0001}, {"x", 0.0}, {"t", 100.0}},
         {4.5856206642207306e-5, 0.99995414379335779, 0.099900000000000003, 0.099900000000000003, 10.01001001001001}},
        {"act_makeham_law",
         {{"A", 1e-12}, {"B", 1e-09}, {"c", 1.0000001}, {"x", 120.0}, {"t", 100.0}},
         {0.999999899898305, 1.0010169500460775e-7, 1.0010120000714073e-9, 1.0010220002409147e-9, 40784099.450612}},
        {"act_makeham_law",
         {{"A", 0.05}, {"B", 0.0999}, {"c", 1.4999}, {"x", 120.0}, {"t", 0.0}},
         {1.0, 0.0, 1.3398065703961608e+20, 1.3398065703961608e+20, 7.463763964855874e-21}},
        {"act_makeham_law",
         {{"A", 0.0999}, {"B", 0.0999}, {"c", 1.0000000000000002}, {"x", 0.0}, {"t", 1e-09}},
         {0.9999999998002, 1.9979999998004e-10, 0.19980000000000001, 0.19980000000000001, 5.0050050050050021}},
        {"act_makeham_law",
         {{"A", 0.001}, {"B", 1e-05}, {"c", 1.1}, {"x", 0.0}, {"t", 100.0}},
         {0.21314874715066261, 0.78685125284933739, 0.00101, 0.13880612339822383, 86.064584215849496}},
        // The worked examples.
        {"act_makeham_law",
         {{"A", 0.00022}, {"B", 2.7e-06}, {"c", 1.124}, {"x", 60.0}, {"t", 10.0}},
         {0.94254920798636593, 0.05745079201363407, 0.0032215282700860989, 0.0098806322561818281, 27.209686655816773}},
        {"act_makeham_law",
         {{"A", 0.0007}, {"B", 5e-05}, {"c", 1.09}, {"x", 40.0}, {"t", 20.0}},
         {0.90673131490239753, 0.093268685097602473, 0.0022704710026994679, 0.0095015645980124816, 40.088011459082861}},
    };
    for (const Expected& c : cases) {
        // Two keys cover the whole table, so the trace prints the arguments; the key alone would
        // not identify a row.
        SCOPED_TRACE(testing::PrintToString(c.args));
        expect_outputs(c, 1e-9);
    }
}

TEST(SurvivalModels, BoundariesAndOtherDocumentedValues) {
    // These rows sit on accepted limits. m = 2 is refused under UDD but valid under a constant
    // force, Makeham's A may be 0, and age 120 with t = 100 is still inside the range. De Moivre's
    // last output is 100^2 / 12 = 833.33. In the conversion q1 = q1s(1 - q2s / 2) = 0.112096 *
    // 0.894187 = 0.100235.
    const Expected cases[] = {
        {"act_central_death_rate", {{"m", 2.0}, {"assumption", S("constant_force")}}, {0.864664716763, 0.135335283237}},
        {"act_constant_force_mortality",
         {{"mu", 4.999}, {"t", 0.0}},
         {1.0, 0.0, 0.200040008002, 0.00679048804154, 0.0400160048013}},
        {"act_de_moivre_law", {{"omega", 100.0}, {"x", 0.0}, {"t", 0.0}}, {1.0, 0.0, 0.01, 50.0, 833.333333333}},
        // With t = 0 the survival probability is exactly 1 and mu_xt is mu_x.
        {"act_gompertz_law",
         {{"B", 0.0003}, {"c", 1.07}, {"x", 50.0}, {"t", 0.0}},
         {1.0, 0.0, 0.00883710751892, 0.00883710751892, 26.6911436088}},
        {"act_makeham_law",
         {{"A", 0.0}, {"B", 0.0003}, {"c", 1.07}, {"x", 120.0}, {"t", 100.0}},
         {0.0, 1.0, 1.00733651487, 874.082339289, 0.933559533246}},
        // The outputs of the first documented conversion, fed back the other way: the total
        // carries over, the split between the causes does not.
        {"act_single_to_multiple_decrement",
         {{"q1s", 0.112095998257}, {"q2s", 0.211626483689}},
         {0.100234757284, 0.199765242716, 0.299999999999}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.key);
        // The expected values have twelve significant digits. 0.200040008002 is about 2e-12 away
        // from 1 / 4.999 in relative terms, more than the tolerance here, so these rows fit
        // outputs rounded to twelve digits and not full doubles.
        expect_outputs(c, 1e-12);
    }
}

// Turns an outcome into text, so that success and each kind of failure can be compared with one
// EXPECT_EQ. Only a ScriptError is caught; another exception type passes through and fails the
// test.
template <class F> std::string error_of(F f) {
    try {
        f();
    } catch (qo::ScriptError& e) {
        // The description starts with the error's type, as in "ValueError: B must lie between 0
        // and 0.1", so a test also fixes which kind of error was raised.
        return qo::describe(e);
    }
    return "none";
}

// The steps the integral counts for each of its panels.
constexpr std::uint64_t kStepsPerPanel = 160;

// The worked examples to their quoted digits, and laws at both ends of the accepted range: a
// survival function that decays over a hundred thousand years, one that is 0 to the float range
// at its first node. Against values computed at 50 digits; the panels follow the integrand, so
// even the slowest ends after a few dozen.
TEST(GaussLegendreIntegral, EndsWhereTheIntegrandIsNegligible) {
    // The total is the undiscounted integral, which is the complete expectation of life, so the
    // first two rows should agree with the worked examples of the laws. The panel limit catches an
    // integral that is right but goes on long after the integrand has stopped contributing.
    struct Case {
        const char* name;
        double A, B, c, x;
        double total;
        std::uint64_t most_panels;
    } cases[] = {
        {"Makeham's worked example", 0.00022, 2.7e-06, 1.124, 60, 27.209686655816797, 60},
        {"Gompertz's worked example", 0.0, 0.0003, 1.07, 50, 26.691143608815179, 60},
        {"slow decay, far beyond 2000 years", 0.0, 1e-9, 1.0001, 0, 109363.25945186224, 80},
        {"zero at the first node", 0.0, 0.09, 1.45, 100, 8.1088126627417603e-16, 80},
        {"zero at the first node, c = 1.40", 0.0, 0.09, 1.40, 120, 3.2388677051505622e-17, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps running across calls, so a cost is the difference of two readings.
        const std::uint64_t before = qo::read_step_counter();
        Val total;
        EXPECT_EQ(error_of([&] { total = act::gauss_legendre_integral(c.A, c.B, c.c, c.x, 0.0); }), "none");
        const std::uint64_t steps = qo::read_step_counter() - before;
        // The ratio is compared, not the difference. The smallest total is 3.2e-17, and an
        // absolute bound of 1e-13 would accept 0 for it.
        EXPECT_NEAR(total.get().as_float() / c.total, 1.0, 1e-13);
        // A remainder would mean steps were counted outside whole panels, and the division below
        // would then round the panel count down.
        EXPECT_EQ(steps % kStepsPerPanel, 0u);
        // A limit of 60 panels allows 9,600 steps.
        EXPECT_LE(steps / kStepsPerPanel, c.most_panels);
    }
}

// An int age is the same age as the float: the same bits, the same steps.
TEST(GaussLegendreIntegral, IntAndFloatArgumentsAgree) {
    // The age is held as an int and converted to double for the second run, so the two calls
    // differ in nothing but the argument's type. The age of 220 is the highest accepted age plus
    // the longest t, 120 + 100; the integral takes it although the parameter check refuses it as
    // x.
    struct Case {
        const char* name;
        double A, B, c;
        int x;
        double delta;
    } cases[] = {
        {"Makeham's worked example", 0.00022, 2.7e-06, 1.124, 60, 0.0},
        {"discounted at 5%", 0.00022, 2.7e-06, 1.124, 50, std::log1p(0.05)},
        {"discounted at 95%, at the end of the table", 0.0999, 0.0999, 1.4999, 220, std::log1p(0.95)},
        {"slow decay", 0.0, 1e-9, 1.0001, 0, 0.0},
        {"zero at the first node", 0.0, 0.09, 1.45, 100, 0.0},
        {"a force of interest of 1e-12", 1e-12, 1e-06, 1.000001, 120, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking a Val lets one lambda accept both the int and the double. It returns the printed
        // result with the step count, so a single comparison covers the value and the work done.
        auto integrate = [&](Val x) {
            const std::uint64_t before = qo::read_step_counter();
            Val total = act::gauss_legendre_integral(c.A, c.B, c.c, x, c.delta);
            return std::pair{qo::value_repr(total.get()), qo::read_step_counter() - before};
        };
        EXPECT_EQ(integrate(static_cast<double>(c.x)), integrate(c.x));
    }
}

// A step limit reached inside the integral is the runtime's error, for an int age as for a float.
TEST(GaussLegendreIntegral, StopsAtTheStepLimit) {
    std::vector<std::string> errors;
    for (Val x : {Val(60.0), Val(60)}) {
        // Ten panels use 1,600 steps, so a budget of 1,605 runs out in the eleventh, after part of
        // the sum has been built.
        qo::set_step_budget(qo::read_step_counter() + 10 * kStepsPerPanel + 5);
        errors.push_back(error_of([&] { act::gauss_legendre_integral(0.00022, 2.7e-06, 1.124, x, 0.0); }));
        // All bits set is the largest count, which in effect removes the limit. It is restored
        // inside the loop, because the second age must start with a fresh budget.
        qo::set_step_budget(~std::uint64_t{0});
        // The flag is separate from the budget and has to be cleared as well, or it would still be
        // set for the next pass and for later tests.
        qo::clear_budget_exceeded();
    }
    // Needed before the comparison below: two runs that both finished would give "none" twice and
    // count as equal.
    EXPECT_NE(errors[0], "none");
    EXPECT_EQ(errors[0], errors[1]);
}

// The panel guard is never reached by a law the checks accept; reaching it is a defect, and the
// procedure ends with no answer rather than with the sums of the panels done so far.
TEST(GaussLegendreIntegral, ReachingThePanelGuardIsAnInternalError) {
    // The requests go in as JSON and through the solver, so the test sees what a caller gets, not
    // the exception inside the integral. The third adds interest and a sum S to the same law.
    const std::string requests[] = {
        R"({"key": "act_makeham_law", "inputs": {"A": 0.00022, "B": 2.7e-06, "c": 1.124, "x": 60, "t": 10}})",
        R"({"key": "act_gompertz_law", "inputs": {"B": 0.0003, "c": 1.07, "x": 50, "t": 10}})",
        R"({"key": "act_makeham_continuous_whole_life", "inputs": {"A": 0.00022, "B": 2.7e-06, "c": 1.124,
            "x": 50, "i": 0.05, "S": 1000, "t": 10}})",
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        const qo::Model& model = act::shared_model();
        // The parsed answer is returned by value. The pointer from find on such a temporary is
        // good only within the same expression, which is why the guarded answer below is stored
        // before it is read twice.
        auto answered = [&] { return *qo::json::parse(qo::answer_solve_request(model, request)); };
        // The request must succeed first; otherwise an unrelated error could pass for the effect
        // of the guard.
        EXPECT_EQ(answered().find("outcome")->as_string(), qo::kSolved);
        // Two panels are too few for these laws: the step-limit test shows that the first one
        // needs more than ten.
        act::set_panel_guard_for_tests(2);
        const qo::json::Value guarded = answered();
        // Zero puts the normal guard back. This comes before the expectations, and the last of
        // them confirms that the same request is solved again.
        act::set_panel_guard_for_tests(0);
        EXPECT_EQ(guarded.find("outcome")->as_string(), qo::kInternalError);
        // A null value shows that the partial sum of the two finished panels did not leak into the
        // answer.
        EXPECT_EQ(guarded.find("value")->is_null(), true);
        EXPECT_EQ(answered().find("outcome")->as_string(), qo::kSolved);
    }
}

// The routines trust the checks that run before them; a parameter they would have refused is a
// defect, found before the loop (a NaN never passes an end test, so it would run to the guard).
TEST(GaussLegendreIntegral, AParameterTheChecksRefuseNeverReachesTheLoop) {
    // Each row spoils one parameter of the worked example. With c = 1, ln c is 0, and the closed
    // form of the accumulated force, B c^x (c^t - 1) / ln c, has no value.
    struct Case {
        const char* name;
        double A, B, c, x, delta;
    } cases[] = {
        {"NaN A", kNaN, 2.7e-06, 1.124, 60, 0.0},         {"NaN B", 0.00022, kNaN, 1.124, 60, 0.0},
        {"NaN c", 0.00022, 2.7e-06, kNaN, 60, 0.0},       {"NaN x", 0.00022, 2.7e-06, 1.124, kNaN, 0.0},
        {"NaN delta", 0.00022, 2.7e-06, 1.124, 60, kNaN}, {"infinite delta", 0.00022, 2.7e-06, 1.124, 60, kInf},
        {"c of 1", 0.00022, 2.7e-06, 1.0, 60, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read once for both calls, so the final comparison covers the two routines together.
        const std::uint64_t before = qo::read_step_counter();
        EXPECT_EQ(error_of([&] { act::gauss_legendre_integral(c.A, c.B, c.c, c.x, c.delta); }),
                  "Error: the Makeham integrals were given parameters their checks refuse");
        // The second routine also takes a time, 10.0, placed between the age and delta. It must
        // give the same sentence, which begins with "Error" and not the "ValueError" of an
        // ordinary refusal.
        EXPECT_EQ(error_of([&] { act::makeham_whole_life_integrals(c.A, c.B, c.c, c.x, 10.0, c.delta); }),
                  "Error: the Makeham integrals were given parameters their checks refuse");
        // Not one step may have been counted, which places the parameter check ahead of the first
        // panel in both routines.
        EXPECT_EQ(qo::read_step_counter(), before);
    }
}

TEST(GaussLegendreIntegral, DiscountsAtTheForceDelta) {
    // An annuity at a constant force of mortality A (B tiny) and of interest delta: 1/(A + delta).
    Val a = act::gauss_legendre_integral(0.05, 1e-300, 1.000001, 0, std::log1p(0.05));
    // With A = 0.05 and delta = ln 1.05 = 0.04879 the value is 1 / 0.09879, about 10.1225. B
    // cannot be 0 within the accepted range, and at 1e-300 with this c it would need hundreds of
    // millions of years to matter, long after the integrand has vanished.
    EXPECT_NEAR(a.get().as_float(), 1.0 / (0.05 + std::log1p(0.05)), 1e-13);
}

// An n-point Gauss-Legendre rule is exact up to degree 2n - 1, so ten nodes reach 19. Testing each
// power is enough, since the rule is linear and a polynomial is a sum of powers.
TEST(GaussLegendreIntegral, TheRuleIsExactForPolynomialsOfDegree19) {
    Val nodes = act::gl_nodes();
    Val weights = act::gl_weights();
    // The loops below index ten entries, so a table of another length has to stop the test here.
    ASSERT_EQ(qo::builtin_len(nodes.get())->as_int(), 10);
    for (int k = 0; k <= 19; ++k) {
        SCOPED_TRACE(k);
        double integral = 0;
        for (int j = 0; j < 10; ++j) {
            const double z = qo::value_getitem(nodes.get(), qo::make_int(j))->as_float();
            const double w = qo::value_getitem(weights.get(), qo::make_int(j))->as_float();
            // The nodes refer to the interval from -1 to 1, without the scaling to a panel that an
            // integral over age needs.
            integral += w * std::pow(z, k);
        }
        // Over -1 to 1 the power z^k integrates to 2 / (k + 1) for even k and to 0 for odd k,
        // where opposite nodes cancel. For k = 0 this says that the weights add up to 2, and for k
        // = 2 the result is 2/3.
        EXPECT_NEAR(integral, k % 2 == 0 ? 2.0 / (k + 1) : 0.0, 1e-15);
    }
    // Ascending nodes, weights that read the same from both ends.
    EXPECT_EQ(qo::value_repr(nodes.get()).substr(0, 20), "(-0.9739065285171717");
    // The printed digits fix each weight exactly, which the sums above cannot do, as they leave
    // room for errors of up to 1e-15.
    EXPECT_EQ(qo::value_repr(weights.get()), "(0.06667134430868814, 0.1494513491505806, 0.21908636251598204, "
                                             "0.26926671930999635, 0.29552422471475287, 0.29552422471475287, "
                                             "0.26926671930999635, 0.21908636251598204, 0.1494513491505806, "
                                             "0.06667134430868814)");
}

TEST(GaussLegendreIntegral, ThreadsIntegratingAtOnceAgree) {
    // Computed first on the test's own thread as the reference for both workers.
    const double alone = act::gauss_legendre_integral(0.00022, 2.7e-06, 1.124, 60, 0.0).get().as_float();
    // Each worker writes to its own element, so the array needs no lock.
    double results[2] = {0, 0};
    std::thread workers[2];
    for (int k = 0; k < 2; ++k)
        workers[k] = std::thread([&results, k] {
            // Each thread builds its own tables on its first integral.
            for (int n = 0; n < 3; ++n)
                results[k] = act::gauss_legendre_integral(0.00022, 2.7e-06, 1.124, 60, 0.0).get().as_float();
        });
    // Both threads must have ended before the results are read; the join also makes their writes
    // visible here.
    for (std::thread& w : workers) w.join();
    // Exact equality is right here: the same arguments go through the same arithmetic, so even a
    // difference in the last bit would point to shared state.
    EXPECT_EQ(results[0], alone);
    EXPECT_EQ(results[1], alone);
}

TEST(MakehamRoutines, SurvivalIsExactlyOneAtTimeZero) {
    // Exact again, with no tolerance. At t = 0 the exponent is 0 and the survival probability must
    // be 1.0 itself, whether t arrives as a float or, as in the next line, as an int.
    EXPECT_EQ(act::makeham_survival(0.00022, 2.7e-06, 1.124, 60, 0.0).get().as_float(), 1.0);
    EXPECT_EQ(act::makeham_survival(0.00022, 2.7e-06, 1.124, 60, 0).get().as_float(), 1.0);
}

TEST(MakehamRoutines, BoundsAcceptedAndRefused) {
    struct Case {
        // Val fields let a row mix ints, floats and a bool, since the check has to treat an int 0
        // like 0.0.
        Val A, B, c, x, t;
        const char* error;
    } cases[] = {
        {0.0, 0.0003, 1.07, 0, 0, "none"},
        {0, 0.0003, 1.07, 120, 100, "none"},
        {0.0, 0.0003, 1.07, 33.5, 0.25, "none"},
        {0.0, 0.0003, 1.07, 120.0000001, 0, "ValueError: the age x must lie between 0 and 120"},
        {0.0, 0.0003, 1.07, 50, 100.0000001, "ValueError: t must lie between 0 and 100 years"},
        {0.0, 0.0003, 1.07, 50, true, "ValueError: t must lie between 0 and 100 years"},
        {0.0999999, 0.0999999, 1.4999999, 50, 10, "none"},
        {0.0, 0, 1.07, 50, 10, "ValueError: B must lie between 0 and 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Calls the check directly, so the error still carries its type, whereas the dispatcher
        // rows above compare the bare sentence.
        EXPECT_EQ(error_of([&] { act::check_makeham_params(c.A, c.B, c.c, c.x, c.t); }), c.error);
    }
}

} // namespace
