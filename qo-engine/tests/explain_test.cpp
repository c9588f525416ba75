/*
 * Checks how values of an answer become the words of an explanation. Templates with placeholders
 * such as {in:i} are filled from the answer's inputs and outputs; a well-formed placeholder that
 * cannot be filled fails the whole template, while braces that form no placeholder stay as they
 * are. The later tests take the two smaller steps alone: reading one placeholder and writing one
 * JSON value as text.
 */
#include "qo/solve/explain.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Text that does not parse fails the test but still returns a default value, so the caller goes on
// without reading an empty optional.
qo::json::Value js(const char* text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : qo::json::Value();
}

// "x" is in both sections with different values and units, so the cases can tell which section a
// prefix reads.
const char* const kAnswer = R"({
    "inputs": {"i": {"value": 0.05}, "t": {"value": 10, "unit": "yr"}, "n": {"value": 3, "unit": "1"},
               "x": {"value": 1}, "bare": {"value": 2, "unit": null}, "odd": {"value": 1, "unit": ["a"]},
               "novalue": {"unit": "m"}, "flat": 5},
    "outputs": {"PV": {"value": 613.913253540}, "x": {"value": 2, "unit": "m"}, "nothing": {"value": null}}
})";

TEST(FillExplanation, FillsEachPlaceholderOrGivesNothing) {
    const qo::json::Value answer = js(kAnswer);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Present value {out:PV} at rate {in:i}.", "Present value 613.913 at rate 0.05."},
        {"{in:t}", "10 yr"},
        {"{unit:t}", "yr"},
        {"{in:n}", "3"},            // a "1" unit shows nothing
        {"{unit:n}", std::nullopt}, // and fails a unit placeholder
        {"{unit:bare}", std::nullopt},
        {"{in:odd}", R"(1 ["a"])"},
        {"{val:x}", "2 m"}, // outputs first
        {"{in:x}", "1"},
        {"{val:i} and {unit:x}", "0.05 and m"},
        {"{out:i}", std::nullopt},
        {"{in:novalue}", std::nullopt},
        {"{unit:novalue}", "m"},
        {"{in:flat}", std::nullopt},
        {"{out:nothing}", std::nullopt},
        {"ok {in:missing} {in:i}", std::nullopt},
        {"{x} {1in:i} {in:1i} {in:i {} {foo:i} { {in:} {in:a-b}",
         "{x} {1in:i} {in:1i} {in:i {} {foo:i} { {in:} {in:a-b}"},
        {"{{in:i}}", "{0.05}"},
        {"", ""},
        {"trailing {", "trailing {"},
    };
    for (const auto& [tmpl, expected] : cases) {
        SCOPED_TRACE(tmpl);
        EXPECT_EQ(qo::fill_explanation(tmpl, answer), expected);
    }
    // Missing or malformed sections count as empty.
    EXPECT_EQ(qo::fill_explanation("plain", js("[]")), "plain");
    EXPECT_EQ(qo::fill_explanation("{in:i}", js(R"({"inputs": 3})")), std::nullopt);
}

TEST(ReadPlaceholder, ReportsPrefixNameAndLength) {
    auto ph = qo::read_placeholder("unit:x_1} rest");
    ASSERT_TRUE(ph.has_value());
    EXPECT_EQ(ph->prefix, "unit");
    EXPECT_EQ(ph->name, "x_1");
    // The length runs from after the opening brace through the closing one: "unit:" is 5, "x_1" is
    // 3 and "}" is 1.
    EXPECT_EQ(ph->length, 9u);
    for (const char* rest : {"in:x", "in x}", "val:}", "val:_ok} x", "out:9}", "in:a b}"}) {
        SCOPED_TRACE(rest);
        // A name may begin with an underscore, but not with a digit; an empty name, a space or a
        // missing closing brace also gives nothing.
        EXPECT_EQ(qo::read_placeholder(rest).has_value(), std::string_view(rest) == "val:_ok} x");
    }
}

TEST(ValueText, WritesEachKindOfValue) {
    // Integers keep all their digits, other numbers get six significant ones. A null inside a list
    // or object leaves no text for the whole. An object of just "re" and "im" is written as a
    // complex number, where the sign of -0.0 survives; a third member makes it a plain object.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"true", "yes"},
        {"false", "no"},
        {"null", std::nullopt},
        {"1000", "1000"},
        {"-0", "0"},
        {"12345678901234567890", "12345678901234567890"},
        {"1000.0", "1000"},
        {"1e-7", "1e-07"},
        {"1E3", "1000"},
        {"613.913253540", "613.913"},
        {"1234567.0", "1.23457e+06"},
        {R"("text")", "text"},
        {"[0.5, 2]", "[0.5, 2]"},
        {"[]", "[]"},
        {"[1, null]", std::nullopt},
        {R"({"re": 1.5, "im": -2})", "1.5 - 2i"},
        {R"({"re": 1, "im": 0})", "1 + 0i"},
        {R"({"im": -0.0, "re": 1})", "1 - 0i"},
        {R"({"re": 1, "im": "2"})", std::nullopt},
        {R"({"re": 1, "im": 2, "x": 3})", "{re: 1, im: 2, x: 3}"},
        {R"({"a": true, "b": [1]})", "{a: yes, b: [1]}"},
        {R"({"a": null})", std::nullopt},
        {"{}", "{}"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(qo::value_text(js(text)), expected);
    }
}

} // namespace
