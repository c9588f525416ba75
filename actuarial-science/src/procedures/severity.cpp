// Severities at a deductible or a limit, for the deductible and coverage-modification bodies.
#include "act/severity.hpp"

#include "act/normal.hpp"

#include <limits>

namespace act {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

// The lognormal's upper tails are Phi(-z), never 1 - Phi(z), which loses their digits.
Val limited_expected_value(Arg name, Arg p1, Arg p2, Arg d) {
    if (name == "exponential") {
        if (d == kInfinity) return p1;
        // theta (1 - e^(-d/theta)), with expm1 so that a small d keeps its digits.
        return -p1 * expm1(-d / p1);
    }
    if (name == "pareto") {
        Val m = p2 / (p1 - 1.0);
        if (d == kInfinity) return m;
        // m (1 - (theta / (theta + d))^(alpha - 1)), the power as exp((alpha - 1) ln(...)).
        return -m * expm1(-(p1 - 1.0) * log1p(d / p2));
    }
    Val mean = exp(p1 + p2 * p2 / 2.0);
    if (d == kInfinity) return mean;
    if (d <= 0) return 0.0;
    Val z = (log(d) - p1) / p2;
    return mean * call(normal_cdf, z - p2) + d * call(normal_cdf, -z);
}

Val excess_loss(Arg name, Arg p1, Arg p2, Arg d) {
    if (name == "exponential") return p1 * exp(-d / p1);
    if (name == "pareto") return p2 / (p1 - 1.0) * pow(p2 / (p2 + d), p1 - 1.0);
    Val mean = exp(p1 + p2 * p2 / 2.0);
    if (d <= 0) return mean - d;
    Val z = (log(d) - p1) / p2;
    if (z <= p2 / 2.0 || p2 * z < 1) {
        // mean Phi(sigma - z) - d Phi(-z) cancels for a small sigma (X is then all but e^mu); not
        // (mean - d) Phi(sigma - z) + d (Phi(z) - Phi(z - sigma)), with mean - d from d/mean =
        // e^(sigma (z - sigma/2)) and the band integrated: for d up to the mean both parts are
        // positive, and above it, while sigma z < 1, they cancel no more than the answer's own
        // phi(z) - z Phi(-z) does. Beyond, the closed form cancels less than that.
        return -mean * expm1(p2 * (z - p2 / 2.0)) * call(normal_cdf, p2 - z) + d * call(normal_band, z, p2);
    }
    return mean * call(normal_cdf, p2 - z) - d * call(normal_cdf, -z);
}

Val survival_integral(Arg name, Arg p1, Arg p2, Arg a, Arg width) {
    // The tail beyond a, times the share of it that ends within the span.
    if (name == "exponential") return excess_loss(name, p1, p2, a) * -expm1(-width / p1);
    if (name == "pareto") return excess_loss(name, p1, p2, a) * -expm1(-(p1 - 1.0) * log1p(width / (p2 + a)));
    return excess_loss(name, p1, p2, a) - call(excess_loss, name, p1, p2, a + width);
}

Val severity_survival(Arg name, Arg p1, Arg p2, Arg d) {
    if (d <= 0) return 1.0;
    if (name == "exponential") return exp(-d / p1);
    if (name == "pareto") return pow(p2 / (p2 + d), p1);
    return call(normal_cdf, -((log(d) - p1) / p2));
}

Val deductible_summary(Arg name, Arg p1, Arg p2, Arg d) {
    check_nonnegative("the deductible d", {d});
    Val mean = limited_expected_value(name, p1, p2, kInfinity);
    Val lev = limited_expected_value(name, p1, p2, d);
    Val S = severity_survival(name, p1, p2, d);
    require(1e-300 < S, "the deductible is beyond the range of the losses");
    Val per_loss = excess_loss(name, p1, p2, d);
    return clean_result(
        {{"mean", mean}, {"lev_d", lev}, {"per_loss", per_loss}, {"per_payment", per_loss / S}, {"LER", lev / mean}});
}

} // namespace act
