/*
 * Solves the request again over a range of one input and draws how the answers change. Sweep
 * gathers the points within the shared rerun budget, and sweep_plot picks the way of sampling,
 * looks closer where answers are sparse, and gives up when there is too little to show. The
 * drawing, title and caption are then made from the same lists of points, so they agree on range
 * and counts. Sampling must be finished before those lists are built, because they hold pointers
 * into the sweep's vector.
 */
#include "planner.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// One tried value of the input. A point without an answer is kept too, so that a gap stays visible
// and can be counted.
struct SweepPoint {
    double x = 0;
    // In the order of candidate.series; the drawing code indexes it by series position.
    std::vector<std::optional<double>> values; // one per followed value
    std::optional<std::string> label;
    // A text answer alone is enough, as is a single number among several followed values.
    bool answered() const {
        return label.has_value() || std::any_of(values.begin(), values.end(), [](auto& v) { return v.has_value(); });
    }
};

SweepPoint point_from(const std::vector<AnswerValue>& values, const SweepCandidate& candidate, double x) {
    SweepPoint p;
    p.x = x;
    for (const SeriesRef& ref : candidate.series) p.values.push_back(series_value(values, ref));
    if (candidate.text_answer_symbol) p.label = short_text_of(values, candidate.text_answer_symbol);
    return p;
}

// Collects the outcome of trying values of one candidate. It holds references, so the budget,
// context and candidate must outlive it. Both pass and outward leave `points` sorted by x, which
// the callers' use of neighbours and of the first and last point depends on.
class Sweep {
  public:
    Sweep(RerunBudget& budget, const PlanContext& context, const SweepCandidate& candidate)
        : budget_(budget), context_(context), candidate_(candidate) {}

    std::vector<SweepPoint> points;
    // Kept apart from `points`: here it is unknown whether an answer exists, while an unanswered
    // point means that the run gave none.
    std::vector<double> too_long;

    // Uses the answer the context already holds, so the user's own value costs no run.
    void add_own() {
        own_added_ = true;
        points.push_back(point_from(context_.values, candidate_, candidate_.value));
    }

    // One run at x: a point, or a value that would take too long.
    void evaluate(double x) {
        auto answer = rerun_within_budget(budget_, with_candidate_value(context_.request_inputs, candidate_, x));
        // Distinguishes two empty results: running out of fuel says nothing about the value at x,
        // so it must not be recorded as having no answer.
        if (!answer && budget_.out_of_fuel) {
            too_long.push_back(x);
            return;
        }
        if (!answer) {
            SweepPoint p;
            p.x = x;
            // One empty slot per series keeps later indexing by series in range.
            p.values.assign(candidate_.series.size(), std::nullopt);
            points.push_back(std::move(p));
            return;
        }
        points.push_back(point_from(answer_values(*budget_.model, budget_.key, *answer), candidate_, x));
    }

    void pass(const std::vector<double>& xs) {
        const double v = candidate_.value;
        // The visiting order comes from refinement_order, so points are appended out of x order
        // and sorted at the end.
        for (std::size_t at : refinement_order(xs.size())) {
            const double x = xs[at];
            auto same = [x](double y) { return y == x; };
            // A second pass may meet values from the first, including those that took too long;
            // skipping them saves runs.
            if (std::any_of(points.begin(), points.end(), [&](const SweepPoint& p) { return same(p.x); }) ||
                std::any_of(too_long.begin(), too_long.end(), same))
                continue;
            // The same tolerance as in sweep_points, so the own value it put in the list is
            // recognised here and taken from the context.
            if (std::fabs(x - v) <= std::max(std::fabs(v), 1e-300) * 1e-12) {
                if (!own_added_) add_own();
                continue;
            }
            // Goes on instead of stopping, because the user's own value may still follow and needs
            // no run.
            if (!rerun_admitted(budget_)) continue;
            evaluate(x);
        }
        sort();
    }

    // Tries whole distances from the user's value, nearest first: for 10 the order is 9, 11, 8, 12
    // and so on. This suits inputs whose answered values are not known beforehand, since it stops
    // once enough are found.
    void outward(std::size_t n) {
        add_own();
        const SweepBounds bounds = bounds_in_written_unit(candidate_);
        // At least 96 attempts are allowed; n = 30 allows 120.
        const std::size_t limit = 4 * std::max<std::size_t>(n, 24);
        std::size_t attempted = 0;
        const double v = candidate_.value;
        for (int k = 1; k <= 400; ++k) {
            for (double x : {v - k, v + k}) {
                // The own point counts if it is answered, so the search ends at 16 answered
                // points.
                if (attempted >= limit || answered() > 15 || !rerun_admitted(budget_)) {
                    sort();
                    return;
                }
                // A value outside the bounds uses up no attempt, so one side can go on after the
                // other has reached its bound.
                if ((bounds.min && x < *bounds.min) || (bounds.max && x > *bounds.max)) continue;
                evaluate(x);
                ++attempted;
            }
        }
        sort();
    }

    std::size_t answered() const {
        return static_cast<std::size_t>(
            std::count_if(points.begin(), points.end(), [](const SweepPoint& p) { return p.answered(); }));
    }

  private:
    void sort() {
        stable_sort_items(points, [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; });
    }

    RerunBudget& budget_;
    const PlanContext& context_;
    const SweepCandidate& candidate_;
    bool own_added_ = false;
};

// The format must hold one {} for the unit: " ({})" makes " (m)" from "m". An empty unit or "1"
// gives no suffix.
std::string unit_suffix(std::string_view unit, std::string_view format) {
    if (unit.empty() || unit == "1") return {};
    return fmt::format(fmt::runtime(format), unit);
}

// Returns the first match as a pointer into the caller's vector, valid while that vector is
// unchanged, or null.
const AnswerValue* value_of(const std::vector<AnswerValue>& values, std::string_view symbol) {
    for (const AnswerValue& v : values)
        if (v.symbol == symbol) return &v;
    return nullptr;
}

std::string sig(double v) { return format_sig(4, v); }

} // namespace

// Gives no figure when there is nothing to follow, too few answers, or no change to show. Runs
// already spent on such a sweep stay charged to the budget.
std::optional<FigureParts> sweep_plot(RerunBudget& budget, const PlanContext& context, const SweepCandidate& candidate,
                                      std::size_t steps) {
    if (candidate.series.empty() && !candidate.text_answer_symbol) return std::nullopt;
    const std::size_t n = std::max<std::size_t>(steps, 3);
    const double v = candidate.value;
    Sweep sweep(budget, context, candidate);
    if (candidate.style == SweepStyle::outward) {
        sweep.outward(n);
    } else {
        sweep.pass(sweep_points(candidate, n));
        const std::size_t answered = sweep.answered();
        // When under half of the points have answers, as with 5 of 25, a second pass samples the
        // answered stretch more densely. Stepped, whole-number and explicit sweeps are left out,
        // since their values are not free to fall in between.
        if (!candidate.step && !candidate.integer && !candidate.explicit_values && answered >= 1 &&
            2 * answered < sweep.points.size() && affordable_runs(budget) >= 8) {
            const auto& pts = sweep.points;
            std::size_t first = 0, last = 0;
            bool seen = false;
            for (std::size_t i = 0; i < pts.size(); ++i)
                if (pts[i].answered()) {
                    if (!seen) first = i;
                    last = i;
                    seen = true;
                }
            // One unanswered neighbour on either side is included, because the edge of the
            // answered stretch lies somewhere between it and the nearest answer.
            const double lo = pts[first == 0 ? 0 : first - 1].x;
            const double hi = pts[last + 1 < pts.size() ? last + 1 : last].x;
            const std::uint64_t m = affordable_runs(budget);
            // About half of the affordable runs, between 8 and 25: 30 affordable gives 15, and 80
            // gives 25.
            const std::uint64_t k =
                std::min<std::uint64_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(m, 8), m / 2), 25);
            std::vector<double> xs;
            // Starts at 1 and stops before k, as both ends have been tried already; this makes k -
            // 1 new values.
            for (std::uint64_t i = 1; i < k; ++i)
                xs.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(k));
            sweep.pass(xs);
        }
    }

    // Pointers into sweep.points: adding a point after this could move the vector and leave them
    // dangling.
    std::vector<const SweepPoint*> answered;
    for (const SweepPoint& p : sweep.points)
        if (p.answered()) answered.push_back(&p);
    const bool discrete = candidate.step.has_value() || candidate.integer;
    // Two points suffice for a stepped or whole-number input; a continuous one needs three.
    if (answered.size() < (discrete ? 2u : 3u)) return std::nullopt;

    std::vector<double> found;
    for (const SweepPoint* p : answered)
        for (const auto& y : p->values)
            if (y) found.push_back(*y);
    // No numbers at all counts as flat, which also keeps minmax_element away from an empty list.
    // The spread is taken over all series together, so two constant lines at different heights are
    // not flat.
    bool flat = found.empty();
    if (!flat) {
        auto [lo, hi] = std::minmax_element(found.begin(), found.end());
        flat = *hi - *lo <= 1e-12 * std::max(std::fabs(*lo), std::fabs(*hi));
    }
    std::vector<std::string> distinct;
    for (const SweepPoint* p : answered)
        if (p->label && std::find(distinct.begin(), distinct.end(), *p->label) == distinct.end())
            distinct.push_back(*p->label);
    // Shading needs at least two different text answers to tell apart, and more than four are not
    // shaded.
    const bool shading = distinct.size() >= 2 && distinct.size() <= 4;
    if (flat && !shading) return std::nullopt;

    const double least = answered.front()->x, greatest = answered.back()->x;
    double xlo = least, xhi = greatest;
    // The drawn range is widened to reach the user's value, which may itself have no answer, while
    // the caption names the range of the answered points.
    if (!std::isnan(v)) {
        xlo = std::min(v, xlo);
        xhi = std::max(v, xhi);
    }
    std::vector<const SweepPoint*> kept;
    // Unanswered points inside the range stay, so that a line carries a gap there; those beyond it
    // are dropped.
    for (const SweepPoint& p : sweep.points)
        if (!std::isnan(p.x) && p.x >= xlo && p.x <= xhi) kept.push_back(&p);

    std::vector<Series> series;
    if (!flat) {
        for (std::size_t s = 0; s < candidate.series.size(); ++s) {
            Series line{series_name(candidate.series[s]), {}};
            std::size_t count = 0;
            for (const SweepPoint* p : kept) {
                line.points.push_back({p->x, p->values[s]});
                if (p->values[s]) ++count;
            }
            // A single number makes no line, so such a series is left out.
            if (count >= 2) series.push_back(std::move(line));
        }
    }
    std::vector<BandPoint> bands;
    if (shading)
        for (const SweepPoint* p : kept) bands.push_back({p->x, p->label});

    const SeriesRef* first = candidate.series.empty() ? nullptr : &candidate.series.front();
    std::optional<double> y_user;
    if (first) y_user = series_value(context.values, *first);
    const std::string name = candidate_name(candidate);
    UserMarker marker;
    std::string marker_text;
    // The marker takes its height from the user's own answer, not from a sweep point. When the
    // lines are flat or that number is missing, the text names just the input.
    if (!flat && y_user) {
        marker = MarkerAt{v, *y_user};
        marker_text = fmt::format("{} = {} at {} = {}", series_name(*first), sig(*y_user), name, sig(v));
    } else {
        marker_text = fmt::format("your {} = {}", name, sig(v));
    }

    std::string y_label;
    if (!series.empty()) {
        // A drawn series implies that candidate.series is not empty, so `first` is set here.
        const AnswerValue* first_value = value_of(context.values, first->symbol);
        if (candidate.series.size() == 1 || series.size() == 1) {
            y_label = series_label(context.values, *first);
            // A label of 35 characters or more gives way to the series name with its unit.
            if (utext::count_chars(y_label) >= 35)
                y_label = series_name(*first) + (first_value ? unit_suffix(first_value->unit, " ({})") : std::string());
        } else if (!first->index && first_value && !first_value->unit.empty() && first_value->unit != "1") {
            y_label = fmt::format("Value ({})", first_value->unit);
        } else {
            y_label = "Value";
        }
    }

    FigureParts parts;
    parts.body = draw_series(series, bands, candidate_axis_label(candidate), {xlo, xhi}, y_label, marker, marker_text,
                             context.answer_summary, discrete, candidate.style == SweepStyle::decade);

    std::string subject;
    // With flat numbers the figure exists because of the shading, so the text answer becomes the
    // subject.
    if (first && !flat)
        subject = series_label(context.values, *first);
    else if (candidate.text_answer_symbol)
        subject = value_label(context.values, *candidate.text_answer_symbol);
    // The unit suffix is dropped before the cut to 60 characters; the caption uses the subject
    // uncut.
    parts.title = fmt::format("{} as {} varies", capitalise_first(truncate_text(drop_unit_suffix(subject), 60)),
                              lower_first_word(candidate_short_label(candidate, 50)));

    const std::string unit = unit_suffix(candidate.unit, " {}");
    std::string caption = fmt::format("{} as {} runs from {} to {}{}, every other input as you entered it ({} "
                                      "solutions).",
                                      capitalise_first(drop_unit_suffix(subject)), name, sig(least), sig(greatest),
                                      unit, answered.size());
    const std::size_t empty_kept =
        static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [](auto* p) { return !p->answered(); }));
    if (empty_kept > 0)
        caption += fmt::format(" Values in this range where the inputs admit no answer ({} of {}) are left out.",
                               empty_kept, kept.size());
    // Values that took too long are counted within the drawn range alone, since those outside
    // leave no gap in the plot.
    const std::size_t slow = static_cast<std::size_t>(
        std::count_if(sweep.too_long.begin(), sweep.too_long.end(), [&](double x) { return x >= xlo && x <= xhi; }));
    if (slow > 0)
        caption += fmt::format(" {} value{} that would take too long to compute here {} left out.", slow,
                               slow == 1 ? "" : "s", slow == 1 ? "is" : "are");
    // A marker is set from y_user, which needs `first`, so the dereference holds.
    if (marker)
        caption += fmt::format(" Marked: your {} = {}{} gives {} = {}.", name, sig(v), unit, series_name(*first),
                               sig(marker->y));
    // Labels are filled in when text_answer_symbol is set, so shading implies that it has a value.
    // The list follows the order in which the answers first appear along x.
    if (shading) {
        std::string list;
        for (std::size_t i = 0; i < distinct.size(); ++i) list += (i ? ", " : "") + distinct[i];
        caption += fmt::format(" Shaded by {}: {}.",
                               lower_first_word(value_label(context.values, *candidate.text_answer_symbol)), list);
    }
    parts.caption = std::move(caption);
    return parts;
}

} // namespace qo::figures
