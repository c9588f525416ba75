#include "qo/text/utext.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using qo::utext::Broken;

// The runtime steps through text by lead bytes and never fails; the readers decode strictly. They
// agree on valid text and part on the sequences a strict decoder refuses.
TEST(Utext, LeadByteLengthsBesideStrictDecoding) {
    struct Case {
        std::string_view text;
        std::size_t lead_length; // of the first sequence
        std::size_t valid_length;
        std::size_t count_by_lead;
        std::size_t count_strict;
    };
    const Case cases[] = {
        {"a", 1, 1, 1, 1},
        {"\xC3\xA9", 2, 2, 1, 1},         // é
        {"\xF0\x9F\x98\x80", 4, 4, 1, 1}, // an emoji
        {"\xC0\xAF", 2, 0, 1, 2},         // overlong "/"
        {"\xED\xA0\x80", 3, 0, 1, 3},     // a surrogate
        {"\xF5\x80\x80\x80", 4, 0, 1, 4}, // past U+10FFFF
        {"\xE2\x82"
         "c",
         1, 0, 3, 3},         // truncated before "c"
        {"\x80", 1, 0, 1, 1}, // a lone continuation byte
        {"\xFF\xC3\xA9x", 1, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(qo::utext::lead_byte_length(c.text, 0), c.lead_length);
        EXPECT_EQ(qo::utext::valid_length(c.text, 0), c.valid_length);
        EXPECT_EQ(qo::utext::count_by_lead_bytes(c.text), c.count_by_lead);
        EXPECT_EQ(qo::utext::count_chars(c.text), c.count_strict);
    }
}

TEST(Utext, FullCaseMappingsWithTheRootLocale) {
    struct Case {
        std::string_view text;
        std::string_view upper;
        std::string_view lower;              // broken sequences one U+FFFD per byte
        std::string_view lower_per_sequence; // as the question reader decodes
    };
    const Case cases[] = {
        {"MiXeD 42_x", "MIXED 42_X", "mixed 42_x", "mixed 42_x"},
        {"Straße", "STRASSE", "straße", "straße"},
        {"ΣΑΣ ΟΔΟΣ", "ΣΑΣ ΟΔΟΣ", "σας οδος", "σας οδος"}, // final sigma
        {"İ", "İ", "i\u0307", "i\u0307"},
        {"ﬀ ŉ ǅ", "FF ʼN Ǆ", "ﬀ ŉ ǆ", "ﬀ ŉ ǆ"},
        {"\xE2\x82"
         "c",
         "\uFFFDC", "\uFFFD\uFFFDc", "\uFFFDc"},
        {"\xC0\xAF"
         "A",
         "\uFFFD\uFFFDA", "\uFFFD\uFFFDa", "\uFFFD\uFFFDa"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(qo::utext::upper(c.text), c.upper);
        EXPECT_EQ(qo::utext::lower(c.text), c.lower);
        EXPECT_EQ(qo::utext::lower(c.text, Broken::per_sequence), c.lower_per_sequence);
        std::u32string chars;
        for (std::size_t i = 0; i < c.text.size();) chars += qo::utext::next(c.text, i, Broken::per_sequence);
        EXPECT_EQ(qo::utext::lower(chars), c.lower_per_sequence);
    }
}

TEST(Utext, AsciiDigitsOnly) {
    struct Case {
        std::string_view text;
        bool digits;
    };
    const Case cases[] = {
        {"0", true},   {"0123456789", true}, {"", false},   {"12a", false},
        {"-1", false}, {"1.5", false},       {" 1", false}, {"\xD9\xA1", false}, // ARABIC-INDIC DIGIT ONE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(qo::utext::is_ascii_digits(c.text), c.digits);
    }
    EXPECT_FALSE(qo::utext::is_ascii_digit(U'\u0661'));
    EXPECT_FALSE(qo::utext::is_ascii_digit(static_cast<char>(0xB9))); // a byte that is not a digit
}

TEST(Utext, WhiteSpaceTrimming) {
    struct Case {
        std::string_view text;
        std::string_view start_trimmed;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"  a b \t", "a b \t", "a b"},
        {"\u00A0\u3000x\u2003", "x\u2003", "x"},
        {"\xFF x", "\xFF x", "\xFF x"}, // a broken byte is not white space
        {" \n ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(qo::utext::trim_white_start(c.text), c.start_trimmed);
        EXPECT_EQ(qo::utext::trim_white(c.text), c.trimmed);
    }
}

} // namespace
