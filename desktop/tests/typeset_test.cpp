/*
 * Checks how formulas written as JSON trees are validated, laid out as boxes of positioned items,
 * broken into lines and painted. Most layout tests parse a tree with J, lay it out through lay
 * with a measurer of fixed character widths, then pick items out of the box with texts, text_of or
 * items_of and compare them with hand-computed positions. Coordinates are relative to the start of
 * the baseline, with y growing downwards, so what stands above the baseline has a negative y. The
 * RealFonts tests share one headless GUI and check what depends on actual glyphs, on the installed
 * index or on an ImGui frame.
 */
#include "model_index.hpp"
#include "typeset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using kavori::MathBox;
using kavori::MathFamily;
using kavori::MathStyle;
using kavori::MathText;
using qo::json::Value;

// A text that does not parse is recorded as a failure and replaced by a default Value, so the
// calling test goes on and may report further failures that stem from the same bad text.
Value J(std::string_view text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : Value();
}

// Counts UTF-8 lead bytes, so "∑" with its three bytes is one character. The fixed measurer and
// the expected widths both rely on this count, which keeps them in step for symbols outside ASCII.
std::size_t chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Every character advances half the size; the baseline lies 0.8 of the size below the run's top.
class FixedMeasurer final : public kavori::TextMeasurer {
  public:
    // The family is ignored, so expected widths do not depend on the font a node picks: at size 20
    // a character is 10 wide in any of them. An empty text returns default metrics, which the
    // layout takes as a run without glyphs and places by a rule of its own.
    kavori::RunMetrics measure(MathFamily, std::string_view text, float size) const override {
        if (text.empty()) return {};
        return {0.5f * size * static_cast<float>(chars(text)), 0.8f * size};
    }
};

const FixedMeasurer kFixed;

// A reference of 0 stands for the size itself, which means the formula is at its full size.
// Passing a larger reference, such as 20 with size 14, makes the layout treat the row as reduced
// and narrow its operator spaces.
MathBox lay(std::string_view tree, float size = 20, bool display = true, float reference = 0) {
    kavori::MathContext ctx{kFixed, IM_COL32_WHITE, IM_COL32_WHITE};
    return kavori::layout_math(ctx, J(tree), MathStyle{size, reference > 0 ? reference : size, display});
}

// The pointers refer into box.items, so the box must outlive them. Calling this on a temporary box
// works only while the result is used within the same full expression.
std::vector<const MathText*> texts(const MathBox& box) {
    std::vector<const MathText*> out;
    for (const auto& item : box.items)
        if (const auto* t = std::get_if<MathText>(&item)) out.push_back(t);
    return out;
}

// Returns the first run whose whole text equals s, or null when there is none. Tests that
// dereference the result at once therefore use trees in which the searched text surely occurs, and
// occurs once where its position matters.
const MathText* text_of(const MathBox& box, std::string_view s) {
    for (const MathText* t : texts(box))
        if (t->text == s) return t;
    return nullptr;
}

template <class T> std::vector<const T*> items_of(const MathBox& box) {
    std::vector<const T*> out;
    for (const auto& item : box.items)
        if (const auto* t = std::get_if<T>(&item)) out.push_back(t);
    return out;
}

// The baseline a run of this size was placed on, from its top-left corner.
float baseline_of(const MathText* t) { return t->pos.y + 0.8f * t->size; }

// Used where the expected value goes through several float operations, for which a comparison
// within a few float steps would be too strict. Near 20 neighbouring floats are about 2e-6 apart,
// so this allows some fifty steps of rounding.
constexpr float kTol = 1e-4f;

// Validation

TEST(MathTree, CheckReportsTheFirstFailureDepthFirst) {
    struct Case {
        const char* tree;
        const char* error; // empty: valid
    };
    // A wrong argument count is reported with the same message as an unknown name. Counts differ
    // by node: "f" takes a third and fourth argument and "i" ignores a second one, but "a" refuses
    // a third. Arguments are checked from left to right, so in the "L" case with two bad limits
    // "z" is reported and the bad "i" after it is not. Null is accepted as a limit of "L" but not
    // as the index of "q". The number 1e400 lies beyond the range of a double; it must still parse
    // and then be refused as a width.
    const Case cases[] = {
        {"[]", "not a node: []"},
        {R"~("x")~", R"~(not a node: "x")~"},
        {"5", "not a node: 5"},
        {"[5,1]", "not a node: [5,1]"},
        {R"~(["g",[5]])~", "not a node: 5"},
        {R"~(["g",[["f",["g",[["x"]]],["i","n"]]]])~", "unknown node x with 0 arguments"},
        {R"~(["f",["i","a"]])~", "unknown node f with 1 arguments"},
        {R"~(["f",["i","a"],["i","b"],0])~", ""},
        {R"~(["f",["i","a"],["i","b"],0,"x"])~", ""},
        {R"~(["^_",["i","a"],["i","b"]])~", "unknown node ^_ with 2 arguments"},
        {R"~(["^",["i","a"]])~", "unknown node ^ with 1 arguments"},
        {R"~(["ab","x"])~", "unknown node ab with 1 arguments"},
        {R"~([""])~", "unknown node  with 0 arguments"},
        {R"~(["i"])~", "i: text"},
        {R"~(["i",5])~", "i: text"},
        {R"~(["t",null])~", "t: text"},
        {R"~(["i","x",5])~", ""},
        {R"~(["g"])~", "g: row"},
        {R"~(["g","x"])~", "g: row"},
        {R"~(["g",{}])~", "g: row"},
        {R"~(["g",[]])~", ""},
        {R"~(["s"])~", "s: em"},
        {R"~(["s","1"])~", "s: em"},
        {R"~(["s",1e400])~", "s: em"},
        {R"~(["s",-1])~", ""},
        {R"~(["m",[],"(",")"])~", ""},
        {R"~(["m",[],"("])~", "unknown node m with 2 arguments"},
        {R"~(["m",["i","x"],"(",")"])~", "m: row"},
        {R"~(["m",[["i","x"]],"(",")"])~", R"~(not a node: "i")~"},
        {R"~(["m",{},"(",")"])~", "m: rows"},
        {R"~(["m",[[["i","x"],["y"]]],5,")"])~", "unknown node y with 0 arguments"},
        {R"~(["m",[[["i","x"]]],"(",5])~", "m: text"},
        {R"~(["L","∑",null,null])~", ""},
        {R"~(["L",5,null,null])~", "L: text"},
        {R"~(["L","∑",["z"],["i",1]])~", "unknown node z with 0 arguments"},
        {R"~(["L","∑",null])~", "unknown node L with 2 arguments"},
        {R"~(["d","(",5,["x"]])~", "d: text"},
        {R"~(["d","(",")",["x"]])~", "unknown node x with 0 arguments"},
        {R"~(["a",5,["x"]])~", "a: text"},
        {R"~(["a","hat",["i","x"],1])~", "unknown node a with 3 arguments"},
        {R"~(["q",["i","x"]])~", ""},
        {R"~(["q",["i","x"],null])~", "not a node: null"},
        {R"~(["^_",["i","x"],["i","i"],["k",2]])~", "k: text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        auto r = kavori::check_math_tree(J(c.tree));
        if (*c.error == 0)
            EXPECT_TRUE(r.has_value()) << r.error();
        else {
            // A fatal assertion, because error() may be read only after a failure. It ends the
            // whole test, so the cases after this one are not run.
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

TEST(MathTree, TypesetCheckRejectsEmptyAndNonFiniteBoxes) {
    struct Case {
        const char* tree;
        const char* error;
    };
    // The message gives width x ascent+descent at 21 points: -1 em becomes -21, and 1e38 em times
    // 21 exceeds the largest float, about 3.4e38, and becomes inf. Two spaces that cancel out
    // leave a width of 0 and are refused as well. A malformed tree fails with the message of the
    // tree check instead.
    const Case cases[] = {
        {R"~(["g",[]])~", "empty or not finite: 0 x 0+0"},
        {R"~(["s",-1])~", "empty or not finite: -21 x 0+0"},
        {R"~(["s",1e38])~", "empty or not finite: inf x 0+0"},
        {R"~(["g",[["s",0.5],["s",-0.5]]])~", "empty or not finite: 0 x 0+0"},
        {R"~(["i"])~", "i: text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        auto r = kavori::typeset_check(kFixed, J(c.tree), 21.0f);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
    }
    auto ok = kavori::typeset_check(kFixed, J(R"~(["i","x"])~"), 21.0f);
    ASSERT_TRUE(ok.has_value());
    // One character at 21 points is 10.5 wide.
    EXPECT_FLOAT_EQ(ok->width, 10.5f);
    EXPECT_FLOAT_EQ(ok->ascent, 0.54f * 21.0f);
    EXPECT_FLOAT_EQ(ok->descent, 0.02f * 21.0f);
}

// Text runs, rows, spaces

TEST(MathLayout, TextRunExtentsComeFromCharacterClasses) {
    struct Case {
        const char* text;
        float ascent, descent; // in ems
    };
    // Height and depth are taken from the characters, not from the measurer, which reports only a
    // width and a baseline. A tall character raises the ascent from 0.54 to 0.74 and a descending
    // one the descent from 0.02 to 0.22. The run takes the largest of each, so "Ab" is as tall as
    // its A. An empty run gets the extents of a plain low letter.
    const Case cases[] = {
        {"x", 0.54f, 0.02f}, {"y", 0.54f, 0.22f}, {"Ab", 0.74f, 0.02f}, {"(", 0.74f, 0.22f},
        {"", 0.54f, 0.02f},  {"7", 0.74f, 0.02f}, {"Γ", 0.74f, 0.02f},  {"β", 0.54f, 0.22f},
        {"∫", 0.74f, 0.22f}, {"ℓ", 0.74f, 0.02f}, {"ω", 0.54f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MathBox b = kavori::layout_text_run(kFixed, c.text, MathFamily::Math, 20, IM_COL32_WHITE);
        EXPECT_FLOAT_EQ(b.ascent, c.ascent * 20);
        EXPECT_FLOAT_EQ(b.descent, c.descent * 20);
        ASSERT_EQ(texts(b).size(), 1u);
        // The glyphs sit on the baseline; a run without glyphs is placed 0.93 of the size up.
        EXPECT_FLOAT_EQ(texts(b)[0]->pos.y, *c.text ? -16.0f : -0.93f * 20);
    }
}

TEST(MathLayout, LeafNodesPickFamilyAndSize) {
    MathBox i = lay(R"~(["i","x"])~");
    EXPECT_TRUE(i.single_italic);
    EXPECT_EQ(texts(i)[0]->family, MathFamily::MathIt);
    EXPECT_FALSE(lay(R"~(["i","xy"])~").single_italic);
    // An overlong "/" is two broken bytes, not one letter.
    const kavori::MathContext ctx{kFixed, IM_COL32_WHITE, IM_COL32_WHITE};
    // The value is built directly instead of being parsed from JSON text. Counting lead bytes, as
    // chars does, would find one character here, so the layout has to decode the bytes properly to
    // see that this is no single letter.
    const qo::json::Value overlong(qo::json::Array{"i", "\xC0\xAF"});
    EXPECT_FALSE(kavori::layout_math(ctx, overlong, MathStyle{20, 20, true}).single_italic);
    EXPECT_EQ(texts(lay(R"~(["k","x"])~"))[0]->family, MathFamily::MathBf);
    EXPECT_EQ(texts(lay(R"~(["r","ln"])~"))[0]->family, MathFamily::Math);
    MathBox t = lay(R"~(["t","if"])~");
    EXPECT_EQ(texts(t)[0]->family, MathFamily::Prose);
    EXPECT_FLOAT_EQ(texts(t)[0]->size, 0.94f * 20);
    EXPECT_FLOAT_EQ(lay(R"~(["s",0.17])~").width, 3.4f);
    // The negative space moves the pen back by half an em: 10 - 10 + 10 leaves a width of 10, with
    // the two letters on top of each other.
    EXPECT_FLOAT_EQ(lay(R"~(["g",[["i","a"],["s",-0.5],["i","b"]]])~").width, 10.0f);
    EXPECT_FLOAT_EQ(lay(R"~(["g",[]])~").width, 0.0f);
    EXPECT_TRUE(lay(R"~(["zz","x"])~").items.empty()); // not a known node: an empty box
}

TEST(MathLayout, RowSpacingFollowsOperatorClassesAndFunctionWords) {
    struct Case {
        const char* row;
        // A size below the reference marks a row set smaller than the formula it belongs to, which
        // is what reduces its operator spaces.
        float size, reference;
        float width; // each character is half an em wide
    };
    const float s = 20;
    // Each width is the characters plus the expected spaces. "x − y" is 30 plus 4.4 on both sides
    // of the minus, 38.8 in all, while a relation takes 5.6 a side. A minus that follows a
    // relation is unary, so "x = − y" has the spaces of "=" alone. An operator with an empty text
    // still gets the spaces of a relation. Function words need at least two letters: "ln" is set
    // off from its argument but not from an opening bracket, while "Φ", "d" and "x2" are ordinary
    // runs.
    const Case cases[] = {
        {R"~([["o","−"],["i","x"]])~", s, s, 20},                                 // leading minus is unary
        {R"~([["i","x"],["o","−"],["i","y"]])~", s, s, 30 + 2 * 0.22f * s},       // binary
        {R"~([["i","x"],["o","-"],["i","y"]])~", s, s, 30 + 2 * 0.28f * s},       // hyphen-minus is a relation
        {R"~([["o","-"],["i","y"]])~", s, s, 20 + 2 * 0.28f * s},                 // in any context
        {R"~([["r","("],["o","−"],["i","x"]])~", s, s, 30},                       // after an opening bracket
        {R"~([["i","a"],["p",","],["o","−"],["i","b"]])~", s, s, 40 + 0.17f * s}, // after punctuation
        {R"~([["s",0.5],["o","+"],["i","b"]])~", s, s, 30},                       // after a space
        {R"~([["i","x"],["o","="],["o","−"],["i","y"]])~", s, s, 40 + 2 * 0.28f * s},
        {R"~([["i","x"],["o","≤"],["i","y"]])~", s, s, 30 + 2 * 0.28f * s},
        {R"~([["i","x"],["o",""],["i","y"]])~", s, s, 20 + 2 * 0.28f * s},
        // At a reduced size operator spaces shrink to 0.6, punctuation and function spaces do not.
        {R"~([["i","x"],["o","−"],["i","y"]])~", 14, 20, 21 + 2 * 0.22f * 14 * 0.6f},
        {R"~([["i","a"],["p",","],["i","b"]])~", 14, 20, 21 + 0.17f * 14},
        {R"~([["r","ln"],["i","x"]])~", 14, 20, 21 + 0.2f * 14},
        {R"~([["r","ln"],["i","x"]])~", s, s, 30 + 0.2f * s},
        {R"~([["r","ln"],["r","("]])~", s, s, 30},
        {R"~([["i","a"],["r","ln"]])~", s, s, 30 + 0.2f * s},
        {R"~([["r",")"],["r","exp"]])~", s, s, 40 + 0.2f * s},
        {R"~([["r","("],["r","exp"]])~", s, s, 40},
        {R"~([["r","Φ"],["i","x"]])~", s, s, 20},
        {R"~([["r","d"],["i","x"]])~", s, s, 20},
        {R"~([["r","VaR"],["f",["i","a"],["i","b"]]])~", s, s, 30 + 0.2f * s + 0.71f * s / 2 + 0.24f * s},
        {R"~([["r","x2"],["i","x"]])~", s, s, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The row is wrapped in a "g" node and laid out in text style. That matters for the
        // fraction after "VaR", whose parts are then at 0.71 of the size, 7.1 wide for one letter.
        MathBox b = lay(std::string(R"~(["g",)~") + c.row + "]", c.size, false, c.reference);
        EXPECT_NEAR(b.width, c.width, kTol);
    }
}

TEST(MathLayout, UnaryMinusHasNoSpaceOnEitherSide) {
    // Positions are checked here because a total width could not tell on which side of the minus a
    // space was added. The bracket and the minus are each 10 wide, which puts x at 20.
    MathBox b = lay(R"~(["g",[["r","("],["o","−"],["i","x"],["r",")"]]])~");
    EXPECT_FLOAT_EQ(text_of(b, "−")->pos.x, 10);
    EXPECT_FLOAT_EQ(text_of(b, "x")->pos.x, 20);
}

// Fractions and roots

TEST(MathLayout, FractionPlacesPartsAroundTheRuleOnTheAxis) {
    const float s = 20;
    for (bool display : {true, false}) {
        SCOPED_TRACE(display);
        MathBox b = lay(R"~(["f",["i","a"],["i","bb"]])~", s, display);
        const float ps = display ? s : 0.71f * s; // parts at the script size in text style
        // "bb" is the wider part: two characters of half an em make exactly ps. In display style
        // at size 20 that gives 20 + 4.8 = 24.8.
        const float W = ps + 0.24f * s;           // the wider part plus 0.24 em
        // h is half the thickness of the rule, 0.55 at size 20, as the rule is centred on the axis
        // 6 above the baseline. The gap is measured from the edge of the rule, not from the axis.
        const float h = 0.055f * s / 2, gap = display ? 0.16f * s : 0.1f * s, axis = 0.3f * s;
        EXPECT_NEAR(b.width, W, kTol);
        const MathText* n = text_of(b, "a");
        const MathText* d = text_of(b, "bb");
        EXPECT_FLOAT_EQ(n->size, ps);
        EXPECT_NEAR(n->pos.x, (W - 0.5f * ps) / 2, kTol);
        // The numerator is lifted until its descent, not its baseline, clears the gap. In display
        // style this is 6 + 0.55 + 3.2 + 0.4 = 10.15 above the baseline.
        EXPECT_NEAR(baseline_of(n), -(axis + h + gap + 0.02f * ps), kTol);
        EXPECT_NEAR(d->pos.x, (W - ps) / 2, kTol);
        // The denominator hangs by its ascent, which is 0.74 because b is a tall letter: 3.2 +
        // 0.55 - 6 + 14.8 = 12.55 below the baseline.
        EXPECT_NEAR(baseline_of(d), gap + h - axis + 0.74f * ps, kTol);
        auto rules = items_of<kavori::MathRule>(b);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_NEAR(rules[0]->min.x, 0.06f * s, kTol);
        EXPECT_NEAR(rules[0]->max.x, W - 0.06f * s, kTol);
        EXPECT_NEAR(rules[0]->min.y, -axis - h, kTol);
        EXPECT_NEAR(rules[0]->max.y, -axis + h, kTol);
        EXPECT_NEAR(b.ascent, axis + h + gap + 0.02f * ps + 0.54f * ps, kTol);
        EXPECT_NEAR(b.descent, gap + h - axis + 0.74f * ps + 0.02f * ps, kTol);
    }
    // The rule is thick at least one point.
    EXPECT_FLOAT_EQ(items_of<kavori::MathRule>(lay(R"~(["f",["i","a"],["i","b"]])~", 10))[0]->max.y -
                        items_of<kavori::MathRule>(lay(R"~(["f",["i","a"],["i","b"]])~", 10))[0]->min.y,
                    1.0f);
}

TEST(MathLayout, FractionFlagZeroDropsTheRuleButKeepsItsSpace) {
    MathBox ruled = lay(R"~(["f",["i","a"],["i","b"]])~");
    struct Case {
        const char* flag;
        bool rule;
    };
    // The rule is dropped for a number written as an integer zero, "-0" included. Written as 0.0
    // or as the string "0" the flag keeps the rule, so the outcome depends on the kind of the
    // value and not only on its amount.
    const Case cases[] = {{"0", false}, {"-0", false}, {"0.0", true}, {"1", true}, {R"~("0")~", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        MathBox b = lay(std::string(R"~(["f",["i","a"],["i","b"],)~") + c.flag + "]");
        EXPECT_EQ(items_of<kavori::MathRule>(b).size(), c.rule ? 1u : 0u);
        // Extents and positions must match those of the ruled fraction, so that ruled and unruled
        // fractions side by side stand at the same heights.
        EXPECT_FLOAT_EQ(b.ascent, ruled.ascent);
        EXPECT_FLOAT_EQ(b.descent, ruled.descent);
        EXPECT_FLOAT_EQ(text_of(b, "a")->pos.y, text_of(ruled, "a")->pos.y);
    }
}

TEST(MathLayout, RootSignStartsAfterAWideIndexOnly) {
    const float s = 20, w = 0.62f * s;
    // The index is as wide as its text, and up to 0.35 of the sign's width may lie over the sign.
    // With w = 12.4 the overlap is 4.34, so "33", 12 wide, pushes the sign to 12 - 4.34 = 7.66. An
    // empty index would give a negative start, which is raised to 0.
    const float is = 12; // the script size applied twice (10.08) is raised to the smallest script size
    struct Case {
        const char* tree;
        float x0;
    };
    const Case cases[] = {
        {R"~(["q",["i","x"]])~", 0},
        {R"~(["q",["i","x"],["n",""]])~", 0},                // narrower than 0.35 of the sign
        {R"~(["q",["i","x"],["n","33"]])~", is - 0.35f * w}, // two characters of half an em
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        MathBox b = lay(c.tree, s);
        auto lines = items_of<kavori::MathPolyline>(b);
        ASSERT_EQ(lines.size(), 1u);
        // The points are read by position below: 0 is where the sign begins, 3 is at the height of
        // the bar and 4 is the bar's right end. The size must be certain before they are indexed.
        ASSERT_EQ(lines[0]->points.size(), 5u);
        EXPECT_NEAR(lines[0]->points[0].x, c.x0, kTol);
        const float A = 0.54f * s + 0.16f * s;
        EXPECT_NEAR(lines[0]->points[3].y, -A, kTol);
        // The 10 is the width of the body x. The bar reaches 0.1 em past w and the body, while the
        // body itself starts 0.05 em after the sign.
        EXPECT_NEAR(lines[0]->points[4].x, c.x0 + w + 10 + 0.1f * s, kTol);
        EXPECT_NEAR(text_of(b, "x")->pos.x, c.x0 + w + 0.05f * s, kTol);
        EXPECT_NEAR(b.width, c.x0 + w + 10 + 0.16f * s, kTol);
        // The room above the bar is 0.06 em but at least one point; at size 20 that is 1.2, so the
        // floor does not apply here.
        EXPECT_NEAR(b.ascent, A + std::max(0.06f * s, 1.0f), kTol);
        EXPECT_NEAR(b.descent, 0.02f * s + 0.04f * s, kTol);
    }
    MathBox idx = lay(R"~(["q",["i","x"],["n","3"]])~", s);
    EXPECT_FLOAT_EQ(text_of(idx, "3")->size, is);
}

// Scripts and primes

TEST(MathLayout, ScriptsSitAfterTheBaseWithTheirShifts) {
    const float s = 20, ss = 0.71f * s; // scripts are set at 14.2, one character 7.1 wide
    struct Case {
        // The "^_" node lists the base, then the subscript, then the superscript, so in the case
        // with both the "2" is the lower one and the "y" the upper one.
        const char* tree;
        const char* sup; // text of the superscript run, or empty
        float sup_x, up;
        const char* sub;
        float sub_x, down;
        float width;
    };
    // Ascent of a display fraction with a low letter on top: axis, half the rule, gap, then the
    // numerator's descent and ascent, 6 + 0.55 + 3.2 + 0.4 + 10.8 = 20.95. The superscript of such
    // a base goes up by this less 0.3 em, 14.95 instead of the usual 8.4.
    const float fraction_ascent = 0.3f * s + 0.055f * s / 2 + 0.16f * s + 0.02f * s + 0.54f * s;
    // With both scripts the subscript starts 5 down, which puts its top at 5 - 10.508 = -5.508.
    // The bottom of the superscript y is at 3.124 - 8.4 = -5.276, so the two overlap by 0.232.
    // Reaching a clearance of 2.4 takes another 2.632, and the subscript ends up 7.632 down. An
    // empty sup or sub and a width of 0 mean that the value is not checked for that case.
    const Case cases[] = {
        // An italic letter leans into its superscript; an upright base does not.
        {R"~(["^",["i","x"],["n","2"]])~", "2", 10 + 0.06f * s, 0.42f * s, "", 0, 0, 10 + 0.06f * s + 7.1f + 0.04f * s},
        {R"~(["^",["r","x"],["n","2"]])~", "2", 10 + 0.02f * s, 0.42f * s, "", 0, 0, 10 + 0.02f * s + 7.1f + 0.04f * s},
        // A subscript is always 0.02 em after its base.
        {R"~(["_",["i","x"],["n","2"]])~", "", 0, 0, "2", 10 + 0.02f * s, 0.18f * s, 10 + 0.02f * s + 7.1f + 0.04f * s},
        // A deep base pushes its subscript down, a tall one its superscript up.
        {R"~(["_",["i","y"],["n","2"]])~", "", 0, 0, "2", 10 + 0.02f * s, 0.22f * s + 0.06f * s, 0},
        {R"~(["^",["f",["i","a"],["i","b"]],["n","2"]])~", "2", 14.8f + 0.02f * s, fraction_ascent - 0.3f * s, "", 0, 0,
         0},
        // With both, the subscript goes down at least 0.25 em and keeps 0.12 em clear of the superscript.
        {R"~(["^_",["i","x"],["n","2"],["i","y"]])~", "y", 10 + 0.06f * s, 0.42f * s, "2", 10 + 0.02f * s,
         0.25f * s + 0.12f * s - ((0.25f * s - 0.74f * ss) - (0.22f * ss - 0.42f * s)),
         10 + 0.06f * s + 7.1f + 0.04f * s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        MathBox b = lay(c.tree, s);
        if (*c.sup) {
            const MathText* p = text_of(b, c.sup);
            EXPECT_FLOAT_EQ(p->size, ss);
            EXPECT_NEAR(p->pos.x, c.sup_x, kTol);
            EXPECT_NEAR(baseline_of(p), -c.up, kTol);
        }
        if (*c.sub) {
            const MathText* q = text_of(b, c.sub);
            EXPECT_NEAR(q->pos.x, c.sub_x, kTol);
            EXPECT_NEAR(baseline_of(q), c.down, kTol);
        }
        if (c.width > 0) {
            EXPECT_NEAR(b.width, c.width, kTol);
        }
    }
}

TEST(MathLayout, PrimesJoinTheBase) {
    // The prime is set at 18.4 instead of the script size of 14.2, so it is 9.2 wide.
    const float s = 20, ps = 0.92f * s;
    // x′: the prime alone, 0.17 em after the italic x, 0.06 em up, at 0.92 of the size.
    for (const char* tree : {R"~(["^",["i","x"],["r","′"]])~", R"~(["^",["i","x"],["g",[["r","′"]]]])~"}) {
        SCOPED_TRACE(tree);
        MathBox b = lay(tree, s);
        ASSERT_EQ(texts(b).size(), 2u);
        const MathText* p = text_of(b, "′");
        EXPECT_FLOAT_EQ(p->size, ps);
        EXPECT_NEAR(p->pos.x, 10 + 0.17f * s, kTol);
        EXPECT_NEAR(baseline_of(p), -0.06f * s, kTol);
        EXPECT_NEAR(b.width, 10 + 0.17f * s + 0.5f * ps, kTol);
        // The primed base no longer counts as a single italic letter, so a script that follows it
        // gets the 0.02 em distance of an upright base and not the 0.06 em of a leaning one.
        EXPECT_FALSE(b.single_italic);
    }
    // x′(j): the rest of the row is the superscript of the primed base, 0.02 em after the prime.
    MathBox b = lay(R"~(["^",["i","x"],["g",[["r","′"],["r","("],["i","j"],["r",")"]]]])~", s);
    // The right end of the primed base, 10 + 3.4 + 9.2 = 22.6. What follows is placed from here
    // and not from the end of the bare letter.
    const float after_prime = 10 + 0.17f * s + 0.5f * ps;
    EXPECT_NEAR(text_of(b, "(")->pos.x, after_prime + 0.02f * s, kTol);
    EXPECT_FLOAT_EQ(text_of(b, "(")->size, 0.71f * s);
    // On an upright base the prime is 0.04 em away.
    EXPECT_NEAR(text_of(lay(R"~(["^",["n","2"],["r","″"]])~", s), "″")->pos.x, 10 + 0.04f * s, kTol);
    // A prime with a subscript: the subscript follows the primed base.
    MathBox both = lay(R"~(["^_",["i","f"],["i","k"],["r","′"]])~", s);
    EXPECT_NEAR(text_of(both, "k")->pos.x, after_prime + 0.02f * s, kTol);
}

// Big operators

TEST(MathLayout, BigOperatorsScaleAndPlaceTheirLimits) {
    const float s = 20, ls = 0.71f * s;
    struct Case {
        const char* tree;
        bool display;
        float scale;
        bool below; // limits above and below, else at the side
    };
    // In display style the sum and product signs carry their limits above and below, and in text
    // style the sum sets them at its side. The integral keeps them at the side in both styles. An
    // operator written as a word is not enlarged and has its limits above and below in both. A "_"
    // around an operator without limits must give the same result as a limit of the operator
    // itself.
    const Case cases[] = {
        {R"~(["L","∑",["i","k"],["i","n"]])~", true, 1.45f, true},
        {R"~(["L","∑",["i","k"],["i","n"]])~", false, 1.1f, false},
        {R"~(["L","∫",["i","k"],["i","n"]])~", true, 1.75f, false},
        {R"~(["L","∫",["i","k"],["i","n"]])~", false, 1.25f, false},
        {R"~(["L","∏",["i","k"],["i","n"]])~", true, 1.45f, true},
        {R"~(["L","min",["i","k"],["i","n"]])~", true, 1.0f, true},
        {R"~(["L","min",["i","k"],["i","n"]])~", false, 1.0f, true},
        {R"~(["_",["L","∑",null,null],["i","k"]])~", true, 1.45f, true},
        {R"~(["_",["L","∑",null,null],["i","k"]])~", false, 1.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tree << " display " << c.display);
        MathBox b = lay(c.tree, s, c.display);
        // The operator is expected as the first run of the box, before its limits.
        const MathText* op = texts(b)[0];
        EXPECT_FLOAT_EQ(op->size, c.scale * s);
        const float ow = 0.5f * op->size * static_cast<float>(chars(op->text));
        const MathText* lo = text_of(b, "k");
        ASSERT_NE(lo, nullptr);
        EXPECT_FLOAT_EQ(lo->size, ls);
        const bool integral = op->text == "∫";
        if (c.below) {
            // The limit is one character, 0.5 of ls wide, so a quarter of ls is the distance to
            // its middle. The operator need not start at 0, as a limit may be wider than it.
            EXPECT_NEAR(lo->pos.x + 0.25f * ls, op->pos.x + ow / 2, kTol); // centred under the operator
            EXPECT_GT(baseline_of(lo), 0.12f * s);
        } else {
            EXPECT_NEAR(lo->pos.x, ow - (integral ? 0.18f * s : 0), kTol); // tucked under an integral
            // The "_" cases have no upper limit, so its absence is no failure here.
            if (const MathText* up = text_of(b, "n")) {
                EXPECT_NEAR(up->pos.x, ow + (integral ? 0 : 0.04f * s), kTol);
            }
        }
    }
}

TEST(MathLayout, GlyphOperatorHasNominalExtentsCentredOnTheAxis) {
    const float s = 20, k = 1.45f;
    MathBox b = lay(R"~(["L","∑",null,null])~", s, true);
    // The glyph's extents are nominal, 0.77 and 0.25 of its own size of 29: 22.33 up and 7.25
    // down. Centring them on the axis, 6 above the baseline, lowers the glyph by v = 7.54 - 6 =
    // 1.54. The box then reaches 20.79 up and 8.79 down, and half the difference of the two is
    // again 6.
    const float A = 0.77f * k * s, E = 0.25f * k * s, v = (A - E) / 2 - 0.3f * s;
    EXPECT_NEAR(b.ascent, A - v, kTol);
    EXPECT_NEAR(b.descent, E + v, kTol);
    EXPECT_NEAR(baseline_of(texts(b)[0]), v, kTol);
    EXPECT_NEAR(b.width, 0.5f * k * s + 0.1f * s, kTol);
    MathBox side = lay(R"~(["L","∫",null,null])~", s, false);
    EXPECT_NEAR(side.width, 0.5f * 1.25f * s + 0.12f * s, kTol);
    // Scripts on an operator that has limits of its own replace them.
    MathBox replaced = lay(R"~(["_",["L","∑",["i","a"],["i","b"]],["i","k"]])~", s, true);
    EXPECT_EQ(texts(replaced).size(), 2u);
    EXPECT_EQ(text_of(replaced, "a"), nullptr);
}

// Accents

TEST(MathLayout, AccentsDrawTheirShapeOverTheBody) {
    const float s = 20;
    struct Case {
        const char* name;
        std::size_t polylines, rules, dots, rings, points;
    };
    // The unknown name and the empty name are drawn as the 13-point wave of a tilde, so no accent
    // name fails in the layout. For an accent of several polylines, only the points of the first
    // are counted.
    const Case cases[] = {
        {"hat", 1, 0, 0, 0, 3},  {"bar", 0, 1, 0, 0, 0},  {"vec", 2, 0, 0, 0, 2},     {"dot", 0, 0, 1, 0, 0},
        {"ddot", 0, 0, 2, 0, 0}, {"ring", 0, 0, 0, 1, 0}, {"wiggle", 1, 0, 0, 0, 13}, {"", 1, 0, 0, 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MathBox b = lay(std::string(R"~(["a",")~") + c.name + R"~(",["i","xx"]])~", s);
        auto lines = items_of<kavori::MathPolyline>(b);
        EXPECT_EQ(lines.size(), c.polylines);
        EXPECT_EQ(items_of<kavori::MathRule>(b).size(), c.rules);
        EXPECT_EQ(items_of<kavori::MathDot>(b).size(), c.dots);
        EXPECT_EQ(items_of<kavori::MathRing>(b).size(), c.rings);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0]->points.size(), c.points);
        }
        EXPECT_NEAR(b.ascent, 0.54f * s + 0.32f * s, kTol);
        EXPECT_NEAR(b.width, 20, kTol);
        EXPECT_FALSE(b.single_italic);
    }
    // Over a single italic letter the accent is shifted 0.08 em to the right.
    MathBox hat = lay(R"~(["a","hat",["i","x"]])~", s);
    // The reference stays valid although items_of returns a temporary vector, because its pointers
    // lead into the named box.
    const auto& pts = items_of<kavori::MathPolyline>(hat)[0]->points;
    // Point 1 is the peak of the hat. The middle of the 10 wide letter is at 5 and the shift adds
    // 1.6, so the peak is at 6.6 and the left foot 4.5 before it at 2.1.
    EXPECT_NEAR(pts[1].x, 5 + 0.08f * s, kTol);
    EXPECT_NEAR(pts[0].x, 5 + 0.08f * s - 0.45f * 10, kTol);
    EXPECT_NEAR(pts[1].y, -(0.54f * s + 0.1f * s) - 0.16f * s, kTol);
    // The tilde rises first.
    MathBox tilde = lay(R"~(["a","tilde",["i","xx"]])~", s);
    const auto& tp = items_of<kavori::MathPolyline>(tilde)[0]->points;
    // A smaller y is higher, so point 3 standing above point 0 means that the wave goes up first.
    // Point 12 is the last one and must return to the starting height.
    EXPECT_LT(tp[3].y, tp[0].y);
    EXPECT_NEAR(tp[12].y, tp[0].y, kTol);
}

// An accent that reaches past its letter, as the hat of an italic f does, keeps the letter's
// superscript clear of it; the subscript under it keeps its place.
TEST(MathLayout, ASuperscriptStartsClearOfItsBasesAccent) {
    const float s = 20;
    for (const char* accent : {"hat", "bar", "vec", "tilde", "dot", "ddot", "ring"}) {
        for (const char* body : {"x", "xx"}) {
            const std::string base = std::string(R"~(["a",")~") + accent + R"~(",["i",")~" + body + R"~("]])~";
            SCOPED_TRACE(base);
            const MathBox alone = lay(base, s);
            // Finds the rightmost edge of the accent as drawn. Polylines and the ring extend half
            // their stroke width past their coordinates, while rules and dots already end at their
            // own edge. The box's width cannot be used for this, because an accent may reach past
            // it.
            float right = -1e9f;
            for (const auto* line : items_of<kavori::MathPolyline>(alone))
                for (ImVec2 pt : line->points) right = std::max(right, pt.x + line->width / 2);
            for (const auto* rule : items_of<kavori::MathRule>(alone)) right = std::max(right, rule->max.x);
            for (const auto* dot : items_of<kavori::MathDot>(alone))
                right = std::max(right, dot->centre.x + dot->radius);
            for (const auto* ring : items_of<kavori::MathRing>(alone))
                right = std::max(right, ring->centre.x + ring->radius + ring->width / 2);

            const MathBox b = lay(R"~(["^_",)~" + base + R"~(,["n","k"],["n","2"]])~", s);
            // The superscript clears the drawn accent by 0.04 em, 0.8 at this size. The subscript
            // keeps to the width of the box, as the accent is above it.
            EXPECT_GE(text_of(b, "2")->pos.x, right + 0.04f * s - kTol);
            EXPECT_NEAR(text_of(b, "k")->pos.x, alone.width + 0.02f * s, kTol);
            // The box must still enclose the moved superscript: one character at the script size
            // of 14.2 is 7.1 wide, followed by 0.04 em.
            EXPECT_GE(b.width, text_of(b, "2")->pos.x + 7.1f + 0.04f * s - kTol);
        }
    }
}

// Delimiters and fences

TEST(MathLayout, DelimitersStretchAroundTallBodies) {
    const float s = 20;
    // Around a letter: glyph runs 0.04 em from the body.
    MathBox small = lay(R"~(["d","(",")",["i","x"]])~", s);
    EXPECT_TRUE(items_of<kavori::MathPolyline>(small).empty());
    EXPECT_NEAR(text_of(small, "x")->pos.x, 10 + 0.04f * s, kTol);
    EXPECT_NEAR(small.width, 30 + 2 * 0.04f * s, kTol);
    // Around a display fraction: drawn fences 0.1 em from the body.
    MathBox tall = lay(R"~(["d","(",")",["f",["i","a"],["i","b"]]])~", s, true);
    EXPECT_EQ(items_of<kavori::MathPolyline>(tall).size(), 2u);
    EXPECT_EQ(text_of(tall, "("), nullptr);
    const float fw = 10 + 0.24f * s;
    // Two fences of 9, two gaps of 2 and the 14.8 wide fraction make 36.8. The runs for the
    // brackets are gone, which shows that the fences replace them and are not drawn in addition.
    EXPECT_NEAR(tall.width, 2 * 0.45f * s + 2 * 0.1f * s + fw, kTol);
    // An empty side is a 0.05 em space.
    MathBox open = lay(R"~(["d","(","",["i","x"]])~", s);
    // The gaps on both sides of the body remain even where a delimiter is empty: 20 + 1.6 + 1 =
    // 22.6.
    EXPECT_NEAR(open.width, 20 + 2 * 0.04f * s + 0.05f * s, kTol);
}

TEST(MathLayout, FencesDrawTheirShapes) {
    const float s = 20, a = 30, d = 10, w = 0.45f * s;
    struct Case {
        const char* text;
        std::vector<std::size_t> strokes; // points per stroke; empty: set as a glyph run
    };
    // Delimiters without a drawn shape fall back to a glyph run, and so does a text of two
    // brackets, since the whole text has to match and not only its first character. The double bar
    // is the one case with two strokes.
    const Case cases[] = {
        {"(", {17}}, {")", {17}},   {"[", {4}}, {"]", {4}}, {"⌊", {3}},  {"⌈", {3}},  {"⌋", {3}}, {"⌉", {3}},
        {"|", {2}},  {"‖", {2, 2}}, {"⟨", {3}}, {"⟩", {3}}, {"{", {49}}, {"}", {49}}, {"x", {}},  {"((", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MathBox f = kavori::layout_fence(kFixed, IM_COL32_WHITE, c.text, a, d, s);
        auto lines = items_of<kavori::MathPolyline>(f);
        // The counts must agree before the loop indexes c.strokes by the strokes found.
        ASSERT_EQ(lines.size(), c.strokes.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->points.size(), c.strokes[i]);
            EXPECT_FLOAT_EQ(lines[i]->width, std::max(0.075f * s, 1.3f));
            // The strokes of the drawn shapes all begin at the top, which makes the point indexes
            // used below run downwards.
            EXPECT_FLOAT_EQ(lines[i]->points.front().y, -a);
        }
        if (c.strokes.empty()) {
            EXPECT_EQ(texts(f).size(), 1u);
            EXPECT_FLOAT_EQ(f.width, 0.5f * s * static_cast<float>(chars(c.text)));
        } else {
            EXPECT_FLOAT_EQ(f.width, w);
            EXPECT_FLOAT_EQ(f.ascent, a);
            EXPECT_FLOAT_EQ(f.descent, d);
        }
    }
    // The brace's beak points out of the middle and its ends curl back.
    auto brace = items_of<kavori::MathPolyline>(kavori::layout_fence(kFixed, 0, "{", a, d, s))[0]->points;
    // Point 24 is the middle of 0 to 48. The fence spans -30 to 10, so the middle height is (10 -
    // 30) / 2 = -10 and not the baseline.
    EXPECT_NEAR(brace[24].y, (d - a) / 2, kTol);
    EXPECT_NEAR(brace[24].x, 0.08f * w, kTol);
    EXPECT_NEAR(brace[0].x, 0.82f * w, kTol);
    EXPECT_NEAR(brace[12].x, 0.45f * w, kTol);
    // The box is a temporary that ends with this statement. Plain auto copies the points out of it
    // in time; a reference would be left dangling.
    auto angle = items_of<kavori::MathPolyline>(kavori::layout_fence(kFixed, 0, "⟨", a, d, s))[0]->points;
    EXPECT_NEAR(angle[1].y, (d - a) / 2, kTol);
    auto paren = items_of<kavori::MathPolyline>(kavori::layout_fence(kFixed, 0, "(", a, d, s))[0]->points;
    EXPECT_NEAR(paren[8].x, 0.25f * w, kTol); // the bulge at mid-height
    EXPECT_NEAR(paren[16].y, d, kTol);
}

// Matrices

TEST(MathLayout, MatrixGridSpacingAndAlignment) {
    const float s = 20;
    MathBox none = lay(R"~(["m",[],"",""])~", s);
    EXPECT_FLOAT_EQ(none.width, 0);
    EXPECT_FLOAT_EQ(none.ascent, 0.3f * s);
    EXPECT_FLOAT_EQ(none.descent, 0);

    // 2 × 2, centred: 0.8 em between columns, 0.28 em between rows, rows at least 0.7 + 0.2 em.
    MathBox m = lay(R"~(["m",[[["i","a"],["i","ccc"]],[["i","ee"],["i","o"]]],"",""])~", s);
    // Two rows of 18 and a space of 5.6 make 41.6. Centred on the axis the grid starts at -(20.8 +
    // 6) = -26.8, so the first baseline is at -12.8 and the second, 23.6 lower, at 10.8.
    const float H = 2 * 0.9f * s + 0.28f * s;
    const float top = -(H / 2 + 0.3f * s);
    EXPECT_NEAR(baseline_of(text_of(m, "a")), top + 0.7f * s, kTol);
    EXPECT_NEAR(baseline_of(text_of(m, "ee")), top + 0.9f * s + 0.28f * s + 0.7f * s, kTol);
    EXPECT_NEAR(text_of(m, "a")->pos.x, 5, kTol); // centred in a column 20 wide
    EXPECT_NEAR(text_of(m, "ccc")->pos.x, 20 + 0.8f * s, kTol);
    EXPECT_NEAR(text_of(m, "o")->pos.x, 20 + 0.8f * s + 10, kTol);
    EXPECT_NEAR(m.width, 20 + 0.8f * s + 30, kTol);
    EXPECT_NEAR(m.ascent, H / 2 + 0.3f * s, kTol);
    EXPECT_NEAR(m.descent, H / 2 - 0.3f * s, kTol);

    struct Case {
        const char* align;
        // b_x is where column 1 starts and gap2 is the space before column 2. With "l" both spaces
        // are one em, so column 2 starts at 30 + 30 + 20 = 80. With "rl" the second space is 0 and
        // it starts at 60. An unknown alignment is centred with the usual 0.8 em, which gives 26
        // and 72.
        float b_x, gap2;
    };
    // Columns: widths 10, 30, 10; "l" left-aligns, "rl" right-aligns the even columns.
    const Case cases[] = {{"l", 10 + s, s}, {"rl", 10 + s, 0}, {"x", 10 + 0.8f * s, 0.8f * s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        MathBox g =
            lay(std::string(R"~(["m",[[["i","a"],["i","b"],["i","c"]],[["i","a"],["i","bbb"],["i","ccc"]]],"","",")~") +
                    c.align + R"~("])~",
                s);
        // The runs are taken by index: the cells are placed row by row, so t[1] and t[2] are the b
        // and c of the first row.
        const auto t = texts(g);
        // Row 0: a in column 0 (width 10), b in column 1 (width 30), c in column 2 (width 30).
        const float col2 = c.b_x + 30 + c.gap2;
        if (std::string_view(c.align) == "l") {
            EXPECT_NEAR(t[1]->pos.x, c.b_x, kTol);
            EXPECT_NEAR(t[2]->pos.x, col2, kTol);
        } else if (std::string_view(c.align) == "rl") {
            EXPECT_NEAR(t[1]->pos.x, c.b_x, kTol);     // odd column: left
            EXPECT_NEAR(t[2]->pos.x, col2 + 20, kTol); // even column: right
        } else {
            EXPECT_NEAR(t[1]->pos.x, c.b_x + 10, kTol);
            EXPECT_NEAR(t[2]->pos.x, col2 + 10, kTol);
        }
    }

    // Delimiters are always drawn fences, 0.18 em from the grid.
    MathBox p = lay(R"~(["m",[[["i","a"]]],"(",")"])~", s);
    EXPECT_EQ(items_of<kavori::MathPolyline>(p).size(), 2u);
    EXPECT_NEAR(text_of(p, "a")->pos.x, 0.45f * s + 0.18f * s, kTol);
    EXPECT_NEAR(p.width, 2 * 0.45f * s + 2 * 0.18f * s + 10, kTol);
    MathBox left_only = lay(R"~(["m",[[["i","a"]]],"[",""])~", s);
    // The missing right fence takes no width, but its 0.18 em gap stays: 9 + 7.2 + 10 = 26.2.
    EXPECT_NEAR(left_only.width, 0.45f * s + 2 * 0.18f * s + 10, kTol);
}

TEST(MathLayout, PlaceBoxGrowsExtentsButNotWidth) {
    MathBox dst;
    dst.width = 7;
    MathBox src = kavori::layout_text_run(kFixed, "x", MathFamily::Math, 10, 0);
    kavori::place_box(dst, std::move(src), 3, -2);
    EXPECT_FLOAT_EQ(dst.width, 7);
    // The source has an ascent of 5.4 and is placed 2 higher, so it reaches 7.4 above the baseline
    // of dst. The width is left for the caller to set.
    EXPECT_FLOAT_EQ(dst.ascent, 5.4f + 2);
    EXPECT_FLOAT_EQ(dst.descent, 0); // 0.2 − 2 is below the current 0
    EXPECT_FLOAT_EQ(texts(dst)[0]->pos.x, 3);
    // An extent that is NaN must leave the old one in place. Comparisons with NaN are false, so
    // the result of a maximum depends on the order of its operands, and swapping them could spread
    // the NaN into dst.
    MathBox nan_box;
    nan_box.ascent = std::numeric_limits<float>::quiet_NaN();
    kavori::place_box(dst, std::move(nan_box), 0, 0);
    EXPECT_FLOAT_EQ(dst.ascent, 7.4f);
}

// Widgets

TEST(MathWidget, FormulaLinesBreakAtWideSpacesAndShrink) {
    const float s = 21;
    // Parts of four characters are 42 points wide.
    const char* row = R"~(["g",[["i","aaaa"],["s",2.0],["i","bbbb"],["s",1.0],["i","cccc"]]])~";
    auto whole = kavori::layout_formula_lines(kFixed, J(row), 1000, 0);
    ASSERT_EQ(whole.size(), 1u);
    // On a single line the wide spaces keep their full 2 and 1 em, 63 points together.
    EXPECT_FLOAT_EQ(whole[0].width, 126 + 3 * s);

    // The 2 em space between parts sharing a line becomes 1 em; the next line has no leading space.
    auto broken = kavori::layout_formula_lines(kFixed, J(row), 120, 0);
    // The first two parts take 42 + 21 + 42 = 105 of the 120 points. The third would need 63 more
    // and opens the second line.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_FLOAT_EQ(broken[0].width, 84 + s);
    EXPECT_FLOAT_EQ(broken[1].width, 42);
    EXPECT_FLOAT_EQ(texts(broken[1])[0]->pos.x, 0);

    // Exactly at the limit a part still fits: 21 + 42 + 42 = 105.
    EXPECT_EQ(kavori::layout_formula_lines(kFixed, J(row), 105, 0).size(), 2u);
    EXPECT_EQ(kavori::layout_formula_lines(kFixed, J(row), 104.9f, 0).size(), 3u);

    // A wide space that would open a part stays in it as an ordinary space.
    auto lead =
        kavori::layout_formula_lines(kFixed, J(R"~(["g",[["s",3],["i","aaaa"],["s",1],["i","bbbbbbb"]]])~"), 120, 0);
    // The opening space of 63 and the first part of 42 fill 105 points, so the next part, 73.5
    // wide, goes to a line of its own.
    ASSERT_EQ(lead.size(), 2u);
    EXPECT_FLOAT_EQ(texts(lead[0])[0]->pos.x, 3 * s);

    // Without a wide space the line shrinks, to no less than 70 % of 21 points.
    struct Case {
        const char* tree;
        float avail, size;
    };
    // Ten characters are 105 wide, and 94.5 / 105 gives the factor 0.9. Twenty are 210 wide and
    // would need 0.38, which is held at 0.7, so that line stays wider than the space available.
    // The fraction is not a row and has no spaces to break at; its numerator in display style has
    // the full size, so its run shows the factor directly.
    const Case cases[] = {
        {R"~(["g",[["i","aaaaaaaaaa"]]])~", 94.5f, 21 * 0.9f},
        {R"~(["g",[["i","aaaaaaaaaaaaaaaaaaaa"]]])~", 80, 14.7f},
        {R"~(["f",["i","aaaaaaaaaaaaaaaaaaaa"],["i","b"]])~", 80, 14.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        auto lines = kavori::layout_formula_lines(kFixed, J(c.tree), c.avail, 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(texts(lines[0])[0]->size, c.size, kTol);
    }
}

TEST(MathWidget, ConditionsShrinkToAtLeastThreeQuarters) {
    const float s = 15.5f;
    // Ten characters at 15.5 points are 77.5 wide.
    const Value tree = J(R"~(["g",[["i","aaaaaaaaaa"]]])~");
    struct Case {
        float avail, size;
    };
    // The size is scaled by the available width over 77.5. The last case asks for a quarter and
    // stops at 0.75 of 15.5, which is 11.625.
    const Case cases[] = {{100, s}, {77.5f, s}, {77.5f / 1.2f, s / 1.2f}, {77.5f / 4, 11.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avail);
        MathBox b = kavori::layout_condition(kFixed, tree, c.avail, 0);
        EXPECT_NEAR(texts(b)[0]->size, c.size, kTol);
    }
    // Conditions are set in text style: an operator inside a fraction part is spaced at 0.6.
    MathBox f = kavori::layout_condition(kFixed, J(R"~(["f",["i","a"],["i","b"]])~"), 100, 0);
    EXPECT_FLOAT_EQ(text_of(f, "a")->size, 12); // 0.71 of 15.5 is below the smallest script size
}

// Scripts of scripts shrink to the smallest script size and no further, nor above their base.
TEST(MathWidget, NoGlyphIsSetBelowTheSmallestScriptSize) {
    const kavori::ModelIndex* index = kavori::model_index("actuarial_science");
    ASSERT_NE(index, nullptr);
    const kavori::CapData* cap = kavori::find_cap(*index, "act_multiple_decrement_to_single");
    // Both trees are dereferenced in the table below, so the test has to end here if the index
    // does not have them.
    ASSERT_TRUE(cap != nullptr && cap->math && !cap->cond_math.empty() && cap->cond_math[0]);
    struct Case {
        const char* what;
        std::vector<MathBox> lines;
        float smallest;
    };
    // From 21 points the first script is 14.91. The next would be 10.59 and is raised to 12, and
    // the one inside it stays at 12.
    const Value scripts = J(R"~(["^",["i","x"],["^",["i","y"],["^",["i","z"],["i","w"]]]])~");
    // m − Σ m_i²/m, the denominator of the Buhlmann-Straub a-hat: the inner fraction, in text style,
    // sets its parts at the script size and their scripts at the smallest.
    const Value in_fraction = J(R"~(["f",["i","a"],["g",[["i","m"],["o","−"],["L","∑",["i","i"],null],)~"
                                R"~(["f",["^_",["i","m"],["i","i"],["n","2"]],["i","m"]]]]])~");
    // The last case falls below 12 because the condition itself is shrunk to 11.625, and its
    // scripts are not set larger than their base.
    const Case cases[] = {
        {"scripts in a fraction set in script style",
         {kavori::layout_math({kFixed}, in_fraction, MathStyle{21, 21, true})},
         12},
        {"q^(j)/q^(tau) in the exponent at 21 points", kavori::layout_formula_lines(kFixed, *cap->math, 2000, 0), 12},
        {"the formula shrunk to 70 %", kavori::layout_formula_lines(kFixed, *cap->math, 80, 0), 12},
        {"three levels of scripts", {kavori::layout_math({kFixed}, scripts, MathStyle{21, 21, true})}, 12},
        {"a condition", {kavori::layout_condition(kFixed, *cap->cond_math[0], 1000, 0)}, 12},
        {"a condition shrunk below the smallest size",
         {kavori::layout_condition(kFixed, *cap->cond_math[0], 10, 0)},
         11.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A layout without any text leaves this at 1e9 and fails the comparison, so an empty
        // result cannot pass.
        float smallest = 1e9f;
        for (const MathBox& line : c.lines)
            for (const MathText* t : texts(line)) smallest = std::min(smallest, t->size);
        EXPECT_NEAR(smallest, c.smallest, kTol);
    }
}

// Every formula of the index, whole and shrunk as far as the page shrinks it, and every condition
// at its size: no glyph is set below the smallest script size.
TEST(MathWidget, NoTreeOfTheIndexSetsAGlyphBelowTheSmallestScriptSize) {
    const kavori::ModelIndex* index = kavori::model_index("actuarial_science");
    ASSERT_NE(index, nullptr);
    std::size_t glyphs = 0;
    // Counts the runs it sees through the captured glyphs, so that the end of the test can tell
    // whether anything was checked at all.
    auto expect_legible = [&](std::string_view what, const std::vector<MathBox>& lines) {
        for (const MathBox& line : lines)
            for (const MathText* t : texts(line)) {
                ++glyphs;
                EXPECT_GE(t->size, kavori::kSmallestScriptSize - kTol)
                    << what << ": \"" << t->text << "\" is set at " << t->size;
            }
    };
    for (const auto& [key, cap] : index->caps) {
        SCOPED_TRACE(key);
        if (cap.math) {
            expect_legible("the formula", kavori::layout_formula_lines(kFixed, *cap.math, 2000, 0));
            // A width of 80 is narrow enough to drive long formulas to the smallest factor, where
            // scripts come closest to the limit.
            expect_legible("the formula shrunk to 70 %", kavori::layout_formula_lines(kFixed, *cap.math, 80, 0));
        }
        // Conditions are laid out with ample width on purpose: shrunk ones may reach 11.625
        // points, below the limit checked here.
        for (const auto& tree : cap.cond_math)
            if (tree) expect_legible("a condition", {kavori::layout_condition(kFixed, *tree, 2000, 0)});
    }
    EXPECT_GT(glyphs, 1000u) << "the index has lost its formulas";
}

TEST(MathWidget, PlainTextFormulaRaisesAndLowersItsRuns) {
    // The number is the style of the run: 0 is normal, 1 raised and 2 lowered. The 7 is no known
    // style.
    const kavori::EqRun runs[] = {{"AV = P(1+i)", 0}, {"t", 1}, {",    PV = P v", 0}, {"t", 2}, {"x", 7}};
    auto eq = kavori::layout_eq(kFixed, runs, 1000);
    ASSERT_EQ(eq.height, 20);
    ASSERT_GE(eq.pieces.size(), 5u);
    for (const auto& p : eq.pieces) {
        SCOPED_TRACE(p.text);
        if (p.text == "t")
            EXPECT_FLOAT_EQ(p.size, 13.2f);
        else
            EXPECT_FLOAT_EQ(p.size, 20);
    }
    // The superscript hangs from the top of the line, the subscript stands on its bottom.
    std::vector<float> t_y;
    for (const auto& p : eq.pieces)
        if (p.text == "t") t_y.push_back(p.pos.y);
    // The two "t" runs are told apart only by their order, raised first and lowered second, so
    // exactly two must be found before they are indexed.
    ASSERT_EQ(t_y.size(), 2u);
    EXPECT_FLOAT_EQ(t_y[0], 0);
    EXPECT_FLOAT_EQ(t_y[1], 20 - 13.2f);
    EXPECT_FLOAT_EQ(eq.pieces[0].pos.y, 0);     // normal runs fill the line
    EXPECT_FLOAT_EQ(eq.pieces.back().size, 20); // an unknown style is a normal run

    // Narrow: it wraps at spaces and never inside a word made of several runs.
    auto narrow = kavori::layout_eq(kFixed, runs, 60);
    EXPECT_GT(narrow.height, 20);
    // "P(1+i)" is 60 wide and its raised t adds 6.6, so the word exceeds the line of 60. Even then
    // the t has to follow its base, and an x of 0 would mean that it was moved to a line of its
    // own.
    for (std::size_t i = 1; i < narrow.pieces.size(); ++i)
        if (narrow.pieces[i].text == "t") {
            EXPECT_GT(narrow.pieces[i].pos.x, 0);
        }
}

// With the real fonts

class RealFonts : public testing::Test {
  protected:
    // Runs once before the first test of the suite, so the fonts are loaded a single time. The
    // tests share this one GUI, and a test that begins a frame has to end it before the next test
    // uses it.
    static void SetUpTestSuite() { gui = new kavori::HeadlessGui(); }
    static void TearDownTestSuite() {
        delete gui;
        gui = nullptr;
    }
    static kavori::HeadlessGui* gui;
};
kavori::HeadlessGui* RealFonts::gui = nullptr;

TEST_F(RealFonts, FamiliesCoverTheFormulaCharacters) {
    const auto& f = gui->fonts();
    ASSERT_TRUE(f.prose->ContainerAtlas->IsBuilt());
    for (ImFont* font : {f.prose, f.math, f.math_it, f.math_bf}) {
        ASSERT_NE(font, nullptr);
        for (ImWchar c : {ImWchar(u'x'), ImWchar(u'β'), ImWchar(u'Σ'), ImWchar(u'∑'), ImWchar(u'∫'), ImWchar(u'≤'),
                          ImWchar(u'√'), ImWchar(u'∞'), ImWchar(u'′'), ImWchar(u'→'), ImWchar(0x0304), ImWchar(u'⌊'),
                          ImWchar(u'ℓ'), ImWchar(u'•')}) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << c);
            // The lookup without fallback returns null for a character the font lacks. The
            // ordinary lookup would return the fallback glyph and hide the gap.
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr);
        }
    }
    // The italic family draws its own slanted x, not the upright one.
    EXPECT_NE(f.math_it->FindGlyphNoFallback(u'x')->U0, f.math->FindGlyphNoFallback(u'x')->U0);
}

TEST_F(RealFonts, MeasuresRunsOnTheirBaseline) {
    const auto& m = gui->measurer();
    auto x = m.measure(MathFamily::Math, "x", 21);
    auto xx = m.measure(MathFamily::Math, "xx", 21);
    EXPECT_GT(x.width, 5);
    EXPECT_NEAR(xx.width, 2 * x.width, 1e-3);
    EXPECT_NEAR(m.measure(MathFamily::Math, "x", 42).width, 2 * x.width, 1e-3);
    EXPECT_GT(x.baseline, 0.6f * 21);
    EXPECT_LT(x.baseline, 21);
    // A negative baseline is how the measurer reports a run without glyphs.
    EXPECT_LT(m.measure(MathFamily::Math, "", 21).baseline, 0);
    EXPECT_GT(m.measure(MathFamily::MathBf, "W", 21).width, m.measure(MathFamily::Math, "W", 21).width);
}

TEST_F(RealFonts, TypesetsTheIndexFormulas) {
    // The accumulated value and a few trees of the kinds the index carries.
    const char* formulas[] = {
        R"~(["g",[["i","AV"],["o","="],["i","P"],["^",["g",[["r","("],["n","1"],["o","+"],["i","i"],["r",")"]]],["i","t"]],["p",","],["s",1.0],["i","PV"],["o","="],["i","P"],["^",["i","v"],["i","t"]]]])~",
        R"~(["g",[["a","ddot",["i","a"]],["_",["r",""],["i","x"]],["o","="],["L","∑",["g",[["i","k"],["o","="],["n","0"]]],["r","∞"]],["^",["i","v"],["g",[["i","k"],["o","+"],["n","1"]]]],["s",0.17],["_",["i","p"],["i","k"]]]])~",
        R"~(["g",[["_",["i","σ"],["i","X"]],["o","="],["q",["g",[["r","Var"],["d","(","",["i","X"]]]]]]])~",
        R"~(["g",[["^",["i","f"],["r","′"]],["d","(",")",["f",["i","a"],["g",[["i","b"],["o","−"],["n","1"]]]]],["o","≤"],["m",[[["n","1"],["n","0"]],[["n","0"],["n","1"]]],"[","]","c"],["t"," if "],["a","hat",["i","μ"]],["L","∫",["n","0"],["i","t"]],["_",["k","β"],["n","0"]],["d","⌊","⌋",["i","x"]]]])~",
    };
    // The measures of real fonts are not known to the test exactly, so it asks only for a
    // successful layout and plausible lower bounds.
    for (const char* f : formulas) {
        SCOPED_TRACE(f);
        auto r = kavori::typeset_check(gui->measurer(), J(f), 21.0f);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_GT(r->width, 100);
        EXPECT_GT(r->ascent, 10);
        EXPECT_GT(r->descent, 0);
    }
    const char* conditions[] = {
        R"~(["g",[["n","0"],["o","<"],["i","i"],["o","<"],["n","1"]]])~",
        R"~(["g",[["n","0"],["o","≤"],["i","t"],["o","≤"],["n","200"]]])~",
    };
    for (const char* c : conditions) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(kavori::typeset_check(gui->measurer(), J(c), 15.5f).has_value());
    }
}

// Every formula of the installed model index typesets at 21 points and every condition tree at 15.5.
TEST_F(RealFonts, TypesetsEveryTreeOfTheEmbeddedIndex) {
    for (const kavori::ModelSource& source : kavori::installed_sources()) {
        auto doc = qo::json::parse(source.index);
        ASSERT_TRUE(doc.has_value() && doc->is_object()) << source.id;
        const Value* caps = doc->find("caps");
        ASSERT_NE(caps, nullptr);
        for (const auto& [key, cap] : caps->as_object()) {
            SCOPED_TRACE(key);
            // A capability's record is an object, or an array of its fields in declaration order.
            const Value* math = cap.is_object() ? cap.find("math") : nullptr;
            const Value* cond_math = cap.is_object() ? cap.find("cond_math") : nullptr;
            // In the array form the formula is field 4 and the condition trees are field 6. A
            // shorter array leaves the pointers null and is skipped below, as are null entries,
            // which stand for a capability or condition without a tree. Changing the order of the
            // fields in the index means changing these numbers.
            if (cap.is_array()) {
                const auto& fields = cap.as_array();
                if (fields.size() > 4) math = &fields[4];
                if (fields.size() > 6) cond_math = &fields[6];
            }
            if (math != nullptr && !math->is_null()) {
                auto r = kavori::typeset_check(gui->measurer(), *math, 21.0f);
                EXPECT_TRUE(r.has_value()) << r.error();
            }
            if (cond_math == nullptr || !cond_math->is_array()) continue;
            for (const Value& tree : cond_math->as_array()) {
                if (tree.is_null()) continue;
                auto r = kavori::typeset_check(gui->measurer(), tree, 15.5f);
                EXPECT_TRUE(r.has_value()) << "condition: " << r.error();
            }
        }
    }
}

TEST_F(RealFonts, WidgetsReserveTheirLinesInAFrame) {
    gui->begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 400));
    ImGui::Begin("formula");
    const Value tree = J(R"~(["g",[["i","x"],["o","="],["f",["i","a"],["i","b"]]]])~");
    const kavori::EqRun eq[] = {{"x = a/b", 0}};
    const float spacing = ImGui::GetStyle().ItemSpacing.y;

    float y0 = ImGui::GetCursorPosY();
    kavori::math_widget(gui->fonts(), &tree, eq, IM_COL32(232, 230, 239, 255));
    // Laid out for 1000 points although the window is 600 wide: the formula is short enough for
    // one line in both, so the two boxes agree.
    MathBox box = kavori::layout_formula_lines(gui->measurer(), tree, 1000, 0)[0];
    // The cursor moves by the height of the box, 4 more points and the item spacing of the style.
    // One point of tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(ImGui::GetCursorPosY() - y0, box.ascent + box.descent + 4 + spacing, 1.0f);
    EXPECT_NEAR(ImGui::GetItemRectSize().x, box.width, 1e-3);

    // An invalid tree falls back to the plain-text runs at 20 points.
    const Value bad = J(R"~(["g",[["x"]]])~");
    y0 = ImGui::GetCursorPosY();
    kavori::math_widget(gui->fonts(), &bad, eq, IM_COL32_WHITE);
    EXPECT_NEAR(ImGui::GetCursorPosY() - y0, 20 + spacing, 1.0f);

    // The vertex count of the window's draw list grows when something is painted. It is taken
    // before the condition widgets, one with a tree and one with only a text to show.
    const std::size_t before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    kavori::condition_math_widget(gui->fonts(), IM_COL32_WHITE, IM_COL32(255, 92, 147, 255), &tree,
                                  J(R"~("x = a/b")~"));
    kavori::condition_math_widget(gui->fonts(), IM_COL32_WHITE, IM_COL32(255, 92, 147, 255), nullptr,
                                  J(R"~({"lx":"non-increasing"})~"));
    EXPECT_GT(static_cast<std::size_t>(ImGui::GetWindowDrawList()->VtxBuffer.Size), before);
    ImGui::End();

    // In a window narrower than 80 points the formula is laid out for 80 and clipped.
    ImGui::SetNextWindowSize(ImVec2(60, 200));
    ImGui::Begin("narrow");
    const Value wide = J(R"~(["g",[["i","abcdefghijklmnopqrstuvwxyz"]]])~");
    kavori::math_widget(gui->fonts(), &wide, {}, IM_COL32_WHITE);
    // The reserved width is 80 and not that of the formula, which is wider even at its smallest
    // size.
    EXPECT_NEAR(ImGui::GetItemRectSize().x, 80, 1e-3);
    ImGui::End();
    gui->end_frame();
}

TEST_F(RealFonts, PaintSkipsEmptyTextsAndZeroStrokes) {
    gui->begin_frame();
    // A separate draw list starts without vertices, whereas that of a window already holds its
    // frame and background. It also has no clip rectangle or texture yet; both are pushed because
    // ImGui expects the font texture to be current when text is added.
    ImDrawList draw(ImGui::GetDrawListSharedData());
    draw._ResetForNewFrame();
    draw.PushClipRectFullScreen();
    draw.PushTextureID(ImGui::GetIO().Fonts->TexID);
    std::vector<kavori::MathItem> items = {
        MathText{"", MathFamily::Math, 20, IM_COL32_WHITE, ImVec2(0, 0)},
        kavori::MathPolyline{{ImVec2(0, 0), ImVec2(10, 0)}, 0},
    };
    kavori::paint_math(draw, gui->fonts(), items, IM_COL32_WHITE, ImVec2(10, 10));
    EXPECT_EQ(draw.VtxBuffer.Size, 0);
    // The same list must accept a rule, which shows that the count of 0 above came from skipping
    // the items and not from a list that cannot draw.
    const kavori::MathItem rule[] = {kavori::MathRule{ImVec2(0, 0), ImVec2(5, 1)}};
    kavori::paint_math(draw, gui->fonts(), rule, IM_COL32_WHITE, ImVec2(10, 10));
    EXPECT_GT(draw.VtxBuffer.Size, 0);
    gui->end_frame();
}

} // namespace
