/*
 * Checks the heat grid by comparing exact pieces of the SVG text that draw_heat_grid returns.
 * Small grids pin the position, opacity and text of single cells, while larger ones count elements
 * around a size limit. The cases share no state; two small helpers build the uniform grids and
 * numbered labels they need.
 */
#include "figure_checks.hpp"
#include "figures/draw.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo_test::occurrences;

std::vector<std::vector<double>> grid(std::size_t rows, std::size_t columns, double v = 1) {
    return std::vector<std::vector<double>>(rows, std::vector<double>(columns, v));
}

std::vector<std::string> labels(const char* stem, std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

// Three columns give cells of 70 units starting at x = 202, so the last column is centred at 202 +
// 2.5 · 70 = 377. Each rectangle is 69 wide, which leaves a gap of one unit.
TEST(FiguresHeatGrid, ThreeByThreeCellsTextsAndLabels) {
    std::string body = draw_heat_grid({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {"r1", "r2", "r3"},
                                      {"col one", "col two", "col three"}, "A & B");
    EXPECT_TRUE(
        body.starts_with(R"(<text class="qop-mt" x="96" y="20">A &amp; B</text>)"
                         R"(<rect class="qop-hp" x="202.0" y="52.0" width="69.0" height="69.0" )"
                         R"(fill-opacity="0.21"/>)"
                         R"(<text class="qop-ht" x="237.0" y="91.9" text-anchor="middle" font-size="14">1</text>)"))
        << body;
    // 9 is the largest size and gets 0.90, while 1 gets 0.12 + 0.78 · 1/9 = 0.21.
    EXPECT_NE(body.find(R"(fill-opacity="0.90"/><text class="qop-ht" x="377.0" y="231.9")"), std::string::npos);
    EXPECT_NE(body.find(R"(<text class="qop-lt" x="197.0" y="91.0" text-anchor="end" font-size="12">r1</text>)"),
              std::string::npos);
    // An overlong column label is cut at its start, so its end is what stays readable.
    EXPECT_TRUE(body.ends_with(
        R"(<text class="qop-lt" x="377.0" y="277.0" text-anchor="middle" font-size="12">.. three</text>)"));
    EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
}

TEST(FiguresHeatGrid, LargeGridsDropTextsAndThinTheLabels) {
    std::string body = draw_heat_grid(grid(20, 30), labels("row", 20), labels("prefix", 30), "");
    EXPECT_EQ(occurrences(body, R"(<rect class="qop-hp")"), 600u);
    EXPECT_NE(body.find(R"(width="11.7" height="11.7")"), std::string::npos); // s = 12.7
    EXPECT_EQ(occurrences(body, R"(<text class="qop-ht")"), 0u);
    // Half of the labels remain: 10 of 20 rows, with row1 dropped, and 15 of 30 columns.
    EXPECT_EQ(occurrences(body, R"(text-anchor="end" font-size="8">row)"), 10u);
    EXPECT_EQ(occurrences(body, R"(text-anchor="middle" font-size="8">..)"), 15u);
    EXPECT_NE(body.find(">..8</text>"), std::string::npos);
    EXPECT_EQ(body.find(">row1<"), std::string::npos);
}

// 12 · 12 = 144 cells still carry texts, and 5 · 29 = 145 cells carry none.
TEST(FiguresHeatGrid, CellTextsUpTo144Cells) {
    const struct { std::size_t rows, columns, texts; } cases[] = {{12, 12, 144}, {5, 29, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows * c.columns);
        EXPECT_EQ(occurrences(draw_heat_grid(grid(c.rows, c.columns), {}, {}, ""), R"(<text class="qop-ht")"), c.texts);
    }
}

// The sign picks the class, and the size relative to the largest picks the opacity: -5 beside 10
// gives 0.12 + 0.78 · 0.5 = 0.51. With all zeros there is no largest size to divide by, and the
// floor of 0.12 remains.
TEST(FiguresHeatGrid, SignAndSizeGiveClassAndOpacity) {
    const struct {
        const char* name;
        std::vector<std::vector<double>> rows;
        std::vector<std::string> want;
    } cases[] = {
        {"all zero", {{0, 0}}, {R"(class="qop-hp")", R"(fill-opacity="0.12")"}},
        {"-5 beside 10",
         {{-5, 10}},
         {R"(class="qop-hn" x="237.0" y="52.0" width="69.0" height="69.0" fill-opacity="0.51")",
          R"(class="qop-hp" x="307.0" y="52.0" width="69.0" height="69.0" fill-opacity="0.90")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = draw_heat_grid(c.rows, {}, {}, "");
        for (const std::string& part : c.want) EXPECT_NE(body.find(part), std::string::npos) << part;
    }
}

// NaN marks an empty cell. Its outline takes the full 70 units without the gap, and only the cell
// holding 2 gets a text.
TEST(FiguresHeatGrid, EmptyCellsAreOutlinesWithoutText) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    std::string body = draw_heat_grid({{nan, 2}}, {}, {}, "");
    EXPECT_TRUE(body.starts_with(R"(<rect class="qop-f" x="237.0" y="52.0" width="70.0" height="70.0"/>)"
                                 R"(<rect class="qop-hp" x="307.0")"))
        << body;
    EXPECT_EQ(occurrences(body, R"(<text class="qop-ht")"), 1u);
}

} // namespace
