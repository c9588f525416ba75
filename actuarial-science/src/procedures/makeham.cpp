// Makeham's law: its parameter check, survival function and Gauss-Legendre integral.
#include "act/makeham.hpp"

#include "qo/runtime/libm.hpp"
#include "qo/runtime/math.hpp"

#include <array>
#include <cmath>
#include <string_view>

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

namespace {

constexpr std::array<double, 10> kNodes = {
    -0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472, -0.14887433898163122,
    0.14887433898163122, 0.4333953941292472,  0.6794095682990244,  0.8650633666889845,  0.9739065285171717};
constexpr std::array<double, 10> kWeights = {
    0.06667134430868814, 0.1494513491505806,  0.21908636251598204, 0.26926671930999635, 0.29552422471475287,
    0.29552422471475287, 0.26926671930999635, 0.21908636251598204, 0.1494513491505806,  0.06667134430868814};

Val tuple_of_floats(const std::array<double, 10>& xs) {
    return tuple_of_values({xs[0], xs[1], xs[2], xs[3], xs[4], xs[5], xs[6], xs[7], xs[8], xs[9]});
}

} // namespace

Val gl_nodes() {
    thread_local const Val nodes = tuple_of_floats(kNodes);
    return nodes;
}

Val gl_weights() {
    thread_local const Val weights = tuple_of_floats(kWeights);
    return weights;
}

namespace {

// The steps the runtime counts for one panel of the integral: per node 4 for s, 3 for the
// weighted integrand, 6 in the survival function and 1 to add it; then 3 for the total, 1 for a,
// 8 for the tail and 2 for the test.
constexpr int kStepsPerPanel = 154;

void count_steps(int n) {
    for (int k = 0; k < n; ++k)
        if (auto counted = qo::count_step(); !counted) raise(std::move(counted.error()));
}

// A math function's value as the runtime gives it: when a finite argument leaves the float range,
// the runtime's own function is called to raise its error.
[[gnu::cold, gnu::noinline]] void check_by_runtime(std::string_view name, double arg) {
    must(qo::math_call(name, qo::make_float(arg)));
}

inline double in_range(std::string_view name, double arg, double value) {
    if (!std::isfinite(value) && std::isfinite(arg)) [[unlikely]]
        check_by_runtime(name, arg);
    return value;
}

// The integral over plain floats: the float operations of the runtime's path below, in its order,
// with its steps counted and its errors raised, at a fraction of its cost. ln c and B c^x are the
// same in every call of the survival function, so they are computed once.
double float_integral(double A, double B, double c, double x, double delta) {
    const double ln_c = in_range("log", c, qo::libm::log(c));
    const double b_cx = B * qo::libm::pow(c, x);
    auto survival = [&](double t) {
        const double e = (-A) * t - b_cx * in_range("expm1", t * ln_c, qo::libm::expm1(t * ln_c)) / ln_c;
        return in_range("exp", e, qo::libm::exp(e));
    };
    double total = 0.0;
    double a = 0.0;
    const double h = 0.5;
    for (int panels = 0; panels < 4000; ++panels) {
        count_steps(kStepsPerPanel);
        double panel = 0.0;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            const double s = a + h * (kNodes[k] + 1.0) / 2.0;
            const double discount = (-delta) * s;
            panel += kWeights[k] * in_range("exp", discount, qo::libm::exp(discount)) * survival(s);
        }
        total += panel * h / 2.0;
        a += h;
        const double discount = (-delta) * a;
        const double tail = in_range("exp", discount, qo::libm::exp(discount)) * survival(a);
        if (tail <= 1e-18 * total) break;
    }
    return total;
}

bool is_float(const Val& v) { return v.kind() == qo::Kind::Float; }

} // namespace

Val gauss_legendre_integral(Val A, Val B, Val c, Val x, Val delta) {
    // c^x must be finite for the hoisted product to be the one every call of the survival
    // function forms; the check of the parameters keeps it so (x + t at most 220, c below 1.5).
    if (is_float(A) && is_float(B) && is_float(c) && is_float(x) && is_float(delta) && c.get().as_float() > 0.0 &&
        c.get().as_float() != 1.0 && std::isfinite(qo::libm::pow(c.get().as_float(), x.get().as_float())))
        return float_integral(A.get().as_float(), B.get().as_float(), c.get().as_float(), x.get().as_float(),
                              delta.get().as_float());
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
