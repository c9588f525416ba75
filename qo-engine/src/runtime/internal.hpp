#pragma once
// Helpers shared by the files of the value runtime; not part of its public face.
#include "qo/runtime/value.hpp"

#include <string>
#include <string_view>

namespace qo::py_detail {

inline std::unexpected<ScriptError> operand_error(std::string_view op) {
    return script_error(ErrorKind::Type, msg::unsupported_operand(op));
}
inline std::unexpected<ScriptError> beyond_64_bits() {
    return script_error(ErrorKind::Unsupported, std::string(msg::beyond_64_bits));
}
inline std::unexpected<ScriptError> zero_division() { return script_error(ErrorKind::ZeroDivision); }
inline std::unexpected<ScriptError> overflow() { return script_error(ErrorKind::Overflow); }

// bool, int (either width), float or mpf.
inline bool is_numeric(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Mpf: return true;
    default: return false;
    }
}
inline bool is_exact_int(const ScriptValue& v) { return v.is_small_int() || v.is(Kind::BigInt); }

// The exact integer of a bool or an int of either width.
inline mpz_class to_mpz(const ScriptValue& v) {
    if (v.is(Kind::BigInt)) return v.as_bigint();
    return mpz_class(static_cast<long>(v.as_int()));
}

// Equality and ordering with the nesting depth of the walk so far.
bool equal_at(const ScriptValue& a, const ScriptValue& b, int depth);
Result<Ordering> compare_at(const ScriptValue& a, const ScriptValue& b, int depth);

} // namespace qo::py_detail
