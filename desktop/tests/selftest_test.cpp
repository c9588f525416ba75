// The self-test runner: one model's evaluation with its per-capability guard, the report's lines
// and verdict, the formula pass, and a worker that dies outside the guard.
#include "app/launch.hpp"
#include "compute.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "selftest.hpp"
#include "typeset.hpp"

#include "qo/support/panic.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kavori;
namespace json = qo::json;

// The tests run against the first installed source, so the list must hold at least one entry.
const ModelSource& installed() { return installed_sources()[0]; }

// Has the signature of a model loader, so it can take the loader's place in a ModelSource. Nothing
// happens until an evaluation asks for the model, and then it panics without returning.
const qo::Model& panicking_model() { qo::panic("the bundled model data is valid"); }

// A catalogue entry of the installed model that lists the given keys under one topic.
IndexModel entry_listing(std::vector<std::string> keys) {
    IndexModel m;
    m.id = std::string(kInstalledModel);
    IndexTopic topic;
    topic.name = "Interest theory";
    // Each entry holds key, title and kind. The title is left empty because evaluation is checked
    // by key.
    for (std::string& k : keys) topic.caps.push_back({std::move(k), "", "procedure"});
    m.topics.push_back(std::move(topic));
    return m;
}

// The version and the count of one model are written out, so this text has to change with the
// product version or when a second model is installed.
std::string header_line() { return window_title() + " 1.2.0 self-test: 1 models\n"; }

TEST(SelftestModel, EachCapabilityFailsAloneAndPanicsAreReportedOnlyWhenVerbose) {
    // Id and index stay those of the installed model and only the loader differs, so any
    // difference between the rows comes from the panic.
    const ModelSource panicking{installed().id, panicking_model, installed().index};
    struct Case {
        const char* name;
        const ModelSource* source;
        bool verbose;
        std::uint64_t solved;
        std::vector<std::string> crashed;
        bool panic_report;
    };
    const Case cases[] = {
        {"installed model", &installed(), false, 1, {}, false},
        {"model that panics, quiet", &panicking, false, 0, {"actuarial_science/act_accumulated_value"}, false},
        {"model that panics, verbose", &panicking, true, 0, {"actuarial_science/act_accumulated_value"}, true},
    };
    // One real key and one the package lacks. Two capabilities are therefore counted in each case,
    // while the solved count is 1 with the working model and 0 with the panicking one.
    const IndexModel entry = entry_listing({"act_accumulated_value", "act_no_such_capability"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panic report goes to standard error, so it is captured afresh for each case; text
        // left from a verbose run would spoil a quiet one.
        testing::internal::CaptureStderr();
        const SelftestRow row = evaluate_model(3, *c.source, &entry, c.verbose);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(row.model, 3u);
        EXPECT_EQ(row.caps, 2u);
        EXPECT_EQ(row.solved, c.solved);
        EXPECT_EQ(row.crashed, c.crashed);
        // The capability the package lacks is reported whatever happened to the one before it.
        EXPECT_EQ(row.not_answered,
                  std::vector<std::string>{"actuarial_science/act_no_such_capability: not in the model's data"});
        EXPECT_TRUE(row.figures_not_drawn.empty());
        EXPECT_FALSE(row.slowest_label.empty()) << "crashes and misses are timed too";
        EXPECT_GE(row.elapsed_ms, row.slowest_ms);
        // Compares both ways: the report must appear in the verbose case and must be absent in the
        // quiet ones.
        EXPECT_EQ(err.find("panicked: the bundled model data is valid") != std::string::npos, c.panic_report) << err;
    }
}

TEST(SelftestModel, NoCatalogueEntryGivesAnEmptyRow) {
    // A null entry is a valid argument and means that the catalogue lists nothing for the model.
    const SelftestRow none = evaluate_model(0, installed(), nullptr, false);
    EXPECT_EQ(none.caps, 0u);
    EXPECT_TRUE(none.slowest_label.empty());

    const IndexModel entry = entry_listing({"act_perpetuity"});
    const SelftestRow row = evaluate_model(0, installed(), &entry, false);
    EXPECT_EQ(row.solved, 1u);
    EXPECT_TRUE(row.not_answered.empty());
    EXPECT_EQ(row.slowest_label, "actuarial_science/act_perpetuity");
}

// Builds a row whose counts follow from its lists. Two capabilities are solved and the others
// failed, so 30 not answered and 25 crashed give 57; four figures are drawn, so 30 not drawn give
// 34. The report test relies on these sums.
SelftestRow row_with(std::uint64_t model, std::size_t not_answered, std::size_t crashed, std::size_t not_drawn,
                     double slowest, std::string label) {
    SelftestRow r;
    r.model = model;
    r.caps = not_answered + crashed + 2;
    r.solved = 2;
    r.figures = 4 + not_drawn;
    r.caps_with_figures = 1;
    r.elapsed_ms = 1234.5;
    for (std::size_t i = 0; i < not_answered; ++i) r.not_answered.push_back("n" + std::to_string(i));
    for (std::size_t i = 0; i < crashed; ++i) r.crashed.push_back("c" + std::to_string(i));
    for (std::size_t i = 0; i < not_drawn; ++i) r.figures_not_drawn.push_back("f" + std::to_string(i));
    r.slowest_ms = slowest;
    r.slowest_label = std::move(label);
    return r;
}

std::size_t count_lines(const std::string& text, const std::string& prefix) {
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(SelftestReport, ListsAreCutAt40ExceptCrashesAndTotalsCountEverything) {
    // The limit of 40 runs across rows, not per row: the first gives 30 unanswered entries and the
    // second only 10 of its 20. Crashes, 25 + 20 = 45, are printed in full. The totals are taken
    // before the cut, hence 50.
    const std::vector<SelftestRow> rows = {row_with(0, 30, 25, 30, 7.0, "m/a"), row_with(0, 20, 20, 20, 7.0, "m/b")};
    SelftestTotals t;
    const std::string text = rows_report(rows, t);
    EXPECT_EQ(count_lines(text, "  not answered: "), 40u);
    EXPECT_EQ(count_lines(text, "  crashed: "), 45u);
    EXPECT_EQ(count_lines(text, "  figure not drawn: "), 40u);
    EXPECT_NE(text.find("  not answered: n29\n  not answered: n0\n"), std::string::npos) << "rows in order";
    EXPECT_EQ(t.not_answered, 50u);
    EXPECT_EQ(t.crashed, 45u);
    EXPECT_EQ(t.figures_not_drawn, 50u);
    EXPECT_EQ(t.caps, 99u);
    EXPECT_EQ(t.solved, 4u);
    EXPECT_EQ(t.figures, 58u);
    EXPECT_EQ(t.caps_with_figures, 2u);
    EXPECT_EQ(t.slowest_label, "m/a") << "a tie keeps the earlier row";
    // The table ends where the first list line begins, so cutting the text there leaves the
    // heading and one line per row.
    EXPECT_EQ(text.substr(0, text.find("  not")),
              "model                       caps  solved  figures  explain        ms\n"
              "actuarial_science             57       2       34        0      1234\n"
              "actuarial_science             42       2       24        0      1234\n");
}

TEST(SelftestReport, TheVerdictNeedsEveryCapabilitySolvedAndNothingBroken) {
    struct Case {
        const char* name;
        std::uint64_t caps, solved;
        std::size_t crashed, not_drawn, formula_failures;
        bool pass;
    };
    // Each failing case breaks a single condition and leaves the others good, so a check dropped
    // from the verdict shows up by name. That is why the crashed case still has all 11 solved. An
    // empty run passes, since zero solved equals zero listed.
    const Case cases[] = {
        {"all solved", 11, 11, 0, 0, 0, true},
        {"nothing listed", 0, 0, 0, 0, 0, true},
        {"one not answered", 11, 10, 0, 0, 0, false},
        {"one crashed", 11, 11, 1, 0, 0, false},
        {"one figure not drawn", 11, 11, 0, 1, 0, false},
        {"one formula not typeset", 11, 11, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelftestTotals t;
        t.caps = c.caps;
        t.solved = c.solved;
        t.crashed = c.crashed;
        t.figures_not_drawn = c.not_drawn;
        MathTally m;
        // Only the number of failures matters to the verdict, so the texts are mere filler.
        m.failures.assign(c.formula_failures, "x");
        EXPECT_EQ(selftest_passes(t, m), c.pass);
    }
}

TEST(SelftestReport, SummaryAndQuestionLinesKeepTheirExactForm) {
    SelftestTotals t;
    t.caps = 91;
    t.solved = 90;
    t.not_answered = 1;
    t.figures = 120;
    t.caps_with_figures = 60;
    t.slowest_ms = 12.5;
    t.slowest_label = "actuarial_science/act_loan_amortization";
    // The time values end in a half on purpose: 12.5 ms is printed as 12 and 1.25 s as 1.2, so
    // neither is rounded up. The verdict is FAIL because 90 of 91 were solved.
    EXPECT_EQ(summary_line(1, t, 1.25, 8, false),
              "SUMMARY models=1 capabilities=91 solved=90 not_answered=1 crashed=0 figures=120 (capabilities with "
              "figures 60) figures_not_drawn=0 explained=0 slowest=12ms (actuarial_science/act_loan_amortization) "
              "total=1.2s threads=8 => FAIL\n");
    // The shares are taken of all questions: 88 / 91 = 96.7% and 90 / 91 = 98.9%.
    EXPECT_EQ(ask_line({91, 88, 90}),
              "ASK example_questions=91 read_as_own_capability=88 (96.7%) own_in_top6=90 (98.9%)\n");
    // With no questions the shares are printed as 0.0%, not as the result of dividing by zero.
    EXPECT_EQ(ask_line({}), "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)\n");
}

json::Value tree(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : json::Value();
}

TEST(SelftestMath, CountsFormulasAndConditionsAndNamesWhatDoesNotTypeset) {
    HeadlessGui gui;
    ModelIndex index;
    CapData text_only; // plain text only: shown as text, never a failure
    text_only.eq = {{"AV = P(1+i)", 0}, {"t", 1}};
    text_only.conditions = {tree(R"("0 < i < 1")"), tree(R"("t >= 0")")};
    index.caps["act_text"] = text_only;

    CapData typeset;
    typeset.math = tree(R"(["g", [["i", "v"], ["o", "="], ["n", "1"]]])");
    typeset.conditions = {tree(R"("0 < i")"), tree(R"("words only")"), tree(R"("i < 1")")};
    // This list runs parallel to the conditions. The empty middle entry says that "words only" has
    // no tree, so it is shown as text and is not a failure, while the unknown node in the third is
    // one.
    typeset.cond_math = {tree(R"(["g", [["n", "0"], ["o", "<"], ["i", "i"]]])"), std::nullopt, tree(R"(["zz"])")};
    index.caps["act_typeset"] = typeset;

    CapData broken;
    broken.math = tree(R"(["g", 5])");
    index.caps["act_broken"] = broken;

    CapData nothing; // neither text nor tree: no formula at all
    index.caps["act_nothing"] = nothing;

    // Text is measured while a frame is open, so the whole pass runs between begin_frame and
    // end_frame.
    gui.begin_frame();
    MathTally t = math_pass(gui.measurer(), "m", index);
    gui.end_frame();
    // The three are act_text, act_typeset and act_broken; act_nothing is not counted. The
    // conditions are 2 + 3 = 5, and one of them has a tree that typesets.
    EXPECT_EQ(t.formulas, 3u);
    EXPECT_EQ(t.typeset, 1u);
    EXPECT_EQ(t.conditions, 5u);
    EXPECT_EQ(t.conditions_typeset, 1u);
    // Sorted first, so the comparison does not depend on the order in which the index is walked.
    std::sort(t.failures.begin(), t.failures.end());
    EXPECT_EQ(t.failures, (std::vector<std::string>{"m/act_broken: g: row",
                                                    "m/act_typeset (condition): unknown node zz with 0 arguments"}));
    // Failure lines come before the MATH line, so the comparison starts there. One of three
    // formulas is 33.33%, and the broken one is among the two shown as text as well as among the
    // failures.
    EXPECT_EQ(math_lines(t).substr(math_lines(t).find("MATH")),
              "MATH formulas=3 typeset=1 (33.33%) shown_as_text=2 conditions=5 conditions_with_typeset_math=1 "
              "failed=2\n");
}

TEST(SelftestMath, PrintsTheFirst20Failures) {
    // The count in the MATH line stays at 25 although only 20 failures are listed. Formulas are
    // left at zero, which also checks that the percentage is then 0.00%.
    MathTally t;
    for (int i = 0; i < 25; ++i) t.failures.push_back("m/k" + std::to_string(i) + ": g: row");
    const std::string text = math_lines(t);
    EXPECT_EQ(count_lines(text, "  formula not typeset: "), 20u);
    EXPECT_NE(text.find("MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 "
                        "conditions_with_typeset_math=0 failed=25\n"),
              std::string::npos);
}

TEST(SelftestWorkers, UseOneToEightProcessors) {
    const unsigned n = selftest_worker_count();
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, 8u);
}

// The fault this guards against: with the panic report silenced for the run, a worker that died
// outside the per-capability guard ended the process without a word and with neither status.
TEST(SelftestFatal, AWorkerDyingOutsideTheGuardIsReportedAndFails) {
    // The hook stays set for the whole process, so it has to be cleared after the run; otherwise
    // later self-tests in this program would die in the same way.
    set_selftest_worker_hook([](std::uint64_t) { qo::panic("injected outside the guard"); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_selftest();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    set_selftest_worker_hook(nullptr);
    EXPECT_EQ(status, 1);
    // The heading is written before the workers' results are in, so it is all that reaches
    // standard output when one of them dies.
    EXPECT_EQ(out, header_line()) << "no table and no verdict";
    EXPECT_EQ(err, "kavori: a scoped thread panicked: injected outside the guard\n");

    // The report is back on: a computation that panics afterwards is reported again.
    testing::internal::CaptureStderr();
    // An empty job makes the computation panic inside the thread function, which reports it and
    // returns, so the test program goes on.
    kavori::compute_thread(ComputeJob{});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a computation panicked"), std::string::npos);
}

// The child of a death test: the whole program with --selftest, its standard output in a file.
void selftest_with_dying_worker(const std::string& out_file) {
    // Statuses 3 and 4 differ from the expected 1, so a failed redirection or an app_main that
    // returns cannot be mistaken for the right ending.
    if (!std::freopen(out_file.c_str(), "w", stdout)) std::_Exit(3);
    // Throws an ordinary exception where the test above panics, and the same message is expected:
    // both kinds of death have to be reported alike.
    set_selftest_worker_hook([](std::uint64_t) { throw std::runtime_error("injected outside the guard"); });
    const std::vector<std::string> args = {"kavori", "--selftest"};
    app_main(args);
    std::_Exit(4); // app_main ends the process itself
}

TEST(SelftestFatalDeathTest, TheProcessEndsWithStatusOneAndTheReason) {
    // In this style the child is started as a new run of the test program instead of a bare fork,
    // which matters when earlier tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string out_file = testing::TempDir() + "selftest_fatal_stdout.txt";
    EXPECT_EXIT(selftest_with_dying_worker(out_file), testing::ExitedWithCode(1),
                "^kavori: a scoped thread panicked: injected outside the guard\n$");
    // A death test matches only the child's standard error, so its standard output is read back
    // from the file. Finding the heading there shows that it was flushed before the process ended.
    std::ifstream in(out_file);
    std::stringstream out;
    out << in.rdbuf();
    EXPECT_EQ(out.str(), header_line());
}

// Address space in use, in bytes. Linux gives the figure in kB, and the conversion skips the
// blanks before the number and stops at the unit. Zero means that it could not be read.
std::size_t virtual_size() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// The child of a death test: the self-test with room for small allocations but not for a
// worker's 64 MiB stack.
void selftest_without_room_for_workers() {
    const std::size_t size = virtual_size();
    // The limit covers the whole address space, so it is set 16 MiB above what is already in use:
    // enough for small allocations, too little for a 64 MiB stack.
    const rlim_t limit = size + (rlim_t{16} << 20);
    const rlimit r{limit, limit};
    // Without a known size the limit would be a bare 16 MiB and the child would fail for another
    // reason, so it leaves with status 3, which the test does not accept.
    if (size == 0 || setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(3);
    std::_Exit(run_selftest());
}

TEST(SelftestFatalDeathTest, AWorkerThatCannotStartStopsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern ends after the colon because the reason that follows comes from the system and
    // its wording can vary.
    EXPECT_EXIT(selftest_without_room_for_workers(), testing::ExitedWithCode(1), "kavori: a self-test thread starts: ");
}

} // namespace
