// Gamma and log-gamma on doubles: the Lanczos approximation with the reflection formula, so
// that the results do not depend on the platform's own gamma functions.
#include "qo/runtime/libm.hpp"
#include "qo/runtime/math.hpp"

#include <cmath>
#include <limits>

namespace qo {

namespace {

constexpr double lanczos_g = 6.024680040776729583740234375;
constexpr double lanczos_g_minus_half = 5.524680040776729583740234375;
constexpr double pi = 3.141592653589793;
constexpr double log_pi = 1.1447298858494002;

// Both tables are stored lowest degree first and must keep equal length, since lanczos_sum walks
// them with one index.
constexpr double lanczos_num[13] = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,  6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002,
};
constexpr double lanczos_den[13] = {
    0.0,       39916800.0, 120543840.0, 150917976.0, 105258076.0, 45995730.0, 13339535.0,
    2637558.0, 357423.0,   32670.0,     1925.0,      66.0,        1.0,
};

// Entry i holds i!, and each value is exact in a double. As gamma(n) is (n - 1)!, the table covers
// n from 1 to 23.
constexpr double factorials[23] = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

} // namespace

// Evaluates the quotient of two polynomials of degree 12. The argument must be positive: the
// denominator has a zero constant term, so it vanishes at 0.
double lanczos_sum(double x) {
    double num = 0.0;
    double den = 0.0;
    if (x < 5.0) {
        for (int i = 12; i >= 0; --i) {
            num = num * x + lanczos_num[i];
            den = den * x + lanczos_den[i];
        }
    } else {
        // For larger x both polynomials are evaluated in 1/x, which divides each by x^12. The
        // quotient is unchanged, but the high powers of x cannot overflow.
        for (int i = 0; i <= 12; ++i) {
            num = num / x + lanczos_num[i];
            den = den / x + lanczos_den[i];
        }
    }
    return num / den;
}

// Computes sin(pi * x) by reducing x modulo 2 before multiplying by pi, so a large x loses no
// accuracy to a rounded product.
double sinpi(double x) {
    double y = libm::fmod(libm::fabs(x), 2.0);
    double r;
    // The nearest half picks a formula whose argument stays within about pi/4 of zero. For y =
    // 0.9, 2y rounds to 2 and the result is sin(pi * 0.1).
    switch (static_cast<int>(libm::round(2.0 * y))) {
    case 0: r = libm::sin(pi * y); break;
    case 1: r = libm::cos(pi * (y - 0.5)); break;
    case 2: r = libm::sin(pi * (1.0 - y)); break;
    case 3: r = -libm::cos(pi * (y - 1.5)); break;
    case 4: r = libm::sin(pi * (y - 2.0)); break;
    default: r = std::numeric_limits<double>::quiet_NaN(); break;
    }
    // The sine is odd, so the sign removed by fabs is put back here.
    return std::copysign(1.0, x) * r;
}

RealResult gamma_f64(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) {
        if (x > 0) return x;
        return std::unexpected(MathFailure::Domain);
    }
    if (x == 0.0) return std::unexpected(MathFailure::Domain);
    // Whole numbers are settled first: negative ones are poles, and small positive ones come
    // exactly from the table, as gamma(5) = factorials[4] = 24.
    if (libm::trunc(x) == x) {
        if (x < 0.0) return std::unexpected(MathFailure::Domain);
        if (x <= 23.0) return factorials[static_cast<int>(x) - 1];
    }
    double a = libm::fabs(x);
    // So close to zero gamma(x) equals 1/x to double precision; the quotient can still overflow
    // when x is subnormal.
    if (a < 1e-20) {
        double r = 1.0 / x;
        if (std::isinf(r)) return std::unexpected(MathFailure::Overflow);
        return r;
    }
    if (a > 200.0) {
        // The true value is too small for a double, so only a zero with the right sign is left.
        // Integers have been handled above, so sinpi is not zero here.
        if (x < 0.0) return 0.0 / sinpi(x);
        return std::unexpected(MathFailure::Overflow);
    }
    double y = a + lanczos_g_minus_half;
    // The rounding error of the sum above, carried into the result as a relative correction.
    double z = a > lanczos_g_minus_half ? (y - a) - lanczos_g_minus_half : (y - lanczos_g_minus_half) - a;
    z = z * lanczos_g / y;
    double r;
    // The reflection formula gives gamma(-a) as -pi / (a * sin(pi * a) * gamma(a)). Since gamma(a)
    // is now a divisor, the correction is subtracted and the power divides.
    if (x < 0.0) {
        r = -pi / sinpi(a) / a * libm::exp(y) / lanczos_sum(a);
        r -= z * r;
        if (a < 140.0) {
            r /= libm::pow(y, a - 0.5);
        } else {
            // The power is applied as two equal halves because it can overflow when the result
            // does not. At a = 160, y^159.5 is near 1e354, while each half is near 1e177.
            double p = libm::pow(y, a / 2.0 - 0.25);
            r /= p;
            r /= p;
        }
    } else {
        r = lanczos_sum(a) / libm::exp(y);
        r += z * r;
        if (a < 140.0) {
            r *= libm::pow(y, a - 0.5);
        } else {
            double p = libm::pow(y, a / 2.0 - 0.25);
            r *= p;
            r *= p;
        }
    }
    if (std::isinf(r)) return std::unexpected(MathFailure::Overflow);
    return r;
}

RealResult lgamma_f64(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return std::numeric_limits<double>::infinity();
    // 1 and 2 return an exact zero, which the approximation might miss by a rounding error; zero
    // and negative integers are poles.
    if (libm::trunc(x) == x && x <= 2.0) {
        if (x <= 0.0) return std::unexpected(MathFailure::Domain);
        return 0.0;
    }
    double a = libm::fabs(x);
    if (a < 1e-20) return -libm::log(a);
    // This and the next line are the logarithm of the product used in gamma_f64, so large
    // arguments do not overflow in between.
    double r = libm::log(lanczos_sum(a)) - lanczos_g;
    r += (a - 0.5) * (libm::log(a + lanczos_g - 0.5) - 1.0);
    // The reflection formula in logarithms. It takes the absolute value of the sine, so the result
    // is log|gamma(x)| and the sign of gamma is lost.
    if (x < 0.0) r = log_pi - libm::log(libm::fabs(sinpi(a))) - libm::log(a) - r;
    if (std::isinf(r)) return std::unexpected(MathFailure::Overflow);
    return r;
}

} // namespace qo
