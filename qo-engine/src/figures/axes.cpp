#include "qo/figures/draw.hpp"
#include "qo/figures/values.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <limits>

namespace qo::figures {

double Axis::position(double v) const {
    double t = log ? (std::log10(v) - std::log10(min)) / (std::log10(max) - std::log10(min)) : (v - min) / (max - min);
    return pixel_start + t * (pixel_end - pixel_start);
}

namespace {

// Decade exponents saturate like a float-to-int cast; NaN counts as 0.
std::int32_t saturating_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::vector<double> log_ticks(const Axis& axis) {
    // In 64 bits: a range of up to 2^32 decades, and a stepped exponent past the int32 range, must
    // not overflow.
    std::int64_t lo = saturating_int32(std::ceil(std::log10(axis.min)));
    std::int64_t hi = saturating_int32(std::floor(std::log10(axis.max)));
    if (hi < lo) return {axis.min * std::sqrt(axis.max / axis.min)};
    std::int64_t decades = hi - lo + 1;
    std::int64_t step = std::max<std::int64_t>((decades + 5) / 6, 1);
    std::vector<double> ticks;
    for (std::int64_t k = lo; k <= hi; k += step) ticks.push_back(std::pow(10.0, static_cast<double>(k)));
    return ticks;
}

constexpr std::size_t kMaxTicks = 12;

std::vector<double> linear_ticks(const Axis& axis) {
    double span = axis.max - axis.min;
    if (!(std::isfinite(span) && span > 0)) return {axis.min};
    double raw = span / 5;
    double e = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / e;
    double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    double step = nice * e;
    // A span near the smallest doubles leaves no usable step.
    if (!(std::isfinite(step) && step > 0)) return {axis.min};
    double eps = 1e-9 * step;
    std::vector<double> ticks;
    for (double v = std::ceil(axis.min / step) * step; v <= axis.max + eps && ticks.size() < kMaxTicks; v += step) {
        ticks.push_back(std::abs(v) < eps ? 0.0 : v);
        if (v + step == v) break; // a step below half an ulp of v would repeat the same tick
    }
    return ticks;
}

} // namespace

std::vector<double> axis_ticks(const Axis& axis) { return axis.log ? log_ticks(axis) : linear_ticks(axis); }

void draw_summary_note(std::string& out, std::string_view note) {
    if (note.empty()) return;
    out += fmt::format(R"(<text class="qop-mt" x="96" y="20">{}</text>)", xml_escape(note));
}

void draw_axes(std::string& out, const std::optional<Axis>& x, const std::optional<Axis>& y, std::string_view x_label,
               std::string_view y_label, std::string_view note) {
    if (x) {
        for (double tick : axis_ticks(*x)) {
            std::string at = px(x->position(tick));
            out += fmt::format(R"(<line class="qop-g" x1="{0}" y1="44" x2="{0}" y2="278"/>)"
                               R"(<text class="qop-t" x="{0}" y="298" text-anchor="middle">{1}</text>)",
                               at, xml_escape(format_sig(4, tick)));
        }
    }
    if (y) {
        for (double tick : axis_ticks(*y)) {
            double at = y->position(tick);
            out += fmt::format(R"(<line class="qop-g" x1="96" y1="{0}" x2="504" y2="{0}"/>)"
                               R"(<text class="qop-t" x="90" y="{1}" text-anchor="end">{2}</text>)",
                               px(at), px(at + 5), xml_escape(format_sig(4, tick)));
        }
    }
    out += R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)";
    if (!x_label.empty())
        out += fmt::format(R"(<text class="qop-l" x="300.0" y="326" text-anchor="middle">{}</text>)",
                           xml_escape(truncate_text(x_label, 62)));
    if (!y_label.empty())
        out += fmt::format(
            R"~(<text class="qop-l" transform="translate(16,161.0) rotate(-90)" text-anchor="middle">{}</text>)~",
            xml_escape(truncate_text(y_label, 34)));
    draw_summary_note(out, note);
}

std::pair<Axis, Axis> equal_scale_axes(const std::vector<double>& xs, const std::vector<double>& ys) {
    constexpr double kTiny = 1e-300;
    auto extent = [](const std::vector<double>& v) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (double x : v)
            if (!std::isnan(x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        return std::pair{lo, hi};
    };
    auto [xmin, xmax] = extent(xs);
    auto [ymin, ymax] = extent(ys);
    const double h = std::max(std::max(xmax - xmin, ymax - ymin), kTiny) * 0.58;
    const double w = h * kFrameWidth / kFrameHeight;
    const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
    double xlo = cx - w, xhi = cx + w, ylo = cy - h, yhi = cy + h;
    widen_empty(xlo, xhi);
    widen_empty(ylo, yhi);
    return {Axis::horizontal(xlo, xhi, false), Axis::vertical(ylo, yhi, false)};
}

std::string tail_text(std::string_view text, std::size_t n) {
    n = std::max<std::size_t>(n, 2);
    std::vector<std::string> chars = utext::split_chars(text);
    if (chars.size() <= n) return std::string(text);
    std::string out = "..";
    for (std::size_t i = chars.size() - (n - 2); i < chars.size(); ++i) out += chars[i];
    return out;
}

std::string class_of(std::string_view family, std::size_t i) {
    std::size_t k = i % 4;
    return k == 0 ? std::string(family) : fmt::format("{}{}", family, k + 1);
}

} // namespace qo::figures
