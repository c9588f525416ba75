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
        {"per annum", NumberWord::year_period, 9},
        {"per month", NumberWord::other_period, 9, true},
        {"Years", NumberWord::year, 5},
        {"yrs.", NumberWord::year, 3},
        {"p.a. for", NumberWord::year_period, 4},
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
        {"kEUR", std::nullopt},
        {"thousands", NumberWord::scale, 9, true},
        {"cents", NumberWord::scale, 5, true},
        {"basis points", NumberWord::percent_like, 12, true},
        {"simple interest", NumberWord::convention, 15, true},
        {"compounded", NumberWord::convention, 10, true},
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

} // namespace
