/*
 * Checks the functions that turn input values and texts into what figures work on: complex
 * numbers, matrices, truth assignments, boolean formulas, and numbers with units. Each test runs a
 * table of texts or values against an expected result, with std::nullopt standing for input that
 * is refused. Assignments and formulas come back with byte offsets into the text they were read
 * from, so the tests cut the words out again through those offsets, and substitute_variables needs
 * the same text that read_formula was given. The order in which a range is sampled and the text
 * form of complex numbers are checked here too.
 */
#include "figures/readers.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo::InputValue;
using qo::json::Value;
using Complex = std::complex<double>;

// Text that does not parse is reported as a failure of the test and yields a null value, so the
// remaining cases still run. A refusal expected further on must therefore come from the reader
// under test and not from broken JSON.
Value js(const std::string& text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : Value();
}

// n rows of `columns` numbers.
std::string matrix_json(std::size_t n, std::size_t columns) {
    // The separator goes in front of every element but the first: two rows of two columns give
    // [[1,1],[1,1]].
    std::string row = "[";
    for (std::size_t i = 0; i < columns; ++i) row += i ? ",1" : "1";
    row += "]";
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + row;
    return out + "]";
}

TEST(FiguresReadComplex, FiniteReAndImOrAPlainNumber) {
    // Key order and extra keys do not matter, but both parts must be JSON numbers; "1" in quotes
    // is refused. 1e999 gets through the JSON parser and has to be turned down by read_complex as
    // not finite. A plain 3 becomes 3 + 0i.
    const struct {
        std::string json;
        std::optional<Complex> want;
    } cases[] = {
        {R"({"re": 1.5, "im": -2})", Complex(1.5, -2)},
        {R"({"im": -2, "re": 1.5, "note": "x"})", Complex(1.5, -2)},
        {R"({"im": 1})", std::nullopt},
        {R"({"re": "1", "im": 2})", std::nullopt},
        {R"({"re": 1, "im": "2"})", std::nullopt},
        {R"({"re": 1e999, "im": 0})", std::nullopt},
        {R"({"re": 1, "im": null})", std::nullopt},
        {"3", Complex(3, 0)},
        {R"("3")", std::nullopt},
        {"[1, 2]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_complex(js(c.json)), c.want);
    }
}

TEST(FiguresComplexText, SignOfTheImaginaryPartBetweenFourDigitParts) {
    // The sign moves between the parts and the imaginary part follows without it, so (0, -1) reads
    // "0 - 1i". An imaginary part equal to zero is dropped, -0.0 included. NaN is neither zero nor
    // negative, so it stays and takes the plus. Four significant digits turn 123456 into
    // 1.235e+05.
    const struct {
        Complex z;
        std::string want;
    } cases[] = {
        {{1.5, 2}, "1.5 + 2i"},
        {{0, -1}, "0 - 1i"},
        {{3, 0}, "3"},
        {{2, -0.0}, "2"},
        {{123456, 0.00001}, "1.235e+05 + 1e-05i"},
        {{-1, std::numeric_limits<double>::quiet_NaN()}, "-1 + nani"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(complex_text(c.z), c.want);
    }
}

TEST(FiguresReadMatrix, RectangularUpTo40By40) {
    // Ragged rows are tried with the short row last and first, so comparing against the first row
    // alone in one direction would not pass. Empty matrices and empty rows are refused, and the
    // limit of 40 is tested for rows and columns separately.
    const struct {
        std::string json;
        std::optional<Matrix> want;
    } cases[] = {
        {"[[1, 2], [3, 4]]", Matrix{{1, 2}, {3, 4}}},
        {"[[1], [2], [3]]", Matrix{{1}, {2}, {3}}},
        {"[[1, 2], [3]]", std::nullopt},
        {"[[1], [2, 3]]", std::nullopt},
        {"[]", std::nullopt},
        {"[[]]", std::nullopt},
        {"[[1, null]]", std::nullopt},
        {"[1, 2]", std::nullopt},
        {R"({"a": [1]})", std::nullopt},
        {matrix_json(40, 40), Matrix(40, std::vector<double>(40, 1.0))},
        {matrix_json(41, 1), std::nullopt},
        {matrix_json(1, 41), std::nullopt},
    };
    for (const auto& c : cases) {
        // The trace is cut to 30 characters because the 40 by 40 text would flood the output.
        SCOPED_TRACE(c.json.substr(0, 30));
        EXPECT_EQ(read_matrix(js(c.json)), c.want);
    }
}

TEST(FiguresRefinementOrder, EndsFirstThenMidpointsBreadthFirst) {
    // For n = 6 the ends 0 and 5 come first, then their midpoint (0 + 5) / 2 = 2, rounded down.
    // The halves 0 to 2 and 2 to 5 give 1 and 3, and what remains between 3 and 5 gives 4.
    // Stopping early thus still leaves points spread over the range.
    const struct {
        std::size_t n;
        std::vector<std::size_t> want;
    } cases[] = {
        {0, {}},
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
        {6, {0, 5, 2, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(refinement_order(c.n), c.want);
    }
    // Once sorted, the order must equal 0 to n - 1, so a skipped or repeated index shows up for
    // any length up to 130, including those that do not halve evenly.
    for (std::size_t n = 0; n <= 130; ++n) {
        SCOPED_TRACE(n);
        std::vector<std::size_t> order = refinement_order(n);
        std::sort(order.begin(), order.end());
        std::vector<std::size_t> all(n);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all) << "every index exactly once";
    }
}

TEST(FiguresInputValueText, TheTextAFigureWorksOn) {
    // A float keeps its mark as a float, so 2 becomes "2.0" and not "2". A JSON string comes back
    // without quotes and with its & unescaped. Null, lists and objects have no text.
    const struct {
        const char* what;
        InputValue value;
        std::optional<std::string> want;
    } cases[] = {
        {"text", InputValue::text("3.5 m"), "3.5 m"},
        {"negative integer", InputValue::integer(-7), "-7"},
        {"float", InputValue::number(2), "2.0"},
        {"large float", InputValue::number(1e16), "1e+16"},
        {"false", InputValue::json(Value(false)), "false"},
        {"true", InputValue::json(Value(true)), "true"},
        {"JSON string", InputValue::json(Value("p & q")), "p & q"},
        {"null", InputValue::json(Value()), std::nullopt},
        {"list", InputValue::json(js("[1, 2]")), std::nullopt},
        {"object", InputValue::json(js(R"({"a": 1})")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(input_value_text(c.value), c.want);
    }
}

// Each entry as "name=value word", read back through the offsets.
std::optional<std::vector<std::string>> assignments_of(const std::string& text) {
    // Offsets are half-open byte positions in the text. Cutting the value word out by them, rather
    // than comparing a parsed truth value, exposes an offset that is off by one.
    auto entries = read_assignments(text);
    if (!entries) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *entries)
        out.push_back(e.name + "=" + text.substr(e.value_start, e.value_end - e.value_start));
    return out;
}

TEST(FiguresReadAssignments, NamesWithTruthValues) {
    using Entries = std::vector<std::string>;
    // Names are case-sensitive, so P and p may stand together, but a repeated p is refused even
    // with another value. Truth words ignore case and may be 1, 0, t, f, true or false where
    // shown. Six entries are the most, and the length limit is 400 bytes with trailing blanks
    // counted: 3 + 397 passes, 3 + 398 does not.
    const struct {
        std::string text;
        std::optional<Entries> want;
    } cases[] = {
        {"p=1,q=0", Entries{"p=1", "q=0"}},
        {"p: TRUE; q:f", Entries{"p=TRUE", "q=f"}},
        {" \t\r\np = t ,;", Entries{"p=t"}},
        {"P=1, p=0", Entries{"P=1", "p=0"}},
        {"p=1_q=0", Entries{"p=1", "_q=0"}}, // "_" ends a value word and starts the next name
        {"a=1 b=0 c=1 d=0 e=1 f=0", Entries{"a=1", "b=0", "c=1", "d=0", "e=1", "f=0"}},
        {"a=1 b=0 c=1 d=0 e=1 f=0 g=1", std::nullopt},
        {"p = yes", std::nullopt},
        {"p = 1, p = 0", std::nullopt},
        {"p = 1 x", std::nullopt},
        {"p = 1.", std::nullopt},
        {"p =", std::nullopt},
        {"p 1", std::nullopt},
        {"1p = 1", std::nullopt},
        {"p\v= 1", std::nullopt}, // a vertical tab is no separator
        {", ;", std::nullopt},
        {"", std::nullopt},
        {"p=1" + std::string(397, ' '), Entries{"p=1"}},
        {"p=1" + std::string(398, ' '), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(assignments_of(c.text), c.want);
    }
}

TEST(FiguresReadFormula, VocabularyOfABooleanFormula) {
    using Names = std::vector<std::string>;
    // This reading checks the words and symbols, not the grammar, so "p and", "((p xor q" and "p q
    // & r" are accepted. It does need an operator and at least one variable: "p" lacks the first,
    // "true or false" the second. The names come sorted by byte, which puts capitals before "_"
    // and "_" before small letters. The last case is 5 + 396 = 401 bytes long.
    const struct {
        std::string text;
        std::optional<Names> want;
    } cases[] = {
        {"a & b", Names{"a", "b"}},
        {"A and a", Names{"A", "a"}},
        {"p -> q", Names{"p", "q"}},
        {"p => q", Names{"p", "q"}},
        {"p <=> q", Names{"p", "q"}},
        {"p <-> q", Names{"p", "q"}},
        {"x1 xor x2", Names{"x1", "x2"}},
        {"a IMPLIES b", Names{"a", "b"}},
        {"a & imply", Names{"a", "imply"}},
        {"(p \u2227 \u00ACq) \u2192 r", Names{"p", "q", "r"}},
        {"p\u00A0&\u3000q", Names{"p", "q"}},
        {"p & True & 0", Names{"p"}},
        {"p & 1_x", Names{"_x", "p"}},
        {"p and", Names{"p"}},
        {"((p xor q", Names{"p", "q"}},
        {"p q & r", Names{"p", "q", "r"}},
        {"a|b|c|d|e|f", Names{"a", "b", "c", "d", "e", "f"}},
        {"a|b|c|d|e|f|g", std::nullopt},
        {"p", std::nullopt},
        {"true or false", std::nullopt},
        {"p - q", std::nullopt},
        {"p = q", std::nullopt},
        {"p < q", std::nullopt},
        {"p -", std::nullopt},
        {"p and 2", std::nullopt},
        {"p or 10", std::nullopt},
        {"p & 1.", std::nullopt},
        {"p & \u00E9", std::nullopt},
        {"p & q" + std::string(396, ' '), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto reading = read_formula(c.text);
        // Only the names are compared here; the byte ranges have their own test below.
        EXPECT_EQ(reading ? std::optional<Names>(reading->variables) : std::nullopt, c.want);
    }
}

TEST(FiguresReadFormula, OccurrencesInTextOrderWithByteRanges) {
    const std::string text = "p \u2227 q or P";
    auto reading = read_formula(text);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->occurrences.size(), 3u);
    // Offsets count bytes, not characters: the conjunction sign takes three bytes in UTF-8, at 2
    // to 4, so q starts at 6 and not at 4.
    const std::pair<std::size_t, std::string> want[] = {{0, "p"}, {6, "q"}, {11, "P"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reading->occurrences[i].start, want[i].first);
        EXPECT_EQ(reading->occurrences[i].name, want[i].second);
        EXPECT_EQ(
            text.substr(reading->occurrences[i].start, reading->occurrences[i].end - reading->occurrences[i].start),
            want[i].second);
    }
    // The variables are sorted by byte, unlike the occurrences, so P comes before p although it
    // stands last in the text.
    EXPECT_EQ(reading->variables, (std::vector<std::string>{"P", "p", "q"}));
}

TEST(FiguresSubstituteVariables, EveryOccurrenceByItsWord) {
    const std::string text = "a and (b or a)";
    auto reading = read_formula(text);
    ASSERT_TRUE(reading);
    // Occurrences lie at bytes 0, 7 and 12 of the original text. Words such as "false" are longer
    // than the names they replace, so the offsets must be applied to the original and not to the
    // partly replaced text. The a in "and" is no occurrence and must survive.
    auto bit_of = [](std::string_view name) { return name == "a" ? 1 : 0; };
    EXPECT_EQ(substitute_variables(text, reading->occurrences, bit_of, "1", "0"), "1 and (0 or 1)");
    EXPECT_EQ(substitute_variables(text, reading->occurrences, bit_of, "true", "false"), "true and (false or true)");
}

TEST(FiguresReadNumberUnit, ANumberAndTheUnitAfterIt) {
    using Reading = std::pair<double, std::string>;
    // An exponent needs digits, so "2e" is 2 with the unit e. What follows the number must not
    // look like more arithmetic, which rules out "3-4", "2*x" and "2 ^2". A comma or blank groups
    // three digits: "1,000" is 1000, while "1,5 m" is refused rather than read as 1 or 1.5.
    const struct {
        std::string text;
        std::optional<Reading> want;
    } cases[] = {
        {"3.5 m", Reading{3.5, "m"}},
        {"\u22122 kg", Reading{-2, "kg"}},
        {"1e3 s", Reading{1000, "s"}},
        {"2E-3kg", Reading{0.002, "kg"}},
        {"2e", Reading{2, "e"}},
        {"1e+ m", Reading{1, "e+ m"}},
        {"12", Reading{12, ""}},
        {"\u00A0 +5 %\u3000", Reading{5, "%"}},
        {"5%", Reading{5, "%"}},
        {".5 m", Reading{0.5, "m"}},
        {"3-4", std::nullopt},
        {"2*x", std::nullopt},
        {"3 (m)", std::nullopt},
        {"2 ^2", std::nullopt},
        {"m 3", std::nullopt},
        {"1e999", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        // A number as the solve reads it, not the "1" of "1,000".
        {"1,000", Reading{1000, ""}},
        {"\u22121,000", Reading{-1000, ""}},
        {"1 000 %", Reading{1000, "%"}},
        {"3/4", Reading{0.75, ""}},
        // And before a unit, as the solve splits a number from its unit.
        {"1,000 m", Reading{1000, "m"}},
        {"\u22125 m", Reading{-5, "m"}},
        {"3/4 m", Reading{0.75, "m"}},
        {"1,5 m", std::nullopt},
        {"1.2.3 m", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The doubles are compared exactly, so "2E-3kg" must give the same double as the literal
        // 0.002.
        EXPECT_EQ(read_number_unit(c.text), c.want);
    }
}

} // namespace
