// The figure rasteriser: a text pass over the SVG, the dark-theme greys, and librsvg + cairo
// drawing with a private fontconfig that knows only the embedded faces.
#include "raster.hpp"

#include "resources.hpp"

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <cairo.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <memory>
#include <mutex>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace kavori {

namespace {

constexpr double kNumberLimit = 100000.0;
constexpr double kClipThreshold = 3000.0;
constexpr double kClipMinX = -4000.0, kClipMaxX = 4520.0;
constexpr double kClipMinY = -4000.0, kClipMaxY = 4340.0;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_ascii_letter(c) || qo::utext::is_ascii_digit(c) || c == '-' || c == '_'; }
bool is_exponent(char c) { return c == 'e' || c == 'E'; }

void remove_trailing_space(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r' ||
                          s.back() == '\f' || s.back() == '\v'))
        s.pop_back();
}

struct Point {
    double x = 0, y = 0;
};

bool in_clip_box(Point p) { return kClipMinX <= p.x && p.x <= kClipMaxX && kClipMinY <= p.y && p.y <= kClipMaxY; }

// Liang–Barsky: the part of the segment a–b inside the clip box, if any.
std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // A point at infinity has no direction to clip along; such a piece is dropped.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    double t0 = 0.0, t1 = 1.0;
    const std::array<std::pair<double, double>, 4> sides = {{
        {-dx, a.x - kClipMinX},
        {dx, kClipMaxX - a.x},
        {-dy, a.y - kClipMinY},
        {dy, kClipMaxY - a.y},
    }};
    for (auto [p, q] : sides) {
        if (p == 0.0) {
            if (q < 0.0) return std::nullopt;
            continue;
        }
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return std::nullopt;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return std::nullopt;
            t1 = std::min(t1, r);
        }
    }
    // The ends themselves are exact, so an unclipped piece continues the pen without a new move.
    auto at = [&](double t) { return t == 0.0 ? a : t == 1.0 ? b : Point{a.x + t * dx, a.y + t * dy}; };
    return std::pair{at(t0), at(t1)};
}

std::string point_text(Point p) { return format_trimmed(p.x) + ',' + format_trimmed(p.y); }

constexpr std::array<std::string_view, 15> kGeometricNames = {"d",  "x",  "y",  "r",  "cx",    "cy",     "x1",    "y1",
                                                              "x2", "y2", "rx", "ry", "width", "height", "points"};

// The embedded faces are the only fonts; the generic families point at them, and any family
// that is not there (system-ui, cursive, an absent font-family) ends at DejaVu Sans. A weight of
// 600 or more asked of a face that has no bold (Sans Mono: the figures' green summary lines and
// marker labels) is drawn emboldened, as a browser synthesises it; drawn regular, their thin
// strokes (an underscore) were a fraction of a pixel.
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>semibold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

SvgOptions build_svg_options() {
    SvgOptions options;
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) {
        options.problem = "the font configuration could not be created";
        return options;
    }
    for (Face face : {Face::Sans, Face::SansBold, Face::SansMono}) {
        const std::string_view bytes = embedded_face(face).bytes;
        // The descriptor stays open for the life of the process: fontconfig and FreeType reopen the
        // face through its /proc path whenever they need it.
        const int fd = memfd_create("kavori-face", MFD_CLOEXEC);
        if (fd < 0) {
            options.problem = "no in-memory file could be made for an embedded font";
            return options;
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                options.problem = "an embedded font could not be written to its in-memory file";
                return options;
            }
            written += static_cast<std::size_t>(n);
        }
        const std::string path = fmt::format("/proc/self/fd/{}", fd);
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            options.problem = "fontconfig did not accept an embedded font";
            return options;
        }
    }
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontRules), FcTrue)) {
        options.problem = "the font family rules were not accepted";
        return options;
    }
    if (!FcConfigSetCurrent(config)) {
        options.problem = "the private font configuration could not be made current";
        return options;
    }
    options.ready = true;
    return options;
}

struct HandleUnref {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// ceil(side × scale) in single precision, limited to 1…kMaxRasterSide.
std::uint32_t pixel_side(double side, float scale) {
    const float v = std::ceil(static_cast<float>(side) * scale);
    if (std::isnan(v) || v < 1.0f) return 1;
    if (v > static_cast<float>(kMaxRasterSide)) return kMaxRasterSide;
    return static_cast<std::uint32_t>(v);
}

// 2^32 ÷ (2a), rounded down, plus one, for every alpha a: (510c + a) ÷ (2a) for the c and a of a
// pixel is then a multiplication and a shift, exact because 510c + a stays below 2^17.
constexpr std::array<std::uint64_t, 256> kHalfReciprocals = [] {
    std::array<std::uint64_t, 256> r{};
    for (std::uint64_t a = 1; a < 256; ++a) r[a] = (std::uint64_t{1} << 32) / (2 * a) + 1;
    return r;
}();

} // namespace

std::uint32_t straight_channel(std::uint32_t c, std::uint32_t a) {
    const std::uint64_t q = ((510 * std::uint64_t{c} + a) * kHalfReciprocals[a]) >> 32;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(255, q));
}

namespace {

// Red and blue swapped in both pixels of an opaque pair of words.
constexpr std::uint64_t swap_red_blue(std::uint64_t pair) {
    return (pair & 0xff00ff00ff00ff00u) | ((pair >> 16) & 0x000000ff000000ffu) | ((pair & 0x000000ff000000ffu) << 16);
}

void unpremultiply_each(std::uint8_t* p, std::uint8_t* end) {
    for (; p != end; p += 4) {
        std::uint32_t px = 0;
        std::memcpy(&px, p, 4);
        if (px == 0) continue; // transparent black: its bytes are already straight
        const std::uint32_t a = px >> 24;
        std::uint32_t out = 0;
        if (a == 255) {
            out = (px & 0xff00ff00u) | ((px >> 16) & 0xffu) | ((px & 0xffu) << 16);
        } else if (a != 0) {
            // c ÷ (a ÷ 255) + 0.5, truncated, limited to 255.
            out = straight_channel((px >> 16) & 0xff, a) | straight_channel((px >> 8) & 0xff, a) << 8 |
                  straight_channel(px & 0xff, a) << 16 | a << 24;
        }
        std::memcpy(p, &out, 4);
    }
}

} // namespace

void unpremultiply(std::uint8_t* pixels, std::size_t count) {
    std::uint8_t* p = pixels;
    std::uint8_t* const end = pixels + 4 * count;
    // Four pixels at a time: a figure is mostly transparent or opaque runs, which take one test
    // per four; only blocks with a translucent edge in them go pixel by pixel.
    constexpr std::uint64_t kAlphas = 0xff000000ff000000u;
    for (; end - p >= 16; p += 16) {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + 8, 8);
        if ((low | high) == 0) continue;
        if ((low & high & kAlphas) == kAlphas) {
            low = swap_red_blue(low);
            high = swap_red_blue(high);
            std::memcpy(p, &low, 8);
            std::memcpy(p + 8, &high, 8);
            continue;
        }
        unpremultiply_each(p, p + 16);
    }
    unpremultiply_each(p, end);
}

namespace {

// The document's size in user units: its width and height, or its viewBox when they are relative.
std::optional<std::pair<double, double>> tree_size(RsvgHandle* handle) {
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return std::pair{w, h};
    gboolean has_w = FALSE, has_h = FALSE, has_viewbox = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_viewbox, &viewbox);
    if (has_viewbox) return std::pair{viewbox.width, viewbox.height};
    return std::nullopt;
}

// Pango's default font map is one per thread, and a new one builds its caches from scratch and
// starts fontconfig threads of its own: on each computation's fresh thread that was most of its
// first figure's time. Every render uses this one instead. Never destroyed: a worker may still
// render while main returns.
PangoFontMap* shared_font_map() {
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}

std::optional<RasterImage> render(std::string_view text, RasterSize sizing) {
    // A font map is not made for use from several threads at once: renders take turns.
    static std::mutex render_lock;
    std::unique_lock lock(render_lock);
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(shared_font_map()));
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleUnref> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
    if (!handle) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const auto size = tree_size(handle.get());
    if (!size) return std::nullopt;
    // A width asked for is the image's width, and the scale is what makes the document that wide.
    double scale = sizing.scale;
    if (sizing.width > 0) {
        if (!(size->first > 0)) return std::nullopt;
        scale = std::min(sizing.width, kMaxRasterSide) / size->first;
    }
    const std::uint32_t w =
        sizing.width > 0 ? std::min(sizing.width, kMaxRasterSide) : pixel_side(size->first, static_cast<float>(scale));
    const std::uint32_t h = pixel_side(size->second, static_cast<float>(scale));

    // cairo draws straight into the image's own transparent bytes (an ARGB32 row is exactly 4 × w
    // bytes), which are then converted where they lie: one buffer per figure, never a second one
    // and a copy. Fresh memory costs a page fault per page touched, which is most of a figure's
    // time on a loaded machine.
    RasterImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    {
        std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
            cairo_image_surface_create_for_data(image.pixels.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                                static_cast<int>(h), static_cast<int>(w) * 4));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        // A scale that is not a positive number draws nothing; the transparent buffer is the image.
        if (std::isfinite(scale) && scale > 0.0f) {
            std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
            // cairo trusts only its own fresh surfaces to be transparent, and on those it draws the
            // first shapes as replacing rather than blending, which rounds translucent edges
            // differently; clearing the whole surface tells it the same.
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr.get());
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
            cairo_scale(cr.get(), scale, scale);
            const RsvgRectangle viewport{0.0, 0.0, size->first, size->second};
            if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
                g_clear_error(&error);
                return std::nullopt;
            }
        }
        cairo_surface_finish(surface.get());
    }
    handle.reset();
    lock.unlock();
    unpremultiply(image.pixels.data(), static_cast<std::size_t>(w) * h);
    return image;
}

} // namespace

std::string format_trimmed(double v) {
    std::string s = fmt::format("{:.2f}", v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s.empty() || s == "-") return "0";
    return s;
}

void clamp_svg_number(std::string_view token, std::string& out) {
    if (token.empty()) return;
    const std::optional<double> v = qo::parse_decimal_text(token);
    if (!v || std::abs(*v) <= kNumberLimit) {
        out += token;
    } else if (!std::isfinite(*v)) {
        out += '0';
    } else {
        out += format_trimmed(std::clamp(*v, -kNumberLimit, kNumberLimit));
    }
}

std::string clamp_svg_numbers(std::string_view value) {
    std::string out, token;
    out.reserve(value.size());
    auto emit = [&] {
        clamp_svg_number(token, out);
        token.clear();
    };
    for (char c : value) {
        if (qo::utext::is_ascii_digit(c) || c == '.') {
            token += c;
        } else if (c == '+' || c == '-') {
            if (token.empty() || is_exponent(token.back())) {
                token += c;
            } else {
                emit();
                out += c;
            }
        } else if (is_exponent(c)) {
            if (!token.empty()) {
                token += c;
            } else {
                out += c;
            }
        } else {
            emit();
            out += c;
        }
    }
    emit();
    return out;
}

std::string rewrite_path(std::string_view d) {
    struct Segment {
        char command;
        std::vector<double> numbers;
    };
    std::vector<Segment> segments;
    std::string buffer;
    bool polyline = true;
    auto flush = [&] {
        if (buffer.empty()) return;
        if (const std::optional<double> v = qo::parse_decimal_text(buffer); v && !segments.empty()) {
            segments.back().numbers.push_back(*v);
        } else {
            polyline = false;
        }
        buffer.clear();
    };
    for (char c : d) {
        if (is_ascii_letter(c) && !is_exponent(c)) {
            flush();
            segments.push_back({c, {}});
            polyline = polyline && (c == 'M' || c == 'L');
        } else if (is_exponent(c)) {
            buffer += c;
        } else if (c == ' ' || c == ',') {
            flush();
        } else if (c == '-') {
            if (buffer.empty() || is_exponent(buffer.back())) {
                buffer += c;
            } else {
                flush();
                buffer = "-";
            }
        } else {
            buffer += c;
        }
    }
    flush();

    bool far = false;
    for (const Segment& s : segments) {
        if (s.numbers.size() % 2 != 0) polyline = false;
        for (double v : s.numbers) far = far || std::abs(v) > kClipThreshold;
    }
    if (!polyline) return clamp_svg_numbers(d);
    if (!far) return std::string(d);

    std::string out;
    // The pen is kept as written: a re-entry that rounds to the pen's text continues the line
    // instead of starting a new piece, whatever the last bits of the clipped coordinates.
    Point previous;
    bool has_previous = false;
    std::string pen;
    for (const Segment& s : segments) {
        for (std::size_t i = 0; i < s.numbers.size(); i += 2) {
            const Point p{s.numbers[i], s.numbers[i + 1]};
            if ((s.command == 'M' && i == 0) || !has_previous) {
                pen.clear();
                if (in_clip_box(p)) {
                    pen = point_text(p);
                    out += fmt::format("M{} ", pen);
                }
            } else if (auto piece = clip_segment(previous, p)) {
                const std::string from = point_text(piece->first);
                if (pen.empty() || pen != from) out += fmt::format("M{} ", from);
                pen = point_text(piece->second);
                out += fmt::format("L{} ", pen);
            }
            previous = p;
            has_previous = true;
        }
    }
    remove_trailing_space(out);
    if (out.empty()) return "M0,0";
    return out;
}

std::string rewrite_svg_attributes(std::string_view svg) {
    std::string out;
    out.reserve(svg.size() + svg.size() / 8);
    std::size_t p = 0;
    while (true) {
        const std::size_t eq = svg.find("=\"", p);
        if (eq == std::string_view::npos) break;
        std::size_t name_start = eq;
        while (name_start > p && is_name_char(svg[name_start - 1])) --name_start;
        const std::size_t value_start = eq + 2;
        const std::size_t value_end = svg.find('"', value_start);
        if (value_end == std::string_view::npos) break;
        out.append(svg.substr(p, value_start - p));
        const std::string_view name = svg.substr(name_start, eq - name_start);
        const std::string_view value = svg.substr(value_start, value_end - value_start);
        const bool geometric = std::find(kGeometricNames.begin(), kGeometricNames.end(), name) != kGeometricNames.end();
        if (geometric && name_start > p && svg[name_start - 1] == ' ') {
            out += name == "d" ? rewrite_path(value) : clamp_svg_numbers(value);
        } else {
            out.append(value);
        }
        out += '"';
        p = value_end + 1;
    }
    out.append(svg.substr(p));
    return out;
}

std::string dark_svg_colours(std::string_view svg) {
    // The halo of a text over a curve is the card's colour, white in the light scheme: the dark
    // card's here. Written as the attribute, which no escaped text of a figure can hold.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSwaps = {{
        {"#85828f", "#b4b1bf"},
        {"#7f7c8a", "#b9b6c4"},
        {"#8a8794", "#a19eac"},
        {R"(stroke="#ffffff")", R"(stroke="#1d1c25")"},
    }};
    std::string text(svg);
    for (auto [from, to] : kSwaps) {
        std::string next;
        next.reserve(text.size());
        std::size_t p = 0;
        for (std::size_t at; (at = text.find(from, p)) != std::string::npos; p = at + from.size()) {
            next.append(text, p, at - p);
            next += to;
        }
        next.append(text, p);
        text = std::move(next);
    }
    return text;
}

const SvgOptions& svg_options() {
    // Never destroyed: a worker may still render while main returns.
    static const SvgOptions& options = *new SvgOptions(build_svg_options());
    return options;
}

std::optional<RasterImage> rasterise_svg(std::string_view svg, bool dark, float scale) {
    return rasterise_svg(svg, dark, RasterSize{scale, 0});
}

std::optional<RasterImage> rasterise_svg(std::string_view svg, bool dark, RasterSize size) {
    if (svg.empty()) return std::nullopt;
    std::string text = rewrite_svg_attributes(svg);
    if (dark) text = dark_svg_colours(text);
    if (!svg_options().ready) return std::nullopt;
    return render(text, size);
}

} // namespace kavori
