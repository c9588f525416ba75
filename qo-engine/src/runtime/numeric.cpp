// The numeric tower: conversions between the numeric kinds and the arithmetic operators.
#include "qo/runtime/mpf.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "runtime/internal.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace qo {

using namespace py_detail;

// Conversions

ScriptValue bigint_to_value(const mpz_class& x) {
    // Integers that fit a long become small ints, so a big int made here always lies outside that
    // range. Results that shrink back, such as 2^63 - 1 computed from 2^63, change kind on the way
    // out.
    if (mpz_fits_slong_p(x.get_mpz_t())) return make_int(mpz_get_si(x.get_mpz_t()));
    auto* o = new BigIntObj;
    o->v = x;
    return ScriptValue::from_payload(Kind::BigInt, o);
}

Result<ScriptValue> bigint_result(const mpz_class& x) {
    // Only products go through this limit. Sums and differences call bigint_to_value directly, as
    // they are at most one bit longer than the longer operand.
    if (mpz_sizeinbase(x.get_mpz_t(), 2) > kMaxProductBits) return beyond_64_bits();
    return bigint_to_value(x);
}

ScriptValue new_fraction(mpq_class q) {
    // Reduces the ratio and makes the denominator positive, so q must not have a zero denominator.
    // The kind stays Fraction even for whole values: 1/2 + 1/2 is the Fraction 1.
    q.canonicalize();
    auto* o = new FractionObj;
    o->v = std::move(q);
    return ScriptValue::from_payload(Kind::Fraction, o);
}

std::optional<mpq_class> value_to_rational(const ScriptValue& v) {
    if (v.is(Kind::Fraction)) return v.as_fraction();
    // A float gives nullopt here although it has an exact ratio, which is why a Fraction with a
    // float is worked out in floating point by the operators.
    if (!is_exact_int(v)) return std::nullopt;
    return mpq_class(to_mpz(v));
}

std::optional<Complex> value_to_complex(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Complex: return v.as_complex();
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Fraction:
    case Kind::Mpf:
    case Kind::Expr: {
        auto d = value_to_float(v);
        // The error of value_to_float is dropped: nullopt sends the caller on to its next rule.
        if (!d) return std::nullopt;
        return Complex{*d, 0.0};
    }
    default: return std::nullopt;
    }
}

Result<mpq_class> float_to_ratio(double x) {
    // NaN and the infinities have no ratio and must not reach mpq_set_d. A finite value gives the
    // ratio of the stored double: 0.75 is 3/4, but 0.1 is not 1/10, since its denominator is a
    // power of two.
    if (std::isnan(x)) return script_error(ErrorKind::Value, std::string(msg::nan_ratio));
    if (std::isinf(x)) return overflow();
    mpq_class q;
    mpq_set_d(q.get_mpq_t(), x); // exact: every double is a dyadic rational
    q.canonicalize();
    return q;
}

std::optional<Ref<ExprNode>> value_to_exact_expr(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt: return ExprNode::make_number(mpq_class(to_mpz(v)));
    case Kind::Fraction: return ExprNode::make_number(v.as_fraction());
    case Kind::Float: {
        // This test is what makes the dereference below valid: float_to_ratio fails only for NaN
        // and the infinities.
        if (!std::isfinite(v.as_float())) return std::nullopt;
        return ExprNode::make_number(*float_to_ratio(v.as_float()));
    }
    case Kind::Expr: return v.expr_ref();
    default: return std::nullopt;
    }
}

// The exact and mixed rules shared by + - *

namespace {

// Operands are tried by the mpf handler and then by the symbolic handler before any rule.
std::optional<Result<ScriptValue>> handed_off(const ScriptValue& a, const ScriptValue& b, std::string_view op) {
    // An engaged optional settles the operation, even when it holds an error; only nullopt lets
    // the next rule run.
    if (auto r = mpf_binary_op(a, b, op)) return r;
    return sym_binary_op(a, b, op);
}

bool either(const ScriptValue& a, const ScriptValue& b, Kind k) { return a.is(k) || b.is(k); }

enum class Op { Add, Sub, Mul };

// Rules for an operand pair that involves a big int, a complex or a Fraction; nullopt when none
// of them applies.
std::optional<Result<ScriptValue>> exact_rules(Op op, const ScriptValue& a, const ScriptValue& b) {
    if (either(a, b, Kind::BigInt) && is_exact_int(a) && is_exact_int(b)) {
        mpz_class x = to_mpz(a), y = to_mpz(b);
        switch (op) {
        case Op::Add: return bigint_to_value(mpz_class(x + y));
        case Op::Sub: return bigint_to_value(mpz_class(x - y));
        case Op::Mul:
            // A product of a bits and b bits has at least a + b - 1 bits: refuse it unbuilt.
            if (mpz_sizeinbase(x.get_mpz_t(), 2) + mpz_sizeinbase(y.get_mpz_t(), 2) - 1 > kMaxProductBits &&
                sgn(x) != 0 && sgn(y) != 0)
                return beyond_64_bits();
            // The estimate above can be one bit low: 7 * 7 = 49 takes 6 bits where 3 + 3 - 1 gives
            // 5. So the finished product is measured again.
            return bigint_result(mpz_class(x * y));
        }
    }
    // Complex is tried before Fraction, so a Fraction with a complex gives a complex. If either
    // operand has no complex value, the later rules get their turn.
    if (either(a, b, Kind::Complex)) {
        auto x = value_to_complex(a), y = value_to_complex(b);
        if (x && y) {
            switch (op) {
            case Op::Add: return make_complex(x->re + y->re, x->im + y->im);
            case Op::Sub: return make_complex(x->re - y->re, x->im - y->im);
            case Op::Mul: return make_complex(x->re * y->re - x->im * y->im, x->re * y->im + x->im * y->re);
            }
        }
    }
    if (either(a, b, Kind::Fraction)) {
        // Both have a ratio only when the other operand is a Fraction or an exact integer, and
        // then the result is exact.
        auto x = value_to_rational(a), y = value_to_rational(b);
        if (x && y) {
            switch (op) {
            case Op::Add: return new_fraction(*x + *y);
            case Op::Sub: return new_fraction(*x - *y);
            case Op::Mul: return new_fraction(*x * *y);
            }
        }
        // A Fraction with a float goes round again as two floats (and counts again).
        if ((a.is(Kind::Fraction) && b.is(Kind::Float)) || (a.is(Kind::Float) && b.is(Kind::Fraction))) {
            ScriptValue fa = make_float(*value_to_float(a)), fb = make_float(*value_to_float(b));
            switch (op) {
            case Op::Add: return value_add(fa, fb);
            case Op::Sub: return value_sub(fa, fb);
            case Op::Mul: return value_mul(fa, fb);
            }
        }
    }
    return std::nullopt;
}

template <class F> Result<ScriptValue> float_rule(const ScriptValue& a, const ScriptValue& b, F f) {
    // The left operand is converted first, so its error is the one reported when both fail.
    double x = TRY(value_to_float(a));
    double y = TRY(value_to_float(b));
    return make_float(f(x, y));
}

// Result sizes beyond this are refused before anything is allocated.
constexpr std::size_t kMaxRepeatBytes = std::size_t{1} << 30;

Result<ScriptValue> repeat_str(const std::string& s, std::int64_t count) {
    // Besides giving the empty string for counts below 1, this keeps the division by s.size()
    // below from dividing by zero.
    if (count < 1 || s.empty()) return new_str(std::string_view());
    // Dividing the limit avoids a product that could wrap. A 3-byte string may be repeated
    // 1073741824 / 3 = 357913941 times at most.
    if (static_cast<std::uint64_t>(count) > kMaxRepeatBytes / s.size()) return overflow();
    try {
        std::string out;
        out.reserve(s.size() * static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) out += s;
        return new_str(std::move(out));
    } catch (const std::bad_alloc&) {
        // A size within the limit can still fail to allocate; the script then sees the same
        // overflow error.
        return overflow();
    }
}

Result<ScriptValue> repeat_list(const ScriptValue& list, std::int64_t count) {
    Items src = list.items(); // copied once: a list may be repeated into itself later
    if (count < 1 || src.empty()) return new_list({});
    // The limit counts the bytes of the list's own slots, not what the elements hold. src is known
    // not to be empty here, so the division is valid.
    if (static_cast<std::uint64_t>(count) > kMaxRepeatBytes / sizeof(ScriptValue) / src.size()) return overflow();
    try {
        Items out;
        out.reserve(src.size() * static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) out.insert(out.end(), src.begin(), src.end());
        return new_list(std::move(out));
    } catch (const std::bad_alloc&) {
        return overflow();
    }
}

// Runs when the quick paths of value_add do not settle the sum. The order matters: handlers for
// mpf and symbolic operands, small ints, exact rules, floats, then concatenation, and an operand
// error if nothing fits.
[[gnu::noinline]] Result<ScriptValue> add_rules(const ScriptValue& a, const ScriptValue& b) {
    if (auto r = handed_off(a, b, "+")) return std::move(*r);
    // Two Kind::Int operands get here only after their sum overflowed in value_add, so it is built
    // as a big int: 9223372036854775807 + 1 gives 9223372036854775808.
    if (a.is_small_int() && b.is_small_int()) {
        std::int64_t r;
        if (!__builtin_add_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
        return bigint_to_value(mpz_class(to_mpz(a) + to_mpz(b)));
    }
    if (auto r = exact_rules(Op::Add, a, b)) return std::move(*r);
    // The exact rules have to come first: read as a double, 2^53 + 1 is already rounded to 2^53.
    if (is_numeric(a) && is_numeric(b)) return float_rule(a, b, [](double x, double y) { return x + y; });
    // Concatenation needs equal kinds, so a list plus a tuple is an operand error. The result is a
    // new value and neither operand is changed.
    if (a.kind() == b.kind()) {
        switch (a.kind()) {
        case Kind::Str: return new_str(a.as_str() + b.as_str());
        case Kind::List:
        case Kind::Tuple: {
            Items out;
            out.reserve(a.items().size() + b.items().size());
            out.insert(out.end(), a.items().begin(), a.items().end());
            out.insert(out.end(), b.items().begin(), b.items().end());
            return a.is(Kind::List) ? new_list(std::move(out)) : make_tuple(std::move(out));
        }
        default: break;
        }
    }
    return operand_error("+");
}

[[gnu::noinline]] Result<ScriptValue> sub_rules(const ScriptValue& a, const ScriptValue& b) {
    if (auto r = handed_off(a, b, "-")) return std::move(*r);
    // Lists and sets mix freely here and the result is a set: [3, 1, 3] - [1] keeps 3 and 3, which
    // unique_values reduces to one.
    if ((a.is(Kind::List) || a.is(Kind::Set)) && (b.is(Kind::List) || b.is(Kind::Set))) {
        Items left = a.items(), right = b.items(); // both copied first: a - a works
        Items kept;
        for (ScriptValue& x : left)
            if (find_equal(right, x) < 0) kept.push_back(std::move(x));
        return new_set(unique_values(std::move(kept)));
    }
    if (a.is_small_int() && b.is_small_int()) {
        std::int64_t r;
        if (!__builtin_sub_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
        return bigint_to_value(mpz_class(to_mpz(a) - to_mpz(b)));
    }
    if (auto r = exact_rules(Op::Sub, a, b)) return std::move(*r);
    if (is_numeric(a) && is_numeric(b)) return float_rule(a, b, [](double x, double y) { return x - y; });
    return operand_error("-");
}

[[gnu::noinline]] Result<ScriptValue> mul_rules(const ScriptValue& a, const ScriptValue& b) {
    if (auto r = handed_off(a, b, "*")) return std::move(*r);
    if (a.is_small_int() && b.is_small_int()) {
        std::int64_t r;
        if (!__builtin_mul_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
        return bigint_to_value(mpz_class(to_mpz(a) * to_mpz(b)));
    }
    if (auto r = exact_rules(Op::Mul, a, b)) return std::move(*r);
    // Either order works, but the count must be Kind::Int: a bool or a big int does not match
    // these four lines.
    if (a.is(Kind::Str) && b.is(Kind::Int)) return repeat_str(a.as_str(), b.as_int());
    if (a.is(Kind::Int) && b.is(Kind::Str)) return repeat_str(b.as_str(), a.as_int());
    if (a.is(Kind::List) && b.is(Kind::Int)) return repeat_list(a, b.as_int());
    if (a.is(Kind::Int) && b.is(Kind::List)) return repeat_list(b, a.as_int());
    if (is_numeric(a) && is_numeric(b)) return float_rule(a, b, [](double x, double y) { return x * y; });
    return operand_error("*");
}

// Smith's complex division.
Result<ScriptValue> complex_div(Complex a, Complex b) {
    double c = b.re, d = b.im;
    // Scaling by the larger part of the divisor keeps |r| at most 1 and avoids forming c*c + d*d,
    // which could overflow. For (1+2i)/(3+4i), r = 0.75 and den = 6.25, which gives 0.44 + 0.08i.
    if (std::fabs(c) >= std::fabs(d)) {
        // c is the larger part in this branch, so a zero c means that d is zero too.
        if (c == 0.0) return zero_division();
        double r = d / c, den = c + d * r;
        return make_complex((a.re + a.im * r) / den, (a.im - a.re * r) / den);
    }
    if (std::fabs(d) > std::fabs(c)) {
        double r = c / d, den = c * r + d;
        return make_complex((a.re * r + a.im) / den, (a.im * r - a.re) / den);
    }
    // Reached only when c or d is NaN, as both comparisons are then false.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return make_complex(nan, nan);
}

[[gnu::noinline]] Result<ScriptValue> truediv_rules(const ScriptValue& a, const ScriptValue& b) {
    if (auto r = handed_off(a, b, "/")) return std::move(*r);
    if (either(a, b, Kind::Complex)) {
        auto x = value_to_complex(a), y = value_to_complex(b);
        if (x && y) return complex_div(*x, *y);
    }
    if (either(a, b, Kind::Fraction)) {
        auto x = value_to_rational(a), y = value_to_rational(b);
        if (x && y) {
            // The test must precede the quotient, because GMP treats a zero divisor as a fatal
            // arithmetic error.
            if (sgn(*y) == 0) return zero_division();
            return new_fraction(*x / *y);
        }
        if ((a.is(Kind::Fraction) && b.is(Kind::Float)) || (a.is(Kind::Float) && b.is(Kind::Fraction)))
            return value_truediv(make_float(*value_to_float(a)), make_float(*value_to_float(b)));
    }
    // The quotient is formed exactly and rounded once, so integers too large for a double can
    // still be divided: 10^400 / 10^399 gives 10.0. Only a quotient that is itself too large is an
    // overflow.
    if (either(a, b, Kind::BigInt) && is_exact_int(a) && is_exact_int(b)) {
        mpz_class y = to_mpz(b);
        if (sgn(y) == 0) return zero_division();
        mpq_class q(to_mpz(a), y);
        q.canonicalize(); // the constructor neither reduces nor moves the sign to the numerator
        double d = rational_to_double(q);
        if (std::isinf(d)) return overflow();
        return make_float(d);
    }
    if (is_numeric(a) && is_numeric(b)) {
        // The divisor is read first, so a zero one is reported even if the dividend has no float
        // value.
        double y = TRY(value_to_float(b));
        if (y == 0.0) return zero_division();
        double x = TRY(value_to_float(a));
        return make_float(x / y);
    }
    return operand_error("/");
}

} // namespace

// Operators

namespace {

// Both operands bool, int or float and at least one a float: the pair takes the float rule at
// once (no other rule can claim it), read without a call.
inline bool plain_floats(const ScriptValue& a, const ScriptValue& b, double& x, double& y) {
    // One bit per accepted kind; a pair passes when both bits are set, which needs kind values
    // below 32. The test does not demand a float, so two ints pass as well: value_add, value_sub
    // and value_mul exclude them beforehand, while value_truediv relies on it. x and y are written
    // only when the result is true.
    constexpr unsigned plain =
        (1u << unsigned(Kind::Bool)) | (1u << unsigned(Kind::Int)) | (1u << unsigned(Kind::Float));
    if (!((plain >> unsigned(a.kind())) & (plain >> unsigned(b.kind())) & 1u)) return false;
    x = a.is(Kind::Float) ? a.as_float() : static_cast<double>(a.as_int());
    y = b.is(Kind::Float) ? b.as_float() : static_cast<double>(b.as_int());
    return true;
}

} // namespace

// Counts a step first and stops if that fails. Int pairs and plain float pairs are then answered
// on the spot; the rest, along with an int sum that overflowed, goes to add_rules.
Result<ScriptValue> value_add(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    if (a.is(Kind::Int) && b.is(Kind::Int)) {
        std::int64_t r;
        if (!__builtin_add_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
    } else if (double x, y; !a.is_small_int() || !b.is_small_int()) {
        // The condition above keeps pairs of small ints away from this line, which would turn
        // their sum into a float.
        if (plain_floats(a, b, x, y)) return make_float(x + y);
    }
    return add_rules(a, b);
}

// Takes the same path as value_add; an overflowing int difference and the difference of lists or
// sets are left to sub_rules.
Result<ScriptValue> value_sub(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    if (a.is(Kind::Int) && b.is(Kind::Int)) {
        std::int64_t r;
        if (!__builtin_sub_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
    } else if (double x, y; !a.is_small_int() || !b.is_small_int()) {
        if (plain_floats(a, b, x, y)) return make_float(x - y);
    }
    return sub_rules(a, b);
}

Result<ScriptValue> value_mul(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    if (a.is(Kind::Int) && b.is(Kind::Int)) {
        std::int64_t r;
        // On overflow r is not used and mul_rules repeats the product with big ints: 3037000500
        // squared is 9223372037000250000, just above the 64-bit maximum.
        if (!__builtin_mul_overflow(a.as_int(), b.as_int(), &r)) return make_int(r);
    } else if (double x, y; !a.is_small_int() || !b.is_small_int()) {
        if (plain_floats(a, b, x, y)) return make_float(x * y);
    }
    return mul_rules(a, b);
}

Result<ScriptValue> value_truediv(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    // No integer rule: two ints are divided as floats too.
    if (double x, y; plain_floats(a, b, x, y)) {
        // The comparison also holds for -0.0 and for an int or bool zero, which plain_floats has
        // turned into 0.0.
        if (y == 0.0) return zero_division();
        return make_float(x / y);
    }
    return truediv_rules(a, b);
}

Result<ScriptValue> value_neg(const ScriptValue& a) {
    switch (a.kind()) {
    case Kind::Bool: return make_int(-a.as_int());
    case Kind::Int:
        // The smallest 64-bit integer has no positive counterpart in 64 bits, so its negation is
        // the big int 2^63. The BigInt case below undoes this: -(2^63) fits again and comes back
        // as an int.
        if (a.as_int() == std::numeric_limits<std::int64_t>::min()) return bigint_to_value(-to_mpz(a));
        return make_int(-a.as_int());
    case Kind::BigInt: return bigint_to_value(mpz_class(-a.as_bigint()));
    case Kind::Float: return make_float(-a.as_float());
    case Kind::Complex: return make_complex(-a.as_complex().re, -a.as_complex().im);
    case Kind::Fraction: return new_fraction(mpq_class(-a.as_fraction()));
    case Kind::Expr:
        // sym_neg is given a clone, so the operand's own tree is not handed over.
        return symbolic_result([&]() -> Result<ScriptValue> { return new_expr(sym_neg(expr_clone(a.as_expr()))); });
    case Kind::Poly:
        return symbolic_result([&]() -> Result<ScriptValue> { return new_poly_value(poly_neg(a.as_poly())); });
    case Kind::Mpf: {
        double d = mpf_to_float(a.as_mpf().v.get());
        return make_float(d == 0.0 ? 0.0 : -d); // a zero converts to +0.0 whatever its sign
    }
    default: return operand_error("unary -");
    }
}

Result<double> value_complex_abs(double re, double im) {
    // Infinity is tested before NaN, so a number with one infinite and one NaN part has an
    // infinite magnitude, as with C's hypot.
    if (std::isinf(re) || std::isinf(im)) return std::numeric_limits<double>::infinity();
    if (std::isnan(re) || std::isnan(im)) return std::numeric_limits<double>::quiet_NaN();
    double h = std::hypot(re, im); // scaled: no spurious overflow or underflow
    // Both parts are finite here, yet the magnitude may not be: two parts of 1.5e308 give about
    // 2.1e308, beyond the largest double.
    if (std::isinf(h)) return overflow();
    return h;
}

Result<ScriptValue> value_abs(const ScriptValue& a) {
    switch (a.kind()) {
    case Kind::Bool: return make_int(a.as_int());
    case Kind::Int:
        // As in value_neg, the minimum cannot be negated in 64 bits and becomes the big int 2^63.
        if (a.as_int() == std::numeric_limits<std::int64_t>::min()) return bigint_to_value(-to_mpz(a));
        return make_int(a.as_int() < 0 ? -a.as_int() : a.as_int());
    case Kind::BigInt: return bigint_to_value(mpz_class(abs(a.as_bigint())));
    case Kind::Float: return make_float(std::fabs(a.as_float()));
    case Kind::Complex: return make_float(TRY(value_complex_abs(a.as_complex().re, a.as_complex().im)));
    case Kind::Fraction: return new_fraction(mpq_class(abs(a.as_fraction())));
    // The magnitude of an mpf comes back as a float, like the results of mpf arithmetic.
    case Kind::Mpf: return make_float(std::fabs(mpf_to_float(a.as_mpf().v.get())));
    default: return operand_error("abs");
    }
}

} // namespace qo
