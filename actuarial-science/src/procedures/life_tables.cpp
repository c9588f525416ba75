// Life tables: the columns of a table of survivor numbers, survival and deferred death
// probabilities, expectations of life, the pure endowment and the commutation functions.
#include "act/life_tables.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

// Accepts survivor numbers that never increase and are zero at most in the last entry, so callers
// may divide by every entry but the last. For example {100, 40, 0} passes, while {100, 0, 0} fails
// at k = 1, where a zero stands before the last entry. With complete set, the last entry must be
// zero.
Val check_life_table(Arg lx, Arg complete) {
    require(2 <= len(lx), kTableTooShort);
    // Every value first: a negative entry is reported before any order it breaks.
    for (Val v : each(lx)) require(is_finite(v) && 0 <= v, kSurvivorsNegative);
    const std::int64_t pairs = to_i64(len(lx) - 1);
    for (std::int64_t j = 0; j < pairs; ++j) {
        Val k = j;
        require(lx[k + 1] <= lx[k], kSurvivorsIncrease);
        require(0 < lx[k], kZeroBeforeLast);
    }
    if (complete) require(lx[-1] == 0, kTableNotComplete);
    return Val();
}

// Returns the position p = x - x0 of age x in lx, after making sure that p plus the sum of years
// is still an index of the table. With x0 = 60, x = 62 and years (1, 2), p is 2 and the table
// needs at least 6 entries. Each number of years is checked on its own before the sum, so a
// negative one cannot hide behind a larger one.
Val life_table_age(Arg lx, Arg x0, Arg x, Arg years) {
    check_whole_number("the starting age x0", x0, 0);
    check_whole_number("the age x", x, 0);
    Val p = x - x0;
    require(0 <= p && p < len(lx), kAgeOutsideTable);
    // Callers divide by lx[p], so the closing zero is no valid age.
    require(0 < lx[p], kNobodyAlive);
    for (Val y : each(years)) check_whole_number("every number of years", y, 0);
    Val s = sum(years);
    require(p + s < len(lx), kPastTheTable);
    return p;
}

namespace {

Val act_life_table_functions(Val lx) {
    check_life_table(lx, false);
    Val dx = list_of();
    Val qx = list_of();
    Val px = list_of();
    // The last entry has no successor and gets no row: {100, 40, 0} yields dx {60, 40}, qx {0.6,
    // 1} and px {0.4, 0}.
    const std::int64_t rows = to_i64(len(lx) - 1);
    for (std::int64_t j = 0; j < rows; ++j) {
        Val k = j;
        Val d = lx[k] - lx[k + 1];
        eval(dx.method("append", d));
        eval(qx.method("append", d / lx[k]));
        eval(px.method("append", lx[k + 1] / lx[k])); // the quotient itself, not 1 - q
    }
    return clean_result({{"dx", dx}, {"qx", qx}, {"px", px}});
}

Val act_survival_probability(Val lx, Val x0, Val x, Val t) {
    check_life_table(lx, false);
    Val p = call(life_table_age, lx, x0, x, tuple_of(t));
    Val tpx = lx[p + t] / lx[p];
    // The deaths over l_x, not 1 - tpx, which would lose the digits of a small probability.
    Val tqx = (lx[p] - lx[p + t]) / lx[p];
    Val deaths = lx[p] - lx[p + t];
    return clean_result({{"tpx", tpx}, {"tqx", tqx}, {"deaths", deaths}});
}

Val act_deferred_death_probability(Val lx, Val x0, Val x, Val u, Val t) {
    check_life_table(lx, false);
    Val p = call(life_table_age, lx, x0, x, tuple_of(u, t));
    require(1 <= t, "the death interval t must be at least one year");
    // Deaths between ages x + u and x + u + t over the lives at x. With lx = {100, 90, 70, 40}, p
    // = 0, u = 1 and t = 2 this is (90 - 40) / 100 = 0.5. The age check has already covered u + t
    // together.
    Val prob = (lx[p + u] - lx[(p + u) + t]) / lx[p];
    Val upx = lx[p + u] / lx[p];
    return clean_result({{"prob", prob}, {"upx", upx}});
}

Val act_life_expectancy(Val lx, Val x0, Val x) {
    // The sum below runs to the end of the table, so a table that stops with lives remaining would
    // cut the expectation short.
    check_life_table(lx, true);
    Val p = call(life_table_age, lx, x0, x, tuple_of());
    // Every later entry to the closing 0, summed in order and divided once.
    Val total = 0.0;
    const std::int64_t end = to_i64(len(lx));
    for (std::int64_t j = to_i64(p + 1); j < end; ++j) total += lx[j];
    Val e_curtate = total / lx[p];
    // The added half year takes deaths as spread evenly over each year of age.
    return clean_result({{"e_curtate", e_curtate}, {"e_complete", e_curtate + 0.5}});
}

Val act_temporary_expectation(Val lx, Val x0, Val x, Val n) {
    check_life_table(lx, false);
    require(1 <= n, "the term n must be at least one year");
    Val p = call(life_table_age, lx, x0, x, tuple_of(n));
    Val tc = 0.0;
    // The bound is exclusive, so the sum takes in the survivors at x + 1 to x + n.
    const std::int64_t last = to_i64(n + 1);
    for (std::int64_t j = 1; j < last; ++j) tc += lx[p + j];
    // The trapezoids of the survival curve, year by year.
    Val te = 0.0;
    const std::int64_t years = to_i64(n);
    // For survivors 100, 80, 60 and n = 2 the trapezoids are 90 and 70, giving 1.6 years against a
    // curtate 1.4.
    for (std::int64_t j = 0; j < years; ++j) te += (lx[p + j] + lx[p + j + 1]) / 2.0;
    return clean_result({{"e_curtate", tc / lx[p]}, {"e_complete", te / lx[p]}});
}

Val act_pure_endowment(Val lx, Val x0, Val x, Val n, Val i) {
    check_life_table(lx, false);
    check_interest_rate(i);
    Val p = call(life_table_age, lx, x0, x, tuple_of(n));
    Val vn = pow(1.0 + i, -n);
    Val nEx = (vn * lx[p + n]) / lx[p];
    // If x + n falls on a closing zero, nEx is 0; stopping here keeps the reciprocal below from
    // dividing by zero.
    require(0 < nEx, "nobody survives to age x+n in the table");
    return clean_result({{"nEx", nEx}, {"accumulation", 1.0 / nEx}});
}

// Builds the whole columns D and C, then sums their tails from position k. With lx = {100, 40, 0},
// x0 = x = 0 and i = 0.25, D is 100, 32, 0 and C is 48, 25.6, so a_due_x = 132 / 100 = 1.32 and
// A_x = 73.6 / 100 = 0.736.
Val act_commutation_functions(Val lx, Val x0, Val x, Val i) {
    check_life_table(lx, true);
    check_interest_rate(i);
    Val k = call(life_table_age, lx, x0, x, tuple_of());
    Val v = 1.0 / (1.0 + i);
    // The powers are of the absolute age, as the columns of a printed table are.
    Val D = list_of();
    const std::int64_t ages = to_i64(len(lx));
    for (std::int64_t y = 0; y < ages; ++y) eval(D.method("append", lx[y] * pow(v, x0 + y)));
    Val C = list_of();
    const std::int64_t years = to_i64(len(lx) - 1);
    for (std::int64_t at = 0; at < years; ++at) {
        Val j = at;
        Val d = lx[j] - lx[j + 1];
        // The extra year in the exponent discounts deaths from the end of the year in which they
        // occur.
        eval(C.method("append", d * pow(v, (x0 + j) + 1)));
    }
    Val N_x = 0.0;
    for (std::int64_t j = to_i64(k); j < ages; ++j) N_x += D[j];
    Val M_x = 0.0;
    // C is one entry shorter than D, hence the different bound. C[k] still exists, since the age
    // check rejects the closing zero.
    for (std::int64_t j = to_i64(k); j < years; ++j) M_x += C[j];
    Val D_x = D[k];
    return clean_result(
        {{"D_x", D_x}, {"N_x", N_x}, {"C_x", C[k]}, {"M_x", M_x}, {"A_x", M_x / D_x}, {"a_due_x", N_x / D_x}});
}

// Dispatch hands values over in the order of these names, so each list must follow the parameter
// order of its function.
constexpr Procedure kLifeTableProcedures[] = {
    procedure<act_life_table_functions>("act_life_table_functions", {"lx"}),
    procedure<act_survival_probability>("act_survival_probability", {"lx", "x0", "x", "t"}),
    procedure<act_deferred_death_probability>("act_deferred_death_probability", {"lx", "x0", "x", "u", "t"}),
    procedure<act_life_expectancy>("act_life_expectancy", {"lx", "x0", "x"}),
    procedure<act_temporary_expectation>("act_temporary_expectation", {"lx", "x0", "x", "n"}),
    procedure<act_pure_endowment>("act_pure_endowment", {"lx", "x0", "x", "n", "i"}),
    procedure<act_commutation_functions>("act_commutation_functions", {"lx", "x0", "x", "i"}),
};

} // namespace

std::span<const Procedure> life_table_procedures() { return kLifeTableProcedures; }

} // namespace act
