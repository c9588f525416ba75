#include "qo/num.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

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

} // namespace
