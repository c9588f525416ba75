// Drawing the figure documents: four per computation must fit, with the re-runs, in the figure budget.
#include "figures/draw.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;

// The argument is the number of points per curve. They stand at 40k/n, so the last one falls short
// of the axis end: with n = 41 it lies at t = 39.02. The marker at (10, 1628.89) is on the AV
// curve, since 1000 * 1.05^10 = 1628.89.
void BM_DrawSeries(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<Series> series{{"AV", {}}, {"PV", {}}};
    for (int k = 0; k < n; ++k) {
        double t = 40.0 * k / n;
        series[0].points.push_back({t, 1000 * std::pow(1.05, t)});
        series[1].points.push_back({t, 1000 * std::pow(1.05, -t)});
    }
    for (auto _ : state) {
        // The list is declared inside the loop so that each iteration hands finish_svg an empty
        // one instead of the figures of earlier rounds.
        std::vector<Figure> figures;
        finish_svg("", "act-accumulated-value", figures,
                   FigureParts{"Accumulated value as t varies",
                               draw_series(series, {}, "Time t (years)", {0, 40}, "Value (USD)", MarkerAt{10, 1628.89},
                                           "AV = 1629", "AV = 1629", false, false),
                               ""});
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_DrawSeries)->Arg(41)->Arg(400);

// The argument is the side of a square grid, so the work grows with its square: 3 gives 9 cells
// and 30 gives 900.
void BM_DrawHeatGrid(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < n; ++i) {
        labels.push_back("label " + std::to_string(i));
        for (std::size_t j = 0; j < n; ++j) rows[i][j] = std::sin(0.3 * i) * std::cos(0.2 * j);
    }
    for (auto _ : state) benchmark::DoNotOptimize(draw_heat_grid(rows, labels, labels, "A matrix"));
}
BENCHMARK(BM_DrawHeatGrid)->Arg(3)->Arg(30);

void BM_DrawBars(benchmark::State& state) {
    std::vector<std::string> categories;
    BarSeries bars{"v", {}};
    // The values run from -400 to 700 with a zero at k = 4, so the chart has bars on both sides of
    // its baseline.
    for (int k = 0; k < 12; ++k) {
        categories.push_back("choice " + std::to_string(k));
        bars.values.push_back(100.0 * (k - 4));
    }
    for (auto _ : state) benchmark::DoNotOptimize(draw_bars(categories, {bars}, {3}, "Choice", "Value", "v = 100"));
}
BENCHMARK(BM_DrawBars);

} // namespace
