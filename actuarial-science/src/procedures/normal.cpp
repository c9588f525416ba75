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

// The 8-point Gauss-Legendre rule on [-1, 1]: the nodes above 0 and their weights.
constexpr std::array<double, 4> kNodes = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                          0.9602898564975363};
constexpr std::array<double, 4> kWeights = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                            0.1012285362903763};

} // namespace

Val normal_cdf(Val x) { return 0.5 * math("erfc", -x / sqrt(2.0)); }

Val normal_pdf(Val x) { return exp(-0.5 * x * x) / sqrt(2.0 * kPi); }

Val normal_band(Arg x, Arg width) {
    Val half = width / 2.0;
    Val a = x - width;
    if (half * max(1.0, abs(x), abs(a)) < 0.5) {
        // Narrow for the density's slope: ln phi changes by less than 1 over the band, where the
        // rule is exact to the last digit. The nodes are placed from x by fractions of the width
        // itself: the rounded x - width would change a band far in a tail by more than 1e-9.
        Val sum = 0.0;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            Val near = half * (1.0 - kNodes[k]);
            Val far = half * (1.0 + kNodes[k]);
            sum += kWeights[k] * (call(normal_pdf, x - near) + call(normal_pdf, x - far));
        }
        return half * sum;
    }
    // Wide: where the band lies on one side of 0, each tail is at least e times the other.
    if (x <= 0) return normal_cdf(x) - normal_cdf(a);
    if (0 <= a) return normal_cdf(-a) - normal_cdf(-x);
    return 1.0 - normal_cdf(a) - normal_cdf(-x);
}

void check_security_level(Val p) {
    require(is_finite(p) && 0 < p && p < 1, "the security level p must lie strictly between 0 and 1");
}

namespace {

// Where the probability of a quantile is known to full precision: as itself in the lower tail,
// as its distance from 1/2 about the middle, as its complement in the upper tail.
enum class Given { Lower, Centred, Upper };

// The rational first guess refined by three Halley steps, each residual Phi(x) - p taken from
// the form the probability is given in, so that none of its digits is lost (a p of 0.5 + 1e-12
// formed first would keep only four).
Val quantile_from(Given given, const Val& a) {
    Val x;
    if (given == Given::Centred) {
        Val r = a * a;
        x = horner(kA, r) * a / (horner(kB, r) * r + 1.0);
    } else {
        Val q = sqrt(-2.0 * log(a));
        x = horner(kC, q) / (horner(kD, q) * q + 1.0);
        if (given == Given::Upper) x = -x;
    }
    for (int k = 0; k < 3; ++k) {
        Val e;
        if (given == Given::Centred)
            e = 0.5 * math("erf", x / sqrt(2.0)) - a;
        else if (given == Given::Lower)
            e = 0.5 * math("erfc", -x / sqrt(2.0)) - a;
        else
            e = a - 0.5 * math("erfc", x / sqrt(2.0));
        Val u = e * sqrt(2.0 * kPi) * exp(x * x / 2.0);
        x = x - u / (1.0 + x * u / 2.0);
    }
    return x;
}

} // namespace

Val normal_quantile(Val p) {
    require(is_finite(p) && 0 < p && p < 1, "a probability must lie strictly between 0 and 1");
    if (p < 0.02425) return quantile_from(Given::Lower, p);
    if (1.0 - 0.02425 < p) return quantile_from(Given::Upper, 1.0 - p);
    return quantile_from(Given::Centred, p - 0.5);
}

Val normal_two_sided_quantile(Val p) {
    require(is_finite(p) && 0 < p && p < 1, "a probability must lie strictly between 0 and 1");
    // (1 + p)/2 is never formed: its distance from 1/2 is p/2 and its complement (1 - p)/2, both
    // exact, where the sum would round p's digits away near 0 and 1.
    if (p <= 1.0 - 2.0 * 0.02425) return quantile_from(Given::Centred, p / 2.0);
    return quantile_from(Given::Upper, (1.0 - p) / 2.0);
}

} // namespace act
