// The cost of the value runtime's counted operators on the kinds procedures use most.
#include "qo/runtime/value.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace qo;

template <Result<ScriptValue> (*Op)(const ScriptValue&, const ScriptValue&)>
void binary(benchmark::State& state, ScriptValue a, ScriptValue b) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        auto r = Op(a, b);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AddFloat(benchmark::State& s) { binary<value_add>(s, make_float(1.25), make_float(2.5)); }
void BM_MulFloat(benchmark::State& s) { binary<value_mul>(s, make_float(1.25), make_float(2.5)); }
void BM_AddInt(benchmark::State& s) { binary<value_add>(s, make_int(40), make_int(2)); }
void BM_MulInt(benchmark::State& s) { binary<value_mul>(s, make_int(40), make_int(2)); }
void BM_LtIntFloat(benchmark::State& s) { binary<value_lt>(s, make_int(40), make_float(2.5)); }
void BM_AddFraction(benchmark::State& s) {
    binary<value_add>(s, new_fraction(mpq_class(1, 3)), new_fraction(mpq_class(1, 6)));
}

// ((a + b) * c - d) / e + f * g - h / k + m * n: ten counted operations.
Result<ScriptValue> formula(const ScriptValue (&v)[11]) {
    ScriptValue t = TRY(value_add(v[0], v[1]));
    t = TRY(value_mul(t, v[2]));
    t = TRY(value_sub(t, v[3]));
    t = TRY(value_truediv(t, v[4]));
    t = TRY(value_add(t, TRY(value_mul(v[5], v[6]))));
    t = TRY(value_sub(t, TRY(value_truediv(v[7], v[8]))));
    return value_add(t, TRY(value_mul(v[9], v[10])));
}

void BM_Formula10(benchmark::State& state) {
    const ScriptValue v[11] = {make_float(1000.0), make_float(0.05), make_int(3), make_float(2.5),
                               make_int(4),        make_float(1.5),  make_int(2), make_float(9.0),
                               make_float(3.0),    make_float(0.25), make_int(8)};
    for (auto _ : state) {
        auto r = formula(v);
        benchmark::DoNotOptimize(r);
    }
    // Items are single operations, so the rate reads as time per operation.
    state.SetItemsProcessed(state.iterations() * 10);
}

// The same formula on plain doubles, as the floor the runtime is compared with.
void BM_Formula10Doubles(benchmark::State& state) {
    double v[11] = {1000.0, 0.05, 3, 2.5, 4, 1.5, 2, 9.0, 3.0, 0.25, 8};
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        double r = ((v[0] + v[1]) * v[2] - v[3]) / v[4] + v[5] * v[6] - v[7] / v[8] + v[9] * v[10];
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}

BENCHMARK(BM_AddFloat);
BENCHMARK(BM_MulFloat);
BENCHMARK(BM_AddInt);
BENCHMARK(BM_MulInt);
BENCHMARK(BM_LtIntFloat);
BENCHMARK(BM_AddFraction);
BENCHMARK(BM_Formula10);
BENCHMARK(BM_Formula10Doubles);

} // namespace
