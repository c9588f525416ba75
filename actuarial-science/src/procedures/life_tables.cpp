// Life tables: the columns of a table of survivor numbers, survival and deferred death
// probabilities, expectations of life, the pure endowment and the commutation functions.
#include "act/life_tables.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

Val check_life_table(Val lx, Val complete) {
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

Val life_table_age(Val lx, Val x0, Val x, Val years) {
    check_whole_number("the starting age x0", x0, 0);
    check_whole_number("the age x", x, 0);
    Val p = x - x0;
    require(0 <= p && p < len(lx), kAgeOutsideTable);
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
    Val p = life_table_age(lx, x0, x, tuple_of(t));
    Val tpx = lx[p + t] / lx[p];
    // The deaths over l_x, not 1 - tpx, which would lose the digits of a small probability.
    Val tqx = (lx[p] - lx[p + t]) / lx[p];
    Val deaths = lx[p] - lx[p + t];
    return clean_result({{"tpx", tpx}, {"tqx", tqx}, {"deaths", deaths}});
}

Val act_deferred_death_probability(Val lx, Val x0, Val x, Val u, Val t) {
    check_life_table(lx, false);
    Val p = life_table_age(lx, x0, x, tuple_of(u, t));
    require(1 <= t, "the death interval t must be at least one year");
    Val prob = (lx[p + u] - lx[(p + u) + t]) / lx[p];
    Val upx = lx[p + u] / lx[p];
    return clean_result({{"prob", prob}, {"upx", upx}});
}

constexpr Procedure kLifeTableProcedures[] = {
    procedure<act_life_table_functions>("act_life_table_functions", {"lx"}),
    procedure<act_survival_probability>("act_survival_probability", {"lx", "x0", "x", "t"}),
    procedure<act_deferred_death_probability>("act_deferred_death_probability", {"lx", "x0", "x", "u", "t"}),
};

} // namespace

std::span<const Procedure> life_table_procedures() { return kLifeTableProcedures; }

} // namespace act
