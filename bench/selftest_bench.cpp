// The three parts of --selftest over the embedded data: one worker's whole model (every worked
// example computed with its figures), the question pass and the formula pass.
#include "model_index.hpp"
#include "selftest.hpp"
#include "typeset.hpp"

#include <benchmark/benchmark.h>

namespace {

const kavori::ModelSource& installed() { return kavori::installed_sources()[0]; }

void BM_SelftestModel(benchmark::State& state) {
    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), installed().id);
    for (auto _ : state) benchmark::DoNotOptimize(kavori::evaluate_model(0, installed(), entry, false));
}
BENCHMARK(BM_SelftestModel)->Unit(benchmark::kMillisecond);

void BM_SelftestQuestions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kavori::ask_pass());
}
BENCHMARK(BM_SelftestQuestions)->Unit(benchmark::kMillisecond);

void BM_SelftestFormulas(benchmark::State& state) {
    static kavori::HeadlessGui gui;
    const kavori::ModelIndex* index = kavori::model_index(installed().id);
    for (auto _ : state) {
        gui.begin_frame();
        benchmark::DoNotOptimize(kavori::math_pass(gui.measurer(), installed().id, *index));
        gui.end_frame();
    }
}
BENCHMARK(BM_SelftestFormulas)->Unit(benchmark::kMillisecond);

// The formula pass's own GUI context: a font atlas built from the embedded faces.
void BM_SelftestGuiContext(benchmark::State& state) {
    for (auto _ : state) kavori::HeadlessGui gui;
}
BENCHMARK(BM_SelftestGuiContext)->Unit(benchmark::kMillisecond);

} // namespace
