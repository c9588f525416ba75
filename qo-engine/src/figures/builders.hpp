#pragma once
// The builders the chain tries that are not part of the public face of the figures.
#include "qo/figures/budget.hpp"
#include "qo/figures/plan.hpp"
#include "qo/figures/svg.hpp"
#include "qo/figures/sweep.hpp"

#include <optional>
#include <vector>

namespace qo::figures {

std::optional<FigureParts> truth_table_figure(RerunBudget& budget, const PlanContext& context);
std::vector<std::optional<FigureParts>> genotype_figure(RerunBudget& budget, const PlanContext& context);
std::optional<FigureParts> network_figure(const PlanContext& context);
std::optional<FigureParts> plane_figure(const PlanContext& context);
std::optional<FigureParts> complex_roots_figure(RerunBudget& budget, const PlanContext& context,
                                                const SweepCandidate* first_candidate);
std::optional<FigureParts> entries_figure(const PlanContext& context);
std::optional<FigureParts> letter_shift_figure(const PlanContext& context);
std::optional<FigureParts> two_input_heatmap(RerunBudget& budget, const PlanContext& context,
                                             const SweepCandidate& first, const SweepCandidate& second);
// The prefix lengths of an n-character text a figure with k points takes: 1 and n always, the
// rest evenly between.
std::vector<std::size_t> prefix_lengths(std::size_t n, std::size_t k);
std::optional<FigureParts> prefix_figure(RerunBudget& budget, const PlanContext& context, const SeriesRef& output);

} // namespace qo::figures
