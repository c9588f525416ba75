#pragma once
// The interest-theory routines that more than one body uses: the basic annuity values of a term
// and a rate, the annuity yield's equation as a function value, a general root finder, and the
// discounting forms that keep their digits at every rate.
#include "act/body.hpp"

namespace act {

// (v, a_n, a_due, s_n, s_due) for the term n and the effective rate i; the callers check both.
Val annuity_certain_values(Val n, Val i);

// The function value x -> R a_n(x) - PV over its own copies of R, n and PV, written as
// (n R - PV) - R (n - a_n(x)) so that a yield near 0 is found to its last digits.
Val yield_equation(Val R, Val n, Val PV);

// A root of the function value f between lo and hi by bisection: f must change sign between the
// ends ("no root in the interval" otherwise); at most `iterations` halvings, fewer once the
// interval cannot be split in floating point.
Val bisect_root(Val f, Val lo, Val hi, Val iterations);

// Discounting at the effective rate i (0 < i < 1) for bodies of any topic. Written the textbook
// way, 1 - v^n, (1+i)^n - 1 and n - a_n subtract nearly equal numbers as i -> 0 and keep none of
// their digits at i = 1e-15; these forms keep them (through expm1, log1p, series or sums of
// positive terms) at every rate, and agree with the textbook forms at ordinary ones.

// 1 - v^t, for any t >= 0.
Val discount_complement(Val t, Val i);
// (1+i)^t - 1, for any t >= 0.
Val accumulation_excess(Val t, Val i);
// a_n = (1 - v^n) / i.
Val annuity_immediate(Val n, Val i);
// s_n = ((1+i)^n - 1) / i.
Val annuity_accumulated(Val n, Val i);
// n - a_n, what n payments of 1 lose to discounting.
Val annuity_shortfall(Val n, Val i);
// (Da)_n = (n - a_n) / i.
Val decreasing_annuity(Val n, Val i);
// (Ia)_n = the sum of k v^k for k = 1 to n, a whole number.
Val increasing_annuity(Val n, Val i);
// i^(m) = m ((1+i)^(1/m) - 1) and d^(m) = m (1 - v^(1/m)), the nominal rates convertible m-thly.
Val nominal_interest_rate(Val i, Val m);
Val nominal_discount_rate(Val i, Val m);
// (i - i^(m)) / delta^2, what m-thly conversion loses of the effective rate, over the square of
// the force of interest: the loss itself is no float below i = 1e-154, the ratio is of the order
// of 1/2 at every rate.
Val nominal_interest_shortfall_ratio(Val i, Val m);
// (i - delta) / i^2 = (i - ln(1+i)) / i^2, for 0 < i < 1: between 0.3 and 1/2 at every rate,
// where i - delta itself is no float below i = 1e-154.
Val log1p_gap_ratio(Val i);

} // namespace act
