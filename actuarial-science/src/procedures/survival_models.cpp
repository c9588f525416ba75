// Survival models: a year of age seen from inside (central death rates, fractional ages) and the
// laws of mortality (constant force, de Moivre, Gompertz, Makeham).
#include "act/makeham.hpp"

#include "procedures/topics.hpp"

namespace act {

namespace {

// Central death rates and fractional ages

Val act_central_death_rate(Val m, Val assumption) {
    require(contains(tuple_of("udd", "constant_force"), assumption), "assumption: udd or constant_force");
    require(is_finite(m) && 0 < m, "the central death rate must be positive");
    Val q;
    Val p;
    if (assumption == "udd") {
        require(m < 2, "under UDD the central death rate must lie below 2");
        q = 2.0 * m / (2.0 + m);
        // 1 - q, without the cancellation as m nears 2.
        p = (2.0 - m) / (2.0 + m);
    } else {
        // 1 - e^(-m) and its complement, each taken directly.
        q = -expm1(-m);
        p = exp(-m);
    }
    return clean_result({{"q", q}, {"p", p}});
}

Val act_fractional_age(Val q, Val s, Val assumption) {
    require(contains(tuple_of("udd", "constant_force", "balducci"), assumption),
            "assumption: udd, constant_force or balducci");
    require(is_finite(q) && 0 < q && q < 1, "q must lie strictly between 0 and 1");
    require(is_finite(s) && 0 < s && s < 1, "the fraction of a year s must lie strictly between 0 and 1");
    // Each probability and its complement are formed directly, as sums of positive terms or
    // through log1p and expm1: 1 - x would lose the digits of a small complement.
    Val spx;
    Val sqx;
    Val mu;
    if (assumption == "udd") {
        spx = (1.0 - s) + s * (1.0 - q); // 1 - s q
        sqx = s * q;
        mu = q / spx;
    } else if (assumption == "constant_force") {
        Val log_p = log1p(-q); // ln(1 - q)
        spx = exp(s * log_p);
        sqx = -expm1(s * log_p);
        mu = -log_p;
    } else {
        Val denominator = (1.0 - q) + s * q; // 1 - (1 - s) q
        spx = (1.0 - q) / denominator;
        sqx = s * q / denominator;
        mu = q / denominator;
    }
    return clean_result({{"spx", spx}, {"sqx", sqx}, {"mu", mu}});
}

// Parametric survival laws

Val act_constant_force_mortality(Val mu, Val t) {
    require(is_finite(mu) && 0 < mu && mu < 5, "the force of mortality must lie between 0 and 5 per year");
    require(is_finite(t) && 0 <= t, "t must be zero or positive");
    Val p = exp(-mu);
    Val tpx = exp(-mu * t);
    Val tqx = -expm1(-mu * t);
    // p/(1 - p) with 1 - p as -expm1(-mu): a small force would cancel it, a tiny one to 0.
    Val e_curtate = p / -expm1(-mu);
    return clean_result(
        {{"tpx", tpx}, {"tqx", tqx}, {"e_complete", 1.0 / mu}, {"e_curtate", e_curtate}, {"var_T", 1.0 / (mu * mu)}});
}

Val act_de_moivre_law(Val omega, Val x, Val t) {
    check_positive("the limiting age omega", {omega});
    require(is_finite(x) && 0 <= x && x < omega, "the age x must lie between 0 and omega");
    require(is_finite(t) && 0 <= t && t < omega - x, "t must lie between 0 and omega - x");
    Val n = omega - x;
    // omega - x - t with the rounding error of n put back (exact, as x <= omega): near the
    // limiting age the difference is small and that error would be most of it.
    Val remaining = (n - t) + ((omega - n) - x);
    return clean_result({{"tpx", remaining / n},
                         {"tqx", t / n},
                         {"mu", 1.0 / remaining},
                         {"e_complete", n / 2.0},
                         {"var_T", n * n / 12.0}});
}

Val act_gompertz_law(Val B, Val c, Val x, Val t) {
    check_makeham_params(0.0, B, c, x, t);
    Val log_p = makeham_log_survival(0.0, B, c, x, t);
    return clean_result({{"tpx", exp(log_p)},
                         {"tqx", -expm1(log_p)}, // 1 - t_p_x, without cancelling at small t
                         {"mu_x", B * pow(c, x)},
                         {"mu_xt", B * pow(c, x + t)},
                         {"e_complete", gauss_legendre_integral(0.0, B, c, x, 0.0)}});
}

Val act_makeham_law(Val A, Val B, Val c, Val x, Val t) {
    check_makeham_params(A, B, c, x, t);
    Val log_p = makeham_log_survival(A, B, c, x, t);
    return clean_result({{"tpx", exp(log_p)},
                         {"tqx", -expm1(log_p)},
                         {"mu_x", A + B * pow(c, x)},
                         {"mu_xt", A + B * pow(c, x + t)},
                         {"e_complete", gauss_legendre_integral(A, B, c, x, 0.0)}});
}

constexpr Procedure kSurvivalModelProcedures[] = {
    procedure<act_central_death_rate>("act_central_death_rate", {"m", "assumption"}),
    procedure<act_fractional_age>("act_fractional_age", {"q", "s", "assumption"}),
    procedure<act_constant_force_mortality>("act_constant_force_mortality", {"mu", "t"}),
    procedure<act_de_moivre_law>("act_de_moivre_law", {"omega", "x", "t"}),
    procedure<act_gompertz_law>("act_gompertz_law", {"B", "c", "x", "t"}),
    procedure<act_makeham_law>("act_makeham_law", {"A", "B", "c", "x", "t"}),
};

} // namespace

std::span<const Procedure> survival_model_procedures() { return kSurvivalModelProcedures; }

} // namespace act
