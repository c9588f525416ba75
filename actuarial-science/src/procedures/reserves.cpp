// Net premium reserves of whole life, term and endowment insurance by the prospective method, the
// retrospective reserve, and one year of the policy value recursion.
#include "act/death_probabilities.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

// The level premium is fixed at issue by equivalence, P = S A_x / a_x, and the reserve is what the
// benefits still ahead at duration t are worth beyond the premiums still ahead. The tail of the
// table from t on is valued by the same two functions as the whole table. At t = 0 the tail is the
// whole table, so A_t = A_x, a_due_t = a_x and V comes to 0 apart from rounding.
Val act_reserve_whole_life(Val q, Val i, Val S, Val t) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    check_whole_number("the policy duration t", t, 0);
    // Strict, so that at least one year is left in the tail; t = len(q) would slice out an empty
    // table.
    require(t < len(q), "the duration t must lie inside the table");
    Val v = 1.0 / (1.0 + i);
    Val A_x = call(insurance_from_q, q, v, len(q));
    Val a_x = call(annuity_due_from_q, q, v, len(q));
    Val P = S * A_x / a_x;
    Val tail = slice_of(q, t, Val());
    Val A_t = call(insurance_from_q, tail, v, len(tail));
    Val a_t = call(annuity_due_from_q, tail, v, len(tail));
    Val V = S * A_t - P * a_t;
    return clean_result({{"V", V}, {"P", P}, {"A_t", A_t}, {"a_due_t", a_t}});
}

// The term and endowment reserves: the same steps, the endowment adding its pure endowment to
// every benefit value and holding S at maturity.
Val term_reserve(Arg q, Arg i, Arg n, Arg S, Arg t, bool endowment) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    check_whole_number("the policy duration t", t, 0);
    // Unlike the whole life bound, t = n is allowed here, because maturity is answered before the
    // table is sliced.
    require(t <= n, "the duration t must lie between 0 and n");
    Val v = 1.0 / (1.0 + i);
    Val A = insurance_from_q(q, v, n);
    if (endowment) A = A + pure_endowment_from_q(q, v, n);
    Val P = S * A / call(annuity_due_from_q, q, v, n);
    // At maturity the tail would be empty and the remaining term 0, so the reserve is stated
    // directly: S for the endowment, nothing for the term insurance. The premium is still
    // reported.
    if (t == n) return clean_result({{"V", endowment ? S : Val(0.0)}, {"P", P}});
    Val tail = slice_of(q, t, n);
    // The remaining term matches the length of the tail: with n = 10 and t = 4 the tail holds q[4]
    // to q[9], six years.
    Val m = n - t;
    Val A_t = insurance_from_q(tail, v, m);
    if (endowment) A_t = A_t + pure_endowment_from_q(tail, v, m);
    Val a_t = annuity_due_from_q(tail, v, m);
    Val V = S * A_t - P * a_t;
    return clean_result({{"V", V}, {"P", P}});
}

Val act_reserve_term(Val q, Val i, Val n, Val S, Val t) { return term_reserve(q, i, n, S, t, false); }

Val act_reserve_endowment(Val q, Val i, Val n, Val S, Val t) { return term_reserve(q, i, n, S, t, true); }

// Looks back instead of ahead: the value at issue of the premiums of the first t years, less that
// of the cover given in them, is divided by tEx to carry it to the survivors at t. P is the
// caller's and need not be the net premium, so V is negative when the cover cost more than the
// premiums brought in.
Val act_retrospective_reserve(Val q, Val i, Val S, Val P, Val t) {
    check_q_vector(q, false, Val());
    check_interest_rate(i);
    check_positive("the sum insured S and the premium P", {S, P});
    check_whole_number("the policy duration t", t, 1);
    require(t <= len(q), "the table must cover the first t years");
    Val v = 1.0 / (1.0 + i);
    Val tEx = pure_endowment_from_q(q, v, t);
    // tEx is the divisor below; a certain death within the first t years would make it 0.
    require(0 < tEx, "nobody survives t years in the table");
    Val premiums = P * annuity_due_from_q(q, v, t);
    Val cost = S * insurance_from_q(q, v, t);
    return clean_result({{"V", (premiums - cost) / tEx}, {"tEx", tEx}});
}

// Solves (V + P - e)(1 + i) = q (S + E) + (1 - q) V_next for V_next. With V = 100, P = 20, e = 5,
// i = 0.1, q = 0.01, S = 1000 and E = 0 the fund grows to 126.5, the claims take 10, and 116.5 /
// 0.99 = 117.68 is left for each survivor.
Val act_policy_value_recursion(Val V, Val P, Val e, Val i, Val q, Val S, Val E) {
    require_finite_inputs({V, P, e});
    check_interest_rate(i);
    require(is_finite(q) && 0 <= q && q < 1, "q must lie between 0 and 1 (below 1)");
    check_positive("the sum insured S", {S});
    check_nonnegative("the settlement expense E", {E});
    Val V_next = ((V + P - e) * (1.0 + i) - q * (S + E)) / (1.0 - q);
    return clean_result({{"V_next", V_next}});
}

// The re-run check collects the arguments by these names and hands them to the body by position,
// so each list must keep the order of its function's parameters.
constexpr Procedure kReserveProcedures[] = {
    procedure<act_reserve_whole_life>("act_reserve_whole_life", {"q", "i", "S", "t"}),
    procedure<act_reserve_term>("act_reserve_term", {"q", "i", "n", "S", "t"}),
    procedure<act_reserve_endowment>("act_reserve_endowment", {"q", "i", "n", "S", "t"}),
    procedure<act_retrospective_reserve>("act_retrospective_reserve", {"q", "i", "S", "P", "t"}),
    procedure<act_policy_value_recursion>("act_policy_value_recursion", {"V", "P", "e", "i", "q", "S", "E"}),
};

} // namespace

std::span<const Procedure> reserve_procedures() { return kReserveProcedures; }

} // namespace act
