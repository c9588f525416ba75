// Multiple decrements: a year with two causes of leaving, between the double decrement table and
// the associated single decrement tables, each under its uniform-distribution assumption.
#include "act/body.hpp"

#include "procedures/topics.hpp"

namespace act {

namespace {

Val act_multiple_decrement_to_single(Val q1, Val q2) {
    require(is_finite(q1) && is_finite(q2) && 0 < q1 && 0 < q2, "both decrement probabilities must be positive");
    Val q_total = q1 + q2;
    require(q_total < 1, "the total decrement probability must lie below 1");
    // 1 - p^(q_j/q) as -expm1((q_j/q) ln p), with ln p = log1p(-q): for a small total, 1 - q
    // and 1 - p^r would both cancel.
    Val log_p = log1p(-q_total);
    Val q1_single = -expm1(q1 / q_total * log_p);
    Val q2_single = -expm1(q2 / q_total * log_p);
    return clean_result({{"q1_single", q1_single}, {"q2_single", q2_single}, {"q_total", q_total}});
}

Val act_single_to_multiple_decrement(Val q1s, Val q2s) {
    check_fraction("q'(1)", q1s, true, true);
    check_fraction("q'(2)", q2s, true, true);
    Val q1 = q1s * (1.0 - q2s / 2.0);
    Val q2 = q2s * (1.0 - q1s / 2.0);
    return clean_result({{"q1", q1}, {"q2", q2}, {"q_total", q1 + q2}});
}

constexpr Procedure kMultipleDecrementProcedures[] = {
    procedure<act_multiple_decrement_to_single>("act_multiple_decrement_to_single", {"q1", "q2"}),
    procedure<act_single_to_multiple_decrement>("act_single_to_multiple_decrement", {"q1s", "q2s"}),
};

} // namespace

std::span<const Procedure> multiple_decrement_procedures() { return kMultipleDecrementProcedures; }

} // namespace act
