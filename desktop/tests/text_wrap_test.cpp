// Word wrap of the window's texts, measured with one unit per character.
#include "text_wrap.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

// Counts the bytes that do not have the form 10xxxxxx, so a UTF-8 character measures 1 however
// many bytes it takes: "ä" is two bytes and one unit. The cut-off sequence "\xe4\xb8" also
// measures 1, since its second byte is a continuation byte.
float characters(std::string_view s) {
    float n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
    return n;
}

struct Case {
    const char* what;
    const char* text;
    float width;
    std::vector<std::string> lines;
};

void expect_lines(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string_view> got = kavori::wrap_lines(c.text, c.width, characters);
        // The views are copied into strings so that both sides have the same type and a failure
        // prints the lines themselves.
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines);
    }
}

TEST(TextWrap, BreaksOnlyAtWhiteSpaceAndInsideAWordOnlyWhenItMust) {
    // "i = 0.05" is 8 wide, so at width 6 the pair cannot stay together and breaks as words. In
    // "ab abcdefghij k" at width 4 the long word is cut into pieces of 4, and its rest "ij" takes
    // " k" to fill exactly 4.
    const Case cases[] = {
        {"a number at the edge moves whole", "i = 0.05", 6, {"i =", "0.05"}},
        {"a number that fits stays", "i = 0.05", 8, {"i = 0.05"}},
        {"a comma does not break", "q = 0.1,0.2 x", 9, {"q =", "0.1,0.2 x"}},
        {"a sentence end joins the next word", "at 5%. Then", 6, {"at 5%.", "Then"}},
        {"commas between list items", "a, b, c", 4, {"a,", "b, c"}},
        {"spaces at a break are dropped", "aa   bb", 3, {"aa", "bb"}},
        {"a tab is white space", "a\tb", 1, {"a", "b"}},
        {"a word wider than the line", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"its rest is joined by the next word", "ab abcdefghij k", 4, {"ab", "abcd", "efgh", "ij k"}},
        {"a line narrower than a character", "abc", 0.5f, {"a", "b", "c"}},
        {"characters are not cut", "\u00e4\u00f6\u00fc\u00df", 2, {"\u00e4\u00f6", "\u00fc\u00df"}},
        {"a broken sequence does not take the next letter", "\xe4\xb8" "ab", 1, {"\xe4\xb8", "a", "b"}},
        {"line feeds end lines", "one\ntwo three", 20, {"one", "two three"}},
        {"an empty line stays", "a\n\nb", 20, {"a", "", "b"}},
        {"leading spaces stay", "  ab cd", 10, {"  ab cd"}},
        {"an empty text is one empty line", "", 10, {""}},
    };
    expect_lines(cases);
}

// "P = 1000" and "total_se = 974.4" are read as one: a line does not end between a name and its
// value unless the pair alone is wider than the line.
TEST(TextWrap, KeepsANameWithItsValue) {
    // The widths are chosen so that a plain word wrap would give another result: "so P =" is 6
    // wide and would fit in 8, and "P = 1000, i" is 11 wide and would fit in 12, leaving the value
    // alone on the next line.
    const Case cases[] = {
        {"a name keeps its value", "so P = 1000", 8, {"so", "P = 1000"}},
        {"a long name keeps its value", "the total_se = 974.4", 17, {"the", "total_se = 974.4"}},
        {"each value stays with its name", "P = 1000, i = 0.05, t = 10", 12, {"P = 1000,", "i = 0.05,", "t = 10"}},
        {"a sign written against the name", "so P= 1000", 7, {"so", "P= 1000"}},
        {"a sign written against the value", "so P =1000", 7, {"so", "P =1000"}},
        {"a pair wider than the line breaks as words", "P = 1000", 5, {"P =", "1000"}},
        {"a pair's words wider than the line", "abcdef = 1", 4, {"abcd", "ef =", "1"}},
        {"words around a pair", "at t = 10 the AV", 8, {"at", "t = 10", "the AV"}},
    };
    expect_lines(cases);
}

} // namespace
