/*
 * Checks how an SVG document becomes straight RGBA pixels, first stage by stage and then as a
 * whole. The text passes come first: numbers are clamped, far paths are cut, the attribute pass
 * applies both to chosen attributes, and the dark theme swaps colours in the text. The drawing
 * tests build small documents with the helpers here, draw them through must_render, and read the
 * result back as single pixels or as the box of drawn ink. The font tests query fontconfig's
 * current configuration, so they first require svg_options() to be ready. The last part checks the
 * conversion from premultiplied words to bytes, and that two threads drawing at once get the same
 * image.
 */
#include "raster.hpp"

#include "app/look.hpp"
#include "figures/svg.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using kavori::RasterImage;
using kavori::rasterise_svg;

// One row for a function from text to text: the input and the exact output wanted. The tables for
// clamping, paths, attributes and dark colours share it.
struct TextCase {
    std::string in;
    std::string out;
};

TEST(FormatTrimmed, TwoDecimalsWithoutTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {100000, "100000"},     {-100000, "-100000"}, {12.5, "12.5"},
        {3.14159, "3.14"},      {-0.001, "-0"},       {0.0, "0"},
        {-0.0, "-0"},           {0.125, "0.12"},      {0.375, "0.38"},
        {2.675, "2.67"},        {1.005, "1"},         {99999.999, "100000"},
        {0.5, "0.5"},           {1e-9, "0"},          {4519.999999999999, "4520"},
        {1234.5678, "1234.57"},
    };
    for (const auto& [v, want] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(kavori::format_trimmed(v), want);
    }
}

// The limit is 100000 either way. A number within it keeps its spelling, while one beyond it is
// replaced whole, so "+250000" loses its plus and ".5e6" its exponent. Overflow to infinity gives
// 0 instead of the limit. A run such as "1.2.3e9" counts as one unreadable number and is left
// alone, not split into readable parts.
TEST(ClampSvgNumbers, LimitsReadableNumbersAndPassesTheRest) {
    const TextCase cases[] = {
        {"250000", "100000"},
        {"-250000.5", "-100000"},
        {"100000", "100000"},
        {"100000.004", "100000"},
        {"-1e400", "0"}, // minus infinity when read
        {"1e400", "0"},
        {"1e-400", "1e-400"}, // reads as zero: within the limit, kept as written
        {"abc", "abc"},
        {"+250000", "100000"},
        {".5e6", "100000"},
        {"5.e6", "100000"},
        {"2.5E+6", "100000"},
        {"250000px", "100000px"},
        {"10 -200000,5e5", "10 -100000,100000"},
        {"5-250000", "5-100000"}, // the sign between numbers passes through
        {"1.2.3e9", "1.2.3e9"},   // does not read: unchanged
        {"1e5e5", "1e5e5"},
        {"e5", "e5"},
        {"-", "-"},
        {"1e", "1e"},
        {"", ""},
        {"rotate(-90 22 161)", "rotate(-90 22 161)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kavori::clamp_svg_numbers(c.in), c.out);
    }
}

// Two treatments meet here. A path of absolute M and L with complete pairs is cut where it leaves
// a box, whose edges show in the results as x from -4000 to 4520 and y from -4000. Other paths
// have their numbers clamped to 100000. For "M0,0 L10000,0 L0,100" the way back crosses x = 4520
// at 5480 ÷ 10000 of the second line, so at y = 54.8. A polyline with nothing inside the box
// becomes "M0,0", while one wholly inside keeps its spelling.
TEST(RewritePath, ClipsFarPolylinesAndClampsOtherPaths) {
    const TextCase cases[] = {
        {"M0,0 L10000,0", "M0,0 L4520,0"},
        {"M0,0 l200000,0", "M0,0 l100000,0"}, // relative: only clamped
        {"M0,0 C200000,0 1,1 2,2", "M0,0 C100000,0 1,1 2,2"},
        {"M10,20 L3000,-3000 L-2999.5,40", "M10,20 L3000,-3000 L-2999.5,40"},
        {"M0 0L100 100", "M0 0L100 100"},
        {"M5000,5000 L6000,6000", "M0,0"},
        {"M0,0 L10000,0 L0,100", "M0,0 L4520,0 M4520,54.8 L0,100"}, // re-enters elsewhere: new move
        {"M0,0 L10000,0 L0,0", "M0,0 L4520,0 L0,0"},                // re-enters at the pen
        {"M0,0 L12345.5,100 L0,0", "M0,0 L4520,36.61 L0,0"},        // the same, after rounding
        {"M-5000,0 L0,0", "M-4000,0 L0,0"},
        {"M100,100 L-9000,5000 8000,-7000", "M100,100 L-4000,2307.69 M-4000,1470.59 L3750,-4000"},
        {"M0,0 10000,0", "M0,0 L4520,0"}, // later pairs of an M are lines
        {"M0,0 L10000,0 M10,10 L20,20", "M0,0 L4520,0 M10,10 L20,20"},
        {"M0.125,0.333 L9000.5,-3333.333", "M0.12,0.33 L4520,-1673.79"},
        {"M1e4,0 L0,0", "M4520,0 L0,0"},
        {"M-5-5 L5000-5", "M-5,-5 L4520,-5"},
        {"M0,0 L-1e400,0", "M0,0"},     // a point at infinity gives no piece
        {"M0,0 L10000", "M0,0 L10000"}, // odd count: clamped only
        {"M0,0\tL10000,0", "M0,0\tL10000,0"},
        {"M0,0 Z L300000,0", "M0,0 Z L100000,0"},
        {"5,5 L10000,0", "5,5 L10000,0"}, // numbers before any command
        {"", ""},
        {"M0,0 L10000,0   ", "M0,0 L4520,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kavori::rewrite_path(c.in), c.out);
    }
}

// The name must match in full and in lower case, directly after a space character: a tab, a
// newline or a closing quote before it does not count, which is why y in x="1"y="250000" stays as
// it was. The d attribute goes through the path rules, cutting 10000 to 4520, and the other
// geometric names through the plain clamp. Transforms, font sizes and references pass unchanged.
TEST(AttributePass, RewritesOnlyWholeGeometricNamesAfterASpace) {
    const TextCase cases[] = {
        {R"(<circle r="250000"/>)", R"(<circle r="100000"/>)"},
        {R"(<rect x="-1e400" width="abc"/>)", R"(<rect x="0" width="abc"/>)"},
        {R"(<path class="qop-c" d="M0,0 L10000,0"/>)", R"(<path class="qop-c" d="M0,0 L4520,0"/>)"},
        {R"(<line x1="-250000" y1="0" x2="250000" y2="1e6"/>)",
         R"(<line x1="-100000" y1="0" x2="100000" y2="100000"/>)"},
        {R"(<polyline points="0,0 250000,5"/>)", R"(<polyline points="0,0 100000,5"/>)"},
        {R"(<ellipse cx="250000" cy="1" rx="250000" ry="250000"/>)",
         R"(<ellipse cx="100000" cy="1" rx="100000" ry="100000"/>)"},
        {R"(<rect x="1"y="250000" height="250000"/>)", R"(<rect x="1"y="250000" height="100000"/>)"},
        {"<rect\tx=\"250000\"\ny=\"250000\"/>", "<rect\tx=\"250000\"\ny=\"250000\"/>"},
        {R"(<g stroke-width="250000" font-size="250000" xlink:href="#a250000" href="250000"/>)",
         R"(<g stroke-width="250000" font-size="250000" xlink:href="#a250000" href="250000"/>)"},
        {R"(<rect X="250000" ax="250000"/>)", R"(<rect X="250000" ax="250000"/>)"},
        {R"~(<g transform="translate(250000 0)"/>)~", R"~(<g transform="translate(250000 0)"/>)~"},
        {R"(x="250000" y="250000")", R"(x="250000" y="100000")"}, // a name at the very start has no space before it
        {R"(<rect x="250000)", R"(<rect x="250000)"},             // no closing quote: the rest as it was
        {R"(<svg width="520" height="340">)", R"(<svg width="520" height="340">)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kavori::rewrite_svg_attributes(c.in), c.out);
    }
}

// The swap is a replacement in the text, not a reading of the colour. #8a879455 therefore keeps
// its alpha digits 55 behind the new grey, two colours side by side are both replaced, and
// upper-case hex is missed. White changes in stroke="#ffffff" but not in a fill or in a style's
// stroke:#ffffff.
TEST(DarkColours, SwapsTheThreeLowerCaseGreys) {
    const TextCase cases[] = {
        {".qop-t{fill:#85828f}", ".qop-t{fill:#b4b1bf}"},
        {"fill=\"#7f7c8a\"", "fill=\"#b9b6c4\""},
        {"stroke:#8a879455;fill:#8a8794", "stroke:#a19eac55;fill:#a19eac"},
        {"#85828f#85828f", "#b4b1bf#b4b1bf"},
        {"#8A8794 #85828F", "#8A8794 #85828F"},
        {"#e0306f", "#e0306f"},
        // The halo of a text over a curve: the light card's white becomes the dark card's, as an
        // attribute only.
        {R"(stroke="#ffffff" stroke-width="3")", R"(stroke="#1d1c25" stroke-width="3")"},
        {R"(fill="#ffffff" stroke:#ffffff)", R"(fill="#ffffff" stroke:#ffffff)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kavori::dark_svg_colours(c.in), c.out);
    }
}

// Rendering

const char* kStylesheet =
    ".qop-g{stroke:#8a879455;stroke-width:1}.qop-f{fill:none;stroke:#8a8794}.qop-t{fill:#85828f;font-family:ui-"
    "monospace,Menlo,Consolas,monospace;font-size:14px}.qop-l{fill:#7f7c8a;font-size:15px;font-weight:600}.qop-c{"
    "fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}.qop-c2,.qop-c3,.qop-c4{"
    "fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}.qop-c2{stroke:#18a874}.qop-c3{stroke:#"
    "7a5cf0}.qop-c4{stroke:#8a8794;stroke-width:1.8}.qop-m{fill:#18a874;stroke:#8a8794;stroke-width:1}.qop-mt{"
    "fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}.qop-d{fill:#"
    "e0306f}.qop-d2{fill:#18a874}.qop-d3{fill:#7a5cf0}.qop-d4{fill:#8a8794}.qop-b{fill:#e0306f99}.qop-b2{fill:#"
    "18a87499}.qop-b3{fill:#7a5cf099}.qop-b4{fill:#8a879473}.qop-s{fill:#e0306f40}.qop-s2{fill:#18a87440}.qop-s3{"
    "fill:#7a5cf040}.qop-s4{fill:#8a879440}.qop-bt{fill:#7f7c8a;font-size:13px;font-weight:600}.qop-lt{fill:#"
    "7f7c8a;font-size:13px}.qop-k{fill:none;stroke:#8a8794;stroke-width:2}.qop-vt{fill:#18a874;font-family:ui-"
    "monospace,Menlo,Consolas,monospace;font-size:13px}.qop-hp{fill:#e0306f}.qop-hn{fill:#7a5cf0}.qop-ht{fill:#"
    "7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";

// A document laid out as the figures write theirs: root attributes, inline stylesheet, title, desc.
std::string figure(const std::string& body, int width = 520, int height = 340) {
    // The viewBox and the width and height carry the same numbers, so one user unit is one pixel
    // at scale 1. The tests rely on this when they turn drawing coordinates into pixel positions.
    return "<svg class=\"qop\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" role=\"img\" aria-labelledby=\"qor-t-1-t\" aria-describedby=\"qor-t-1-d\" "
           "xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"><style>" + kStylesheet +
           "</style><title id=\"qor-t-1-t\">T</title><desc id=\"qor-t-1-d\">D</desc>" + body + "</svg>";
}

// A line chart with ticks (monospace), axis labels (bold), a legend (regular), a clipped series
// that runs far off the canvas, and a marker.
std::string sample_figure() {
    std::string body = R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)";
    for (int i = 0; i < 5; ++i) {
        const std::string y = std::to_string(44 + i * 58);
        body += "<path class=\"qop-g\" d=\"M96," + y + " L504," + y + "\"/>";
        body += "<text class=\"qop-t\" x=\"88\" y=\"" + y + "\" text-anchor=\"end\">" + std::to_string((4 - i) * 500) +
                "</text>";
    }
    // The piece with the clip-path needs the ~ delimiter, because url(#qor-t-1-k) followed by a
    // quote would end a plain raw string early.
    body +=
        R"(<text class="qop-l" x="300" y="330" text-anchor="middle">Term t (years)</text>)"
        R"(<clipPath id="qor-t-1-k"><rect x="96" y="44" width="408" height="234"/></clipPath>)"
        R"~(<g clip-path="url(#qor-t-1-k)"><path class="qop-c" d="M96,278 L200,250 L300,200 L400,120 L504,44 )~"
        R"(L9000,-250000"/><path class="qop-c2" d="M96,278 L300,240 L504,180"/></g>)"
        R"(<circle class="qop-m" cx="300" cy="200" r="6"/><text class="qop-mt" x="310" y="190">AV = 1628.89</text>)"
        R"(<rect class="qop-b" x="110" y="60" width="14" height="6"/><text class="qop-lt" x="130" y="66">i = 5%</text>)";
    return figure(body);
}

// Channels are int so that a failure message prints them as numbers; byte-sized ones would be
// streamed as characters. This type is separate from kavori::Rgba, which the halo test reads from
// the palette.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// GoogleTest uses this operator to print both sides of a failed comparison of two pixels.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// The caller must keep x below the width and y below the height, as nothing is checked here. Rows
// are packed without padding, and the cast to size_t keeps the index from being computed in 32
// bits.
Rgba pixel(const RasterImage& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The box around every pixel with any alpha, and the sum of alpha inside it.
struct Ink {
    // The starting values describe an empty box: the first inked pixel lowers x0 and y0 and raises
    // x1 and y1. x1 stays -1 when nothing was drawn, which width() reports as 0. Both edges are
    // inclusive, so columns 5 to 9 are 5 wide.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long coverage = 0;
    int width() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
};
Ink ink(const RasterImage& img) {
    Ink k;
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x)
            if (int a = pixel(img, x, y).a; a > 0) {
                // min and max need the explicit int because the box holds int and the loop
                // counters are unsigned, which leaves no common type to deduce.
                k.x0 = std::min<int>(k.x0, x), k.y0 = std::min<int>(k.y0, y);
                k.x1 = std::max<int>(k.x1, x), k.y1 = std::max<int>(k.y1, y);
                k.coverage += a;
            }
    return k;
}

// Draws a document that is expected to be drawable. A failure is recorded but does not stop the
// calling test, which then gets an empty image, so a test that reads fixed pixels should assert
// the size first.
RasterImage must_render(const std::string& svg, bool dark = false, float scale = 1.0f) {
    auto img = rasterise_svg(svg, dark, scale);
    if (!img) {
        // A fatal assertion would not compile here, because it returns from the function without a
        // value.
        ADD_FAILURE() << "not drawn: " << svg;
        return {};
    }
    EXPECT_EQ(img->pixels.size(), static_cast<std::size_t>(img->width) * img->height * 4);
    // Moves the pixels out of the optional; returning *img as it is would copy them.
    return std::move(*img);
}

// Malformed markup, a root that is not svg and a root without any size all give an empty optional,
// never an empty image.
TEST(Rasterise, UnreadableDocumentsAreNotDrawn) {
    const char* cases[] = {
        "",
        "not xml",
        "<svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect></svg>)",
        R"(<html xmlns="http://www.w3.org/1999/xhtml"/>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", // no size at all
    };
    for (const char* svg : cases) {
        SCOPED_TRACE(svg);
        EXPECT_FALSE(rasterise_svg(svg, false, 1.0f).has_value());
    }
}

// Each side is size × scale rounded up and then held between 1 and 4096 on its own: 3000 × 10 at
// scale 2 gives 4096 × 20, so the proportions are not kept. A zero size, a zero scale and a NaN
// scale all end at 1. Without width and height, or with both at 100%, the viewBox gives the size,
// so 40 × 30 at scale 2 is 80 × 60.
TEST(Rasterise, PixelSizeIsTheScaledSizeRoundedUpAndCapped) {
    struct Case {
        std::string svg;
        float scale;
        std::uint32_t w, h;
    };
    // The root gets no viewBox, so the size can come from width and height alone.
    const auto sized = [](const char* w, const char* h) {
        return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width=")") + w + "\" height=\"" + h + "\"/>";
    };
    const Case cases[] = {
        {figure(""), 1.0f, 520, 340},
        {figure(""), 2.0f, 1040, 680},
        {figure(""), 0.5f, 260, 170},
        {sized("10.2", "3"), 1.0f, 11, 3},
        {sized("3000", "10"), 2.0f, 4096, 20},
        {sized("10", "3000"), 2.0f, 20, 4096},
        {sized("0", "5"), 1.0f, 1, 5},
        {sized("10", "10"), 0.0f, 1, 1},
        {sized("10", "10"), std::numeric_limits<float>::quiet_NaN(), 1, 1},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 30"/>)", 1.0f, 40, 30},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 40 30"/>)", 2.0f, 80, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg + " at " + std::to_string(c.scale));
        RasterImage img = must_render(c.svg, false, c.scale);
        EXPECT_EQ(img.width, c.w);
        EXPECT_EQ(img.height, c.h);
    }
}

// The full drawing would be 6000 pixels wide and the image holds the first 4096 of them. The
// rectangle from x = 2040 must start at pixel 4080; had the drawing been shrunk to fit, its edge
// would be near 2785.
TEST(Rasterise, CappedFigureIsDrawnAtFullScaleAndCut) {
    RasterImage img = must_render(R"(<svg xmlns="http://www.w3.org/2000/svg" width="3000" height="10">)"
                                  R"(<rect x="2040" y="0" width="960" height="10" fill="#18a874"/></svg>)",
                                  false, 2.0f);
    // Fatal, since the fixed columns below would lie outside a narrower image.
    ASSERT_EQ(img.width, 4096u);
    EXPECT_EQ(pixel(img, 4079, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(img, 4080, 5), (Rgba{0x18, 0xa8, 0x74, 255}));
    EXPECT_EQ(pixel(img, 4095, 19), (Rgba{0x18, 0xa8, 0x74, 255}));
}

// Eight squares of 10 units stand side by side along the top edge, and each is sampled at its
// middle, x = 5, 15 and so on. Column 200 lies beyond them and must stay fully transparent.
TEST(Rasterise, ColoursComeOutAsStraightRgba) {
    const std::string svg = figure(R"(<rect class="qop-d" x="0" y="0" width="10" height="10"/>)"
                                   R"(<rect x="10" y="0" width="10" height="10" fill="#0000ff"/>)"
                                   R"(<rect class="qop-b" x="20" y="0" width="10" height="10"/>)"
                                   R"(<rect x="30" y="0" width="10" height="10" fill="#fff" fill-opacity="0.5"/>)"
                                   R"(<rect class="qop-t" x="40" y="0" width="10" height="10"/>)"
                                   R"(<rect class="qop-lt" x="50" y="0" width="10" height="10"/>)"
                                   R"(<rect class="qop-d4" x="60" y="0" width="10" height="10"/>)"
                                   R"(<rect x="70" y="0" width="10" height="10" fill="#8A8794"/>)");
    struct Case {
        std::uint32_t x;
        Rgba light, dark;
    };
    const Case cases[] = {
        {5, {0xe0, 0x30, 0x6f, 255}, {0xe0, 0x30, 0x6f, 255}},
        {15, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {25, {0xe0, 0x30, 0x6f, 0x99}, {0xe0, 0x30, 0x6f, 0x99}},
        {35, {255, 255, 255, 128}, {255, 255, 255, 128}},
        {45, {0x85, 0x82, 0x8f, 255}, {0xb4, 0xb1, 0xbf, 255}},
        {55, {0x7f, 0x7c, 0x8a, 255}, {0xb9, 0xb6, 0xc4, 255}},
        {65, {0x8a, 0x87, 0x94, 255}, {0xa1, 0x9e, 0xac, 255}},
        {75, {0x8a, 0x87, 0x94, 255}, {0x8a, 0x87, 0x94, 255}}, // upper-case hex is not swapped
        {200, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    const RasterImage light = must_render(svg, false), dark = must_render(svg, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const Rgba l = pixel(light, c.x, 5), d = pixel(dark, c.x, 5);
        // Premultiplying and back may move a colour channel of a translucent pixel by one step.
        const int tol = c.light.a == 255 ? 0 : 1;
        // 0x6f under alpha 0x99 shows the step: 111 × 153 ÷ 255 = 66.6 is stored as 67 when
        // rounded to nearest, and 67 × 255 ÷ 153 = 111.67 comes back as 112. Alpha itself is not
        // converted, so it is compared exactly.
        EXPECT_NEAR(l.r, c.light.r, tol) << l;
        EXPECT_NEAR(l.g, c.light.g, tol) << l;
        EXPECT_NEAR(l.b, c.light.b, tol) << l;
        EXPECT_EQ(l.a, c.light.a) << l;
        EXPECT_NEAR(d.r, c.dark.r, tol) << d;
        EXPECT_NEAR(d.g, c.dark.g, tol) << d;
        EXPECT_NEAR(d.b, c.dark.b, tol) << d;
        EXPECT_EQ(d.a, c.dark.a) << d;
    }
}

// A text with the halo, over a line: the line stops short of its letters in the colour of the card
// the figure lies on, and the halo lies under the letters, whose strokes keep their full colour.
TEST(Rasterise, TheHaloOfATextIsTheCardsColourUnderItsLetters) {
    const std::string svg = figure(R"(<path class="qop-c" d="M0,20 L100,20"/>)"
                                   R"(<text class="qop-mt" x="50" y="26" text-anchor="middle" font-size="24")" +
                                       std::string(qo::figures::kTextHalo) + ">o</text>",
                                   100, 40);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The expected halo colour is taken from the palette, so the colour swapped into the SVG
        // text and the card of the application have to agree in both themes.
        const kavori::Rgba card = kavori::palette(dark).card;
        const RasterImage img = must_render(svg, dark, 4.0f);
        int halo = 0, letter = 0, line = 0;
        for (std::uint32_t x = 0; x < img.width; ++x) {
            // y = 20 at scale 4 is row 80. The stroke of 2.6 units is 10.4 pixels tall there, so
            // this row lies well inside it and away from its blended edges.
            const Rgba p = pixel(img, x, 80); // the line's middle row
            // Each comparison adds 0 or 1. Exact matches are counted, so pixels blended where two
            // colours meet belong to none of the three counts.
            halo += p == Rgba{card.r, card.g, card.b, 255};
            letter += p == Rgba{0x18, 0xa8, 0x74, 255};
            line += p == Rgba{0xe0, 0x30, 0x6f, 255};
        }
        EXPECT_GT(halo, 8) << "the line runs into the letter";
        EXPECT_GT(letter, 8) << "the halo covers the letter's strokes";
        EXPECT_GT(line, 100) << "the line is gone";
    }
}

// The edges fall on whole pixels at both scales, so no blended border widens the box: 5 up to 10
// covers pixels 5 to 9, and twice that covers 10 to 19.
TEST(Rasterise, ScaleAppliesToTheDrawing) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
                            R"(<rect x="5" y="5" width="5" height="5" fill="#e0306f"/></svg>)";
    const Ink one = ink(must_render(svg, false, 1.0f)), two = ink(must_render(svg, false, 2.0f));
    EXPECT_EQ((std::array{one.x0, one.y0, one.x1, one.y1}), (std::array{5, 5, 9, 9}));
    EXPECT_EQ((std::array{two.x0, two.y0, two.x1, two.y1}), (std::array{10, 10, 19, 19}));
}

TEST(Rasterise, FarPathIsClippedNotLost) {
    // Without the clip the far end would leave the drawing library's range; the visible part stays.
    const RasterImage img =
        must_render(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="20">)"
                    R"(<path d="M0,10 L1e12,10" stroke="#e0306f" stroke-width="4" fill="none"/></svg>)");
    // The stroke is 4 wide around y = 10 and fills rows 8 to 11. Row 10 must be opaque up to the
    // last column, 99, and row 2 must stay empty.
    EXPECT_EQ(pixel(img, 50, 10), (Rgba{0xe0, 0x30, 0x6f, 255}));
    EXPECT_EQ(pixel(img, 99, 10), (Rgba{0xe0, 0x30, 0x6f, 255}));
    EXPECT_EQ(pixel(img, 50, 2), (Rgba{0, 0, 0, 0}));
}

TEST(FontDatabase, HoldsOnlyTheThreeEmbeddedFaces) {
    // Ready options are required before the current configuration is listed; otherwise the test
    // stops here and shows the reported problem.
    ASSERT_TRUE(kavori::svg_options().ready) << kavori::svg_options().problem;
    // An empty pattern matches every font in the configuration, so a system font that had slipped
    // in would appear in the list too. The object set names the properties to return and ends with
    // a null pointer.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* props = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(FcConfigGetCurrent(), all, props);
    std::vector<std::string> faces;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        // The strings returned below belong to the font set. They are copied into faces before the
        // set is destroyed.
        FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        // A path under /proc/self/fd/ means the face was loaded through an open descriptor of this
        // process and not from an installed font file.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(file)).rfind("/proc/self/fd/", 0), 0u) << file;
        faces.push_back(std::string(reinterpret_cast<char*>(family)) + " " + reinterpret_cast<char*>(style));
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcObjectSetDestroy(props);
    FcPatternDestroy(all);
    // The list comes in no promised order, so it is sorted before the comparison.
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(faces, (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Sans Book", "DejaVu Sans Mono Book"}));
}

TEST(FontDatabase, FamiliesResolveToTheEmbeddedFaces) {
    ASSERT_TRUE(kavori::svg_options().ready);
    const std::pair<const char*, const char*> cases[] = {
        {"sans-serif", "DejaVu Sans"},
        {"serif", "DejaVu Sans"},
        {"monospace", "DejaVu Sans Mono"},
        {"system-ui,sans-serif", "DejaVu Sans"},
        {"ui-monospace,Menlo,Consolas,monospace", "DejaVu Sans Mono"},
        {"Times New Roman", "DejaVu Sans"},
        {"DejaVu Serif", "DejaVu Sans"}, // installed on the system, not embedded
    };
    for (const auto& [families, want] : cases) {
        SCOPED_TRACE(families);
        // Each family of the list on its own, as the text layout passes them.
        FcPattern* pattern = FcPatternCreate();
        std::string list = families;
        // Splits the list at its commas. For the last family find() gives npos, which min turns
        // into the list's size, and the next start then lies past the end and stops the loop:
        // "system-ui,sans-serif" has its comma at 9 and size 20, so start runs 0, 10, 21.
        for (std::size_t start = 0, end; start <= list.size(); start = end + 1) {
            end = std::min(list.find(',', start), list.size());
            // The temporary string may end with this statement, as fontconfig stores its own copy
            // in the pattern.
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(list.substr(start, end - start).c_str()));
        }
        // FcFontMatch expects a pattern that has been through both substitutions, the
        // configuration's rules first and the defaults after them. The generic names are resolved
        // by those rules.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        ASSERT_NE(match, nullptr);
        FcChar8* family = nullptr;
        // family points into match, so it has to be compared before match is destroyed.
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        EXPECT_STREQ(reinterpret_cast<char*>(family), want);
        FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
}

// The text starts at x = 10 on a baseline at y = 30, which the ink limits below depend on. The
// root names no font family, so empty attributes leave the choice to the default.
std::string text_svg(const std::string& attributes, const char* text) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="40"><text x="10" y="30" font-size="20" )" +
           attributes + ">" + text + "</text></svg>";
}

TEST(Rasterise, TextIsDrawnWithTheEmbeddedFaces) {
    // Ten narrow letters separate the faces by width: at 20 pixels they advance about 56 pixels in
    // Sans and 120 in Mono.
    const Ink sans = ink(must_render(text_svg(R"(font-family="sans-serif")", "iiiiiiiiii")));
    const Ink mono = ink(must_render(text_svg(R"(font-family="monospace")", "iiiiiiiiii")));
    const Ink bold = ink(must_render(text_svg(R"(font-family="sans-serif" font-weight="600")", "iiiiiiiiii")));
    const Ink mono_bold = ink(must_render(text_svg(R"(font-family="monospace" font-weight="600")", "iiiiiiiiii")));
    // Ink where the text stands: from x = 10 rightwards, above the baseline at y = 30.
    for (const Ink& k : {sans, mono, bold, mono_bold}) {
        EXPECT_GT(k.coverage, 0);
        EXPECT_GE(k.x0, 10);
        EXPECT_LE(k.x0, 14);
        EXPECT_GE(k.y0, 10);
        EXPECT_LE(k.y1, 31);
    }
    // Sans i advances 0.278 em, mono 0.602 em.
    EXPECT_GT(mono.width(), sans.width() * 3 / 2);
    // Weight is judged by the sum of alpha, which must grow by more than a fifth. This also holds
    // for a face that is thickened artificially and has no bold file of its own.
    EXPECT_GT(bold.coverage, sans.coverage * 6 / 5);
    EXPECT_GT(mono_bold.coverage, mono.coverage * 6 / 5) << "Sans Mono has no bold face: it is emboldened";

    // Any family that is not embedded draws exactly as DejaVu Sans.
    const RasterImage plain = must_render(text_svg(R"(font-family="DejaVu Sans")", "Hamburg 12"));
    // The three cases are a family that is not embedded, a list of generic names, and no family at
    // all.
    for (const char* family : {R"(font-family="DejaVu Serif")", R"(font-family="system-ui, sans-serif")", ""}) {
        SCOPED_TRACE(family);
        EXPECT_EQ(must_render(text_svg(family, "Hamburg 12")).pixels, plain.pixels);
    }
}

TEST(Rasterise, SampleFigureDrawsItsPartsInBothThemes) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const RasterImage img = must_render(sample_figure(), dark, 2.0f);
        // The positions below are user units doubled, so the size has to be right before they are
        // read.
        ASSERT_EQ(img.width, 1040u);
        ASSERT_EQ(img.height, 680u);
        EXPECT_EQ(pixel(img, 2, 2), (Rgba{0, 0, 0, 0}));                // the background stays transparent
        EXPECT_EQ(pixel(img, 800, 240), (Rgba{0xe0, 0x30, 0x6f, 255})); // the first series through (400,120)
        // Tick labels left of the frame, axis label under it.
        const auto any_ink = [&](int x0, int y0, int x1, int y1) {
            // The box is in pixels and leaves out its right and bottom edges.
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (pixel(img, x, y).a > 0) return true;
            return false;
        };
        // The top label ends at x = 88 on the baseline y = 44, which is (176, 88) in pixels. The
        // axis label is centred on x = 300 at y = 330, so around (600, 660).
        EXPECT_TRUE(any_ink(100, 60, 180, 90));
        EXPECT_TRUE(any_ink(480, 630, 720, 670));
        // The series is clipped to the frame: nothing right of it on the top row.
        EXPECT_FALSE(any_ink(1012, 0, 1040, 80));
    }
}

// What librsvg and cairo draw on a surface that cairo allocates itself, converted to straight alpha
// by the documented rule: the rasteriser must give exactly these bytes however it keeps its buffers.
std::vector<std::uint8_t> reference_pixels(const std::string& svg, bool dark, float scale) {
    // Runs the same text passes as the rasteriser, so a difference in the bytes can come only from
    // the drawing or the conversion.
    std::string text = kavori::rewrite_svg_attributes(svg);
    if (dark) text = kavori::dark_svg_colours(text);
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), nullptr);
    if (!handle) return {};
    double w = 0, h = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
    // Neither the limit of 4096 nor the minimum of 1 is applied here, so the documents compared
    // must need neither. The figures used are 520 × 340 and reach 1040 × 680 at scale 2.
    const int pw = static_cast<int>(std::ceil(static_cast<float>(w) * scale));
    const int ph = static_cast<int>(std::ceil(static_cast<float>(h) * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    // The viewport is in unscaled units, because cairo_scale already enlarges the drawing. Scaling
    // both would apply the factor twice.
    const RsvgRectangle viewport{0.0, 0.0, w, h};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> out;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are found through the stride, which may be longer than 4 × pw, while the output is
    // packed without gaps.
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            std::uint32_t px = 0;
            // ARGB32 is a 32-bit word in the machine's own byte order with alpha in the top eight
            // bits, so it is read as a whole word and taken apart by shifts.
            std::memcpy(&px, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
            const std::uint32_t a = px >> 24;
            // Shifts 16, 8 and 0 take red, green and blue in output order. The integer form rounds
            // halves up: c = 64 under a = 128 gives (32640 + 128) ÷ 256 = 128.
            for (int shift : {16, 8, 0}) {
                const std::uint32_t c = (px >> shift) & 0xff;
                // c ÷ (a ÷ 255) + 0.5, truncated, limited to 255.
                out.push_back(static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (510 * c + a) / (2 * a))));
            }
            out.push_back(static_cast<std::uint8_t>(a));
        }
    }
    // data points into the surface, which therefore lives until the last pixel has been read.
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return out;
}

TEST(Rasterise, DrawsTheSameBytesAsCairosOwnSurface) {
    // The figures begin with translucent grid lines: the first shapes drawn on a transparent canvas
    // are where a surface that cairo does not know to be clear rounds their edges differently.
    const std::string grid = figure(R"(<line class="qop-g" x1="136.5" y1="44" x2="136.5" y2="278"/>)"
                                    R"(<line class="qop-g" x1="96" y1="84.8" x2="504" y2="84.8"/>)"
                                    R"(<text class="qop-t" x="90" y="89.8" text-anchor="end">400</text>)");
    // Fractional coordinates give the shapes partly covered edge pixels, where a difference in
    // rounding would show.
    const std::string bars = figure(R"(<rect class="qop-b" x="120.3" y="80.6" width="40.2" height="197.4"/>)"
                                    R"(<rect class="qop-b2" x="170.7" y="120.1" width="40.2" height="157.9"/>)"
                                    R"(<rect class="qop-s" x="96" y="44" width="408" height="60.5"/>)"
                                    R"(<text class="qop-bt" x="140" y="300" text-anchor="middle">A</text>)");
    const std::string shaded = figure(R"(<path class="qop-s2" d="M96,278 L200,200.5 L304.2,150 L504,90 L504,278 Z"/>)"
                                      R"(<circle class="qop-m" cx="300.4" cy="151.2" r="6"/>)"
                                      R"(<rect class="qop-b4" x="400" y="60" width="14" height="6"/>)");
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {{"line chart", sample_figure()}, {"grid first", grid}, {"bars", bars}, {"shaded area", shaded}};
    // Four figures in two themes at two scales make sixteen comparisons, each byte for byte
    // without any tolerance.
    for (const auto& c : cases) {
        for (bool dark : {false, true}) {
            for (float scale : {1.0f, 2.0f}) {
                SCOPED_TRACE(testing::Message() << c.name << (dark ? ", dark" : ", light") << ", scale " << scale);
                const RasterImage img = must_render(c.svg, dark, scale);
                EXPECT_TRUE(img.pixels == reference_pixels(c.svg, dark, scale));
            }
        }
    }
}

// Every channel value under every alpha, against the rounding written out in floating point:
// 255c ÷ a + 0.5 is never within 1 ÷ (2a) of a whole number unless it is one, far beyond the
// double's error.
TEST(Unpremultiply, EveryChannelUnderEveryAlphaRoundsAsDivided) {
    // Alpha 0 is left out because the division has no meaning there; the whole words below cover
    // it.
    for (std::uint32_t a = 1; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c) {
            // A channel larger than its alpha would exceed 255 and is limited. Halves round up: c
            // = 1 under a = 2 gives 127.5 and so 128.
            const double want = std::min(255.0, std::floor(255.0 * c / a + 0.5));
            ASSERT_EQ(kavori::straight_channel(c, a), static_cast<std::uint32_t>(want)) << "c " << c << ", a " << a;
        }
}

// Whole words: transparent, opaque, translucent, and a transparent word with colour left in it.
TEST(Unpremultiply, WordsBecomeStraightRgbaBytes) {
    // Words are written as alpha, red, green, blue. In 0x40e0306f the green is 48 × 255 ÷ 64 =
    // 191.25, so 0xbf, while red and blue exceed the alpha of 64 and stop at 255.
    const struct {
        std::uint32_t premultiplied;
        std::array<std::uint8_t, 4> want;
    } cases[] = {
        {0x00000000u, {0, 0, 0, 0}},
        {0xff102030u, {0x10, 0x20, 0x30, 0xff}},
        {0x80404040u, {0x80, 0x80, 0x80, 0x80}},
        {0x40e0306fu, {255, 0xbf, 255, 0x40}}, // channels above alpha are limited to 255
        {0x01010101u, {255, 255, 255, 1}},
        {0x00123456u, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.premultiplied);
        // The word under test is the second of two pixels, so the call has to advance past the
        // first, and the transparent first one has to stay zero.
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data() + 4, &c.premultiplied, 4);
        kavori::unpremultiply(bytes.data(), 2);
        EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[4], bytes[5], bytes[6], bytes[7]}), c.want);
        EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    }
}

// Rows convert four pixels at a time where they can: every kind of word, at every place in rows
// of every length up to three blocks and a tail, among neighbours of every kind, comes out as
// it does alone.
TEST(Unpremultiply, RowsConvertEveryWordAsAlone) {
    // Alpha 0xfe is in the list because it is nearly opaque: a block handled as opaque by mistake
    // would leave its colours unconverted.
    const std::uint32_t words[] = {0x00000000u, 0xff102030u, 0xffe0306fu, 0x80404040u,
                                   0x40e0306fu, 0xfe102030u, 0x00123456u};
    // A count of 1 can never fill a block of four, so this gives the result of the single-pixel
    // way as the standard for the rows.
    auto alone = [](std::uint32_t word) {
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &word, 4);
        kavori::unpremultiply(bytes.data(), 1);
        return bytes;
    };
    // Seven neighbours, seven words and the 91 pairs of length and place make 4459 rows. Length 13
    // is three blocks of four and one pixel over.
    for (std::uint32_t neighbour : words)
        for (std::uint32_t word : words)
            for (std::size_t length = 1; length <= 13; ++length)
                for (std::size_t at = 0; at < length; ++at) {
                    SCOPED_TRACE(testing::Message() << std::hex << word << " among " << neighbour << std::dec << ", at "
                                                    << at << " of " << length);
                    std::vector<std::uint32_t> row(length, neighbour);
                    row[at] = word;
                    std::vector<std::uint8_t> bytes(4 * length);
                    std::memcpy(bytes.data(), row.data(), bytes.size());
                    kavori::unpremultiply(bytes.data(), length);
                    // The neighbours are checked as well as the placed word, since a mixed block
                    // could spoil any of its four pixels.
                    for (std::size_t i = 0; i < length; ++i) {
                        const auto want = alone(row[i]);
                        ASSERT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + 4 * i)) << "pixel " << i;
                    }
                }
}

TEST(Rasterise, TwoThreadsDrawTheSameImage) {
    const std::string svg = sample_figure();
    const RasterImage reference = must_render(svg, false, 2.0f);
    // Both slots exist before the threads start, so the references they hold stay valid, and each
    // thread writes to its own slot.
    std::vector<std::vector<std::uint8_t>> results(2);
    {
        // The jthreads join when the vector goes out of scope. The inner block therefore has to
        // end before the results are read.
        std::vector<std::jthread> threads;
        for (auto& result : results)
            threads.emplace_back([&svg, &result] {
                // Repeating the drawing gives the two threads more chance to overlap. The result
                // of the last round is the one compared.
                for (int i = 0; i < 3; ++i) {
                    auto img = rasterise_svg(svg, false, 2.0f);
                    // A failed drawing leaves an empty buffer, which cannot equal the reference,
                    // so it is reported by the check after the threads have ended.
                    result = img ? std::move(img->pixels) : std::vector<std::uint8_t>{};
                }
            });
    }
    for (const auto& result : results) EXPECT_TRUE(result == reference.pixels);
}

} // namespace
