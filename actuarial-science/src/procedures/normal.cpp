// The standard normal distribution, shared by the loss models, the risk measures and credibility.
#include "act/normal.hpp"

#include <array>

namespace act {

namespace {

constexpr double kPi = 3.141592653589793;

// The rational approximation's coefficients: central region (a, b), tails (c, d).
constexpr std::array<double, 6> kA = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                      1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
constexpr std::array<double, 5> kB = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                      6.680131188771972e+01, -1.328068155288572e+01};
constexpr std::array<double, 6> kC = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                      -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
constexpr std::array<double, 4> kD = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                      3.754408661907416e+00};

// c[0] t^(n-1) + ... + c[n-1] by Horner's rule.
template <std::size_t N> Val horner(const std::array<double, N>& c, const Val& t) {
    Val sum = c[0];
    for (std::size_t k = 1; k < N; ++k) sum = sum * t + c[k];
    return sum;
}

} // namespace

Val normal_cdf(Val x) { return 0.5 * math("erfc", -x / sqrt(2.0)); }

Val normal_pdf(Val x) { return exp(-0.5 * x * x) / sqrt(2.0 * kPi); }

void check_security_level(Val p) {
    require(is_finite(p) && 0 < p && p < 1, "the security level p must lie strictly between 0 and 1");
}

Val normal_quantile(Val p) {
    require(is_finite(p) && 0 < p && p < 1, "a probability must lie strictly between 0 and 1");
    Val x;
    bool central = false;
    if (p < 0.02425) {
        Val q = sqrt(-2.0 * log(p));
        x = horner(kC, q) / (horner(kD, q) * q + 1.0);
    } else if (1.0 - 0.02425 < p) {
        Val q = sqrt(-2.0 * log(1.0 - p));
        x = -horner(kC, q) / (horner(kD, q) * q + 1.0);
    } else {
        central = true;
        Val q = p - 0.5;
        Val r = q * q;
        x = horner(kA, r) * q / (horner(kB, r) * r + 1.0);
    }
    for (int k = 0; k < 3; ++k) {
        // Phi(x) - p in a form that keeps its digits: about the middle through erf and p - 0.5,
        // which is exact there (a p of 0.5 + 1e-12 would otherwise keep four digits), in a tail
        // from that tail.
        Val e;
        if (central)
            e = 0.5 * math("erf", x / sqrt(2.0)) - (p - 0.5);
        else if (p < 0.5)
            e = 0.5 * math("erfc", -x / sqrt(2.0)) - p;
        else
            e = (1.0 - p) - 0.5 * math("erfc", x / sqrt(2.0));
        Val u = e * sqrt(2.0 * kPi) * exp(x * x / 2.0);
        x = x - u / (1.0 + x * u / 2.0);
    }
    return x;
}

} // namespace act
