// Loss reserving: the triangle routines and the chain ladder with volume-weighted and
// simple-average factors.
#include "act/triangle.hpp"

#include "procedures/topics.hpp"

#include <cstdint>
#include <string_view>

namespace act {

// Index arithmetic is the runtime's too (it counts against the work limit like the formulas), so
// a loop counter enters it as a Val: `ix(j) + 1`, never `j + 1`.
namespace {
Val ix(std::int64_t i) { return Val(i); }
} // namespace

Val check_triangle(Val T) {
    Val N = len(T);
    require(2 <= N && N <= 30, kTriangleSizeMessage);
    const std::int64_t n = to_i64(N);
    for (std::int64_t i = 0; i < n; ++i) {
        Val row = T[i];
        require(len(row) == N, kTriangleSquareMessage);
        for (std::int64_t j = 0; j < n; ++j) {
            Val c = row[j];
            require(is_finite(c), kTriangleCellMessage);
            if (j < N - i)
                require(0 < c, kTriangleKnownMessage);
            else
                require(c == 0, kTriangleUnknownMessage); // -0.0 passes too
        }
    }
    return N;
}

void check_premiums(Val P, Val N) {
    require(len(P) == N, kPremiumCountMessage);
    for (Val p : each(P)) require(is_finite(p) && 0 < p, kPremiumPositiveMessage);
}

Val development_factors(Val T, Val simple) {
    Val N = len(T);
    Val f = list_of();
    const std::int64_t ages = to_i64(N - 1);
    for (std::int64_t j = 0; j < ages; ++j) {
        // The origins 0 ... m - 1 know both age j and age j + 1.
        const std::int64_t m = to_i64((N - 1) - j);
        if (simple) {
            Val s = 0.0;
            for (std::int64_t i = 0; i < m; ++i) s += T[i][ix(j) + 1] / T[i][j];
            eval(f.method("append", s / ((N - 1) - j)));
        } else {
            Val num = 0.0;
            Val den = 0.0;
            for (std::int64_t i = 0; i < m; ++i) {
                num += T[i][ix(j) + 1];
                den += T[i][j];
            }
            eval(f.method("append", num / den));
        }
    }
    Val F = list_of(1.0) * N;
    for (std::int64_t k = to_i64(N - 2); k >= 0; --k) set_item(F, k, f[k] * F[ix(k) + 1]);
    return tuple_of(f, F);
}

Val latest_diagonal(Val T) {
    Val N = len(T);
    Val latest = list_of();
    const std::int64_t n = to_i64(N);
    for (std::int64_t i = 0; i < n; ++i) eval(latest.method("append", T[i][(N - 1) - i]));
    return latest;
}

Val chain_ladder_project(Val T, Val F) {
    Val N = len(T);
    Val latest = latest_diagonal(T);
    Val ultimate = list_of();
    const std::int64_t n = to_i64(N);
    for (std::int64_t i = 0; i < n; ++i) eval(ultimate.method("append", latest[i] * F[(N - 1) - i]));
    return tuple_of(latest, ultimate);
}

namespace {

// The sum of a list's items from 0.0, in order.
Val running_total(Val xs) {
    Val total = 0.0;
    for (Val x : each(xs)) total += x;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Chain ladder

Val act_chain_ladder_factors(Val T) {
    check_triangle(T);
    auto [f, F] = unpack<2>(development_factors(T, false));
    return clean_result({{"ldf", f}, {"cdf", F}});
}

Val act_chain_ladder_reserve(Val T) {
    check_triangle(T);
    auto [f, F] = unpack<2>(development_factors(T, false));
    auto [latest, ultimate] = unpack<2>(chain_ladder_project(T, F));
    Val reserve = list_of();
    for (Val pair : each(zip(ultimate, latest))) {
        auto [u, c] = unpack<2>(pair);
        eval(reserve.method("append", u - c));
    }
    return clean_result({{"ultimate", ultimate}, {"reserve", reserve}, {"total_reserve", running_total(reserve)}});
}

Val act_chain_ladder_simple_average(Val T) {
    check_triangle(T);
    auto [f, F] = unpack<2>(development_factors(T, true));
    auto [latest, ultimate] = unpack<2>(chain_ladder_project(T, F));
    Val total_reserve = 0.0;
    for (Val pair : each(zip(ultimate, latest))) {
        auto [u, c] = unpack<2>(pair);
        total_reserve += u - c;
    }
    return clean_result({{"ldf", f}, {"ultimate", ultimate}, {"total_reserve", total_reserve}});
}

constexpr Procedure kReservingProcedures[] = {
    procedure<act_chain_ladder_factors>("act_chain_ladder_factors", {"T"}),
    procedure<act_chain_ladder_reserve>("act_chain_ladder_reserve", {"T"}),
    procedure<act_chain_ladder_simple_average>("act_chain_ladder_simple_average", {"T"}),
};

} // namespace

std::span<const Procedure> reserving_procedures() { return kReservingProcedures; }

} // namespace act
