// The death-probability vector routines shared by the insurance, annuity, premium and reserve
// bodies.
#include "act/death_probabilities.hpp"
#include "act/discount.hpp"

#include <cstdint>
#include <optional>

namespace act {

void check_q_vector(Arg q, Arg closes, Arg n) {
    require(1 <= len(q), "give at least one death probability");
    for (Val e : each(q))
        require(is_finite(e) && 0 <= e && e <= 1, "every death probability q must lie between 0 and 1");
    if (closes) require(q[-1] == 1, "a whole-life table must close: its last q must be 1");
    if (!n.get().is_none()) {
        check_whole_number("the term n", n, 1);
        require(n <= len(q), "the table must cover the whole term (at least n death probabilities)");
    }
}

Val slice_of(Arg q, Arg start, Arg end) {
    std::optional<std::int64_t> stop;
    if (!end.get().is_none()) stop = to_i64(end);
    return must(qo::value_slice(q.get(), to_i64(start), stop));
}

Val survival_from_q(Val q) {
    Val p = list_of(1.0);
    for (Val q_k : each(q)) eval(p.method("append", p[-1] * (1.0 - q_k)));
    return p;
}

Val insurance_from_q(Arg q, Arg v, Arg n) {
    Val p = survival_from_q(q);
    Val total = 0.0;
    const std::int64_t count = to_i64(n);
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        total += pow(v, k + 1) * p[k] * q[k];
    }
    return total;
}

Val pure_endowment_from_q(Arg q, Arg v, Arg n) {
    Val a = pow(v, n);
    Val p = survival_from_q(q);
    return a * p[n];
}

namespace {

// sum of v^k kp_x over n years from the year `first` on.
Val survival_annuity(Arg q, Arg v, Arg n, std::int64_t first) {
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

Val annuity_due_from_q(Arg q, Arg v, Arg n) { return survival_annuity(q, v, n, 0); }

Val annuity_immediate_from_q(Arg q, Arg v, Arg n) { return survival_annuity(q, v, n, 1); }

Val death_from_q(Val q) {
    Val p = survival_from_q(q);
    Val F = list_of(0.0);
    const std::int64_t count = to_i64(len(q));
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        eval(F.method("append", F[-1] + p[k] * q[k]));
    }
    return F;
}

Val term_benefit_deviation_from_q(Arg q, Arg i, Arg n) {
    // Z is 1 - d ä_(K+1) for the deaths within the n years and 0 for the survivors: its variance
    // is the deaths' own, d^2 times that of their annuities, plus the one between the two groups,
    // np_x nq_x (E[Z | death])^2 = np_x A1^2 / nq_x. The first keeps its digits at every rate
    // (2A - A^2 cancels near a zero rate, and is no float below i = 1e-154), the second is a
    // product; their root sum of squares is taken with the larger factored out, so that neither
    // is squared below the float range.
    Val v = 1.0 / (1.0 + i);
    Val d = i * v;
    Val p = survival_from_q(q);
    Val F = death_from_q(q);
    if (F[n] == 0) return 0.0; // nobody dies within the term: Z is 0
    const std::int64_t count = to_i64(n);
    Val A1 = 0.0;
    Val mean = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        A1 += pow(v, k + 1) * p[k] * q[k];
        mean += p[k] * q[k] * (call(discount_complement, k + 1, i) / d);
    }
    mean = mean / F[n];
    Val within = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val deviation = call(discount_complement, k + 1, i) / d - mean;
        within += p[k] * q[k] * (deviation * deviation);
    }
    Val deaths = d * sqrt(within);
    Val between = A1 * sqrt(p[n] / F[n]);
    Val larger = max(deaths, between);
    if (larger == 0) return 0.0; // every death in one year and no survivor: Z is certain
    Val x = deaths / larger;
    Val y = between / larger;
    return larger * sqrt(x * x + y * y);
}

Val annuity_variance_from_q(Arg q, Arg i, Arg n) {
    // The annuity-certain (1 - v^(K+1))/d, 1 - v^(K+1) an expm1 of log1p(i): its deviations are
    // of the order of a year at every rate, where those of v^(K+1) are of the order of i and
    // their squares no floats below i = 1e-154.
    Val v = 1.0 / (1.0 + i);
    Val d = i * v;
    Val p = survival_from_q(q);
    const std::int64_t count = to_i64(n);
    Val survivor = discount_complement(n, i) / d;
    Val mean = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        mean += p[k] * q[k] * (call(discount_complement, k + 1, i) / d);
    }
    mean += p[n] * survivor;
    Val var = 0.0;
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val deviation = call(discount_complement, k + 1, i) / d - mean;
        var += p[k] * q[k] * (deviation * deviation);
    }
    Val deviation = survivor - mean;
    var += p[n] * (deviation * deviation);
    return var;
}

} // namespace act
