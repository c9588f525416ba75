/*
 * Checks the two figures that show how an answer depends on genotypes typed as text: bars for each
 * gene of the last input, and a grid over the first gene of the first two inputs. A request is
 * solved on the fake model, then genotype_figure swaps genes in the inputs and reruns the model
 * within the budget. The fake score gives each input its own decimal digit, so a number in a
 * figure tells which genotypes produced it. Dispatcher calls are counted per thread, which lets a
 * test compare the runs spent with the runs expected.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::occurrences;

thread_local int t_runs = 0;

int capitals(const std::string& s) {
    int n = 0;
    for (char c : s) n += c >= 'A' && c <= 'Z';
    return n;
}

// t_gene2 (p1, p2) and t_gene3 (p1, p2, p3): score = capitals of p1 + 10 × those of p2 + 100 ×
// those of p3, and v = [capitals of p1, score].
qo::Model fake_model() {
    qo::Model m;
    m.procedures.push_back(qo_test::text_procedure("t_gene2", {"p1", "p2"}, {{"score", "Offspring score"}, {"v", ""}}));
    m.procedures.push_back(
        qo_test::text_procedure("t_gene3", {"p1", "p2", "p3"}, {{"score", "Offspring score"}, {"v", ""}}));
    m.native_dispatcher = [](std::string_view,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        ++t_runs;
        (void)qo::count_step();
        // The weight grows also for an input that is absent, so each input keeps its decimal
        // place. AaBb with Aabb gives 2 + 10 × 1 = 12; the digits stay apart while no input has
        // more than nine capitals.
        int score = 0, weight = 1;
        for (const char* name : {"p1", "p2", "p3"}) {
            if (auto p = args.find(name); p != args.end()) score += weight * capitals(std::get<std::string>(p->second));
            weight *= 10;
        }
        qo::NativeOutput out;
        const double first = capitals(std::get<std::string>(args.at("p1")));
        // v repeats the score as its second entry, so that a series on one component can be
        // checked with the same numbers.
        out.entries = {{"score", json::Value::from_double(score)},
                       {"v", json::Array{json::Value::from_double(first), json::Value::from_double(score)}}};
        return out;
    };
    return m;
}

const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

using qo_test::Planned;

// The solved request's context, and a budget that affords `runs` more runs.
Planned planned(const char* key, std::vector<std::string> parents, std::uint64_t runs = 400) {
    qo::RequestInputs inputs;
    for (std::size_t i = 0; i < parents.size(); ++i)
        inputs.emplace_back(fmt::format("p{}", i + 1), qo::InputValue::text(parents[i]));
    return qo_test::planned_request(model(), key, inputs, runs);
}

// Spends runs from p.budget, so a second call on the same p would work with what is left. A figure
// that failed is reported and skipped, so the others can still be examined.
std::vector<FigureParts> figures_of(Planned& p) {
    std::vector<FigureParts> out;
    for (auto& parts : genotype_figure(p.budget, p.context)) {
        EXPECT_TRUE(parts.has_value());
        if (parts) out.push_back(std::move(*parts));
    }
    return out;
}

// Bar classes in drawing order: qop-b marks the genotype the user entered, qop-b4 the changed
// ones. The closing quote in the pattern keeps out other classes that begin with qop-b.
std::vector<std::string> bar_classes(const std::string& body) {
    std::vector<std::string> out;
    const std::regex bar(R"re(<rect class="(qop-b4?)")re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), bar); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(FiguresGenotype, BarsForTheLastInputAndAGridOverTheFirstGenes) {
    Planned p = planned("t_gene2", {"AaBb", "Aabb"});
    // The request has already been solved by now; the reset leaves just the runs made for the
    // figures.
    t_runs = 0;
    auto figures = figures_of(p);
    ASSERT_EQ(figures.size(), 2u);
    // Bars: two genes with three genotypes each, less the user's own for each gene, 6 - 2 = 4.
    // Grid: 3 × 3 cells less the user's own, 8. The user's own value needs no rerun.
    EXPECT_EQ(t_runs, 4 + 8);

    const FigureParts& bars = figures[0];
    EXPECT_EQ(bars.title, "Offspring score for each genotype of each gene of p2");
    EXPECT_EQ(bars.caption, "Each bar: offspring score with one gene of p2 changed to the genotype under it, every "
                            "other gene and input as you entered them. Highlighted: your p2 = Aabb, which gives score "
                            "= 12.");
    for (const char* label : {">AA<", ">Aa<", ">aa<", ">BB<", ">Bb<", ">bb<"})
        EXPECT_EQ(occurrences(bars.body, label), 1u) << label;
    EXPECT_EQ(bar_classes(bars.body),
              (std::vector<std::string>{"qop-b4", "qop-b", "qop-b4", "qop-b4", "qop-b4", "qop-b"}));
    // AAbb, Aabb (yours), aabb, AaBB, AaBb, Aabb (yours).
    const std::regex value(R"re(<text class="qop-bt" x="[0-9.]+" y="[0-9.]+" text-anchor="middle">([0-9]+)</text>)re");
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(bars.body.begin(), bars.body.end(), value); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    // p1 stays AaBb and adds 2, so AAbb with two capitals gives 22 and AaBB with three gives 32.
    // The user's own 12 appears once under each gene.
    EXPECT_EQ(values, (std::vector<std::string>{"22", "12", "2", "32", "22", "12"}));

    const FigureParts& grid = figures[1];
    EXPECT_EQ(grid.title, "Offspring score for every genotype of the first gene of p1 and p2");
    EXPECT_EQ(grid.caption, "Each cell: offspring score with the first gene of p1 (row) and of p2 (column) as "
                            "labelled, every other gene and input as you entered them (your p1 = AaBb, p2 = Aabb; "
                            "score = 12).");
    for (const char* label : {">p1 AA<", ">p1 aa<", ">p2 Aa<"}) EXPECT_EQ(occurrences(grid.body, label), 1u) << label;
    // Rows AABb, AaBb, aaBb (3, 2, 1 capitals), columns AAbb, Aabb, aabb (20, 10, 0).
    for (const char* cell : {">23<", ">12<", ">1<"}) EXPECT_EQ(occurrences(grid.body, cell), 1u) << cell;
    EXPECT_EQ(qo_test::xml_fault("<svg>" + bars.body + grid.body + "</svg>"), "");
}

// Outer spaces are trimmed but inner ones are refused, each pair must be one letter in either
// case, and eight genes are accepted where nine are not. aA keeps the order in which it was typed.
TEST(FiguresGenotype, WhichTextsAreGenotypes) {
    const struct {
        std::string text;
        std::optional<std::vector<std::string>> alleles;
    } cases[] = {
        {" AaBb ", std::vector<std::string>{"Aa", "Bb"}},
        {"aA", std::vector<std::string>{"aA"}},
        {"AaBbCcDdEeFfGgHh", std::vector<std::string>{"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh"}},
        {"Aa Bb", std::nullopt},
        {"AaB", std::nullopt},
        {"Ab", std::nullopt},
        {"AaBbCcDdEeFfGgHhIi", std::nullopt},
        {"Aé", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InputInfo info;
        info.symbol = "g";
        info.type = "text";
        auto found = genotype_inputs({{"g", qo::InputValue::text(c.text)}}, {info});
        ASSERT_EQ(found.size(), c.alleles ? 1u : 0u);
        if (!found.empty()) {
            EXPECT_EQ(found[0].alleles, *c.alleles);
        }
    }
    InputInfo number;
    number.symbol = "g";
    number.type = "number";
    // The text alone would pass as a genotype; the input's type number is what excludes it.
    EXPECT_TRUE(genotype_inputs({{"g", qo::InputValue::text("Aa")}}, {number}).empty());
    EXPECT_EQ(gene_letters({"Aa", "BB", "cC"}), "abc");
}

TEST(FiguresGenotype, TheThreeGenotypesOfAGeneKeepTheUsersHeterozygote) {
    const struct {
        const char* pair;
        std::array<std::string, 3> genotypes;
    } cases[] = {
        {"Aa", {"AA", "Aa", "aa"}},
        {"aA", {"AA", "aA", "aa"}},
        {"aa", {"AA", "Aa", "aa"}},
        {"BB", {"BB", "Bb", "bb"}},
    };
    // The order is capital homozygote, heterozygote, small homozygote. When the user typed a
    // homozygote, the heterozygote is written with the capital first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        EXPECT_EQ(genotypes_of_gene(c.pair), c.genotypes);
    }
    // The gene index counts from 0, so gene 1 is bB; the other pairs keep their spelling.
    EXPECT_EQ(genotype_with_gene({"Aa", "bB", "cc"}, 1, "BB"), "AaBBcc");

    Planned p = planned("t_gene2", {"aA", "aa"});
    auto figures = figures_of(p);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(occurrences(figures[0].body, ">Aa<"), 1u); // the second input's own aa is the small homozygote
    EXPECT_EQ(bar_classes(figures[0].body), (std::vector<std::string>{"qop-b4", "qop-b4", "qop-b"}));
}

// Bars come first, and each figure is tried only if the runs left cover all of it. With 8 runs the
// bars take 4 and leave 4, too few for the grid's 8. With one gene the bars cost 2, so 10 runs
// afford both figures and 7 leave 5.
TEST(FiguresGenotype, TheBudgetDecidesWhichFiguresAreTried) {
    const struct {
        std::vector<std::string> parents;
        std::uint64_t runs;
        std::vector<std::string> title_starts;
    } cases[] = {
        // Two genes need 4 runs for the bars, the grid 8: 3 affords neither.
        {{"AaBb", "Aabb"}, 3, {}},
        {{"AaBb", "Aabb"}, 8, {"Offspring score for each genotype"}},
        {{"AaBb", "Aabb"}, 12, {"Offspring score for each genotype", "Offspring score for every genotype"}},
        {{"Aa", "aa"}, 1, {}},
        {{"Aa", "aa"}, 7, {"Offspring score for each genotype"}},
        {{"Aa", "aa"}, 10, {"Offspring score for each genotype", "Offspring score for every genotype"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} genes, {} runs", c.parents[0].size() / 2, c.runs));
        Planned p = planned("t_gene2", c.parents, c.runs);
        auto figures = figures_of(p);
        ASSERT_EQ(figures.size(), c.title_starts.size());
        for (std::size_t i = 0; i < figures.size(); ++i) EXPECT_TRUE(figures[i].title.starts_with(c.title_starts[i]));
    }
}

TEST(FiguresGenotype, NoFigureWithoutTwoInputsOfTheSameGenes) {
    const struct {
        const char* name;
        const char* key;
        std::vector<std::string> parents;
    } cases[] = {
        {"genes a, b against a, c", "t_gene2", {"AaBb", "Aacc"}},
        {"a single genotype input", "t_gene2", {"AaBb", "12"}},
        {"a different number of genes", "t_gene2", {"AaBb", "Aa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Planned p = planned(c.key, c.parents);
        EXPECT_TRUE(genotype_figure(p.budget, p.context).empty());
    }
    Planned p = planned("t_gene2", {"Aa", "Aa"});
    // The genotypes fit here, so the empty series alone stops the figures: without an answer to
    // follow there is nothing to draw.
    p.context.series.clear();
    EXPECT_TRUE(genotype_figure(p.budget, p.context).empty());
}

TEST(FiguresGenotype, ThreeInputsAndAComponentSeries) {
    Planned p = planned("t_gene3", {"Aa", "aa", "AA"});
    // SeriesRef counts entries from 0 but titles and captions from 1, so index 1 is shown as entry
    // 2. Its value is the score: one capital in Aa, none in aa, two in AA, so 1 + 0 + 200 = 201.
    p.context.series = {SeriesRef{"v", 1}};
    auto figures = figures_of(p);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].title, "V, entry 2 for each genotype of each gene of p3");
    EXPECT_TRUE(figures[0].caption.ends_with("Highlighted: your p3 = AA, which gives v[2] = 201."))
        << figures[0].caption;
    EXPECT_EQ(figures[1].title, "V, entry 2 for every genotype of the first gene of p1 and p2");

    // Without the user's own value the captions end with an empty value.
    Planned q = planned("t_gene3", {"Aa", "aa", "AA"});
    q.context.series = {SeriesRef{"v", 1}};
    // Only the stored answer is shortened to one entry; the reruns still return both, so the
    // figures are drawn and just the user's own value is missing.
    for (AnswerValue& v : q.context.values)
        if (v.symbol == "v") v.value = json::Array{json::Value::from_double(1)};
    auto missing = figures_of(q);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_TRUE(missing[0].caption.ends_with("which gives v[2] = .")) << missing[0].caption;
    EXPECT_TRUE(missing[1].caption.ends_with("; v[2] = ).")) << missing[1].caption;
}

} // namespace
