// Complex answers as points in the complex plane, with the path each one traces while the first
// sweep candidate runs through its window.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/num.hpp"
#include "readers.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fmt/format.h>
#include <ranges>

namespace qo::figures {

namespace {

// Plots each complex answer as a point in the plane and, when a sweep candidate is given, the line
// it follows as that input varies. complex_roots_figure collects the names and the roots at the
// user's inputs, sample reruns the model along the sweep, and the readings become one path per
// name. All points together set the extent of two axes with equal scale. Axes are drawn first,
// then the clipped curves, then markers and labels, so that each label can be tested against the
// texts already placed.
constexpr std::size_t kMaxSteps = 31;
constexpr double kRootLabelSize = 15; // class qop-mt

struct Root {
    std::string symbol;
    std::complex<double> z;
};

// The readings run parallel to the list of names; an empty one means the answer was absent or
// could not be read as a complex number.
struct StepRecord {
    double x = 0;
    std::vector<std::optional<std::complex<double>>> readings; // by complex name
};

std::size_t step_count(const RerunBudget& budget) {
    const std::uint64_t c = affordable_runs(budget);
    const double share = 0.3 * static_cast<double>(c);
    const std::uint64_t t = share >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(share);
    // Up to 9 runs may be used whole, beyond that 30% of the budget. With 5 affordable runs this
    // gives 5, with 20 it gives max(9, 6) = 9, with 55 it gives 16 and with 200 the cap of 31. The
    // lower bound of 2 holds even for an empty budget, where sample's admission check stops the
    // loop.
    const std::uint64_t n = std::max(std::min<std::uint64_t>(c, 9), t);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 2, kMaxSteps));
}

std::vector<StepRecord> sample(RerunBudget& budget, const PlanContext& context, const SweepCandidate& candidate,
                               const std::vector<std::string>& names) {
    const std::vector<double> xs = sweep_points(candidate, step_count(budget));
    std::vector<StepRecord> records;
    for (std::size_t k : refinement_order(xs.size())) {
        // An exhausted budget ends the sweep with what has been gathered, whereas a single run
        // without an answer skips only its own point.
        if (!rerun_admitted(budget)) break;
        auto run = rerun_within_budget(budget, with_candidate_value(context.request_inputs, candidate, xs[k]));
        if (!run) continue;
        const std::vector<AnswerValue> values = answer_values(*budget.model, budget.key, *run);
        StepRecord record{xs[k], {}};
        for (const std::string& name : names) {
            auto v = std::ranges::find(values, name, &AnswerValue::symbol);
            // An entry is pushed for every name, found or not; leaving one out would shift the
            // later readings onto the wrong root.
            record.readings.push_back(v == values.end() ? std::nullopt : read_complex(v->value));
        }
        records.push_back(std::move(record));
    }
    // The points were visited in refinement order, but the paths join consecutive records, so they
    // must be put back in order of x.
    stable_sort_items(records, [](const StepRecord& a, const StepRecord& b) { return a.x < b.x; });
    return records;
}

} // namespace

std::optional<FigureParts> complex_roots_figure(RerunBudget& budget, const PlanContext& context,
                                                const SweepCandidate* candidate) {
    std::vector<std::string> names;
    std::vector<Root> roots;
    // Set by the mere presence of an answer about a radius; its value is not read, and the circle
    // drawn is always the unit circle.
    bool radius = false;
    for (const AnswerValue& v : context.values) {
        if (v.meaning.find("radius") != std::string::npos || v.symbol == "radius") radius = true;
        if (!v.value.is_object() || !v.value.find("re") || !v.value.find("im")) continue;
        // The name is kept before the value is parsed, so a root unreadable at the user's inputs
        // can still have a path. names can therefore be longer than roots, and their indexes need
        // not agree.
        names.push_back(v.symbol);
        if (auto z = read_complex(v.value)) roots.push_back({v.symbol, *z});
    }
    if (names.empty()) return std::nullopt;

    std::vector<StepRecord> records;
    // sample dereferences budget.model, so without a model only the points of the user's inputs
    // are drawn.
    if (candidate != nullptr && budget.model != nullptr) records = sample(budget, context, *candidate, names);

    std::vector<std::vector<PlotPoint>> paths(names.size());
    // Seeded with 0 so that the origin is always within the extent.
    std::vector<double> res{0}, ims{0};
    for (const StepRecord& r : records)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (r.readings[i]) {
                paths[i].push_back({r.readings[i]->real(), r.readings[i]->imag()});
                res.push_back(r.readings[i]->real());
                ims.push_back(r.readings[i]->imag());
            }
    for (const Root& r : roots) {
        res.push_back(r.z.real());
        ims.push_back(r.z.imag());
    }
    if (radius) {
        // The corners (-1, -1) and (1, 1) bound the unit circle, so it fits in the frame even when
        // every root is small.
        res.insert(res.end(), {-1, 1});
        ims.insert(ims.end(), {-1, 1});
    }
    // One scale both ways keeps the circle round and lets its pixel radius be measured along x
    // alone.
    const auto [x, y] = equal_scale_axes(res, ims);

    std::string body;
    PlacedTexts placed;
    draw_axes(body, x, y, "Real part", "Imaginary part", context.answer_summary, &placed);
    // Curves and circle are cut at the frame; the group is closed before the markers and labels,
    // which are not clipped.
    body += clip_group_open(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    if (radius)
        body += fmt::format(R"(<circle class="qop-c4" stroke-dasharray="5 4" cx="{}" cy="{}" r="{}"/>)",
                            px(x.position(0)), px(y.position(0)), px(std::abs(x.position(1) - x.position(0))));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string d = path_data(paths[i], x, y);
        if (!d.empty()) body += fmt::format(R"(<path class="{}" d="{}"/>)", class_of("qop-c", i % 4), d);
    }
    body += "</g>";
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const double rx = x.position(roots[i].z.real()), ry = y.position(roots[i].z.imag());
        std::string text = fmt::format("{} = {}", roots[i].symbol, complex_text(roots[i].z));
        // Baselines step down by 16 per root: 8 above the first, 8 below the second, 24 below the
        // third. Labels of two coinciding roots are 15 high and so keep the gap of 1 that
        // PlacedTexts asks for.
        const double ty = ry - 8 + 16 * static_cast<double>(i);
        body += fmt::format(R"(<circle class="qop-m" cx="{}" cy="{}" r="6"/>)", px(rx), px(ry));
        // The roots in their order: a label that would reach the frame's right line stands left
        // of its root, one that would still reach a line of the frame moves inward, and one that
        // would run into one before it, or into the frame's texts, is left out (the caption lists
        // every root).
        const double width = mono_text_width(text, kRootLabelSize);
        // A text of 12 characters is about 108 wide; at rx = 400 it would end near 517, past
        // 501.5, so it is anchored by its end at 391.
        const bool left = rx + 9 + width > kFrameInside.right;
        const double tx = left ? rx - 9 : rx + 9;
        const TextBox beside = text_box(tx, ty, width, kRootLabelSize, left ? Anchor::end : Anchor::start);
        const TextBox box = moved_inside_frame(beside);
        // place also records the box, so later labels avoid this one. The shift between the two
        // boxes is added to the anchor point, which works for either anchor.
        if (placed.place(box))
            body += fmt::format(R"(<text class="qop-mt" x="{}" y="{}"{}{}>{}</text>)", px(tx + box.left - beside.left),
                                px(ty + box.top - beside.top), left ? R"( text-anchor="end")" : "", kTextHalo,
                                xml_escape(text));
        listed.push_back(std::move(text));
    }

    FigureParts parts;
    parts.title = candidate != nullptr
                      ? fmt::format("The roots in the complex plane as {} varies", candidate_name(*candidate))
                      : "The roots in the complex plane";
    parts.body = std::move(body);
    parts.caption = fmt::format("Your inputs give {}.", fmt::join(listed, ", "));
    // The range quoted is the one the lines actually cover, which a short budget, refused runs or
    // answers without a readable root can leave narrower than the sweep's window.
    auto traced = records | std::views::filter([](const StepRecord& r) {
                      return std::ranges::any_of(r.readings, [](const auto& z) { return z.has_value(); });
                  }) |
                  std::views::transform(&StepRecord::x);
    // minmax needs a non-empty range, hence the test first. If only the runs from 2 to 8 of a
    // window from 0 to 10 gave a root, the caption quotes 2 and 8.
    if (candidate != nullptr && !std::ranges::empty(traced)) {
        auto [lo, hi] = std::ranges::minmax(traced);
        parts.caption +=
            fmt::format(" The lines trace each root as {} runs from {} to {} (the other inputs as entered).",
                        candidate_name(*candidate), format_sig(4, lo), format_sig(4, hi));
    }
    if (radius) parts.caption += " Dashed: the unit circle.";
    return parts;
}

} // namespace qo::figures
