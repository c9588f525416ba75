#pragma once
// The re-run budget of one figure planning: every run of the answer's procedure goes through
// rerun_within_budget, which stops starting runs after 250 ms, after the run cap or when the step
// allowance is spent, and gives every run after the first a step limit of its own.
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qo::figures {

using Instant = std::chrono::steady_clock::time_point;
// The monotonic clock; tests hand in their own.
using Clock = std::function<Instant()>;

inline constexpr std::uint64_t kMaxRuns = 400;
inline constexpr std::uint64_t kMinFirstRunSteps = 2000;
inline constexpr std::int64_t kTimeLimitMicros = 250'000;

struct RerunBudget {
    bool ms_given = false;
    double ms = 0; // how long the earlier solve took, when given: finite and above 0
    bool first_run_done = false;
    std::uint64_t first_run_steps = 0; // never below 2000 once the first run is done
    Instant start;
    const Model* model = nullptr;
    std::string key;
    std::optional<std::string> target;
    std::uint64_t runs_so_far = 0; // the first run included
    std::uint64_t budget_runs = kMaxRuns;
    std::uint64_t budgeted_steps = 0; // of the runs after the first
    std::uint64_t budgeted_runs = 0;
    std::uint64_t steps_spent = 0;
    bool out_of_fuel = false; // the last call's run passed its step limit
    Clock clock;
};

// A budget starting now: `runs` is the request's run cap (none: 400, 0: 1, else at most 400);
// an `ms` that is not finite and above 0 counts as not given.
RerunBudget start_rerun_budget(const Model& model, std::string key, std::optional<std::string> target,
                               std::optional<std::uint64_t> runs, std::optional<double> ms,
                               Clock clock = std::chrono::steady_clock::now);

// 400 once a slow first run is known to have been cheap in time (ms given, 20,000 steps or
// more); the request's run cap otherwise.
std::uint64_t run_cap(const RerunBudget& budget);
// The steps every run together may take; only meaningful once the first run is done.
std::uint64_t step_allowance(const RerunBudget& budget);
// Microseconds since the start; 0 when the clock reads earlier.
std::int64_t elapsed_micros(const RerunBudget& budget);

// The run cap, the step allowance and the wall clock all admit one more run. Changes nothing.
bool rerun_admitted(const RerunBudget& budget);

// Solves the budget's capability on `inputs`: the answer when it is SOLVED, nothing when the
// budget refuses the run, the run passes its step limit or the answer is anything else.
std::optional<Outcome> rerun_within_budget(RerunBudget& budget, const RequestInputs& inputs);

// How many more runs fit now, by runs, steps and time.
std::uint64_t affordable_runs(const RerunBudget& budget);

} // namespace qo::figures
