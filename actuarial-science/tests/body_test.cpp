// The façade: literals keep their kind, every operator is one counted runtime operation, and the
// operands of a formula are evaluated left to right whatever order the compiler picks.
#include "bodies.hpp"

#include "act/body.hpp"
#include "qo/runtime/builtins.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using act::Val;

std::string repr(const Val& v) { return qo::value_repr(v.get()); }

template <class F> std::string outcome(F f) {
    try {
        return repr(Val(f()));
    } catch (const qo::ScriptError& e) {
        return qo::describe(e);
    }
}

// A chained comparison is refused at compile time; an expression kept in an `auto` variable is
// not an operand.
template <class T>
concept Chainable = requires(T a) {
    (a < a) < a;
};
template <class T>
concept LvalueExpression = requires(T a) {
    { a + a } -> act::LazyExpr;
    requires requires(decltype(a + a)& e) { e* a; };
};
static_assert(!Chainable<Val>);
static_assert(!LvalueExpression<Val>);

TEST(Facade, LiteralsKeepTheirKind) {
    Val i = 2, f = 0.5;
    const std::pair<std::string, std::string> cases[] = {
        {repr(Val(1.0)), "1.0"},
        {repr(Val(0)), "0"},
        {repr(Val(true)), "True"},
        {repr(Val("text")), "'text'"},
        {repr(Val()), "None"},
        {repr(Val(std::uint64_t{18446744073709551615u})), "18446744073709551615"},
        {repr(i + 1), "3"},
        {repr(1.0 + i), "3.0"},
        {repr(i * i), "4"},
        {repr(i / 2), "1.0"},
        {repr(7 / i), "3.5"},
        {repr(pow(i, 3)), "8"},
        {repr(pow(i, -1)), "0.5"},
        {repr(pow(f, 2)), "0.25"},
        {repr(-i), "-2"},
        {repr(abs(-f)), "0.5"},
        {repr(i < 3), "True"},
        {repr(3 <= i), "False"},
        {repr(i > f), "True"},
        {repr(i >= 2.0), "True"},
        {repr(i == 2.0), "True"},
        {repr(i != 2), "False"},
        {repr(Val(true) + 1), "2"},
        {repr(act::max(i, f, 3)), "3"},
        {repr(act::min(act::list_of(i, f))), "0.5"},
        {repr(act::len(act::list_of(1, 2, 3))), "3"},
        {repr(act::sum(act::tuple_of(1, 2.5))), "3.5"},
        {repr(act::exp(0)), "1.0"},
        {repr(act::log1p(0.0)), "0.0"},
        {repr(act::is_finite(i)), "True"},
        {repr(act::is_finite(true)), "False"},
        {repr(act::to_float("2.5")), "2.5"},
        {repr(act::list_of(1, 2)[1]), "2"},
        {repr(act::contains(act::tuple_of(1, 2), 2.0)), "True"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(Facade, EveryOperatorCountsOneStep) {
    Val a = 1.5, b = 2;
    const std::pair<std::function<Val()>, std::uint64_t> cases[] = {
        {[&] { return a + b; }, 1},
        {[&] { return a - b * a / b; }, 3},
        {[&] { return Val(a < b && b <= a); }, 2},
        {[&] { return Val(b < a && b <= a); }, 1}, // `&&` stops at the first false
        {[&] { return pow(1.0 + a, b); }, 1},      // a power counts none
        {[&] { return Val(a == b); }, 0},
        {[&] { return -abs(a); }, 0},
        {[&] { return act::max(a, b, 0.5); }, 2},
    };
    for (const auto& [f, steps] : cases) {
        std::uint64_t before = qo::read_step_counter();
        f();
        EXPECT_EQ(qo::read_step_counter() - before, steps);
    }
}

// A formula counts on a copy of the thread's counter: what it counts, what a helper inside it
// counts, and where the work limit stops it are as the runtime's own counting gives.
TEST(Facade, AFormulaCountsItsStepsAsTheRuntimeDoes) {
    Val a = 1.5, b = 2, big = INT64_MAX, xs = act::list_of(0.5, 4);
    auto square = [](Val x) { return Val(x * x); };
    const std::tuple<std::function<Val()>, std::string, std::uint64_t> cases[] = {
        {[&] { return b + b * b - b; }, "4", 3},
        {[&] { return big + b; }, "9223372036854775809", 1},
        {[&] { return big * big - big; }, "85070591730234615838173535747377725442", 2},
        {[&] { return -big - b; }, "-9223372036854775809", 1},
        {[&] { return xs[b - 1] * a + xs[0]; }, "6.5", 3},
        {[&] { return a + act::call(square, a) * a; }, "4.875", 3},
        {[&] { return b / (b - b) + a; }, "ZeroDivisionError", 2},
    };
    for (const auto& [f, expected, steps] : cases) {
        const std::uint64_t before = qo::read_step_counter();
        EXPECT_EQ(outcome(f), expected);
        EXPECT_EQ(qo::read_step_counter() - before, steps) << expected;
    }

    // The step that passes the budget is counted and ends the formula with the work limit, also
    // when a helper counted part of the way there.
    const std::pair<std::function<Val()>, std::uint64_t> limited[] = {
        {[&] { return a + a + a + a; }, 3},
        {[&] { return a + act::call(square, a) + a; }, 3},
        {[&] { return act::call(square, a + a + a); }, 3},
    };
    const std::uint64_t budget = qo::read_step_budget();
    for (const auto& [f, steps] : limited) {
        const std::uint64_t before = qo::read_step_counter();
        qo::set_step_budget(before + 2);
        EXPECT_EQ(outcome(f), "Unsupported: work limit");
        EXPECT_EQ(qo::read_step_counter() - before, steps);
        EXPECT_TRUE(qo::take_budget_exceeded());
        qo::set_step_budget(budget);
    }
}

TEST(Facade, OperandsAreEvaluatedLeftToRight) {
    Val zero = 0, one = 1.0, negative = -1.0;
    // Whichever operand fails first decides the error.
    EXPECT_EQ(outcome([&] { return one / zero + act::log(negative); }), "ZeroDivisionError");
    EXPECT_EQ(outcome([&] { return act::log(negative) + one / zero; }), "ValueError: math domain error");
    EXPECT_EQ(outcome([&] { return pow(one / zero, act::log(negative)); }), "ZeroDivisionError");
    EXPECT_EQ(outcome([&] { return act::max(act::log(negative), one / zero); }), "ValueError: math domain error");
    EXPECT_EQ(outcome([&] { return act::list_of(one / zero, act::log(negative)); }), "ZeroDivisionError");

    // The order is visible in the effects of a body's own helper.
    std::vector<int> order;
    auto note = [&](int k) {
        return act::call(
            [&order, k](Val x) {
                order.push_back(k);
                return x;
            },
            k);
    };
    Val r = (note(1) + note(2)) * (note(3) - note(4) / note(5));
    EXPECT_EQ(repr(r), "6.6000000000000005");
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    order.clear();
    act::require(note(1) < note(2), note(3));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Facade, ContainersAndIteration) {
    Val xs = act::list_of(1, 2);
    Val alias = xs;
    xs += act::tuple_of(3);
    EXPECT_EQ(repr(alias), "[1, 2, 3]"); // extended in place
    Val total = 0;
    for (Val x : act::each(xs)) total += x;
    EXPECT_EQ(repr(total), "6");
    // A list grown while it is walked is read live, as a for-loop does.
    int seen = 0;
    for (Val x : act::each(xs)) {
        if (++seen == 1) eval(xs.method("append", 4));
    }
    EXPECT_EQ(seen, 4);
    Val d(qo::new_dict({{qo::new_str("k"), qo::make_int(7)}}));
    EXPECT_EQ(repr(d["k"]), "7");
    EXPECT_EQ(outcome([&] { return d["missing"]; }), "KeyError: 'missing'");
    EXPECT_EQ(outcome([] {
                  act::each(Val(1.0));
                  return Val();
              }),
              "TypeError: object is not iterable");
}

TEST(Facade, SetAndSorted) {
    // Repeats dropped by value (2 and 2.0 are one), first occurrences kept; then a new list in
    // ascending order, stable, counting no step.
    Val xs = act::list_of(3.0, 2, 1.5, 2.0, 3.0);
    Val distinct = act::set_of(xs);
    EXPECT_EQ(qo::builtin_len(distinct.get())->as_int(), 3);
    const std::uint64_t before = qo::read_step_counter();
    EXPECT_EQ(repr(act::sorted(distinct)), "[1.5, 2, 3.0]");
    EXPECT_EQ(qo::read_step_counter(), before);
    EXPECT_EQ(repr(xs), "[3.0, 2, 1.5, 2.0, 3.0]"); // unchanged
    EXPECT_EQ(outcome([] { return act::sorted(act::list_of(1, "a")); }), "TypeError: '<' not supported");
    EXPECT_EQ(outcome([] { return act::sorted(Val(1.0)); }), "TypeError: object is not iterable");
}

TEST(Facade, BodiesThroughTheAdapter) {
    using testbodies::accumulated;
    qo::ScriptValue args[] = {qo::make_float(1000), qo::make_float(0.05), qo::make_int(10)};
    qo::Result<qo::ScriptValue> r = act::run_body<accumulated>(args);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(qo::value_repr(*r), "{'AV': 1628.89462678, 'PV': 613.913253541, 'factor': 1.62889462678}");

    qo::ScriptValue refused[] = {qo::make_float(1000), qo::make_float(1.5), qo::make_int(10)};
    r = act::run_body<accumulated>(refused);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), (qo::ScriptError{qo::ErrorKind::Value, std::string(act::kInterestRateMessage)}));

    // `0 <= t && t <= 200` never compares a str: is_finite stops it first.
    qo::ScriptValue text_time[] = {qo::make_float(1000), qo::make_float(0.05), qo::new_str("10")};
    r = act::run_body<accumulated>(text_time);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "the time t must lie between 0 and 200 years");

    constexpr act::Procedure p = act::procedure<accumulated>("test_accumulated", {"P", "i", "t"});
    EXPECT_EQ(p.inputs().size(), 3u);
    EXPECT_EQ(p.inputs()[2], "t");
    EXPECT_EQ(p.check, nullptr);
}

} // namespace
