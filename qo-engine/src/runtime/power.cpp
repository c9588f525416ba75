// The power operator: exact integer and rational powers, float and complex powers.
#include "qo/runtime/mpf.hpp"
#include "qo/runtime/sym.hpp"
#include "runtime/internal.hpp"

#include <cmath>
#include <limits>

namespace qo {

using namespace py_detail;

namespace {

// Largest |n| that rational_pow_int raises exactly; larger exponents are refused before any
// arithmetic starts.
constexpr std::int64_t kMaxFractionExponent = 100000;
// Whole real exponents up to this size use repeated multiplication in value_complex_pow; the
// others take the polar form.
constexpr double kMaxComplexIntExponent = 100;

Complex cmul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// a^n for n >= 0 by square-and-multiply, least significant bit first.
Complex cpow_uint(Complex a, unsigned n) {
    // Starting from 1 makes n == 0 give 1 even for a zero base. For n = 5 (binary 101) r becomes
    // a, p runs through a^2 and a^4, and r ends as a^5.
    Complex r{1.0, 0.0}, p = a;
    while (n) {
        if (n & 1) r = cmul(r, p);
        n >>= 1;
        if (n) p = cmul(p, p);
    }
    return r;
}

Result<ScriptValue> float_rule(const ScriptValue& a, const ScriptValue& b) {
    double x = TRY(value_to_float(a));
    double y = TRY(value_to_float(b));
    return float_pow(x, y);
}

// Both bool or 64-bit int: 64-bit square-and-multiply until the first overflow.
Result<ScriptValue> small_int_pow(std::int64_t x, std::int64_t n) {
    // A negative exponent leaves the integers: 2 ** -1 is the float 0.5, while a zero base has no
    // reciprocal.
    if (n < 0) {
        if (x == 0) return zero_division();
        return float_pow(static_cast<double>(x), static_cast<double>(n));
    }
    // Bases -1, 0 and 1 cannot overflow, so they are answered for every n >= 0 before the limit
    // below would refuse a large one.
    if (x == -1) return make_int(n % 2 == 0 ? 1 : -1);
    if (x == 0) return make_int(n == 0 ? 1 : 0);
    if (x == 1) return make_int(1);
    // Here |x| >= 2, so the result would need more than 2^32 bits; refusing now avoids starting
    // work that cannot finish.
    if (n >= (std::int64_t{1} << 32)) return beyond_64_bits();
    std::int64_t r = 1, p = x;
    for (std::int64_t k = n; k; k >>= 1) {
        // On overflow the wrapped r is dropped and the whole power restarts from x in GMP.
        if (k & 1)
            if (__builtin_mul_overflow(r, p, &r)) return bigint_pow(mpz_class(static_cast<long>(x)), n);
        // The square after the last bit is not needed, and its overflow would send a fitting
        // result to GMP: 3 ** 32 fits in 64 bits, but the next square, 3^64, does not.
        if (k > 1)
            if (__builtin_mul_overflow(p, p, &p)) return bigint_pow(mpz_class(static_cast<long>(x)), n);
    }
    return make_int(r);
}

} // namespace

// Needs n >= 0, because n is cast to unsigned below; small_int_pow and value_pow deal with
// negative exponents before calling.
Result<ScriptValue> bigint_pow(const mpz_class& x, std::int64_t n) {
    if (n == 0) return make_int(1);
    int s = sgn(x);
    if (s == 0) return make_int(0);
    mpz_class mag = abs(x);
    // A magnitude of 1 has to leave here: its bit length minus one is 0, and the size check below
    // divides by that.
    if (mag == 1) return make_int(s < 0 && (n & 1) ? -1 : 1);
    // (bit length - 1) · n bounds the result's size from below.
    std::uint64_t bits = mpz_sizeinbase(mag.get_mpz_t(), 2) - 1;
    // Dividing the limit avoids the overflow that bits * n could have. For x = 1024, bits is 10,
    // so n may be at most a tenth of the limit.
    if (static_cast<std::uint64_t>(n) > kMaxProductBits / bits) return beyond_64_bits();
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), x.get_mpz_t(), static_cast<unsigned long>(n));
    return bigint_to_value(r);
}

Result<mpq_class> rational_pow_int(const mpq_class& q, std::int64_t n) {
    // Checking the range first also makes the later n = -n valid, since the smallest 64-bit
    // integer has no positive counterpart.
    if (n > kMaxFractionExponent || n < -kMaxFractionExponent)
        return script_error(ErrorKind::Unsupported, std::string(msg::exact_power_limit));
    mpq_class base = q;
    if (n < 0) {
        if (sgn(q) == 0) return zero_division();
        // A negative power is the positive power of the inverse: (-2/3) ** -3 becomes (-3/2) ** 3,
        // which is -27/8.
        mpq_inv(base.get_mpq_t(), q.get_mpq_t());
        n = -n;
    }
    // A reduced fraction's powers are reduced: raise numerator and denominator apart.
    mpq_class r;
    mpz_pow_ui(r.get_num_mpz_t(), base.get_num_mpz_t(), static_cast<unsigned long>(n));
    mpz_pow_ui(r.get_den_mpz_t(), base.get_den_mpz_t(), static_cast<unsigned long>(n));
    r.canonicalize();
    return r;
}

Result<ScriptValue> float_pow(double x, double y) {
    // The order of these tests matters: a zero exponent wins over a NaN base, so nan ** 0.0 is
    // 1.0, and a base of 1.0 wins over a NaN exponent.
    if (y == 0.0) return make_float(1.0);
    if (std::isnan(x)) return make_float(x);
    if (std::isnan(y)) return make_float(x == 1.0 ? 1.0 : std::numeric_limits<double>::quiet_NaN());
    // Only a finite negative exponent counts as division by zero; 0.0 ** -inf goes on to std::pow
    // and gives infinity.
    if (x == 0.0 && y < 0 && std::isfinite(y)) return zero_division();
    // A negative base with a fractional exponent has no real value, so the result turns complex
    // instead of NaN.
    if (x < 0 && std::isfinite(y) && std::trunc(y) != y) return value_complex_pow({x, 0.0}, {y, 0.0});
    double r = std::pow(x, y);
    // Infinity from finite operands means the result was too large; an infinite operand may give
    // infinity as a proper result.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return overflow();
    return make_float(r);
}

Result<ScriptValue> value_complex_pow(Complex a, Complex b) {
    Complex r;
    // A NaN or infinite b.re fails these tests. A zero exponent passes and takes the reciprocal
    // branch with p = 1, so 0 ** 0 is 1.
    if (b.im == 0.0 && std::trunc(b.re) == b.re && std::fabs(b.re) <= kMaxComplexIntExponent) {
        int n = static_cast<int>(b.re);
        if (n > 0) {
            r = cpow_uint(a, static_cast<unsigned>(n));
        } else {
            Complex p = cpow_uint(a, static_cast<unsigned>(-n));
            // 1 / p by Smith's rule.
            if (std::fabs(p.re) >= std::fabs(p.im)) {
                // The real part is the larger one here, so if it is zero then p is zero.
                if (p.re == 0.0) return zero_division();
                double t = p.im / p.re, den = p.re + p.im * t;
                r = {1.0 / den, -t / den};
            } else if (std::fabs(p.im) > std::fabs(p.re)) {
                // Dividing by the larger part avoids squaring both, which could overflow. For p =
                // 3+4i, t is 0.75 and den is 6.25, giving 0.12-0.16i.
                double t = p.re / p.im, den = p.re * t + p.im;
                r = {t / den, -1.0 / den};
            } else {
                // Both comparisons fail only when a part of p is NaN; with finite inputs the check
                // at the end then reports overflow.
                r = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
            }
        }
    } else if (a.re == 0.0 && a.im == 0.0) {
        if (b.re < 0 || b.im != 0.0) return zero_division(); // a NaN imaginary part is not zero
        r = {0.0, 0.0};
    } else {
        // Polar form: the modulus is raised to b.re and the angle multiplied by it, and an
        // imaginary exponent adjusts both. For (-4) ** 0.5 the modulus is 2 and the phase pi/2, so
        // the result is about 2i.
        double vabs = std::hypot(a.re, a.im);
        double len = std::pow(vabs, b.re);
        double at = std::atan2(a.im, a.re);
        double phase = at * b.re;
        if (b.im != 0.0) {
            len /= std::exp(at * b.im);
            phase += b.im * std::log(vabs);
        }
        r = {len * std::cos(phase), len * std::sin(phase)};
    }
    bool inputs_finite = std::isfinite(a.re) && std::isfinite(a.im) && std::isfinite(b.re) && std::isfinite(b.im);
    if (inputs_finite && !(std::isfinite(r.re) && std::isfinite(r.im))) return overflow();
    return make_complex(r.re, r.im);
}

Result<ScriptValue> value_pow(const ScriptValue& a, const ScriptValue& b) {
    if (a.is_small_int() && b.is_small_int()) return small_int_pow(a.as_int(), b.as_int());
    if (a.is(Kind::Float) && b.is(Kind::Float)) return float_pow(a.as_float(), b.as_float());
    // An empty optional means the operator does not concern that family and the search goes on; a
    // filled one is final, even when it holds an error.
    if (auto r = mpf_binary_op(a, b, "**")) return std::move(*r);
    if (auto r = sym_binary_op(a, b, "**")) return std::move(*r);

    if (a.is(Kind::Complex) || b.is(Kind::Complex)) {
        auto x = value_to_complex(a), y = value_to_complex(b);
        if (x && y) return value_complex_pow(*x, *y);
    }
    if (a.is(Kind::Fraction) || b.is(Kind::Fraction)) {
        // Set when the exponent is a whole number, including a Fraction with denominator 1. It
        // stays empty for the other exponents, which go to the float rule below.
        std::optional<std::int64_t> n;
        if (b.is_small_int()) {
            n = b.as_int();
        } else if (b.is(Kind::Fraction) && b.as_fraction().get_den() == 1) {
            const mpz_class& num = b.as_fraction().get_num();
            if (!mpz_fits_slong_p(num.get_mpz_t())) return beyond_64_bits();
            n = mpz_get_si(num.get_mpz_t());
        }
        if (n) {
            switch (a.kind()) {
            case Kind::Bool:
            case Kind::Int:
            case Kind::BigInt:
                // An integer base gets here only with a Fraction exponent. Calling again with a
                // plain integer keeps the result an integer: 2 ** Fraction(3) is 8, while 2 **
                // Fraction(-3) is Fraction(1, 8).
                if (*n >= 0) return value_pow(a, make_int(*n));
                return new_fraction(TRY(rational_pow_int(mpq_class(to_mpz(a)), *n)));
            case Kind::Fraction: return new_fraction(TRY(rational_pow_int(a.as_fraction(), *n)));
            case Kind::Float:
            case Kind::Mpf: return float_rule(a, b);
            default: return operand_error("**");
            }
        }
        if (is_numeric(a) || a.is(Kind::Fraction)) return float_rule(a, b);
        return operand_error("**");
    }
    if (a.is_small_int() && b.is_small_int()) return small_int_pow(a.as_int(), b.as_int());
    if ((a.is(Kind::BigInt) || b.is(Kind::BigInt)) && is_exact_int(a) && is_exact_int(b)) {
        if (b.is(Kind::BigInt) ? sgn(b.as_bigint()) < 0 : b.as_int() < 0) return float_rule(a, b);
        mpz_class x = to_mpz(a);
        // Bases 0, 1 and -1 have an answer for an exponent of any size, so they come before the
        // refusal of a BigInt exponent; for -1 only the parity counts.
        if (x == 0) return make_int(0);
        if (x == 1) return make_int(1);
        if (x == -1) {
            bool odd = b.is(Kind::BigInt) ? mpz_odd_p(b.as_bigint().get_mpz_t()) : (b.as_int() & 1);
            return make_int(odd ? -1 : 1);
        }
        if (b.is(Kind::BigInt)) return beyond_64_bits();
        return bigint_pow(x, b.as_int());
    }
    if (is_numeric(a) && is_numeric(b)) return float_rule(a, b);
    return operand_error("**");
}

} // namespace qo
