#include "qo/figures/draw.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;

struct TickCase {
    const char* name;
    Axis axis;
    std::vector<double> want;
};

TEST(FiguresAxisTicks, OneTwoFiveStepsAndDecades) {
    double inf = std::numeric_limits<double>::infinity();
    const TickCase cases[] = {
        {"0..1 in steps of 0.2", Axis::horizontal(0, 1, false), {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {"-0.1..0.1 in steps of 0.05", Axis::horizontal(-0.1, 0.1, false), {-0.1, -0.05, 0, 0.05, 0.1}},
        {"bars of 3, -2 and 5", Axis::vertical(-2.42, 5.42, false), {-2, 0, 2, 4}},
        {"zero span", Axis::horizontal(3, 3, false), {3}},
        {"infinite bound", Axis::horizontal(0, inf, false), {0}},
        {"a span of one ulp gives one tick", Axis::horizontal(1, 1 + 0x1p-52, false), {1 - 0x1p-53}},
        {"log 0.5..2000", Axis::horizontal(0.5, 2000, true), {1, 10, 100, 1000}},
        {"log 2..8: the geometric middle", Axis::vertical(2, 8, true), {4}},
        {"log over 16 decades, every third", Axis::vertical(1e-3, 1e12, true), {1e-3, 1, 1e3, 1e6, 1e9, 1e12}},
        {"log over 601 decades", Axis::vertical(1e-300, 1e300, true), {1e-300, 1e-199, 1e-98, 1e3, 1e104, 1e205}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> got = axis_ticks(c.axis);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.want[i]) << "tick " << i;
    }
}

TEST(FiguresAxisTicks, TickNearZeroIsExactlyZero) {
    std::vector<double> got = axis_ticks(Axis::horizontal(-0.1, 0.1, false));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2], 0.0);
    EXPECT_FALSE(std::signbit(got[2]));
}

TEST(FiguresAxisTicks, DecadesBeyondTheIntRangeDoNotOverflow) {
    // The upper exponent saturates at the int32 maximum; stepping past it must end the list.
    std::vector<double> got = axis_ticks(Axis::vertical(1e-5, std::numeric_limits<double>::infinity(), true));
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.size(), 7u);
    EXPECT_DOUBLE_EQ(got[0], 1e-5);
}

TEST(FiguresDrawAxes, WritesGridTicksFrameLabelsAndNote) {
    std::string out;
    draw_axes(out, Axis::horizontal(2, 8, true), Axis::vertical(2, 8, true), "Time t", "Value & more", "AV = 1");
    EXPECT_EQ(out, R"(<line class="qop-g" x1="300.0" y1="44" x2="300.0" y2="278"/>)"
                   R"(<text class="qop-t" x="300.0" y="298" text-anchor="middle">4</text>)"
                   R"(<line class="qop-g" x1="96" y1="161.0" x2="504" y2="161.0"/>)"
                   R"(<text class="qop-t" x="90" y="166.0" text-anchor="end">4</text>)"
                   R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)"
                   R"(<text class="qop-l" x="300.0" y="326" text-anchor="middle">Time t</text>)"
                   R"~(<text class="qop-l" transform="translate(16,161.0) rotate(-90)" text-anchor="middle">)~"
                   R"(Value &amp; more</text>)"
                   R"(<text class="qop-mt" x="96" y="20">AV = 1</text>)");
}

TEST(FiguresDrawAxes, WithoutAxesOrLabelsOnlyTheFrame) {
    std::string out;
    draw_axes(out, std::nullopt, std::nullopt, "", "", "");
    EXPECT_EQ(out, R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)");
}

TEST(FiguresDrawAxes, CutsLongLabelsAndWritesLargeTicksInExponentForm) {
    std::string out;
    draw_axes(out, std::nullopt, Axis::vertical(0, 1234567, false), std::string(63, 'x'), std::string(35, 'y'), "");
    EXPECT_NE(out.find(">" + std::string(59, 'x') + "...</text>"), std::string::npos);
    EXPECT_NE(out.find(">" + std::string(31, 'y') + "...</text>"), std::string::npos);
    EXPECT_NE(out.find(">1.2e+06</text>"), std::string::npos);
}

TEST(FiguresTailText, KeepsTheEnd) {
    const struct {
        const char* text;
        std::size_t n;
        const char* want;
    } cases[] = {
        {"abcdefgh", 5, "..fgh"}, {"abc", 5, "abc"}, {"abcdefgh", 2, ".."}, {"ab", 2, "ab"}, {"αβγδεζ", 4, "..εζ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tail_text(c.text, c.n), c.want);
    }
}

} // namespace
