// Loss models: claim frequency distributions, ordinary deductibles and other coverage
// modifications, the individual risk model, and the moments of aggregate losses with their normal
// approximation.
#include "act/normal.hpp"
#include "act/severity.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

// Claim frequency

// j -> P(N = j) for a Poisson count, through its logarithm so that no factorial or power is formed.
Val poisson_pmf(Val lam) {
    return function_of([lam](Val j) -> Val { return exp(-lam + j * log(lam) - math("lgamma", j + 1.0)); });
}

// j -> P(N = j) for a negative binomial count with parameters r and beta, over its own copies.
Val nb_pmf(Arg r, Arg beta) {
    return function_of([r, beta](Val j) -> Val {
        Val L = math("lgamma", r + j) - math("lgamma", r) - math("lgamma", j + 1.0) - r * log1p(beta) +
                j * (log(beta) - log1p(beta));
        return exp(L);
    });
}

void check_claim_count(Val k) {
    check_whole_number("the number of claims k", k, 0);
    require(k <= 2000, "k must be at most 2000");
}

// P(N <= k) as the plain running sum of f(0), ..., f(k), reported as at most 1.
Val count_cdf(Arg f, Arg k) {
    Val total = 0.0;
    const std::int64_t count = to_i64(k + 1);
    for (std::int64_t j = 0; j < count; ++j) total += invoke(f, j);
    return min(total, 1.0);
}

Val act_poisson_frequency(Val lam, Val k) {
    require(is_finite(lam) && 0 < lam && lam <= 500, "the Poisson mean must lie between 0 and 500");
    check_claim_count(k);
    Val f = poisson_pmf(lam);
    Val pmf = invoke(f, k);
    return clean_result({{"pmf", pmf}, {"cdf", count_cdf(f, k)}, {"mean", lam}, {"var", lam}});
}

Val act_negative_binomial_frequency(Val r, Val beta, Val k) {
    require(is_finite(r) && 0 < r && r <= 1000, "r must lie between 0 and 1000");
    require(is_finite(beta) && 0 < beta && beta <= 1000, "beta must lie between 0 and 1000");
    check_claim_count(k);
    Val f = nb_pmf(r, beta);
    Val cdf = count_cdf(f, k);
    Val mean = r * beta;
    return clean_result({{"pmf", invoke(f, k)}, {"cdf", cdf}, {"mean", mean}, {"var", mean * (1.0 + beta)}});
}

// Ordinary deductibles

Val act_exponential_deductible(Val theta, Val d) {
    check_positive("the mean theta", {theta});
    return deductible_summary("exponential", theta, 0.0, d);
}

Val act_pareto_deductible(Val alpha, Val theta, Val d) {
    require(is_finite(alpha) && 1 < alpha && alpha <= 100, "alpha must lie between 1 and 100 (a finite mean)");
    check_positive("theta", {theta});
    return deductible_summary("pareto", alpha, theta, d);
}

Val act_lognormal_deductible(Val mu, Val sigma, Val d) {
    require(is_finite(mu) && -20 < mu && mu < 30, "mu must lie between -20 and 30");
    require(is_finite(sigma) && 0 < sigma && sigma <= 5, "sigma must lie between 0 and 5");
    return deductible_summary("lognormal", mu, sigma, d);
}

// Coverage modifications

Val act_single_loss_payment(Val x, Val d, Val u, Val c) {
    check_nonnegative("the loss x and the deductible d", {x, d});
    require(is_finite(u) && d < u, "the policy limit u must exceed the deductible d");
    require(is_finite(c) && 0 < c && c <= 1, "the coinsurance c must lie between 0 and 100%");
    Val payment = c * max(min(x, u) - d, 0.0);
    return clean_result({{"payment", payment}, {"retained", x - payment}});
}

// Expected payments under a deductible d, a limit u, coinsurance c and inflation r of a severity
// that the severity routines know by name: inflation deflates d and u by 1 + r.
Val coverage_modifications(Arg name, Arg p1, Arg p2, Arg d, Arg u, Arg c, Arg r) {
    check_nonnegative("the deductible d", {d});
    require(is_finite(u) && d < u, "the policy limit u must exceed the deductible d");
    require(is_finite(c) && 0 < c && c <= 1, "the coinsurance c must lie between 0 and 100%");
    require(is_finite(r) && 0 <= r && r < 1, "the inflation r must lie between 0 and 100%");
    Val k = 1.0 + r;
    Val f = c * k;
    // E[X ∧ u/k] - E[X ∧ d/k] as the survival integral between them: the difference of the two
    // limited expected values is lost once d/k lies far in the tail.
    Val per_loss = f * call(survival_integral, name, p1, p2, d / k, (u - d) / k);
    Val S = call(severity_survival, name, p1, p2, d / k);
    require(1e-300 < S, "the deductible is beyond the range of the losses");
    return clean_result({{"per_loss", per_loss}, {"per_payment", per_loss / S}, {"max_payment", c * (u - d)}});
}

Val act_exponential_coverage_modifications(Val theta, Val d, Val u, Val c, Val r) {
    check_positive("the mean theta", {theta});
    return coverage_modifications("exponential", theta, 0.0, d, u, c, r);
}

Val act_pareto_coverage_modifications(Val alpha, Val theta, Val d, Val u, Val c, Val r) {
    require(is_finite(alpha) && 1 < alpha && alpha <= 100, "alpha must lie between 1 and 100");
    check_positive("theta", {theta});
    return coverage_modifications("pareto", alpha, theta, d, u, c, r);
}

// Individual risk model

Val act_individual_risk_model(Val q, Val b) {
    require(len(q) == len(b), "give one benefit for every probability");
    require(len(q) <= 200, "at most 200 policies");
    Val mean = 0.0;
    Val var = 0.0;
    Val p0 = 1.0;
    for (Val pair : each(zip(q, b))) {
        auto [qi, bi] = unpack<2>(pair);
        require(is_finite(qi) && 0 <= qi && qi <= 1, "every claim probability must lie between 0 and 1");
        require(is_finite(bi) && 0 < bi, "every benefit must be positive");
        mean += qi * bi;
        var += qi * (1.0 - qi) * bi * bi;
        p0 = p0 * (1.0 - qi);
    }
    return clean_result({{"mean", mean}, {"var", var}, {"prob_no_claim", p0}});
}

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
    procedure<act_exponential_deductible>("act_exponential_deductible", {"theta", "d"}),
    procedure<act_pareto_deductible>("act_pareto_deductible", {"alpha", "theta", "d"}),
    procedure<act_lognormal_deductible>("act_lognormal_deductible", {"mu", "sigma", "d"}),
    procedure<act_single_loss_payment>("act_single_loss_payment", {"x", "d", "u", "c"}),
    procedure<act_exponential_coverage_modifications>("act_exponential_coverage_modifications",
                                                      {"theta", "d", "u", "c", "r"}),
    procedure<act_pareto_coverage_modifications>("act_pareto_coverage_modifications",
                                                 {"alpha", "theta", "d", "u", "c", "r"}),
    procedure<act_individual_risk_model>("act_individual_risk_model", {"q", "b"}),
    procedure<act_compound_distribution_moments>("act_compound_distribution_moments", {"EN", "VarN", "EX", "VarX"}),
    procedure<act_compound_poisson_moments>("act_compound_poisson_moments", {"lam", "m1", "m2", "m3"}),
    procedure<act_normal_approximation_aggregate>("act_normal_approximation_aggregate", {"mean", "var", "s"}),
};

} // namespace

std::span<const Procedure> loss_model_procedures() { return kLossModelProcedures; }

} // namespace act
