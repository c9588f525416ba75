/*
 * Meters repeated solves of one capability so that planning a figure costs a bounded number of
 * runs, steps and time. A budget is started once; each rerun_within_budget call then asks
 * rerun_admitted, solves, and books what the run cost. The first run gets no step limit here, and
 * its step count becomes the unit from which the allowance and the later limits are worked out.
 * affordable_runs turns the same books into a forecast without changing them.
 */
#include "budget.hpp"

#include "qo/runtime/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::figures {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return b > kUnlimited - a ? kUnlimited : a + b; }

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kUnlimited : r;
}

std::uint64_t sub_floor(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Truncation to unsigned: a negative or NaN value gives 0, one of 2^64 or more the largest value.
std::uint64_t to_steps(double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0) return kUnlimited;
    return static_cast<std::uint64_t>(x);
}

// Puts the thread's step limit back to unlimited however the run ends.
struct StepLimit {
    // The limit is a reading of the step counter, not a number of steps, so the caller adds the
    // present reading. Clearing the flag keeps an earlier overrun from being blamed on this run.
    explicit StepLimit(std::uint64_t limit) {
        set_step_budget(limit);
        clear_budget_exceeded();
    }
    ~StepLimit() { set_step_budget(kUnlimited); }
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;
};

} // namespace

RerunBudget start_rerun_budget(const Model& model, std::string key, std::optional<std::string> target,
                               std::optional<std::uint64_t> runs, std::optional<double> ms, Clock clock) {
    RerunBudget b;
    b.clock = std::move(clock);
    b.start = b.clock();
    b.model = &model;
    b.key = std::move(key);
    b.target = std::move(target);
    b.budget_runs = !runs ? kMaxRuns : *runs == 0 ? 1 : std::min(*runs, kMaxRuns);
    if (ms && std::isfinite(*ms) && *ms > 0) {
        b.ms_given = true;
        b.ms = *ms;
    }
    return b;
}

std::uint64_t run_cap(const RerunBudget& b) {
    if (b.ms_given && b.first_run_done && b.first_run_steps >= 20'000) return kMaxRuns;
    return b.budget_runs;
}

std::uint64_t step_allowance(const RerunBudget& b) {
    if (b.ms_given) {
        // This is 450 ms of work at the earlier solve's pace: 9 ms gives 50 runs' worth, while 900
        // ms gives half a run, which the first run has already spent, so no second one is
        // admitted.
        double runs_worth = std::min(450.0 / b.ms, static_cast<double>(kMaxRuns));
        return to_steps(static_cast<double>(b.first_run_steps) * runs_worth);
    }
    return mul_sat(mul_sat(b.first_run_steps, b.budget_runs), 3) / 2;
}

std::int64_t elapsed_micros(const RerunBudget& b) {
    auto elapsed = b.clock() - b.start;
    if (elapsed.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

bool rerun_admitted(const RerunBudget& b) {
    if (b.runs_so_far >= run_cap(b)) return false;
    if (b.first_run_done && step_allowance(b) <= b.steps_spent) return false;
    return elapsed_micros(b) < kTimeLimitMicros;
}

std::optional<Outcome> rerun_within_budget(RerunBudget& b, const RequestInputs& inputs) {
    b.out_of_fuel = false;
    if (!rerun_admitted(b)) return std::nullopt;
    b.runs_so_far = add_sat(b.runs_so_far, 1);
    const std::uint64_t before = read_step_counter();
    Outcome outcome;
    if (!b.first_run_done) {
        outcome = solve(*b.model, b.key, inputs, b.target);
        // Booked before the outcome is looked at, so an unsolved first run still sets the unit for
        // the later limits.
        b.first_run_steps = std::max(read_step_counter() - before, kMinFirstRunSteps);
        b.first_run_done = true;
        b.steps_spent = b.first_run_steps;
    } else {
        const std::uint64_t allowance = step_allowance(b);
        // A run may take 1.5 first runs or an eighth of the allowance, whichever is more, but no
        // more than is left. With 2,000 first steps and 400 budgeted runs the allowance is
        // 1,200,000 and the limit 150,000.
        std::uint64_t fuel = std::max(add_sat(b.first_run_steps, b.first_run_steps / 2), allowance / 8);
        fuel = std::max<std::uint64_t>(std::min(fuel, sub_floor(allowance, b.steps_spent)), 1);
        {
            StepLimit limit(add_sat(before, fuel));
            outcome = solve(*b.model, b.key, inputs, b.target);
        }
        const std::uint64_t steps = read_step_counter() - before;
        b.steps_spent = add_sat(b.steps_spent, steps);
        b.out_of_fuel = take_budget_exceeded();
        b.budgeted_steps = add_sat(b.budgeted_steps, steps);
        b.budgeted_runs = add_sat(b.budgeted_runs, 1);
        if (b.out_of_fuel) return std::nullopt;
    }
    if (outcome.outcome != kSolved) return std::nullopt;
    return outcome;
}

std::uint64_t affordable_runs(const RerunBudget& b) {
    std::uint64_t n = sub_floor(run_cap(b), b.runs_so_far);
    if (b.first_run_done) {
        std::uint64_t mean =
            b.budgeted_runs != 0 ? std::max<std::uint64_t>(b.budgeted_steps / b.budgeted_runs, 1) : b.first_run_steps;
        n = std::min(n, sub_floor(step_allowance(b), b.steps_spent) / std::max<std::uint64_t>(mean, 1));
    }
    const std::int64_t elapsed = elapsed_micros(b);
    if (elapsed >= kTimeLimitMicros) return 0;
    if (b.runs_so_far == 0) return n;
    // The mean time per run, at least 1 microsecond so that the division is defined: 50,000 over 5
    // runs is 10,000 each, and the 200,000 left fit 20 more.
    const std::uint64_t per_run = std::max<std::uint64_t>(static_cast<std::uint64_t>(elapsed) / b.runs_so_far, 1);
    return std::min(n, static_cast<std::uint64_t>(kTimeLimitMicros - elapsed) / per_run);
}

} // namespace qo::figures
