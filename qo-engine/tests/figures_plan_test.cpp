/*
 * Checks how a request becomes a list of figures, from the whole chain down to single builders. A
 * fake model with small native procedures answers the solves, and thread-local counters record how
 * often it runs, so the tests can tell a reused answer from a new solve. The chain tests go
 * through figures_json. The builder tests call plan_context on an answer and, where reruns are
 * needed, prepare a RerunBudget by hand, because the planner's first run has not taken place.
 * Counters are reset just before the call being measured, since the setup solves count too.
 */
#include "figures/planner.hpp"

#include "qo/runtime/value.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace qo::figures;
namespace json = qo::json;

qo::InputSpec input(std::string symbol, std::string type, std::vector<std::string> choices = {},
                    std::string meaning = "") {
    qo::InputSpec s;
    s.symbol = std::move(symbol);
    s.kind = "number";
    s.type = std::move(type);
    s.choices = std::move(choices);
    s.meaning = std::move(meaning);
    return s;
}

// The outputs must not be empty, because the first one becomes the primary. Only z gets a meaning,
// which is why titles say "Result value" for it but use the bare symbol for M and parts.
qo::ProcedureSpec procedure(std::string key, std::vector<qo::InputSpec> inputs, std::vector<std::string> outputs) {
    qo::ProcedureSpec p;
    p.key = std::move(key);
    p.name = p.key;
    p.primary = outputs.front();
    p.inputs = std::move(inputs);
    for (auto& o : outputs) p.outputs.push_back({o, "number", o == "z" ? "Result value" : "", {}});
    p.native = true;
    return p;
}

json::Value num(double d) { return json::Value::from_double(d); }

// Counts each call of the fake dispatcher on the current thread. A run on another thread would
// raise that thread's own copy, so these checks rely on reruns staying on the calling thread.
thread_local int t_solves = 0;
thread_local int t_exact_solves = 0; // of t_two at x = 3, y = 4: the request's own inputs

// Fake capabilities, each shaped so that a known set of builders applies:
//   t_two   z = x·y                              → two sweeps
//   t_three z = x·y·(2 for "high"), M a matrix    → sweep, choice bars, matrix grid
//   t_four  as t_three with an object of parts    → sweep, choice bars, matrix grid, component bars
//   t_root  z = √x, refused below 0 and between 1.2 and 2.2
//   t_flat  z = 5 whatever x is                   → nothing to sweep
//   t_pick  z by basis: net 12.5, gross 14.2, none refused
//   t_text  z = the length of the text s
qo::Model fake_model() {
    qo::Model m;
    // Returns a fresh list on each call, so adding the choice for t_three leaves the inputs of
    // t_two alone.
    const auto xy = [] { return std::vector<qo::InputSpec>{input("x", "number"), input("y", "number")}; };
    m.procedures.push_back(procedure("t_two", xy(), {"z"}));
    auto with_choice = xy();
    with_choice.push_back(input("c", "choice", {"low", "high"}, "Level"));
    m.procedures.push_back(procedure("t_three", with_choice, {"z", "M"}));
    m.procedures.push_back(procedure("t_four", with_choice, {"z", "M", "parts"}));
    m.procedures.push_back(procedure("t_root", {input("x", "number")}, {"z"}));
    m.procedures.push_back(procedure("t_flat", {input("x", "number")}, {"z"}));
    m.procedures.push_back(
        procedure("t_pick", {input("basis", "choice", {"net", "gross", "none"}, "Premium basis")}, {"z"}));
    m.procedures.push_back(procedure("t_text", {input("s", "text")}, {"z"}));
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        // Counted before anything can be refused, so runs without an answer count as runs too.
        ++t_solves;
        (void)qo::count_step();
        // Both at() and std::get throw on a missing or differently typed argument. The keys that
        // lack x or y therefore have to return before the shared part below.
        auto number = [&](const char* s) { return std::get<double>(args.at(s)); };
        qo::NativeOutput out;
        if (key == "t_text") {
            out.entries = {{"z", num(static_cast<double>(std::get<std::string>(args.at("s")).size()))}};
            return out;
        }
        if (key == "t_pick") {
            const std::string& b = std::get<std::string>(args.at("basis"));
            if (b == "none") return std::unexpected(qo::NativeFailure{"no such basis"});
            out.entries = {{"z", num(b == "net" ? 12.5 : 14.2)}};
            return out;
        }
        if (key == "t_root" || key == "t_flat") {
            const double x = number("x");
            // The bounds themselves are answered: 1.2 and 2.2 pass, 1.5 is refused. A negative x
            // is refused for t_flat as well.
            if (x < 0 || (key == "t_root" && x > 1.2 && x < 2.2))
                return std::unexpected(qo::NativeFailure{"x is out of range"});
            out.entries = {{"z", num(key == "t_root" ? std::sqrt(x) : 5.0)}};
            return out;
        }
        const double x = number("x"), y = number("y");
        if (key == "t_two" && x == 3 && y == 4) ++t_exact_solves;
        double factor = 1;
        // t_two has no choice input, so a missing c must leave the factor at 1.
        if (auto c = args.find("c"); c != args.end()) factor = std::get<std::string>(c->second) == "high" ? 2 : 1;
        out.entries = {{"z", num(x * y * factor)}};
        // M is [[x, y], [1, 2]], large enough for a matrix grid. t_two goes without it, so that
        // sweeps are its only figures.
        if (key != "t_two")
            out.entries.push_back({"M", json::Value(json::Array{json::Value(json::Array{num(x), num(y)}),
                                                                json::Value(json::Array{num(1), num(2)})})});
        if (key == "t_four") {
            json::Value parts = json::Object{};
            parts.push("a", num(x));
            parts.push("b", num(2 * y));
            out.entries.push_back({"parts", std::move(parts)});
        }
        return out;
    };
    return m;
}

// Built once on first use and shared as const. The tests can only influence each other through the
// counters and the kept answer.
const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

// A reply that does not parse is reported here and returned as an empty list, so the caller's
// check on the size fails instead of reading a missing array.
std::vector<json::Value> figure_objects(std::string_view request) {
    auto parsed = json::parse(figures_json(model(), request));
    EXPECT_TRUE(parsed.has_value());
    return parsed && parsed->is_array() ? parsed->as_array() : std::vector<json::Value>{};
}

// A missing or non-text member reads as an empty string, which the callers' comparisons then
// report.
std::string text(const json::Value& object, std::string_view key) {
    const json::Value* m = object.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
}

TEST(FiguresChain, StopsAtOneTwoThreeOrFourFiguresInTheFixedOrder) {
    const struct {
        const char* request;
        // Only the beginnings are compared, so a title may go on after the given words.
        std::vector<std::string> title_starts; // in figure order
    } cases[] = {
        // Nothing to sweep: the answer's value alone, as the last resort.
        {R"({"key":"t_flat","inputs":{"x":"3"}})", {"The computed result value"}},
        // Two sweeps, then the chain stops: no side-by-side bars after two figures.
        {R"({"key":"t_two","inputs":{"x":"3","y":"4"}})", {"Result value as x varies", "Result value as y varies"}},
        // Three figures before the later sweeps: y is never swept.
        {R"({"key":"t_three","inputs":{"x":"3","y":"4","c":"low"}})",
         {"Result value as", "Result value for each choice of level", "The computed M (2 x 2)"}},
        // The candidate group gives two places: matrix grid and component bars.
        {R"({"key":"t_four","inputs":{"x":"3","y":"4","c":"low"}})",
         {"Result value as", "Result value for each choice of level", "The computed M (2 x 2)", "The computed parts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto figures = figure_objects(c.request);
        // Must stop the test on a mismatch, because the loop indexes the figures by the expected
        // count.
        ASSERT_EQ(figures.size(), c.title_starts.size());
        for (std::size_t i = 0; i < figures.size(); ++i) {
            EXPECT_TRUE(text(figures[i], "title").starts_with(c.title_starts[i])) << text(figures[i], "title");
            // Slugs count from 1 in figure order, while the loop counts from 0.
            EXPECT_TRUE(text(figures[i], "slug").ends_with("-live-" + std::to_string(i + 1)));
            const auto& members = figures[i].as_object();
            // The members are slug, title, svg and caption; only the first and last places are
            // fixed here.
            ASSERT_EQ(members.size(), 4u);
            EXPECT_EQ(members.front().first, "slug");
            EXPECT_EQ(members.back().first, "caption");
        }
    }
}

// A refused solve, an unknown key, a request that is not an object and text after the JSON end
// alike in the literal empty list, so a caller can parse the reply in each case.
TEST(FiguresChain, NoBuilderAppliesOrNoAnswerGivesAnEmptyList) {
    for (const char* request : {
             R"({"key":"t_root","inputs":{"x":"-1"}})", // not solved
             R"({"key":"nothing","inputs":{}})",
             R"(["t_two"])",
             R"({"key":"t_two","inputs":{"x":"3","y":"4"}} x)",
         }) {
        SCOPED_TRACE(request);
        EXPECT_EQ(figures_json(model(), request), "[]");
    }
}

TEST(FiguresRequest, SlugsIdsAndTheInputsCaption) {
    auto figures = figure_objects(R"({"key":"t_two","inputs":{"x":"3","y":"4"}})");
    ASSERT_FALSE(figures.empty());
    // The underscore of the key becomes a hyphen in the slug as well as in the SVG id.
    EXPECT_EQ(text(figures[0], "slug"), "t-two-live-1");
    EXPECT_TRUE(text(figures[0], "caption").ends_with(" Your inputs: x = 3, y = 4.")) << text(figures[0], "caption");
    EXPECT_NE(text(figures[0], "svg").find(R"(id="qor-t-two-1-t")"), std::string::npos);
}

// Of ten inputs the caption names v0 to v7. The value of 40 letters keeps 25 followed by dots, and
// a list is named as such instead of being written out.
TEST(FiguresRequest, InputsCaptionListsEightAndCutsLongValues) {
    qo::RequestInputs inputs;
    for (int i = 0; i < 10; ++i) inputs.emplace_back("v" + std::to_string(i), qo::InputValue::text("1"));
    inputs[1].second = qo::InputValue::text(std::string(40, 'a'));
    inputs[2].second = qo::InputValue::json(json::Value(json::Array{num(1)}));
    EXPECT_EQ(inputs_caption(inputs), " Your inputs: v0 = 1, v1 = " + std::string(25, 'a') +
                                          "..., v2 = (list), v3 = 1, v4 = 1, v5 = 1, v6 = 1, v7 = 1.");
    // Without inputs there is no sentence at all, so nothing dangles at the end of a caption.
    EXPECT_EQ(inputs_caption({}), "");
}

// The planner's own first run is a solve; a cached answer saves it.
TEST(FiguresRequest, TheAnswerJustSolvedIsReusedOnlyForTheSameRequest) {
    const std::string request = R"({"key":"t_two","inputs":{"x":"3","y":"4"}})";
    auto solved = json::parse(request);
    ASSERT_TRUE(solved.has_value());
    // This solve runs at x = 3, y = 4 as well and raises t_exact_solves, which is why the counter
    // is cleared before each measured call.
    qo::Outcome answer =
        qo::solve(model(), "t_two", {{"x", qo::InputValue::text("3")}, {"y", qo::InputValue::text("4")}}, std::nullopt);
    ASSERT_EQ(answer.outcome, qo::kSolved);

    struct Case {
        const char* name;
        std::string request;
        int solves; // of the request's own inputs: the planner's first run
    };
    // 70 pairs that repeat the same two inputs: the procedure reads the same request either way.
    std::string many = R"({"key":"t_two","inputs":[["x","3"],["y","4"])";
    // Two pairs are already written, and 34 rounds add two each: 2 + 68 = 70, which is over the
    // limit of 64.
    for (int i = 0; i < 34; ++i) many += R"(,["x","3"],["y","4"])";
    many += "]}";
    // Reuse goes by the request as written, not by its meaning. The same inputs as pairs, or an
    // explicit target that is already the primary output, cost one new solve.
    const Case cases[] = {
        {"same request", request, 0},
        {"inputs as pairs", R"({"key":"t_two","inputs":[["x","3"],["y","4"]]})", 1},
        {"other target", R"({"key":"t_two","inputs":{"x":"3","y":"4"},"target":"z"})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept anew for each case, so that no case depends on what the one before it left behind.
        remember_answer(*solved, answer, 10);
        t_exact_solves = 0;
        figures_json(model(), c.request);
        EXPECT_EQ(t_exact_solves, c.solves);
    }
    // More than 64 inputs are cut, and the cut list is not the request whose answer was kept.
    auto long_request = json::parse(many);
    ASSERT_TRUE(long_request.has_value());
    // The answer is kept under the full list of 70, whereas the planner looks it up with the cut
    // list, so the two do not match.
    remember_answer(*long_request, answer, 10);
    t_exact_solves = 0;
    figures_json(model(), many);
    EXPECT_EQ(t_exact_solves, 1);

    // An unsolved computation forgets the answer.
    remember_answer(*solved, answer, 10);
    // Proves that an answer was held; without this the check for null below could pass on a cache
    // that was empty all along.
    ASSERT_NE(cached_answer(), nullptr);
    remember_answer(*solved, qo::outcome_new("NEEDS_INPUT", "x?"), 10);
    EXPECT_EQ(cached_answer(), nullptr);
}

TEST(FiguresRequest, CacheKeyKeepsMembersAsWritten) {
    auto req = json::parse(R"({"target":"x","inputs":{"a":"1 m","b":2.50},"key":"k","budget":3})");
    ASSERT_TRUE(req.has_value());
    // Key, inputs and target come in a fixed order whatever the order in the request, and the
    // budget is left out because it does not change the answer. 2.50 keeps its digits, so 2.5
    // would give another key.
    EXPECT_EQ(figure_cache_key(*req), R"(["k",{"a":"1 m","b":2.50},"x"])");
    // Missing members become null, and a request that is not an object gives the same key as an
    // empty one.
    EXPECT_EQ(figure_cache_key(*json::parse("{}")), "[null,null,null]");
    EXPECT_EQ(figure_cache_key(*json::parse("[1]")), "[null,null,null]");
}

// The run cap reaches the planner only from a plain whole number.
TEST(FiguresRequest, BudgetAndMsReadOnlyFromPlainNumbers) {
    // A budget of 0 still allows the planner's first run, so 0 and 1 both end at one solve, and an
    // ms of 0 does not prevent that run either. The other forms, such as 12.0 or 1e0, are ignored
    // and the sweeps go ahead.
    const struct {
        const char* extra;
        bool capped; // one run in all: the planner's first
    } cases[] = {
        {R"("budget":0)", true},        {R"("budget":1)", true},    {R"("budget":12.0)", false},
        {R"("budget":-3)", false},      {R"("budget":"1")", false}, {R"("budget":1e0)", false},
        {R"("ms":0,"budget":1)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string request = std::string(R"({"key":"t_two","inputs":{"x":"3","y":"4"},)") + c.extra + "}";
        // The count of one needs an empty cache: the budget is no part of the cache key, so an
        // answer still kept for these inputs would save the first run and leave the count at 0.
        t_solves = 0;
        figure_objects(request);
        EXPECT_EQ(t_solves == 1, c.capped) << t_solves;
    }
}

// Units are matched by position and may be fewer than the values; the rest get an empty unit.
qo::Outcome solved(std::vector<std::pair<std::string, json::Value>> values, std::vector<std::string> units = {}) {
    qo::Outcome o = qo::outcome_new(qo::kSolved, "");
    for (std::size_t i = 0; i < values.size(); ++i)
        o.values.push_back({values[i].first, values[i].second, i < units.size() ? units[i] : std::string()});
    return o;
}

// There is no dispatcher here, so this model serves only tests that bring a finished answer and
// run nothing.
qo::Model outputs_model(std::vector<std::string> outputs) {
    qo::Model m;
    m.procedures.push_back(procedure("t_out", {}, outputs));
    return m;
}

std::vector<std::string> series_names(const PlanContext& c) {
    std::vector<std::string> out;
    for (const SeriesRef& r : c.series) out.push_back(series_name(r));
    return out;
}

// The first output is the main value. With a = 2, the value 50 is 25 times as large and joins,
// while 70 is 35 times as large and stays out. A zero companion is skipped without ending the
// search, but a zero main value stands alone, as does one with unit 1.
TEST(FiguresSetUp, SeriesFollowsValuesOfTheMainUnitWithinARatioOf30) {
    // Gives the numbers 1 to n. A list of 5 yields its first four entries as series, and a list of
    // 7 yields none.
    auto list = [](int n) {
        json::Array a;
        for (int i = 1; i <= n; ++i) a.push_back(num(i));
        return json::Value(a);
    };
    const struct {
        const char* name;
        qo::Outcome answer;
        std::vector<std::string> series;
    } cases[] = {
        {"ratio", solved({{"a", num(2)}, {"b", num(50)}, {"c", num(70)}}, {"m", "m", "m"}), {"a", "b"}},
        {"three at most",
         solved({{"a", num(2)}, {"b", num(3)}, {"c", num(4)}, {"d", num(5)}}, {"m", "m", "m", "m"}),
         {"a", "b", "c"}},
        {"unit 1", solved({{"a", num(2)}, {"b", num(3)}}, {"1", "1"}), {"a"}},
        {"main of 0", solved({{"a", num(0)}, {"b", num(3)}}, {"m", "m"}), {"a"}},
        {"companion of 0", solved({{"a", num(2)}, {"b", num(0)}, {"c", num(3)}}, {"m", "m", "m"}), {"a", "c"}},
        {"list", solved({{"a", list(5)}}), {"a[1]", "a[2]", "a[3]", "a[4]"}},
        {"long list", solved({{"a", list(7)}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qo::Model m = outputs_model({"a", "b", "c", "d"});
        auto context = plan_context(m, "t_out", c.answer, {});
        ASSERT_TRUE(context.has_value());
        EXPECT_EQ(series_names(*context), c.series);
    }
}

TEST(FiguresSetUp, TextAnswerAndSummary) {
    const qo::Model m = outputs_model({"x", "y", "area_exact", "formula", "kind"});
    auto context = plan_context(m, "t_out",
                                solved({{"x", num(3.14159)},
                                        {"y", num(2)},
                                        {"area_exact", json::Value("pi")},
                                        {"formula", json::Value("a+b")},
                                        {"kind", json::Value("round")}},
                                       {"m"}),
                                {});
    ASSERT_TRUE(context.has_value());
    // The values of area_exact and formula are texts too, yet they are passed over in favour of
    // kind.
    EXPECT_EQ(context->text_answer, "kind");
    // The summary holds the numeric values only, rounded to four significant digits: 3.14159
    // becomes 3.142. A value without a unit ends at its number.
    EXPECT_EQ(context->answer_summary, "x = 3.142 m;  y = 2");

    // Without a single value there is nothing to plan, so no context comes back.
    EXPECT_FALSE(plan_context(m, "t_out", solved({}), {}).has_value());
}

qo::RequestInputs pick(std::string basis) { return {{"basis", qo::InputValue::text(std::move(basis))}}; }

TEST(FiguresChoiceBars, EveryChoiceRunOnceAndTheUsersOwnHighlighted) {
    const qo::Model& m = model();
    qo::Outcome answer = qo::solve(m, "t_pick", pick("gross"), std::nullopt);
    ASSERT_EQ(answer.outcome, qo::kSolved);
    // The request spells the choice with spaces and a capital, unlike the solved answer. It must
    // still match gross, or the user's own choice would be run again and not highlighted.
    auto context = plan_context(m, "t_pick", answer, pick("  Gross "));
    ASSERT_TRUE(context.has_value());
    RerunBudget budget = start_rerun_budget(m, "t_pick", std::nullopt, std::nullopt, std::nullopt);
    // The builder is called without the planner, so the first run is marked as done by hand, with
    // the smallest step count the planner assumes for it.
    budget.first_run_done = true;
    budget.first_run_steps = kMinFirstRunSteps;
    // Clears the count left by the solve that produced the answer.
    t_solves = 0;
    auto parts = choice_bars(budget, *context);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(t_solves, 2); // net and none; gross is the user's own
    EXPECT_EQ(parts->title, "Result value for each choice of premium basis");
    // The refused choice keeps its place in the caption as "no answer" instead of vanishing.
    EXPECT_EQ(parts->caption, "Result value for every choice of basis, every other input as you entered it "
                              "(highlighted: your choice). net: 12.5; gross: 14.2; none: no answer.");

    // Three choices need two runs.
    budget.budget_runs = budget.runs_so_far + 1;
    // With one run left the builder declines altogether, so no bar chart appears with a choice
    // missing.
    EXPECT_FALSE(choice_bars(budget, *context).has_value());
}

// The name edges rules out a matrix that would otherwise fit, since a list of pairs is a graph. A
// 1 x 1 matrix does not end the search: the next value, b, is taken instead.
TEST(FiguresMatrixGrid, FirstMatrixOfTwoEntriesNotAnEdgeList) {
    auto row = [](std::vector<double> xs) {
        json::Array a;
        for (double x : xs) a.push_back(num(x));
        return json::Value(a);
    };
    auto rows = [&](std::vector<std::vector<double>> rs) {
        json::Array a;
        for (auto& r : rs) a.push_back(row(r));
        return json::Value(a);
    };
    // One row more than the grid accepts, with a single column so that only the height can be the
    // reason.
    json::Array tall;
    for (int i = 0; i < 41; ++i) tall.push_back(row({1}));
    const struct {
        const char* name;
        qo::Outcome answer;
        std::optional<std::string> title;
    } cases[] = {
        {"edges skipped", solved({{"edges", rows({{1, 2}, {2, 3}, {3, 1}})}}), std::nullopt},
        {"1 x 1 passed over", solved({{"a", rows({{1}})}, {"b", rows({{1, 2}, {3, 4}})}}), "The computed b (2 x 2)"},
        {"one row", solved({{"a", rows({{1, 2, 3, 4, 5}})}}), "The computed a (1 x 5)"},
        {"41 rows", solved({{"a", json::Value(tall)}}), std::nullopt},
    };
    const qo::Model m = outputs_model({"a", "b", "edges"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = plan_context(m, "t_out", c.answer, {});
        ASSERT_TRUE(context.has_value());
        auto parts = matrix_grid_figure(*context);
        ASSERT_EQ(parts.has_value(), c.title.has_value());
        if (parts) {
            EXPECT_EQ(parts->title, *c.title);
        }
    }
}

// A whole number inside a text is read whole, as every reader reads it: "1,000" is a thousand and
// is written again in its place, not the 1 and the 000 it once was.
TEST(FiguresCandidates, AWholeNumberInATextIsReadWhole) {
    const qo::Model& m = model();
    // The cases mark out what counts as a whole number. A comma or a space may group thousands,
    // and a full stop after 10 ends the sentence, not the number. 1e3, 4.5 and the seven digits of
    // 1,000,000 give no candidate.
    struct Case {
        const char* text;
        std::vector<double> values;
        const char* varied; // the text with the first candidate at 900
    };
    const Case cases[] = {
        {"a batch of 1,000 parts", {1000}, "a batch of 900 parts"},
        {"a batch of 1 000 parts and 12", {1000, 12}, "a batch of 900 parts and 12"},
        {"over 10.", {10}, "over 900."},
        {"1e3 and 7", {7}, "1e3 and 900"},
        {"code 1,000,000 or 4.5", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qo::RequestInputs inputs{{"s", qo::InputValue::text(c.text)}};
        auto context = plan_context(m, "t_text", qo::solve(m, "t_text", inputs, std::nullopt), inputs);
        ASSERT_TRUE(context.has_value());
        RerunBudget budget = start_rerun_budget(m, "t_text", std::nullopt, std::nullopt, std::nullopt);
        budget.first_run_done = true;
        budget.first_run_steps = kMinFirstRunSteps;
        const auto candidates = sweep_candidates(budget, *context);
        std::vector<double> values;
        for (const auto& candidate : candidates) values.push_back(candidate.value);
        EXPECT_EQ(values, c.values);
        // The last case has no candidate, so there is nothing to write back.
        if (candidates.empty()) continue;
        // The new value replaces the whole span that was read, so "1,000" becomes "900" and not
        // "900,000". The 12 later in the text stays as it was.
        const qo::RequestInputs varied = with_candidate_value(inputs, candidates[0], 900);
        EXPECT_EQ(*varied[0].second.as_text(), c.varied);
    }
}

TEST(FiguresCandidates, OnlyWholeNumbersOfAtMostSixDigitsInATextAreVaried) {
    const qo::Model& m = model();
    qo::RequestInputs inputs{{"s", qo::InputValue::text("rate 4.5% over 10 years, code 1234567")}};
    auto context = plan_context(m, "t_text", qo::solve(m, "t_text", inputs, std::nullopt), inputs);
    ASSERT_TRUE(context.has_value());
    RerunBudget budget = start_rerun_budget(m, "t_text", std::nullopt, std::nullopt, std::nullopt);
    budget.first_run_done = true;
    budget.first_run_steps = kMinFirstRunSteps;
    auto candidates = sweep_candidates(budget, *context);
    // 4.5 has a decimal part and 1234567 has seven digits, which leaves only the 10. The size must
    // be certain before the first entry is read.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].value, 10);
    EXPECT_TRUE(candidates[0].integer);
    // The label quotes the start of the text, cut after 21 characters, to show which number is
    // meant.
    EXPECT_EQ(candidates[0].label, "the number 10 in s (rate 4.5% over 10 yea...)");
}

TEST(FiguresSweepPlot, RunsThatAdmitNoAnswerAreCountedInTheCaption) {
    const qo::Model& m = model();
    qo::RequestInputs inputs{{"x", qo::InputValue::text("1")}};
    qo::Outcome answer = qo::solve(m, "t_root", inputs, std::nullopt);
    auto context = plan_context(m, "t_root", answer, inputs);
    ASSERT_TRUE(context.has_value());
    RerunBudget budget = start_rerun_budget(m, "t_root", std::nullopt, std::nullopt, std::nullopt);
    budget.first_run_done = true;
    budget.first_run_steps = kMinFirstRunSteps;
    // The candidate is filled in by hand instead of coming from sweep_candidates, which fixes the
    // sweep: nine values around 1 in steps of 0.5, from -1 to 3.
    SweepCandidate c;
    c.symbol = "x";
    c.label = "x";
    c.value = 1;
    c.series = context->series;
    c.style = SweepStyle::two_sided;
    auto parts = sweep_plot(budget, *context, c, 9);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->title, "Result value as x varies");
    // −1 and −0.5 lie outside the answered range; 1.5 and 2 inside it.
    EXPECT_NE(parts->caption.find("Values in this range where the inputs admit no answer (2 of 7) are left out."),
              std::string::npos)
        << parts->caption;
    EXPECT_NE(parts->caption.find("Marked: your x = 1 gives z = 1."), std::string::npos) << parts->caption;

    // The same input on an answer that never changes: nothing to draw.
    auto flat = plan_context(m, "t_flat", qo::solve(m, "t_flat", inputs, std::nullopt), inputs);
    ASSERT_TRUE(flat.has_value());
    // The series and the budget's key must change together. Otherwise the reruns would still go to
    // t_root, whose answers do vary, and a plot would appear.
    c.series = flat->series;
    budget.key = "t_flat";
    EXPECT_FALSE(sweep_plot(budget, *flat, c, 9).has_value());
}

} // namespace
