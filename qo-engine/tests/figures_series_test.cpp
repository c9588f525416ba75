#include "figure_checks.hpp"
#include "figures/draw.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo_test::occurrences;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<PlotPoint> line(std::size_t n) {
    std::vector<PlotPoint> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i % 3)});
    return points;
}

TEST(FiguresPathData, GapsPolesAndUnplaceablePoints) {
    const struct {
        const char* name;
        std::vector<PlotPoint> points;
        Axis x, y;
        const char* want;
    } cases[] = {
        {"a gap starts a new subpath",
         {{0, 1}, {1, 2}, {2, std::nullopt}, {3, 3}},
         Axis::horizontal(0, 3, false),
         Axis::vertical(0, 4, false),
         "M96.0,219.5 L232.0,161.0 M504.0,102.5"},
        {"a jump across zero of 209 units is a pole",
         {{0, 1000}, {1, -1000}},
         Axis::horizontal(0, 1, false),
         Axis::vertical(-1120, 1120, false),
         "M96.0,56.5 M504.0,265.5"},
        {"a small step across zero is joined",
         {{0, 1}, {1, -1}},
         Axis::horizontal(0, 1, false),
         Axis::vertical(-1120, 1120, false),
         "M96.0,160.9 L504.0,161.1"},
        {"zero on a log axis lifts the pen",
         {{0, 10}, {1, 0}, {2, 100}},
         Axis::horizontal(0, 2, false),
         Axis::vertical(1, 1000, true),
         "M96.0,200.0 M504.0,122.0"},
        {"x at zero on a log x axis is left out",
         {{0, 1}, {1, 2}, {10, 3}},
         Axis::horizontal(1, 10, true),
         Axis::vertical(0, 4, false),
         "M96.0,161.0 L504.0,102.5"},
        {"no drawable point",
         {{0, std::nullopt}, {1, kNaN}},
         Axis::horizontal(0, 1, false),
         Axis::vertical(0, 1, false),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path_data(c.points, c.x, c.y), c.want);
    }
}

TEST(FiguresSeriesAxes, RobustAndLogarithmicYRanges) {
    std::vector<double> outlier{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1e6};
    std::vector<double> outlier_from_one{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1e6};
    std::vector<double> outlier_and_marker = outlier;
    outlier_and_marker.push_back(50);
    const struct {
        const char* name;
        std::vector<double> ys;
        UserMarker marker;
        double lo, hi;
        bool log;
    } cases[] = {
        {"an outlier is cut off", outlier, std::nullopt, -1.02, 18.02, false},
        {"the marker stays in view", outlier_and_marker, MarkerAt{0, 50}, -5.94, 104.94, false},
        {"over three decades the axis is logarithmic", outlier_from_one, std::nullopt, 1 / 1.3, 1.3e6, true},
        {"all equal", {5, 5, 5}, std::nullopt, 4.44, 5.56, false},
        {"all zero", {0, 0}, std::nullopt, -1.12, 1.12, false},
        {"a factor of 1000 stays linear", {1, 1000}, std::nullopt, 1 - 0.06 * 999, 1000 + 0.06 * 999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Axis> y = series_y_axis(c.ys, c.marker);
        ASSERT_TRUE(y);
        EXPECT_NEAR(y->min, c.lo, 1e-9 * std::abs(c.lo) + 1e-12);
        EXPECT_NEAR(y->max, c.hi, 1e-9 * std::abs(c.hi));
        EXPECT_EQ(y->log, c.log);
        EXPECT_EQ(y->pixel_start, 278);
        EXPECT_EQ(y->pixel_end, 44);
    }
    EXPECT_FALSE(series_y_axis({}, std::nullopt));
}

TEST(FiguresSeriesAxes, XRangeWidening) {
    const struct {
        const char* name;
        std::pair<double, double> range;
        bool discrete, log_x;
        double lo, hi;
        bool log;
    } cases[] = {
        {"a plain range is kept", {1, 5}, false, false, 1, 5, false},
        {"whole steps get a margin", {1, 5}, true, false, 0.76, 5.24, false},
        {"a single value is widened twice", {3, 3}, false, false, 2.664, 3.336, false},
        {"a single zero", {0, 0}, false, false, -1.12, 1.12, false},
        {"decades", {0.1, 10}, false, true, 0.1, 10, true},
        {"decades in whole steps", {0.1, 10}, true, true, 0.1 / 1.3, 13, true},
        {"no log axis from zero", {0, 10}, false, true, 0, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Axis x = series_x_axis(c.range, c.discrete, c.log_x);
        EXPECT_NEAR(x.min, c.lo, 1e-12);
        EXPECT_NEAR(x.max, c.hi, 1e-12);
        EXPECT_EQ(x.log, c.log);
    }
}

TEST(FiguresDrawSeries, DotsOnlyForFewPointsOrWholeSteps) {
    const struct {
        std::size_t points;
        bool discrete;
        std::size_t dots;
    } cases[] = {{12, false, 12}, {13, false, 0}, {13, true, 13}, {70, true, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        std::string body = draw_series({{"s", line(c.points)}}, {}, "x", {0, static_cast<double>(c.points - 1)}, "y",
                                       std::nullopt, "", "", c.discrete, false);
        EXPECT_EQ(occurrences(body, "<circle class=\"qop-d\""), c.dots);
        EXPECT_EQ(occurrences(body, "<path class=\"qop-c\""), 1u);
        EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
    }
}

TEST(FiguresDrawSeries, ClipsTheLinesToTheFrame) {
    std::string body = draw_series({{"s", line(3)}}, {}, "x", {0, 2}, "y", std::nullopt, "", "", false, false);
    EXPECT_NE(body.find(R"(<clipPath id="CLIPID"><rect x="96" y="44" width="408" height="234"/></clipPath>)"
                        R"~(<g clip-path="url(#CLIPID)"><path class="qop-c" d="M)~"),
              std::string::npos);
    EXPECT_TRUE(body.ends_with("</g>"));
}

TEST(FiguresDrawSeries, LegendShowsTheLastFourSeries) {
    std::vector<Series> series;
    for (int i = 1; i <= 5; ++i) series.push_back({"s" + std::to_string(i), line(3)});
    std::string body = draw_series(series, {}, "x", {0, 2}, "y", std::nullopt, "", "", false, false);
    EXPECT_EQ(body.find(">s1<"), std::string::npos);
    EXPECT_NE(body.find(R"(<rect class="qop-b2" x="355.8" y="28" width="12" height="10"/>)"
                        R"(<text class="qop-lt" x="371.8" y="37">s2</text>)"),
              std::string::npos);
    EXPECT_NE(body.find(R"(<rect class="qop-b" x="467.0" y="28" width="12" height="10"/>)"
                        R"(<text class="qop-lt" x="483.0" y="37">s5</text>)"),
              std::string::npos);
    EXPECT_EQ(occurrences(body, "<path class=\"qop-c\""), 2u); // series 1 and 5 share the first colour
}

TEST(FiguresDrawLegend, RowEndsAtTheFramesRightEdge) {
    std::string out;
    draw_legend(out, {{"a", "qop-b"}, {"", "qop-b3"}, {"bb", "qop-b2"}});
    EXPECT_EQ(out, R"(<rect class="qop-b" x="435.5" y="28" width="12" height="10"/>)"
                   R"(<text class="qop-lt" x="451.5" y="37">a</text>)"
                   R"(<rect class="qop-b2" x="465.5" y="28" width="12" height="10"/>)"
                   R"(<text class="qop-lt" x="481.5" y="37">bb</text>)");
}

// An entry takes its name's own width and 22 more (swatch, gap and space to the next), so that no
// name runs into the next entry; one that would pass the canvas's left edge is left out with those
// before it. A W is 12.85 wide at 13, an i 3.61.
TEST(FiguresDrawLegend, EntriesTakeTheirNamesOwnWidths) {
    const std::string wide(22, 'W');
    const struct {
        const char* name;
        std::vector<LegendEntry> entries;
        std::string want;
    } cases[] = {
        {"a wide name before a narrow one",
         {{"WWWWW", "qop-b"}, {"ii", "qop-b2"}},
         R"(<rect class="qop-b" x="388.5" y="28" width="12" height="10"/>)"
         R"(<text class="qop-lt" x="404.5" y="37">WWWWW</text>)"
         R"(<rect class="qop-b2" x="474.8" y="28" width="12" height="10"/>)"
         R"(<text class="qop-lt" x="490.8" y="37">ii</text>)"},
        {"four names too wide for the canvas: the last alone",
         {{wide, "qop-b"}, {wide, "qop-b2"}, {wide, "qop-b3"}, {wide, "qop-b4"}},
         R"(<rect class="qop-b4" x="199.2" y="28" width="12" height="10"/>)"
         R"(<text class="qop-lt" x="215.2" y="37">)" +
             wide + "</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        draw_legend(out, c.entries);
        EXPECT_EQ(out, c.want);
    }
}

TEST(FiguresDrawSeries, MarkerTextStaysInsideTheFrame) {
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 10; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i)});
    const struct {
        const char* name;
        MarkerAt marker;
        std::string text;
        std::string want;
    } cases[] = {
        {"near the right edge and the top",
         {9.5, 10},
         "AV = 1629",
         R"(<circle class="qop-m" cx="483.6" cy="56.5" r="6"/>)"
         R"(<text class="qop-mt" x="473.6" y="78.5" text-anchor="end">AV = 1629</text>)"},
        {"left of the middle",
         {2, 5},
         "x < 1",
         R"(<circle class="qop-m" cx="177.6" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="187.6" y="151.0" text-anchor="start">x &lt; 1</text>)"},
        // Forty characters are 361.2 wide, a little more than 9 each: right of x 132.7 they would
        // reach the frame's right line, and left of it its left one.
        {"measured, too wide for either side by a little",
         {0.9, 5},
         std::string(40, 'x'),
         R"(<circle class="qop-m" cx="132.7" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="300.0" y="151.0" text-anchor="middle">)" +
             std::string(40, 'x') + "</text>"},
        {"too wide for either side",
         {5, 5},
         std::string(45, 'w'),
         R"(<circle class="qop-m" cx="300.0" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="300.0" y="151.0" text-anchor="middle">)" +
             std::string(37, 'w') + "...</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = draw_series({{"", points}}, {}, "x", {0, 10}, "y", c.marker, c.text, "", false, false);
        EXPECT_TRUE(body.ends_with(c.want)) << body.substr(body.size() - 200);
    }
}

TEST(FiguresDrawSeries, BandsAndTheirLegend) {
    std::vector<BandPoint> bands{{0, "a"}, {1, "a"}, {2, "b"}, {3, "b"}, {4, std::nullopt}};
    std::string body = draw_series({}, bands, "x", {0, 4}, "", std::nullopt, "", "", false, false);
    EXPECT_TRUE(body.starts_with(R"(<rect class="qop-s" x="96.0" y="44" width="153.0" height="234"/>)"
                                 R"(<rect class="qop-s2" x="249.0" y="44" width="204.0" height="234"/>)"
                                 R"(<rect class="qop-s" x="104" y="245.0" width="12" height="10"/>)"
                                 R"(<text class="qop-lt" x="120" y="254.0">a</text>)"
                                 R"(<rect class="qop-s2" x="104" y="261.0" width="12" height="10"/>)"
                                 R"(<text class="qop-lt" x="120" y="270.0">b</text><line)"))
        << body;

    std::vector<BandPoint> again{{0, "a"}, {1, "b"}, {2, "a"}};
    body = draw_series({}, again, "x", {0, 2}, "", std::nullopt, "", "", false, false);
    EXPECT_EQ(occurrences(body, "<rect class=\"qop-s\" x="), 3u); // two runs of a and its legend row
    EXPECT_EQ(occurrences(body, "<rect class=\"qop-s2\" x="), 2u);
}

// A band's label that would reach the frame's right line is cut with "…": from x 120, 28 Ws and
// the ellipsis end before 501.5.
TEST(FiguresDrawSeries, ABandLabelIsCutBeforeTheFramesRightLine) {
    std::vector<BandPoint> bands{{0, std::string(40, 'W')}, {1, "b"}};
    std::string body = draw_series({}, bands, "x", {0, 1}, "", std::nullopt, "", "", false, false);
    EXPECT_NE(body.find(R"(<text class="qop-lt" x="120" y="254.0">)" + std::string(28, 'W') + "…</text>"),
              std::string::npos)
        << body;
}

// The band legend sits in the frame's lower left corner: a marker there keeps its circle, but its
// text, which would run into the legend's rows, is left out.
TEST(FiguresDrawSeries, MarkerTextThatWouldRunIntoTheBandLegendIsLeftOut) {
    std::vector<PlotPoint> points;
    std::vector<BandPoint> bands;
    for (int i = 0; i <= 10; ++i) {
        points.push_back({static_cast<double>(i), static_cast<double>(i)});
        bands.push_back({static_cast<double>(i), i < 5 ? "low" : "high"});
    }
    const struct {
        const char* name;
        MarkerAt marker;
        bool text;
    } cases[] = {
        {"over the legend", {0.5, 0.5}, false},
        {"clear of it", {2, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = draw_series({{"", points}}, bands, "x", {0, 10}, "y", c.marker, "y = 1", "", false, false);
        EXPECT_EQ(occurrences(body, R"(<circle class="qop-m")"), 1u);
        EXPECT_EQ(occurrences(body, R"(<text class="qop-mt")"), c.text ? 1u : 0u) << body;
        EXPECT_EQ(occurrences(body, R"(<text class="qop-lt")"), 2u);
    }
}

TEST(FiguresDrawSeries, MarkerWithoutAnyValueIsAVerticalLine) {
    std::string body = draw_series({}, {}, "x", {0, 4}, "", MarkerAt{1, kNaN}, "", "", false, false);
    EXPECT_TRUE(body.ends_with(R"(<line class="qop-k" x1="198.0" y1="44" x2="198.0" y2="278"/>)")) << body;
    EXPECT_EQ(body.find("clipPath"), std::string::npos);
}

TEST(FiguresSeriesName, ComponentsCountFromOne) {
    EXPECT_EQ(series_name({"v", 0}), "v[1]");
    EXPECT_EQ(series_name({"AV", std::nullopt}), "AV");
}

} // namespace
