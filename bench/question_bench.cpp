// A question asked in words, read and answered whole, as the window does it within one frame.
#include "act/lib.hpp"
#include "qo/ask/ask.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void ask(benchmark::State& state, const char* question) {
    const qo::Model& model = act::shared_model();
    qo::ask_question(model, question); // builds the question index once, outside the timing
    for (auto _ : state) benchmark::DoNotOptimize(qo::ask_question(model, question));
}

// A documented question: matched, read from its slots and solved.
void BM_AskDocumented(benchmark::State& state) { ask(state, "Accumulated value: P = 2000, i = 0.06, t = 5"); }
BENCHMARK(BM_AskDocumented);

// A documented question with other marks between its values: matched once more, as each form
// punctuates it.
void BM_AskDocumentedOtherMarks(benchmark::State& state) {
    ask(state, "Accumulated value: P: 2,000; i: 0.06 and t: 5,");
}
BENCHMARK(BM_AskDocumentedOtherMarks);

// Words only: scored, up to twelve capabilities read, one chosen.
void BM_AskInWords(benchmark::State& state) {
    ask(state, "What is the modified duration of cash flows [5, 5, 105] at times [1, 2, 3] with i = 0.05?");
}
BENCHMARK(BM_AskInWords);

// As many stated numbers as the reader reads, each read whole and judged by what stands around it:
// digit groups a field would take, and runs that no grammar of a number takes.
void BM_AskManyNumbers(benchmark::State& state) {
    static const std::string question = [] {
        std::string q = "What is the accumulated value of";
        for (int k = 0; k < 40; ++k) q += " 111";
        for (int k = 0; k < 35; ++k) q += " 1,000 1k 10^3";
        return q + " 5?";
    }();
    ask(state, question.c_str());
}
BENCHMARK(BM_AskManyNumbers);

// Nothing to read: the refusal's cost is the scoring alone.
void BM_AskMatchingNothing(benchmark::State& state) { ask(state, "zebra giraffe elephant"); }
BENCHMARK(BM_AskMatchingNothing);

} // namespace
