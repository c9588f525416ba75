// The runtime's text paths a procedure run meets: the result cleaning of every returned float
// (format with ".12g"), validation sentences (format with an empty spec) and the edge-list split.
#include "qo/runtime/format.hpp"
#include "qo/runtime/re.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_FormatTwelveDigits(benchmark::State& state) {
    qo::ScriptValue x = qo::make_float(1628.894626777442);
    for (auto _ : state) benchmark::DoNotOptimize(qo::format_value(x, ".12g"));
}
BENCHMARK(BM_FormatTwelveDigits);

void BM_FormatEmptySpec(benchmark::State& state) {
    qo::ScriptValue x = qo::make_float(0.05);
    for (auto _ : state) benchmark::DoNotOptimize(qo::format_value(x, ""));
}
BENCHMARK(BM_FormatEmptySpec);

// The pattern comes from the thread's cache after the first call, as in the input readers.
void BM_SplitEdgeList(benchmark::State& state) {
    for (auto _ : state) {
        auto p = qo::compile_pattern(R"([;,]\s*)");
        benchmark::DoNotOptimize(qo::regex_split(**p, "A B 1.5, B C 2; C D, D A 0.25"));
    }
}
BENCHMARK(BM_SplitEdgeList);

} // namespace
