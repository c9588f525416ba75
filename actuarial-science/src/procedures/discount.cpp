// The discounting forms several topics share: the complements, the annuities certain and the
// nominal rates, each kept accurate down to the smallest rates.
#include "act/discount.hpp"

#include <cstdint>

namespace act {

namespace {

// The parts of n - a_n below are differences that cancel at small arguments, where a series
// takes over; 40 terms bound the loops for any argument, converging ones stop long before.
constexpr std::int64_t kSeriesTerms = 40;

// (u - (1 - e^-u)) / u^2 for u > 0; up to 0.1 the series 1/2 - u/6 + u^2/24 - ... The gap itself
// is about u^2/2, which is no float at all below u = 1e-154; the ratio is near 1/2 at every u.
Val expm1_gap_ratio(Val u) {
    if (0.1 < u) return (expm1(-u) + u) / u / u;
    Val term = 0.5;
    Val sum = 0.5;
    for (std::int64_t k = 3; k < kSeriesTerms; ++k) {
        term = term * -u / k;
        Val next = sum + term;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

} // namespace

// Up to 0.1 the series 1/2 - x/3 + x^2/4 - ..., summed until a term no longer changes the sum.
Val log1p_gap_ratio(Val x) {
    if (0.1 < x) return (x - log1p(x)) / x / x;
    Val power = 1.0;
    Val sum = 0.5;
    for (std::int64_t k = 3; k < kSeriesTerms; ++k) {
        power = power * -x;
        Val next = sum + power / k;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

Val discount_complement(Arg t, Arg i) { return -expm1(-t * log1p(i)); }

Val accumulation_excess(Arg t, Arg i) { return expm1(t * log1p(i)); }

Val annuity_immediate(Arg n, Arg i) { return discount_complement(n, i) / i; }

Val annuity_accumulated(Arg n, Arg i) { return accumulation_excess(n, i) / i; }

Val annuity_shortfall(Arg n, Arg i) { return decreasing_annuity(n, i) * i; }

Val decreasing_annuity(Arg n, Arg i) {
    // (n i - (1 - v^n)) / i^2 = n (i - delta)/i^2 + (n delta - (1 - v^n))/i^2: two parts that are
    // never negative, so their sum does not cancel where n - a_n itself is small, each written as
    // a ratio that is a float of the order of 1 however small i is (i^2 is none below 1e-154).
    Val u = n * log1p(i);
    Val r = u / i;
    return n * log1p_gap_ratio(i) + expm1_gap_ratio(u) * (r * r);
}

Val increasing_annuity(Arg n, Arg i) {
    // v^k as e^(-k delta): 1 + i rounded at i = 1e-15 would put an error of k parts in 1e16 into v^k.
    Val delta = log1p(i);
    Val total = 0.0;
    const std::int64_t count = to_i64(n);
    for (std::int64_t k = 1; k <= count; ++k) total += k * exp(-k * delta);
    return total;
}

// delta times (e^x - 1)/x and (1 - e^-x)/x at x = delta/m: delta/m loses digits once delta is
// below the smallest normal float, and those ratios are then 1 whatever x is.
Val nominal_interest_rate(Arg i, Arg m) {
    Val delta = log1p(i);
    Val x = delta / m;
    return delta * (expm1(x) / x);
}

Val nominal_discount_rate(Arg i, Arg m) {
    Val delta = log1p(i);
    Val x = delta / m;
    return delta * (-expm1(-x) / x);
}

Val nominal_interest_shortfall_ratio(Arg i, Arg m) {
    // (e^delta - 1) - m (e^(delta/m) - 1) term by term over delta^2: the sum of delta^(j-2)/j!
    // (1 - m^(1-j)) for j >= 2, none of them negative, where the difference itself keeps nothing
    // at small rates.
    Val delta = log1p(i);
    Val term = 0.5;      // delta^(j-2) / j!
    Val share = 1.0 / m; // m^(1-j)
    Val sum = term * (1.0 - share);
    for (std::int64_t j = 3; j < kSeriesTerms; ++j) {
        term = term * delta / j;
        share = share / m;
        Val next = sum + term * (1.0 - share);
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

} // namespace act
