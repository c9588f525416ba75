// The two costs of the survival capabilities that grow with their inputs: the Gauss-Legendre
// integral of a survival function (125 panels for Makeham's worked example, 4000 at most) and
// the risk-set table of 500 observations with 334 distinct death times.
#include "act/makeham.hpp"
#include "act/survival_data.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MakehamIntegral(benchmark::State& state, double B, double c) {
    for (auto _ : state) benchmark::DoNotOptimize(act::gauss_legendre_integral(0.00022, B, c, 60, 0.0));
}
BENCHMARK_CAPTURE(BM_MakehamIntegral, worked_example_125_panels, 2.7e-06, 1.124);
BENCHMARK_CAPTURE(BM_MakehamIntegral, slow_decay_4000_panels, 1e-9, 1.0001);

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
