// Genotype inputs ("AaBb": one pair of allele letters per gene): the answer for every genotype of
// every gene of the last genotype input, and over the first genes of the first two as a grid.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"
#include "values.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace qo::figures {

namespace {

// Shows how the first plotted series changes when single genes of a genotype input are swapped.
// genotype_figure reads the inputs, requires at least two with the same genes in the same order,
// and passes them to genotype_bars and then genotype_grid. Both build changed inputs with
// genotype_with_gene, rerun the model on them and fill in the user's own value where the genotype
// is unchanged. They work from one shared run budget, and either may decline without stopping the
// other.
constexpr std::size_t kMaxGenes = 8;
// A three by three grid has nine cells; the one with the user's own genotypes takes the value
// already computed, which leaves eight runs.
constexpr std::uint64_t kGridRuns = 8;
constexpr std::size_t kMinGridCells = 4;

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The user's value of the plotted series and how captions name it.
struct Plotted {
    SeriesRef ref;
    // Empty when the answer gives no value for the series; the user's bar or cell then has no
    // value and the caption shows nothing after the equals sign.
    std::optional<double> own;
    std::string label;  // with its unit
    std::string phrase; // without it
};

std::optional<FigureParts> genotype_bars(RerunBudget& budget, const PlanContext& context, const GenotypeInput& g,
                                         const Plotted& plotted) {
    // Each gene has three genotypes and one is the user's, so two runs per gene are needed: AaBb
    // takes 4. The check comes before the first run, so no runs are spent on a chart that cannot
    // be completed.
    if (affordable_runs(budget) < 2 * g.alleles.size()) return std::nullopt;
    std::vector<std::string> labels;
    BarSeries bars;
    std::vector<std::size_t> highlights;
    std::size_t found = 0;
    for (std::size_t gene = 0; gene < g.alleles.size(); ++gene) {
        for (const std::string& t : genotypes_of_gene(g.alleles[gene])) {
            std::optional<double> v;
            if (t == g.alleles[gene]) {
                // Read before the label is pushed, so it is the index of this bar. For AaBb the
                // bars are AA, Aa, aa, BB, Bb, bb, and bars 1 and 4 are highlighted.
                highlights.push_back(labels.size());
                v = plotted.own;
            } else {
                v = rerun_series_value(
                    budget, with_input_text(context.request_inputs, g.name, genotype_with_gene(g.alleles, gene, t)),
                    plotted.ref);
            }
            labels.push_back(t);
            // A run without a value still takes a slot, which keeps values and labels at matching
            // indices.
            bars.values.push_back(v);
            found += v.has_value();
        }
    }
    if (found < 2) return std::nullopt;
    FigureParts parts;
    parts.title = fmt::format("{} for each genotype of each gene of {}",
                              truncate_text(capitalise_first(plotted.phrase), 50), g.name);
    parts.body = draw_bars(labels, {bars}, highlights, fmt::format("Genotype of one gene of {}", g.name), plotted.label,
                           context.answer_summary);
    parts.caption = fmt::format("Each bar: {0} with one gene of {1} changed to the genotype under it, every other gene "
                                "and input as you entered them. Highlighted: your {1} = {2}, which gives {3} = {4}.",
                                lower_first_word(plotted.phrase), g.name, g.text, series_name(plotted.ref),
                                plotted.own ? format_sig(4, *plotted.own) : std::string());
    return parts;
}

std::optional<FigureParts> genotype_grid(RerunBudget& budget, const PlanContext& context, const GenotypeInput& a,
                                         const GenotypeInput& b, const Plotted& plotted) {
    if (affordable_runs(budget) < kGridRuns) return std::nullopt;
    const std::array<std::string, 3> rows = genotypes_of_gene(a.alleles.front());
    const std::array<std::string, 3> columns = genotypes_of_gene(b.alleles.front());
    // Cells start as NaN, which draw_heat_grid draws as an unlabelled square, so a run without a
    // value needs no further handling.
    std::vector<std::vector<double>> cells(3, std::vector<double>(3, std::numeric_limits<double>::quiet_NaN()));
    std::size_t finite = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            std::optional<double> v;
            // genotypes_of_gene keeps the spelling the user entered, so exactly one of the nine
            // cells matches here.
            if (rows[i] == a.alleles.front() && columns[j] == b.alleles.front()) {
                v = plotted.own;
            } else {
                // The second replacement is applied to the result of the first, so both inputs are
                // changed in the same run while their later genes stay as entered.
                RequestInputs inputs =
                    with_input_text(context.request_inputs, a.name, genotype_with_gene(a.alleles, 0, rows[i]));
                v = rerun_series_value(
                    budget, with_input_text(inputs, b.name, genotype_with_gene(b.alleles, 0, columns[j])), plotted.ref);
            }
            if (!v) continue;
            cells[i][j] = *v;
            // An infinite value is stored but not counted, since it cannot be coloured; fewer than
            // four finite cells give no grid.
            finite += std::isfinite(*v);
        }
    }
    if (finite < kMinGridCells) return std::nullopt;
    std::vector<std::string> row_labels, column_labels;
    for (const std::string& t : rows) row_labels.push_back(fmt::format("{} {}", a.name, t));
    for (const std::string& t : columns) column_labels.push_back(fmt::format("{} {}", b.name, t));
    FigureParts parts;
    parts.title = fmt::format("{} for every genotype of the first gene of {} and {}",
                              truncate_text(capitalise_first(plotted.phrase), 40), a.name, b.name);
    parts.body = draw_heat_grid(cells, row_labels, column_labels, context.answer_summary);
    parts.caption =
        fmt::format("Each cell: {0} with the first gene of {1} (row) and of {2} (column) as labelled, "
                    "every other gene and input as you entered them (your {1} = {3}, {2} = {4}; {5} = {6}).",
                    lower_first_word(plotted.phrase), a.name, b.name, a.text, b.text, series_name(plotted.ref),
                    plotted.own ? format_sig(4, *plotted.own) : std::string());
    return parts;
}

} // namespace

// Keeps the text inputs that read as genotypes, in request order; genotype_figure depends on that
// order for its first, second and last input. Inputs that do not fit are skipped silently.
std::vector<GenotypeInput> genotype_inputs(const RequestInputs& inputs, const std::vector<InputInfo>& infos) {
    std::vector<GenotypeInput> out;
    for (const RequestInput& input : inputs) {
        auto info = std::ranges::find(infos, input.first, &InputInfo::symbol);
        if (info == infos.end()) continue;
        auto text = input_value_text(input.second);
        if (!text || info->type != "text") continue;
        // Only ASCII letters pass, so bytes and characters are one here.
        std::string_view trimmed = utext::trim_white(*text);
        // Two letters per gene and at most eight genes: an even length from 2 to 16.
        if (trimmed.size() < 2 || trimmed.size() > 2 * kMaxGenes || trimmed.size() % 2 != 0) continue;
        if (!std::ranges::all_of(trimmed, ascii_letter)) continue;
        GenotypeInput g{input.first, std::string(trimmed), {}};
        for (std::size_t i = 0; i < trimmed.size(); i += 2) {
            // A pair of different letters ends the loop early, and the length test after it then
            // drops the input: AaBc yields one pair, and 2 is not 4.
            if (lower(trimmed[i]) != lower(trimmed[i + 1])) break;
            g.alleles.emplace_back(trimmed.substr(i, 2));
        }
        if (g.alleles.size() * 2 == trimmed.size()) out.push_back(std::move(g));
    }
    return out;
}

// The lower-case letter of each gene in order, so AaBB gives ab. Pairs must not be empty.
std::string gene_letters(const std::vector<std::string>& alleles) {
    std::string out;
    for (const std::string& pair : alleles) out += lower(pair[0]);
    return out;
}

// Returns the upper-case pair, the mixed pair and the lower-case pair of a two-letter gene. A
// mixed pair keeps its entered order, so aA gives AA, aA, aa; rewriting it as Aa would leave the
// user's genotype unmatched in the charts and cost an extra run.
std::array<std::string, 3> genotypes_of_gene(std::string_view pair) {
    const char u = upper(pair[0]), l = lower(pair[0]);
    std::string hetero = pair[0] == pair[1] ? std::string{u, l} : std::string(pair);
    return {std::string{u, u}, std::move(hetero), std::string{l, l}};
}

// Joins the genes back into one text with one of them exchanged: Aa, Bb with gene 1 replaced by bb
// gives Aabb.
std::string genotype_with_gene(const std::vector<std::string>& alleles, std::size_t gene,
                               std::string_view replacement) {
    std::string out;
    for (std::size_t i = 0; i < alleles.size(); ++i) out += i == gene ? std::string(replacement) : alleles[i];
    return out;
}

std::vector<std::optional<FigureParts>> genotype_figure(RerunBudget& budget, const PlanContext& context) {
    if (context.series.empty() || budget.model == nullptr) return {};
    const std::vector<GenotypeInput> inputs = genotype_inputs(context.request_inputs, context.inputs);
    if (inputs.size() < 2) return {};
    const std::string genes = gene_letters(inputs.front().alleles);
    // The same letters in another order also fail, because gene positions must mean the same gene
    // in every input.
    for (const GenotypeInput& g : inputs)
        if (gene_letters(g.alleles) != genes) return {};

    Plotted plotted{context.series.front(), series_value(context.values, context.series.front()), {}, {}};
    plotted.label = series_label(context.values, plotted.ref);
    plotted.phrase = drop_unit_suffix(plotted.label);
    std::vector<std::optional<FigureParts>> out;
    // The bars come first and so have first call on the runs; the grid checks what is left. A
    // declined figure is left out of the list instead of being added as an empty entry.
    if (auto bars = genotype_bars(budget, context, inputs.back(), plotted)) out.push_back(std::move(bars));
    if (auto grid = genotype_grid(budget, context, inputs[0], inputs[1], plotted)) out.push_back(std::move(grid));
    return out;
}

} // namespace qo::figures
