#pragma once
// The platform's C maths library (glibc libm), reached through this one facade so that every
// caller gets the same functions. Γ and log Γ are our own (qo/runtime/math.hpp): the C library's
// `lgamma` also writes a global sign and is not thread-safe.
#include <cmath>

namespace qo::libm {

inline double exp(double x) { return ::exp(x); }
inline double expm1(double x) { return ::expm1(x); }
inline double log(double x) { return ::log(x); }
inline double log2(double x) { return ::log2(x); }
inline double sqrt(double x) { return ::sqrt(x); }
inline double pow(double x, double y) { return ::pow(x, y); }
inline double sin(double x) { return ::sin(x); }
inline double cos(double x) { return ::cos(x); }
inline double tan(double x) { return ::tan(x); }
inline double asin(double x) { return ::asin(x); }
inline double acos(double x) { return ::acos(x); }
inline double atan(double x) { return ::atan(x); }
inline double sinh(double x) { return ::sinh(x); }
inline double cosh(double x) { return ::cosh(x); }
inline double tanh(double x) { return ::tanh(x); }
inline double asinh(double x) { return ::asinh(x); }
inline double acosh(double x) { return ::acosh(x); }
inline double atanh(double x) { return ::atanh(x); }
inline double erf(double x) { return ::erf(x); }
inline double erfc(double x) { return ::erfc(x); }
inline double floor(double x) { return ::floor(x); }
inline double ceil(double x) { return ::ceil(x); }
inline double trunc(double x) { return ::trunc(x); }
inline double round(double x) { return ::round(x); }
inline double fmod(double x, double y) { return ::fmod(x, y); }
inline double fabs(double x) { return ::fabs(x); }

} // namespace qo::libm

namespace qo {

// The base-10 logarithm (exact at powers of ten) and log(1 + x) accurate for small x; the
// runtime's math module and the formula evaluator share them.
double log10_f64(double x);
double log1p_f64(double x);

} // namespace qo
