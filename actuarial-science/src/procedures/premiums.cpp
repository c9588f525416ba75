// Net premiums by the equivalence principle for whole life, term, limited-payment and endowment
// policies, and the loss at issue of a whole life insurance.
#include "act/death_probabilities.hpp"
#include "act/discount.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_net_premium_whole_life(Val q, Val i, Val S) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A = call(insurance_from_q, q, v, len(q));
    Val a_due = call(annuity_due_from_q, q, v, len(q));
    return clean_result({{"P", S * A / a_due}, {"A", A}, {"a_due", a_due}});
}

Val act_net_premium_term(Val q, Val i, Val n, Val S) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A1 = insurance_from_q(q, v, n);
    Val a_due = annuity_due_from_q(q, v, n);
    return clean_result({{"P", S * A1 / a_due}, {"A1", A1}, {"a_due", a_due}});
}

Val act_net_premium_limited_pay(Val q, Val i, Val h, Val S) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    check_whole_number("the premium paying period h", h, 1);
    require(h <= len(q), "the premium paying period cannot outlast the table");
    Val v = 1.0 / (1.0 + i);
    Val A = call(insurance_from_q, q, v, len(q));
    Val a_due_h = annuity_due_from_q(q, v, h);
    return clean_result({{"P", S * A / a_due_h}, {"A", A}, {"a_due_h", a_due_h}});
}

Val act_net_premium_endowment(Val q, Val i, Val n, Val S) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A = call(insurance_from_q, q, v, n) + call(pure_endowment_from_q, q, v, n);
    Val a_due = annuity_due_from_q(q, v, n);
    return clean_result({{"P", S * A / a_due}, {"A", A}, {"a_due", a_due}});
}

Val act_loss_at_issue(Val q, Val i, Val S, Val P) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S and the premium P", {S, P});
    Val v = 1.0 / (1.0 + i);
    Val d = i * v;
    Val A = call(insurance_from_q, q, v, len(q));
    Val a_due = call(annuity_due_from_q, q, v, len(q));
    Val p = survival_from_q(q);
    // The loss when death comes in year k + 1; 1 - v^(k+1) in its stable form, so that the sign of
    // a small loss survives a rate near 0.
    Val prob = 0.0;
    const std::int64_t count = to_i64(len(q));
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val L = S * pow(v, k + 1) - P * (call(discount_complement, k + 1, i) / d);
        if (0 < L) prob += p[k] * q[k];
    }
    Val mean = S * A - P * a_due;
    // L0 = S - (S d + P) Y with Y the annuity-due to the year of death: sd = (S d + P) sd Y,
    // where (S + P/d) sd Z would need Var Z, no float below i = 1e-154.
    Val var = call(annuity_variance_from_q, q, i, len(q));
    Val sd = (S * d + P) * sqrt(var);
    return clean_result({{"mean", mean}, {"sd", sd}, {"prob_loss", prob}});
}

constexpr Procedure kPremiumProcedures[] = {
    procedure<act_net_premium_whole_life>("act_net_premium_whole_life", {"q", "i", "S"}),
    procedure<act_net_premium_term>("act_net_premium_term", {"q", "i", "n", "S"}),
    procedure<act_net_premium_limited_pay>("act_net_premium_limited_pay", {"q", "i", "h", "S"}),
    procedure<act_net_premium_endowment>("act_net_premium_endowment", {"q", "i", "n", "S"}),
    procedure<act_loss_at_issue>("act_loss_at_issue", {"q", "i", "S", "P"}),
};

} // namespace

std::span<const Procedure> premium_procedures() { return kPremiumProcedures; }

} // namespace act
