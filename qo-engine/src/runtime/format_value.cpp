// format(value, spec) by the value's kind.
#include "qo/runtime/format.hpp"
#include "qo/text/num.hpp"

#include <cmath>
#include <fmt/format.h>

namespace qo {

namespace {

// Only a Value error carries its message on; an Overflow is rebuilt with an empty one.
ScriptError script_error_of(FormatError e) {
    if (e.kind == FormatError::Kind::Overflow) return ScriptError{ErrorKind::Overflow, {}};
    return ScriptError{ErrorKind::Value, std::move(e.message)};
}

Result<std::string> float_text(double x, std::string_view spec) {
    FormatText r = format_float(x, spec);
    if (!r) return std::unexpected(script_error_of(std::move(r.error())));
    return std::move(*r);
}

// The integer formatter, and the float formatter for specs that are no integer spec.
Result<std::string> integer_text(const mpz_class& x, std::string_view spec) {
    auto r = format_int(x < 0, abs(x), spec);
    if (!r) return std::unexpected(script_error_of(std::move(r.error())));
    // The error is tested before this, so an empty optional here can only mean a spec for the
    // float formatter.
    if (r->has_value()) return std::move(**r);
    // A spec such as ".2f" gets here. The integer is rounded to a double first, and one that
    // becomes infinite is reported as an overflow instead of being printed.
    double f = bigint_to_double(x);
    if (std::isinf(f)) return script_error(ErrorKind::Overflow);
    return float_text(f, spec);
}

Result<std::string> small_int_text(std::int64_t i, std::string_view spec) {
    if (spec.empty()) return std::to_string(i);
    return integer_text(mpz_class(static_cast<long>(i)), spec);
}

} // namespace

Result<std::string> format_value(const ScriptValue& value, std::string_view spec) {
    switch (value.kind()) {
    case Kind::Bool:
        // Only an empty spec shows the word; with any other a bool is formatted as the integer 0
        // or 1.
        if (spec.empty()) return std::string(value.as_bool() ? "True" : "False");
        return small_int_text(value.as_int(), spec);
    case Kind::Int: return small_int_text(value.as_int(), spec);
    case Kind::BigInt: {
        const mpz_class& x = value.as_bigint();
        // The plain decimal specs bypass format_int and rely on int_to_decimal, whose failure the
        // TRY below passes on.
        if (spec.empty() || spec == "d") return int_to_decimal(x);
        if (spec == "," || spec == ",d") return group_thousands(TRY(int_to_decimal(x)));
        return integer_text(x, spec);
    }
    case Kind::Float:
        if (spec.empty()) return float_repr(value.as_float());
        return float_text(value.as_float(), spec);
    case Kind::Complex: {
        if (spec.empty()) return to_text(value);
        Complex c = value.as_complex();
        // The same spec is applied to each part, and a plus joins them unless the imaginary text
        // brings its own minus: 1+2j with ".1f" gives "1.0+2.0j".
        std::string re = TRY(float_text(c.re, spec));
        std::string im = TRY(float_text(c.im, spec));
        if (im.empty() || im[0] != '-') re += '+';
        return re + im + "j";
    }
    case Kind::Fraction: {
        if (spec.empty()) return to_text(value);
        // The exact path is tried first, because converting to a double could already move a tie.
        if (auto exact = format_fraction_fixed(value.as_fraction(), spec)) return std::move(*exact);
        return float_text(rational_to_double(value.as_fraction()), spec);
    }
    case Kind::Str:
        if (spec.empty()) return value.as_str();
        break;
    default:
        if (spec.empty()) return to_text(value);
        break;
    }
    // Strings and the kinds without a case of their own accept only the empty spec.
    return script_error(ErrorKind::Unsupported, fmt::format("format spec {} for this value", spec));
}

} // namespace qo
