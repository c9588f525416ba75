/*
 * Checks how lists among the answer values become a figure, from the values alone: entries_figure
 * takes no model and no budget, so nothing is rerun. Given a strictly increasing list and suitable
 * companions, it plots the companions as lines against it; otherwise it draws every entry of a
 * list, with related lists beside it, as bars or, for long lists, as a line. The start of the
 * caption tells the two modes apart, and the tests use it for that.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::numbers;
using qo_test::occurrences;
using qo_test::texts;

// Unit and meaning come last here so that they can be left out; AnswerValue itself takes them
// before the value.
AnswerValue value(std::string symbol, json::Value v, std::string unit = "", std::string meaning = "") {
    return AnswerValue{std::move(symbol), std::move(unit), std::move(meaning), std::move(v)};
}

PlanContext context(std::vector<AnswerValue> values) {
    PlanContext c;
    c.values = std::move(values);
    c.answer_summary = "summary";
    return c;
}

// The list is strictly increasing, so it could serve as an x list; the tests pass it alone, with
// no companion to plot, and so stay in the entries mode.
std::vector<double> counting(std::size_t n) {
    std::vector<double> v;
    for (std::size_t i = 1; i <= n; ++i) v.push_back(static_cast<double>(i));
    return v;
}

TEST(FiguresEntries, FractionsAgainstAnIncreasingListAreLinesWithStems) {
    auto parts = entries_figure(context({value("t", numbers({1, 2, 3, 4}), "year", "Time"),
                                         value("q", numbers({0.1, 0.2, 0.35, 0.5}), "", "Probability of death")}));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->caption, "The computed q plotted against t (4 points, from your inputs).");
    EXPECT_EQ(parts->title, "Probability of death against time");
    // Zero lies at 265.5 and each 0.1 takes 41.8, so q = 0.35 is drawn at 265.5 - 146.3 = 119.2.
    // The stems run from that zero line up to the points.
    EXPECT_NE(parts->body.find(R"(<path class="qop-c" d="M117.9,223.7 L239.3,181.9 L360.7,119.2 L482.1,56.5"/>)"),
              std::string::npos)
        << parts->body;
    EXPECT_NE(parts->body.find(R"(<line class="qop-g" x1="117.9" y1="265.5" x2="117.9" y2="223.7"/>)"
                               R"(<circle class="qop-d" cx="117.9" cy="223.7" r="3.5"/>)"),
              std::string::npos);
    EXPECT_EQ(occurrences(parts->body, R"(<circle class="qop-d")"), 4u);
    EXPECT_EQ(occurrences(parts->body, "qop-b"), 0u); // one line, no legend
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

// An x list needs at least four entries, each larger than the one before; a y list needs at least
// one entry that is not whole. Where the first increasing list decides, b increases too but stands
// after a, so it becomes a line.
TEST(FiguresEntries, WhichListsArePlottedAgainstWhich) {
    const struct {
        const char* name;
        std::vector<AnswerValue> values;
        std::string caption_start; // "" when the entries mode is expected
    } cases[] = {
        {"three entries are too few for an x list",
         {value("t", numbers({1, 2, 3})), value("q", numbers({0.1, 0.2, 0.35}))},
         ""},
        {"a repeated entry is not increasing",
         {value("t", numbers({1, 2, 2, 3})), value("q", numbers({0.1, 0.2, 0.35, 0.5}))},
         ""},
        {"whole companions are not plotted against it",
         {value("t", numbers({1, 2, 3, 4})), value("n", numbers({3, 5, 8, 9}))},
         ""},
        {"the first increasing list decides",
         {value("a", numbers({1, 2, 3, 4, 5})), value("b", numbers({0.5, 1.5, 2.5, 3.5, 4.5})),
          value("p", numbers({0.2, 0.1, 0.4, 0.3, 0.9}))},
         "The computed b and p plotted against a (5 points"},
        {"whole b is no y list",
         {value("a", numbers({1, 2, 3, 4, 5})), value("b", numbers({2, 4, 6, 8, 10})),
          value("p", numbers({0.2, 0.1, 0.4, 0.3, 0.9}))},
         "The computed p plotted against a (5 points"},
        {"at most three lines",
         {value("x", numbers({1, 2, 3, 4})), value("y1", numbers({0.5, 1, 1, 1})), value("y2", numbers({0.5, 1, 1, 1})),
          value("y3", numbers({0.5, 1, 1, 1})), value("y4", numbers({0.5, 1, 1, 1}))},
         "The computed y1 and y2 and y3 plotted against x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = entries_figure(context(c.values));
        ASSERT_TRUE(parts);
        if (c.caption_start.empty()) {
            EXPECT_TRUE(parts->caption.starts_with("Every entry of ")) << parts->caption;
        } else {
            EXPECT_TRUE(parts->caption.starts_with(c.caption_start)) << parts->caption;
        }
    }
    // The index is the place of the case with four y lists, so a case inserted above it must shift
    // this number.
    auto three = entries_figure(context(cases[5].values));
    EXPECT_EQ(three->title, "Value against X");
    // The search text stops before the closing quote, so it counts qop-c with or without a digit
    // after it, one for each line.
    EXPECT_EQ(occurrences(three->body, R"(<path class="qop-c)"), 3u);
    EXPECT_NE(three->body.find(">y3</text>"), std::string::npos); // the legend
}

// Two entries are too few for an x list, so the pairs stay in the entries mode. S_x and F_x share
// the ending _x, but two characters are not enough, while names as short as px and qx are grouped.
// cum_c is left out as a list of whole numbers beside fractions.
TEST(FiguresEntries, RelatedListsShareLengthUnitWholenessAndName) {
    const struct {
        const char* name;
        std::vector<AnswerValue> values;
        const char* caption;
    } cases[] = {
        {"names without a shared beginning or ending",
         {value("S_x", numbers({0.9, 0.8}), "1"), value("F_x", numbers({0.1, 0.2}), "1")},
         "Every entry of S_x as computed for your inputs (2 entries: 0.9, 0.8)."},
        {"short names go together",
         {value("px", numbers({0.9, 0.8})), value("qx", numbers({0.1, 0.2}))},
         "Every entry of px, qx as computed for your inputs (2 entries, px first: 0.9, 0.8)."},
        {"a shared beginning of three characters",
         {value("cum_a", numbers({0.9, 0.8})), value("cum_b", numbers({0.1, 0.2})), value("cum_c", numbers({1, 2}))},
         "Every entry of cum_a, cum_b as computed for your inputs (2 entries, cum_a first: 0.9, 0.8)."},
        {"another unit",
         {value("pay_a", numbers({0.9, 0.8}), "USD"), value("pay_b", numbers({0.1, 0.2}), "m")},
         "Every entry of pay_a as computed for your inputs (2 entries: 0.9, 0.8)."},
        {"nine entries are cut to eight",
         {value("v", numbers(counting(9)))},
         "Every entry of v as computed for your inputs (9 entries: 1, 2, 3, 4, 5, 6, 7, 8, ...)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = entries_figure(context(c.values));
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->caption, c.caption);
    }
}

TEST(FiguresEntries, BarsUpToFortyEntriesThenALine) {
    auto bars = entries_figure(context({value("v", numbers(counting(40)))}));
    ASSERT_TRUE(bars);
    EXPECT_EQ(occurrences(bars->body, "<path"), 0u);
    // At least 40, not exactly: the search text would also count a rect whose class merely begins
    // with qop-b.
    EXPECT_GE(occurrences(bars->body, "<rect class=\"qop-b"), 40u);
    EXPECT_EQ(bars->title, "The computed V");

    auto line = entries_figure(context({value("v", numbers(counting(41)))}));
    ASSERT_TRUE(line);
    EXPECT_GE(occurrences(line->body, "<path"), 1u);
    EXPECT_EQ(occurrences(line->body, "<rect class=\"qop-b"), 0u);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + line->body + "</svg>"), "");
}

TEST(FiguresEntries, AStringListOfTheSameLengthLabelsTheBars) {
    auto parts = entries_figure(context(
        {value("labels", texts({"Premium year 1", "Premium year 2"})), value("premium", numbers({100, 105}), "USD")}));
    ASSERT_TRUE(parts);
    // The text list only supplies labels and is not drawn itself. A long label is cut, here after
    // its first word.
    EXPECT_NE(parts->body.find(">Premium...</text>"), std::string::npos) << parts->body;
    EXPECT_EQ(parts->title, "The computed premium");
}

TEST(FiguresEntries, ListsThatAreNotNumberListsGiveNoFigure) {
    // json::Value() is a JSON null; one entry that is not a number rules out the whole list rather
    // than being skipped.
    json::Array with_null{json::Value::from_double(1), json::Value()};
    json::Array too_long;
    // Counting from 0 to 400 makes 401 entries, all of them numbers, so length alone rules this
    // list out.
    for (int i = 0; i < 401; ++i) too_long.push_back(json::Value::from_double(i));
    const struct {
        const char* name;
        json::Value v;
    } cases[] = {
        {"one entry", numbers({1})},  {"a null among numbers", with_null},       {"401 entries", too_long},
        {"texts", texts({"a", "b"})}, {"a number", json::Value::from_double(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(entries_figure(context({value("v", c.v)})));
    }
}

} // namespace
