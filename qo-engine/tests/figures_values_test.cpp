#include "qo/figures/values.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo::json::Value;

struct TextCase {
    std::string in;
    std::string want;
};

TEST(FiguresTruncateText, CutsToNCharactersWithDots) {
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
    const TextCase cases[] = {
        {"", ""}, {"élan", "Élan"}, {"ßig", "SSig"}, {"µ", "\u039C"}, {"ª x", "ª x"}, {"1st", "1st"}, {"x y", "X y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(capitalise_first(c.in), c.want);
    }
}

TEST(FiguresDropUnitSuffix, OnlyATrailingParenthesisAfterABlank) {
    const TextCase cases[] = {
        {"Premium (s)", "Premium"}, {"Premium (net) total", "Premium (net) total"}, {" (s)", ""}, {"(s)", "(s)"},
        {"A (b) (c)", "A (b)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(drop_unit_suffix(c.in), c.want);
    }
}

TEST(FiguresLowerFirstWord, OnlyACapitalisedWord) {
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

} // namespace
