#pragma once
// The routines every life-contingency body builds on: the check of a vector q of one-year death
// probabilities (q[k] for a life aged x + k), its survival probabilities, and the present values
// of a unit death benefit, a unit pure endowment and a unit annuity-due for a discount factor v.
// The valuation routines do not check q: their callers pass a checked table and a term it covers.
#include "act/body.hpp"

namespace act {

// Every entry finite and within 0 and 1; with `closes` truthy the last entry must be 1; with a
// term n (not None) n must be a whole number of at least 1 that the table covers.
void check_q_vector(Val q, Val closes, Val n);

// q[start:end], a new list (end None: to the end of q): the table of a later age.
Val slice_of(Val q, Val start, Val end);

// [1.0, 1p_x, 2p_x, ..., mp_x]: one entry more than q.
Val survival_from_q(Val q);

// sum over k < n of v^(k+1) kp_x q_(x+k); 0.0 for n <= 0.
Val insurance_from_q(Val q, Val v, Val n);

// v^n np_x.
Val pure_endowment_from_q(Val q, Val v, Val n);

// sum over k < n of v^k kp_x; 0.0 for n <= 0.
Val annuity_due_from_q(Val q, Val v, Val n);

// sum over 1 <= k <= n of v^k kp_x, the annuity-immediate: ä - 1 + v^n np_x as a sum of
// positive terms, which keeps its digits when q_x is within a hair of 1 and ä of 1.
Val annuity_immediate_from_q(Val q, Val v, Val n);

// The variance of the present value of 1 paid at the end of the year of death within n years
// and, when `endowment` is truthy, of 1 paid at time n on survival, at the rate i. It is summed
// from the squared deviations of 1 - v^(K+1) (an expm1 of log1p(i)) from their mean, so it keeps
// its digits where 2A - A^2 cancels (a rate near 0, a death probability near 0 or 1).
Val benefit_variance_from_q(Val q, Val i, Val n, Val endowment);

} // namespace act
