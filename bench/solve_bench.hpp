#pragma once
// One solve of a request through the field's shared model (inputs read and coerced, the body run
// and its self-check), repeated; a request that is not answered is an error of the benchmark.
#include "act/lib.hpp"
#include "qo/solve/solve.hpp"

#include <benchmark/benchmark.h>

#include <string_view>

inline void BM_Solve(benchmark::State& state, std::string_view request) {
    const qo::Model& model = act::shared_model();
    qo::SolveRequest r = *qo::read_solve_request(request);
    if (qo::solve(model, r.key, r.inputs, r.target).outcome != qo::kSolved) {
        state.SkipWithError("the request is not answered");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qo::solve(model, r.key, r.inputs, r.target));
}
