#pragma once
// The script runtime's math module: Python's math functions by name, on the platform's libm.
#include "qo/runtime/value.hpp"

#include <expected>
#include <string_view>

namespace qo {

// Why a real function has no double answer: outside its domain, or beyond the double range.
enum class MathFailure { Domain, Overflow };
using RealResult = std::expected<double, MathFailure>;

// Γ(x) and log|Γ(x)| by the Lanczos approximation (g = 6.0246800407767296) with reflection
// for negative x; poles and −infinity are domain failures.
RealResult gamma_f64(double x);
RealResult lgamma_f64(double x);

// The Lanczos rational sum for x > 0, and sin(πx) reduced exactly for finite x.
double lanczos_sum(double x);
double sinpi(double x);

inline constexpr std::string_view math_domain_error_message = "math domain error";
// The Value error "math domain error".
std::unexpected<ScriptError> math_domain_error();

// math.<name>(x) for the 32 names of Python's math module that the runtime offers; a name
// outside them is Unsupported "math.{}".
Result<ScriptValue> math_call(std::string_view name, const ScriptValue& x);

} // namespace qo
