#pragma once
// Makeham's law of mortality, mu_x = A + B c^x (Gompertz's when A = 0): the check of its
// parameters, the survival function, and the survival function's (discounted) integral by
// composite 10-point Gauss-Legendre quadrature. Every law built on Makeham's uses these.
#include "act/body.hpp"

namespace act {

// A at least 0, 0 < B < 0.1, 1 < c < 1.5, A below 0.1, 0 <= x <= 120 and 0 <= t <= 100, in this
// order; the first that fails is the error. Run it before the two routines below.
void check_makeham_params(Val A, Val B, Val c, Val x, Val t);

// ln t_p_x = -A t - B c^x (c^t - 1)/ln c, with c^t - 1 taken as expm1(t ln c).
Val makeham_log_survival(Val A, Val B, Val c, Val x, Val t);
// t_p_x = exp(ln t_p_x).
Val makeham_survival(Val A, Val B, Val c, Val x, Val t);

// The integral of e^(-delta s) s_p_x over s from 0, panel by panel of half a year, until the
// integrand at a panel's end is at most 1e-18 of the total (or 4000 panels are done).
Val gauss_legendre_integral(Val A, Val B, Val c, Val x, Val delta);

// The calling thread's 10 nodes on [-1, 1] in ascending order and their weights, as tuples of
// the floats nearest the exact values; built on the thread's first use.
Val gl_nodes();
Val gl_weights();

} // namespace act
