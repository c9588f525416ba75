// Panjer's recursion at the largest size the capabilities take (smax = 300 with 200 severity
// probabilities, 39,999 terms through the runtime), alone and in a whole solve with its self-check,
// and the stop-loss premium whose retention lies far in the tail, where the recursion goes on past
// the retention. Figures re-run these inside a 250 ms budget.
#include "act/panjer.hpp"
#include "act/procedures.hpp"
#include "solve_bench.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// The same recursion on plain doubles, the floor the runtime's is measured against.
void plain_append(double a, double c, double denom, const std::vector<double>& f, std::vector<double>& g,
                  std::int64_t s) {
    double acc = 0.0;
    const std::int64_t upper = std::min<std::int64_t>(s, static_cast<std::int64_t>(f.size()) - 1);
    for (std::int64_t j = 1; j <= upper; ++j) {
        const double k = static_cast<double>(s - j);
        acc += (a * k + c * static_cast<double>(j)) / static_cast<double>(s) * f[j] * g[s - j];
    }
    g.push_back(acc / denom);
}

std::vector<double> plain_recursion(double a, double c, double g0, const std::vector<double>& f, std::int64_t smax) {
    std::vector<double> g{g0};
    const double denom = 1.0 - a * f[0];
    for (std::int64_t s = 1; s <= smax; ++s) plain_append(a, c, denom, f, g, s);
    return g;
}

void BM_PanjerRecursion300x200Doubles(benchmark::State& state) {
    const std::vector<double> f = spread_severity();
    for (auto _ : state) benchmark::DoNotOptimize(plain_recursion(0.0, 2.0, 0.5, f, 300));
}
BENCHMARK(BM_PanjerRecursion300x200Doubles)->Unit(benchmark::kMillisecond);

// One run of the stop-loss body with its retention far in the tail (E[S] = 5, d = 300), without
// the solve around it, beside the same computation on plain doubles.
void BM_StopLossFarTailBody(benchmark::State& state) {
    const act::Procedure* p = act::field_procedures().find("act_stop_loss_premium");
    for (auto _ : state) {
        std::vector<qo::ScriptValue> args = {qo::make_float(0.1), qo::arg_to_value(spread_severity()),
                                             qo::make_int(300)};
        benchmark::DoNotOptimize(p->body(args));
    }
}
BENCHMARK(BM_StopLossFarTailBody)->Unit(benchmark::kMillisecond);

double plain_stop_loss(double lam, const std::vector<double>& f, std::int64_t d) {
    double m1 = 0.0;
    for (std::size_t x = 0; x < f.size(); ++x) m1 += static_cast<double>(x) * f[x];
    const double ES = m1 * lam;
    const double x0 = lam * (f[0] - 1.0);
    std::vector<double> g = plain_recursion(0.0, lam, std::exp(x0), f, d - 1);
    double below = 0.0;
    double at_least_d = -std::expm1(x0);
    for (std::int64_t s = 1; s < d; ++s) {
        below += static_cast<double>(s) * g[s];
        at_least_d -= g[s];
    }
    const double limited = below + static_cast<double>(d) * std::max(at_least_d, 0.0);
    double premium = ES - limited;
    if (premium >= ES / 64) return premium;
    const std::int64_t m = static_cast<std::int64_t>(f.size()) - 1;
    double sum = 0.0;
    double B = 0.0;
    for (std::int64_t s = d, block = 1;; ++s, ++block) {
        plain_append(0.0, lam, 1.0, f, g, s);
        const double p = g[s];
        sum += static_cast<double>(s - d) * p;
        B += p;
        if (block < m) continue;
        const double next = static_cast<double>(s + 1);
        if (2.0 * ES <= static_cast<double>(s) && ES * B * next <= 1e-15 * sum * (next - ES)) return sum;
        block = 0;
        B = 0.0;
    }
}

void BM_StopLossFarTailDoubles(benchmark::State& state) {
    const std::vector<double> f = spread_severity();
    for (auto _ : state) benchmark::DoNotOptimize(plain_stop_loss(0.1, f, 300));
}
BENCHMARK(BM_StopLossFarTailDoubles)->Unit(benchmark::kMillisecond);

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
