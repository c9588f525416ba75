#pragma once
// One solve of a field capability on a request: the inputs read and coerced, the body run, and
// its self-check. A request the field does not answer is reported, not timed.
#include "act/lib.hpp"
#include "qo/engine.hpp"

#include <benchmark/benchmark.h>

#include <string_view>

inline void BM_Solve(benchmark::State& state, std::string_view request) {
    const qo::Model& model = act::shared_model();
    qo::SolveRequest r = *qo::read_solve_request(request);
    if (qo::solve(model, r.key, r.inputs, r.target).outcome != qo::kSolved) {
        state.SkipWithError("the template is not answered");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qo::solve(model, r.key, r.inputs, r.target));
}
