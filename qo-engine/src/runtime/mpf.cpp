/*
 * Converts script numbers to MPFR values, compares them and does the arithmetic of pairs that
 * include an mpf. Operators enter through mpf_binary_op, which returns nullopt for pairs it does
 * not claim so that the caller can try other rules. For a claimed pair, both operands pass through
 * value_to_mpf, the result is rounded to the working precision, and mpf_to_float turns it into a
 * plain float, so arithmetic here never yields an mpf.
 */
#include "qo/runtime/mpf.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace qo {

ScriptValue new_mpf(const Mpfr& x) { return ScriptValue::from_payload(Kind::Mpf, new MpfObj(x)); }

Mpfr mpf_parse_decimal(std::string_view text, mpfr_prec_t prec) {
    Mpfr r(prec);
    // mpfr_set_str needs a terminating NUL, which a string_view does not promise, hence the copy.
    mpfr_set_str(r.get(), std::string(text).c_str(), 10, MPFR_RNDN);
    return r;
}

std::optional<Mpfr> value_to_mpf(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: {
        Mpfr r(kMpfConversionBits);
        mpfr_set_si(r.get(), v.as_int(), MPFR_RNDN); // 64 bits hold every 64-bit integer
        return r;
    }
    case Kind::BigInt: {
        // The integer rounded once to 64 bits, as reading its decimal digits would give.
        Mpfr r(kMpfConversionBits);
        mpfr_set_z(r.get(), v.as_bigint().get_mpz_t(), MPFR_RNDN);
        return r;
    }
    case Kind::Float: {
        Mpfr r(kMpfConversionBits);
        mpfr_set_d(r.get(), v.as_float(), MPFR_RNDN);
        return r;
    }
    case Kind::Fraction: {
        // Numerator and denominator are each rounded before the quotient is, so the last bits can
        // differ from rounding the exact ratio once.
        Mpfr n(kMpfConversionBits), d(kMpfConversionBits), r(kMpfConversionBits);
        mpfr_set_z(n.get(), v.as_fraction().get_num_mpz_t(), MPFR_RNDN);
        mpfr_set_z(d.get(), v.as_fraction().get_den_mpz_t(), MPFR_RNDN);
        mpfr_div(r.get(), n.get(), d.get(), MPFR_RNDN);
        return r;
    }
    case Kind::Mpf: return v.as_mpf().v;
    default: return std::nullopt;
    }
}

double mpf_to_float(mpfr_srcptr x) {
    if (mpfr_nan_p(x)) return std::numeric_limits<double>::quiet_NaN();
    // Drops the sign of a zero: mpfr_get_d would return -0.0 for a negative one.
    if (mpfr_zero_p(x)) return 0.0;
    return mpfr_get_d(x, MPFR_RNDN); // correctly rounded, subnormals included
}

Ordering mpf_compare(const ScriptValue& a, const ScriptValue& b) {
    auto x = value_to_mpf(a);
    if (!x) return Ordering::Unordered;
    auto y = value_to_mpf(b);
    // NaN has to be caught before mpfr_cmp, which returns 0 for it and would make it compare
    // equal.
    if (!y || mpfr_nan_p(x->get()) || mpfr_nan_p(y->get())) return Ordering::Unordered;
    int c = mpfr_cmp(x->get(), y->get());
    return c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal;
}

namespace {

// Integral exponents below this are done by repeated multiplication. The bound is under 2^31, so
// the exponent fits a long and can be negated.
constexpr double kMaxIntExponent = 1e9;

// base^n at the working precision by square-and-multiply, every product rounded.
void pow_uint(Mpfr& r, const Mpfr& base, unsigned long n) {
    Mpfr p2(kMpfWorkingBits);
    mpfr_set(p2.get(), base.get(), MPFR_RNDN);
    mpfr_set_ui(r.get(), 1, MPFR_RNDN);
    while (n) {
        // For n = 13, binary 1101, r collects base^1, base^4 and base^8; for n = 0 it stays 1.
        if (n & 1) mpfr_mul(r.get(), r.get(), p2.get(), MPFR_RNDN);
        n >>= 1;
        if (n) mpfr_mul(p2.get(), p2.get(), p2.get(), MPFR_RNDN);
    }
}

Result<ScriptValue> mpf_pow(const Mpfr& x, const Mpfr& y) {
    Mpfr r(kMpfWorkingBits);
    bool integral = mpfr_integer_p(y.get()) && std::fabs(mpfr_get_d(y.get(), MPFR_RNDN)) < kMaxIntExponent;
    if (integral) {
        long n = mpfr_get_si(y.get(), MPFR_RNDN);
        if (mpfr_zero_p(x.get()) && n < 0) return script_error(ErrorKind::ZeroDivision);
        pow_uint(r, x, n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n));
        // The positive power is inverted last: 2 to the -3 gives 8, then 0.125.
        if (n < 0) mpfr_ui_div(r.get(), 1, r.get(), MPFR_RNDN);
        return make_float(mpf_to_float(r.get()));
    }
    // Here y is fractional, infinite, NaN or at least 1e9 in size; a negative base is refused for
    // all of these, minus infinity included.
    if ((mpfr_number_p(x.get()) && mpfr_sgn(x.get()) < 0) || (mpfr_inf_p(x.get()) && mpfr_sgn(x.get()) < 0))
        return script_error(ErrorKind::Unsupported, "a complex power (mpc) of a negative mpf");
    if (mpfr_zero_p(x.get())) {
        bool negative = !mpfr_nan_p(y.get()) && mpfr_sgn(y.get()) < 0;
        if (negative) return script_error(ErrorKind::ZeroDivision);
        return make_float(0.0);
    }
    mpfr_pow(r.get(), x.get(), y.get(), MPFR_RNDN);
    return make_float(mpf_to_float(r.get()));
}

} // namespace

std::optional<Result<ScriptValue>> mpf_binary_op(const ScriptValue& a, const ScriptValue& b, std::string_view op) {
    if (!a.is(Kind::Mpf) && !b.is(Kind::Mpf)) return std::nullopt;
    if (a.is(Kind::Complex) || b.is(Kind::Complex)) return std::nullopt;
    auto x = value_to_mpf(a);
    auto y = value_to_mpf(b);
    // From here on the pair is claimed, so an operand without an mpf value, such as an Expr, is an
    // error and not nullopt.
    if (!x || !y) return script_error(ErrorKind::Type, "unsupported operand type(s) for " + std::string(op));
    Mpfr r(kMpfWorkingBits);
    // An op other than these four is taken to be a power.
    if (op == "+")
        mpfr_add(r.get(), x->get(), y->get(), MPFR_RNDN);
    else if (op == "-")
        mpfr_sub(r.get(), x->get(), y->get(), MPFR_RNDN);
    else if (op == "*")
        mpfr_mul(r.get(), x->get(), y->get(), MPFR_RNDN);
    else if (op == "/") {
        if (mpfr_zero_p(y->get())) return script_error(ErrorKind::ZeroDivision);
        mpfr_div(r.get(), x->get(), y->get(), MPFR_RNDN);
    } else
        return mpf_pow(*x, *y);
    return make_float(mpf_to_float(r.get()));
}

} // namespace qo
