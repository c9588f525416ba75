/*
 * Builds small SVG documents through the figure library, rasterises each one and compares single
 * pixels with expected colours. The builder functions pass their parts through one helper that
 * returns the finished SVG text, and a table pairs each text with a pixel and its colour. The
 * probe positions depend on both the data in the builders and the 520 by 340 layout, so a change
 * to either means choosing the pixels again.
 */
#include "raster.hpp"

#include "figures/answers.hpp"
#include "figures/draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;

std::string document(std::optional<FigureParts> parts) {
    std::vector<Figure> figures;
    finish_svg(" Your inputs: P = 1000.", "act-accumulated-value", figures, std::move(parts));
    // When finish_svg adds no figure the result is an empty text, so the failure shows up in the
    // test that rasterises it.
    return figures.empty() ? std::string() : figures[0].svg;
}

std::string series_figure() {
    Series grows{"AV", {}}, falls{"PV", {}};
    std::vector<BandPoint> bands;
    for (int k = 0; k <= 20; ++k) {
        grows.points.push_back({double(k), 1000 * std::pow(1.05, k)});
        falls.points.push_back({double(k), 1000 * std::pow(1.05, -k)});
        // Only k = 0 to 9 carry a band name, so the shading covers the left part of the chart,
        // where the band probe at x = 150 looks.
        bands.push_back({double(k), k < 10 ? std::optional<std::string>("short") : std::nullopt});
    }
    return document(FigureParts{"Accumulated value as t varies",
                                draw_series({grows, falls}, bands, "Time t (years)", {0, 20}, "Value (USD)",
                                            MarkerAt{10, 1628.89}, "AV = 1629", "AV = 1629", false, false),
                                "How AV changes."});
}

std::string bars_figure() {
    return document(FigureParts{"Bars", draw_bars({"A", "B", "C"}, {{"s", {3.0, -2.0, 5.0}}}, {}, "x", "y", ""), ""});
}

std::string side_by_side_figure() {
    using qo::json::Value;
    return document(answers_side_by_side({{"AV", "USD", "accumulated value", Value::number("1628.89")},
                                          {"PV", "USD", "present value", Value::number("613.91")}},
                                         "AV = 1629", 2));
}

std::string heat_figure() {
    double nan = std::numeric_limits<double>::quiet_NaN();
    return document(
        FigureParts{"Heat", draw_heat_grid({{9, -9, 1}, {4, nan, -6}}, {"r1", "r2"}, {"a", "b", "c"}, "M"), ""});
}

struct Probe {
    const char* name;
    std::string svg;
    std::uint32_t x, y;
    int r, g, b, a;
};

// One document of each kind is drawn by the window's rasteriser, and a flat part of it shows the
// stylesheet's colour where the geometry puts it (straight alpha rounds the colour of faint fills).
TEST(FigureDrawing, EveryKindOfDocumentIsRasterised) {
    // The bar of -2 is probed lower in the image (y = 240) than the bar of 3 (y = 160), yet
    // expects the same colour. In the heat grid 9 and -9 share the largest magnitude, so they
    // differ in hue but not in alpha, and the NaN cell must stay fully transparent.
    const Probe probes[] = {
        {"band of the line chart", series_figure(), 150, 120, 0xe0, 0x30, 0x6f, 0x40},
        {"marker of the line chart", series_figure(), 300, 150, 0x18, 0xa8, 0x74, 255},
        {"bar of 3", bars_figure(), 164, 160, 0xe0, 0x30, 0x6f, 0x99},
        {"bar of -2", bars_figure(), 300, 240, 0xe0, 0x30, 0x6f, 0x99},
        {"answers side by side", side_by_side_figure(), 198, 170, 0xe0, 0x30, 0x6f, 0x99},
        {"largest positive heat cell", heat_figure(), 215, 65, 0xe0, 0x30, 0x6f, 230},
        {"largest negative heat cell", heat_figure(), 285, 65, 0x7a, 0x5c, 0xf0, 230},
        {"empty heat cell", heat_figure(), 300, 140, 0, 0, 0, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        std::optional<kavori::RasterImage> img = kavori::rasterise_svg(p.svg, false, 1.0f);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->width, 520u);
        ASSERT_EQ(img->height, 340u);
        // Rows run one after another with four bytes to a pixel: the probe at (150, 120) starts at
        // byte (120 * 520 + 150) * 4 = 250200. The size checks above keep this index in the image.
        const std::uint8_t* px = &img->pixels[(static_cast<std::size_t>(p.y) * img->width + p.x) * 4];
        EXPECT_LE(std::abs(px[3] - p.a), 1);
        // A fully transparent pixel has no colour worth comparing.
        if (p.a == 0) continue;
        // At alpha 64, one rounding step in a channel multiplied by alpha becomes about 255 / 64,
        // or 4 steps, once divided back.
        EXPECT_LE(std::abs(px[0] - p.r), 4);
        EXPECT_LE(std::abs(px[1] - p.g), 4);
        EXPECT_LE(std::abs(px[2] - p.b), 4);
    }
}

} // namespace
