// math.<name>(x) for the script runtime: argument conversion, domain and range rules.
#include "qo/runtime/math.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/libm.hpp"

#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace qo {

namespace {

std::unexpected<ScriptError> domain_error() { return math_domain_error(); }
std::unexpected<ScriptError> range_error() { return script_error(ErrorKind::Overflow); }

// The caller has already computed r, which is discarded when outside is true. A NaN argument makes
// the callers' comparisons false, so it passes through as a result.
Result<ScriptValue> domain_checked(bool outside, double r) {
    if (outside) return domain_error();
    return make_float(r);
}

Result<ScriptValue> real(RealResult r) {
    if (r) return make_float(*r);
    return r.error() == MathFailure::Domain ? domain_error() : range_error();
}

// A NaN from a finite argument is a domain error, an infinity an overflow.
Result<ScriptValue> check_float_result(bool finite_argument, double r) {
    // Only finite arguments are judged: exp of infinity may return infinity, while exp(1000) is an
    // overflow.
    if (finite_argument && std::isnan(r)) return domain_error();
    if (finite_argument && std::isinf(r)) return range_error();
    return make_float(r);
}

// Any name other than log10 and log is taken as log2, so callers must check with is_log first.
double log_by_name(std::string_view name, double m) {
    if (name == "log10") return log10_f64(m);
    if (name == "log") return libm::log(m);
    return libm::log2(m);
}

bool is_log(std::string_view name) { return name == "log" || name == "log2" || name == "log10"; }
bool is_rounding(std::string_view name) { return name == "ceil" || name == "floor" || name == "trunc"; }

// Whether a big integer lies beyond the double range, judged from its leading 64 bits.
bool too_large_for_float(const mpz_class& x) {
    std::size_t bits = mpz_sizeinbase(x.get_mpz_t(), 2);
    if (bits <= 64) return false;
    std::size_t s = bits - 64;
    // Settles huge values without shifting, and keeps s small enough for the int that ldexp takes.
    if (s > 1024) return true;
    mpz_class top;
    // Keeps the leading 64 bits. For 2^1024, which has 1025 bits, s is 961 and top is 2^63, so
    // ldexp yields infinity and the value counts as too large.
    mpz_tdiv_q_2exp(top.get_mpz_t(), x.get_mpz_t(), s);
    mpz_class mag = abs(top);
    double t = static_cast<double>(mpz_get_ui(mag.get_mpz_t()));
    return std::isinf(std::ldexp(t, static_cast<int>(s)));
}

// The logarithm of an integer beyond the double range: log(m) + b·log(2) with x = m·2^b.
Result<ScriptValue> big_log(std::string_view name, const mpz_class& x) {
    if (x < 0) return domain_error();
    // b is the bit length, so the ratio x / 2^b lies from 0.5 up to but not including 1 and always
    // fits a double.
    std::size_t b = mpz_sizeinbase(x.get_mpz_t(), 2);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 2, b);
    mpq_class ratio(x, scale);
    ratio.canonicalize();
    double m = rational_to_double(ratio);
    // Rounding to a double can lift the ratio to 1.0. Half of it with one more power of two is the
    // same value and keeps m below 1.
    if (m == 1.0) {
        m = 0.5;
        ++b;
    }
    double c = name == "log" ? libm::log(2.0) : name == "log2" ? 1.0 : 0.3010299956639812;
    // For 2^2000, b is 2001 and m is 0.5, so log2 gives -1 + 2001 = 2000.
    return make_float(log_by_name(name, m) + static_cast<double>(b) * c);
}

Result<ScriptValue> rounded(std::string_view name, const ScriptValue& x, double f) {
    // An integer is returned as it is, because f may already have lost digits beyond 2^53.
    if (x.is(Kind::Int)) return x;
    // NaN and infinity have no integer value, and they fail with different error kinds.
    if (std::isnan(f)) return script_error(ErrorKind::Value, std::string(msg::float_nan_to_int));
    if (std::isinf(f)) return range_error();
    double r = name == "ceil" ? libm::ceil(f) : name == "floor" ? libm::floor(f) : libm::trunc(f);
    return float_to_int(r);
}

// Divides the integers directly, so no rounding to a double can move the value across a whole
// number. For -7/2, ceil and trunc give -3 and floor gives -4.
Result<ScriptValue> fraction_rounded(std::string_view name, const mpq_class& q) {
    mpz_class r;
    if (name == "ceil")
        mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    else if (name == "floor")
        mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    else
        mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return bigint_to_value(r);
}

// Finds the function by name and applies its rule for bad arguments. f is the argument as a
// double; x itself is needed only by the rounding functions, which keep integers exact.
Result<ScriptValue> float_function(std::string_view name, const ScriptValue& x, double f) {
    const bool finite = std::isfinite(f);
    if (name == "exp") return check_float_result(finite, libm::exp(f));
    if (name == "expm1") return check_float_result(finite, libm::expm1(f));
    if (name == "sinh") return check_float_result(finite, libm::sinh(f));
    if (name == "cosh") return check_float_result(finite, libm::cosh(f));
    if (name == "tanh") return make_float(libm::tanh(f));
    if (name == "asinh") return make_float(libm::asinh(f));
    if (name == "atan") return make_float(libm::atan(f));
    if (name == "erf") return make_float(libm::erf(f));
    if (name == "erfc") return make_float(libm::erfc(f));
    if (name == "sqrt") return domain_checked(f < 0, libm::sqrt(f));
    if (name == "log") return domain_checked(f <= 0, libm::log(f));
    if (name == "log2") return domain_checked(f <= 0, libm::log2(f));
    if (name == "log10") return domain_checked(f <= 0, log10_f64(f));
    if (name == "log1p") return domain_checked(f <= -1, log1p_f64(f));
    if (name == "sin" || name == "cos" || name == "tan") {
        // An infinite angle has no sine, cosine or tangent, while a NaN goes on to the function.
        if (std::isinf(f)) return domain_error();
        return make_float(name == "sin" ? libm::sin(f) : name == "cos" ? libm::cos(f) : libm::tan(f));
    }
    if (name == "asin" || name == "acos") {
        if (!(std::fabs(f) <= 1)) return domain_error();
        return make_float(name == "asin" ? libm::asin(f) : libm::acos(f));
    }
    if (name == "acosh") return domain_checked(f < 1, libm::acosh(f));
    if (name == "atanh") return domain_checked(std::fabs(f) >= 1, libm::atanh(f));
    if (name == "gamma") return real(gamma_f64(f));
    if (name == "lgamma") return real(lgamma_f64(f));
    if (name == "fabs") return make_float(std::fabs(f));
    if (name == "radians") return make_float(f * 0.017453292519943295);
    if (name == "degrees") return make_float(f * 57.29577951308232);
    if (name == "isnan") return make_bool(std::isnan(f));
    if (name == "isinf") return make_bool(std::isinf(f));
    if (name == "isfinite") return make_bool(finite);
    if (is_rounding(name)) return rounded(name, x, f);
    return script_error(ErrorKind::Unsupported, fmt::format("math.{}", name));
}

} // namespace

std::unexpected<ScriptError> math_domain_error() {
    return script_error(ErrorKind::Value, std::string(math_domain_error_message));
}

// Cases that a conversion to double would spoil come first: rounding big integers and fractions,
// and logarithms of integers beyond the double range. Everything else is converted by
// value_to_float, whose error ends the call.
Result<ScriptValue> math_call(std::string_view name, const ScriptValue& x) {
    if (x.is(Kind::BigInt)) {
        if (is_rounding(name)) return x;
        // Both tests are needed: a big integer within the double range takes the ordinary path,
        // and so do the functions other than logarithms.
        if (is_log(name) && too_large_for_float(x.as_bigint())) return big_log(name, x.as_bigint());
    }
    if (x.is(Kind::Fraction) && is_rounding(name)) return fraction_rounded(name, x.as_fraction());
    double f = TRY(value_to_float(x));
    return float_function(name, x, f);
}

} // namespace qo
