// The capability search as the search box runs it: once per keystroke, on the UI thread.
#include "act/package.hpp"
#include "ask/index.hpp"
#include "qo/ask/ask.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const qo::Model& model() {
    static const qo::Model m = [] {
        auto read = qo::read_package(act::package_text());
        if (!read) throw std::runtime_error(read.error());
        return std::move(*read);
    }();
    return m;
}

// Every prefix of a few queries, as they appear while they are typed (a typo included).
std::vector<std::string> keystrokes() {
    std::vector<std::string> out;
    for (std::string q : {"present value of a perpetuity", "acumulated value", "loan amortisation schedule",
                          "duration and convexity of cash flows"})
        for (std::size_t n = 1; n <= q.size(); ++n) out.push_back(q.substr(0, n));
    return out;
}

void BM_SearchKeystroke(benchmark::State& state) {
    const qo::Model& m = model();
    const std::vector<std::string> queries = keystrokes();
    qo::search_capabilities(m, "energy", 1); // builds the index, as the warm-up worker does
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qo::search_capabilities(m, queries[i], 60));
        i = (i + 1) % queries.size();
    }
    state.counters["queries"] = static_cast<double>(queries.size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

// The longest query the search reads: 12 words of 16 letters, each with approximate matches.
void BM_SearchLongQuery(benchmark::State& state) {
    const qo::Model& m = model();
    std::string query;
    for (int i = 0; i < 12; ++i) query += "accumulationsxyz ";
    qo::search_capabilities(m, "energy", 1);
    for (auto _ : state) benchmark::DoNotOptimize(qo::search_capabilities(m, query, 60));
}
BENCHMARK(BM_SearchLongQuery)->Unit(benchmark::kMicrosecond);

// Every prefix of every capability name, one keystroke at a time: the keystroke's time is what a
// user feels, so the median and the 99th percentile over all of them are reported. Each is the
// thread's own processor time, which other programs on a busy machine do not stretch.
double thread_micros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::vector<std::string> name_prefixes() {
    std::vector<std::string> out;
    for (const qo::ProcedureSpec& p : model().procedures)
        for (std::size_t n = 1; n <= p.name.size(); ++n)
            if (n == p.name.size() || (static_cast<unsigned char>(p.name[n]) & 0xC0) != 0x80)
                out.push_back(p.name.substr(0, n));
    return out;
}

void BM_SearchEveryNamePrefix(benchmark::State& state) {
    const qo::Model& m = model();
    const std::vector<std::string> queries = name_prefixes();
    qo::search_capabilities(m, "energy", 1);
    std::vector<double> micros;
    for (auto _ : state)
        for (const std::string& q : queries) {
            const double start = thread_micros();
            benchmark::DoNotOptimize(qo::search_capabilities(m, q, 60));
            micros.push_back(thread_micros() - start);
        }
    std::sort(micros.begin(), micros.end());
    state.counters["queries"] = static_cast<double>(queries.size());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_SearchEveryNamePrefix)->Unit(benchmark::kMillisecond);

void BM_BuildQuestionIndex(benchmark::State& state) {
    const qo::Model& m = model();
    for (auto _ : state) benchmark::DoNotOptimize(qo::build_question_index(m));
}
BENCHMARK(BM_BuildQuestionIndex)->Unit(benchmark::kMicrosecond);

} // namespace
