// Makeham's law: its parameter check, survival function and Gauss-Legendre integral.
#include "act/makeham.hpp"

namespace act {

void check_makeham_params(Val A, Val B, Val c, Val x, Val t) {
    check_nonnegative("Makeham's A", {A});
    require(is_finite(B) && 0 < B && B < 0.1, "B must lie between 0 and 0.1");
    require(is_finite(c) && 1 < c && c < 1.5, "c must lie between 1 and 1.5");
    // A's upper bound only after B and c.
    require(is_finite(A) && A < 0.1, "A must lie below 0.1");
    require(is_finite(x) && 0 <= x && x <= 120, "the age x must lie between 0 and 120");
    require(is_finite(t) && 0 <= t && t <= 100, "t must lie between 0 and 100 years");
}

Val makeham_log_survival(Val A, Val B, Val c, Val x, Val t) {
    // c^t - 1 by expm1: with c just above 1 or t near 0 the difference would cancel.
    Val ln_c = log(c);
    return (-A) * t - B * pow(c, x) * expm1(t * ln_c) / ln_c;
}

Val makeham_survival(Val A, Val B, Val c, Val x, Val t) { return exp(makeham_log_survival(A, B, c, x, t)); }

Val gl_nodes() {
    thread_local const Val nodes = tuple_of(
        -0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472, -0.14887433898163122,
        0.14887433898163122, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845, 0.9739065285171717);
    return nodes;
}

Val gl_weights() {
    thread_local const Val weights = tuple_of(
        0.06667134430868814, 0.1494513491505806, 0.21908636251598204, 0.26926671930999635, 0.29552422471475287,
        0.29552422471475287, 0.26926671930999635, 0.21908636251598204, 0.1494513491505806, 0.06667134430868814);
    return weights;
}

Val gauss_legendre_integral(Val A, Val B, Val c, Val x, Val delta) {
    Val total = 0.0;
    Val a = 0.0;
    Val h = 0.5;
    for (int panels = 0; panels < 4000; ++panels) {
        Val panel = 0.0;
        for (Val node : each(zip(gl_nodes(), gl_weights()))) {
            auto [z, w] = unpack<2>(node);
            Val s = a + h * (z + 1.0) / 2.0;
            panel += w * exp(-delta * s) * call(makeham_survival, A, B, c, x, s);
        }
        total += panel * h / 2.0;
        a += h;
        Val tail = exp(-delta * a) * call(makeham_survival, A, B, c, x, a);
        // At most, not below: a survival function already 0 at the first node keeps the total
        // at 0, and only a zero tail can then end the integral before c^s leaves the float range.
        if (tail <= 1e-18 * total) break;
    }
    return total;
}

} // namespace act
