// The cost of one solve of each interest-theory capability on its first documented template:
// the inputs read and coerced, the body run, and its self-check (a second run, or the annuity
// yield's equation).
#include "act/lib.hpp"
#include "qo/solve/solve.hpp"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

void BM_Solve(benchmark::State& state, std::string_view request) {
    const qo::Model& model = act::shared_model();
    qo::SolveRequest r = *qo::read_solve_request(request);
    if (qo::solve(model, r.key, r.inputs, r.target).outcome != qo::kSolved) {
        state.SkipWithError("the template is not answered");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qo::solve(model, r.key, r.inputs, r.target));
}

BENCHMARK_CAPTURE(BM_Solve, accumulated_value,
                  R"({"key":"act_accumulated_value","inputs":{"P":1000.0,"i":0.05,"t":10.0}})");
BENCHMARK_CAPTURE(BM_Solve, force_of_interest, R"({"key":"act_force_of_interest","inputs":{"delta":0.05}})");
BENCHMARK_CAPTURE(BM_Solve, interest_rate_conversion,
                  R"({"key":"act_interest_rate_conversion","inputs":{"i":0.05,"m":"12"}})");
BENCHMARK_CAPTURE(BM_Solve, nominal_to_effective_rate,
                  R"({"key":"act_nominal_to_effective_rate","inputs":{"rate":0.06,"m":"12","kind":"interest"}})");
BENCHMARK_CAPTURE(BM_Solve, annuity_certain, R"({"key":"act_annuity_certain","inputs":{"n":"10","i":0.05}})");
BENCHMARK_CAPTURE(BM_Solve, increasing_decreasing_annuity,
                  R"({"key":"act_increasing_decreasing_annuity","inputs":{"n":"10","i":0.05}})");
BENCHMARK_CAPTURE(BM_Solve, perpetuity, R"({"key":"act_perpetuity","inputs":{"i":0.05}})");
BENCHMARK_CAPTURE(BM_Solve, annuity_yield,
                  R"({"key":"act_annuity_yield","inputs":{"PV":7721.73,"R":1000.0,"n":"10"}})");
BENCHMARK_CAPTURE(BM_Solve, loan_amortization,
                  R"({"key":"act_loan_amortization","inputs":{"L":100000.0,"i":0.06,"n":"20","t":"5"}})");
BENCHMARK_CAPTURE(
    BM_Solve, present_value_cash_flows,
    R"({"key":"act_present_value_cash_flows","inputs":{"amounts":"[100, 200, 300]","times":"[1, 2, 3]","i":0.05}})");
BENCHMARK_CAPTURE(
    BM_Solve, duration_convexity,
    R"({"key":"act_duration_convexity","inputs":{"amounts":"[5, 5, 105]","times":"[1, 2, 3]","i":0.05}})");

} // namespace
