// Survival estimation from observed times, some of them censored: the Kaplan-Meier and
// Nelson-Aalen estimates, and the exponential fit by maximum likelihood.
#include "act/survival_data.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

// Must run before the data is used: the loops that follow index events by the positions of times,
// so the equal lengths are a precondition.
void check_survival_data(Arg times, Arg events) {
    require(len(times) == len(events) && 1 <= len(times), "give one event indicator for every time");
    for (Val x : each(times)) require(is_finite(x) && 0 < x, "every time must be positive");
    for (Val e : each(events))
        require(e == 0 || e == 1, "every event indicator must be 1 (death or failure) or 0 (censored)");
}

// Returns rows (u, d, n) in ascending order of the distinct death times u up to t, with d deaths
// at u and n lives still under observation just before it. Times [2, 3, 3, 5] with events [1, 1,
// 0, 1] and t = 4 give (2, 1, 4) and (3, 1, 3). With no death by t the table is empty.
Val risk_set_tallies(Arg times, Arg events, Arg t) {
    Val death_times = list_of();
    const std::int64_t m = to_i64(len(times));
    // Censored times and deaths after t make no row of their own, but the pass below still counts
    // them in n.
    for (std::int64_t j = 0; j < m; ++j)
        if (events[j] == 1 && times[j] <= t) eval(death_times.method("append", times[j]));
    Val table = list_of();
    // One pass over the data per distinct death time: no sort of the observations.
    for (Val u : each(sorted(set_of(death_times)))) {
        Val d = 0;
        Val n = 0;
        const std::int64_t count = to_i64(len(times));
        for (std::int64_t i = 0; i < count; ++i) {
            if (u <= times[i]) n += 1; // censored at u too: still at risk then
            if (times[i] == u && events[i] == 1) d += 1;
        }
        eval(table.method("append", tuple_of(u, d, n)));
    }
    return table;
}

namespace {

void check_estimate_time(const Val& t) { require(is_finite(t) && 0 <= t, "the time t must be zero or positive"); }

// Multiplies the shares 1 - d/n that survive each death time. Rows (2, 1, 4) and (3, 1, 3) give S
// = 3/4 * 2/3 = 0.5 with 2 deaths; an empty table leaves S at 1.
Val act_kaplan_meier(Val times, Val events, Val t) {
    check_survival_data(times, events);
    check_estimate_time(t);
    Val table = risk_set_tallies(times, events, t);
    Val S = 1.0;
    Val deaths = 0;
    for (Val row : each(table)) {
        auto [u, d, n] = unpack<3>(row);
        // n is at least 1, because the death that made the row is itself counted at risk.
        Val q = d / n;
        S = S * (1.0 - q);
        deaths += d;
    }
    return clean_result({{"S", S}, {"F", 1.0 - S}, {"deaths", deaths}});
}

// Adds up the hazards d/n and takes survival as e^(-H). The rows (2, 1, 4) and (3, 1, 3) give H =
// 1/4 + 1/3 = 0.583 and S = 0.558, a little above the product of the Kaplan-Meier estimate.
Val act_nelson_aalen(Val times, Val events, Val t) {
    check_survival_data(times, events);
    check_estimate_time(t);
    Val table = risk_set_tallies(times, events, t);
    Val H = 0.0;
    for (Val row : each(table)) {
        auto [u, d, n] = unpack<3>(row);
        H += d / n;
    }
    return clean_result({{"H", H}, {"S", exp(-H)}});
}

// The time t enters only the survival probability, not the fit. Three deaths over 13 years
// observed give a hazard of 0.231 and a mean of 4.33.
Val act_exponential_mle(Val times, Val events, Val t) {
    check_survival_data(times, events);
    check_estimate_time(t);
    // Every observation counts, whatever its time against t: D deaths over E years observed.
    Val D = 0.0;
    Val E = 0.0;
    for (Val observation : each(zip(times, events))) {
        auto [time, indicator] = unpack<2>(observation);
        D += indicator;
        E += time;
    }
    // Without a death the hazard would be 0 and its reciprocal, the mean, would have no value.
    require(0 < D, "at least one death is needed to estimate the hazard");
    Val hazard = D / E;
    return clean_result({{"hazard", hazard}, {"mean", 1.0 / hazard}, {"S", exp(-hazard * t)}});
}

constexpr Procedure kSurvivalEstimationProcedures[] = {
    procedure<act_kaplan_meier>("act_kaplan_meier", {"times", "events", "t"}),
    procedure<act_nelson_aalen>("act_nelson_aalen", {"times", "events", "t"}),
    procedure<act_exponential_mle>("act_exponential_mle", {"times", "events", "t"}),
};

} // namespace

std::span<const Procedure> survival_estimation_procedures() { return kSurvivalEstimationProcedures; }

} // namespace act
