/*
 * Checks the runtime's value layer: construction and sharing, conversion to floats, JSON and text,
 * arithmetic across the number types, powers, comparison, sorting, the step budget and containers
 * that hold themselves. Short builder functions make operands, and tables run them through the
 * value_ functions and compare either the shown type and text or the described error. Two pieces
 * of per-thread state matter: the allocation counter fed by the replaced operator new, and the
 * step counter with its budget and flag. Tests read the counters before and after an action and
 * compare the difference, and the test that lowers the budget has to raise it again.
 */
#include "pyval.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/value.hpp"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <thread>

// Counts allocations on the calling thread, so that the fast paths can be shown to make none.
namespace {
// Kept per thread so that allocations made elsewhere in the process cannot disturb a
// before-and-after comparison.
thread_local std::size_t g_allocations = 0;
}
// The replacement pairs malloc with free; the compiler cannot see that once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++g_allocations;
    // malloc(0) may return null, while operator new must return a usable pointer, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form is replaced as well, because the compiler may call either one, and both must
// release with free what malloc handed out.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qo;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

ScriptValue I(std::int64_t i) { return make_int(i); }
ScriptValue B(bool b) { return make_bool(b); }
ScriptValue F(double d) { return make_float(d); }
ScriptValue C(double re, double im) { return make_complex(re, im); }
ScriptValue S(std::string_view s) { return new_str(s); }
// Goes through bigint_to_value, so digits that fit in 64 bits yield a plain Int and not a BigInt.
// A table row that needs a big operand must therefore use a value outside that range.
ScriptValue Big(const char* digits) { return bigint_to_value(mpz_class(digits)); }
// Computes 2^e exactly with GMP. Pow2(62) comes back as a 64-bit Int, and Pow2(63) is the first
// power held as a BigInt.
ScriptValue Pow2(unsigned long e) {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), 2, e);
    return bigint_to_value(x);
}
// The mpq_class is passed on unreduced; new_fraction brings it to lowest terms, as the Repr test
// shows with 6/3 becoming Fraction(2, 1).
ScriptValue Frac(long n, long d) { return new_fraction(mpq_class(n, d)); }
ScriptValue L(Items items) { return new_list(std::move(items)); }
ScriptValue T(Items items) { return make_tuple(std::move(items)); }
ScriptValue Set(Items items) { return new_set(std::move(items)); }
ScriptValue D(Pairs pairs) { return new_dict(std::move(pairs)); }

using pyval::BinaryCase;
using pyval::run;
using pyval::shown;
// For results whose success value is not of interest or is not a ScriptValue. Success yields "ok",
// so a call that should have failed shows up as a text mismatch.
template <class T> std::string shown_error(const Result<T>& r) { return r ? "ok" : describe(r.error()); }

// Values

TEST(ScriptValue, InlineKindsAreSmallAndSharedKindsAlias) {
    // Values are passed around and stored in vectors by the thousand, so growth of this type would
    // be felt throughout; the limit equals three 8-byte words.
    EXPECT_LE(sizeof(ScriptValue), 24u);
    ScriptValue a = L({I(1)});
    ScriptValue b = a;
    a.items().push_back(I(2));
    EXPECT_EQ(value_repr(b), "[1, 2]");
    // One reference each for a and b. Moving b into c hands its reference over without adding one,
    // so when c goes out of scope the count drops to 1.
    EXPECT_EQ(a.payload()->refs, 2u);
    { ScriptValue c = std::move(b); }
    EXPECT_EQ(a.payload()->refs, 1u);
    // Int and BigInt are a storage detail: scripts see the single type name "int" for both.
    EXPECT_EQ(type_name(Kind::BigInt), "int");
    EXPECT_EQ(type_name(Pow2(70).kind()), "int");
    EXPECT_EQ(type_name(Kind::Pattern), "re.Pattern");
    EXPECT_EQ(type_name(Kind::Mpf), "mpf");
}

TEST(ScriptValue, BigIntsThatFitAreStoredAs64Bit) {
    // The two ends of the 64-bit range and their neighbours one step outside. The kind must be
    // unique for each integer, so results have to shrink back as well as grow.
    const std::pair<ScriptValue, Kind> cases[] = {
        {Big("9223372036854775807"), Kind::Int},
        {Big("-9223372036854775808"), Kind::Int},
        {Big("9223372036854775808"), Kind::BigInt},
        {Big("-9223372036854775809"), Kind::BigInt},
    };
    for (const auto& [v, k] : cases) {
        SCOPED_TRACE(value_repr(v));
        EXPECT_EQ(v.kind(), k);
    }
    // 2^63 - 1 computed from a big int comes back to 64 bits.
    auto r = value_sub(Pow2(63), I(1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind(), Kind::Int);
}

TEST(ScriptValue, Truthiness) {
    // Zero of either sign is false and nan is true. A complex number is false when both parts are
    // zero, so a nan imaginary part makes it true. Containers go by their length and not their
    // contents, which makes [0] true, and a polynomial without coefficients is false.
    const std::pair<ScriptValue, bool> cases[] = {
        {make_none(), false},
        {B(true), true},
        {I(0), false},
        {Pow2(64), true},
        {F(kNaN), true},
        {F(-0.0), false},
        {C(0.0, kNaN), true},
        {C(0.0, -0.0), false},
        {Frac(0, 3), false},
        {S(""), false},
        {T({}), false},
        {L({I(0)}), true},
        {D({}), false},
        {Set({}), false},
        {new_poly({}, "x"), false},
        {new_poly({mpq_class(1)}, "x"), true},
        {new_expr(ExprNode::make_number(0)), false},
        {new_expr(ExprNode::make_symbol("x")), true},
        {new_function([](std::span<const ScriptValue>) -> Result<ScriptValue> { return make_none(); }), true},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(value_repr(v));
        EXPECT_EQ(value_truthy(v), expected);
    }
}

TEST(ScriptValue, ToI64) {
    // A bool passes as an integer, but a float is refused even when it is whole. 2^63 is one past
    // the largest value that fits.
    EXPECT_EQ(*value_to_i64(B(true)), 1);
    EXPECT_EQ(shown_error(value_to_i64(F(2.0))), "TypeError: an integer is required");
    EXPECT_EQ(shown_error(value_to_i64(Pow2(63))), "Unsupported: an integer beyond 64 bits");
}

TEST(ScriptValue, ToFloatRoundsToNearestEven) {
    struct Case {
        ScriptValue v;
        double expected;
    };
    const double max = std::numeric_limits<double>::max();
    // Near 2^64 neighbouring doubles lie 4096 apart, so 2^64 + 2048 is an exact tie and goes to
    // the even neighbour below, and adding 1 more tips it upwards. Conversions that cut off low
    // bits or round twice would miss one of these two rows.
    const Case cases[] = {
        {Big("9007199254740993"), 9007199254740992.0},        // 2^53 + 1: tie to even
        {Big("18446744073709553664"), 1.8446744073709552e19}, // 2^64 + 2^11: tie to even, down
        {Big("18446744073709553665"), 1.8446744073709556e19}, // just above the tie: up
        {Big("-18446744073709553664"), -1.8446744073709552e19},
        {Pow2(1000), std::ldexp(1.0, 1000)},
        {Frac(1, 3), 0.3333333333333333},
        {Frac(-7, 2), -3.5},
        {Frac(1, 10), 0.1},
        {Frac(0, 1), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(value_repr(c.v));
        auto d = value_to_float(c.v);
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, c.expected);
    }
    // 2^1024 - 2^970 lies halfway between the largest double and 2^1024: it rounds up, beyond.
    mpz_class x, y;
    mpz_ui_pow_ui(x.get_mpz_t(), 2, 1024);
    mpz_ui_pow_ui(y.get_mpz_t(), 2, 970);
    EXPECT_EQ(shown_error(value_to_float(bigint_to_value(mpz_class(x - y)))), "OverflowError");
    // One less than the halfway point rounds down to the largest double, so the limit for
    // OverflowError is placed to the exact integer.
    EXPECT_EQ(*value_to_float(bigint_to_value(mpz_class(x - y - 1))), max);
    EXPECT_EQ(shown_error(value_to_float(Pow2(1024))), "OverflowError");
    EXPECT_EQ(shown_error(value_to_float(C(1, 2))), "TypeError: a number is required");
    EXPECT_EQ(shown_error(value_to_float(S("1"))), "TypeError: a number is required");
}

TEST(ScriptValue, FractionToFloatNearSubnormalsAndBeyondTheRange) {
    auto frac = [](const mpz_class& n, const mpz_class& d) { return new_fraction(mpq_class(n, d)); };
    mpz_class p1074, p1075, p1100;
    mpz_ui_pow_ui(p1074.get_mpz_t(), 2, 1074);
    mpz_ui_pow_ui(p1075.get_mpz_t(), 2, 1075);
    mpz_ui_pow_ui(p1100.get_mpz_t(), 2, 1100);
    // 2^-1074 is the smallest positive double. A third of it rounds to zero and two thirds round
    // up to it. In the fifth row the numerator alone is beyond the double range, yet the quotient
    // is close to 2^1000, so numerator and denominator cannot be converted separately and then
    // divided. A quotient that is itself too large gives infinity, unlike a big int, which fails
    // with OverflowError.
    const std::pair<ScriptValue, double> cases[] = {
        {frac(1, p1074), 5e-324},
        {frac(1, p1075), 0.0},                   // half the smallest subnormal: tie to even
        {frac(1, mpz_class(3 * p1074)), 0.0},    // a third of it
        {frac(2, mpz_class(3 * p1074)), 5e-324}, // two thirds of it
        {frac(mpz_class(p1100 + 1), mpz_class(1) << 100), 1.0715086071862673e+301},
        {frac(p1100, 3), kInf}, // beyond the range: infinity, not an error
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(to_text(v));
        EXPECT_EQ(*value_to_float(v), expected);
    }
}

TEST(ScriptValue, ArgToValue) {
    // Numbers inside vectors and matrices arrive as doubles, so 1 shows as 1.0. An edge without a
    // weight becomes a pair and one with a weight becomes a triple; the missing weight is left
    // out, not filled with None.
    const std::pair<ArgValue, const char*> cases[] = {
        {ArgValue(2.5), "float 2.5"},
        {ArgValue(std::int64_t{7}), "int 7"},
        {ArgValue(std::string("monthly")), "str 'monthly'"},
        {ArgValue(true), "bool True"},
        {ArgValue(std::vector<double>{1, 0.5}), "list [1.0, 0.5]"},
        {ArgValue(ArgMatrix{{1, 2}, {3, 4}}), "list [[1.0, 2.0], [3.0, 4.0]]"},
        {ArgValue(std::vector<Edge>{{"a", "b", std::nullopt}}), "list [('a', 'b')]"},
        {ArgValue(std::vector<Edge>{{"a", "b", 2.0}, {"b", "c", 0.5}}), "list [('a', 'b', 2.0), ('b', 'c', 0.5)]"},
    };
    for (const auto& [arg, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(shown(arg_to_value(arg)), expected);
    }
}

TEST(ScriptValue, ToJson) {
    mpz_class p4299, p4300;
    mpz_ui_pow_ui(p4299.get_mpz_t(), 10, 4299);
    mpz_ui_pow_ui(p4300.get_mpz_t(), 10, 4300);
    // JSON has no nan, so it becomes null, and negative zero loses its sign. Keys are turned into
    // text, which lets 1 and "1" collide; the later entry wins, hence {"1":3}. An integer of 4300
    // digits is written in full, and one digit more gives null, not an error.
    const std::pair<ScriptValue, std::string> cases[] = {
        {F(-0.0), "0.0"},
        {F(kNaN), "null"},
        {F(1e16), "1e+16"},
        {F(1.0), "1.0"},
        {C(1.0, kNaN), R"({"re":1.0,"im":null})"},
        {D({{I(1), I(2)}, {S("1"), I(3)}}), R"({"1":3})"},
        {D({{T({I(1), I(2)}), B(true)}}), R"j({"(1, 2)":true})j"},
        {D({{S("a"), Frac(1, 2)}}), R"({"a":0.5})"},
        {L({make_none(), S("x"), Set({I(1)})}), R"([null,"x",[1]])"},
        {Pow2(64), "18446744073709551616"},
        {bigint_to_value(p4299), "1" + std::string(4299, '0')},
        {bigint_to_value(p4300), "null"},
        {new_expr(ExprNode::make_number(mpq_class(1, 4))), "0.25"},
        {new_expr(ExprNode::make_symbol("x")), R"("x")"},
        {new_function(nullptr), "null"},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(expected);
        auto j = value_to_json(v);
        ASSERT_TRUE(j);
        EXPECT_EQ(json::write(*j), expected);
    }
}

TEST(ScriptValue, PolyTextForms) {
    // The list starts with the constant term, so this is 3t^2 - 1. The zero given for t^3 is
    // dropped, leaving three coefficients, which keeps the last one nonzero for code that reads
    // the degree from the length.
    ScriptValue p = new_poly({mpq_class(-1), mpq_class(0), mpq_class(3), mpq_class(0)}, "t");
    EXPECT_EQ(p.as_poly().coeffs.size(), 3u); // trailing zeros dropped
    auto j = value_to_json(p);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->is_string());
    std::string repr = value_repr(p);
    // Pins just the frame of the text, with the generator name and domain, and leaves the body
    // open.
    EXPECT_TRUE(repr.starts_with("Poly(") && repr.ends_with(", t, domain='QQ')")) << repr;
}

TEST(ScriptValue, IterationOfListsIsLiveAndOfOthersASnapshot) {
    ScriptValue list = L({I(1), I(2)});
    auto it = iter_begin(list);
    ASSERT_TRUE(it);
    std::vector<std::int64_t> seen;
    // Items 1 and 2 append 3 and 4 while the loop is running, and both are visited because the
    // iterator reads the list as it stands. The test for values below 3 stops the list from
    // growing forever.
    while (auto v = iter_next(*it)) {
        seen.push_back(v->as_int());
        if (v->as_int() < 3) list.items().push_back(I(v->as_int() + 2));
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4}));

    ScriptValue dict = D({{S("a"), I(1)}});
    auto dit = iter_begin(dict);
    ASSERT_TRUE(dit);
    // Added after iter_begin, so the key "b" must not turn up: a dict's keys are fixed when the
    // iteration starts.
    dict.pairs().push_back({S("b"), I(2)});
    std::vector<std::string> keys;
    while (auto v = iter_next(*dit)) keys.push_back(v->as_str());
    EXPECT_EQ(keys, std::vector<std::string>{"a"});

    auto chars = value_iter(S("h\xc3\xa9llo"));
    ASSERT_TRUE(chars);
    // The text has six bytes but five characters, and é comes out as one item made of its two
    // bytes.
    ASSERT_EQ(chars->size(), 5u);
    EXPECT_EQ((*chars)[1].as_str(), "\xc3\xa9");
    EXPECT_EQ(shown_error(value_iter(I(5))), "TypeError: object is not iterable");
    EXPECT_EQ(shown_error(iter_begin(F(1))), "TypeError: object is not iterable");
}

TEST(ScriptValue, UniqueValuesKeepsTheFirstOfEqualValues) {
    // 1.0 and True equal the first 1, and Fraction(2, 1) equals 2, so two values remain. The first
    // one seen is kept, which preserves its type as well as its place.
    Items kept = unique_values({I(1), F(1.0), I(2), B(true), Frac(2, 1)});
    EXPECT_EQ(value_repr(L(kept)), "[1, 2]");
}

// Arithmetic

TEST(Arithmetic, AddSubAcrossTheTower) {
    // Operands move up from bool and int to Fraction, float and complex, and integers widen to big
    // ones instead of wrapping. Two equal big ints subtract to a plain 0. A sum of floats may
    // reach infinity, but a big int that must first become a double fails with OverflowError when
    // it is too large. Subtracting lists gives a set: from [1, 2, 2, 3] both 2s vanish. Sequences
    // add just to their own type.
    run({
        {"True + True", value_add, B(true), B(true), "int 2"},
        {"int overflow", value_add, I(INT64_MAX), I(1), "int 9223372036854775808"},
        {"int underflow", value_sub, I(INT64_MIN), I(1), "int -9223372036854775809"},
        {"big - int", value_sub, Pow2(64), Pow2(64), "int 0"},
        {"1 + 2.5", value_add, I(1), F(2.5), "float 3.5"},
        {"float sum overflows to inf", value_add, F(1e308), F(1e308), "float inf"},
        {"fractions", value_add, Frac(1, 2), Frac(1, 3), "Fraction Fraction(5, 6)"},
        {"fraction - int", value_sub, Frac(1, 3), I(1), "Fraction Fraction(-2, 3)"},
        {"fraction + float", value_add, Frac(1, 2), F(0.5), "float 1.0"},
        {"complex + int", value_add, C(1, 2), I(1), "complex (2+2j)"},
        {"big + float", value_add, Pow2(70), F(1.0), "float 1.1805916207174113e+21"},
        {"big beyond double + float", value_add, Pow2(1024), F(1.0), "OverflowError"},
        {"str + str", value_add, S("ab"), S("c"), "str 'abc'"},
        {"list + list", value_add, L({I(1)}), L({S("a")}), "list [1, 'a']"},
        {"tuple + tuple", value_add, T({I(1)}), T({I(2)}), "tuple (1, 2)"},
        {"list + tuple", value_add, L({}), T({}), "TypeError: unsupported operand for +"},
        {"str + int", value_add, S("a"), I(1), "TypeError: unsupported operand for +"},
        {"None + None", value_add, make_none(), make_none(), "TypeError: unsupported operand for +"},
        {"list - list", value_sub, L({I(1), I(2), I(2), I(3)}), L({I(2)}), "set {1, 3}"},
        {"set - list", value_sub, Set({I(1), I(2)}), L({I(1)}), "set {2}"},
        {"dict - dict", value_sub, D({}), D({}), "TypeError: unsupported operand for -"},
    });
    ScriptValue list = L({I(1), I(2)});
    // Both operands are the same payload, so the subtraction must not change one while reading the
    // other.
    EXPECT_EQ(shown(value_sub(list, list)), "set set()");
}

TEST(Arithmetic, MulAndTrueDiv) {
    // A product with a Fraction stays a Fraction even when whole, so 1/2 times 2 is Fraction(1,
    // 1). Division of integers always gives a float, and for big ones the quotient is what gets
    // rounded: 2^70 / 2^69 is exactly 2.0. Division by any zero fails, including -0.0 and False,
    // instead of giving infinity. Repetition accepts an int on either side for text, a negative
    // count gives an empty list, and a bool or a tuple is refused.
    run({
        {"int overflow", value_mul, I(INT64_MAX), I(2), "int 18446744073709551614"},
        {"fraction * int stays a Fraction", value_mul, Frac(1, 2), I(2), "Fraction Fraction(1, 1)"},
        {"fraction * fraction", value_mul, Frac(1, 2), Frac(2, 3), "Fraction Fraction(1, 3)"},
        {"fraction * float", value_mul, Frac(1, 3), F(0.5), "float 0.16666666666666666"},
        {"bool * float", value_mul, B(true), F(2.5), "float 2.5"},
        {"complex", value_mul, C(1, 1), C(1, 1), "complex 2j"},
        {"float product overflows to inf", value_mul, F(1e308), I(10), "float inf"},
        {"list * 3", value_mul, L({I(1), I(2)}), I(3), "list [1, 2, 1, 2, 1, 2]"},
        {"list * -1", value_mul, L({I(1), I(2)}), I(-1), "list []"},
        {"3 * str", value_mul, I(3), S("ab"), "str 'ababab'"},
        {"str * 0", value_mul, S("ab"), I(0), "str ''"},
        {"True * str", value_mul, B(true), S("ab"), "TypeError: unsupported operand for *"},
        {"tuple * 2", value_mul, T({I(1), I(2)}), I(2), "TypeError: unsupported operand for *"},
        {"7 / 2", value_truediv, I(7), I(2), "float 3.5"},
        {"1 / 0", value_truediv, I(1), I(0), "ZeroDivisionError"},
        {"1.0 / 0.0", value_truediv, F(1), F(0), "ZeroDivisionError"},
        {"1 / -0.0", value_truediv, I(1), F(-0.0), "ZeroDivisionError"},
        {"1 / False", value_truediv, I(1), B(false), "ZeroDivisionError"},
        {"fraction / 0", value_truediv, Frac(1, 2), I(0), "ZeroDivisionError"},
        {"complex / 0", value_truediv, C(2, 3), I(0), "ZeroDivisionError"},
        {"fraction / fraction", value_truediv, Frac(2, 3), Frac(4, 9), "Fraction Fraction(3, 2)"},
        {"1 / fraction", value_truediv, I(1), Frac(3, 4), "Fraction Fraction(4, 3)"},
        {"big / big exactly", value_truediv, Pow2(70), Pow2(69), "float 2.0"},
        {"big / int", value_truediv, Big("100000000000000000000"), I(3), "float 3.333333333333333e+19"},
        {"big / negative int", value_truediv, Big("100000000000000000000"), I(-3), "float -3.333333333333333e+19"},
        {"int / negative big", value_truediv, I(1), Big("-100000000000000000000"), "float -1e-20"},
        {"big quotient beyond doubles", value_truediv, Pow2(2000), I(3), "OverflowError"},
        {"1 / nan", value_truediv, I(1), F(kNaN), "float nan"},
        {"str / 2", value_truediv, S("a"), I(2), "TypeError: unsupported operand for /"},
    });
}

TEST(Arithmetic, NegAndAbs) {
    using Unary = Result<ScriptValue> (*)(const ScriptValue&);
    struct Case {
        const char* what;
        Unary op;
        ScriptValue a;
        const char* expected;
    };
    // The smallest 64-bit integer has no positive counterpart in 64 bits, so negating it widens to
    // a big int, and negating 2^63 shrinks back. The size of a complex number must not be computed
    // by squaring the parts naively: 1e308 squared overflows although the result, 1.41e308, fits.
    // With 1.5e308 the result itself is too large, which is an error. An infinite part gives
    // infinity even beside a nan.
    const Case cases[] = {
        {"-True", value_neg, B(true), "int -1"},
        {"-int64 min", value_neg, I(INT64_MIN), "int 9223372036854775808"},
        {"-(2^63)", value_neg, Pow2(63), "int -9223372036854775808"},
        {"-0.0", value_neg, F(0.0), "float -0.0"},
        {"-complex", value_neg, C(1, -2), "complex (-1+2j)"},
        {"-fraction", value_neg, Frac(1, 3), "Fraction Fraction(-1, 3)"},
        {"-str", value_neg, S("a"), "TypeError: unsupported operand for unary -"},
        {"abs int64 min", value_abs, I(INT64_MIN), "int 9223372036854775808"},
        {"abs -0.0", value_abs, F(-0.0), "float 0.0"},
        {"abs 3+4j", value_abs, C(3, 4), "float 5.0"},
        {"abs inf+nanj", value_abs, C(kInf, kNaN), "float inf"},
        {"abs 1e308+1e308j", value_abs, C(1e308, 1e308), "float 1.4142135623730951e+308"},
        {"abs 1.5e308+1.5e308j", value_abs, C(1.5e308, 1.5e308), "OverflowError"},
        {"abs fraction", value_abs, Frac(-1, 3), "Fraction Fraction(1, 3)"},
        {"abs expr", value_abs, new_expr(ExprNode::make_symbol("x")), "TypeError: unsupported operand for abs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(c.op(c.a)), c.expected);
    }
}

TEST(Arithmetic, ProductCapAndPowerEstimate) {
    // 3^4194304 has over six million bits, yet the power check lets it through. It therefore
    // serves as an operand beyond the product limit, which ordinary multiplication then refuses
    // while addition still accepts it.
    auto three = value_pow(I(3), I(4194304));
    ASSERT_TRUE(three) << describe(three.error());
    EXPECT_EQ(three->kind(), Kind::BigInt);
    EXPECT_GT(mpz_sizeinbase(three->as_bigint().get_mpz_t(), 2), kMaxProductBits);
    EXPECT_EQ(shown(value_mul(*three, I(3))), "Unsupported: an integer beyond 64 bits");
    // Sums are not limited.
    EXPECT_TRUE(value_add(*three, *three));

    // The largest exponent that is accepted for base 2; the next one is refused.
    EXPECT_TRUE(value_pow(I(2), I(4194304)));
    EXPECT_EQ(shown(value_pow(I(2), I(4194305))), "Unsupported: an integer beyond 64 bits");
    // A product of exactly the limit passes, one bit more does not.
    EXPECT_TRUE(value_mul(Pow2(4194302), I(2)));
    // The product 2^4194304 needs 4194305 bits, because a power of two has one bit more than its
    // exponent. The passing case above has 4194304 bits.
    EXPECT_EQ(shown(value_mul(Pow2(4194303), I(2))), "Unsupported: an integer beyond 64 bits");
    // bigint_result accepts a value of exactly the permitted size, so both ways of producing a big
    // result agree at the limit.
    EXPECT_EQ(bigint_result(Pow2(4194303).as_bigint())->kind(), Kind::BigInt);
}

TEST(Arithmetic, RepetitionTooLargeToAllocateIsAnOverflow) {
    // 2^40 copies of two bytes would need 2 TiB. The request must turn into an error value and not
    // an exception that ends the test program, and INT64_MAX also tests that the size calculation
    // does not wrap.
    const std::int64_t huge = std::int64_t{1} << 40;
    EXPECT_EQ(shown(value_mul(S("ab"), I(huge))), "OverflowError");
    EXPECT_EQ(shown(value_mul(I(INT64_MAX), S("x"))), "OverflowError");
    EXPECT_EQ(shown(value_mul(L({I(1), I(2)}), I(huge))), "OverflowError");
    // The length of the result decides, not the count: zero bytes repeated any number of times
    // fit.
    EXPECT_EQ(shown(value_mul(S(""), I(huge))), "str ''");
}

TEST(Arithmetic, FloatToRatio) {
    // A double is a binary fraction, so 0.1 gives the exact value it stores, with the denominator
    // 2^55, and not 1/10. The result is in lowest terms, with the sign on the numerator.
    EXPECT_EQ(float_to_ratio(0.1)->get_str(), "3602879701896397/36028797018963968");
    EXPECT_EQ(float_to_ratio(-2.5)->get_str(), "-5/2");
    // The smallest subnormal is 1/2^1074, the largest denominator a double can need.
    EXPECT_EQ(float_to_ratio(5e-324)->get_den(), mpz_class(1) << 1074);
    EXPECT_EQ(shown_error(float_to_ratio(kNaN)), "ValueError: cannot convert NaN to integer ratio");
    EXPECT_EQ(shown_error(float_to_ratio(-kInf)), "OverflowError");
}

TEST(Arithmetic, FastPathsAllocateNothing) {
    // Operands are built before the counter is read, so just the operators are measured. The
    // values stay on the inline paths: 40 ** 2 is 1600, far from needing a big int.
    ScriptValue a = F(1.5), b = F(2.25), i = I(40), j = I(2);
    std::size_t before = g_allocations;
    for (int k = 0; k < 100; ++k) {
        (void)value_add(a, b);
        (void)value_sub(a, b);
        (void)value_mul(a, b);
        (void)value_truediv(a, b);
        (void)value_add(i, j);
        (void)value_mul(i, j);
        (void)value_lt(i, a);
        (void)value_le(a, b);
        (void)value_pow(i, j);
        (void)value_equal(i, a);
    }
    // The loop ignores its results and contains no assertions, as a test macro might allocate on
    // its own and spoil the count.
    EXPECT_EQ(g_allocations, before);
}

// Work limit

TEST(WorkLimit, CountsTheDocumentedOperatorsOnly) {
    struct Case {
        const char* what;
        std::function<void()> run;
        // The expected growth of the step counter during the call. Operands built inside the
        // lambda count nothing themselves.
        std::uint64_t steps;
    };
    // Adding a Fraction and a float enters the counted operator again after converting, which
    // costs two steps. A step is taken before the operand types are judged, so a failing addition
    // or comparison costs one as well. Powers, negation, abs, equality, identity and the
    // comparisons inside a sort cost nothing.
    const Case cases[] = {
        {"Fraction + float enters twice", [] { (void)value_add(Frac(1, 2), F(0.5)); }, 2},
        {"int + int", [] { (void)value_add(I(1), I(2)); }, 1},
        {"failing +", [] { (void)value_add(S("a"), I(1)); }, 1},
        {"**", [] { (void)value_pow(I(2), I(10)); }, 0},
        {"unary - and abs", [] { (void)value_neg(I(2)), (void)value_abs(I(-2)); }, 0},
        {"== and is", [] { (void)value_equal(I(2), F(2)), (void)value_is(I(2), I(2)); }, 0},
        {"< and <=", [] { (void)value_lt(I(1), I(2)), (void)value_le(S("a"), I(2)); }, 2},
        {"compare and sort",
         [] {
             Items v{I(3), I(1), I(2)};
             std::optional<ScriptError> e;
             value_sorted(v, e);
             (void)value_compare(I(1), I(2));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter is not reset between rows, so just the difference has meaning.
        std::uint64_t before = read_step_counter();
        c.run();
        EXPECT_EQ(read_step_counter() - before, c.steps);
    }
}

TEST(WorkLimit, BudgetIsAbsoluteAndTheFlagStaysUntilTaken) {
    // The budget is a value of the running counter and not an allowance, so it must be given as
    // the present count plus 3. The flag is cleared afterwards in case something earlier on this
    // thread had set it.
    set_step_budget(read_step_counter() + 3);
    clear_budget_exceeded();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(value_add(I(1), I(1)));
    // The fourth counted operation is over the budget. Its result is an error of its own, and the
    // one after it fails too, so running out is not a one-time event.
    EXPECT_EQ(shown(value_mul(F(1), F(2))), "Unsupported: work limit");
    EXPECT_EQ(shown(value_lt(I(1), I(2))), "Unsupported: work limit");
    // Uncounted operations still run.
    EXPECT_TRUE(value_equal(I(1), I(1)));
    EXPECT_TRUE(value_pow(I(2), I(3)));
    EXPECT_TRUE(value_neg(I(2)));
    bool other_thread_flag = true;
    // A new thread starts with its own budget and flag: the flag must be unset and an addition
    // must succeed there. The variable starts as true, so it ends as false just when both hold.
    // Joining at once makes the read that follows free of a race.
    std::thread([&] { other_thread_flag = take_budget_exceeded() || !value_add(I(1), I(1)); }).join();
    EXPECT_FALSE(other_thread_flag);
    // Lifts the limit again, since later tests on this thread would otherwise fail at their first
    // counted operator. Raising the budget does not clear the flag; the first take reports it and
    // resets it, and the second finds nothing.
    set_step_budget(~std::uint64_t{0});
    EXPECT_TRUE(value_add(I(1), I(1)));
    EXPECT_TRUE(take_budget_exceeded());
    EXPECT_FALSE(take_budget_exceeded());
}

// An annuity factor written the way a procedure body computes it, step by step.
TEST(WorkLimit, HandWrittenFormulaCountsItsSteps) {
    // TRY leaves the lambda with the error when a step fails, so later steps are neither run nor
    // counted. Together the lines cost 1 + 2 + 0 + 1 + 1 + 1 + 2 + 1 = 9 steps.
    auto annuity = [](const ScriptValue& i, const ScriptValue& n) -> Result<ScriptValue> {
        ScriptValue positive = TRY(value_lt(I(0), i)); // 1 step
        if (!value_truthy(positive)) return script_error(ErrorKind::Value, "i must be positive");
        ScriptValue v = TRY(value_truediv(I(1), TRY(value_add(I(1), i)))); // 2 steps
        ScriptValue vn = TRY(value_pow(v, n));                             // no step
        ScriptValue d = TRY(value_mul(i, v));                              // 1 step
        ScriptValue top = TRY(value_sub(I(1), vn));                        // 1 step
        ScriptValue a = TRY(value_truediv(top, d));                        // 1 step
        // Equals 1.0 and so leaves the annuity unchanged; it is here to bring the two-step mixed
        // addition into the count.
        ScriptValue half = TRY(value_add(Frac(1, 2), F(0.5)));             // 2 steps
        return value_mul(a, half);                                         // 1 step
    };
    std::uint64_t before = read_step_counter();
    auto r = annuity(F(0.05), I(10));
    ASSERT_TRUE(r);
    EXPECT_EQ(read_step_counter() - before, 9u);
    // With i = 0.05 and n = 10, v is about 0.95238 and v^10 about 0.61391, so 0.38609 divided by
    // 0.047619 gives about 8.1078.
    EXPECT_EQ(value_repr(*r), "8.107821675644061");

    before = read_step_counter();
    EXPECT_EQ(shown(annuity(F(-0.05), I(10))), "ValueError: i must be positive");
    // A negative rate stops at the first comparison, so one step is counted and none of the
    // arithmetic.
    EXPECT_EQ(read_step_counter() - before, 1u);
}

// Powers

TEST(Powers, ExactFloatAndComplex) {
    // Integer powers stay exact, but a negative exponent gives a float, while with a Fraction on
    // either side 2 ** -1 becomes Fraction(1, 2). Bases such as -1 need just the parity of a huge
    // exponent, where 5 is refused by its estimated size. Floats follow the C pow conventions for
    // 1 ** nan and nan ** 0, but 0.0 ** -1.0 is an error although 0.0 ** -inf is infinity. A
    // negative float with a fractional exponent turns complex. Whole powers of complex numbers
    // come out exact here: (1+1j) ** 3 is (-2+2j).
    run({
        {"2 ** 10", value_pow, I(2), I(10), "int 1024"},
        {"2 ** 64", value_pow, I(2), I(64), "int 18446744073709551616"},
        {"2 ** -1", value_pow, I(2), I(-1), "float 0.5"},
        {"0 ** -1", value_pow, I(0), I(-1), "ZeroDivisionError"},
        {"0 ** 0", value_pow, I(0), I(0), "int 1"},
        {"(-1) ** 2^40", value_pow, I(-1), I(std::int64_t{1} << 40), "int 1"},
        {"(-1) ** big odd", value_pow, I(-1), Big("18446744073709551617"), "int -1"},
        {"5 ** 2^32", value_pow, I(5), I(std::int64_t{1} << 32), "Unsupported: an integer beyond 64 bits"},
        {"5 ** big", value_pow, I(5), Pow2(64), "Unsupported: an integer beyond 64 bits"},
        {"(-2) ** 63", value_pow, I(-2), I(63), "int -9223372036854775808"},
        {"(-3) ** 41 overflows to big", value_pow, I(-3), I(41), "int -36472996377170786403"},
        {"big ** 2", value_pow, Pow2(64), I(2), "int 340282366920938463463374607431768211456"},
        {"big ** -1", value_pow, Pow2(64), I(-1), "float 5.421010862427522e-20"},
        {"2 ** Fraction(3)", value_pow, I(2), Frac(3, 1), "int 8"},
        {"2 ** Fraction(-1)", value_pow, I(2), Frac(-1, 1), "Fraction Fraction(1, 2)"},
        {"Fraction(2) ** 100001", value_pow, Frac(2, 1), I(100001), "Unsupported: an exact power beyond 100000"},
        {"Fraction(0) ** -1", value_pow, Frac(0, 1), I(-1), "ZeroDivisionError"},
        {"2 ** Fraction(1, 2)", value_pow, I(2), Frac(1, 2), "float 1.4142135623730951"},
        {"Fraction(1, 2) ** 2", value_pow, Frac(1, 2), I(2), "Fraction Fraction(1, 4)"},
        {"Fraction(2, 3) ** -2", value_pow, Frac(2, 3), I(-2), "Fraction Fraction(9, 4)"},
        {"Fraction(1, 2) ** 0.5", value_pow, Frac(1, 4), F(0.5), "float 0.5"},
        {"2 ** Fraction(2^64)", value_pow, I(2), new_fraction(mpq_class(mpz_class(1) << 64)),
         "Unsupported: an integer beyond 64 bits"},
        {"0.0 ** -1.0", value_pow, F(0), F(-1), "ZeroDivisionError"},
        {"0.0 ** -inf", value_pow, F(0), F(-kInf), "float inf"},
        {"1.0 ** nan", value_pow, F(1), F(kNaN), "float 1.0"},
        {"nan ** 0", value_pow, F(kNaN), I(0), "float 1.0"},
        {"-8.0 ** (1/3)", value_pow, F(-8), F(1.0 / 3), "complex (1.0000000000000002+1.7320508075688772j)"},
        {"(-8.0) ** 2.0", value_pow, F(-8), F(2), "float 64.0"},
        {"10.0 ** 400", value_pow, F(10), I(400), "OverflowError"},
        {"0j ** 0.5", value_pow, C(0, 0), F(0.5), "complex 0j"},
        {"0j ** -0.5", value_pow, C(0, 0), F(-0.5), "ZeroDivisionError"},
        {"0j ** 1j", value_pow, C(0, 0), C(0, 1), "ZeroDivisionError"},
        {"(1+1j) ** 2", value_pow, C(1, 1), I(2), "complex 2j"},
        {"(1+1j) ** 3", value_pow, C(1, 1), I(3), "complex (-2+2j)"},
        {"(1+1j) ** -1", value_pow, C(1, 1), I(-1), "complex (0.5-0.5j)"},
        {"1j ** 1j", value_pow, C(0, 1), C(0, 1), "complex (0.20787957635076193+0j)"},
        {"str ** 2", value_pow, S("a"), I(2), "TypeError: unsupported operand for **"},
        {"Fraction ** str", value_pow, Frac(1, 2), S("a"), "TypeError: a number is required"},
    });
}

// Comparison

TEST(Compare, Equality) {
    // One list is used on both sides, yet the comparison must be false: elements are compared by
    // value, with no shortcut for being the same object.
    ScriptValue nan_list = L({F(kNaN)});
    // Numbers compare across types, and a Fraction compares with a float exactly: 0.1 is not 1/10,
    // while 0.5 is 1/2. Sets and dicts ignore order, lists and tuples do not equal each other, and
    // polynomials must agree in their generator as well as in their coefficients.
    const std::tuple<const char*, ScriptValue, ScriptValue, bool> cases[] = {
        {"1 == 1.0", I(1), F(1), true},
        {"True == 1", B(true), I(1), true},
        {"0.5 == Fraction(1, 2)", F(0.5), Frac(1, 2), true},
        {"0.1 == Fraction(1, 10)", F(0.1), Frac(1, 10), false},
        {"nan == nan", F(kNaN), F(kNaN), false},
        {"2+0j == 2", C(2, 0), I(2), true},
        {"2^63 == 2.0^63", Pow2(63), F(9223372036854775808.0), true},
        // A 64-bit int meets a float as a double; only big ints and Fractions compare exactly.
        {"2^53+1 == 2.0^53", Big("9007199254740993"), F(9007199254740992.0), true},
        {"2^64+1 == 2.0^64", Big("18446744073709551617"), F(18446744073709551616.0), false},
        {"[1, 2] == (1, 2)", L({I(1), I(2)}), T({I(1), I(2)}), false},
        {"{1, 2} == {2, 1}", Set({I(1), I(2)}), Set({I(2), I(1)}), true},
        {"dicts in another order", D({{S("a"), I(1)}, {S("b"), I(2)}}), D({{S("b"), I(2)}, {S("a"), F(1)}}), true},
        {"dicts with another value", D({{S("a"), I(1)}}), D({{S("a"), I(2)}}), false},
        {"None == 0", make_none(), I(0), false},
        {"list holding nan", nan_list, nan_list, false},
        {"str", S("abc"), S("abc"), true},
        {"str vs int", S("1"), I(1), false},
        {"Fraction == big", new_fraction(mpq_class(mpz_class(1) << 70)), Pow2(70), true},
        {"functions", new_function(nullptr), new_function(nullptr), false},
        {"Expr 1/2 == 0.5", new_expr(ExprNode::make_number(mpq_class(1, 2))), F(0.5), true},
        {"Poly == Poly", new_poly({1, 2}, "x"), new_poly({1, 2}, "x"), true},
        {"Poly other generator", new_poly({1, 2}, "x"), new_poly({1, 2}, "y"), false},
    };
    for (const auto& [what, a, b, expected] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(value_equal(a, b), expected);
        // Each pair is also swapped, because mixed types could take a different branch depending
        // on which operand comes first.
        EXPECT_EQ(value_equal(b, a), expected);
    }
}

TEST(Compare, Identity) {
    ScriptValue list = L({});
    ScriptValue f = F(1.5);
    // Integers are identical just within a small range: 256 and -5 pass, 257 does not, even though
    // both sides hold the same value. A float is not identical even to a copy of itself, while
    // lists go by their shared payload, so two empty lists differ. Kinds must match too, which
    // separates True from 1.
    const std::tuple<const char*, ScriptValue, ScriptValue, bool> cases[] = {
        {"256 is 256", I(256), I(256), true},
        {"257 is 257", I(257), I(257), false},
        {"-5 is -5", I(-5), I(-5), true},
        {"float is itself", f, f, false},
        {"same list", list, list, true},
        {"equal lists", L({}), L({}), false},
        {"None is None", make_none(), make_none(), true},
        {"True is 1", B(true), I(1), false},
    };
    for (const auto& [what, a, b, expected] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(value_is(a, b), expected);
    }
}

TEST(Compare, Orderings) {
    // A nan against an int or float is simply false, but against a big int or Fraction, where the
    // comparison is exact, it is reported as Unsupported. Exactness shows with 1/3: the double
    // 0.3333333333333333 lies slightly below it, so it is less. Sequences are decided by the first
    // differing item, or by length when one is a prefix of the other. Sets are ordered by
    // inclusion, so {1, 2} <= {1, 2} holds but < does not, and a set never meets a list.
    run({
        {"1 < 2.5", value_lt, I(1), F(2.5), "bool True"},
        {"nan < 1", value_lt, F(kNaN), I(1), "bool False"},
        {"nan <= nan", value_le, F(kNaN), F(kNaN), "bool False"},
        {"big < nan", value_lt, Pow2(70), F(kNaN), "Unsupported: nan"},
        {"Fraction < nan", value_le, Frac(1, 2), F(kNaN), "Unsupported: nan"},
        {"big < inf", value_lt, Pow2(2000), F(kInf), "bool True"},
        {"1/3 < 0.3333333333333333", value_lt, Frac(1, 3), F(0.3333333333333333), "bool False"},
        {"0.3333333333333333 < 1/3", value_lt, F(0.3333333333333333), Frac(1, 3), "bool True"},
        {"1/2 <= 0.5", value_le, Frac(1, 2), F(0.5), "bool True"},
        {"2^64 < 2.0^64", value_lt, Pow2(64), F(18446744073709551616.0), "bool False"},
        {"2^64+1 <= 2.0^64 exactly", value_le, Big("18446744073709551617"), F(18446744073709551616.0), "bool False"},
        {"'abc' < 'abd'", value_lt, S("abc"), S("abd"), "bool True"},
        {"'ab' < 'abc'", value_lt, S("ab"), S("abc"), "bool True"},
        {"[1, 2] < [1, 3]", value_lt, L({I(1), I(2)}), L({I(1), I(3)}), "bool True"},
        {"[1] < [1, 0]", value_lt, L({I(1)}), L({I(1), I(0)}), "bool True"},
        {"(1, 2) <= (1, 2)", value_le, T({I(1), I(2)}), T({I(1), I(2)}), "bool True"},
        {"[1, 'a'] < [1, 2]", value_lt, L({I(1), S("a")}), L({I(1), I(2)}), "TypeError: '<' not supported"},
        {"[1] < (1,)", value_lt, L({I(1)}), T({I(1)}), "TypeError: '<' not supported"},
        {"1 < 'a'", value_lt, I(1), S("a"), "TypeError: '<' not supported"},
        {"None < None", value_le, make_none(), make_none(), "TypeError: '<' not supported"},
        {"complex < complex", value_lt, C(1, 0), C(2, 0), "TypeError: '<' not supported"},
        {"Fraction < 'a'", value_lt, Frac(1, 2), S("a"), "TypeError: unsupported operand for <"},
        {"{1} < {1, 2}", value_lt, Set({I(1)}), Set({I(1), I(2)}), "bool True"},
        {"{1, 2} < {1, 2}", value_lt, Set({I(1), I(2)}), Set({I(2), I(1)}), "bool False"},
        {"{1, 2} <= {1, 2}", value_le, Set({I(1), I(2)}), Set({I(2), I(1)}), "bool True"},
        {"{1} < [1]", value_lt, Set({I(1)}), L({I(1)}), "TypeError: unsupported operand for <"},
        {"[1] <= {1}", value_le, L({I(1)}), Set({I(1)}), "TypeError: unsupported operand for <="},
    });
}

TEST(Compare, SortIsStableAndFinishesOnFailures) {
    // Takes its items by value, since value_sorted reorders them in place. The error comes back
    // through an optional, so both the order reached and the error text can be looked at after a
    // failure.
    auto sorted = [](Items v) {
        std::optional<ScriptError> err;
        value_sorted(v, err);
        return std::make_pair(value_repr(L(v)), err ? describe(*err) : std::string("ok"));
    };
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(sorted({I(3), I(1), I(2)}), (P{"[1, 2, 3]", "ok"}));
    // The three values are equal but print differently, which makes a change in their order
    // visible.
    EXPECT_EQ(sorted({I(1), B(true), F(1.0)}), (P{"[1, True, 1.0]", "ok"}));
    EXPECT_EQ(sorted({I(2), F(1.0), B(true), I(0), I(1)}), (P{"[0, 1.0, True, 1, 2]", "ok"}));
    // Just the error is checked: once a comparison has failed, the order of the items is not part
    // of the expectation.
    EXPECT_EQ(sorted({I(1), F(kNaN), I(0)}).second, "Unsupported: nan");
    EXPECT_EQ(sorted({I(1), S("a")}).second, "TypeError: '<' not supported");

    // Above 20 items the merge sort takes over: equal values keep their order there too.
    Items many;
    for (int k = 0; k < 45; ++k) {
        // As 7 and 5 share no factor, the 45 items give each key from 0 to 4 nine times. The next
        // line rotates float, int and Fraction, so the equal values of one key appear in three
        // distinguishable forms.
        int key = (k * 7) % 5;
        many.push_back(k % 3 == 0 ? F(key) : k % 3 == 1 ? I(key) : Frac(key, 1));
    }
    // The stable order is built without sorting, by collecting the items of each key in their
    // original sequence.
    Items expected;
    for (int key = 0; key < 5; ++key)
        for (const ScriptValue& v : many)
            if (*value_to_float(v) == key) expected.push_back(v);
    EXPECT_EQ(sorted(many), (P{value_repr(L(expected)), "ok"}));

    Items with_nan = many;
    // Placed well inside the list, so the failure occurs during the work of the merge sort.
    with_nan[30] = F(kNaN);
    auto [text, error] = sorted(with_nan);
    EXPECT_EQ(error, "Unsupported: nan");
    EXPECT_NE(text.find("nan"), std::string::npos); // every item is still there
}

// Text forms

TEST(TextForms, Repr) {
    mpz_class p5000;
    mpz_ui_pow_ui(p5000.get_mpz_t(), 10, 5000);
    // Floats switch to an exponent from 1e16 upwards and below 0.0001, as in CPython. Complex
    // parts drop the trailing ".0", and a real part of +0.0 is left out, while -0.0 is kept and
    // brings the parentheses. Text prefers single quotes, changes to double quotes when it
    // contains just a single quote, and escapes when it contains both. An integer too long for
    // decimal output is described by its bit count: 10^5000 needs 16610 bits.
    const std::pair<ScriptValue, const char*> cases[] = {
        {F(1e16), "1e+16"},
        {F(1e15), "1000000000000000.0"},
        {F(1e-05), "1e-05"},
        {F(0.0001), "0.0001"},
        {F(0.1), "0.1"},
        {F(-0.0), "-0.0"},
        {F(1.0 / 3), "0.3333333333333333"},
        {F(1.5e17), "1.5e+17"},
        {F(5e-324), "5e-324"},
        {F(2.0), "2.0"},
        {F(kNaN), "nan"},
        {F(-kInf), "-inf"},
        {C(0.0, 2.0), "2j"},
        {C(-0.0, 2.0), "(-0+2j)"},
        {C(1.0, -2.5), "(1-2.5j)"},
        {C(1.0, kNaN), "(1+nanj)"},
        {C(0.0, -kInf), "-infj"},
        {C(1e16, 1.0), "(1e+16+1j)"},
        {T({I(1)}), "(1,)"},
        {T({}), "()"},
        {Set({}), "set()"},
        {Set({I(1), S("a")}), "{1, 'a'}"},
        {D({}), "{}"},
        {D({{S("a"), I(1)}}), "{'a': 1}"},
        {L({I(1), S("a"), F(2.5)}), "[1, 'a', 2.5]"},
        {Frac(-1, 3), "Fraction(-1, 3)"},
        {Frac(6, 3), "Fraction(2, 1)"},
        {B(true), "True"},
        {make_none(), "None"},
        {S("it's"), "\"it's\""},
        {S("a\"b'c"), "'a\"b\\'c'"},
        {S("\t"), "'\\t'"},
        {S("\x07"), "'\\x07'"},
        {Pow2(64), "18446744073709551616"},
        {bigint_to_value(mpz_class(-p5000)), "<int of 16610 bits>"},
        {new_function(nullptr), "<function>"},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(value_repr(v), expected);
    }
}

TEST(TextForms, ToText) {
    // to_text is the display form: a Fraction prints as a ratio and drops a denominator of 1, and
    // text has no quotes. The quotes return for text inside a list, because elements are written
    // in their repr form.
    EXPECT_EQ(to_text(Frac(6, 3)), "2");
    EXPECT_EQ(to_text(Frac(-1, 3)), "-1/3");
    EXPECT_EQ(to_text(S("it's")), "it's");
    EXPECT_EQ(to_text(L({S("a")})), "['a']");
    EXPECT_EQ(to_text(F(100.0)), "100.0");
}

TEST(TextForms, IntToDecimalLimit) {
    mpz_class p4299, p4300;
    mpz_ui_pow_ui(p4299.get_mpz_t(), 10, 4299);
    mpz_ui_pow_ui(p4300.get_mpz_t(), 10, 4300);
    // 10^4299 is a one followed by 4299 zeros, which makes exactly the 4300 digits that are still
    // permitted. 10^4300 has one more and fails.
    EXPECT_EQ(int_to_decimal(p4299)->size(), 4300u);
    EXPECT_EQ(shown_error(int_to_decimal(p4300)),
              "ValueError: Exceeds the limit (4300 digits) for integer string conversion; use "
              "sys.set_int_max_str_digits() to increase the limit");
    // 1 - 10^4300 is a minus sign and 4300 nines. The sign does not count towards the limit,
    // although the text is 4301 characters long.
    auto neg = int_to_decimal(mpz_class(1 - p4300));
    ASSERT_TRUE(neg);
    EXPECT_EQ(*neg, "-" + std::string(4300, '9'));
}

// Containers that hold themselves

TEST(SelfContaining, ReprEqualityOrderingAndJsonEndCleanly) {
    // The list's second element is a handle to its own payload. Such a cycle keeps the reference
    // count above zero, so it has to be undone by hand at the end of the test.
    ScriptValue list = L({I(1)});
    list.items().push_back(list);
    ScriptValue dict = D({});
    dict.pairs().push_back({S("a"), dict});
    ScriptValue inner = L({});
    ScriptValue tuple = T({inner});
    // The tuple itself cannot be changed, so the cycle is closed through the list it contains. The
    // tuple sees the new element because both handles share one payload.
    inner.items().push_back(tuple);
    ScriptValue set = Set({});
    set.items().push_back(set);

    EXPECT_EQ(value_repr(list), "[1, [...]]");
    EXPECT_EQ(value_repr(dict), "{'a': {...}}");
    // A container met again while it is still being printed is replaced by a marker in its own
    // brackets. Starting from the tuple or from the inner list therefore gives two different texts
    // for the same cycle.
    EXPECT_EQ(value_repr(tuple), "([(...)],)");
    EXPECT_EQ(value_repr(inner), "[([...],)]");
    EXPECT_EQ(value_repr(set), "{{...}}");

    // No differing element can ever be found here, so the comparison has to be stopped by a depth
    // limit. value_equal answers with a plain truth value and gives false, where value_lt and
    // value_to_json report the recursion error.
    EXPECT_FALSE(value_equal(list, list));
    EXPECT_FALSE(value_equal(dict, dict));
    EXPECT_FALSE(value_equal(set, set));
    EXPECT_EQ(shown(value_lt(list, list)), "Error: maximum recursion depth exceeded");
    EXPECT_EQ(shown_error(value_to_json(list)), "Error: maximum recursion depth exceeded");
    EXPECT_EQ(shown_error(value_to_json(dict)), "Error: maximum recursion depth exceeded");

    // Break the cycles so the payloads are released.
    list.items().pop_back();
    dict.pairs().clear();
    // Emptying the inner list drops its reference to the tuple, which is enough to open the cycle
    // that runs through both.
    inner.items().clear();
    set.items().clear();
}

TEST(SelfContaining, DeepButFiniteNestingStaysWithinTheLimit) {
    ScriptValue a = L({}), b = L({});
    // Two separate structures of the same shape, so equality has to descend through all the levels
    // instead of meeting one shared payload.
    for (int k = 0; k < 100; ++k) {
        a = L({a});
        b = L({b});
    }
    EXPECT_TRUE(value_equal(a, b));
    EXPECT_TRUE(value_to_json(a));
    // The innermost empty list and 100 lists around it make 101 pairs of brackets, or 202
    // characters. A marker for a repeated container or a cut at some depth would change that
    // length.
    EXPECT_EQ(value_repr(a).size(), 202u);
}

} // namespace
