#include "qo/model/coerce.hpp"
#include "qo/model/input_json.hpp"
#include "qo/model/pack.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace {

using qo::ArgValue;
using qo::InputValue;

const double kInf = std::numeric_limits<double>::infinity();

qo::json::Value js(const char* text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : qo::json::Value();
}

// Values as a request would carry them: JSON text through input_from_json.
InputValue in(const char* json_text) { return qo::input_from_json(js(json_text)); }
InputValue text(const char* s) { return InputValue::text(s); }

struct Spec {
    const char* symbol;
    const char* type;
    std::vector<std::string> choices = {};
    std::optional<qo::InputBound> min = std::nullopt;
    std::optional<qo::InputBound> max = std::nullopt;
    std::optional<std::uint64_t> min_length = std::nullopt;
    std::optional<std::uint64_t> max_length = std::nullopt;

    qo::InputSpec make() const {
        qo::InputSpec s;
        s.symbol = symbol;
        s.type = type;
        s.choices = choices;
        s.min = min;
        s.max = max;
        s.min_length = min_length;
        s.max_length = max_length;
        return s;
    }
};

// What a refusal of a number written with a decimal comma adds to "is not a number".
#define DECIMAL_COMMA ": a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)"
// A whole number is told what a comma does, and not to write a decimal point.
#define WHOLE_COMMA ": a comma only groups digits in threes"

struct Shapeless {};
using Want = std::variant<ArgValue, const char*, Shapeless>;

struct Case {
    Spec spec;
    InputValue value;
    Want want;
};

std::vector<qo::Edge> edges(std::initializer_list<qo::Edge> e) { return e; }

bool same_edges(const std::vector<qo::Edge>& a, const std::vector<qo::Edge>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].from != b[k].from || a[k].to != b[k].to || a[k].weight != b[k].weight) return false;
    return true;
}

void check(const Case& c) {
    auto got = qo::coerce_input(c.spec.make(), c.value);
    if (const auto* want = std::get_if<ArgValue>(&c.want)) {
        ASSERT_TRUE(got.has_value()) << got.error().message.value_or("(no message)");
        ASSERT_EQ(got->index(), want->index());
        std::visit(
            [&](const auto& w) {
                using T = std::decay_t<decltype(w)>;
                if constexpr (std::is_same_v<T, std::vector<qo::Edge>>)
                    EXPECT_TRUE(same_edges(std::get<T>(*got), w));
                else
                    EXPECT_EQ(std::get<T>(*got), w);
            },
            *want);
    } else if (const auto* message = std::get_if<const char*>(&c.want)) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message.value_or("(no message)"), *message);
    } else {
        ASSERT_FALSE(got.has_value());
        EXPECT_FALSE(got.error().message.has_value()) << *got.error().message;
    }
}

void run(const std::vector<Case>& cases) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(std::string(cases[k].spec.type) + " case " + std::to_string(k) + ": " +
                     qo::input_value_repr(cases[k].value));
        check(cases[k]);
    }
}

TEST(CoerceInput, Integer) {
    const Spec n{"n", "integer", {}, qo::InputBound{1, "1"}, qo::InputBound{1000, "1000"}};
    const Spec bare{"n", "integer"};
    run({
        {n, text("12"), ArgValue{std::int64_t{12}}},
        {n, text(" +12 "), ArgValue{std::int64_t{12}}},
        {n, text("1,000"), ArgValue{std::int64_t{1000}}},
        {n, text("1_000"), ArgValue{std::int64_t{1000}}},
        {n, text("12.0"), ArgValue{std::int64_t{12}}},
        {n, text("1e3"), ArgValue{std::int64_t{1000}}},
        {n, in("7"), ArgValue{std::int64_t{7}}},
        {n, in("7.0"), ArgValue{std::int64_t{7}}},
        {n, text("−5"), "n: must be at least 1, got -5"},
        {n, in("2000"), "n: must be at most 1000, got 2000"},
        {bare, in("9007199254740992.0"), ArgValue{std::int64_t{9007199254740992}}},
        {Spec{"n", "integer", {}, std::nullopt, qo::InputBound{1000, "1000"}}, in("2000000"),
         "n: must be at most 1000, got 2e+06"},
        {Spec{"n", "integer", {}, qo::InputBound{0.5, "0.5"}}, in("0"), "n: must be at least 0.5, got 0"},
        {n, text("12.5"), "n: expected a whole number written exactly, got '12.5'"},
        {n, in("12.5"), "n: expected a whole number written exactly, got 12.5"},
        {n, text("99999999999999999999"), "n: expected a whole number written exactly, got '99999999999999999999'"},
        {bare, in("9007199254740994.0"), "n: expected a whole number written exactly, got 9007199254740994.0"},
        {n, text("abc"), "n: 'abc' is not a number"},
        {n, in("true"), "n: expected a whole number, got True"},
        {n, in("false"), "n: expected a whole number, got False"},
        {n, in("null"), "n: None is not a number"},
        {n, in("[1]"), "n: [1] is not a number"},
        {n, text("inf"), "n: 'inf' is not a finite number"},
        {n, in("1e400"), "n: nan is not a finite number"},
    });
}

// A whole number's marks group its digits in threes ("1,000", "1 000", "1_000"); any other mark is
// refused, never read as digits run together: a reader of 1,5 as one and a half must not get 15, and
// is told what a comma does; a decimal point would be no whole number either.
TEST(CoerceInput, IntegerMarksOnlyGroupDigits) {
    const Spec n{"n", "integer"};
    auto whole = [](std::int64_t v) { return ArgValue{v}; };
    run({
        {n, text("1,000"), whole(1000)},
        {n, text("12,345,678"), whole(12345678)},
        {n, text("-1,000"), whole(-1000)},
        {n, text("\u22121,000,000"), whole(-1000000)},
        {n, text("1_000"), whole(1000)},
        {n, text("1 000"), whole(1000)},
        {n, text("1\u00a0000"), whole(1000)},
        {n, text("1,000.0"), whole(1000)},
        {n, text("9,007,199,254,740,993"), whole(9007199254740993)},
        {n, text("1,5"), "n: '1,5' is not a number" WHOLE_COMMA},
        {n, text("2,0"), "n: '2,0' is not a number" WHOLE_COMMA},
        {n, text("0,010"), "n: '0,010' is not a number" WHOLE_COMMA},
        {n, text("1,0000"), "n: '1,0000' is not a number" WHOLE_COMMA},
        {n, text("1000,000"), "n: '1000,000' is not a number" WHOLE_COMMA},
        {n, text("5,,,"), "n: '5,,,' is not a number"},
        {n, text("1,000,00"), "n: '1,000,00' is not a number"},
        {n, text("1_0"), "n: '1_0' is not a number"},
        {n, text("1,000_000"), "n: '1,000_000' is not a number"},
        {n, text("1__0"), "n: '1__0' is not a number"},
        {n, text("1_"), "n: '1_' is not a number"},
        {n, text("0 500"), "n: '0 500' is not a number"},
        {n, text("1\n000"), "n: '1<U+000A>000' is not a number"},
        {n, text(",5"), "n: ',5' is not a number"},
        {n, text("1 5"), "n: '1 5' is not a number"},
        {n, text("2 1 3"), "n: '2 1 3' is not a number"},
        {n, text("1,5.0"), "n: '1,5.0' is not a number"},
    });
}

// A whole number is the number its text writes, not the double nearest it: digits after the point
// that are not all zero make no whole number, however close the double (python3:
// float(Fraction('2.99999999999999999')) is 3.0, its denominator 100000000000000000).
TEST(CoerceInput, IntegerTextsAreWholeAsWritten) {
    const Spec n{"n", "integer"};
    auto whole = [](std::int64_t v) { return ArgValue{v}; };
    run({
        {n, text("2.99999999999999999"), "n: expected a whole number written exactly, got '2.99999999999999999'"},
        {n, text("3.0000000000000001"), "n: expected a whole number written exactly, got '3.0000000000000001'"},
        {n, text("9007199254740992.5"), "n: expected a whole number written exactly, got '9007199254740992.5'"},
        {n, text("10000000000000001/10000000000000000"),
         "n: expected a whole number written exactly, got '10000000000000001/10000000000000000'"},
        {n, text("12.000"), whole(12)},
        {n, text("1.25e2"), whole(125)},
        {n, text("0.0000000000000000001e19"), whole(1)},
        {n, text("300%"), whole(3)},
        {n, text("6/3"), whole(2)},
        {n, text("-1,000.0"), whole(-1000)},
    });
}

// One entry read as one number follows the same rules: commas and white space between digit
// groups only.
// A text and what input_to_number makes of it: the number, or the refusal's sentence.
using NumberCase = std::pair<const char*, std::variant<double, const char*>>;

template <std::size_t N> void expect_numbers(const NumberCase (&cases)[N], std::string_view symbol) {
    for (const auto& [t, want] : cases) {
        SCOPED_TRACE(t);
        auto got = qo::input_to_number(text(t), symbol);
        if (const double* x = std::get_if<double>(&want)) {
            ASSERT_TRUE(got.has_value()) << got.error();
            EXPECT_EQ(*got, *x);
        } else {
            ASSERT_FALSE(got.has_value()) << *got;
            EXPECT_EQ(got.error(), std::get<const char*>(want));
        }
    }
}

TEST(InputToNumber, MarksOnlyBetweenDigitGroups) {
    const NumberCase cases[] = {
        {"1,000", 1000.0},
        {"1,000.5", 1000.5},
        {"12,345,678.25", 12345678.25},
        {"1 000", 1000.0},
        {"0.123 456", 0.123456},
        {"\u22121,000", -1000.0},
        {"1,5", "q: '1,5' is not a number" DECIMAL_COMMA},
        {"0,500", "q: '0,500' is not a number" DECIMAL_COMMA},
        {"1_5", "q: '1_5' is not a number"},
        {"1e1_0", "q: '1e1_0' is not a number"},
        {"1\t000", "q: '1<U+0009>000' is not a number"},
        {"\uff0d5", -5.0},
        {"1.1/100", 0.011},
        {"0.5,5", "q: '0.5,5' is not a number"},
        {"5,,,", "q: '5,,,' is not a number"},
        {",5", "q: ',5' is not a number"},
        {"1 2", "q: '1 2' is not a number"},
        {"1,000_000", "q: '1,000_000' is not a number"},
        {"1,5%", "q: '1,5%' is not a number" DECIMAL_COMMA},
    };
    expect_numbers(cases, "q");
    // Entries of a JSON list as of a text.
    run({
        {Spec{"q", "vector"}, in(R"(["1,000", "2 000", 3])"), ArgValue{std::vector<double>{1000, 2000, 3}}},
        {Spec{"q", "vector"}, in(R"(["1,5", "2"])"), "q: '1,5' is not a number" DECIMAL_COMMA},
    });
}

TEST(CoerceInput, Boolean) {
    const Spec x{"x", "boolean"};
    run({
        {x, text(" Yes "), ArgValue{true}},
        {x, text("TRUE"), ArgValue{true}},
        {x, in("1"), ArgValue{true}},
        {x, in("true"), ArgValue{true}},
        {x, text("No"), ArgValue{false}},
        {x, text("0"), ArgValue{false}},
        {x, text("false"), ArgValue{false}},
        {x, in("0"), ArgValue{false}},
        {x, text("maybe"), "x: expected true or false, got 'maybe'"},
        {x, text("y"), "x: expected true or false, got 'y'"},
        {x, in("1.0"), "x: expected true or false, got 1.0"},
        {x, in("null"), "x: expected true or false, got None"},
    });
}

TEST(CoerceInput, ChoiceAndText) {
    const Spec assumption{"assumption", "choice", {"udd", "constant_force"}};
    const Spec greek{"g", "choice", {"ΣIGMA"}};
    run({
        {assumption, text("UDD"), ArgValue{std::string("udd")}},
        {assumption, text("  udd "), ArgValue{std::string("udd")}},
        {assumption, text("Constant_Force"), ArgValue{std::string("constant_force")}},
        {greek, text("σigma"), ArgValue{std::string("ΣIGMA")}}, // full Unicode lowering
        {assumption, text("uniform"), "assumption: one of udd, constant_force; got 'uniform'"},
        {assumption, in("3"), "assumption: one of udd, constant_force; got 3"},
        {Spec{"c", "choice"}, text("a"), "c: one of ; got 'a'"},
        {Spec{"t", "text", {}, std::nullopt, std::nullopt, std::nullopt, 3}, text("abcd"),
         "t: allows at most 3 entries, got 4"},
        {Spec{"t", "text", {}, std::nullopt, std::nullopt, std::nullopt, 5}, text("  ab "),
         ArgValue{std::string("  ab ")}},
        {Spec{"t", "text", {}, std::nullopt, std::nullopt, 2}, text("é"), "t: needs at least 2 entries, got 1"},
        // "\xe2\x82" then "c": each byte of a broken sequence counts here (the question reader counts one).
        {Spec{"t", "text", {}, std::nullopt, std::nullopt, std::nullopt, 2}, text("\xe2\x82\x63"),
         "t: allows at most 2 entries, got 3"},
        {Spec{"t", "text"}, in("5"), "t: expected text, got 5"},
        {Spec{"t", "text"}, in("{\"a\": [1, 2.5, true, null]}"), "t: expected text, got {'a': [1, 2.5, True, None]}"},
    });
}

TEST(CoerceInput, Vector) {
    const Spec q{"q", "vector", {}, std::nullopt, std::nullopt, 2, 30};
    const ArgValue three{std::vector<double>{0.1, 0.2, 0.3}};
    run({
        {q, text("[0.1, 0.2, 0.3]"), three},
        {q, text("0.1 0.2 0.3"), three},
        {q, text("0.1;0.2;0.3"), three},
        {q, text("0.1,,0.2 ,0.3"), three},
        {q, in("[0.1, 0.2, 0.3]"), three},
        {q, in("[\"0.1\", 0.2, \"−0.3\"]"), ArgValue{std::vector<double>{0.1, 0.2, -0.3}}},
        // "000" is an entry no one types: the comma groups digits.
        {Spec{"q", "vector"}, text("1,000"), ArgValue{std::vector<double>{1000}}},
        {q, in("{\"1\": 0, \"2\": 0}"), ArgValue{std::vector<double>{1, 2}}},
        {Spec{"q", "vector"}, text(""), ArgValue{std::vector<double>{}}},
        {q, text("0.1"), "q: needs at least 2 entries, got 1"},
        {Spec{"q", "vector", {}, std::nullopt, std::nullopt, std::nullopt, 1}, text("1 2"),
         "q: allows at most 1 entries, got 2"},
        {q, text("0.1, x"), "q: 'x' is not a number"},
        {q, in("[1, true]"), "q: expected a number, got True"},
        {q, in("[1, null]"), "q: None is not a number"},
        {q, in("[1, [2]]"), "q: [2] is not a number"},
        {q, text("1 nan"), "q: 'nan' is not a finite number"},
        {q, in("5"), Shapeless{}},
        {q, in("null"), Shapeless{}},
    });
}

TEST(CoerceInput, Matrix) {
    const Spec m{"m", "matrix"};
    const ArgValue square{qo::ArgMatrix{{1, 2}, {3, 4}}};
    run({
        {m, text("1 2; 3 4"), square},
        {m, text("[[1, 2], [3, 4]]"), square},
        {m, text(" [[1, 2],[3, 4]] "), square},
        {m, text("[[1, 2] [3, 4]]"), square},
        {m, in("[[1, 2], [3, 4]]"), square},
        {m, in("[\"12\", \"34\"]"), square}, // a text row is its characters
        {m, text("1 2;; 3 4"), square},
        {m, text("1 2 3"), ArgValue{qo::ArgMatrix{{1, 2, 3}}}},
        {m, text("1 2; 3"), "m: expected a rectangular matrix (rows of equal length)"},
        {m, text(""), "m: expected a rectangular matrix (rows of equal length)"},
        {m, in("[[], []]"), "m: expected a rectangular matrix (rows of equal length)"},
        {m, in("[[1, 2], [3]]"), "m: expected a rectangular matrix (rows of equal length)"},
        {m, text("1 2; 3 x"), "m: 'x' is not a number"}, // numbers are read before the shape is judged
        {m, in("[1, 2]"), Shapeless{}},
        {m, in("7"), Shapeless{}},
    });
}

// The entries of a typed list or table as its writer grouped them. A no-break, thin or narrow
// no-break space before a group of three digits groups them, as no one separates entries with it; a
// plain space and a comma separate entries, save in a list that separates its entries with ", "
// and also writes a comma between a digit and three digits ("1,000, 2,000"): there each comma
// between two digits is a number's own, and an entry it does not group in threes is refused with
// how the list reads it. The list was once [1, 0, 2, 0].
TEST(CoerceInput, ListEntriesAsTheirWriterGroupedThem) {
    const Spec q{"q", "vector"};
    const Spec m{"m", "matrix"};
    auto list = [](std::vector<double> v) { return ArgValue{std::move(v)}; };
    auto table = [](qo::ArgMatrix rows) { return ArgValue{std::move(rows)}; };
    const std::string grouping = ": " + std::string(qo::kListGroupingAdvice);
    const std::string not_grouped = "q: '1,000,2' is not a number" + grouping;
    const std::string decimal = "q: '2,5' is not a number" DECIMAL_COMMA;
    run({
        {q, text("1\u00a0000, 2\u00a0000"), list({1000, 2000})},
        {q, text("1\u2009000 2\u202f000\u202f000"), list({1000, 2000000})},
        {q, text("0.123\u00a0456; 7"), list({0.123456, 7})},
        {q, text("1\u00a02"), list({1, 2})},
        {q, text("1\u00a02345"), list({1, 2345})},
        {q, text("12\u00a05678"), list({12, 5678})},
        {q, text("12\u00a0345\u00a0678"), list({12345678})},
        {q, text("100 200"), list({100, 200})},
        {q, text("100,200,300"), list({100, 200, 300})},
        {q, text("1 000"), list({1000})}, // "000" is no entry: the plain space groups
        {q, text("1,000, 2,000"), list({1000, 2000})},
        {q, text("[1,000, 2,000]"), list({1000, 2000})},
        {q, text("12,345, 6,789"), list({12345, 6789})},
        {q, text("1, 2,000, 3"), list({1, 2000, 3})},
        {q, text("1,000,000, 2 3"), list({1000000, 2, 3})},
        {q, text("1,000,2, 3"), not_grouped.c_str()},
        {q, text("1,000, 2,5"), decimal.c_str()},
        {m, text("1,000, 2,000; 3,000, 4,000"), table({{1000, 2000}, {3000, 4000}})},
        {m, text("[[1,000, 2,000], [3,000, 4,000]]"), table({{1000, 2000}, {3000, 4000}})},
        // Each row is read as written: its commas group digits only where it writes ", ".
        {m, text("[[100,150], [120, 0]]"), table({{100, 150}, {120, 0}})},
        {m, text("1\u202f000 2; 3 4"), table({{1000, 2}, {3, 4}})},
        {m, text("1,000, 2; 3,4"), table({{1000, 2}, {3, 4}})},
        {m, text("1,000, 2,5; 3, 4"), "m: '2,5' is not a number" DECIMAL_COMMA},
    });
}

// What a comma is, is settled by the whole list or row: beside another separator it groups digits
// in threes or it is a refused decimal comma; where only commas separate, an entry no one types
// ("000") settles that the commas before it group, and a list that still reads two ways is refused
// with both. An entry follows the grammar as a number field does. These lists were once read as
// other entries: "1,000; 2,000" as [1, 0, 2, 0], "1,5; 2,5" as [1, 5, 2, 5].
TEST(CoerceInput, ACommaIsWhatTheWholeListMakesIt) {
    const Spec q{"q", "vector"};
    const Spec m{"m", "matrix"};
    auto list = [](std::vector<double> v) { return ArgValue{std::move(v)}; };
    auto table = [](qo::ArgMatrix rows) { return ArgValue{std::move(rows)}; };
    run({
        {q, text("1,000; 2,000"), list({1000, 2000})},
        {q, text("1,000;2,000"), list({1000, 2000})},
        {q, text("1,000 2,000"), list({1000, 2000})},
        {q, text("1 000, 2 000"), list({1000, 2000})},
        {q, text("1,000,000"), list({1000000})},
        {q, text("5,001"), list({5001})},
        {q, text("[1,500,2,000]"), list({1500, 2000})},
        {q, text("\"1,000\",\"2,000\""), list({1000, 2000})},
        {m, text("1,000 2,000; 3,000 4,000"), table({{1000, 2000}, {3000, 4000}})},
        {m, text("10,20; 30,40"), table({{10, 20}, {30, 40}})},
        {q, text("1.000,50; 2.000,50"), "q: '1.000,50' is not a number" DECIMAL_COMMA},
        {q, text("1,5; 2,5; 3,5"), "q: '1,5' is not a number" DECIMAL_COMMA},
        {q, text("1, 2,5"), "q: '2,5' is not a number" DECIMAL_COMMA},
        {m, text("1,5 2,5; 3,5 6,5"), "m: '1,5' is not a number" DECIMAL_COMMA},
        {q, text("\"1,5\",\"2\""), "q: '1,5' is not a number" DECIMAL_COMMA},
        {q, text("1,000,500"),
         "q: '1,000,500' reads two ways, as [1000500] or as [1000, 500]: write the one meant as it is shown here"},
        // A currency sign is no more read in a list than in a number field.
        {q, text("$1,000, 2"), "q: '$1,000' is not a number"},
        {q, text("$1,000; 2"), "q: '$1,000' is not a number"},
        {q, text("1,000 2 inf"), "q: 'inf' is not a finite number"},
    });
}

// An entry no one types ("000", "05") is never read as a number, and where an entry groups its
// digits with a space a comma between digits groups none: each list is refused quoting the number
// as it was written. These were [1, 0, 2, 0], [1, 5], [3, 647], [2500, 75] and [1, 0, 0].
TEST(CoerceInput, ListsThatNoOneWritesAsTheyRead) {
    const Spec q{"q", "vector"};
    const Spec m{"m", "matrix"};
    auto list = [](std::vector<double> v) { return ArgValue{std::move(v)}; };
    auto table = [](qo::ArgMatrix rows) { return ArgValue{std::move(rows)}; };
    const std::string grouping = "; " + std::string(qo::kLeadingZeroAdvice);
    const std::string figure = "q: '1\u2007000' is not a number: U+2007 " + std::string(qo::kTypesetSpaceAdvice);
    const std::string indian =
        "q: '1,00,000' is not a number: no number starts with 0 and another digit, as '00' does" + grouping;
    run({
        {q, text("1 000 000"), list({1000000})},
        {q, text("5 001; 250"), list({5001, 250})},
        {m, text("1 000 2 000; 3 000 4 000"), table({{1000, 2000}, {3000, 4000}})},
        {q, text("5 %, 6 %"), list({0.05, 0.06})},
        {q, text("1,05"), "q: '1,05' is not a number" DECIMAL_COMMA},
        {q, text("3,0647, 2"), "q: '3,0647' is not a number" DECIMAL_COMMA},
        {q, text("05, 10"), "q: '05' is not a number: no number starts with 0 and another digit, as '05' does"},
        {q, text("1,00,000"), indian.c_str()},
        {q, text("1\u2007000, 2\u2007000"), figure.c_str()},
        {q, text("2\u202f500,75"), "q: '2\u202f500,75' is not a number" DECIMAL_COMMA},
        {q, text("1 000,5"), "q: '1 000,5' is not a number" DECIMAL_COMMA},
        {q, text("1 000 2 500"),
         "q: '1 000 2 500' reads two ways, as [1000, 2500] or as [1000, 2, 500]: write the one meant as it is shown "
         "here"},
    });
}

TEST(CoerceInput, Edges) {
    const Spec g{"g", "edges"};
    run({
        {g, text("A-B 4, B-C 2"), ArgValue{edges({{"A", "B", 4}, {"B", "C", 2}})}},
        {g, text("A–B; B C"), ArgValue{edges({{"A", "B", std::nullopt}, {"B", "C", std::nullopt}})}},
        {g, text("x - y −1.5e1"), ArgValue{edges({{"x", "y", -15}})}},
        {g, text("A-B 4,, B-C 2;"), ArgValue{edges({{"A", "B", 4}, {"B", "C", 2}})}},
        {g, text("A-B 4, B-C"), "g: give a weight for every edge or for none"},
        {g, text("A"), "g: cannot read the edge 'A'; write 'A-B 4' or 'A B 4'"},
        // The unreadable piece is reported before the weight problem of an earlier edge.
        {g, text("A-B 4, B-C, C"), "g: cannot read the edge 'C'; write 'A-B 4' or 'A B 4'"},
        {g, text("A-B ..."), "g: '...' is not a number"},
        {g, in("[[\"A\", \"B\", 1]]"), ArgValue{edges({{"A", "B", 1}})}},
        {g, in("[\"AB\"]"), ArgValue{edges({{"A", "B", std::nullopt}})}},
        {g, in("[[\"A\"]]"), "g: each edge is (u, v) or (u, v, weight); got ['A']"},
        {g, in("[[\"A\", \"B\", 1, 2]]"), "g: each edge is (u, v) or (u, v, weight); got ['A', 'B', 1, 2]"},
        {g, in("[[\" \", \"B\"]]"), "g: an edge needs two node names; got [' ', 'B']"},
        {g, in("[[\"A\", \"B\", true]]"), "g: expected a number, got True"},
        {Spec{"g", "edges", {}, std::nullopt, std::nullopt, 2}, text("A-B"), "g: needs at least 2 entries, got 1"},
        {g, in("[1]"), Shapeless{}},
        {g, in("3"), Shapeless{}},
    });
}

TEST(CoerceInput, UnknownTypes) {
    run({
        {Spec{"x", "number"}, in("1"), "x: unknown input type 'number'"},
        {Spec{"x", "Integer"}, in("1"), "x: unknown input type 'Integer'"},
    });
}

TEST(ParseFloatText, PythonFloatReading) {
    const double nan = std::nan("");
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"  -1_000.5e-1 ", -100.05},
        {"1_000", 1000.0},
        {"1e5", 100000.0},
        {"1e+5", 100000.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"INF", kInf},
        {" -inf ", -kInf},
        {"infinity", kInf},
        {"NaN", nan},
        {"+nan", nan},
        {"1__000", std::nullopt},
        {"_1", std::nullopt},
        {"1_", std::nullopt},
        {"1_.5", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"1e", std::nullopt},
        {"1.5.2", std::nullopt},
        {"e5", std::nullopt},
    };
    for (const auto& [t, want] : cases) {
        SCOPED_TRACE(t);
        auto got = qo::parse_float_text(t);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!want) continue;
        if (std::isnan(*want))
            EXPECT_TRUE(std::isnan(*got));
        else
            EXPECT_EQ(*got, *want);
    }
}

// A number followed by "%" is that number's hundredths, read by moving the decimal exponent of its
// text as the question reader reads "i = 5%": 0.07% is the double of 0.0007, where 0.07 / 100 would
// be one unit in the last place above it.
TEST(InputToNumber, PercentagesAreHundredths) {
    const NumberCase cases[] = {
        {"5%", 0.05},
        {"3%", 0.03},
        {"99%", 0.99},
        {"5 %", 0.05},
        {" 12.5%\t", 0.125},
        {"\u22122%", -0.02},
        {"1,000%", 10.0},
        {"1e2%", 1.0},
        {"1.1%", 0.011},
        {"0.07%", 0.0007},
        {"1 000%", 10.0},
        {"5 5%", "i: '5 5%' is not a number"},
        {"%5", "i: '%5' is not a number"},
        {"5%%", "i: '5%%' is not a number"},
        {"5 % 3", "i: '5 % 3' is not a number"},
        {"%", "i: '%' is not a number"},
        {" % ", "i: ' % ' is not a number"},
        {"inf%", "i: 'inf%' is not a number"},
        {"nan %", "i: 'nan %' is not a number"},
        {"5%x", "i: '5%x' is not a number"},
    };
    expect_numbers(cases, "i");
    // Lists and tables take percentages entry by entry; a whole number cannot be one.
    run({
        {Spec{"q", "vector"}, text("3%, 4.5%"), ArgValue{std::vector<double>{0.03, 0.045}}},
        {Spec{"m", "matrix"}, text("1% 2%; 3% 4%"), ArgValue{qo::ArgMatrix{{0.01, 0.02}, {0.03, 0.04}}}},
        {Spec{"n", "integer"}, text("5%"), "n: expected a whole number written exactly, got '5%'"},
    });
}

TEST(InputFromJson, NumbersBecomeIntegersOrFloats) {
    EXPECT_EQ(std::get<std::int64_t>(in("3").v), 3);
    EXPECT_EQ(std::get<std::int64_t>(in("-0").v), 0);
    EXPECT_EQ(std::get<double>(in("3.0").v), 3.0);
    EXPECT_EQ(std::get<double>(in("1e2").v), 100.0);
    EXPECT_EQ(std::get<double>(in("9223372036854775808").v), 9223372036854775808.0);
    EXPECT_TRUE(std::isnan(std::get<double>(in("1e999").v)));
    EXPECT_EQ(std::get<std::string>(in("\"3\"").v), "3");
    EXPECT_EQ(std::get<qo::json::Value>(in("[1, \"a\"]").v), js("[1, \"a\"]"));
    EXPECT_EQ(qo::input_value_repr(in("[1, \"a\", 2.50, 1e999, {\"k\": false}]")), "[1, 'a', 2.5, nan, {'k': False}]");
}

// The entries of a typed list or table as written: how its text is split, before any is read.
std::vector<std::vector<std::string>> written_entries(std::string_view text, qo::ListShape shape) {
    std::vector<std::vector<std::string>> rows;
    const auto read = qo::read_user_list(text, shape, qo::ListSource::typed);
    EXPECT_TRUE(read.has_value()) << text;
    if (!read) return rows;
    for (const auto& row : read->rows) {
        auto& out = rows.emplace_back();
        for (const qo::ListEntry& e : row) out.emplace_back(text.substr(e.begin, e.end - e.begin));
    }
    return rows;
}

TEST(Shapes, SplittersAndIntegerTexts) {
    using V = std::vector<std::vector<std::string>>;
    const auto list = qo::ListShape::list;
    const auto table = qo::ListShape::table;
    EXPECT_EQ(written_entries(" [1, 2, 3] ", list), (V{{"1", "2", "3"}}));
    EXPECT_EQ(written_entries("1\u00A02\t3", list), (V{{"1", "2", "3"}})); // no digit group after the no-break space
    EXPECT_EQ(written_entries("[", list), (V{{"["}}));
    // Entries keep their bytes as written: a minus sign, an invalid byte.
    EXPECT_EQ(written_entries("\u22121;2,,\xff"
                              "3 ",
                              list),
              (V{{"\u22121", "2",
                  "\xff"
                  "3"}}));
    EXPECT_EQ(written_entries("[[1, 2], [3, 4]]", table), (V{{"1", "2"}, {"3", "4"}}));
    // Only "]" then at most one "," then "[" ends a row; any other bracket stays in it.
    EXPECT_EQ(written_entries("[[1, 2]], [[3]]", table), (V{{"1", "2]"}, {"[3"}}));
    EXPECT_EQ(written_entries("[[1, 2], x] [3]]", table), (V{{"1", "2]", "x"}, {"3"}}));
    EXPECT_EQ(written_entries("[[1],,[2]]", table), (V{{"1]", "[2"}}));
    EXPECT_EQ(written_entries("a; ;b ;", table), (V{{"a"}, {"b"}}));
    for (const char* yes : {"12", "-3", "−3", "1,000", "1_000", "1 000", " +7 ", "12,345,678", "123,456"})
        EXPECT_TRUE(qo::is_integer_text(yes)) << yes;
    for (const char* no : {"1.0", "1e3", "+", "", ",5", "--1", "1,5", "2,0", "5,,,", "1,0000", "1000,000", "1,000,00",
                           "1__0", "1_", "1_0", "5,", "0,500", "1,000_000"})
        EXPECT_FALSE(qo::is_integer_text(no)) << no;
    EXPECT_EQ(qo::drop_grouping_marks("\u22121,000,000"), "-1000000");
}

} // namespace
