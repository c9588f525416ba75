/*
 * Checks two kinds of figure drawn from text inputs: bars for how far each letter moves between an
 * input and an answer, and a score plotted over growing prefixes of one or two inputs. The plan
 * context is filled by hand through a small chained builder, so a test can pair any input with any
 * answer without running a procedure first. The letter figure needs only that context, while the
 * prefix figure also reruns a fake procedure through a budget. Those reruns are counted in a
 * thread-local counter that a test zeroes just before drawing. Results are checked by title,
 * caption and counted fragments of the SVG body.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include "qo/runtime/value.hpp"
#include "qo/text/utext.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::occurrences;

// Goes up once for every dispatcher call on this thread. Tests that read it set it to 0 first,
// because it carries over from one test to the next.
thread_local int t_runs = 0;

// Fake text capabilities:
//   t_len   score = the number of characters of s
//   t_same  score = 5 whatever s is
//   t_pair  score = 10 × (characters of a) + (characters of b); refused when a has 2 characters
qo::Model fake_model() {
    qo::Model m;
    m.procedures.push_back(qo_test::text_procedure("t_len", {"s"}, {{"score", "Letter score"}}));
    m.procedures.push_back(qo_test::text_procedure("t_same", {"s"}, {{"score", "Letter score"}}));
    m.procedures.push_back(qo_test::text_procedure("t_pair", {"a", "b"}, {{"score", "Letter score"}}));
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        // Counted before the refusal below, so a refused run still shows in t_runs. The 10 × 10
        // grid relies on this: its 99 runs include the refused ones.
        ++t_runs;
        (void)qo::count_step();
        // Counts characters rather than bytes, so "Grüße" scores 5. A missing argument or one that
        // is not a text throws here instead of giving a score.
        auto chars = [&](const char* name) {
            return static_cast<double>(qo::utext::count_chars(std::get<std::string>(args.at(name))));
        };
        qo::NativeOutput out;
        if (key == "t_pair") {
            if (chars("a") == 2) return std::unexpected(qo::NativeFailure{"a is too short"});
            out.entries = {{"score", json::Value::from_double(10 * chars("a") + chars("b"))}};
        } else {
            out.entries = {{"score", json::Value::from_double(key == "t_len" ? chars("s") : 5.0)}};
        }
        return out;
    };
    return m;
}

const qo::Model& model() {
    // Built once on first use and kept until the program ends, so the budgets of all tests here
    // work on the same model.
    static const qo::Model m = fake_model();
    return m;
}

RerunBudget budget_of(const char* key, std::uint64_t runs) { return qo_test::budget_affording(model(), key, runs); }

// Both builder methods return the object itself, so calls can be chained on a named object or on a
// temporary. In the case tables the chained result is copied into the row before the temporary
// goes away.
struct Texts {
    PlanContext c;
    Texts() { c.answer_summary = "summary"; }
    Texts& in(std::string name, std::string type, std::string text) {
        InputInfo i;
        // The name is copied here because it is needed again below, where it is moved into the
        // request; swapping the two uses would leave the symbol without its name. The declared
        // type and the text are set independently, which lets a case declare "number" and still
        // carry a text.
        i.symbol = name;
        i.type = std::move(type);
        c.inputs.push_back(std::move(i));
        c.request_inputs.emplace_back(std::move(name), qo::InputValue::text(std::move(text)));
        return *this;
    }
    Texts& out(std::string symbol, json::Value v, std::string meaning = "") {
        c.values.push_back(AnswerValue{std::move(symbol), "", std::move(meaning), std::move(v)});
        // The series is set anew from the first value on each call, so after out("n",
        // ...).out("r", ...) it still refers to n.
        c.series = {SeriesRef{c.values.front().symbol, std::nullopt}};
        return *this;
    }
};

std::string letters(std::size_t n) {
    std::string s;
    // The alphabet starts again after z: letters(50) is a to z followed by a to x.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(FiguresLetterShift, HelloToKhoorMovesEveryLetterThree) {
    Texts t;
    t.in("msg", "text", "Hello").out("cipher", json::Value("Khoor"));
    auto parts = letter_shift_figure(t.c);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "How far each letter of msg moves");
    EXPECT_EQ(parts->caption, "For each letter of msg and the same position of cipher: how many places along the "
                              "alphabet (A to Z, wrapping round) it moved.");
    for (const char* label : {">HK</text>", ">eh</text>", ">or</text>"}) EXPECT_EQ(occurrences(parts->body, label), 1u);
    EXPECT_EQ(occurrences(parts->body, ">lo</text>"), 2u);
    // All five letters move by 3, including both l to o pairs, so the bar label 3 appears five
    // times.
    EXPECT_EQ(occurrences(parts->body, R"(text-anchor="middle">3</text>)"), 5u);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

TEST(FiguresLetterShift, ShiftsWrapRoundInBothDirections) {
    Texts t;
    // Only letters are paired, in order, and other characters are skipped: b, Z, a against a, C,
    // b. The texts have 5 and 6 characters, so pairing by raw position would not line these
    // letters up. The case of a letter does not affect its shift.
    t.in("msg", "text", "b-Z a").out("cipher", json::Value("a C, b"));
    auto parts = letter_shift_figure(t.c);
    ASSERT_TRUE(parts);
    // b to a is one place back, so 25 forward; Z to C wraps forward by 3.
    EXPECT_EQ(occurrences(parts->body, R"(text-anchor="middle">25</text>)"), 1u);
    EXPECT_EQ(occurrences(parts->body, R"(text-anchor="middle">3</text>)"), 1u);
    EXPECT_EQ(occurrences(parts->body, R"(text-anchor="middle">1</text>)"), 1u);
}

TEST(FiguresLetterShift, WhichPairsQualify) {
    const struct {
        const char* name;
        Texts texts;
        // Without a value no figure is expected. Otherwise the caption must end this way, which
        // also shows whether the note about the first 40 letters is present: it appears for 50
        // letters and not for exactly 40.
        std::optional<std::string> caption_end;
    } cases[] = {
        {"different letter counts", Texts().in("s", "text", "abc").out("r", json::Value("ab")), std::nullopt},
        {"one letter", Texts().in("s", "text", "a").out("r", json::Value("b")), std::nullopt},
        {"fifty letters give forty bars", Texts().in("s", "text", letters(50)).out("r", json::Value(letters(50))),
         "it moved (first 40 letters)."},
        {"forty letters", Texts().in("s", "text", letters(40)).out("r", json::Value(letters(40))), "it moved."},
        {"a number answer is passed over",
         Texts().in("s", "text", "abc").out("n", json::Value::from_double(3)).out("r", json::Value("bcd")),
         "position of r: how many places along the alphabet (A to Z, wrapping round) it moved."},
        {"an input that is not text", Texts().in("s", "number", "abc").out("r", json::Value("bcd")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = letter_shift_figure(c.texts.c);
        ASSERT_EQ(parts.has_value(), c.caption_end.has_value());
        if (parts) {
            EXPECT_TRUE(parts->caption.ends_with(*c.caption_end)) << parts->caption;
        }
    }
    // The caption only states the cut, so the bars are counted as well: 50 letter pairs must leave
    // 40 rectangles.
    auto fifty = letter_shift_figure(Texts().in("s", "text", letters(50)).out("r", json::Value(letters(50))).c);
    ASSERT_TRUE(fifty);
    EXPECT_EQ(occurrences(fifty->body, "<rect class=\"qop-b"), 40u);

    // The first text input without a text ends the search.
    Texts none;
    none.in("s", "text", "abc").out("r", json::Value("bcd"));
    // The input stays declared as text, but its request value is now JSON, so there is nothing to
    // pair with r.
    none.c.request_inputs[0].second = qo::InputValue::json(json::Value());
    EXPECT_FALSE(letter_shift_figure(none.c));
}

TEST(FiguresPrefix, LengthsSpreadEvenlyWithBothEnds) {
    // The lengths run from 1 to n in k even steps with fractions dropped. For n = 100 and k = 7
    // the step is 99 / 6 = 16.5, so 17.5 gives 17 and 50.5 gives 50. A k above n gives each length
    // once, and a k of 0 or 1 leaves only the full length.
    const struct {
        std::size_t n, k;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {100, 7, {1, 17, 34, 50, 67, 83, 100}},
        {5, 40, {1, 2, 3, 4, 5}},
        {5, 1, {5}},
        {5, 0, {5}},
        {4, 3, {1, 2, 4}},
        {3, 2, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("n {} k {}", c.n, c.k));
        EXPECT_EQ(prefix_lengths(c.n, c.k), c.lengths);
    }
}

TEST(FiguresPrefix, SeriesOverGrowingPrefixes) {
    Texts t;
    // Ten characters with the blank, though ü and ß take two bytes each in UTF-8. Prefixes cut by
    // bytes would split those letters and give more than ten lengths.
    t.in("s", "text", "Grüße Welt").out("score", json::Value::from_double(10), "Letter score");
    RerunBudget budget = budget_of("t_len", 40);
    // Zeroed after the budget is made, so that only runs made by the figure are counted.
    t_runs = 0;
    auto parts = prefix_figure(budget, t.c, t.c.series.front());
    ASSERT_TRUE(parts);
    EXPECT_EQ(t_runs, 9); // lengths 1 to 9; the full text is the user's own answer
    EXPECT_EQ(parts->title, "Letter score for growing prefixes of s");
    EXPECT_EQ(parts->caption,
              "Letter score for the first 1, 2, ... letters of s; the last point is your full input (score = 10).");
    EXPECT_NE(parts->body.find("Length of the prefix of s"), std::string::npos);
    EXPECT_NE(parts->body.find("your full input"), std::string::npos);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

TEST(FiguresPrefix, WhenThereIsNoPrefixSeries) {
    const struct {
        const char* name;
        const char* key;
        std::string text;
        std::uint64_t runs;
        // Where present, this equals what the fake gives for the whole text, such as 4 for "abc1",
        // so the absence of a figure comes from the named reason and not from a mismatched answer.
        std::optional<double> own;
    } cases[] = {
        {"a digit in the text", "t_len", "abc1", 40, 4},  {"two characters", "t_len", "ab", 40, 2},
        {"a flat answer", "t_same", "abcdef", 40, 5},     {"no own value", "t_len", "abcdef", 40, std::nullopt},
        {"a budget of one run", "t_len", "abcdef", 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texts t;
        // A case without an own value gets a text answer instead, which leaves the series without
        // a number for its last point.
        t.in("s", "text", c.text).out("score", c.own ? json::Value::from_double(*c.own) : json::Value("none"));
        RerunBudget budget = budget_of(c.key, c.runs);
        EXPECT_FALSE(prefix_figure(budget, t.c, t.c.series.front()));
    }
}

TEST(FiguresPrefix, GridOverTwoTextInputs) {
    const struct {
        std::uint64_t runs;
        // The side follows from side × side <= runs: 9 runs give 3, and 8 are too few even though
        // the corner cell needs no run. With 150 runs 12 × 12 = 144 would fit, but the side stops
        // at 10.
        std::size_t side; // 0: no grid
    } cases[] = {{8, 0}, {9, 3}, {150, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        Texts t;
        // The answer agrees with the fake: a has 12 letters and b has 14, so 10 × 12 + 14 = 134.
        t.in("a", "text", "abcdefghijkl").in("b", "text", "mnopqrstuvwxyz").out("score", json::Value::from_double(134));
        RerunBudget budget = budget_of("t_pair", c.runs);
        t_runs = 0;
        auto parts = prefix_figure(budget, t.c, t.c.series.front());
        ASSERT_EQ(parts.has_value(), c.side > 0);
        if (!parts) continue;
        EXPECT_EQ(t_runs, static_cast<int>(c.side * c.side - 1));
        EXPECT_EQ(parts->title, "Score for the prefixes of a and b");
        EXPECT_EQ(parts->caption, "Each cell: score for the first letters of a (row, its last letters shown) and of b "
                                  "(column); the bottom-right cell is your full input.");
        // Prefixes of two letters of a are refused: their cells stay empty.
        const std::size_t refused = c.side == 10 ? c.side : 0;
        // With 10 rows the lengths of a are 1, 2, 3 and so on up to 12, so one row of 10 cells is
        // refused. With 3 rows they are 1, 6 and 12, and no row has two letters.
        EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-f")"), refused);
        // The label keeps the last four letters of the prefix, so only the row for all of a ends
        // in ijkl.
        EXPECT_EQ(occurrences(parts->body, ">..ijkl</text>"), 1u);
    }
}

} // namespace
