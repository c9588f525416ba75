#pragma once
// --selftest: every installed model's worked examples computed with their figures on worker
// threads, every documented question asked in words, every formula typeset, and a report on
// standard output that ends in PASS or FAIL.
#include "model_index.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavori {

class TextMeasurer;

// What one worker found for one model.
struct SelftestRow {
    std::uint64_t model = 0; // its number in the installed list
    std::vector<std::string> not_answered;
    std::vector<std::string> crashed;
    std::vector<std::string> figures_not_drawn;
    double slowest_ms = 0;
    std::string slowest_label;
    std::uint64_t caps = 0;
    std::uint64_t solved = 0;
    std::uint64_t figures = 0;
    std::uint64_t caps_with_figures = 0;
    std::uint64_t explained = 0;
    double elapsed_ms = 0;
};

// What the workers share: the next model to take, the verbose flag and the finished rows.
struct SelftestShared {
    std::atomic<std::uint64_t> next_model{0};
    bool verbose = false;
    std::mutex mutex; // guards rows, held only to append one
    std::vector<SelftestRow> rows;
};

// Runs the whole self-test and writes its report: 0 when it ends in PASS, 1 when it ends in FAIL
// or stops on a fatal error (a worker that cannot start or dies outside the per-capability guard).
int run_selftest();

// A worker's body: takes models one at a time from the shared counter and appends a row for each.
void selftest_capability(SelftestShared& shared);

// Evaluates every capability that the catalogue entry lists (none without an entry) on the
// calling thread; a panic ends only the capability it happens in.
SelftestRow evaluate_model(std::uint64_t number, const ModelSource& source, const IndexModel* entry, bool verbose);

// The processors the process may use, between 1 and 8; 2 when the system does not say.
unsigned selftest_worker_count();

// The table, the not-answered, crashed and figure-not-drawn lines of finished rows (sorted by
// model number), and their totals for the summary.
struct SelftestTotals {
    std::uint64_t caps = 0;
    std::uint64_t solved = 0;
    std::uint64_t figures = 0;
    std::uint64_t caps_with_figures = 0;
    std::uint64_t explained = 0;
    std::size_t not_answered = 0;
    std::size_t crashed = 0;
    std::size_t figures_not_drawn = 0;
    double slowest_ms = 0;
    std::string slowest_label;
};
std::string rows_report(const std::vector<SelftestRow>& rows, SelftestTotals& totals);

// The question pass: every documented question of the installed model asked in words.
struct AskTally {
    std::uint64_t questions = 0;
    std::uint64_t own = 0;  // read as its own capability
    std::uint64_t top6 = 0; // its own capability read or among the alternatives
};
AskTally ask_pass();
std::string ask_line(const AskTally& tally);

// The formula pass: every formula and condition tree of the installed model's index typeset.
struct MathTally {
    std::uint64_t formulas = 0;
    std::uint64_t typeset = 0;
    std::uint64_t conditions = 0;
    std::uint64_t conditions_typeset = 0;
    std::vector<std::string> failures;
};
MathTally math_pass(const TextMeasurer& fonts, std::string_view model_id, const ModelIndex& index);
std::string math_lines(const MathTally& tally);

// The last line: the totals and the verdict. PASS when every capability was solved and nothing
// crashed, no figure failed to draw and every formula tree typeset.
bool selftest_passes(const SelftestTotals& totals, const MathTally& math);
std::string summary_line(std::size_t models, const SelftestTotals& totals, double seconds, unsigned threads, bool pass);

// For tests only: runs on a worker before each model, outside the per-capability guard, so that a
// test can make a worker die where nothing catches it but the worker's own boundary.
void set_selftest_worker_hook(std::function<void(std::uint64_t model)> hook);

} // namespace kavori
