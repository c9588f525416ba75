// Two independent lives: the reversionary annuity and the joint life and last survivor values.
// The worked values, the statuses that end at once, tables of different lengths, the symmetry of
// the two lives and every refusal in its order.
#include "act/procedures.hpp"
#include "answers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testanswers::Answer;
using testanswers::Refusal;

const std::vector<double> kX = {0.1, 0.2, 0.5, 1.0};
const std::vector<double> kY = {0.05, 0.1, 0.3, 0.6, 1.0};
const std::vector<double> kX7 = {0.02, 0.03, 0.05, 0.08, 0.15, 0.3, 1.0};
const std::vector<double> kY8 = {0.01, 0.02, 0.04, 0.07, 0.12, 0.25, 0.5, 1.0};

TEST(JointLives, WorkedValues) {
    const Answer cases[] = {
        {"act_reversionary_annuity",
         {{"qx", kX}, {"qy", kY}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_rev", 0.835458373826}, {"EPV", 835.458373826}},
         0},
        {"act_reversionary_annuity",
         {{"qx", kX7}, {"qy", kY8}, {"i", 0.04}, {"P", 5000.0}},
         {{"a_rev", 0.898622641259}, {"EPV", 4493.11320629}},
         0},
        // x dies in the first year: the whole-life annuity-immediate on y.
        {"act_reversionary_annuity",
         {{"qx", std::vector{1.0}}, {"qy", std::vector{0.5, 1.0}}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_rev", 0.476190476190}, {"EPV", 476.190476190}},
         0},
        {"act_reversionary_annuity",
         {{"qx", kX}, {"qy", std::vector{1.0}}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_rev", 0.0}, {"EPV", 0.0}},
         0},
        // Entries of qx beyond the length of qy are never read.
        {"act_reversionary_annuity",
         {{"qx", std::vector{0.1, 0.2, 0.5, 0.7, 0.9, 0.3, 1.0}},
          {"qy", std::vector{0.05, 0.1, 1.0}},
          {"i", 0.05},
          {"P", 1.0}},
         {{"a_rev", 0.307619047619}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", kX}, {"qy", kY}, {"i", 0.05}},
         {{"a_joint", 2.5587755102}, {"a_last", 3.65664399093}, {"A_joint", 0.878153547133}, {"A_last", 0.82587409567}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", kY}, {"qy", kX}, {"i", 0.05}},
         {{"a_joint", 2.5587755102}, {"a_last", 3.65664399093}, {"A_joint", 0.878153547133}, {"A_last", 0.82587409567}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", kX7}, {"qy", kY8}, {"i", 0.04}},
         {{"a_joint", 4.81428240145},
          {"a_last", 6.20396161347},
          {"A_joint", 0.814835292252},
          {"A_last", 0.76138609179}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", kY8}, {"qy", kX7}, {"i", 0.04}},
         {{"a_joint", 4.81428240145},
          {"a_last", 6.20396161347},
          {"A_joint", 0.814835292252},
          {"A_last", 0.76138609179}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", std::vector{1.0}}, {"qy", std::vector{1.0}}, {"i", 0.05}},
         {{"a_joint", 1.0}, {"a_last", 1.0}, {"A_joint", 0.952380952381}, {"A_last", 0.952380952381}},
         0},
        {"act_joint_life_last_survivor",
         {{"qx", kX}, {"qy", std::vector{1.0}}, {"i", 0.05}},
         {{"a_joint", 1.0}, {"a_last", 2.8211856171}},
         0},
    };
    testanswers::expect_answers(cases);
}

// A closing table: `years` death probabilities q, then 1.
std::vector<double> closing(std::size_t years, double q) {
    std::vector<double> table(years, q);
    table.push_back(1.0);
    return table;
}

// Where the textbook differences cancel: a_y - a_xy when x all but surely outlives y, 1 - d ä when
// the insurance is small (a high rate, long tables); and a rate whose square is no float. Values
// from a high-precision computation of the textbook forms.
TEST(JointLives, EdgesOfTheAcceptedInputs) {
    const Answer cases[] = {
        {"act_reversionary_annuity",
         {{"qx", closing(10, 1e-12)}, {"qy", kX7}, {"i", 0.05}, {"P", 1000.0}},
         {{"a_rev", 1.271212122519129e-11}, {"EPV", 1.271212122519129e-8}},
         1e-9},
        {"act_reversionary_annuity",
         {{"qx", kX}, {"qy", kY}, {"i", 1e-200}, {"P", 1000.0}},
         {{"a_rev", 0.95684000000000004}, {"EPV", 956.84000000000004}},
         1e-9},
        {"act_reversionary_annuity",
         {{"qx", std::vector{1.0}}, {"qy", kX7}, {"i", 0.999}, {"P", 1.0}},
         {{"a_rev", 0.92308801532914852}, {"EPV", 0.92308801532914852}},
         1e-9},
        {"act_joint_life_last_survivor",
         {{"qx", closing(20, 1e-7)}, {"qy", closing(25, 2e-7)}, {"i", 0.999}},
         {{"a_joint", 2.000999435880847},
          {"a_last", 2.0010009707893098},
          {"A_joint", 7.8216860120055568e-7},
          {"A_last", 1.509828889066612e-8}},
         1e-9},
        {"act_joint_life_last_survivor",
         {{"qx", closing(60, 0.01)}, {"qy", closing(40, 0.02)}, {"i", 0.999}},
         {{"a_joint", 1.943040435458526},
          {"a_last", 1.9998562227817774},
          {"A_joint", 0.028965785381156823},
          {"A_last", 0.00057210277188811204}},
         1e-9},
    };
    testanswers::expect_answers(cases);
}

TEST(JointLives, RefusalsInTheirOrder) {
    const std::string closes = "a whole-life table must close: its last q must be 1";
    const std::string each_q = "every death probability q must lie between 0 and 1";
    const std::string rate = "the interest rate i must lie between 0 and 100% (write 5% or 0.05)";
    const Refusal cases[] = {
        // qx is checked first, and the sentence does not name the table.
        {"act_reversionary_annuity",
         {{"qx", std::vector{0.1, 0.2, 0.5}}, {"qy", std::vector{0.05, 2.0}}, {"i", 0.05}, {"P", 1000.0}},
         closes},
        {"act_reversionary_annuity",
         {{"qx", std::vector{0.1, 0.2, 0.5, 2.0}}, {"qy", kY}, {"i", 0.05}, {"P", 1000.0}},
         each_q},
        {"act_reversionary_annuity", {{"qx", kX}, {"qy", std::vector{0.05, 0.1}}, {"i", 0.05}, {"P", 1000.0}}, closes},
        {"act_reversionary_annuity", {{"qx", kX}, {"qy", kY}, {"i", 1.0}, {"P", 1000.0}}, rate},
        {"act_reversionary_annuity",
         {{"qx", kX}, {"qy", kY}, {"i", 0.05}, {"P", 0.0}},
         "the annual payment P must be a positive number"},
        {"act_joint_life_last_survivor", {{"qx", kX}, {"qy", std::vector{0.05, 0.1, 0.3}}, {"i", 0.05}}, closes},
        {"act_joint_life_last_survivor", {{"qx", kX}, {"qy", kY}, {"i", 0.0}}, rate},
    };
    testanswers::expect_refusals(cases);
}

} // namespace
