// Figures of one named value per bar (each choice of an input) and of a matrix answer.
#include "answers.hpp"
#include "draw.hpp"
#include "planner.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

// Draws one bar per choice of an input, and shows a matrix answer as a heat grid. choice_bars
// looks for the first suitable input, takes the bar of the user's own choice from the answer
// already at hand and reruns the model for the others. The resulting bars stay in the order of the
// labels, and both the drawing and the caption pair the two lists by position. matrix_grid_figure
// works from the given answer alone and spends no reruns.
std::string draw_choice_bars(const std::vector<std::string>& labels, const std::vector<ChoiceBar>& bars,
                             std::optional<std::size_t> user_choice, std::string_view category_label,
                             std::string_view value_label, std::string_view headline) {
    BarSeries series;
    for (const ChoiceBar& bar : bars) series.values.push_back(bar.value);
    std::vector<std::size_t> highlights;
    if (user_choice) highlights.push_back(*user_choice);
    return draw_bars(labels, {series}, highlights, category_label, value_label, headline);
}

std::vector<std::string> choice_value_texts(const std::vector<std::string>& labels,
                                            const std::vector<ChoiceBar>& bars) {
    std::vector<std::string> out;
    // Stops at the shorter list, so neither is read past its end; a bar without a value still gets
    // its entry, as in "high: no answer".
    for (std::size_t i = 0; i < std::min(labels.size(), bars.size()); ++i)
        out.push_back(fmt::format("{}: {}", labels[i], bars[i].value ? format_sig(4, *bars[i].value) : "no answer"));
    return out;
}

// Only the first series is charted, and the first input that passes every test gives the figure.
// An input can still be rejected after its reruns, so the affordable runs are asked for again at
// each input.
std::optional<FigureParts> choice_bars(RerunBudget& budget, const PlanContext& context) {
    if (context.series.empty()) return std::nullopt;
    const SeriesRef& output = context.series.front();
    for (const RequestInput& input : context.request_inputs) {
        auto info = std::find_if(context.inputs.begin(), context.inputs.end(),
                                 [&](const InputInfo& i) { return i.symbol == input.first; });
        if (info == context.inputs.end() || (info->type != "boolean" && info->type != "choice")) continue;
        const std::vector<std::string>& labels = info->choice_values;
        // One run fewer than there are labels is enough, because the user's own choice is not
        // rerun: 12 labels ask for 11 runs.
        if (labels.size() < 2 || labels.size() > 12 || affordable_runs(budget) < labels.size() - 1) continue;
        // Trimmed and lowered so that an entry such as " High " still matches the label "high".
        const std::string user =
            utext::lower(utext::trim_white(input_value_text(input.second).value_or(std::string())));

        std::vector<ChoiceBar> bars;
        std::optional<std::size_t> user_choice;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // Starts without a value and is pushed whatever happens, so a refused run leaves an
            // empty bar instead of shifting the later ones against their labels.
            ChoiceBar bar{labels[k], std::nullopt};
            if (utext::lower(labels[k]) == user) {
                // The answer for this choice is already in the context, so it costs nothing from
                // the budget.
                bar.value = series_value(context.values, output);
                user_choice = k;
            } else if (auto answer = rerun_within_budget(
                           budget, with_input_text(context.request_inputs, input.first, labels[k]))) {
                bar.value = series_value(answer_values(*budget.model, budget.key, *answer), output);
            }
            bars.push_back(std::move(bar));
        }

        std::vector<double> found;
        for (const ChoiceBar& bar : bars)
            if (bar.value) found.push_back(*bar.value);
        // Bars without an answer do not count here; with fewer than two values there is nothing to
        // compare, and the next input is tried.
        if (found.size() < 2) continue;
        auto [lo, hi] = std::minmax_element(found.begin(), found.end());
        // The spread must exceed a tiny fraction of the larger magnitude, so rounding noise does
        // not pass for an effect. Values 5 and 5 + 1e-12 fail, as the threshold is 5e-12; all
        // zeros fail too, since 0 > 0 is false.
        if (!(*hi - *lo > 1e-12 * std::max(std::fabs(*lo), std::fabs(*hi)))) continue;

        const std::string value_label = series_label(context.values, output);
        const std::string meaning = truncate_text(info->meaning, 50);
        FigureParts parts;
        parts.body =
            draw_choice_bars(labels, bars, user_choice, capitalise_first(meaning), value_label, context.answer_summary);
        // The unit is dropped before the cut to 60, so it takes up none of that room; the axis
        // label above keeps it.
        parts.title = fmt::format("{} for each choice of {}", truncate_text(drop_unit_suffix(value_label), 60),
                                  lower_first_word(meaning));
        std::string list;
        for (const std::string& t : choice_value_texts(labels, bars)) list += (list.empty() ? "" : "; ") + t;
        parts.caption = fmt::format(
            "{} for every choice of {}, every other input as you entered it (highlighted: your choice). {}.",
            capitalise_first(drop_unit_suffix(value_label)), input.first, list);
        return parts;
    }
    return std::nullopt;
}

std::optional<FigureParts> matrix_grid_figure(const PlanContext& context) {
    for (const AnswerValue& value : context.values) {
        // Matches "edge" anywhere in the symbol, so such a value is passed over even when it reads
        // as a matrix.
        if (value.symbol.find("edge") != std::string::npos) continue;
        auto matrix = read_matrix(value.value);
        // A single entry is not worth a grid: 1 x 1 is skipped, 1 x 2 is drawn. The first row's
        // length stands for the column count from here on.
        if (!matrix || matrix->size() * matrix->front().size() < 2) continue;
        std::vector<std::string> rows, columns;
        for (std::size_t i = 1; i <= matrix->size(); ++i) rows.push_back(std::to_string(i));
        for (std::size_t j = 1; j <= matrix->front().size(); ++j) columns.push_back(std::to_string(j));
        FigureParts parts;
        parts.body = draw_heat_grid(*matrix, rows, columns, context.answer_summary);
        // The meaning names the matrix where there is one, else its symbol does.
        parts.title = fmt::format(
            "{} ({} x {})", computed_title(truncate_text(value.meaning.empty() ? value.symbol : value.meaning, 60)),
            matrix->size(), matrix->front().size());
        parts.caption = fmt::format(
            "Each cell is one entry of {} for your inputs (row by row; shade by size and sign).", value.symbol);
        return parts;
    }
    return std::nullopt;
}

} // namespace qo::figures
