// The cost of reading a list as the form, the paste and a question's brackets read one: the largest
// table a capability takes, typed and pasted, and a list whose commas the whole text must settle.
#include "ask/values.hpp"
#include "paste.hpp"
#include "qo/text/user_list.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

// 200 risks by 100 periods of ten-character entries, rows by `row`, entries by `entry`.
std::string largest_table(const char* entry, const char* row) {
    std::string text;
    for (int r = 0; r < 200; ++r) {
        if (r > 0) text += row;
        for (int c = 0; c < 100; ++c)
            text += fmt::format("{}{:.5f}", c ? entry : "", 1000 + 3.7 * r + (r * c * 7919) % 101);
    }
    return text;
}

void BM_TypedTable(benchmark::State& state) {
    const std::string text = largest_table(" ", "; ");
    for (auto _ : state)
        benchmark::DoNotOptimize(qo::read_user_list(text, qo::ListShape::table, qo::ListSource::typed));
}
BENCHMARK(BM_TypedTable);

void BM_PastedCells(benchmark::State& state) {
    const std::string text = largest_table("\t", "\r\n") + "\r\n";
    const kavori::PasteField field{kavori::PasteShape::Table, "X"};
    for (auto _ : state) benchmark::DoNotOptimize(kavori::read_paste(text, field));
}
BENCHMARK(BM_PastedCells);

// Lines without tabs, each "1,234,567", whose commas no line settles: every line is read both ways.
void BM_PastedColumnReadTwoWays(benchmark::State& state) {
    std::string text;
    for (int k = 0; k < 20000; ++k) text += fmt::format("{},{:03},{:03}\n", 1 + k % 999, k % 1000, (7 * k) % 1000);
    const kavori::PasteField field{kavori::PasteShape::List, "x"};
    for (auto _ : state) benchmark::DoNotOptimize(kavori::read_paste(text, field));
}
BENCHMARK(BM_PastedColumnReadTwoWays);

// A triangle in a question's brackets, as the documented questions write one.
void BM_QuestionTriangle(benchmark::State& state) {
    const std::string text = "[[1000, 1800, 2100, 2200], [1100, 2000, 2300, 0], [1200, 2100, 0, 0], [1300, 0, 0, 0]]";
    for (auto _ : state) benchmark::DoNotOptimize(qo::parse_number_list(text));
}
BENCHMARK(BM_QuestionTriangle);

} // namespace
