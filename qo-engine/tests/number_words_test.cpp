// The table of what stands around a number: which entry a text starts with, how far it reaches,
// and which entries say what they say wherever they stand in a question.
#include "qo/text/number_words.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qo::NumberWord;

TEST(NumberWords, TheLongestEntryThatEndsWhereAWordEnds) {
    struct Case {
        const char* text;
        std::optional<NumberWord> word;
        std::size_t length = 0;
        bool alone = false;
    };
    const Case cases[] = {
        {"percent", NumberWord::percent, 7},
        {"per  cent,", NumberWord::percent, 9},
        // The year as a period is read beside a rate, and counts elsewhere: "1000 at the start of
        // each year" pays 1000 a year.
        {"per annum", NumberWord::year_period, 9, true},
        {"a year", NumberWord::year_period, 6},
        {"per month", NumberWord::other_period, 9, true},
        {"Years", NumberWord::year, 5},
        {"yrs.", NumberWord::year, 3},
        {"p.a. for", NumberWord::year_period, 4, true},
        {"dollars", NumberWord::currency, 7},
        // "mo" is a month only where the word ends there.
        {"mo", NumberWord::other_time, 2},
        {"more", std::nullopt},
        {"months", NumberWord::other_time, 6, true},
        {"monthly", NumberWord::other_period, 7, true},
        {"m-thly", NumberWord::other_period, 6, true},
        {"semi annually", NumberWord::other_period, 13, true},
        {"twice a year", NumberWord::other_period, 12, true},
        // A short mark is a scale or a unit only beside a number; elsewhere it names an input.
        {"k", NumberWord::scale, 1},
        {"d", NumberWord::other_time, 1},
        {"kEUR", NumberWord::scale, 4, true},
        {"thousands", NumberWord::scale, 9, true},
        {"cents", NumberWord::scale, 5, true},
        {"basis points", NumberWord::percent_like, 12, true},
        {"simple interest", NumberWord::convention, 15, true},
        {"compounded", NumberWord::convention, 10, true},
        // Abbreviations and other languages' words, and a nominal rate's notation.
        {"mths", NumberWord::other_time, 4, true},
        {"qtrly", NumberWord::other_period, 5, true},
        {"Monate", NumberWord::other_time, 6, true},
        {"trimestral", NumberWord::other_period, 10, true},
        {"semi-yearly", NumberWord::other_period, 11, true},
        {"twice per annum", NumberWord::other_period, 15, true},
        {"j12", NumberWord::convention, 3, true},
        {"i(12) =", NumberWord::convention, 5, true},
        {"i^(12)", NumberWord::convention, 6, true},
        {"i\u207d\u00b9\u00b2\u207e", NumberWord::convention, 11, true},
        {"\u00bd yearly", NumberWord::other_period, 9, true},
        {"\u2030", NumberWord::percent_like, 3, true},
        {"i", std::nullopt},
        {"in", std::nullopt},
        {"j", std::nullopt},
        // A word that begins a phrase takes no plural "s".
        {"at", NumberWord::phrase, 2},
        {"ats", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = qo::match_number_word(c.text);
        ASSERT_EQ(m.has_value(), c.word.has_value());
        if (!m) continue;
        EXPECT_EQ(m->word, *c.word);
        EXPECT_EQ(m->length, c.length);
        EXPECT_EQ(m->alone, c.alone);
    }
}

// A word a letter away from one of six letters or more that changes a value wherever it stands is
// that word mistyped; an English word a letter away is not, nor is a word of the table itself.
TEST(NumberWords, MistypedWordsOfSixLettersOrMore) {
    struct Case {
        const char* text;
        std::optional<NumberWord> word;
        std::size_t length = 0;
    };
    const Case cases[] = {
        {"montly", NumberWord::other_period, 6},
        {"quaterly,", NumberWord::other_period, 8},
        {"semi-anually", NumberWord::other_period, 12},
        {"Qaurterly", NumberWord::other_period, 9},
        {"compunded", NumberWord::convention, 9},
        {"thousnd", NumberWord::scale, 7},
        {"monthly", std::nullopt},
        {"decide", std::nullopt},
        {"daily", std::nullopt},
        {"dairy", std::nullopt},
        {"mostly", std::nullopt},
        {"value", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = qo::match_mistyped_number_word(c.text);
        ASSERT_EQ(m.has_value(), c.word.has_value());
        if (!m) continue;
        EXPECT_EQ(m->word, *c.word);
        EXPECT_EQ(m->length, c.length);
        EXPECT_TRUE(m->alone);
    }
}

} // namespace
