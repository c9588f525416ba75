#include "qo/text/num.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct FloatCase {
    double value;
    const char* repr;
    const char* json;
};

TEST(FloatText, ReprAndJsonLayouts) {
    const double inf = std::numeric_limits<double>::infinity();
    const FloatCase cases[] = {
        {1e16, "1e+16", "1e+16"},
        {1e15, "1000000000000000.0", "1000000000000000.0"},
        {1e-05, "1e-05", "0.00001"},
        {1e-06, "1e-06", "1e-6"},
        {0.0001, "0.0001", "0.0001"},
        {0.1, "0.1", "0.1"},
        {0.0, "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0"},
        {100.0, "100.0", "100.0"},
        {1000.0, "1000.0", "1000.0"},
        {0.05, "0.05", "0.05"},
        {1.5e-7, "1.5e-07", "1.5e-7"},
        {2.5e20, "2.5e+20", "2.5e+20"},
        {123456789012345678.0, "1.2345678901234568e+17", "1.2345678901234568e+17"},
        {0.30000000000000004, "0.30000000000000004", "0.30000000000000004"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {-1628.894626777442, "-1628.894626777442", "-1628.894626777442"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repr);
        EXPECT_EQ(qo::float_repr(c.value), c.repr);
        EXPECT_EQ(qo::json_float_text(c.value), c.json);
    }
    EXPECT_EQ(qo::float_repr(std::nan("")), "nan");
    EXPECT_EQ(qo::float_repr(inf), "inf");
    EXPECT_EQ(qo::float_repr(-inf), "-inf");
}

TEST(StrRepr, QuotesAndEscapes) {
    const std::pair<const char*, const char*> cases[] = {
        {"\t", "'\\t'"},
        {"\x07", "'\\x07'"},
        {"\x7f", "'\\x7f'"},
        {"it's", "\"it's\""},
        {"a'b\"c", "'a\\'b\"c'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"back\\slash\n\r", "'back\\\\slash\\n\\r'"},
        {"é", "'é'"},
        {"", "''"},
    };
    for (const auto& [text, repr] : cases) {
        SCOPED_TRACE(repr);
        EXPECT_EQ(qo::str_repr(text), repr);
    }
}

struct SigCase {
    unsigned digits;
    double value;
    const char* text;
};

// Expected texts are Python's format(value, '.{digits}g').
TEST(FormatSig, RoundsExactlyAndLaysOutLikeGeneralFormat) {
    const double inf = std::numeric_limits<double>::infinity();
    const SigCase cases[] = {
        {12, 0.1, "0.1"},
        {4, 1234.5, "1234"},     // tie to the even digit
        {4, 12345, "1.234e+04"}, // tie to the even digit, exponent form
        {6, 1e-05, "1e-05"},
        {6, 0.0001, "0.0001"},
        {6, 1628.894626777, "1628.89"},
        {6, 0.05, "0.05"},
        {6, 100, "100"},
        {6, 1e6, "1e+06"},
        {6, 123456789, "1.23457e+08"},
        {6, 0.0001234, "0.0001234"},
        {6, -2.5, "-2.5"},
        {4, 0.125, "0.125"},
        {0, 0.05, "0.05"},
        {0, 1234, "1e+03"},
        {6, 999999.4, "999999"},
        {6, 999999.6, "1e+06"},
        {1, 0.5, "0.5"},
        {1, 2.5, "2"},
        {1, 3.5, "4"},
        {1, 95, "1e+02"},
        {1, 0.95, "0.9"}, // the double lies below the tie
        {2, 9.9999, "10"},
        {2, -0.0625, "-0.062"},
        {3, 0.000123456, "0.000123"},
        {6, 2.5e-05, "2.5e-05"},
        {6, 1e-300, "1e-300"},
        {6, 1.5e300, "1.5e+300"},
        {3, 1e100, "1e+100"},
        {6, 5e-324, "4.94066e-324"},
        {12, 1e16, "1e+16"},
        {15, 1.0 / 3, "0.333333333333333"},
        {16, 9007199254740992.0, "9007199254740992"},
        {17, 0.1, "0.10000000000000001"},
        {20, 0.1, "0.10000000000000000555"},
        {17, 1e23, "9.9999999999999992e+22"},
        {25, 1e23, "99999999999999991611392"},
        {40, 1e22, "10000000000000000000000"},
        {6, 0.0, "0"},
        {6, -0.0, "-0"},
        {6, inf, "inf"},
        {6, -inf, "-inf"},
        {6, std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.digits));
        EXPECT_EQ(qo::format_sig(c.digits, c.value), c.text);
    }
}

TEST(FormatSig, LargeDigitCountsGiveTheExactValue) {
    std::string tiny = qo::format_sig(800, 5e-324);
    EXPECT_EQ(tiny.size(), 757u);
    EXPECT_EQ(tiny.substr(0, 12), "4.9406564584");
    EXPECT_EQ(tiny.substr(tiny.size() - 20), "265533447265625e-324");
    EXPECT_EQ(qo::format_sig(400, 1e300).substr(0, 24), "100000000000000005250476");
    EXPECT_EQ(qo::format_sig(400, 1e300).size(), 301u);
    EXPECT_EQ(qo::format_sig(1000000, 0.5), "0.5");
}

// Digits without trailing zeros and the decimal exponent of the first digit, from either a
// general-format text or a "%.Ne" text.
std::pair<std::string, int> decimal_of(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    int exp = 0;
    if (auto e = text.find('e'); e != std::string_view::npos) {
        exp = std::stoi(std::string(text.substr(e + 1)));
        text = text.substr(0, e);
    }
    std::string digits;
    int point = static_cast<int>(text.find('.'));
    if (point < 0) point = static_cast<int>(text.size());
    for (char c : text)
        if (c != '.') digits += c;
    std::size_t lead = digits.find_first_not_of('0');
    exp += point - 1 - static_cast<int>(lead);
    digits.erase(0, lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exp};
}

// glibc's printf rounds exactly, ties to even: the two must agree on every double.
TEST(FormatSig, AgreesWithExactPrintfOnRandomDoubles) {
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 20000; ++i) {
        double v;
        if (i % 2 == 0) {
            std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
        } else {
            // Short decimals, where ties and the shortest-digit path are common.
            std::string t = std::to_string(rng() % 2000000) + "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
            v = std::strtod(t.c_str(), nullptr);
        }
        if (!std::isfinite(v) || v == 0) continue;
        unsigned p = 1 + static_cast<unsigned>(rng() % 20);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(p) - 1, v);
        std::string text = qo::format_sig(p, v);
        SCOPED_TRACE(std::string(buf) + " vs " + text);
        ASSERT_EQ(decimal_of(text), decimal_of(buf));
        ASSERT_EQ(text[0] == '-', std::signbit(v));
    }
}

// The stack-only path of up to 17 digits must give, byte for byte, what the big-integer digits
// give: on random bit patterns, subnormals, exact halfway cases (small dyadic fractions) and the
// layout edges.
TEST(FormatSig, FastPathMatchesBigIntegerDigits) {
    std::mt19937_64 rng(7081);
    std::vector<double> values = {1e16,
                                  1e-05,
                                  0.1,
                                  -0.0,
                                  0.0,
                                  100.0,
                                  5e-324,
                                  0x1p-1022,
                                  0x1p-1074 * 3,
                                  std::numeric_limits<double>::max(),
                                  0.5,
                                  2.5,
                                  0.125,
                                  1e15,
                                  999999999999.5,
                                  0.0001,
                                  9.9999999999995e-5,
                                  1.0 / 3,
                                  -2.675,
                                  1e22,
                                  1e23};
    for (int i = 0; i < 60000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: {
            std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: { // subnormal
            std::uint64_t bits = (rng() & 0x000fffffffffffffULL) | (rng() & 0x8000000000000000ULL);
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 2: // k / 2^j: ties at many precisions
            v = std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 24));
            break;
        default: // values a computation returns: moderate magnitudes with 17 digits
            v = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
            break;
        }
        values.push_back(v);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        double v = values[i];
        unsigned p = i < 21 ? 12 : 1 + static_cast<unsigned>(i % 17);
        for (unsigned digits : {p, 12u}) {
            std::string exact = qo::format_sig_exact(digits, v);
            SCOPED_TRACE(exact + " at " + std::to_string(digits));
            ASSERT_EQ(qo::format_sig(digits, v), exact);
        }
    }
}

// Rounding without the text must land on the very double the text reads back to, sign of zero,
// subnormals, ties, the largest double and precisions past the fast path included.
TEST(RoundSig, MatchesReadingTheFormattedText) {
    std::mt19937_64 rng(5127);
    std::vector<double> values = {0.0, -0.0, 5e-324, -0x1p-1022, std::numeric_limits<double>::max(), 2.5,
                                  999999999999.5, 1e23, -HUGE_VAL, HUGE_VAL, 0.1, 9.9999999999995e-5,
                                  // 13 shortest digits ending in 5: the side of the tie the double lies on decides
                                  1.234567890125, 0.1000000000005, -2.0000000000005, 123456789012.5, 123456789013.5,
                                  7.000000000015e-300};
    for (int i = 0; i < 40000; ++i) {
        double v = 0;
        std::uint64_t bits = rng();
        if (i % 4 == 1) bits &= 0x800fffffffffffffULL; // subnormal
        std::memcpy(&v, &bits, sizeof v);
        if (i % 4 == 2) v = std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 24));
        if (i % 4 == 3) // what a computation returns: 17 digits at moderate magnitudes
            v = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 60) - 30);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        for (unsigned digits : {12u, static_cast<unsigned>(i % 20)}) {
            const std::string text = qo::format_sig(digits, v);
            SCOPED_TRACE(text + " at " + std::to_string(digits));
            const double want = *qo::parse_float_text(text), got = qo::round_sig(digits, v);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof want), 0);
        }
    }
    EXPECT_TRUE(std::isnan(qo::round_sig(12, std::nan(""))));
}

// float() of a decimal text reads the nearest double, as strtod does, whatever layout wrote it.
TEST(ParseFloatText, MatchesStrtodOnWrittenDoubles) {
    std::mt19937_64 rng(4410);
    for (int i = 0; i < 20000; ++i) {
        double v = 0;
        std::uint64_t bits = rng();
        if (i % 3 == 1) bits &= 0x800fffffffffffffULL;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        for (const std::string& text :
             {qo::float_repr(v), qo::json_float_text(v), qo::format_sig(1 + static_cast<unsigned>(i % 17), v)}) {
            SCOPED_TRACE(text);
            std::optional<double> got = qo::parse_float_text(text);
            ASSERT_TRUE(got.has_value());
            double want = std::strtod(text.c_str(), nullptr);
            ASSERT_EQ(std::memcmp(&*got, &want, sizeof want), 0);
        }
    }
}

TEST(Ratio, ReducesWithPositiveDenominator) {
    struct Case {
        std::int64_t n, d;
        std::optional<qo::Ratio> r;
    };
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {2, 4, qo::Ratio{1, 2}},         {1, -2, qo::Ratio{-1, 2}},     {-3, -6, qo::Ratio{1, 2}},
        {0, -5, qo::Ratio{0, 1}},        {7, 0, std::nullopt},          {min, 1, qo::Ratio{min, 1}},
        {min, 2, qo::Ratio{min / 2, 1}}, {1, min, std::nullopt}, // the sign cannot move to the numerator
        {min, -1, std::nullopt},         {max, -1, qo::Ratio{-max, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        EXPECT_EQ(qo::Ratio::make(c.n, c.d), c.r);
    }
}

TEST(Ratio, CheckedArithmetic) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    using R = qo::Ratio;
    EXPECT_EQ(qo::ratio_add(R{1, 2}, R{1, 3}), (R{5, 6}));
    EXPECT_EQ(qo::ratio_sub(R{1, 2}, R{1, 2}), (R{0, 1}));
    EXPECT_EQ(qo::ratio_mul(R{-2, 3}, R{3, 4}), (R{-1, 2}));
    // Intermediate products past 64 bits are fine when the reduced result fits.
    EXPECT_EQ(qo::ratio_mul(R{max, 2}, R{2, max}), (R{1, 1}));
    EXPECT_EQ(qo::ratio_add(R{max, 1}, R{1, 1}), std::nullopt);
    EXPECT_EQ(qo::ratio_sub(R{-max, 1}, R{2, 1}), std::nullopt);
    EXPECT_EQ(qo::ratio_mul(R{max, 1}, R{2, 1}), std::nullopt);
    EXPECT_EQ(qo::ratio_add(R{1, max}, R{1, max - 1}), std::nullopt);
}

TEST(ParseRatioText, WholeFractionAndDecimalForms) {
    using R = qo::Ratio;
    const std::pair<const char*, std::optional<R>> cases[] = {
        {"3", R{3, 1}},
        {" -2 ", R{-2, 1}},
        {"+4", R{4, 1}},
        {"2/4", R{1, 2}},
        {"1/-2", R{-1, 2}},
        {" 3 / 6 ", R{1, 2}},
        {"1/0", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"1/2/3", std::nullopt},
        {"0.125", R{1, 8}},
        {"0.5", R{1, 2}},
        {"-0.25", R{-1, 4}},
        {"1.50", R{3, 2}},
        {"-.5", R{-1, 2}},
        {"5.", R{5, 1}},
        {".", std::nullopt},
        {"1.5.2", std::nullopt},
        {"0.000000000000000001", R{1, 1000000000000000000}},
        {"0.0000000000000000001", std::nullopt}, // 19 decimals
        {"9223372036854775807", R{9223372036854775807, 1}},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", R{std::numeric_limits<std::int64_t>::min(), 1}},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, r] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::parse_ratio_text(text), r);
    }
}

// The number before a unit is the whole run of digits and points, which the caller's parse judges.
TEST(LeadingNumber, TheRunOfDigitsAndPointsBeforeAUnit) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"12 m", 2},
        {"12m", 2},
        {"-3.5 kg", 4},
        {"+.5", 3},
        {"5. s", 2},
        {"2.5e-3kg", 6},
        {"1E3", 3},
        {"4e", 1},
        {"4e+ m", 1},
        {"4em", 1},
        {"1.2.3 m", 5},
        {"1..2", 4},
        {".e5 m", 3},
        {"..", 0},
        {".", 0},
        {"+", 0},
        {"- 5", 0},
        {"e5", 0},
        {"", 0},
        {"\xE2\x88\x92"
         "5",
         0},
        {"\xD9\xA1", 0},
        {"007", 3},
        {"1e5e5", 3},
        {".5.5", 4},
    };
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::leading_number_length(text), length);
    }
}

TEST(ParseDecimalText, NearestDoubleWithOverflowAndUnderflow) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},          {"-2e3", -2000.0},       {"+.5", 0.5},
        {"5.", 5.0},           {"1e400", inf},          {"-1e400", -inf},
        {"1e-400", 0.0},       {"0e999999999999", 0.0}, {"0.1e-323", 0.0},
        {"2e-320", 2e-320},    {"1e", std::nullopt},    {".", std::nullopt},
        {"inf", std::nullopt}, {"1.2.3", std::nullopt}, {" 1", std::nullopt},
        {"", std::nullopt},    {"0.000001e310", 1e304},
    };
    for (const auto& [text, v] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::parse_decimal_text(text), v);
    }
    EXPECT_TRUE(std::signbit(*qo::parse_decimal_text("-1e-400")));
}

TEST(QuoteExcerpt, LongTextsByTheirFirstSixtyCharacters) {
    const std::string a60(60, 'a');
    EXPECT_EQ(qo::quote_excerpt("it's"), "\"it's\"");
    EXPECT_EQ(qo::quote_excerpt(a60), "'" + a60 + "'");
    EXPECT_EQ(qo::quote_excerpt(a60 + "bc"), "'" + a60 + "' \u2026 (62 characters)");
    // A broken byte counts as one character and is cut whole, as is every sequence.
    EXPECT_EQ(qo::quote_excerpt(std::string(59, 'a') + "\xff\u00e9"),
              "'" + std::string(59, 'a') + "\xff' \u2026 (61 characters)");
    EXPECT_EQ(qo::clip_excerpt(a60), a60);
    EXPECT_EQ(qo::clip_excerpt(a60 + "\u00e9"), a60 + " \u2026 (61 characters)");
    EXPECT_EQ(qo::clip_excerpt(""), "");
}

// Control, format, line and paragraph separator characters are quoted by their code points: an
// escape sequence or a line end would reach the screen, a byte order mark would make a refused
// "1000" look like a good number, and a right-to-left override would turn the sentence.
TEST(QuoteExcerpt, InvisibleCharactersByTheirCodePoints) {
    const std::pair<const char*, const char*> quoted[] = {
        {"\ufeff1000", "'<U+FEFF>1000'"},         {"1\u200b000", "'1<U+200B>000'"},
        {"1\u2060000", "'1<U+2060>000'"},         {"\u200e5\u200f", "'<U+200E>5<U+200F>'"},
        {"\u202a5\u202c", "'<U+202A>5<U+202C>'"}, {"5\u202e%", "'5<U+202E>%'"},
        {"\u20665\u2069", "'<U+2066>5<U+2069>'"}, {"1\u0085000", "'1<U+0085>000'"},
        {"1\t000\x07", "'1<U+0009>000<U+0007>'"}, {"1\u00a0000", "'1\u00a0000'"},
    };
    for (const auto& [text, quote] : quoted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::quote_excerpt(text), quote);
    }
    EXPECT_EQ(qo::clip_excerpt("rate\u202e"), "rate<U+202E>");
}

// Every character of the categories Cc, Cf, Zl and Zp, ASCII ones included, in a quote and in a
// text shown as it stands (a question's notes): ESC, NUL and DEL once reached the screen raw, or as
// an escape in a quote.
TEST(QuoteExcerpt, EveryControlCharacterByItsCodePoint) {
    struct Case {
        std::string text;
        const char* quoted;
        const char* clipped;
    };
    const Case cases[] = {
        {"1\x1b"
         "000",
         "'1<U+001B>000'", "1<U+001B>000"},
        {std::string("1\0"
                     "000",
                     5),
         "'1<U+0000>000'", "1<U+0000>000"},
        {"1\x7f", "'1<U+007F>'", "1<U+007F>"},
        {"a\nb\rc\td", "'a<U+000A>b<U+000D>c<U+0009>d'", "a<U+000A>b<U+000D>c<U+0009>d"},
        {"1\u0085"
         "000",
         "'1<U+0085>000'", "1<U+0085>000"},
        {"1\u009b"
         "000",
         "'1<U+009B>000'", "1<U+009B>000"},
        {"1\u2028"
         "000",
         "'1<U+2028>000'", "1<U+2028>000"},
        {"1\u2029"
         "000",
         "'1<U+2029>000'", "1<U+2029>000"},
        {"\ufeff"
         "5",
         "'<U+FEFF>5'", "<U+FEFF>5"},
        // Spaces are no controls, and a quote and a backslash keep their escapes.
        {"1\u00a0000\u3000", "'1\u00a0000\u3000'", "1\u00a0000\u3000"},
        {"it's \\", "\"it's \\\\\"", "it's \\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(qo::quote_excerpt(c.text), c.quoted);
        EXPECT_EQ(qo::clip_excerpt(c.text), c.clipped);
    }
}

// A long list is cut between two of its entries, never inside a number: "…, 16, 1" would show a 1
// that the list does not hold.
TEST(QuoteExcerpt, ALongListIsCutBetweenEntries) {
    std::string list;
    for (int k = 1; k <= 40; ++k) list += (k > 1 ? ", " : "") + std::to_string(k);
    EXPECT_EQ(qo::quote_excerpt(list),
              "'1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,' \u2026 (149 characters)");
    std::string decimals, eight;
    for (int k = 0; k < 20; ++k) decimals += "0.125, ";
    for (int k = 0; k < 8; ++k) eight += "0.125, ";
    eight.pop_back();
    EXPECT_EQ(qo::clip_excerpt(decimals), eight + " \u2026 (140 characters)");
}

} // namespace
