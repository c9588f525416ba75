/*
 * Turns data values into pixel positions, chooses tick values, estimates text widths from advance
 * tables, and appends a chart's grid, frame, labels and note as SVG to the caller's string. Each
 * text drawn here gets an estimated box, and PlacedTexts collects the boxes so that later texts
 * can be tested against them. draw_axes goes from ticks to positions to thinned labels, then draws
 * the frame, the axis labels and the note. It adds its boxes without testing them, so a caller
 * that wants its own texts clear of the axes places them afterwards.
 */
#include "draw.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <limits>

namespace qo::figures {

// Values outside min to max are extrapolated, not clamped, and pixel_end may lie on either side of
// pixel_start. A log axis needs v, min and max above zero, and max must differ from min on both
// kinds. On a log axis from 1 to 1000, v = 10 gives t = 1/3.
double Axis::position(double v) const {
    double t = log ? (std::log10(v) - std::log10(min)) / (std::log10(max) - std::log10(min)) : (v - min) / (max - min);
    return pixel_start + t * (pixel_end - pixel_start);
}

namespace {

// Decade exponents saturate like a float-to-int cast; NaN counts as 0.
std::int32_t saturating_int32(double v) {
    // Tested first: every comparison with NaN is false, so it would otherwise reach the cast,
    // which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Whole powers of ten within the range, at most six of them. From 1 to 1e12, lo is 0, hi is 12 and
// decades is 13, so step is 18 / 6 = 3 and the ticks are 1, 1e3, 1e6, 1e9 and 1e12.
std::vector<double> log_ticks(const Axis& axis) {
    // In 64 bits: a range of up to 2^32 decades, and a stepped exponent past the int32 range, must
    // not overflow.
    std::int64_t lo = saturating_int32(std::ceil(std::log10(axis.min)));
    std::int64_t hi = saturating_int32(std::floor(std::log10(axis.max)));
    // No power of ten lies in the range, so the one tick is the geometric mean, which is the
    // middle of a log axis: 2 to 8 gives 4.
    if (hi < lo) return {axis.min * std::sqrt(axis.max / axis.min)};
    std::int64_t decades = hi - lo + 1;
    std::int64_t step = std::max<std::int64_t>((decades + 5) / 6, 1);
    std::vector<double> ticks;
    for (std::int64_t k = lo; k <= hi; k += step) ticks.push_back(std::pow(10.0, static_cast<double>(k)));
    return ticks;
}

// The steps chosen below give about eight ticks at most; the cap bounds the loop where rounding
// spoils that.
constexpr std::size_t kMaxTicks = 12;

// Multiples of a round step of 1, 2, 5 or 10 times a power of ten. From 0 to 37, raw is 7.4, e is
// 1 and f is 7.4, so the step is 10 and the ticks are 0, 10, 20 and 30.
std::vector<double> linear_ticks(const Axis& axis) {
    double span = axis.max - axis.min;
    // Written as a negation so that a NaN span is caught too, along with an empty, reversed or
    // overflowing range.
    if (!(std::isfinite(span) && span > 0)) return {axis.min};
    double raw = span / 5;
    double e = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / e;
    // f lies from 1 up to 10; these thresholds keep the span between 3 and 7.5 steps long.
    double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    double step = nice * e;
    // A span near the smallest doubles leaves no usable step.
    if (!(std::isfinite(step) && step > 0)) return {axis.min};
    // Repeated addition drifts: the tolerance keeps a last tick that lands a hair past max, and
    // turns a tick that should be zero but came out tiny into an exact 0.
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

namespace {

// The sans face's regular and bold advances for ASCII 32 to 126, in 1/2048 em.
constexpr std::uint16_t kSansAdvances[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,  1303, 1303, 1303,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294,
    1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403,
    1251, 1403, 799,  690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186,
    569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
constexpr std::uint16_t kBoldAdvances[95] = {
    713,  934,  1067, 1716, 1425, 2052, 1786, 627,  936,  936,  1071, 1716, 778,  850,  778,  748,  1425, 1425, 1425,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716, 1716, 1188, 2048, 1585, 1561, 1503, 1700, 1399,
    1399, 1681, 1714, 762,  762,  1587, 1305, 2038, 1714, 1741, 1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579,
    1483, 1485, 936,  748,  936,  1716, 1024, 1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,  1362,
    702,  2134, 1458, 1407, 1466, 1466, 1010, 1219, 979,  1458, 1335, 1892, 1321, 1335, 1192, 1458, 748,  1458, 1716};
constexpr double kMonoAdvance = 1233.0 / 2048;

// The summary note's size (class qop-mt) and start.
constexpr double kNoteSize = 15, kNoteLeft = 96, kNoteBaseline = 20;
// These positions, and the note's above, are written out again as literals in the SVG strings
// below. Change both together, or the boxes no longer match the drawn text.
constexpr double kTickSize = 14, kAxisLabelSize = 15, kXLabelCentre = 300;
constexpr double kXTickBaseline = 298, kXLabelBaseline = 326, kYLabelX = 16, kYLabelCentre = 161;

// Sums the single advances, without kerning. The array reference fixes the table at 95 entries, so
// a shorter table does not compile.
double table_text_width(const std::uint16_t (&advances)[95], std::string_view text, double size) {
    double units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utext::next(text, i);
        // A character outside the table counts as a full em, which is wider than nearly all the
        // letters in it, so the estimate tends to err on the wide side.
        units += c >= 32 && c <= 126 ? advances[c - 32] : 2048;
    }
    return units / 2048 * size;
}

// Rounds down so that the text stays within the width, which must not be negative: 100 at size 15
// is 100 / 9.03, so 11 characters.
std::size_t mono_chars_within(double width, double size) {
    return static_cast<std::size_t>(std::floor(width / (size * kMonoAdvance)));
}

} // namespace

double mono_text_width(std::string_view text, double size) {
    return static_cast<double>(utext::count_chars(text)) * size * kMonoAdvance;
}

double sans_text_width(std::string_view text, double size) { return table_text_width(kSansAdvances, text, size); }

double bold_text_width(std::string_view text, double size) { return table_text_width(kBoldAdvances, text, size); }

// The box is one em high, with y growing downwards: baseline 298 at size 14 gives top 286.8 and
// bottom 300.8.
TextBox text_box(double x, double baseline, double width, double size, Anchor anchor) {
    const double left = anchor == Anchor::start ? x : anchor == Anchor::middle ? x - width / 2 : x - width;
    return {left, left + width, baseline - 0.8 * size, baseline + 0.2 * size};
}

namespace {

// Two texts keep 2 apart across and 1 up and down, so that two numbers side by side never read as
// one.
constexpr double kAcross = 2, kUpDown = 1;
// Half the frame's stroke: a text keeps its gaps from the stroke's edge.
constexpr double kHalfStroke = 0.5;

// A gap in one direction is enough, since boxes collide only when they are too close both across
// and up and down. The comparisons are strict, so a gap of exactly 2 across counts as apart.
bool apart(const TextBox& a, const TextBox& b) {
    return !(a.left < b.right + kAcross && b.left < a.right + kAcross && a.top < b.bottom + kUpDown &&
             b.top < a.bottom + kUpDown);
}

} // namespace

// Four thin boxes, one for each side, rather than one filled box, so that texts inside the frame
// can still be clear.
void PlacedTexts::add_frame() {
    constexpr double h = kHalfStroke;
    const double l = kFrameLeft, r = kFrameRight, t = kFrameTop, b = kFrameBottom;
    boxes_.insert(boxes_.end(), {{l - h, r + h, t - h, t + h},
                                 {l - h, r + h, b - h, b + h},
                                 {l - h, l + h, t - h, b + h},
                                 {r - h, r + h, t - h, b + h}});
}

// The canvas edge needs no gap, only that the box does not cross it.
bool PlacedTexts::clear(const TextBox& box) const {
    if (box.left < 0 || box.right > kCanvasWidth || box.top < 0 || box.bottom > kCanvasHeight) return false;
    return std::all_of(boxes_.begin(), boxes_.end(), [&](const TextBox& b) { return apart(box, b); });
}

// A refused box is not stored, so the caller can go on to try another spot.
bool PlacedTexts::place(const TextBox& box) {
    if (!clear(box)) return false;
    add(box);
    return true;
}

// Shifts the box without resizing it. With an inside of 100 to 200, a box at 190 to 220 moves by
// -20 to 170 to 200. One too wide, at 90 to 230, moves by +10: the outer max lets the left and top
// edges win, and the excess hangs out at the right or bottom.
TextBox moved_inside_frame(const TextBox& box) {
    const TextBox& in = kFrameInside;
    const double dx = std::max(std::min(0.0, in.right - box.right), in.left - box.left);
    const double dy = std::max(std::min(0.0, in.bottom - box.bottom), in.top - box.top);
    return {box.left + dx, box.right + dx, box.top + dy, box.bottom + dy};
}

// The width function is passed in, so the cut is measured in the face the text is drawn in.
// Characters go from the end one at a time until the head and its ellipsis fit; if none fits, the
// ellipsis alone is returned, even when it is wider than the room.
std::string cut_to_width(std::string_view text, double room, double (*width)(std::string_view, double), double size) {
    if (width(text, size) <= room) return std::string(text);
    std::vector<std::string> chars = utext::split_chars(text);
    std::size_t keep = chars.size();
    // Dots from an earlier cut are dropped first, so that they do not stand before the new
    // ellipsis.
    if (keep >= 3 && chars[keep - 1] == "." && chars[keep - 2] == "." && chars[keep - 3] == ".") keep -= 3;
    auto white = [&](std::size_t i) {
        std::size_t at = 0;
        return utext::is_white(utext::next(chars[i], at));
    };
    auto head = [&](std::size_t n) {
        while (n > 0 && white(n - 1)) --n;
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += chars[i];
        return out + "\u2026";
    };
    while (keep > 0 && width(head(keep), size) > room) --keep;
    return head(keep);
}

// For "a, b, cde" and n = 8 the room is 6; the last separator's blank is at 5, so the result is
// "a, b, …". With n below 2 the result is still " …", longer than n.
std::string cut_after_whole_item(std::string_view text, std::size_t n) {
    std::vector<std::string> chars = utext::split_chars(text);
    if (chars.size() <= n) return std::string(text);
    const std::size_t room = n >= 2 ? n - 2 : 0; // characters before " …"
    // The last list separator (", " or ";"), else the last blank, that leaves a head within the room.
    std::size_t separator = 0, blank = 0;
    // i is both the blank's index and the length of the head before it, so a head keeps its comma
    // or semicolon. Starting at 1 leaves 0 free to mean that none was found.
    for (std::size_t i = 1; i < chars.size() && i <= room; ++i) {
        if ((chars[i - 1] == "," || chars[i - 1] == ";") && chars[i] == " ") separator = i;
        if (chars[i] == " ") blank = i;
    }
    std::size_t keep = separator ? separator : blank ? blank : room;
    while (keep > 0 && chars[keep - 1] == " ") --keep;
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) out += chars[i];
    return out + " \u2026";
}

namespace {

// The tick and its label are held apart because a label can be shifted or dropped while the grid
// line stays put.
struct TickLabel {
    double at;         // the tick's position
    double anchor;     // the label's x on the x axis, its baseline on the y axis
    TextBox box;       // the label's box
    std::string label; // empty once thinned out
};

// Tick labels that would touch are thinned to every second one, from the first, until none do;
// every tick keeps its grid line.
std::vector<TickLabel> thinned(std::vector<TickLabel> labels) {
    // Holds the indices of the labels still shown, in ascending order. Seven labels thin to 0, 2,
    // 4, 6, then to 0, 4, then to 0 alone. Comparing neighbours is enough because the ticks run in
    // order along the axis.
    std::vector<std::size_t> kept(labels.size());
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = i;
    auto touching = [&] {
        for (std::size_t i = 1; i < kept.size(); ++i)
            if (!apart(labels[kept[i - 1]].box, labels[kept[i]].box)) return true;
        return false;
    };
    while (kept.size() > 1 && touching()) {
        std::vector<std::size_t> every_second;
        for (std::size_t i = 0; i < kept.size(); i += 2) every_second.push_back(kept[i]);
        kept = std::move(every_second);
    }
    // Labels are blanked rather than erased, so the caller still gets every tick. The binary
    // search relies on kept being sorted.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!std::binary_search(kept.begin(), kept.end(), i)) labels[i].label.clear();
    return labels;
}

} // namespace

void draw_summary_note(std::string& out, std::string_view note, PlacedTexts* placed) {
    if (note.empty()) return;
    const std::size_t fit = mono_chars_within(kCanvasWidth - kNoteLeft, kNoteSize);
    const std::string cut = cut_after_whole_item(note, fit);
    // Escaped after the cut, so that an entity is neither split nor counted as several characters.
    out += fmt::format(R"(<text class="qop-mt" x="96" y="20">{}</text>)", xml_escape(cut));
    if (placed)
        placed->add(text_box(kNoteLeft, kNoteBaseline, mono_text_width(cut, kNoteSize), kNoteSize, Anchor::start));
}

void draw_axes(std::string& out, const std::optional<Axis>& x, const std::optional<Axis>& y, std::string_view x_label,
               std::string_view y_label, std::string_view note, PlacedTexts* placed) {
    auto place = [&](const TextBox& box) {
        if (placed) placed->add(box);
    };
    if (x) {
        std::vector<TickLabel> labels;
        for (double tick : axis_ticks(*x)) {
            const double at = x->position(tick);
            std::string label = format_sig(4, tick);
            // A label centred on a tick at the frame's right end would run past the canvas: it
            // moves in just far enough, and a unit more against rounding.
            const double half = mono_text_width(label, kTickSize) / 2;
            const double centre = at + half > kCanvasWidth - 1 ? kCanvasWidth - 1 - half : at;
            labels.push_back(
                {at, centre, text_box(centre, kXTickBaseline, 2 * half, kTickSize, Anchor::middle), std::move(label)});
        }
        for (const TickLabel& t : thinned(labels)) {
            out += fmt::format(R"(<line class="qop-g" x1="{0}" y1="44" x2="{0}" y2="278"/>)", px(t.at));
            if (t.label.empty()) continue;
            out += fmt::format(R"(<text class="qop-t" x="{}" y="298" text-anchor="middle">{}</text>)", px(t.anchor),
                               xml_escape(t.label));
            place(t.box);
        }
    }
    if (y) {
        std::vector<TickLabel> labels;
        for (double tick : axis_ticks(*y)) {
            const double at = y->position(tick);
            std::string label = format_sig(4, tick);
            // The baseline 5 below the tick makes the text straddle its grid line, from 6.2 above
            // to 7.8 below. The label is moved last: a braced list is evaluated left to right, so
            // its width is taken while it still holds its text.
            labels.push_back({at, at + 5,
                              text_box(90, at + 5, mono_text_width(label, kTickSize), kTickSize, Anchor::end),
                              std::move(label)});
        }
        for (const TickLabel& t : thinned(labels)) {
            out += fmt::format(R"(<line class="qop-g" x1="96" y1="{0}" x2="504" y2="{0}"/>)", px(t.at));
            if (t.label.empty()) continue;
            out += fmt::format(R"(<text class="qop-t" x="90" y="{}" text-anchor="end">{}</text>)", px(t.anchor),
                               xml_escape(t.label));
            place(t.box);
        }
    }
    // Drawn after the grid lines, whose ends lie on its edges, so that its stroke paints over
    // them.
    out += R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)";
    if (placed) placed->add_frame();
    if (!x_label.empty()) {
        // At most 62 characters, and fewer where their bold letters would pass the canvas.
        const double room = 2 * (kCanvasWidth - kXLabelCentre);
        std::string label = truncate_text(x_label, 62);
        // Each try cuts the full x_label afresh, so that marks of earlier cuts do not pile up. The
        // tries end at 4 characters, whether or not the label fits by then.
        for (std::size_t n = 61; n >= 4 && bold_text_width(label, kAxisLabelSize) > room; --n)
            label = truncate_text(x_label, n);
        out +=
            fmt::format(R"(<text class="qop-l" x="300.0" y="326" text-anchor="middle">{}</text>)", xml_escape(label));
        place(text_box(kXLabelCentre, kXLabelBaseline, bold_text_width(label, kAxisLabelSize), kAxisLabelSize,
                       Anchor::middle));
    }
    if (!y_label.empty()) {
        const std::string label = truncate_text(y_label, 34);
        out += fmt::format(
            R"~(<text class="qop-l" transform="translate(16,161.0) rotate(-90)" text-anchor="middle">{}</text>)~",
            xml_escape(label));
        // Turned a quarter left, the run goes up the canvas with its em box across.
        const double half = bold_text_width(label, kAxisLabelSize) / 2;
        // The letters' tops point left after the turn, so the box reaches 12 left of x = 16 and 3
        // right of it, from 4 to 19.
        place({kYLabelX - 0.8 * kAxisLabelSize, kYLabelX + 0.2 * kAxisLabelSize, kYLabelCentre - half,
               kYLabelCentre + half});
    }
    draw_summary_note(out, note, placed);
}

// Gives both axes the same number of pixels per data unit, so that shapes keep their proportions.
// For xs 0 to 10 and ys 0 to 4, h is 5.8 and w is 5.8 * 408 / 234 = 10.11, so x runs from -5.11 to
// 15.11 and y from -3.8 to 7.8.
std::pair<Axis, Axis> equal_scale_axes(const std::vector<double>& xs, const std::vector<double>& ys) {
    constexpr double kTiny = 1e-300;
    auto extent = [](const std::vector<double>& v) {
        // Each list needs at least one number that is not NaN; without one, lo stays at infinity
        // and hi at minus infinity, and the centre below is NaN.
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
    // h is half the height, so the larger extent gets 8% of itself as margin at each end of the y
    // axis, and more on the wider x axis.
    const double h = std::max(std::max(xmax - xmin, ymax - ymin), kTiny) * 0.58;
    const double w = h * kFrameWidth / kFrameHeight;
    const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
    double xlo = cx - w, xhi = cx + w, ylo = cy - h, yhi = cy + h;
    // When all points coincide, h is so small that adding it to a centre such as 5 changes
    // nothing. The two ends are then equal, and Axis::position would divide by zero.
    widen_empty(xlo, xhi);
    widen_empty(ylo, yhi);
    return {Axis::horizontal(xlo, xhi, false), Axis::vertical(ylo, yhi, false)};
}

// Keeps the end of the text, for texts that differ there: "abcdefgh" with n = 5 becomes "..fgh".
std::string tail_text(std::string_view text, std::size_t n) {
    // Room for the two dots; a smaller n would make the unsigned n - 2 wrap around.
    n = std::max<std::size_t>(n, 2);
    std::vector<std::string> chars = utext::split_chars(text);
    if (chars.size() <= n) return std::string(text);
    std::string out = "..";
    for (std::size_t i = chars.size() - (n - 2); i < chars.size(); ++i) out += chars[i];
    return out;
}

// The first class has no number and the cycle repeats after four: for a family "s", i = 0 to 4
// gives s, s2, s3, s4, s.
std::string class_of(std::string_view family, std::size_t i) {
    std::size_t k = i % 4;
    return k == 0 ? std::string(family) : fmt::format("{}{}", family, k + 1);
}

} // namespace qo::figures
