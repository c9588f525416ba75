#pragma once
// The interest-theory routines that more than one body uses: the basic annuity values of a term
// and a rate, the annuity yield's equation as a function value, and a general root finder.
#include "act/body.hpp"

namespace act {

// (v, a_n, a_due, s_n, s_due) for the term n and the effective rate i; the callers check both.
Val annuity_certain_values(Val n, Val i);

// The function value x -> R a_n(x) - PV over its own copies of R, n and PV.
Val yield_equation(Val R, Val n, Val PV);

// A root of the function value f between lo and hi by bisection: f must change sign between the
// ends ("no root in the interval" otherwise); at most `iterations` halvings, fewer once the
// interval cannot be split in floating point.
Val bisect_root(Val f, Val lo, Val hi, Val iterations);

} // namespace act
