#include "qo/ask.hpp"

#include <cmath>
#include <gtest/gtest.h>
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
        out += "WNLS"[static_cast<int>(t.kind)];
        out += ':';
        out += t.raw;
    }
    return out;
}

struct TokenCase {
    const char* text;
    const char* shape;
};

TEST(Tokenize, Shapes) {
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
        {"(1, 2e)", "S:( N:1 S:, N:2 W:e S:)"},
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
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shape(qo::tokenize_question(c.text)), c.shape);
    }
}

TEST(Tokenize, TextValueAndSpacing) {
    auto t = qo::tokenize_question("x=-5");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].value, -5.0);
    EXPECT_TRUE(t[0].spaced);
    EXPECT_FALSE(t[2].spaced);
    EXPECT_TRUE(std::isnan(t[0].value));

    t = qo::tokenize_question("1E5 (1E5, 2)");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "1e5");
    EXPECT_EQ(t[0].raw, "1E5");
    EXPECT_EQ(t[0].value, 100000.0);
    // A tuple keeps its pieces as written: not lower-cased, and no number value.
    EXPECT_EQ(t[1].text, "(1E5, 2)");
    EXPECT_TRUE(std::isnan(t[1].value));

    t = qo::tokenize_question("5\u00a0kg 5kg");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_TRUE(t[1].spaced);
    EXPECT_FALSE(t[3].spaced);

    // Lower case is the full Unicode mapping of the whole token (final sigma, dotted capital I).
    t = qo::tokenize_question("\u03a3\u0391\u03a3 \u0130 [AB]");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "\u03c3\u03b1\u03c2");
    EXPECT_EQ(t[1].text, "i\u0307");
    EXPECT_EQ(t[2].text, "[ab]");
    EXPECT_EQ(t[2].raw, "[AB]");

    t = qo::tokenize_question("1e999");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(std::isinf(t[0].value));
}

TEST(Tokenize, Limits) {
    // Only the first 2000 characters are read (characters, not bytes).
    auto t = qo::tokenize_question(std::string(1999, 'x') + "yz");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].raw, std::string(1999, 'x') + "y");
    std::string accents;
    for (int k = 0; k < 2000; ++k) accents += "\u00e9";
    t = qo::tokenize_question(accents + "z");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].raw, accents);

    std::string words;
    for (int k = 0; k < 401; ++k) words += "a ";
    EXPECT_EQ(qo::tokenize_question(words).size(), 400u);

    // A bracket that never closes falls back to a symbol however long the text.
    EXPECT_EQ(qo::tokenize_question(std::string(2000, '[')).size(), 400u);
    std::string open = "[" + std::string(1998, ' ') + "]";
    EXPECT_EQ(shape(qo::tokenize_question(open)), "L:" + open);
}

TEST(NormalizeWord, Cases) {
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
    struct Case {
        const char* text;
        std::size_t start, end;
    };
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

TEST(StopWords, ListAndLookup) {
    EXPECT_EQ(qo::StopWords.size(), 110u);
    for (auto w : qo::StopWords) EXPECT_TRUE(qo::is_stop_word(w)) << w;
    EXPECT_FALSE(qo::is_stop_word("The"));
    EXPECT_FALSE(qo::is_stop_word("rate"));
    EXPECT_FALSE(qo::is_stop_word(""));
}

TEST(IsSymbolLike, Cases) {
    const std::pair<const char*, bool> cases[] = {
        {"P", true},        {"t", true},     {"mu", true},   {"EPV", true},    {"VarN", true},    {"x\u00b2", true},
        {"a\u00c9b", true}, {"elr", false},  {"lam", false}, {"theta", false}, {"n_full", false}, {"i", false},
        {"value", false},   {"Rate", false}, {"12", false},  {"=", false},
    };
    for (const auto& [text, like] : cases) {
        SCOPED_TRACE(text);
        auto t = qo::tokenize_question(text);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(qo::is_symbol_like(t[0]), like);
    }
}

TEST(StripWhiteSpace, RemovesUnicodeWhiteSpace) {
    EXPECT_EQ(qo::strip_white_space(" [1,\t2]\u00a0\u3000x "), "[1,2]x");
}

// Number lists.

std::string list_text(const char* text) {
    auto v = qo::parse_number_list(text);
    return v ? qo::json::write(*v) : "none";
}

TEST(ParseNumberList, Cases) {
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
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(list_text(text), std::string(result));
    }
}

TEST(ParseNumberList, SizeAndDepthLimits) {
    auto items = [](int n, const char* sep) {
        std::string s = "[";
        for (int k = 0; k < n; ++k) s += (k ? sep : "") + std::string("1");
        return s + "]";
    };
    EXPECT_TRUE(qo::parse_number_list(items(2000, ",")));
    EXPECT_FALSE(qo::parse_number_list(items(2001, ",")));
    EXPECT_TRUE(qo::parse_number_list(items(2000, ", +"))); // lenient reading
    EXPECT_FALSE(qo::parse_number_list(items(2001, ", +")));
    EXPECT_FALSE(qo::parse_number_list(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(NumbersClose, Cases) {
    auto v = [](const char* text) { return *qo::json::parse(text); };
    struct Case {
        const char *a, *b;
        bool close;
    };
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
        bool si, agree;
    };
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
