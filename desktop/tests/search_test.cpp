// Search hits and asking from the Home page: what the capability search and the reader's answer
// become in the window.
#include "app/state.hpp"
#include "model_index.hpp"
#include "search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kavori;
namespace json = qo::json;

// Text that does not parse is recorded as a failure and a default value is returned, so the
// calling test goes on to its own checks instead of dereferencing an empty result.
json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value();
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
    // U+3000 and U+2009 take three bytes each and U+00A0 two, so the trim has to step over whole
    // characters at the end as well as at the start. White space inside the text stays, as in "a
    // b".
    const std::pair<const char*, const char*> cases[] = {
        {"  a b  ", "a b"},
        {"\t\n a\r\n", "a"},
        {"\u3000\u00A0question\u2009", "question"},
        {"   ", ""},
        {"", ""},
        {"\u00E9 ", "\u00E9"},                              // a two-byte letter is not mistaken for space
        {"\xE3\x80 x", "\xE3\x80 x"},                       // a broken sequence is kept, not trimmed past
        {"x \x85", "x \x85"},                               // a stray continuation byte is not NEL
        {"x\xC2\x85", "x"},                                 // NEL itself is white space
        {"\xC0\xA0x\xE0\x80\xA0", "\xC0\xA0x\xE0\x80\xA0"}, // an overlong space is no space
    };
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(trim_space(in), out);
    }
}

// A pasted text of thousands of characters is echoed in part: drawn whole it would fill the
// page with what nobody reads (and once aborted the window).
TEST(QuestionEcho, ShowsTheTrimmedQuestionOrItsFirstCharactersAndSaysItWasCut) {
    // The filler is as long as the constant while the expected sentences spell out 500, so
    // changing the limit means changing these texts too.
    const std::string a500(kQuestionEchoChars, 'a');
    std::string e501;
    for (int i = 0; i < 501; ++i) e501 += "\u00E9";
    // Each letter takes two bytes, so the first 1000 bytes are exactly 500 whole characters.
    std::string e500 = e501.substr(0, 1000);
    // One letter with 30000 accents on it is 30001 characters that share a single base letter.
    // Counting what the eye sees would never cut it, so the limit has to count code points.
    const std::string marks = "a" + [] {
        std::string m;
        for (int i = 0; i < 30000; ++i) m += "\u0301";
        return m;
    }();
    // The expected cuts fall on character borders. For the combining marks, one byte for the
    // letter and 499 marks of two bytes each make 500 characters in 999 bytes. In the broken text,
    // 499 letters and the byte FF make 500, and FE is the one cut off.
    const struct {
        const char* name;
        std::string question, echo;
    } cases[] = {
        {"short, trimmed", "  P = 1000 ", "Your question: P = 1000"},
        {"exactly the limit", a500, "Your question: " + a500},
        {"one more", a500 + "b", "Your question: " + a500 + "\u2026 (the first 500 of its 501 characters)"},
        {"white space beyond the limit is trimmed first", a500 + "   ", "Your question: " + a500},
        {"characters, not bytes", e501, "Your question: " + e500 + "\u2026 (the first 500 of its 501 characters)"},
        {"combining marks count one by one", marks,
         "Your question: " + marks.substr(0, 1 + 499 * 2) + "\u2026 (the first 500 of its 30001 characters)"},
        {"a broken byte counts as one", std::string(499, 'x') + "\xFF\xFE",
         "Your question: " + std::string(499, 'x') + "\xFF\u2026 (the first 500 of its 501 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(question_echo(c.question), c.echo);
    }
}

// A refusal quotes the value it refuses, all of it: 50,000 brackets pasted into a field made a
// sentence nobody reads. Its start and its verdict at the end are kept.
TEST(ShownSentence, KeepsTheStartAndTheEndOfASentenceThatQuotesAHugeValueAndSaysItWasCut) {
    // The words around the value take 21 characters, 3 before it and 18 after it. With 50,000
    // brackets the sentence therefore has 50,021, the total quoted in the expected text.
    const auto refusal = [](const std::string& value) { return "i='" + value + "' is not a number."; };
    const std::string brackets = std::string(25000, '[') + std::string(25000, ']');
    std::string accents;
    for (int i = 0; i < 600; ++i) accents += "\u00E9";
    // A sentence is cut only when it is longer than head and tail together, 400 + 100 = 500. Up to
    // that length the two parts would meet or overlap, so nothing could be left out between them.
    const std::string at_limit(kShownSentenceHeadChars + kShownSentenceTailChars, 'a');
    // In the huge case the head holds the 3 opening characters and 397 brackets, and the tail 82
    // brackets and the 18 closing characters. For the accents, two bytes each, 400 characters are
    // 800 bytes and 100 are 200. The note about the cut comes after the tail and is not counted in
    // the limit.
    const struct {
        const char* name;
        std::string sentence, shown;
    } cases[] = {
        {"short: whole", "i='abc' is not a number.", "i='abc' is not a number."},
        {"empty", "", ""},
        {"exactly the limit: whole", at_limit, at_limit},
        {"one more", at_limit + "b",
         std::string(400, 'a') + "\u2026" + std::string(99, 'a') + "b" +
             " (the first 400 and the last 100 of its 501 characters)"},
        {"huge quoted value", refusal(brackets),
         "i='" + std::string(397, '[') + "\u2026" + std::string(82, ']') +
             "' is not a number. (the first 400 and the last 100 of its 50021 characters)"},
        {"characters, not bytes", accents,
         accents.substr(0, 800) + "\u2026" + accents.substr(0, 200) +
             " (the first 400 and the last 100 of its 600 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_sentence(c.sentence), c.shown);
    }
}

TEST(SplitNumberUnit, SplitsANumberFollowedBySpaceAndAUnit) {
    struct Case {
        const char* text;
        const char* value;
        const char* unit;
    };
    // The split needs a complete number, then white space, then a unit. Where that fails the whole
    // text stays in the value and the unit is empty, so nothing typed is lost: "2e m" has an
    // exponent without digits, ". m" has no digit, "- 5" has a gap after the sign, and "5%" has no
    // space. Only the first gap splits, so "kg m/s" keeps its own space.
    const Case cases[] = {
        {"1000 USD", "1000", "USD"},
        {"5%", "5%", ""},
        {"-2.5e-3 m", "-2.5e-3", "m"},
        {"2e m", "2e m", ""},
        {". m", ". m", ""},
        {"12 ", "12", ""},
        {"  +3.5   kg m/s ", "+3.5", "kg m/s"},
        {"1E+2 s", "1E+2", "s"},
        {"4\u00A0m", "4", "m"}, // any Unicode white space separates
        {"abc", "abc", ""},
        {"- 5", "- 5", ""},
        {"", "", ""},
        {"3e5x m", "3e5x m", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto [value, unit] = split_number_unit(c.text);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(InputText, EveryJsonValueBecomesFormText) {
    struct Case {
        const char* json;
        const char* value;
        const char* unit;
    };
    // A text goes through the same split into number and unit as typed input. A flat list is
    // joined with ", ", while a list of lists or an object stays compact JSON so that its
    // structure survives. A lone null becomes an empty field, but inside a list it is written out,
    // because dropping it would shift the items after it.
    const Case cases[] = {
        {"null", "", ""},
        {"true", "true", ""},
        {"false", "false", ""},
        {"10", "10", ""},
        {"1.50", "1.50", ""}, // the decimal text as written
        {"\"1000 USD\"", "1000", "USD"},
        {"[1, 2, 3]", "1, 2, 3", ""},
        {"[\"a\", null, true, 2.0]", "a, null, true, 2.0", ""},
        {"[]", "", ""},
        {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]", ""},
        {"{\"re\": 1, \"im\": 2}", "{\"re\":1,\"im\":2}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto [value, unit] = input_text(parse(c.json));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(StringItems, KeepsOnlyTexts) {
    // The inner list is skipped, not flattened: "t" does not appear in the result.
    const json::Value list = parse(R"(["P", 1, null, "i", ["t"]])");
    EXPECT_EQ(string_items(&list), (std::vector<std::string>{"P", "i"}));
    const json::Value text = parse(R"("P")");
    // A single text is not taken as a list of one, and a null pointer gives an empty list, so a
    // caller can pass the result of a failed member lookup directly.
    EXPECT_TRUE(string_items(&text).empty());
    EXPECT_TRUE(string_items(nullptr).empty());
}

TEST(MakeSearchHit, FallsBackToTheGivenNameAndTopic) {
    // The key is not in the catalogue, so the given texts are used. When the given name is empty
    // too, the key itself becomes the name, and a model id without a known title is shown as it
    // stands; a hit therefore always has something to display in these cases.
    SearchHit h = make_search_hit(1.5f, kInstalledModel, "act_not_listed", "Given name", "Given topic");
    EXPECT_EQ(h.name, "Given name");
    EXPECT_EQ(h.topic, "Given topic");
    EXPECT_EQ(h.model_display, "Actuarial Science and Insurance");
    EXPECT_EQ(h.model, kInstalledModel);
    EXPECT_FLOAT_EQ(h.score, 1.5f);
    EXPECT_EQ(make_search_hit(0, kInstalledModel, "act_not_listed", "", "").name, "act_not_listed");
    EXPECT_EQ(make_search_hit(0, "physics", "k", "", "").model_display, "physics");
}

TEST(MakeSearchHit, TakesTitleAndTopicFromTheCatalogue) {
    const IndexModel* m = find_model(catalogue(), kInstalledModel);
    // The loop below dereferences the entry, so a missing model has to end the test here.
    ASSERT_NE(m, nullptr);
    // Only the first topic that lists a capability is tried. In a catalogue entry, item 0 is the
    // key and item 1 the title; both must win over the "other" texts passed in. If no topic lists
    // a capability, the loop falls through to the skip.
    for (const IndexTopic& t : m->topics) {
        if (t.caps.empty()) continue;
        SearchHit h = make_search_hit(0, kInstalledModel, t.caps[0][0], "other", "other");
        EXPECT_EQ(h.name, t.caps[0][1]);
        EXPECT_EQ(h.topic, t.name);
        return;
    }
    GTEST_SKIP() << "the catalogue lists no capabilities yet";
}

TEST(ReadingFromAnswer, ReadsInputsTargetAlternativesAndOutcome) {
    // The outer "inputs" and "target" are decoys: when the answer holds a usable "request", the
    // values are taken from there. The second alternative repeats the capability that was read,
    // the third repeats act_b, and the fourth has no key.
    const json::Value answer = parse(R"({
        "capability": "act_a", "name": "A", "kind": "procedure",
        "inputs": {"ignored": 1},
        "target": "ignored",
        "request": {"key": "act_a", "inputs": {"P": "1000 USD", "i": 0.05, "t": [1, 2]}, "target": "AV"},
        "alternatives": [{"capability": "act_b", "name": "B"}, {"capability": "act_a", "name": "A"},
                         {"capability": "act_b", "name": "B again"}, {"name": "no key"},
                         {"capability": "act_c"}, {"capability": "act_d"}, {"capability": "act_e"},
                         {"capability": "act_f"}, {"capability": "act_g"}, {"capability": "act_h"}],
        "outcome": "NEEDS_INPUT", "needs": ["n", 3, "t"], "message": "Tell me n."})");
    const AskReading r = reading_from_answer(answer, "act_a", 2.5f);
    EXPECT_EQ(r.hit.key, "act_a");
    EXPECT_EQ(r.hit.name, "A");
    EXPECT_FLOAT_EQ(r.hit.score, 2.5f);
    // The indexing below needs three entries in the order in which the request lists them: P, i,
    // t.
    ASSERT_EQ(r.inputs.size(), 3u);
    EXPECT_EQ(r.inputs[0].symbol, "P");
    EXPECT_EQ(r.inputs[0].value, "1000");
    EXPECT_EQ(r.inputs[0].unit, "USD");
    EXPECT_EQ(r.inputs[1].value, "0.05");
    EXPECT_EQ(r.inputs[2].value, "1, 2");
    EXPECT_EQ(r.target, "AV");
    std::vector<std::string> alts;
    for (const SearchHit& h : r.alternatives) {
        alts.push_back(h.key);
        // The answer gives no scores for alternatives, so they carry zero; the score passed in
        // belongs to the main hit alone.
        EXPECT_FLOAT_EQ(h.score, 0);
    }
    // Of the ten listed, the reading itself, the repeat and the one without a key drop out. That
    // leaves seven, act_b to act_h, and the limit of six cuts act_h.
    EXPECT_EQ(alts, (std::vector<std::string>{"act_b", "act_c", "act_d", "act_e", "act_f", "act_g"}));
    // The first mention of a repeated key wins, so the name is "B" and not "B again".
    EXPECT_EQ(r.alternatives[0].name, "B");
    EXPECT_EQ(r.outcome, "NEEDS_INPUT");
    EXPECT_EQ(r.message, "Tell me n.");
    // The number 3 is dropped because the needs are read as a list of texts.
    EXPECT_EQ(r.needs, (std::vector<std::string>{"n", "t"}));
    EXPECT_FALSE(r.has_answer);
}

TEST(ReadingFromAnswer, HasAnAnswerOnlyWhenSolvedOutsideAmbiguity) {
    struct Case {
        const char* json;
        bool has_answer;
    };
    // What counts is an "answer" that is an object, together with an outcome other than AMBIGUOUS.
    // A refused input therefore has an answer to show, and so does an empty object with no outcome
    // at all. A solved answer under an ambiguous reading is held back, since it belongs to just
    // one of the possible meanings.
    const Case cases[] = {
        {R"({"outcome": "SOLVED", "answer": {"outcome": "SOLVED"}})", true},
        {R"({"outcome": "INVALID_INPUT", "answer": {"outcome": "INVALID_INPUT"}})", true},
        {R"({"outcome": "AMBIGUOUS", "answer": {"outcome": "SOLVED"}})", false},
        {R"({"outcome": "SOLVED", "answer": null})", false},
        {R"({"outcome": "SOLVED"})", false},
        {R"({"answer": {}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(reading_from_answer(parse(c.json), "act_a", 0).has_answer, c.has_answer);
    }
}

TEST(ReadingFromAnswer, FallsBackToTheAnswersOwnInputs) {
    // The request's inputs are a list instead of an object, so they cannot be matched to symbols
    // and the outer "inputs" are used. The numeric target is not replaced by anything.
    const AskReading r =
        reading_from_answer(parse(R"({"inputs": {"x": "5 m"}, "request": {"inputs": [1], "target": 3}})"), "k", 0);
    ASSERT_EQ(r.inputs.size(), 1u);
    EXPECT_EQ(r.inputs[0].value, "5");
    EXPECT_EQ(r.inputs[0].unit, "m");
    EXPECT_FALSE(r.target) << "a target that is not a text is none";
    EXPECT_EQ(r.hit.name, "k") << "no name: the key";
}

TEST(NoticeFromAnswer, KeepsTheReadersSentenceOnlyForAmbiguity) {
    struct Case {
        const char* json;
        const char* message;
        std::size_t alternatives;
    };
    // Unlike the alternatives of a reading, those of a notice keep repeats: "a" listed twice
    // counts as two. The limit of six still holds, so seven become six. An ambiguous answer with
    // an empty message falls back to the general sentence, because a notice without text would
    // tell the user nothing.
    const Case cases[] = {
        {R"({"outcome": "AMBIGUOUS", "message": "Which one?", "alternatives": [{"capability": "a"}, {"capability": "a"}]})",
         "Which one?", 2},
        {R"({"outcome": "AMBIGUOUS", "message": ""})", kNotReadMessage.data(), 0},
        {R"({"outcome": "OUT_OF_SCOPE", "message": "Out of scope.", "alternatives": [{"capability": "a"}, {"capability": "b"}, {"capability": "c"}, {"capability": "d"}, {"capability": "e"}, {"capability": "f"}, {"capability": "g"}]})",
         kNotReadMessage.data(), 6},
        {R"({"outcome": "UNRECOGNIZED_FORMAT", "message": "Too long."})", kNotReadMessage.data(), 0},
        {R"({})", kNotReadMessage.data(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const HomeNotice n = notice_from_answer(parse(c.json), "question");
        EXPECT_EQ(n.message, c.message);
        EXPECT_EQ(n.alternatives.size(), c.alternatives);
    }
}

TEST(AskEngine, ABlankQuestionAsksForOne) {
    // Blank is judged after the Unicode trim, so an ideographic space with a tab counts as empty
    // just like "".
    for (const char* q : {"", "   ", "\u3000\t"}) {
        auto result = ask_engine(q);
        // The check must stop the test, since std::get throws when the variant holds the other
        // alternative.
        ASSERT_TRUE(std::holds_alternative<HomeNotice>(result));
        EXPECT_EQ(std::get<HomeNotice>(result).message, kEmptyQuestionMessage);
        EXPECT_TRUE(std::get<HomeNotice>(result).alternatives.empty());
    }
}

TEST(AskFromHome, ABlankQuestionChangesNothingAndANoticeReplacesTheReading) {
    DesktopApp app;
    // The earlier notice is a marker: if a blank question were sent on, the notice would be
    // replaced and the marker lost.
    app.question_text = "  \t ";
    app.home_notice = HomeNotice{"earlier", {}};
    ask_from_home(app);
    ASSERT_TRUE(app.home_notice);
    EXPECT_EQ(app.home_notice->message, "earlier");

    // Clearing the notice shows that the one found below comes from this call, and the reading is
    // set so that its removal can be seen.
    app.home_notice.reset();
    app.ask_reading = AskReading{};
    app.question_text = "what does nothing read";
    ask_from_home(app);
    EXPECT_FALSE(app.ask_reading);
    ASSERT_TRUE(app.home_notice);
    EXPECT_EQ(app.home_notice->message, kNotReadMessage);
    // A question that was not read leaves the user on the Home page, where the notice is shown.
    EXPECT_TRUE(std::holds_alternative<HomePage>(app.page));
}

TEST(OtherReadings, ListTheReadingAndItsAlternativesExceptThePageShown) {
    AskReading r;
    r.hit = make_search_hit(0, kInstalledModel, "act_a", "", "");
    r.alternatives = {make_search_hit(0, kInstalledModel, "act_b", "", ""),
                      make_search_hit(0, kInstalledModel, "act_c", "", "")};
    auto keys = [](const std::vector<const SearchHit*>& hits) {
        std::vector<std::string> out;
        for (const SearchHit* h : hits) out.push_back(h->key);
        return out;
    };
    // A hit is left out only when both model and key match the page. Under "physics" the same key
    // is another page, so all three remain. When the page shows an alternative, the main reading
    // takes its place at the front of the list.
    EXPECT_EQ(keys(other_readings(r, kInstalledModel, "act_a")), (std::vector<std::string>{"act_b", "act_c"}));
    EXPECT_EQ(keys(other_readings(r, kInstalledModel, "act_b")), (std::vector<std::string>{"act_a", "act_c"}));
    EXPECT_EQ(keys(other_readings(r, "physics", "act_a")), (std::vector<std::string>{"act_a", "act_b", "act_c"}));
}

// Reduces hits to their keys, so that one comparison checks number, content and order.
std::vector<std::string> keys_of(const std::vector<SearchHit>& hits) {
    std::vector<std::string> keys;
    for (const SearchHit& h : hits) keys.push_back(h.key);
    return keys;
}

TEST(SearchHits, ReadsItemsWithDefaultsAndCatalogueTitles) {
    // Six items go in and three come out: the object without a key, the bare number and the object
    // whose key is a number are skipped without spoiling the rest. A bad score does not cost a hit
    // its place; it becomes zero.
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

    // Anything other than a JSON list gives no hits, whether it fails to parse, as "" and "[" do,
    // or is valid JSON of another kind.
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
    // Higher scores come first, then the smaller model id, then the smaller key. In the third case
    // "ant" beats "zoo" although its key "b" is larger. A NaN compares false with everything, so
    // the comparison moves on to the key and "a" comes before "b".
    std::vector<Case> cases = {
        {"equal scores by key", {hit("c", 1), hit("a", 1), hit("b", 2)}, {"b", "a", "c"}},
        {"a zero score after every positive one", {hit("a", 0), hit("z", 0.001f)}, {"z", "a"}},
        {"model id before key", {hit("a", 1, "zoo"), hit("b", 1, "ant")}, {"b", "a"}},
        {"a score that does not compare counts as equal", {hit("b", NAN), hit("a", 1)}, {"a", "b"}},
    };
    // More than 20 hits take the merge path: 30 keys with three scores, in reverse key order.
    Case longer{"merge path", {}, {}};
    for (int i = 29; i >= 0; --i) {
        // Padding to two digits makes text order equal to number order; without it "k10" would
        // sort before "k2".
        const std::string key = (i < 10 ? "k0" : "k") + std::to_string(i);
        longer.hits.push_back(hit(key, static_cast<float>(i % 3)));
    }
    // Writes out the expected order without sorting: k02, k05 up to k29 with score 2, then those
    // with score 1, then score 0, each group in rising key order.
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
    // Query and limit are ignored on purpose: the search may return more hits than were asked for,
    // which lets the test see the cache cut the list itself. Scores run 100, 99, 98, so cap0 is
    // the best.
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
    // The lambda holds the counter by reference. Passing the struct itself could count calls in a
    // copy and leave the checked total at zero.
    auto search = [&](std::string_view q, std::size_t limit) { return counting(q, limit); };

    EXPECT_TRUE(cache.hits(" \t ", 60, search).empty()); // blank: no search, cache untouched
    EXPECT_EQ(counting.calls, 0);

    EXPECT_EQ(cache.hits("annuity", 60, search).size(), 3u);
    // The no-break space at the end is trimmed like a plain one, so this query equals the stored
    // one and the call count stays at 1.
    EXPECT_EQ(cache.hits("  annuity\u00a0", 60, search).size(), 3u); // same trimmed text
    EXPECT_EQ(counting.calls, 1);
    EXPECT_TRUE(cache.hits(" ", 60, search).empty());
    EXPECT_EQ(cache.hits("annuity", 60, search).size(), 3u); // the blank query left the entry
    EXPECT_EQ(counting.calls, 1);

    // From here the search offers ten hits, more than the limit of six used next.
    counting.n = 10;
    const auto six = cache.hits("annuity", 6, search); // another limit searches again
    EXPECT_EQ(counting.calls, 2);
    EXPECT_EQ(keys_of(six), (std::vector<std::string>{"cap0", "cap1", "cap2", "cap3", "cap4", "cap5"}));
    EXPECT_EQ(cache.hits("annuity", 6, search).size(), 6u); // only the best six were cached
    EXPECT_EQ(counting.calls, 2);
    // The hits are not looked at; the rising call count alone shows that "Annuity" did not match
    // the stored "annuity".
    cache.hits("Annuity", 6, search); // byte for byte: case counts
    EXPECT_EQ(counting.calls, 3);
}

TEST(SearchCache, PanelSearchFindsCatalogueCapabilities) {
    EXPECT_TRUE(kavori::search_panel_hits("   ", 60).empty());
    const auto hits = kavori::search_panel_hits(" perpetuity ", 60);
    // An empty result has to end the test before the first hit is read.
    ASSERT_FALSE(hits.empty());
    EXPECT_LE(hits.size(), 60u);
    EXPECT_EQ(hits[0].key, "act_perpetuity");
    EXPECT_EQ(hits[0].name, "Present value of a perpetuity");
    EXPECT_EQ(hits[0].topic, "Interest theory");
    // Neighbouring scores may be equal but may not rise, which is the order the sort promises.
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
    EXPECT_LE(kavori::search_panel_hits("interest", 2).size(), 2u);
}

} // namespace
