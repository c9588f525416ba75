// The one grammar of a number as a person writes it: a text is the number written, or no number.
#include "qo/text/user_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <variant>

namespace {

using qo::NumberFault;

// A text and its reading: the number, or why it is none.
struct Case {
    const char* text;
    std::variant<double, NumberFault> reading;
};

void expect_readings(std::initializer_list<Case> cases, qo::NumberWords words = qo::NumberWords::refused) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = qo::read_user_number(c.text, words);
        if (const double* x = std::get_if<double>(&c.reading)) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *x);
        } else {
            ASSERT_FALSE(got.has_value()) << *got;
            EXPECT_EQ(got.error(), std::get<NumberFault>(c.reading));
        }
    }
}

constexpr auto none = NumberFault::not_a_number;
constexpr auto comma = NumberFault::decimal_comma;

TEST(ReadUserNumber, DigitsGroupedInThrees) {
    expect_readings({
        {"1000", 1000.0},
        {"1,000", 1000.0},
        {"12,345,678", 12345678.0},
        {"12,345.5", 12345.5},
        {"-1,000", -1000.0},
        {"1_000", 1000.0},
        {"1 000", 1000.0},
        {"1\u00a0000", 1000.0},
        {"1\u2009000", 1000.0},
        {"1\u202f000", 1000.0},
        {"12 345 678.25", 12345678.25},
        {"0.123 456", 0.123456},
        {"0.123 456 78", 0.12345678},
        {"1,000.123 456", 1000.123456},
        {" \t1,000\n", 1000.0},
        // Only one space, no-break, thin or narrow no-break space between two groups.
        {"1\n000", none},
        {"1\r000", none},
        {"1\t000", none},
        {"100\t200", none},
        {"1\u2028000", none},
        {"1\u2029000", none},
        {"1\u0085000", none},
        {"1\u3000000", none},
        {"1  000", none},
        // A first group "0" with groups after it is no grouping: "0,500" is one half to most of Europe.
        {"0,010", comma},
        {"0 500", none},
        {"0_500", none},
        {"00,100", comma},
        // "_" groups as "," does.
        {"1_5", none},
        {"1.0_5", none},
        {"1e1_0", none},
        {"1__000", none},
        {"1_", none},
        // A mark in a group of another length, or marks of two kinds.
        {"12 5", none},
        {"2 1 3", none},
        {"1 2", none},
        {"1 0000", none},
        {"1234 567", none},
        {"1,000,00", none},
        {"1000,000", comma},
        {"1,000 000", comma},
        {"1,000_000", none},
        {"0.123 4567", none},
        {"0.1234 5", none},
        {"0.123,456", none},
        {"5,,,", none},
        {",5", none},
        {"5,", none},
    });
}

TEST(ReadUserNumber, SignsExponentsAndPoints) {
    expect_readings({
        {"-5", -5.0},        {"+5", 5.0},
        {"\u22125", -5.0},   {"\uff0d5", -5.0},
        {"\ufe635", -5.0},   {"\u22121,000", -1000.0},
        {"1.5e3", 1500.0},   {"1E+03", 1000.0},
        {"2.5e-3", 0.0025},  {"5.", 5.0},
        {".5", 0.5},         {"5.e1", 50.0},
        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
        {"- 5", none},       {"--5", none},
        {"+-5", none},       {"\u2212 5", none},
        {"1e", none},        {"1ee3", none},
        {"1e1e1", none},     {"0x10", none},
        {"1.2.3", none},     {".", none},
        {"-", none},         {"", none},
        {"   ", none},       {"1k", none},
        {"10^3", none},      {"inf", none},
        {"nan", none},
    });
    // The exponent takes the signs a number does.
    expect_readings({
        {"1e\u22125", 1e-5},
        {"2.5E\uff0d3", 0.0025},
        {"1e\ufe632", 0.01},
        {"1e+\u22122", none},
        {"1e\u2013 5", none},
        {"1e\u2212", none},
    });
}

// A percent is its text with the decimal exponent lowered by 2; a fraction the double nearest the
// exact quotient of its two texts (python3: float(Fraction('1.1') / Fraction(100))).
TEST(ReadUserNumber, PercentsAndFractions) {
    expect_readings({
        {"5%", 0.05},
        {"5 %", 0.05},
        {"5\u00a0%", 0.05},
        {"1.1%", 0.011},
        {"0.07%", 0.0007},
        {"1,000%", 10.0},
        {"\u22122%", -0.02},
        {"1e2%", 1.0},
        {"5\n%", none},
        {"5  %", none},
        {"5%%", none},
        {"%5", none},
        {"5 5%", none},
        {"%", none},
        {"1e400%", none},
        // A percent is judged by its value, not by the range of its own text (python3:
        // float(Fraction('1e309') / 100) is 1e+307; Fraction('1.8e310') / 100 overflows).
        {"1e309%", 1e307},
        {"1.7976931348623157e310%", 1.7976931348623157e308},
        {"1.8e310%", none},
        {"-2.5e310%", none},
        {"1e-400%", 0.0},
        {"3/4", 0.75},
        {"3 / 4", 0.75},
        {"1.1/100", 0.011},
        {"0.1/0.3", 0.3333333333333333},
        {"22/7", 3.142857142857143},
        {"1,000/4", 250.0},
        {"-3/4", -0.75},
        {"3/-4", -0.75},
        {"1e-400/1e-300", 1e-100},
        {"1e999999999999/1", HUGE_VAL},
        {"1/1e999999999999", 0.0},
        // Exponents past any fixed width keep their difference (python3: the decimal module's
        // Decimal('1e10000000000000000') / Decimal('1e10000000000000009') is 1E-9).
        {"1e10000000000000000/1e10000000000000009", 1e-9},
        {"1e-10000000000000000/1e-10000000000000009", 1e9},
        {"3e10000000000000000/7e10000000000000001", 0.04285714285714286},
        {"2.5e10000000000000000/1e10000000000000000", 2.5},
        {"1/0", none},
        {"1/0.0e5", none},
        {"3/4%", none},
        {"3//4", none},
        {"3/", none},
        {"/4", none},
        {"3\n/4", none},
        {"1,5/2", comma},
    });
    EXPECT_TRUE(std::signbit(*qo::read_user_number("-0/5")));
}

TEST(ReadUserNumber, DecimalCommaIsSaidApart) {
    expect_readings({
        {"1,5", comma},
        {"0,500", comma},
        {"12,34", comma},
        {"1,5e3", comma},
        {"1,5%", comma},
        {"1 000,5", comma},
        {"1.000,50", comma},
        {"1.234.567,89", comma},
        {"-1.000,5%", comma},
        {"1,5,5", none},
        {"a,5", none},
        {"1.5,3", none},
    });
}

TEST(ReadUserNumber, WordsOnlyWhereAsked) {
    const auto read = qo::NumberWords::read;
    expect_readings({{"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"1,000", 1000.0}, {"1,5", comma}}, read);
    EXPECT_TRUE(std::isnan(*qo::read_user_number(" NaN ", read)));
    EXPECT_FALSE(qo::read_user_number("inf%", read).has_value());
}

TEST(PlainUserNumber, MarksDroppedAndTheReadingKept) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"1,000", "1000"},
        {" 12,345.5 ", "12345.5"},
        {"\u22121 000.123 456", "-1000.123456"},
        {"+5", "5"},
        {"5 %", "5%"},
        {"1_000 / 4", "1000/4"},
        {"1.5E3", "1.5e3"},
        {"2E\u22123", "2e-3"},
        {"1,5", std::nullopt},
        {"1e400%", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::plain_user_number(text), plain);
        if (plain) {
            EXPECT_EQ(qo::read_user_number(*plain), qo::read_user_number(text));
        }
    }
}

TEST(IsWholeUserNumber, SignDigitsAndMarksOnly) {
    for (const char* yes : {"12", "-3", "\u22123", "1,000", "1 000", "1_000", " +7 ", "12,345,678"})
        EXPECT_TRUE(qo::is_whole_user_number(yes)) << yes;
    for (const char* no : {"1.0", "1e3", "5%", "3/4", "+", "", "1,5", "1_0", "0,500", "1,000.0"})
        EXPECT_FALSE(qo::is_whole_user_number(no)) << no;
}

// A whole number as written: its exact value, not the double nearest it (python3:
// Fraction('2.99999999999999999').denominator is 100000000000000000, while float() of it is 3.0).
TEST(IsExactlyWholeUserNumber, TheDigitsWrittenDecide) {
    for (const char* yes : {"12", "12.0", "12.000", "1,000.00", "1.5e1", "1.25e2", "0.0000000000000000001e19", "300%",
                            "30000e-2%", "6/3", "-3/-1", "0/7", "1e400", "0", "-0.0"})
        EXPECT_TRUE(qo::is_exactly_whole_user_number(yes)) << yes;
    for (const char* no : {"2.99999999999999999", "3.0000000000000001", "9007199254740992.5", "1.5",
                           "10000000000000001/10000000000000000", "1/3", "7/2", "250%", "1e-1", "1e-400",
                           "1e10000000000000000/1e10000000000000009", "1,5", "abc", "", "inf"})
        EXPECT_FALSE(qo::is_exactly_whole_user_number(no)) << no;
}

// The number before a unit: the grammar's own, with a fraction, and none where the text after it
// would continue it.
TEST(LeadingUserNumber, TheNumberBeforeAUnit) {
    struct LeadingCase {
        const char* text;
        std::variant<std::pair<double, std::size_t>, NumberFault> reading;
    };
    const LeadingCase cases[] = {
        {"1,000 m", std::pair{1000.0, 5}},
        {"1 000 m", std::pair{1000.0, 5}},
        {"\u22125 m", std::pair{-5.0, 4}},
        {"3/4 m", std::pair{0.75, 3}},
        {"3 / 4 m", std::pair{0.75, 5}},
        {"2.5e3km", std::pair{2500.0, 5}},
        {"4e", std::pair{4.0, 1}},
        {"5. s", std::pair{5.0, 2}},
        {"3 /s", std::pair{3.0, 1}},
        {"12", std::pair{12.0, 2}},
        {"1,5 m", comma},
        {"12,34", comma},
        {"1.2.3 m", none},
        {"1,000,00 m", none},
        {"1_5 m", none},
        {"1/0 m", none},
        {"- 5 m", none},
        {"m 3", none},
        {"", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = qo::leading_user_number(c.text);
        if (const auto* want = std::get_if<std::pair<double, std::size_t>>(&c.reading)) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->value, want->first);
            EXPECT_EQ(got->length, want->second);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error(), std::get<NumberFault>(c.reading));
        }
    }
}

// The number at the start of a longer text, as a question's value is found.
TEST(UserNumberLength, TakesAGroupingOnlyWhenNothingContinuesIt) {
    using qo::DigitMarks;
    struct LengthCase {
        const char* text;
        DigitMarks marks;
        std::size_t length;
    };
    const LengthCase cases[] = {
        {"1,000, i = 5%", DigitMarks::any, 5},
        {"1,000 years", DigitMarks::any, 5},
        {"100,000.", DigitMarks::any, 8},
        {"1,000,00", DigitMarks::any, 1},
        {"1 000 3", DigitMarks::any, 1},
        {"0,500", DigitMarks::any, 1},
        {"1,000", DigitMarks::spaces, 1},
        {"1 000, 2", DigitMarks::spaces, 5},
        {"-5 kg", DigitMarks::any, 2},
        {"\uff0d5", DigitMarks::any, 4},
        {"5.e1x", DigitMarks::any, 4},
        {"5.", DigitMarks::any, 2},
        {"1e", DigitMarks::any, 1},
        {"1k", DigitMarks::any, 1},
        {"x1", DigitMarks::any, 0},
        {"- 5", DigitMarks::any, 0},
        {"", DigitMarks::any, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qo::user_number_length(c.text, c.marks), c.length);
    }
}

} // namespace
