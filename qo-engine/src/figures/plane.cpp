// Pairs of numbers drawn in the plane with one scale on both axes: a two-column matrix input as a
// cloud of points (with squares, stars and a separating line), or two-entry vectors drawn from the
// origin.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/model/coerce.hpp"
#include "qo/text/num.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// A two-column matrix with fewer rows than this, or more than kMaxPoints, is not drawn as a cloud,
// and the figure falls back to vectors.
constexpr std::size_t kMinPoints = 3;
constexpr std::size_t kMaxPoints = 400;
// Applies to input matrices only. An answer matrix may have more rows, but no set gets more than
// kMaxSquares squares.
constexpr std::size_t kMaxSetRows = 20;
constexpr std::size_t kMaxSquares = 40;
constexpr std::size_t kMaxVectors = 5;
constexpr std::size_t kMaxLegendLabels = 4;
// Coefficients up to this size count as zero, so that line_in_frame does not divide by them.
constexpr double kTiny = 1e-300;
constexpr double kVectorLabelSize = 13; // class qop-bt

// The answer flag decides where the unit is looked up, which labels are placed first and which
// classes the line and dot get.
struct PlaneVector {
    std::string name;
    double x = 0;
    double y = 0;
    bool answer = false;
};

struct Point {
    double x = 0;
    double y = 0;
};

struct PointSet {
    std::string name;
    std::vector<Point> points;
};

// Holds one label per plotted point, in row order, so that labels[i] belongs to points[i].
struct Colouring {
    std::string name;
    std::vector<std::string> labels;
};

// The four bounds repeat the minimum and maximum of the axes in data units; positions in the
// drawing come from the axes themselves.
struct Frame {
    Axis x;
    Axis y;
    double xlo, xhi, ylo, yhi;
};

const InputInfo* info_of(const PlanContext& context, std::string_view symbol) {
    for (const InputInfo& info : context.inputs)
        if (info.symbol == symbol) return &info;
    return nullptr;
}

// The input coerced against its declaration; none for an undeclared or relation symbol, or a
// value that does not coerce.
std::optional<ArgValue> coerced(const PlanContext& context, const RequestInput& input) {
    const InputInfo* info = info_of(context, input.first);
    if (info == nullptr || !info->spec) return std::nullopt;
    auto value = coerce_input(*info->spec, input.second);
    if (!value) return std::nullopt;
    return std::move(*value);
}

// The pointer leads into the caller's optional, so that value has to stay alive while the matrix
// is in use. A missing value, another type, an empty matrix or a first row not two wide gives
// null.
const ArgMatrix* two_column_matrix(const std::optional<ArgValue>& value) {
    if (!value) return nullptr;
    const auto* m = std::get_if<ArgMatrix>(&*value);
    if (m == nullptr || m->empty() || m->front().size() != 2) return nullptr;
    return m;
}

// Copies the numbers out, so the points outlive the coerced value they came from. Rows must have
// at least two entries.
std::vector<Point> points_of(const std::vector<std::vector<double>>& rows) {
    std::vector<Point> out;
    for (const auto& row : rows) out.push_back({row[0], row[1]});
    return out;
}

// Answers are looked up among the answer values and inputs among the declared inputs. A name that
// is not found counts as having no unit, and so matches a vector without one.
bool same_unit(const PlanContext& context, std::string_view unit, const PlaneVector& v) {
    std::string_view own;
    if (v.answer) {
        for (const AnswerValue& a : context.values)
            if (a.symbol == v.name) {
                own = a.unit;
                break;
            }
    } else if (const InputInfo* info = info_of(context, v.name)) {
        own = info->unit;
    }
    return own == unit;
}

// The texts serve as colour labels, so numbers that print alike share a colour.
std::vector<std::string> number_texts(const std::vector<double>& values) {
    std::vector<std::string> out;
    for (double v : values) out.push_back(format_sig(4, v));
    return out;
}

// Equal scales across and up, centred on the points; a frame without extent is widened.
Frame frame_of(const std::vector<Point>& points) {
    std::vector<double> xs, ys;
    for (const Point& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    auto [x, y] = equal_scale_axes(xs, ys);
    return {x, y, x.min, x.max, y.min, y.max};
}

// The part of the line w1 x + w2 y + b = 0 inside the frame, found from its crossings with the
// frame's edges, so that a nearly vertical line never yields an end at infinity.
std::optional<std::pair<Point, Point>> line_in_frame(const Frame& f, double w1, double w2, double b) {
    // Without a direction the equation describes no line, and both divisions below would fail.
    if (std::abs(w2) <= kTiny && std::abs(w1) <= kTiny) return std::nullopt;
    std::vector<Point> hits;
    auto keep = [&](double x, double y) {
        if (std::isfinite(x) && std::isfinite(y) && x >= f.xlo && x <= f.xhi && y >= f.ylo && y <= f.yhi)
            hits.push_back({x, y});
    };
    // Crossings with the left and right edges come first, then those with the bottom and top. For
    // x - 2 = 0 in a frame from -5 to 5 only the second step applies and gives (2, -5) and (2, 5).
    if (std::abs(w2) > kTiny) {
        for (double x : {f.xlo, f.xhi}) keep(x, -(w1 * x + b) / w2);
    }
    if (std::abs(w1) > kTiny) {
        for (double y : {f.ylo, f.yhi}) keep(-(w2 * y + b) / w1, y);
    }
    if (hits.size() < 2) return std::nullopt;
    auto by_position = [](const Point& p, const Point& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
    // A line through a corner is hit twice there, so up to four hits can occur; the two extremes
    // by x, then by y, are the ends of the segment.
    auto [lo, hi] = std::ranges::minmax_element(hits, by_position);
    // A line that only touches a corner gives the same point twice. In a frame from -5 to 5, x + y
    // - 10 = 0 meets just (5, 5), and nothing is drawn.
    if (lo->x == hi->x && lo->y == hi->y) return std::nullopt;
    return std::pair{*lo, *hi};
}

// Receives the two-entry inputs and appends the two-entry answers after them. Needs at least two
// nonzero vectors of one unit with an answer among them; otherwise there is no figure.
std::optional<FigureParts> vectors_mode(const PlanContext& context, std::vector<PlaneVector> vectors) {
    for (const AnswerValue& a : context.values) {
        if (!a.value.is_array() || a.value.as_array().size() != 2) continue;
        if (auto xy = list_numbers(a.value.as_array())) vectors.push_back({a.symbol, (*xy)[0], (*xy)[1], true});
    }
    auto first_answer = std::ranges::find_if(vectors, &PlaneVector::answer);
    if (first_answer != vectors.end()) {
        // The unit of the first answer decides which vectors may share the plane. It is copied out
        // before erase_if, which moves elements and would leave first_answer pointing at something
        // else.
        std::string unit;
        for (const AnswerValue& a : context.values)
            if (a.symbol == first_answer->name) {
                unit = a.unit;
                break;
            }
        std::erase_if(vectors, [&](const PlaneVector& v) { return !same_unit(context, unit, v); });
    }
    std::vector<std::string> zeros;
    // The predicate also collects the names for the caption. This runs after the unit test, so a
    // zero answer can still set the unit, and a zero vector of another unit is not mentioned.
    std::erase_if(vectors, [&](const PlaneVector& v) {
        if (v.x != 0 || v.y != 0) return false;
        zeros.push_back(v.name);
        return true;
    });
    // Tested after both removals, since either can take away the last answer or leave a single
    // vector.
    if (vectors.size() < 2 || std::ranges::none_of(vectors, &PlaneVector::answer)) return std::nullopt;
    if (vectors.size() > kMaxVectors) vectors.resize(kMaxVectors);

    // The origin goes in first so that the frame contains the point from which each line starts.
    std::vector<Point> tips{{0, 0}};
    for (const PlaneVector& v : vectors) tips.push_back({v.x, v.y});
    Frame f = frame_of(tips);

    std::string body;
    PlacedTexts placed;
    draw_axes(body, f.x, f.y, "First entry", "Second entry", context.answer_summary, &placed);
    const double ox = f.x.position(0), oy = f.y.position(0);
    // Labels are stored by vector index because they are placed in another order than the vectors
    // are drawn; one that finds no room stays empty and adds nothing to the body.
    std::vector<std::string> listed, labels(vectors.size());
    // The answers' labels first, then the inputs', each in order; a label that would run into a
    // text placed before it is left out (the caption lists every vector).
    for (bool answers : {true, false})
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            const PlaneVector& v = vectors[i];
            if (v.answer != answers) continue;
            const double tx = f.x.position(v.x), ty = f.y.position(v.y);
            std::string label = fmt::format("{} ({}, {})", v.name, format_sig(4, v.x), format_sig(4, v.y));
            const double width = bold_text_width(label, kVectorLabelSize);
            // A label that would reach the frame's right line stands to the left of its point; one
            // that would still reach a line of the frame moves inward.
            const bool left = tx + 7 + width > kFrameInside.right;
            // The anchor point lies 7 to the side of the tip and 7 above it. The text is written
            // at this point plus the shift the box received: a box moved 5 down puts the baseline
            // at ty - 2.
            const double x = left ? tx - 7 : tx + 7;
            const TextBox beside = text_box(x, ty - 7, width, kVectorLabelSize, left ? Anchor::end : Anchor::start);
            const TextBox box = moved_inside_frame(beside);
            if (placed.place(box))
                labels[i] = fmt::format(R"(<text class="qop-bt" x="{}" y="{}"{}{}>{}</text>)",
                                        px(x + box.left - beside.left), px(ty - 7 + box.top - beside.top),
                                        left ? R"( text-anchor="end")" : "", kTextHalo, xml_escape(label));
        }
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const PlaneVector& v = vectors[i];
        const double tx = f.x.position(v.x), ty = f.y.position(v.y);
        // Answers cycle through three classes by their index among all vectors, inputs included:
        // an answer at index 4 gets the class for 1. Inputs share one fixed class.
        std::string line_class = v.answer ? class_of("qop-c", i % 3) : "qop-c4";
        std::string dot_class = v.answer ? class_of("qop-d", i % 3) : "qop-d4";
        body += fmt::format(R"(<line class="{}" x1="{}" y1="{}" x2="{}" y2="{}"/>)"
                            R"(<circle class="{}" cx="{}" cy="{}" r="4.5"/>)",
                            line_class, px(ox), px(oy), px(tx), px(ty), dot_class, px(tx), px(ty));
        listed.push_back(fmt::format("{} = ({}, {})", v.name, format_sig(4, v.x), format_sig(4, v.y)));
    }
    // Over every vector, which may cross another's label.
    for (const std::string& label : labels) body += label;
    FigureParts parts;
    parts.title = "The vectors in the plane";
    parts.body = std::move(body);
    parts.caption = fmt::format("Each vector drawn from the origin: {} (answers drawn bold).", fmt::join(listed, ", "));
    if (!zeros.empty()) parts.caption += fmt::format(" Zero (not drawn): {}.", fmt::join(zeros, ", "));
    return parts;
}

// Looks for one label per point: first an answer list of length n, then a numeric input vector of
// that length. The first match wins, and without one the dots keep a single class.
std::optional<Colouring> colouring_of(const PlanContext& context, std::size_t n) {
    for (const AnswerValue& a : context.values) {
        if (!a.value.is_array() || a.value.as_array().size() != n) continue;
        const json::Array& items = a.value.as_array();
        // One entry that is neither number nor string, such as a nested list, rules out the whole
        // answer, so the labels always match the points in number.
        if (!std::ranges::all_of(items, [](const json::Value& e) { return e.is_number() || e.is_string(); })) continue;
        Colouring c{a.symbol, {}};
        for (const json::Value& e : items)
            c.labels.push_back(e.is_string() ? e.as_string() : format_sig(4, finite_number(e).value_or(0)));
        return c;
    }
    for (const RequestInput& input : context.request_inputs) {
        auto value = coerced(context, input);
        if (!value) continue;
        const auto* v = std::get_if<std::vector<double>>(&*value);
        if (v != nullptr && v->size() == n) return Colouring{input.first, number_texts(*v)};
    }
    return std::nullopt;
}

// Draws the matrix as dots and adds what else fits the plane: other two-column matrices as
// squares, two-entry inputs as stars, and a line if w and b are both given. Two-entry answers are
// not added here, as vectors holds inputs only.
FigureParts points_mode(const PlanContext& context, const std::string& matrix_name, const std::vector<Point>& points,
                        const std::vector<PlaneVector>& vectors) {
    const std::size_t n = points.size();
    std::optional<Colouring> colouring = colouring_of(context, n);

    std::vector<PointSet> sets;
    for (const AnswerValue& a : context.values) {
        auto m = read_matrix(a.value);
        if (m && m->front().size() == 2) sets.push_back({a.symbol, points_of(*m)});
    }
    for (const RequestInput& input : context.request_inputs) {
        auto value = coerced(context, input);
        const ArgMatrix* m = two_column_matrix(value);
        // The plotted matrix is left out by name, or its rows would be covered by squares.
        if (m != nullptr && input.first != matrix_name && m->size() <= kMaxSetRows)
            sets.push_back({input.first, points_of(*m)});
    }

    struct Line {
        double w1, w2, b;
    };
    // Stays empty unless there is a two-entry input w and an input b whose text reads as a number;
    // a unit read along with b is not used.
    std::optional<Line> line;
    auto w = std::ranges::find_if(vectors, [](const PlaneVector& v) { return v.name == "w"; });
    if (w != vectors.end()) {
        auto b = std::ranges::find_if(context.request_inputs, [](const RequestInput& r) { return r.first == "b"; });
        if (b != context.request_inputs.end())
            if (auto text = input_value_text(b->second))
                if (auto read = read_number_unit(*text)) line = Line{w->x, w->y, read->first};
    }
    // w is kept out of the stars even when no line results. The pointers lead into vectors, which
    // stays unchanged for the whole call.
    std::vector<const PlaneVector*> stars;
    for (const PlaneVector& v : vectors)
        if (v.name != "w") stars.push_back(&v);

    // The frame is fitted to dots, squares and stars but not to the line, which is cut to the
    // frame instead.
    std::vector<Point> all = points;
    for (const PointSet& s : sets) all.insert(all.end(), s.points.begin(), s.points.end());
    for (const PlaneVector* s : stars) all.push_back({s->x, s->y});
    Frame f = frame_of(all);

    std::string body;
    draw_axes(body, f.x, f.y, "First column", "Second column", context.answer_summary);
    // Everything up to the closing tag is clipped to the frame; the legend is drawn after it and
    // so is not clipped.
    body += clip_group_open(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    if (line)
        if (auto ends = line_in_frame(f, line->w1, line->w2, line->b))
            body += fmt::format(R"(<line class="qop-c4" stroke-dasharray="6 4" x1="{}" y1="{}" x2="{}" y2="{}"/>)",
                                px(f.x.position(ends->first.x)), px(f.y.position(ends->first.y)),
                                px(f.x.position(ends->second.x)), px(f.y.position(ends->second.y)));
    std::vector<std::string> distinct;
    for (std::size_t i = 0; i < n; ++i) {
        std::string dot = "qop-d";
        if (colouring) {
            const std::string& label = colouring->labels[i];
            auto at = std::ranges::find(distinct, label);
            // Taken before push_back, which may invalidate the iterator. For a new label it equals
            // the old size, the very index the label is about to get: a, b, a gives 0, 1, 0.
            std::size_t k = static_cast<std::size_t>(at - distinct.begin());
            if (at == distinct.end()) distinct.push_back(label);
            dot = class_of("qop-d", k % 4);
        }
        body += fmt::format(R"(<circle class="{}" cx="{}" cy="{}" r="5"/>)", dot, px(f.x.position(points[i].x)),
                            px(f.y.position(points[i].y)));
    }
    for (const PointSet& s : sets)
        for (std::size_t i = 0; i < std::min(s.points.size(), kMaxSquares); ++i)
            body += fmt::format(R"(<rect class="qop-k" x="{}" y="{}" width="12" height="12"/>)",
                                px(f.x.position(s.points[i].x) - 6), px(f.y.position(s.points[i].y) - 6));
    for (const PlaneVector* s : stars) {
        const double x = f.x.position(s->x), y = f.y.position(s->y);
        // The five tips are joined out of turn, top, lower right, upper left, upper right, lower
        // left, so that the strokes cross into a star.
        body += fmt::format(R"(<path class="qop-m" d="M{},{} L{},{} L{},{} L{},{} L{},{} Z"/>)", px(x), px(y - 9),
                            px(x + 8), px(y + 6), px(x - 8), px(y - 3), px(x + 8), px(y - 3), px(x - 8), px(y + 6));
    }
    body += "</g>";
    // Dot classes repeat after four labels, so with a fifth the legend could no longer tell them
    // apart and is left out.
    if (colouring && !distinct.empty() && distinct.size() <= kMaxLegendLabels) {
        std::vector<LegendEntry> legend;
        for (std::size_t k = 0; k < distinct.size(); ++k)
            legend.push_back({fmt::format("{} {}", colouring->name, distinct[k]), class_of("qop-d", k)});
        draw_legend(body, legend);
    }

    FigureParts parts;
    parts.title = fmt::format("The points of {} in the plane", matrix_name);
    parts.body = std::move(body);
    std::string& c = parts.caption;
    c = fmt::format("The {} rows of {} as points (first column across, second up)", n, matrix_name);
    if (colouring) c += fmt::format(", coloured by {}", colouring->name);
    c += ".";
    for (const PointSet& s : sets) c += fmt::format(" Squares: {} ({} points).", s.name, s.points.size());
    for (const PlaneVector* s : stars)
        c += fmt::format(" Star: {} = ({}, {}).", s->name, format_sig(4, s->x), format_sig(4, s->y));
    if (line) c += " Line: where w.x + b = 0.";
    return parts;
}

} // namespace

// Sorts the inputs into two-entry vectors and one matrix, then picks the drawing: a matrix takes
// precedence over vectors. Without usable inputs the answers alone can still make a vector figure.
std::optional<FigureParts> plane_figure(const PlanContext& context) {
    std::vector<PlaneVector> vectors;
    std::optional<std::pair<std::string, std::vector<Point>>> matrix;
    if (!context.request_inputs.empty() && !context.inputs.empty()) {
        for (const RequestInput& input : context.request_inputs) {
            auto value = coerced(context, input);
            if (!value) continue;
            if (const auto* v = std::get_if<std::vector<double>>(&*value); v != nullptr && v->size() == 2)
                vectors.push_back({input.first, (*v)[0], (*v)[1], false});
            const ArgMatrix* m = two_column_matrix(value);
            // The first matrix of suitable size is the cloud; later ones can still appear as
            // squares in points_mode. Its points are copied because value ends with this pass of
            // the loop.
            if (m != nullptr && !matrix && m->size() >= kMinPoints && m->size() <= kMaxPoints)
                matrix.emplace(input.first, points_of(*m));
        }
        // One input declared as edges rules out the plane figure altogether, whatever the other
        // inputs hold.
        for (const RequestInput& input : context.request_inputs) {
            const InputInfo* info = info_of(context, input.first);
            if (info != nullptr && info->type == "edges") return std::nullopt;
        }
    }
    if (matrix) return points_mode(context, matrix->first, matrix->second, vectors);
    return vectors_mode(context, std::move(vectors));
}

} // namespace qo::figures
