/*
 * Checks which graph network_figure draws from a plan context, and when it draws none. Net fills a
 * PlanContext by hand, so no procedure is solved: in() adds a request input, out() adds an answer
 * value, and both chain. The tests then compare the title, the caption and exact SVG pieces. They
 * cover where the edges come from, the limits on nodes and edges, the layout on an ellipse or at
 * given coordinates, and the marks on nodes that the answer or the inputs name.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::numbers;
using qo_test::occurrences;
using qo_test::texts;

// The inner lists may have any length, which lets a test pass an element with one name where an
// edge needs two.
json::Value pairs(std::vector<std::vector<std::string>> edges) {
    json::Array a;
    for (auto& e : edges) a.push_back(texts(std::move(e)));
    return a;
}

json::Value rows(std::vector<std::vector<double>> m) {
    json::Array a;
    for (auto& r : m) a.push_back(numbers(r));
    return a;
}

qo::InputValue text(std::string s) { return qo::InputValue::text(std::move(s)); }
qo::InputValue j(json::Value v) { return qo::InputValue::json(std::move(v)); }

// Stands in for the context the planner would build. The chained calls return a reference to the
// same object, so a temporary Net must be copied or used before its full expression ends; the case
// tables copy it into their member.
struct Net {
    PlanContext c;
    Net() { c.answer_summary = "summary"; }
    // An input is recorded twice, as a typed description in inputs and as the value in
    // request_inputs. Both carry the same name, which ties them together.
    Net& in(std::string name, std::string type, qo::InputValue v) {
        InputInfo i;
        qo::InputSpec s;
        s.symbol = name;
        s.kind = "number";
        s.type = type;
        i.spec = s;
        i.symbol = name;
        i.type = std::move(type);
        c.inputs.push_back(std::move(i));
        // The name is moved only here, after both copies into the description have been made;
        // moving it earlier would leave them empty.
        c.request_inputs.emplace_back(std::move(name), std::move(v));
        return *this;
    }
    Net& out(std::string symbol, json::Value v) {
        c.values.push_back(AnswerValue{std::move(symbol), "", "", std::move(v)});
        return *this;
    }
};

// "a0-b0 1, a1-b0 1, ...": n edges over the nodes a0..a9 and b0.., weighted or not.
std::string edge_text(std::size_t n, bool weighted) {
    std::string s;
    // i % 10 and i / 10 together never repeat a pair, so n is the true number of distinct edges.
    // With n = 60 the nodes are a0 to a9 and b0 to b5, 16 in all.
    for (std::size_t i = 0; i < n; ++i)
        s += fmt::format("{}a{}-b{}{}", i ? ", " : "", i % 10, i / 10, weighted ? " 1" : "");
    return s;
}

// The same n edges as pairs of texts.
std::vector<std::vector<std::string>> grid(std::size_t n) {
    // 61 edges need only 17 nodes, so the edge limit is reached long before the node limit.
    std::vector<std::vector<std::string>> e;
    for (std::size_t i = 0; i < n; ++i) e.push_back({fmt::format("a{}", i % 10), fmt::format("b{}", i / 10)});
    return e;
}

// A star has one node more than it has edges: 32 leaves make 33 nodes with 32 edges, which tests
// the node limit while staying well under 60 edges.
std::vector<std::vector<std::string>> star(std::size_t leaves) {
    std::vector<std::vector<std::string>> e;
    for (std::size_t i = 0; i < leaves; ++i) e.push_back({"hub", "n" + std::to_string(i)});
    return e;
}

// The number is built from its text, so the trailing zero of 1.50 can reach the node label.
json::Value numbered_edge() { return json::Array{json::Array{json::Value::number("1.50"), json::Value("B")}}; }

// Nodes are placed in order of first mention, clockwise from the top. With the centre at (300,
// 165) and a vertical radius of 109, A sits at y = 165 - 109 = 56 and B, a third of the way round,
// at y = 165 + 109/2 = 219.5.
TEST(FiguresNetwork, AWeightedEdgesInputOnTheEllipse) {
    Net n;
    n.in("G", "edges", text("A-B 4, B-C 2, C-A 1"));
    auto parts = network_figure(n.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The network of G (3 nodes, 3 edges)");
    EXPECT_EQ(parts->caption, "The 3 edges as given (weights written on them), drawn with the nodes on a circle.");
    // The line runs from centre to centre, so its ends are the same coordinates as the two
    // circles.
    EXPECT_NE(parts->body.find(R"(<line class="qop-k" x1="300.0" y1="56.0" x2="418.0" y2="219.5"/>)"),
              std::string::npos)
        << parts->body;
    EXPECT_NE(parts->body.find(R"(<circle class="qop-d4" cx="300.0" cy="56.0" r="13"/>)"
                               R"(<text class="qop-bt" x="300.0" y="60.5" text-anchor="middle">A</text>)"),
              std::string::npos);
    EXPECT_NE(parts->body.find(R"(<circle class="qop-d4" cx="182.0" cy="219.5" r="13"/>)"), std::string::npos);
    for (const char* w : {">4</text>", ">2</text>", ">1</text>"}) EXPECT_EQ(occurrences(parts->body, w), 1u) << w;
    EXPECT_EQ(occurrences(parts->body, "<line"), 3u);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

// Two edges between the same nodes share their middle: the second weight would overprint the first.
TEST(FiguresNetwork, AWeightThatWouldOverprintAnotherIsLeftOut) {
    Net n;
    n.in("G", "edges", text("A-B 4, B-A 5"));
    auto parts = network_figure(n.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, "<line"), 2u);
    // The weight of the earlier edge is the one kept; both lines are still drawn.
    EXPECT_EQ(occurrences(parts->body, ">4</text>"), 1u) << parts->body;
    EXPECT_EQ(occurrences(parts->body, ">5</text>"), 0u);
    EXPECT_EQ(occurrences(parts->body, R"(<text class="qop-bt")"), 2u); // the node names always
}

// A usable edges input comes first, then a computed value that holds pairs. The name alone is not
// enough: edges_count holds a plain number list and gives no figure. One malformed element refuses
// the whole list.
TEST(FiguresNetwork, WhereTheEdgesComeFromAndTheLimits) {
    const struct {
        const char* name;
        Net net;
        // No title means that no figure is expected.
        std::optional<std::string> title;
    } cases[] = {
        {"computed edge list", Net().out("mst_edges", pairs({{"A", "B"}, {"B", "C"}})),
         "The computed mst_edges as a graph"},
        {"an empty edges input gives way to the answer",
         Net().in("G", "edges", j(json::Array{})).out("mst_edges", pairs({{"A", "B"}})),
         "The computed mst_edges as a graph"},
        {"an element with a single name", Net().out("mst_edges", pairs({{"A", "B"}, {"C"}})), std::nullopt},
        {"no edge source", Net().out("edges_count", numbers({3})), std::nullopt},
        {"numbers as node names keep their digits", Net().out("edges", numbered_edge()),
         "The computed edges as a graph"},
        {"60 edges drawn", Net().in("G", "edges", text(edge_text(60, false))), "The network of G (16 nodes, 60 edges)"},
        {"61 edges", Net().in("G", "edges", text(edge_text(61, false))), std::nullopt},
        // A computed list is all or nothing: the graph is never drawn from its first 60 edges.
        {"60 computed edges", Net().out("edges", pairs(grid(60))), "The computed edges as a graph"},
        {"61 computed edges", Net().out("edges", pairs(grid(61))), std::nullopt},
        {"32 nodes", Net().out("edges", pairs(star(31))), "The computed edges as a graph"},
        {"33 nodes", Net().out("edges", pairs(star(32))), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = network_figure(c.net.c);
        // Stops before the title is compared, since a figure on one side only would make one of
        // the two optionals empty.
        ASSERT_EQ(parts.has_value(), c.title.has_value());
        if (parts) {
            EXPECT_EQ(parts->title, *c.title);
        }
    }
    auto numbered = network_figure(Net().out("edges", numbered_edge()).c);
    ASSERT_TRUE(numbered);
    EXPECT_NE(numbered->body.find(">1.50</text>"), std::string::npos);
}

// Weights are written up to 30 edges and dropped at 31. The radius depends on the nodes: 15 leaves
// and the hub make 16 nodes with radius 13, and one more leaf brings it down to 9.
TEST(FiguresNetwork, WeightsAndRadiusFollowTheSizeOfTheGraph) {
    const struct {
        std::size_t edges;
        std::size_t leaves; // of a star, when the edges are not weighted
        std::size_t weight_labels;
        const char* radius;
    } cases[] = {
        {30, 0, 26, R"(r="13")"}, // four weights would run into other texts: left out
        {31, 0, 0, R"(r="13")"},
        {0, 15, 0, R"(r="13")"},
        {0, 16, 0, R"(r="9")"},
    };
    for (const auto& c : cases) {
        // One of the two counts is zero in each case, so the sum identifies the case.
        SCOPED_TRACE(c.edges + c.leaves);
        Net n;
        if (c.edges)
            n.in("G", "edges", text(edge_text(c.edges, true)));
        else
            n.out("edges", pairs(star(c.leaves)));
        auto parts = network_figure(n.c);
        ASSERT_TRUE(parts);
        EXPECT_EQ(occurrences(parts->body, R"(<text class="qop-vt")"), c.weight_labels);
        // The caption may speak of weights only when at least one is really written.
        EXPECT_EQ(parts->caption.find("weights") != std::string::npos, c.weight_labels > 0);
        EXPECT_NE(parts->body.find(c.radius), std::string::npos);
    }
}

// A two-column matrix gives coordinates only if each node name reads as a row number counted from
// 0. One name that fails, such as 3 with three rows, sends the whole graph back to the circle
// instead of placing some nodes and not others.
TEST(FiguresNetwork, CoordinatesFromAMatrixInput) {
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> edges;
        json::Value matrix;
        bool given;
    } cases[] = {
        {"rows 0 to 2", {{"0", "1"}, {"1", "2"}, {"2", "0"}}, rows({{0, 0}, {1, 0}, {0, 1}}), true},
        {"a plus sign and leading zeros", {{"+0", "01"}, {"1", "2"}}, rows({{0, 0}, {1, 0}, {0, 1}}), true},
        {"row 3 is missing", {{"0", "1"}, {"1", "3"}}, rows({{0, 0}, {1, 0}, {0, 1}}), false},
        {"a negative row", {{"0", "1"}, {"1", "-1"}}, rows({{0, 0}, {1, 0}, {0, 1}}), false},
        {"a letter", {{"0", "1"}, {"1", "x"}}, rows({{0, 0}, {1, 0}, {0, 1}}), false},
        {"three columns", {{"0", "1"}, {"1", "2"}}, rows({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Net n;
        n.in("G", "edges", j(pairs(c.edges))).in("P", "matrix", j(c.matrix));
        auto parts = network_figure(n.c);
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->caption.ends_with(c.given ? "at the given coordinates." : "with the nodes on a circle."))
            << parts->caption;
    }
    // One scale both ways: the unit square's extent is centred and takes 1 / 1.16 of the height.
    Net n;
    n.in("G", "edges", text("0-1, 1-2")).in("P", "matrix", j(rows({{0, 0}, {1, 0}, {0, 1}})));
    auto parts = network_figure(n.c);
    ASSERT_TRUE(parts);
    // The extent is 234 / 1.16 = 201.8 units each way around the centre (300, 161), so x runs from
    // 199.1 to 400.9. The y axis is turned over: the point (0, 1) lands at 60.1, above (0, 0) at
    // 261.9.
    EXPECT_NE(parts->body.find(R"(<circle class="qop-d4" cx="199.1" cy="261.9" r="13"/>)"), std::string::npos)
        << parts->body;
    EXPECT_NE(parts->body.find(R"(<circle class="qop-d4" cx="400.9" cy="261.9" r="13"/>)"), std::string::npos);
    EXPECT_NE(parts->body.find(R"(<circle class="qop-d4" cx="199.1" cy="60.1" r="13"/>)"), std::string::npos);
}

TEST(FiguresNetwork, NodesNamedByTheAnswerAndByTheInputs) {
    // Three edges in a chain over four nodes, without an edge from D back to A.
    const std::vector<std::vector<std::string>> square = {{"A", "B"}, {"B", "C"}, {"C", "D"}};
    // A mark has to single nodes out. A list that names all four nodes marks nothing, a repeated
    // name is listed once, and a text with one unknown name, as in "A, Z", rings not even A.
    // Numbers match by value, so +7 finds node 7.
    const struct {
        const char* name;
        Net net;
        std::string caption_tail; // after the first sentence
        std::vector<std::string> filled;
    } cases[] = {
        {"nearest node",
         Net().out("edges", pairs(square)).out("nearest_node", json::Value("B")),
         " Filled: nodes named by the answer (B).",
         {"B"}},
        {"a symbol without a node word", Net().out("edges", pairs(square)).out("result", json::Value("B")), "", {}},
        {"a list of some nodes",
         Net().out("edges", pairs(square)).out("path", texts({"A", "C", "A"})),
         " Filled: nodes named by the answer (A, C).",
         {"A", "C"}},
        {"a list of every node", Net().out("edges", pairs(square)).out("order", texts({"A", "B", "C", "D"})), "", {}},
        {"numbers name numbered nodes",
         Net().out("edges", pairs({{"1", "7"}, {"7", "-3"}})).out("best_node", json::Value::number("+7")),
         " Filled: nodes named by the answer (7).",
         {"7"}},
        {"one number per node",
         Net().out("edges", pairs({{"A", "B"}, {"B", "C"}})).out("degree", numbers({1, 2, 1})),
         " Under each node: its degree.",
         {}},
        {"text input",
         Net().in("S", "text", text("A, C")).out("edges", pairs(square)),
         " Ringed: nodes named in the inputs (A, C).",
         {}},
        {"a name that is no node", Net().in("S", "text", text("A, Z")).out("edges", pairs(square)), "", {}},
        {"a number input",
         Net().in("k", "number", text(" 2 ")).out("edges", pairs({{"1", "2"}, {"2", "3"}})),
         " Ringed: nodes named in the inputs (2).",
         {}},
        {"filled and ringed",
         Net().in("S", "text", text("B")).out("edges", pairs(square)).out("nearest_node", json::Value("B")),
         " Filled: nodes named by the answer (B). Ringed: nodes named in the inputs (B).",
         {"B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = network_figure(c.net.c);
        ASSERT_TRUE(parts);
        // The first full stop ends the opening sentence, which these symbols keep free of other
        // stops.
        const std::size_t first = parts->caption.find('.');
        EXPECT_EQ(parts->caption.substr(first + 1), c.caption_tail);
        // The closing quote in the pattern matters: it keeps the plain nodes, whose class is
        // qop-d4, out of the count.
        EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-d")"), c.filled.size());
    }
}

TEST(FiguresNetwork, LabelsValuesAndTheRingUnderTheNode) {
    Net n;
    // Degrees belong to nodes in order of first mention, Paris, Rome, Oslo, so Rome gets 2.34567,
    // which is shown as 2.35.
    n.in("S", "text", text("Rome"))
        .out("edges", pairs({{"Paris", "Rome"}, {"Rome", "Oslo"}}))
        .out("nearest_node", json::Value("Rome"))
        .out("degree", numbers({1, 2.34567, 1}));
    auto parts = network_figure(n.c);
    ASSERT_TRUE(parts);
    // Labels hold four characters, dots included: Paris becomes P... while Rome just fits.
    EXPECT_NE(parts->body.find(">P...</text>"), std::string::npos);
    EXPECT_NE(parts->body.find(">Rome</text>"), std::string::npos);
    // Rome is the second node: at (418.0, 219.5) of three.
    EXPECT_NE(parts->body.find(R"(<circle class="qop-k" cx="418.0" cy="219.5" r="18.0"/>)"
                               R"(<circle class="qop-d" cx="418.0" cy="219.5" r="13"/>)"),
              std::string::npos)
        << parts->body;
    // The value stands 28 units below the centre, 219.5 + 28 = 247.5, which clears the ring of
    // radius 18.
    EXPECT_NE(parts->body.find(R"(<text class="qop-vt" x="418.0" y="247.5" text-anchor="middle")" +
                               std::string(kTextHalo) + ">2.35</text>"),
              std::string::npos);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

} // namespace
