#pragma once
// A discrete claim severity on the amounts 0, 1, 2, ... units and the aggregate loss S of a claim
// count of the (a, b, 0) class, P(N = n) = (a + b/n) P(N = n - 1), by Panjer's recursion.
#include "act/body.hpp"

#include <cstdint>

namespace act {

// f[x] = P(X = x): at least two entries, each a finite number in [0, 1], adding up to 1 within
// 1e-9; otherwise the Value error of the first check that fails.
void check_severity(Val f);

// [P(S = 0), ..., P(S = smax)] for a severity that check_severity accepted, the start value
// g0 = P(S = 0), and the frequency's a and c = a + b = P(N = 1) / P(N = 0) (lambda for the
// Poisson, r a for the negative binomial). The coefficient a + b j/s is taken as
// (a (s - j) + c j) / s, two terms that are never negative for these counts: a + (r - 1) a keeps
// only the digits of a tiny r that survive r - 1. smax below 1 gives [g0].
Val panjer_recursion(Arg a, Arg c, Arg g0, Arg f, Arg smax);

// Appends P(S = s) to g, which holds P(S = 0), ..., P(S = s - 1); denom is 1 - a f[0].
void panjer_append(Arg a, Arg c, Arg denom, Arg f, Arg g, std::int64_t s);

} // namespace act
