/*
 * Runs the act input checks and the act cleaning functions over tables of script values and
 * compares what comes back with an expected string. For the checks, that string is either "pass"
 * or the described error, so a single comparison pins the error kind and its exact wording
 * together. The tables mix ints, floats, bools, strings, None, NaN and containers, because the
 * checks depend on a value's type as well as its size. The cleaning tests compare the printed form
 * of the result instead, and also confirm that the input was not modified.
 */
#include "act/body.hpp"

#include "qo/runtime/builtins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using act::Val;
using qo::ScriptValue;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2 to the power 100, or 1267650600228229401496703205376: too wide for a 64-bit integer, yet well
// within the range of a double.
Val big_int() {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), 2, 100);
    return Val(qo::bigint_to_value(x));
}
// mpq_class does not reduce the pair it is given, so pass n and d in lowest terms with d positive,
// as in 1/20 or 0/1.
Val fraction(long n, long d) { return Val(qo::new_fraction(mpq_class(n, d))); }
Val list(std::initializer_list<Val> xs) {
    qo::Items items;
    for (const Val& x : xs) items.push_back(x.get());
    return Val(qo::new_list(std::move(items)));
}

// "pass", or the error as "Kind: message".
std::string outcome(const std::function<void()>& check) {
    // Only script errors become text; another exception type leaves this function and fails the
    // test that called it.
    try {
        check();
        return "pass";
    } catch (const qo::ScriptError& e) {
        return qo::describe(e);
    }
}

std::string value_error(std::string_view message) { return "ValueError: " + std::string(message); }

TEST(Validators, InterestRate) {
    const std::string refused = value_error(act::kInterestRateMessage);
    const std::pair<Val, std::string> cases[] = {
        {0.05, "pass"},   {0.999, "pass"},
        {0, refused},     {0.0, refused},
        {1, refused},     {1.0, refused},
        {5, refused},     {-0.05, refused},
        {true, refused},  {"0.05", refused},
        {Val(), refused}, {kNaN, refused},
        {kInf, refused},  {fraction(1, 20), refused},
    };
    for (const auto& [i, expected] : cases) {
        SCOPED_TRACE(qo::value_repr(i.get()));
        EXPECT_EQ(outcome([&] { act::check_interest_rate(i); }), expected);
    }
}

// The last argument is an inclusive minimum: 1 passes against 1. The type counts too, so 3.0 and
// true are refused although they equal whole numbers, while 2 to the power 100 passes.
TEST(Validators, WholeNumber) {
    const std::string refused = value_error("the number of payments n must be a whole number of at least 1");
    const std::pair<Val, std::string> cases[] = {
        {1, "pass"},    {360, "pass"},   {big_int(), "pass"}, {0, refused},     {-3, refused},
        {3.0, refused}, {true, refused}, {"3", refused},      {Val(), refused},
    };
    for (const auto& [n, expected] : cases) {
        SCOPED_TRACE(qo::value_repr(n.get()));
        EXPECT_EQ(outcome([&] { act::check_whole_number("the number of payments n", n, 1); }), expected);
    }
    // The bound in the message comes from the argument: 2 checked against 3 reports "at least 3".
    EXPECT_EQ(outcome([] { act::check_whole_number("the count k", 2, 3); }),
              value_error("the count k must be a whole number of at least 3"));
}

TEST(Validators, PositiveAndNonnegative) {
    // Iterating a dict yields its keys, so the keys 1 and 2.5 are what gets checked; the values
    // "a" and None would be refused.
    Val dict(qo::new_dict({{qo::make_int(1), qo::new_str("a")}, {qo::make_float(2.5), qo::make_none()}}));
    Val dict_with_zero(qo::new_dict({{qo::make_int(0), qo::new_str("a")}}));
    const std::string not_positive = value_error("the amounts must be a positive number");
    const std::string negative = value_error("the amounts must be zero or positive");
    // One set of values with the outcome expected from each of the two checks.
    struct Case {
        Val values;
        std::string positive;
        std::string nonnegative;
    };
    // One bad element refuses the whole list, and an empty list passes both checks. Negative zero
    // counts as zero, but -1e-300 is already negative, so there is no tolerance. NaN and true fail
    // both checks, and a bare number is a TypeError because it cannot be iterated.
    const Case cases[] = {
        {list({1.5, 2, 0}), not_positive, "pass"},
        {list({}), "pass", "pass"},
        {list({1, kNaN}), not_positive, negative},
        {list({true}), not_positive, negative},
        {list({0, 0.0, -0.0}), not_positive, "pass"},
        {list({-1e-300}), not_positive, negative},
        {list({big_int(), 3.5}), "pass", "pass"},
        {dict, "pass", "pass"},
        {dict_with_zero, not_positive, "pass"},
        {Val(2.0), "TypeError: object is not iterable", "TypeError: object is not iterable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qo::value_repr(c.values.get()));
        EXPECT_EQ(outcome([&] { act::check_positive("the amounts", c.values); }), c.positive);
        EXPECT_EQ(outcome([&] { act::check_nonnegative("the amounts", c.values); }), c.nonnegative);
    }
    EXPECT_EQ(outcome([] {
                  act::check_positive("the loan amount L", {Val(1000.0), Val(0)});
              }),
              value_error("the loan amount L must be a positive number"));
}

TEST(Validators, Fraction) {
    const std::string outside = value_error("the probability q must be a fraction between 0 and 1");
    const std::string not_finite = value_error(act::kFiniteInputsMessage);
    struct Case {
        Val value;
        // True excludes the bound itself: 0 passes with lower_strict false and is outside with it
        // true.
        bool lower_strict, upper_strict;
        std::string expected;
    };
    // Two refusals are kept apart: a real number out of range gets the range message, while NaN, a
    // string or a bool gets the finite-inputs message, even with both bounds allowed.
    const Case cases[] = {
        {0, false, true, "pass"},        {0.999, false, true, "pass"},    {1, false, true, outside},
        {kNaN, false, true, not_finite}, {0, false, false, "pass"},       {1, false, false, "pass"},
        {0, true, true, outside},        {1, true, true, outside},        {0.5, true, true, "pass"},
        {-0.1, false, false, outside},   {"0.5", true, true, not_finite}, {true, false, false, not_finite},
    };
    for (const Case& c : cases) {
        // The flags print as words run together, for example "falsetrue".
        SCOPED_TRACE(testing::Message() << qo::value_repr(c.value.get()) << " " << c.lower_strict << c.upper_strict);
        EXPECT_EQ(outcome([&] { act::check_fraction("the probability q", c.value, c.lower_strict, c.upper_strict); }),
                  c.expected);
    }
}

TEST(Validators, RequireAndFiniteInputs) {
    // The condition is judged by truthiness, not by being a bool. Zero, None, and an empty list or
    // string stop; a list holding 0 passes because it is not empty, and NaN passes because it is
    // not zero.
    const std::pair<Val, std::string> conditions[] = {
        {0, "ValueError: stop"},
        {0.0, "ValueError: stop"},
        {list({}), "ValueError: stop"},
        {"", "ValueError: stop"},
        {Val(), "ValueError: stop"},
        {list({0}), "pass"},
        {-2, "pass"},
        {kNaN, "pass"},
        {"x", "pass"},
    };
    for (const auto& [c, expected] : conditions) {
        SCOPED_TRACE(qo::value_repr(c.get()));
        EXPECT_EQ(outcome([&] { act::require(c, "stop"); }), expected);
    }
    // A message that is not a str is written as str() writes it.
    EXPECT_EQ(outcome([] { act::require(false, 2.5); }), "ValueError: 2.5");

    const std::string refused = value_error(act::kFiniteInputsMessage);
    EXPECT_EQ(outcome([] { act::require_finite_inputs(); }), "pass");
    EXPECT_EQ(outcome([] { act::require_finite_inputs(1, 2.5, big_int()); }), "pass");
    EXPECT_EQ(outcome([] { act::require_finite_inputs(1, kInf); }), refused);
    EXPECT_EQ(outcome([] { act::require_finite_inputs({Val(1), Val(true)}); }), refused);
    EXPECT_EQ(outcome([] { act::require_finite_inputs(Val(), 1); }), refused);
    // An int too large for a float is an overflow, not a refusal.
    mpz_class huge;
    // 10 to the power 400 is beyond the largest double, about 1.8e308.
    mpz_ui_pow_ui(huge.get_mpz_t(), 10, 400);
    Val h(qo::bigint_to_value(huge));
    EXPECT_EQ(outcome([&] { act::require_finite_inputs(h); }), "OverflowError");
}

TEST(Cleaning, Values) {
    mpz_class two_100;
    mpz_ui_pow_ui(two_100.get_mpz_t(), 2, 100);
    // Floats are rounded to 12 significant digits, not 12 decimals: 123456789012345.67 becomes
    // 123456789012000.0, and 3.333333333333333e-08 keeps twelve 3s. Negative zero loses its sign.
    // Ints stay exact, a tuple comes back as a list, and a fraction or a zero complex becomes a
    // float, whereas a nonzero complex is a TypeError.
    const std::pair<Val, std::string> cases[] = {
        {0.30000000000000004, "0.3"},
        {2.0 / 3.0, "0.666666666667"},
        {1.0000000000001, "1.0"},
        {3.333333333333333e-08, "3.33333333333e-08"},
        {123456789012345.67, "123456789012000.0"},
        {-0.0, "0.0"},
        {kNaN, "nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {7, "7"},
        {big_int(), "1267650600228229401496703205376"},
        {true, "True"},
        {"abc", "'abc'"},
        {Val(), "None"},
        {Val(qo::make_tuple({qo::make_float(1.0000000000001), qo::make_int(2)})), "[1.0, 2]"},
        {list({list({0.1 + 0.2})}), "[[0.3]]"},
        {fraction(1, 3), "0.333333333333"},
        {fraction(0, 1), "0.0"},
        {Val(qo::make_complex(0, 0)), "0.0"},
        {Val(qo::new_dict({})), "TypeError: a number is required"},
        {Val(qo::new_set({})), "TypeError: a number is required"},
        {Val(qo::make_complex(1, 2)), "TypeError: a number is required"},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(qo::value_repr(v.get()));
        std::string got;
        // The outcome helper would discard the cleaned value, so the error is caught here and
        // either text lands in the same string.
        try {
            got = qo::value_repr(act::clean_value(v).get());
        } catch (const qo::ScriptError& e) {
            got = qo::describe(e);
        }
        EXPECT_EQ(got, expected);
    }
    // A cleaned number is always a float, and the list given is left as it was.
    EXPECT_EQ(act::clean_value(2.0 / 3.0).kind(), qo::Kind::Float);
    Val given = list({0.1 + 0.2});
    act::clean_value(given);
    EXPECT_EQ(qo::value_repr(given.get()), "[0.30000000000000004]");
}

TEST(Cleaning, Result) {
    Val given(qo::new_dict({{qo::new_str("b"), qo::make_float(2.0 / 3.0)}, {qo::new_str("a"), qo::make_float(-0.0)}}));
    // Unlike clean_value, this accepts a dict: it cleans the values, keeps the key order (b before
    // a) and returns a new dict.
    Val cleaned = act::clean_result(given);
    EXPECT_EQ(qo::value_repr(cleaned.get()), "{'b': 0.666666666667, 'a': 0.0}");
    EXPECT_EQ(qo::value_repr(given.get()), "{'b': 0.6666666666666666, 'a': -0.0}");
    EXPECT_EQ(qo::value_repr(act::clean_result({{"z", 1}, {"y", list({-0.0})}}).get()), "{'z': 1, 'y': [0.0]}");
    // A list has no items method, so it is refused even when empty.
    EXPECT_EQ(outcome([] { act::clean_result(list({})); }), "Unsupported: method .items");
}

} // namespace
