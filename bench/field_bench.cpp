// The cost of the body façade against the same formula on the bare runtime, and of one whole
// native call (conversion, body, re-run and comparison).
#include "act/body.hpp"
#include "act/procedures.hpp"

#include <benchmark/benchmark.h>

namespace {

using act::Val;

// The three checks run before any arithmetic, so a refused input never reaches pow. With P = 1000,
// i = 0.05 and t = 10 the factor is 1.628895, which gives AV = 1628.89 and PV = 613.91.
Val accumulated(Val P, Val i, Val t) {
    act::require_finite_inputs(P);
    act::check_interest_rate(i);
    act::require(is_finite(t) && 0 <= t && t <= 200, "the time t must lie between 0 and 200 years");
    Val factor = pow(1.0 + i, t);
    return act::clean_result({{"AV", P * factor}, {"PV", P / factor}, {"factor", factor}});
}

// The formula alone, written both ways.
qo::Result<qo::ScriptValue> factor_bare(const qo::ScriptValue& P, const qo::ScriptValue& i, const qo::ScriptValue& t) {
    // Add, power, multiply, divide: factor_facade does the same four operations in the same order,
    // so the gap between the two timings is the façade's own cost. Keep both in step when either
    // changes.
    qo::ScriptValue base = TRY(qo::value_add(qo::make_float(1.0), i));
    qo::ScriptValue factor = TRY(qo::value_pow(base, t));
    qo::ScriptValue av = TRY(qo::value_mul(P, factor));
    return qo::value_truediv(av, factor);
}

Val factor_facade(Val P, Val i, Val t) {
    Val factor = pow(1.0 + i, t);
    return P * factor / factor;
}

void BM_FormulaBare(benchmark::State& state) {
    qo::ScriptValue P = qo::make_float(1000), i = qo::make_float(0.05), t = qo::make_float(10);
    for (auto _ : state) benchmark::DoNotOptimize(factor_bare(P, i, t));
}
BENCHMARK(BM_FormulaBare);

void BM_FormulaFacade(benchmark::State& state) {
    Val P = 1000.0, i = 0.05, t = 10.0;
    for (auto _ : state) benchmark::DoNotOptimize(factor_facade(P, i, t));
}
BENCHMARK(BM_FormulaFacade);

constexpr act::Procedure kProcedures[] = {act::procedure<accumulated>("bench_accumulated", {"P", "i", "t"})};

// The table is built on the first call and kept for the whole run, so both native-call benchmarks
// share it and later calls pay only for the lookup of the static.
const act::KeyTable& table() {
    static const act::KeyTable t([] {
        const std::span<const act::Procedure> groups[] = {kProcedures};
        return act::KeyTable(groups);
    }());
    return t;
}

void BM_NativeCallWithCheck(benchmark::State& state) {
    const qo::ArgMap args{{"P", 1000.0}, {"i", 0.05}, {"t", 10.0}};
    for (auto _ : state) benchmark::DoNotOptimize(act::dispatch(table(), "bench_accumulated", args));
}
BENCHMARK(BM_NativeCallWithCheck);

// A refusal unwinds through the façade's exception.
void BM_NativeCallRefused(benchmark::State& state) {
    // P and t are valid here; the rate of 1.5 is what gets refused, so the run stops at the checks
    // and the power is never computed.
    const qo::ArgMap args{{"P", 1000.0}, {"i", 1.5}, {"t", 10.0}};
    for (auto _ : state) benchmark::DoNotOptimize(act::dispatch(table(), "bench_accumulated", args));
}
BENCHMARK(BM_NativeCallRefused);

} // namespace
