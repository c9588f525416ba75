#pragma once
// The values of an endowment insurance over a term under a constant force of mortality mu and a
// constant total force k = mu + delta, for Thiele's equation.
#include "act/body.hpp"

namespace act {

// A function value of a term s >= 0 giving the tuple (A_bar, a_bar): the insurance paid at the
// moment of death or at the end of the term, and the continuous temporary annuity.
Val thiele_term_values(Arg k, Arg mu);

} // namespace act
