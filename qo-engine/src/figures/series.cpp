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

// The bands into `out`; their legend rows, which the curves may cross, into `legend`, to be
// painted over the curves.
void draw_bands(std::string& out, std::string& legend, const std::vector<BandPoint>& bands, const Axis& x,
                PlacedTexts& placed) {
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
        legend += fmt::format(R"(<rect class="{}" x="104" y="{}" width="12" height="10"/>)"
                              R"(<text class="qop-lt" x="120" y="{}"{}>{}</text>)",
                              class_of("qop-s", k), px(baseline - 9), px(baseline), kTextHalo, xml_escape(label));
        placed.add(text_box(120, baseline, sans_text_width(label, kLegendSize), kLegendSize, Anchor::start));
    }
}

// How far a text keeps from a curve: the radius of the dots on it, more than half the widest
// line's stroke.
constexpr double kCurveClearance = 3;

bool clear_of_curves(const TextBox& box, const std::vector<CurvePiece>& curves) {
    const TextBox grown{box.left - kCurveClearance, box.right + kCurveClearance, box.top - kCurveClearance,
                        box.bottom + kCurveClearance};
    for (const CurvePiece& piece : curves) {
        if (piece.size() == 1 && segment_crosses(piece[0], piece[0], grown)) return false;
        for (std::size_t i = 1; i < piece.size(); ++i)
            if (segment_crosses(piece[i - 1], piece[i], grown)) return false;
    }
    return true;
}

// The marker at the user's own input, and its text beside it. The text goes where it keeps clear
// of the other texts, the frame's lines, the marker and every curve: first just above the marker
// (below it near the top), on the right where it fits, else on the left, else centred; then below
// (or above), on the other side, centred over the marker, and a line or two further away. Where
// every such place lies over a curve it takes the first that keeps clear of the rest, and its halo
// keeps it readable.
void draw_marker(std::string& out, double mx, double my, std::string_view text, PlacedTexts& placed,
                 const std::vector<CurvePiece>& curves) {
    std::string cut = truncate_text(text, 40);
    const double w = mono_text_width(cut, kMarkerSize);
    const TextBox& in = kFrameInside;
    struct Spot {
        Anchor anchor;
        double x;
    };
    const bool right = mx + 10 + w <= in.right, left = mx - 10 - w >= in.left;
    std::vector<Spot> sides;
    if (right) sides.push_back({Anchor::start, mx + 10});
    if (left) sides.push_back({Anchor::end, mx - 10});
    if (!right && !left) sides.push_back({Anchor::middle, std::clamp(300.0, in.left + w / 2, in.right - w / 2)});
    // A side where the text does not fit moves it in, which the marker may then refuse.
    if (!right) sides.push_back({Anchor::start, mx + 10});
    if (!left) sides.push_back({Anchor::end, mx - 10});
    sides.push_back({Anchor::middle, mx});
    const double above = my - 10, below = my + 22;
    const bool near_top = my < 74;
    const double first = near_top ? below : above, second = near_top ? above : below;
    const double away = near_top ? 1 : -1; // the first row's way out from the marker
    std::vector<std::pair<Spot, double>> spots;
    for (double step : {0.0, 16.0, 32.0})
        for (const Spot& side : sides)
            for (double baseline : {first + away * step, second - away * step}) spots.push_back({side, baseline});

    const TextBox ring{mx - 7, mx + 7, my - 7, my + 7}; // the marker and a unit around it
    auto clear_of_ring = [&](const TextBox& b) {
        return b.right <= ring.left || ring.right <= b.left || b.bottom <= ring.top || ring.bottom <= b.top;
    };
    struct Chosen {
        Spot side;
        double baseline;
        TextBox box;   // where it stands
        double dx, dy; // how far it moved into the frame
    };
    std::optional<Chosen> chosen;
    for (bool over_curves : {false, true}) {
        for (const auto& [side, baseline] : spots) {
            const TextBox beside = text_box(side.x, baseline, w, kMarkerSize, side.anchor);
            const TextBox box = moved_inside_frame(beside);
            if (!placed.clear(box) || !clear_of_ring(box)) continue;
            if (!over_curves && !clear_of_curves(box, curves)) continue;
            chosen = Chosen{side, baseline, box, box.left - beside.left, box.top - beside.top};
            break;
        }
        if (chosen) break;
    }
    out += fmt::format(R"(<circle class="qop-m" cx="{}" cy="{}" r="6"/>)", px(mx), px(my));
    if (!chosen) return;
    placed.add(chosen->box);
    const std::string_view anchor = chosen->side.anchor == Anchor::start ? "start"
                                    : chosen->side.anchor == Anchor::end ? "end"
                                                                         : "middle";
    out += fmt::format(R"(<text class="qop-mt" x="{}" y="{}" text-anchor="{}"{}>{}</text>)",
                       px(chosen->side.x + chosen->dx), px(chosen->baseline + chosen->dy), anchor, kTextHalo,
                       xml_escape(cut));
}

} // namespace

std::vector<CurvePiece> curve_pieces(const std::vector<PlotPoint>& points, const Axis& x, const Axis& y) {
    std::vector<CurvePiece> pieces;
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
        if (!pen_down || pole) pieces.emplace_back();
        pieces.back().push_back({px_, py});
        pen_down = drawn = true;
        last_y = *p.y;
        last_py = py;
    }
    return pieces;
}

namespace {

std::string path_text(const std::vector<CurvePiece>& pieces) {
    std::string d;
    for (const CurvePiece& piece : pieces)
        for (std::size_t i = 0; i < piece.size(); ++i)
            d += fmt::format("{}{:.1f},{:.1f} ", i == 0 ? 'M' : 'L', piece[i].x, piece[i].y);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return d;
}

} // namespace

std::string path_data(const std::vector<PlotPoint>& points, const Axis& x, const Axis& y) {
    return path_text(curve_pieces(points, x, y));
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

    std::string out, band_legend;
    PlacedTexts placed;
    if (!bands.empty()) draw_bands(out, band_legend, bands, x, placed);
    draw_axes(out, x, y, x_label, y_label, note, &placed);

    if (!y) {
        out += band_legend;
        if (marker) {
            double mx = x.position(marker->x);
            if (std::isfinite(mx))
                out += fmt::format(R"(<line class="qop-k" x1="{0}" y1="44" x2="{0}" y2="278"/>)", px(mx));
        }
        return out;
    }
    out += clip_group_open(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    std::vector<CurvePiece> curves;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        std::vector<CurvePiece> pieces = curve_pieces(s.points, x, *y);
        std::string d = path_text(pieces);
        curves.insert(curves.end(), pieces.begin(), pieces.end());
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
    out += band_legend;
    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t i = 0; i < series.size(); ++i) entries.push_back({series[i].name, class_of("qop-b", i)});
        draw_legend(out, entries, &placed);
    }
    if (marker && !(y->log && marker->y <= 0)) {
        double mx = x.position(marker->x), my = y->position(marker->y);
        if (std::isfinite(mx) && std::isfinite(my)) draw_marker(out, mx, my, marker_text, placed, curves);
    }
    return out;
}

// Whether the segment from a to b passes through the box (Liang–Barsky clipping).
bool segment_crosses(const CanvasPoint& a, const CanvasPoint& b, const TextBox& box) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    for (auto [p, q] : {std::pair{-dx, a.x - box.left}, std::pair{dx, box.right - a.x}, std::pair{-dy, a.y - box.top},
                        std::pair{dy, box.bottom - a.y}}) {
        if (p == 0) {
            if (q < 0) return false;
            continue;
        }
        const double r = q / p;
        if (p < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace qo::figures
