/*
 * Checks how one input of a request is varied for a sweep: which range is covered, which points
 * are taken from it, how each point is written back into the inputs, and how the varied input is
 * named on an axis. Small builders make the SweepCandidate objects, and each table-driven test
 * passes them to one or two functions and compares the result with hand-worked values.
 * SCOPED_TRACE names the table row, so a failure inside a loop can be traced to its case. The
 * tests share nothing but the builders and a NaN constant.
 */
#include "figures/sweep.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo::InputValue;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "name=repr" of every pair, in order.
std::string shown(const qo::RequestInputs& inputs) {
    // Values are shown by their repr, so a text '2.0' and a number 2.0 look different and a change
    // of type shows up in the comparison.
    std::string out;
    for (const auto& [name, value] : inputs)
        out += (out.empty() ? "" : "; ") + name + "=" + qo::input_value_repr(value);
    return out;
}

// The base for the other builders; fields not set here keep the defaults of SweepCandidate, and
// tests change them afterwards.
SweepCandidate whole(const char* symbol, double v) {
    SweepCandidate c;
    c.symbol = symbol;
    c.value = v;
    return c;
}

SweepCandidate entry(const char* symbol, std::vector<double> values, std::uint64_t index, std::uint64_t columns = 0) {
    // The value is read before the list is moved from below; at() throws if the index is outside
    // the list. The index is zero-based and, for a matrix, runs row by row.
    SweepCandidate c = whole(symbol, values.at(index));
    c.kind = CandidateKind::entry;
    c.values = std::move(values);
    c.index = index;
    c.matrix = columns > 0;
    c.columns = columns;
    return c;
}

SweepCandidate in_text(const char* symbol, std::string text, std::size_t start, std::size_t end) {
    // Start and end are byte offsets with the end excluded: in "ages 30 to 60", 5 and 7 select
    // "30". The number must be parsed before the text is moved into the candidate.
    SweepCandidate c = whole(symbol, std::stod(text.substr(start, end - start)));
    c.integer = true;
    c.text = NumberInText{std::move(text), start, end};
    return c;
}

TEST(FiguresWithCandidateValue, TheVariedValueIsWrittenAsAUserWouldTypeIt) {
    SweepCandidate seconds = whole("t", 2);
    seconds.written_unit = "s";
    SweepCandidate count = whole("t", 2);
    count.integer = true;
    SweepCandidate zero_columns = entry("t", {1, 2}, 0);
    // Set by hand because entry() marks a candidate as a matrix only when columns is above 0, and
    // this case needs a matrix with 0 columns.
    zero_columns.matrix = true;
    // In the matrix case, index 3 with 2 columns is row 3 / 2 = 1 and column 3 % 2 = 1, counted
    // from 0, so the last cell changes. In the last case "â" takes two bytes, so the minus sign is
    // byte 5 and the range 6 to 8 covers just "30"; the sign stays in front of the new 7.
    const struct {
        const char* what;
        SweepCandidate candidate;
        double x;
        std::string want;
    } cases[] = {
        {"the written unit is kept", seconds, 2.5, "'2.5 s'"},
        {"no unit, no trailing space", whole("t", 2), 12, "'12.0'"},
        {"exponent form", seconds, 1e16, "'1e+16 s'"},
        {"integer rounds half away from zero", count, 2.5, "'3'"},
        {"negative half", count, -2.5, "'-3'"},
        {"NaN", count, kNaN, "'0'"},
        {"saturates", count, 1e300, "'9223372036854775807'"},
        {"vector entry", entry("t", {1.0, 2.5, 4.0}, 1), 3, "'1.0, 3.0, 4.0'"},
        {"matrix entry", entry("t", {1, 2, 3, 4}, 3, 2), 0.5, "'1.0 2.0; 3.0 0.5'"},
        {"one-column matrix", entry("t", {1, 2, 3}, 0, 1), 1, "'1.0; 2.0; 3.0'"},
        {"a short last row", entry("t", {1, 2, 3}, 2, 2), 9, "'1.0 2.0; 9.0'"},
        {"no columns count as one", zero_columns, 5, "'5.0; 2.0'"},
        {"number inside a text", in_text("t", "ages 30 to 60", 5, 7), 35.4, "'ages 35 to 60'"},
        {"around the number byte for byte", in_text("t", "âge -30 €", 6, 8), 7, "'âge -7 €'"},
    };
    // The varied input sits between two others of different types, so a lost neighbour, a changed
    // type or a changed order would show.
    const qo::RequestInputs inputs{
        {"a", InputValue::integer(1)}, {"t", InputValue::number(2)}, {"b", InputValue::text("x")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(with_candidate_value(inputs, c.candidate, c.x)), "a=1; t=" + c.want + "; b='x'");
    }
    EXPECT_EQ(shown(inputs), "a=1; t=2.0; b='x'") << "the given list is untouched";
}

TEST(FiguresWithCandidateValue, EveryPairOfTheNameAndNoOther) {
    // The name t occurs twice, with different types, and both pairs must be replaced in place.
    // Names are matched case-sensitively, and a name that is absent is not added.
    const qo::RequestInputs inputs{
        {"t", InputValue::number(1)}, {"u", InputValue::json(qo::json::Value(true))}, {"t", InputValue::text("2")}};
    EXPECT_EQ(shown(with_candidate_value(inputs, whole("t", 1), 4)), "t='4.0'; u=True; t='4.0'");
    EXPECT_EQ(shown(with_candidate_value(inputs, whole("T", 1), 4)), shown(inputs));
    EXPECT_EQ(shown(with_input_text(inputs, "u", "")), "t=1.0; u=''; t='2'");
    EXPECT_EQ(shown(with_input_text(inputs, "v", "x")), shown(inputs));
}

// One row of the window table: the candidate's settings, then the expected ends lo and hi. Rows
// use designated initializers, which C++ requires in declaration order, so moving a field here can
// break the rows below.
struct WindowCase {
    const char* what;
    double v;
    std::optional<double> min = std::nullopt;
    std::optional<double> max = std::nullopt;
    std::optional<double> step = std::nullopt;
    bool integer = false;
    SweepStyle style = SweepStyle::plain;
    std::string written_unit = "";
    double lo = 0, hi = 0;
};

SweepCandidate candidate_of(const WindowCase& c) {
    SweepCandidate s = whole("x", c.v);
    s.min = c.min;
    s.max = c.max;
    s.step = c.step;
    s.integer = c.integer;
    s.style = c.style;
    s.written_unit = c.written_unit;
    return s;
}

TEST(FiguresSweepWindow, RuleByKindOfQuantityThenBoundsThenNeverEmpty) {
    // A step gives 8 steps each side: 2 ± 4 is -2 to 6, raised to 0 by the min. Decade runs from a
    // tenth to ten times the value, two-sided spans twice its size each way, and plain three
    // quarters: 1000 ± 750. For integers, 3 ± 4 starts at 0 instead of -1, while -2 does reach -6.
    // When clipping leaves no width, the upper end is moved up, by 1 for a number and 4 for an
    // integer, even past the max.
    const WindowCase cases[] = {
        {.what = "step, clipped by the min", .v = 2, .min = 0, .step = 0.5, .lo = 0, .hi = 6},
        {.what = "decade", .v = 0.05, .style = SweepStyle::decade, .lo = 0.005, .hi = 0.5},
        {.what = "decade at 0", .v = 0, .style = SweepStyle::decade, .lo = -1, .hi = 1},
        {.what = "decade at 0, integer", .v = 0, .integer = true, .style = SweepStyle::decade, .lo = 0, .hi = 4},
        {.what = "two-sided", .v = -3, .style = SweepStyle::two_sided, .lo = -9, .hi = 3},
        {.what = "two-sided at 0", .v = 0, .style = SweepStyle::two_sided, .lo = -3, .hi = 3},
        {.what = "outward is plain", .v = 25, .integer = true, .style = SweepStyle::outward, .lo = 5, .hi = 45},
        {.what = "integer 25", .v = 25, .integer = true, .lo = 5, .hi = 45},
        {.what = "integer 3", .v = 3, .integer = true, .lo = 0, .hi = 7},
        {.what = "integer -2", .v = -2, .integer = true, .lo = -6, .hi = 2},
        {.what = "integer 7", .v = 7, .integer = true, .lo = 1, .hi = 13},
        {.what = "plain 1000", .v = 1000, .lo = 250, .hi = 1750},
        {.what = "plain -8", .v = -8, .lo = -14, .hi = -2},
        {.what = "plain 0", .v = 0, .lo = -1, .hi = 1},
        {.what = "NaN bounds clip nothing", .v = 1000, .min = kNaN, .max = kNaN, .lo = 250, .hi = 1750},
        {.what = "integer on its max", .v = 0, .max = 0, .integer = true, .lo = 0, .hi = 4},
        {.what = "number on both bounds", .v = 1, .min = 1, .max = 1, .lo = 1, .hi = 2},
        // Bounds are in SI; the user's value and the varied values are in the written unit.
        {.what = "percent against a max of 1", .v = 5, .min = 0, .max = 1, .written_unit = "%", .lo = 1.25, .hi = 8.75},
        {.what = "percent beyond the max", .v = 150, .max = 1, .written_unit = "%", .lo = 37.5, .hi = 100},
        {.what = "kilometres against metres", .v = 3, .max = 5000, .written_unit = "km", .lo = 0.75, .hi = 5},
        {.what = "the SI unit written out", .v = 3, .max = 4, .written_unit = "m", .lo = 0.75, .hi = 4},
        {.what = "an unknown unit clips nothing", .v = 5, .max = 1, .written_unit = "zorks", .lo = 1.25, .hi = 8.75},
        {.what = "an offset unit clips nothing",
         .v = 20,
         .min = 273.15,
         .max = 373.15,
         .written_unit = "degC",
         .lo = 5,
         .hi = 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [lo, hi] = sweep_window(candidate_of(c));
        // Compares within a few units in the last place, which allows for rounding when bounds are
        // converted between units.
        EXPECT_DOUBLE_EQ(lo, c.lo);
        EXPECT_DOUBLE_EQ(hi, c.hi);
    }
}

TEST(FiguresSweepPoints, ByKindOfInputWithTheUsersValueAmongThem) {
    SweepCandidate plain4 = whole("x", 4); // window 1..7
    SweepCandidate int20 = whole("x", 20); // window 0..40
    int20.integer = true;
    SweepCandidate decade2 = whole("x", 2); // window 0.2..20
    decade2.style = SweepStyle::decade;
    SweepCandidate step_half = whole("x", 1); // window -3..5
    step_half.step = 0.5;
    SweepCandidate step_from_zero = step_half; // window 0..5
    step_from_zero.min = 0;
    // The unclipped window 1 to 9 lies wholly below the min of 10, so the user's own 5 is the
    // single point left, although it is outside the window.
    SweepCandidate step_beyond = whole("x", 5); // window 10..11 holds no multiple
    step_beyond.step = 0.5;
    step_beyond.min = 10;
    SweepCandidate unfinished = whole("x", 3);
    unfinished.explicit_values = std::vector<double>{kNaN, std::numeric_limits<double>::infinity()};
    SweepCandidate listed = whole("x", 3);
    listed.explicit_values = std::vector<double>{5, 3, 1};
    SweepCandidate listed_without = whole("x", 3);
    listed_without.explicit_values = std::vector<double>{5, kNaN, 1};
    std::vector<double> seventy;
    for (int i = 1; i <= 70; ++i) seventy.push_back(i);
    SweepCandidate long_list = whole("x", 1);
    long_list.explicit_values = seventy;

    using V = std::vector<double>;
    // A count of 4 over 1 to 7 gives 1, 3, 5, 7, and the user's 4 is added as a fifth point, so
    // results can exceed the count. For integers, 0 to 40 holds 41 whole numbers, and 7 is the
    // smallest stride that covers them with 6 points; 20 is then added. Explicit lists ignore the
    // count, drop values that are not finite and are sorted only when the user's value had to be
    // added.
    const struct {
        const char* what;
        SweepCandidate candidate;
        std::size_t count;
        V want;
    } cases[] = {
        {"even spread through v", plain4, 3, {1, 4, 7}},
        {"v appended and sorted", plain4, 4, {1, 3, 4, 5, 7}},
        {"no values asked for", plain4, 0, {4}},
        {"whole numbers by a stride", int20, 9, {0, 5, 10, 15, 20, 25, 30, 35, 40}},
        {"stride 7, v appended", int20, 6, {0, 7, 14, 20, 21, 28, 35}},
        {"one whole number", int20, 1, {0, 20}},
        {"geometric spread", decade2, 3, {0.2, 2, 20}},
        {"17 multiples of the step",
         step_half,
         41,
         {-3, -2.5, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5}},
        {"step multiples within the min", step_from_zero, 41, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5}},
        {"one step each side for a count of 1", step_half, 1, {0.5, 1, 1.5}},
        {"no multiple within the window", step_beyond, 41, {5}},
        {"explicit values without a finite one", unfinished, 5, {3}},
        {"an explicit list keeps its order", listed, 5, {5, 3, 1}},
        {"an explicit list without v is sorted", listed_without, 5, {1, 3, 5}},
        {"the first 64 explicit values", long_list, 5, V(seventy.begin(), seventy.begin() + 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> got = sweep_points(c.candidate, c.count);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(got.size(), c.want.size());
        // The tolerance is relative, so an expected 0 must be met exactly.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12 * std::fabs(c.want[i]));
    }
}

TEST(FiguresThinEvenly, FirstAndLastAndEvenlyBetween) {
    const std::vector<double> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Positions are spread over the index range and rounded down: 7 of 10 gives steps of 9 / 6 =
    // 1.5, so 0, 1.5, 3, 4.5, 6, 7.5, 9 become 0, 1, 3, 4, 6, 7, 9. A k at or above the length
    // returns the list whole.
    const struct {
        std::vector<double> list;
        std::size_t k;
        std::vector<double> want;
    } cases[] = {
        {ten, 4, {0, 3, 6, 9}}, {ten, 2, {0, 9}}, {ten, 10, ten},
        {ten, 12, ten},         {{}, 3, {}},      {ten, 7, {0, 1, 3, 4, 6, 7, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(thin_evenly(c.list, c.k), c.want);
    }
}

TEST(FiguresCandidateTexts, NameAndAxisLabel) {
    SweepCandidate text = in_text("s", "rate over 10 years", 10, 12);
    SweepCandidate no_columns = entry("A", {1, 2, 3}, 2);
    no_columns.matrix = true;
    // Names count from 1 while the index counts from 0: index 5 with 3 columns is row 1, column 2,
    // shown as A[2,3]. A matrix with 0 columns is treated as having one, so index 2 becomes
    // A[3,1].
    const struct {
        SweepCandidate candidate;
        std::string name;
    } names[] = {
        {entry("A", {1, 2, 3, 4, 5, 6}, 5, 3), "A[2,3]"},
        {entry("w", {1, 2}, 0), "w[1]"},
        {no_columns, "A[3,1]"},
        {whole("P", 1), "P"},
        {text, "the number in s"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(candidate_name(c.candidate), c.name);
    }

    // A unit of "1" or an empty one adds no brackets, and the first letter is capitalised even
    // outside ASCII. A label of 52 characters stays whole, while the one of 60 is cut, with the
    // spaces before the dots dropped. The unit is added after the cut and does not count towards
    // that length.
    const struct {
        std::string label;
        std::string unit;
        std::string want;
    } labels[] = {
        {"length", "m", "Length (m)"},
        {"rate", "1", "Rate"},
        {"rate", "", "Rate"},
        {"élan", "%", "Élan (%)"},
        {std::string(48, 'a') + "   " + std::string(9, 'b'), "m", "A" + std::string(47, 'a') + "... (m)"},
        {std::string(52, 'a'), "m", "A" + std::string(51, 'a') + " (m)"},
    };
    for (const auto& c : labels) {
        SCOPED_TRACE(c.want);
        SweepCandidate s = whole("x", 1);
        s.label = c.label;
        s.unit = c.unit;
        EXPECT_EQ(candidate_axis_label(s), c.want);
    }
}

TEST(FiguresCandidateTexts, ACutLabelStillNamesItsEntry) {
    const std::string triangle = "cumulative loss triangle: origin years in rows, development years in columns";
    // Takes the candidate by value, so the label is set on a copy and each table row stays
    // independent.
    auto labelled = [](SweepCandidate c, std::string label) {
        c.label = std::move(label);
        return c;
    };
    // Entries of one matrix share a long beginning, so a plain cut would make their labels
    // identical. Room for the name is taken from the text: " T[1,3]" needs 7 characters and the
    // dots 3, leaving 40 of the 50. With " l[2]" 42 are left, but the last is a space and is
    // dropped, giving 49 in all.
    const struct {
        SweepCandidate candidate;
        std::string want;
    } cases[] = {
        {labelled(entry("T", std::vector<double>(9, 1.0), 2, 3), triangle + ", row 1 column 3"),
         "cumulative loss triangle: origin years i... T[1,3]"},
        {labelled(entry("T", std::vector<double>(9, 1.0), 3, 3), triangle + ", row 2 column 1"),
         "cumulative loss triangle: origin years i... T[2,1]"},
        {labelled(entry("l", std::vector<double>(4, 1.0), 1), triangle + ", entry 2"),
         "cumulative loss triangle: origin years in... l[2]"},
        // A label that fits, and labels that are not entries, are only cut.
        {labelled(entry("w", {1, 2}, 0), "weights, entry 1"), "weights, entry 1"},
        {labelled(whole("P", 1), triangle), "cumulative loss triangle: origin years in rows,..."},
        {labelled(in_text("s", "rate over 10 years", 10, 12), "the number 10 in s (" + triangle + ")"),
         "the number 10 in s (cumulative loss triangle: o..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        const std::string cut = candidate_short_label(c.candidate, 50);
        EXPECT_EQ(cut, c.want);
        // The limit is in characters, not bytes, so count_chars is used instead of size().
        EXPECT_LE(qo::utext::count_chars(cut), 50u);
    }
}

} // namespace
