#pragma once
// The interest-theory routines that more than one body uses: the basic annuity values of a term
// and a rate, the annuity yield's equation as a function value and its check, and a general root
// finder.
#include "act/body.hpp"

namespace act {

// (v, a_n, a_due, s_n, s_due) for the term n and the effective rate i; the callers check both.
Val annuity_certain_values(Arg n, Arg i);

// The function value x -> R a_n(x) - PV over its own copies of R, n and PV, written as
// (n R - PV) - R (n - a_n(x)) so that a yield near 0 is found to its last digits.
Val yield_equation(Arg R, Arg n, Arg PV);

// A root of the function value f between lo and hi by bisection: f must change sign between the
// ends ("no root in the interval" otherwise); at most `iterations` halvings, fewer once the
// interval cannot be split in floating point.
Val bisect_root(Arg f, Arg lo, Arg hi, Arg iterations);

// The equation check of the annuity yield, in place of a second bisection: the rate i found, put
// into PV = R (1 - (1 + i)^-n) / i.
qo::Result<qo::ScriptValue> annuity_yield_check(const qo::ScriptValue& first, const qo::ScriptValue& args);

} // namespace act
