// A text-valued answer over two inputs varied together: each combination on a grid around the
// user's inputs is run again and its cell coloured by the category it gives.
#include "builders.hpp"
#include "draw.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// Runs the model over a square grid of values for two inputs and colours each cell by the text
// answer it gives. grid_side turns the remaining budget into a side length, two_input_heatmap
// fills the grid one rerun at a time, and cell_edges then turns each kept cell into a rectangle
// that touches its neighbours. Categories are numbered in the order they first appear, and that
// number links cells, legend and colours. The figure is given up when the grid would be too small,
// the answers too few, or the categories fewer than two or more than four.
constexpr std::size_t kMaxCategories = 4;
constexpr std::size_t kMinCells = 8;
constexpr std::size_t kMaxSide = 11;
constexpr std::uint64_t kMaxCombinations = kMaxSide * kMaxSide;

// Holds positions only: column indexes xs, row indexes ys and category indexes the list of
// categories, so a cell stays valid while that list grows.
struct Cell {
    std::size_t column = 0;
    std::size_t row = 0;
    std::size_t category = 0;
};

// The side of the grid the budget affords; at most 11.
std::size_t grid_side(const RerunBudget& budget) {
    const std::uint64_t c = affordable_runs(budget);
    const double share = 0.6 * static_cast<double>(c);
    const std::uint64_t t = share >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(share);
    // Up to 25 runs may be used whole, beyond that 60% of the budget, and the square root is
    // rounded down. With 25 affordable runs this is max(25, 15) = 25, side 5; with 100 it is 60,
    // side 7; from 202 on the cap of 121 gives 11.
    const std::uint64_t o = std::max(std::min<std::uint64_t>(c, 25), t);
    return static_cast<std::size_t>(std::sqrt(static_cast<double>(std::min(o, kMaxCombinations))));
}

// The lower and upper edge of value k: midpoints with the neighbours, half a step beyond the ends.
std::pair<double, double> cell_edges(const std::vector<double>& v, std::size_t k) {
    if (v.size() == 1) return {v[0], v[0]};
    // Needs k below v.size(). For values 1, 2, 4 the edges are 0.5 to 1.5, 1.5 to 3 and 3 to 5, so
    // adjacent cells share an edge even when the steps are uneven.
    const std::size_t last = v.size() - 1;
    double lo = k == 0 ? v[0] - (v[1] - v[0]) / 2 : (v[k - 1] + v[k]) / 2;
    double hi = k == last ? v[last] + (v[last] - v[last - 1]) / 2 : (v[k] + v[k + 1]) / 2;
    return {lo, hi};
}

} // namespace

std::optional<FigureParts> two_input_heatmap(RerunBudget& budget, const PlanContext& context, const SweepCandidate& a,
                                             const SweepCandidate& b) {
    if (!a.text_answer_symbol || budget.model == nullptr) return std::nullopt;
    const std::size_t s = grid_side(budget);
    // A side of 5 needs at least 25 affordable runs; below that nothing has been rerun yet when
    // the figure is refused.
    if (s <= 4) return std::nullopt;
    const std::size_t m = std::min(s, kMaxSide);
    const std::vector<double> xs = thin_evenly(sweep_points(a, m - 1), m);
    const std::vector<double> ys = thin_evenly(sweep_points(b, m - 1), m);
    const std::string& symbol = *a.text_answer_symbol;

    std::vector<std::string> categories;
    std::vector<Cell> cells;
    for (std::size_t row = 0; row < ys.size(); ++row) {
        for (std::size_t column = 0; column < xs.size(); ++column) {
            RequestInputs inputs =
                with_candidate_value(with_candidate_value(context.request_inputs, a, xs[column]), b, ys[row]);
            auto run = rerun_within_budget(budget, inputs);
            // A combination without a run leaves its cell blank and the grid goes on.
            if (!run) continue;
            std::optional<std::string> category;
            for (const AnswerValue& v : answer_values(*budget.model, budget.key, *run))
                if (v.symbol == symbol) {
                    category = short_text(v.value);
                    break;
                }
            if (!category) continue;
            auto at = std::ranges::find(categories, *category);
            if (at == categories.end()) {
                // A fifth category ends the figure at once, because class_of repeats after four
                // classes and two categories would then share a colour.
                if (categories.size() == kMaxCategories) return std::nullopt;
                categories.push_back(*category);
                // push_back may move the strings and invalidate the iterator, so it is taken
                // afresh before the index is computed.
                at = categories.end() - 1;
            }
            cells.push_back({column, row, static_cast<std::size_t>(at - categories.begin())});
        }
    }
    // Eight cells also guarantee that xs and ys are not empty, which the front() and back() calls
    // below rely on.
    if (categories.size() < 2 || cells.size() < kMinCells) return std::nullopt;

    const Axis x = padded_axis(xs.front(), xs.back(), true);
    const Axis y = padded_axis(ys.front(), ys.back(), false);
    std::string body;
    for (const Cell& cell : cells) {
        auto [x0, x1] = cell_edges(xs, cell.column);
        auto [y0, y1] = cell_edges(ys, cell.row);
        // The outer edges can lie beyond the axis margin of 6%: for values 0 to 4 in steps of 1
        // the last edge is 4.5 but the axis ends at 4.24, so the cell is cut at the frame. Taking
        // min and max is needed because the vertical axis runs upwards while canvas y grows
        // downwards.
        double left = std::clamp(std::min(x.position(x0), x.position(x1)), kFrameLeft, kFrameRight);
        double right = std::clamp(std::max(x.position(x0), x.position(x1)), kFrameLeft, kFrameRight);
        double top = std::clamp(std::min(y.position(y0), y.position(y1)), kFrameTop, kFrameBottom);
        double bottom = std::clamp(std::max(y.position(y0), y.position(y1)), kFrameTop, kFrameBottom);
        // The negated comparisons drop a NaN extent as well as an empty one.
        if (!(right > left) || !(bottom > top)) continue;
        body += fmt::format(R"(<rect class="{}" x="{}" y="{}" width="{}" height="{}"/>)",
                            class_of("qop-b", cell.category), px(left), px(top), px(right - left), px(bottom - top));
    }
    // Drawn after the cells, since SVG paints in document order and the grid lines and texts would
    // otherwise be covered; the marker follows for the same reason.
    draw_axes(body, x, y, candidate_axis_label(a), candidate_axis_label(b), context.answer_summary);
    const double cx = x.position(a.value), cy = y.position(b.value);
    body +=
        fmt::format(R"(<circle class="qop-k" cx="{0}" cy="{1}" r="8"/><circle class="qop-m" cx="{0}" cy="{1}" r="4"/>)",
                    px(cx), px(cy));
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < categories.size(); ++i) legend.push_back({categories[i], class_of("qop-b", i)});
    draw_legend(body, legend);

    const std::string label = capitalise_first(value_label(context.values, symbol));
    FigureParts parts;
    parts.title = fmt::format("{} over {} and {}", truncate_text(label, 50), candidate_name(a), candidate_name(b));
    parts.body = std::move(body);
    parts.caption = fmt::format("{} for {} {} x {} combinations of {} and {} around your inputs (the other inputs as "
                                "entered); the ring marks your inputs, which give {}. Blank cells admit no answer.",
                                label, cells.size(), xs.size(), ys.size(), candidate_name(a), candidate_name(b),
                                short_text_of(context.values, symbol).value_or(""));
    return parts;
}

} // namespace qo::figures
