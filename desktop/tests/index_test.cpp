// The model index: the embedded document, the reader's tolerances and what empties an index.
#include "model_index.hpp"

#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

using kavori::read_model_index;
namespace json = qo::json;
using TextPair = std::pair<std::string, std::string>;

// A document around one capability record.
std::string doc_with_cap(const std::string& cap, const std::string& extra = "") {
    // The capability is always filed under the key "k". The extra text lands between two members,
    // so it must bring its own trailing comma, as in "explain":{}, while an empty one leaves the
    // document valid.
    return R"({"id":"m","display":"D",)" + extra + R"("caps":{"k":)" + cap + "}}";
}

TEST(ModelIndex, EmbeddedIndexDocumentsEveryCapability) {
    const kavori::ModelIndex* index = kavori::model_index("actuarial_science");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(kavori::model_index("actuarial_science"), index); // read once, the same record after
    EXPECT_EQ(index->id, "actuarial_science");
    EXPECT_EQ(index->dist, "actuarial-science-kavori");
    EXPECT_EQ(index->display, "Actuarial Science and Insurance");
    EXPECT_EQ(index->version, "1.0.0");
    EXPECT_TRUE(index->explain.empty());

    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), "actuarial_science");
    ASSERT_NE(entry, nullptr);
    // Equal counts, together with the lookup of each catalogue key below, mean that the index
    // holds no capability the catalogue leaves out.
    EXPECT_EQ(index->caps.size(), kavori::cap_count(*entry));
    for (std::string_view key : kavori::cap_keys(*entry)) {
        SCOPED_TRACE(key);
        const kavori::CapData* cap = kavori::find_cap(*index, key);
        ASSERT_NE(cap, nullptr);
        // The key comes from cap_keys of the same entry, so a title is expected for it; the
        // index's name must repeat that title exactly.
        EXPECT_EQ(cap->name, kavori::cap_title(*entry, key)->title);
        EXPECT_EQ(cap->kind, "procedure");
        EXPECT_TRUE(cap->math.has_value());
        EXPECT_FALSE(cap->target.has_value());
        EXPECT_FALSE(cap->example.empty());
        EXPECT_FALSE(cap->outputs.empty());
    }

    const kavori::CapData* av = kavori::find_cap(*index, "act_accumulated_value");
    ASSERT_NE(av, nullptr);
    ASSERT_EQ(av->eq.size(), 4u);
    EXPECT_EQ(av->eq[0].text, "AV = P(1+i)");
    EXPECT_EQ(av->eq[1].style, 1);
    ASSERT_EQ(av->conditions.size(), 2u);
    // Conditions are held as JSON values rather than texts, so the expected text is wrapped before
    // comparing.
    EXPECT_EQ(av->conditions[0], json::Value("0 < i < 1"));
    EXPECT_EQ(av->cond_math.size(), 2u);
    ASSERT_EQ(av->outputs.size(), 3u);
    EXPECT_EQ(av->outputs[0].symbol, "AV");
    EXPECT_EQ(av->question, "Accumulated value: P = 1000, i = 0.05, t = 10");
    EXPECT_EQ(av->example.at("i"), TextPair("0.05", ""));

    // Keys are matched with their case, and a model that is not installed gives a null pointer
    // rather than an empty index.
    EXPECT_EQ(kavori::find_cap(*index, "ACT_ACCUMULATED_VALUE"), nullptr);
    EXPECT_EQ(kavori::model_index("physics"), nullptr);
}

// A node with both scripts takes its subscript before its superscript. Written the other way
// round, Σ m_i² showed as m with a subscript 2 and a superscript i: a lone number in the subscript
// of such a node is a power put in the wrong place.
void expect_powers_in_superscripts(const json::Value& node, std::string_view key) {
    // Texts, numbers and nulls are leaves and end the descent.
    if (!node.is_array()) return;
    const json::Array& items = node.as_array();
    // Such a node has four elements: the tag "^_", the base, the subscript and the superscript.
    // For m_i² the subscript at position 2 holds i and the superscript at position 3 holds the
    // number node tagged "n"; swapped, the "n" node turns up at position 2 and is reported. A
    // number inside a larger subscript expression does not match, because only the subscript's own
    // tag is examined.
    if (items.size() == 4 && items[0] == json::Value("^_")) {
        const json::Value& sub = items[2];
        const bool lone_number = sub.is_array() && !sub.as_array().empty() && sub.as_array()[0] == json::Value("n");
        EXPECT_FALSE(lone_number) << key << ": " << json::write(node);
    }
    // The walk goes on after a failure and into each child, so nested script nodes are checked
    // too. The tag itself is visited as well and returns at once, being no array.
    for (const json::Value& item : items) expect_powers_in_superscripts(item, key);
}

TEST(ModelIndex, FormulasPutPowersInSuperscripts) {
    const kavori::ModelIndex* index = kavori::model_index("actuarial_science");
    ASSERT_NE(index, nullptr);
    for (const auto& [key, cap] : index->caps) {
        if (cap.math) expect_powers_in_superscripts(*cap.math, key);
        // An entry without a tree is null in the document and reads as none, so it is passed over.
        for (const auto& tree : cap.cond_math)
            if (tree) expect_powers_in_superscripts(*tree, key);
    }
}

TEST(ModelIndex, ReadsWhatTheRecordsAllow) {
    struct Case {
        std::string name;
        std::string doc;
        std::function<void(const kavori::ModelIndex&)> check;
    };
    const Case cases[] = {
        {"target and math null or missing give none",
         R"({"id":"m","display":"D","caps":{"a":{"name":"A","target":null,"math":null},"b":{"name":"B"}}})",
         [](const kavori::ModelIndex& i) {
             // Capability "a" writes both fields as null and "b" leaves them out; the two forms
             // must be indistinguishable after reading.
             for (const char* k : {"a", "b"}) {
                 EXPECT_FALSE(i.caps.at(k).target.has_value());
                 EXPECT_FALSE(i.caps.at(k).math.has_value());
             }
             // These top-level texts may be left out and then read as empty, unlike id, display
             // and caps, whose absence fails the reading.
             EXPECT_EQ(i.dist, "");
             EXPECT_EQ(i.version, "");
         }},
        {"a math value that is no tree is kept", doc_with_cap(R"({"name":"A","math":{"not":"a tree"}})"),
         [](const kavori::ModelIndex& i) { EXPECT_TRUE(i.caps.at("k").math->is_object()); }},
        {"style 7 is read", doc_with_cap(R"({"name":"A","eq":[["x",7],["y",255],["z",0]]})"),
         [](const kavori::ModelIndex& i) {
             // A style is any number that fits an unsigned byte, with no check that it has a known
             // meaning. 255 is the largest accepted; 256 is among the defects in the last test.
             EXPECT_EQ(i.caps.at("k").eq[0].style, 7);
             EXPECT_EQ(i.caps.at("k").eq[1].style, 255);
         }},
        {"unknown keys at every level are skipped",
         R"({"field":1,"summary":[2],"topics":{"x":null},"id":"m","display":"D","caps":{"k":{"name":"A","extra":[1],"outputs":[{"symbol":"s","x":null}]}},"explain":{"k":{"standard":"T","other":3}}})",
         [](const kavori::ModelIndex& i) {
             // The document puts a stray key at the top, in the capability, in its output and in
             // the explain entry. The known fields beside them must still be read, and the
             // output's missing meaning becomes an empty text.
             EXPECT_EQ(i.caps.at("k").outputs[0].symbol, "s");
             EXPECT_EQ(i.caps.at("k").outputs[0].meaning, "");
             EXPECT_EQ(i.explain.at("k").standard, "T");
         }},
        {"a key repeated in a map keeps the later value",
         R"({"id":"m","display":"D","caps":{"k":{"name":"first"},"k":{"name":"second","example":{"x":["1",""],"x":["2","m"]}}}})",
         [](const kavori::ModelIndex& i) {
             // The later record replaces the earlier one whole, and the same holds for the pairs
             // in the example map. This applies only to maps with free keys: a repeated field of a
             // record, such as kind, is an error.
             ASSERT_EQ(i.caps.size(), 1u);
             EXPECT_EQ(i.caps.at("k").name, "second");
             EXPECT_EQ(i.caps.at("k").example.at("x"), TextPair("2", "m"));
         }},
        {"an empty explain map", doc_with_cap(R"({"name":"A"})", R"("explain":{},)"),
         [](const kavori::ModelIndex& i) { EXPECT_TRUE(i.explain.empty()); }},
        {"explain templates may be null", doc_with_cap(R"({"name":"A"})", R"("explain":{"k":{"standard":null}},)"),
         [](const kavori::ModelIndex& i) {
             // One template is null and the other is missing, and both read as none.
             EXPECT_FALSE(i.explain.at("k").standard.has_value());
             EXPECT_FALSE(i.explain.at("k").short_.has_value());
         }},
        {"conditions and their trees are read as they stand",
         doc_with_cap(R"({"name":"A","conditions":["a",5],"cond_math":[null,["g",[]],["g",[]]]})"),
         [](const kavori::ModelIndex& i) {
             // The number 5 stays a number instead of being refused or turned into text. A null
             // tree keeps its place as an empty entry, so the trees after it do not shift, and
             // three trees beside two conditions are accepted because the lengths are not
             // compared.
             const auto& c = i.caps.at("k");
             EXPECT_EQ(c.conditions.size(), 2u);
             EXPECT_TRUE(c.conditions[1].is_number());
             ASSERT_EQ(c.cond_math.size(), 3u);
             EXPECT_FALSE(c.cond_math[0].has_value());
             EXPECT_TRUE(c.cond_math[1].has_value());
         }},
        {"records written as arrays; missing trailing elements are absent",
         doc_with_cap(R"(["A","procedure","P",[["x",2]],null,[],[],[["s","meaning"]]])", R"("explain":{"k":["S"]},)"),
         [](const kavori::ModelIndex& i) {
             // In the array form a value's position decides its field: name, kind, purpose, eq and
             // math come first, and the outputs are eighth. Reordering the fields in the reader
             // would therefore change what such documents mean. The output and the explain entry
             // are arrays too, and whatever lies beyond their last element takes its default, here
             // an empty unit, question and example.
             const auto& c = i.caps.at("k");
             EXPECT_EQ(c.name, "A");
             EXPECT_EQ(c.purpose, "P");
             EXPECT_EQ(c.eq[0].style, 2);
             EXPECT_FALSE(c.math.has_value());
             EXPECT_EQ(c.outputs[0].meaning, "meaning");
             EXPECT_EQ(c.outputs[0].unit, "");
             EXPECT_EQ(c.question, "");
             EXPECT_TRUE(c.example.empty());
             EXPECT_EQ(i.explain.at("k").standard, "S");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto index = read_model_index(c.doc);
        // Fatal for the whole test, since the check dereferences the result; the cases after a
        // failed reading do not run.
        ASSERT_TRUE(index.has_value()) << index.error();
        // A fatal assertion inside a check leaves only that lambda, so the loop still goes on to
        // the next case.
        c.check(*index);
    }
}

TEST(ModelIndex, DefectsFailTheWholeReading) {
    struct Case {
        std::string name;
        std::string error; // the reader's sentence, before its position
        std::string doc;
    };
    // The wording separates near neighbours: 256 is an integer out of range and so an invalid
    // value, while -1 and 1.5 count as invalid types. A pair with too many elements reports
    // trailing characters, one with too few its length. Null, which math and the explain templates
    // accept, is refused for plain texts and lists. The array form accepted for a capability is
    // refused for the document itself.
    const Case cases[] = {
        {"capability without a name", "missing field `name`", doc_with_cap(R"({"kind":"procedure"})")},
        {"capability array without its first element", "missing field `name`", doc_with_cap("[]")},
        {"style 256", "invalid value: integer `256`, expected u8", doc_with_cap(R"({"name":"A","eq":[["x",256]]})")},
        {"style -1", "invalid type: integer `-1`, expected u8", doc_with_cap(R"({"name":"A","eq":[["x",-1]]})")},
        {"fractional style", "invalid type: floating point `1.5`, expected u8",
         doc_with_cap(R"({"name":"A","eq":[["x",1.5]]})")},
        {"eq pair of three", "trailing characters", doc_with_cap(R"({"name":"A","eq":[["x",1,2]]})")},
        {"example pair of one", "invalid length 1, expected a tuple of size 2",
         doc_with_cap(R"({"name":"A","example":{"x":["1"]}})")},
        {"example value not a text", "invalid type: integer `1`, expected a string",
         doc_with_cap(R"({"name":"A","example":{"x":[1,""]}})")},
        {"key twice in a capability", "duplicate field `kind`", doc_with_cap(R"({"name":"A","kind":"x","kind":"y"})")},
        {"key twice at the top", "duplicate field `id`", R"({"id":"m","id":"n","display":"D","caps":{}})"},
        {"key twice in an output", "duplicate field `unit`",
         doc_with_cap(R"({"name":"A","outputs":[{"unit":"","unit":""}]})")},
        {"a text field given as null", "invalid type: null, expected a string",
         doc_with_cap(R"({"name":"A","purpose":null})")},
        {"a list field given as null", "invalid type: null, expected a sequence",
         doc_with_cap(R"({"name":"A","outputs":null})")},
        {"a text given as a number", "invalid type: integer `3`, expected a string",
         doc_with_cap(R"({"name":"A","question":3})")},
        {"a capability record of another kind", "invalid type: integer `5`, expected struct CapData",
         doc_with_cap("5")},
        {"missing id", "missing field `id`", R"({"display":"D","caps":{}})"},
        {"missing display", "missing field `display`", R"({"id":"m","caps":{}})"},
        {"missing caps", "missing field `caps`", R"({"id":"m","display":"D"})"},
        {"caps as a list", "invalid type: sequence, expected a map", R"({"id":"m","display":"D","caps":[]})"},
        {"something after the object", "trailing characters", R"({"id":"m","display":"D","caps":{}} x)"},
        {"not an object", "invalid type: sequence, expected struct ModelIndex", R"(["m","D"])"},
        {"not JSON", "EOF while parsing an object", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto index = read_model_index(c.doc);
        // The error may be read only when there is no value, so an unexpected success has to stop
        // the test here.
        ASSERT_FALSE(index.has_value());
        // The sentence is cut where its position begins, which keeps the table free of line and
        // column numbers. If the marker is absent, find gives npos and the whole sentence is
        // compared.
        EXPECT_EQ(index.error().substr(0, index.error().find(" at line ")), c.error);
    }
}

} // namespace
