// Search hits: reading the capability search's JSON, their order, and the one-entry cache.
#include "search.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using kavori::SearchHit;

std::vector<std::string> keys_of(const std::vector<SearchHit>& hits) {
    std::vector<std::string> keys;
    for (const SearchHit& h : hits) keys.push_back(h.key);
    return keys;
}

TEST(SearchHits, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(kavori::trim_space("\u00a0\u3000 annuity\t\u2029"), "annuity");
    EXPECT_EQ(kavori::trim_space("a b"), "a b");
    EXPECT_TRUE(kavori::is_blank(" \u2003\n"));
    EXPECT_EQ(kavori::trim_space("\xff "), "\xff"); // a malformed byte is not white space
}

TEST(SearchHits, ReadsItemsWithDefaultsAndCatalogueTitles) {
    const auto hits = kavori::hits_from_search_json(
        R"([{"key":"act_perpetuity","name":"search's own name","topic":"elsewhere","score":2.5},)"
        R"({"name":"no key"},5,{"key":7},)"
        R"({"key":"unknown_cap","name":"Its name","topic":"Its topic","score":"high"},)"
        R"({"key":"other_cap","name":"","score":1e999}])");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].key, "act_perpetuity");
    EXPECT_EQ(hits[0].name, "Present value of a perpetuity");
    EXPECT_EQ(hits[0].topic, "Interest theory");
    EXPECT_EQ(hits[0].model_display, "Actuarial Science and Insurance");
    EXPECT_EQ(hits[0].model, "actuarial_science");
    EXPECT_EQ(hits[0].score, 2.5f);
    EXPECT_EQ(hits[1].name, "Its name"); // not in the catalogue: the search's own texts
    EXPECT_EQ(hits[1].topic, "Its topic");
    EXPECT_EQ(hits[1].score, 0.0f); // a score that is not a number
    EXPECT_EQ(hits[2].name, "other_cap");
    EXPECT_EQ(hits[2].topic, "");
    EXPECT_EQ(hits[2].score, 0.0f); // not finite

    for (const char* text : {"", "{}", R"({"key":"a"})", "[", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(kavori::hits_from_search_json(text).empty());
    }
}

TEST(SearchHits, SortStablyByScoreThenModelThenKey) {
    auto hit = [](std::string key, float score, std::string_view model = "actuarial_science") {
        return SearchHit{std::move(key), {}, {}, {}, model, score};
    };
    struct Case {
        std::string name;
        std::vector<SearchHit> hits;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"equal scores by key", {hit("c", 1), hit("a", 1), hit("b", 2)}, {"b", "a", "c"}},
        {"a zero score after every positive one", {hit("a", 0), hit("z", 0.001f)}, {"z", "a"}},
        {"model id before key", {hit("a", 1, "zoo"), hit("b", 1, "ant")}, {"b", "a"}},
        {"a score that does not compare counts as equal", {hit("b", NAN), hit("a", 1)}, {"a", "b"}},
    };
    // More than 20 hits take the merge path: 30 keys with three scores, in reverse key order.
    Case longer{"merge path", {}, {}};
    for (int i = 29; i >= 0; --i) {
        const std::string key = (i < 10 ? "k0" : "k") + std::to_string(i);
        longer.hits.push_back(hit(key, static_cast<float>(i % 3)));
    }
    for (int score = 2; score >= 0; --score)
        for (int i = 0; i < 30; ++i)
            if (i % 3 == score) longer.expected.push_back((i < 10 ? "k0" : "k") + std::to_string(i));
    cases.push_back(longer);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavori::sort_hits(c.hits);
        EXPECT_EQ(keys_of(c.hits), c.expected);
    }
}

// A capability search that counts its calls and answers `n` hits with falling scores.
struct CountingSearch {
    int calls = 0;
    std::size_t n = 3;
    std::string operator()(std::string_view, std::size_t) {
        ++calls;
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i) {
            if (i) text += ",";
            text += R"({"key":"cap)" + std::to_string(i) + R"(","score":)" + std::to_string(100 - i) + "}";
        }
        return text + "]";
    }
};

TEST(SearchCache, KeepsTheLastTrimmedQueryAndLimit) {
    kavori::SearchCache cache;
    CountingSearch counting;
    auto search = [&](std::string_view q, std::size_t limit) { return counting(q, limit); };

    EXPECT_TRUE(cache.hits(" \t ", 60, search).empty()); // blank: no search, cache untouched
    EXPECT_EQ(counting.calls, 0);

    EXPECT_EQ(cache.hits("annuity", 60, search).size(), 3u);
    EXPECT_EQ(cache.hits("  annuity\u00a0", 60, search).size(), 3u); // same trimmed text
    EXPECT_EQ(counting.calls, 1);
    EXPECT_TRUE(cache.hits(" ", 60, search).empty());
    EXPECT_EQ(cache.hits("annuity", 60, search).size(), 3u); // the blank query left the entry
    EXPECT_EQ(counting.calls, 1);

    counting.n = 10;
    const auto six = cache.hits("annuity", 6, search); // another limit searches again
    EXPECT_EQ(counting.calls, 2);
    EXPECT_EQ(keys_of(six), (std::vector<std::string>{"cap0", "cap1", "cap2", "cap3", "cap4", "cap5"}));
    EXPECT_EQ(cache.hits("annuity", 6, search).size(), 6u); // only the best six were cached
    EXPECT_EQ(counting.calls, 2);
    cache.hits("Annuity", 6, search); // byte for byte: case counts
    EXPECT_EQ(counting.calls, 3);
}

TEST(SearchCache, PanelSearchFindsCatalogueCapabilities) {
    EXPECT_TRUE(kavori::search_panel_hits("   ", 60).empty());
    const auto hits = kavori::search_panel_hits(" perpetuity ", 60);
    ASSERT_FALSE(hits.empty());
    EXPECT_LE(hits.size(), 60u);
    EXPECT_EQ(hits[0].key, "act_perpetuity");
    EXPECT_EQ(hits[0].name, "Present value of a perpetuity");
    EXPECT_EQ(hits[0].topic, "Interest theory");
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
    EXPECT_LE(kavori::search_panel_hits("interest", 2).size(), 2u);
}

} // namespace
