// The word lists and scanners of the procedure reader, its context scoring and margin assignment,
// and the word operations of the target finder and the relation reader.
#include "ask/asking.hpp"
#include "ask/values.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// True when no entry occurs twice. Sorting comes first because adjacent_find compares only
// neighbours, so equal entries must be brought side by side. The sort works on a copied vector of
// views, which leaves the table in its own order for the front and back checks.
template <std::size_t N> bool all_distinct(const std::array<std::string_view, N>& list) {
    std::vector<std::string_view> v(list.begin(), list.end());
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) == v.end();
}

TEST(WordLists, EntriesAreDistinctAndLowerCase) {
    EXPECT_TRUE(all_distinct(qo::FillerWords));
    EXPECT_TRUE(all_distinct(qo::IntentWords));
    EXPECT_TRUE(all_distinct(qo::OperatorWords));
    EXPECT_TRUE(all_distinct(qo::CollectionWords));
    EXPECT_TRUE(all_distinct(qo::QuestionVerbs));
    EXPECT_TRUE(all_distinct(qo::LeadingSkipWords));
    EXPECT_TRUE(all_distinct(qo::OfWords));
    EXPECT_TRUE(all_distinct(qo::OfSkipWords));
    // First and last entries pin the order of each table.
    EXPECT_EQ(qo::FillerWords.front(), "given");
    EXPECT_EQ(qo::FillerWords.back(), "through");
    EXPECT_EQ(qo::IntentWords.back(), "three");
    EXPECT_EQ(qo::OperatorWords.back(), "combined");
    EXPECT_EQ(qo::CollectionWords.back(), "measurement");
    EXPECT_EQ(qo::QuestionVerbs.back(), "determine");
    EXPECT_EQ(qo::LeadingSkipWords.back(), "corresponding");
    EXPECT_EQ(qo::OfSkipWords.back(), "their");
}

// One question with the words expected for the asked quantity and for the phrase after "of". The
// word list is checked through both asked_words and the scan, the of-phrase through the scan
// alone.
struct AskedCase {
    const char* question;
    Words words;
    // The of-phrase holds at most six words: in the case ending "of the b c d e f g h" the article
    // is passed over, b to g are kept and h is left out.
    Words of_words;
};

TEST(AskedWords, Questions) {
    const AskedCase cases[] = {
        {"What is the accumulated value of the deposit?", {"accumulated", "value"}, {"deposit"}},
        {"Verify that the premium is 100.", {}, {}},
        {"Premium: P = 100, i = 0.05", {"premium"}, {}},
        {"How much is the present value?", {"present", "value"}, {}},
        // The clause of the last verb, ended by its sentence's full stop.
        {"What is known. Find the present value of an annuity. It pays 100.", {"present", "value"}, {"annuity"}},
        {"Compute the effective rate for a loan with 5 payments", {"effective", "rate"}, {"loan"}},
        // Numbers, "'" and "%" before the first word are passed over; apostrophes are removed.
        {"Find 5 % today's rate", {"todays", "rate"}, {}},
        {"Find the rate, please", {"rate"}, {}},
        {"What?", {}, {}},
        {"", {}, {}},
        {"= 5", {}, {}},
        // At most eight words; the of-phrase skips its articles and stops at a filler word.
        {"what one two three four five six seven eight nine",
         {"one", "two", "three", "four", "five", "six", "seven", "eight"},
         {}},
        {"what one two three four five six seven eight of the b c d e f g h",
         {"one", "two", "three", "four", "five", "six", "seven", "eight"},
         {"b", "c", "d", "e", "f", "g"}},
        {"what is the rate of the loan with 5 years", {"rate"}, {"loan"}},
        {"what is the rate of this loan, today", {"rate"}, {"loan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        auto tokens = qo::tokenize_question(c.question);
        EXPECT_EQ(qo::asked_words(tokens), c.words);
        // The steps from here rebuild the result of asked_words from its parts: find the clause as
        // a half-open token range, step past its verb, then scan the rest. This also gives access
        // to the of-phrase.
        auto [start, end] = qo::asked_clause(tokens);
        // The clause may start on the question verb itself, which must not be scanned as an asked
        // word. The bounds check has to come first: an empty question gives start 0 with no tokens
        // to index.
        std::size_t begin = start < tokens.size() && tokens[start].kind == qo::TokenKind::Word &&
                                    qo::is_listed(qo::QuestionVerbs, tokens[start].text)
                                ? start + 1
                                : start;
        auto scan = qo::scan_asked_words(tokens, begin, end);
        // Where no words are expected, only asked_words is held to the empty list; the scan is
        // then compared by its of-phrase alone.
        if (!c.words.empty()) {
            EXPECT_EQ(scan.words, c.words);
        }
        EXPECT_EQ(scan.of_words, c.of_words);
    }
}

TEST(AskedClause, Spans) {
    struct Case {
        const char* question;
        // Token indices, with end one past the last token of the clause. In "what is it? How much.
        // Left" the last verb, "How", is token 4 and the full stop is token 6, giving 4 and 6.
        // Without a verb the clause starts at token 0.
        std::size_t start, end;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"rate", 0, 1},
        {"rate?", 0, 1},
        {"what is it? How much. Left", 4, 6},
        {"? what", 1, 2},
        // A "." before the verb does not end the clause.
        {". x", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        auto tokens = qo::tokenize_question(c.question);
        EXPECT_EQ(qo::asked_clause(tokens), std::make_pair(c.start, c.end));
    }
}

// The search consumes the list it is given, so repeated calls step through the distinctive words
// in order.
TEST(NextDistinctiveWord, SkipsShortCommonAndExcludedWords) {
    Words words = {"set", "data", "of", "ab", "the", "value", "rate", "μμμ", "term", "fee"};
    qo::WordSet exclude = {"rate"};
    EXPECT_EQ(qo::next_distinctive_word(words, exclude), "μμμ"); // three characters, six bytes
    // Everything up to and including the returned word is gone, the skipped words with it.
    EXPECT_EQ(words, (Words{"term", "fee"}));
    EXPECT_EQ(qo::next_distinctive_word(words, exclude), "term");
    EXPECT_EQ(qo::next_distinctive_word(words, exclude), "fee");
    EXPECT_EQ(qo::next_distinctive_word(words, exclude), std::nullopt);
    Words none = {"set", "data", "of", "xy"};
    EXPECT_EQ(qo::next_distinctive_word(none, {}), std::nullopt);
    // A search that finds nothing still empties the list.
    EXPECT_TRUE(none.empty());
}

TEST(WordSets, DistinctiveAndAsked) {
    // Hyphenated words are split and the text is lower-cased; "for", "data", "of" and "an" are
    // dropped, while three-letter words such as "net" and "age" stay.
    EXPECT_EQ(qo::distinctive_word_set("Net annual premium for term-insurance data of an age"),
              (qo::WordSet{"net", "annual", "premium", "term", "insurance", "age"}));
    qo::WordSet asked;
    for (const char* w : {"Rates", "value", "the", "premiums", "data", "annuities"}) qo::add_asked_word(asked, w);
    // Plurals are reduced ("annuities" to "annuity") but case is kept, so "Rates" is stored as
    // "Rate". The words "value", "the" and "data" add nothing.
    EXPECT_EQ(asked, (qo::WordSet{"Rate", "premium", "annuity"}));
}

TEST(QuestionWordList, SplitsHyphensAndDropsApostrophes) {
    auto tokens = qo::tokenize_question("Net-single-premium, don't 5 Rates o'clock-ish");
    // The number and the comma leave no entry, and plurals stay as written: "Rates" is only
    // lower-cased.
    EXPECT_EQ(qo::question_word_list(tokens), (Words{"net", "single", "premium", "dont", "rates", "oclock", "ish"}));
    EXPECT_EQ(qo::choice_words("Whole_Life-Annuity due"), (Words{"whole", "life", "annuity", "due"}));
    // Each part is normalised after the split, so "values" becomes "value". A trailing separator
    // yields an empty last part, as the next check shows.
    EXPECT_EQ(qo::split_normalized("present-values", '-'), (Words{"present", "value"}));
    EXPECT_EQ(qo::split_normalized("a-", '-'), (Words{"a", ""}));
}

// Context words of the number token at `position`, as "word:weight" texts.
std::string context_text(const char* question, std::size_t position, std::size_t span) {
    auto tokens = qo::tokenize_question(question);
    std::string out;
    for (const auto& c : qo::context_words(tokens, position, span)) {
        if (!out.empty()) out += ' ';
        // std::to_string prints six decimals, so three characters keep one of them: 0.800000
        // becomes "0.8". This cuts rather than rounds, and suits weights below ten.
        out += c.word + ":" + std::to_string(c.weight).substr(0, 3);
    }
    return out;
}

// The backward walk takes up to six words, nearest first, and its words precede those of the
// forward walk, which takes up to three. In the first case "the" is the seventh word back and
// "extra" the fourth forward, so neither is reached.
TEST(ContextWords, WalkBothSides) {
    struct Case {
        const char* question;
        // The span is the number of tokens after the number that belong to the value, such as "%"
        // or the "m" in "5 m"; the forward walk starts behind them.
        std::size_t position, span;
        const char* expected;
    };
    // A dropped stop word also uses up its place in the weighting. In "five the of six 7" the word
    // "of" takes the second 1.0, so "five" gets 0.8; in "5 % per annum" the word "per" takes the
    // 1.5, leaving 0.5 for "annum".
    const Case cases[] = {
        // Two nearest words weigh 1.0, further ones 0.8; after the value 1.5 then 0.5.
        {"the annual interest rates of a loan 5 years deposit term extra words", 7, 0,
         "loan:1.0 rate:0.8 interest:0.8 annual:0.8 year:1.5 deposit:0.5 term:0.5"},
        // Stop words are dropped but still count among the six words.
        {"one two three four five the of six 7", 8, 0, "six:1.0 five:0.8 four:0.8 three:0.8"},
        // A percent sign (span 1) is skipped before the forward words.
        {"rate 5 % per annum", 1, 1, "rate:1.0 annum:0.5"},
        // Sentence marks, numbers, lists and "and" end the walk; other symbols are passed over.
        {"premium, rate = 5 and term", 4, 0, "rate:1.0"},
        {"3 rate ( 5 ) years . later", 3, 0, "rate:1.0 year:1.5"},
        {"[1, 2] rate 5 m", 2, 1, "rate:1.0"},
        // Hyphenated words split; each part shares the token's weight.
        {"force-of-interest 0.05", 1, 0, "force:1.0 interest:1.0"},
        {"5", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(context_text(c.question, c.position, c.span), c.expected);
    }
}

// A match is worth the context weight times the word's own weight, which is 1.0 when unlisted and
// at least 0.5. So "common", listed at 0.2, scores 1.0 × 0.5 = 0.5, and a repeated "rate" scores
// 0.8 × 3.0 from its first occurrence although the second weighs 1.5.
TEST(ContextMatch, WeightsAndRepeats) {
    using C = qo::ContextWord;
    const qo::WordWeights weights = {{"rate", 3.0f}, {"common", 0.2f}};
    struct Case {
        std::vector<C> context;
        qo::WordSet words;
        float expected;
    };
    const Case cases[] = {
        {{{"rate", 1.0f}}, {"rate"}, 3.0f},
        {{{"rate", 0.8f}, {"rate", 1.5f}}, {"rate"}, 0.8f * 3.0f}, // first occurrence only
        {{{"term", 1.5f}}, {"term"}, 1.5f},                        // absent from the weights: 1.0
        {{{"common", 1.0f}}, {"common"}, 0.5f},                    // rare weights floor at 0.5
        {{{"rate", 1.0f}, {"term", 0.5f}}, {"term", "other"}, 0.5f},
        {{}, {"rate"}, 0.0f},
        {{{"rate", 1.0f}}, {}, 0.0f},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        // The comparison is exact, which is why the fractional expectation is written as a float
        // product.
        EXPECT_EQ(qo::context_match(cases[k].context, cases[k].words, weights), cases[k].expected);
    }
    // With no weights at all "rate" falls back to 1.0, so the first case scores 1.0 instead of
    // 3.0.
    EXPECT_EQ(qo::context_match(cases[0].context, cases[0].words, {}), 1.0f);
}

// The first row sets the column count, so no later row may be longer. An empty list gives a table
// of 0 by 0; a table with columns but no rows has to be constructed directly.
qo::ScoreTable table(std::vector<std::vector<float>> rows) {
    qo::ScoreTable t(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) t.at(r, c) = rows[r][c];
    return t;
}

TEST(AssignByMargin, Cases) {
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    using Index = std::vector<std::size_t>;
    struct Case {
        const char* name;
        qo::ScoreTable table;
        // The best cell is paired when it reaches ratio times its largest rival in the same row or
        // column. At 1.5, a 3.0 beats 1.9 (needs 2.85) but not 2.5 (needs 3.75).
        float ratio;
        // Pairs are listed in the order they are made, highest score first: the diagonal case
        // expects the 3.0 at (1, 1) before the 2.0 at (0, 0).
        Pairs pairs;
        // Rows and columns left without a partner, in ascending order. Lines dropped for a close
        // rival are listed here as well as those with no positive cell.
        Index open_rows, open_columns;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"one positive cell", table({{0.4f}}), 1.5f, {{0, 0}}, {}, {}},
        {"zeros", table({{0, 0}, {0, 0}}), 1.5f, {}, {0, 1}, {0, 1}},
        {"no rows", qo::ScoreTable(0, 3), 1.5f, {}, {}, {0, 1, 2}},
        {"no columns", qo::ScoreTable(2, 0), 1.5f, {}, {0, 1}, {}},
        // Two values for one input: too close, the column is dropped.
        {"close rivals in a column", table({{3.0f, 0}, {2.5f, 0}}), 1.5f, {}, {0, 1}, {0, 1}},
        {"clear winner in a column", table({{3.0f, 0}, {1.9f, 0}}), 1.5f, {{0, 0}}, {1}, {1}},
        {"close rivals in a row", table({{3.0f, 2.5f}}), 1.5f, {}, {0}, {0, 1}},
        // A rival counts whether its line is still open or already paired.
        {"rivals include closed lines", table({{3.0f, 2.5f}, {0, 4.0f}}), 1.5f, {{1, 1}}, {0}, {0}},
        {"diagonal", table({{2.0f, 0.5f}, {0.5f, 3.0f}}), 1.5f, {{1, 1}, {0, 0}}, {}, {}},
        // The first of equal maxima wins; its column rival is an assigned row's cell.
        {"ties", table({{1.0f, 0}, {0, 1.0f}}), 1.25f, {{0, 0}, {1, 1}}, {}, {}},
        {"NaN cells are ignored", table({{nan, 1.0f}, {nan, nan}}), 1.5f, {{0, 1}}, {1}, {0}},
        // Exactly ratio × rival is not above the best: the pair is made.
        {"margin reached exactly", table({{3.0f}, {2.0f}}), 1.5f, {{0, 0}}, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = qo::assign_by_margin(c.table, c.ratio);
        EXPECT_EQ(got.pairs, c.pairs);
        EXPECT_EQ(got.open_rows, c.open_rows);
        EXPECT_EQ(got.open_columns, c.open_columns);
    }
}

// A hyphenated word yields its normalised whole first, then its parts without stop words:
// "net-of-the-fees" gives "net-of-the-fee", "net" and "fee". Repeats are kept, and a word without
// a hyphen appears once.
TEST(ContentWords, NormalisesSplitsAndSkips) {
    struct Case {
        Words in, out;
    };
    const Case cases[] = {
        {{"the", "value", "set", "of", "data"}, {}},
        {{"present-value"}, {"present-value", "present"}},
        {{"net-of-the-fees"}, {"net-of-the-fee", "net", "fee"}},
        {{"rates", "rates"}, {"rate", "rate"}},
        {{"duration"}, {"duration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.empty() ? "" : c.in[0]);
        EXPECT_EQ(qo::content_words(c.in), c.out);
    }
    // The comparison is case-sensitive, so "Value" stays while "value" goes. Short words such as
    // "x" are kept too.
    EXPECT_EQ(qo::skip_stop_words(Words{"Value", "value", "x", "series"}), (Words{"Value", "x"}));
}

TEST(RelationWords, SplitAndUnmatched) {
    qo::WordSet set;
    qo::add_split_words(set, "force_of_interest", '_');
    // Unlike content_words, this split keeps stop words, so "of" is in the set.
    EXPECT_EQ(set, (qo::WordSet{"force", "of", "interest"}));
    qo::WordSet trailing;
    qo::add_split_words(trailing, "rates_", '_');
    // The text after a trailing separator counts as a part, so the empty string becomes a member.
    EXPECT_EQ(trailing, (qo::WordSet{"rate", ""}));
    qo::WordSet plain;
    qo::add_split_words(plain, "speeds", '-');
    EXPECT_EQ(plain, (qo::WordSet{"speed"}));

    qo::WordSet a = {"how", "fast", "train"};
    // The word "how" is left out even when there is nothing to match against.
    auto all = qo::unmatched_words(a, {});
    // Sorting makes the check independent of the order in which the words are returned.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Words{"fast", "train"}));
    EXPECT_TRUE(qo::unmatched_words(a, {"fast", "train", "how"}).empty());
    EXPECT_EQ(qo::unmatched_words(a, {"fast"}), (Words{"train"}));
}

} // namespace
