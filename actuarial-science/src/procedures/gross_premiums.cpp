// The gross premium of a whole life insurance by the equivalence principle with initial, renewal,
// per-policy and settlement expenses, and the gross premium reserve built on the same premium.
#include "act/death_probabilities.hpp"

#include "procedures/topics.hpp"

namespace act {

namespace {

void check_gross_premium_inputs(Arg S, Arg e0, Arg r, Arg c, Arg E) {
    check_positive("the sum insured S", {S});
    check_fraction("the initial expense fraction e0", e0, false, true);
    check_fraction("the renewal expense fraction r", r, false, true);
    check_nonnegative("the per-policy expense c and the settlement expense E", {c, E});
}

// (G, A_x, ä_x) from G ä = (S + E) A + e0 G + r G (ä - 1) + c ä, solved for G.
Val gross_premium_from_expenses(Arg q, Arg i, Arg S, Arg e0, Arg r, Arg c, Arg E) {
    Val v = 1.0 / (1.0 + i);
    Val n = len(q);
    Val A = insurance_from_q(q, v, n);
    // The coefficient of G, ä - e0 - r (ä - 1), as (ä - 1)(1 - r) + (1 - e0): two parts that are
    // never negative, with ä - 1 the annuity-immediate summed on its own (the table closes), where
    // ä (1 - r) - (e0 - r) cancels when ä and e0 are both near 1.
    Val a_imm = annuity_immediate_from_q(q, v, n);
    Val a_due = 1.0 + a_imm;
    Val D = a_imm * (1.0 - r) + (1.0 - e0);
    require(0 < D, "the expense loadings take the whole premium");
    Val G = ((S + E) * A + c * a_due) / D;
    return tuple_of(G, A, a_due);
}

Val act_gross_premium(Val q, Val i, Val S, Val e0, Val r, Val c, Val E) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_gross_premium_inputs(S, e0, r, c, E);
    Val values = gross_premium_from_expenses(q, i, S, e0, r, c, E);
    auto [G, A, a_due] = unpack<3>(values);
    Val P = S * A / a_due;
    return clean_result({{"G", G}, {"P", P}, {"loading", G - P}});
}

Val act_gross_premium_reserve(Val q, Val i, Val S, Val e0, Val r, Val c, Val E, Val t) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_gross_premium_inputs(S, e0, r, c, E);
    check_whole_number("the policy duration t", t, 0);
    require(t < len(q), "the duration t must lie inside the table");
    Val values = gross_premium_from_expenses(q, i, S, e0, r, c, E);
    Val G = unpack<3>(values)[0];
    if (t == 0) return clean_result({{"V", 0.0}, {"G", G}}); // the equivalence principle at issue
    Val v = 1.0 / (1.0 + i);
    Val q_t = slice_of(q, t, Val());
    Val A_t = call(insurance_from_q, q_t, v, len(q_t));
    Val a_t = call(annuity_due_from_q, q_t, v, len(q_t));
    Val V = (S + E) * A_t + c * a_t - G * (1.0 - r) * a_t;
    return clean_result({{"V", V}, {"G", G}});
}

constexpr Procedure kGrossPremiumProcedures[] = {
    procedure<act_gross_premium>("act_gross_premium", {"q", "i", "S", "e0", "r", "c", "E"}),
    procedure<act_gross_premium_reserve>("act_gross_premium_reserve", {"q", "i", "S", "e0", "r", "c", "E", "t"}),
};

} // namespace

std::span<const Procedure> gross_premium_procedures() { return kGrossPremiumProcedures; }

} // namespace act
