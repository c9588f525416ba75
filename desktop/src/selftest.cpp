/*
 * Puts the application's own solving, question reading and formula layout through their data and
 * turns the outcome into a printed report and an exit status. run_selftest starts workers that
 * share one SelftestShared; each claims a model number, fills a private row without a lock and
 * appends it under the mutex. Once the workers are joined, the calling thread sorts the rows and
 * folds them into totals, then runs the question pass and the formula pass itself. rows_report has
 * to run before selftest_passes, because it fills the totals that the verdict reads. The question
 * tally is printed but takes no part in the verdict.
 */
#include "selftest.hpp"

#include "compute.hpp"
#include "product.hpp"
#include "search.hpp"
#include "typeset.hpp"

#include <fmt/format.h>
#include <mpfr.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

namespace kavori {

namespace {

using Clock = std::chrono::steady_clock;

// The limits cut only what is printed. Totals are taken from the full lists, and crashed
// capabilities are listed without a limit.
constexpr std::size_t kMaxListed = 40;          // not-answered and figure-not-drawn lines shown
constexpr std::size_t kMaxFormulaFailures = 20; // formula failures shown
constexpr unsigned kMaxWorkers = 8;

// Workers read this without a lock, so it has to be set before they start. An empty function means
// no hook.
std::function<void(std::uint64_t)> g_worker_hook;

double ms_since(Clock::time_point start) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ms > 0 ? ms : 0;
}

// An exception_ptr cannot be inspected directly, so it is rethrown here and caught by type. It
// must not be null; both callers pass std::current_exception() from inside a handler.
std::string exception_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        // The text is copied into the returned string while x is still alive.
        return x.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

// A worker joined by the run: its thread and, when it died outside the per-capability guard,
// what ended it.
struct Worker {
    // Not owned. It points at a local of run_selftest, which stays alive because that function
    // joins the workers before it returns.
    SelftestShared* shared = nullptr;
    // Holds a joinable thread only after start_worker has returned 0.
    pthread_t thread{};
    // Written by the worker itself and read only after pthread_join, which orders the two accesses
    // without a lock.
    std::optional<std::string> died;
};

void* worker_main(void* p) {
    auto* w = static_cast<Worker*>(p);
    try {
        selftest_capability(*w->shared);
    } catch (...) {
        // Nothing above this frame may see an exception: leaving the thread with one would end
        // the process without a word. The run reports it once every worker has been joined.
        w->died = exception_text(std::current_exception());
    }
    // MPFR keeps its caches per thread in a thread-safe build, so the thread that filled them has
    // to free them. Standing after the try block, this also runs when the worker died.
    mpfr_free_cache();
    return nullptr;
}

// Starts a joinable worker with the application's worker stack; the error number on failure.
int start_worker(Worker& w) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return rc;
    int rc = pthread_attr_setstacksize(&attr, kWorkerStack);
    // The thread keeps the address of w, so the Worker must stay at that address until it is
    // joined. Creation is skipped if the stack size was refused.
    if (rc == 0) rc = pthread_create(&w.thread, &attr, worker_main, &w);
    // A thread that has been created no longer depends on the attribute object, so it is destroyed
    // on success and failure alike.
    pthread_attr_destroy(&attr);
    return rc;
}

// The run cannot give a verdict. The panic report may be silenced at this point, so it is put
// back first and the reason goes to standard error; the exit status says failure.
int fatal(bool reports_silenced, std::string_view text) {
    if (reports_silenced) set_panic_reports(true);
    // Flushes the report first, so that what was already printed comes before the error when both
    // streams go to one place.
    std::fflush(stdout);
    std::fputs(fmt::format("kavori: {}\n", text).c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace

void set_selftest_worker_hook(std::function<void(std::uint64_t model)> hook) { g_worker_hook = std::move(hook); }

// Counts the affinity mask rather than the machine's processors, so a process pinned to 4 of 32
// processors gets 4 workers, and one allowed all 32 gets 8.
unsigned selftest_worker_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 2;
    const int n = CPU_COUNT(&set);
    if (n <= 0) return 2;
    return std::clamp(static_cast<unsigned>(n), 1u, kMaxWorkers);
}

namespace {

// One capability's worked example, counted into the row. Only this capability ends on a panic.
void evaluate_capability(SelftestRow& row, const ModelSource& source, const std::string& key, bool verbose) {
    // Counted before anything below can fail, so a capability that crashes or goes unanswered
    // leaves solved below caps.
    ++row.caps;
    std::string label = fmt::format("{}/{}", source.id, key);
    const Clock::time_point start = Clock::now();
    bool crashed = false;
    std::optional<ComputeResult> result; // none when the model lacks the capability
    std::vector<FigureView> figures;
    try {
        if (std::optional<CapForm> form = build_form(key)) {
            auto [r, request_text] = compute_request(source, *form);
            // Figures are made only for a solved result, and before r is moved from. If
            // make_figures throws, result stays empty and the capability counts as crashed, not as
            // solved.
            if (r.solved) figures = make_figures(source, request_text, false, RasterSize{1.0f, 0});
            result = std::move(r);
        }
    } catch (...) {
        crashed = true;
        if (verbose) {
            const std::string what = exception_text(std::current_exception());
            std::fputs(fmt::format("{} panicked: {}\n", label, what).c_str(), stderr);
        }
    }
    // The time covers crashed and unanswered attempts too, so the slowest label can name one of
    // those.
    const double ms = ms_since(start);
    if (ms > row.slowest_ms) {
        // The label is copied here because the crash branch below moves it away. On equal times
        // the earlier capability keeps the place.
        row.slowest_ms = ms;
        row.slowest_label = label;
    }
    // From here a capability ends in exactly one of crashed, not_answered or solved, so caps is
    // the sum of the three.
    if (crashed) {
        row.crashed.push_back(std::move(label));
        return;
    }
    if (!result) {
        row.not_answered.push_back(fmt::format("{}: not in the model's data", label));
        return;
    }
    if (result->solved) {
        ++row.solved;
        if (result->explanation) ++row.explained;
    } else {
        row.not_answered.push_back(fmt::format("{}: {} {}", label, result->outcome, result->message));
    }
    if (!figures.empty()) ++row.caps_with_figures;
    // A solved capability with three figures, one of them without a raster, adds 1 to
    // caps_with_figures, 3 to figures and one line to figures_not_drawn.
    for (const FigureView& f : figures) {
        ++row.figures;
        if (!f.raster) row.figures_not_drawn.push_back(fmt::format("{}#{}", label, f.slug));
    }
}

} // namespace

SelftestRow evaluate_model(std::uint64_t number, const ModelSource& source, const IndexModel* entry, bool verbose) {
    SelftestRow row;
    row.model = number;
    const Clock::time_point start = Clock::now();
    // Without an entry the row keeps its zero counts and adds nothing to the totals, but it still
    // appears in the table.
    if (entry)
        for (const IndexTopic& topic : entry->topics)
            for (const auto& cap : topic.caps) evaluate_capability(row, source, cap[0], verbose);
    row.elapsed_ms = ms_since(start);
    return row;
}

void selftest_capability(SelftestShared& shared) {
    const auto sources = installed_sources();
    for (;;) {
        // The atomic increment gives each number to one worker. Each worker also draws one number
        // past the end before it stops: 5 models and 2 workers leave the counter at 7.
        const std::uint64_t number = shared.next_model.fetch_add(1);
        if (number >= sources.size()) return;
        const ModelSource& source = sources[number];
        if (g_worker_hook) g_worker_hook(number);
        // Written before the work begins, so if the run stops short the last of these lines show
        // which models were in progress.
        if (shared.verbose) std::fputs(fmt::format("start {}\n", source.id).c_str(), stderr);
        SelftestRow row = evaluate_model(number, source, find_model(catalogue(), source.id), shared.verbose);
        // Taken only after the model is finished, so the long computation runs unlocked. Rows
        // therefore arrive in finishing order and run_selftest sorts them.
        std::lock_guard lock(shared.mutex);
        shared.rows.push_back(std::move(row));
    }
}

// The sums are added to totals while the three list counts are assigned, so totals must be fresh
// on entry.
std::string rows_report(const std::vector<SelftestRow>& rows, SelftestTotals& totals) {
    const auto sources = installed_sources();
    std::string out =
        fmt::format("{:<26} {:>5} {:>7} {:>8} {:>8} {:>9}\n", "model", "caps", "solved", "figures", "explain", "ms");
    // These point into the strings of rows, which stays unchanged for the whole call.
    std::vector<const std::string*> not_answered, crashed, not_drawn;
    for (const SelftestRow& row : rows) {
        const std::string_view id = row.model < sources.size() ? sources[row.model].id : std::string_view();
        out += fmt::format("{:<26} {:>5} {:>7} {:>8} {:>8} {:>9.0f}\n", id, row.caps, row.solved, row.figures,
                           row.explained, row.elapsed_ms);
        totals.caps += row.caps;
        totals.solved += row.solved;
        totals.figures += row.figures;
        totals.caps_with_figures += row.caps_with_figures;
        totals.explained += row.explained;
        for (const std::string& s : row.not_answered) not_answered.push_back(&s);
        for (const std::string& s : row.crashed) crashed.push_back(&s);
        for (const std::string& s : row.figures_not_drawn) not_drawn.push_back(&s);
        if (row.slowest_ms > totals.slowest_ms) {
            totals.slowest_ms = row.slowest_ms;
            totals.slowest_label = row.slowest_label;
        }
    }
    // The counts come from the full lists: with 55 unanswered capabilities the report prints 40
    // lines and the total still says 55.
    totals.not_answered = not_answered.size();
    totals.crashed = crashed.size();
    totals.figures_not_drawn = not_drawn.size();
    for (std::size_t i = 0; i < std::min(kMaxListed, not_answered.size()); ++i)
        out += fmt::format("  not answered: {}\n", *not_answered[i]);
    for (const std::string* s : crashed) out += fmt::format("  crashed: {}\n", *s);
    for (std::size_t i = 0; i < std::min(kMaxListed, not_drawn.size()); ++i)
        out += fmt::format("  figure not drawn: {}\n", *not_drawn[i]);
    return out;
}

AskTally ask_pass() {
    AskTally tally;
    for (const IndexModel& entry : catalogue()) {
        if (entry.id != kInstalledModel) continue;
        const ModelIndex* index = model_index(entry.id);
        if (!index) continue;
        for (const auto& [key, cap] : index->caps) {
            // A capability without a documented question stays out of the denominator of both
            // percentages.
            if (cap.question.empty()) continue;
            ++tally.questions;
            const AskResult result = ask_engine(cap.question);
            const auto* reading = std::get_if<AskReading>(&result);
            if (!reading) continue;
            // An own reading counts in both tallies, so top6 is at least own. Of 10 questions with
            // 7 read as their own, 2 found among the alternatives and 1 missed, own is 7 and top6
            // is 9.
            if (reading->hit.model == entry.id && reading->hit.key == key) {
                ++tally.own;
                ++tally.top6;
            } else if (std::any_of(reading->alternatives.begin(), reading->alternatives.end(),
                                   [&](const SearchHit& h) { return h.model == entry.id && h.key == key; })) {
                ++tally.top6;
            }
        }
    }
    return tally;
}

std::string ask_line(const AskTally& t) {
    // The divisor is at least 1, so a pass without questions prints 0.0% instead of dividing by
    // zero.
    const double n = static_cast<double>(std::max<std::uint64_t>(t.questions, 1));
    return fmt::format("ASK example_questions={} read_as_own_capability={} ({:.1f}%) own_in_top6={} ({:.1f}%)\n",
                       t.questions, t.own, 100.0 * static_cast<double>(t.own) / n, t.top6,
                       100.0 * static_cast<double>(t.top6) / n);
}

MathTally math_pass(const TextMeasurer& fonts, std::string_view model_id, const ModelIndex& index) {
    MathTally tally;
    for (const auto& [key, cap] : index.caps) {
        // A capability counts as a formula if it has equation text or a tree, but only a tree can
        // be typeset. Text alone is not a failure.
        if (!cap.eq.empty() || cap.math) ++tally.formulas;
        if (cap.math) {
            if (auto ok = typeset_check(fonts, *cap.math, kFormulaSize))
                ++tally.typeset;
            else
                tally.failures.push_back(fmt::format("{}/{}: {}", model_id, key, ok.error()));
        }
        tally.conditions += cap.conditions.size();
        // Conditions without a tree are skipped and not counted as failures. Those that fail share
        // one list with the formulas.
        for (const std::optional<qo::json::Value>& tree : cap.cond_math) {
            if (!tree) continue;
            if (auto ok = typeset_check(fonts, *tree, kConditionSize))
                ++tally.conditions_typeset;
            else
                tally.failures.push_back(fmt::format("{}/{} (condition): {}", model_id, key, ok.error()));
        }
    }
    return tally;
}

std::string math_lines(const MathTally& t) {
    std::string out;
    for (std::size_t i = 0; i < std::min(kMaxFormulaFailures, t.failures.size()); ++i)
        out += fmt::format("  formula not typeset: {}\n", t.failures[i]);
    // shown_as_text is formulas minus typeset, so it includes the trees that failed. With 100
    // formulas, 90 trees and 1 of them failing, the line says typeset=89 (89.00%),
    // shown_as_text=11 and failed=1.
    const double n = static_cast<double>(std::max<std::uint64_t>(t.formulas, 1));
    out += fmt::format("MATH formulas={} typeset={} ({:.2f}%) shown_as_text={} conditions={} "
                       "conditions_with_typeset_math={} failed={}\n",
                       t.formulas, t.typeset, 100.0 * static_cast<double>(t.typeset) / n, t.formulas - t.typeset,
                       t.conditions, t.conditions_typeset, t.failures.size());
    return out;
}

// Formulas and conditions that have no tree do not count against the run; only recorded failures
// do.
bool selftest_passes(const SelftestTotals& totals, const MathTally& math) {
    return totals.solved == totals.caps && totals.crashed == 0 && totals.figures_not_drawn == 0 &&
           math.failures.empty();
}

std::string summary_line(std::size_t models, const SelftestTotals& t, double seconds, unsigned threads, bool pass) {
    return fmt::format("SUMMARY models={} capabilities={} solved={} not_answered={} crashed={} figures={} "
                       "(capabilities with figures {}) figures_not_drawn={} explained={} slowest={:.0f}ms ({}) "
                       "total={:.1f}s threads={} => {}\n",
                       models, t.caps, t.solved, t.not_answered, t.crashed, t.figures, t.caps_with_figures,
                       t.figures_not_drawn, t.explained, t.slowest_ms, t.slowest_label, seconds, threads,
                       pass ? "PASS" : "FAIL");
}

int run_selftest() {
    const Clock::time_point start = Clock::now();
    const std::size_t models = installed_sources().size();
    std::fputs(fmt::format("{} {} self-test: {} models\n", window_title(), kAppVersion, models).c_str(), stdout);
    std::fflush(stdout);

    SelftestShared shared;
    // The variable's presence is what counts, so an empty value also switches verbose on.
    shared.verbose = std::getenv("KAVORI_SELFTEST_VERBOSE") != nullptr;
    const bool silence = !shared.verbose;
    if (silence) set_panic_reports(false);

    // The workers are joined before anything else happens, whatever went wrong while starting them.
    const unsigned count = selftest_worker_count();
    // Each Worker is held by pointer so that its address stays fixed while the vector grows; its
    // thread is already using it.
    std::vector<std::unique_ptr<Worker>> workers;
    int start_error = 0;
    for (unsigned i = 0; i < count; ++i) {
        auto w = std::make_unique<Worker>();
        w->shared = &shared;
        // This worker has no thread, so it is dropped without a join. Those started before it
        // carry on through the remaining models.
        if (int rc = start_worker(*w); rc != 0) {
            start_error = rc;
            break;
        }
        workers.push_back(std::move(w));
    }
    // No return may come before these joins, because the threads use shared, which lives on this
    // stack.
    for (const auto& w : workers) pthread_join(w->thread, nullptr);
    if (start_error != 0)
        return fatal(silence, fmt::format("a self-test thread starts: {}", std::strerror(start_error)));
    for (const auto& w : workers)
        if (w->died) return fatal(silence, fmt::format("a scoped thread panicked: {}", *w->died));
    if (silence) set_panic_reports(true);

    // With the workers joined nobody else touches the rows, so they are moved out without the
    // mutex.
    std::vector<SelftestRow> rows = std::move(shared.rows);
    // Each model number was claimed once, so the sorted table has the same order whichever worker
    // finished first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SelftestRow& a, const SelftestRow& b) { return a.model < b.model; });
    SelftestTotals totals;
    std::fputs(rows_report(rows, totals).c_str(), stdout);
    std::fflush(stdout);

    std::fputs(ask_line(ask_pass()).c_str(), stdout);
    std::fflush(stdout);

    MathTally math;
    {
        // A context of its own, current only during its one frame.
        HeadlessGui gui;
        gui.begin_frame();
        for (const IndexModel& entry : catalogue()) {
            if (entry.id != kInstalledModel) continue;
            if (const ModelIndex* index = model_index(entry.id)) {
                MathTally t = math_pass(gui.measurer(), entry.id, *index);
                math.formulas += t.formulas;
                math.typeset += t.typeset;
                math.conditions += t.conditions;
                math.conditions_typeset += t.conditions_typeset;
                for (std::string& f : t.failures) math.failures.push_back(std::move(f));
            }
        }
        // Puts the earlier context back as the current one before gui is destroyed at the end of
        // this block.
        gui.end_frame();
    }
    std::fputs(math_lines(math).c_str(), stdout);

    const bool pass = selftest_passes(totals, math);
    // Measured from the top of the function, so the question and formula passes are included.
    const double seconds = std::max(0.0, std::chrono::duration<double>(Clock::now() - start).count());
    std::fputs(summary_line(models, totals, seconds, static_cast<unsigned>(workers.size()), pass).c_str(), stdout);
    std::fflush(stdout);
    return pass ? 0 : 1;
}

} // namespace kavori
