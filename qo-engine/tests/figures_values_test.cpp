/*
 * Checks the helpers that turn an answer into what a figure prints or plots: shortened and recased
 * labels, the list of answer values, one-line descriptions and the finite number behind a series.
 * Each helper is called directly on small hand-made values, with no drawing and no procedure run.
 * An empty optional means that a value cannot be shown or plotted, and the tables set such cases
 * next to ones that just pass. Where a symbol occurs twice among the values, the first one counts.
 */
#include "figures/values.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo::json::Value;

Value js(const std::string& text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    // A failed parse is reported above and the test goes on with a default value, since reading an
    // empty result would be undefined.
    return v ? *v : Value();
}

std::string repeat(std::string_view part, std::size_t n) {
    std::string out;
    // Repeats a whole piece of text, which the count-and-character constructor of std::string
    // cannot do for a letter of several bytes such as é.
    for (std::size_t i = 0; i < n; ++i) out += part;
    return out;
}

// A JSON list of n numbers 1, 2, ...
std::string numbers_json(std::size_t n) {
    std::string out = "[";
    // The comma goes before each number except the first, so n = 3 gives [1,2,3] and n = 0 gives
    // [].
    for (std::size_t i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + std::to_string(i);
    return out + "]";
}

struct TextCase {
    std::string in;
    std::string want;
};

TEST(FiguresTruncateText, CutsToNCharactersWithDots) {
    // The limit n includes the three dots, so 5 leaves two letters of "abcdef". Blanks before the
    // dots are dropped, the wide U+3000 included: "ab  cdef" cut to 7 keeps "ab  " and becomes
    // "ab...". A text of exactly n characters is left alone, and Greek letters count as one each
    // despite their two bytes.
    const struct {
        std::string text;
        std::size_t n;
        std::string want;
    } cases[] = {
        {"abcdef", 5, "ab..."},   {"ab  cdef", 7, "ab..."},     {"abcde", 5, "abcde"},
        {"ααααααα", 6, "ααα..."}, {"ab\u3000cdef", 6, "ab..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(truncate_text(c.text, c.n), c.want);
    }
}

TEST(FiguresCapitaliseFirst, FullMappingOfTheFirstCharacter) {
    // One character may become two, as ß becomes SS, or move to another alphabet block, as µ
    // becomes U+039C. Characters without a capital, such as ª and digits, stay as they are.
    const TextCase cases[] = {
        {"", ""}, {"élan", "Élan"}, {"ßig", "SSig"}, {"µ", "\u039C"}, {"ª x", "ª x"}, {"1st", "1st"}, {"x y", "X y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(capitalise_first(c.in), c.want);
    }
}

TEST(FiguresDropUnitSuffix, OnlyATrailingParenthesisAfterABlank) {
    // The parenthesis must be last and have a blank before it. Only one is removed, so "A (b) (c)"
    // keeps (b). An operator matters only directly before that blank: "a + (b)" stays whole, while
    // the slash inside "Ratio a/b (1)" does not protect its suffix.
    const TextCase cases[] = {
        {"Premium (s)", "Premium"},
        {"Premium (net) total", "Premium (net) total"},
        {" (s)", ""},
        {"(s)", "(s)"},
        {"A (b) (c)", "A (b)"},
        // After an operator the parenthesis is part of a formula.
        {"lambda E[X^3] / (lambda E[X^2])^(3/2)", "lambda E[X^3] / (lambda E[X^2])^(3/2)"},
        {"a + (b)", "a + (b)"},
        {"x − (y)", "x − (y)"},
        {"Ratio a/b (1)", "Ratio a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(drop_unit_suffix(c.in), c.want);
    }
}

TEST(FiguresLowerFirstWord, OnlyACapitalisedWord) {
    // A word is lowered only if it is longer than one letter and has just its first letter
    // capitalised. VaR has a capital inside, A is a single letter, Bonus-malus contains a hyphen,
    // and a leading blank leaves no word at the start.
    const TextCase cases[] = {
        {"Interest rate", "interest rate"},
        {"VaR at 99%", "VaR at 99%"},
        {"A premium", "A premium"},
        {"Bonus-malus factor", "Bonus-malus factor"},
        {" Interest", " Interest"},
        {"Élan vital", "élan vital"},
        {"Rate", "rate"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lower_first_word(c.in), c.want);
    }
}

TEST(FiguresSeriesLabel, MeaningEntryAndUnit) {
    std::vector<AnswerValue> values{{"PV", "1", "present value", Value::number("1")},
                                    {"S", "s", "", Value(qo::json::Array{})},
                                    {"L", "m", std::string(60, 'm'), Value::number("1")}};
    // The meaning is preferred over the symbol, and a symbol not among the values still gets a
    // label. Entries are stored from 0 and shown from 1, so index 2 reads "entry 3". The unit "1"
    // is not printed. The long meaning is cut to 48 characters, M with 44 m and three dots, and
    // the unit is added after the cut.
    const struct {
        SeriesRef ref;
        std::string want;
    } cases[] = {
        {{"PV", std::nullopt}, "Present value"},
        {{"S", 2}, "S, entry 3 (s)"},
        {{"q", 0}, "Q, entry 1"},
        {{"L", std::nullopt}, "M" + std::string(44, 'm') + "... (m)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref.symbol);
        EXPECT_EQ(series_label(values, c.ref), c.want);
    }
}

qo::Model answer_model() {
    qo::Model m;
    qo::ProcedureSpec p;
    p.key = "t_value";
    // Declared as AV, PV while the outcome below lists PV, AV, so meanings assigned by position
    // would come out swapped.
    p.outputs = {{"AV", "number", "accumulated value", {}}, {"PV", "number", "present value", {}}};
    m.procedures.push_back(p);
    qo::RelationSpec r;
    r.key = "r_speed";
    r.symbols = {{"d", "length", "plain", "any", "distance covered", {}}, {"v", "speed", "plain", "any", "speed", {}}};
    m.relations.push_back(r);
    return m;
}

TEST(FiguresAnswerValues, ProcedureValuesTakeTheirOutputsMeaning) {
    qo::Outcome o = qo::outcome_new(qo::kSolved, "");
    o.values = {{"PV", Value::number("613.9"), "1"}, {"AV", Value::number("1628.9"), "1"}, {"n", Value("x"), ""}};
    auto values = answer_values(answer_model(), "t_value", o);
    // All three values are kept in the outcome's order. The name n is no declared output, so it
    // stays with an empty meaning instead of being dropped.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].symbol, "PV");
    EXPECT_EQ(values[0].meaning, "present value");
    EXPECT_EQ(values[0].value, Value::number("613.9"));
    EXPECT_EQ(values[1].meaning, "accumulated value");
    EXPECT_EQ(values[2].meaning, "");
    EXPECT_EQ(values[2].unit, "");
}

TEST(FiguresAnswerValues, ARelationAnswerIsItsPrimaryValueNamedAfterTheTarget) {
    const struct {
        const char* what;
        std::optional<double> primary;
        std::optional<std::string> target;
        std::optional<std::string> unit;
        // An empty list means that no value is expected. A missing target or unit becomes an empty
        // text, and infinity is written as null because JSON has no number for it.
        std::vector<std::string> want; // symbol, unit, meaning, JSON value
    } cases[] = {
        {"no primary value", std::nullopt, "v", "m/s", {}},
        {"named after the target", 12.5, "v", "m/s", {"v", "m/s", "speed", "12.5"}},
        {"the target is no symbol of the relation", 3.0, "q", std::nullopt, {"q", "", "", "3.0"}},
        {"no target", 3.0, std::nullopt, std::nullopt, {"", "", "", "3.0"}},
        {"not finite", std::numeric_limits<double>::infinity(), "d", "m", {"d", "m", "distance covered", "null"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qo::Outcome o = qo::outcome_new(qo::kSolved, "");
        o.value = c.primary;
        o.target = c.target;
        o.unit = c.unit;
        auto values = answer_values(answer_model(), "r_speed", o);
        if (c.want.empty()) {
            EXPECT_TRUE(values.empty());
            continue;
        }
        // Guards the reads of values[0] below.
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].symbol, c.want[0]);
        EXPECT_EQ(values[0].unit, c.want[1]);
        EXPECT_EQ(values[0].meaning, c.want[2]);
        EXPECT_EQ(qo::json::write(values[0].value), c.want[3]);
    }
}

TEST(FiguresListNumbers, EveryElementAFiniteNumber) {
    // One unsuitable element rejects the whole list. The text "2" is not converted, true is not
    // taken as 1, and 1e999 is valid JSON but too large for a double. An empty list passes and
    // gives an empty vector, which is different from no result.
    const struct {
        std::string list;
        std::optional<std::vector<double>> want;
    } cases[] = {
        {"[]", std::vector<double>{}}, {"[1, 2.5, -3e2]", std::vector<double>{1, 2.5, -300}},
        {R"([1, "2"])", std::nullopt}, {"[1, 1e999]", std::nullopt},
        {"[true]", std::nullopt},      {"[[1]]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(list_numbers(js(c.list).as_array()), c.want);
    }
}

TEST(FiguresShortText, TruthValuesAndTextsOfAtMost48Characters) {
    // A text that is too long is refused rather than cut, so 48 characters pass whole and 49 give
    // nothing. An empty text gives nothing as well.
    const struct {
        std::string json;
        std::optional<std::string> want;
    } cases[] = {
        {"true", "yes"},
        {"false", "no"},
        {'"' + std::string(48, 'a') + '"', std::string(48, 'a')},
        {'"' + std::string(49, 'a') + '"', std::nullopt},
        {R"("")", std::nullopt},
        {'"' + repeat("é", 48) + '"', repeat("é", 48)}, // characters, not bytes
        {'"' + repeat("é", 49) + '"', std::nullopt},
        {"3", std::nullopt},
        {R"(["a"])", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(short_text(js(c.json)), c.want);
    }
}

TEST(FiguresDescribeValue, NumbersComplexListsAndTexts) {
    // Numbers are shown with four significant digits, so 1234.5678 becomes 1235. A list shows at
    // most four entries, with dots only when there are more, and is refused above 400 entries or
    // when empty. Units follow numbers and lists except for "1" and the empty unit; complex
    // numbers, truth values and texts are shown without one.
    const struct {
        std::string json;
        std::string unit;
        std::optional<std::string> want;
    } cases[] = {
        {"1234.5678", "1", "x = 1235"},
        {"1234.5678", "m", "x = 1235 m"},
        {"1234.5678", "", "x = 1235"},
        {"[1, 2, 3, 4, 5]", "m", "x = [1, 2, 3, 4, ...] m"},
        {"[1, 2, 3, 4]", "m", "x = [1, 2, 3, 4] m"},
        {"[1, 2]", "", "x = [1, 2]"},
        {numbers_json(400), "", "x = [1, 2, 3, 4, ...]"},
        {numbers_json(401), "", std::nullopt},
        {R"([1, "a"])", "", std::nullopt},
        {"[]", "", std::nullopt},
        {R"({"re": 1, "im": -2})", "m", "x = 1 - 2i"},
        {R"({"re": 1, "im": null})", "m", std::nullopt},
        {"true", "m", "x = yes"},
        {R"("interest")", "m", "x = interest"},
        {"1e999", "", std::nullopt},
        {"null", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that the lists of 400 numbers do not flood a failure message.
        SCOPED_TRACE(c.json.substr(0, 40) + " " + c.unit);
        EXPECT_EQ(describe_value({"x", c.unit, "", js(c.json)}), c.want);
    }
}

TEST(FiguresSeriesValue, TheFirstValueOfTheSymbolDecides) {
    std::vector<AnswerValue> values{{"a", "", "", Value("text")},
                                    {"a", "", "", Value::number("2")},
                                    {"b", "", "", js(R"([1, "x", 3])")},
                                    {"c", "", "", Value::number("1e400")},
                                    {"d", "", "", Value::number("-0.5")}};
    // An index needs a list and a plain reference needs a number; the other pairings give nothing.
    // For b, entry 2 is usable although entry 1 is a text, and index 3 is past the end of three
    // entries. The number 1e400 overflows a double and is refused.
    const struct {
        SeriesRef ref;
        std::optional<double> want;
    } cases[] = {
        {{"a", std::nullopt}, std::nullopt}, // a later number of the same symbol is not looked at
        {{"b", 2}, 3.0},
        {{"b", 1}, std::nullopt},
        {{"b", 3}, std::nullopt},
        {{"b", std::nullopt}, std::nullopt},
        {{"c", std::nullopt}, std::nullopt},
        {{"d", std::nullopt}, -0.5},
        {{"d", 0}, std::nullopt},
        {{"z", std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(series_name(c.ref));
        EXPECT_EQ(series_value(values, c.ref), c.want);
    }
}

TEST(FiguresValueTexts, LabelAndShortTextOfASymbol) {
    std::vector<AnswerValue> values{{"PV", "1", "present value", Value::number("1")},
                                    {"ok", "", "", Value(true)},
                                    {"PV", "1", "other", Value("text")}};
    // PV is listed first as a number and later as a text. The first one decides, so its label is
    // "present value" and it has no short text. A symbol without a meaning, or one that is not
    // listed, is its own label.
    const struct {
        std::optional<std::string> symbol;
        std::string label;
        std::optional<std::string> text;
    } cases[] = {
        {"PV", "present value", std::nullopt},
        {"ok", "ok", "yes"},
        {"zz", "zz", std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.value_or("(none)"));
        // The label lookup needs an actual symbol, while the short text accepts a missing one and
        // then gives nothing.
        if (c.symbol) {
            EXPECT_EQ(value_label(values, *c.symbol), c.label);
        }
        EXPECT_EQ(short_text_of(values, c.symbol), c.text);
    }
}

} // namespace
