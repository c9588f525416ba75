// Makeham's law: its parameter check, survival function and Gauss-Legendre integral.
#include "act/makeham.hpp"

#include "qo/runtime/libm.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace act {

void check_makeham_params(Arg A, Arg B, Arg c, Arg x, Arg t) {
    check_nonnegative("Makeham's A", {A});
    require(is_finite(B) && 0 < B && B < 0.1, "B must lie between 0 and 0.1");
    require(is_finite(c) && 1 < c && c < 1.5, "c must lie between 1 and 1.5");
    // A's upper bound only after B and c.
    require(is_finite(A) && A < 0.1, "A must lie below 0.1");
    require(is_finite(x) && 0 <= x && x <= 120, "the age x must lie between 0 and 120");
    require(is_finite(t) && 0 <= t && t <= 100, "t must lie between 0 and 100 years");
}

Val makeham_log_survival(Arg A, Arg B, Arg c, Arg x, Arg t) {
    // c^t - 1 by expm1: with c just above 1 or t near 0 the difference would cancel.
    Val ln_c = log(c);
    return (-A) * t - B * pow(c, x) * expm1(t * ln_c) / ln_c;
}

Val makeham_survival(Arg A, Arg B, Arg c, Arg x, Arg t) { return exp(makeham_log_survival(A, B, c, x, t)); }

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

// The survival function discounted at a force a = A + delta, e^(-a s) s_p_x, as the integrand of
// the integrals below. Its logarithm, -a s - b (c^s - 1) with b = B c^x / ln c, is linear in s
// while b c^s is small and bends ever faster once b c^s nears 1, so the panels follow it.
struct Integrand {
    double A = 0, a = 0;
    double L = 0;    // ln c
    double ln_b = 0; // ln b, kept where b itself would leave the float range
    double b = 0;    // 0 when ln b is below the range of normal floats
    bool b_usable = false;

    Integrand(double A_, double B, double c, double x, double delta) : A(A_), a(A_ + delta), L(qo::libm::log(c)) {
        const double mu_x = B * qo::libm::pow(c, x); // c^x below 1.5^220
        if (mu_x >= 1e-290) {
            b = mu_x / L;
            ln_b = qo::libm::log(b);
        } else {
            // B c^x is subnormal or near it: its logarithm keeps the digits the product would lose.
            ln_b = qo::libm::log(B) + x * L - qo::libm::log(L);
        }
        b_usable = ln_b > -700.0;
        if (b_usable) b = qo::libm::exp(ln_b);
    }

    // b (c^s - 1), the hazard of the B c^x part over s years: expm1 keeps its digits for small
    // s ln c; for a b below the float range it is formed from logarithms.
    double hazard(double s) const {
        const double Ls = L * s;
        if (b_usable && Ls < 700.0) return b * qo::libm::expm1(Ls);
        return qo::libm::exp(ln_b + Ls) * -qo::libm::expm1(-Ls);
    }
    // b c^s, the B c^x part of the force of mortality at x + s divided by ln c.
    double beta(double s, double hazard_s) const {
        return b_usable && L * s < 700.0 ? b + hazard_s : qo::libm::exp(ln_b + L * s);
    }
};

// Panels. The 10-point rule integrates a panel to a part in 1e15 or better when the integrand is
// close to an exponential over it: the linear part a s of its logarithm changes by at most kLinear
// across the panel, and the curved part b c^s (c^h - 1) by at most kCurve even over a stretch
// kReach times the panel's width, which keeps the panel clear of the bend. The deaths integrand
// grows or falls at the rate ln c - a besides, under the same linear limit.
constexpr double kLinear = 5.0;
constexpr double kCurve = 1.0;
constexpr double kReach = 1.6;

double panel_width(const Integrand& f, double ln_beta, double rate) {
    // Largest h with beta (e^(kReach L h) - 1) <= kCurve, beta = e^ln_beta.
    const double y = qo::libm::log(kCurve) - ln_beta;
    const double curve = (y > 36.0 ? y : qo::log1p_f64(qo::libm::exp(y))) / (kReach * f.L);
    return rate > 0 ? std::min(curve, kLinear / rate) : curve;
}

// The integral ends where what is left of it, bounded through the integrand's end value (it
// decreases at the force a + ln c b c^s at least), is below this part of the total.
constexpr double kNegligible = 1e-17;
// A total this far below the annuity cannot show in a result.
constexpr double kInvisible = 1e-290;
// A guard only: the panels reach the end in a few hundred at most. Reaching it is a defect, and
// the procedure ends without an answer (INTERNAL_ERROR), never with the sums of the panels done so
// far. Tests lower it on their thread.
constexpr int kMaxPanels = 20000;
thread_local int panel_guard = kMaxPanels;

// Errors of kind Other are no refusal: the runner gives no answer for them.
[[noreturn]] void internal_fault(std::string message) {
    raise(qo::ScriptError{qo::ErrorKind::Other, std::move(message)});
}

// The steps of a panel, about the runtime's operations for the same work: the width, per node the
// point, the integrand and its weighted sum, then the totals and the end test; the whole-life
// integrals add the deaths and the drop at each node.
constexpr int kStepsPerPanel = 160;
constexpr int kStepsPerWholeLifePanel = 240;

void count_steps(int n) {
    for (int k = 0; k < n; ++k)
        if (auto counted = qo::count_step(); !counted) raise(std::move(counted.error()));
}

struct Totals {
    double annuity = 0; // the integral of e^(-a s) s_p_x
    double deaths = 0;  // the integral of e^(-a s) s_p_x B c^(x+s)
    double drop = 0;    // the integral of e^(-a s) (s_p_x - s_p_(x+t))
};

// With whole_life false only the annuity is integrated; otherwise also the deaths and the drop to
// age x + t, e^(-a s) s_p_x (1 - e^(-et b (c^s - 1))) with et = c^t - 1, on panels that follow
// the steeper law at x + t until its survival is negligible beside the one at x.
Totals integrate(const Integrand& f, bool whole_life, double t) {
    // What check_makeham_params and the rate checks let through: finite, A and a = A + delta at
    // least 0, c above 1. Anything else is a defect; a NaN above all would pass no end test.
    const bool checked = std::isfinite(f.A) && f.A >= 0 && std::isfinite(f.a) && f.a >= 0 && std::isfinite(f.L) &&
                         f.L > 0 && std::isfinite(f.ln_b) && std::isfinite(t) && t >= 0;
    if (!checked) internal_fault("the Makeham integrals were given parameters their checks refuse");
    Totals total;
    const double shift = f.L * t;
    const double et = qo::libm::expm1(shift);
    const double rate = whole_life ? std::max(f.a, std::fabs(f.L - f.a)) : f.a;
    double s0 = 0.0;
    for (int panels = 0;; ++panels) {
        if (panels == panel_guard) internal_fault("the Makeham integrals reached their panel guard");
        count_steps(whole_life ? kStepsPerWholeLifePanel : kStepsPerPanel);
        const bool follow_older = whole_life && et * f.hazard(s0) < 46.0; // e^-46: 1e-20
        const double h = panel_width(f, f.ln_b + f.L * s0 + (follow_older ? shift : 0.0), rate);
        Totals panel;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            const double s = s0 + h * (kNodes[k] + 1.0) / 2.0;
            const double hazard = f.hazard(s);
            const double value = kWeights[k] * qo::libm::exp(-f.a * s - hazard);
            panel.annuity += value;
            if (whole_life) {
                panel.deaths += value * f.L * f.beta(s, hazard);
                panel.drop += value * -qo::libm::expm1(-et * hazard);
            }
        }
        total.annuity += panel.annuity * h / 2.0;
        total.deaths += panel.deaths * h / 2.0;
        total.drop += panel.drop * h / 2.0;
        s0 += h;
        const double hazard = f.hazard(s0);
        const double end = qo::libm::exp(-f.a * s0 - hazard);
        const double force = f.a + f.L * f.beta(s0, hazard);
        bool done = end / force <= kNegligible * total.annuity;
        if (whole_life)
            done =
                done && end <= kNegligible * (f.A * total.annuity + total.deaths) &&
                std::min(end / force, end * et / f.L) <= kNegligible * std::max(total.drop, kInvisible * total.annuity);
        if (done) return total;
    }
}

double as_float(const Val& v) {
    qo::Result<double> r = qo::value_to_float(v.get());
    if (!r) raise(std::move(r.error()));
    return *r;
}

} // namespace

void set_panel_guard_for_tests(int panels) { panel_guard = panels > 0 ? panels : kMaxPanels; }

Val gauss_legendre_integral(Arg A, Arg B, Arg c, Arg x, Arg delta) {
    const Integrand f(as_float(A), as_float(B), as_float(c), as_float(x), as_float(delta));
    return integrate(f, false, 0.0).annuity;
}

Val makeham_whole_life_integrals(Arg A, Arg B, Arg c, Arg x, Arg t, Arg delta) {
    const Integrand f(as_float(A), as_float(B), as_float(c), as_float(x), as_float(delta));
    const Totals total = integrate(f, true, as_float(t));
    return tuple_of_values({total.annuity, total.deaths, total.drop});
}

} // namespace act
