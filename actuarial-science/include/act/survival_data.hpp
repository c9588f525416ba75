#pragma once
// Observed lifetimes with death (1) or censoring (0) indicators: the check every estimator makes
// of them, and the risk-set table of the product-limit and cumulative-hazard estimators.
#include "act/body.hpp"

namespace act {

// Equal lengths of at least one, every time finite and above 0, every indicator 0 or 1, in this
// order; the first that fails is the error.
void check_survival_data(Arg times, Arg events);

// [(u, d, n), ...] for each distinct death time u <= t in ascending order: d deaths at u and n
// observations, deaths and censored alike, whose time is at least u. The data must have passed
// the check and t must be a number.
Val risk_set_tallies(Arg times, Arg events, Arg t);

} // namespace act
