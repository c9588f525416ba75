// The whole catalogue, one benchmark per capability, each generated from the embedded data: one
// solve of its worked example with its self-check, the planning of all figures of that answer, its
// documented questions asked in words, and its title searched as it is typed. After the run a
// summary names the ten slowest capabilities of each kind.
#include "compute.hpp"
#include "model_index.hpp"
#include "qo/ask/ask.hpp"
#include "qo/figures/plan.hpp"
#include "qo/text/json.hpp"
#include "solve_bench.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const qo::Model& model() { return kavori::find_source(kavori::kInstalledModel)->model(); }

std::string worked_request(std::string_view key) {
    auto form = kavori::build_form(key);
    return form ? kavori::write_solve_request(*form).text : std::string();
}

void solve_worked_example(benchmark::State& state, std::string key) { BM_Solve(state, worked_request(key)); }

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

// Every documented question of the capability in turn; the time is per question.
void ask_documented(benchmark::State& state, std::vector<std::string> questions) {
    const qo::Model& m = model();
    qo::ask_question(m, questions.front()); // builds the question index once, outside the timing
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qo::ask_question(m, questions[i]));
        i = (i + 1) % questions.size();
    }
    state.counters["questions"] = static_cast<double>(questions.size());
}

// Every prefix of the capability's title, one keystroke at a time; the time is per keystroke.
void search_typed(benchmark::State& state, std::string title) {
    const qo::Model& m = model();
    qo::search_capabilities(m, "energy", 1); // builds the index, as the warm-up worker does
    std::vector<std::string> prefixes;
    for (std::size_t n = 1; n <= title.size(); ++n) prefixes.push_back(title.substr(0, n));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qo::search_capabilities(m, prefixes[i], 60));
        i = (i + 1) % prefixes.size();
    }
    state.counters["keystrokes"] = static_cast<double>(prefixes.size());
}

// The documented questions of each capability, in the package's order.
std::map<std::string, std::vector<std::string>, std::less<>> questions_by_key() {
    std::map<std::string, std::vector<std::string>, std::less<>> out;
    for (const qo::json::Value& form : model().forms) {
        std::string q = qo::read_text(form, "q");
        if (!q.empty()) out[qo::read_text(form, "key")].push_back(std::move(q));
    }
    return out;
}

// Each family registered whole, so that its runs stand in one table.
void register_catalogue() {
    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), kavori::kInstalledModel);
    if (!entry) return;
    const std::vector<std::string_view> keys = kavori::cap_keys(*entry);
    const auto questions = questions_by_key();
    // Short minimum times keep the whole catalogue's run within a couple of minutes.
    constexpr double kMinTime = 0.1;
    auto add = [&](std::string_view family, std::string_view key, auto body, auto argument, benchmark::TimeUnit unit) {
        benchmark::RegisterBenchmark(fmt::format("{}/{}", family, key).c_str(), body, std::move(argument))
            ->Unit(unit)
            ->MinTime(kMinTime);
    };
    for (std::string_view key : keys)
        add("BM_Solve", key, solve_worked_example, std::string(key), benchmark::kMicrosecond);
    for (std::string_view key : keys)
        add("BM_PlanFigures", key, plan_worked_example, std::string(key), benchmark::kMillisecond);
    for (std::string_view key : keys)
        if (auto q = questions.find(key); q != questions.end())
            add("BM_AskDocumented", key, ask_documented, q->second, benchmark::kMicrosecond);
    for (std::string_view key : keys)
        if (const qo::ProcedureSpec* p = qo::find_procedure(model(), key); p && !p->name.empty())
            add("BM_SearchTyped", key, search_typed, p->name, benchmark::kMicrosecond);
}

// The console report as usual, and each run's time kept by its family for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // The name without the arguments Google Benchmark adds ("/min_time:0.100").
            const std::string name = run.run_name.function_name;
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[name.substr(0, slash)].emplace_back(ms, name.substr(slash + 1));
        }
    }

    void print_summary() const {
        for (const auto& [family, runs] : times_) {
            auto sorted = runs;
            std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            double total = 0;
            for (const auto& r : runs) total += r.first;
            fmt::print("\n{}: {} capabilities, {:.3f} ms in all; the ten slowest:\n", family, runs.size(), total);
            for (std::size_t i = 0; i < std::min<std::size_t>(10, sorted.size()); ++i)
                fmt::print("  {:>10.3f} ms  {}\n", sorted[i].first, sorted[i].second);
        }
    }

  private:
    std::map<std::string, std::vector<std::pair<double, std::string>>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_catalogue();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    benchmark::Shutdown();
    return 0;
}
