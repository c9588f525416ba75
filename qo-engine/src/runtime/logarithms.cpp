/*
 * Computes the base-10 logarithm and log(1 + x) for doubles by working on their bit patterns. Both
 * split the argument into a power of two and a significand near 1, take the logarithm of the
 * significand, and add the exponent times a logarithm of 2 held in two parts, high and low.
 * log10_f64 leaves the significand to std::log, while log1p_f64 evaluates its own polynomial.
 * Special values are settled before the split, because their exponent fields would give
 * meaningless results. The functions share no mutable state.
 */
#include "qo/runtime/libm.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qo {

namespace {

constexpr double kTiny = 0x1p-1022;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

double log10_f64(double x) {
    // Zero is tested before the sign bit, so that -0.0 also gives minus infinity and not NaN.
    if (x == 0) return -kInf;
    if (std::signbit(x)) return kNaN;
    if (std::isinf(x) || std::isnan(x)) return x + x;
    int correction = 0;
    // A subnormal has no usable exponent field. Scaling by 2^54 makes it normal, and the
    // correction takes those 54 back out of k.
    if (x < kTiny) {
        x *= 0x1p54;
        correction = 54;
    }
    auto bits = std::bit_cast<std::uint64_t>(x);
    int k = static_cast<int>((bits >> 52) & 0x7FF) - 1023 - correction;
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    // m in [1, 2) for k >= 0, in [0.5, 1) with k + 1 for k < 0, so that log(m) and k' share a sign.
    double m = std::bit_cast<double>(mantissa | (std::uint64_t{1023} << 52));
    if (k < 0) {
        m = std::bit_cast<double>(mantissa | (std::uint64_t{1022} << 52));
        ++k;
    }
    const double kd = k;
    // The low part of log10(2) is added to the small term first, so its digits are not lost
    // against the large product. For x = 1000, k is 9 and m is 1.953125: about 2.70927 + 0.29073 =
    // 3.
    return kd * 0.30102999566361177 + (std::log(m) * 0.4342944819032518 + kd * 3.694239077158931e-13);
}

namespace {

// Holds the sign, the exponent and the top 20 significand bits. Being signed, it is negative for
// each x with the sign bit set, which the range tests in log1p_f64 rely on.
std::int32_t high_word(double x) { return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(x) >> 32); }

double with_high_word(double x, std::uint32_t hi) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>((bits & 0xFFFFFFFFu) | (std::uint64_t{hi} << 32));
}

} // namespace

// The reduction 1 + x = 2^k·(1 + f), a correction for the rounding of 1 + x, and the
// minimax polynomial in s = f / (2 + f) of the classic fdlibm algorithm.
double log1p_f64(double x) {
    constexpr double ln2_hi = 6.93147180369123816490e-01;
    constexpr double ln2_lo = 1.90821492927058770002e-10;
    constexpr double Lp1 = 6.666666666666735130e-01;
    constexpr double Lp2 = 3.999999999940941908e-01;
    constexpr double Lp3 = 2.857142874366239149e-01;
    constexpr double Lp4 = 2.222219843214978396e-01;
    constexpr double Lp5 = 1.818357216161805012e-01;
    constexpr double Lp6 = 1.531383769920937332e-01;
    constexpr double Lp7 = 1.479819860511658591e-01;

    const std::int32_t hx = high_word(x);
    const std::int32_t ax = hx & 0x7FFFFFFF;
    int k = 1;
    double f = 0, c = 0;
    std::int32_t hu = 0;
    if (hx < 0x3FDA827A) {      // x < 0.41422
        if (ax >= 0x3FF00000) { // x <= -1
            if (x == -1.0) return -kInf;
            return kNaN;
        }
        if (ax < 0x3E200000) {             // |x| < 2^-29
            if (ax < 0x3C900000) return x; // |x| < 2^-54
            return x - x * x * 0.5;
        }
        if (hx > 0 || hx <= static_cast<std::int32_t>(0xBFD2BEC3)) { // -0.2929 < x < 0.41422
            // Here 1 + x is never formed, so f is exact and needs no correction. hu is set to 1
            // only to keep clear of the hu == 0 shortcut below.
            k = 0;
            f = x;
            hu = 1;
        }
    }
    if (hx >= 0x7FF00000) return x + x; // +infinity and NaN
    if (k != 0) {
        double u;
        if (hx < 0x43400000) { // x < 2^53: 1 + x rounds, keep what it lost
            u = 1.0 + x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            // Recovers what rounding took from 1 + x, subtracting in the order that suits the
            // larger operand. Dividing by u turns it into a change of the logarithm, as log(u + c)
            // is close to log(u) + c / u.
            c = k > 0 ? 1.0 - (u - x) : x - (u - 1.0);
            c /= u;
        } else {
            u = x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            c = 0;
        }
        hu &= 0x000FFFFF;
        // Keeps u near 1 so that f stays small. For x = 2, u is 3 with k = 1; its significand 1.5
        // is above sqrt(2), so k becomes 2, u becomes 0.75 and f is -0.25.
        if (hu < 0x6A09E) { // significand below sqrt(2): u in [1, sqrt 2)
            u = with_high_word(u, static_cast<std::uint32_t>(hu | 0x3FF00000));
        } else { // u/2 in [sqrt(2)/2, 1)
            ++k;
            u = with_high_word(u, static_cast<std::uint32_t>(hu | 0x3FE00000));
            // Measures the distance to the next power of two, so hu == 0 below means a small f in
            // this branch as well.
            hu = (0x00100000 - hu) >> 2;
        }
        f = u - 1.0;
    }
    const double hfsq = 0.5 * f * f;
    if (hu == 0) { // |f| < 2^-20
        if (f == 0) {
            if (k == 0) return 0.0;
            c += k * ln2_lo;
            return k * ln2_hi + c;
        }
        double R = hfsq * (1.0 - 0.66666666666666666 * f);
        if (k == 0) return f - R;
        // The small terms are combined before they meet k * ln2_hi, so their low digits survive;
        // the last return follows the same order.
        return k * ln2_hi - ((R - (k * ln2_lo + c)) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double R = z * (Lp1 + z * (Lp2 + z * (Lp3 + z * (Lp4 + z * (Lp5 + z * (Lp6 + z * Lp7))))));
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return k * ln2_hi - ((hfsq - (s * (hfsq + R) + (k * ln2_lo + c))) - f);
}

} // namespace qo
