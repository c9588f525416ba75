// Rasterising figures: the window draws up to four per computation within the figure budget.
#include "compute.hpp"
#include "model_index.hpp"
#include "page_state.hpp"
#include "qo/figures/plan.hpp"
#include "qo/text/json.hpp"
#include "raster.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times kavori::rasterise_svg on two kinds of input: a chart assembled here, and the figures
// planned from worked examples. The stylesheet below goes into typical_figure, whose text feeds
// the fixed benchmarks, including those that time the attribute rewrite and the alpha conversion
// by themselves. worked_figures solves the catalogue's forms and gathers their figures, and main
// registers a light and a dark run for each before any benchmark starts. Set-up stays outside the
// timed loops, and a figure that cannot be drawn is reported as an error.
constexpr const char* kStylesheet =
    ".qop-g{stroke:#8a879455;stroke-width:1}.qop-f{fill:none;stroke:#8a8794}.qop-t{fill:#85828f;font-family:ui-"
    "monospace,Menlo,Consolas,monospace;font-size:14px}.qop-l{fill:#7f7c8a;font-size:15px;font-weight:600}.qop-c{"
    "fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}.qop-c2,.qop-c3,.qop-c4{"
    "fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}.qop-c2{stroke:#18a874}.qop-m{fill:#"
    "18a874;stroke:#8a8794;stroke-width:1}.qop-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;"
    "font-size:15px;font-weight:600}.qop-b{fill:#e0306f99}.qop-b2{fill:#18a87499}.qop-lt{fill:#7f7c8a;font-size:13px}";

// A line chart as the figures draw one: frame, grid, ticks, axis labels, two clipped series of
// 121 points (one running far off the canvas), a marker and a legend.
std::string typical_figure() {
    std::string body = R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)";
    // Five steps span the frame exactly: y goes from 44 to 44 + 4 * 58.5 = 278 while its labels
    // fall from 2000 to 0, and x goes from 96 to 504 with labels 0 to 40.
    for (int i = 0; i <= 4; ++i) {
        const double y = 44 + i * 58.5;
        body += fmt::format(R"(<path class="qop-g" d="M96,{0} L504,{0}"/>)", y);
        body += fmt::format(R"(<text class="qop-t" x="88" y="{}" text-anchor="end">{}</text>)", y + 5, (4 - i) * 500);
        body +=
            fmt::format(R"(<text class="qop-t" x="{}" y="298" text-anchor="middle">{}</text>)", 96 + i * 102, i * 10);
    }
    // The pieces holding rotate(...) and url(...) need the ~ delimiter, since a parenthesis
    // followed by a quote would end a plain R"( literal early. The clipped group opened last stays
    // open for the series.
    body += R"(<text class="qop-l" x="300" y="330" text-anchor="middle">Term t (years)</text>)"
            R"~(<text class="qop-l" x="22" y="161" text-anchor="middle" transform="rotate(-90 22 161)">Value</text>)~"
            R"(<clipPath id="qor-b-1-k"><rect x="96" y="44" width="408" height="234"/></clipPath>)"
            R"~(<g clip-path="url(#qor-b-1-k)">)~";
    for (int series = 0; series < 2; ++series) {
        std::string d;
        for (int i = 0; i <= 120; ++i) {
            const double x = 96 + i * 3.4, growth = series == 0 ? 1.05 : 1.2;
            // Scaled so that growth 1.05 just fills the frame: at i = 120 the exponent is 40, the
            // ratio is 1 and y is 278 - 234 = 44. Growth 1.2 ends near y = -56600, so the clip has
            // real work to do.
            const double y = 278 - 234 * (std::pow(growth, i / 3.0) - 1) / (std::pow(1.05, 40) - 1);
            d += fmt::format("{}{:.2f},{:.2f} ", i == 0 ? 'M' : 'L', x, y);
        }
        body += fmt::format(R"(<path class="{}" d="{}"/>)", series == 0 ? "qop-c" : "qop-c2", d);
    }
    // The group closes first, which leaves the marker and the legend unclipped.
    body +=
        R"(</g><circle class="qop-m" cx="300" cy="236" r="6"/>)"
        R"(<text class="qop-mt" x="310" y="226">AV = 1628.89</text>)"
        R"(<rect class="qop-b" x="110" y="60" width="14" height="6"/><text class="qop-lt" x="130" y="66">i</text>)"
        R"(<rect class="qop-b2" x="110" y="78" width="14" height="6"/><text class="qop-lt" x="130" y="84">j</text>)";
    // The stylesheet goes in as an argument, not as part of the format string, where its braces
    // would be read as replacement fields.
    return fmt::format(R"(<svg class="qop" viewBox="0 0 520 340" role="img" aria-labelledby="qor-b-1-t" )"
                       R"(aria-describedby="qor-b-1-d" xmlns="http://www.w3.org/2000/svg" )"
                       R"(font-family="system-ui, sans-serif" font-size="12" width="520" height="340">)"
                       R"(<style>{}</style><title id="qor-b-1-t">Value over the term</title>)"
                       R"(<desc id="qor-b-1-d">How the value grows.</desc>{}</svg>)",
                       kStylesheet, body);
}

void BM_RasteriseFigure(benchmark::State& state) {
    const std::string svg = typical_figure();
    const float scale = static_cast<float>(state.range(0));
    const bool dark = state.range(1) != 0;
    // One untimed draw checks the result. After SkipWithError the loop below runs no iterations,
    // so no return is needed.
    if (!kavori::rasterise_svg(svg, dark, scale)) state.SkipWithError("the figure was not drawn");
    for (auto _ : state) benchmark::DoNotOptimize(kavori::rasterise_svg(svg, dark, scale));
}
BENCHMARK(BM_RasteriseFigure)->Args({2, 0})->Args({2, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// The same figure as the window draws it: each computation runs on a thread of its own, which
// draws its figures from fresh thread-local state.
void BM_RasteriseFigureOnNewThread(benchmark::State& state) {
    const std::string svg = typical_figure();
    const bool dark = state.range(0) != 0;
    if (!kavori::rasterise_svg(svg, dark, 2.0f)) state.SkipWithError("the figure was not drawn");
    for (auto _ : state) {
        // Capturing by reference is sound because the thread is joined within the same iteration.
        // The timing therefore includes starting and joining the thread.
        std::thread worker([&] { benchmark::DoNotOptimize(kavori::rasterise_svg(svg, dark, 2.0f)); });
        worker.join();
    }
}
// Real time is used because the drawing happens on the worker, and the benchmark thread's own
// processor time would leave it out.
BENCHMARK(BM_RasteriseFigureOnNewThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttributePass(benchmark::State& state) {
    const std::string svg = typical_figure();
    for (auto _ : state) benchmark::DoNotOptimize(kavori::rewrite_svg_attributes(svg));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svg.size()));
}
BENCHMARK(BM_AttributePass);

// The conversion of a figure's premultiplied words to straight bytes, on the typical figure at
// the window's scale, premultiplied again; each run converts a fresh copy of them.
void BM_Unpremultiply(benchmark::State& state) {
    const auto img = kavori::rasterise_svg(typical_figure(), false, 2.0f);
    if (!img) return state.SkipWithError("the figure was not drawn");
    std::vector<std::uint8_t> premultiplied(img->pixels.size());
    for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
        const std::uint32_t a = img->pixels[i + 3];
        // Adding 127 rounds to the nearest integer: c = 201 with a = 128 gives 25728 / 255 =
        // 100.9, stored as 101, where plain division would give 100.
        auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        const std::uint32_t word =
            a << 24 | pre(img->pixels[i]) << 16 | pre(img->pixels[i + 1]) << 8 | pre(img->pixels[i + 2]);
        // The word has alpha in its top byte and the first channel below it, so its byte order in
        // memory follows the machine's. memcpy writes it without an alignment or aliasing problem.
        std::memcpy(&premultiplied[i], &word, 4);
    }
    std::vector<std::uint8_t> work(premultiplied.size());
    for (auto _ : state) {
        // The conversion works in place, so the buffer must be refilled each time or later runs
        // would convert straight bytes again. The copy is part of the measured time.
        std::memcpy(work.data(), premultiplied.data(), work.size());
        kavori::unpremultiply(work.data(), work.size() / 4);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_Unpremultiply)->Unit(benchmark::kMicrosecond);

struct WorkedFigure {
    std::string name; // capability key and figure slug
    std::string svg;
};

// The figures of every capability's worked example, as the window plans them after its solve.
std::vector<WorkedFigure> worked_figures() {
    namespace json = qo::json;
    std::vector<WorkedFigure> out;
    for (const kavori::ModelSource& source : kavori::installed_sources()) {
        const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), source.id);
        if (!entry) continue;
        for (const kavori::IndexTopic& topic : entry->topics) {
            for (const auto& cap : topic.caps) {
                std::optional<kavori::CapForm> form = kavori::build_form(cap[0]);
                if (!form) continue;
                auto [result, request] = kavori::compute_request(source, *form);
                // Figures are planned only from a solved request. As with the other checks here, a
                // failure drops that entry and the walk goes on, so a missing figure shows up only
                // as a missing benchmark.
                if (!result.solved) continue;
                auto figures = json::parse(qo::figures::figures_json(source.model(), request));
                if (!figures || !figures->is_array()) continue;
                for (const json::Value& f : figures->as_array()) {
                    const json::Value* slug = f.find("slug");
                    const json::Value* svg = f.find("svg");
                    if (!slug || !svg || !slug->is_string() || !svg->is_string()) continue;
                    out.push_back({fmt::format("{}/{}", cap[0], slug->as_string()), svg->as_string()});
                }
            }
        }
    }
    return out;
}

void BM_WorkedFigure(benchmark::State& state, const std::string& svg, bool dark) {
    if (!kavori::rasterise_svg(svg, dark, 2.0f)) state.SkipWithError("the figure was not drawn");
    for (auto _ : state) benchmark::DoNotOptimize(kavori::rasterise_svg(svg, dark, 2.0f));
}

} // namespace

// Every figure of the worked examples at the window's scale, its light and its dark run side by side.
int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so it must come before the check for
    // leftover arguments.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each worked example is solved here, even when a filter later selects few runs. The vector is
    // gone before the benchmarks run, which works because RegisterBenchmark keeps its own copies
    // of the name and the SVG text.
    for (const WorkedFigure& f : worked_figures()) {
        for (bool dark : {false, true})
            benchmark::RegisterBenchmark(fmt::format("BM_WorkedFigure/{}/{}", f.name, dark ? "dark" : "light").c_str(),
                                         BM_WorkedFigure, f.svg, dark)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.1); // some four hundred of them: a run stays within a couple of minutes
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
