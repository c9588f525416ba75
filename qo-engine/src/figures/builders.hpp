#pragma once
// The builders the chain tries that are not part of the public face of the figures.
#include "budget.hpp"
#include "planner.hpp"
#include "svg.hpp"
#include "sweep.hpp"
#include "values.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::figures {

// The followed value in a re-run on these inputs; none when the budget refuses the run or it is
// not solved.
inline std::optional<double> rerun_series_value(RerunBudget& budget, const RequestInputs& inputs,
                                                const SeriesRef& ref) {
    auto run = rerun_within_budget(budget, inputs);
    if (!run) return std::nullopt;
    return series_value(answer_values(*budget.model, budget.key, *run), ref);
}

std::optional<FigureParts> truth_table_figure(RerunBudget& budget, const PlanContext& context);

struct TruthCell {
    bool present = false;
    double value = 0;
};
// One value series of a truth table, a cell per assignment; missing cells have no value.
struct TruthColumn {
    std::string name;
    std::vector<TruthCell> cells;
};
// Assignment r gives variable i the bit n - 1 - i of r; `ringed` is marked when `ring` is set.
std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             bool ring, std::uint64_t ringed, std::string_view note);
// The first half of the variables (rounded down) along the rows, the rest across, in Gray-code order.
std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<TruthCell>& cells, bool ring,
                              std::uint64_t ringed, std::string_view note);
// The k low bits of v, the highest first.
std::string gray_bits(std::uint64_t v, std::size_t k);
std::vector<std::optional<FigureParts>> genotype_figure(RerunBudget& budget, const PlanContext& context);

// A text input written as genotypes: one pair of allele letters per gene ("AaBb").
struct GenotypeInput {
    std::string name;
    std::string text;                 // trimmed
    std::vector<std::string> alleles; // 1 to 8 pairs, as written
};
std::vector<GenotypeInput> genotype_inputs(const RequestInputs& inputs, const std::vector<InputInfo>& infos);
// "ab" for "AaBb".
std::string gene_letters(const std::vector<std::string>& alleles);
// The capital homozygote, the heterozygote (as the user wrote it when they did), the small one.
std::array<std::string, 3> genotypes_of_gene(std::string_view pair);
std::string genotype_with_gene(const std::vector<std::string>& alleles, std::size_t gene, std::string_view replacement);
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
