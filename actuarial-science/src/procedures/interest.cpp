// Interest theory: compound interest and rates, annuities certain, the annuity yield, loan
// amortization, and cash flows with their duration and convexity.
#include "act/interest.hpp"

#include "act/discount.hpp"

#include "procedures/topics.hpp"

#include <cstdint>
#include <string_view>

namespace act {

Val annuity_certain_values(Arg n, Arg i) {
    Val v = 1.0 / (1.0 + i);
    Val a_n = annuity_immediate(n, i);
    Val d = i * v;
    Val a_due = a_n * (1.0 + i);
    Val s_n = annuity_accumulated(n, i);
    Val s_due = accumulation_excess(n, i) / d;
    return tuple_of(v, a_n, a_due, s_n, s_due);
}

Val yield_equation(Arg R, Arg n, Arg PV) {
    return function_of([R, n, PV](Val x) -> Val { return n * R - PV - R * annuity_shortfall(n, x); });
}

Val bisect_root(Arg f, Arg lo, Arg hi, Arg iterations) {
    Val flo = invoke(f, lo);
    Val fhi = invoke(f, hi);
    if (flo == 0) return lo;
    if (fhi == 0) return hi;
    // Named, since a comparison of two comparisons would read as a chain.
    Val lo_positive = 0 < flo;
    Val hi_positive = 0 < fhi;
    require(lo_positive != hi_positive, "no root in the interval");
    const std::int64_t count = to_i64(iterations);
    for (std::int64_t k = 0; k < count; ++k) {
        Val mid = 0.5 * (lo + hi);
        if (mid == lo || mid == hi) break; // the interval can no longer be split
        Val fm = invoke(f, mid);
        if (fm == 0) return mid;
        Val mid_positive = 0 < fm;
        lo_positive = 0 < flo; // compared afresh: every halving costs its two comparisons
        if (mid_positive == lo_positive) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid; // f(hi) is not needed again
        }
    }
    return 0.5 * (lo + hi);
}

namespace {

// Compound interest and rates of interest

Val act_accumulated_value(Val P, Val i, Val t) {
    require_finite_inputs(P); // i and t have checks of their own
    check_interest_rate(i);
    require(is_finite(t) && 0 <= t && t <= 200, "the time t must lie between 0 and 200 years");
    Val factor = pow(1.0 + i, t);
    return clean_result({{"AV", P * factor}, {"PV", P / factor}, {"factor", factor}});
}

Val act_force_of_interest(Val delta) {
    require(is_finite(delta) && 0 < delta && delta < 1, "the force of interest must lie between 0 and 1");
    return clean_result({{"i", expm1(delta)}, {"d", -expm1(-delta)}, {"v", exp(-delta)}});
}

Val act_interest_rate_conversion(Val i, Val m) {
    check_interest_rate(i);
    check_whole_number("the number of conversion periods per year m", m, 1);
    require(m <= 365, "m must be at most 365");
    Val v = 1.0 / (1.0 + i);
    Val i_m = nominal_interest_rate(i, m);
    Val d_m = nominal_discount_rate(i, m);
    Val d = i * v;
    Val delta = log1p(i);
    return clean_result({{"d", d}, {"v", v}, {"delta", delta}, {"i_m", i_m}, {"d_m", d_m}});
}

Val act_nominal_to_effective_rate(Val rate, Val m, Val kind) {
    require(contains(tuple_of("interest", "discount"), kind), "kind must be interest or discount");
    check_whole_number("the number of conversion periods per year m", m, 1);
    require(m <= 365, "m must be at most 365");
    require(is_finite(rate) && 0 < rate, "the nominal rate must be positive");
    // Both kinds need a rate below 1 (min(1.0, m) is 1.0 for every whole m), each in its own words.
    if (kind == "interest")
        require(rate < 1, "the nominal rate must lie below 100%");
    else
        require(rate < min(1.0, m), "the nominal discount rate must lie below 100%");
    Val i;
    if (kind == "interest")
        i = expm1(m * log1p(rate / m));
    else
        i = expm1(-m * log1p(-(rate / m)));
    return clean_result({{"i", i}, {"d", i / (1.0 + i)}, {"delta", log1p(i)}, {"v", 1.0 / (1.0 + i)}});
}

// Annuities certain

Val act_annuity_certain(Val n, Val i) {
    check_whole_number("the number of payments n", n, 1);
    require(n <= 1000, "n must be at most 1000");
    check_interest_rate(i);
    auto [v, a_n, a_due, s_n, s_due] = unpack<5>(annuity_certain_values(n, i));
    Val delta = log1p(i);
    Val a_cont = discount_complement(n, i) / delta;
    return clean_result({{"a_n", a_n}, {"a_due", a_due}, {"s_n", s_n}, {"s_due", s_due}, {"a_cont", a_cont}});
}

Val act_increasing_decreasing_annuity(Val n, Val i) {
    check_whole_number("the term n", n, 1);
    require(n <= 1000, "n must be at most 1000");
    check_interest_rate(i);
    Val Ia = increasing_annuity(n, i);
    Val Da = decreasing_annuity(n, i);
    return clean_result({{"Ia", Ia}, {"Ia_due", Ia * (1.0 + i)}, {"Da", Da}, {"Da_due", Da * (1.0 + i)}});
}

Val act_perpetuity(Val i) {
    check_interest_rate(i);
    return clean_result({{"a_inf", 1.0 / i}, {"a_due_inf", (1.0 + i) / i}, {"a_cont_inf", 1.0 / log1p(i)}});
}

// Annuity yield

Val act_annuity_yield(Val PV, Val R, Val n) {
    check_positive("the present value and the payment", {PV, R});
    check_whole_number("the number of payments n", n, 1);
    require(n <= 1000, "n must be at most 1000");
    require(PV < n * R, "the present value must be below the total of the payments (a positive yield)");
    Val f = yield_equation(R, n, PV);
    // Negative at 99% and, with PV below n R, positive at 1e-20, where the annuity falls short of
    // n payments by less than the last digit of n R: the bisection starts from a sign change,
    // whatever the yield (the smallest that n R - PV allows is above 1e-19).
    require(invoke(f, 0.99) < 0, "the yield would exceed 99%");
    Val root = bisect_root(f, 1e-20, 0.99, 500);
    return clean_result({{"i", root}, {"a_n", PV / R}});
}

// R a_n(i) - PV from the equation the body solved, relative to PV itself with no floor for tiny
// values, and a_n against PV / R; the larger counts.
Val annuity_yield_residual(Val first, Val args) {
    Val i = first["i"];
    Val n = args["n"];
    Val R = args["R"];
    Val PV = args["PV"];
    Val equation_gap = abs(invoke(yield_equation(R, n, PV), i)) / PV;
    Val a_n_gap = relative_difference(first["a_n"], PV / R);
    return max(equation_gap, a_n_gap);
}

// Loan amortization

Val act_loan_amortization(Val L, Val i, Val n, Val t) {
    check_positive("the loan amount L", {L});
    check_interest_rate(i);
    check_whole_number("the term n", n, 1);
    require(n <= 1000, "n must be at most 1000");
    check_whole_number("the payment number t", t, 1);
    require(t <= n, "the payment number t must lie between 1 and n");
    Val R = L / annuity_immediate(n, i);
    Val k = n - t + 1;
    Val B = R * annuity_immediate(k, i); // the balance just before payment t
    Val interest_t = i * B;
    Val principal_t = R - interest_t;
    Val balance_t = R * call(annuity_immediate, n - t, i);
    // n R - L as R (n - a_n), since L = R a_n: no difference of two nearly equal totals.
    return clean_result({{"R", R},
                         {"interest_t", interest_t},
                         {"principal_t", principal_t},
                         {"balance_t", balance_t},
                         {"total_interest", R * annuity_shortfall(n, i)}});
}

// Cash flows, duration and convexity

constexpr std::string_view kOneTimePerAmount = "give one time for every amount";
constexpr std::string_view kTimeRange = "every time must lie between 0 and 200 years";

Val act_present_value_cash_flows(Val amounts, Val times, Val i) {
    check_interest_rate(i);
    require(len(amounts) == len(times), kOneTimePerAmount);
    for (Val t : each(times)) require(is_finite(t) && 0 <= t && t <= 200, kTimeRange);
    // The amounts are not checked: outlays are negative flows of the same series.
    Val v = 1.0 / (1.0 + i);
    Val PV = 0.0;
    for (Val flow : each(zip(amounts, times))) {
        auto [c, t] = unpack<2>(flow);
        PV += c * pow(v, t);
    }
    return clean_result({{"PV", PV}, {"AV_at_last", PV * pow(1.0 + i, max(times))}});
}

Val act_duration_convexity(Val amounts, Val times, Val i) {
    check_interest_rate(i);
    require(len(amounts) == len(times), kOneTimePerAmount);
    for (Val c : each(amounts))
        require(is_finite(c) && 0 <= c, "the cash flows must be zero or positive (liability or bond cash flows)");
    for (Val t : each(times)) require(is_finite(t) && 0 <= t && t <= 200, kTimeRange);
    Val v = 1.0 / (1.0 + i);
    Val P = 0.0;
    Val S1 = 0.0;
    Val S2 = 0.0;
    for (Val flow : each(zip(amounts, times))) {
        auto [c, t] = unpack<2>(flow);
        Val w = c * pow(v, t);
        P += w;
        S1 += t * w;
        S2 += (t * (t + 1.0)) * w;
    }
    // After the sums: amounts that are all zero pass the checks above and stop here.
    require(0 < P, "the present value must be positive");
    Val macaulay = S1 / P;
    return clean_result({{"PV", P}, {"macaulay", macaulay}, {"modified", macaulay * v}, {"convexity", S2 * v * v / P}});
}

constexpr Procedure kInterestProcedures[] = {
    procedure<act_accumulated_value>("act_accumulated_value", {"P", "i", "t"}),
    procedure<act_force_of_interest>("act_force_of_interest", {"delta"}),
    procedure<act_interest_rate_conversion>("act_interest_rate_conversion", {"i", "m"}),
    procedure<act_nominal_to_effective_rate>("act_nominal_to_effective_rate", {"rate", "m", "kind"}),
    procedure<act_annuity_certain>("act_annuity_certain", {"n", "i"}),
    procedure<act_increasing_decreasing_annuity>("act_increasing_decreasing_annuity", {"n", "i"}),
    procedure<act_perpetuity>("act_perpetuity", {"i"}),
    // The rate found is put back into its equation instead of bisecting a second time.
    procedure<act_annuity_yield>("act_annuity_yield", {"PV", "R", "n"}, annuity_yield_check),
    procedure<act_loan_amortization>("act_loan_amortization", {"L", "i", "n", "t"}),
    procedure<act_present_value_cash_flows>("act_present_value_cash_flows", {"amounts", "times", "i"}),
    procedure<act_duration_convexity>("act_duration_convexity", {"amounts", "times", "i"}),
};

} // namespace

qo::Result<qo::ScriptValue> annuity_yield_check(const qo::ScriptValue& first, const qo::ScriptValue& args) {
    return run_check<annuity_yield_residual>(first, args);
}

std::span<const Procedure> interest_procedures() { return kInterestProcedures; }

} // namespace act
