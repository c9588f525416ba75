/*
 * Feeds JSON package texts to qo::read_package and checks both of its outcomes: the exact message
 * for a malformed package, and the Model built from a well-formed one. Small helpers splice a
 * fragment into a package that is otherwise complete, so the refusal comes from the fragment. The
 * accepting tests go from the top-level members through kinds, labels and procedures to relations,
 * and mix in members of the wrong type that are dropped or replaced by a default instead of being
 * refused. Where the content of an expression matters, it is evaluated with eval_complex rather
 * than compared as a tree.
 */
#include "qo/model/pack.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using qo::Ratio;

// The text is pasted straight after the empty relations list, so a non-empty one must begin with
// its own comma.
std::string with(const std::string& members) { return R"({"kinds": {}, "relations": [])" + members + "}"; }
// Takes the inside of the array without its brackets: "3" gives a package whose only relation is a
// number, which is refused with "no symbols".
std::string relations(const std::string& list) { return R"({"kinds": {}, "relations": [)" + list + "]}"; }

// Returns an empty Model after a failed read, because ASSERT macros can't be used in a function
// that returns a value. The caller therefore runs on, and has to assert the size of a list before
// it indexes into it.
qo::Model read_ok(const std::string& text) {
    auto m = qo::read_package(text);
    EXPECT_TRUE(m.has_value()) << (m ? "" : m.error());
    return m ? std::move(*m) : qo::Model{};
}

// A relation with every required member, to be broken one member at a time.
std::string relation(const std::string& symbols, const std::string& forms,
                     const std::string& residuals = R"("residual_terms": [], "residual_bounded": [])") {
    // The order is fixed to x, so the symbols passed in must describe x unless the case is about
    // that very omission. The two residual lists travel in one argument so that a case can leave
    // one of them out.
    return R"({"key": "rel_k", "symbols": )" + symbols + R"(, "order": ["x"], "forms": )" + forms + ", " + residuals +
           "}";
}

// The first text shows how positions are counted: it is 14 characters long with its trailing
// space, and the end of input is reported at column 14.
TEST(ReadPackage, RefusesMalformedPackagesWithTheirMessage) {
    // A form complete enough to pass: leaving out its term lists gives "expected a list". It names
    // y, which the symbols of these cases need not describe, as the residual cases still get as
    // far as their own message.
    const std::string ok_form = R"({"x": [{"form": {"s": "y"}, "terms": [], "bounded_terms": []}]})";
    const std::pair<std::string, std::string> cases[] = {
        {"{\"kinds\": {}, ", "EOF while parsing an object at line 1 column 14"},
        {"[]", "no kinds"},
        {R"({"relations": []})", "no kinds"},
        {R"({"kinds": [], "relations": []})", "no kinds"},
        {R"({"kinds": {}})", "no relations"},
        {R"({"kinds": {}, "relations": {}})", "no relations"},
        // The kinds are read before the relations.
        {R"({"kinds": {"speed": {"dim": ["1/2", "x"]}}})", "bad dimension of speed"},
        {R"({"kinds": {"a": {"dim": ["1", "1/0"]}}, "relations": []})", "bad dimension of a"},
        {relations("3"), "no symbols"},
        {relations(relation("[]", ok_form)), "no symbols"},
        {relations(relation(R"({"x": {}})", "[]")), "no forms"},
        {relations(relation(R"({"x": {}})", R"({"x": {}})")), "bad forms"},
        {relations(relation(R"({"x": {}})", R"({"x": [{"form": {"s": "y"}}]})")), "expected a list"},
        {relations(relation(R"({"x": {}})", R"({"x": [{"terms": []}]})")), "an expression node must be an object"},
        {relations(relation(R"({"x": {"default": {"unit": "m"}}})", ok_form)), "rel_k: bad default"},
        {relations(relation(R"({"x": {"default": {"value": true}}})", ok_form)), "rel_k: bad default"},
        {relations(relation(R"({"x": {"default": {"value": "abc"}}})", ok_form)),
         "could not convert string to float: 'abc'"},
        {relations(relation(R"({"y": {}})", ok_form)), "rel_k: no description of the symbol x"},
        {relations(relation(R"({"x": {}})", ok_form, R"("residual_bounded": [])")), "expected a list"},
        {relations(
             relation(R"({"x": {}})", ok_form, R"("residual_terms": [], "residual_bounded": [{"f": "sec", "a": []}])")),
         "unsupported function sec"},
        {with(R"(, "procedures": [{"outputs": [{"symbol": "y", "expr": 3}]}])"),
         "an expression node must be an object"},
        {with(R"(, "procedures": [{"conditions": [{"text": "x > 0", "op": ">"}]}])"),
         "an expression node must be an object"},
        {with(R"(, "procedures": [{"equations": [{"lhs": {"n": 1}, "rhs": {"zz": 1}}]}])"), "unknown expression node"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto m = qo::read_package(text);
        ASSERT_FALSE(m.has_value());
        // The whole message is compared, including the relation's key where the message carries it
        // ("rel_k: bad default"), so a change of wording has to be made here too.
        EXPECT_EQ(m.error(), message);
    }
}

TEST(ReadPackage, MinimalPackageAndTopLevelMembers) {
    qo::Model m = read_ok(R"({"kinds": {}, "relations": []})");
    EXPECT_TRUE(m.procedures.empty());
    EXPECT_TRUE(m.forms.empty());
    // An absent "terms" reads as JSON null, which can be told apart from an empty object.
    EXPECT_TRUE(m.terms.is_null());
    EXPECT_FALSE(m.native_dispatcher);

    m = read_ok(with(R"(, "model": "actuarial_science", "distribution": 7, "version": "1.0.0",
        "terms": {"sign": ["positive"], "z": 1.50}, "forms": {"q": "x"}, "skipped": "ignored")"));
    EXPECT_EQ(m.model, "actuarial_science");
    // A number where a text belongs leaves the member empty; the package is still accepted.
    EXPECT_EQ(m.distribution, "");
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_EQ(qo::json::write(m.terms), R"({"sign":["positive"],"z":1.50})"); // kept whole, number text too
    // Here "forms" is an object, and only a list is taken.
    EXPECT_TRUE(m.forms.empty());

    m = read_ok(with(R"(, "forms": [{"q": "what is 2?", "outcome": "SOLVED"}, 3])"));
    // The elements of the list are not checked: the bare 3 is kept beside the object.
    ASSERT_EQ(m.forms.size(), 2u);
    EXPECT_EQ(qo::json::write(m.forms[0]), R"({"q":"what is 2?","outcome":"SOLVED"})");
}

TEST(ReadPackage, KindsAndLabels) {
    // The relations stand before the kinds here, so the order of members in the text doesn't
    // matter. In "root" the exponents may be fractions or decimals: "0.25" reads as 1/4, and
    // "-2/4" is reduced to -1/2.
    qo::Model m = read_ok(R"({"relations": [], "kinds": {
        "acceleration": {"unit": "m/s^2", "dim": ["0", "1", "-2"]},
        "root": {"dim": [1, "0", "1/2", "0.25", "-2/4"]},
        "many": {"dim": ["1", "1", "1", "1", "1", "1", "1", "1", "x"]},
        "temperature_difference": {"unit": "K", "dim": ["0", "0", "0", "0", "1"], "difference": true}},
        "labels": {"acceleration due to gravity": ["acceleration", "gravity"], "a": ["length"],
                   "b": ["length", 3], "c": "length"}})");
    const auto& acc = m.kinds.at("acceleration");
    // The name comes from the member's key, as the description itself has none.
    EXPECT_EQ(acc.name, "acceleration");
    EXPECT_EQ(acc.unit, "m/s^2");
    EXPECT_EQ(acc.dim, (qo::Dimension{{Ratio{0, 1}, Ratio{1, 1}, Ratio{-2, 1}}}));
    EXPECT_FALSE(acc.difference);
    // A non-text element is skipped before counting.
    EXPECT_EQ(m.kinds.at("root").dim, (qo::Dimension{{Ratio{0, 1}, Ratio{1, 2}, Ratio{1, 4}, Ratio{-1, 2}}}));
    // The ninth text is "x", which would make the dimension a bad one if it were read.
    EXPECT_EQ(m.kinds.at("many").dim.exps[7], (Ratio{1, 1})); // texts after the eighth are not read
    EXPECT_TRUE(m.kinds.at("temperature_difference").difference);
    EXPECT_EQ(m.kinds.at("temperature_difference").unit, "K");

    // A label needs a list of two elements: "a" has one and "c" is a plain text, so both are
    // dropped without an error.
    EXPECT_EQ(m.labels.size(), 2u);
    EXPECT_EQ(m.labels.at("acceleration due to gravity"),
              (std::pair<std::string, std::string>{"acceleration", "gravity"}));
    // The second element is a number, so the label stays and that half is empty.
    EXPECT_EQ(m.labels.at("b"), (std::pair<std::string, std::string>{"length", ""}));
}

TEST(ReadPackage, ProceduresAndInputBounds) {
    // The raw string needs the js delimiter because the structured example contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    qo::Model m = read_ok(with(R"js(, "procedures": [{
        "key": "act_accumulated_value", "name": "Accumulated value", "method": "AV = P(1+i)^t",
        "primary": "AV", "native": true, "assumptions": ["0 < i < 1", 5], "topic": "interest",
        "structured_example": "solve('act_accumulated_value', P=1000, i=0.05, t=10)",
        "keywords": ["interest"], "templates": [], "questions": ["q?"],
        "inputs": [
            {"symbol": "P", "kind": "number", "meaning": "amount", "type": "number"},
            {"symbol": "a", "required": "no", "min": 1, "max": 1000},
            {"symbol": "b", "required": false, "min": 0.5, "max": 1.0},
            {"symbol": "c", "min": "1", "max": 1e-6, "choices": ["udd", 3, "cf"]},
            {"symbol": "d", "min": -3, "max": 1e999, "min_length": 2, "max_length": 2.0},
            {"symbol": "e", "min_length": -1, "max_length": 1e3},
            {"symbol": "f", "min_length": 18446744073709551615, "max_length": 18446744073709551616},
            {"symbol": "g", "min_length": "2"}],
        "outputs": [{"symbol": "AV", "kind": "number", "meaning": "accumulated value", "expr": null},
                    {"symbol": "PV", "expr": {"*": [{"s": "P"}, {"n": 2}]}}]},
        {"key": "second"}, 7])js"));
    ASSERT_EQ(m.procedures.size(), 3u);
    const auto& p = m.procedures[0];
    EXPECT_EQ(p.key, "act_accumulated_value");
    EXPECT_EQ(p.method, "AV = P(1+i)^t");
    EXPECT_TRUE(p.native);
    EXPECT_EQ(p.assumptions, (std::vector<std::string>{"0 < i < 1"}));
    EXPECT_EQ(p.structured_example, "solve('act_accumulated_value', P=1000, i=0.05, t=10)");
    EXPECT_FALSE(m.procedures[1].native);
    EXPECT_TRUE(m.procedures[2].key.empty()); // a non-object element reads as an empty procedure

    ASSERT_EQ(p.inputs.size(), 8u);
    const auto& in = p.inputs;
    EXPECT_TRUE(in[0].required);
    EXPECT_EQ(in[0].type, "number");
    EXPECT_TRUE(in[1].required); // a text is not a boolean
    EXPECT_FALSE(in[2].required);
    // Joins the value and the text of a bound, so one comparison covers both, or gives "absent".
    // std::to_string prints six decimals, so 0.5 becomes "0.500000 0.5".
    auto bound = [](const std::optional<qo::InputBound>& b) {
        return b ? std::to_string(b->value) + " " + b->text : std::string("absent");
    };
    EXPECT_EQ(bound(in[1].min), "1.000000 1");
    EXPECT_EQ(bound(in[1].max), "1000.000000 1000");
    EXPECT_EQ(bound(in[2].min), "0.500000 0.5");
    // The text keeps the difference between 1 and 1.0, which the value alone would lose.
    EXPECT_EQ(bound(in[2].max), "1.000000 1.0");
    // The bound was written as the text "1", and a text is not taken as a number.
    EXPECT_EQ(bound(in[3].min), "absent");
    // The text is the number as Python prints it, 1e-06, and not the 1e-6 of the package.
    EXPECT_EQ(in[3].max->text, "1e-06");
    EXPECT_EQ(in[3].choices, (std::vector<std::string>{"udd", "cf"}));
    EXPECT_EQ(bound(in[4].min), "-3.000000 -3");
    // 1e999 is too large for a double, and a bound that is not finite is dropped.
    EXPECT_EQ(bound(in[4].max), "absent");
    EXPECT_EQ(in[4].min_length, 2u);
    // A length must be written as an integer: 2.0 is dropped although it is whole, and so is 1e3
    // below.
    EXPECT_EQ(in[4].max_length, std::nullopt);
    EXPECT_EQ(in[5].min_length, std::nullopt);
    EXPECT_EQ(in[5].max_length, std::nullopt);
    // This is 2^64 - 1, the largest length that fits in 64 bits; the maximum beside it is one more
    // and is dropped instead of wrapping to 0.
    EXPECT_EQ(in[6].min_length, 18446744073709551615u);
    EXPECT_EQ(in[6].max_length, std::nullopt);
    EXPECT_EQ(in[7].min_length, std::nullopt);

    ASSERT_EQ(p.outputs.size(), 2u);
    // A null expression means there is none, while a number in its place is refused, as the table
    // of malformed packages shows.
    EXPECT_FALSE(p.outputs[0].expr.has_value());
    ASSERT_TRUE(p.outputs[1].expr.has_value());
    // With P = 3 the product P * 2 gives 6.
    EXPECT_EQ(qo::eval_complex(*p.outputs[1].expr, {{"P", 3.0}})->re, 6.0);
}

TEST(ReadPackage, RelationsWithSymbolsFormsAndDefaults) {
    qo::Model m = read_ok(R"({"kinds": {}, "relations": [{
        "key": "rel_speed", "name": "speed", "equation": "v = d/t", "lhs": "v",
        "symbols": {"v": {"kind": "speed", "role": "", "sign": "positive", "desc": "speed"},
                    "d": {"default": {"value": " 2.5 ", "unit": "m", "assumption": "short", "unless": ["x", 1]}},
                    "t": {"default": {"value": 1e999}},
                    "unused": {"default": 3}},
        "order": ["v", 3, "d", "t"],
        "forms": {"v": [{"form": {"*": [{"s": "d"}, {"^": [{"s": "t"}, {"n": -1}]}]}, "alt": 5,
                         "variants": [{"s": "d"}], "terms": [{"s": "d"}], "bounded_terms": []}],
                  "d": []},
        "requires": ["t > 0"], "residual_terms": [{"s": "v"}], "residual_bounded": [],
        "dimensions_consistent": true, "family": "kinematics", "examples": ["v?"]}]})");
    ASSERT_EQ(m.relations.size(), 1u);
    const auto& r = m.relations[0];
    EXPECT_EQ(r.key, "rel_speed");
    EXPECT_EQ(r.lhs, "v");
    // The trailing underscore is there because requires is a keyword in C++20, as default is for
    // default_.
    EXPECT_EQ(r.requires_, (std::vector<std::string>{"t > 0"}));
    EXPECT_TRUE(r.dimensions_consistent);
    // The symbols follow "order", not the "symbols" object: the 3 in the list is skipped, and
    // "unused" is left out because the order doesn't name it.
    ASSERT_EQ(r.symbols.size(), 3u);
    EXPECT_EQ(r.symbols[0].name, "v");
    // An empty role is replaced by "plain"; a missing sign, as for d below, becomes "any".
    EXPECT_EQ(r.symbols[0].role, "plain");
    EXPECT_EQ(r.symbols[0].sign, "positive");
    EXPECT_EQ(r.symbols[0].kind, "speed");
    EXPECT_FALSE(r.symbols[0].default_.has_value());
    EXPECT_EQ(r.symbols[1].name, "d");
    EXPECT_EQ(r.symbols[1].kind, "");
    EXPECT_EQ(r.symbols[1].sign, "any");
    ASSERT_TRUE(r.symbols[1].default_.has_value());
    // The value may be a text, and the spaces around it are ignored.
    EXPECT_EQ(r.symbols[1].default_->value, 2.5);
    EXPECT_EQ(r.symbols[1].default_->unit, "m");
    EXPECT_EQ(r.symbols[1].default_->assumption, "short");
    EXPECT_EQ(r.symbols[1].default_->unless, (std::vector<std::string>{"x"}));
    EXPECT_EQ(r.symbols[2].default_->value, 0.0); // a number that is not finite reads as 0
    EXPECT_FALSE(r.symbols[2].default_->assumption.has_value());
    // A symbol with an empty list of forms still has its entry, so looking up "d" below finds an
    // empty list.
    ASSERT_EQ(r.forms.size(), 2u);
    const auto& v = r.forms.at("v");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FALSE(v[0].alt.has_value()); // only an object is read as the alternative
    EXPECT_EQ(v[0].variants.size(), 1u);
    EXPECT_EQ(v[0].terms.size(), 1u);
    // The form is d * t^-1, so 10 and 4 give 2.5.
    EXPECT_EQ(qo::eval_complex(v[0].form, {{"d", 10.0}, {"t", 4.0}})->re, 2.5);
    EXPECT_TRUE(r.forms.at("d").empty());
    EXPECT_EQ(r.residual_terms.size(), 1u);
}

} // namespace
