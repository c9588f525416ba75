// The cost of one solve of each loss-reserving capability (the triangle read and coerced, the
// body run and its self-check) on its first documented template and on a 30 x 30 triangle, the
// largest the bodies accept: it should stay well inside one 60 Hz frame.
#include "solve_bench.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace {

// A 30 x 30 triangle as the form writes it, rows split by ";", and 30 premiums.
std::string largest_triangle() {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        if (i) text += "; ";
        for (int j = 0; j < 30; ++j)
            text += fmt::format("{}{}", j ? " " : "", i + j <= 29 ? 1000 + 37 * i + j * (400 - 10 * j) : 0);
    }
    return text;
}

std::string premiums() {
    std::string text;
    for (int i = 0; i < 30; ++i) text += fmt::format("{}{}", i ? ", " : "", 3000 + 50 * i);
    return text;
}

const std::string kT3 = R"("100 150 175; 110 168 0; 120 0 0")";
const std::string kT4 = R"("1000 1800 2100 2200; 1100 2000 2300 0; 1200 2100 0 0; 1300 0 0 0")";
const std::string kT30 = "\"" + largest_triangle() + "\"";
const std::string kP30 = "\"" + premiums() + "\"";

std::string request(std::string_view key, const std::string& inputs) {
    return fmt::format(R"({{"key":"{}","inputs":{{{}}}}})", key, inputs);
}

BENCHMARK_CAPTURE(BM_Solve, chain_ladder_factors, request("act_chain_ladder_factors", R"("T":)" + kT3));
BENCHMARK_CAPTURE(BM_Solve, chain_ladder_reserve, request("act_chain_ladder_reserve", R"("T":)" + kT3));
BENCHMARK_CAPTURE(BM_Solve, expected_claims_method,
                  request("act_expected_claims_method", R"("P":"1000, 1100, 1200","elr":0.7,"paid":"650, 500, 300")"));
BENCHMARK_CAPTURE(BM_Solve, mack_standard_error, request("act_mack_standard_error", R"("T":)" + kT4));

BENCHMARK_CAPTURE(BM_Solve, chain_ladder_factors_30, request("act_chain_ladder_factors", R"("T":)" + kT30));
BENCHMARK_CAPTURE(BM_Solve, chain_ladder_reserve_30, request("act_chain_ladder_reserve", R"("T":)" + kT30));
BENCHMARK_CAPTURE(BM_Solve, chain_ladder_simple_average_30,
                  request("act_chain_ladder_simple_average", R"("T":)" + kT30));
BENCHMARK_CAPTURE(BM_Solve, bornhuetter_ferguson_30,
                  request("act_bornhuetter_ferguson", R"("T":)" + kT30 + R"(,"P":)" + kP30 + R"(,"elr":0.7)"));
BENCHMARK_CAPTURE(BM_Solve, cape_cod_30, request("act_cape_cod", R"("T":)" + kT30 + R"(,"P":)" + kP30));
BENCHMARK_CAPTURE(BM_Solve, mack_standard_error_30, request("act_mack_standard_error", R"("T":)" + kT30));

} // namespace
