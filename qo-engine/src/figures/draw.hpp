#pragma once
// The drawing layer of the figures: one chart layout on the 520 × 340 canvas (a plot frame from
// x 96 to 504 and y 44 to 278), axes with 1-2-5 ticks, line charts, bar charts and heat grids.
// Every function is pure and writes SVG fragments with the classes of kStylesheet.
#include "svg.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo::figures {

inline constexpr double kFrameLeft = 96, kFrameRight = 504, kFrameTop = 44, kFrameBottom = 278;
inline constexpr double kFrameWidth = kFrameRight - kFrameLeft, kFrameHeight = kFrameBottom - kFrameTop;

// Maps data values to canvas positions; min < max, and min > 0 on a log axis.
struct Axis {
    double min = 0;
    double max = 1;
    double pixel_start = kFrameLeft;
    double pixel_end = kFrameRight;
    bool log = false;

    static Axis horizontal(double lo, double hi, bool log) { return {lo, hi, kFrameLeft, kFrameRight, log}; }
    static Axis vertical(double lo, double hi, bool log) { return {lo, hi, kFrameBottom, kFrameTop, log}; }
    // Values outside [min, max] map outside the frame.
    double position(double v) const;
};

// Tick values in increasing order: 1-2-5 steps on a linear axis, powers of ten on a log axis;
// at most 12.
std::vector<double> axis_ticks(const Axis& axis);

// Widens an empty or unbounded range around its value: by 1 around zero, else by a tenth.
void widen_empty(double& lo, double& hi);
// A linear axis over the range, widened when empty and given a margin of 6% each side.
Axis padded_axis(double lo, double hi, bool horizontal);
// The axes of the frame with one scale across and up, centred on the extent of the points (NaN
// ignored): the larger side takes 1.16 of its extent.
std::pair<Axis, Axis> equal_scale_axes(const std::vector<double>& xs, const std::vector<double>& ys);

inline constexpr double kCanvasWidth = 520, kCanvasHeight = 340;

// The width a text takes on the canvas at this size: the monospace face advances 1233/2048 em
// for every character; the sans faces, regular and bold, by their own advances, one em for a
// character beyond ASCII (wider than nearly all of them).
double mono_text_width(std::string_view text, double size);
double sans_text_width(std::string_view text, double size);
double bold_text_width(std::string_view text, double size);

enum class Anchor { start, middle, end };

// The box a run of text takes on the canvas: across, its width placed by its anchor; up and down,
// its em box, 0.8 em above the baseline and 0.2 em below.
struct TextBox {
    double left = 0, right = 0, top = 0, bottom = 0;
};
TextBox text_box(double x, double baseline, double width, double size, Anchor anchor);

// The boxes of the texts a figure has drawn. A label beside a bar or a point is drawn only where
// it lies within the canvas and keeps clear of every text placed before it and of the plot frame's
// lines, so the builders offer the labels that matter most first; the texts of the frame (ticks,
// axis labels, note, legends) are placed before any.
class PlacedTexts {
  public:
    void add(const TextBox& box) { boxes_.push_back(box); }
    // The plot frame's four lines, which a label keeps as clear of as of another text.
    void add_frame();
    // Whether the box lies within the canvas and keeps clear of every placed text: 2 apart across,
    // 1 up and down, so that two numbers side by side never read as one.
    bool clear(const TextBox& box) const;
    // Places the box when it is clear; whether it was.
    bool place(const TextBox& box);

  private:
    std::vector<TextBox> boxes_;
};

// The smallest size a text of a figure is set at, as the cells of the heat grids and truth tables.
inline constexpr double kMinTextSize = 8;

// Where a text within the plot frame keeps clear of its lines as PlacedTexts keeps texts apart: 2
// across and 1 up and down from the edges of the frame's stroke, half a unit each side of a line.
inline constexpr TextBox kFrameInside{kFrameLeft + 2.5, kFrameRight - 2.5, kFrameTop + 1.5, kFrameBottom - 1.5};

// The box moved the shortest way into kFrameInside; a box that lies there already is returned as
// it is, and one wider than it starts at its left.
TextBox moved_inside_frame(const TextBox& box);

// The text when its width is within `room`; else its longest head that is, followed by "…" (a
// head cut before, ending in "...", loses them first).
std::string cut_to_width(std::string_view text, double room, double (*width)(std::string_view, double), double size);

// The text when it has at most n characters; else it ends after its last whole item (a list's
// entry, a part before ";", else a word) within n characters, followed by " …".
std::string cut_after_whole_item(std::string_view text, std::size_t n);

// Grid lines with tick labels, the frame, the two axis labels and the summary note; their texts
// join `placed` when one is given.
void draw_axes(std::string& out, const std::optional<Axis>& x, const std::optional<Axis>& y, std::string_view x_label,
               std::string_view y_label, std::string_view note, PlacedTexts* placed = nullptr);
// The note above the frame, cut after its last whole item where the canvas ends.
void draw_summary_note(std::string& out, std::string_view note, PlacedTexts* placed = nullptr);

// The text when it has at most n characters, else ".." and its last n - 2 characters.
std::string tail_text(std::string_view text, std::size_t n);

// The class of family member i: "qop-c", "qop-c2", "qop-c3", "qop-c4", then round again.
std::string class_of(std::string_view family, std::size_t i);

struct PlotPoint {
    double x = 0;
    std::optional<double> y; // none: a gap, the inputs at x admit no answer
};

struct Series {
    std::string name;
    std::vector<PlotPoint> points; // in increasing x
};

// The text value a text-valued output takes at x.
struct BandPoint {
    double x = 0;
    std::optional<std::string> label;
};

struct MarkerAt {
    double x = 0;
    double y = 0;
};
// The user's own input and its answer, when there is one to mark.
using UserMarker = std::optional<MarkerAt>;

struct LegendEntry {
    std::string name;
    std::string css_class;
};

// A value followed by a chart: a scalar symbol, or one component of a list value.
struct SeriesRef {
    std::string symbol;
    std::optional<std::size_t> index;
};

// A line chart of one or more series along one varied input, with both ranges chosen from the
// data, bands where a text output takes one value, and a marker at the user's own input (its text
// set clear of the curves where there is room, and left out where it would run into another
// text). The texts inside the frame carry the halo and are painted over the curves.
std::string draw_series(const std::vector<Series>& series, const std::vector<BandPoint>& bands,
                        std::string_view x_label, std::pair<double, double> x_range, std::string_view y_label,
                        const UserMarker& marker, std::string_view marker_text, std::string_view note, bool discrete,
                        bool log_x);

// The axes of a line chart. The x range is widened when it is empty, and by a margin for whole
// steps; the y axis is logarithmic over more than three decades of positive values, otherwise a
// robust range that a few outliers cannot squash but that always holds the marker. No values, no
// y axis.
Axis series_x_axis(std::pair<double, double> range, bool discrete, bool log_x);
std::optional<Axis> series_y_axis(const std::vector<double>& ys, const UserMarker& marker);

// A position on the canvas.
struct CanvasPoint {
    double x = 0;
    double y = 0;
};
// Whether the segment from a to b passes through the box.
bool segment_crosses(const CanvasPoint& a, const CanvasPoint& b, const TextBox& box);
// One unbroken stretch of a drawn line.
using CurvePiece = std::vector<CanvasPoint>;
// The stretches of one series as path_data draws them: a new one after a gap or across a pole.
std::vector<CurvePiece> curve_pieces(const std::vector<PlotPoint>& points, const Axis& x, const Axis& y);

// SVG path data of one series: "M" after a gap or across a pole, "L" otherwise; empty when no
// point can be drawn.
std::string path_data(const std::vector<PlotPoint>& points, const Axis& x, const Axis& y);

// The legend row at the top right, the last four named entries.
void draw_legend(std::string& out, const std::vector<LegendEntry>& entries, PlacedTexts* placed = nullptr);

// "v" for a scalar, "v[2]" for component 1 (components count from 1 in every text).
std::string series_name(const SeriesRef& ref);

struct BarSeries {
    std::string name;
    std::vector<std::optional<double>> values; // by category; may be shorter than the categories
};

// Grouped bars from a zero baseline, one group per category, with value labels when the bars are
// few: the tallest bar's label first, then the others in order, each left out where it would run
// into a text placed before it. Empty when there is no category or no value at all.
std::string draw_bars(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<std::size_t>& highlights, std::string_view x_label, std::string_view y_label,
                      std::string_view note);

// A table of numbers as square cells: colour for the sign, opacity for the size.
std::string draw_heat_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                           const std::vector<std::string>& column_labels, std::string_view note);

} // namespace qo::figures
