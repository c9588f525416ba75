// The severity check and Panjer's recursion, for the aggregate-distribution and stop-loss bodies.
#include "act/panjer.hpp"

namespace act {

void check_severity(Val f) {
    Val n = len(f);
    require(2 <= n, "give the severity probabilities for amounts 0, 1, 2, ...");
    Val total = 0.0;
    for (Val v : each(f)) {
        require(is_finite(v) && 0 <= v && v <= 1, "every severity probability must lie between 0 and 1");
        total += v;
    }
    require(abs(total - 1.0) <= 1e-9, "the severity probabilities must add up to 1");
}

// Appends g(s) to the caller's list, which must already hold g(0) to g(s-1); s starts at 1 because
// the sum divides by it.
void panjer_append(Arg a, Arg c, Arg denom, Arg f, Arg g, std::int64_t s) {
    Val acc = 0.0;
    // Amounts beyond the end of f have no probability: with three entries and s = 5, j takes 1 and
    // 2, reading g[4] and g[3].
    Val upper = min(s, len(f) - 1);
    const std::int64_t stop = to_i64(upper + 1);
    for (std::int64_t j = 1; j < stop; ++j) {
        Val k = s - Val(j);
        acc += (a * k + c * j) / s * f[j] * g[k];
    }
    eval(g.method("append", acc / denom));
}

Val panjer_recursion(Arg a, Arg c, Arg g0, Arg f, Arg smax) {
    Val g = list_of(g0);
    // The j = 0 term, a f(0) g(s), contains the unknown itself, so it is solved for through this
    // divisor and the sums start at j = 1.
    Val denom = 1.0 - a * f[0];
    const std::int64_t end = to_i64(smax + 1);
    for (std::int64_t s = 1; s < end; ++s) panjer_append(a, c, denom, f, g, s);
    return g;
}

} // namespace act
