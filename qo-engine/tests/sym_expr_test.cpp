// Canonical symbolic expressions: order, sums, products, powers, functions and their text, read
// back through the runtime's repr of an Expr and through a structural dump that shows the stored
// order the printed text hides.
#include "pyval.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "symval.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qo;
using namespace symval;
using K = ExprNode::Kind;

// The stored tree: Add[...] and Mul[...] in stored order, Pow(b, e), functions by name.
std::string shape(const ExprNode& n) {
    // Indexed by the node's function code with no range check, so the names must stand in the
    // order of the codes. A new function code needs its name at the matching position here.
    static const char* const names[] = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                        "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};
    // Joins the children as stored, without sorting or merging, so a wrong canonical order shows
    // in the text. Each child goes back through shape: a product holding 2 and x gives Mul[2, x].
    auto list = [](const char* head, const ExprList& xs) {
        std::string out = head;
        out += '[';
        for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + shape(*xs[i]);
        return out + ']';
    };
    switch (n.kind) {
    case K::Number: return n.number.get_str();
    case K::Pi: return "pi";
    case K::E: return "E";
    case K::Symbol: return n.name;
    case K::Add: return list("Add", n.args);
    case K::Mul: return list("Mul", n.args);
    case K::Pow: return "Pow(" + shape(*n.args[0]) + ", " + shape(*n.args[1]) + ")";
    case K::Func: return std::string(names[n.func]) + "(" + shape(*n.args[0]) + ")";
    case K::ComplexInfinity: return "zoo";
    case K::NaN: return "nan";
    }
    return "?";
}

std::string repr(const ExprRef& n) { return value_repr(new_expr(n)); }

// The label, the node and the dump it must give. The nodes are built while the table is
// initialised, so a builder that crashes does so before any row's label is in force.
struct ShapeCase {
    const char* what;
    ExprRef node;
    const char* shape;
};

void check_shapes(const std::vector<ShapeCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shape(*c.node), c.shape);
    }
}

// Kinds are compared first and contents only within one kind: z precedes 2*y because a symbol
// ranks below a product, although y is the smaller name. Inside a kind the first difference
// decides, so x**3 < y**2 by base and sin(y) < cos(x) by function code, and a prefix precedes the
// longer list.
TEST(ExprOrder, RankThenContents) {
    struct Case {
        const char* what;
        ExprRef a, b;
        Ordering want;
    } cases[] = {
        {"x < xy (prefix)", X("x"), X("xy"), Ordering::Less},
        {"X < x (bytes)", X("X"), X("x"), Ordering::Less},
        {"x == x", X("x"), X("x"), Ordering::Equal},
        {"bytes above 127 are unsigned", X("\xc3\xa9"), X("z"), Ordering::Greater},
        {"-1000 < pi", N(-1000), pi(), Ordering::Less},
        {"-1 < 1/2", N(-1), Q(1, 2), Ordering::Less},
        {"pi < a", pi(), X("a"), Ordering::Less},
        {"zoo < nan", zoo(), nan(), Ordering::Less},
        {"nan == nan", nan(), nan(), Ordering::Equal},
        {"sum prefix", raw(K::Add, {N(1), X("x")}), raw(K::Add, {N(1), X("x"), X("y")}), Ordering::Less},
        {"product coefficient", raw(K::Mul, {N(3), X("x")}), raw(K::Mul, {N(2), X("x")}), Ordering::Greater},
        {"x**3 < y**2 (base first)", raw(K::Pow, {X("x"), N(3)}), raw(K::Pow, {X("y"), N(2)}), Ordering::Less},
        {"x**2 < x**3", raw(K::Pow, {X("x"), N(2)}), raw(K::Pow, {X("x"), N(3)}), Ordering::Less},
        {"sin(y) < cos(x) (code first)", fn(ExprNode::Sin, X("y")), fn(ExprNode::Cos, X("x")), Ordering::Less},
        {"exp(x) < log(x)", fn(ExprNode::Exp, X("x")), fn(ExprNode::Log, X("x")), Ordering::Less},
        {"z < 2*y (symbol before product)", X("z"), mul({N(2), X("y")}), Ordering::Less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expr_order(*c.a, *c.b), c.want);
        // The mirrored answer: sorting needs an antisymmetric order, so each pair is compared both
        // ways round. If x against xy is Less, xy against x must be Greater.
        Ordering back = c.want == Ordering::Less      ? Ordering::Greater
                        : c.want == Ordering::Greater ? Ordering::Less
                                                      : Ordering::Equal;
        EXPECT_EQ(expr_order(*c.b, *c.a), back);
    }
}

// Names come out of a left-to-right walk, not sorted: y**x*sin(x) gives y from the base and x from
// the exponent, and the x inside sin is already listed. Constants add nothing, so 2*pi gives an
// empty list.
TEST(FreeSymbols, FirstAppearanceInStoredOrder) {
    struct Case {
        const char* what;
        ExprRef node;
        std::vector<std::string> want;
    } cases[] = {
        {"y**x*sin(x)", raw(K::Mul, {raw(K::Pow, {X("y"), X("x")}), fn(ExprNode::Sin, X("x"))}), {"y", "x"}},
        {"2*pi", mul({N(2), pi()}), {}},
        {"x*y + x**z", raw(K::Add, {raw(K::Mul, {X("x"), X("y")}), raw(K::Pow, {X("x"), X("z")})}), {"x", "y", "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(free_symbols(*c.node), c.want);
    }
    std::vector<std::string> list{"x"};
    // This overload extends a list the caller already holds. The sum is stored as x, y whatever
    // order it was given in; x is found in the list, so only y is appended.
    free_symbols(*add({X("y"), X("x")}), list);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "y"})) << "appends only names not yet listed";
}

// Terms merge when they agree apart from their number: 2x and 3x give 5x, while x and 2xy stay
// apart. A coefficient that reaches 0 drops its term, a sum with one term left is that term
// itself, and a sum with none is 0.
TEST(CollectTerms, CanonicalSums) {
    ExprRef x = X("x"), y = X("y");
    // The order is that of the merged terms: x + y + x becomes y and 2x, and the symbol precedes
    // the product. Nested sums are flattened, so their numbers meet. zoo absorbs a finite number,
    // but zoo + zoo is undefined and gives nan. Polynomial coefficients run from the constant up,
    // so {1, 0, 3} is 1 + 3*x**2.
    check_shapes({
        {"empty", add({}), "0"},
        {"one symbol", add({x}), "x"},
        {"2 + 3", add({N(2), N(3)}), "5"},
        {"1/2 + x + 1/2", add({Q(1, 2), x, Q(1, 2)}), "Add[1, x]"},
        {"x + x", add({x, x}), "Mul[2, x]"},
        {"2x + 3x", add({mul({N(2), x}), mul({N(3), x})}), "Mul[5, x]"},
        {"x - x", add({x, mul({N(-1), x})}), "0"},
        {"3 + x - x", add({N(3), x, mul({N(-1), x})}), "3"},
        {"x + y + x", add({x, y, x}), "Add[y, Mul[2, x]]"},
        {"(1 + x) + (2 + y)", add({add({N(1), x}), add({N(2), y})}), "Add[3, x, y]"},
        {"x + 2xy", add({x, mul({N(2), x, y})}), "Add[x, Mul[2, x, y]]"},
        {"terms ascend", add({fn(ExprNode::Sin, x), pw(x, N(2)), mul({N(2), x}), y, N(3)}),
         "Add[3, y, Mul[2, x], Pow(x, 2), sin(x)]"},
        {"zoo + 1", add({zoo(), N(1)}), "zoo"},
        {"zoo + zoo", add({zoo(), zoo()}), "nan"},
        {"nan + zoo", add({nan(), zoo()}), "nan"},
        {"polynomial 1 + 3x**2", poly_terms_sum({mpq_class(1), mpq_class(0), mpq_class(3)}, "x"),
         "Add[1, Mul[3, Pow(x, 2)]]"},
        {"zero polynomial", poly_terms_sum({}, "x"), "0"},
    });
}

TEST(CollectTerms, SplitAndScale) {
    ExprRef x = X("x"), y = X("y");
    struct Case {
        const char* what;
        ExprRef term;
        const char* coeff;
        const char* part;
    } splits[] = {
        {"3xy", mul({N(3), x, y}), "3", "Mul[x, y]"},
        {"x", x, "1", "x"},
        {"5", N(5), "5", "1"},
        {"-x", mul({N(-1), x}), "-1", "x"},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE(c.what);
        // The coefficient times the part must equal the term. A term with no number in front has
        // coefficient 1, and a bare number has part 1, so 5 splits into 5 and 1.
        auto [coeff, part] = split_coeff(c.term);
        EXPECT_EQ(coeff.get_str(), c.coeff);
        EXPECT_EQ(shape(*part), c.part);
    }
    // Scaling has to leave a canonical node: 0 collapses to the number 0, 1 leaves no Mul[1, x]
    // behind, and a factor on a sum is pushed into its terms.
    check_shapes({
        {"0 * x", scale_term(0, x), "0"},
        {"7 * 1", scale_term(7, N(1)), "7"},
        {"1 * x", scale_term(1, x), "x"},
        {"2 * xy", scale_term(2, raw(K::Mul, {x, y})), "Mul[2, x, y]"},
        {"2 * (x + y)", scale_term(2, raw(K::Add, {x, y})), "Add[Mul[2, x], Mul[2, y]]"},
    });
}

// Equal bases merge by adding exponents: x**2*x**3 gives x**5, and x*x**-1 reaches exponent 0 and
// leaves 1. Numbers multiply into one coefficient, stored first and omitted when it is 1.
TEST(CollectFactors, CanonicalProducts) {
    ExprRef x = X("x"), y = X("y");
    ExprRef half = Q(1, 2);
    // A zero factor cannot simply end the product, since 0*zoo and nan*0 are nan. x**zoo*x**zoo
    // needs the exponent zoo + zoo, which is nan, and the whole product follows. E counts as
    // exp(1), so E*E is exp(2). A number spreads over a sum, but two equal sums become a power.
    // The two roots of 2x add up to exponent 1, and the resulting 2*x is spliced in with its x
    // beside the other one.
    check_shapes({
        {"empty", mul({}), "1"},
        {"one symbol", mul({x}), "x"},
        {"2*3", mul({N(2), N(3)}), "6"},
        {"1/2*2*x", mul({half, N(2), x}), "x"},
        {"2*x", mul({N(2), x}), "Mul[2, x]"},
        {"x*2", mul({x, N(2)}), "Mul[2, x]"},
        {"y*x", mul({y, x}), "Mul[x, y]"},
        {"x*y*x", mul({x, y, x}), "Mul[y, Pow(x, 2)]"},
        {"x*x", mul({x, x}), "Pow(x, 2)"},
        {"x/x", mul({x, pw(x, N(-1))}), "1"},
        {"x**2*x**3", mul({pw(x, N(2)), pw(x, N(3))}), "Pow(x, 5)"},
        {"0*x", mul({N(0), x}), "0"},
        {"0*zoo", mul({N(0), zoo()}), "nan"},
        {"zoo*x", mul({zoo(), x}), "zoo"},
        {"nan*0", mul({nan(), N(0)}), "nan"},
        {"x**zoo*x**zoo*2*y", mul({pw(x, zoo()), pw(x, zoo()), N(2), y}), "nan"},
        {"2*(x + y)", mul({N(2), add({x, y})}), "Add[Mul[2, x], Mul[2, y]]"},
        {"(x + y)**2 not expanded", mul({add({x, y}), add({x, y})}), "Pow(Add[x, y], 2)"},
        {"exp(x)*exp(y)", mul({fn(ExprNode::Exp, x), fn(ExprNode::Exp, y)}), "exp(Add[x, y])"},
        {"exp(x)*exp(-x)", mul({fn(ExprNode::Exp, x), fn(ExprNode::Exp, mul({N(-1), x}))}), "1"},
        {"E*exp(x)", mul({e(), fn(ExprNode::Exp, x)}), "exp(Add[1, x])"},
        {"E*E", mul({e(), e()}), "exp(2)"},
        {"sqrt2*sqrt2", mul({pw(N(2), half), pw(N(2), half)}), "2"},
        {"2*sqrt2", mul({N(2), pw(N(2), half)}), "Mul[2, Pow(2, 1/2)]"},
        {"sqrt(2x)**2*x splices", mul({raw(K::Pow, {mul({N(2), x}), half}), raw(K::Pow, {mul({N(2), x}), half}), x}),
         "Mul[2, x, x]"},
        {"neg 3", sym_neg(N(3)), "-3"},
        {"neg (x + 1)", sym_neg(add({x, N(1)})), "Add[-1, Mul[-1, x]]"},
        {"neg -x", sym_neg(sym_neg(x)), "x"},
        {"x/x", sym_div(x, x), "1"},
        {"1/2", sym_div(N(1), N(2)), "1/2"},
        {"x/0", sym_div(x, N(0)), "zoo"},
        // 0/0 and nan/0 are undefined, not infinite.
        {"0/0", sym_div(N(0), N(0)), "nan"},
        {"nan/0", sym_div(nan(), N(0)), "nan"},
    });
}

// Exponent 0 gives 1 even for the bases 0 and zoo, but nan**0 stays nan. 0**x is kept as a power
// because its value depends on the sign of x: 0**2 is 0 and 0**-1 is zoo.
TEST(SymPow, ExactRules) {
    ExprRef x = X("x"), y = X("y");
    ExprRef half = Q(1, 2);
    // Symbols behave as reals: (x**2)**(1/2) is Abs(x), while (x**4)**(1/2) needs no Abs because
    // x**2 cannot be negative. An integer exponent multiplies into an inner one, (x**2)**3 = x**6,
    // and spreads over a product, (2x)**3 = 8*x**3, but does not expand a sum. Under the root,
    // x**3 stays nested.
    check_shapes({
        {"x**0", pw(x, N(0)), "1"},
        {"0**0", pw(N(0), N(0)), "1"},
        {"zoo**0", pw(zoo(), N(0)), "1"},
        {"nan**0", pw(nan(), N(0)), "nan"},
        {"x**1", pw(x, N(1)), "x"},
        {"1**x", pw(N(1), x), "1"},
        {"E**x", pw(e(), x), "exp(x)"},
        {"E**2", pw(e(), N(2)), "exp(2)"},
        {"E**0", pw(e(), N(0)), "1"},
        {"zoo**2", pw(zoo(), N(2)), "zoo"},
        {"zoo**-1", pw(zoo(), N(-1)), "0"},
        {"zoo**x", pw(zoo(), x), "nan"},
        {"0**2", pw(N(0), N(2)), "0"},
        {"0**-1", pw(N(0), N(-1)), "zoo"},
        {"0**(1/2)", pw(N(0), half), "0"},
        {"0**(-1/2)", pw(N(0), Q(-1, 2)), "zoo"},
        {"0**x", pw(N(0), x), "Pow(0, x)"},
        {"2**10", pw(N(2), N(10)), "1024"},
        {"(2/3)**-2", pw(Q(2, 3), N(-2)), "9/4"},
        {"(-2)**3", pw(N(-2), N(3)), "-8"},
        {"(-1)**(1/2)", pw(N(-1), half), "Pow(-1, 1/2)"},
        {"(-8)**(1/3)", pw(N(-8), Q(1, 3)), "Pow(-8, 1/3)"},
        {"(x**2)**(1/2)", pw(pw(x, N(2)), half), "Abs(x)"},
        {"(x**4)**(1/2)", pw(pw(x, N(4)), half), "Pow(x, 2)"},
        {"(pi**2)**(1/2)", pw(pw(pi(), N(2)), half), "Pow(Pow(pi, 2), 1/2)"},
        {"(x**3)**(1/2)", pw(pw(x, N(3)), half), "Pow(Pow(x, 3), 1/2)"},
        {"(x**2)**(1/3)", pw(pw(x, N(2)), Q(1, 3)), "Pow(Pow(x, 2), 1/3)"},
        {"(x**2)**3", pw(pw(x, N(2)), N(3)), "Pow(x, 6)"},
        {"(x**(1/2))**2", pw(pw(x, half), N(2)), "x"},
        {"Abs(x)**2", pw(fn(ExprNode::Abs, x), N(2)), "Pow(x, 2)"},
        {"Abs(x)**3", pw(fn(ExprNode::Abs, x), N(3)), "Pow(Abs(x), 3)"},
        {"(2x)**3", pw(mul({N(2), x}), N(3)), "Mul[8, Pow(x, 3)]"},
        {"(xy)**-1", pw(mul({x, y}), N(-1)), "Mul[Pow(x, -1), Pow(y, -1)]"},
        {"(x + y)**2", pw(add({x, y}), N(2)), "Pow(Add[x, y], 2)"},
        {"exp(x)**2", pw(fn(ExprNode::Exp, x), N(2)), "exp(Mul[2, x])"},
    });
}

// Whole powers are pulled out of the numerator and the denominator: 12 = 2**2 * 3 gives
// 2*3**(1/2), and (27/8)**(2/3) is (3/2)**2 = 9/4.
TEST(SymPow, ExactPowersOfRationals) {
    ExprRef half = Q(1, 2);
    // For the integer base 2 the exponent is split so that a root between 0 and 1 remains: 3/2 = 1
    // + 1/2 gives 2*2**(1/2), and -1/2 = -1 + 1/2 gives 1/2*2**(1/2). In the last row only the 2
    // leaves the root, and 3*100003**2 = 30001800027 stays under it.
    check_shapes({
        {"4**(1/2)", pw(N(4), half), "2"},
        {"(27/8)**(2/3)", pw(Q(27, 8), Q(2, 3)), "9/4"},
        {"8**(1/2)", pw(N(8), half), "Mul[2, Pow(2, 1/2)]"},
        {"12**(1/2)", pw(N(12), half), "Mul[2, Pow(3, 1/2)]"},
        {"2**(3/2)", pw(N(2), Q(3, 2)), "Mul[2, Pow(2, 1/2)]"},
        {"2**(-1/2)", pw(N(2), Q(-1, 2)), "Mul[1/2, Pow(2, 1/2)]"},
        {"(1/2)**(1/2)", pw(half, half), "Pow(2, -1/2)"},
        {"(2/3)**(1/2)", pw(Q(2, 3), half), "Mul[Pow(2, 1/2), Pow(3, -1/2)]"},
        {"100003**2 under a root", pw(N(100003L * 100003L), half), "100003"},
        {"12*100003**2 under a root", pw(N(12L * 100003L * 100003L), half), "Mul[2, Pow(30001800027, 1/2)]"},
    });
}

TEST(SymPow, HugeExponentsStayPowers) {
    // 3**(2**22) has more bits than the runtime's integer limit: kept as a power, not computed.
    ExprRef big = pw(N(3), N(1L << 22));
    EXPECT_EQ(shape(*big), "Pow(3, 4194304)");
    // This power has 4194304 bits, which is 2**22, so the limit is no lower than that. Checking
    // the kind avoids comparing a text of over a million digits.
    EXPECT_EQ(pw(N(2), N(4194303))->kind, K::Number) << "2**4194303 is within the limit";
    // The denominator counts towards the size too: the numerator stays 1, but 3**4194304 would
    // need about 6.6 million bits.
    EXPECT_EQ(shape(*pw(Q(1, 3), N(4194304))), "Pow(1/3, 4194304)");
    mpq_class beyond_64(mpz_class("100000000000000000000"));
    EXPECT_EQ(shape(*pw(N(2), expr_number(beyond_64))), "Pow(2, 100000000000000000000)");
    // For base -1 only the parity of the exponent matters, so its size must not block the result:
    // 2**40 is even, giving 1.
    EXPECT_EQ(shape(*pw(N(-1), N(1L << 40))), "1");
    // The root of a large degree is looked for without forming c**q for every candidate.
    EXPECT_EQ(shape(*pw(N(7), Q(1, 4000000000L))), "Pow(7, 1/4000000000)");
    // The two degrees lie on either side of 2**32 = 4294967296. A degree cut down to 32 bits would
    // turn 5000000000 into 705032704, a different root, so the exponent has to come back whole.
    EXPECT_EQ(shape(*pw(N(2), Q(1, 5000000000L))), "Pow(2, 1/5000000000)");
}

// The rule is n = root**q * rest: 72 = 6**2 * 2 and 1024 = 8**3 * 2. With nothing to pull out,
// root is 1 and rest is n.
TEST(SplitQthPower, RootAndRest) {
    // rest can still hold a q-th power of a large prime: 10000600009 = 100003**2 is recognised
    // whole, but from 120007200108 only the 2 comes out. Callers can rely on the product, not on a
    // fully reduced rest.
    struct Case {
        const char* n;
        std::uint32_t q;
        const char* root;
        const char* rest;
    } cases[] = {
        {"72", 2, "6", "2"},
        {"1", 2, "1", "1"},
        {"81", 4, "3", "1"},
        {"10000600009", 2, "100003", "1"},
        {"120007200108", 2, "2", "30001800027"},
        {"7", 3, "1", "7"},
        {"216", 3, "6", "1"},
        {"288", 2, "12", "2"},
        {"1024", 3, "8", "2"},
        {"99991", 2, "1", "99991"},
        {"9998200081", 2, "99991", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        auto [root, rest] = split_qth_power(mpz_class(c.n), c.q);
        EXPECT_EQ(root.get_str(), c.root);
        EXPECT_EQ(rest.get_str(), c.rest);
    }
}

// Rational multiples of pi are reduced by period and symmetry to a known angle: 13pi/3 = 4pi +
// pi/3 gives sqrt(3)/2, and 7pi/6 = pi + pi/6 gives -1/2. An angle such as pi/5 stays a sin node.
TEST(SymFunc, ExactValuesAndSigns) {
    ExprRef x = X("x");
    auto pk = [](long n, long d) { return mul({Q(n, d), pi()}); };
    // A minus sign moves out of odd functions, sin(-2) = -sin(2), and vanishes in even ones,
    // cos(-x) = cos(x); acos and exp are neither, so they keep it. Abs is dropped where the value
    // cannot be negative, as for x**2 but not x**3. Poles give zoo, whereas sin or exp of zoo is
    // undefined and gives nan.
    check_shapes({
        {"sin(0)", fn(ExprNode::Sin, N(0)), "0"},
        {"cos(0)", fn(ExprNode::Cos, N(0)), "1"},
        {"tan(0)", fn(ExprNode::Tan, N(0)), "0"},
        {"sec(0)", fn(ExprNode::Sec, N(0)), "1"},
        {"csc(0)", fn(ExprNode::Csc, N(0)), "zoo"},
        {"cot(0)", fn(ExprNode::Cot, N(0)), "zoo"},
        {"sin(pi)", fn(ExprNode::Sin, pi()), "0"},
        {"cos(pi)", fn(ExprNode::Cos, pi()), "-1"},
        {"tan(pi/2)", fn(ExprNode::Tan, pk(1, 2)), "zoo"},
        {"tan(pi/4)", fn(ExprNode::Tan, pk(1, 4)), "1"},
        {"tan(pi/3)", fn(ExprNode::Tan, pk(1, 3)), "Pow(3, 1/2)"},
        {"tan(pi/6)", fn(ExprNode::Tan, pk(1, 6)), "Mul[1/3, Pow(3, 1/2)]"},
        {"sin(pi/6)", fn(ExprNode::Sin, pk(1, 6)), "1/2"},
        {"sin(5pi/6)", fn(ExprNode::Sin, pk(5, 6)), "1/2"},
        {"sin(7pi/6)", fn(ExprNode::Sin, pk(7, 6)), "-1/2"},
        {"sin(-pi/6)", fn(ExprNode::Sin, pk(-1, 6)), "-1/2"},
        {"sin(pi/4)", fn(ExprNode::Sin, pk(1, 4)), "Mul[1/2, Pow(2, 1/2)]"},
        {"cos(pi/3)", fn(ExprNode::Cos, pk(1, 3)), "1/2"},
        {"sin(13pi/3)", fn(ExprNode::Sin, pk(13, 3)), "Mul[1/2, Pow(3, 1/2)]"},
        {"sin(pi/5)", fn(ExprNode::Sin, pk(1, 5)), "sin(Mul[1/5, pi])"},
        {"sin(2)", fn(ExprNode::Sin, N(2)), "sin(2)"},
        {"sin(-2)", fn(ExprNode::Sin, N(-2)), "Mul[-1, sin(2)]"},
        {"cos(-x)", fn(ExprNode::Cos, sym_neg(x)), "cos(x)"},
        {"tan(-x)", fn(ExprNode::Tan, sym_neg(x)), "Mul[-1, tan(x)]"},
        {"sin(1 - x)", fn(ExprNode::Sin, add({N(1), sym_neg(x)})), "Mul[-1, sin(Add[-1, x])]"},
        {"asin(1)", fn(ExprNode::Asin, N(1)), "Mul[1/2, pi]"},
        {"asin(-1)", fn(ExprNode::Asin, N(-1)), "Mul[-1/2, pi]"},
        {"acos(-1)", fn(ExprNode::Acos, N(-1)), "pi"},
        {"acos(0)", fn(ExprNode::Acos, N(0)), "Mul[1/2, pi]"},
        {"atan(-1)", fn(ExprNode::Atan, N(-1)), "Mul[-1/4, pi]"},
        {"acos(1/2)", fn(ExprNode::Acos, Q(1, 2)), "acos(1/2)"},
        {"acos(-x)", fn(ExprNode::Acos, sym_neg(x)), "acos(Mul[-1, x])"},
        {"sinh(0)", fn(ExprNode::Sinh, N(0)), "0"},
        {"cosh(0)", fn(ExprNode::Cosh, N(0)), "1"},
        {"cosh(-x)", fn(ExprNode::Cosh, sym_neg(x)), "cosh(x)"},
        {"exp(0)", fn(ExprNode::Exp, N(0)), "1"},
        {"exp(1)", fn(ExprNode::Exp, N(1)), "E"},
        {"exp(log(x))", fn(ExprNode::Exp, fn(ExprNode::Log, x)), "x"},
        {"exp(-x) keeps its sign", fn(ExprNode::Exp, sym_neg(x)), "exp(Mul[-1, x])"},
        {"log(1)", fn(ExprNode::Log, N(1)), "0"},
        {"log(0)", fn(ExprNode::Log, N(0)), "zoo"},
        {"log(E)", fn(ExprNode::Log, e()), "1"},
        {"log(exp(x))", fn(ExprNode::Log, fn(ExprNode::Exp, x)), "x"},
        {"log(-1)", fn(ExprNode::Log, N(-1)), "log(-1)"},
        {"Abs(-3/4)", fn(ExprNode::Abs, Q(-3, 4)), "3/4"},
        {"Abs(-x)", fn(ExprNode::Abs, sym_neg(x)), "Abs(x)"},
        {"Abs(Abs(x))", fn(ExprNode::Abs, fn(ExprNode::Abs, x)), "Abs(x)"},
        {"Abs(x**2)", fn(ExprNode::Abs, pw(x, N(2))), "Pow(x, 2)"},
        {"Abs(x**3)", fn(ExprNode::Abs, pw(x, N(3))), "Abs(Pow(x, 3))"},
        {"sin(zoo)", fn(ExprNode::Sin, zoo()), "nan"},
        {"exp(zoo)", fn(ExprNode::Exp, zoo()), "nan"},
        {"log(zoo)", fn(ExprNode::Log, zoo()), "zoo"},
        {"Abs(nan)", fn(ExprNode::Abs, nan()), "nan"},
    });
}

// If both sums gave up their sign, sin(a) would turn into -sin(b) and that back into sin(a)
// without end. If neither did, sin(a) + sin(b) would not cancel to 0.
TEST(SymFunc, MinusSignComesOutOfOneOfTwoNegations) {
    // -x*y + 2*w*z and its negation x*y - 2*w*z both lead with a negative term; only the later
    // one in the canonical order gives its sign away.
    ExprRef a = add({mul({N(-1), X("x"), X("y")}), mul({N(2), X("w"), X("z")})});
    ExprRef b = sym_neg(a);
    // Both sums must look negative for the checks below to exercise the choice between them;
    // otherwise they could pass without reaching it.
    ASSERT_TRUE(looks_negative(a) && looks_negative(b));
    EXPECT_TRUE(extract_minus(a).has_value());
    EXPECT_FALSE(extract_minus(b).has_value());
    EXPECT_EQ(shape(*fn(ExprNode::Sin, b)), "sin(Add[Mul[-2, w, z], Mul[x, y]])");
    EXPECT_EQ(shape(*fn(ExprNode::Sin, a)), "Mul[-1, sin(Add[Mul[-2, w, z], Mul[x, y]])]");
    // Neither x - y nor y - x leads with a negative term: both keep their argument.
    EXPECT_EQ(shape(*fn(ExprNode::Sin, add({X("x"), sym_neg(X("y"))}))), "sin(Add[x, Mul[-1, y]])");
}

// A product prints as a fraction: factors with negative exponents go below the line and the
// coefficient is split across it, so -3/4 * x * y**-1 reads -3*x/(4*y). A bottom of several
// factors gets brackets. A lone x**(-2) keeps its exponent, though inside a product it becomes
// y/x**2.
TEST(SymPrint, SingleNodes) {
    ExprRef x = X("x"), y = X("y");
    ExprRef x1 = add({N(1), x});
    struct Case {
        ExprRef node;
        const char* text;
    } cases[] = {
        {Q(-3, 4), "-3/4"},
        {fn(ExprNode::Sin, add({N(-1), x})), "sin(x - 1)"},
        {fn(ExprNode::Abs, x), "Abs(x)"},
        {pw(x, N(2)), "x**2"},
        {pw(x1, N(3)), "(x + 1)**3"},
        {pw(x, Q(1, 2)), "sqrt(x)"},
        {pw(x1, Q(1, 2)), "sqrt(x + 1)"},
        {pw(x, N(-1)), "1/x"},
        {pw(x1, N(-1)), "1/(x + 1)"},
        {pw(x, Q(-1, 2)), "1/sqrt(x)"},
        {pw(x, N(-2)), "x**(-2)"},
        {pw(x, Q(1, 3)), "x**(1/3)"},
        {pw(x, Q(-3, 2)), "x**(-3/2)"},
        {pw(N(2), x), "2**x"},
        {pw(Q(1, 2), x), "(1/2)**x"},
        {pw(N(-2), x), "(-2)**x"},
        {pw(x, y), "x**y"},
        {pw(x, pi()), "x**pi"},
        {pw(x, add({N(1), y})), "x**(y + 1)"},
        {pw(x, mul({N(2), y})), "x**(2*y)"},
        {pw(x, fn(ExprNode::Sin, y)), "x**(sin(y))"},
        {mul({N(-1), x}), "-x"},
        {mul({N(2), x, y}), "2*x*y"},
        {mul({Q(1, 2), x}), "x/2"},
        {mul({Q(1, 2), x, y}), "x*y/2"},
        {mul({Q(-3, 4), x, pw(y, N(-1))}), "-3*x/(4*y)"},
        {mul({N(2), pw(x, N(-1)), pw(y, N(-1))}), "2/(x*y)"},
        {mul({N(-1), pw(x, N(-1))}), "-1/x"},
        {mul({Q(1, 2), pw(x, N(-1))}), "1/(2*x)"},
        {mul({y, pw(x1, N(-1))}), "y/(x + 1)"},
        {mul({y, pw(x, N(-2))}), "y/x**2"},
        {mul({N(3), pw(x, N(-1)), pw(x1, N(-1))}), "3/(x*(x + 1))"},
        {mul({x1, add({N(1), y})}), "(x + 1)*(y + 1)"},
        {pi(), "pi"},
        {e(), "E"},
        {zoo(), "zoo"},
        {nan(), "nan"},
        {pw(N(2), Q(1, 2)), "sqrt(2)"},
        {pw(N(8), Q(1, 2)), "2*sqrt(2)"},
        {pw(Q(2, 3), Q(1, 2)), "sqrt(2)/sqrt(3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(repr(c.node), c.text);
    }
}

// Print order differs from stored order: Add[1, x, Pow(x, 2)] prints as x**2 + x + 1. The number
// goes last even when that leaves a minus in front, as in -x + 2, and later negative terms are
// joined by a minus.
TEST(SymPrint, SumsInPrintOrder) {
    ExprRef x = X("x"), y = X("y");
    struct Case {
        ExprRef node;
        const char* text;
    } cases[] = {
        {add({N(1), x, pw(x, N(2))}), "x**2 + x + 1"},
        {add({x, y}), "x + y"},
        {add({N(1), fn(ExprNode::Sin, x)}), "sin(x) + 1"},
        {add({N(1), pi()}), "pi + 1"},
        {add({x, pw(x, N(-1))}), "x + 1/x"},
        {add({x, pw(x, Q(1, 2))}), "x + sqrt(x)"},
        {add({N(-1), x}), "x - 1"},
        {add({N(2), mul({N(-1), x})}), "-x + 2"},
        {add({mul({N(-1), x}), mul({N(-1), y})}), "-x - y"},
        {add({N(1), mul({N(-2), x})}), "-2*x + 1"},
        {add({mul({x, y}), pw(x, N(3))}), "x**3 + x*y"},
        {sym_neg(add({x, N(1)})), "-x - 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(repr(c.node), c.text);
    }
}

TEST(SymPrint, ThroughTheRuntime) {
    // Unary minus of an Expr value and the texts of a Poly go through the same canonical forms.
    auto neg = value_neg(new_expr(add({X("x"), N(1)})));
    ASSERT_TRUE(neg);
    EXPECT_EQ(value_repr(*neg), "-x - 1");
    EXPECT_EQ(value_repr(new_poly({}, "x")), "Poly(0, x, domain='QQ')");
    auto json = value_to_json(new_poly({}, "x"));
    ASSERT_TRUE(json);
    EXPECT_EQ(json::write(*json), "\"0\"");
    // Coefficients run from the constant up, so index 2 holds -3/2. The zero at index 1 prints no
    // term, and the denominator 2 moves behind the power.
    EXPECT_EQ(value_repr(new_poly({mpq_class(1), mpq_class(0), mpq_class(-3, 2)}, "x")),
              "Poly(-3*x**2/2 + 1, x, domain='QQ')");
}

TEST(ExprDepth, DeepTreesAreRefusedPlainly) {
    ExprRef n = X("x");
    // sin of sin does not simplify, so each pass adds a level. The symbol counts as a level
    // itself, which makes the tree kMaxExprDepth + 1 deep, one past the limit. Building it
    // succeeds; the refusal comes from check_expr_depth.
    for (std::uint32_t i = 0; i < kMaxExprDepth; ++i) n = fn(ExprNode::Sin, n);
    auto r = check_expr_depth(n);
    ASSERT_FALSE(r);
    EXPECT_EQ(describe(r.error()), "ValueError: maximum recursion depth exceeded");
    EXPECT_TRUE(check_expr_depth(fn(ExprNode::Sin, X("x"))));
}

} // namespace
