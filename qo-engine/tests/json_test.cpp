/*
 * Checks the JSON reader and writer against each other and against fixed texts. parse keeps member
 * order, repeated keys and the text of each number, so write can give back a compact input
 * unchanged. Other tests cover values built in code, changes to an object, and the messages and
 * positions of refused input.
 */
#include "qo/text/json.hpp"

#include <gtest/gtest.h>
#include <string>

namespace json = qo::json;

namespace {

TEST(Json, RoundTripsKeepOrderAndNumberText) {
    // Each text is already compact, so reading and writing it gives it back unchanged.
    const char* cases[] = {
        R"({"z":1,"a":2,"m":3})",
        R"([1000.0,1000,1e+16,-0.0,1E5])",
        R"(1234567890123456789012345678901234567890)",
        R"({"s":"quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f"})",
        R"("\u0001\u001f")",
        R"("°C ≤ x ∑")",
        R"({"a":{"b":[null,true,false,{}]},"c":[]})",
        R"({"k":1,"k":2})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value()) << v.error().to_string();
        EXPECT_EQ(json::write(*v), text);
    }
}

// Equality compares the number's text, so 1000.0 and 1000 differ; code that wants numeric equality
// has to compare as_double.
TEST(Json, NumberTextDecidesEquality) {
    auto a = json::parse("1000.0"), b = json::parse("1000");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(*a == *b);
    EXPECT_EQ(a->as_double(), b->as_double());
    EXPECT_FALSE(a->is_integer_text());
    EXPECT_TRUE(b->is_integer_text());
}

TEST(Json, EscapesOnWrite) {
    json::Value v(std::string("a\"b\\c/\x01\x7f é"));
    EXPECT_EQ(json::write(v), "\"a\\\"b\\\\c/\\u0001\x7f é\"");
    // The two surrogate escapes join into one character, and text outside ASCII is written as
    // itself, not as escapes.
    EXPECT_EQ(json::write(json::parse(R"("\u00e9\ud83d\ude00")").value()), "\"é😀\"");
}

TEST(Json, NumbersFromCode) {
    EXPECT_EQ(json::write(json::Value::from_double(1000.0)), "1000.0");
    EXPECT_EQ(json::write(json::Value::from_double(1e-6)), "1e-6");
    // JSON has no NaN, so null is written in its place.
    EXPECT_EQ(json::write(json::Value::from_double(0.0 / 0.0)), "null");
    EXPECT_EQ(json::write(json::Value::from_int(-42)), "-42");
}

TEST(Json, SetMemberReplacesWhereItStandsOrAppends) {
    auto v = json::parse(R"({"a":1,"b":2,"a":3})").value();
    // The first "a" is replaced where it stands and the later duplicate keeps its 3; the new key
    // "c" goes to the end.
    json::set_member(v.as_object(), "a", json::Value("x"));
    json::set_member(v.as_object(), "c", json::Value(nullptr));
    EXPECT_EQ(json::write(v), R"({"a":"x","b":2,"a":3,"c":null})");
}

struct BadCase {
    std::string text;
    const char* error;
};

TEST(Json, ErrorsCarryLineAndColumn) {
    const BadCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1,\n 2 3]", "expected `,` or `]` at line 2 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"01", "trailing characters at line 1 column 2"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"\\q\"", "invalid escape at line 1 column 3"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = json::parse(c.text);
        ASSERT_FALSE(v.has_value());
        EXPECT_EQ(v.error().to_string(), c.error);
    }
}

TEST(Json, NestingDepthIsLimited) {
    // Pins the limit from both sides: the 129th open bracket is refused at its own column, while
    // 128 levels still parse.
    std::string deep(129, '[');
    deep += std::string(129, ']');
    auto v = json::parse(deep);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().to_string(), "recursion limit exceeded at line 1 column 129");
    std::string ok(128, '[');
    ok += std::string(128, ']');
    EXPECT_TRUE(json::parse(ok).has_value());
    EXPECT_FALSE(json::parse(std::string(200000, '{')).has_value());
}

} // namespace
