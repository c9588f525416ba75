/*
 * Checks the bar figures by matching the SVG text they produce, down to coordinates with one
 * decimal, so a change of margins, fonts or rounding shows up here even if the picture still looks
 * right. The first half calls draw_bars directly and looks for bars, value labels and category
 * labels in the returned body. The second half covers the step before it, where computed_title,
 * component_bars and answers_side_by_side turn answers into a title, a caption and a body of bars.
 * The cases share no state, so their order does not matter.
 */
#include "figure_checks.hpp"
#include "figures/answers.hpp"
#include "figures/draw.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo::json::Value;
using qo_test::occurrences;

// The index is padded to two digits, so up to 100 names are all ten characters long. Label widths
// then depend on the number of categories alone and not on which category is measured.
std::vector<std::string> names(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("category{:02}", i));
    return out;
}

// Equal values give bars of equal height, which leaves the number of bars as the only thing that
// can change which labels are drawn.
BarSeries ones(std::string name, std::size_t n) {
    return {std::move(name), std::vector<std::optional<double>>(n, 1.0)};
}

// The numbers follow from a plot 408 across and 234 high. Three categories get 136 each, so their
// centres lie at 164, 300 and 436. The axis spans 7.84, which makes one unit 29.85 high: 3 becomes
// 89.5, -2 becomes 59.7 and 5 becomes 149.2, all measured from the zero line at 205.8. Matching
// with ends_with also fixes the order of bars, value labels and category labels, while leaving
// free whatever is drawn before them.
TEST(FiguresDrawBars, GeometryFromAZeroBaseline) {
    std::string body = draw_bars({"A", "B", "C"}, {{"s", {3.0, -2.0, 5.0}}}, {}, "", "", "");
    // The axis runs from -2.42 to 5.42; the bar of -2 hangs below the baseline with its label under
    // its end, and no label reaches the frame's lines: the labels of 5 and -2 move onto their bars.
    // The bars come first, so that none is painted over a label reaching across it.
    EXPECT_TRUE(body.ends_with(R"(<rect class="qop-b" x="134.0" y="116.2" width="59.0" height="89.5"/>)"
                               R"(<rect class="qop-b" x="270.0" y="205.8" width="59.0" height="59.7"/>)"
                               R"(<rect class="qop-b" x="406.0" y="56.5" width="59.0" height="149.2"/>)"
                               R"(<text class="qop-bt" x="164.0" y="112.2" text-anchor="middle">3</text>)"
                               R"(<text class="qop-bt" x="300.0" y="273.9" text-anchor="middle">-2</text>)"
                               R"(<text class="qop-bt" x="436.0" y="55.9" text-anchor="middle">5</text>)"
                               R"(<text class="qop-t" x="164.0" y="298" text-anchor="middle">A</text>)"
                               R"(<text class="qop-t" x="300.0" y="298" text-anchor="middle">B</text>)"
                               R"(<text class="qop-t" x="436.0" y="298" text-anchor="middle">C</text>)"))
        << body;
    // The body is a run of sibling elements without a root, so it is wrapped in one before it is
    // checked as XML.
    EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
}

// The two data sets lie on either side of the limit: 50000 to 1 is about 4.7 decades, 5000 to 1
// only 3.7. On the logarithmic axis there is no zero to stand on, so both bars rise from the
// bottom of the plot (272.6 + 5.4 and 49.4 + 228.6 are both 278), and the bar of 1 stays visible
// because the axis starts a little below 1.
TEST(FiguresDrawBars, LogarithmicOnlyOverFourDecades) {
    std::string log = draw_bars({"a", "b"}, {{"s", {1.0, 50000.0}}}, {}, "", "", "");
    EXPECT_NE(log.find(R"(<rect class="qop-b" x="168.0" y="272.6" width="59.0" height="5.4"/>)"), std::string::npos);
    EXPECT_NE(log.find(R"(<rect class="qop-b" x="372.0" y="49.4" width="59.0" height="228.6"/>)"), std::string::npos);
    // On the linear axis a value of 1 beside 5000 would be about 0.04 high. The expected 0.5 is
    // therefore a least height, which keeps a tiny value from vanishing.
    std::string linear = draw_bars({"a", "b"}, {{"s", {1.0, 5000.0}}}, {}, "", "", "");
    EXPECT_NE(linear.find(R"(<rect class="qop-b" x="168.0" y="265.4" width="59.0" height="0.5"/>)"), std::string::npos)
        << linear;
}

TEST(FiguresDrawBars, LabelsThinOutWithManyBars) {
    // Value labels depend on the total number of bars, not of categories: 8 x 2 makes 16 bars and
    // all are labelled, 6 x 3 makes 18 and none is. Category labels depend on the categories
    // alone: 20 of them are shortened and only every other one is written.
    const struct {
        std::size_t categories, series;
        std::size_t category_labels, value_labels;
        // The angle brackets belong to the search text, so the whole content of a text element has
        // to match and not just the beginning of a longer label.
        const char* first_label;
    } cases[] = {
        {20, 1, 10, 0, ">cat...<"},
        {8, 1, 8, 8, ">category00<"},
        {8, 2, 8, 16, ">category00<"},
        {6, 3, 6, 0, ">category00<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {}", c.categories, c.series));
        std::vector<BarSeries> series;
        for (std::size_t j = 0; j < c.series; ++j) series.push_back(ones("s" + std::to_string(j), c.categories));
        std::string body = draw_bars(names(c.categories), series, {}, "", "", "");
        EXPECT_EQ(occurrences(body, R"(y="298" text-anchor="middle")"), c.category_labels);
        EXPECT_EQ(occurrences(body, R"(<text class="qop-bt")"), c.value_labels);
        EXPECT_NE(body.find(c.first_label), std::string::npos);
    }
}

// The x positions of the value labels drawn, in order.
std::vector<std::string> value_label_positions(const std::string& body) {
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string early; the ~ delimiter prevents that.
    static const std::regex label(R"~(<text class="qop-bt" x="([0-9.]+)")~");
    std::vector<std::string> out;
    for (auto m = std::sregex_iterator(body.begin(), body.end(), label); m != std::sregex_iterator(); ++m)
        out.push_back((*m)[1]);
    return out;
}

// Twelve bars leave 34 across for a label 41 wide: neighbours at nearly one height would overprint.
// The first bar's label and the last's move inward, clear of the frame's sides.
TEST(FiguresDrawBars, ALabelThatWouldOverprintAnotherIsLeftOut) {
    // With twelve bars the centres lie 34 apart, at 113, 147, 181 and so on. In the first case the
    // label at 113 moves to 119.1; the one at 147 is then only 27.9 away, less than a label's
    // width, and is dropped, while the one at 181 is 61.9 away and stays. In the second case the
    // tall second bar claims 147, which drops the labels at 113 and 181, and the last one moves
    // from 487 to 480.9.
    const struct {
        const char* name;
        std::vector<std::optional<double>> values;
        std::vector<std::string> labels;
    } cases[] = {
        {"equal bars: the first of them, then every other",
         std::vector<std::optional<double>>(12, 2.182),
         {"119.1", "181.0", "249.0", "317.0", "385.0", "453.0"}},
        {"the tallest bar's label comes first",
         {2.111, 2.182, 2.111, 2.111, 2.111, 2.111, 2.111, 2.111, 2.111, 2.111, 2.111, 2.111},
         {"147.0", "215.0", "283.0", "351.0", "419.0", "480.9"}},
        {"labels at different heights all stay", {0.0319, 2.182, 0.0319, 2.182}, {"147.0", "249.0", "351.0", "453.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = draw_bars(names(c.values.size()), {{"s", c.values}}, {}, "", "", "");
        // Comparing the whole list catches a label too many as well as one that is missing or
        // misplaced.
        EXPECT_EQ(value_label_positions(body), c.labels) << body;
        // Every bar is drawn, labelled or not.
        EXPECT_EQ(occurrences(body, R"(<rect class="qop-b" )"), c.values.size());
    }
}

// A value label wider than its bar, at either end of the frame or at its top, moves the least way
// inward to keep 2 clear of the frame's sides and 1 of its top: "1.291e+04" is 79 wide in bold 13.
TEST(FiguresDrawBars, ALabelThatWouldReachTheFramesLinesMovesInward) {
    // The two lists mirror each other, with the large value last in one and first in the other.
    // Eleven round thousands beside it keep the slots 34 wide, so the wide label must move 25
    // inward: from 487 to 462 at the right end and from 113 to 138 at the left.
    std::vector<std::optional<double>> rising, falling;
    for (int k = 1; k <= 12; ++k) {
        rising.push_back(k == 12 ? 12912.0 : 1000.0 * k);
        falling.push_back(k == 1 ? 12912.0 : 1000.0 * (13 - k));
    }
    // The last case is the control: the bar of 1 on an axis up to 3 has its top at 195.8, and its
    // label sits at the usual distance of 4 above that, at 191.8.
    const struct {
        const char* name;
        std::vector<std::optional<double>> values;
        const char* label;
    } cases[] = {
        {"the last bar's, at the right end and the top", rising,
         R"(<text class="qop-bt" x="462.0" y="55.9" text-anchor="middle">1.291e+04</text>)"},
        {"the first bar's, at the left end", falling,
         R"(<text class="qop-bt" x="138.0" y="55.9" text-anchor="middle">1.291e+04</text>)"},
        {"a label clear of the lines stays above its bar",
         {1.0, 2.0, 3.0},
         R"(<text class="qop-bt" x="164.0" y="191.8" text-anchor="middle">1</text>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = draw_bars(names(c.values.size()), {{"s", c.values}}, {}, "", "", "");
        EXPECT_NE(body.find(c.label), std::string::npos) << body;
    }
}

// 408 across shared by the categories: a label wider than its slot leaves beside the next is set
// smaller, every label alike, down to 8; one still too wide takes a second line where it has a
// break, else it is cut with "…".
TEST(FiguresDrawBars, CategoryLabelsThatDoNotFitTheirSlotAreSetSmallerThenWrappedOrCut) {
    // A slot is 408 divided by the number of categories, and a label may use all but 2 of it: five
    // categories leave 79.6, eight leave 49 and fourteen leave 27.1. The expected x is the centre
    // of the slot, for example 96 + 25.5 = 121.5 for the first of eight. A second line is set 9
    // lower, at 307.
    const struct {
        const char* name;
        std::vector<std::string> categories;
        std::string label;
    } cases[] = {
        {"fits at the class's size",
         {"A", "B", "C"},
         R"(<text class="qop-t" x="164.0" y="298" text-anchor="middle">A</text>)"},
        // Ten characters are 84.3 wide at 14, 78.3 at 13; the slot leaves 79.6.
        {"five of ten characters: one size smaller",
         {"post_mean", "Z", "prior_mean", "post_alpha", "post_theta"},
         R"(<text class="qop-t" x="300.0" y="298" text-anchor="middle" style="font-size:13px">prior_mean</text>)"},
        // Twelve characters are 57.8 wide at 8; the slot leaves 49.
        {"eight of twelve characters: wrapped after the underscore", std::vector<std::string>(8, "premium_year"),
         R"(<text class="qop-t" x="121.5" y="298" text-anchor="middle" style="font-size:8px">premium_</text>)"
         R"(<text class="qop-t" x="121.5" y="307" text-anchor="middle" style="font-size:8px">year</text>)"},
        {"eight of twelve characters without a break: cut", std::vector<std::string>(8, "abcdefghijkl"),
         R"(<text class="qop-t" x="121.5" y="298" text-anchor="middle" style="font-size:8px">abcdefghi…</text>)"},
        // Fourteen categories cut to six characters: "cat..." is 28.9 wide at 8, the slot leaves 27.1.
        {"fourteen, cut before: the dots give way to one ellipsis", names(14),
         R"(<text class="qop-t" x="110.6" y="298" text-anchor="middle" style="font-size:8px">cat…</text>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<double>> values;
        for (std::size_t k = 0; k < c.categories.size(); ++k) values.push_back(1.0 + static_cast<double>(k));
        const std::string body = draw_bars(c.categories, {{"s", values}}, {}, "", "", "");
        EXPECT_NE(body.find(c.label), std::string::npos) << body;
        EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
    }
}

// With one series the highlighted index keeps the class qop-b and the other bars change to qop-b4.
// With two series the classes already tell the series apart, so the highlight has no effect.
TEST(FiguresDrawBars, HighlightsColourASingleSeriesOnly) {
    std::string one = draw_bars(names(3), {ones("s", 3)}, {1}, "", "", "");
    // The closing quote in the search text matters: without it qop-b would also match qop-b4 and
    // qop-b2.
    EXPECT_EQ(occurrences(one, R"(<rect class="qop-b" )"), 1u);
    EXPECT_EQ(occurrences(one, R"(<rect class="qop-b4" )"), 2u);
    // Index 1 is the middle bar, so a bar of the other class has to come before it; this shows
    // that highlights count from zero.
    EXPECT_LT(one.find(R"(<rect class="qop-b4" )"), one.find(R"(<rect class="qop-b" )"));

    std::string two = draw_bars(names(3), {ones("s", 3), ones("t", 3)}, {1}, "", "", "");
    EXPECT_EQ(occurrences(two, R"(<rect class="qop-b" x)"), 4u); // three bars and the legend swatch
    EXPECT_EQ(occurrences(two, R"(<rect class="qop-b2" x)"), 4u);
    EXPECT_EQ(occurrences(two, R"(<rect class="qop-b4")"), 0u);
    EXPECT_NE(two.find(R"(<text class="qop-lt" x="492.9" y="37">t</text>)"), std::string::npos);
}

// An empty string is the signal for no figure. It is returned when there are no categories
// although a series has values, when the only series holds no number, and when there is no series
// at all. The second case also passes a series shorter than its categories.
TEST(FiguresDrawBars, NothingToDrawGivesNoBody) {
    EXPECT_EQ(draw_bars({}, {ones("s", 2)}, {}, "", "", ""), "");
    EXPECT_EQ(draw_bars({"a", "b"}, {{"s", {std::nullopt}}}, {}, "", "", ""), "");
    EXPECT_EQ(draw_bars({"a", "b"}, {}, {}, "", "", ""), "");
}

// "the" counts as leading only as a whole word and in either case, so "Theory" is treated as an
// ordinary first word. A first word is lowered unless it has further capitals, as "VaR" does. The
// phrase is limited to 70 characters: 75 of them become 67 and three dots.
TEST(FiguresComputedTitle, KeepsALeadingTheElseLowersTheFirstWord) {
    const std::pair<std::string, std::string> cases[] = {
        {"the present value", "The present value, as computed"},
        {"THE END", "THE END, as computed"},
        {"Present value", "The computed present value"},
        {"VaR at 99%", "The computed VaR at 99%"},
        {"Theory", "The computed theory"},
        {std::string(75, 'x'), "The computed " + std::string(67, 'x') + "..."},
    };
    for (const auto& [phrase, want] : cases) {
        SCOPED_TRACE(phrase);
        EXPECT_EQ(computed_title(phrase), want);
    }
}

// The numbers are passed as text and appended in the order written, which is the order the bars
// and the caption are expected to follow.
Value numbers(std::initializer_list<std::pair<const char*, const char*>> entries) {
    qo::json::Object o;
    for (auto [k, v] : entries) o.emplace_back(k, Value::number(v));
    return Value(std::move(o));
}

// The third argument is the least number of numeric entries. With 2, the first object is passed
// over although it has two numbers, because the pair re and im is one complex value, and the
// second because it is too large. The third qualifies with a and c; its b is a text, even though
// it reads as a number, and is left out of bars and caption.
TEST(FiguresComponentBars, ChoosesTheFirstObjectWithEnoughNumbers) {
    qo::json::Object many;
    for (int i = 0; i < 31; ++i) many.emplace_back("k" + std::to_string(i), Value::number("1"));
    qo::json::Object mixed{{"a", Value::number("1")}, {"b", Value("2")}, {"c", Value::number("3")}};
    std::vector<AnswerValue> values{
        {"z", "", "", numbers({{"re", "1"}, {"im", "2"}})}, // a complex number
        {"M", "", "", Value(std::move(many))},              // more than 30 entries
        {"S", "m", "the split", Value(std::move(mixed))},
    };
    std::optional<FigureParts> parts = component_bars(values, "S = ...", 2);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The split, as computed");
    EXPECT_EQ(parts->caption, "The split for your inputs: a 1, c 3.");
    EXPECT_NE(parts->body.find(">The split (m)</text>"), std::string::npos);
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b" )"), 2u);
    // Raising the minimum to 3 leaves the mixed object one number short, and neither of the two
    // objects passed over before steps in for it.
    EXPECT_FALSE(component_bars(values, "", 3));

    // An entry called re does not make a complex number unless im goes with it. With no
    // description given, the title is built from the symbol.
    std::vector<AnswerValue> re_only{{"w", "", "", numbers({{"re", "1"}, {"x", "2"}})}};
    parts = component_bars(re_only, "", 2);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The computed W"); // a one-letter word keeps its capital
}

// Unit m has two numbers, a and c, and unit s only one, so the first group is drawn and b is
// absent from the body. In the caption a value without a description shows its symbol in that
// place, hence "c (c)".
TEST(FiguresAnswersSideBySide, TheLargestGroupOfOneUnit) {
    std::vector<AnswerValue> values{{"a", "m", "length a", Value::number("1")},
                                    {"b", "s", "", Value::number("2")},
                                    {"t", "m", "", Value("3 m")}, // a text is never a number
                                    {"c", "m", "", Value::number("3")}};
    std::optional<FigureParts> parts = answers_side_by_side(values, "", 2);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The computed values side by side");
    EXPECT_EQ(parts->caption, "Every answer of one unit for your inputs: a (length a) = 1; c (c) = 3.");
    EXPECT_NE(parts->body.find(">Value (m)</text>"), std::string::npos);
    EXPECT_NE(parts->body.find(">a</text>"), std::string::npos);
    EXPECT_EQ(parts->body.find(">b</text>"), std::string::npos);
}

// Both units have one member here, so a minimum of 2 gives nothing, while a minimum of 1 takes the
// unit that appears first. A group of one is titled after its member instead of "values side by
// side".
TEST(FiguresAnswersSideBySide, ATieGoesToTheEarliestAndOneMemberNamesItself) {
    std::vector<AnswerValue> values{{"PV", "USD", "Present value", Value::number("613.9")},
                                    {"n", "1", "", Value::number("2")}};
    EXPECT_FALSE(answers_side_by_side(values, "", 2));
    std::optional<FigureParts> parts = answers_side_by_side(values, "", 1);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "The computed present value");
    EXPECT_EQ(parts->caption, "The answer for your inputs: PV (Present value) = 613.9.");

    // The unit "1" stands for a plain number and is not written on the axis.
    std::vector<AnswerValue> plain{{"n", "1", "", Value::number("2")}};
    parts = answers_side_by_side(plain, "", 1);
    ASSERT_TRUE(parts);
    EXPECT_NE(parts->body.find(">Value</text>"), std::string::npos);
    EXPECT_FALSE(answers_side_by_side({{"s", "", "", Value("text")}}, "", 1));
}

// All thirteen values share the empty unit and form one group. The first twelve, v0 to v11, are
// kept, and the caption must agree with the bars by leaving out v12.
TEST(FiguresAnswersSideBySide, DrawsAtMostTwelve) {
    std::vector<AnswerValue> values;
    for (int i = 0; i < 13; ++i) values.push_back({"v" + std::to_string(i), "", "", Value::number("1")});
    std::optional<FigureParts> parts = answers_side_by_side(values, "", 2);
    ASSERT_TRUE(parts);
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b" )"), 12u);
    EXPECT_EQ(parts->caption.find("v12"), std::string::npos);
}

} // namespace
