/*
 * Exercises the catalogue reader, the launch options and the embedded resources from outside,
 * comparing results with fixed values. The reader gets short inline JSON texts and a predicate
 * that picks entries by id; it hands back either the kept entries or an error text, and most
 * defect cases compare that text whole, position included. The lookups by model and by cap then
 * run on what the reader returned, so their results point into or derive from that catalogue. The
 * remaining tests need no shared state and can run in any order.
 */
#include "app/launch.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "resources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavori::read_catalogue;

bool keep_all(std::string_view) { return true; }

// One complete entry in object form, its cap written as a bare array of three texts. The test
// below splices it in first, so it becomes entry 0.
const char* kEntry =
    R"({"id":"m","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T","caps":[["k","Title","procedure"]]}]})";

TEST(Catalogue, EmbeddedHoldsTheInstalledModelOnly) {
    const auto& cat = kavori::catalogue();
    // An assertion rather than an expectation, because the lines below index entry 0.
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0].id, "actuarial_science");
    EXPECT_EQ(cat[0].display, "Actuarial Science and Insurance");
    EXPECT_EQ(cat[0].field, "Economics & Finance");
    EXPECT_EQ(cat[0].topics.size(), 15u);
    EXPECT_EQ(kavori::installed_sources().size(), 1u);
}

TEST(Catalogue, ReadsObjectsAndArraysAndSkipsUnknownKeys) {
    // The second entry is the same structure written by position instead of by key, and repeats
    // the id "m". The third carries an unknown key and is not kept, yet it must still parse.
    std::string doc =
        std::string("[") + kEntry +
        R"(,["m","D2","F","S","1",[["T2",[]]]],{"extra":1,"id":"x","display":"D","field":"F","summary":"S","version":"1","topics":[]}])";
    auto cat = read_catalogue(doc, [](std::string_view id) { return id == "m"; });
    ASSERT_TRUE(cat.has_value()) << cat.error();
    ASSERT_EQ(cat->size(), 2u); // both entries with the kept id, in document order
    EXPECT_EQ((*cat)[0].display, "D");
    EXPECT_EQ((*cat)[1].display, "D2");
    // With two entries of the same id the lookup answers the first, and by address: a pointer into
    // the catalogue passed in, so that catalogue has to outlive it.
    EXPECT_EQ(kavori::find_model(*cat, "m"), &(*cat)[0]);
    auto t = kavori::cap_title((*cat)[0], "k");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->title, "Title");
    EXPECT_EQ(t->topic, "T");
    EXPECT_EQ(kavori::cap_count((*cat)[1]), 0u);
}

TEST(Catalogue, DefectsNameTheKeyOrExpectation) {
    struct Case {
        std::string doc;
        std::string error;
    };
    // Columns count from one to the character where the defect is known. In `[{"id":5` the 5 is
    // the eighth character; a missing field is known only at its object's closing brace, column
    // 63.
    const Case cases[] = {
        {R"([{"id":"m","display":"D","field":"F","version":"1","topics":[]}])",
         "missing field `summary` at line 1 column 63"},
        {R"([{"id":"m","display":"D","field":"F","summary":"S","version":"1","topics":[],"topics":[]}])",
         "duplicate field `topics` at line 1 column 88"},
        {R"([{"id":"m","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T","caps":[["a","b"]]}]}])",
         "invalid length 2, expected a tuple of size 3 at line 1 column 104"},
        {R"([{"id":"m","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T","caps":[["a","b","c","d"]]}]}])",
         "trailing characters at line 1 column 112"},
        {R"([{"id":5,"display":"D","field":"F","summary":"S","version":"1","topics":[]}])",
         "invalid type: integer `5`, expected a string at line 1 column 8"},
        {R"([["m","D","F","S","1"]])",
         "invalid length 5, expected struct IndexModel with 6 elements at line 1 column 22"},
        {R"([["m","D","F","S","1",[["T"]]]])",
         "invalid length 1, expected struct IndexTopic with 2 elements at line 1 column 28"},
        {R"(["m"])", "invalid type: string \"m\", expected struct IndexModel at line 1 column 4"},
        {R"({})", "invalid type: map, expected a sequence at line 1 column 2"},
        {R"([] x)", "trailing characters at line 1 column 4"},
        {R"([{"id":"m","display":"D","field":"F","summary":"S","version":"1","topics":null}])",
         "invalid type: null, expected a sequence at line 1 column 78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        auto cat = read_catalogue(c.doc, keep_all);
        ASSERT_FALSE(cat.has_value());
        EXPECT_EQ(cat.error(), c.error);
    }
}

TEST(Catalogue, DefectInADroppedEntryStillFails) {
    // The predicate rejects the entry, but its missing fields still fail the whole read: filtering
    // does not excuse an entry from being checked.
    auto cat = read_catalogue(R"([{"id":"other","display":"D"}])", [](std::string_view) { return false; });
    EXPECT_FALSE(cat.has_value());
}

TEST(CommandLine, EachOptionTakesTheArgumentAfterItsFirstOccurrence) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> open, theme, ask;
    };
    // An option takes whatever follows it, even another option's name: after "--open --ask what?"
    // open is "--ask", and "--ask" still counts as an option with "what?" as its argument. An
    // option at the end has no value.
    const Case cases[] = {
        {{"kavori"}, {}, {}, {}},
        {{"kavori", "--open"}, {}, {}, {}},
        {{"kavori", "--open", "a/b", "--open", "c/d"}, "a/b", {}, {}},
        {{"kavori", "--open", "--ask", "what?"}, "--ask", {}, "what?"},
        {{"kavori", "x", "--theme", "Dark", "--ask"}, {}, "Dark", {}},
    };
    for (const auto& c : cases) {
        auto o = kavori::read_launch_options(c.args);
        EXPECT_EQ(o.open, c.open);
        EXPECT_EQ(o.theme, c.theme);
        EXPECT_EQ(o.ask, c.ask);
    }
}

TEST(CommandLine, Names) {
    EXPECT_EQ(kavori::window_title(), "KAVORI Actuarial Science and Insurance");
    EXPECT_EQ(kavori::app_id(), "kavori-actuarial-science");
}

TEST(Resources, FacesAndIconAreEmbedded) {
    for (int f = 0; f < 6; ++f) {
        auto bytes = kavori::embedded_face(static_cast<kavori::Face>(f)).bytes;
        ASSERT_GT(bytes.size(), 100000u);
        // The length is given because the text starts with a zero byte; without it the view would
        // end there and be empty.
        EXPECT_EQ(bytes.substr(0, 4), std::string_view("\0\1\0\0", 4)); // TrueType outlines
    }
    // Skips the first byte of the PNG signature, which is not a letter.
    EXPECT_EQ(kavori::icon_png().substr(1, 3), "PNG");
}

} // namespace
