// The two costs of the survival capabilities that grow with their inputs: the Gauss-Legendre
// integrals of a survival function (panels that follow the force of mortality: a few dozen for
// Makeham's worked example, a few hundred for a B near the float range's end) and the risk-set
// table of 500 observations with 334 distinct death times.
#include "act/makeham.hpp"
#include "act/survival_data.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_MakehamIntegral(benchmark::State& state, double B, double c, double x) {
    for (auto _ : state) benchmark::DoNotOptimize(act::gauss_legendre_integral(0.00022, B, c, x, 0.0));
}
BENCHMARK_CAPTURE(BM_MakehamIntegral, worked_example, 2.7e-06, 1.124, 60.0);
BENCHMARK_CAPTURE(BM_MakehamIntegral, slow_decay, 1e-9, 1.0001, 0.0);
BENCHMARK_CAPTURE(BM_MakehamIntegral, steep, 0.0999, 1.4999, 120.0);
BENCHMARK_CAPTURE(BM_MakehamIntegral, B_near_the_float_range_end, 1e-300, 1.0001, 0.0);

// The annuity, the deaths and the drop to age x + t of the whole life capability at once.
void BM_MakehamWholeLife(benchmark::State& state, double B, double c) {
    for (auto _ : state)
        benchmark::DoNotOptimize(act::makeham_whole_life_integrals(0.00022, B, c, 50, 10, std::log1p(0.05)));
}
BENCHMARK_CAPTURE(BM_MakehamWholeLife, worked_example, 2.7e-06, 1.124);
BENCHMARK_CAPTURE(BM_MakehamWholeLife, B_near_the_float_range_end, 1e-300, 1.4999);

void BM_RiskSetTable500(benchmark::State& state) {
    std::vector<double> times, events;
    for (int k = 1; k <= 500; ++k) {
        times.push_back(k * 0.5);
        events.push_back(k % 3 == 0 ? 0 : 1);
    }
    act::Val t = qo::arg_to_value(qo::ArgValue(times));
    act::Val e = qo::arg_to_value(qo::ArgValue(events));
    for (auto _ : state) benchmark::DoNotOptimize(act::risk_set_tallies(t, e, 1000.0));
}
BENCHMARK(BM_RiskSetTable500);

} // namespace
