#pragma once
// The figure planner: from one solved request, up to four figures. The set-up obtains the answer
// (the thread's cached one, or one run) and derives the context every builder reads; the sweep
// candidates are probed and ordered, the first one swept; the bars per choice follow, then the
// remaining builders in their fixed order.
#include "budget.hpp"
#include "qo/figures/plan.hpp"
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"
#include "svg.hpp"
#include "sweep.hpp"
#include "values.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::figures {

// One declared input of the capability (or symbol of the relation), as the builders see it.
struct InputInfo {
    std::optional<double> min;
    std::optional<double> max;
    std::optional<InputSpec> spec; // absent for a relation symbol
    std::string symbol;
    std::string meaning;
    std::string type; // "number" when none is declared
    std::string unit; // SI unit of the kind; empty for a plain number
    std::vector<std::string> choice_values;
};

// What the planner knows of the answer and the request, fixed once the set-up is done.
struct PlanContext {
    std::string answered_quantity;
    std::vector<AnswerValue> values; // never empty
    std::vector<SeriesRef> series;   // 0 to 4; the first is the plotted value
    std::string answer_summary;      // at most 64 characters
    std::vector<InputInfo> inputs;
    std::optional<std::string> text_answer;
    RequestInputs request_inputs;
};

// The context of a solved answer; none when the answer has no values.
std::optional<PlanContext> plan_context(const Model& model, std::string_view key, const Outcome& answer,
                                        RequestInputs request_inputs);

// " Your inputs: P = 1000, i = 0.05." for the first eight inputs; empty without inputs.
std::string inputs_caption(const RequestInputs& inputs);

// A solved answer handed to the planner, with the steps its solve took.
struct KnownAnswer {
    Outcome answer;
    std::uint64_t steps = 0;
};

struct PlanRequest {
    std::string key;
    RequestInputs inputs; // at most 64
    std::optional<std::string> target;
    std::optional<std::uint64_t> budget;
    std::optional<double> ms; // only a finite value above 0 counts
    std::optional<KnownAnswer> cached;
};

// At most four figures, possibly none.
std::vector<Figure> plan_figures(const Model& model, PlanRequest request, Clock clock = std::chrono::steady_clock::now);

// The answer swept over one candidate as a line chart; none when too few values answer or the
// answer does not change.
std::optional<FigureParts> sweep_plot(RerunBudget& budget, const PlanContext& context, const SweepCandidate& candidate,
                                      std::size_t steps);

// The inputs the answer reacts to, probed within the budget, strongest first; at most 10.
std::vector<SweepCandidate> sweep_candidates(RerunBudget& budget, const PlanContext& context);

// The plotted value for every value of the first boolean or choice input that changes it.
std::optional<FigureParts> choice_bars(RerunBudget& budget, const PlanContext& context);
struct ChoiceBar {
    std::string label;
    std::optional<double> value; // none: that choice has no answer
};
std::string draw_choice_bars(const std::vector<std::string>& labels, const std::vector<ChoiceBar>& bars,
                             std::optional<std::size_t> user_choice, std::string_view category_label,
                             std::string_view value_label, std::string_view headline);
// "net: 12.5", "gross: no answer".
std::vector<std::string> choice_value_texts(const std::vector<std::string>& labels, const std::vector<ChoiceBar>& bars);

// The first matrix answer of two entries or more as a shaded grid.
std::optional<FigureParts> matrix_grid_figure(const PlanContext& context);

// The compact text of [key, inputs, target] of a request, null for an absent member.
std::string figure_cache_key(const json::Value& request);

// The last answer solved on this thread, kept so that the figures of the same request need not
// solve it again.
struct AnswerCache {
    Outcome answer; // SOLVED
    std::string key;
    std::uint64_t steps = 0;
};
// This thread's cache; null when empty.
const AnswerCache* cached_answer();

} // namespace qo::figures
