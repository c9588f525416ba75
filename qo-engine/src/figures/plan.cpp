/*
 * Turns one answered request into a list of figures. The answer comes from the cache or from a
 * first run, is condensed into a PlanContext, and is then offered to the figure builders in a
 * fixed order. Reruns draw on one RerunBudget passed by reference, so runs spent by an early
 * builder are gone for those after it. Finished figures gather in one vector, and its length
 * decides how far the chain goes on.
 */
#include "planner.hpp"

#include "answers.hpp"
#include "builders.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

const RelationSpec* find_relation(const Model& model, std::string_view key) {
    for (const RelationSpec& r : model.relations)
        if (r.key == key) return &r;
    return nullptr;
}

// choose_series dereferences finite_number without a test of its own, which holds because it takes
// only values that passed here.
bool is_numeric(const AnswerValue& v) { return finite_number(v.value).has_value(); }

// The plotted value and at most two more of its unit: more lines than that crowd one chart.
constexpr std::size_t kMaxSameUnitSeries = 3;
// Values further apart in size than this would flatten each other on a shared axis.
constexpr double kMaxMagnitudeRatio = 30.0;
// A list answer is plotted item by item only when it is a short list of a few numbers.
constexpr std::size_t kMaxListItems = 400;
// Decides whether a list is plotted at all, while kMaxSeries decides how many of its numbers are
// followed: five numbers give four series, seven give none.
constexpr std::size_t kMaxListNumbers = 6;
// The planner follows at most four series (PlanContext::series).
constexpr std::size_t kMaxSeries = 4;

// The summary is one line of at most 64 characters; its parts are joined by kSummaryJoin.
constexpr std::size_t kSummaryChars = 64;
constexpr std::string_view kSummaryJoin = ";  ";
// A summary this short takes a second value, if both together stay short enough to read at a glance.
constexpr std::size_t kShortSummaryChars = 34;
// Counts the two parts without their join: 30 and 25 characters just pass and make a line of 58.
constexpr std::size_t kSummaryWithSecondChars = 55;

// Picks the quantities to plot. List items are tried only when no answer is numeric, so the
// references in one result either all lack an index or all carry one. The result is empty when
// neither kind is found.
std::vector<SeriesRef> choose_series(const std::vector<AnswerValue>& values, std::string_view answered) {
    std::vector<const AnswerValue*> numeric;
    for (const AnswerValue& v : values)
        if (is_numeric(v)) numeric.push_back(&v);
    if (!numeric.empty()) {
        const AnswerValue* main = numeric.front();
        for (const AnswerValue* v : numeric)
            if (v->symbol == answered) {
                main = v;
                break;
            }
        std::vector<SeriesRef> series{{main->symbol, std::nullopt}};
        if (main->unit.empty() || main->unit == "1") return series;
        const double m = std::fabs(*finite_number(main->value));
        for (const AnswerValue* v : numeric) {
            if (series.size() >= kMaxSameUnitSeries) break;
            if (v->symbol == main->symbol || v->unit != main->unit) continue;
            const double a = std::fabs(*finite_number(v->value));
            // Keeps zeros away from the divisions below, so a main value of zero stays alone.
            if (!(m > 0 && a > 0)) continue;
            // The larger quotient makes the test work in both directions: beside a main value of
            // 10, both 300 and 0.5 stay (ratios 30 and 20), while 0.2 drops out at 50.
            if (std::max(m / a, a / m) > kMaxMagnitudeRatio) continue;
            series.push_back({v->symbol, std::nullopt});
        }
        return series;
    }
    std::vector<const AnswerValue*> ordered;
    for (const AnswerValue& v : values)
        if (v.symbol == answered) ordered.push_back(&v);
    for (const AnswerValue& v : values)
        if (v.symbol != answered) ordered.push_back(&v);
    for (const AnswerValue* v : ordered) {
        if (!v->value.is_array()) continue;
        const json::Array& list = v->value.as_array();
        if (list.empty() || list.size() > kMaxListItems) continue;
        auto numbers = list_numbers(list);
        if (!numbers || numbers->empty() || numbers->size() > kMaxListNumbers) continue;
        std::vector<SeriesRef> series;
        for (std::size_t i = 0; i < std::min(numbers->size(), kMaxSeries); ++i) series.push_back({v->symbol, i});
        return series;
    }
    return {};
}

// Describes one shown value and adds at most one more. The values must not be empty, since the
// last resort is values.front(); plan_context returns before this call when they are.
std::string summarise(const std::vector<AnswerValue>& values, std::string_view answered,
                      const std::vector<SeriesRef>& series) {
    const AnswerValue* shown = nullptr;
    for (const AnswerValue& v : values)
        if (v.symbol == answered && describe_value(v)) {
            shown = &v;
            break;
        }
    if (!shown && !series.empty() && !series.front().index)
        for (const AnswerValue& v : values)
            if (v.symbol == series.front().symbol) {
                shown = &v;
                break;
            }
    if (!shown) shown = &values.front();
    std::string summary = describe_value(*shown).value_or(std::string());
    // A shown value that is not a number is joined with the first other numeric answer however
    // long it is already. The limits for short summaries apply only when this branch finds no
    // partner.
    if (!is_numeric(*shown)) {
        for (const AnswerValue& v : values) {
            if (v.symbol == shown->symbol || !is_numeric(v)) continue;
            // The number goes first when the two with their join reach the line's length, so that a
            // cut falls in the other part.
            std::string d = describe_value(v).value_or(std::string());
            // The threshold is 64 less the three characters of the join, so 61: parts of 40 and 21
            // characters put the number first, 40 and 20 keep their order.
            const bool too_long =
                utext::count_chars(summary) + utext::count_chars(d) >= kSummaryChars - kSummaryJoin.size();
            summary = too_long ? fmt::format("{}{}{}", d, kSummaryJoin, summary)
                               : fmt::format("{}{}{}", summary, kSummaryJoin, d);
            return truncate_text(summary, kSummaryChars);
        }
    }
    // One candidate at most gets a chance: the first other value with a description ends the loop,
    // even when it proves too long to add.
    for (const AnswerValue& v : values) {
        if (utext::count_chars(summary) > kShortSummaryChars) break;
        if (v.symbol == shown->symbol) continue;
        auto d = describe_value(v);
        if (!d) continue;
        if (utext::count_chars(summary) + utext::count_chars(*d) <= kSummaryWithSecondChars)
            summary = fmt::format("{}{}{}", summary, kSummaryJoin, *d);
        break;
    }
    return truncate_text(summary, kSummaryChars);
}

// A procedure is looked up before a relation, and a key that matches neither gives an empty list.
// Only procedure inputs receive a spec, without which the plane figure cannot coerce a value.
std::vector<InputInfo> describe_inputs(const Model& model, std::string_view key) {
    std::vector<InputInfo> out;
    if (const ProcedureSpec* p = find_procedure(model, key)) {
        for (const InputSpec& s : p->inputs) {
            InputInfo info;
            if (s.min) info.min = s.min->value;
            if (s.max) info.max = s.max->value;
            info.spec = s;
            info.symbol = s.symbol;
            info.meaning = s.meaning;
            info.type = s.type.empty() ? "number" : s.type;
            if (s.kind != "number") info.unit = kind_unit(model, s.kind);
            info.choice_values = info.type == "boolean" ? std::vector<std::string>{"true", "false"} : s.choices;
            out.push_back(std::move(info));
        }
        return out;
    }
    if (const RelationSpec* r = find_relation(model, key)) {
        for (const RelationSymbol& s : r->symbols) {
            InputInfo info;
            if (s.sign == "nonnegative" || s.sign == "positive") info.min = 0.0;
            info.symbol = s.name;
            info.meaning = s.desc;
            info.type = "number";
            info.unit = kind_unit(model, s.kind);
            out.push_back(std::move(info));
        }
    }
    return out;
}

std::string slug_base_of(std::string_view key) {
    std::string s(key);
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// Later sweeps take more points than the first: the budget left is what they are for.
std::size_t later_sweep_steps(const RerunBudget& budget) {
    // Up to nine affordable runs are all used; above that the share is six tenths, but not under
    // nine: 5 gives 5, 12 gives 9 and 20 gives 12.
    const std::uint64_t c = affordable_runs(budget);
    return static_cast<std::size_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(c, 9), c * 6 / 10));
}

void builder_chain(RerunBudget& budget, const PlanContext& context, const std::vector<SweepCandidate>& candidates,
                   bool first_sweep_drawn, std::string_view caption, std::string_view slug,
                   std::vector<Figure>& figures) {
    auto finish = [&](std::optional<FigureParts> parts) { finish_svg(caption, slug, figures, std::move(parts)); };

    finish(truth_table_figure(budget, context));
    for (auto& parts : genotype_figure(budget, context)) {
        // The first empty entry ends the row, and entries after it are not looked at.
        if (!parts) break;
        finish(std::move(parts));
    }

    const SweepCandidate* first = candidates.empty() ? nullptr : &candidates.front();
    // All seven builders run while this array is filled, before any result is handed on. The one
    // that takes the budget can therefore spend runs on a figure that is not used.
    std::optional<FigureParts> group[] = {
        network_figure(context),
        plane_figure(context),
        complex_roots_figure(budget, context, first),
        entries_figure(context),
        matrix_grid_figure(context),
        component_bars(context.values, context.answer_summary, 2),
        letter_shift_figure(context),
    };
    int handed = 0;
    for (auto& parts : group) {
        // Earlier entries win: if the plane, the matrix grid and the bars all have parts, the bars
        // are left out.
        if (!parts || handed == 2) continue;
        ++handed;
        finish(std::move(parts));
    }

    if (candidates.size() >= 2) {
        const SweepCandidate& a = candidates[0];
        const SweepCandidate& b = candidates[1];
        if (a.kind == CandidateKind::whole_input && b.kind == CandidateKind::whole_input && !a.text && !b.text &&
            a.text_answer_symbol)
            finish(two_input_heatmap(budget, context, a, b));
    }

    if (candidates.size() > (first_sweep_drawn ? 1u : 0u)) {
        if (figures.size() >= 4) return;
        // If the first sweep gave no figure, candidates[0] gets another try with a point count
        // from the present budget; otherwise the turn passes to candidates[1]. The fallback is the
        // next one in line, or null.
        const SweepCandidate& primary = first_sweep_drawn ? candidates[1] : candidates[0];
        const std::size_t fallback_at = first_sweep_drawn ? 2 : 1;
        const SweepCandidate* fallback = fallback_at < candidates.size() ? &candidates[fallback_at] : nullptr;
        if (figures.size() == 3) return;
        std::size_t n = later_sweep_steps(budget);
        if (n >= 5) {
            auto parts = sweep_plot(budget, context, primary, std::min<std::size_t>(n, 29));
            const bool drawn = parts.has_value();
            finish(std::move(parts));
            if (!drawn && fallback) {
                if (figures.size() > 2) return;
                // The sweep that failed may have used up runs, so the point count is worked out
                // afresh.
                n = later_sweep_steps(budget);
                if (n >= 5) finish(sweep_plot(budget, context, *fallback, std::min<std::size_t>(n, 29)));
            }
        }
    }
    // From here on the builders only fill up a short list; the test is repeated because
    // prefix_figure may supply the second figure.
    if (figures.size() >= 2) return;
    if (!context.series.empty()) finish(prefix_figure(budget, context, context.series.front()));
    if (figures.size() >= 2) return;
    finish(answers_side_by_side(context.values, context.answer_summary, 2));
    if (!figures.empty()) return;
    // The last two calls pass 1 where the earlier ones passed 2, and are reached only while there
    // is no figure at all.
    finish(component_bars(context.values, context.answer_summary, 1));
    if (!figures.empty()) return;
    finish(answers_side_by_side(context.values, context.answer_summary, 1));
}

} // namespace

// The order matters: the series need the values and the answered quantity, and the summary needs
// all three. Without values there is no context, and plan_figures then returns no figures.
std::optional<PlanContext> plan_context(const Model& model, std::string_view key, const Outcome& answer,
                                        RequestInputs request_inputs) {
    PlanContext c;
    c.values = answer_values(model, key, answer);
    if (c.values.empty()) return std::nullopt;
    if (const ProcedureSpec* p = find_procedure(model, key))
        c.answered_quantity = p->primary;
    else
        c.answered_quantity = answer.target.value_or(std::string());
    c.series = choose_series(c.values, c.answered_quantity);
    for (const AnswerValue& v : c.values) {
        // Passes over names that end in "_exact" or hold "form" at any position, such as
        // "closed_form"; the first remaining value with a short text is taken.
        if (v.symbol.ends_with("_exact") || v.symbol.find("form") != std::string::npos) continue;
        if (short_text(v.value)) {
            c.text_answer = v.symbol;
            break;
        }
    }
    c.answer_summary = summarise(c.values, c.answered_quantity, c.series);
    c.inputs = describe_inputs(model, key);
    c.request_inputs = std::move(request_inputs);
    return c;
}

std::string inputs_caption(const RequestInputs& inputs) {
    if (inputs.empty()) return {};
    std::string list;
    for (std::size_t i = 0; i < std::min<std::size_t>(inputs.size(), 8); ++i) {
        if (i) list += ", ";
        std::string text = input_value_text(inputs[i].second).value_or("(list)");
        list += fmt::format("{} = {}", inputs[i].first, truncate_text(text, 28));
    }
    return fmt::format(" Your inputs: {}.", list);
}

std::vector<Figure> plan_figures(const Model& model, PlanRequest request, Clock clock) {
    RerunBudget budget =
        start_rerun_budget(model, request.key, request.target, request.budget, request.ms, std::move(clock));
    Outcome answer;
    // Only a solved cached answer replaces the first run. The budget is then marked as if that run
    // had taken place, with its step count raised to at least kMinFirstRunSteps.
    if (request.cached && request.cached->answer.outcome == kSolved) {
        answer = std::move(request.cached->answer);
        budget.first_run_done = true;
        budget.first_run_steps = std::max(request.cached->steps, kMinFirstRunSteps);
    } else {
        request.cached.reset();
        auto run = rerun_within_budget(budget, request.inputs);
        if (!run) return {};
        answer = std::move(*run);
    }
    // Has to come before plan_context, which takes request.inputs by move.
    const std::string caption = inputs_caption(request.inputs);
    auto context = plan_context(model, request.key, answer, std::move(request.inputs));
    if (!context) return {};
    const std::string slug = slug_base_of(request.key);
    std::vector<Figure> figures;

    std::vector<SweepCandidate> candidates = sweep_candidates(budget, *context);
    bool first_sweep_drawn = false;
    // Clearing the list turns off the later sweeps, the heatmap and the candidate passed to
    // complex_roots_figure in one step; the other builders still get their turn.
    if (!rerun_admitted(budget)) {
        candidates.clear();
    } else if (!candidates.empty()) {
        // Four tenths of the affordable runs, but nine where there are that many, and at most 41:
        // 6 gives 6, 20 gives 9, 50 gives 20 and 200 gives 41.
        const std::uint64_t c = affordable_runs(budget);
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(c, 9), c * 4 / 10), 41));
        auto parts = sweep_plot(budget, *context, candidates.front(), n);
        first_sweep_drawn = parts.has_value();
        finish_svg(caption, slug, figures, std::move(parts));
    }
    finish_svg(caption, slug, figures, choice_bars(budget, *context));
    builder_chain(budget, *context, candidates, first_sweep_drawn, caption, slug, figures);
    return figures;
}

} // namespace qo::figures
