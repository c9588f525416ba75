// Panjer's recursion and its severity check, the compound Poisson and negative binomial
// distributions, the stop-loss premium and the premium principles: the worked values, values at
// the edges checked against high precision, and every refusal in its order.
#include "act/panjer.hpp"
#include "act/procedures.hpp"
#include "answers.hpp"
#include "procedure_test.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using act::Val;
using testwork::I;
using testwork::kInf;
using testwork::kNaN;

// 200 probabilities on 0..199 units: half at 0, the rest spread evenly.
std::vector<double> spread_severity() {
    std::vector<double> f(200, 0.5 / 199);
    f[0] = 0.5;
    return f;
}

// The routine's value as its repr, or its error as the runtime describes it.
std::string outcome(const std::function<Val()>& f) {
    try {
        return qo::value_repr(f().get());
    } catch (qo::ScriptError& e) {
        return qo::describe(e);
    }
}

Val list(std::initializer_list<Val> items) {
    qo::Items v;
    for (const Val& x : items) v.push_back(x.get());
    return Val(qo::new_list(std::move(v)));
}

TEST(Panjer, SeverityCheckInItsOrder) {
    const std::string few = "ValueError: give the severity probabilities for amounts 0, 1, 2, ...";
    const std::string range = "ValueError: every severity probability must lie between 0 and 1";
    const std::string total = "ValueError: the severity probabilities must add up to 1";
    struct Case {
        const char* what;
        Val f;
        std::string result;
    } cases[] = {
        {"one entry", list({1.0}), few},
        {"none", list({}), few},
        {"both bounds inclusive", list({0.0, 1.0}), "None"},
        {"1 then 0", list({1.0, 0.0}), "None"},
        {"whole numbers", list({0, 1}), "None"},
        // The first entry out of range ends the check, although the sum is 1.
        {"negative", list({0.5, -0.1, 0.6}), range},
        {"above 1", list({1.5, -0.5}), range},
        {"NaN", list({0.5, kNaN, 0.5}), range},
        {"infinite", list({kInf, 0.0}), range},
        {"bool", list({true, 0.0}), range},
        {"text", list({"0.5", 0.5}), range},
        // The tolerance is 1e-9, absolute.
        {"off by 5e-10", list({0.5, 0.5000000005}), "None"},
        {"off by 2e-9", list({0.5, 0.500000002}), total},
        {"adds up to 2", list({1.0, 0.5, 0.3, 0.2}), total},
        {"not a list", Val(1.0), "TypeError: object has no len()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome([&] {
                      act::check_severity(c.f);
                      return Val();
                  }),
                  c.result);
    }
}

TEST(Panjer, RecursionGivesTheAggregateProbabilities) {
    const Val f = list({0.0, 0.5, 0.3, 0.2});
    struct Case {
        const char* what;
        std::function<Val()> g;
        std::string result;
    } cases[] = {
        // Poisson lambda = 2: a = 0, a + b = 2. The amounts above 3 take only f[1..3].
        {"Poisson", [&] { return act::panjer_recursion(0.0, 2.0, Val(exp(Val(-2.0))), f, 5); },
         "[0.135335283237, 0.135335283237, 0.14886881156, 0.157891163776, 0.124734019383, 0.0985691979573]"},
        // Negative binomial r = 2, beta = 1: a = 0.5, a + b = r a = 1.
        {"negative binomial", [&] { return act::panjer_recursion(0.5, 1.0, 0.25, f, 5); },
         "[0.25, 0.125, 0.121875, 0.121875, 0.0873828125, 0.07130859375]"},
        {"smax 0", [&] { return act::panjer_recursion(0.0, 2.0, 0.25, f, 0); }, "[0.25]"},
        {"smax below 0", [&] { return act::panjer_recursion(0.0, 2.0, 0.25, f, -3); }, "[0.25]"},
        {"float smax", [&] { return act::panjer_recursion(0.0, 2.0, 0.25, f, 5.0); },
         "TypeError: an integer is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome([&] { return act::clean_value(c.g()); }), c.result);
    }
}

// The plain double form of the recursion, in the body's order: (a (s - j) + c j) / s f_j g_(s-j)
// summed over j, then divided by 1 - a f_0. The runtime's floats are these doubles, so every
// probability must agree to the last bit.
std::vector<double> plain_panjer(double a, double c, double g0, const std::vector<double>& f, std::int64_t smax) {
    std::vector<double> g{g0};
    const double denom = 1.0 - a * f[0];
    for (std::int64_t s = 1; s <= smax; ++s) {
        double acc = 0.0;
        const std::int64_t upper = std::min<std::int64_t>(s, static_cast<std::int64_t>(f.size()) - 1);
        for (std::int64_t j = 1; j <= upper; ++j) {
            const double k = static_cast<double>(s - j);
            acc += (a * k + c * static_cast<double>(j)) / static_cast<double>(s) * f[j] * g[s - j];
        }
        g.push_back(acc / denom);
    }
    return g;
}

// The recursion at its largest size: the same bits as the plain doubles, and the same work, one
// step for each + - * / of the formula, the index arithmetic included.
TEST(Panjer, LargestRecursionKeepsItsBitsAndSteps) {
    const std::vector<double> f = spread_severity();
    struct Case {
        const char* what;
        double a, c, g0;
        std::int64_t smax;
        std::uint64_t steps;
    } cases[] = {
        {"Poisson", 0.0, 2.0, std::exp(-2.0 * 0.5), 300, 321195},
        {"negative binomial", 0.5, 1.0, 0.25, 300, 321195},
        {"below the severity's length", 0.0, 0.1, 0.95, 150, 91203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Val fv(qo::new_float_list(f));
        const std::uint64_t before = qo::read_step_counter();
        const Val g = act::panjer_recursion(c.a, c.c, c.g0, fv, c.smax);
        EXPECT_EQ(qo::read_step_counter() - before, c.steps);
        const std::vector<double> want = plain_panjer(c.a, c.c, c.g0, f, c.smax);
        ASSERT_EQ(g.get().items().size(), want.size());
        for (std::size_t s = 0; s < want.size(); ++s) {
            ASSERT_TRUE(g.get().items()[s].is(qo::Kind::Float)) << s;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(g.get().items()[s].as_float()),
                      std::bit_cast<std::uint64_t>(want[s]))
                << s;
        }
    }
}

// Whole bodies at their largest, the self-check's run aside: the work of one run, where the far
// tail's premium goes on past the retention for some 1200 more amounts.
TEST(Aggregate, LargestSolvesKeepTheirSteps) {
    struct Case {
        const char* what;
        const char* key;
        qo::ArgMap args;
        std::uint64_t steps;
    } cases[] = {
        {"distribution", "act_panjer_poisson", {{"lam", 2.0}, {"f", spread_severity()}, {"smax", I(300)}}, 322408},
        {"stop-loss", "act_stop_loss_premium", {{"lam", 1.0}, {"f", spread_severity()}, {"d", I(300)}}, 321516},
        {"far tail", "act_stop_loss_premium", {{"lam", 0.1}, {"f", spread_severity()}, {"d", I(300)}}, 2231966},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testwork::body_steps(c.key, c.args), c.steps);
    }
}

using testanswers::Answer;

TEST(Aggregate, WorkedValuesAndEdges) {
    const std::vector<double> f4 = {0.0, 0.5, 0.3, 0.2};
    const std::vector<double> f3 = {0.2, 0.4, 0.4};
    std::vector<double> rare_large(200, 0.0); // a claim of 199 units once in a million
    rare_large[1] = 1 - 1e-6;
    rare_large[199] = 1e-6;
    const Answer cases[] = {
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 250000.0}, {"theta", 0.2}, {"principle", "expected_value"}},
         {{"premium", {1200.0}}, {"loading", {200.0}}},
         0},
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 250000.0}, {"theta", 0.1}, {"principle", "standard_deviation"}},
         {{"premium", {1050.0}}, {"loading", {50.0}}},
         0},
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 250000.0}, {"theta", 0.2}, {"principle", "variance"}},
         {{"premium", {51000.0}}, {"loading", {50000.0}}},
         0},
        // The loading's product 200.20000000000002 is cleaned; it is not premium - mean.
        {"act_premium_principles",
         {{"mean", 1001.0}, {"var", 250000.0}, {"theta", 0.2}, {"principle", "expected_value"}},
         {{"premium", {1201.2}}, {"loading", {200.2}}},
         0},
        // No loading, no variance, no loss.
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 250000.0}, {"theta", 0.0}, {"principle", "variance"}},
         {{"premium", {1000.0}}, {"loading", {0.0}}},
         0},
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 0.0}, {"theta", 0.1}, {"principle", "standard_deviation"}},
         {{"premium", {1000.0}}, {"loading", {0.0}}},
         0},
        {"act_premium_principles",
         {{"mean", 0.0}, {"var", 0.0}, {"theta", 0.2}, {"principle", "expected_value"}},
         {{"premium", {0.0}}, {"loading", {0.0}}},
         0},
        {"act_panjer_poisson",
         {{"lam", 2.0}, {"f", f4}, {"smax", I(5)}},
         {{"g", {0.135335283237, 0.135335283237, 0.14886881156, 0.157891163776, 0.124734019383, 0.0985691979573}},
          {"F_smax", {0.80073375915}}},
         0},
        {"act_panjer_poisson",
         {{"lam", 1.0}, {"f", f3}, {"smax", I(4)}},
         {{"g", {0.449328964117, 0.179731585647, 0.215677902776, 0.0766854765427, 0.0508041282095}},
          {"F_smax", {0.972228057293}}},
         0},
        // smax = 0 gives P(S = 0) alone; the largest and a tiny lambda.
        {"act_panjer_poisson",
         {{"lam", 2.0}, {"f", f4}, {"smax", I(0)}},
         {{"g", {0.135335283237}}, {"F_smax", {0.135335283237}}},
         0},
        {"act_panjer_poisson",
         {{"lam", 200.0}, {"f", std::vector<double>{0.0, 1.0}}, {"smax", I(0)}},
         {{"g", {1.3838965267367375e-87}}},
         1e-11},
        {"act_panjer_poisson",
         {{"lam", 1e-12}, {"f", f4}, {"smax", I(4)}},
         {{"g",
           {0.999999999999, 4.9999999999949999e-13, 2.9999999999982498e-13, 1.9999999999995001e-13,
            1.449999999998925e-25}}},
         1e-11},
        {"act_panjer_negative_binomial",
         {{"r", 2.0}, {"beta", 1.0}, {"f", f4}, {"smax", I(5)}},
         {{"g", {0.25, 0.125, 0.121875, 0.121875, 0.0873828125, 0.07130859375}}, {"F_smax", {0.77744140625}}},
         0},
        {"act_panjer_negative_binomial",
         {{"r", 0.5}, {"beta", 2.0}, {"f", f3}, {"smax", I(4)}},
         {{"g", {0.620173672946, 0.0954113342994, 0.117429334522, 0.0496816415287, 0.0404749037629}},
          {"F_smax", {0.923170887059}}},
         0},
        // 51^-200 is below the float range: every probability is 0.
        {"act_panjer_negative_binomial",
         {{"r", 200.0}, {"beta", 50.0}, {"f", std::vector<double>{0.0, 1.0}}, {"smax", I(3)}},
         {{"g", {0.0, 0.0, 0.0, 0.0}}, {"F_smax", {0.0}}},
         0},
        // a + b = r a, where a + (r - 1) a would keep only the digits of r that survive 1 + r.
        {"act_panjer_negative_binomial",
         {{"r", 1e-6}, {"beta", 1.0}, {"f", std::vector<double>{0.0, 1.0}}, {"smax", I(3)}},
         {{"g", {0.99999930685305967, 4.9999965342652981e-7, 1.2500003835654581e-7, 4.1666700285521663e-8}}},
         1e-11},
        {"act_panjer_negative_binomial",
         {{"r", 1e-9}, {"beta", 1.0}, {"f", f4}, {"smax", I(4)}},
         {{"g",
           {0.99999999930685282, 2.4999999982671322e-10, 1.8124999990561708e-10, 1.4270833327972797e-10,
            4.6601562519801126e-11}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", f4}, {"d", I(3)}},
         {{"premium", {1.22554522774}}, {"ES", {3.4}}, {"limited", {2.17445477226}}},
         0},
        {"act_stop_loss_premium",
         {{"lam", 1.0}, {"f", f3}, {"d", I(2)}},
         {{"premium", {0.278389513881}}, {"ES", {1.2}}, {"limited", {0.921610486119}}},
         0},
        // No retention, a retention of 1 (the recursion for the amount 0 alone), and claims that
        // are all 0.
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", f4}, {"d", I(0)}},
         {{"premium", {3.4}}, {"ES", {3.4}}, {"limited", {0.0}}},
         0},
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", f4}, {"d", I(1)}},
         {{"premium", {2.53533528324}}, {"ES", {3.4}}, {"limited", {0.864664716763}}},
         0},
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", std::vector<double>{1.0, 0.0}}, {"d", I(5)}},
         {{"premium", {0.0}}, {"ES", {0.0}}, {"limited", {0.0}}},
         0},
        // Severities 5e-10 short of 1, every claim 0: E[S] - E[S ∧ d] would be about -3e-7.
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", std::vector<double>{1 - 5e-10, 0.0}}, {"d", I(300)}},
         {{"premium", {0.0}}, {"ES", {0.0}}, {"limited", {0.0}}},
         0},
        // A tiny lambda: 1 minus a running total of P(S = s) keeps no digits of E[S ∧ d], and
        // beyond the largest claim the premium is of the order of lambda^2.
        {"act_stop_loss_premium",
         {{"lam", 1e-12}, {"f", f4}, {"d", I(2)}},
         {{"premium", {2.0000000000050001e-13}}, {"ES", {1.7e-12}}, {"limited", {1.4999999999995e-12}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 1e-12}, {"f", f4}, {"d", I(3)}},
         {{"premium", {3.25000000000025e-25}}, {"limited", {1.699999999999675e-12}}},
         1e-11},
        // Retentions far in the tail, where E[S] - E[S ∧ d] keeps no digit.
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", f4}, {"d", I(40)}},
         {{"premium", {6.343695150006098e-14}}, {"limited", {3.4}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 2.0}, {"f", f4}, {"d", I(300)}},
         {{"premium", {5.0035615530968976e-188}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 200.0}, {"f", std::vector<double>{0.5, 0.5}}, {"d", I(300)}},
         {{"premium", {9.0043322298350247e-59}}, {"ES", {100.0}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 1.0}, {"f", rare_large}, {"d", I(300)}},
         {{"premium", {4.9499999666662786e-11}}, {"ES", {1.000198}}, {"limited", {1.0001979999505}}},
         1e-11},
        // 200 severity probabilities: the premium is E[S] / 48, then E[S] / 880.
        {"act_stop_loss_premium",
         {{"lam", 1.0}, {"f", spread_severity()}, {"d", I(300)}},
         {{"premium", {1.0341329923680935}}, {"ES", {50.0}}, {"limited", {48.965867007631907}}},
         1e-11},
        {"act_stop_loss_premium",
         {{"lam", 0.1}, {"f", spread_severity()}, {"d", I(300)}},
         {{"premium", {0.0056844710684838794}}, {"ES", {5.0}}, {"limited", {4.9943155289315165}}},
         1e-11},
    };
    testanswers::expect_answers(cases);
}

// E[S] - E[S ∧ d] comes out below 0 where the premium is nothing or next to nothing: by rounding
// once d is far beyond the losses (about -1.27e-13 for d = 300 with f = [0.2, 0.4, 0.4]), and by
// the 5e-10 that severities may lack of 1 when no claim costs anything (about -3e-7). The premium
// is a tail sum there and never negative.
TEST(Aggregate, StopLossPremiumIsNeverNegative) {
    struct Case {
        double lam;
        std::vector<double> f;
    } cases[] = {{1.0, {0.2, 0.4, 0.4}}, {2.0, {1 - 5e-10, 0.0}}};
    for (const Case& c : cases) {
        for (std::int64_t d = 0; d <= 300; ++d) {
            SCOPED_TRACE(testing::Message() << "lambda " << c.lam << ", d " << d);
            act::NativeResult r =
                act::dispatch_native("act_stop_loss_premium", {{"lam", c.lam}, {"f", c.f}, {"d", I(d)}});
            ASSERT_TRUE(r.has_value());
            EXPECT_GE(r->entries[0].second.as_double(), 0.0);
        }
    }
    act::NativeResult far =
        act::dispatch_native("act_stop_loss_premium", {{"lam", 1.0}, {"f", cases[0].f}, {"d", I(300)}});
    ASSERT_TRUE(far.has_value());
    EXPECT_NEAR(far->entries[0].second.as_double() / 1.0298989310137806e-321, 1.0, 0.01); // a subnormal float
}

using testanswers::Refusal;

TEST(Aggregate, RefusesInItsOwnWordsInCheckOrder) {
    const std::string principle = "principle: expected_value, variance or standard_deviation";
    const std::string nonnegative = "the mean, variance and loading must be zero or positive";
    const std::string lambda = "lambda must lie between 0 and 200";
    const std::string r_range = "r must lie between 0 and 200";
    const std::string beta_range = "beta must lie between 0 and 50";
    const std::string few = "give the severity probabilities for amounts 0, 1, 2, ...";
    const std::string range = "every severity probability must lie between 0 and 1";
    const std::string total = "the severity probabilities must add up to 1";
    const std::string whole_smax = "the largest amount smax must be a whole number of at least 0";
    const std::string most_smax = "smax must be at most 300";
    const std::string whole_d = "the retention d must be a whole number of at least 0";
    const std::string most_d = "the retention must be at most 300 units";
    const std::vector<double> f = {0.0, 0.5, 0.3, 0.2};
    const std::vector<double> f_11 = {0.0, 0.5, 0.3, 0.3};
    const std::vector<double> bad = {0.5, -0.1, 0.6};
    const std::vector<double> one = {1.0};
    const Refusal cases[] = {
        // The body checks the principle's exact text before the numbers.
        {"act_premium_principles",
         {{"mean", -1.0}, {"var", 250000.0}, {"theta", 0.2}, {"principle", "expected value"}},
         principle},
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", -1.0}, {"theta", 0.2}, {"principle", "expected_value"}},
         nonnegative},
        {"act_premium_principles",
         {{"mean", kNaN}, {"var", 250000.0}, {"theta", 0.2}, {"principle", "variance"}},
         nonnegative},
        {"act_premium_principles",
         {{"mean", 1000.0}, {"var", 250000.0}, {"theta", kInf}, {"principle", "standard_deviation"}},
         nonnegative},
        {"act_panjer_poisson", {{"lam", 0.0}, {"f", bad}, {"smax", I(-1)}}, lambda},
        {"act_panjer_poisson", {{"lam", 200.5}, {"f", f}, {"smax", I(5)}}, lambda},
        {"act_panjer_poisson", {{"lam", kNaN}, {"f", f}, {"smax", I(5)}}, lambda},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", one}, {"smax", I(-1)}}, few},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", bad}, {"smax", I(-1)}}, range},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", f_11}, {"smax", I(-1)}}, total},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", f}, {"smax", I(-1)}}, whole_smax},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", f}, {"smax", 5.0}}, whole_smax},
        {"act_panjer_poisson", {{"lam", 2.0}, {"f", f}, {"smax", I(301)}}, most_smax},
        {"act_panjer_negative_binomial", {{"r", 0.0}, {"beta", 0.0}, {"f", bad}, {"smax", I(5)}}, r_range},
        {"act_panjer_negative_binomial", {{"r", 200.1}, {"beta", 1.0}, {"f", f}, {"smax", I(5)}}, r_range},
        {"act_panjer_negative_binomial", {{"r", kInf}, {"beta", 1.0}, {"f", f}, {"smax", I(5)}}, r_range},
        {"act_panjer_negative_binomial", {{"r", 2.0}, {"beta", 50.5}, {"f", bad}, {"smax", I(5)}}, beta_range},
        {"act_panjer_negative_binomial", {{"r", 2.0}, {"beta", kNaN}, {"f", f}, {"smax", I(5)}}, beta_range},
        {"act_panjer_negative_binomial", {{"r", 2.0}, {"beta", 1.0}, {"f", f_11}, {"smax", I(-1)}}, total},
        {"act_panjer_negative_binomial", {{"r", 2.0}, {"beta", 1.0}, {"f", f}, {"smax", I(-1)}}, whole_smax},
        {"act_panjer_negative_binomial", {{"r", 2.0}, {"beta", 1.0}, {"f", f}, {"smax", I(301)}}, most_smax},
        {"act_stop_loss_premium", {{"lam", 0.0}, {"f", bad}, {"d", I(-1)}}, lambda},
        {"act_stop_loss_premium", {{"lam", 200.5}, {"f", f}, {"d", I(3)}}, lambda},
        {"act_stop_loss_premium", {{"lam", 2.0}, {"f", bad}, {"d", I(-1)}}, range},
        {"act_stop_loss_premium", {{"lam", 2.0}, {"f", f_11}, {"d", I(-1)}}, total},
        {"act_stop_loss_premium", {{"lam", 2.0}, {"f", f}, {"d", I(-1)}}, whole_d},
        {"act_stop_loss_premium", {{"lam", 2.0}, {"f", f}, {"d", 3.0}}, whole_d},
        {"act_stop_loss_premium", {{"lam", 2.0}, {"f", f}, {"d", I(301)}}, most_d},
    };
    testanswers::expect_refusals(cases);
}

// The bounds themselves are accepted.
TEST(Aggregate, AcceptsTheEndsOfItsRanges) {
    const std::vector<double> f = {0.0, 0.5, 0.3, 0.2};
    const qo::ArgMap cases[] = {
        {{"lam", 200.0}, {"f", f}, {"smax", I(300)}},
        {{"r", 200.0}, {"beta", 50.0}, {"f", f}, {"smax", I(300)}},
        {{"lam", 200.0}, {"f", f}, {"d", I(300)}},
    };
    const char* keys[] = {"act_panjer_poisson", "act_panjer_negative_binomial", "act_stop_loss_premium"};
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        SCOPED_TRACE(keys[k]);
        act::NativeResult r = act::dispatch_native(keys[k], cases[k]);
        ASSERT_TRUE(r.has_value()) << (r.error().message ? *r.error().message : "no answer");
        EXPECT_LE(r->residual, 1e-9);
    }
}

} // namespace
