// Aggregate losses on whole amounts by Panjer's recursion, the stop-loss premium of a compound
// Poisson loss, and the premium principles.
#include "act/panjer.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_premium_principles(Val mean, Val var, Val theta, Val principle) {
    require(contains(tuple_of("expected_value", "variance", "standard_deviation"), principle),
            "principle: expected_value, variance or standard_deviation");
    check_nonnegative("the mean, variance and loading", {mean, var, theta});
    // The loading is computed on its own, never as premium - mean.
    if (principle == "expected_value") {
        Val premium = (1.0 + theta) * mean;
        return clean_result({{"premium", premium}, {"loading", theta * mean}});
    }
    if (principle == "variance") {
        Val premium = mean + theta * var;
        return clean_result({{"premium", premium}, {"loading", theta * var}});
    }
    Val premium = mean + theta * sqrt(var);
    return clean_result({{"premium", premium}, {"loading", theta * sqrt(var)}});
}

void check_poisson_mean(Val lam) {
    require(is_finite(lam) && 0 < lam && lam <= 200, "lambda must lie between 0 and 200");
}

void check_largest_amount(Val smax) {
    check_whole_number("the largest amount smax", smax, 0);
    require(smax <= 300, "smax must be at most 300");
}

// {g, F_smax}: the probabilities of S = 0, ..., smax and their total, which rounding may carry a
// little above 1.
Val aggregate_distribution(Arg a, Arg c, Arg g0, Arg f, Arg smax) {
    Val g = panjer_recursion(a, c, g0, f, smax);
    Val total = 0.0;
    for (Val p : each(g)) total += p;
    return clean_result({{"g", g}, {"F_smax", min(total, 1.0)}});
}

Val act_panjer_poisson(Val lam, Val f, Val smax) {
    check_poisson_mean(lam);
    check_severity(f);
    check_largest_amount(smax);
    Val g0 = exp(lam * (f[0] - 1.0));
    return aggregate_distribution(0.0, lam, g0, f, smax);
}

Val act_panjer_negative_binomial(Val r, Val beta, Val f, Val smax) {
    require(is_finite(r) && 0 < r && r <= 200, "r must lie between 0 and 200");
    require(is_finite(beta) && 0 < beta && beta <= 50, "beta must lie between 0 and 50");
    check_severity(f);
    check_largest_amount(smax);
    Val a = beta / (1.0 + beta);
    // A start value below the float range is 0.0, and so is every probability after it.
    Val g0 = pow(1.0 + beta * (1.0 - f[0]), -r);
    return call(aggregate_distribution, a, r * a, g0, f, smax);
}

// E[(S - d)+] as the sum over s > d of (s - d) P(S = s), for a compound Poisson S whose
// probabilities below d are in g: the recursion goes on past d in blocks of m = len(f) - 1
// amounts. Since s P(S = s) = lambda sum_j j f_j P(S = s - j), what is left after s is at most
// E[S] B (s + 1) / (s + 1 - E[S]), B the total of the last block; the sum stops when that cannot
// reach its last digit. Every term is >= 0, so the sum is too.
Val tail_premium(Arg lam, Arg f, Arg g, Arg d, Arg ES) {
    const std::int64_t m = to_i64(len(f) - 1);
    Val sum = 0.0;
    Val B = 0.0;
    for (std::int64_t s = to_i64(d), block = 1;; ++s, ++block) {
        panjer_append(0.0, lam, 1.0, f, g, s);
        Val p = g[s];
        sum += (s - d) * p;
        B += p;
        if (block < m) continue;
        if (2.0 * ES <= s && ES * B * (s + 1) <= 1e-15 * sum * (s + 1 - ES)) return sum;
        block = 0;
        B = 0.0;
    }
}

Val act_stop_loss_premium(Val lam, Val f, Val d) {
    check_poisson_mean(lam);
    check_severity(f);
    check_whole_number("the retention d", d, 0);
    require(d <= 300, "the retention must be at most 300 units");
    Val m1 = 0.0;
    const std::int64_t n = to_i64(len(f));
    for (std::int64_t x = 0; x < n; ++x) m1 += x * f[x];
    Val ES = m1 * lam;
    if (d == 0) return clean_result({{"premium", ES}, {"ES", ES}, {"limited", 0.0}});
    Val x0 = lam * (f[0] - 1.0);
    Val g = call(panjer_recursion, 0.0, lam, exp(x0), f, d - 1);
    // E[S ∧ d] = sum of s P(S = s) below d, plus d P(S >= d): positive terms, and P(S >= d) taken
    // from 1 - P(S = 0) = -expm1(x0), since 1 minus a running total near 1 keeps no digits of a
    // tiny lambda.
    Val below = 0.0;
    Val at_least_d = -expm1(x0);
    const std::int64_t end = to_i64(d);
    for (std::int64_t s = 1; s < end; ++s) {
        Val p = g[s];
        below += s * p;
        at_least_d -= p;
    }
    Val limited = below + d * max(at_least_d, 0.0);
    // E[S] - E[S ∧ d] loses the digits of the ratio E[S] / premium, so a premium below E[S] / 64
    // (a retention far in the tail, or beyond every claim of a tiny lambda) is the tail sum
    // itself, which rounding cannot take below 0; E[S ∧ d] is then E[S] minus it, which cancels
    // nothing and leaves out what severities adding up to a little less than 1 lack.
    Val premium = ES - limited;
    if (premium < ES / 64) {
        premium = tail_premium(lam, f, g, d, ES);
        limited = ES - premium;
    }
    return clean_result({{"premium", premium}, {"ES", ES}, {"limited", limited}});
}

constexpr Procedure kAggregateProcedures[] = {
    procedure<act_premium_principles>("act_premium_principles", {"mean", "var", "theta", "principle"}),
    procedure<act_panjer_poisson>("act_panjer_poisson", {"lam", "f", "smax"}),
    procedure<act_panjer_negative_binomial>("act_panjer_negative_binomial", {"r", "beta", "f", "smax"}),
    procedure<act_stop_loss_premium>("act_stop_loss_premium", {"lam", "f", "d"}),
};

} // namespace

std::span<const Procedure> aggregate_procedures() { return kAggregateProcedures; }

} // namespace act
