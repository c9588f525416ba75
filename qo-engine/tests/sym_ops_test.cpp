// The runtime's operators on Expr and Poly operands: which kind a result has, its text, and the
// errors for operands that cannot be made symbolic.
#include "pyval.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "qo/text/json.hpp"
#include "symval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace qo;
using namespace pyval;
using K = ExprNode::Kind;

ScriptValue sym(const char* name) { return new_expr(ExprNode::make_symbol(name)); }
// The denominator is cast to unsigned, so a minus sign belongs in n, as in num(-7, 2); a negative
// d would wrap to a huge value.
ScriptValue num(long n, long d = 1) { return new_expr(expr_number(small_rational(n, static_cast<std::uint64_t>(d)))); }

// A result stays a Poly while the other operand can be read as a polynomial in the same generator
// with rational coefficients: x and x - 1 qualify, y and pi do not. Division gives an Expr even
// for p / 2, and so does a power with a negative, fractional or too large exponent.
TEST(SymOperators, PolyMeetsPolynomialsAndOtherwiseExpressions) {
    ScriptValue p = new_poly({1, 0, 1}, "x"), q = new_poly({0, 1}, "x");
    // Each row gives a label, the operator, its two operands and the expected kind with its text,
    // or the error. Coefficients run from the constant up, so p is x**2 + 1 and q is x. Floats
    // enter by their exact value: 0.5 is 1/2, and 2.0 works as the integer exponent 2.
    run({
        {"p + q", value_add, p, q, "Poly Poly(x**2 + x + 1, x, domain='QQ')"},
        {"p - p", value_sub, p, p, "Poly Poly(0, x, domain='QQ')"},
        {"p * 2", value_mul, p, I(2), "Poly Poly(2*x**2 + 2, x, domain='QQ')"},
        {"3 + q takes q's generator", value_add, I(3), q, "Poly Poly(x + 3, x, domain='QQ')"},
        {"2 - q", value_sub, I(2), q, "Poly Poly(-x + 2, x, domain='QQ')"},
        {"p * 0.5 exactly", value_mul, p, F(0.5), "Poly Poly(x**2/2 + 1/2, x, domain='QQ')"},
        {"p + the symbol x", value_add, p, sym("x"), "Poly Poly(x**2 + x + 1, x, domain='QQ')"},
        {"p * (x - 1) as an Expr", value_mul, p, new_expr(collect_terms({ExprNode::make_symbol("x"), expr_int(-1)})),
         "Poly Poly(x**3 - x**2 + x - 1, x, domain='QQ')"},
        {"p + y is an Expr", value_add, p, sym("y"), "Expr x**2 + y + 1"},
        {"p * pi is an Expr", value_mul, p, new_expr(expr_const(K::Pi)), "Expr pi*(x**2 + 1)"},
        {"p / 2 is an Expr", value_truediv, p, I(2), "Expr x**2/2 + 1/2"},
        {"p ** 2", value_pow, p, I(2), "Poly Poly(x**4 + 2*x**2 + 1, x, domain='QQ')"},
        {"p ** 0", value_pow, p, I(0), "Poly Poly(1, x, domain='QQ')"},
        {"p ** Expr 2", value_pow, p, num(2), "Poly Poly(x**4 + 2*x**2 + 1, x, domain='QQ')"},
        {"p ** 600", value_pow, p, I(600), "Expr (x**2 + 1)**600"},
        {"p ** 513", value_pow, p, I(513), "Expr (x**2 + 1)**513"},
        {"p ** -1", value_pow, p, I(-1), "Expr 1/(x**2 + 1)"},
        {"p ** 0.5", value_pow, p, F(0.5), "Expr sqrt(x**2 + 1)"},
        {"p ** 2.0 is exact", value_pow, p, F(2.0), "Poly Poly(x**4 + 2*x**2 + 1, x, domain='QQ')"},
        {"2 ** p", value_pow, I(2), p, "Expr 2**(x**2 + 1)"},
        {"p + a str", value_add, p, S("a"), "TypeError: cannot use str as an expression"},
        {"a str + p", value_add, S("a"), p, "TypeError: cannot use str as an expression"},
        {"None * p", value_mul, None(), p, "TypeError: cannot use NoneType as an expression"},
        {"p - nan", value_sub, p, F(std::nan("")), "TypeError: cannot use float as an expression"},
        {"p / a list", value_truediv, p, L({}), "TypeError: cannot use list as an expression"},
    });
    auto big = value_pow(p, I(512));
    ASSERT_TRUE(big);
    ASSERT_EQ(big->kind(), Kind::Poly);
    // 512 is the last exponent that keeps a Poly, as the 513 row above shows. The degree is 2 *
    // 512 = 1024, and the zero coefficients of the odd powers are stored too, which makes 1025
    // entries.
    EXPECT_EQ(big->as_poly().coeffs.size(), 1025u);
}

// An Expr operand keeps the result an Expr even when it is a plain number, as x - x is the Expr 0.
// Floats convert exactly, so 0.1 becomes its binary fraction over 2**55. Division by zero gives
// zoo, or nan when the dividend is zero or nan, instead of raising an error.
TEST(SymOperators, ExprWithNumbers) {
    ScriptValue x = sym("x"), zero = num(0);
    run({
        {"True + x", value_add, B(true), x, "Expr x + 1"},
        {"x * 0 is the Expr 0", value_mul, x, I(0), "Expr 0"},
        {"x - x is the Expr 0", value_sub, x, x, "Expr 0"},
        {"x + 0.1 is exact", value_add, x, F(0.1), "Expr x + 3602879701896397/36028797018963968"},
        {"Fraction * x", value_mul, Frac(2, 3), x, "Expr 2*x/3"},
        {"big int - x", value_sub, Pow10(20), x, "Expr -x + 100000000000000000000"},
        {"x / 0", value_truediv, x, I(0), "Expr zoo"},
        {"x / 0.0", value_truediv, x, F(0.0), "Expr zoo"},
        {"x / -0.0", value_truediv, x, F(-0.0), "Expr zoo"},
        {"x / False", value_truediv, x, B(false), "Expr zoo"},
        {"0 / Expr 0", value_truediv, I(0), zero, "Expr nan"},
        {"Expr 0 / 0.0", value_truediv, zero, F(0.0), "Expr nan"},
        {"nan / 0", value_truediv, new_expr(expr_const(K::NaN)), I(0), "Expr nan"},
        {"zoo / 0", value_truediv, new_expr(expr_const(K::ComplexInfinity)), I(0), "Expr zoo"},
        {"the zero Poly / 0", value_truediv, new_poly({}, "x"), I(0), "Expr nan"},
        {"1 / x", value_truediv, I(1), x, "Expr 1/x"},
        {"x ** 0.5", value_pow, x, F(0.5), "Expr sqrt(x)"},
        {"2 ** Expr 10", value_pow, I(2), num(10), "Expr 1024"},
        {"Expr 1/2 + 1/2", value_add, num(1, 2), num(1, 2), "Expr 1"},
    });
}

// nan and inf are refused with the non-numbers because neither has an exact rational value. The
// operator is tried with the Expr on either side, and both must give the same message, which names
// the operator and not the type.
TEST(SymOperators, ExprWithValuesThatAreNotNumbers) {
    ScriptValue x = sym("x");
    struct Case {
        const char* what;
        ScriptValue other;
    } others[] = {{"complex", C(1, 2)}, {"str", S("a")},          {"None", None()},
                  {"list", L({I(1)})},  {"nan", F(std::nan(""))}, {"inf", F(INFINITY)}};
    struct Named {
        Binary op;
        const char* text;
    } ops[] = {{value_add, "+"}, {value_sub, "-"}, {value_mul, "*"}, {value_truediv, "/"}, {value_pow, "**"}};
    for (const auto& o : others)
        for (const auto& op : ops) {
            SCOPED_TRACE(std::string(o.what) + " " + op.text);
            std::string want = std::string("TypeError: unsupported operand for ") + op.text;
            EXPECT_EQ(shown(op.op(x, o.other)), want);
            EXPECT_EQ(shown(op.op(o.other, x)), want);
        }
}

// Negation keeps the kind and the generator: {1, -2} is 1 - 2*t, so its negative prints as 2*t -
// 1. The zero polynomial stays a Poly.
TEST(SymOperators, UnaryMinus) {
    EXPECT_EQ(shown(value_neg(new_poly({1, -2}, "t"))), "Poly Poly(2*t - 1, t, domain='QQ')");
    EXPECT_EQ(shown(value_neg(new_poly({}, "t"))), "Poly Poly(0, t, domain='QQ')");
    EXPECT_EQ(shown(value_neg(num(3))), "Expr -3");
}

TEST(SymOperators, TreesPastTheDepthLimitAreRefused) {
    // A non-integer power of a power stays nested, so each step adds a level.
    ScriptValue v = sym("x"), y = sym("y");
    Result<ScriptValue> r = v;
    std::uint32_t steps = 0;
    // The step bound ends the loop if nothing is ever refused, so a lost depth check fails at the
    // assertion below instead of building ever deeper trees.
    while (r && steps <= kMaxExprDepth) {
        r = value_pow(*r, y);
        ++steps;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(describe(r.error()), "ValueError: maximum recursion depth exceeded");
    // This pins the exact step. The symbol x is one level and step k gives k + 1 levels, so step
    // kMaxExprDepth is the first to pass the limit.
    EXPECT_EQ(steps, kMaxExprDepth);
}

// JSON writes an expression as a float when it has a real value, so the integer 2 becomes 2.0.
// With a free symbol, no real value or zoo it falls back to the printed text as a string.
TEST(SymConversions, NumbersJsonAndFloat) {
    struct Case {
        const char* what;
        ScriptValue v;
        const char* json;
    } cases[] = {
        {"a rational", num(1, 4), "0.25"},
        {"sqrt(2)", new_expr(sym_pow(expr_int(2), expr_number(small_rational(1, 2)))), "1.4142135623730951"},
        {"pi + 1", new_expr(collect_terms({expr_const(K::Pi), expr_int(1)})), "4.141592653589793"},
        {"a symbol", sym("x"), R"("x")"},
        {"an integer", new_expr(expr_int(2)), "2.0"},
        {"sqrt(-1)", new_expr(sym_pow(expr_int(-1), expr_number(small_rational(1, 2)))), R"j("sqrt(-1)")j"},
        {"zoo", new_expr(expr_const(K::ComplexInfinity)), R"("zoo")"},
        {"a Poly", new_poly({1, 2}, "x"), R"("2*x + 1")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto j = value_to_json(c.v);
        ASSERT_TRUE(j);
        EXPECT_EQ(json::write(*j), c.json);
    }
    EXPECT_EQ(show(builtin_float(num(7, 2))), "3.5");
    // int() cuts towards zero: -3.5 gives -3, where rounding down would give -4.
    EXPECT_EQ(show(builtin_int(num(-7, 2))), "-3");
    EXPECT_EQ(show(builtin_float(sym("x"))), "TypeError: Cannot convert expression to float");
}

// float(), int() and the JSON text take the value evalf gives: the whole exponent of an integer
// power, and an infinity written as the float writer writes one.
TEST(SymConversions, FloatIntAndJsonTakeTheEvalfValue) {
    using namespace symval;
    // Exactly 1 + 2**-40. Raised to 2**33 it is close to exp(2**-7), or 1.00784, so a result of
    // 1.0 would mean that the small part was lost.
    ExprRef near_one = add({N(1), pw(N(2), N(-40))});
    // The cosine of so small a number rounds to 1 in double precision. The difference 1 - cos is
    // then 0 and its logarithm -inf, which is what that row expects.
    ExprRef tiny = expr_number(mpq_class(1e-11)); // the float 1e-11, exactly
    // 2**64 + 1 is odd, but as a double it would round to the even 2**64 and flip the sign of
    // (-1)**n. exp(1000) is past the double range: float gives inf, int overflows, and JSON, which
    // has no infinity, gets null. Without a real value, float and int raise the TypeError and JSON
    // keeps the text.
    struct Case {
        const char* what;
        ExprRef node;
        const char* evalf;
        const char* as_float;
        const char* as_int;
        const char* json;
    } cases[] = {
        {"(1 + 2**-40)**(2**33)", pw(near_one, BigN("8589934592")), "1.0078430971477148", "1.0078430971477148", "1",
         "1.0078430971477148"},
        {"(-1)**(2**64 + 1)", raw(K::Pow, {N(-1), BigN("18446744073709551617")}), "-1.0", "-1.0", "-1", "-1.0"},
        {"2**-(2**40)", raw(K::Pow, {N(2), BigN("-1099511627776")}), "0.0", "0.0", "0", "0.0"},
        {"exp(1000)", fn(ExprNode::Exp, N(1000)), "inf", "inf", "OverflowError", "null"},
        {"log(1 - cos(1e-11))", fn(ExprNode::Log, add({N(1), mul({N(-1), fn(ExprNode::Cos, tiny)})})), "-inf", "-inf",
         "OverflowError", "null"},
        {"sqrt(-1)", pw(N(-1), Q(1, 2)), "(nan+nanj)", "TypeError: Cannot convert expression to float",
         "TypeError: Cannot convert expression to float", R"j("sqrt(-1)")j"},
        {"csc(0) stored", raw_func(ExprNode::Csc, N(0)), "nan", "TypeError: Cannot convert expression to float",
         "TypeError: Cannot convert expression to float", R"j("csc(0)")j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptValue v = new_expr(c.node);
        EXPECT_EQ(show(call_method(v, "evalf", {})), c.evalf);
        EXPECT_EQ(show(builtin_float(v)), c.as_float);
        EXPECT_EQ(show(builtin_int(v)), c.as_int);
        auto j = value_to_json(v);
        ASSERT_TRUE(j);
        EXPECT_EQ(json::write(*j), c.json);
    }
}

} // namespace

namespace {

// A step limit for one test body, put back however the body ends.
struct StepLimit {
    // The budget is an absolute value of the running step counter, so the current count is added
    // to the allowance. Clearing the flag keeps an earlier overrun from being taken for this
    // one's.
    explicit StepLimit(std::uint64_t steps) {
        set_step_budget(read_step_counter() + steps);
        clear_budget_exceeded();
    }
    // Sets the highest possible budget, not the one in force before, so a StepLimit nested in
    // another would lift the outer limit when it ends.
    ~StepLimit() { set_step_budget(~std::uint64_t{0}); }
};

ScriptValue symbols_sum(std::initializer_list<const char*> names) {
    ExprList terms;
    for (const char* n : names) terms.push_back(ExprNode::make_symbol(n));
    return new_expr(collect_terms(std::move(terms)));
}

} // namespace

// Operations whose work grows with their operands count it, so a work limit ends each of them
// with the limit's error soon after the limit rather than after minutes of work.
TEST(SymWork, LongOperationsEndAtTheWorkLimit) {
    ScriptValue big7 = *value_pow(I(7), I(2000));
    ScriptValue x = new_poly({0, 1}, "x");
    ScriptValue five = symbols_sum({"a", "b", "c", "d", "e"});
    // The rows hold callables so that their work starts only once the limit is set; the shared
    // operands above are built without it. Expanded, the 30th power of five symbols would have
    // 46376 terms.
    struct Case {
        const char* what;
        std::function<Result<ScriptValue>()> run;
    } cases[] = {
        {"expand (a+b+c+d+e)**30", [&] { return call_method(*value_pow(five, I(30)), "expand", {}); }},
        {"expand (a+b+c+d+e)**20", [&] { return call_method(*value_pow(five, I(20)), "expand", {}); }},
        {"Poly(7**2000 * (x + 1))**512", [&] { return value_pow(*value_mul(*value_add(x, I(1)), big7), I(512)); }},
        {"Poly(7**2000 * (x + 1))**128", [&] { return value_pow(*value_mul(*value_add(x, I(1)), big7), I(128)); }},
        {"a Poly times the Expr (x + 7**2000)**512, read as coefficients",
         [&] { return value_mul(x, *value_pow(*value_add(new_expr(ExprNode::make_symbol("x")), big7), I(512))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, because the allowance counts from the current step. It lives to
        // the end of the loop body, so the flag is read while the limit still holds.
        StepLimit limit(2'000'000);
        EXPECT_EQ(shown(c.run()), "Unsupported: work limit");
        EXPECT_TRUE(take_budget_exceeded());
    }
}

// The exact integers inside expressions and polynomials keep the integer size limit that plain
// integers keep: a product past it is refused, not built.
TEST(SymWork, ExactIntegersKeepTheIntegerSizeLimit) {
    ScriptValue big = *value_pow(I(3), I(2000000)); // about 3.2 million bits, inside the limit
    ScriptValue e = new_expr(expr_number(mpq_class(big.as_bigint())));
    ScriptValue x = new_poly({0, 1}, "x");
    mpz_class z = big.as_bigint();
    ScriptValue p = *value_add(x, big);
    // The size limit covers denominators as well: squaring this gives x**2 over 3**4000000,
    // although its numerators stay small. The fraction 1/z is already in lowest terms, so it needs
    // no canonicalising.
    ScriptValue over = new_poly({mpq_class(1), mpq_class(mpz_class(1), z)}, "x"); // 1 + x/3**2000000
    // Dividing by the leading coefficient 1/z multiplies the constant z by z, so monic meets the
    // limit although neither coefficient exceeds it.
    ScriptValue ends_small = new_poly({mpq_class(z), mpq_class(mpz_class(1), z)}, "x");
    const std::string refused = "Unsupported: an integer beyond 64 bits";
    EXPECT_EQ(shown(value_mul(big, big)), refused) << "the plain integers' rule";
    // Both factors are inside the limit and only their product, about 6.3 million bits, is past
    // it. In the expand row the unexpanded square has to build without error, since its result is
    // dereferenced; the refusal belongs to expand.
    struct Case {
        const char* what;
        std::function<Result<ScriptValue>()> run;
    } cases[] = {
        {"Expr 3**2000000 squared", [&] { return value_mul(e, e); }},
        {"Expr 3**2000000 times the int", [&] { return value_mul(e, big); }},
        {"2 * x * 3**2000000 * 3**2000000",
         [&] { return value_mul(*value_mul(*value_mul(new_expr(ExprNode::make_symbol("x")), e), I(2)), e); }},
        {"expand (y + 3**2000000)**2",
         [&] {
             return call_method(*value_pow(*value_add(new_expr(ExprNode::make_symbol("y")), e), I(2)), "expand", {});
         }},
        {"Poly(x + 3**2000000)**2", [&] { return value_pow(p, I(2)); }},
        {"Poly(x + 3**2000000) * itself", [&] { return value_mul(p, p); }},
        {"Poly(1 + x/3**2000000)**2", [&] { return value_pow(over, I(2)); }},
        {"monic of 3**2000000 + x/3**2000000", [&] { return call_method(ends_small, "monic", {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(c.run()), refused);
    }
}
