// Panjer's recursion at the largest size the capabilities take (smax = 300 with 200 severity
// probabilities, 39,999 terms through the runtime), alone and in a whole solve with its self-check,
// and the stop-loss premium whose retention lies far in the tail, where the recursion goes on past
// the retention. Figures re-run these inside a 250 ms budget.
#include "act/panjer.hpp"
#include "solve_bench.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// 200 probabilities on 0..199 units: half at 0, the rest spread evenly.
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

// The severity as the form writes it.
const std::string kSpread = fmt::format(R"("[{}]")", fmt::join(spread_severity(), ", "));

std::string request(std::string_view key, std::string_view inputs) {
    return fmt::format(R"({{"key":"{}","inputs":{{{},"f":{}}}}})", key, inputs, kSpread);
}

BENCHMARK_CAPTURE(BM_Solve, panjer_poisson_300x200, request("act_panjer_poisson", R"("lam":2.0,"smax":"300")"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Solve, panjer_negative_binomial_300x200,
                  request("act_panjer_negative_binomial", R"("r":2.0,"beta":1.0,"smax":"300")"))
    ->Unit(benchmark::kMillisecond);
// E[S] = 50 and d = 300: E[S] - E[S ∧ 300] keeps its digits.
BENCHMARK_CAPTURE(BM_Solve, stop_loss_300x200, request("act_stop_loss_premium", R"("lam":1.0,"d":"300")"))
    ->Unit(benchmark::kMillisecond);
// E[S] = 5 and d = 300 lies far in the tail: the premium, about E[S] / 880, is summed past d over
// some 1200 more amounts.
BENCHMARK_CAPTURE(BM_Solve, stop_loss_far_tail, request("act_stop_loss_premium", R"("lam":0.1,"d":"300")"))
    ->Unit(benchmark::kMillisecond);

} // namespace
