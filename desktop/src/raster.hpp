#pragma once
// The figure rasteriser. Figures arrive as SVG documents; the window shows images, so every figure
// is rasterised on a worker thread. Nothing here keeps state between calls except the shared SVG
// options.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavori {

// A rasterised figure: straight-alpha RGBA, rows top to bottom, exactly width × height × 4 bytes.
struct RasterImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;  // 1 to kMaxRasterSide
    std::uint32_t height = 0; // 1 to kMaxRasterSide
};

inline constexpr std::uint32_t kMaxRasterSide = 4096;

// The parser's options: a private font database holding only the embedded DejaVu Sans, Sans Bold
// and Sans Mono, made the process's current font configuration. Built once, by the first caller
// of any thread, before any render; read-only afterwards.
struct SvgOptions {
    bool ready = false;  // false when the private fonts could not be set up; nothing is drawn then
    std::string problem; // why not, in a sentence
};
const SvgOptions& svg_options();

// How large a figure is drawn: exactly `width` pixels wide when that is not 0, the scale following
// (the window draws a figure as wide as it shows it, since a scaled copy of a larger image loses
// strokes thinner than its scale, such as an underscore); else at `scale` of its own size.
struct RasterSize {
    float scale = 1.0f;
    std::uint32_t width = 0;
};

// Draws `svg` at `scale` (1.0 in the self-test); none when the text is empty or is not a readable
// SVG document. Sides are cut to kMaxRasterSide pixels.
std::optional<RasterImage> rasterise_svg(std::string_view svg, bool dark, float scale);
std::optional<RasterImage> rasterise_svg(std::string_view svg, bool dark, RasterSize size);

// cairo's premultiplied native-endian ARGB words to straight RGBA bytes, in place; a colour
// channel c of alpha a becomes c ÷ (a ÷ 255) + 0.5, truncated and limited to 255.
void unpremultiply(std::uint8_t* pixels, std::size_t count);
std::uint32_t straight_channel(std::uint32_t c, std::uint32_t a); // a from 1 to 255

// The single text scan before parsing: numbers of geometric attributes limited to ±100000, and
// far-out polylines in path data clipped to a box around the 520 × 340 canvas.
std::string rewrite_svg_attributes(std::string_view svg);
// The dark theme's lighter greys for the three text and tick colours of the figures' stylesheet,
// and its card colour for the halo of the texts over curves.
std::string dark_svg_colours(std::string_view svg);

// Path data: absolute M/L polylines with a coordinate beyond ±3000 are clipped to x in
// [-4000, 4520] and y in [-4000, 4340]; other path data only has its numbers clamped.
std::string rewrite_path(std::string_view d);
// Every number of an attribute value passed through clamp_svg_number; the rest unchanged.
std::string clamp_svg_numbers(std::string_view value);
// Appends the number token, or its form limited to ±100000 ("0" for an infinite one).
void clamp_svg_number(std::string_view token, std::string& out);
// Two decimals without trailing zeros: 12.5, 3.14, 100000, -0 for -0.001.
std::string format_trimmed(double v);

} // namespace kavori
