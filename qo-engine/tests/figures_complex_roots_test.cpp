/*
 * Checks the figure that marks the complex roots among a request's answer values and, given a
 * sweep candidate, traces each root as that input varies. The tests hand complex_roots_figure a
 * hand-written context, a rerun budget on a fake model and an optional candidate; the reruns
 * behind the lines go through the model's dispatcher and count against the budget. Expectations
 * are exact pieces of the SVG body and the caption, so a change of layout, rounding or wording
 * shows up here.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <regex>
#include <string>

namespace {

using namespace qo::figures;
using qo_test::complex_value;
namespace json = qo::json;
using qo_test::occurrences;

// c_five: five roots k + x·i (k = 1..5) and a spectral radius; refused for x above 4.
// c_gappy: the same, with roots that cannot be read for x below 2.
qo::Model fake_model() {
    qo::Model m;
    qo::ProcedureSpec p;
    p.key = p.name = "c_five";
    qo::InputSpec in;
    in.symbol = "x";
    in.kind = "number";
    in.type = "number";
    p.inputs.push_back(in);
    for (int k = 1; k <= 5; ++k) p.outputs.push_back({"z" + std::to_string(k), "number", "", {}});
    p.outputs.push_back({"rho", "number", "spectral radius", {}});
    p.primary = "z1";
    p.native = true;
    // Pushed as a copy, because p is renamed below and used again; only the second push may move
    // from it.
    m.procedures.push_back(p);
    p.key = p.name = "c_gappy";
    m.procedures.push_back(std::move(p));
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        (void)qo::count_step();
        const double x = std::get<double>(args.at("x"));
        if (x > 4) return std::unexpected(qo::NativeFailure{"x is too large"});
        qo::NativeOutput out;
        // For c_gappy below 2 the run itself succeeds and only the imaginary parts are NaN, unlike
        // the refusal above, which returns no values at all.
        for (int k = 1; k <= 5; ++k)
            out.entries.push_back(
                {"z" + std::to_string(k), key == "c_gappy" && x < 2 ? complex_value(k, NAN) : complex_value(k, x)});
        // The fifth root has the largest modulus, so hypot(5, x) is the spectral radius: at x = 2
        // it is the square root of 29, about 5.39. It stays finite even when the roots of c_gappy
        // are NaN.
        out.entries.push_back({"rho", json::Value::from_double(std::hypot(5, x))});
        return out;
    };
    return m;
}

const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

// The answer c_five gives at x = 2, filled in without a run. The imaginary part here, the request
// input and the candidate's value must agree, or the markers would not lie on the traced lines.
PlanContext five_roots() {
    PlanContext c;
    for (int k = 1; k <= 5; ++k) c.values.push_back(AnswerValue{"z" + std::to_string(k), "", "", complex_value(k, 2)});
    c.values.push_back(AnswerValue{"rho", "", "spectral radius", json::Value::from_double(std::hypot(5, 2))});
    c.answer_summary = "z1 = 1 + 2i";
    c.request_inputs = {{"x", qo::InputValue::text("2")}};
    return c;
}

SweepCandidate x_candidate() {
    SweepCandidate c;
    c.symbol = "x";
    c.label = "Shift";
    c.value = 2;
    c.explicit_values = std::vector<double>{1, 2, 3, 4, 5, 6};
    return c;
}

// Gives the same instant on every call, so no time passes for the budget however long a test
// takes.
Instant frozen() { return Instant{}; }

TEST(FiguresComplexRoots, OneRootWithoutASweep) {
    PlanContext c;
    c.values = {AnswerValue{"z", "", "", complex_value(1, 2)}};
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, c, nullptr);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The roots in the complex plane");
    EXPECT_EQ(parts->caption, "Your inputs give z = 1 + 2i.");
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-m")"), 1u);
    EXPECT_EQ(occurrences(parts->body, "<path"), 0u);
    // Without a candidate there is nothing to vary, so no run is spent although the budget allows
    // 400.
    EXPECT_EQ(budget.runs_so_far, 0u);
}

// Two roots a tenth apart: the second label, 16 lower than the first's place, would overprint it.
TEST(FiguresComplexRoots, ALabelThatWouldOverprintAnEarlierOneIsLeftOut) {
    PlanContext c;
    c.values = {AnswerValue{"z", "", "", complex_value(0, 1)}, AnswerValue{"w", "", "", complex_value(0, 1.1)}};
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, c, nullptr);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-m")"), 2u);
    EXPECT_EQ(occurrences(parts->body, R"(<text class="qop-mt")"), 1u) << parts->body;
    EXPECT_NE(parts->body.find(">z = 0 + 1i</text>"), std::string::npos) << parts->body;
    EXPECT_EQ(parts->caption, "Your inputs give z = 0 + 1i, w = 0 + 1.1i.");
}

// Two roots 10 apart across: the second sits at x 401, and its label of 117.4 would reach the
// frame's right line; it stands left of its root.
TEST(FiguresComplexRoots, ALabelThatWouldReachTheFramesRightLineStandsLeftOfItsRoot) {
    PlanContext c;
    c.values = {AnswerValue{"z", "", "", complex_value(0, 0)}, AnswerValue{"w", "", "", complex_value(10, 0.5)}};
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, c, nullptr);
    ASSERT_TRUE(parts);
    const std::string halo(kTextHalo);
    // A label normally starts 9 right of its root, 199.1 + 9 = 208.1; here the text ends 9 left of
    // it, 400.9 - 9 = 391.9. Both axes share one scale: 10 across takes 201.8, so 0.5 up takes
    // about 10.1, seen after rounding as 166.0 against 156.0.
    EXPECT_NE(parts->body.find(R"(<circle class="qop-m" cx="400.9" cy="156.0" r="6"/>)"
                               R"(<text class="qop-mt" x="391.9" y="164.0" text-anchor="end")" +
                               halo + ">w = 10 + 0.5i</text>"),
              std::string::npos)
        << parts->body;
    EXPECT_NE(parts->body.find(R"(<circle class="qop-m" cx="199.1" cy="166.0" r="6"/>)"
                               R"(<text class="qop-mt" x="208.1" y="158.0")" +
                               halo + ">z = 0</text>"),
              std::string::npos)
        << parts->body;
}

TEST(FiguresComplexRoots, NoComplexValueNoFigureAndNoRun) {
    PlanContext c;
    c.values = {AnswerValue{"z", "", "", json::Value::from_double(3)}};
    SweepCandidate x = x_candidate();
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    // The candidate is usable, so the zero count below shows that the values are checked for a
    // complex one before a run is made.
    EXPECT_FALSE(complex_roots_figure(budget, c, &x));
    EXPECT_EQ(budget.runs_so_far, 0u);
}

TEST(FiguresComplexRoots, PathsOfFiveRootsAroundTheUnitCircle) {
    SweepCandidate x = x_candidate();
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, five_roots(), &x);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The roots in the complex plane as x varies");
    for (const char* cls : {"qop-c", "qop-c2", "qop-c3", "qop-c4"}) {
        SCOPED_TRACE(cls);
        // Five roots share four line classes, so the first serves twice. cls[5] is the terminating
        // null only for the five-character qop-c, which makes its expected count 2 and the others'
        // 1.
        EXPECT_EQ(occurrences(parts->body, fmt::format(R"(<path class="{}" d=")", cls)), cls[5] ? 1u : 2u);
    }
    EXPECT_EQ(occurrences(parts->body, R"(stroke-dasharray="5 4")"), 1u);
    // The labels stack 16 apart: every root sits at the same height. The last root's label stands
    // left of it, clear of the frame's right line.
    EXPECT_EQ(occurrences(parts->body, R"(r="6"/><text class="qop-mt")"), 5u);
    // The matches point into parts->body, so parts must stay alive and unchanged until both
    // heights are read.
    std::smatch first, last;
    ASSERT_TRUE(std::regex_search(
        parts->body, first,
        std::regex(R"re(r="6"/><text class="qop-mt" x="[0-9.]+" y="([0-9.]+)" stroke=[^>]*>z1 = )re")));
    ASSERT_TRUE(std::regex_search(
        parts->body, last,
        std::regex(
            R"re(r="6"/><text class="qop-mt" x="[0-9.]+" y="([0-9.]+)" text-anchor="end" stroke=[^>]*>z5 = )re")));
    // From z1 to z5 are four steps of 16, hence 64; y grows downwards in SVG, so z5 has the lowest
    // label.
    EXPECT_DOUBLE_EQ(std::stod(last[1]) - std::stod(first[1]), 64.0);
    // The runs above 4 are refused: the lines cover 1 to 4, not the whole window up to 6.
    EXPECT_EQ(parts->caption, "Your inputs give z1 = 1 + 2i, z2 = 2 + 2i, z3 = 3 + 2i, z4 = 4 + 2i, z5 = 5 + 2i. The "
                              "lines trace each root as x runs from 1 to 4 (the other inputs as entered). Dashed: the "
                              "unit circle.");
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

// The run at 1 returns an answer, so the range in the caption has to come from the points that
// gave a root, not from the runs that succeeded.
TEST(FiguresComplexRoots, TheCaptionQuotesOnlyTheValuesTraced) {
    SweepCandidate x = x_candidate();
    RerunBudget budget = start_rerun_budget(model(), "c_gappy", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, five_roots(), &x);
    ASSERT_TRUE(parts);
    // 1 solves without a readable root, 5 and 6 are refused.
    EXPECT_NE(parts->caption.find(" as x runs from 2 to 4 "), std::string::npos) << parts->caption;
}

TEST(FiguresComplexRoots, AnExhaustedBudgetLeavesTheMarkersAlone) {
    SweepCandidate x = x_candidate();
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 1, std::nullopt, frozen);
    // One run allowed and one already counted leaves nothing for the sweep, so the figure keeps
    // its markers instead of failing.
    budget.runs_so_far = 1;
    auto parts = complex_roots_figure(budget, five_roots(), &x);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, "<path"), 0u);
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-m")"), 5u);
    EXPECT_EQ(parts->caption.find("The lines trace"), std::string::npos);
}

TEST(FiguresComplexRoots, RootsAllAtZeroStayFinite) {
    PlanContext c;
    // With both roots at the origin the spread is zero, and a scale taken straight from it would
    // divide by zero. The markers must land in the middle of the plot, at 300, 161.
    c.values = {AnswerValue{"z", "", "", complex_value(0, 0)}, AnswerValue{"w", "", "", complex_value(0, -0.0)}};
    RerunBudget budget = start_rerun_budget(model(), "c_five", std::nullopt, 400, std::nullopt, frozen);
    auto parts = complex_roots_figure(budget, c, nullptr);
    ASSERT_TRUE(parts);
    EXPECT_NE(parts->body.find(R"(<circle class="qop-m" cx="300.0" cy="161.0" r="6"/>)"), std::string::npos)
        << parts->body;
    EXPECT_EQ(parts->body.find("nan"), std::string::npos);
    EXPECT_EQ(parts->body.find("inf"), std::string::npos);
}

} // namespace
