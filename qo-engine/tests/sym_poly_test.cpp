// Polynomials: arithmetic on exact coefficient arrays and the reading of an expression as
// coefficients in a generator.
#include "pyval.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "symval.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qo;
using namespace symval;
using K = ExprNode::Kind;
using Coeffs = std::vector<mpq_class>;

// The index of a coefficient is its power, lowest first, so P({1, 0, 3}) stands for 1 + 3*x**2 and
// P({}) for the zero polynomial.
PolyParts P(Coeffs c) { return PolyParts{std::move(c), "x", {}}; }

// Zeros above the highest power are dropped, and zeros below it stay: [1, 1] * [-1, 1] gives -1,
// then 1 - 1 = 0, then 1, so [-1, 0, 1]. Vectors of different length compare unequal, so a zero
// result left as [0, 0] would fail against the expected {}.
TEST(PolyArithmetic, ExactAndTrimmed) {
    struct Case {
        const char* what;
        // Computed while the table is being built, before the loop sets a trace, so an exception
        // in the arithmetic carries no case label.
        PolyParts got;
        Coeffs want;
    } cases[] = {
        {"[1, 2] + [-1, -2] cancels to nothing", poly_add(P({1, 2}), {-1, -2}), {}},
        {"[1] + [0, 0, 3]", poly_add(P({1}), {0, 0, 3}), {1, 0, 3}},
        {"-[1, -1/2]", poly_neg(P({1, mpq_class(-1, 2)})), {-1, mpq_class(1, 2)}},
        {"[1, 1] * [-1, 1]", poly_mul(P({1, 1}), {-1, 1}), {-1, 0, 1}},
        {"[1, 1] * []", poly_mul(P({1, 1}), {}), {}},
        {"[] * [1, 1]", poly_mul(P({}), {1, 1}), {}},
        {"[1, 1] ** 3", poly_pow(P({1, 1}), 3), {1, 3, 3, 1}},
        {"[1, 1] ** 0", poly_pow(P({1, 1}), 0), {1}},
        {"zero ** 0 is 1", poly_pow(P({}), 0), {1}},
        {"zero ** 2", poly_pow(P({}), 2), {}},
        {"[1/2, 1/3] ** 2",
         poly_pow(P({mpq_class(1, 2), mpq_class(1, 3)}), 2),
         {mpq_class(1, 4), mpq_class(1, 3), mpq_class(1, 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.coeffs, c.want);
        // The generator's name survives even where the coefficients cancel to nothing.
        EXPECT_EQ(c.got.gen, "x");
        EXPECT_FALSE(c.got.sym);
    }
}

TEST(PolyArithmetic, ResultsDropTheIrrationalList) {
    PolyParts p = P({1, 1});
    // Gives the left operand a second list, with pi in it, beside its rational coefficients; a
    // result that kept this list would describe the operand and not itself.
    p.sym = make_ref<SymCoeffs>();
    p.sym->items = {N(1), pi()};
    EXPECT_FALSE(poly_add(p, {1}).sym);
    EXPECT_FALSE(poly_mul(p, {2}).sym);
    EXPECT_FALSE(poly_neg(p).sym);
}

// The coefficient expressions as texts, or "none".
std::string coeff_texts(const ExprRef& node, const char* gen = "x") {
    // An empty result means that the expression is no polynomial in gen. Otherwise the entries run
    // from power 0 upwards and are compared as printed, so the expected texts depend on the
    // printer's term order ("y + 2").
    auto cs = expr_coeffs(*node, gen);
    if (!cs) return "none";
    std::string out = "[";
    for (std::size_t i = 0; i < cs->size(); ++i) out += (i ? ", " : "") + sym_print(*(*cs)[i]);
    return out + "]";
}

// Other symbols and pi count as constants here. (x/2 + 1)**3 gives 1, 3 * 1/2, 3 * 1/4 and 1/8.
// Unlike the arithmetic above, a cancelled top power keeps its place: (x + 1)*(x - 1) - x**2 reads
// as [-1, 0, 0], so the length does not prove the degree.
TEST(ExprCoeffs, PolynomialsInTheGenerator) {
    ExprRef x = X("x"), y = X("y");
    struct Case {
        const char* what;
        ExprRef node;
        const char* want;
    } cases[] = {
        {"a constant", N(3), "[3]"},
        {"another symbol is a constant", y, "[y]"},
        {"the generator", x, "[0, 1]"},
        {"x**2", pw(x, N(2)), "[0, 0, 1]"},
        {"x*y + 2*x + 3", add({mul({x, y}), mul({N(2), x}), N(3)}), "[3, y + 2]"},
        {"(x + 1)**2 unexpanded", pw(add({x, N(1)}), N(2)), "[1, 2, 1]"},
        {"(x/2 + 1)**3", pw(add({mul({Q(1, 2), x}), N(1)}), N(3)), "[1, 3/2, 3/4, 1/8]"},
        {"(x + y)**2", pw(add({x, y}), N(2)), "[y**2, 2*y, 1]"},
        {"(x + 1)*(x + y)", mul({add({x, N(1)}), add({x, y})}), "[y, y + 1, 1]"},
        {"not trimmed", add({mul({add({x, N(1)}), add({x, N(-1)})}), mul({N(-1), pw(x, N(2))})}), "[-1, 0, 0]"},
        {"x/2 + pi", add({mul({Q(1, 2), x}), pi()}), "[pi, 1/2]"},
        {"sin(x)", fn(ExprNode::Sin, x), "none"},
        {"1/x", pw(x, N(-1)), "none"},
        {"sqrt(x)", pw(x, Q(1, 2)), "none"},
        {"x**513", pw(x, N(513)), "none"},
        {"x**y", pw(x, y), "none"},
        {"a sum with a function of x", add({x, fn(ExprNode::Exp, x)}), "none"},
        {"x named by prefix is another symbol", X("xx"), "[xx]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(coeff_texts(c.node), c.want);
    }
    // The largest power accepted here, next to the refused 513 in the table; powers 0 to 512 make
    // 513 entries.
    auto big = expr_coeffs(*pw(x, N(512)), "x");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 513u);
    EXPECT_EQ(sym_print(*big->back()), "1");
}

TEST(PolyOperand, RationalPolynomialsOnly) {
    using pyval::F;
    using pyval::S;
    struct Case {
        const char* what;
        ScriptValue v;
        // nullopt means refused, which differs from an empty Coeffs, the zero polynomial.
        std::optional<Coeffs> want;
    } cases[] = {
        {"an int", pyval::I(3), Coeffs{3}},
        {"a float is exact", F(0.5), Coeffs{mpq_class(1, 2)}},
        {"the generator", new_expr(X("x")), Coeffs{0, 1}},
        {"a polynomial expression", new_expr(add({pw(X("x"), N(2)), N(-1)})), Coeffs{-1, 0, 1}},
        {"another symbol", new_expr(X("y")), std::nullopt},
        {"pi as a coefficient", new_expr(mul({pi(), X("x")})), std::nullopt},
        {"a function of x", new_expr(fn(ExprNode::Sin, X("x"))), std::nullopt},
        {"a NaN float", F(std::nan("")), std::nullopt},
        {"a str", S("x"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = poly_operand("x", c.v);
        // Stops the test on a mismatch, so c.want is dereferenced below only when it holds a
        // value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->coeffs, *c.want);
            EXPECT_EQ(got->gen, "x");
        }
    }
    // A Poly brings its own generator, whatever was asked for.
    auto own = poly_operand("x", new_poly({1, 2}, "t"));
    // The gen that comes back can differ from the name passed in, so a caller has to read it
    // before combining coefficients.
    ASSERT_TRUE(own);
    EXPECT_EQ(own->gen, "t");
    EXPECT_EQ(own->coeffs, (Coeffs{1, 2}));
}

TEST(PolyAsExpr, TermsOfTheCoefficients) {
    EXPECT_EQ(sym_print(*poly_as_expr(P({0, 1}))), "x");
    // The kind is checked beside the text because the tree must collapse to a bare symbol, with no
    // zero term or factor 1 left around it.
    EXPECT_EQ(poly_as_expr(P({0, 1}))->kind, K::Symbol);
    EXPECT_EQ(sym_print(*poly_as_expr(P({2}))), "2");
    EXPECT_EQ(poly_as_expr(P({2}))->kind, K::Number);
    // Printed from the highest power down, the reverse of the array, with the zero x term left
    // out.
    EXPECT_EQ(sym_print(*poly_as_expr(P({1, 0, 3}))), "3*x**2 + 1");
}

} // namespace
