// Credibility: Buhlmann with known and with estimated structural parameters, Buhlmann-Straub,
// the Poisson-gamma posterior, and the limited-fluctuation standards with the square-root rule.
#include "act/normal.hpp"

#include "procedures/topics.hpp"
#include "qo/solve/limits.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <string>

namespace act {

namespace {

// The largest table: solved with its self-check and its figures planned well inside a quarter of a
// second, as every other bounded input is.
constexpr std::int64_t kMaxRisks = 200;
constexpr std::int64_t kMaxPeriods = 100;
// The engine's input limits, and the window's with them, make room for the largest table.
static_assert(kMaxRisks * kMaxPeriods <= static_cast<std::int64_t>(qo::kMaxListEntries));

// A risks-by-periods table: two rows at least, a first row of two entries at least, at most
// kMaxRisks rows of kMaxPeriods entries, and every entry finite. Only the first row's length is
// looked at; the engine makes every row as long.
void check_risk_period_matrix(const Val& X, std::string_view name) {
    require(2 <= len(X) && 2 <= len(X[0]),
            std::string(name) + " needs at least two risks (rows) and two periods (columns)");
    // The size is compared outside the runtime: a bound of the table, not a step of the estimate.
    const Val rows = len(X);
    const Val cols = len(X[0]);
    require(to_i64(rows) <= kMaxRisks && to_i64(cols) <= kMaxPeriods,
            fmt::format("{} allows at most {} risks (rows) and {} periods (columns)", name, kMaxRisks, kMaxPeriods));
    const std::string entry = "every entry of " + std::string(name) + " must be a finite number";
    for (Val row : each(X))
        for (Val v : each(row)) require(is_finite(v), entry);
}

constexpr std::string_view kNoVhmMessage =
    "the estimated variance of the hypothetical means is not positive: no credibility (Z = 0)";
constexpr std::string_view kNoEpvMessage = "the expected process variance estimate is zero";

// Greatest accuracy credibility

Val act_buhlmann_credibility(Val mu, Val EPV, Val VHM, Val n, Val xbar) {
    require_finite_inputs(mu, xbar);
    check_positive("the expected process variance and the variance of hypothetical means", {EPV, VHM});
    require(is_finite(n) && 0 < n, "the number of observations n must be positive");
    Val k = EPV / VHM;
    Val Z = n / (n + k);
    return clean_result({{"k", k}, {"Z", Z}, {"premium", Z * xbar + (1.0 - Z) * mu}});
}

Val act_buhlmann_empirical(Val X) {
    check_risk_period_matrix(X, "the data");
    Val r = len(X);
    Val n = len(X[0]);
    Val means = list_of();
    for (Val row : each(X)) {
        Val s = 0.0;
        for (Val x : each(row)) s += x;
        eval(means.method("append", s / n));
    }
    Val xbar = 0.0;
    for (Val m : each(means)) xbar += m;
    xbar = xbar / r;
    Val e = 0.0;
    for (std::int64_t i = 0; i < to_i64(r); ++i) {
        Val row = X[i];
        Val mean_i = means[i];
        for (Val x : each(row)) e += pow(x - mean_i, 2);
    }
    Val EPV = e / (r * (n - 1));
    Val v = 0.0;
    for (Val m : each(means)) v += pow(m - xbar, 2);
    Val VHM = v / (r - 1) - EPV / n;
    require(0 < VHM, kNoVhmMessage);
    require(0 < EPV, kNoEpvMessage);
    Val k = EPV / VHM;
    Val Z = n / (n + k);
    Val premiums = list_of();
    for (Val m : each(means)) eval(premiums.method("append", Z * m + (1.0 - Z) * xbar));
    return clean_result({{"EPV", EPV}, {"VHM", VHM}, {"k", k}, {"Z", Z}, {"premiums", premiums}, {"mean", xbar}});
}

Val act_buhlmann_straub(Val X, Val m) {
    check_risk_period_matrix(X, "the losses per exposure");
    check_risk_period_matrix(m, "the exposures");
    require(len(m) == len(X) && len(m[0]) == len(X[0]), "the exposures must have the same shape as the losses");
    Val r = len(X);
    Val n = len(X[0]);
    const std::int64_t rows = to_i64(r);
    const std::int64_t cols = to_i64(n);
    Val exposures = list_of();
    Val means = list_of();
    for (std::int64_t i = 0; i < rows; ++i) {
        Val s = 0.0;
        Val w = 0.0;
        for (std::int64_t j = 0; j < cols; ++j) {
            Val mij = m[i][j];
            require(0 < mij, "every exposure must be positive");
            s += mij * X[i][j];
            w += mij;
        }
        eval(exposures.method("append", w));
        eval(means.method("append", s / w));
    }
    Val M = 0.0;
    Val t = 0.0;
    for (std::int64_t i = 0; i < rows; ++i) {
        M += exposures[i];
        t += exposures[i] * means[i];
    }
    Val mean = t / M;
    Val v = 0.0;
    for (std::int64_t i = 0; i < rows; ++i) {
        Val mean_i = means[i];
        for (std::int64_t j = 0; j < cols; ++j) v += m[i][j] * pow(X[i][j] - mean_i, 2);
    }
    v = v / (r * (n - 1));
    Val b = 0.0;
    for (std::int64_t i = 0; i < rows; ++i) b += exposures[i] * pow(means[i] - mean, 2);
    // m - sum m_i^2 / m is sum m_i (m - m_i) / m, with each m - m_i summed from the other risks'
    // exposures: the difference form cancels to nothing when one risk's exposure dwarfs the rest.
    Val before = list_of(0.0);
    for (std::int64_t i = 0; i < rows; ++i) eval(before.method("append", before[i] + exposures[i]));
    Val after = 0.0;
    Val spread = 0.0;
    for (std::int64_t i = rows - 1; i >= 0; --i) {
        spread += exposures[i] * (before[i] + after);
        after += exposures[i];
    }
    Val a = (b - v * (r - 1)) / (spread / M);
    require(0 < a, kNoVhmMessage);
    require(0 < v, kNoEpvMessage);
    Val k = v / a;
    Val Z = list_of();
    for (Val mi : each(exposures)) eval(Z.method("append", mi / (mi + k)));
    Val premiums = list_of();
    for (std::int64_t i = 0; i < rows; ++i) {
        Val Zi = Z[i];
        eval(premiums.method("append", Zi * means[i] + (1.0 - Zi) * mean));
    }
    return clean_result({{"EPV", v}, {"VHM", a}, {"k", k}, {"Z", Z}, {"premiums", premiums}, {"mean", mean}});
}

Val act_poisson_gamma_credibility(Val alpha, Val theta, Val counts) {
    check_positive("the gamma prior parameters", {alpha, theta});
    Val n = len(counts);
    Val total = 0.0;
    for (Val x : each(counts)) {
        require(is_finite(x) && 0 <= x && x == to_int(x), "the claim counts must be whole numbers");
        total += x;
    }
    return clean_result({{"post_mean", (alpha + total) * theta / (1.0 + n * theta)},
                         {"Z", n * theta / (1.0 + n * theta)},
                         {"prior_mean", alpha * theta},
                         {"post_alpha", alpha + total},
                         {"post_theta", theta / (1.0 + n * theta)}});
}

// Limited fluctuation

void check_tolerance(const Val& k) {
    require(is_finite(k) && 0 < k && k < 1, "the tolerance k must lie strictly between 0 and 1");
}

Val act_limited_fluctuation_full_credibility(Val p, Val k) {
    check_security_level(p);
    check_tolerance(k);
    Val z = normal_two_sided_quantile(p);
    return clean_result({{"n_full", pow(z / k, 2)}, {"z", z}});
}

Val act_limited_fluctuation_severity_aggregate(Val p, Val k, Val mean_x, Val sd_x) {
    check_security_level(p);
    check_tolerance(k);
    check_positive("the severity mean and standard deviation", {mean_x, sd_x});
    Val z = normal_two_sided_quantile(p);
    Val n0 = pow(z / k, 2);
    Val cv2 = pow(sd_x / mean_x, 2);
    return clean_result(
        {{"claims_aggregate", n0 * (1.0 + cv2)}, {"claims_severity", n0 * cv2}, {"claims_frequency", n0}});
}

Val act_partial_credibility(Val n, Val n_full, Val xbar, Val M) {
    check_nonnegative("the observed claims n", {n});
    check_positive("the full credibility standard", {n_full});
    require_finite_inputs(xbar, M);
    Val Z = min(1.0, sqrt(n / n_full));
    return clean_result({{"Z", Z}, {"premium", Z * xbar + (1.0 - Z) * M}});
}

constexpr Procedure kCredibilityProcedures[] = {
    procedure<act_buhlmann_credibility>("act_buhlmann_credibility", {"mu", "EPV", "VHM", "n", "xbar"}),
    procedure<act_buhlmann_empirical>("act_buhlmann_empirical", {"X"}),
    procedure<act_buhlmann_straub>("act_buhlmann_straub", {"X", "m"}),
    procedure<act_poisson_gamma_credibility>("act_poisson_gamma_credibility", {"alpha", "theta", "counts"}),
    procedure<act_limited_fluctuation_full_credibility>("act_limited_fluctuation_full_credibility", {"p", "k"}),
    procedure<act_limited_fluctuation_severity_aggregate>("act_limited_fluctuation_severity_aggregate",
                                                          {"p", "k", "mean_x", "sd_x"}),
    procedure<act_partial_credibility>("act_partial_credibility", {"n", "n_full", "xbar", "M"}),
};

} // namespace

std::span<const Procedure> credibility_procedures() { return kCredibilityProcedures; }

} // namespace act
