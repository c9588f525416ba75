#pragma once
// A continuous severity (the size X of one loss) at a deductible or a limit: exponential with
// mean theta (p1 = theta, p2 unused), two-parameter Pareto (p1 = alpha, p2 = theta) or lognormal
// (p1 = mu, p2 = sigma). Any name but "exponential" and "pareto" reads as lognormal. The routines
// check nothing; their callers check the parameters.
#include "act/body.hpp"

namespace act {

// E[X ∧ d] = E[min(X, d)]; d may be +infinity, which gives the mean (the exponential's theta
// itself).
Val limited_expected_value(Arg name, Arg p1, Arg p2, Arg d);

// E[(X - d)+], the expected payment per loss under an ordinary deductible d, computed as the
// tail integral itself rather than as E[X] - E[X ∧ d], which cancels for a deductible far out.
Val excess_loss(Arg name, Arg p1, Arg p2, Arg d);

// E[X ∧ (a + width)] - E[X ∧ a], the integral of S over that span, for a >= 0 and width > 0: as a
// product of positive factors for the exponential and the Pareto, and otherwise as the difference
// of the two tail integrals, so that a span far in the tail keeps its digits.
Val survival_integral(Arg name, Arg p1, Arg p2, Arg a, Arg width);

// S(d) = Pr(X > d); 1.0 for every d <= 0.
Val severity_survival(Arg name, Arg p1, Arg p2, Arg d);

// The cleaned dict {mean, lev_d, per_loss, per_payment, LER} of an ordinary deductible d, after
// checking d (finite, at least 0) and S(d) (above 1e-300).
Val deductible_summary(Arg name, Arg p1, Arg p2, Arg d);

} // namespace act
