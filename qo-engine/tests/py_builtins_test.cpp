/*
 * Runs the Python-style builtins and container operations on script values and compares each
 * outcome with the text of the expected value or error. The table tests wrap every call in a
 * lambda; run_cases makes the calls one after another, and show turns a result or an error into
 * one string, so both kinds stand in the same table. Sharing between variables, changes in place
 * and the count of steps depend on state that lasts from one call to the next, so separate tests
 * keep their values in variables.
 */
#include "pyval.hpp"
#include "qo/runtime/builtins.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace pyval;

struct Case {
    // Only labels a failure; the call itself is written out in run, so the two have to be kept in
    // step by hand.
    const char* what;
    // std::function lets lambdas that capture, such as the nan case, stand in one table with those
    // that don't.
    std::function<qo::Result<ScriptValue>()> run;
    const char* result; // repr of the result, or the error
};

// The call is made inside the loop, under its trace, and checked with EXPECT, so a mismatch is
// reported with its label and the remaining cases still run.
void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(c.run()), c.result);
    }
}

// A text of n sevens. With no leading zero, its length is also the number of digits of the value,
// which the tests around the 4300-digit limit rely on.
std::string digits(std::size_t n) { return std::string(n, '7'); }

// Results from CPython unless marked.
TEST(Builtins, LenMinMaxSumZipSet) {
    const double nan = std::nan("");
    run_cases({
        {"len('héllo')", [] { return qo::builtin_len(S("héllo")); }, "5"},
        {"len(dict)",
         [] {
             // The length of a dictionary is its number of pairs: one key and one value count as
             // 1.
             return qo::builtin_len(D({{I(1), I(2)}}));
         },
         "1"},
        {"len(1.5)", [] { return qo::builtin_len(F(1.5)); }, "TypeError: object has no len()"},
        {"max(1, 2.5, 2)",
         [] {
             // Several arguments are compared with each other, while a single one is taken as a
             // sequence to go through. That is why max(5) fails as not iterable and min('bca')
             // picks a character.
             return qo::builtin_min_max(std::vector{I(1), F(2.5), I(2)}, true);
         },
         "2.5"},
        {"max(2, 2.0)",
         [] {
             // On a tie the first argument wins. The repr shows it: 2 rather than 2.0, and the
             // same for min.
             return qo::builtin_min_max(std::vector{I(2), F(2.0)}, true);
         },
         "2"},
        {"min(2, 2.0)",
         [] {
             return qo::builtin_min_max(std::vector{I(2), F(2.0)}, false);
         },
         "2"},
        {"max([])", [] { return qo::builtin_min_max(std::vector{L()}, true); },
         "ValueError: min() arg is an empty sequence"},
        {"min('b', 'a')",
         [] {
             return qo::builtin_min_max(std::vector{S("b"), S("a")}, false);
         },
         "'a'"},
        {"min('bca')", [] { return qo::builtin_min_max(std::vector{S("bca")}, false); }, "'a'"},
        {"max(5)", [] { return qo::builtin_min_max(std::vector{I(5)}, true); }, "TypeError: object is not iterable"},
        {"max(1, 'a')",
         [] {
             return qo::builtin_min_max(std::vector{I(1), S("a")}, true);
         },
         "TypeError: '<' not supported"},
        {"sum([1, 2, 3])",
         [] {
             return qo::builtin_sum(L({I(1), I(2), I(3)}));
         },
         "6"},
        {"sum([1, 2.5])",
         [] {
             return qo::builtin_sum(L({I(1), F(2.5)}));
         },
         "3.5"},
        {"sum([1e308, 1e308, -1e308])",
         [] {
             // The first two items already overflow to inf, and adding -1e308 leaves it there. The
             // correction term of a compensated sum would meet inf - inf = nan on the way, so it
             // must not be added to a sum that is not finite.
             return qo::builtin_sum(L({F(1e308), F(1e308), F(-1e308)}));
         },
         "inf"},
        {"sum([nan, 1])",
         [=] {
             return qo::builtin_sum(L({F(nan), I(1)}));
         },
         "nan"},
        {"sum([F(1,2), F(1,3)])",
         [] {
             // Fractions are added exactly: 3/6 + 2/6 = 5/6.
             return qo::builtin_sum(L({Frac(1, 2), Frac(1, 3)}));
         },
         "Fraction(5, 6)"},
        {"sum([[1], [2]], [])",
         [] {
             // The sum begins at start, so this is [] + [1] + [2]. Start is passed by address and
             // has to live until the call returns.
             ScriptValue start = L();
             return qo::builtin_sum(L({L({I(1)}), L({I(2)})}), &start);
         },
         "[1, 2]"},
        {"sum([1, 'a'])",
         [] {
             return qo::builtin_sum(L({I(1), S("a")}));
         },
         "TypeError: unsupported operand for +"},
        {"sum([2**63, 1])",
         [] {
             // 9223372036854775807 + 1 + 1 leaves the range of 64 bits, so the sum has to go on as
             // a big integer instead of wrapping. True counts as 1.
             return qo::builtin_sum(L({I(INT64_MAX), I(1), B(true)}));
         },
         "9223372036854775809"},
        {"sum([], 2.5)",
         [] {
             // With nothing to add, start comes back as it is.
             ScriptValue start = F(2.5);
             return qo::builtin_sum(L(), &start);
         },
         "2.5"},
        {"sum(5)", [] { return qo::builtin_sum(I(5)); }, "TypeError: object is not iterable"},
        {"zip([1, 2, 3], 'ab')",
         [] {
             // The shorter sequence sets the length, so the 3 is dropped; a text gives its
             // characters.
             return qo::builtin_zip(L({I(1), I(2), I(3)}), S("ab"));
         },
         "[(1, 'a'), (2, 'b')]"},
        {"zip(1, 2)", [] { return qo::builtin_zip(I(1), I(2)); }, "TypeError: object is not iterable"},
        {"set([1, 1.0, 2])",
         [] {
             // 1 and 1.0 are equal and so one element, and the one that came first is kept.
             return qo::builtin_set(L({I(1), F(1.0), I(2)}));
         },
         "{1, 2}"},
        {"set('')", [] { return qo::builtin_set(S("")); }, "set()"},
    });
}

// Neumaier's compensation: ten 0.1 sum to exactly 1.0 (CPython before 3.12 gives 0.9999999999999999).
TEST(Builtins, SumIsCompensated) {
    Items tenths(10, F(0.1));
    auto r = qo::builtin_sum(qo::new_list(tenths));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->as_float(), 1.0);
    // A plain sum gives 0 here: 1e100 + 1 rounds back to 1e100, and the 1 is lost. The
    // compensation keeps it aside and adds it at the end.
    auto big = qo::builtin_sum(L({F(1e100), F(1.0), F(-1e100)}));
    EXPECT_EQ(big->as_float(), 1.0);
}

TEST(Builtins, FloatAndInt) {
    // A text may have white space around it, including U+00A0 and U+3000, and an underscore only
    // between two digits: "-1_000.5e-1" is -1000.5 / 10 = -100.05. A text too large for a double
    // reads as inf and not as an error. Conversion to int cuts towards zero, so -2.7 gives -2 and
    // -7/2 gives -3. The limit counts digits alone: a minus sign, 4300 sevens and "_7" make 4301,
    // and neither the sign nor the underscore adds to that.
    run_cases({
        {"float(' 2.5 ')", [] { return qo::builtin_float(S(" 2.5 ")); }, "2.5"},
        {"float('1_000.5')", [] { return qo::builtin_float(S("1_000.5")); }, "1000.5"},
        {"float('-Infinity')", [] { return qo::builtin_float(S("-Infinity")); }, "-inf"},
        {"float('abc')", [] { return qo::builtin_float(S("abc")); },
         "ValueError: could not convert string to float: 'abc'"},
        {"float('1__0')", [] { return qo::builtin_float(S("1__0")); },
         "ValueError: could not convert string to float: '1__0'"},
        {"float(True)", [] { return qo::builtin_float(B(true)); }, "1.0"},
        {"float(  -1_000.5e-1 )", [] { return qo::builtin_float(S("  -1_000.5e-1 ")); }, "-100.05"},
        {"float(INF)", [] { return qo::builtin_float(S("INF")); }, "inf"},
        {"float(-nan)", [] { return qo::builtin_float(S("-nan")); }, "nan"},
        {"float(1e5)", [] { return qo::builtin_float(S("1e5")); }, "100000.0"},
        {"float(5.)", [] { return qo::builtin_float(S("5.")); }, "5.0"},
        {"float(.5)", [] { return qo::builtin_float(S(".5")); }, "0.5"},
        {"float(1e400)", [] { return qo::builtin_float(S("1e400")); }, "inf"},
        {"float(\u00a01.5\u3000)", [] { return qo::builtin_float(S("\u00a01.5\u3000")); }, "1.5"},
        {"float(.)", [] { return qo::builtin_float(S(".")); }, "ValueError: could not convert string to float: '.'"},
        {"float(+)", [] { return qo::builtin_float(S("+")); }, "ValueError: could not convert string to float: '+'"},
        {"float(--1)", [] { return qo::builtin_float(S("--1")); },
         "ValueError: could not convert string to float: '--1'"},
        {"float(1,5)", [] { return qo::builtin_float(S("1,5")); },
         "ValueError: could not convert string to float: '1,5'"},
        {"float(0x10)", [] { return qo::builtin_float(S("0x10")); },
         "ValueError: could not convert string to float: '0x10'"},
        {"float(1_)", [] { return qo::builtin_float(S("1_")); }, "ValueError: could not convert string to float: '1_'"},
        {"float(e5)", [] { return qo::builtin_float(S("e5")); }, "ValueError: could not convert string to float: 'e5'"},
        {"float(1e)", [] { return qo::builtin_float(S("1e")); }, "ValueError: could not convert string to float: '1e'"},
        {"float(F(1, 3))", [] { return qo::builtin_float(Frac(1, 3)); }, "0.3333333333333333"},
        {"float(None)", [] { return qo::builtin_float(None()); }, "TypeError: a number is required"},
        {"int(-2.7)", [] { return qo::builtin_int(F(-2.7)); }, "-2"},
        {"int(1e20)", [] { return qo::builtin_int(F(1e20)); }, "100000000000000000000"},
        {"int(nan)", [] { return qo::builtin_int(F(std::nan(""))); },
         "ValueError: cannot convert float NaN to integer"},
        {"int(inf)", [] { return qo::builtin_int(F(std::numeric_limits<double>::infinity())); }, "OverflowError"},
        {"int(' -1_000 ')", [] { return qo::builtin_int(S(" -1_000 ")); }, "-1000"},
        {"int('+0012')", [] { return qo::builtin_int(S("+0012")); }, "12"},
        {"int(' 7\\u3000')", [] { return qo::builtin_int(S(" 7\u3000")); }, "7"},
        {"int('1__0')", [] { return qo::builtin_int(S("1__0")); },
         "ValueError: invalid literal for int() with base 10: '1__0'"},
        {"int('_1')", [] { return qo::builtin_int(S("_1")); },
         "ValueError: invalid literal for int() with base 10: '_1'"},
        {"int('1_')", [] { return qo::builtin_int(S("1_")); },
         "ValueError: invalid literal for int() with base 10: '1_'"},
        {"int('')", [] { return qo::builtin_int(S("")); }, "ValueError: invalid literal for int() with base 10: ''"},
        {"int(' 0x10 ')", [] { return qo::builtin_int(S(" 0x10 ")); },
         "ValueError: invalid literal for int() with base 10: ' 0x10 '"},
        // ASCII digits only (CPython reads other scripts' digits too).
        {"int('١٢')", [] { return qo::builtin_int(S("١٢")); },
         "ValueError: invalid literal for int() with base 10: '١٢'"},
        {"int('7' * 4301)", [] { return qo::builtin_int(S(digits(4301))); },
         "ValueError: Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; use "
         "sys.set_int_max_str_digits() to increase the limit"},
        {"int('-' + '7' * 4300 + '_7')", [] { return qo::builtin_int(S("-" + digits(4300) + "_7")); },
         "ValueError: Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; use "
         "sys.set_int_max_str_digits() to increase the limit"},
        {"int(F(-7, 2))", [] { return qo::builtin_int(Frac(-7, 2)); }, "-3"},
        {"int(True)", [] { return qo::builtin_int(B(true)); }, "1"},
        {"int(1+2j)", [] { return qo::builtin_int(C(1, 2)); }, "TypeError: unsupported operand for int"},
        {"int(None)", [] { return qo::builtin_int(None()); }, "TypeError: unsupported operand for int"},
    });
    // The long text is read exactly.
    auto r = qo::builtin_int(S(digits(4300)));
    ASSERT_TRUE(r.has_value());
    // 4300 digits is the longest text accepted; one more is refused in the table above.
    EXPECT_EQ(r->kind(), qo::Kind::BigInt);
    // Compared digit by digit as text, since a detour through double would keep only about 17 of
    // them.
    EXPECT_EQ(r->as_bigint().get_str(), digits(4300));
}

// The range of a 64-bit integer decides the kind: -9.1e18 lies inside it, while 9.3e18 is above
// the maximum of about 9.22e18.
TEST(Builtins, FloatToIntWidths) {
    EXPECT_EQ(qo::float_to_int(-9.1e18).kind(), qo::Kind::Int);
    EXPECT_EQ(qo::value_repr(qo::float_to_int(9.3e18)), "9300000000000000000");
    EXPECT_EQ(qo::float_to_int(9.3e18).kind(), qo::Kind::BigInt);
    // Exactly -2^63, the lowest 64-bit integer, which a double holds without rounding. A range
    // check that left out this end would make it a big integer.
    EXPECT_EQ(qo::float_to_int(-9223372036854775808.0).kind(), qo::Kind::Int);
}

TEST(Containers, ItemsSlicesAndMembership) {
    // Positions in a text count characters, not UTF-8 bytes: "é" takes two bytes but one position,
    // so 'héllo'[1:3] is 'él'. Slice ends are moved into range, so 'abc'[-10:-1] runs from 0 to 2,
    // and a start after the end gives an empty text. An index that doesn't fit in 64 bits has an
    // error of its own rather than IndexError.
    run_cases({
        {"[1, 2, 3][-1]",
         [] {
             // A negative index counts from the end: -1 + 3 = 2, the last item.
             return qo::value_getitem(L({I(1), I(2), I(3)}), I(-1));
         },
         "3"},
        {"[1, 2, 3][3]",
         [] {
             return qo::value_getitem(L({I(1), I(2), I(3)}), I(3));
         },
         "IndexError"},
        {"[1, 2, 3][-4]",
         [] {
             // -4 + 3 is still below zero. Unlike the ends of a slice, an index is not moved into
             // range.
             return qo::value_getitem(L({I(1), I(2), I(3)}), I(-4));
         },
         "IndexError"},
        {"[1, 2, 3][True]",
         [] {
             return qo::value_getitem(L({I(1), I(2), I(3)}), B(true));
         },
         "2"},
        {"[1, 2, 3][1.0]",
         [] {
             // A list refuses a float even when it is whole, whereas True above is taken as 1. A
             // dictionary looks its keys up by equality, so 1.0 finds the key 1 further down.
             return qo::value_getitem(L({I(1), I(2), I(3)}), F(1.0));
         },
         "TypeError: an integer is required"},
        {"[1][2**70]", [] { return qo::value_getitem(L({I(1)}), Pow10(30)); },
         "Unsupported: an integer beyond 64 bits"},
        {"'héllo'[1]", [] { return qo::value_getitem(S("héllo"), I(1)); }, "'é'"},
        {"'héllo'[-1]", [] { return qo::value_getitem(S("héllo"), I(-1)); }, "'o'"},
        {"(1, 2)[0]",
         [] {
             return qo::value_getitem(T({I(1), I(2)}), I(0));
         },
         "1"},
        {"d['k']",
         [] {
             return qo::value_getitem(D({{S("a"), I(1)}}), S("k"));
         },
         "KeyError: 'k'"},
        {"d[1.0]",
         [] {
             return qo::value_getitem(D({{I(1), S("a")}}), F(1.0));
         },
         "'a'"},
        {"5[0]", [] { return qo::value_getitem(I(5), I(0)); }, "TypeError: object is not subscriptable"},
        {"'abcdef'[-2:]", [] { return qo::value_slice(S("abcdef"), -2, std::nullopt); }, "'ef'"},
        {"'héllo'[1:3]", [] { return qo::value_slice(S("héllo"), 1, 3); }, "'él'"},
        {"'abc'[-10:-1]", [] { return qo::value_slice(S("abc"), -10, -1); }, "'ab'"},
        {"'abc'[2:1]", [] { return qo::value_slice(S("abc"), 2, 1); }, "''"},
        {"[1, 2, 3][5:]",
         [] {
             // A start beyond the end gives an empty list, not an IndexError.
             return qo::value_slice(L({I(1), I(2), I(3)}), 5, std::nullopt);
         },
         "[]"},
        {"(1, 2, 3)[1:2]",
         [] {
             // The slice of a tuple is again a tuple, hence the comma in the repr of a single
             // item.
             return qo::value_slice(T({I(1), I(2), I(3)}), 1, 2);
         },
         "(2,)"},
        {"dict[0:]",
         [] {
             // A dictionary is sliced as the list of its keys, in the order they were put in.
             return qo::value_slice(D({{S("a"), I(1)}, {S("b"), I(2)}}), 0, std::nullopt);
         },
         "['a', 'b']"},
        {"5[0:]", [] { return qo::value_slice(I(5), 0, std::nullopt); }, "TypeError: object is not iterable"},
        {"'' in 'abc'", [] { return qo::value_contains(S("abc"), S("")); }, "True"},
        {"'é' in 'hé'", [] { return qo::value_contains(S("hé"), S("é")); }, "True"},
        {"1 in 'abc'", [] { return qo::value_contains(S("abc"), I(1)); }, "TypeError: a str is required"},
        {"1 in {1.0: 0}",
         [] {
             return qo::value_contains(D({{F(1.0), I(0)}}), I(1));
         },
         "True"},
        {"0 in {1.0: 0}",
         [] {
             // Membership looks at the keys: 0 is only a value here, so it is not found.
             return qo::value_contains(D({{F(1.0), I(0)}}), I(0));
         },
         "False"},
        {"2 in (1, 2.0)",
         [] {
             return qo::value_contains(T({I(1), F(2.0)}), I(2));
         },
         "True"},
        {"1 in 5", [] { return qo::value_contains(I(5), I(1)); }, "TypeError: object is not iterable"},
        {"5(1)", [] { return qo::value_call(I(5), I(1)); }, "TypeError: object is not callable"},
        {"f(1)",
         [] {
             ScriptValue f = qo::new_function([](std::span<const ScriptValue> args) -> qo::Result<ScriptValue> {
                 // Ten times the number of arguments plus the first one: 11 shows that exactly one
                 // argument arrived and that it was 1.
                 return qo::make_int(static_cast<std::int64_t>(args.size()) * 10 + args[0].as_int());
             });
             return qo::value_call(f, I(1));
         },
         "11"},
    });
}

TEST(Containers, ItemAssignment) {
    ScriptValue d = D({{I(1), S("a")}});
    // 1.0 equals the key 1 already there, so the value is replaced and the key keeps its first
    // form: the repr shows 1, not 1.0.
    ASSERT_TRUE(qo::value_setitem(d, F(1.0), S("x")).has_value());
    ASSERT_TRUE(qo::value_setitem(d, S("k"), I(2)).has_value());
    EXPECT_EQ(qo::value_repr(d), "{1: 'x', 'k': 2}");

    ScriptValue l = L({I(1), I(2)});
    // -1 + 2 = 1, so the second item is replaced.
    ASSERT_TRUE(qo::value_setitem(l, I(-1), S("z")).has_value());
    EXPECT_EQ(qo::value_repr(l), "[1, 'z']");

    // Container, key and expected error. Assigning at the index equal to the length does not
    // append: a list of one item refuses index 1.
    const std::tuple<ScriptValue, ScriptValue, const char*> errors[] = {
        {T({I(1)}), I(0), "TypeError: object does not support item assignment"},
        {S("ab"), I(0), "TypeError: object does not support item assignment"},
        {L({I(1)}), I(1), "IndexError"},
        {L({I(1)}), F(0.0), "TypeError: an integer is required"},
    };
    for (const auto& [container, key, message] : errors) {
        SCOPED_TRACE(message);
        auto r = qo::value_setitem(container, key, I(9));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(qo::describe(r.error()), message);
    }
}

TEST(Containers, InPlaceAdd) {
    ScriptValue a = L({I(1)});
    // Copying the value copies a reference, so a and b are the same list, and what is added
    // through a must show in b.
    ScriptValue b = a;
    ASSERT_TRUE(qo::value_iadd(a, L({I(2)})).has_value());
    EXPECT_EQ(qo::value_repr(b), "[1, 2]");
    // The list is both source and target. Its items have to be taken as they were before it grows,
    // or the loop would chase its own end; [1, 2] is doubled exactly once.
    ScriptValue same = qo::value_iadd(a, a).value();
    // The same payload shows that the result is the list itself and not a copy.
    EXPECT_EQ(same.payload(), a.payload());
    EXPECT_EQ(qo::value_repr(a), "[1, 2, 1, 2]");
    ASSERT_TRUE(qo::value_iadd(a, T({I(3)})).has_value());
    EXPECT_EQ(qo::value_repr(b), "[1, 2, 1, 2, 3]");
    // A list takes in a list or a tuple but refuses a set, whereas CPython extends a list by any
    // iterable.
    EXPECT_EQ(show(qo::value_iadd(a, Set({I(4)}))), "TypeError: unsupported operand for +");

    ScriptValue t = T({I(1)});
    // A tuple can't change, so the result is a new one and t keeps its single item.
    ScriptValue t2 = qo::value_iadd(t, T({I(2)})).value();
    EXPECT_EQ(qo::value_repr(t), "(1,)");
    EXPECT_EQ(qo::value_repr(t2), "(1, 2)");
}

// The counter runs on from whatever was counted before, so only the difference between two
// readings means anything, and it is read afresh before each part.
TEST(Containers, MinMaxCountWorkSteps) {
    std::uint64_t before = qo::read_step_counter();
    ASSERT_TRUE(qo::builtin_min_max(std::vector{I(3), I(1), I(2)}, false).has_value());
    // The first of three items needs no comparison, which leaves two.
    EXPECT_EQ(qo::read_step_counter() - before, 2u);
    before = qo::read_step_counter();
    ASSERT_TRUE(qo::builtin_sum(L({I(1), I(2), F(0.5), F(0.25)})).has_value());
    EXPECT_EQ(qo::read_step_counter() - before, 2u); // two exact additions, then the float phase
}

} // namespace
