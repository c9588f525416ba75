/*
 * Drives small test bodies through the runner and compares the status, the outputs, the residual
 * and the diagnostics on stderr. The runner runs a body, cleans its outputs, then gets a check
 * value, by running the body again or from the body's own check, and accepts the answer if the
 * residual is at most 1e-9. The tests share process-wide state: the QO_DEBUG setting, the run
 * count of the drifting bodies, the fixed check value, and the step counter with its budget. Each
 * test must set what it needs before the run and put back what would reach later tests. The last
 * three tests call the runner's comparison and text routines directly.
 */
#include "bodies.hpp"

#include "act/runner.hpp"
#include "qo/runtime/builtins.hpp"

#include <cmath>
#include <limits>

namespace {

using namespace testbodies;
using qo::ArgMap;
using qo::ErrorKind;
using qo::ScriptError;
using qo::ScriptValue;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ArgMap args_P_i_t(double P, double i, double t) { return {{"P", P}, {"i", i}, {"t", t}}; }
ArgMap args_x(qo::ArgValue x) { return {{"x", std::move(x)}}; }

// Raised errors such as a division by zero or an overflow end in this refusal; not_finite() is for
// a body that finishes but returns an infinity or a NaN.
std::string too_extreme() { return "INVALID_INPUT " + std::string(act::kTooExtremeMessage); }
std::string not_finite() { return "INVALID_INPUT " + std::string(act::kNotFiniteMessage); }

// One run and all that can be seen of it. The shape is the status, followed by the sentence when
// the input is refused; an internal error may still carry outputs if the first run produced them.
struct RunCase {
    const char* name;
    const char* key;
    ArgMap args;
    std::string shape;
    std::string outputs;      // "" when not compared
    std::string debug_stderr; // what QO_DEBUG makes the runner write
};

TEST(Runner, ShapesResidualsAndDiagnostics) {
    // 1e300 x 1.99^200 is beyond the largest double and comes back as an infinite output, while a
    // division by zero stops the body: 1 + 1e-17 rounds to 1, which leaves a zero divisor. Faults
    // of the body itself, such as a wrong type or index, are internal errors and not refusals. If
    // the second run refuses or names other outputs, the residual is infinite.
    const RunCase cases[] = {
        {"answer", "test_accumulated", args_P_i_t(1000, 0.05, 10), "SOLVED",
         R"({"AV":1628.89462678,"PV":613.913253541,"factor":1.62889462678})", ""},
        {"refusal with the body's sentence", "test_accumulated", args_P_i_t(1000, 0.05, 300),
         "INVALID_INPUT the time t must lie between 0 and 200 years", "none", ""},
        {"refusal of a check", "test_accumulated", args_P_i_t(1000, 0.0, 10),
         "INVALID_INPUT " + std::string(act::kInterestRateMessage), "none", ""},
        {"infinite output", "test_accumulated", args_P_i_t(1e300, 0.99, 200), not_finite(), "none", ""},
        {"infinite output inside a list", "test_nested_output", args_x(kInf), not_finite(), "none", ""},
        {"NaN output inside a list", "test_nested_output", args_x(kNaN), not_finite(), "none", ""},
        {"finite output inside a list", "test_nested_output", args_x(2.0), "SOLVED", R"({"y":[1.0,[2.0]]})", ""},
        {"loan",
         "test_loan_payment",
         {{"L", 1000.0}, {"i", 0.05}, {"n", std::int64_t{10}}},
         "SOLVED",
         R"({"R":129.504574965,"a_n":7.72173492918})",
         ""},
        {"division by zero",
         "test_loan_payment",
         {{"L", 1000.0}, {"i", 1e-17}, {"n", std::int64_t{10}}},
         too_extreme(),
         "none",
         ""},
        {"overflow", "test_moments", args_x(std::vector<double>{1e200, -1e200}), too_extreme(), "none", ""},
        {"tuple output becomes a list", "test_moments", args_x(std::vector<double>{1, 2, 3, 4}), "SOLVED",
         R"({"mean":2.5,"var":1.25,"range":[-1.5,1.5]})", ""},
        {"empty list", "test_moments", args_x(std::vector<double>{}),
         "INVALID_INPUT the values x must hold at least one number", "none", ""},
        {"result not a dict", "test_returns_list", args_x(1.0), "INTERNAL_ERROR", "none", ""},
        {"type error", "test_type_error", args_x(1.5), "INTERNAL_ERROR", "none",
         "internal error: Type(\"unsupported operand for +\")\n"},
        {"index error", "test_index_error", args_x(std::int64_t{0}), "INTERNAL_ERROR", "none",
         "internal error: Index\n"},
        {"cleaning a complex", "test_non_number", args_x(1.0), "INTERNAL_ERROR", "none",
         "internal error: Type(\"a number is required\")\n"},
        {"runs differ by 4e-9", "test_drifting", args_x(4e-9), "INTERNAL_ERROR", R"({"y":1.0})",
         "check failed: residual 0.000000004000000092916878\n"},
        {"runs differ below 1e-9", "test_drifting", args_x(5e-10), "SOLVED", R"({"y":1.0})", ""},
        {"second run refuses", "test_refuses_later", args_x(1.0), "INTERNAL_ERROR", R"({"y":1.0})",
         "check failed: residual inf\n"},
        {"second run names a new output", "test_grows_later", args_x(1.0), "INTERNAL_ERROR", R"({"y":1.0})",
         "check failed: residual inf\n"},
        {"int beyond a float", "test_huge_int", args_x(std::int64_t{10}), "INTERNAL_ERROR", "",
         "check error: Overflow\ncheck failed: residual NaN\n"},
        {"annuity yield",
         "test_annuity_yield",
         {{"PV", 7721.73}, {"R", 1000.0}, {"n", std::int64_t{10}}},
         "SOLVED",
         R"({"i":0.0500001314491,"a_n":7.72173})",
         ""},
    };
    // Each case runs without and with QO_DEBUG, to show that the setting changes what is written
    // to stderr and neither the status nor the outputs.
    for (const RunCase& c : cases)
        for (bool debug : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (debug ? " (QO_DEBUG)" : ""));
            DebugEnv env(debug);
            // The bodies that change after their first run count their runs here. Without the
            // reset, the second pass would start with the count left by the first and would not
            // behave like a fresh call.
            drift_runs = 0;
            act::NativeResult r;
            // r is declared outside the lambda so that the result outlives the capture of stderr.
            std::string err = stderr_of([&] { r = run(c.key, c.args); });
            EXPECT_EQ(shape(r), c.shape);
            if (!c.outputs.empty()) {
                EXPECT_EQ(outputs(r), c.outputs);
            }
            EXPECT_EQ(err, debug ? c.debug_stderr : "");
        }
}

TEST(Runner, ResidualOfAnAnswerThatAgrees) {
    act::NativeResult r = run("test_accumulated", args_P_i_t(1000, 0.05, 10));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->residual, 0.0);
    // EXPECT_EQ takes -0.0 for 0.0, so the sign needs a test of its own.
    EXPECT_FALSE(std::signbit(r->residual));
}

// Replaces the check by a chosen value, so the limit can be tested from both sides: 1e-9 is
// accepted and 2e-9 is not. A check that fails, or that gives something other than a number,
// counts as a NaN residual, and NaN never passes.
TEST(Runner, FixedCheckValues) {
    struct Case {
        const char* name;
        qo::Result<ScriptValue> check;
        std::string shape;
        std::string debug_stderr;
    };
    const Case cases[] = {
        {"exactly the limit", qo::make_float(1e-9), "SOLVED", ""},
        {"above the limit", qo::make_float(2e-9), "INTERNAL_ERROR", "check failed: residual 0.000000002\n"},
        {"a large difference", qo::make_float(1.0), "INTERNAL_ERROR", "check failed: residual 1\n"},
        {"an int", qo::make_int(0), "SOLVED", ""},
        {"NaN", qo::make_float(kNaN), "INTERNAL_ERROR", "check failed: residual NaN\n"},
        {"an error", std::unexpected(ScriptError{ErrorKind::Unsupported, "work limit"}), "INTERNAL_ERROR",
         "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
        {"not a number", qo::new_str("0"), "INTERNAL_ERROR",
         "check error: Type(\"a number is required\")\ncheck failed: residual NaN\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugEnv env(true);
        // The body's check reads this global, so it has to be set before the run.
        fixed_check_value = c.check;
        act::NativeResult r;
        std::string err = stderr_of([&] { r = run("test_fixed_check", args_P_i_t(1000, 0.05, 10)); });
        EXPECT_EQ(shape(r), c.shape);
        EXPECT_EQ(err, c.debug_stderr);
    }
    // Puts a passing check back, so that a later run of the same key does not fail on the last
    // case's value.
    fixed_check_value = qo::make_float(0.0);
}

// The steps one run of the accumulated-value body takes.
std::uint64_t steps_of_one_run() {
    // The counter runs on through the whole process, so the cost of one run is the difference of
    // two readings.
    std::uint64_t before = qo::read_step_counter();
    ScriptValue v[] = {qo::make_float(1000), qo::make_float(0.05), qo::make_float(10)};
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
    // returns a count. The inputs match those of the work limit tests, or the count would not fit
    // them.
    EXPECT_TRUE(act::run_body<accumulated>(v).has_value());
    return qo::read_step_counter() - before;
}

// The budget and its exceeded flag outlive a test. TearDown also runs after a failed ASSERT, so
// the largest possible budget is restored in any case and later tests do not stop at an old limit.
class WorkLimit : public testing::Test {
  protected:
    void TearDown() override {
        qo::set_step_budget(~std::uint64_t{0});
        qo::clear_budget_exceeded();
    }
};

TEST_F(WorkLimit, DuringTheReRunMakesTheResidualNaN) {
    std::uint64_t steps = steps_of_one_run();
    DebugEnv env(true);
    // The budget is a reading of the counter, not a number of steps from now, so the current
    // reading is added. It pays for the first run exactly, and the re-run is stopped.
    qo::set_step_budget(qo::read_step_counter() + steps);
    act::NativeResult r;
    std::string err = stderr_of([&] { r = run("test_accumulated", args_P_i_t(1000, 0.05, 10)); });
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(std::isnan(r->residual));
    // The outputs of the first run are kept although the check could not finish; only the residual
    // tells that they were not confirmed.
    EXPECT_EQ(outputs(r), R"({"AV":1628.89462678,"PV":613.913253541,"factor":1.62889462678})");
    EXPECT_EQ(err, "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n");
}

TEST_F(WorkLimit, DuringTheFirstRunIsNoAnswer) {
    std::uint64_t steps = steps_of_one_run();
    DebugEnv env(true);
    // One step short of a full run. The test above shows that the full number is enough, so
    // together they fix the limit to the step.
    qo::set_step_budget(qo::read_step_counter() + steps - 1);
    act::NativeResult r;
    std::string err = stderr_of([&] { r = run("test_accumulated", args_P_i_t(1000, 0.05, 10)); });
    EXPECT_EQ(shape(r), "INTERNAL_ERROR");
    EXPECT_EQ(err, "internal error: Unsupported(\"work limit\")\n");
}

TEST(Runner, OutputDiff) {
    using namespace qo;
    auto L = [](std::initializer_list<ScriptValue> xs) { return new_list(Items(xs)); };
    auto T = [](std::initializer_list<ScriptValue> xs) { return make_tuple(Items(xs)); };
    auto F = make_float;
    auto I = make_int;
    mpz_class big;
    // 10^400 is exact as an integer but beyond the largest double, so turning it into a float must
    // give an Overflow error.
    mpz_ui_pow_ui(big.get_mpz_t(), 10, 400);
    mpq_class third(1, 3);
    struct Case {
        const char* name;
        ScriptValue a, b;
        double expected; // NaN: a NaN difference
        // When this is set, expected is ignored; most cases leave it out and expect a difference.
        std::optional<ErrorKind> error = std::nullopt;
    };
    // The difference is divided by the larger magnitude: -2 against -3 gives 1 / 3, and lists give
    // their largest element difference. Values that cannot be compared give infinity. False
    // against 1 gives infinity and not 1, so a bool is not measured as a number, though True
    // equals 1. Zero against NaN divides by zero: NaN does not compare greater than 0, so 0 stays
    // the larger magnitude.
    const Case cases[] = {
        {"equal floats", F(2.5), F(2.5), 0.0},
        {"tiny magnitudes", F(0.0), F(1e-16), 0.0},
        {"relative to the larger", F(1.0), F(1.0 + 4e-9), 4.000000092916878e-09},
        {"negative numbers", F(-2.0), F(-3.0), 1.0 / 3.0},
        {"int and float", I(3), F(3.0), 0.0},
        {"fraction and float", new_fraction(third), F(1.0 / 3.0), 0.0},
        {"list and longer list", L({F(1), F(2)}), L({F(1), F(2), F(3)}), kInf},
        {"two empty lists", L({}), L({}), 0.0},
        {"tuple and list", T({F(1), F(2)}), L({F(1), F(2)}), 0.0},
        {"list and a number", L({F(1)}), F(1), kInf},
        {"largest element difference", L({F(2), F(1)}), L({F(2), F(1.5)}), 1.0 / 3.0},
        {"nested", L({T({F(1)})}), T({L({F(1)})}), 0.0},
        {"NaN element leaves the maximum", L({F(1), F(kNaN)}), L({F(1), F(kNaN)}), 0.0},
        {"equal strs", new_str("abc"), new_str("abc"), 0.0},
        {"different strs", new_str("abc"), new_str("abd"), kInf},
        {"str and float", new_str("1.5"), F(1.5), kInf},
        {"True and 1", make_bool(true), I(1), 0.0},
        {"True and 1.0", make_bool(true), F(1.0), 0.0},
        {"False and 1", make_bool(false), I(1), kInf},
        {"two Nones", make_none(), make_none(), kInf},
        {"two equal dicts", new_dict({}), new_dict({}), kInf},
        {"two complex numbers", make_complex(1, 2), make_complex(1, 2), kInf},
        {"NaN and NaN", F(kNaN), F(kNaN), kNaN},
        {"number and NaN", F(1.0), F(kNaN), kNaN},
        {"infinities", F(kInf), F(kInf), kNaN},
        {"zero and NaN", F(0.0), F(kNaN), 0.0, ErrorKind::ZeroDivision},
        {"int beyond a float", bigint_to_value(big), F(1.0), 0.0, ErrorKind::Overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<ScriptValue> d = act::output_diff(c.a, c.b);
        if (c.error) {
            ASSERT_FALSE(d.has_value());
            EXPECT_EQ(d.error().kind, *c.error);
            continue;
        }
        ASSERT_TRUE(d.has_value()) << describe(d.error());
        // The result is a float even when both inputs are ints.
        ASSERT_TRUE(d->is(Kind::Float));
        // NaN is unequal to itself, so it needs its own branch; EXPECT_DOUBLE_EQ handles
        // infinities and allows a few units in the last place.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(d->as_float()));
        else
            EXPECT_DOUBLE_EQ(d->as_float(), c.expected);
    }
}

// The text has no exponent at any size and only as many digits as are needed to read the same
// double back, so 2e-9 is 0.000000002 and 1e21 is written out in full.
TEST(Runner, ResidualText) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {2e-9, "0.000000002"},
        {1e-9, "0.000000001"},
        {0.1, "0.1"},
        {123.5, "123.5"},
        {1e21, "1000000000000000000000"},
        {kNaN, "NaN"},
        {kInf, "inf"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(act::residual_text(x), text) << text;
}

TEST(Runner, ErrorDebugForm) {
    const std::pair<ScriptError, const char*> cases[] = {
        {{ErrorKind::Value, "plain"}, R"(Value("plain"))"},
        {{ErrorKind::ZeroDivision, ""}, "ZeroDivision"},
        {{ErrorKind::Overflow, ""}, "Overflow"},
        {{ErrorKind::Index, ""}, "Index"},
        {{ErrorKind::Type, "a number is required"}, R"(Type("a number is required"))"},
        {{ErrorKind::Key, "'x'"}, R"(Key("'x'"))"},
        {{ErrorKind::Unsupported, "work limit"}, R"(Unsupported("work limit"))"},
        {{ErrorKind::Other, ""}, R"(Other(""))"},
        {{ErrorKind::Value, "say \"hi\" \\ now"}, R"(Value("say \"hi\" \\ now"))"},
        {{ErrorKind::Value, std::string("t\tr\rn\nz\0.", 9)}, R"(Value("t\tr\rn\nz\0."))"},
        {{ErrorKind::Value, "bell\x07 del\x7f nbsp\xc2\xa0 zw\xe2\x80\x8b"},
         R"(Value("bell\u{7} del\u{7f} nbsp\u{a0} zw\u{200b}"))"},
        {{ErrorKind::Value, "é ∑ 😀"}, R"(Value("é ∑ 😀"))"},
        {{ErrorKind::Value, "bad \xff byte"}, R"(Value("bad \u{fffd} byte"))"},
        // An overlong "/" and a lone surrogate are malformed: one replacement per byte.
        {{ErrorKind::Value, "\xc0\xaf \xed\xa0\x80"}, R"(Value("\u{fffd}\u{fffd} \u{fffd}\u{fffd}\u{fffd}"))"},
    };
    for (const auto& [error, text] : cases) {
        // A fresh string for each case, since the routine writes into the one it is given.
        std::string out;
        act::script_error_debug(out, error);
        EXPECT_EQ(out, text);
    }
}

} // namespace
