#pragma once
// The standard normal distribution as the loss models, the risk measures and credibility use it:
// the distribution function, the density, the quantile and the common check of a security level.
#include "act/body.hpp"

namespace act {

// Phi(x) = erfc(-x / sqrt 2) / 2, which keeps its relative precision far into the lower tail.
Val normal_cdf(Val x);

// phi(x) = exp(-x^2 / 2) / sqrt(2 pi).
Val normal_pdf(Val x);

// Phi(x) - Phi(x - width) for a width > 0, the probability of the band below x, to full precision
// however narrow it is: by Gauss-Legendre on the density where the difference of the two would
// cancel, else as the difference of the tails on the band's side of 0.
Val normal_band(Arg x, Arg width);

// The x with Phi(x) = p for a finite p strictly between 0 and 1 ("a probability must lie strictly
// between 0 and 1" otherwise): a rational first guess refined by three Halley steps. Below about
// 5.9e-311 the refinement overflows.
Val normal_quantile(Val p);

// The z with Phi(z) - Phi(-z) = p, that is the quantile at (1 + p)/2, for a finite p strictly
// between 0 and 1 (the same refusal otherwise), to full precision also when p is near 0 or 1.
Val normal_two_sided_quantile(Val p);

// A finite p strictly between 0 and 1, else "the security level p must lie strictly between 0 and 1".
void check_security_level(Val p);

} // namespace act
