#include "draw.hpp"
#include "values.hpp"

#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// A larger vertical jump between values of opposite sign is a pole, not a steep stretch: six
// tenths of the frame's height.
constexpr double kPoleJump = 140.4;
constexpr std::size_t kMaxDotsPerSeries = 64;
constexpr std::size_t kMaxDottedPoints = 12;
// The legends' size (class qop-lt) and the marker text's (class qop-mt).
constexpr double kLegendSize = 13, kMarkerSize = 15;

void add_margin(double& lo, double& hi) {
    double w = 0.06 * (hi - lo);
    lo -= w;
    hi += w;
}

} // namespace

void widen_empty(double& lo, double& hi) {
    if (!(lo < hi) || !std::isfinite(hi - lo)) {
        double d = lo == 0 ? 1 : 0.1 * std::abs(lo);
        lo -= d;
        hi += d;
    }
}

Axis padded_axis(double lo, double hi, bool horizontal) {
    widen_empty(lo, hi);
    add_margin(lo, hi);
    return horizontal ? Axis::horizontal(lo, hi, false) : Axis::vertical(lo, hi, false);
}

Axis series_x_axis(std::pair<double, double> range, bool discrete, bool log_x) {
    auto [lo, hi] = range;
    bool log = log_x && lo > 0 && hi > lo;
    bool widen = discrete || lo == hi;
    if (log) {
        if (widen) {
            lo /= 1.3;
            hi *= 1.3;
        }
    } else {
        widen_empty(lo, hi);
        if (widen) add_margin(lo, hi);
    }
    return Axis::horizontal(lo, hi, log);
}

std::optional<Axis> series_y_axis(const std::vector<double>& ys, const UserMarker& marker) {
    if (ys.empty()) return std::nullopt;
    auto [lo_it, hi_it] = std::minmax_element(ys.begin(), ys.end());
    double lo = *lo_it, hi = *hi_it;
    if (lo > 0 && hi / lo > 1000) return Axis::vertical(lo / 1.3, hi * 1.3, true);
    std::size_t n = ys.size();
    if (n > 9) {
        std::vector<double> sorted = ys;
        std::sort(sorted.begin(), sorted.end());
        double p10 = sorted[n / 10], p90 = sorted[9 * n / 10];
        if (p10 < p90 && hi - lo > 8 * (p90 - p10)) {
            double r = p90 - p10;
            lo = std::max(lo, p10 - r);
            hi = std::min(hi, p90 + r);
            if (marker && !std::isnan(marker->y)) {
                lo = std::min(lo, marker->y);
                hi = std::max(hi, marker->y);
            }
        }
    }
    widen_empty(lo, hi);
    add_margin(lo, hi);
    return Axis::vertical(lo, hi, false);
}

namespace {

void draw_bands(std::string& out, const std::vector<BandPoint>& bands, const Axis& x, PlacedTexts& placed) {
    std::vector<std::string> labels; // distinct, by first appearance
    auto class_index = [&](const std::string& label) {
        auto it = std::find(labels.begin(), labels.end(), label);
        if (it != labels.end()) return static_cast<std::size_t>(it - labels.begin());
        labels.push_back(label);
        return labels.size() - 1;
    };
    std::size_t last = bands.size() - 1;
    for (std::size_t a = 0; a < bands.size();) {
        if (!bands[a].label) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < last && bands[b + 1].label == bands[a].label) ++b;
        double left = a == 0 ? bands[a].x : (bands[a - 1].x + bands[a].x) / 2;
        double right = b == last ? bands[b].x : (bands[b].x + bands[b + 1].x) / 2;
        double left_px = std::max(x.position(left), kFrameLeft);
        double right_px = std::min(x.position(right), kFrameRight);
        std::string css = class_of("qop-s", class_index(*bands[a].label));
        if (left_px < right_px)
            out += fmt::format(R"(<rect class="{}" x="{}" y="44" width="{}" height="234"/>)", css, px(left_px),
                               px(right_px - left_px));
        a = b + 1;
    }
    std::size_t rows = std::min<std::size_t>(labels.size(), 4);
    for (std::size_t k = 0; k < rows; ++k) {
        double baseline = 270 - 16 * (static_cast<double>(rows) - 1) + 16 * static_cast<double>(k);
        // Cut where it would reach the frame's right line.
        const std::string label =
            cut_to_width(truncate_text(labels[k], 40), kFrameInside.right - 120, sans_text_width, kLegendSize);
        out += fmt::format(R"(<rect class="{}" x="104" y="{}" width="12" height="10"/>)"
                           R"(<text class="qop-lt" x="120" y="{}">{}</text>)",
                           class_of("qop-s", k), px(baseline - 9), px(baseline), xml_escape(label));
        placed.add(text_box(120, baseline, sans_text_width(label, kLegendSize), kLegendSize, Anchor::start));
    }
}

// The marker at the user's own input, and its text where it keeps clear of the other texts.
void draw_marker(std::string& out, double mx, double my, std::string_view text, PlacedTexts& placed) {
    std::string cut = truncate_text(text, 40);
    // Measured, and kept clear of the frame's lines: beside the marker on the right, else on the
    // left, else centred.
    const double w = mono_text_width(cut, kMarkerSize);
    const TextBox& in = kFrameInside;
    double tx;
    std::string_view anchor;
    if (mx + 10 + w <= in.right) {
        anchor = "start";
        tx = mx + 10;
    } else if (mx - 10 - w >= in.left) {
        anchor = "end";
        tx = mx - 10;
    } else {
        anchor = "middle";
        tx = std::clamp(300.0, in.left + w / 2, in.right - w / 2);
    }
    double ty = my < 74 ? my + 22 : my - 10;
    out += fmt::format(R"(<circle class="qop-m" cx="{}" cy="{}" r="6"/>)", px(mx), px(my));
    const Anchor side = anchor == "start" ? Anchor::start : anchor == "end" ? Anchor::end : Anchor::middle;
    const TextBox beside = text_box(tx, ty, w, kMarkerSize, side);
    const TextBox box = moved_inside_frame(beside);
    if (placed.place(box))
        out += fmt::format(R"(<text class="qop-mt" x="{}" y="{}" text-anchor="{}">{}</text>)",
                           px(tx + box.left - beside.left), px(ty + box.top - beside.top), anchor, xml_escape(cut));
}

} // namespace

std::string path_data(const std::vector<PlotPoint>& points, const Axis& x, const Axis& y) {
    std::string d;
    bool pen_down = false, drawn = false;
    double last_y = 0, last_py = 0;
    for (const PlotPoint& p : points) {
        bool placeable = p.y && !(y.log && *p.y <= 0) && !(x.log && p.x <= 0);
        double px_ = placeable ? x.position(p.x) : 0, py = placeable ? y.position(*p.y) : 0;
        if (!placeable || !std::isfinite(px_) || !std::isfinite(py)) {
            pen_down = false;
            continue;
        }
        bool pole = drawn && last_y * *p.y < 0 && std::abs(py - last_py) > kPoleJump;
        char command = pen_down && !pole ? 'L' : 'M';
        d += fmt::format("{}{:.1f},{:.1f} ", command, px_, py);
        pen_down = drawn = true;
        last_y = *p.y;
        last_py = py;
    }
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return d;
}

void draw_legend(std::string& out, const std::vector<LegendEntry>& entries, PlacedTexts* placed) {
    std::vector<const LegendEntry*> shown; // right to left
    for (auto it = entries.rbegin(); it != entries.rend() && shown.size() < 4; ++it)
        if (!it->name.empty()) shown.push_back(&*it);
    double x = kFrameRight;
    std::string row;
    for (const LegendEntry* e : shown) {
        std::string name = truncate_text(e->name, 22);
        // The name's own width, so that it never runs into the next entry; an entry that would
        // pass the canvas's left edge is left out with those before it.
        const double width = sans_text_width(name, kLegendSize);
        if (x - width - 22 < 0) break;
        x -= width + 22;
        row.insert(0, fmt::format(R"(<rect class="{}" x="{}" y="28" width="12" height="10"/>)"
                                  R"(<text class="qop-lt" x="{}" y="37">{}</text>)",
                                  e->css_class, px(x), px(x + 16), xml_escape(name)));
        if (placed) placed->add(text_box(x + 16, 37, sans_text_width(name, kLegendSize), kLegendSize, Anchor::start));
    }
    out += row;
}

std::string series_name(const SeriesRef& ref) {
    return ref.index ? fmt::format("{}[{}]", ref.symbol, *ref.index + 1) : ref.symbol;
}

std::string draw_series(const std::vector<Series>& series, const std::vector<BandPoint>& bands,
                        std::string_view x_label, std::pair<double, double> x_range, std::string_view y_label,
                        const UserMarker& marker, std::string_view marker_text, std::string_view note, bool discrete,
                        bool log_x) {
    // Values that cannot be placed at all (NaN, infinite) take no part in the range.
    std::vector<double> ys;
    for (const Series& s : series)
        for (const PlotPoint& p : s.points)
            if (p.y && std::isfinite(*p.y)) ys.push_back(*p.y);
    if (marker && std::isfinite(marker->y)) ys.push_back(marker->y);

    Axis x = series_x_axis(x_range, discrete, log_x);
    std::optional<Axis> y = series_y_axis(ys, marker);

    std::string out;
    PlacedTexts placed;
    if (!bands.empty()) draw_bands(out, bands, x, placed);
    draw_axes(out, x, y, x_label, y_label, note, &placed);

    if (!y) {
        if (marker) {
            double mx = x.position(marker->x);
            if (std::isfinite(mx))
                out += fmt::format(R"(<line class="qop-k" x1="{0}" y1="44" x2="{0}" y2="278"/>)", px(mx));
        }
        return out;
    }
    out += clip_group_open(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        std::string d = path_data(s.points, x, *y);
        if (!d.empty()) out += fmt::format(R"(<path class="{}" d="{}"/>)", class_of("qop-c", i), d);
        std::size_t present =
            std::count_if(s.points.begin(), s.points.end(), [](const PlotPoint& p) { return p.y.has_value(); });
        if (!discrete && present > kMaxDottedPoints) continue;
        std::size_t considered = 0;
        for (const PlotPoint& p : s.points) {
            if (!p.y) continue;
            if (++considered > kMaxDotsPerSeries) break;
            if (y->log && *p.y <= 0) continue;
            double cx = x.position(p.x), cy = y->position(*p.y);
            if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
            out += fmt::format(R"(<circle class="{}" cx="{}" cy="{}" r="3"/>)", class_of("qop-d", i), px(cx), px(cy));
        }
    }
    out += "</g>";
    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t i = 0; i < series.size(); ++i) entries.push_back({series[i].name, class_of("qop-b", i)});
        draw_legend(out, entries, &placed);
    }
    if (marker && !(y->log && marker->y <= 0)) {
        double mx = x.position(marker->x), my = y->position(marker->y);
        if (std::isfinite(mx) && std::isfinite(my)) draw_marker(out, mx, my, marker_text, placed);
    }
    return out;
}

} // namespace qo::figures
