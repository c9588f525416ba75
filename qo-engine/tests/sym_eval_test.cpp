// The methods "expand" and "evalf" of an Expr value: products and small powers of sums multiplied
// out, and the float value with its three ways of failing.
#include "pyval.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "symval.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qo;
using namespace symval;
using K = ExprNode::Kind;

// Puts the base and exponent straight into a Pow node, so that the evalf cases can evaluate powers
// of plain numbers, such as 0**-1, as they are written.
ExprRef raw_pow(ExprRef b, ExprRef x) { return raw(K::Pow, {std::move(b), std::move(x)}); }

// Calls the method by name on an Expr value, without arguments, and returns the result as text. A
// refusal comes back as text too, such as "Unsupported: ...", so results and failures are compared
// in the same way.
std::string method(const ExprRef& node, const char* name) { return pyval::show(call_method(new_expr(node), name, {})); }

TEST(ExprExpand, ProductsAndSmallPowersOfSums) {
    ExprRef x = X("x"), y = X("y"), z = X("z");
    ExprRef x1 = add({x, N(1)});
    // The cases that stay unchanged mark the limits: a power above 64, a negative or fractional
    // exponent, and a sum inside an exponent. The argument of a function is expanded. Like terms
    // are collected afterwards, so x*(x + 1) - x**2 leaves x, and exp(x)*exp(x) becomes exp(2*x).
    struct Case {
        const char* what;
        ExprRef node;
        const char* want;
    } cases[] = {
        {"(x + 1)**2", pw(x1, N(2)), "x**2 + 2*x + 1"},
        {"x*(y + z)", mul({x, add({y, z})}), "x*y + x*z"},
        {"a symbol", x, "x"},
        {"2*x*(x + 1)", mul({N(2), x, x1}), "2*x**2 + 2*x"},
        {"(x + y)*(x - y)", mul({add({x, y}), add({x, mul({N(-1), y})})}),
         "-y**2 + x**2"}, // equal degrees keep the stored order: a product before a power
        {"(x*(x + 1))**2", pw(mul({x, x1}), N(2)), "x**4 + 2*x**3 + x**2"},
        {"exp(x)*(1 + exp(x))", mul({fn(ExprNode::Exp, x), add({N(1), fn(ExprNode::Exp, x)})}), "exp(x) + exp(2*x)"},
        {"(x + 1)**65 stays", pw(x1, N(65)), "(x + 1)**65"},
        {"(x + 1)**(-2) stays", pw(x1, N(-2)), "(x + 1)**(-2)"},
        {"sqrt(x + 1) stays", pw(x1, Q(1, 2)), "sqrt(x + 1)"},
        {"the exponent is not expanded", pw(x, pw(x1, N(2))), "x**((x + 1)**2)"},
        {"sin((x + 1)**2)", fn(ExprNode::Sin, pw(x1, N(2))), "sin(x**2 + 2*x + 1)"},
        {"a sum of products", add({mul({x, x1}), mul({N(-1), pw(x, N(2))})}), "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(method(c.node, "expand"), c.want);
    }
}

TEST(ExprExpand, StoredInCanonicalOrderAndUpToThe64thPower) {
    ExprRef x1 = add({X("x"), N(1)});
    // Calls expr_expand directly because printing puts the highest degree first and would hide the
    // stored order, which runs from the constant upwards.
    ExprRef square = expr_expand(*pw(x1, N(2)));
    ASSERT_EQ(square->kind, K::Add);
    // The size is asserted before the arguments are indexed, since a wrong expansion could hold
    // fewer than three.
    ASSERT_EQ(square->args.size(), 3u);
    EXPECT_EQ(sym_print(*square->args[0]), "1");
    EXPECT_EQ(sym_print(*square->args[1]), "2*x");
    EXPECT_EQ(sym_print(*square->args[2]), "x**2");

    ExprRef p64 = expr_expand(*pw(x1, N(64)));
    ASSERT_EQ(p64->kind, K::Add);
    // One term for each power of x from 0 to 64.
    ASSERT_EQ(p64->args.size(), 65u);
    EXPECT_EQ(sym_print(*p64->args.back()), "x**64");
    // The middle coefficient is far above 2**53, so a double could not hold all its digits;
    // finding it in full shows that the coefficients are computed exactly.
    EXPECT_NE(sym_print(*p64).find(" + 1832624140942590534*x**32 + "), std::string::npos); // C(64, 32)
}

TEST(ExprEvalf, FloatValues) {
    ExprRef x = X("x"), p = pi();
    // 1 + 2**-40: its 2**33-th power shows the whole 64-bit exponent at work (2**31 - 1 would give 1.00196).
    ExprRef near_one = add({N(1), pw(N(2), N(-40))});
    // Two texts stand for failure: nan where no value is defined, as for a symbol or 0**-1, and
    // (nan+nanj) where there is no real result, as for sqrt(-1). Infinities are ordinary values,
    // so log(0) gives -inf. Huge integer exponents must keep their parity: 2**64 + 1 is odd, so -1
    // to that power is -1.0. The Abs node makes the exponent a float 3.0, and a negative base
    // still works with it. In the last case the symbol's nan is returned, not the logarithm's
    // failure.
    struct Case {
        const char* what;
        ExprRef node;
        const char* want;
    } cases[] = {
        {"1/3", Q(1, 3), "0.3333333333333333"},
        {"pi", p, "3.141592653589793"},
        {"E", e(), "2.718281828459045"},
        {"pi**2 by products", raw_pow(p, N(2)), "9.869604401089358"},
        {"pi**-1", raw_pow(p, N(-1)), "0.3183098861837907"},
        {"sqrt(2)", raw_pow(N(2), Q(1, 2)), "1.4142135623730951"},
        {"2**(1/3)", raw_pow(N(2), Q(1, 3)), "1.2599210498948732"},
        {"(-2)**3.0 float exponent", raw_pow(N(-2), raw_func(ExprNode::Abs, N(3))), "-8.0"},
        {"exp(2)", fn(ExprNode::Exp, N(2)), "7.38905609893065"},
        {"pi/2 + 1, left to right", add({mul({Q(1, 2), p}), N(1)}), "2.5707963267948966"},
        {"cot(pi/4)", raw_func(ExprNode::Cot, mul({Q(1, 4), p})), "1.0000000000000002"},
        {"log(0) is -inf", raw_func(ExprNode::Log, N(0)), "-inf"},
        {"a rational beyond the float range", BigN(("1" + std::string(400, '0')).c_str()), "inf"},
        {"(1 + 2**-40)**(2**33)", pw(near_one, BigN("8589934592")), "1.0078430971477148"},
        {"(-1)**(2**32)", raw_pow(N(-1), BigN("4294967296")), "1.0"},
        {"(-1)**(2**64 + 1)", raw_pow(N(-1), BigN("18446744073709551617")), "-1.0"},
        {"2**-(2**40)", raw_pow(N(2), BigN("-1099511627776")), "0.0"},
        {"a symbol", x, "nan"},
        {"zoo", zoo(), "nan"},
        {"nan", nan(), "nan"},
        {"0**-1", raw_pow(N(0), N(-1)), "nan"},
        {"0**(-1/2)", raw_pow(N(0), Q(-1, 2)), "nan"},
        {"csc(0)", raw_func(ExprNode::Csc, N(0)), "nan"},
        {"cot(0)", raw_func(ExprNode::Cot, N(0)), "nan"},
        {"sqrt(-1)", raw_pow(N(-1), Q(1, 2)), "(nan+nanj)"},
        {"(-8)**(1/3)", raw_pow(N(-8), Q(1, 3)), "(nan+nanj)"},
        {"asin(2)", fn(ExprNode::Asin, N(2)), "(nan+nanj)"},
        {"acos(-2)", fn(ExprNode::Acos, N(-2)), "(nan+nanj)"},
        {"log(-1)", fn(ExprNode::Log, N(-1)), "(nan+nanj)"},
        {"a failure ends the walk", add({x, fn(ExprNode::Log, N(-1))}), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing text checks every printed digit and also works for nan, which is not equal to
        // itself as a number.
        EXPECT_EQ(method(c.node, "evalf"), c.want);
    }
}

TEST(ExprEvalf, SymbolsFromTheLookup) {
    ExprRef node = add({pw(X("x"), N(2)), X("y")});
    // Knows only x; the empty result for y stands for a symbol without a value.
    auto lookup = [](std::string_view name) -> std::optional<double> {
        if (name == "x") return 3.0;
        return std::nullopt;
    };
    auto r = expr_evalf(*node, lookup);
    // x**2 alone would be 9, but one unknown symbol makes the whole sum fail.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), EvalfFailure::Undefined);
    auto known = expr_evalf(*pw(X("x"), N(2)), lookup);
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, 9.0);
}

TEST(ExprMethods, OtherNamesAreRefused) {
    EXPECT_EQ(method(X("x"), "subs"), "Unsupported: expression method .subs");
    // The method name has to match in full; beginning with "expand" is not enough.
    EXPECT_EQ(method(X("x"), "expandx"), "Unsupported: expression method .expandx");
}

} // namespace
