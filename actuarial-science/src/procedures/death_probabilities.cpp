// The death-probability vector routines shared by the insurance, annuity, premium and reserve
// bodies.
#include "act/death_probabilities.hpp"
#include "act/interest.hpp"

#include <cstdint>
#include <optional>

namespace act {

void check_q_vector(Val q, Val closes, Val n) {
    require(1 <= len(q), "give at least one death probability");
    for (Val e : each(q))
        require(is_finite(e) && 0 <= e && e <= 1, "every death probability q must lie between 0 and 1");
    if (closes) require(q[-1] == 1, "a whole-life table must close: its last q must be 1");
    if (!n.get().is_none()) {
        check_whole_number("the term n", n, 1);
        require(n <= len(q), "the table must cover the whole term (at least n death probabilities)");
    }
}

Val slice_of(Val q, Val start, Val end) {
    std::optional<std::int64_t> stop;
    if (!end.get().is_none()) stop = to_i64(end);
    return must(qo::value_slice(q.get(), to_i64(start), stop));
}

Val survival_from_q(Val q) {
    Val p = list_of(1.0);
    for (Val q_k : each(q)) eval(p.method("append", p[-1] * (1.0 - q_k)));
    return p;
}

Val insurance_from_q(Val q, Val v, Val n) {
    Val p = survival_from_q(q);
    Val total = 0.0;
    const std::int64_t count = to_i64(n);
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        total += pow(v, k + 1) * p[k] * q[k];
    }
    return total;
}

Val pure_endowment_from_q(Val q, Val v, Val n) {
    Val a = pow(v, n);
    Val p = survival_from_q(q);
    return a * p[n];
}

namespace {

// sum of v^k kp_x over n years from the year `first` on.
Val survival_annuity(Val q, Val v, Val n, std::int64_t first) {
    Val p = survival_from_q(q);
    Val total = 0.0;
    const std::int64_t count = to_i64(n);
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = first + j;
        total += pow(v, k) * p[k];
    }
    return total;
}

} // namespace

Val annuity_due_from_q(Val q, Val v, Val n) { return survival_annuity(q, v, n, 0); }

Val annuity_immediate_from_q(Val q, Val v, Val n) { return survival_annuity(q, v, n, 1); }

Val benefit_variance_from_q(Val q, Val i, Val n, Val endowment) {
    // Var Z = Var(1 - Z), and 1 - v^(K+1) keeps its digits where v^(K+1) is all but 1.
    Val p = survival_from_q(q);
    const std::int64_t count = to_i64(n);
    Val survivor = 1.0; // 1 - Z for a life that outlives the n years
    if (endowment) survivor = discount_complement(n, i);
    Val mean = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        mean += p[k] * q[k] * call(discount_complement, k + 1, i);
    }
    mean += p[n] * survivor;
    Val var = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val deviation = call(discount_complement, k + 1, i) - mean;
        var += p[k] * q[k] * (deviation * deviation);
    }
    Val deviation = survivor - mean;
    var += p[n] * (deviation * deviation);
    return var;
}

} // namespace act
