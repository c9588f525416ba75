// Loss reserving: the triangle routines, the chain ladder with volume-weighted and simple-average
// factors, the expected claims, Bornhuetter-Ferguson and Cape Cod methods, and Mack's standard
// error of the chain-ladder reserve.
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

void check_premiums(Arg P, Arg N) {
    require(len(P) == N, kPremiumCountMessage);
    for (Val p : each(P)) require(is_finite(p) && 0 < p, kPremiumPositiveMessage);
}

Val development_factors(Arg T, Arg simple) {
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

Val chain_ladder_project(Arg T, Arg F) {
    Val N = len(T);
    Val latest = latest_diagonal(T);
    Val ultimate = list_of();
    const std::int64_t n = to_i64(N);
    for (std::int64_t i = 0; i < n; ++i) eval(ultimate.method("append", latest[i] * F[(N - 1) - i]));
    return tuple_of(latest, ultimate);
}

namespace {

constexpr std::string_view kLossRatioMessage = "the expected loss ratio must lie between 0 and 500%";
constexpr std::string_view kMackSizeMessage = "Mack's method needs at least 4 origin years";

// The sum of a list's items from 0.0, in order.
Val running_total(Val xs) {
    Val total = 0.0;
    for (Val x : each(xs)) total += x;
    return total;
}

// A ratio, not a percentage: 0 < elr <= 5.
void check_loss_ratio(Val elr) { require(is_finite(elr) && 0 < elr && elr <= 5, kLossRatioMessage); }

// (ultimate, reserve, total): each origin reserves the share of its expected losses P[i] elr
// that is still unreported at its age, 1 - 1/F, and its ultimate is its latest amount plus that.
Val unreported_share(Arg latest, Arg P, Arg elr, Arg F) {
    Val n = len(latest);
    const std::int64_t count = to_i64(n);
    Val reserve = list_of();
    for (std::int64_t i = 0; i < count; ++i)
        eval(reserve.method("append", (P[i] * elr) * (1.0 - 1.0 / F[(n - 1) - i])));
    Val total = running_total(reserve);
    Val ultimate = list_of();
    for (std::int64_t i = 0; i < count; ++i) eval(ultimate.method("append", latest[i] + reserve[i]));
    return tuple_of(ultimate, reserve, total);
}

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

// Expected claims, Bornhuetter-Ferguson and Cape Cod

Val act_expected_claims_method(Val P, Val elr, Val paid) {
    require(len(P) == len(paid) && 1 <= len(P), "give one premium and one paid amount for every origin year");
    check_loss_ratio(elr);
    Val ultimate = list_of();
    Val reserve = list_of();
    Val total_reserve = 0.0;
    // Origin by origin: a bad paid amount is reported before a bad premium of a later origin.
    for (Val pair : each(zip(P, paid))) {
        auto [p, c] = unpack<2>(pair);
        require(is_finite(p) && 0 < p, kPremiumPositiveMessage);
        require(is_finite(c) && 0 <= c, "every paid amount must be zero or positive");
        Val u = p * elr;
        eval(ultimate.method("append", u));
        eval(reserve.method("append", u - c));
        total_reserve += u - c;
    }
    return clean_result({{"ultimate", ultimate}, {"reserve", reserve}, {"total_reserve", total_reserve}});
}

Val act_bornhuetter_ferguson(Val T, Val P, Val elr) {
    Val n = check_triangle(T);
    check_premiums(P, n);
    check_loss_ratio(elr);
    auto [f, F] = unpack<2>(development_factors(T, false));
    Val latest = latest_diagonal(T);
    auto [ultimate, reserve, total_reserve] = unpack<3>(unreported_share(latest, P, elr, F));
    return clean_result({{"ultimate", ultimate}, {"reserve", reserve}, {"total_reserve", total_reserve}});
}

Val act_cape_cod(Val T, Val P) {
    Val n = check_triangle(T);
    check_premiums(P, n);
    // The ratio is the data's own and is not bounded.
    auto [f, F] = unpack<2>(development_factors(T, false));
    Val latest = latest_diagonal(T);
    Val reported = 0.0;
    Val used = 0.0;
    const std::int64_t count = to_i64(n);
    for (std::int64_t i = 0; i < count; ++i) {
        reported += latest[i];
        used += P[i] / F[(n - 1) - i];
    }
    Val elr = reported / used;
    auto [ultimate, reserve, total_reserve] = unpack<3>(unreported_share(latest, P, elr, F));
    return clean_result({{"elr", elr}, {"ultimate", ultimate}, {"reserve", reserve}, {"total_reserve", total_reserve}});
}

// Mack's standard error

Val act_mack_standard_error(Val T) {
    Val N = check_triangle(T);
    require(4 <= N, kMackSizeMessage);
    auto [f, F] = unpack<2>(development_factors(T, false));
    const std::int64_t n = to_i64(N);

    // sigma^2 of each age from the spread of its link ratios; the last age, with one ratio, by
    // Mack's extrapolation from the two before it.
    Val sigma2 = list_of();
    for (std::int64_t k = 0, ages = to_i64(N - 1); k < ages; ++k) {
        Val m = (N - 1) - k;
        if (2 <= m) {
            Val s = 0.0;
            for (std::int64_t i = 0, rows = to_i64(m); i < rows; ++i)
                s += T[i][k] * pow(T[i][ix(k) + 1] / T[i][k] - f[k], 2);
            eval(sigma2.method("append", s / (m - 1)));
        } else {
            Val last = sigma2[-1];
            Val prev = sigma2[-2];
            if (0 < prev)
                eval(sigma2.method("append", min(last * last / prev, last, prev)));
            else
                eval(sigma2.method("append", 0.0));
        }
    }

    // The denominators of the factors: the amounts at age k of the origins that know age k + 1.
    Val S = list_of();
    for (std::int64_t k = 0, ages = to_i64(N - 1); k < ages; ++k) {
        Val s = 0.0;
        for (std::int64_t i = 0, rows = to_i64((N - 1) - k); i < rows; ++i) s += T[i][k];
        eval(S.method("append", s));
    }

    // The triangle completed by the factors; the last cell of each row is its ultimate.
    Val C = list_of();
    for (std::int64_t i = 0; i < n; ++i) {
        Val row = list_of();
        for (std::int64_t j = 0, known = to_i64(N - i); j < known; ++j) eval(row.method("append", T[i][j]));
        for (std::int64_t j = to_i64(N - i); j < n; ++j) eval(row.method("append", row[-1] * f[ix(j) - 1]));
        eval(C.method("append", row));
    }

    Val mse = list_of();
    for (std::int64_t i = 0; i < n; ++i) {
        Val acc = 0.0;
        for (std::int64_t k = to_i64((N - 1) - i), end = to_i64(N - 1); k < end; ++k)
            acc += sigma2[k] / (f[k] * f[k]) * (1.0 / C[i][k] + 1.0 / S[k]);
        eval(mse.method("append", pow(C[i][N - 1], 2) * acc));
    }

    // The total adds the covariances of each origin with the younger ones.
    Val total = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        Val rest = 0.0;
        for (std::int64_t j = to_i64(ix(i) + 1); j < n; ++j) rest += C[j][N - 1];
        Val cov = 0.0;
        for (std::int64_t k = to_i64((N - 1) - i), end = to_i64(N - 1); k < end; ++k)
            cov += ((2.0 * sigma2[k]) / (f[k] * f[k])) / S[k];
        total += mse[i] + C[i][N - 1] * rest * cov;
    }

    Val se = list_of();
    for (Val x : each(mse)) eval(se.method("append", sqrt(x)));
    return clean_result({{"se", se}, {"total_se", sqrt(total)}, {"sigma2", sigma2}});
}

constexpr Procedure kReservingProcedures[] = {
    procedure<act_chain_ladder_factors>("act_chain_ladder_factors", {"T"}),
    procedure<act_chain_ladder_reserve>("act_chain_ladder_reserve", {"T"}),
    procedure<act_chain_ladder_simple_average>("act_chain_ladder_simple_average", {"T"}),
    procedure<act_expected_claims_method>("act_expected_claims_method", {"P", "elr", "paid"}),
    procedure<act_bornhuetter_ferguson>("act_bornhuetter_ferguson", {"T", "P", "elr"}),
    procedure<act_cape_cod>("act_cape_cod", {"T", "P"}),
    procedure<act_mack_standard_error>("act_mack_standard_error", {"T"}),
};

} // namespace

std::span<const Procedure> reserving_procedures() { return kReservingProcedures; }

} // namespace act
