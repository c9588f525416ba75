/*
 * Checks how plotted series become SVG: path_data turns points and two axes into path text,
 * series_x_axis and series_y_axis choose the ranges, and draw_series puts bands, curves, marker,
 * marker text and legends together. The tests compare pixels to one decimal in a frame from x 96
 * to 504 and y 44 to 278, where y grows upwards and so runs from 278 to 44. Painting order is part
 * of what they check: bands lie under the curves, while the band legend and the marker come after
 * them. Text positions depend on measured character widths, so another font metric would shift
 * many of the expected values.
 */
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

// The y values repeat 0, 1, 2, so the curve has neither gaps nor poles, and any point count gives
// a single path.
std::vector<PlotPoint> line(std::size_t n) {
    std::vector<PlotPoint> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i % 3)});
    return points;
}

TEST(FiguresPathData, GapsPolesAndUnplaceablePoints) {
    // With y from 0 to 4 a unit is 234 / 4 = 58.5 pixels, so y = 1 lies at 278 - 58.5 = 219.5. An
    // M without an L after it is a point with no neighbour to join. On the log axis from 1 to 1000
    // a decade is 78 pixels, which puts 10 at 200.0 and 100 at 122.0; zero has no place there, so
    // the pen lifts instead of joining its neighbours.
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
    // The marker's own value is among the ys as well as in the marker argument, as the table below
    // passes both.
    std::vector<double> outlier_and_marker = outlier;
    outlier_and_marker.push_back(50);
    // A linear range gets 6% of its width at both ends: the outlier case shows 0 to 17, and 0.06 *
    // 17 = 1.02. Equal values are first spread by a tenth, 5 to 4.5 and 5.5, then padded by 0.06.
    // A log axis is padded by the factor 1.3 instead. It takes positive values spanning more than
    // a factor of 1000, so the list starting at 0 stays linear and loses its outlier, and 1 to
    // 1000 is just short.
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
        // The allowance is relative to the expected bound because the bounds run from below 1 to
        // above a million.
        EXPECT_NEAR(y->min, c.lo, 1e-9 * std::abs(c.lo) + 1e-12);
        EXPECT_NEAR(y->max, c.hi, 1e-9 * std::abs(c.hi));
        EXPECT_EQ(y->log, c.log);
        EXPECT_EQ(y->pixel_start, 278);
        EXPECT_EQ(y->pixel_end, 44);
    }
    // Without values there is no range to choose, and the result is empty rather than some default
    // axis.
    EXPECT_FALSE(series_y_axis({}, std::nullopt));
}

TEST(FiguresSeriesAxes, XRangeWidening) {
    // Unlike y, a plain x range gets no padding, so a curve reaches the frame's sides. Whole steps
    // add 6%: 0.06 * 4 = 0.24 around 1 to 5. A single 3 is spread to 2.7 and 3.3, then padded by
    // 0.06 * 0.6 = 0.036. A log axis that is asked for is refused when the range starts at 0.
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
    // Twelve points is the most that still get dots on a continuous axis. Whole steps keep their
    // dots beyond that, up to 64, so 70 points show 64 dots; the curve's path is there in every
    // case.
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
    // The second raw string needs the delimiter "~" because url(#CLIPID) is followed by a quote,
    // which would end a plain one.
    EXPECT_NE(body.find(R"(<clipPath id="CLIPID"><rect x="96" y="44" width="408" height="234"/></clipPath>)"
                        R"~(<g clip-path="url(#CLIPID)"><path class="qop-c" d="M)~"),
              std::string::npos);
    EXPECT_TRUE(body.ends_with("</g>"));
}

TEST(FiguresDrawSeries, LegendShowsTheLastFourSeries) {
    std::vector<Series> series;
    // With four colours, s5 wraps round to the colour of s1. Showing the last four in the legend
    // therefore gives each entry shown a colour of its own.
    for (int i = 1; i <= 5; ++i) series.push_back({"s" + std::to_string(i), line(3)});
    std::string body = draw_series(series, {}, "x", {0, 2}, "y", std::nullopt, "", "", false, false);
    EXPECT_EQ(body.find(">s1<"), std::string::npos);
    // The entries are about 37.1 apart and the last one, from 467.0, ends at 504, the frame's
    // right edge. The text starts 16 right of its swatch.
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
    // The unnamed entry takes no room: a is about 8 wide, and 8 + 22 = 30 leads straight from
    // 435.5 to the swatch of bb at 465.5.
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
    // First case: 5 * 12.85 + 22 = 86.25 and 2 * 3.61 + 22 = 29.22, so the row starts at 504 -
    // 115.47 = 388.5. Second case: an entry takes about 305, so one fits from 199.2 and a second
    // would start near -105.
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
    const std::string halo(kTextHalo);
    // The usual place is 10 beside the marker's centre and 10 above it, as in 177.6 + 10 and 161.0
    // - 10. Text that fits on neither side is centred on the frame at x 300, and if it is wider
    // than the frame it is cut with three dots. The text is escaped, so "<" arrives as &lt;.
    const struct {
        const char* name;
        MarkerAt marker;
        std::string text;
        std::string want;
    } cases[] = {
        // Below the marker the line would run through the text: level with the marker instead,
        // moved down into the frame.
        {"near the right edge and the top",
         {9.5, 10},
         "AV = 1629",
         R"(<circle class="qop-m" cx="483.6" cy="56.5" r="6"/>)"
         R"(<text class="qop-mt" x="473.6" y="57.5" text-anchor="end")" +
             halo + ">AV = 1629</text>"},
        {"left of the middle",
         {2, 5},
         "x < 1",
         R"(<circle class="qop-m" cx="177.6" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="187.6" y="151.0" text-anchor="start")" +
             halo + ">x &lt; 1</text>"},
        // Forty characters are 361.2 wide, a little more than 9 each: right of x 132.7 they would
        // reach the frame's right line, and left of it its left one.
        {"measured, too wide for either side by a little",
         {0.9, 5},
         std::string(40, 'x'),
         R"(<circle class="qop-m" cx="132.7" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="300.0" y="151.0" text-anchor="middle")" +
             halo + ">" + std::string(40, 'x') + "</text>"},
        {"too wide for either side",
         {5, 5},
         std::string(45, 'w'),
         R"(<circle class="qop-m" cx="300.0" cy="161.0" r="6"/>)"
         R"(<text class="qop-mt" x="300.0" y="151.0" text-anchor="middle")" +
             halo + ">" + std::string(37, 'w') + "...</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = draw_series({{"", points}}, {}, "x", {0, 10}, "y", c.marker, c.text, "", false, false);
        // Matching the end of the body also pins the order: the marker and then its text are the
        // last things painted, over the curve.
        EXPECT_TRUE(body.ends_with(c.want)) << body.substr(body.size() - 200);
    }
}

// Where the marker's text stands, from the marker's centre, and how it is anchored.
struct MarkerTextAt {
    std::string anchor;
    double dx = 0, dy = 0;
    bool halo = false;
};

std::optional<MarkerTextAt> marker_text_at(const std::string& body) {
    auto number = [&](std::size_t from, std::string_view name) {
        // The blank in front of the name keeps a search for x from stopping at cx. The 3 skips
        // that blank, the equals sign and the opening quote; stod then stops by itself at the
        // closing quote.
        const std::size_t at = body.find(std::string(" ") + std::string(name) + "=\"", from);
        return std::stod(body.substr(at + name.size() + 3));
    };
    const std::size_t circle = body.find(R"(<circle class="qop-m")"), text = body.find(R"(<text class="qop-mt")");
    if (circle == std::string::npos || text == std::string::npos) return std::nullopt;
    // 13 is the length of the search text, so anchor points at the first character of the value.
    const std::size_t anchor = body.find("text-anchor=\"", text) + 13;
    const std::string tag = body.substr(text, body.find('>', text) - text);
    return MarkerTextAt{body.substr(anchor, body.find('"', anchor) - anchor), number(text, "x") - number(circle, "cx"),
                        number(text, "y") - number(circle, "cy"), tag.find(kTextHalo) != std::string::npos};
}

// The marker's text stands just above the marker, on its right, unless the curve through the
// marker runs there: then below it, or on its left, where the curve leaves room. A curve that
// runs everywhere leaves it in its first place, over the curve, which its halo keeps readable.
TEST(FiguresDrawSeries, MarkerTextKeepsClearOfTheCurveWhereThereIsRoom) {
    // The 41 samples lie at quarters from 0 to 10, which doubles hold exactly. The saw below
    // relies on this: floor(4 * x) gives back the sample's index, so its values alternate strictly
    // between 0 and 10.
    auto curve = [](double (*f)(double)) {
        std::vector<PlotPoint> points;
        for (int i = 0; i <= 40; ++i) points.push_back({i / 4.0, f(i / 4.0)});
        return points;
    };
    // The places are tried with dy -10 above and 22 below. For the valley, 0 lies at y 265.5, so
    // 22 below would be 287.5, past the foot at 278; the text is moved up to 273.5, which is dy 8.
    // Near the top the marker is at y 67.0 and the text is held at 57.5 instead of 57.0, hence
    // -9.4.
    const struct {
        const char* name;
        std::vector<PlotPoint> points;
        MarkerAt marker;
        MarkerTextAt want;
    } cases[] = {
        {"a falling line leaves the place above on the right",
         curve([](double x) { return 10 - x; }),
         {5, 5},
         {"start", 10, -10}},
        {"a rising line runs there: below", curve([](double x) { return x; }), {5, 5}, {"start", 10, 22}},
        {"a valley at the frame's foot: below, moved up into the frame",
         curve([](double x) { return std::abs(x - 5); }),
         {5, 0},
         {"start", 10, 8}},
        {"near the right edge, a falling line runs above on the left: below it",
         curve([](double x) { return 10 - x; }),
         {9, 1},
         {"end", -10, 22}},
        {"near the top, a falling line runs below on the right: above it, moved into the frame",
         curve([](double x) { return 10 - x; }),
         {0.5, 9.5},
         {"start", 10, -9.4}},
        {"a saw that runs everywhere: its first place",
         curve([](double x) { return std::fmod(std::floor(4 * x), 2.0) * 10; }),
         {5, 5},
         {"start", 10, -10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body =
            draw_series({{"", c.points}}, {}, "x", {0, 10}, "y", c.marker, "y = 5", "", false, false);
        const std::optional<MarkerTextAt> at = marker_text_at(body);
        ASSERT_TRUE(at) << body;
        EXPECT_EQ(at->anchor, c.want.anchor);
        // Both coordinates are rounded to one decimal in the markup, so their difference can be
        // off by 0.1.
        EXPECT_NEAR(at->dx, c.want.dx, 0.11);
        EXPECT_NEAR(at->dy, c.want.dy, 0.11);
        EXPECT_TRUE(at->halo);
        EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
    }
}

TEST(FiguresDrawSeries, BandsAndTheirLegend) {
    // A band changes halfway between two points with different labels. Points are 102 pixels
    // apart, so a runs from 96 to 1.5 steps, 153 wide, and b over the next 2 steps, 204 wide. The
    // point without a label leaves the frame unshaded from 453 on.
    std::vector<BandPoint> bands{{0, "a"}, {1, "a"}, {2, "b"}, {3, "b"}, {4, std::nullopt}};
    std::string body = draw_series({}, bands, "x", {0, 4}, "", std::nullopt, "", "", false, false);
    // The bands open the body, before the first line element, so that whatever follows is painted
    // over them.
    EXPECT_TRUE(body.starts_with(R"(<rect class="qop-s" x="96.0" y="44" width="153.0" height="234"/>)"
                                 R"(<rect class="qop-s2" x="249.0" y="44" width="204.0" height="234"/><line)"))
        << body;
    // The legend's rows lie in the frame, where a curve may run: over it, with the halo.
    const std::string halo(kTextHalo);
    EXPECT_TRUE(body.ends_with(R"(<rect class="qop-s" x="104" y="245.0" width="12" height="10"/>)"
                               R"(<text class="qop-lt" x="120" y="254.0")" +
                               halo +
                               ">a</text>"
                               R"(<rect class="qop-s2" x="104" y="261.0" width="12" height="10"/>)"
                               R"(<text class="qop-lt" x="120" y="270.0")" +
                               halo + ">b</text>"))
        << body;
    body = draw_series({{"s", line(5)}}, bands, "x", {0, 4}, "y", std::nullopt, "", "", false, false);
    // The closing g ends the clipped curves, so the legend's text has to come after it.
    EXPECT_LT(body.find("</g>"), body.find(R"(<text class="qop-lt" x="120")")) << "painted before the curves";

    // A label that returns keeps its colour and its single legend row, but its two runs stay
    // separate rectangles. The b between them has one run and one row.
    std::vector<BandPoint> again{{0, "a"}, {1, "b"}, {2, "a"}};
    body = draw_series({}, again, "x", {0, 2}, "", std::nullopt, "", "", false, false);
    EXPECT_EQ(occurrences(body, "<rect class=\"qop-s\" x="), 3u); // two runs of a and its legend row
    EXPECT_EQ(occurrences(body, "<rect class=\"qop-s2\" x="), 2u);
}

// A band's label that would reach the frame's right line is cut with "…": from x 120, 28 Ws and
// the ellipsis end before 501.5.
TEST(FiguresDrawSeries, ABandLabelIsCutBeforeTheFramesRightLine) {
    // The cut follows the measured width: 28 Ws of about 12.85 end near 120 + 359.8 = 479.8, which
    // leaves room for the ellipsis but not for another W and the ellipsis.
    std::vector<BandPoint> bands{{0, std::string(40, 'W')}, {1, "b"}};
    std::string body = draw_series({}, bands, "x", {0, 1}, "", std::nullopt, "", "", false, false);
    EXPECT_NE(body.find(R"(<text class="qop-lt" x="120" y="254.0")" + std::string(kTextHalo) + ">" +
                        std::string(28, 'W') + "…</text>"),
              std::string::npos)
        << body;
}

// The band legend sits in the frame's lower left corner: a marker there keeps its circle, and its
// text, which would run into the legend's rows, moves where there is room near the marker; where
// there is none it is left out.
TEST(FiguresDrawSeries, MarkerTextMakesWayForTheBandLegend) {
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 10; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i)});
    auto bands_of = [](std::vector<std::string> labels) {
        std::vector<BandPoint> bands;
        // The integer division deals the 11 points out in consecutive runs: with two labels,
        // indices 0 to 5 get the first and 6 to 10 the second. The index stays in range because i
        // is at most 10.
        for (int i = 0; i <= 10; ++i) bands.push_back({static_cast<double>(i), labels[i * labels.size() / 11]});
        return bands;
    };
    // The marker at (0.5, 0.5) lies at about x 116 and y 255, right on the legend's rows, while
    // (2, 5) is far above them. The 40 characters of the last case are too wide to stand beside
    // the legend, so the text goes but the circle and all four rows stay.
    const struct {
        const char* name;
        std::vector<std::string> labels;
        MarkerAt marker;
        std::string text;
        bool shown;
    } cases[] = {
        {"over the legend, room nearby", {"low", "high"}, {0.5, 0.5}, "y = 1", true},
        {"clear of it", {"low", "high"}, {2, 5}, "y = 1", true},
        {"four rows under a text as wide as the frame",
         {"low", "mid", "high", "top"},
         {0.5, 0.5},
         std::string(40, 'y'),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BandPoint> bands = bands_of(c.labels);
        std::string body = draw_series({{"", points}}, bands, "x", {0, 10}, "y", c.marker, c.text, "", false, false);
        EXPECT_EQ(occurrences(body, R"(<circle class="qop-m")"), 1u);
        EXPECT_EQ(occurrences(body, R"(<text class="qop-mt")"), c.shown ? 1u : 0u) << body;
        EXPECT_EQ(occurrences(body, R"(<text class="qop-lt")"), c.labels.size());
        if (c.shown) {
            // Its box starts above the first row's.
            const std::size_t text = body.find(R"(<text class="qop-mt")");
            const double baseline = std::stod(body.substr(body.find(" y=\"", text) + 4));
            // The last row's baseline is 270 and rows are 16 apart, so with two rows the first
            // stands at 254 and its top is taken as 254 - 10.4 = 243.6. The marker's text, counted
            // to 3 below its baseline, must end above that.
            EXPECT_LT(baseline + 3, 270 - 16 * static_cast<double>(c.labels.size() - 1) - 10.4) << body;
        }
    }
}

TEST(FiguresDrawSeries, MarkerWithoutAnyValueIsAVerticalLine) {
    // The marker knows its x but has no value to place a circle at, so a line over the frame's
    // full height marks x = 1, at 96 + 408 / 4 = 198. With no curve to clip, there is no clip path
    // either.
    std::string body = draw_series({}, {}, "x", {0, 4}, "", MarkerAt{1, kNaN}, "", "", false, false);
    EXPECT_TRUE(body.ends_with(R"(<line class="qop-k" x1="198.0" y1="44" x2="198.0" y2="278"/>)")) << body;
    EXPECT_EQ(body.find("clipPath"), std::string::npos);
}

TEST(FiguresSeriesName, ComponentsCountFromOne) {
    // The stored component counts from 0 and the shown one from 1; a series without a component is
    // just its name, with no brackets.
    EXPECT_EQ(series_name({"v", 0}), "v[1]");
    EXPECT_EQ(series_name({"AV", std::nullopt}), "AV");
}

} // namespace
