/*
 * Tests, mostly through tables of inputs and expected results, how a question's text is cut into
 * tokens, how words and number lists in it read, and how a documented question becomes a template
 * that later questions are matched against. Results are flattened into short strings by shape,
 * slots_of, values_of and list_text, so that one string comparison covers a whole structure. In
 * the matching tests a question goes through tokenize_question and trim_question before it reaches
 * match_form, and templates come from build_form_templates with one package that is read on first
 * use and shared. Templates are built first, then confirmed or refuted by their documented checks,
 * and only then matched. A failed EXPECT lets a table go on to its next row, while a failed ASSERT
 * leaves the function it stands in.
 */
#include "ask/asking.hpp"
#include "ask/values.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qo::Token;
using qo::TokenKind;

// "W:x S:= N:-5": kind letter and raw text of each token.
std::string shape(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        // The letter is picked by the enumerator's numeric value, so this string must list the
        // letters in the order of TokenKind: word, number, list, symbol. Reordering the
        // enumerators would mislabel tokens in every expected shape, and a fifth kind would pick
        // the string's terminating null character.
        out += "WNLS"[static_cast<int>(t.kind)];
        out += ':';
        // Uses raw rather than text because text is lower-cased: "[A]" has to show as L:[A], not
        // as L:[a]. Raw is not the untouched input either, since folded characters and rewritten
        // tuples show here, as in "( 1 ,2 )" giving (1, 2).
        out += t.raw;
    }
    return out;
}

// A question and the string shape() must give for its tokens, shared by the two table tests on
// tokens. Both are null-terminated literals, so a row cannot carry an embedded null character.
struct TokenCase {
    const char* text;
    const char* shape;
};

// Fixes where one token ends and the next begins. A sign joins the number only when nothing before
// it could be a left operand: "x=-5" gives the number -5, while "3-2" and "x-1" keep the minus as
// a symbol. A bracket becomes one list token only when it closes and its content fits; otherwise
// the bracket is a symbol and the content is cut as ordinary text, so "(1, 2" gives five pieces
// less one: the bracket, 1, the comma and 2.
TEST(Tokenize, Shapes) {
    // An exponent counts only if it is complete and no letter follows it: "1.5e-3" is one number,
    // "2e" splits into 2 and the word e, and "1e5kg" falls back to 1 and the word e5kg. A closing
    // dot stays outside, so "5." is 5 and a dot, and a second point starts a new number, so
    // "1.2.3" is 1.2 and .3. Commas outside a list do not group at this stage: "1,000" is 1, a
    // comma and 000.
    const TokenCase cases[] = {
        {"", ""},
        {" \t\n ", ""},
        {"x=-5", "W:x S:= N:-5"},
        {"3-2", "N:3 S:- N:2"},
        {"a+5", "W:a S:+ N:5"},
        {"x=+.5", "W:x S:= N:+.5"},
        {"(1, 2, 3)", "L:(1, 2, 3)"},
        {"( 1 ,2 )", "L:(1, 2)"},
        {"(1e5, -2)", "L:(1e5, -2)"},
        {"(5)", "S:( N:5 S:)"},
        {"(a, b)", "S:( W:a S:, W:b S:)"},
        {"(1, 2", "S:( N:1 S:, N:2"},
        {"(1,)", "S:( N:1 S:, S:)"},
        // Numbers with text glued to one: a list of the question, which its reader leaves unread
        // with a note, rather than numbers another list may take.
        {"(1, 2e)", "L:(1, 2e)"},
        {"((1, 2)", "S:( L:(1, 2)"},
        {"(", "S:("},
        {"[1, [2, 3]] and", "L:[1, [2, 3]] W:and"},
        {"[1, 2", "S:[ N:1 S:, N:2"},
        {"[A]", "L:[A]"},
        {"1.5e-3", "N:1.5e-3"},
        {"5.", "N:5 S:."},
        {"2e", "N:2 W:e"},
        {"1e5kg", "N:1 W:e5kg"},
        {"1e+5 m", "N:1e+5 W:m"},
        {"1.2.3", "N:1.2 N:.3"},
        {"1,000", "N:1 S:, N:000"},
        {"well-known don't x_1 m\u00b2", "W:well-known W:don't W:x_1 W:m\u00b2"},
        {"x-1", "W:x S:- N:1"},
        {"a--b", "W:a S:- S:- W:b"},
        {"5kg", "N:5 W:kg"},
        {"_x", "W:_x"},
        {"\u00b2", "S:\u00b2"},
        // Typographic characters fold to ASCII; the other dashes and quotes stay.
        {"\u2264 3", "S:< S:= N:3"},
        {"x \u2265 3", "W:x S:> S:= N:3"},
        {"5 \u00d7 3 \u00b7 2 \u22c5 1", "N:5 S:* N:3 S:* N:2 S:* N:1"},
        {"a\u2014b \u22125", "W:a-b N:-5"},
        // A dash before a digit is no minus sign of the grammar: it stays, so its number is not
        // read with a sign its writer may not mean.
        {"x = \u20141000, 10\u201320", "W:x S:= S:\u2014 N:1000 S:, N:10 S:\u2013 N:20"},
        {"a\u2013.5", "W:a S:\u2013 N:.5"},
        // A no-break space between digits groups them in a list, where a plain space parts them.
        {"[1\u00a0000] 5\u00a0kg", "L:[1\u00a0000] N:5 W:kg"},
        // A number grouped in threes in brackets is no pair.
        {"(1,000)", "S:( N:1 S:, N:000 S:)"},
        {"(1,000, 2)", "L:(1000, 2)"},
        // The full-width and small hyphen-minus are minus signs as well.
        {"x = \uff0d5, y = \ufe635", "W:x S:= N:-5 S:, W:y S:= N:-5"},
        {"don\u2019t \u201cx\u201d", "W:don't S:\" W:x S:\""},
        {"a\u2010b \u201ex", "W:a S:\u2010 W:b S:\u201e W:x"},
        // Invalid UTF-8 reads as replacement characters, one per maximal invalid sequence.
        {"a\xff"
         "b",
         "W:a S:\ufffd W:b"},
        {"\xe2\x82"
         "c \xc0\x80",
         "S:\ufffd W:c S:\ufffd S:\ufffd"},
        {"\xed\xa0\x80", "S:\ufffd S:\ufffd S:\ufffd"},
    };
    for (const auto& c : cases) {
        // Adds the row's question to each failure message inside this iteration. Without it a
        // failure would show only two shapes and not which row they came from.
        SCOPED_TRACE(c.text);
        // shape returns a std::string, so the literal is compared by its characters. Two const
        // char pointers would be compared by address.
        EXPECT_EQ(shape(qo::tokenize_question(c.text)), c.shape);
    }
}

// Covers the token fields that a shape leaves out: the lower-cased text beside the raw text, the
// numeric value, and the white space in front of a token.
TEST(Tokenize, TextValueAndSpacing) {
    auto t = qo::tokenize_question("x=-5");
    // The size is asserted before indexing, because reading past the end of the vector would be
    // undefined behaviour rather than a failed test.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].value, -5.0);
    // The first token counts as spaced although no character stands before it, so the start of the
    // question acts like white space. The -5 is not spaced, because it follows the equals sign
    // directly.
    EXPECT_TRUE(t[0].spaced);
    EXPECT_FALSE(t[2].spaced);
    // A token that is no number carries NaN. NaN compares unequal even to itself, so EXPECT_EQ
    // could never pass here and isnan is needed.
    EXPECT_TRUE(std::isnan(t[0].value));

    t = qo::tokenize_question("1E5 (1E5, 2)");
    ASSERT_EQ(t.size(), 2u);
    // Lower-casing reaches the exponent letter too, so text and raw differ even for a number,
    // while the value is the same 100000 for either spelling.
    EXPECT_EQ(t[0].text, "1e5");
    EXPECT_EQ(t[0].raw, "1E5");
    EXPECT_EQ(t[0].value, 100000.0);
    // A tuple keeps its pieces as written: not lower-cased, and no number value.
    EXPECT_EQ(t[1].text, "(1E5, 2)");
    EXPECT_TRUE(std::isnan(t[1].value));

    t = qo::tokenize_question("5\u00a0kg 5kg");
    ASSERT_EQ(t.size(), 4u);
    // The tokens are 5, kg, 5, kg. The no-break space sets the flag on the first kg as a plain
    // space would, and the second kg is glued to its number.
    EXPECT_TRUE(t[1].spaced);
    EXPECT_FALSE(t[3].spaced);

    // Each token keeps the white space written before it, so a number's marks can be read again:
    // the tokens' spaces and raw texts joined give the folded question.
    t = qo::tokenize_question(" 1\u2009000\t 2 (1, 2)[3]x");
    // Six tokens: 1, 000, 2, the tuple, the list and x. A thin space outside brackets does not
    // join the digits while cutting, so 1 and 000 stay apart, and the space kept on the second
    // token is what lets a later reader see that they were grouped.
    ASSERT_EQ(t.size(), 6u);
    // One entry for each token, in order. The tab and the space before 2 are kept together as one
    // string, and the list and x have an empty one because they touch what stands before them.
    const std::vector<std::string> spaces = {" ", "\u2009", "\t ", " ", "", ""};
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k].space, spaces[k]) << k;
    // Works only because no character is lost between tokens: each space goes in front of its raw
    // text, which here gives back the question character for character. White space dropped or
    // merged while cutting would break this.
    EXPECT_EQ(qo::QuestionText(t).text, " 1\u2009000\t 2 (1, 2)[3]x");

    // Lower case is the full Unicode mapping of the whole token (final sigma, dotted capital I).
    t = qo::tokenize_question("\u03a3\u0391\u03a3 \u0130 [AB]");
    ASSERT_EQ(t.size(), 3u);
    // The last sigma of a word has its own lower-case form, so the result ends in U+03C2 while the
    // first letter becomes U+03C3. Mapping letter by letter without looking at the neighbours
    // would give the same sigma twice.
    EXPECT_EQ(t[0].text, "\u03c3\u03b1\u03c2");
    // One capital letter becomes two code points, i and a combining dot above. Text can therefore
    // be longer than raw, and offsets into one do not carry over to the other.
    EXPECT_EQ(t[1].text, "i\u0307");
    EXPECT_EQ(t[2].text, "[ab]");
    EXPECT_EQ(t[2].raw, "[AB]");

    t = qo::tokenize_question("1e999");
    ASSERT_EQ(t.size(), 1u);
    // A number too large for a double is still one number token, with an infinite value. Refusing
    // it is left to later steps: token_lists_agree and match_form turn down 1e999 in tests further
    // on.
    EXPECT_TRUE(std::isinf(t[0].value));
}

// A tuple's pieces are entries of a list as the grammar of a number reads them: one whose digits
// a thin space or (where the tuple separates its pieces with ", ") a comma groups is written
// plainly; a plain space separates entries, so it groups none. Pieces that are numbers with marks
// around them, or whose commas do not read, leave the tuple as written, for the reader of the
// question's lists to read ("(5%, 2)") or to leave unread with its note ("(1,5, 2)"): none of its
// numbers is a number of its own. A number token's value is the grammar's reading of its text.
TEST(Tokenize, TuplesAndNumbersReadByTheGrammar) {
    // One piece that does not read keeps the whole tuple as it was written: "(1,000, 2,000)"
    // becomes (1000, 2000), but "(1,000, 2,5)" keeps even the comma of 1,000, because 2,5 is no
    // number with grouped digits. Pieces without groups keep their spelling, so +1 and .5 are not
    // turned into 1 and 0.5.
    const TokenCase cases[] = {
        {"(1,000, 2,000)", "L:(1000, 2000)"},
        {"(12,345, 6,789, 1)", "L:(12345, 6789, 1)"},
        {"(1\u2009000, 2)", "L:(1000, 2)"},
        {"(1_000, 2)", "L:(1000, 2)"},
        {"(1,000,2)", "L:(1000, 2)"},
        {"(+1, .5)", "L:(+1, .5)"},
        {"(1 000, 2)", "L:(1000, 2)"},
        {"(1 2, 3)", "L:(1 2, 3)"},
        {"(1,5, 2)", "L:(1,5, 2)"},
        {"(1,000, 2,5)", "L:(1,000, 2,5)"},
        // One number whose comma reads as a decimal comma beside a space that groups, likewise.
        {"(2 500,75)", "L:(2 500,75)"},
        {"(1,05)", "L:(1,05)"},
        {"(5%, 2)", "L:(5%, 2)"},
        {"(-$500, 1000)", "L:(-$500, 1000)"},
        {"(1,000,500, 2)", "L:(1000500, 2)"},
        {"(0,5, 1,5)", "L:(0,5, 1,5)"},
        // A remark in parentheses is none: words stand where a number would start.
        {"(see 1, 2)", "S:( W:see N:1 S:, N:2 S:)"},
        {"(t = 10, 5)", "S:( W:t S:= N:10 S:, N:5 S:)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shape(qo::tokenize_question(c.text)), c.shape);
    }
    // Only the first token is compared. "5." is cut into 5 and a dot, so its value comes from the
    // 5 alone, and "000", the tail of a number such as 1,000, reads as 0 by itself.
    const std::pair<const char*, double> values[] = {{"+.5", 0.5}, {"5.", 5.0}, {"1e-3", 0.001}, {"000", 0.0}};
    for (const auto& [text, value] : values) {
        SCOPED_TRACE(text);
        const auto t = qo::tokenize_question(text);
        // Guards the access to the first element, since a text that gave no token would leave the
        // vector empty.
        ASSERT_FALSE(t.empty());
        // Exact equality is meant: 1e-3 must give the same double as the literal 0.001, so a value
        // built up with rounding errors would fail here.
        EXPECT_EQ(t[0].value, value);
    }
    // A percent after a number token is its hundredths as the grammar reads them, within the range
    // whatever the range of the number itself (python3: float(Fraction('1e309') / 100) is 1e+307).
    EXPECT_EQ(qo::percent_value(qo::tokenize_question("1.1")[0]), 0.011);
    // 1e309 lies above the largest double, about 1.8e308, so the token's own value is infinite and
    // dividing it by 100 would stay infinite. The finite 1e307 can only come from the number's
    // text, not from its value field.
    EXPECT_EQ(qo::percent_value(qo::tokenize_question("1e309")[0]), 1e307);
}

// Two caps meet here, 2000 characters of text and 400 tokens. Each input is built so that the cap
// it tests is the one reached first.
TEST(Tokenize, Limits) {
    // Only the first 2000 characters are read (characters, not bytes).
    auto t = qo::tokenize_question(std::string(1999, 'x') + "yz");
    ASSERT_EQ(t.size(), 1u);
    // The 1999 letters and the y make exactly 2000 characters, so the z is the first one dropped.
    // The cut may fall inside a word, and what remains is an ordinary token.
    EXPECT_EQ(t[0].raw, std::string(1999, 'x') + "y");
    std::string accents;
    // The accented letter takes two bytes in UTF-8, so these 2000 characters fill 4000 bytes. A
    // limit counted in bytes would keep only half of them.
    for (int k = 0; k < 2000; ++k) accents += "\u00e9";
    t = qo::tokenize_question(accents + "z");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].raw, accents);

    std::string words;
    // 401 words of two characters each make 802 characters, well under the text limit, so only the
    // cap on tokens can shorten the result.
    for (int k = 0; k < 401; ++k) words += "a ";
    EXPECT_EQ(qo::tokenize_question(words).size(), 400u);

    // A bracket that never closes falls back to a symbol however long the text.
    EXPECT_EQ(qo::tokenize_question(std::string(2000, '[')).size(), 400u);
    // One bracket, 1998 spaces and the closing bracket make exactly 2000 characters, so the
    // closing bracket is the last character still read. The list must then be found whole, with
    // its inner white space kept in the raw text.
    std::string open = "[" + std::string(1998, ' ') + "]";
    EXPECT_EQ(shape(qo::tokenize_question(open)), "L:" + open);
}

// The plural rule goes by ending and length. "flies" has five letters and turns ies into y, while
// "ties" and "pies" have four and lose only the s. "gas" is too short to change, and endings such
// as those of "class", "status" and "basis" stay. The accented row has four characters but five
// bytes and behaves like "ties", so length is counted in characters.
TEST(NormalizeWord, Cases) {
    // The micro sign U+00B5 and the Greek letter U+03BC look alike and must both give "mu", and a
    // capital letter gives the same name as its small form would, as with "delta". The plural rule
    // is mechanical, so "series" becomes "sery": the result need not be a dictionary word.
    const std::pair<const char*, const char*> cases[] = {
        {"times", "times"},
        {"\u03c3", "sigma"},
        {"\u00b5", "mu"},
        {"\u03bc", "mu"},
        {"\u0394", "delta"},
        {"\u03c0", "pi"},
        {"ties", "tie"},
        {"flies", "fly"},
        {"gas", "gas"},
        {"ies", "ies"},
        {"status", "status"},
        {"class", "class"},
        {"bonus", "bonus"},
        {"basis", "basis"},
        {"rates", "rate"},
        {"pies", "pie"},
        {"series", "sery"},
        {"probabilities", "probability"},
        {"\u00e9ies", "\u00e9ie"},
        {"", ""},
        {"kg", "kg"},
    };
    for (const auto& [word, normal] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(qo::normalize_word(word), normal);
    }
}

TEST(QuestionWords, Cases) {
    using W = std::vector<std::string>;
    // A hyphenated word yields itself first and then its parts. The whole is kept as it stands
    // while the parts go through the plural and stop-word rules: "Rates-of-change" gives
    // rates-of-change, rate and change, with "of" dropped. "the-of" survives whole although both
    // its parts are dropped. Apostrophes vanish before the lookup, so "x's" becomes xs, and a
    // straight or a curly one in "What's" gives the same result. Numbers give no word.
    const std::pair<const char*, W> cases[] = {
        {"interest-rate", {"interest-rate", "interest", "rate"}},
        {"The rates", {"rate"}},
        {"Non-negative rates", {"non-negative", "non", "negative", "rate"}},
        {"What's the value?", {}},
        {"What\u2019s up", {}},
        {"the-of", {"the-of"}},
        {"Rates-of-change 5 kg", {"rates-of-change", "rate", "change", "kg"}},
        {"x's", {"xs"}},
    };
    for (const auto& [text, words] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::question_words(text), words);
    }
}

TEST(TrimQuestion, Cases) {
    // start and end are token indices of a half-open range: start is the first token kept and end
    // is one past the last.
    struct Case {
        const char* text;
        std::size_t start, end;
    };
    // "Please compute the present value?" has six tokens; the three lead words and the question
    // mark go, leaving 3 to 5. Skipping stops at the first token that is no lead word, so the
    // comma in "Please, what is the rate" holds the start at 1. The last token is not skipped as a
    // lead word, which leaves "please" as 0 to 1, yet closing marks are still taken off, so "what
    // is." ends as the empty range 2 to 2.
    const Case cases[] = {
        {"", 0, 0},
        {"Please compute the present value?", 3, 5},
        {"please", 0, 1},
        {"what is.", 2, 2},
        {"Please, what is the rate", 1, 6},
        {"can you tell me the rate", 5, 6},
        {"the the", 1, 2},
        {"What is it?!", 2, 3},
        {"PLEASE find x", 2, 3},
        {"rate ...", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto tokens = qo::tokenize_question(c.text);
        EXPECT_EQ(qo::trim_question(tokens), std::make_pair(c.start, c.end));
    }
}

// Pins the length of the list and its agreement with the lookup. The lookup is case-sensitive, so
// "The" is not found although stop words are dropped from questions in any case: the word must be
// lower-cased before it is looked up.
TEST(StopWords, ListAndLookup) {
    EXPECT_EQ(qo::StopWords.size(), 110u);
    // Asks the lookup for each listed word, so an entry that the lookup cannot find fails here and
    // is named in the message.
    for (auto w : qo::StopWords) EXPECT_TRUE(qo::is_stop_word(w)) << w;
    EXPECT_FALSE(qo::is_stop_word("The"));
    EXPECT_FALSE(qo::is_stop_word("rate"));
    EXPECT_FALSE(qo::is_stop_word(""));
}

TEST(IsSymbolLike, Cases) {
    // Case decides most rows. A capital after the first letter makes a symbol, as in EPV, VarN and
    // the accented aÉb, while a capital only at the start, as in Rate, does not. Very short
    // lower-case names such as t and mu count, longer ones such as lam and theta do not, and the
    // letter i is an exception to the rule for single letters. Numbers and marks are refused.
    const std::pair<const char*, bool> cases[] = {
        {"P", true},        {"t", true},     {"mu", true},   {"EPV", true},    {"VarN", true},    {"x\u00b2", true},
        {"a\u00c9b", true}, {"elr", false},  {"lam", false}, {"theta", false}, {"n_full", false}, {"i", false},
        {"value", false},   {"Rate", false}, {"12", false},  {"=", false},
    };
    for (const auto& [text, like] : cases) {
        SCOPED_TRACE(text);
        auto t = qo::tokenize_question(text);
        // Each row must be a single token, since only the first one is classified. A name such as
        // n_full would otherwise be judged by a fragment.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(qo::is_symbol_like(t[0]), like);
    }
}

TEST(StripWhiteSpace, RemovesUnicodeWhiteSpace) {
    // None of these white-space characters has a digit on both sides, so they all go, including
    // the no-break space and the ideographic space U+3000.
    EXPECT_EQ(qo::strip_white_space(" [1,\t2]\u00a0\u3000x "), "[1,2]x");
}

// Between two digits white space joins digit groups of three and separates anything else: "1 2"
// is two numbers, never 12.
TEST(StripWhiteSpace, KeepsNumbersApart) {
    // White space between digits disappears only if every part after the first has exactly three
    // digits: "1 000" joins, "1 0000" does not. A run is judged as a whole, so "2 000 3" keeps
    // both of its spaces because the last part breaks it. Digits of an exponent are not grouped,
    // so "1e3 000" stays apart, and neither is a digit beside a point. Kept white space shrinks to
    // one plain space, as the row with a tab shows. Fraction digits may be grouped too: "0.123
    // 456" gives 0.123456.
    const std::pair<const char*, const char*> cases[] = {
        {"[1 000, 2]", "[1000,2]"},
        {"[12 345 678.25]", "[12345678.25]"},
        {"[0.123 456]", "[0.123456]"},
        {"[1\u00a0000]", "[1000]"},
        {"[1 2, 3]", "[1 2,3]"},
        {"[1 \t 2]", "[1 2]"},
        {"[1 0000]", "[1 0000]"},
        {"[1e3 000]", "[1e3 000]"},
        {"[1, 2 000 3]", "[1,2 000 3]"},
        {"x 1 y", "x1y"},
        {"[.5 5]", "[.5 5]"},
        {"[5 .5]", "[5 .5]"},
        {"[5. 5]", "[5. 5]"},
    };
    for (const auto& [text, stripped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::strip_white_space(text), stripped);
    }
}

// Number lists.

std::string list_text(const char* text) {
    // Turns a list that does not read into "none", so that failure and success fit in one column
    // of expected strings. Written lists begin with a bracket and cannot be mistaken for it.
    auto v = qo::parse_number_list(text);
    return v ? qo::json::write(*v) : "none";
}

// The written result also shows which way a list was read. Text that is plain JSON once its
// parentheses count as brackets keeps its whole numbers, so "(1, 2)" gives [1,2]. A list that
// needs the wider rules comes back as doubles throughout, so "[.5, +2]" gives [0.5,2.0], the 2
// included.
TEST(ParseNumberList, Cases) {
    // Nesting may go three lists deep: "[[[1]]]" reads and "[[[[1]]]]" does not, by either way of
    // reading. An empty list is valid, but an empty entry, as in "[1,]", is not, and a number that
    // overflows a double refuses the whole list. In "[[100,150], [120, 0]]" the inner list 100,150
    // stays two entries although the list beside it uses a comma and a space.
    const std::pair<const char*, const char*> cases[] = {
        {"(1, 2)", "[1,2]"},
        {"  [1,2]  ", "[1,2]"},
        {"[.5, +2]", "[0.5,2.0]"},
        {"[1e3, -.5]", "[1000.0,-0.5]"},
        {"[ 1 ,\u00a0 2 ]", "[1.0,2.0]"},
        {"[[[1]]]", "[[[1]]]"},
        {"[1, [2, [3]]]", "[1,[2,[3]]]"},
        {"[[[[1]]]]", "none"},
        {"[[[[.1]]]]", "none"},
        {"[]", "[]"},
        {"()", "[]"},
        {"(1)", "[1]"},
        {"[1, \"a\"]", "none"},
        {"[1, true]", "none"},
        {"[null]", "none"},
        {"{}", "none"},
        {"5", "none"},
        {"", "none"},
        {"[1e999]", "none"},
        {"[1,]", "none"},
        {"[1 2]", "none"},
        {"[1,2", "none"},
        {"[--1]", "none"},
        {"[1, 2] x", "none"},
        // Entries as a field reads the same text: a thin or narrow no-break space groups digits and a
        // plain space separates; a list that separates its entries with ", " and writes a comma
        // between a digit and three digits grouped them with it (JSON would read four numbers).
        {"[1\u2009000, 2\u202f000]", "[1000.0,2000.0]"},
        {"[1_000, 2]", "[1000.0,2.0]"},
        {"[1 000, 2]", "[1000.0,2.0]"},
        {"[1 000]", "[1000.0]"},
        {"[1,000, 2,000]", "[1000.0,2000.0]"},
        {"[1,100, 2,200]", "[1100.0,2200.0]"},
        {"(12,345, 6,789)", "[12345.0,6789.0]"},
        {"[1, 2,000]", "[1.0,2000.0]"},
        {"[[1,000, 2,000], [3,000, 4,000]]", "[[1000.0,2000.0],[3000.0,4000.0]]"},
        {"[[100,150], [120, 0]]", "[[100,150],[120,0]]"},
        {"[1,000,2, 3]", "none"},
        {"[1,000, 2,5]", "none"},
        {"[100,200,300]", "[100,200,300]"},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(list_text(text), std::string(result));
    }
}

// A list that does not read says why: how its commas read where they are the trouble, else what
// stands around an entry's number as the rules of one value say, else that it is no list of
// numbers. An entry with a sign, a currency or a percent reads as one value does.
TEST(ParseNumberList, ListsThatDoNotReadSayWhy) {
    // The tail shared by the notes on lists whose commas group digits. It is a std::string so that
    // the rows can join it to a literal with the plus operator.
    const std::string grouped = "it separates its entries with \", \", so a comma between digits groups them in "
                                "threes; write 1,000 or 1000";
    // "[1,000,500]" has no comma followed by a space, so nothing shows whether its commas group or
    // separate: it may be the one number 1000500 or the two entries 1000 and 500. The note spells
    // out both and picks neither. "[5, 1,000,5]" does separate with a comma and a space, so there
    // its commas must group, and 1,000,5 fails by that rule. Notes quote the entry with the
    // characters its writer used, narrow spaces included.
    const std::pair<const char*, std::string> cases[] = {
        {"[1,000,2, 3]", "the list '[1,000,2, 3]' is not read: " + grouped},
        {"[[1], [1,000, 2,5]]", "the list '[[1], [1,000, 2,5]]' is not read: " + grouped},
        {"[1,5, 2,5]", "1,5 is not read: a comma only groups digits in threes, so write a decimal with a point "
                       "(0.5, not 0,5)"},
        {"(1; 2,5)", "2,5 is not read: a comma only groups digits in threes, so write a decimal with a point "
                     "(0.5, not 0,5)"},
        {"[1,000,500]", "the list '[1,000,500]' reads two ways, as [1000500] or as [1000, 500]: write the one meant "
                        "as it is shown here"},
        {"[5, 1,000,5]", "the list '[5, 1,000,5]' is not read: " + grouped},
        {"[1 2]", "the text '2' after 1 is not read"},
        {"[1, a]", "a list that is not a list of numbers"},
        {"[1, 2,000 thousand]", "the scale 'thousand' after 2,000 is not read"},
        {"[1, 5 kg]", "the unit 'kg' after 5 is not read"},
        {"[1, 5%%]", "the text '%%' right after 5 is not read"},
        {"[1, #5]", "the sign '#' right before 5 is not read"},
        {"[1, 1000 at 5%]", "the text 'at 5%' after 1000 is not read"},
        {"[1, \u00a7]", "the sign '\u00a7' (U+00A7) in the list '[1, \u00a7]' is not read"},
        // An entry no one types, quoted as the number its writer wrote; a comma between digits where
        // the list groups digits with spaces.
        {"[1,05]", "1,05 is not read: a comma only groups digits in threes, so write a decimal with a point (0.5, "
                   "not 0,5)"},
        {"[05, 10]", "05 is not read: no number starts with 0 and another digit, as '05' does"},
        {"[1,00,000]", "1,00,000 is not read: no number starts with 0 and another digit, as '00' does; group digits "
                       "in threes with a comma or a space (1,000 or 1 000), or write them together (1000)"},
        {"[3\u00a0000, 2,5]", "2,5 is not read: a comma only groups digits in threes, so write a decimal with a "
                              "point (0.5, not 0,5)"},
        {"(2\u202f500,75)", "2\u202f500,75 is not read: a comma only groups digits in threes, so write a decimal "
                            "with a point (0.5, not 0,5)"},
        {"(2 500,75)", "2 500,75 is not read: a comma only groups digits in threes, so write a decimal with a point "
                       "(0.5, not 0,5)"},
    };
    for (const auto& [text, note] : cases) {
        SCOPED_TRACE(text);
        const auto read = qo::read_number_list(text);
        // The error exists only when the list did not read, so the test has to stop here before
        // error() is used in the next line.
        ASSERT_FALSE(read);
        // The failure is handed over together with the original text, because several notes quote
        // the whole list and not only the entry that failed.
        EXPECT_EQ(qo::number_list_note(text, read.error()), note);
    }
    // Read as one value reads them.
    const std::pair<const char*, const char*> read[] = {
        {"[-$500, 1000, 2000]", "[-500.0,1000.0,2000.0]"},
        {"[5%, 10 %, 2.5 percent]", "[0.05,0.1,0.025]"},
        {"[$1,000, $2,000]", "[1000.0,2000.0]"},
        {"[1 000 000]", "[1000000.0]"},
        {"[1,000; 2,000]", "[1000.0,2000.0]"},
        {"[1, 2 years]", "[1.0,2.0]"},
        {"(1/2, 1/4)", "[0.5,0.25]"},
    };
    // Marks around an entry are applied to it: 5% gives 0.05, 2.5 percent gives 0.025, 1/2 gives
    // 0.5, and a currency sign is passed over with the minus kept. A semicolon separates entries,
    // so 1,000 beside one is a single number. The word years may follow a number, whereas kg is
    // refused in the table above.
    for (const auto& [text, list] : read) {
        SCOPED_TRACE(text);
        const auto v = qo::read_number_list(text);
        EXPECT_EQ(v ? qo::json::write(*v) : "none", list);
    }
}

TEST(ParseNumberList, SizeAndDepthLimits) {
    // Builds a list of n ones, with the separator before each entry but the first: items(3, ", +")
    // gives "[1, +1, +1]". The plus sign is no JSON, which sends the same sizes through the other
    // way of reading.
    auto items = [](int n, const char* sep) {
        std::string s = "[";
        for (int k = 0; k < n; ++k) s += (k ? sep : "") + std::string("1");
        return s + "]";
    };
    // 2000 entries are the most that read and 2001 are refused. Both ways of reading are tested on
    // either side of the limit, so raising it in one of them alone would show up here.
    EXPECT_TRUE(qo::parse_number_list(items(2000, ",")));
    EXPECT_FALSE(qo::parse_number_list(items(2001, ",")));
    EXPECT_TRUE(qo::parse_number_list(items(2000, ", +"))); // lenient reading
    EXPECT_FALSE(qo::parse_number_list(items(2001, ", +")));
    // A hundred thousand nested brackets must be refused in the ordinary way. A reader that called
    // itself once per bracket and looked at the depth only afterwards could use up the stack and
    // end the whole test run.
    EXPECT_FALSE(qo::parse_number_list(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(NumbersClose, Cases) {
    // The parse result is dereferenced without a check, so each text in the table must be valid
    // JSON. The lambda returns a value of its own and not a reference into the parse result.
    auto v = [](const char* text) { return *qo::json::parse(text); };
    struct Case {
        const char *a, *b;
        bool close;
    };
    // The tolerance is relative and lies between two rows: a difference of 1e-10 on 1 is accepted,
    // one of 1e-8 is refused. Nothing is added for values near zero, so 0 and 1e-301 differ. Lists
    // must have the same form, entry by entry. Texts are refused even when identical, and so are
    // two infinite numbers, since only finite numbers count as close.
    const Case cases[] = {
        {"[1, 2]", "[1.0000000001, 2]", true},
        {"[1, 2]", "[1.00000001, 2]", false},
        {"[1, 2]", "[1, 2, 3]", false},
        {"[[1], 2]", "[[1.0], 2]", true},
        {"0", "0.0", true},
        {"0", "1e-301", false},
        {"1", "[1]", false},
        {"\"1\"", "\"1\"", false},
        {"1e999", "1e999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(qo::numbers_close(v(c.a), v(c.b)), c.close);
    }
}

// Comparisons of values.

TEST(JsonEqual, Cases) {
    auto v = [](const char* text) { return *qo::json::parse(text); };
    struct Case {
        const char *a, *b;
        bool equal;
    };
    // Comparison is strict about type: 5 and 5.0 are different values, also inside an object. The
    // order of an object's members does not matter, while the order of an array's elements does.
    // There is no tolerance here, unlike in values_agree.
    const Case cases[] = {
        {"5", "5", true},
        {"5", "5.0", false},
        {"\"a\"", "\"a\"", true},
        {"\"5\"", "5", false},
        {"null", "null", true},
        {"null", "false", false},
        {"true", "true", true},
        {"[1, [2]]", "[1, [2]]", true},
        {"[1, 2]", "[2, 1]", false},
        {"{\"a\": 1, \"b\": [2]}", "{\"b\": [2], \"a\": 1}", true},
        {"{\"a\": 1}", "{\"a\": 1, \"b\": 2}", false},
        {"{\"a\": 1}", "{\"a\": 1.0}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " == " + c.b);
        EXPECT_EQ(qo::json_equal(v(c.a), v(c.b)), c.equal);
    }
}

TEST(ValuesAgree, Cases) {
    auto v = [](const char* text) { return *qo::json::parse(text); };
    struct Case {
        const char *a, *b;
        // si says that both values are objects of the form {"si": number}, whose numbers are then
        // compared with the tolerance. Without it such objects are compared like any other JSON,
        // strictly, so 1 and 1.0000001 inside them disagree.
        bool si, agree;
    };
    // The tolerance is wider than that of numbers_close: 1 and 1.0000001 agree here although 1e-8
    // is already too much there. Text is read before it is compared, so "5 kg" agrees with "5.0
    // kg" and "1, 2" with "[1, 2]", and a list may agree with the text of a list. A single number
    // does not agree with its text: "10" and 10 are different. With si set, a text or an infinite
    // number inside the object is refused.
    const Case cases[] = {
        {"\"[1, 2]\"", "[1.0000001, 2]", false, true},
        {"[1.0000001, 2]", "\"[1, 2]\"", false, true},
        {"1", "1.01", false, false},
        {"1", "1.0000001", false, true},
        {"\"1, 2\"", "\"[1, 2]\"", false, true},
        {"\"10\"", "\"10.0000001\"", false, true},
        {"\"5 kg\"", "\"5.0 kg\"", false, true},
        {"\"5 kg\"", "\"5 g\"", false, false},
        {"\"interest\"", "\"interest\"", false, true},
        {"\"interest\"", "\"discount\"", false, false},
        {"\"x\"", "[1]", false, false},
        {"[1, 2]", "[1, 2, 3]", false, false},
        {"[\"a\"]", "[\"a\"]", false, true},
        {"\"10\"", "10", false, false},
        {"true", "true", false, true},
        {"{\"si\": 1}", "{\"si\": 1.0000001}", true, true},
        {"{\"si\": 1}", "{\"si\": 1.01}", true, false},
        {"{\"si\": 1}", "1", true, false},
        {"{\"si\": \"1\"}", "{\"si\": \"1\"}", true, false},
        {"{\"si\": 1e999}", "{\"si\": 1e999}", true, false},
        {"{\"si\": 1}", "{\"si\": 1.0000001}", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(qo::values_agree(v(c.a), v(c.b), c.si), c.agree);
    }
}

TEST(TokenListsAgree, Cases) {
    struct Case {
        const char *a, *b;
        bool agree;
    };
    // Number tokens are compared by value, so 5 and 5.0 agree. Other tokens are compared as
    // written: X differs from x, and "[1, 2]" from "[1,2]", because a list token keeps its inner
    // spacing. An infinite value does not even agree with itself.
    const Case cases[] = {
        {"x = 5", "x = 5.0", true}, {"x = 5", "X = 5", false},         {"x = 5", "x = 6", false},
        {"[1, 2]", "[1,2]", false}, {"x = 1e999", "x = 1e999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(qo::token_lists_agree(qo::tokenize_question(c.a), qo::tokenize_question(c.b)), c.agree);
    }
}

} // namespace

// Documented-question templates and matching.

namespace {

// A small package: four kinds, one relation and one procedure with an integer input, enough for the
// slot rules of both kinds of capability.
const char* const fixture_package = R"({
  "kinds": {
    "mass": {"dim": ["1"], "unit": "kg"},
    "length": {"dim": ["0", "1"], "unit": "m"},
    "temperature": {"dim": ["0", "0", "0", "0", "1"], "unit": "K"},
    "temperature_difference": {"dim": ["0", "0", "0", "0", "1"], "unit": "K", "difference": true},
    "ratio": {"dim": [], "unit": ""}
  },
  "relations": [{
    "key": "phys_heat", "name": "Heat", "equation": "Q = m c dT", "lhs": "Q",
    "symbols": {
      "m": {"kind": "mass"}, "dT": {"kind": "temperature_difference"},
      "T": {"kind": "temperature"}, "k": {"kind": "ratio"}, "L": {"kind": "length"}
    },
    "order": ["m", "dT", "T", "k", "L"],
    "residual_terms": [], "residual_bounded": [], "forms": {}
  }],
  "procedures": [{
    "key": "fx_payments", "name": "Payments", "primary": "N", "native": true,
    "inputs": [{"symbol": "n", "kind": "ratio", "type": "integer", "meaning": "number of payments"},
               {"symbol": "m", "kind": "ratio", "meaning": "payments a year"}],
    "outputs": [{"symbol": "N", "meaning": "count of payments"}]
  }]
})";

// Gives all tests the same read-only model. It is built at the first call and lives until the
// program ends, so references to it stay valid in templates and tests alike.
const qo::Model& fixture_model() {
    static const qo::Model model = [] {
        auto m = qo::read_package(fixture_package);
        // Throwing out of the initializer leaves the static unset, so the next caller tries again,
        // and the test that asked fails with the reader's own message instead of using a model
        // that was never built.
        if (!m) throw std::runtime_error(m.error());
        // The explicit move is needed because the dereferenced result is not a local variable, so
        // a plain return would copy the model instead of moving it.
        return std::move(*m);
    }();
    return model;
}

// Keeps two failures apart: a form text that is not valid JSON is a mistake in the test and
// throws, while an empty optional is the builder's own answer that the form yields no template.
std::optional<qo::FormTemplate> build(const char* form_json) {
    auto form = qo::json::parse(form_json);
    if (!form) throw std::runtime_error(form.error().to_string());
    return qo::build_form_templates(fixture_model(), *form);
}

// "P=Plain@5 n=\"10\"": each slot's read and position, or its fixed value.
std::string slots_of(const qo::FormTemplate& t) {
    std::string out;
    for (const auto& slot : t.slots) {
        if (!out.empty()) out += ' ';
        out += slot.name + "=";
        // A slot's source holds either a binding, which says how to read a token, or a fixed JSON
        // value. The pointer is null in the second case, and only then may the value be taken out
        // with std::get, which throws for the other alternative.
        const qo::SlotBinding* b = slot.binding();
        if (!b) {
            out += qo::json::write(std::get<qo::json::Value>(slot.source));
            continue;
        }
        namespace r = qo::slot_read;
        // One branch for each kind of read. The final else stands for the list text, the only kind
        // left, and uses its bracketed member, so a new kind of read without such a member fails
        // to compile here instead of printing under a wrong name.
        std::visit(
            [&](const auto& read) {
                using R = std::decay_t<decltype(read)>;
                // The branches must be chosen at compile time, because each uses members that the
                // other kinds do not have. With an ordinary if, the lambda would not compile for
                // any of them.
                if constexpr (std::is_same_v<R, r::Plain>)
                    out += std::string(read.integer ? "PlainInt" : "Plain") + (read.text ? "Text" : "");
                else if constexpr (std::is_same_v<R, r::Percent>)
                    out += "Percent";
                else if constexpr (std::is_same_v<R, r::WithUnit>)
                    out += std::string(read.negate ? "-" : "") + "WithUnit(" + read.unit + ")";
                else if constexpr (std::is_same_v<R, r::ToSi>)
                    out += "ToSi(" + read.unit + ")";
                else if constexpr (std::is_same_v<R, r::Element>)
                    out += "Element" + std::to_string(read.index) + (read.integer ? "Int" : "");
                else if constexpr (std::is_same_v<R, r::WholeList>)
                    out += "WholeList";
                else
                    out += read.bracketed ? "ListText[]" : "ListText";
            },
            b->read);
        // The position is an index into the template's trimmed tokens. In "Accumulated value: P =
        // 1000" the colon, P and the equals sign are tokens 2, 3 and 4, which puts the number at
        // 5.
        out += "@" + std::to_string(b->position);
    }
    return out;
}

std::vector<Token> trimmed(const std::string& q) {
    // Copies out the kept tokens, so that index 0 is the first one after the lead words. Templates
    // are trimmed in the same way, which is why positions in the two can be compared.
    auto all = qo::tokenize_question(q);
    auto [s, e] = qo::trim_question(all);
    // The indices are unsigned while iterator arithmetic is signed, hence the casts. The two ends
    // may be equal, and the result is then an empty list of tokens.
    return std::vector<Token>(all.begin() + static_cast<long>(s), all.begin() + static_cast<long>(e));
}

// "P=2000.0 i=0.06 n=\"10\"": the values a match read, as JSON.
std::string values_of(const std::optional<qo::FormMatch>& m) {
    // "none" means that the question did not match. A match that reads no input gives the empty
    // string instead, which is what a template with the outcome NEEDS_INPUT is expected to return.
    if (!m) return "none";
    std::string out;
    // Values come in the order of the template's slots, which follows the inputs of the form and
    // not the question: the annuity question states n before i, yet its result begins with i.
    for (const auto& [name, value] : *m) {
        if (!out.empty()) out += ' ';
        out += name + "=" + qo::json::write(qo::form_value_json(value));
    }
    return out;
}

std::string ask(const qo::FormTemplate& t, const std::string& q) { return values_of(qo::match_form(t, trimmed(q))); }

// The template matches its question, reading exactly the inputs it states, and so each check
// that changes an input read from a slot; a check that changes a fixed input does not match.
void expect_reads_own_questions(const qo::FormTemplate& t, const qo::json::Value& form) {
    // The assertions inside this lambda leave only the lambda. After one question fails, the loop
    // over the checks below still goes on to the next.
    auto reads_as = [&](const std::string& q, const qo::json::Value& inputs) {
        SCOPED_TRACE(q);
        auto m = qo::match_form(t, trimmed(q));
        ASSERT_TRUE(m);
        ASSERT_EQ(m->size(), inputs.as_object().size());
        // Values are compared with the documented inputs by index, so a match must keep the form's
        // order as well as its names. The sizes were asserted equal above, which keeps both
        // accesses in range.
        for (std::size_t k = 0; k < m->size(); ++k) {
            const auto& [name, documented] = inputs.as_object()[k];
            EXPECT_EQ((*m)[k].first, name);
            // The documented value may differ in the last digits, so it is compared with the
            // tolerance. The last argument is false because these inputs are plain values, not
            // objects with an si member.
            EXPECT_TRUE(qo::values_agree(qo::form_value_json((*m)[k].second), documented, false))
                << name << ": " << qo::json::write(qo::form_value_json((*m)[k].second)) << " vs "
                << qo::json::write(documented);
        }
    };
    // The members q, inputs and checks are dereferenced without a test, so this helper is only for
    // forms that have all three.
    const auto& inputs = *form.find("inputs");
    reads_as(form.find("q")->as_string(), inputs);
    for (const auto& check : form.find("checks")->as_array()) {
        const auto& q = check.find("q")->as_string();
        const auto& changed = *check.find("inputs");
        // A slot with a fixed value belongs to a number that the template demands literally. With
        // n fixed as "10", a check that asks for n = 11 must fail to match, for otherwise the
        // template would answer with the old value 10.
        bool fixed_changed = false;
        // Looks for a fixed slot whose documented value the check changed. The comparison is the
        // strict one, so a fixed value written with another type counts as changed, and each
        // slot's name must appear in the inputs of the check too.
        for (const auto& slot : t.slots)
            if (!slot.binding() && !qo::json_equal(*inputs.find(slot.name), *changed.find(slot.name)))
                fixed_changed = true;
        if (fixed_changed)
            EXPECT_FALSE(qo::match_form(t, trimmed(q))) << q;
        else
            reads_as(q, changed);
    }
}

} // namespace

// Every answered documented question of the interest-theory capabilities, with checks that change
// one stated number (or list element) each.
TEST(FormTemplates, InterestTheoryQuestions) {
    // A documented form as JSON and the slots it must yield, in the notation of slots_of.
    struct Case {
        const char* form;
        const char* slots;
    };
    // None of these keys is in the fixture package, so a whole number documented as text, such as
    // "10" for n, has no integer input to be read for and stays fixed. Its checks change it, and
    // they must then fail to match. Each other input has a check that changes it alone, which
    // confirms its slot. Positions follow the tokens: "Annuity-certain" is one word and puts i at
    // 8, while "Annuity certain" is two and puts it at 9.
    const Case cases[] = {
        {R"({"checks": [{"inputs": {"P": 1100.0, "i": 0.05, "t": 10.0}, "q": "Accumulated value: P = 1100, i = 0.05, t = 10"},
                        {"inputs": {"P": 1000.0, "i": 0.06, "t": 10.0}, "q": "Accumulated value: P = 1000, i = 0.06, t = 10"},
                        {"inputs": {"P": 1000.0, "i": 0.05, "t": 11.0}, "q": "Accumulated value: P = 1000, i = 0.05, t = 11"}],
             "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}, "key": "act_accumulated_value", "outcome": "SOLVED",
             "q": "Accumulated value: P = 1000, i = 0.05, t = 10"})",
         "P=Plain@5 i=Plain@9 t=Plain@13"},
        {R"({"checks": [{"inputs": {"P": 2600.0, "i": 0.07, "t": 3.5}, "q": "Accumulated value: P = 2600, i = 0.07, t = 3.5"},
                        {"inputs": {"P": 2500.0, "i": 0.08, "t": 3.5}, "q": "Accumulated value: P = 2500, i = 0.08, t = 3.5"},
                        {"inputs": {"P": 2500.0, "i": 0.07, "t": 4.5}, "q": "Accumulated value: P = 2500, i = 0.07, t = 4.5"}],
             "inputs": {"P": 2500.0, "i": 0.07, "t": 3.5}, "key": "act_accumulated_value", "outcome": "SOLVED",
             "q": "Accumulated value: P = 2500, i = 0.07, t = 3.5"})",
         "P=Plain@5 i=Plain@9 t=Plain@13"},
        {R"({"checks": [{"inputs": {"delta": 0.06}, "q": "Force of interest: delta = 0.06"}],
             "inputs": {"delta": 0.05}, "key": "act_force_of_interest", "outcome": "SOLVED",
             "q": "Force of interest: delta = 0.05"})",
         "delta=Plain@6"},
        {R"({"checks": [{"inputs": {"delta": 0.11}, "q": "Force of interest: delta = 0.11"}],
             "inputs": {"delta": 0.1}, "key": "act_force_of_interest", "outcome": "SOLVED",
             "q": "Force of interest: delta = 0.1"})",
         "delta=Plain@6"},
        {R"({"checks": [{"inputs": {"i": 0.06, "m": "12"}, "q": "Interest rate conversion: i = 0.06, m = 12"},
                        {"inputs": {"i": 0.05, "m": "13"}, "q": "Interest rate conversion: i = 0.05, m = 13"}],
             "inputs": {"i": 0.05, "m": "12"}, "key": "act_interest_rate_conversion", "outcome": "SOLVED",
             "q": "Interest rate conversion: i = 0.05, m = 12"})",
         "i=Plain@6 m=\"12\""},
        {R"({"checks": [{"inputs": {"i": 0.09, "m": "4"}, "q": "Interest rate conversion: i = 0.09, m = 4"},
                        {"inputs": {"i": 0.08, "m": "5"}, "q": "Interest rate conversion: i = 0.08, m = 5"}],
             "inputs": {"i": 0.08, "m": "4"}, "key": "act_interest_rate_conversion", "outcome": "SOLVED",
             "q": "Interest rate conversion: i = 0.08, m = 4"})",
         "i=Plain@6 m=\"4\""},
        {R"({"checks": [{"inputs": {"i": 0.06, "m": "12"}, "q": "Equivalent rates: i = 6%, m = 12"},
                        {"inputs": {"i": 0.05, "m": "13"}, "q": "Equivalent rates: i = 5%, m = 13"}],
             "inputs": {"i": 0.05, "m": "12"}, "key": "act_interest_rate_conversion", "outcome": "SOLVED",
             "q": "Equivalent rates: i = 5%, m = 12"})",
         "i=Percent@5 m=\"12\""},
        {R"({"checks": [{"inputs": {"kind": "interest", "m": "12", "rate": 0.07}, "q": "Effective rate from a nominal rate: rate = 0.07, m = 12, kind = interest"},
                        {"inputs": {"kind": "interest", "m": "13", "rate": 0.06}, "q": "Effective rate from a nominal rate: rate = 0.06, m = 13, kind = interest"}],
             "inputs": {"kind": "interest", "m": "12", "rate": 0.06}, "key": "act_nominal_to_effective_rate", "outcome": "SOLVED",
             "q": "Effective rate from a nominal rate: rate = 0.06, m = 12, kind = interest"})",
         "kind=\"interest\" m=\"12\" rate=Plain@9"},
        {R"({"checks": [{"inputs": {"kind": "discount", "m": "4", "rate": 0.09}, "q": "Effective rate from a nominal rate: rate = 0.09, m = 4, kind = discount"},
                        {"inputs": {"kind": "discount", "m": "5", "rate": 0.08}, "q": "Effective rate from a nominal rate: rate = 0.08, m = 5, kind = discount"}],
             "inputs": {"kind": "discount", "m": "4", "rate": 0.08}, "key": "act_nominal_to_effective_rate", "outcome": "SOLVED",
             "q": "Effective rate from a nominal rate: rate = 0.08, m = 4, kind = discount"})",
         "kind=\"discount\" m=\"4\" rate=Plain@9"},
        {R"({"checks": [{"inputs": {"kind": "interest", "m": "12", "rate": 0.07}, "q": "Nominal to effective rate: rate = 7%, m = 12, kind = interest"},
                        {"inputs": {"kind": "interest", "m": "13", "rate": 0.06}, "q": "Nominal to effective rate: rate = 6%, m = 13, kind = interest"}],
             "inputs": {"kind": "interest", "m": "12", "rate": 0.06}, "key": "act_nominal_to_effective_rate", "outcome": "SOLVED",
             "q": "Nominal to effective rate: rate = 6%, m = 12, kind = interest"})",
         "kind=\"interest\" m=\"12\" rate=Percent@7"},
        {R"({"checks": [{"inputs": {"i": 0.05, "n": "11"}, "q": "Annuity-certain: n = 11, i = 0.05"},
                        {"inputs": {"i": 0.06, "n": "10"}, "q": "Annuity-certain: n = 10, i = 0.06"}],
             "inputs": {"i": 0.05, "n": "10"}, "key": "act_annuity_certain", "outcome": "SOLVED",
             "q": "Annuity-certain: n = 10, i = 0.05"})",
         "i=Plain@8 n=\"10\""},
        {R"({"checks": [{"inputs": {"i": 0.08, "n": "26"}, "q": "Annuity-certain: n = 26, i = 0.08"},
                        {"inputs": {"i": 0.09, "n": "25"}, "q": "Annuity-certain: n = 25, i = 0.09"}],
             "inputs": {"i": 0.08, "n": "25"}, "key": "act_annuity_certain", "outcome": "SOLVED",
             "q": "Annuity-certain: n = 25, i = 0.08"})",
         "i=Plain@8 n=\"25\""},
        {R"({"checks": [{"inputs": {"i": 0.05, "n": "11"}, "q": "Annuity certain: n = 11, i = 5%"},
                        {"inputs": {"i": 0.06, "n": "10"}, "q": "Annuity certain: n = 10, i = 6%"}],
             "inputs": {"i": 0.05, "n": "10"}, "key": "act_annuity_certain", "outcome": "SOLVED",
             "q": "Annuity certain: n = 10, i = 5%"})",
         "i=Percent@9 n=\"10\""},
        {R"({"checks": [{"inputs": {"i": 0.05, "n": "11"}, "q": "Increasing and decreasing annuity: n = 11, i = 0.05"},
                        {"inputs": {"i": 0.06, "n": "10"}, "q": "Increasing and decreasing annuity: n = 10, i = 0.06"}],
             "inputs": {"i": 0.05, "n": "10"}, "key": "act_increasing_decreasing_annuity", "outcome": "SOLVED",
             "q": "Increasing and decreasing annuity: n = 10, i = 0.05"})",
         "i=Plain@11 n=\"10\""},
        {R"({"checks": [{"inputs": {"i": 0.1, "n": "6"}, "q": "Increasing and decreasing annuity: n = 6, i = 0.1"},
                        {"inputs": {"i": 0.11, "n": "5"}, "q": "Increasing and decreasing annuity: n = 5, i = 0.11"}],
             "inputs": {"i": 0.1, "n": "5"}, "key": "act_increasing_decreasing_annuity", "outcome": "SOLVED",
             "q": "Increasing and decreasing annuity: n = 5, i = 0.1"})",
         "i=Plain@11 n=\"5\""},
        {R"({"checks": [{"inputs": {"i": 0.06}, "q": "Perpetuity: i = 0.06"}],
             "inputs": {"i": 0.05}, "key": "act_perpetuity", "outcome": "SOLVED", "q": "Perpetuity: i = 0.05"})",
         "i=Plain@4"},
        {R"({"checks": [{"inputs": {"i": 0.05}, "q": "Perpetuity: i = 0.05"}],
             "inputs": {"i": 0.04}, "key": "act_perpetuity", "outcome": "SOLVED", "q": "Perpetuity: i = 0.04"})",
         "i=Plain@4"},
        {R"({"checks": [{"inputs": {"PV": 7800.0, "R": 1000.0, "n": "10"}, "q": "Yield of an annuity: PV = 7800, R = 1000, n = 10"},
                        {"inputs": {"PV": 7721.73, "R": 1100.0, "n": "10"}, "q": "Yield of an annuity: PV = 7721.73, R = 1100, n = 10"},
                        {"inputs": {"PV": 7721.73, "R": 1000.0, "n": "11"}, "q": "Yield of an annuity: PV = 7721.73, R = 1000, n = 11"}],
             "inputs": {"PV": 7721.73, "R": 1000.0, "n": "10"}, "key": "act_annuity_yield", "outcome": "SOLVED",
             "q": "Yield of an annuity: PV = 7721.73, R = 1000, n = 10"})",
         "PV=Plain@7 R=Plain@11 n=\"10\""},
        {R"({"checks": [{"inputs": {"PV": 4100.0, "R": 1000.0, "n": "5"}, "q": "Yield of an annuity: PV = 4100, R = 1000, n = 5"},
                        {"inputs": {"PV": 4000.0, "R": 1100.0, "n": "5"}, "q": "Yield of an annuity: PV = 4000, R = 1100, n = 5"},
                        {"inputs": {"PV": 4000.0, "R": 1000.0, "n": "6"}, "q": "Yield of an annuity: PV = 4000, R = 1000, n = 6"}],
             "inputs": {"PV": 4000.0, "R": 1000.0, "n": "5"}, "key": "act_annuity_yield", "outcome": "SOLVED",
             "q": "Yield of an annuity: PV = 4000, R = 1000, n = 5"})",
         "PV=Plain@7 R=Plain@11 n=\"5\""},
        {R"({"checks": [{"inputs": {"L": 110000.0, "i": 0.06, "n": "20", "t": "5"}, "q": "Loan amortization: L = 110000, i = 0.06, n = 20, t = 5"},
                        {"inputs": {"L": 100000.0, "i": 0.07, "n": "20", "t": "5"}, "q": "Loan amortization: L = 100000, i = 0.07, n = 20, t = 5"},
                        {"inputs": {"L": 100000.0, "i": 0.06, "n": "21", "t": "5"}, "q": "Loan amortization: L = 100000, i = 0.06, n = 21, t = 5"},
                        {"inputs": {"L": 100000.0, "i": 0.06, "n": "20", "t": "6"}, "q": "Loan amortization: L = 100000, i = 0.06, n = 20, t = 6"}],
             "inputs": {"L": 100000.0, "i": 0.06, "n": "20", "t": "5"}, "key": "act_loan_amortization", "outcome": "SOLVED",
             "q": "Loan amortization: L = 100000, i = 0.06, n = 20, t = 5"})",
         "L=Plain@5 i=Plain@9 n=\"20\" t=\"5\""},
        {R"({"checks": [{"inputs": {"L": 5100.0, "i": 0.1, "n": "4", "t": "2"}, "q": "Loan amortization: L = 5100, i = 0.1, n = 4, t = 2"},
                        {"inputs": {"L": 5000.0, "i": 0.11, "n": "4", "t": "2"}, "q": "Loan amortization: L = 5000, i = 0.11, n = 4, t = 2"}],
             "inputs": {"L": 5000.0, "i": 0.1, "n": "4", "t": "2"}, "key": "act_loan_amortization", "outcome": "SOLVED",
             "q": "Loan amortization: L = 5000, i = 0.1, n = 4, t = 2"})",
         "L=Plain@5 i=Plain@9 n=\"4\" t=\"2\""},
        {R"({"checks": [{"inputs": {"amounts": "[110, 200, 300]", "i": 0.05, "times": "[1, 2, 3]"}, "q": "Present value of cash flows: amounts = [110, 200, 300], times = [1, 2, 3], i = 0.05"},
                        {"inputs": {"amounts": "[100, 200, 300]", "i": 0.05, "times": "[1, 2, 4]"}, "q": "Present value of cash flows: amounts = [100, 200, 300], times = [1, 2, 4], i = 0.05"},
                        {"inputs": {"amounts": "[100, 200, 300]", "i": 0.06, "times": "[1, 2, 3]"}, "q": "Present value of cash flows: amounts = [100, 200, 300], times = [1, 2, 3], i = 0.06"}],
             "inputs": {"amounts": "[100, 200, 300]", "i": 0.05, "times": "[1, 2, 3]"}, "key": "act_present_value_cash_flows", "outcome": "SOLVED",
             "q": "Present value of cash flows: amounts = [100, 200, 300], times = [1, 2, 3], i = 0.05"})",
         "amounts=ListText[]@8 i=Plain@16 times=ListText[]@12"},
        {R"({"checks": [{"inputs": {"amounts": "[-900, 400, 400, 400]", "i": 0.08, "times": "[0, 1, 2, 3]"}, "q": "Present value of cash flows: amounts = [-900, 400, 400, 400], times = [0, 1, 2, 3], i = 0.08"},
                        {"inputs": {"amounts": "[-1000, 400, 400, 400]", "i": 0.08, "times": "[0, 1, 2, 4]"}, "q": "Present value of cash flows: amounts = [-1000, 400, 400, 400], times = [0, 1, 2, 4], i = 0.08"},
                        {"inputs": {"amounts": "[-1000, 400, 400, 400]", "i": 0.09, "times": "[0, 1, 2, 3]"}, "q": "Present value of cash flows: amounts = [-1000, 400, 400, 400], times = [0, 1, 2, 3], i = 0.09"}],
             "inputs": {"amounts": "[-1000, 400, 400, 400]", "i": 0.08, "times": "[0, 1, 2, 3]"}, "key": "act_present_value_cash_flows", "outcome": "SOLVED",
             "q": "Present value of cash flows: amounts = [-1000, 400, 400, 400], times = [0, 1, 2, 3], i = 0.08"})",
         "amounts=ListText[]@8 i=Plain@16 times=ListText[]@12"},
        {R"({"checks": [{"inputs": {"amounts": "[6, 5, 105]", "i": 0.05, "times": "[1, 2, 3]"}, "q": "Duration and convexity: amounts = [6, 5, 105], times = [1, 2, 3], i = 0.05"},
                        {"inputs": {"amounts": "[5, 5, 105]", "i": 0.05, "times": "[1, 2, 4]"}, "q": "Duration and convexity: amounts = [5, 5, 105], times = [1, 2, 4], i = 0.05"},
                        {"inputs": {"amounts": "[5, 5, 105]", "i": 0.06, "times": "[1, 2, 3]"}, "q": "Duration and convexity: amounts = [5, 5, 105], times = [1, 2, 3], i = 0.06"}],
             "inputs": {"amounts": "[5, 5, 105]", "i": 0.05, "times": "[1, 2, 3]"}, "key": "act_duration_convexity", "outcome": "SOLVED",
             "q": "Duration and convexity: amounts = [5, 5, 105], times = [1, 2, 3], i = 0.05"})",
         "amounts=ListText[]@6 i=Plain@14 times=ListText[]@10"},
        {R"({"checks": [{"inputs": {"amounts": "[1100, 2000]", "i": 0.04, "times": "[2, 10]"}, "q": "Duration and convexity: amounts = [1100, 2000], times = [2, 10], i = 0.04"},
                        {"inputs": {"amounts": "[1000, 2000]", "i": 0.04, "times": "[2, 11]"}, "q": "Duration and convexity: amounts = [1000, 2000], times = [2, 11], i = 0.04"},
                        {"inputs": {"amounts": "[1000, 2000]", "i": 0.05, "times": "[2, 10]"}, "q": "Duration and convexity: amounts = [1000, 2000], times = [2, 10], i = 0.05"}],
             "inputs": {"amounts": "[1000, 2000]", "i": 0.04, "times": "[2, 10]"}, "key": "act_duration_convexity", "outcome": "SOLVED",
             "q": "Duration and convexity: amounts = [1000, 2000], times = [2, 10], i = 0.04"})",
         "amounts=ListText[]@6 i=Plain@14 times=ListText[]@10"},
    };
    for (const auto& c : cases) {
        auto form = *qo::json::parse(c.form);
        // Names the row by its question, since the full JSON would bury the message.
        SCOPED_TRACE(form.find("q")->as_string());
        auto t = qo::build_form_templates(fixture_model(), form);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->outcome, "SOLVED");
        EXPECT_EQ(t->key, form.find("key")->as_string());
        EXPECT_EQ(slots_of(*t), c.slots);
        // Goes beyond the description of the slots: the template must really read its own question
        // and the questions of its checks.
        expect_reads_own_questions(*t, form);
    }
}

// The documented type picks the read for the same text. For x = 40 the JSON integer 40 gives
// PlainInt, and 4e1 gives Plain because it is a floating-point value. 18446744073709551615 is the
// largest unsigned 64-bit integer and still reads as one; the next number no longer fits and reads
// as a double. For a list, a JSON array gives WholeList, a text gives ListText with or without
// brackets as documented, and a single number gives the element at its index, counted from 0.
TEST(FormTemplates, SlotRules) {
    struct Case {
        const char* form;
        const char* slots; // "none" when the form yields no template
    };
    // A value with a unit binds only if the stated number and unit give the documented value: 500
    // g is 0.5 in SI units, so m reads with g. For 25 °C the kind decides: T is a temperature and
    // matches 298.15, which is 25 + 273.15, while dT is a difference and matches 25. Where only
    // the sign differs, as with -3 K documented as 3, the read negates. A unit of another
    // dimension, or a missing one, leaves the value fixed, and a relation's input without the si
    // object yields no template.
    const Case cases[] = {
        // A value stated twice, or a number whose text recurs, binds nothing.
        {R"({"q": "Gompertz: x0 = 95, x = 95", "outcome": "SOLVED", "key": "k", "inputs": {"x0": 95, "x": 95}})",
         "x0=95 x=95"},
        {R"({"q": "Ages: x = 40, y = 40", "outcome": "SOLVED", "key": "k", "inputs": {"x": 40}})", "x=40"},
        {R"({"q": "Age: x = 40", "outcome": "SOLVED", "key": "k", "inputs": {"x": 40}})", "x=PlainInt@4"},
        {R"({"q": "Huge: x = 18446744073709551615", "outcome": "SOLVED", "key": "k", "inputs": {"x": 18446744073709551615}})",
         "x=PlainInt@4"},
        {R"({"q": "Huge: x = 18446744073709551616", "outcome": "SOLVED", "key": "k", "inputs": {"x": 18446744073709551616}})",
         "x=Plain@4"},
        {R"({"q": "Age: x = 40", "outcome": "SOLVED", "key": "k", "inputs": {"x": 4e1}})", "x=Plain@4"},
        // An exponent is never a slot.
        {R"({"q": "Scale: s = 10^3", "outcome": "SOLVED", "key": "k", "inputs": {"s": 3}})", "s=3"},
        {R"({"q": "Rate: i = 5 %", "outcome": "SOLVED", "key": "k", "inputs": {"i": 0.05}})", "i=Percent@4"},
        {R"({"q": "Mass: m = 5 kg", "outcome": "SOLVED", "key": "k", "inputs": {"m": "5 kg"}})", "m=WithUnit(kg)@4"},
        {R"({"q": "Mass: m = 5 kg", "outcome": "SOLVED", "key": "k", "inputs": {"m": "5  kg "}})", "m=WithUnit(kg)@4"},
        {R"({"q": "Mass: m = 5 kg", "outcome": "SOLVED", "key": "k", "inputs": {"m": "5 g"}})", "m=\"5 g\""},
        {R"({"q": "Mass: m = 5", "outcome": "SOLVED", "key": "k", "inputs": {"m": "5"}})", "m=\"5\""},
        // An integer input documented as the text of a whole number reads the number written there,
        // as that text; a number input documented so, or another text, stays fixed.
        {R"({"q": "Payments: n = 10, m = 12", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10", "m": "12"}})",
         "n=PlainIntText@4 m=\"12\""},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": " 10 "}})",
         "n=PlainIntText@4"},
        {R"({"q": "Payments: n = 10.0", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10.0"}})",
         "n=\"10.0\""},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "1e1"}})",
         "n=\"1e1\""},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "11"}})", "n=\"11\""},
        {R"({"q": "Payments: n = 10, x = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10"}})",
         "n=\"10\""},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "k", "inputs": {"n": "10"}})", "n=\"10\""},
        {R"({"q": "Length: L = 5 km", "outcome": "SOLVED", "key": "k", "inputs": {"L": 5000.0}})", "L=ToSi(km)@4"},
        {R"({"q": "Speed: v = 9.81 m/s^2", "outcome": "SOLVED", "key": "k", "inputs": {"v": "9.81 m/s^2"}})",
         "v=WithUnit(m/s^2)@4"},
        {R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k", "inputs": {"c": "[100, 150, 175]"}})",
         "c=ListText[]@4"},
        {R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k", "inputs": {"c": "100, 150, 175"}})",
         "c=ListText@4"},
        {R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k", "inputs": {"c": [100, 150, 175]}})",
         "c=WholeList@4"},
        {R"j({"q": "Flows: c = (100, 150)", "outcome": "SOLVED", "key": "k", "inputs": {"c": [100, 150]}})j",
         "c=WholeList@4"},
        {R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k", "inputs": {"c": 150}})",
         "c=Element1Int@4"},
        {R"({"q": "Flows: c = [100, 150, 150]", "outcome": "SOLVED", "key": "k", "inputs": {"c": 150}})", "c=150"},
        {R"({"q": "Flows: c = [100, 150], d = [150, 200]", "outcome": "SOLVED", "key": "k", "inputs": {"c": 100.0, "d": 200}})",
         "c=Element0@4 d=Element1Int@8"},
        // Unanswered forms keep their outcome and nothing else.
        {R"({"q": "Accumulated value: i = 0.05, t = 10", "outcome": "NEEDS_INPUT"})", ""},
        {R"({"q": "Accumulated value: zz = 1", "outcome": "UNRECOGNIZED_FORMAT", "key": "k", "inputs": {"zz": 1}})",
         ""},
        {R"({"q": "x = 1"})", ""},
        {R"({"q": 5, "outcome": "SOLVED"})", "none"},
        {R"({"outcome": "SOLVED"})", "none"},
        {R"([1])", "none"},
        {R"({"q": "x = 1", "outcome": "SOLVED", "inputs": {"x": 1}})", "none"},
        {R"({"q": "x = 1", "outcome": "SOLVED", "key": "", "inputs": {"x": 1}})", "none"},
        {R"({"q": "x = 1", "outcome": "SOLVED", "key": "k", "inputs": [1]})", "none"},
        {R"({"q": "x = 1", "outcome": "Solved", "key": "k", "inputs": {"x": 1}})", ""},
        // Relation capabilities read SI values, with units of the symbol's dimension.
        {R"({"q": "Heat: m = 5 kg", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": {"si": 5.0}}})",
         "m=WithUnit(kg)@4"},
        {R"({"q": "Heat: m = 500 g", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": {"si": 0.5}}})",
         "m=WithUnit(g)@4"},
        {R"({"q": "Heat: T = 25 \u00b0C", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"T": {"si": 298.15}}})",
         "T=WithUnit(\u00b0C)@4"},
        {R"({"q": "Heat: dT = 25 \u00b0C", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"dT": {"si": 25}}})",
         "dT=WithUnit(\u00b0C)@4"},
        {R"({"q": "Heat: dT = -3 K", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"dT": {"si": 3}}})",
         "dT=-WithUnit(K)@4"},
        {R"({"q": "Heat: k = 0.5", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"k": {"si": 0.5}}})",
         "k=WithUnit()@4"},
        {R"({"q": "Heat: m = 5", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": {"si": 5}}})", "m=5"},
        {R"({"q": "Heat: m = 5 m", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": {"si": 5}}})", "m=5"},
        {R"({"q": "Heat: L = [5]", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"L": {"si": 5}}})", "L=5"},
        {R"({"q": "Heat: m = 5 kg", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": 5}})", "none"},
        {R"({"q": "Heat: z = 5", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"z": {"si": 5}}})", "z=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        auto t = build(c.form);
        // An empty string stands for a template that has no slots, as for the outcomes other than
        // SOLVED, and "none" for a form that gave no template at all.
        EXPECT_EQ(t ? slots_of(*t) : "none", c.slots);
    }
}

TEST(FormTemplates, UnansweredFormsKeepOutcomeOnly) {
    // The form has a key, a target and inputs, so the empty fields checked below show that the
    // outcome decides what is kept and not what the form happens to contain.
    auto t = build(R"({"q": "Please, Accumulated value: zz = 1?", "outcome": "UNRECOGNIZED_FORMAT", "key": "k",
                       "target": "AV", "inputs": {"zz": 1}})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->outcome, "UNRECOGNIZED_FORMAT");
    EXPECT_EQ(t->key, "");
    EXPECT_FALSE(t->target);
    // Trimming also applies to a template's own question. "Please" and the question mark are gone,
    // but the comma stays as the first token, because skipping lead words stops at it.
    EXPECT_EQ(shape(t->tokens), "S:, W:Accumulated W:value S:: W:zz S:= N:1");
    // One mark for each of the seven tokens, all false, since without slots no token is the unit
    // of a number.
    EXPECT_EQ(t->unit_marks, std::vector<bool>(7, false));

    t = build(R"({"q": "x = 1", "outcome": "SOLVED", "key": "k", "inputs": {"x": 1}, "target": "AV"})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->target, "AV");
}

TEST(FormTemplates, ChecksConfirmAndRefute) {
    const char* q = "Accumulated value: P = 1000, i = 0.05, t = 10";
    // Puts the given text into the form as it stands, so a row can also pass null or a list with
    // entries that are no checks. The question and its three inputs stay the same, and only the
    // checks can change the slots.
    auto with_checks = [&](const std::string& checks) {
        std::string form = std::string(R"({"q": ")") + q +
                           R"(", "outcome": "SOLVED", "key": "k", "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0},
                               "checks": )" +
                           checks + "}";
        auto t = build(form.c_str());
        return t ? slots_of(*t) : "none";
    };
    struct Case {
        // A null pointer asks the loop below to write the list itself, for the row that needs more
        // checks than are worth spelling out.
        const char* checks;
        const char* slots;
    };
    // A check confirms a slot when it changes only the number read there and documents the new
    // value for that input alone. In the first row with a real check, P goes from 1000 to 1100 in
    // text and inputs, so P stays a slot, while i and t, which no check touches, become fixed. One
    // contradicting check outweighs an earlier confirming one. In the row with 11.000001 the
    // difference from 11 is about 9e-8 of the value, inside the tolerance.
    const Case cases[] = {
        // Without a list of checks the bindings stand; with an empty list none is confirmed.
        {"null", "P=Plain@5 i=Plain@9 t=Plain@13"},
        {"[]", "P=1000.0 i=0.05 t=10.0"},
        {R"([{"q": "Accumulated value: P = 1100, i = 0.05, t = 10", "inputs": {"P": 1100.0, "i": 0.05, "t": 10.0}}])",
         "P=Plain@5 i=0.05 t=10.0"},
        // Two numbers changed, or a changed token that no slot reads: no effect.
        {R"([{"q": "Accumulated value: P = 1100, i = 0.06, t = 10", "inputs": {"P": 1100.0, "i": 0.06, "t": 10.0}},
             {"q": "Accumulated worth: P = 1000, i = 0.05, t = 10", "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}},
             {"q": "Accumulated value: P = 1000, i = 0.05, t = 11", "inputs": {"P": 1000.0, "i": 0.05, "t": 11.0}}])",
         "P=1000.0 i=0.05 t=Plain@13"},
        // A check that reads another value than it documents refutes the slot for good.
        {R"([{"q": "Accumulated value: P = 1100, i = 0.05, t = 10", "inputs": {"P": 1100.0, "i": 0.05, "t": 10.0}},
             {"q": "Accumulated value: P = 1200, i = 0.05, t = 10", "inputs": {"P": 1300.0, "i": 0.05, "t": 10.0}}])",
         "P=1000.0 i=0.05 t=10.0"},
        // Changing another input than the one read there refutes it too.
        {R"([{"q": "Accumulated value: P = 1100, i = 0.05, t = 10", "inputs": {"P": 1000.0, "i": 0.05, "t": 11.0}}])",
         "P=1000.0 i=0.05 t=10.0"},
        {R"([{"q": "Accumulated value: P = 1100, i = 0.05, t = 10", "inputs": {"P": 1100.0, "i": 0.05}}])",
         "P=1000.0 i=0.05 t=10.0"},
        // Malformed checks are skipped; the 1e-6 tolerance of the checks applies.
        {R"([5, {"q": 1, "inputs": {}}, {"q": "Accumulated value: P = 1100", "inputs": {"P": 1100.0}},
             {"q": "Accumulated value: P = 1000, i = 0.05, t = 11", "inputs": {"P": 1000.0, "i": 0.05, "t": 11.000001}}])",
         "P=1000.0 i=0.05 t=Plain@13"},
        // A check past the 32nd is not looked at.
        {nullptr, "P=1000.0 i=0.05 t=10.0"},
    };
    for (const auto& c : cases) {
        std::string checks;
        if (c.checks) {
            checks = c.checks;
        } else {
            checks = "[";
            // Fills the first 32 places with numbers that are no checks. They are skipped but
            // still count, so the good check after them is the 33rd. Were it looked at, P would be
            // confirmed as a slot, and the row expects P fixed.
            for (int k = 0; k < 32; ++k) checks += R"(5, )";
            checks +=
                R"({"q": "Accumulated value: P = 1100, i = 0.05, t = 10", "inputs": {"P": 1100.0, "i": 0.05, "t": 10.0}}])";
        }
        SCOPED_TRACE(checks);
        EXPECT_EQ(with_checks(checks), c.slots);
    }
}

// A whole number of an integer input is a slot as any other number: its checks confirm or refute it,
// and settle it where the question writes its number twice.
TEST(FormTemplates, WholeNumbersFollowTheirChecks) {
    struct Case {
        const char* form;
        const char* slots;
    };
    // In "n = 12, m = 12" the number alone cannot say which token belongs to which input. The
    // first check changes token 4 together with n and the second changes token 8 together with m,
    // which settles both. In the last row the text says 13 but the check documents 14, so token 4
    // does not read as n, no check speaks for m, and both stay fixed.
    const Case cases[] = {
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10"},
             "checks": [{"q": "Payments: n = 11", "inputs": {"n": "11"}}]})",
         "n=PlainIntText@4"},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10"},
             "checks": [{"q": "Payments: n = 11", "inputs": {"n": "12"}}]})",
         "n=\"10\""},
        {R"({"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "10"},
             "checks": []})",
         "n=\"10\""},
        {R"({"q": "Payments: n = 12, m = 12", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "12", "m": 12.0},
             "checks": [{"q": "Payments: n = 13, m = 12", "inputs": {"n": "13", "m": 12.0}},
                        {"q": "Payments: n = 12, m = 13", "inputs": {"n": "12", "m": 13.0}}]})",
         "n=PlainIntText@4 m=Plain@8"},
        {R"({"q": "Payments: n = 12, m = 12", "outcome": "SOLVED", "key": "fx_payments", "inputs": {"n": "12", "m": 12.0},
             "checks": [{"q": "Payments: n = 13, m = 12", "inputs": {"n": "14", "m": 12.0}}]})",
         "n=\"12\" m=12.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        auto t = build(c.form);
        ASSERT_TRUE(t);
        EXPECT_EQ(slots_of(*t), c.slots);
    }
}

TEST(FormTemplates, RelationChecksCompareSiValues) {
    // The inputs are in SI units and the question is in grams, so a check holds only after
    // conversion: 600 g must agree with 0.6. For dT the documented values are the stated ones with
    // the opposite sign, and its check with -4 K and 4 confirms that reading.
    auto t = build(R"({"q": "Heat: m = 500 g, dT = -3 K", "outcome": "SOLVED", "key": "phys_heat",
                       "inputs": {"m": {"si": 0.5}, "dT": {"si": 3}},
                       "checks": [{"q": "Heat: m = 600 g, dT = -3 K", "inputs": {"m": {"si": 0.6}, "dT": {"si": 3}}},
                                  {"q": "Heat: m = 500 g, dT = -4 K", "inputs": {"m": {"si": 0.5}, "dT": {"si": 4}}}]})");
    ASSERT_TRUE(t);
    EXPECT_EQ(slots_of(*t), "m=WithUnit(g)@4 dT=-WithUnit(K)@9");
    // One mark for each of the eleven tokens, set for g at 5 and K at 10, the tokens that follow
    // the two numbers.
    EXPECT_EQ(t->unit_marks,
              (std::vector<bool>{false, false, false, false, false, true, false, false, false, false, true}));
    // The value is returned as text with the unit as written, not converted. The sign of dT is
    // turned around, so -5 K is given as 5 K, and in the next question 5 K as -5 K.
    EXPECT_EQ(ask(*t, "Heat: m = 700 g, dT = -5 K"), "m=\"700 g\" dT=\"5 K\"");
    EXPECT_EQ(ask(*t, "Heat: m = 700 g, dT = 5 K"), "m=\"700 g\" dT=\"-5 K\"");
    // The unit is part of what the template demands. kg has the right dimension, but the template
    // was built and checked with g, so the question does not match.
    EXPECT_EQ(ask(*t, "Heat: m = 700 kg, dT = 5 K"), "none");

    // 600 g is 0.6 in SI units and the check documents 0.7, so the slot is refuted and the
    // documented 0.5 stays as a fixed value.
    t = build(R"({"q": "Heat: m = 500 g", "outcome": "SOLVED", "key": "phys_heat", "inputs": {"m": {"si": 0.5}},
                  "checks": [{"q": "Heat: m = 600 g", "inputs": {"m": {"si": 0.7}}}]})");
    ASSERT_TRUE(t);
    EXPECT_EQ(slots_of(*t), "m=0.5");
}

TEST(MatchForm, ReadsSlotsAndLiterals) {
    // None of the forms in this test has a list of checks, so their bindings stand as first found.
    // Each result is dereferenced without a check, so a form here must yield a template.
    auto accumulated = *build(R"({"q": "Accumulated value: P = 1000, i = 0.05, t = 10", "outcome": "SOLVED",
                                  "key": "act_accumulated_value", "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}})");
    auto annuity = *build(R"({"q": "Annuity certain: n = 10, i = 5%", "outcome": "SOLVED",
                              "key": "act_annuity_certain", "inputs": {"i": 0.05, "n": "10"}})");
    auto age = *build(R"({"q": "Age: x = 40", "outcome": "SOLVED", "key": "k", "inputs": {"x": 40}})");
    auto payments = *build(R"({"q": "Payments: n = 10, m = 12", "outcome": "SOLVED", "key": "fx_payments",
                               "inputs": {"n": "10", "m": "12"}})");
    auto mass = *build(R"({"q": "Mass: m = 5 kg", "outcome": "SOLVED", "key": "k", "inputs": {"m": "5 kg"}})");
    auto length = *build(R"({"q": "Length: L = 5 km", "outcome": "SOLVED", "key": "k", "inputs": {"L": 5000.0}})");
    auto matrix = *build(R"({"q": "Triangle: C = [[100, 150, 175], [110, 168, 0], [120, 0, 0]]", "outcome": "SOLVED",
                             "key": "k", "inputs": {"C": "[[100, 150, 175], [110, 168, 0], [120, 0, 0]]"}})");
    auto row = *build(R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k",
                          "inputs": {"c": [100, 150, 175]}})");
    auto unbracketed = *build(R"j({"q": "Flows: c = (100, 150, 175)", "outcome": "SOLVED", "key": "k",
                                  "inputs": {"c": "100, 150, 175"}})j");
    // The documented value is the second entry of the list, so only that entry may vary. The other
    // entries and their number are demanded as the form has them: 100, 160, 175 gives 160, while
    // 101, 160, 175 does not match.
    auto element = *build(R"({"q": "Flows: c = [100, 150, 175]", "outcome": "SOLVED", "key": "k",
                              "inputs": {"c": 150}})");
    // This form was not answered, so it has no slots and its whole question is literal. A match
    // reads nothing and gives an empty result.
    auto needs = *build(R"({"q": "Cash flows: times = [1, 2, 3]", "outcome": "NEEDS_INPUT"})");
    auto large = *build(R"({"q": "Cash flows: times = [1000, 12, 3]", "outcome": "NEEDS_INPUT"})");

    // form points at one of the templates built above, which outlive the table. values is what
    // values_of gives, or "none".
    struct Case {
        const qo::FormTemplate* form;
        const char* question;
        const char* values;
    };
    const Case cases[] = {
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Please compute the accumulated value: P = 2000, i = 0.06, t = 5?", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "accumulated value: P = 2000, I = 0.06, t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "ACCUMULATED VALUE: P = 2000, i = 0.06, t = 5", "none"},
        {&accumulated, "accumulated value: p = 1000, i = 0.05, t = 10", "none"},
        {&accumulated, "Accumulated value: P = 1000, i = 0.05, T = 10", "none"},
        {&accumulated, "Accumulated value: P = 1000, i = 0.05, t = [10]", "none"},
        {&accumulated, "Accumulated value: P = 1000, i = 0.05", "none"},
        {&accumulated, "Accumulated value: P = 1e999, i = 0.05, t = 10", "none"},
        {&annuity, "Annuity certain: n = 10, i = 7%", "i=0.07 n=\"10\""},
        {&annuity, "Annuity certain: n = 12, i = 7%", "none"},
        {&annuity, "Annuity certain: n = 10, i = 7 per cent", "none"},
        {&age, "Age: x = 41", "x=41"},
        {&age, "Age: x = -41", "x=-41"},
        {&age, "Age: x = 41.0", "x=41"},
        {&age, "Age: x = 2.5", "none"},
        {&age, "Age: x = 1e16", "none"},
        {&age, "Age: x = 9e15", "x=9000000000000000"},
        // The whole number is given as the text the package documents; the input's rule holds.
        {&payments, "Payments: n = 11, m = 12", "n=\"11\" m=\"12\""},
        {&payments, "Payments: n = 011, m = 12", "n=\"11\" m=\"12\""},
        {&payments, "Payments: n = 11.0, m = 12", "n=\"11\" m=\"12\""},
        {&payments, "Payments: n = 2.5, m = 12", "none"},
        {&payments, "Payments: n = 1e16, m = 12", "none"},
        {&payments, "Payments: n = 11, m = 13", "none"},
        {&mass, "Mass: m = 7.5 kg", "m=\"7.5 kg\""},
        {&mass, "Mass: m = 7.5 Kg", "none"},
        {&mass, "Mass: m = 7.5 g", "none"},
        {&length, "Length: L = 2 km", "L=2000.0"},
        {&length, "Length: L = 2 KM", "none"},
        {&matrix, "Triangle: C = [[101, 150, 175], [110, 168, 0], [120, 0, 0]]",
         "C=\"[[101, 150, 175], [110, 168, 0], [120, 0, 0]]\""},
        {&matrix, "Triangle: C = [101, 150, 175]", "none"},
        {&matrix, "Triangle: C = (1, 2)", "none"},
        {&row, "Flows: c = [1, 2.5]", "c=[1,2.5]"},
        {&row, "Flows: c = (1, 2.5)", "c=[1,2.5]"},
        {&row, "Flows: c = [[1], [2]]", "none"},
        {&row, "Flows: c = [a, b]", "none"},
        {&row, "Flows: c = 5", "none"},
        {&unbracketed, "Flows: c = ( 1 ,2 )", "c=\"1, 2\""},
        {&unbracketed, "Flows: c = [1,2]", "c=\"1,2\""},
        {&element, "Flows: c = [100, 160, 175]", "c=160"},
        {&element, "Flows: c = [100, 160.5, 175]", "none"},
        {&element, "Flows: c = [101, 160, 175]", "none"},
        {&element, "Flows: c = [100, 160]", "none"},
        {&element, "Flows: c = [100, 160, [175]]", "none"},
        {&needs, "Cash flows: times = [1,2,3]", ""},
        {&needs, "cash flows: times = [1, 2, 3].", ""},
        {&needs, "Cash flows: TIMES = [1, 2, 3]", "none"},
        {&needs, "Cash flows: times = [1, 2, 4]", "none"},
        // Digit groups join in a list written as the form writes it; other white space does not.
        {&large, "Cash flows: times = [1 000, 12, 3]", ""},
        {&large, "Cash flows: times = [1000, 1 2, 3]", "none"},
        {&large, "Cash flows: times = [1 000, 1 2, 3]", "none"},
        // A percent is the double of its text with the exponent moved: 1.1% is 0.011.
        {&annuity, "Annuity certain: n = 10, i = 1.1%", "i=0.011 n=\"10\""},
        {&annuity, "Annuity certain: n = 10, i = 0.07%", "i=0.0007 n=\"10\""},
        {&annuity, "Annuity certain: n = 10, i = 7\u2030", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(ask(*c.form, c.question), c.values);
    }
}

// The values a template reads from a question punctuated as the template punctuates it; "same"
// when nothing is respelled, "none" when they do not match even so.
std::string respelled(const qo::FormTemplate& t, const std::string& q) {
    auto tokens = qo::respell_as_form(t, trimmed(q));
    // "same" says only that no respelling was made, not that the question matches. A question with
    // its commas left out also gives "same", although the template does not accept it.
    return tokens ? values_of(qo::match_form(t, *tokens)) : "same";
}

TEST(RespellAsForm, SeparatorsBindingsAndTrailingMarks) {
    auto accumulated = *build(R"({"q": "Accumulated value: P = 1000, i = 0.05, t = 10", "outcome": "SOLVED",
                                  "key": "act_accumulated_value", "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}})");
    // The title contains the word "and", which elsewhere may stand for a separator. Here it is a
    // literal word of the template, so a comma in its place is not accepted.
    auto titled = *build(R"({"q": "Increasing and decreasing annuity: n = 10, i = 0.05", "outcome": "SOLVED",
                             "key": "k", "inputs": {"n": 10.0, "i": 0.05}})");
    // The list is one token, so semicolons within it are no separators of the question. They stay
    // in the text that the slot returns.
    auto flows = *build(R"({"q": "Flows: c = [100, 150, 175], d = 5", "outcome": "SOLVED", "key": "k",
                            "inputs": {"c": "[100, 150, 175]", "d": 5.0}})");
    struct Case {
        const qo::FormTemplate* form;
        const char* question;
        const char* values;
    };
    // In "P:2000;i :0.06 ;t : 5 ," the colons after the names become equals signs, the semicolons
    // become commas and the closing comma goes, after which the tokens line up with the template.
    // Respelling is all or nothing: with "t: 5 kg" the extra word has no counterpart, so even the
    // colon stays as it was, and a wrong mark in the title likewise keeps a closing comma from
    // being dropped. "and" may replace a separator or follow one, but not stand before one.
    const Case cases[] = {
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t = 5", "same"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t = 5,", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t = 5 , ;.", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P = 2000; i = 0.06; t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06 and t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, and t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P = 2000; i = 0.06; AND t = 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P: 2000, i: 0.06, t: 5", "P=2000.0 i=0.06 t=5.0"},
        {&accumulated, "Accumulated value: P:2000;i :0.06 ;t : 5 ,", "P=2000.0 i=0.06 t=5.0"},
        // Only those marks: a missing separator, another word, or a mark in the title is not respelled.
        {&accumulated, "Accumulated value: P = 2000 i = 0.06 t = 5", "same"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06 or t = 5", "same"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t = 5, and", "same"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, and, t = 5", "same"},
        {&accumulated, "Accumulated value; P = 2000, i = 0.06, t = 5,", "same"},
        {&accumulated, "Accumulated value = P = 2000, i = 0.06, t = 5,", "same"},
        {&accumulated, "Accumulated value: P = 2000, i = 0.06, t: 5 kg", "same"},
        {&titled, "Increasing and decreasing annuity: n = 12; i = 0.07", "n=12.0 i=0.07"},
        {&titled, "Increasing, decreasing annuity: n = 12; i = 0.07", "same"},
        // A list keeps its own marks, which read as a field reads them.
        {&flows, "Flows: c = [100, 160, 175]; d = 6", "c=\"[100, 160, 175]\" d=6.0"},
        {&flows, "Flows: c = [100; 160; 175]; d = 6", "c=\"[100; 160; 175]\" d=6.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(respelled(*c.form, c.question), c.values);
    }
}

TEST(MatchForm, FixedValuesAndUnitMarks) {
    // The input s does not occur in the question and flag is no number, so neither can be read
    // from a token. Both are carried as fixed values next to the two that are read.
    auto t = *build(R"({"q": "Mass: m = 5 kg, n = 3, flag = true", "outcome": "SOLVED", "key": "k",
                        "inputs": {"m": "5 kg", "n": 3.0, "s": "a", "flag": true}})");
    EXPECT_EQ(slots_of(t), "m=WithUnit(kg)@4 n=Plain@9 s=\"a\" flag=true");
    // The question has 14 tokens and kg is the one at index 5, after the number at 4. The number n
    // has no unit and sets no mark.
    std::vector<bool> marks(14, false);
    marks[5] = true;
    EXPECT_EQ(t.unit_marks, marks);
    auto m = qo::match_form(t, trimmed("Mass: m = 6 kg, n = 4, flag = true"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->size(), 4u);
    // The type of a value follows its slot: a number with a unit comes back as text, "6 kg", and a
    // plain number as a number. Of the fixed values, a JSON string becomes text, and the boolean
    // stays JSON because it is neither text nor number.
    EXPECT_TRUE((*m)[0].second.as_text());
    EXPECT_TRUE((*m)[1].second.as_number());
    EXPECT_TRUE((*m)[2].second.as_text());
    EXPECT_TRUE((*m)[3].second.as_json());
}

TEST(FormValueJson, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // JSON has no notation for NaN or infinity, so both are written as null. The kinds stay apart
    // in the output: the number 5.0 keeps its point, the integer 10 has none and the text "10"
    // keeps its quotes. A JSON value keeps a number's spelling, so 2.50 is not shortened to 2.5.
    const std::pair<qo::InputValue, const char*> cases[] = {
        {qo::InputValue::number(nan), "null"},
        {qo::InputValue::number(std::numeric_limits<double>::infinity()), "null"},
        {qo::InputValue::number(5.0), "5.0"},
        {qo::InputValue::number(0.1), "0.1"},
        {qo::InputValue::integer(10), "10"},
        {qo::InputValue::text("10"), "\"10\""},
        {qo::InputValue::json(*qo::json::parse("[1, 2.50]")), "[1,2.50]"},
    };
    for (const auto& [value, json] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(qo::json::write(qo::form_value_json(value)), json);
    }
}
