// Planning the figures of every worked example, as the window does after a solve (the answer
// just solved is cached on the thread), and rasterising one planned figure at the window's scale.
// The whole planning must stay far inside the 250 ms figure budget; 50 ms for four figures is the aim.
#include "app/app.hpp"
#include "compute.hpp"
#include "model_index.hpp"
#include "qo/figures/plan.hpp"
#include "qo/text/json.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace {

const qo::Model& model() { return kavori::find_source(kavori::kInstalledModel)->model(); }

std::string worked_request(std::string_view key) {
    auto form = kavori::build_form(key);
    return form ? kavori::write_solve_request(*form).text : std::string();
}

void plan_worked_example(benchmark::State& state, std::string key) {
    const std::string request = worked_request(key);
    // Solving fills the thread's answer cache, which the planning then reuses as the window's does.
    kavori::solve_json_text(model(), request);
    std::size_t figures = 0;
    for (auto _ : state) {
        const std::string json = qo::figures::figures_json(model(), request);
        figures = qo::json::parse(json)->as_array().size();
        benchmark::DoNotOptimize(json);
    }
    state.counters["figures"] = static_cast<double>(figures);
}

void BM_RasterisePlannedFigure(benchmark::State& state) {
    const std::string request = worked_request("act_accumulated_value");
    auto figures = qo::json::parse(qo::figures::figures_json(model(), request));
    if (!figures || figures->as_array().empty()) {
        state.SkipWithError("no figure was planned");
        return;
    }
    const std::string svg = figures->as_array().front().find("svg")->as_string();
    for (auto _ : state) benchmark::DoNotOptimize(kavori::rasterise_svg(svg, false, 2.0f));
}
BENCHMARK(BM_RasterisePlannedFigure)->Unit(benchmark::kMillisecond);

// One benchmark per capability of the installed model.
const int kRegistered = [] {
    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), kavori::kInstalledModel);
    if (!entry) return 0;
    int n = 0;
    for (std::string_view key : kavori::cap_keys(*entry)) {
        benchmark::RegisterBenchmark(("BM_PlanFigures/" + std::string(key)).c_str(), plan_worked_example,
                                     std::string(key))
            ->Unit(benchmark::kMillisecond);
        ++n;
    }
    return n;
}();

} // namespace
