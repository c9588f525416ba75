/*
 * Checks the axes of a figure: which ticks an axis gets, the SVG written for grid, frame and
 * labels, and how texts are cut, moved or kept apart. The frame runs from 96 to 504 across and
 * from 44 to 278 down, and most expected positions follow from these four numbers. Markup is
 * compared whole where the order of elements counts, and searched for fragments elsewhere.
 */
#include "figure_checks.hpp"
#include "figures/draw.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo_test::occurrences;

// The wanted ticks are in ascending order, as they are compared by index.
struct TickCase {
    const char* name;
    Axis axis;
    std::vector<double> want;
};

TEST(FiguresAxisTicks, OneTwoFiveStepsAndDecades) {
    double inf = std::numeric_limits<double>::infinity();
    // Linear ticks are the multiples of the step inside the range, so -2.42 to 5.42 at a step of 2
    // begins at -2 and ends at 4. A log axis without a power of ten inside gets one tick at the
    // geometric middle: the root of 2 * 8 is 4. Many decades are thinned by a whole step of
    // exponents: from -300 a step of 101 gives -300, -199, -98, 3, 104 and 205, and the next, 306,
    // is past the end.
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
        // The sizes must agree before the loop below indexes both lists; a mismatch ends the test,
        // later cases included.
        ASSERT_EQ(got.size(), c.want.size());
        // EXPECT_DOUBLE_EQ allows 4 units in the last place, so a tick computed as 3 * 0.2, which
        // is not quite 0.6, still passes.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.want[i]) << "tick " << i;
    }
}

TEST(FiguresAxisTicks, TickNearZeroIsExactlyZero) {
    std::vector<double> got = axis_ticks(Axis::horizontal(-0.1, 0.1, false));
    ASSERT_EQ(got.size(), 5u);
    // Compared exactly, because a rounding remainder in place of zero would be written out as a
    // tiny number in the label.
    EXPECT_EQ(got[2], 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit can tell them apart.
    EXPECT_FALSE(std::signbit(got[2]));
}

TEST(FiguresAxisTicks, DecadesBeyondTheIntRangeDoNotOverflow) {
    // The upper exponent saturates at the int32 maximum; stepping past it must end the list.
    std::vector<double> got = axis_ticks(Axis::vertical(1e-5, std::numeric_limits<double>::infinity(), true));
    // An empty list must stop the test here, since the first tick is read below.
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.size(), 7u);
    EXPECT_DOUBLE_EQ(got[0], 1e-5);
}

TEST(FiguresDrawAxes, WritesGridTicksFrameLabelsAndNote) {
    std::string out;
    // From 2 to 8 on a log scale the only tick is 4, exactly halfway, so its grid lines are at 96
    // + 408 / 2 = 300 and 44 + 234 / 2 = 161. The "&" in the label must come out escaped.
    draw_axes(out, Axis::horizontal(2, 8, true), Axis::vertical(2, 8, true), "Time t", "Value & more", "AV = 1");
    // SVG paints in document order, so the frame written after the grid lines covers their ends.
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

// The texts of the frame are placed before any label; a label must keep 2 clear of them across
// and 1 up and down.
TEST(FiguresDrawAxes, ItsTextsAreInTheWayOfLabels) {
    std::string out;
    PlacedTexts placed;
    draw_axes(out, Axis::horizontal(2, 8, true), Axis::vertical(2, 8, true), "Time t", "Value & more", "AV = 1",
              &placed);
    const double tick_end = 300 + mono_text_width("4", 14) / 2; // the x tick label "4" centred at 300
    // The arguments of text_box are x, baseline, width, height and anchor. A box of height 13 has
    // its top 10.4 above the baseline, so a baseline of 44 + 1.5 + 10.4 puts the top 1.5 under the
    // frame's top line. The cases come in pairs on either side of a limit: 1.5 clears that line
    // and 1 does not.
    const struct {
        const char* name;
        TextBox box;
        bool clear;
    } cases[] = {
        {"on the x tick label", text_box(300, 298, 10, 13, Anchor::middle), false},
        {"1 right of the x tick label", text_box(tick_end + 1, 298, 10, 13, Anchor::start), false},
        {"3 right of the x tick label", text_box(tick_end + 3, 298, 10, 13, Anchor::start), true},
        {"on the y tick label", text_box(85, 166, 10, 13, Anchor::end), false},
        {"on the x axis label", text_box(300, 326, 10, 13, Anchor::middle), false},
        {"on the turned y axis label", text_box(6, 130, 8, 10, Anchor::start), false},
        {"beside the turned label's end", text_box(6, 240, 8, 10, Anchor::start), true},
        {"on the note", text_box(100, 20, 10, 13, Anchor::start), false},
        {"a line below the note", text_box(100, 20 + 15, 10, 13, Anchor::start), true},
        {"in the frame", text_box(300, 161, 40, 13, Anchor::middle), true},
        {"across the frame's top line", text_box(300, 50, 40, 13, Anchor::middle), false},
        {"1.5 under the top line", text_box(300, 44 + 1.5 + 10.4, 40, 13, Anchor::middle), true},
        {"1 under the top line", text_box(300, 44 + 1 + 10.4, 40, 13, Anchor::middle), false},
        {"on the frame's right line", text_box(480, 161, 40, 13, Anchor::start), false},
        {"2.5 left of the right line", text_box(501.5, 161, 40, 13, Anchor::end), true},
        {"past the canvas's right edge", text_box(515, 20, 10, 13, Anchor::start), false},
        {"above the canvas", text_box(300, 5, 10, 13, Anchor::start), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placed.clear(c.box), c.clear);
    }
    // Once placed, a label is in the way of the next.
    const TextBox label = text_box(300, 161, 40, 13, Anchor::middle);
    // This is the box of the "in the frame" case above; it can still be placed because clear()
    // only asks and records nothing, while place() also records the box.
    EXPECT_TRUE(placed.place(label));
    EXPECT_FALSE(placed.place(text_box(310, 165, 40, 13, Anchor::middle)));
}

// Tick labels that would touch (2 apart across, as any two texts) are thinned to every second one,
// from the first; every tick keeps its grid line.
TEST(FiguresDrawAxes, TickLabelsThatWouldTouchAreThinnedToEverySecond) {
    // Eight ticks have seven gaps: 408 / 7 is 58.3 across, too little for labels 59 wide, while
    // 234 / 7 is 33.4 up the frame, ample for one line of text. The lines field counts grid lines,
    // which stay at 8 even where only four labels are left.
    const struct {
        const char* name;
        Axis axis;
        std::vector<std::string> labels;
        std::size_t lines;
    } cases[] = {
        // 1000 apart are 58.3 across, "1.1e+04" and "1.2e+04" 59 wide each.
        {"eight ticks of up to 59 across, 58.3 apart",
         Axis::horizontal(9000, 16000, false),
         {"9000", "1.1e+04", "1.3e+04", "1.5e+04"},
         8},
        {"short labels keep every tick", Axis::horizontal(0, 0.04, false), {"0", "0.01", "0.02", "0.03", "0.04"}, 5},
        {"eight ticks up the frame, 33 apart",
         Axis::vertical(9000, 16000, false),
         {"9000", "1e+04", "1.1e+04", "1.2e+04", "1.3e+04", "1.4e+04", "1.5e+04", "1.6e+04"},
         8},
    };
    // Only tick labels have the class qop-t; axis labels and the note have others, so they are not
    // captured.
    static const std::regex label(R"(<text class="qop-t"[^>]*>([^<]*)</text>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // The direction is told from the pixel range: a horizontal axis starts at the frame's left
        // side. The other axis is then left out, so every label and grid line found belongs to the
        // axis under test.
        const bool across = c.axis.pixel_start == kFrameLeft;
        draw_axes(out, across ? std::optional(c.axis) : std::nullopt, across ? std::nullopt : std::optional(c.axis), "",
                  "", "");
        std::vector<std::string> drawn;
        for (auto m = std::sregex_iterator(out.begin(), out.end(), label); m != std::sregex_iterator(); ++m)
            drawn.push_back((*m)[1]);
        EXPECT_EQ(drawn, c.labels) << out;
        EXPECT_EQ(occurrences(out, R"(<line class="qop-g")"), c.lines);
    }
}

// A label moves the least way into the frame, to keep 2.5 from the middle of its sides and 1.5
// from its top and bottom; one wider than the frame starts at its left.
TEST(FiguresMovedInsideFrame, TheLeastMoveThatKeepsClearOfTheLines) {
    // Boxes are given as left, right, top, bottom. The allowed area is 98.5 to 501.5 across and
    // 45.5 to 276.5 down. A box from 480 to 527 is 25.5 too far right and moves to 454.5 to 501.5,
    // its width of 47 unchanged. One 450 wide cannot fit in 403, so it starts at 98.5 and runs out
    // on the right.
    const struct {
        const char* name;
        TextBox box, want;
    } cases[] = {
        {"inside: where it was", {200, 240, 100, 113}, {200, 240, 100, 113}},
        {"past the right side", {480, 527, 100, 113}, {454.5, 501.5, 100, 113}},
        {"past the left side", {69, 109, 100, 113}, {98.5, 138.5, 100, 113}},
        {"across the top", {200, 240, 44.6, 57.6}, {200, 240, 45.5, 58.5}},
        {"across the bottom", {200, 240, 268.1, 281.1}, {200, 240, 263.5, 276.5}},
        {"past a corner", {480, 527, 40, 53}, {454.5, 501.5, 45.5, 58.5}},
        {"wider than the frame", {50, 500, 100, 113}, {98.5, 548.5, 100, 113}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextBox got = moved_inside_frame(c.box);
        EXPECT_DOUBLE_EQ(got.left, c.want.left);
        EXPECT_DOUBLE_EQ(got.right, c.want.right);
        EXPECT_DOUBLE_EQ(got.top, c.want.top);
        EXPECT_DOUBLE_EQ(got.bottom, c.want.bottom);
    }
}

// Monospace at 10 is 6.02 a character, the ellipsis too.
TEST(FiguresCutToWidth, KeepsTheLongestHeadThatFitsWithItsEllipsis) {
    // A room of 36.2 holds six characters, so eight letters become five and the ellipsis. Spaces
    // and dots at the end of the head are dropped before the ellipsis: "abcd..." gives "abcd…".
    // The ellipsis is written even when the room is less than its own width. Greek letters count
    // as one character each, not as their two bytes.
    const struct {
        const char* text;
        double room;
        const char* want;
    } cases[] = {
        {"abcdef", 36.2, "abcdef"},      {"abcdefgh", 36.2, "abcde…"}, {"ab cdefgh", 24.1, "ab…"},
        {"abcdefgh...", 36.2, "abcde…"}, {"abcd...", 36.2, "abcd…"},   {"abcdefgh", 5, "…"},
        {"αβγδεζηθ", 36.2, "αβγδε…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cut_to_width(c.text, c.room, mono_text_width, 10), c.want);
    }
}

TEST(FiguresDrawAxes, WithoutAxesOrLabelsOnlyTheFrame) {
    std::string out;
    // An empty text must leave no element at all, not an empty one, which is why the whole output
    // is compared.
    draw_axes(out, std::nullopt, std::nullopt, "", "", "");
    EXPECT_EQ(out, R"(<rect class="qop-f" x="96" y="44" width="408" height="234"/>)");
}

TEST(FiguresDrawAxes, CutsLongLabelsAndWritesLargeTicksInExponentForm) {
    std::string out;
    // Narrow letters: 62 of them fit the canvas.
    draw_axes(out, std::nullopt, Axis::vertical(0, 1234567, false), std::string(63, 'i'), std::string(35, 'y'), "");
    // The dots count towards the limit: 59 letters and 3 dots make the 62 that fit. The leading
    // ">" pins the start of the text, as a longer run of letters would otherwise match too.
    EXPECT_NE(out.find(">" + std::string(59, 'i') + "...</text>"), std::string::npos);
    EXPECT_NE(out.find(">" + std::string(31, 'y') + "...</text>"), std::string::npos);
    // The highest tick below 1234567 is 1200000.
    EXPECT_NE(out.find(">1.2e+06</text>"), std::string::npos);
}

// Texts whose runs would pass the canvas's edges are cut or moved to stay on it.
TEST(FiguresDrawAxes, TextsStayOnTheCanvas) {
    // The character limit falls inside this list: "1870," would end at character 47, so the cut
    // comes after "1650,". When not even the first entry fits, the whole second part goes, rather
    // than leaving an open bracket with nothing in it.
    const std::string list = "total_reserve = 981.4;  ultimate = [1650, 1870, 2010, 2230]";
    const struct {
        const char* name;
        std::optional<Axis> x;
        std::string x_label, note, want;
    } cases[] = {
        // 46 monospace characters fit between x 96 and the canvas's end.
        {"headline cut after a list entry", std::nullopt, "", list,
         R"(<text class="qop-mt" x="96" y="20">total_reserve = 981.4;  ultimate = [1650, …</text>)"},
        {"headline cut after its first part", std::nullopt, "", "total_reserve = 981.4;  ultimate = [16500000000000]",
         R"(<text class="qop-mt" x="96" y="20">total_reserve = 981.4; …</text>)"},
        {"headline cut after a word", std::nullopt, "", "the answer is a rather long sentence without any list in it",
         R"(<text class="qop-mt" x="96" y="20">the answer is a rather long sentence without …</text>)"},
        {"headline of 46 characters", std::nullopt, "", std::string(46, 'h'),
         R"(<text class="qop-mt" x="96" y="20">)" + std::string(46, 'h') + "</text>"},
        // A bold W is 16.5 wide: centred on 300, 25 of them and the dots end within 520.
        {"wide axis label", std::nullopt, std::string(30, 'W'), "",
         R"(<text class="qop-l" x="300.0" y="326" text-anchor="middle">)" + std::string(25, 'W') + "...</text>"},
        // "0.04" is 33.7 wide: centred on its tick at 504 it would end at 520.9; it ends at 519,
        // a unit short of the edge against the rounding of its position.
        {"tick label at the frame's end", Axis::horizontal(0, 0.04, false), "", "",
         R"(<line class="qop-g" x1="504.0" y1="44" x2="504.0" y2="278"/>)"
         R"(<text class="qop-t" x="502.1" y="298" text-anchor="middle">0.04</text>)"},
        {"tick label inside", Axis::horizontal(0, 0.04, false), "", "",
         R"(<text class="qop-t" x="198.0" y="298" text-anchor="middle">0.01</text>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case keeps the markup of earlier cases out of the search.
        std::string out;
        draw_axes(out, c.x, std::nullopt, c.x_label, "", c.note);
        EXPECT_NE(out.find(c.want), std::string::npos) << out;
    }
}

TEST(FiguresTailText, KeepsTheEnd) {
    // The limit n counts characters and includes the two dots: 5 keeps three letters, 2 keeps
    // none. A text of at most n characters is returned unchanged, and Greek letters are never
    // split into bytes.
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
