#pragma once
// mpf values: arbitrary-precision binary floats. Operators that meet one compute at 117 bits and
// return an ordinary float.
#include "qo/runtime/value.hpp"

#include <optional>
#include <string_view>

#include <mpfr.h>

namespace qo {

inline constexpr mpfr_prec_t kMpfWorkingBits = 117;
inline constexpr mpfr_prec_t kMpfConversionBits = 64;

// An owned MPFR number of a fixed precision.
class Mpfr {
  public:
    explicit Mpfr(mpfr_prec_t prec) { mpfr_init2(v_, prec); }
    Mpfr(const Mpfr& o) {
        mpfr_init2(v_, mpfr_get_prec(o.v_));
        mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    Mpfr& operator=(const Mpfr&) = delete;
    ~Mpfr() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

  private:
    mpfr_t v_;
};

// The payload of an mpf value; it keeps the precision it was made with.
struct MpfObj final : HeapObject {
    explicit MpfObj(const Mpfr& x) : v(x) {}
    Mpfr v;
};

ScriptValue new_mpf(const Mpfr& x);

// Handles the operator ("+", "-", "*", "/", "**") when either operand is an mpf and neither is
// complex; not handled (nullopt) otherwise.
std::optional<Result<ScriptValue>> mpf_binary_op(const ScriptValue& a, const ScriptValue& b, std::string_view op);
// Nothing when the value cannot be converted.
std::optional<Mpfr> value_to_mpf(const ScriptValue& v);
Mpfr mpf_parse_decimal(std::string_view text, mpfr_prec_t prec);
double mpf_to_float(mpfr_srcptr x);
// Less, Equal, Greater, or Unordered (a NaN, or an operand that is not a number).
Ordering mpf_compare(const ScriptValue& a, const ScriptValue& b);

} // namespace qo
