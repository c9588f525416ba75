// Benefits paid at the moment of death and continuous annuities: from an annual table under the
// uniform distribution of deaths, Thiele's endowment under constant forces, and whole life under
// Makeham's law.
#include "act/death_probabilities.hpp"
#include "act/discount.hpp"
#include "act/makeham.hpp"
#include "act/thiele.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_continuous_insurance_udd(Val q, Val i) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    Val v = 1.0 / (1.0 + i);
    Val delta = log1p(i);
    Val A = call(insurance_from_q, q, v, len(q));
    Val A_bar = i / delta * A;
    // a_bar = (1 - A_bar)/delta as (1 - A)/delta - ((i - delta)/delta^2) A, with (1 - A)/delta
    // summed from the continuous annuities-certain (1 - v^(k+1))/delta and (i - delta)/delta^2 as
    // ((i - delta)/i^2) (i/delta)^2: where 1 - A_bar itself loses every digit (i near 0) the parts
    // keep theirs, and none of them is a square of the rate, which is no float below 1e-154.
    Val p = survival_from_q(q);
    Val annuity = 0.0;
    const std::int64_t count = to_i64(len(q));
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        annuity += p[k] * q[k] * (call(discount_complement, k + 1, i) / delta);
    }
    Val ratio = i / delta;
    Val a_bar = annuity - log1p_gap_ratio(i) * ratio * ratio * A;
    return clean_result({{"A_bar", A_bar}, {"A", A}, {"a_bar", a_bar}});
}

} // namespace

Val thiele_term_values(Arg k, Arg mu) {
    return function_of([k, mu](Val s) -> Val {
        Val e = exp(-k * s);
        // 1 - e as an expm1: e is all but 1 when the total force is tiny.
        Val a_bar = -expm1(-k * s) / k;
        Val A_bar = mu * a_bar + e;
        return tuple_of(A_bar, a_bar);
    });
}

namespace {

Val act_thiele_endowment(Val mu, Val delta, Val n, Val S, Val t) {
    require(is_finite(mu) && 0 < mu && mu < 1, "the force of mortality must lie between 0 and 1");
    require(is_finite(delta) && 0 < delta && delta < 1, "the force of interest must lie between 0 and 1");
    require(is_finite(n) && 0 < n && n <= 100, "the term n must lie between 0 and 100 years");
    check_positive("the sum insured S", {S});
    require(is_finite(t) && 0 <= t && t <= n, "t must lie between 0 and n");
    Val k = mu + delta;
    Val term_values = thiele_term_values(k, mu);
    Val whole = invoke(term_values, n);
    auto [A_bar, a_bar] = unpack<2>(whole);
    Val P = S * A_bar / a_bar;
    Val V = S; // at maturity
    if (t != n) {
        // S A_(n-t) - P a_(n-t) is S (a_n - a_(n-t))/a_n under constant forces, and the difference
        // of the annuities is the annuity over the first t years discounted over the other n - t:
        // no difference at all, where the textbook form cancels for a small t.
        Val first = invoke(term_values, t);
        Val a_t = unpack<2>(first)[1];
        V = S * exp(-k * (n - t)) * a_t / a_bar;
    }
    return clean_result({{"P", P}, {"A_bar", A_bar}, {"a_bar", a_bar}, {"V", V}});
}

Val act_makeham_continuous_whole_life(Val A, Val B, Val c, Val x, Val i, Val S, Val t) {
    check_makeham_params(A, B, c, x, t);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val delta = log1p(i);
    auto [a_x, B_part, a_drop] = unpack<3>(makeham_whole_life_integrals(A, B, c, x, t, delta));
    // A_x = 1 - delta a_x, as the deaths from the two parts of the force: where delta a_x is near
    // 1 the difference would have lost its digits.
    Val A_bar = A * a_x + B_part;
    Val P = S * A_bar / a_x;
    // tV = S (1 - a_(x+t)/a_x), with a_x - a_(x+t) integrated directly: for a short t the
    // difference of the two annuities would have lost its digits.
    Val V = S * (a_drop / a_x);
    return clean_result({{"a_bar", a_x}, {"A_bar", A_bar}, {"P", P}, {"V", V}});
}

constexpr Procedure kContinuousProcedures[] = {
    procedure<act_continuous_insurance_udd>("act_continuous_insurance_udd", {"q", "i"}),
    procedure<act_thiele_endowment>("act_thiele_endowment", {"mu", "delta", "n", "S", "t"}),
    procedure<act_makeham_continuous_whole_life>("act_makeham_continuous_whole_life",
                                                 {"A", "B", "c", "x", "i", "S", "t"}),
};

} // namespace

std::span<const Procedure> continuous_procedures() { return kContinuousProcedures; }

} // namespace act
