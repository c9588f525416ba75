#pragma once
// The script runtime's math module: Python's math functions by name, on the platform's libm.
#include <expected>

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

} // namespace qo
