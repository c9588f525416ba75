// Rasterising one planned figure at the window's scale (the planning of every worked example is
// in the catalogue benchmark).
#include "compute.hpp"
#include "model_index.hpp"
#include "qo/figures/plan.hpp"
#include "qo/text/json.hpp"
#include "raster.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Takes one capability's form as build_form makes it, writes it as a solve request, has the
// figures planned from that request and times only the rasterising of the first. Planning and
// parsing run once, before the timed loop.
const qo::Model& model() { return kavori::find_source(kavori::kInstalledModel)->model(); }

std::string worked_request(std::string_view key) {
    auto form = kavori::build_form(key);
    return form ? kavori::write_solve_request(*form).text : std::string();
}

void BM_RasterisePlannedFigure(benchmark::State& state) {
    const std::string request = worked_request("act_accumulated_value");
    auto figures = qo::json::parse(qo::figures::figures_json(model(), request));
    // Calling front() on an empty array would be undefined, so the run ends here with an error.
    if (!figures || figures->as_array().empty()) {
        state.SkipWithError("no figure was planned");
        return;
    }
    const std::string svg = figures->as_array().front().find("svg")->as_string();
    for (auto _ : state) benchmark::DoNotOptimize(kavori::rasterise_svg(svg, false, 2.0f));
}
BENCHMARK(BM_RasterisePlannedFigure)->Unit(benchmark::kMillisecond);

} // namespace
