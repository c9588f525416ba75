// Reading a question against the documented questions, as every question typed in the window is.
#include "ask/asking.hpp"
#include "ask/values.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kQuestion = "Please compute the accumulated value: P = 2000, i = 0.06, t = 5?";

constexpr const char* kForm = R"({"checks": [
    {"inputs": {"P": 1100.0, "i": 0.05, "t": 10.0}, "q": "Accumulated value: P = 1100, i = 0.05, t = 10"},
    {"inputs": {"P": 1000.0, "i": 0.06, "t": 10.0}, "q": "Accumulated value: P = 1000, i = 0.06, t = 10"},
    {"inputs": {"P": 1000.0, "i": 0.05, "t": 11.0}, "q": "Accumulated value: P = 1000, i = 0.05, t = 11"}],
    "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}, "key": "act_accumulated_value", "outcome": "SOLVED",
    "q": "Accumulated value: P = 1000, i = 0.05, t = 10"})";

const qo::Model& model() {
    static const qo::Model m = *qo::read_package(R"({"kinds": {}, "relations": []})");
    return m;
}

void BM_TokenizeQuestion(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qo::tokenize_question(kQuestion));
}
BENCHMARK(BM_TokenizeQuestion);

void BM_BuildTemplateWithChecks(benchmark::State& state) {
    auto form = *qo::json::parse(kForm);
    for (auto _ : state) benchmark::DoNotOptimize(qo::build_form_templates(model(), form));
}
BENCHMARK(BM_BuildTemplateWithChecks);

// A question tried against as many templates as the package has forms: half of them read it, the
// other half fall at the token count.
void BM_MatchAgainstAllForms(benchmark::State& state) {
    std::vector<qo::FormTemplate> forms;
    auto documented = *qo::build_form_templates(model(), *qo::json::parse(kForm));
    for (int k = 0; k < 386; ++k) {
        auto t = documented;
        if (k % 2) t.tokens.pop_back();
        forms.push_back(std::move(t));
    }
    auto all = qo::tokenize_question(kQuestion);
    auto [start, end] = qo::trim_question(all);
    std::vector<qo::Token> tokens(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end));
    for (auto _ : state) {
        int matches = 0;
        for (const auto& f : forms) matches += qo::match_form(f, tokens).has_value();
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_MatchAgainstAllForms);

} // namespace
