/*
 * Checks the map that colours a grid of two inputs by a text or truth-valued answer. A fake model
 * offers three procedures whose answers form two categories, too many, or almost none, and a
 * counter records how often it is run. Each test starts a budget with a frozen clock, passes it to
 * two_input_heatmap with the user's answer and two candidates, and inspects the caption and SVG or
 * the absence of a figure. The user's inputs, x = 3 and y = 2, appear both in the context and in
 * the candidates and have to agree.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <string>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::occurrences;

// The counter belongs to one thread, so it sees only runs made on the thread of the test. A test
// that uses it sets it to zero first.
thread_local int t_runs = 0;

// Text answers over x and y:
//   m_sign   ok = x > y, a truth value
//   m_many   band = "b" + floor(x): five or more categories
//   m_sparse tag only where x and y are both at their largest, else a text too long to be one
qo::Model fake_model() {
    // The three procedures have the same inputs and the same output and differ only in their key,
    // by which the dispatcher picks the answer. Each run counts a single step, so the run cap, not
    // the step allowance, limits these tests.
    qo::Model m;
    for (const char* key : {"m_sign", "m_many", "m_sparse"}) {
        qo::ProcedureSpec p;
        p.key = p.name = key;
        for (const char* s : {"x", "y"}) {
            qo::InputSpec in;
            in.symbol = s;
            in.kind = "number";
            in.type = "number";
            p.inputs.push_back(in);
        }
        p.primary = "c";
        p.outputs.push_back({"c", "text", "Verdict", {}});
        p.native = true;
        m.procedures.push_back(std::move(p));
    }
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        ++t_runs;
        (void)qo::count_step();
        const double x = std::get<double>(args.at("x")), y = std::get<double>(args.at("y"));
        qo::NativeOutput out;
        if (key == "m_sign") {
            out.entries = {{"c", json::Value(x > y)}};
        } else if (key == "m_many") {
            // floor rounds down below zero as well, so -0.5 gives "b-1"; the cast alone would put
            // it in "b0" with the small positive values.
            out.entries = {{"c", json::Value("b" + std::to_string(static_cast<int>(std::floor(x))))}};
        } else {
            // 49 characters is one more than a category text may have, so outside the corner the
            // runs succeed but their cells stay without a category.
            std::string text = x >= 4 && y >= 4 ? (y > 4.5 ? "high" : "low") : std::string(49, 'n');
            out.entries = {{"c", json::Value(std::move(text))}};
        }
        return out;
    };
    return m;
}

const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

// text_answer_symbol has to name the output "c" of the fake model, because that is the answer
// whose categories are mapped.
SweepCandidate candidate(std::string symbol, double value) {
    SweepCandidate c;
    c.symbol = symbol;
    c.label = symbol == "x" ? "Exposure" : "Threshold";
    c.value = value;
    c.text_answer_symbol = "c";
    return c;
}

// The user's answer is passed in rather than computed. For m_sign it should be true, since 3 > 2,
// to agree with the colour of the cells around the ring.
PlanContext context(bool user_answer) {
    PlanContext c;
    c.values = {AnswerValue{"c", "", "Verdict", json::Value(user_answer)}};
    c.answer_summary = "c = yes";
    c.request_inputs = {{"x", qo::InputValue::text("3")}, {"y", qo::InputValue::text("2")}};
    return c;
}

// Time never advances, so the limit on elapsed time cannot end a sweep and the results do not
// depend on the speed of the machine.
Instant frozen() { return Instant{}; }

TEST(FiguresCategoryMap, TheBudgetSetsTheSideOfTheGrid) {
    // The smallest map is 5 x 5, so 25 runs are just enough and 24 give no figure. More runs make
    // the grid finer, but 400 runs lead to a side of 11 and not 20.
    const struct {
        std::uint64_t runs;
        std::size_t side; // 0: no figure
    } cases[] = {{24, 0}, {25, 5}, {60, 6}, {400, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        RerunBudget budget = start_rerun_budget(model(), "m_sign", std::nullopt, c.runs, std::nullopt, frozen);
        t_runs = 0;
        auto parts = two_input_heatmap(budget, context(true), candidate("x", 3), candidate("y", 2));
        ASSERT_EQ(parts.has_value(), c.side != 0);
        // For the case without a figure this bound is 0: the budget must be found too small before
        // any run is made, not after some have been spent.
        EXPECT_LE(t_runs, static_cast<int>(c.side * c.side));
        if (parts) {
            // A side of m takes m - 1 sweep points, to which the user's own value may be added.
            auto grid = [](std::size_t n) { return fmt::format(" {0} x {0} combinations of x and y", n); };
            EXPECT_TRUE(parts->caption.find(grid(c.side)) != std::string::npos ||
                        parts->caption.find(grid(c.side - 1)) != std::string::npos)
                << parts->caption;
        }
    }
}

TEST(FiguresCategoryMap, ATruthValuedAnswerOverTwoInputs) {
    RerunBudget budget = start_rerun_budget(model(), "m_sign", std::nullopt, 25, std::nullopt, frozen);
    auto parts = two_input_heatmap(budget, context(true), candidate("x", 3), candidate("y", 2));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "Verdict over x and y");
    // The "yes" after the ring is the user's answer from the context, with the truth value put
    // into words.
    EXPECT_EQ(parts->caption, "Verdict for 25 5 x 5 combinations of x and y around your inputs (the other inputs as "
                              "entered); the ring marks your inputs, which give yes. Blank cells admit no answer.");
    // Categories in order of first appearance: the first cell, at the lowest x and y, has x above y.
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b" x)") +
                  occurrences(parts->body, R"(<rect class="qop-b2" x)"),
              25u + 2u); // the cells and the two legend keys
    // 96.0 is the left side of the plot, so this is a cell of the lowest x. It has the first
    // category's class, and the legend check below ties that class's place to "yes".
    EXPECT_NE(parts->body.find(R"(<rect class="qop-b" x="96.0" y=)"), std::string::npos) << parts->body;
    EXPECT_LT(parts->body.find(">yes</text>"), parts->body.find(">no</text>")); // the legend, in the same order
    EXPECT_NE(parts->body.find(R"(<circle class="qop-k" cx=)"), std::string::npos);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

TEST(FiguresCategoryMap, NoFigureWithoutEnoughCategoriesOrCells) {
    const struct {
        const char* key;
        const char* why;
    } cases[] = {
        {"m_many", "a fifth category"},
        {"m_sparse", "texts of 49 characters are no category, and only a corner has one"},
    };
    // With 400 runs the budget is ample, as m_sign shows with a grid of side 11, so it is the
    // answers that rule out a figure here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RerunBudget budget = start_rerun_budget(model(), c.key, std::nullopt, 400, std::nullopt, frozen);
        EXPECT_FALSE(two_input_heatmap(budget, context(true), candidate("x", 3), candidate("y", 2)));
    }
}

} // namespace
