#pragma once
// The routines every life-contingency body builds on: the check of a vector q of one-year death
// probabilities (q[k] for a life aged x + k), its survival probabilities, and the present values
// of a unit death benefit, a unit pure endowment and a unit annuity-due for a discount factor v.
// The valuation routines do not check q: their callers pass a checked table and a term it covers.
#include "act/body.hpp"

namespace act {

// Every entry finite and within 0 and 1; with `closes` truthy the last entry must be 1; with a
// term n (not None) n must be a whole number of at least 1 that the table covers.
void check_q_vector(Arg q, Arg closes, Arg n);

// q[start:end], a new list (end None: to the end of q): the table of a later age.
Val slice_of(Arg q, Arg start, Arg end);

// [1.0, 1p_x, 2p_x, ..., mp_x]: one entry more than q.
Val survival_from_q(Val q);

// sum over k < n of v^(k+1) kp_x q_(x+k); 0.0 for n <= 0.
Val insurance_from_q(Arg q, Arg v, Arg n);

// v^n np_x.
Val pure_endowment_from_q(Arg q, Arg v, Arg n);

// sum over k < n of v^k kp_x; 0.0 for n <= 0.
Val annuity_due_from_q(Arg q, Arg v, Arg n);

// sum over 1 <= k <= n of v^k kp_x, the annuity-immediate: ä - 1 + v^n np_x as a sum of
// positive terms, which keeps its digits when q_x is within a hair of 1 and ä of 1.
Val annuity_immediate_from_q(Arg q, Arg v, Arg n);

// The standard deviation of the present value Z of 1 paid at the end of the year of death within
// n years at the rate i, from the deviations of the deaths' annuities-certain and the split
// between deaths and survivors, so that it keeps its digits where 2A - A^2 cancels (a rate near
// 0, a death probability near 0 or 1) and where Var Z is no float (a rate below 1e-154).
Val term_benefit_deviation_from_q(Arg q, Arg i, Arg n);

// The variance of the annuity-due certain ä_(min(K+1, n)) = (1 - Z)/d at the rate i, Z the present
// value of an n-year endowment insurance of 1 (a whole-life one when the table closes within the
// n years): Var Z / d^2, summed from the annuities' own deviations, which are of the order of a
// year at every rate, where Var Z is of the order of i^2 and no float below i = 1e-154.
Val annuity_variance_from_q(Arg q, Arg i, Arg n);

// [0.0, 1q_x, 2q_x, ..., mq_x] = 1 - kp_x as running sums of the deaths kp_x q_(x+k): one entry
// more than q, without the difference 1 - kp_x, which loses every digit when kp_x is all but 1.
Val death_from_q(Val q);

} // namespace act
