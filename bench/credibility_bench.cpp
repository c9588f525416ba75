// The largest risks-by-periods tables the empirical credibility capabilities accept (200 risks
// over 100 periods): one solve with its self-check, and the planning of the answer's figures as
// the window plans them after that solve; together well inside a quarter of a second. Beside them,
// the refusals of what is too large: a request of the most entries its size limit lets through and
// a 4000 x 4000 table, both well inside a second.
#include "qo/figures/plan.hpp"
#include "qo/solve/limits.hpp"
#include "solve_bench.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace {

std::string table(int rows, int cols, int offset) {
    std::string out = "[";
    for (int i = 0; i < rows; ++i) {
        out += i ? ",[" : "[";
        for (int j = 0; j < cols; ++j) out += fmt::format("{}{}.{}", j ? "," : "", 100 + i + offset, (7 * j) % 10);
        out += ']';
    }
    return out + "]";
}

const std::string kEmpirical = R"({"key":"act_buhlmann_empirical","inputs":{"X":)" + table(200, 100, 0) + "}}";
const std::string kStraub =
    R"({"key":"act_buhlmann_straub","inputs":{"X":)" + table(200, 100, 0) + R"(,"m":)" + table(200, 100, -90) + "}}";

// One-digit entries, as many as the request's size limit lets through.
std::string densest_request() {
    std::string row = "[0";
    for (int j = 1; j < 1000; ++j) row += ",0";
    row += "]";
    std::string text = R"({"key":"act_buhlmann_empirical","inputs":{"X":[)";
    while (text.size() + 2 * row.size() + 4 < qo::kMaxRequestBytes) text += row + ",";
    return text + row + "]}}";
}

std::string oversized_request() {
    return R"({"key":"act_buhlmann_empirical","inputs":{"X":)" + table(4000, 4000, 0) + "}}";
}

void BM_Answer(benchmark::State& state, const std::string& request) {
    const qo::Model& model = act::shared_model();
    for (auto _ : state) benchmark::DoNotOptimize(qo::answer_solve_request(model, request));
}

void BM_PlanFigures(benchmark::State& state, std::string_view request) {
    const qo::Model& model = act::shared_model();
    for (auto _ : state) benchmark::DoNotOptimize(qo::figures::figures_json(model, request));
}

} // namespace

BENCHMARK_CAPTURE(BM_Solve, empirical_200x100, kEmpirical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Solve, straub_200x100, kStraub)->Unit(benchmark::kMillisecond);
// No answer is cached, so the planning solves first: the whole wait of the window after a solve.
BENCHMARK_CAPTURE(BM_PlanFigures, empirical_200x100, kEmpirical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanFigures, straub_200x100, kStraub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Answer, refused_densest_request, densest_request())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Answer, refused_4000x4000, oversized_request())->Unit(benchmark::kMillisecond);
