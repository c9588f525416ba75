/*
 * Checks the SVG fragment, title and caption that plane_figure makes from a plan context of inputs
 * and answers. Plane builds such a context through chained in and out calls, and the small JSON
 * helpers shape vectors, matrices and point sets for it. The tests then look for exact markup,
 * count elements, or read numbers back with a regular expression. Two kinds of figure are covered:
 * vectors drawn from the origin, and point clouds with optional colours, squares, a star and a
 * line. The expected pixels rest on a frame from x 96 to 504 and y 44 to 278.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::numbers;
using qo_test::occurrences;

json::Value rows(std::vector<std::vector<double>> m) {
    json::Array a;
    for (auto& r : m) a.push_back(numbers(r));
    return a;
}

// Symbol and type go both into the spec and into the InputInfo itself. The spec must take its
// copies first, because the parameters are moved from afterwards. The kind stays "number" whatever
// the type, so a test chooses its case through the type.
InputInfo info(std::string symbol, std::string type, std::string unit = "") {
    InputInfo i;
    qo::InputSpec s;
    s.symbol = symbol;
    s.kind = "number";
    s.type = type;
    i.spec = s;
    i.symbol = std::move(symbol);
    i.type = std::move(type);
    i.unit = std::move(unit);
    return i;
}

// Builds a context in which declared inputs and requested values stay in step. Both methods return
// the object itself, so calls chain in the order the entries are to appear, and a test hands c
// straight to plane_figure.
struct Plane {
    PlanContext c;
    Plane() { c.answer_summary = "summary"; }
    Plane& in(std::string name, std::string type, qo::InputValue v, std::string unit = "") {
        // The name is copied here and moved on the next line. In the other order the declared
        // input would get a moved-from symbol, and the two lists would no longer agree on the
        // name.
        c.inputs.push_back(info(name, type, std::move(unit)));
        c.request_inputs.emplace_back(std::move(name), std::move(v));
        return *this;
    }
    Plane& out(std::string symbol, json::Value v, std::string unit = "") {
        c.values.push_back(AnswerValue{std::move(symbol), std::move(unit), "", std::move(v)});
        return *this;
    }
};

qo::InputValue j(json::Value v) { return qo::InputValue::json(std::move(v)); }

// The points are (0, 0), (1, 1), (2, 2), (3, 0) and so on: x grows with the index, while y stays
// within 0 to 2.
std::vector<std::vector<double>> cloud(std::size_t n) {
    std::vector<std::vector<double>> m;
    for (std::size_t i = 0; i < n; ++i) m.push_back({static_cast<double>(i), static_cast<double>(i % 3)});
    return m;
}

TEST(FiguresPlane, VectorsFromTheOriginWithEqualScales) {
    Plane p;
    // The height sets the scale: one unit plus 8% at both ends is 1.16 units over 234 pixels,
    // about 201.7 a unit. x uses the same scale, centred on 0.5, so the origin lies at x 300 -
    // 100.9 = 199.1 and y 278 - 16.1 = 261.9.
    p.in("v", "vector", j(numbers({0, 1})), "m").out("u", numbers({1, 0}), "m");
    auto parts = plane_figure(p.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The vectors in the plane");
    EXPECT_EQ(parts->caption, "Each vector drawn from the origin: v = (0, 1), u = (1, 0) (answers drawn bold).");
    // The input v goes straight up from the origin and has colour class 4; the answer u, checked
    // next, goes right and has class 2.
    EXPECT_NE(parts->body.find(R"(<line class="qop-c4" x1="199.1" y1="261.9" x2="199.1" y2="60.1"/>)"
                               R"(<circle class="qop-d4" cx="199.1" cy="60.1" r="4.5"/>)"),
              std::string::npos)
        << parts->body;
    EXPECT_NE(parts->body.find(R"(<line class="qop-c2" x1="199.1" y1="261.9" x2="400.9" y2="261.9"/>)"
                               R"(<circle class="qop-d2" cx="400.9" cy="261.9" r="4.5"/>)"),
              std::string::npos);
    // The labels are painted over every vector, with the halo that keeps another's line off them.
    const std::size_t label =
        parts->body.find(R"(<text class="qop-bt" x="407.9" y="254.9")" + std::string(kTextHalo) + ">u (1, 0)</text>");
    ASSERT_NE(label, std::string::npos) << parts->body;
    // rfind takes the last line of the whole body, so the label has to follow all the lines, not
    // just its own vector's.
    EXPECT_GT(label, parts->body.rfind("<line "));
    // The body is a fragment with several top-level elements, and XML allows one root, hence the
    // wrapping svg element.
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

// The tip at x 400.9 leaves 112 to the canvas's edge beyond the label's gap of 7.
// A label that would reach the frame's right line stands left of its point; the label of the tip
// near the frame's top (y 60.1), 7 above it, would reach the top line and moves down just clear.
TEST(FiguresPlane, ALabelNearTheFramesLinesStandsLeftOfItsPointOrMovesInward) {
    const std::string halo(kTextHalo);
    // The short name fits right of the tip, at 400.9 + 7 = 407.9. The long one flips to 400.9 - 7
    // = 393.9 and is anchored at its end, so that it grows away from the frame's right line.
    const struct {
        const char* name;
        std::string label;
    } cases[] = {
        {"u", R"(<text class="qop-bt" x="407.9" y="254.9")" + halo + ">u (1, 0)</text>"},
        {"premiums",
         R"(<text class="qop-bt" x="393.9" y="254.9" text-anchor="end")" + halo + ">premiums (1, 0)</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane p;
        p.in("v", "vector", j(numbers({0, 1})), "m").out(c.name, numbers({1, 0}), "m");
        auto parts = plane_figure(p.c);
        ASSERT_TRUE(parts);
        EXPECT_NE(parts->body.find(c.label), std::string::npos) << parts->body;
        // Seven above the tip would be 60.1 - 7 = 53.1; the label is pushed down to 55.9 instead,
        // and its x stays 199.1 + 7.
        EXPECT_NE(parts->body.find(R"(<text class="qop-bt" x="206.1" y="55.9")" + halo + ">v (0, 1)</text>"),
                  std::string::npos)
            << parts->body;
    }
}

// Two tips a few pixels apart: the answer's label stays, the input's would overprint it.
TEST(FiguresPlane, TheAnswersLabelComesFirstAndAnOverprintingOneIsLeftOut) {
    Plane p;
    // At roughly 198 pixels a unit, the difference of 0.02 puts the tips about 4 pixels apart,
    // less than the height of a label. Both circles are still drawn and the caption still names
    // both vectors; just the input's label goes.
    p.in("a", "vector", j(numbers({1, 1})), "m").out("u", numbers({1, 1.02}), "m");
    auto parts = plane_figure(p.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, "<circle"), 2u);
    EXPECT_EQ(occurrences(parts->body, R"(<text class="qop-bt")"), 1u) << parts->body;
    EXPECT_NE(parts->body.find(">u (1, 1.02)</text>"), std::string::npos);
    EXPECT_EQ(parts->caption, "Each vector drawn from the origin: a = (1, 1), u = (1, 1.02) (answers drawn bold).");
}

TEST(FiguresPlane, VectorsModeNeedsTwoVectorsOneOfThemAnswered) {
    Plane two_inputs;
    two_inputs.in("v", "vector", j(numbers({0, 1}))).in("w", "vector", j(numbers({1, 1})));
    // One vector in kg and one in m leave no two vectors that share a unit, so there is no pair to
    // draw on common axes.
    Plane other_unit;
    other_unit.in("v", "vector", j(numbers({0, 1})), "kg").out("u", numbers({1, 0}), "m");
    Plane edges;
    // This pair of vectors would make a figure by itself. The "edges" input added below is what
    // turns it down.
    edges.in("v", "vector", j(numbers({0, 1}))).out("u", numbers({1, 0}));
    edges.c.inputs.push_back(info("g", "edges"));
    edges.c.request_inputs.emplace_back("g", qo::InputValue::text("a-b"));
    const struct {
        const char* name;
        PlanContext c;
    } cases[] = {{"two input vectors", two_inputs.c}, {"units differ", other_unit.c}, {"a graph input", edges.c}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(plane_figure(c.c));
    }
}

TEST(FiguresPlane, ZeroVectorsAreListedAndAtMostFiveDrawn) {
    Plane zero;
    // The -0.0 makes sure that zero is judged by value and not by sign bit. The context has no
    // inputs, so answers alone are enough for the figure.
    zero.out("z", numbers({0, -0.0})).out("a", numbers({3, 4})).out("b", numbers({1, 1}));
    auto parts = plane_figure(zero.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->caption,
              "Each vector drawn from the origin: a = (3, 4), b = (1, 1) (answers drawn bold). Zero (not drawn): z.");

    Plane seven;
    for (int i = 1; i <= 7; ++i) seven.out("v" + std::to_string(i), numbers({1.0 * i, 1}));
    parts = plane_figure(seven.c);
    ASSERT_TRUE(parts);
    // The pattern stops before the closing quote, so it counts qop-c as well as qop-c2 and its
    // other numbered variants.
    EXPECT_EQ(occurrences(parts->body, "<line class=\"qop-c"), 5u);
    EXPECT_EQ(parts->caption.find("v6"), std::string::npos);
    EXPECT_NE(parts->body.find(R"(<line class="qop-c2")"), std::string::npos); // answers cycle through three
    EXPECT_NE(parts->body.find(R"(<line class="qop-c" x1)"), std::string::npos);
}

TEST(FiguresPlane, OnlyAThreeToFourHundredRowTwoColumnMatrixIsAPointCloud) {
    // The row counts sit on both sides of the limits: 2 and 3, 400 and 401. The three-column
    // matrix has enough rows, so it can fail on its width alone.
    const struct {
        const char* name;
        std::vector<std::vector<double>> m;
        bool points;
    } cases[] = {
        {"3 rows", cloud(3), true},
        {"400 rows", cloud(400), true},
        {"2 rows", cloud(2), false},
        {"401 rows", cloud(401), false},
        {"3 columns", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane p;
        p.in("X", "matrix", j(rows(c.m)));
        auto parts = plane_figure(p.c);
        EXPECT_EQ(parts.has_value(), c.points);
        if (parts) {
            EXPECT_EQ(occurrences(parts->body, "<circle"), c.m.size());
            EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
        }
    }
}

TEST(FiguresPlane, PointsInOnePlaceSitInTheMiddle) {
    Plane p;
    // Equal points have no extent to scale by, so they go to the middle of the frame: (96 + 504) /
    // 2 = 300 and (44 + 278) / 2 = 161. Duplicates are not merged, which gives three circles on
    // one spot.
    p.in("X", "matrix", j(rows({{2, 2}, {2, 2}, {2, 2}})));
    auto parts = plane_figure(p.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-d" cx="300.0" cy="161.0" r="5"/>)"), 3u);
    EXPECT_EQ(parts->title, "The points of X in the plane");
    EXPECT_EQ(parts->caption, "The 3 rows of X as points (first column across, second up).");
    EXPECT_NE(parts->body.find(R"(<clipPath id="CLIPID"><rect x="96" y="44" width="408" height="234"/></clipPath>)"),
              std::string::npos);
}

TEST(FiguresPlane, PointsColouredByALabelPerPoint) {
    json::Array abac{json::Value("a"), json::Value("b"), json::Value("a"), json::Value("c")};
    Plane three;
    three.in("X", "matrix", j(rows(cloud(4)))).out("cls", abac);
    auto parts = plane_figure(three.c);
    ASSERT_TRUE(parts);
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string; the delimiter "re" prevents that.
    std::regex circle(R"re(<circle class="([a-z0-9-]+)")re");
    std::vector<std::string> classes;
    for (auto it = std::sregex_iterator(parts->body.begin(), parts->body.end(), circle); it != std::sregex_iterator();
         ++it)
        classes.push_back((*it)[1]);
    // Colours go by the first appearance of a label: a takes the first, b the second, a repeats
    // its own and c takes the third.
    EXPECT_EQ(classes, (std::vector<std::string>{"qop-d", "qop-d2", "qop-d", "qop-d3"}));
    EXPECT_NE(parts->body.find(">cls c</text>"), std::string::npos);
    EXPECT_EQ(parts->caption, "The 4 rows of X as points (first column across, second up), coloured by cls.");

    Plane five;
    // Five different labels meet four colours. The fifth wraps to the first colour, so a legend
    // could not tell 1 from 5 and is left out, while the caption still names y.
    five.in("X", "matrix", j(rows(cloud(5)))).in("y", "vector", j(numbers({1, 2, 3, 4, 5})));
    parts = plane_figure(five.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-d")"), 2u); // the fifth label comes round again
    EXPECT_EQ(parts->body.find(">y 1</text>"), std::string::npos);       // and no legend
    EXPECT_NE(parts->caption.find(", coloured by y."), std::string::npos);
}

TEST(FiguresPlane, SquaresStarsAndTheSeparatingLine) {
    // The line needs a b that reads as a number, so "2 kg" gives x - y + 2 = 0 and "x+1" gives
    // neither line nor caption sentence. Line and caption have separate columns because w = (0, 0)
    // has its sentence but no line.
    const struct {
        const char* name;
        const char* w;
        const char* b;
        bool line;
        bool captioned;
    } cases[] = {
        {"b with a unit", "[1, -1]", "2 kg", true, true},
        {"b an expression", "[1, -1]", "x+1", false, false},
        {"w zero", "[0, 0]", "1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane p;
        p.in("X", "matrix", j(rows(cloud(5))))
            .in("S", "matrix", j(rows({{0, 0}, {1, 1}})))
            .in("s", "vector", j(numbers({2, 0.5})))
            .in("w", "vector", j(*json::parse(c.w)))
            .in("b", "number", qo::InputValue::text(c.b));
        auto parts = plane_figure(p.c);
        ASSERT_TRUE(parts);
        EXPECT_EQ(occurrences(parts->body, "stroke-dasharray"), c.line ? 1u : 0u);
        EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-k")"), 2u);
        EXPECT_EQ(occurrences(parts->body, R"(<path class="qop-m")"), 1u);
        EXPECT_EQ(parts->caption, std::string("The 5 rows of X as points (first column across, second up). "
                                              "Squares: S (2 points). Star: s = (2, 0.5).") +
                                      (c.captioned ? " Line: where w.x + b = 0." : ""));
        EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
    }
}

// A nearly horizontal normal makes the line nearly vertical: its ends at the frame's sides lie
// out at or beyond the largest float. The line is cut to the frame before it is written.
TEST(FiguresPlane, ANearlyVerticalLineStaysFiniteAndInsideTheFrame) {
    // The line is y = -(w1 x + b) / w2. In the first row 1e10 / 2e-300 = 5e309 exceeds the largest
    // double and becomes infinite; in the second 1 / 2e-300 = 5e299 is still finite but far
    // outside the frame. The third is the plain y = x + 0.5.
    const struct {
        const char* name;
        double w1, w2, b;
    } cases[] = {
        {"ends overflow", 1e10, 2e-300, -1e10},
        {"ends huge", 1, 2e-300, -1},
        {"ordinary slope", 1, -1, 0.5},
    };
    // The groups admit digits, points and minus signs, so a coordinate written as inf, nan or with
    // an exponent fails to match at all.
    std::regex line(R"re(stroke-dasharray="6 4" x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"/>)re");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane p;
        p.in("X", "matrix", j(rows(cloud(5))))
            .in("w", "vector", j(numbers({c.w1, c.w2})))
            .in("b", "number", qo::InputValue::number(c.b));
        auto parts = plane_figure(p.c);
        ASSERT_TRUE(parts);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(parts->body, m, line)) << parts->body;
        // Odd groups are x values, bounded by 96 and 504; even groups are y values, bounded by 44
        // and 278.
        for (int k = 1; k <= 4; ++k) {
            double v = std::stod(m[k]);
            EXPECT_GE(v, k % 2 ? 96.0 : 44.0) << m[0];
            EXPECT_LE(v, k % 2 ? 504.0 : 278.0) << m[0];
        }
    }
}

} // namespace
