/*
 * Checks the text that qo's Python-style formatting returns, mostly with tables of value, spec and
 * expected string. The lower layers come first: format_float and format_sig, format_int, the spec
 * parser, exact fractions and digit grouping, each called directly. The last two tests send whole
 * script values through format_value, where the value's kind and the spec together decide which of
 * those forms applies. Failures are part of the contract, so error kinds, messages and the
 * fallbacks for unusable specs are checked as strictly as normal output. The tests share only
 * constants and row types, so they can run in any order.
 */
#include "pyval.hpp"
#include "qo/runtime/format.hpp"
#include "qo/text/num.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Only const, because std::nan is not a constexpr function. A NaN is unequal even to itself, so
// the tests compare its text and not the number.
const double nan = std::nan("");

struct FloatCase {
    double x;
    const char* spec;
    const char* text;
};

// Expected texts from CPython's format() unless marked otherwise.
TEST(FormatFloat, SpecsAgreeWithPython) {
    // Ties are judged on the exact binary value and go to the even digit: 0.125 with ".2f" gives
    // 0.12, while 0.375 gives 0.38. In 9.5 with ".0e" the tie between 9 and 10 goes up, which also
    // raises the exponent to give 1e+01. Grouping touches only the integer part, so ",g" on
    // 1234567.0 adds no comma once the exponent form leaves a single leading digit. The sign of
    // -0.0 survives.
    const FloatCase cases[] = {
        {1234.5, ",.2f", "1,234.50"},
        {1234.5, "+,.1f", "+1,234.5"},
        {0.5, "%", "50.000000%"},
        {-1.5, "10.2f", "     -1.50"},
        {-1.5, "<10.2f", "-1.50     "},
        {-1.5, "^10.2f", "  -1.50   "},
        {-1.5, "010.2f", "-000001.50"},
        {1.5, " .1f", " 1.5"},
        {-0.0, "e", "-0.000000e+00"},
        {0.0, "e", "0.000000e+00"},
        {1234.5, ".2e", "1.23e+03"},
        {1.5, "e", "1.500000e+00"},
        {inf, "+f", "+inf"},
        {nan, "10.3f", "       nan"},
        {-inf, "e", "-inf"},
        {0.125, ".2f", "0.12"},
        {0.375, ".2f", "0.38"},
        {2.5, ".0f", "2"},
        {3.5, ".0f", "4"},
        {1e+22, "f", "10000000000000000000000.000000"},
        {-1234567.25, ",f", "-1,234,567.250000"},
        {1234.5, ".0e", "1e+03"},
        {9.5, ".0e", "1e+01"},
        {1e-07, ".3%", "0.000%"},
        {1.5, "*^9.2f", "**1.50***"},
        {1.5, "+.3e", "+1.500e+00"},
        {-2.0, ".3g", "-2"},
        {1234567.0, ",g", "1.23457e+06"},
        {1234567.0, ",.3g", "1.23e+06"},
        {123.456, ".2", "1.2e+02"},
        {-0.0, "", "-0.0"},
        {-0.0, ".12g", "-0"},
        {1e16, "", "1e+16"},
        {1.5e300, "E", "1.500000E+300"},
        // Where this runtime's rules part from CPython's: an empty type with a precision is the
        // general form without a forced ".0", and unknown types fall back to the repr.
        {1.0, ".3", "1"},
        {5.0, "abc", "5.0"},
        {2.5, "x", "2.5"},
        {2.5, ".+2f", "2.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        auto r = qo::format_float(c.x, c.spec);
        // ASSERT stops the whole test at the first row without a value, which keeps the
        // dereference below valid; a wrong text only fails its own row.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.text);
    }
}

// ".12g" is the result cleaning of every returned float: halfway cases go to the even digit
// on the exact value of the double (texts from CPython).
TEST(FormatFloat, TwelveSignificantDigits) {
    // Rounding happens before the choice between fixed and exponent form. 999999999999.5 is a tie
    // at twelve digits and rounds up to 10^12; its exponent 12 is no longer below the precision,
    // so the text is 1e+12. At the small end, 0.0001 stays fixed and 1e-05 switches to an
    // exponent.
    const std::pair<double, const char*> cases[] = {
        {100000000000.5, "100000000000"},
        {100000000001.5, "100000000002"},
        {1234567890.125, "1234567890.12"},
        {1234567890.375, "1234567890.38"},
        {-1234567890.625, "-1234567890.62"},
        {2.5, "2.5"},
        {0.5, "0.5"},
        {1e+16, "1e+16"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {123456789012.5, "123456789012"},
        {999999999999.5, "1e+12"},
        {9999999999995.0, "1e+13"},
        {0.30000000000000004, "0.3"},
        {123456789012345.0, "1.23456789012e+14"},
        {1e-300, "1e-300"},
        {5e-324, "4.94065645841e-324"},
        {1.5e+300, "1.5e+300"},
        {1.152921504606847e+18, "1.15292150461e+18"},
        {-9.313225746154785e-10, "-9.31322574615e-10"},
        {12345678901.25, "12345678901.2"},
        {0.000123456789012345, "0.000123456789012"},
        {1.2345678901234568e+17, "1.23456789012e+17"},
        {nan, "nan"},
        {-inf, "-inf"},
    };
    for (const auto& [x, text] : cases) {
        SCOPED_TRACE(text);
        auto r = qo::format_float(x, ".12g");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, text);
        // format_sig must match the ".12g" spec on every row, so a change to either path has to
        // keep both in step.
        EXPECT_EQ(qo::format_sig(12, x), text);
    }
}

TEST(FormatFloat, PrecisionBeyondTheLimitIsAnOverflow) {
    // The largest precision accepted is 65535, whatever the type letter or width. A larger one
    // that still fits 64 bits is an error and is not clamped.
    for (const char* spec : {".65536f", ".65536e", ".65536%", ".65537g", ".99999999999999f", "20.70000f"}) {
        SCOPED_TRACE(spec);
        auto r = qo::format_float(1.5, spec);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, qo::FormatError::Kind::Overflow);
    }
    auto big = qo::format_float(1.5, ".65535f");
    ASSERT_TRUE(big.has_value());
    // One digit, the point and 65535 decimals: 1 + 1 + 65535 = 65537.
    EXPECT_EQ(big->size(), 65537u);
    // A precision that does not fit 64 bits is no precision at all: the default applies.
    EXPECT_EQ(qo::format_float(0.5, ".99999999999999999999999f").value(), "0.500000");
}

// A signed value for the table; the loop splits it into a sign flag and a magnitude, the form
// format_int takes.
struct IntCase {
    long long v;
    const char* spec;
    const char* text;
};

TEST(FormatInt, SpecsAndPrefixes) {
    // Zero padding goes between the prefix and the digits, and the width counts sign and prefix:
    // "#012b" on -255 is "-0b" plus nine digits, one of them padding. With "#08b" the text already
    // has 11 characters, so nothing is added. Underscores split hexadecimal digits in fours,
    // giving 1_0000 for 65536. Width counts code points and not bytes, so the two-byte fill "é"
    // fills one column.
    const IntCase cases[] = {
        {255, "#x", "0xff"},
        {255, "#X", "0XFF"},
        {-255, "#012b", "-0b011111111"},
        {-255, "#08b", "-0b11111111"},
        {-42, "08", "-0000042"},
        {1234567, ",", "1,234,567"},
        {1234567, "_", "1_234_567"},
        {65536, "_x", "1_0000"},
        {65, "c", "A"},
        {12, "x>8", "xxxxxx12"},
        {12, "*^9", "***12****"},
        {12, "+", "+12"},
        {12, " ", " 12"},
        {-12, " ", "-12"},
        {123, "=+8", "+    123"},
        {0, "#o", "0o0"},
        {0x10FFFF, "c", "\U0010FFFF"},
        {233, "é^7", "éé233éé"},
        // Not CPython's: "c" aligns left by default and zero fill is never grouped.
        {65, "3c", "A  "},
        {1234, "08,", "0001,234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        bool neg = c.v < 0;
        auto r = qo::format_int(neg, mpz_class(static_cast<long>(neg ? -c.v : c.v)), c.spec);
        ASSERT_TRUE(r.has_value());
        // The result has two layers: the outer one holds an error, and the inner one is empty when
        // the spec is not an integer spec. Both must be filled before the double dereference.
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ(**r, c.text);
    }
}

TEST(FormatInt, ErrorsAndNonIntegerSpecs) {
    // For -1 the magnitude alone would be a valid character, so "c" has to look at the sign flag
    // too. 0xD800 is a surrogate, which has no valid UTF-8 encoding, and gets the same message as
    // a value past 0x10FFFF.
    const std::tuple<long long, const char*, const char*> errors[] = {
        {-1, "c", "%c arg not in range(0x110000)"},     {1114112, "c", "%c arg not in range(0x110000)"},
        {0xD800, "c", "%c arg not in range(0x110000)"}, {5, ".2d", "Precision not allowed in integer format specifier"},
        {5, ",x", "Cannot specify ',' with 'x'."},      {5, ",b", "Cannot specify ',' with 'b'."},
    };
    for (const auto& [v, spec, message] : errors) {
        SCOPED_TRACE(spec);
        auto r = qo::format_int(v < 0, mpz_class(static_cast<long>(v < 0 ? -v : v)), spec);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, qo::FormatError::Kind::Value);
        EXPECT_EQ(r.error().message, message);
    }
    // These specs are no error here: the call succeeds with an empty inner value, which leaves the
    // caller free to try the float form.
    for (const char* spec : {"f", ".2f", "e", "abc", "1048577", "é", "%"}) {
        SCOPED_TRACE(spec);
        auto r = qo::format_int(false, mpz_class(5), spec);
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->has_value());
    }
}

TEST(FormatInt, DigitLimitDecidedAtTheBoundary) {
    mpz_class ten;
    // 10^4299 is the smallest number with 4300 digits, so a digit estimate that is one too high
    // would wrongly reject it. The sign does not count towards the limit, hence 4301 characters
    // below.
    mpz_ui_pow_ui(ten.get_mpz_t(), 10, 4299); // 4300 digits
    auto ok = qo::format_int(true, ten, "");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ((*ok)->size(), 4301u);
    mpz_class over = ten * 10;
    auto bad = qo::format_int(false, over, "d");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, qo::int_digits_limit_message);
    // Hexadecimal digits are not limited.
    EXPECT_TRUE(qo::format_int(false, over, "x").has_value());
}

TEST(FormatSpec, ParseFields) {
    // An explicit fill and alignment win over the zero flag, which is still recorded.
    auto s = qo::parse_format_spec("*^+#012,.3f");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->fill, U'*');
    EXPECT_EQ(s->alignment, '^');
    EXPECT_EQ(s->sign, '+');
    EXPECT_TRUE(s->alternate);
    EXPECT_TRUE(s->zero);
    EXPECT_EQ(s->width, 12u);
    EXPECT_EQ(s->grouping, ',');
    EXPECT_TRUE(s->precision_given);
    EXPECT_EQ(s->precision, 3u);
    EXPECT_EQ(s->type, "f");

    // With no alignment given, a leading zero sets both the fill and the "=" alignment, which puts
    // padding after the sign.
    auto z = qo::parse_format_spec("010");
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ(z->fill, U'0');
    EXPECT_EQ(z->alignment, '=');

    // 1048576 is the largest width. A point without digits and a type longer than one character
    // are rejected as well.
    EXPECT_TRUE(qo::parse_format_spec("1048576").has_value());
    for (const char* bad : {"1048577", "99999999999999999999999", ".", ".f", "ff", "10.2ff"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qo::parse_format_spec(bad).has_value());
    }
}

TEST(FormatFraction, ExactFixedForm) {
    const std::tuple<long, long, const char*, const char*> cases[] = {
        {1, 3, ".5f", "0.33333"},   {5, 2, ".0f", "2"},     {7, 2, ".0f", "4"},
        {-1, 1000, ".2f", "-0.00"}, {2, 3, ".+2f", "0.67"}, {-7, 2, ".1f", "-3.5"},
        {1, 8, ".2f", "0.12"},      {3, 8, ".2f", "0.38"},  {123456789, 1, ".0f", "123456789"},
    };
    for (const auto& [n, d, spec, text] : cases) {
        SCOPED_TRACE(spec);
        mpq_class q(n, d);
        // The two-argument mpq_class constructor does not reduce, and GMP arithmetic expects
        // canonical fractions, so a new row such as 2/4 depends on this call.
        q.canonicalize();
        auto r = qo::format_fraction_fixed(q, spec);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, text);
    }
    // The exact form takes only a point, digits and "f", with an optional plus before the digits.
    // A width, another type or a missing or overlong precision yields no value.
    for (const char* spec : {"f", ".f", ".2e", "10.2f", ".12345678901234567f", ".+f"}) {
        SCOPED_TRACE(spec);
        EXPECT_FALSE(qo::format_fraction_fixed(mpq_class(1, 3), spec).has_value());
    }
}

TEST(FormatHelpers, GroupThousands) {
    EXPECT_EQ(qo::group_thousands("-1234567.25"), "-1,234,567.25");
    EXPECT_EQ(qo::group_thousands("inf"), "inf");
    EXPECT_EQ(qo::group_thousands("1.5e+20"), "1.5e+20");
    EXPECT_EQ(qo::group_thousands("123"), "123");
    EXPECT_EQ(qo::group_thousands("1234"), "1,234");
}

TEST(FormatHelpers, WideFieldsStayWithinTheLimit) {
    auto r = qo::format_float(1.5, "1048576");
    ASSERT_TRUE(r.has_value());
    // The three characters of "1.5" are padded with 1048573 spaces.
    EXPECT_EQ(r->size(), 1048576u);
    // Too wide a field makes the spec invalid; the float then falls back to its repr.
    EXPECT_EQ(qo::format_float(1.5, "1048577").value(), "1.5");
}

using namespace pyval;

// format(value, spec) by kind: texts from CPython unless marked.
TEST(FormatValue, ByKind) {
    // With an empty spec each kind prints its usual text, so a bool is True, but "d" treats it as
    // the integer 1. Integers move to the float form for specs such as ".2f". A complex number
    // loses its parentheses once a spec is given, and the spec applies to each part, keeping the
    // sign of a negative zero.
    const std::tuple<ScriptValue, const char*, const char*> cases[] = {
        {B(true), "", "True"},
        {L({I(1), I(2)}), "", "[1, 2]"},
        {S("abc"), "", "abc"},
        {None(), "", "None"},
        {C(1, 2), "", "(1+2j)"},
        {F(-0.0), "", "-0.0"},
        {F(1e16), "", "1e+16"},
        {Big("9223372036854775808"), "", "9223372036854775808"},
        {B(true), "d", "1"},
        {B(false), ".2f", "0.00"},
        {I(255), "#x", "0xff"},
        {I(5), ".2f", "5.00"},
        {I(7), ".12g", "7"},
        {I(-7), "", "-7"},
        {I(5), "abc", "5.0"},   // not a spec CPython accepts
        {I(5), "1048577", "5"}, // too wide: the spec is invalid and the float form applies
        {F(0.1 + 0.2), ".12g", "0.3"},
        {F(1234.5), ",.2f", "1,234.50"},
        {C(1, -2), ".1f", "1.0-2.0j"},
        {C(1, 2), ".1f", "1.0+2.0j"},
        {C(1.5, -0.0), ".1f", "1.5-0.0j"},
        {C(std::nan(""), 1), ".2f", "nan+1.00j"},
        {Pow10(30), ",", "1,000,000,000,000,000,000,000,000,000,000"},
        {Pow10(30), ",d", "1,000,000,000,000,000,000,000,000,000,000"},
        {Pow10(30), "d", "1000000000000000000000000000000"},
        {Pow10(30), ".3e", "1.000e+30"},
        {Pow10(30), ".12g", "1e+30"},
        {Big("-1000000000000000000000000000000"), "x", "-c9f2c9cd04674edea40000000"},
        {Big("1180591620717411303424"), "_x", "40_0000_0000_0000_0000"},
        {Big("1180591620717411303424"), "+,", "+1,180,591,620,717,411,303,424"},
        // Exact fixed forms of fractions, and the float form for every other spec.
        {Frac(1, 3), "", "1/3"},
        {Frac(1, 3), ".5f", "0.33333"},
        {Frac(5, 2), ".0f", "2"},
        {Frac(7, 2), ".0f", "4"},
        {Frac(-1, 1000), ".2f", "-0.00"},
        {Frac(1, 3), ".12g", "0.333333333333"},
        {Frac(1, 3), "e", "3.333333e-01"},
        {Frac(1, 3), "8.3f", "   0.333"},
    };
    for (const auto& [value, spec, text] : cases) {
        SCOPED_TRACE(qo::value_repr(value) + " with " + spec);
        EXPECT_EQ(show(qo::format_value(value, spec)), text);
    }
}

TEST(FormatValue, Errors) {
    // Strings, None and lists accept only the empty spec. 10^400 is beyond the range of a double,
    // so "e" overflows, and 10^4300 has 4301 digits, one over the decimal limit, with or without
    // grouping.
    const std::tuple<ScriptValue, const char*, const char*> cases[] = {
        {S("abc"), ">5", "Unsupported: format spec >5 for this value"},
        {None(), "x", "Unsupported: format spec x for this value"},
        {L(), "d", "Unsupported: format spec d for this value"},
        {I(-1), "c", "ValueError: %c arg not in range(0x110000)"},
        {I(5), ".2d", "ValueError: Precision not allowed in integer format specifier"},
        {I(5), ",x", "ValueError: Cannot specify ',' with 'x'."},
        {Pow10(400), "e", "OverflowError"},
        {Pow10(4300), "",
         "ValueError: Exceeds the limit (4300 digits) for integer string conversion; use "
         "sys.set_int_max_str_digits() to increase the limit"},
        {Pow10(4300), ",",
         "ValueError: Exceeds the limit (4300 digits) for integer string conversion; use "
         "sys.set_int_max_str_digits() to increase the limit"},
        {F(1.5), ".100000f", "OverflowError"},
        {Frac(1, 3), ".100000f", "OverflowError"},
    };
    for (const auto& [value, spec, text] : cases) {
        SCOPED_TRACE(spec);
        EXPECT_EQ(show(qo::format_value(value, spec)), text);
    }
}

} // namespace
