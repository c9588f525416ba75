// Risk measures: value at risk and tail value at risk of an exponential, Pareto, normal and
// lognormal loss.
#include "act/normal.hpp"

#include "procedures/topics.hpp"

namespace act {

namespace {

// VaR solves 1 - e^(-x/theta) = p. The exponential has no memory, so the mean excess over any
// level is theta again and TVaR is VaR + theta: theta = 1000 and p = 0.95 give 2995.7 and 3995.7.
Val act_var_tvar_exponential(Val theta, Val p) {
    check_positive("the mean theta", {theta});
    check_security_level(p);
    // log1p keeps the digits of a small p, which forming 1 - p first would round away.
    Val VaR = -theta * log1p(-p);
    return clean_result({{"VaR", VaR}, {"TVaR", VaR + theta}});
}

Val act_var_tvar_pareto(Val alpha, Val theta, Val p) {
    require(is_finite(alpha) && 1 < alpha && alpha <= 100, "alpha must lie between 1 and 100 (a finite mean)");
    check_positive("theta", {theta});
    check_security_level(p);
    // theta ((1 - p)^(-1/alpha) - 1), through expm1 and log1p so that a small p keeps its digits.
    Val VaR = theta * expm1(-log1p(-p) / alpha);
    // The mean excess of a Pareto loss over a level x is (theta + x) / (alpha - 1), finite only
    // for alpha above 1. With alpha = 2, theta = 100 and p = 0.99, VaR is 900 and TVaR is 900 +
    // 1000 / 1 = 1900.
    Val TVaR = VaR + (theta + VaR) / (alpha - 1.0);
    return clean_result({{"VaR", VaR}, {"TVaR", TVaR}});
}

Val act_var_tvar_normal(Val mu, Val sigma, Val p) {
    require_finite_inputs(mu);
    check_positive("sigma", {sigma});
    check_security_level(p);
    Val z = normal_quantile(p);
    Val VaR = mu + sigma * z;
    // The mean of a standard normal beyond z is its density at z over the tail probability 1 - p.
    Val TVaR = mu + sigma * call(normal_pdf, z) / (1.0 - p);
    return clean_result({{"VaR", VaR}, {"TVaR", TVaR}});
}

Val act_var_tvar_lognormal(Val mu, Val sigma, Val p) {
    // The bounds on mu and sigma keep the exponentials below in range: the mean's exponent is at
    // most 30 + 12.5.
    require(is_finite(mu) && -20 < mu && mu < 30, "mu must lie between -20 and 30");
    require(is_finite(sigma) && 0 < sigma && sigma <= 5, "sigma must lie between 0 and 5");
    check_security_level(p);
    Val z = normal_quantile(p);
    Val VaR = exp(mu + sigma * z);
    // The mean times Phi(sigma - z) is the part of the expected loss that comes from losses above
    // VaR; dividing by 1 - p makes it conditional on them.
    Val TVaR = exp(mu + sigma * sigma / 2.0) * call(normal_cdf, sigma - z) / (1.0 - p);
    return clean_result({{"VaR", VaR}, {"TVaR", TVaR}});
}

constexpr Procedure kRiskMeasureProcedures[] = {
    procedure<act_var_tvar_exponential>("act_var_tvar_exponential", {"theta", "p"}),
    procedure<act_var_tvar_pareto>("act_var_tvar_pareto", {"alpha", "theta", "p"}),
    procedure<act_var_tvar_normal>("act_var_tvar_normal", {"mu", "sigma", "p"}),
    procedure<act_var_tvar_lognormal>("act_var_tvar_lognormal", {"mu", "sigma", "p"}),
};

} // namespace

std::span<const Procedure> risk_measure_procedures() { return kRiskMeasureProcedures; }

} // namespace act
