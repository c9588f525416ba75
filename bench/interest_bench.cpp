// The cost of one solve of each interest-theory capability on its first documented template (the
// inputs read and coerced, the body run, and its self-check: a second run, or the annuity yield's
// equation), beside the same procedure written as plain double code with the same checks, the
// same 12-digit rounding and the same second run. "x_plain" is the ratio of the two.
#include "solve_bench.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using Outputs = std::vector<double>;

// The 12-digit result cleaning as plain C would write it: printf's exact "%.12g" read back by strtod.
double clean(double x) {
    // The comparison also holds for -0.0, so a negative zero leaves as plain 0.0.
    if (x == 0) return 0.0;
    // Infinities and NaN skip the trip through text and come back unchanged.
    if (!std::isfinite(x)) return x;
    char buf[32];
    // Twelve significant digits, not decimals: 1628.894626777442 becomes 1628.89462678. The
    // longest text, with sign and three-digit exponent, takes 19 characters, so the buffer has
    // room to spare.
    std::snprintf(buf, sizeof buf, "%.12g", x);
    return std::strtod(buf, nullptr) + 0.0;
}

void need(bool c) {
    if (!c) throw std::invalid_argument("refused");
}

// Both ends are excluded. A zero rate would make the annuity formulas below divide by zero, and
// isfinite turns NaN away.
void check_rate(double i) { need(std::isfinite(i) && 0 < i && i < 1); }

// The lower bound is inclusive and 10.5 fails the floor comparison. Upper bounds such as 365 or
// 1000 are left to the callers.
void check_whole(double n, double least) { need(std::isfinite(n) && n == std::floor(n) && least <= n); }

Outputs cleaned(std::initializer_list<double> xs) {
    Outputs out;
    out.reserve(xs.size());
    for (double x : xs) out.push_back(clean(x));
    return out;
}

// Computes (x - ln(1 + x)) / x^2. For small x the subtraction would cancel most digits, so the
// series 1/2 - x/3 + x^2/4 - ... takes over; at x = 0.05 it gives about 0.48393.
double log1p_gap_ratio(double x) {
    if (0.1 < x) return (x - std::log1p(x)) / x / x;
    double power = 1.0, sum = 0.5;
    for (int k = 3; k < 40; ++k) {
        power = power * -x;
        double next = sum + power / k;
        // Once a term no longer changes the sum, later and smaller ones cannot either. With x at
        // most 0.1 this happens long before k reaches 40.
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

// Computes (e^-u - 1 + u) / u^2, by the series 1/2 - u/6 + u^2/24 - ... when u is small, for the
// same reason of cancellation. Each term is made from the one before by the factor -u/k.
double expm1_gap_ratio(double u) {
    if (0.1 < u) return (std::expm1(-u) + u) / u / u;
    double term = 0.5, sum = 0.5;
    for (int k = 3; k < 40; ++k) {
        term = term * -u / k;
        double next = sum + term;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

// This is 1 - (1 + i)^-t, taken through log1p and expm1 so that a tiny t * i keeps its digits. For
// t = 10 and i = 0.05 it is 0.386087.
double discount_complement(double t, double i) { return -std::expm1(-t * std::log1p(i)); }
double accumulation_excess(double t, double i) { return std::expm1(t * std::log1p(i)); }
// For n = 10 and i = 0.05 this is 7.72173. A term of zero gives 0, which loan_amortization relies
// on for the balance after the last payment.
double annuity_immediate(double n, double i) { return discount_complement(n, i) / i; }
// Equals (n - a) / i, with a the annuity-immediate, but never forms n - a, which loses digits at
// low rates. The two gap ratios carry the small differences instead, and r * r rescales the second
// from u^2 to i^2. For n = 10 and i = 0.05 the result is 45.5653.
double decreasing_annuity(double n, double i) {
    double u = n * std::log1p(i), r = u / i;
    return n * log1p_gap_ratio(i) + expm1_gap_ratio(u) * (r * r);
}
// The amount by which the annuity-immediate falls short of n: 10 - 7.72173 = 2.27827 at 5%.
double annuity_shortfall(double n, double i) { return decreasing_annuity(n, i) * i; }

Outputs accumulated_value(double P, double i, double t) {
    need(std::isfinite(P));
    check_rate(i);
    need(std::isfinite(t) && 0 <= t && t <= 200);
    double factor = std::pow(1.0 + i, t);
    return cleaned({P * factor, P / factor, factor});
}

// The results are the effective interest rate, the discount rate and the discount factor, in that
// order: 0.051271, 0.048771 and 0.951229 for a force of 0.05.
Outputs force_of_interest(double delta) {
    need(std::isfinite(delta) && 0 < delta && delta < 1);
    return cleaned({std::expm1(delta), -std::expm1(-delta), std::exp(-delta)});
}

Outputs interest_rate_conversion(double i, double m) {
    check_rate(i);
    check_whole(m, 1);
    need(m <= 365);
    double v = 1.0 / (1.0 + i);
    double delta = std::log1p(i), x = delta / m;
    // The same as m * ((1 + i)^(1/m) - 1), written with expm1 to avoid subtracting 1 from a number
    // close to it. For i = 0.05 and m = 12 it gives 0.048889, and d_m gives 0.048691. x is above
    // zero because i is.
    double i_m = delta * (std::expm1(x) / x);
    double d_m = delta * (-std::expm1(-x) / x);
    return cleaned({i * v, v, std::log1p(i), i_m, d_m});
}

Outputs nominal_to_effective_rate(double rate, double m, bool interest) {
    check_whole(m, 1);
    need(m <= 365);
    need(std::isfinite(rate) && 0 < rate && rate < 1);
    // A nominal discount rate compounds as (1 - rate/m)^-m, hence the two minus signs. The checks
    // keep rate/m below 1, so log1p's argument stays above -1. Interest of 0.06 with m = 12 gives
    // 0.061678.
    double i = interest ? std::expm1(m * std::log1p(rate / m)) : std::expm1(-m * std::log1p(-(rate / m)));
    return cleaned({i, i / (1.0 + i), std::log1p(i), 1.0 / (1.0 + i)});
}

Outputs annuity_certain(double n, double i) {
    check_whole(n, 1);
    need(n <= 1000);
    check_rate(i);
    double v = 1.0 / (1.0 + i);
    double a_n = annuity_immediate(n, i);
    double d = i * v;
    double s_n = accumulation_excess(n, i) / i;
    // Dividing by d instead of i moves the payments to the start of each year: 12.5779 becomes
    // 13.2068 for n = 10 at 5%.
    double s_due = accumulation_excess(n, i) / d;
    double a_cont = discount_complement(n, i) / std::log1p(i);
    return cleaned({a_n, a_n * (1.0 + i), s_n, s_due, a_cont});
}

Outputs increasing_decreasing_annuity(double n, double i) {
    check_whole(n, 1);
    need(n <= 1000);
    check_rate(i);
    double delta = std::log1p(i), Ia = 0.0;
    // The increasing annuity is summed term by term, so the cost grows with n, which the check
    // above caps at 1000. At n = 10 and 5%, Ia is 39.3738 and Da 45.5653; together they make 11 *
    // 7.72173, a handy test after a change.
    for (long k = 1; k <= static_cast<long>(n); ++k)
        Ia += static_cast<double>(k) * std::exp(-static_cast<double>(k) * delta);
    double Da = decreasing_annuity(n, i);
    return cleaned({Ia, Ia * (1.0 + i), Da, Da * (1.0 + i)});
}

Outputs perpetuity(double i) {
    check_rate(i);
    return cleaned({1.0 / i, (1.0 + i) / i, 1.0 / std::log1p(i)});
}

// Algebraically R * a(x) - PV, so it is positive while the rate x is too low and falls as x rises.
// The shortfall form keeps it accurate near a zero rate.
double yield_equation(double R, double n, double PV, double x) { return n * R - PV - R * annuity_shortfall(n, x); }

Outputs annuity_yield(double PV, double R, double n) {
    need(std::isfinite(PV) && 0 < PV && std::isfinite(R) && 0 < R);
    check_whole(n, 1);
    need(n <= 1000);
    // This and the next condition put the root inside the bracket: payments totalling more than PV
    // make the equation positive near zero, and it must be negative at 0.99.
    need(PV < n * R);
    need(yield_equation(R, n, PV, 0.99) < 0);
    // The low end is tiny but not zero because the annuity helpers divide by the rate.
    double lo = 1e-20, hi = 0.99;
    double flo = yield_equation(R, n, PV, lo);
    for (int k = 0; k < 500; ++k) {
        double mid = 0.5 * (lo + hi);
        // The midpoint equals an end only when no double lies between the two, so the bracket
        // cannot shrink further.
        if (mid == lo || mid == hi) break;
        double fm = yield_equation(R, n, PV, mid);
        if (fm == 0) {
            lo = hi = mid;
            break;
        }
        // The end whose sign matches the midpoint's is replaced, so the root stays between lo and
        // hi.
        if ((0 < fm) == (0 < flo)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return cleaned({0.5 * (lo + hi), PV / R});
}

Outputs loan_amortization(double L, double i, double n, double t) {
    need(std::isfinite(L) && 0 < L);
    check_rate(i);
    check_whole(n, 1);
    need(n <= 1000);
    check_whole(t, 1);
    need(t <= n);
    double R = L / annuity_immediate(n, i);
    // The balance just before payment t is the value of the n - t + 1 payments still due. For
    // 100000 at 6% over 20 years, R = 8718.46 and B = 88107.81 at t = 5, so the interest part is
    // 5286.47 and the principal part 3431.99.
    double B = R * annuity_immediate(n - t + 1, i);
    double interest_t = i * B;
    return cleaned({R, interest_t, R - interest_t, R * annuity_immediate(n - t, i), R * annuity_shortfall(n, i)});
}

Outputs present_value_cash_flows(const std::vector<double>& amounts, const std::vector<double>& times, double i) {
    check_rate(i);
    need(amounts.size() == times.size());
    for (double t : times) need(std::isfinite(t) && 0 <= t && t <= 200);
    // The latest time is seeded from the first entry, or with 0 for an empty list, where times[0]
    // would be out of bounds.
    double v = 1.0 / (1.0 + i), PV = 0.0, last = times.empty() ? 0.0 : times[0];
    for (std::size_t k = 0; k < amounts.size(); ++k) PV += amounts[k] * std::pow(v, times[k]);
    for (double t : times) last = std::max(last, t);
    return cleaned({PV, PV * std::pow(1.0 + i, last)});
}

Outputs duration_convexity(const std::vector<double>& amounts, const std::vector<double>& times, double i) {
    check_rate(i);
    need(amounts.size() == times.size());
    for (double c : amounts) need(std::isfinite(c) && 0 <= c);
    for (double t : times) need(std::isfinite(t) && 0 <= t && t <= 200);
    double v = 1.0 / (1.0 + i), P = 0.0, S1 = 0.0, S2 = 0.0;
    for (std::size_t k = 0; k < amounts.size(); ++k) {
        double w = amounts[k] * std::pow(v, times[k]);
        P += w;
        S1 += times[k] * w;
        S2 += (times[k] * (times[k] + 1.0)) * w;
    }
    // Empty or all-zero cash flows stop here, before the divisions by P.
    need(0 < P);
    double macaulay = S1 / P;
    // The flows 5, 5, 105 at 5% give a price of 100, a Macaulay duration of 2.85941, a modified
    // duration of 2.72325 and a convexity of 10.2056. S2 still lacks its factor v^2, which is
    // applied here.
    return cleaned({P, macaulay, macaulay * v, S2 * v * v / P});
}

// The plain procedure with its self-check: run twice and compare, as the solver does; the annuity
// yield puts its rate back into the equation instead.
Outputs plain_with_check(const std::function<Outputs()>& body, bool rerun) {
    Outputs first = body();
    if (!rerun) return first;
    Outputs second = body();
    // The comparison is exact, with no tolerance, and a NaN among the outputs fails it too, since
    // NaN differs from itself.
    if (first != second) throw std::logic_error("the second run differs");
    return first;
}

// A double's nanoseconds per call of `f`, taken over enough calls to pass 20 ms.
template <class F> double nanoseconds_per_call(F&& f) {
    using clock = std::chrono::steady_clock;
    long calls = 0;
    const auto start = clock::now();
    auto now = start;
    do {
        // Calls go in batches of 64 so that reading the clock adds little to the time of a short
        // body.
        for (int k = 0; k < 64; ++k) benchmark::DoNotOptimize(f());
        calls += 64;
        now = clock::now();
    } while (now - start < std::chrono::milliseconds(20));
    return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

void BM_SolveBesidePlain(benchmark::State& state, std::string_view request, std::function<Outputs()> plain,
                         bool rerun = true) {
    const double plain_ns = nanoseconds_per_call([&] { return plain_with_check(plain, rerun); });
    // The clock spans the whole BM_Solve call, so whatever it does outside its timing loop is
    // spread over the iterations too. The floor of 1 avoids a division by zero if no iteration
    // ran.
    const auto start = std::chrono::steady_clock::now();
    BM_Solve(state, request);
    const double solve_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["plain_ns"] = plain_ns;
    state.counters["x_plain"] = solve_ns / plain_ns;
}

const std::vector<double> kAmounts = {100, 200, 300}, kTimes = {1, 2, 3};
const std::vector<double> kBondAmounts = {5, 5, 105};

// In each registration below, the request and the lambda must state the same numbers, or x_plain
// would compare two different problems.
BENCHMARK_CAPTURE(BM_SolveBesidePlain, accumulated_value,
                  R"({"key":"act_accumulated_value","inputs":{"P":1000.0,"i":0.05,"t":10.0}})",
                  [] { return accumulated_value(1000.0, 0.05, 10.0); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, force_of_interest, R"({"key":"act_force_of_interest","inputs":{"delta":0.05}})",
                  [] { return force_of_interest(0.05); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, interest_rate_conversion,
                  R"({"key":"act_interest_rate_conversion","inputs":{"i":0.05,"m":"12"}})",
                  [] { return interest_rate_conversion(0.05, 12); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, nominal_to_effective_rate,
                  R"({"key":"act_nominal_to_effective_rate","inputs":{"rate":0.06,"m":"12","kind":"interest"}})",
                  [] { return nominal_to_effective_rate(0.06, 12, true); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, annuity_certain, R"({"key":"act_annuity_certain","inputs":{"n":"10","i":0.05}})",
                  [] { return annuity_certain(10, 0.05); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, increasing_decreasing_annuity,
                  R"({"key":"act_increasing_decreasing_annuity","inputs":{"n":"10","i":0.05}})",
                  [] { return increasing_decreasing_annuity(10, 0.05); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, perpetuity, R"({"key":"act_perpetuity","inputs":{"i":0.05}})",
                  [] { return perpetuity(0.05); });
BENCHMARK_CAPTURE(
    BM_SolveBesidePlain, annuity_yield, R"({"key":"act_annuity_yield","inputs":{"PV":7721.73,"R":1000.0,"n":"10"}})",
    [] {
        Outputs r = annuity_yield(7721.73, 1000.0, 10);
        // The check: the rate put back into its equation.
        benchmark::DoNotOptimize(yield_equation(1000.0, 10, 7721.73, r[0]));
        return r;
    },
    false);
BENCHMARK_CAPTURE(BM_SolveBesidePlain, loan_amortization,
                  R"({"key":"act_loan_amortization","inputs":{"L":100000.0,"i":0.06,"n":"20","t":"5"}})",
                  [] { return loan_amortization(100000.0, 0.06, 20, 5); });
BENCHMARK_CAPTURE(
    BM_SolveBesidePlain, present_value_cash_flows,
    R"({"key":"act_present_value_cash_flows","inputs":{"amounts":"[100, 200, 300]","times":"[1, 2, 3]","i":0.05}})",
    [] { return present_value_cash_flows(kAmounts, kTimes, 0.05); });
BENCHMARK_CAPTURE(BM_SolveBesidePlain, duration_convexity,
                  R"({"key":"act_duration_convexity","inputs":{"amounts":"[5, 5, 105]","times":"[1, 2, 3]","i":0.05}})",
                  [] { return duration_convexity(kBondAmounts, kTimes, 0.05); });

} // namespace
