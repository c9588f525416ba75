#pragma once
// Makeham's law of mortality, mu_x = A + B c^x (Gompertz's when A = 0): the check of its
// parameters, the survival function, and the survival function's (discounted) integral by
// composite 10-point Gauss-Legendre quadrature. Every law built on Makeham's uses these.
#include "act/body.hpp"

namespace act {

// A at least 0, 0 < B < 0.1, 1 < c < 1.5, A below 0.1, 0 <= x <= 120 and 0 <= t <= 100, in this
// order; the first that fails is the error. Run it before the two routines below.
void check_makeham_params(Arg A, Arg B, Arg c, Arg x, Arg t);

// ln t_p_x = -A t - B c^x (c^t - 1)/ln c, with c^t - 1 taken as expm1(t ln c).
Val makeham_log_survival(Arg A, Arg B, Arg c, Arg x, Arg t);
// t_p_x = exp(ln t_p_x).
Val makeham_survival(Arg A, Arg B, Arg c, Arg x, Arg t);

// The integral of e^(-delta s) s_p_x over s from 0 to infinity by composite 10-point
// Gauss-Legendre quadrature, on panels whose width follows the force of mortality and ending where
// what is left is negligible: every digit at every law the check accepts, steep or slow.
Val gauss_legendre_integral(Arg A, Arg B, Arg c, Arg x, Arg delta);

// The three integrals of a whole life policy at age x, as a tuple, each to full precision: the
// annuity a_x = the integral of e^(-delta s) s_p_x; the value of a benefit of 1 at a death from
// the B c^x part of the force, the integral of e^(-delta s) s_p_x B c^(x+s), so that
// A_x = A a_x plus it (1 - delta a_x without the cancellation); and a_x - a_(x+t), integrated
// as such (exactly 0 at t = 0).
Val makeham_whole_life_integrals(Arg A, Arg B, Arg c, Arg x, Arg t, Arg delta);

// The most panels the two integrals take on the calling thread: a guard their panels never reach.
// Tests lower it to drive the loop to the guard; 0 restores it.
void set_panel_guard_for_tests(int panels);

// The calling thread's 10 nodes on [-1, 1] in ascending order and their weights, as tuples of
// the floats nearest the exact values; built on the thread's first use.
Val gl_nodes();
Val gl_weights();

} // namespace act
