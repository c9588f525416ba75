// Loss models: claim frequency distributions and the moments of aggregate losses with their
// normal approximation.
#include "act/normal.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

// ---------------------------------------------------------------------------------------------
// Claim frequency

// P(N = j) for a Poisson count, through its logarithm so that no factorial or power is formed.
Val poisson_pmf(Val lam, Val j) { return exp(-lam + j * log(lam) - math("lgamma", j + 1.0)); }

Val act_poisson_frequency(Val lam, Val k) {
    require(is_finite(lam) && 0 < lam && lam <= 500, "the Poisson mean must lie between 0 and 500");
    check_whole_number("the number of claims k", k, 0);
    require(k <= 2000, "k must be at most 2000");
    Val pmf = poisson_pmf(lam, k);
    Val total = 0.0;
    const std::int64_t count = to_i64(k + 1);
    for (std::int64_t j = 0; j < count; ++j) total += poisson_pmf(lam, j);
    return clean_result({{"pmf", pmf}, {"cdf", min(total, 1.0)}, {"mean", lam}, {"var", lam}});
}

// j -> P(N = j) for a negative binomial count with parameters r and beta, over its own copies.
Val nb_pmf(Val r, Val beta) {
    return function_of([r, beta](Val j) -> Val {
        Val L = math("lgamma", r + j) - math("lgamma", r) - math("lgamma", j + 1.0) - r * log1p(beta) +
                j * (log(beta) - log1p(beta));
        return exp(L);
    });
}

Val act_negative_binomial_frequency(Val r, Val beta, Val k) {
    require(is_finite(r) && 0 < r && r <= 1000, "r must lie between 0 and 1000");
    require(is_finite(beta) && 0 < beta && beta <= 1000, "beta must lie between 0 and 1000");
    check_whole_number("the number of claims k", k, 0);
    require(k <= 2000, "k must be at most 2000");
    Val f = nb_pmf(r, beta);
    Val total = 0.0;
    const std::int64_t count = to_i64(k + 1);
    for (std::int64_t j = 0; j < count; ++j) total += invoke(f, j);
    Val mean = r * beta;
    return clean_result(
        {{"pmf", invoke(f, k)}, {"cdf", min(total, 1.0)}, {"mean", mean}, {"var", mean * (1.0 + beta)}});
}

// ---------------------------------------------------------------------------------------------
// Aggregate losses

Val act_compound_distribution_moments(Val EN, Val VarN, Val EX, Val VarX) {
    check_nonnegative("the moments", {EN, VarN, VarX});
    require_finite_inputs(EX); // a mean severity may be zero or negative
    return clean_result({{"ES", EN * EX}, {"VarS", EN * VarX + VarN * EX * EX}});
}

Val act_compound_poisson_moments(Val lam, Val m1, Val m2, Val m3) {
    require(is_finite(lam) && 0 < lam, "lambda must be positive");
    require(is_finite(m1) && is_finite(m2) && is_finite(m3) && 0 < m1 && 0 < m2 && 0 < m3,
            "the severity moments must be positive");
    // A degenerate severity has m2 = m1^2 exactly; rounding may put m1 * m1 a little above it.
    require(m1 * m1 * (1 - 1e-12) <= m2, "the second moment cannot be below the squared mean");
    Val var = lam * m2;
    return clean_result({{"mean", lam * m1}, {"var", var}, {"skew", lam * m3 / pow(var, 1.5)}});
}

Val act_normal_approximation_aggregate(Val mean, Val var, Val s) {
    require_finite_inputs(mean, s);
    check_positive("the variance", {var});
    Val z = (s - mean) / sqrt(var);
    // The upper tail as Phi(-z), never 1 - Phi(z): small probabilities keep their digits.
    return clean_result({{"prob_exceed", call(normal_cdf, -z)}, {"z", z}});
}

constexpr Procedure kLossModelProcedures[] = {
    procedure<act_poisson_frequency>("act_poisson_frequency", {"lam", "k"}),
    procedure<act_negative_binomial_frequency>("act_negative_binomial_frequency", {"r", "beta", "k"}),
    procedure<act_compound_distribution_moments>("act_compound_distribution_moments", {"EN", "VarN", "EX", "VarX"}),
    procedure<act_compound_poisson_moments>("act_compound_poisson_moments", {"lam", "m1", "m2", "m3"}),
    procedure<act_normal_approximation_aggregate>("act_normal_approximation_aggregate", {"mean", "var", "s"}),
};

} // namespace

std::span<const Procedure> loss_model_procedures() { return kLossModelProcedures; }

} // namespace act
