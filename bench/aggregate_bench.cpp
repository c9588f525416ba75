// Panjer's recursion at the largest size the capabilities take (smax = 300 with 200 severity
// probabilities, 39,999 terms through the runtime), alone and as a whole native call with its
// re-run, and the stop-loss premium whose retention lies in the tail, where the recursion goes on
// past the retention. Figures re-run these inside a 250 ms budget.
#include "act/panjer.hpp"
#include "act/procedures.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// 200 probabilities on 0..199 units, none of them zero.
std::vector<double> spread_severity() {
    std::vector<double> f(200, 0.5 / 199);
    f[0] = 0.5;
    return f;
}

void BM_PanjerRecursion300x200(benchmark::State& state) {
    act::Val f = qo::arg_to_value(spread_severity());
    for (auto _ : state) benchmark::DoNotOptimize(act::panjer_recursion(0.0, 2.0, 0.5, f, 300));
}
BENCHMARK(BM_PanjerRecursion300x200)->Unit(benchmark::kMillisecond);

void BM_NativeCall(benchmark::State& state, const char* key, qo::ArgMap args) {
    if (!act::dispatch_native(key, args)) {
        state.SkipWithError("not answered");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(act::dispatch_native(key, args));
}
BENCHMARK_CAPTURE(BM_NativeCall, panjer_poisson_300x200, "act_panjer_poisson",
                  qo::ArgMap{{"lam", 2.0}, {"f", spread_severity()}, {"smax", std::int64_t{300}}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NativeCall, panjer_negative_binomial_300x200, "act_panjer_negative_binomial",
                  qo::ArgMap{{"r", 2.0}, {"beta", 1.0}, {"f", spread_severity()}, {"smax", std::int64_t{300}}})
    ->Unit(benchmark::kMillisecond);
// E[S] = 50 and d = 300: E[S] - E[S ∧ 300] keeps its digits.
BENCHMARK_CAPTURE(BM_NativeCall, stop_loss_300x200, "act_stop_loss_premium",
                  qo::ArgMap{{"lam", 1.0}, {"f", spread_severity()}, {"d", std::int64_t{300}}})
    ->Unit(benchmark::kMillisecond);
// E[S] = 5 and d = 300 lies far in the tail: the premium, about E[S] / 880, is summed past d over
// some 1200 more amounts.
BENCHMARK_CAPTURE(BM_NativeCall, stop_loss_far_tail, "act_stop_loss_premium",
                  qo::ArgMap{{"lam", 0.1}, {"f", spread_severity()}, {"d", std::int64_t{300}}})
    ->Unit(benchmark::kMillisecond);

} // namespace
