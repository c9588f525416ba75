// The death-probability routines on a table of 130 ages, the longest a capability takes: the
// first and second moments of the death benefit, the annuity-due, and the variance and deviation
// from the deviations of the annuities-certain that the standard deviations use in place of
// 2A - A^2.
#include "act/death_probabilities.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

act::Val table() {
    qo::Items q;
    for (int k = 0; k < 129; ++k) q.push_back(qo::make_float(std::min(0.5, 0.0005 * std::pow(1.09, k))));
    q.push_back(qo::make_float(1.0));
    return act::Val(qo::new_list(std::move(q)));
}

void BM_Insurance(benchmark::State& state) {
    const act::Val q = table(), v = 1.0 / 1.05;
    for (auto _ : state) benchmark::DoNotOptimize(act::insurance_from_q(q, v, 130));
}
BENCHMARK(BM_Insurance);

void BM_AnnuityDue(benchmark::State& state) {
    const act::Val q = table(), v = 1.0 / 1.05;
    for (auto _ : state) benchmark::DoNotOptimize(act::annuity_due_from_q(q, v, 130));
}
BENCHMARK(BM_AnnuityDue);

void BM_AnnuityVariance(benchmark::State& state) {
    const act::Val q = table();
    for (auto _ : state) benchmark::DoNotOptimize(act::annuity_variance_from_q(q, 0.05, 130));
}
BENCHMARK(BM_AnnuityVariance);

void BM_TermBenefitDeviation(benchmark::State& state) {
    const act::Val q = table();
    for (auto _ : state) benchmark::DoNotOptimize(act::term_benefit_deviation_from_q(q, 0.05, 100));
}
BENCHMARK(BM_TermBenefitDeviation);

} // namespace
