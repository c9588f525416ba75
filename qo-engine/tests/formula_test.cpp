/*
 * Checks how JSON expression nodes become a FormulaTree and what the numeric functions return for
 * such trees. js parses a text literal and tree builds the formula from it, so the cases are
 * written in the notation the parser reads. The evaluation tests pair a tree with a FormulaEnv
 * that binds symbol names to doubles, then compare the value or the exact error text. LambertW,
 * log10 and log1p are called directly on doubles. The last tests cover estimates that must still
 * answer when a value overflows, and error bounds that tell whether rounding has swallowed a
 * result.
 */
#include "qo/model/formula.hpp"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Uses EXPECT because the ASSERT macros return without a value and so do not compile here. After a
// failed parse the test goes on with a default Value.
qo::json::Value js(const char* text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : qo::json::Value();
}

// A tree that cannot be built is reported and replaced by a NaN node, which compares unequal to
// any expected number.
qo::FormulaTree tree(const char* text) {
    auto t = qo::formula_from_json(js(text));
    EXPECT_TRUE(t.has_value()) << text << ": " << (t ? "" : t.error());
    return t ? *t : qo::FormulaTree::number(std::nan(""));
}

TEST(FormulaFromJson, RefusesMalformedNodesWithTheirMessage) {
    // A child's error comes out of its parent unchanged, as with "zz" inside a sum. A function
    // node needs both "f" and "a"; with one of them missing it is an unknown node. A name that is
    // not a text leaves the message ending in a space. The text 1e400 gets through the JSON
    // reader, which keeps number text, and is refused here as a bad number.
    const std::pair<const char*, const char*> cases[] = {
        {"3", "an expression node must be an object"},
        {"[]", "an expression node must be an object"},
        {R"({"n": 1e400})", "bad number"},
        {R"({"n": "1"})", "bad number"},
        {R"({"k": "tau"})", "unknown constant tau"},
        {R"({"c": 3})", "bad complex"},
        {R"({"c": [1]})", "bad complex"},
        {R"({"q": [1]})", "bad rational"},
        {R"({"s": 3})", "bad symbol"},
        {R"({"+": {"n": 1}})", "bad list"},
        {R"({"*": 2})", "bad list"},
        {R"({"^": [{"n": 2}]})", "bad power"},
        {R"({"^": [{"n": 2}, 3]})", "an expression node must be an object"},
        {R"({"+": [{"n": 1}, {"zz": 1}]})", "unknown expression node"},
        {R"({"f": "sin"})", "unknown expression node"},
        {R"({"a": []})", "unknown expression node"},
        {R"({"f": "sec", "a": [{"n": 1}]})", "unsupported function sec"},
        {R"({"f": "Sin", "a": [{"n": 1}]})", "unsupported function Sin"},
        {R"({"f": 7, "a": [{"n": 1}]})", "unsupported function "},
        {R"({"f": "sin", "a": {"n": 1}})", "bad list"},
        {R"({"f": "sin", "a": []})", "sin without an argument"},
        {R"({"f": "LambertW", "a": []})", "bad LambertW arguments"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 0}, {"n": 0}]})", "bad LambertW arguments"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"s": "k"}]})", "bad LambertW branch"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": 1}]})", "unsupported LambertW branch 1"},
        {R"({"f": "LambertW", "a": [{"n": 1}, {"n": -2.5}]})", "unsupported LambertW branch -2.5"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto t = qo::formula_from_json(js(text));
        ASSERT_FALSE(t.has_value());
        EXPECT_EQ(t.error(), message);
    }
}

TEST(FormulaFromJson, ReadsEveryNodeKind) {
    using K = qo::FormulaTree::Kind;
    // A "k" that is not a text is passed over, as is a "q" that is not a list.
    EXPECT_EQ(tree(R"({"k": 3, "s": "x"})").kind, K::Symbol);
    EXPECT_EQ(tree(R"({"q": 3, "s": "x"})").kind, K::Symbol);
    EXPECT_EQ(tree(R"({"k": "pi"})").a, 3.141592653589793);
    EXPECT_EQ(tree(R"({"k": "e"})").a, 2.718281828459045);
    auto q = tree(R"({"q": ["x", 1e999]})"); // unreadable parts take 0 and 1
    EXPECT_EQ(q.kind, K::Rational);
    EXPECT_EQ(q.a, 0.0);
    EXPECT_EQ(q.b, 1.0);
    // {"^": [2, 3, 4]}: the last two elements are base and exponent.
    auto p = tree(R"({"^": [{"n": 2}, {"n": 3}, {"n": 4}]})");
    // 3^4 is 81; taking the first two elements instead would give 2^3 = 8. No symbol occurs, so an
    // empty environment is enough.
    EXPECT_EQ(qo::eval_complex(p, {})->re, 81.0);
    auto lower = tree(R"({"f": "LambertW", "a": [{"n": -0.2}, {"n": -1}]})");
    EXPECT_EQ(lower.function, qo::FormulaFunction::LambertWm1);
    // The branch node stays among the children although the function already encodes it, so code
    // that walks the children meets two of them.
    EXPECT_EQ(lower.children.size(), 2u);
    EXPECT_EQ(tree(R"({"f": "LambertW", "a": [{"n": -0.2}, {"n": 0}]})").function, qo::FormulaFunction::LambertW0);
    EXPECT_EQ(tree(R"({"f": "LambertW", "a": [{"n": 1}]})").function, qo::FormulaFunction::LambertW0);
    EXPECT_EQ(tree(R"({"+": []})").children.size(), 0u);
}

// One row expects either a value or an error text, never both.
struct EvalCase {
    const char* formula;
    std::optional<qo::Complex> value; // nothing: the error below
    const char* error = "";
    double tolerance = 0; // 0: exact
};

TEST(EvalComplex, ValuesAndErrors) {
    // The values x and y differ only in sign, to separate the complex from the real cube root. The
    // square of big overflows, and z is left unbound for the error rows.
    const qo::FormulaEnv env{{"x", -8.0}, {"y", 8.0}, {"big", 1e300}, {"two", 2.0}};
    const double nan = std::nan("");
    // The cube root of -8 is the principal one, 2(cos 60° + i sin 60°) = 1 + 1.732i, not -2. For
    // big² · 0.5 a full complex product would compute infinity times 0 and put NaN in the
    // imaginary part. The logarithm of big³ is 3 · log(1e300), about 2072, though 1e900 is no
    // double.
    const EvalCase cases[] = {
        {R"({"+": [{"n": 1}, {"q": [1, 4]}, {"c": [0, 2]}]})", qo::Complex{1.25, 2}},
        {R"({"*": [{"c": [0, 1]}, {"c": [0, 1]}]})", qo::Complex{-1, 0}},
        {R"({"*": []})", qo::Complex{1, 0}},
        // A real infinity times a real stays real: no NaN imaginary part.
        {R"({"*": [{"^": [{"s": "big"}, {"n": 2}]}, {"n": 0.5}]})", qo::Complex{kInf, 0}},
        // The real cube root only for a non-negative real base.
        {R"({"^": [{"s": "y"}, {"q": [1, 3]}]})", qo::Complex{2, 0}},
        {R"({"^": [{"s": "y"}, {"q": [-1, 3]}]})", qo::Complex{0.5, 0}},
        {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", qo::Complex{1.0000000000000002, 1.7320508075688772}, "", 1e-15},
        {R"({"^": [{"n": 0}, {"n": -1}]})", qo::Complex{kInf, 0}},
        {R"({"^": [{"n": 0}, {"n": 0.5}]})", qo::Complex{0, 0}},
        {R"({"^": [{"n": 0}, {"c": [0, 1]}]})", qo::Complex{nan, 0}},
        {R"({"^": [{"n": -2}, {"n": 0.5}]})", qo::Complex{8.659560562354934e-17, 1.4142135623730951}, "", 1e-15},
        // log(x^y) is y·log x even where x^y overflows.
        {R"({"f": "log", "a": [{"^": [{"s": "big"}, {"n": 3}]}]})", qo::Complex{3 * std::log(1e300), 0}},
        {R"({"f": "log", "a": [{"n": -1}]})", qo::Complex{0, 3.141592653589793}},
        {R"({"f": "exp", "a": [{"c": [1, 2]}]})", qo::Complex{-1.1312043837568135, 2.4717266720048188}, "", 1e-15},
        {R"({"f": "sin", "a": [{"c": [1, 1]}]})", qo::Complex{1.2984575814159773, 0.6349639147847361}, "", 1e-15},
        {R"({"f": "cos", "a": [{"c": [1, 1]}]})", qo::Complex{0.8337300251311491, -0.9888977057628651}, "", 1e-15},
        {R"({"f": "tan", "a": [{"c": [1, 1]}]})", qo::Complex{0.2717525853195118, 1.0839233273386946}, "", 1e-15},
        {R"({"f": "asin", "a": [{"c": [1, 1]}]})", qo::Complex{0.6662394324925153, 1.0612750619050357}, "", 1e-15},
        {R"({"f": "acos", "a": [{"c": [1, 1]}]})", qo::Complex{0.9045568943023814, -1.0612750619050357}, "", 1e-15},
        {R"({"f": "asin", "a": [{"n": 0.5}]})", qo::Complex{std::asin(0.5), 0}},
        {R"({"f": "expm1", "a": [{"n": 1e-10}]})", qo::Complex{std::expm1(1e-10), 0}},
        {R"({"f": "log1p", "a": [{"n": -2}]})", qo::Complex{0, 3.141592653589793}},
        {R"({"f": "Abs", "a": [{"c": [3, 4]}]})", qo::Complex{5, 0}},
        // The hyperbolic functions keep the imaginary part of their argument.
        {R"({"f": "sinh", "a": [{"c": [1, 5]}]})", qo::Complex{0.3333601389479928, -1.4796974784869428}, "", 1e-15},
        {R"({"f": "cosh", "a": [{"c": [1, 5]}]})", qo::Complex{0.43771362521767454, -1.1269289521981367}, "", 1e-15},
        {R"({"f": "tanh", "a": [{"c": [1, 5]}]})", qo::Complex{1.2407479829240697, -0.18610947764730423}, "", 1e-15},
        {R"({"f": "tanh", "a": [{"c": [30, 1]}]})", qo::Complex{1, 1.5924545408982664e-26}, "", 1e-15},
        {R"({"f": "sinh", "a": [{"n": 1}]})", qo::Complex{std::sinh(1.0), 0}},
        {R"({"f": "LambertW", "a": [{"n": 1}]})", qo::Complex{0.5671432904097838, 0}, "", 1e-16},
        {R"({"s": "z"})", std::nullopt, "no value for z"},
        {R"({"+": [{"n": 1}, {"s": "z"}]})", std::nullopt, "no value for z"},
        {R"({"f": "atan", "a": [{"c": [1, 1]}]})", std::nullopt, "complex atan"},
        {R"({"f": "LambertW", "a": [{"c": [1, 1]}]})", std::nullopt, "LambertW of a complex number"},
        {R"({"f": "LambertW", "a": [{"n": -1}]})", std::nullopt, "LambertW below -1/e has no real value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        auto v = qo::eval_complex(tree(c.formula), env);
        if (!c.value) {
            ASSERT_FALSE(v.has_value());
            EXPECT_EQ(v.error(), c.error);
            continue;
        }
        ASSERT_TRUE(v.has_value()) << v.error();
        // Handles the values that subtraction cannot: NaN equals nothing, itself included, and
        // infinity minus infinity is NaN, which passes no tolerance. Otherwise the tolerance is
        // relative above size 1 and absolute below it. The two parts are judged separately, so a
        // large real part cannot hide a wrong imaginary one. A zero matches either sign of zero.
        auto near = [&](double got, double want) {
            if (std::isnan(want)) return std::isnan(got);
            if (c.tolerance == 0 || std::isinf(want)) return got == want;
            return std::fabs(got - want) <= c.tolerance * std::max(1.0, std::fabs(want));
        };
        EXPECT_TRUE(near(v->re, c.value->re)) << v->re << " vs " << c.value->re;
        EXPECT_TRUE(near(v->im, c.value->im)) << v->im << " vs " << c.value->im;
    }
}

// W solves w·e^w = x. For -1/e < x < 0 there are two real solutions, the principal above -1 and
// the lower below it: x = -0.2 gives -0.259 and -2.543.
TEST(LambertW, BranchesAndRefusals) {
    struct Case {
        double x;
        bool lower;
        std::optional<double> w;
        const char* error;
        double tolerance = 4e-16; // relative; near -1/e the function itself amplifies rounding
    };
    // This is a rounded value, yet both branches must accept it and return -1, the point where
    // they meet.
    const double minus_inv_e = -0.36787944117144233; // -1/e in double precision
    const Case cases[] = {
        {0, false, 0.0, ""},
        {1, false, 0.5671432904097838, ""},
        {0.5, false, 0.35173371124919584, ""},
        {2.5, false, 0.958586356728703, ""},
        {10, false, 1.7455280027406994, ""},
        {1e300, false, 684.2472086297608, ""},
        {1e-10, false, 9.999999999e-11, ""},
        {-0.2, false, -0.25917110181907377, ""},
        {-0.36, false, -0.8060843159708176, ""},
        {-0.367879, false, -0.9984521037807476, "", 1e-13},
        {-0.2, true, -2.5426413577735265, ""},
        {-0.36, true, -1.2227701339785062, ""},
        {-0.367879, true, -1.0015494951912551, "", 1e-13},
        {-1e-5, true, -14.163600815810183, ""},
        {-1e-300, true, -697.3227762954601, ""},
        {minus_inv_e, false, -1.0, ""},
        {minus_inv_e, true, -1.0, ""},
        {kInf, false, kInf, ""},
        {0.5, true, std::nullopt, "the lower branch of LambertW is real only for -1/e <= x < 0"},
        {0, true, std::nullopt, "the lower branch of LambertW is real only for -1/e <= x < 0"},
        {-0.4, false, std::nullopt, "LambertW below -1/e has no real value"},
        {std::nan(""), false, std::nullopt, "LambertW of NaN"},
    };
    for (const auto& c : cases) {
        // The branch is part of the trace because -0.2, -0.36 and others appear once for each
        // branch.
        SCOPED_TRACE(std::to_string(c.x) + (c.lower ? " lower" : " principal"));
        auto w = qo::lambert_w(c.x, c.lower);
        if (!c.w) {
            ASSERT_FALSE(w.has_value());
            EXPECT_EQ(w.error(), c.error);
            continue;
        }
        ASSERT_TRUE(w.has_value()) << w.error();
        // Finite results get the tolerance scaled by their size, but by no less than 1: for
        // -697.32 the default allows about 2.8e-13.
        if (std::isinf(*c.w))
            EXPECT_EQ(*w, *c.w);
        else
            EXPECT_NEAR(*w, *c.w, c.tolerance * std::max(1.0, std::fabs(*c.w)));
    }
}

TEST(Log10F64, ExactAtPowersOfTenAndSpecialValues) {
    // Below 1e-311 the subnormal doubles are no longer exact enough for whole results.
    for (int k = -311; k <= 308; ++k) {
        // strtod gives the double nearest to the decimal text, while a computed power of ten could
        // be off by a rounding step and spoil the exact comparison.
        double x = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        SCOPED_TRACE(k);
        EXPECT_EQ(qo::log10_f64(x), k);
    }
    EXPECT_EQ(qo::log10_f64(0.0), -kInf);
    EXPECT_EQ(qo::log10_f64(-0.0), -kInf);
    EXPECT_TRUE(std::isnan(qo::log10_f64(-1.0)));
    EXPECT_TRUE(std::isnan(qo::log10_f64(std::nan(""))));
    EXPECT_EQ(qo::log10_f64(kInf), kInf);
    EXPECT_EQ(qo::log10_f64(2.0), 0.3010299956639812);
    // The smallest subnormal is really about 4.94e-324, so the result is -323.306 and not
    // log10(5e-324) = -323.301. The nearest double to 1e-320 is likewise slightly off.
    EXPECT_EQ(qo::log10_f64(5e-324), -323.3062153431158);
    EXPECT_EQ(qo::log10_f64(1e-320), -320.000004834948);
}

TEST(Log1pF64, AccurateForSmallAndSpecialValues) {
    // Expected values from the platform's log1p; within one unit in the last place.
    const std::pair<double, double> cases[] = {
        {1e-10, 9.999999999500001e-11},
        {1e-05, 9.999950000333332e-06},
        {3e-09, 2.9999999955e-09},
        {0.3, 0.26236426446749106},
        {-0.25, -0.2876820724517809},
        {0.5, 0.4054651081081644},
        {-0.5, -0.6931471805599453},
        {1.0, 0.6931471805599453},
        {2.0, 1.0986122886681096},
        {10, 2.3978952727983707},
        {1e10, 23.025850930040455},
        {1e300, 690.7755278982137},
        {-0.9999, -9.210340371976294},
        {5e-17, 5e-17},
        {1e-20, 1e-20},
    };
    for (const auto& [x, want] : cases) {
        SCOPED_TRACE(x);
        double got = qo::log1p_f64(x);
        // The allowance is the gap from the expected value to the next double. A plain log(1 + x)
        // would fail the small rows: 1 + 5e-17 rounds to 1 and gives 0 instead of 5e-17.
        EXPECT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, kInf) - want));
    }
    EXPECT_EQ(qo::log1p_f64(-1.0), -kInf);
    EXPECT_TRUE(std::isnan(qo::log1p_f64(-2.0)));
    EXPECT_TRUE(std::isnan(qo::log1p_f64(-kInf)));
    EXPECT_EQ(qo::log1p_f64(kInf), kInf);
    EXPECT_TRUE(std::isnan(qo::log1p_f64(std::nan(""))));
    // Negative zero equals positive zero under ==, so the sign has to be read from its bit.
    EXPECT_TRUE(std::signbit(qo::log1p_f64(-0.0)));
}

TEST(Estimates, MagnitudeAndSignSurviveOverflow) {
    const qo::FormulaEnv env{{"x", 1e300}, {"m", -2.0}};
    auto magnitude = [&](const char* f) { return qo::log10_magnitude(tree(f), env); };
    // e^1000 is beyond a double, so the answer must come from the exponent: 1000 · log10(e) =
    // 434.294.
    EXPECT_NEAR(*magnitude(R"({"f": "exp", "a": [{"n": 1000}]})"), 434.2944819032518, 1e-12);
    EXPECT_EQ(*magnitude(R"({"^": [{"n": 10}, {"n": 400}]})"), 400);
    // The product is 1e600, against which adding 1 changes nothing.
    EXPECT_EQ(*magnitude(R"({"+": [{"*": [{"s": "x"}, {"s": "x"}]}, {"n": 1}]})"), 600);
    // Two terms of one size cancel to an unknown size.
    EXPECT_EQ(magnitude(R"({"+": [{"*": [{"s": "x"}, {"s": "x"}]}, {"*": [{"n": -1}, {"s": "x"}, {"s": "x"}]}]})"),
              std::nullopt);
    // Zero has no magnitude; the answer is nothing, not minus infinity.
    EXPECT_EQ(magnitude(R"({"n": 0})"), std::nullopt);

    auto sign = [&](const char* f) { return qo::sign_of(tree(f), env); };
    // (-2)³ = -8 is negative and (-2)² = 4 positive, while (-2)^0.5 is not real and so has no
    // sign.
    EXPECT_EQ(sign(R"({"^": [{"s": "m"}, {"n": 3}]})"), -1.0);
    EXPECT_EQ(sign(R"({"^": [{"s": "m"}, {"n": 2}]})"), 1.0);
    EXPECT_EQ(sign(R"({"^": [{"s": "m"}, {"n": 0.5}]})"), std::nullopt);
    EXPECT_EQ(sign(R"({"f": "exp", "a": [{"n": 1e6}]})"), 1.0);
    // The term -1e600 outweighs the 1, so the sign is known although neither the product nor the
    // sum fits a double.
    EXPECT_EQ(sign(R"({"+": [{"*": [{"n": -1}, {"s": "x"}, {"s": "x"}]}, {"n": 1}]})"), -1.0);
    EXPECT_EQ(sign(R"({"*": [{"s": "m"}, {"s": "m"}, {"s": "m"}]})"), -1.0);
}

TEST(Estimates, ErrorBoundsAndDetermination) {
    const qo::FormulaEnv env{{"a", 1.0}, {"b", 1.0 + 1e-15}, {"z", 0.0}};
    auto bound = [&](const char* f) { return qo::eval_with_error(tree(f), env)->bound; };
    // A literal carries an error of its size times ε = 2^-52, and the empty product, being 1,
    // carries one ε.
    EXPECT_EQ(bound(R"({"n": 4})"), 4 * 2.220446049250313e-16);
    EXPECT_EQ(bound(R"({"*": []})"), 2.220446049250313e-16);
    // A zero factor contributes its error times the size of the others.
    // a - 1 is zero with a bound of 4ε; times 8 it carries 32ε.
    EXPECT_EQ(bound(R"({"*": [{"+": [{"s": "a"}, {"n": -1}]}, {"n": 8}]})"), 32 * 2.220446049250313e-16);
    EXPECT_EQ(bound(R"({"^": [{"s": "z"}, {"n": -1}]})"), kInf);
    // 1 + 1e-15 - 1 is swamped by its rounding error: the value is not determined.
    const char* cancel = R"({"+": [{"s": "b"}, {"*": [{"n": -1}, {"s": "a"}]}]})";
    // The difference b - a comes out near 1.1e-15, only about 5ε, the same order as the 4ε bound
    // of a - 1 above. The sum a + b is near 2 and stands far clear of its error.
    EXPECT_FALSE(qo::value_is_determined(tree(cancel), env));
    EXPECT_TRUE(qo::value_is_determined(tree(R"({"+": [{"s": "a"}, {"s": "b"}]})"), env));
    EXPECT_TRUE(qo::magnitude_is_determined(tree(R"({"f": "exp", "a": [{"n": 1000}]})"), env));
    // The search descends into children: here the log1p sits in an exponent. A plain log does not
    // count.
    EXPECT_TRUE(qo::contains_log1p(tree(R"({"^": [{"n": 2}, {"f": "log1p", "a": [{"s": "a"}]}]})")));
    EXPECT_FALSE(qo::contains_log1p(tree(R"({"f": "log", "a": [{"s": "a"}]})")));
    // The name t is not in env; the call itself gives it the value 3, so the sum is 3 + 2 = 5. A
    // complex term, as in the last check, leaves no result.
    auto sum = qo::sum_terms_at({tree(R"({"s": "t"})"), tree(R"({"n": 2})")}, env, "t", 3.0);
    ASSERT_TRUE(sum.has_value());
    EXPECT_EQ(sum->first, 5.0);
    EXPECT_EQ(qo::sum_terms_at({tree(R"({"c": [0, 1]})")}, env, "t", 1.0), std::nullopt);
}

} // namespace
