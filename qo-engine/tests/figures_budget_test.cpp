/*
 * Checks how repeated runs of a procedure are kept within limits on runs, steps and time, so that
 * figures cannot cost much more than the answer itself. A model whose only procedure burns a
 * chosen number of counted steps makes the cost of each run exact, and a clock moved by hand makes
 * elapsed time exact. The tests start a RerunBudget, or put one into the state after a cached
 * answer, then run it and compare its counters with the runtime's own. The runtime's step limit is
 * shared state, so after each test the fixture checks that it is unlimited again.
 */
#include "figures/budget.hpp"

#include "qo/runtime/value.hpp"
#include "qo/support/panic.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace qo::figures;
using namespace std::chrono_literals;

// This value has two uses: it is what the runtime reports when no step limit is set, and it is the
// ceiling at which the step products saturate.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A capability that takes exactly n counted steps of the runtime and answers y = n; n = -1 is
// refused with a sentence, n = -2 is a defect that panics after 10 steps.
qo::Model burning_model() {
    qo::Model m;
    qo::ProcedureSpec p;
    p.key = "t_burn";
    p.name = "Burn steps";
    p.primary = "y";
    qo::InputSpec n;
    n.symbol = "n";
    n.kind = "number";
    n.type = "number";
    p.inputs = {n};
    p.outputs = {{"y", "number", "steps taken", {}}};
    p.native = true;
    m.procedures.push_back(p);
    m.native_dispatcher = [](std::string_view,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        double n = std::get<double>(args.at("n"));
        // The steps before the panic make sure that a run is under way, with its limit in force,
        // when the exception leaves it.
        if (n == -2) {
            for (int k = 0; k < 10; ++k) (void)qo::count_step();
            qo::panic("a defect");
        }
        if (n < 0) return std::unexpected(qo::NativeFailure{"n must not be negative"});
        // A false result means the step went past the limit, and the procedure has to stop by
        // itself at that point. This is what lets a test ask for 1e9 steps and still finish
        // quickly.
        for (double k = 0; k < n; ++k)
            if (!qo::count_step()) return std::unexpected(qo::NativeFailure{});
        qo::NativeOutput out;
        out.entries = {{"y", qo::json::Value::from_double(n)}};
        return out;
    };
    return m;
}

const qo::Model& model() {
    // Built once and kept until the program ends, so it outlives every budget started from it.
    static const qo::Model m = burning_model();
    return m;
}

qo::RequestInputs burn(double n) { return {{"n", qo::InputValue::number(n)}}; }

// A clock that moves only when told to.
struct FakeClock {
    Instant now{};
    Clock clock() {
        // The closure holds a pointer to this object, so the FakeClock must stay where it is for
        // as long as a budget uses the clock. In the fixture it is a member and outlives the
        // budgets local to a test.
        return [this] { return now; };
    }
};

class Budget : public testing::Test {
  protected:
    FakeClock time;
    RerunBudget start(std::optional<std::uint64_t> runs = std::nullopt, std::optional<double> ms = std::nullopt) {
        return start_rerun_budget(model(), "t_burn", std::nullopt, runs, ms, time.clock());
    }
    // The state the planner leaves when it was handed a cached answer.
    RerunBudget cached(std::uint64_t first_steps, std::optional<std::uint64_t> runs = std::nullopt,
                       std::optional<double> ms = std::nullopt) {
        // steps_spent and runs_so_far stay at 0: a cached answer tells how large a run is without
        // having used any of the allowance.
        RerunBudget b = start(runs, ms);
        b.first_run_done = true;
        b.first_run_steps = first_steps;
        return b;
    }
    // A limit or an exceeded flag left behind would reach into whatever counts steps next, so each
    // test of the fixture ends with this check, including those that run out of fuel or panic.
    void TearDown() override {
        EXPECT_EQ(qo::read_step_budget(), kMax);
        EXPECT_FALSE(qo::take_budget_exceeded());
    }
};

// The run cap is held between 1 and 400, so 0 becomes 1 and 401 becomes 400. A time of zero, below
// zero, NaN or infinity is treated as if none had been passed, which keeps it out of the later
// division.
TEST_F(Budget, TheRequestSetsTheRunCapAndAnUnusableTimeIsNotGiven) {
    const struct {
        std::optional<std::uint64_t> runs;
        std::optional<double> ms;
        std::uint64_t budget_runs;
        bool ms_given;
    } cases[] = {
        {std::nullopt, std::nullopt, 400, false},
        {0, 2.0, 1, true},
        {7, 0.0, 7, false},
        {1000, -1.0, 400, false},
        {400, std::numeric_limits<double>::quiet_NaN(), 400, false},
        {401, std::numeric_limits<double>::infinity(), 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget_runs);
        RerunBudget b = start(c.runs, c.ms);
        EXPECT_EQ(b.budget_runs, c.budget_runs);
        EXPECT_EQ(b.ms_given, c.ms_given);
    }
}

// With a usable time the allowance is first_steps times the runs that fit, 450 / ms: for 10 ms
// that is 45 runs of 2000 steps, or 90,000. Without one it is first_steps x runs x 3 / 2, so a
// single run of 2000 gives 3000. The tiny 1e-320 is still above zero and counts as given.
TEST_F(Budget, StepAllowanceByTimeOrByRunsSaturates) {
    const struct {
        std::uint64_t first_steps;
        std::optional<std::uint64_t> runs;
        std::optional<double> ms;
        std::uint64_t want;
    } cases[] = {
        {2000, std::nullopt, 0.5, 800'000},    // 450 / 0.5 = 900, capped at 400 runs
        {2000, std::nullopt, 10.0, 90'000},    // 45 runs
        {2000, std::nullopt, 1e-320, 800'000}, // 450 / ms is infinite
        {2000, 400, std::nullopt, 1'200'000},  // 400 runs of one and a half first runs
        {2000, 1, std::nullopt, 3000},
        {kMax / 2, 400, std::nullopt, kMax / 2}, // the products saturate before the halving
        {kMax / 2, std::nullopt, 0.5, kMax},     // 2^64 or more as a float
        {3, std::nullopt, 1e300, 0},             // a product below 1 truncates to none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_steps << " " << c.want);
        EXPECT_EQ(step_allowance(cached(c.first_steps, c.runs, c.ms)), c.want);
    }
}

// The floor of 2000 keeps a trivial procedure from getting an allowance too small to be of use. It
// applies to both the recorded size and the steps spent, so a run of 10 steps is charged as 2000.
// budgeted_runs stays at 0 because the first run has no fuel limit.
TEST_F(Budget, TheFirstRunIsUnlimitedAndCountsAtLeast2000Steps) {
    const struct {
        double steps;
        std::uint64_t recorded;
    } cases[] = {{10, 2000}, {0, 2000}, {2500, 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        RerunBudget b = start();
        auto answer = rerun_within_budget(b, burn(c.steps));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->outcome, qo::kSolved);
        EXPECT_TRUE(b.first_run_done);
        EXPECT_EQ(b.first_run_steps, c.recorded);
        EXPECT_EQ(b.steps_spent, c.recorded);
        EXPECT_EQ(b.runs_so_far, 1u);
        EXPECT_EQ(b.budgeted_runs, 0u);
    }
}

TEST_F(Budget, OneRunAllowedStopsAfterTheFirstUnlessASlowSolveWasCheapInTime) {
    RerunBudget b = start(1);
    ASSERT_TRUE(rerun_within_budget(b, burn(10)));
    // The counter is read before the call because it keeps running from test to test; only the
    // difference says whether the procedure was entered.
    const std::uint64_t before = qo::read_step_counter();
    EXPECT_FALSE(rerun_within_budget(b, burn(10)));
    EXPECT_EQ(qo::read_step_counter(), before) << "a refused run does not start";
    EXPECT_EQ(b.runs_so_far, 1u);
    EXPECT_EQ(affordable_runs(b), 0u);

    // A time is given and the first run took 20,000 steps, which lifts the cap from 1 to 400. The
    // allowance is then 450 / 50 = 9 runs of 20,000, so a further run of 100 steps fits easily.
    // One step fewer, below, leaves the cap at 1.
    RerunBudget slow = start(1, 50.0);
    ASSERT_TRUE(rerun_within_budget(slow, burn(20'000)));
    EXPECT_EQ(run_cap(slow), 400u);
    EXPECT_TRUE(rerun_within_budget(slow, burn(100)));
    EXPECT_EQ(slow.runs_so_far, 2u);

    RerunBudget just_below = start(1, 50.0);
    ASSERT_TRUE(rerun_within_budget(just_below, burn(19'999)));
    EXPECT_EQ(run_cap(just_below), 1u);
}

// The fuel of every run after the first: the larger of one and a half first runs and an eighth
// of the allowance, but no more than is left.
TEST_F(Budget, ARunThatPassesItsFuelStopsInsideTheProcedureAndStillCounts) {
    // An eighth of 1,200,000 is 150,000, which is more than one and a half first runs, 3000, and
    // so decides the fuel. A run that uses exactly its fuel still succeeds.
    RerunBudget b = cached(2000, 400); // allowance 1,200,000, fuel 150,000; a cached answer spent nothing
    auto at_limit = rerun_within_budget(b, burn(150'000));
    ASSERT_TRUE(at_limit);
    EXPECT_FALSE(b.out_of_fuel);
    EXPECT_EQ(b.steps_spent, 150'000u);
    EXPECT_EQ(qo::read_step_budget(), kMax);

    // The failing step is itself counted, so the run costs 150,001. It is charged in full to both
    // the spent and the budgeted steps, though it gave no answer.
    const std::uint64_t before = qo::read_step_counter();
    EXPECT_FALSE(rerun_within_budget(b, burn(1e9)));
    EXPECT_TRUE(b.out_of_fuel);
    EXPECT_EQ(qo::read_step_counter() - before, 150'001u) << "the step past the limit fails";
    EXPECT_EQ(b.steps_spent, 150'000u + 150'001u);
    EXPECT_EQ(b.budgeted_steps, 150'000u + 150'001u);
    EXPECT_EQ(b.budgeted_runs, 2u);
    EXPECT_EQ(b.runs_so_far, 2u);
    EXPECT_EQ(qo::read_step_budget(), kMax);
    EXPECT_FALSE(qo::take_budget_exceeded());

    // The next call clears the flag and runs with its own fuel.
    EXPECT_TRUE(rerun_within_budget(b, burn(5)));
    EXPECT_FALSE(b.out_of_fuel);
}

TEST_F(Budget, FuelIsWhatIsLeftOfTheAllowanceAndAtLeastOneStep) {
    // With 40 steps left the fuel is 40 rather than 150,000. Using them all brings the spending
    // exactly to the allowance, and from there no run is admitted.
    RerunBudget b = cached(2000, 400);
    b.steps_spent = 1'200'000 - 40; // 40 steps left
    EXPECT_TRUE(rerun_within_budget(b, burn(40)));
    EXPECT_EQ(b.steps_spent, 1'200'000u);
    EXPECT_FALSE(rerun_admitted(b));
    const std::uint64_t before = qo::read_step_counter();
    EXPECT_FALSE(rerun_within_budget(b, burn(1)));
    EXPECT_EQ(qo::read_step_counter(), before);
    EXPECT_EQ(b.runs_so_far, 1u);

    // The step that fails is charged too, so spending can end one past the allowance, here at
    // 1,200,001. As the counters are unsigned, what is left must not be found by a bare
    // subtraction.
    RerunBudget short_of_one = cached(2000, 400);
    short_of_one.steps_spent = 1'200'000 - 1;
    EXPECT_FALSE(rerun_within_budget(short_of_one, burn(2)));
    EXPECT_TRUE(short_of_one.out_of_fuel);
    EXPECT_EQ(short_of_one.steps_spent, 1'200'001u);
}

// A refusal by the procedure is told apart from running out of fuel: both return nothing, but only
// the latter sets out_of_fuel.
TEST_F(Budget, AnAnswerThatIsNotSolvedIsDroppedAndStillCounts) {
    RerunBudget b = cached(2000, 400);
    EXPECT_FALSE(rerun_within_budget(b, burn(-1)));
    EXPECT_FALSE(b.out_of_fuel);
    EXPECT_EQ(b.runs_so_far, 1u);
    EXPECT_EQ(b.budgeted_runs, 1u);
}

// The panic passes through rerun_within_budget as an exception, so the step limit has to be lifted
// on that path as well as on a normal return.
TEST_F(Budget, APanicInsideARunLeavesTheStepLimitUnlimited) {
    RerunBudget b = cached(2000, 400);
    EXPECT_THROW(rerun_within_budget(b, burn(-2)), qo::Panic);
    EXPECT_EQ(qo::read_step_budget(), kMax);
}

// The limit is exclusive: a run may start at 249,999 microseconds and not at 250,000. A run
// refused for time is not counted.
TEST_F(Budget, NoRunStartsAfter250Milliseconds) {
    RerunBudget b = cached(2000, 400);
    time.now += 249'999us;
    EXPECT_TRUE(rerun_admitted(b));
    time.now += 1us;
    EXPECT_FALSE(rerun_within_budget(b, burn(1)));
    EXPECT_EQ(b.runs_so_far, 0u);
    EXPECT_EQ(affordable_runs(b), 0u);

    RerunBudget earlier = cached(2000, 400);
    time.now = earlier.start - 1s; // a clock that reads earlier counts as no time passed
    EXPECT_EQ(elapsed_micros(earlier), 0);
    EXPECT_TRUE(rerun_admitted(earlier));
}

TEST_F(Budget, AffordableRunsByRunsStepsAndTime) {
    // Each result is the least of three bounds, rounded down, with an allowance of 1,200,000. By
    // steps, the third case has 798,000 left at a mean of 40,000, which gives 19. By time, ten
    // runs in 50 ms are 5 ms each, and the remaining 200 ms hold 40. Before any budgeted run the
    // first run's 2000 steps serve as the mean, so 200,000 left gives 100.
    const struct {
        const char* what;
        std::uint64_t runs_so_far;
        std::uint64_t budgeted_runs;
        std::uint64_t budgeted_steps;
        std::uint64_t steps_spent;
        std::chrono::microseconds elapsed;
        std::uint64_t want;
    } cases[] = {
        {"cached answer, nothing run yet", 0, 0, 0, 0, 0us, 400},
        {"steps bound by the first run's size", 0, 0, 0, 1'000'000, 0us, 100},
        {"the mean of the budgeted runs", 10, 10, 10 * 40'000, 2000 + 10 * 40'000, 0us, 19},
        {"ten runs in 50 ms", 10, 10, 10 * 2000, 2000 + 10 * 2000, 50'000us, 40},
        {"a mean of 0 steps counts as 1", 10, 10, 0, 1'199'990, 0us, 10},
        {"the run cap", 395, 0, 0, 2000, 0us, 5},
        {"time is up", 1, 1, 2000, 4000, 250'000us, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RerunBudget b = cached(2000, 400);
        b.runs_so_far = c.runs_so_far;
        b.budgeted_runs = c.budgeted_runs;
        b.budgeted_steps = c.budgeted_steps;
        b.steps_spent = c.steps_spent;
        // The clock is not reset between cases, so the elapsed time is set relative to this
        // budget's own start.
        time.now = b.start + c.elapsed;
        EXPECT_EQ(affordable_runs(b), c.want);
    }
}

// Until a first run has been measured there is no run size from which to work out an allowance, so
// steps cannot limit the count yet.
TEST_F(Budget, BeforeTheFirstRunOnlyRunsAndTimeCount) {
    RerunBudget b = start(12);
    EXPECT_EQ(affordable_runs(b), 12u);
    time.now += 250ms;
    EXPECT_EQ(affordable_runs(b), 0u);
}

} // namespace
