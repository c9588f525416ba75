#pragma once
// Discounting at the effective rate i (0 < i < 1) for bodies of any topic. Written the textbook
// way, 1 - v^n, (1+i)^n - 1 and n - a_n subtract nearly equal numbers as i -> 0 and keep none of
// their digits at i = 1e-15; these forms keep them (through expm1, log1p, series or sums of
// positive terms) at every rate, and agree with the textbook forms at ordinary ones.
#include "act/body.hpp"

namespace act {

// 1 - v^t, for any t >= 0.
Val discount_complement(Arg t, Arg i);
// (1+i)^t - 1, for any t >= 0.
Val accumulation_excess(Arg t, Arg i);
// a_n = (1 - v^n) / i.
Val annuity_immediate(Arg n, Arg i);
// s_n = ((1+i)^n - 1) / i.
Val annuity_accumulated(Arg n, Arg i);
// n - a_n, what n payments of 1 lose to discounting.
Val annuity_shortfall(Arg n, Arg i);
// (Da)_n = (n - a_n) / i.
Val decreasing_annuity(Arg n, Arg i);
// (Ia)_n = the sum of k v^k for k = 1 to n, a whole number.
Val increasing_annuity(Arg n, Arg i);
// i^(m) = m ((1+i)^(1/m) - 1) and d^(m) = m (1 - v^(1/m)), the nominal rates convertible m-thly.
Val nominal_interest_rate(Arg i, Arg m);
Val nominal_discount_rate(Arg i, Arg m);
// (i - i^(m)) / delta^2, what m-thly conversion loses of the effective rate, over the square of
// the force of interest: the loss itself is no float below i = 1e-154, the ratio is of the order
// of 1/2 at every rate.
Val nominal_interest_shortfall_ratio(Arg i, Arg m);
// (i - delta) / i^2 = (i - ln(1+i)) / i^2, for 0 < i < 1: between 0.3 and 1/2 at every rate,
// where i - delta itself is no float below i = 1e-154.
Val log1p_gap_ratio(Val i);

} // namespace act
