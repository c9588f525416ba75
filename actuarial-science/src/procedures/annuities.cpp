// Life annuities from a vector of one-year death probabilities (whole life, temporary, deferred,
// m-thly under UDD), and Woolhouse's m-thly approximation from an annual annuity-due.
#include "act/death_probabilities.hpp"
#include "act/discount.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_whole_life_annuity(Val q, Val i, Val P) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the annual payment P", {P});
    Val v = 1.0 / (1.0 + i);
    Val a_due = call(annuity_due_from_q, q, v, len(q));
    Val a_imm = call(annuity_immediate_from_q, q, v, len(q)); // not a_due - 1, which cancels when q_x is near 1
    Val var = call(annuity_variance_from_q, q, i, len(q));
    return clean_result({{"a_due", a_due}, {"a_imm", a_imm}, {"EPV", P * a_due}, {"sd", P * sqrt(var)}});
}

Val act_temporary_annuity(Val q, Val i, Val n, Val P) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the annual payment P", {P});
    Val v = 1.0 / (1.0 + i);
    Val a_due = annuity_due_from_q(q, v, n);
    Val a_imm = annuity_immediate_from_q(q, v, n); // a_due - 1 + nEx, summed without the cancelling 1
    return clean_result({{"a_due", a_due}, {"a_imm", a_imm}, {"EPV", P * a_due}});
}

Val act_woolhouse_approximation(Val a_due, Val m, Val i, Val mu) {
    require(is_finite(a_due) && 1 <= a_due, "the annual annuity-due must be at least 1");
    check_whole_number("the number of payments per year m", m, 1);
    require(m <= 365, "m must be at most 365");
    check_interest_rate(i);
    require(is_finite(mu) && 0 <= mu && mu < 5, "the force of mortality must lie between 0 and 5");
    Val c1 = (m - 1.0) / (2.0 * m);
    Val a_m2 = a_due - c1;
    Val c2 = (m * m - 1.0) / (12.0 * m * m);
    Val delta = log1p(i);
    Val a_m3 = a_m2 - c2 * (delta + mu);
    return clean_result({{"a_m3", a_m3}, {"a_m2", a_m2}});
}

Val act_deferred_annuity(Val q, Val i, Val u, Val P) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the annual payment P", {P});
    check_whole_number("the deferment u", u, 0);
    require(u < len(q), "the deferment must end before the table closes");
    Val v = 1.0 / (1.0 + i);
    Val p = survival_from_q(q);
    Val ua_due = 0.0;
    const std::int64_t last = to_i64(len(q));
    for (std::int64_t j = to_i64(u); j < last; ++j) {
        Val k = j;
        ua_due += pow(v, k) * p[k];
    }
    return clean_result({{"ua_due", ua_due}, {"EPV", P * ua_due}});
}

Val act_mthly_annuity_udd(Val q, Val i, Val m) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_whole_number("the number of payments per year m", m, 1);
    require(m <= 365, "m must be at most 365");
    Val v = 1.0 / (1.0 + i);
    Val d = i * v;
    // The nominal rates through expm1 and i - i(m) as a series of positive terms: the textbook
    // forms (1+i)^(1/m) - 1 and i - i(m) cancel as i -> 0, and beta with them. Each rate is
    // divided by a rate before two are multiplied: i d and i(m) d(m) are no floats below 1e-154.
    Val i_m = nominal_interest_rate(i, m);
    Val d_m = nominal_discount_rate(i, m);
    Val alpha = i / i_m * (d / d_m);
    Val delta = log1p(i);
    Val beta = nominal_interest_shortfall_ratio(i, m) * (delta / i_m) * (delta / d_m);
    Val a_due = call(annuity_due_from_q, q, v, len(q));
    return clean_result({{"a_m", alpha * a_due - beta}, {"alpha", alpha}, {"beta", beta}, {"a_due", a_due}});
}

constexpr Procedure kLifeAnnuityProcedures[] = {
    procedure<act_whole_life_annuity>("act_whole_life_annuity", {"q", "i", "P"}),
    procedure<act_temporary_annuity>("act_temporary_annuity", {"q", "i", "n", "P"}),
    procedure<act_woolhouse_approximation>("act_woolhouse_approximation", {"a_due", "m", "i", "mu"}),
    procedure<act_deferred_annuity>("act_deferred_annuity", {"q", "i", "u", "P"}),
    procedure<act_mthly_annuity_udd>("act_mthly_annuity_udd", {"q", "i", "m"}),
};

} // namespace

std::span<const Procedure> life_annuity_procedures() { return kLifeAnnuityProcedures; }

} // namespace act
