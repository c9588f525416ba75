/*
 * Exercises the question index from construction to search results. Small fixture models go
 * through build_question_index, and the tests then look at the entries, IDF table, vocabulary,
 * name words, forms and signatures that come out. The cache tests pass their own build function
 * and count its calls, so their models must stay at one address for as long as they are looked up.
 * Scoring is checked on indexes filled by hand, with numbers small enough to multiply out, while
 * the search tests parse the JSON text returned for whole queries. Floats are mostly compared
 * exactly, so the expected values are written as products and sums in a fixed order.
 */
#include "ask/index.hpp"
#include "qo/ask/ask.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qo::Candidate;
using qo::InputSpec;
using qo::Model;
using qo::ProcedureSpec;
using qo::QuestionIndex;
using qo::WordVariant;

// The defaults describe a required amount of money. The type stays empty unless given, and the
// Signatures test shows an empty type being indexed as "number".
InputSpec input(std::string symbol, std::string meaning, std::string kind = "money", bool required = true,
                std::string type = "") {
    InputSpec in;
    in.symbol = std::move(symbol);
    in.meaning = std::move(meaning);
    in.kind = std::move(kind);
    in.required = required;
    in.type = std::move(type);
    return in;
}

// Builds a native procedure from plain lists. The outputs arrive as meanings alone and get
// generated symbols, so no test should depend on an output's symbol.
ProcedureSpec procedure(std::string key, std::string name, std::string topic, std::vector<InputSpec> inputs,
                        std::vector<std::string> outputs, std::vector<std::string> templates, std::string method) {
    ProcedureSpec p;
    p.key = std::move(key);
    p.name = std::move(name);
    p.topic = std::move(topic);
    p.inputs = std::move(inputs);
    for (std::string& meaning : outputs) {
        qo::OutputSpec out;
        // The size is read before the push below, so two outputs become out0 and out1.
        out.symbol = "out" + std::to_string(p.outputs.size());
        out.meaning = std::move(meaning);
        p.outputs.push_back(std::move(out));
    }
    p.templates = std::move(templates);
    p.method = std::move(method);
    p.native = true;
    return p;
}

// A handful of interest-theory capabilities; the decoys share words with the accumulated value
// below its name.
Model interest_model(std::string id) {
    // The order of this list matters: the keywords and questions below go to position 2, the
    // perpetuity, and several tests use positions 1 and 2 directly. Insert new capabilities at the
    // end, and adjust the document counts in the InverseDocumentFrequency test.
    Model m;
    m.model = std::move(id);
    m.version = "1";
    m.procedures = {
        procedure("act_annuity_certain", "Annuity certain", "interest_theory",
                  {input("P", "payment per period"), input("i", "interest rate per period", "rate"),
                   input("n", "number of payments", "count", true, "integer")},
                  {"present value of the annuity", "accumulated value of the annuity"},
                  {"Annuity certain: P = 100, i = 0.05, n = 10"}, "a = (1 - v^n)/i"),
        procedure("act_accumulated_value", "Accumulated and present value of a single amount", "interest_theory",
                  {input("P", "amount"), input("i", "annual effective interest rate", "rate"),
                   input("t", "time in years", "time")},
                  {"accumulated value", "present value", "accumulation factor"},
                  {"Accumulated value: P = 1000, i = 0.05, t = 10"}, "AV = P(1+i)^t; PV = P(1+i)^(-t)"),
        procedure("act_perpetuity", "Present value of a perpetuity", "interest_theory",
                  {input("P", "payment"), input("i", "interest rate", "rate")}, {"present value"},
                  {"Perpetuity: P = 100, i = 0.05"}, "PV = P/i"),
        procedure("act_loan_amortization", "Loan amortization schedule", "interest_theory",
                  {input("L", "loan amount"), input("i", "interest rate", "rate"),
                   input("n", "number of payments", "count", true, "integer")},
                  {"level payment", "outstanding balance"}, {"Loan: L = 10000, i = 0.06, n = 5"},
                  "balance after k payments"),
        procedure("act_force_of_interest", "Force of interest", "",
                  {input("delta", "force of interest", "rate"), input("t", "time in years", "time", false)},
                  {"effective rate"}, {}, "i = exp(delta) - 1"),
    };
    // Only the perpetuity gets keywords and a question, which lets the tests compare it with
    // entries whose keyword set is empty. The hyphen in "non-negative" is there to check that a
    // compound is indexed whole and by its part.
    m.procedures[2].keywords = {"perpetuity", "non-negative"};
    m.procedures[2].questions = {"Perpetuity paying 100 at 5%?"};
    return m;
}

// One object serves the whole run. The cache tells equal models at different addresses apart, so
// returning a fresh copy here would be a different model to it.
const Model& interest() {
    static const Model m = interest_model("interest-fixture");
    return m;
}

// Throws when the key is missing, so the test stops there instead of reading a wrong entry. The
// reference points into the index, which must outlive it.
const qo::IndexEntry& entry(const QuestionIndex& index, std::string_view key) {
    for (const auto& e : index.entries)
        if (e.key == key) return e;
    throw std::runtime_error("no entry " + std::string(key));
}

// A candidate carries a position in index.entries and not a key, so this must get the very index
// that was scored.
std::vector<std::string> keys_of(const QuestionIndex& index, const std::vector<Candidate>& candidates) {
    std::vector<std::string> out;
    for (const Candidate& c : candidates) out.push_back(index.entries[c.index].key);
    return out;
}

// Gives -1 for a word the table does not hold. Real values are log(n / df + 1) with df at most n,
// so they are at least log 2 and cannot be confused with it.
float idf(const QuestionIndex& index, const std::string& word) {
    auto it = index.idf.find(word);
    return it == index.idf.end() ? -1.0f : it->second;
}

// Building the index.

TEST(QuestionIndex, EntriesOfProcedures) {
    // The tests below address the field sets by position, so the order of the weights is checked
    // as strictly as the weights themselves.
    QuestionIndex index = qo::build_question_index(interest());
    ASSERT_EQ(index.entries.size(), 5u);
    EXPECT_EQ(index.entries[0].key, "act_annuity_certain"); // package order
    const auto& p = entry(index, "act_perpetuity");
    EXPECT_EQ(p.topic, "interest theory");
    EXPECT_EQ(p.kind, "procedure");
    std::vector<float> weights;
    for (const auto& f : p.fields) weights.push_back(f.weight);
    EXPECT_EQ(weights, (std::vector<float>{4.0f, 3.5f, 3.0f, 2.0f, 1.5f, 1.0f, 0.7f}));
    // Snippets keep a fixed order: the template, then the documented question, then the method.
    // The method is also the fallback text.
    EXPECT_EQ(p.snippets,
              (std::vector<std::string>{"Perpetuity: P = 100, i = 0.05", "Perpetuity paying 100 at 5%?", "PV = P/i"}));
    EXPECT_EQ(p.fallback, "PV = P/i");
    EXPECT_TRUE(p.fields[1].words.contains("act")); // the key, read with spaces
    EXPECT_TRUE(p.fields[2].words.contains("non-negative"));
    EXPECT_TRUE(p.fields[2].words.contains("negative"));

    // This procedure has no topic, keywords or templates. Its topic is shown as "other", but that
    // word does not enter the topic set, and the empty sets keep their places so that field
    // positions mean the same in each procedure entry.
    const auto& f = entry(index, "act_force_of_interest");
    EXPECT_EQ(f.topic, "other");
    EXPECT_TRUE(f.fields[3].words.empty());   // no topic words
    EXPECT_TRUE(f.fields[2].words.empty());   // no keywords: the set stays, empty
    EXPECT_EQ(f.snippets.back(), f.fallback); // method last
    EXPECT_TRUE(f.fields[1].words.contains("force"));
}

// The relation is added after the five procedures and still becomes entry 0. With relations in a
// model, the position of a procedure in the index is therefore shifted by their number against its
// position in the package.
TEST(QuestionIndex, RelationsComeFirst) {
    Model m = interest_model("with-relation");
    qo::RelationSpec r;
    r.key = "ohm_law";
    r.name = "Ohm's law";
    r.equation = "V = I R";
    r.examples = {"Voltage across 5 ohm at 2 A"};
    r.assumptions = {"linear resistor"};
    // These initialisers follow the order of the symbol's members. The second is the kind that the
    // field check below looks for, so a new member in front of it would break the test without a
    // change here.
    r.symbols = {{"V", "electric_potential", "plain", "any", "voltage", std::nullopt},
                 {"I", "electric_current", "plain", "any", "current", std::nullopt}};
    m.relations = {r};
    QuestionIndex index = qo::build_question_index(m);
    ASSERT_EQ(index.entries.size(), 6u);
    const auto& e = index.entries[0];
    EXPECT_EQ(e.key, "ohm_law");
    EXPECT_EQ(e.kind, "formula");
    EXPECT_EQ(e.topic, "formulas");
    std::vector<float> weights;
    for (const auto& f : e.fields) weights.push_back(f.weight);
    // A relation has six sets against a procedure's seven: there is no 3.0 set, so from position 2
    // on the same position means something else than in a procedure entry.
    EXPECT_EQ(weights, (std::vector<float>{4.0f, 3.5f, 2.0f, 1.5f, 1.0f, 0.7f}));
    EXPECT_TRUE(e.fields[3].words.contains("potential")); // the symbol's kind, "_" read as a space
    EXPECT_TRUE(e.fields[5].words.contains("resistor"));
    EXPECT_EQ(e.snippets, (std::vector<std::string>{"Voltage across 5 ohm at 2 A", "V = I R"}));
    EXPECT_EQ(e.fallback, "V = I R");
    // Symbols come from both sources, the relation's V and the procedures' P and delta, and are
    // stored in lower case; a caller has to lower a symbol before looking it up.
    EXPECT_TRUE(index.symbols.contains("v"));
    EXPECT_TRUE(index.symbols.contains("delta"));
    EXPECT_TRUE(index.symbols.contains("p")); // input symbols in lower case
    EXPECT_FALSE(index.symbols.contains("P"));
}

// A model without capabilities is valid input: it gives empty tables, and scoring against them
// returns an empty list.
TEST(QuestionIndex, EmptyModel) {
    Model m;
    QuestionIndex index = qo::build_question_index(m);
    EXPECT_TRUE(index.entries.empty());
    EXPECT_TRUE(index.vocabulary.empty());
    EXPECT_TRUE(index.idf.empty());
    EXPECT_TRUE(index.signatures.empty());
    EXPECT_TRUE(qo::score_capabilities(index, {}).empty());
}

// The weight of a word is log(n / df + 1), where n is the number of entries and df the number of
// entries holding the word. For "payment" that is log(5/3 + 1), about 0.98. "payments" in the
// fixture counts as the same word.
TEST(QuestionIndex, InverseDocumentFrequency) {
    QuestionIndex index = qo::build_question_index(interest());
    const float n = 5.0f;
    struct Case {
        const char* word;
        float df;
    };
    // "perpetuity" is in the name and the keywords of one capability: it counts once.
    const Case cases[] = {{"act", 5}, {"perpetuity", 1}, {"interest", 5}, {"payment", 3}, {"times", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        if (c.df == 0) {
            // A word found in no entry has no row at all, so readers of the table must handle a
            // missing key and not expect a zero.
            EXPECT_FALSE(index.idf.contains(c.word));
            continue;
        }
        EXPECT_EQ(idf(index, c.word), std::log(n / c.df + 1.0f));
    }
    // Every key of the fixture starts with "act", so df equals n and the value is the lowest
    // possible, log(5/5 + 1).
    EXPECT_EQ(idf(index, "act"), std::log(2.0f));
    // No stop word is a word of its own.
    for (std::string_view stop : qo::StopWords) EXPECT_FALSE(index.idf.contains(std::string(stop))) << stop;
}

TEST(QuestionIndex, VocabularyAndNameWords) {
    QuestionIndex index = qo::build_question_index(interest());
    EXPECT_EQ(index.vocabulary.size(), index.idf.size());
    // Strictly ascending order proves two things at once: the vocabulary is sorted and holds no
    // word twice.
    for (std::size_t i = 1; i < index.vocabulary.size(); ++i) EXPECT_LT(index.vocabulary[i - 1], index.vocabulary[i]);
    ASSERT_EQ(index.name_words.size(), index.entries.size());
    const auto& nw = index.name_words[2]; // "Present value of a perpetuity"
    // The words "value", "of" and "a" of the name are left out, and the rest is sorted. Were they
    // kept, a question would need them as well to cover the whole name.
    EXPECT_EQ(nw.words, (std::vector<std::string>{"perpetuity", "present"}));
    EXPECT_EQ(nw.idf_total, 0.0f + idf(index, "perpetuity") + idf(index, "present"));
}

TEST(QuestionIndex, DocumentedQuestions) {
    Model m = interest_model("forms");
    for (const char* form : {R"({"q": "Perpetuity: P = 100", "outcome": "NEEDS_INPUT"})", R"({"q": 5})",
                             R"({"q": "Perpetuity: P = 100, i = 0.05", "outcome": "SOLVED"})",
                             R"({"q": "Loan?", "outcome": "OUT_OF_SCOPE"})"})
        m.forms.push_back(*qo::json::parse(form));
    QuestionIndex index = qo::build_question_index(m);
    // A question that is no text, or a solved one without its capability, yields no template.
    ASSERT_EQ(index.forms.size(), 2u);
    EXPECT_EQ(index.forms[0].outcome, "NEEDS_INPUT");
    EXPECT_EQ(index.forms[1].outcome, "OUT_OF_SCOPE");
}

// A signature is the sorted list of (type, kind) pairs of the inputs, so "a" and "b" share theirs
// although their inputs stand in opposite order. Each procedure is filed twice: under its required
// inputs, and under all its inputs with the pair ("*", "all") added. The optional count of "c"
// therefore shows up only in its second signature.
TEST(QuestionIndex, Signatures) {
    Model m;
    m.model = "signatures";
    auto p = [](std::string key, std::vector<InputSpec> inputs) {
        return procedure(std::move(key), "x", "", std::move(inputs), {}, {}, "");
    };
    m.procedures = {
        p("a", {input("P", "", "money"), input("i", "", "rate")}),
        p("b", {input("i", "", "rate"), input("P", "", "money")}),
        p("c", {input("i", "", "rate"), input("P", "", "money"), input("n", "", "count", false, "integer")}),
    };
    QuestionIndex index = qo::build_question_index(m);
    using Sig = qo::InputSignature;
    // The marker pair stands last although "*" sorts before letters, so it has to be appended
    // after sorting.
    const Sig required = {{"number", "money"}, {"number", "rate"}};
    const Sig full_ab = {{"number", "money"}, {"number", "rate"}, {"*", "all"}};
    const Sig full_c = {{"integer", "count"}, {"number", "money"}, {"number", "rate"}, {"*", "all"}};
    // The size must be checked before the lookups, because operator[] inserts an empty list for a
    // signature that is not there and would change the count.
    ASSERT_EQ(index.signatures.size(), 3u);
    EXPECT_EQ(index.signatures[required], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(index.signatures[full_ab], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(index.signatures[full_c], (std::vector<std::string>{"c"}));
}

// The lookup is exact: another case or a missing last letter finds nothing, and a relation's key
// is not a procedure's. The result points into the model itself, so it is valid only while the
// model's procedure list stays unchanged.
TEST(QuestionIndex, LookupProcedure) {
    Model m = interest_model("lookup");
    m.relations.push_back(qo::RelationSpec{});
    m.relations.back().key = "ohm_law";
    const struct {
        const char* key;
        bool found;
    } cases[] = {{"act_perpetuity", true}, {"ACT_PERPETUITY", false}, {"act_perpetuit", false}, {"ohm_law", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const ProcedureSpec* p = qo::lookup_procedure(m, c.key);
        EXPECT_EQ(p, c.found ? &m.procedures[2] : nullptr);
    }
}

// SipHash takes its input in blocks of 8 bytes and closes with a block holding the rest and the
// length. The texts have 1, 8, 17 and 17 bytes, which covers a lone tail, an exact block, and two
// blocks followed by a tail.
TEST(QuestionIndex, SipHash13) {
    // Reference values: SipHash-1-3 with both keys 0.
    const struct {
        const char* text;
        std::uint64_t hash;
    } cases[] = {{"a", 0x407448d2b89b1813},
                 {"abcdefgh", 0x3f7b849c0b8e35ea},
                 {"abcdefghijklmnopq", 0x61c47e6da27eaccc},
                 {"actuarial_science", 0xb32b64f3c5d45a74}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qo::siphash13(c.text), c.hash);
    }
}

// Two models built separately from the same content give the same value, so addresses play no part
// in it. Each of the five copies then differs from the base in one respect: a name, the number of
// templates, of inputs or of forms, or the version.
TEST(QuestionIndex, FingerprintFollowsKeysNamesAndCounts) {
    const Model base = interest_model("fp");
    const std::uint64_t f = qo::model_fingerprint(base);
    EXPECT_EQ(qo::model_fingerprint(interest_model("fp")), f);
    std::vector<Model> changed(5, base);
    changed[0].procedures[1].name += "s";
    changed[1].procedures[1].templates.push_back("more");
    changed[2].procedures[1].inputs.pop_back();
    changed[3].forms.resize(1);
    changed[4].version = "2";
    for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(qo::model_fingerprint(changed[i]), f) << i;
    Model method = base; // the method is not part of the fingerprint
    method.procedures[1].method = "other";
    EXPECT_EQ(qo::model_fingerprint(method), f);
}

// The cache of indexes.

TEST(QuestionIndexCache, SameModelSameIndex) {
    // Static, so that no other model can come to lie at the address of one the cache may still
    // know. The model's own name keeps it apart from those of the other tests.
    static const Model m = interest_model("cache-same");
    // Static storage lets the lambda below count without a capture.
    static int builds = 0;
    auto build = [](const Model& model) {
        ++builds;
        return qo::build_question_index(model);
    };
    auto a = qo::question_index(m, build);
    auto b = qo::question_index(m, build);
    // Pointers are compared, not contents: a second call has to hand out the same index object.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(builds, 1);
    static const Model twin = interest_model("cache-same"); // same content, another object
    EXPECT_NE(qo::question_index(twin, build).get(), a.get());
    EXPECT_EQ(builds, 2);
}

// The object stays the same while its content changes, so an address alone cannot decide a hit.
// Holding "a" keeps the old index alive, so the new one cannot reuse its address and the pointer
// comparison means something.
TEST(QuestionIndexCache, ChangedModelIsRebuilt) {
    static Model m = interest_model("cache-changed");
    auto a = qo::question_index(m);
    m.procedures[0].name = "Annuity certain, renamed";
    auto b = qo::question_index(m);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b->entries[0].name, "Annuity certain, renamed");
}

// The builds add up to 66: one for the first model, 64 for the others, and one more once the first
// has been dropped. The lookup after 63 newer models is a hit and builds nothing.
TEST(QuestionIndexCache, OldestLeavesAfterSixtyFourNewer) {
    static const Model first = interest_model("cache-oldest");
    static std::vector<Model> others;
    int builds = 0;
    auto build = [&](const Model& model) {
        ++builds;
        return qo::build_question_index(model);
    };
    auto a = qo::question_index(first, build);
    // Reserving space for all 64 keeps the vector from moving its models. A move would change
    // their addresses, by which the cache tells models apart.
    others.reserve(64);
    for (int i = 0; i < 63; ++i) {
        others.emplace_back();
        others.back().model = "cache-other-" + std::to_string(i);
        qo::question_index(others.back(), build);
    }
    // This hit does not make the entry young again: a single further model still pushes it out.
    // Age counts from insertion, not from last use.
    EXPECT_EQ(qo::question_index(first, build).get(), a.get()); // 63 newer: still there
    others.emplace_back();
    others.back().model = "cache-other-63";
    qo::question_index(others.back(), build);
    auto again = qo::question_index(first, build); // 64 newer: gone, built afresh
    EXPECT_NE(again.get(), a.get());
    EXPECT_EQ(builds, 66);
}

TEST(QuestionIndexCache, CallersDoNotWaitForEachOthersBuild) {
    // Both callers miss; each build waits until the other has started. Were the lock held while
    // building, the second could not start and the first would give up waiting.
    static const Model m = interest_model("cache-concurrent");
    std::mutex mu;
    std::condition_variable cv;
    int inside = 0;
    std::atomic<int> met = 0;
    auto build = [&](const Model& model) {
        std::unique_lock lock(mu);
        ++inside;
        cv.notify_all();
        // Counts a build only if the other one arrived in time. Waiting releases the mutex, which
        // lets the second build enter and raise the number to 2.
        if (cv.wait_for(lock, std::chrono::seconds(60), [&] { return inside >= 2; })) ++met;
        // Released before building, so that the two real builds can overlap as well.
        lock.unlock();
        return qo::build_question_index(model);
    };
    std::shared_ptr<const QuestionIndex> r1, r2;
    std::thread t1([&] { r1 = qo::question_index(m, build); });
    std::thread t2([&] { r2 = qo::question_index(m, build); });
    t1.join();
    t2.join();
    EXPECT_EQ(met, 2);
    // Each caller keeps the index it built itself, so two callers racing for one model may hold
    // different but equal indexes. The call below shows that the cache settles on one of them.
    EXPECT_NE(r1.get(), r2.get());
    auto later = qo::question_index(m, build); // one of the two, no third build
    EXPECT_TRUE(later == r1 || later == r2);
    EXPECT_EQ(inside, 2);
}

// Scoring.

std::vector<qo::QuestionWordVariants> plain_words(std::initializer_list<const char*> words) {
    // Each word becomes a question word with a single variant at full weight, as if it had been
    // found exactly in the vocabulary.
    std::vector<qo::QuestionWordVariants> out;
    for (const char* w : words) out.push_back({{w, 1.0f}});
    return out;
}

// A hand-made index with chosen IDF values: entry "k1" has name words x (IDF 2) and y (IDF 1).
QuestionIndex handmade_index() {
    // Entries and name_words are parallel lists: position k of one belongs to position k of the
    // other, so the helper below pushes to both.
    QuestionIndex index;
    auto add = [&](std::string key, std::vector<qo::WeightedWordSet> fields, std::vector<std::string> name) {
        qo::IndexEntry e;
        e.key = std::move(key);
        e.fields = std::move(fields);
        index.entries.push_back(std::move(e));
        float total = 0.0f;
        // The lookup throws for a name word without IDF, so the IDF table has to be filled before
        // the first entry is added.
        for (const auto& w : name) total += index.idf.at(w);
        index.name_words.push_back({std::move(name), total});
    };
    index.idf = {{"x", 2.0f}, {"y", 1.0f}, {"z", 0.5f}, {"w", 1.0f}};
    add("k1", {{4.0f, {"x", "y"}}, {2.0f, {"x", "z"}}}, {"x", "y"});
    add("k0", {{4.0f, {"w"}}, {0.7f, {"z"}}}, {"w"});
    // Holds a word that is missing from the IDF table and has no name words, so its name total is
    // 0. It must not turn up in any result.
    add("k2", {{1.0f, {"nothing"}}}, {});
    return index;
}

// A question word adds its best product of field weight, variant weight and IDF. On top comes a
// bonus of 4 times the share of the name's IDF covered by full-weight words. For x against k1 that
// is 4 * 1 * 2 = 8 plus 4 * 2/3, about 10.67. In the last case x at 0.65 gives 5.2 and beats y's
// 4, while the bonus still comes from y, the variant with weight 1.
TEST(ScoreCapabilities, Products) {
    const QuestionIndex index = handmade_index();
    struct Case {
        const char* name;
        std::vector<qo::QuestionWordVariants> words;
        std::vector<std::pair<std::string, float>> expected;
    };
    const float bonus_x = (2.0f * 4.0f) / 3.0f; // one of two name words, IDF 2 of 3
    const Case cases[] = {
        {"no words", {}, {}},
        {"unknown word", plain_words({"q"}), {}},
        {"word without IDF", plain_words({"nothing"}), {}},
        // x is in the name set and the 2.0 set: counted once, with the name's product.
        {"best field once", plain_words({"x"}), {{"k1", 4.0f * 2.0f + bonus_x}}},
        {"repeated word adds twice", plain_words({"x", "x"}), {{"k1", 8.0f + 8.0f + bonus_x}}},
        {"whole name", plain_words({"x", "y"}), {{"k1", 8.0f + 4.0f + 4.0f}}},
        {"heavier field first", plain_words({"z"}), {{"k1", (2.0f * 1.0f) * 0.5f}, {"k0", (0.7f * 1.0f) * 0.5f}}},
        // Only looser forms: no name coverage.
        {"weak variants", {{{"x", 0.85f}, {"y", 0.7f}}}, {{"k1", 4.0f * 0.85f * 2.0f}}},
        {"best variant of a word",
         {{{"y", 1.0f}, {"x", 0.65f}}},
         {{"k1", (4.0f * 0.65f) * 2.0f + (1.0f * 4.0f) / 3.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Candidate> got = qo::score_capabilities(index, c.words);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(index.entries[got[i].index].key, c.expected[i].first);
            // The comparison is exact, so the expected values multiply in a chosen order.
            // Regrouping the factors on either side can change the last bit and fail the test.
            EXPECT_EQ(got[i].score, c.expected[i].second);
        }
    }
}

// Equal scores are ordered by key, compared as text: "ab" comes before "abc" and both before "b",
// whatever the order of the entries.
TEST(ScoreCapabilities, TiesOrderedByKey) {
    QuestionIndex index;
    for (const char* key : {"b", "ab", "a", "abc"}) {
        qo::IndexEntry e;
        e.key = key;
        e.fields = {{1.0f, {"w"}}};
        index.entries.push_back(std::move(e));
        index.name_words.push_back({});
    }
    index.idf = {{"w", 1.0f}};
    auto got = qo::score_capabilities(index, plain_words({"w"}));
    EXPECT_EQ(keys_of(index, got), (std::vector<std::string>{"a", "ab", "abc", "b"}));
    // Many ties take the merge sort's path; the order is the same rule.
    QuestionIndex many = index;
    for (int i = 0; i < 40; ++i) {
        qo::IndexEntry e;
        // The keys are added from k39 down to k0, against the expected order. As text, "k10" sorts
        // before "k2".
        e.key = "k" + std::to_string(39 - i);
        // Alternates the scores between 2 and 1, so the 44 results fall into two large groups of
        // ties, with the four entries above joining the lower one.
        e.fields = {{i % 2 ? 1.0f : 2.0f, {"w"}}};
        many.entries.push_back(std::move(e));
        many.name_words.push_back({});
    }
    auto sorted = qo::score_capabilities(many, plain_words({"w"}));
    ASSERT_EQ(sorted.size(), 44u);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto& a = sorted[i - 1];
        const auto& b = sorted[i];
        EXPECT_TRUE(a.score > b.score || (a.score == b.score && many.entries[a.index].key < many.entries[b.index].key))
            << i;
    }
}

// Word variants.

TEST(WordVariants, Matches) {
    const std::vector<std::string> vocabulary = {"accrual", "accumulated", "accumulation",  "annuity", "in",
                                                 "int",     "interest",    "rat",           "rate",    "rated",
                                                 "ratio",   "x",           "\u00e9t\u00e9s"};
    using V = std::vector<WordVariant>;
    struct Case {
        const char* word;
        bool prefix;
        V expected;
    };
    // The weights tell how a vocabulary word matched: 1.0 exact, 0.85 a continuation of a word
    // still being typed, 0.7 a continuation of a finished word, 0.65 one edit, 0.5 two edits. Two
    // swapped letters cost two edits, as "annuiyt" shows. A continuation needs at least two
    // characters while typing and three otherwise: "x" and the finished "ra" get none. Results go
    // by weight, then by text.
    const Case cases[] = {
        {"rate", false, {{"rate", 1.0f}, {"rated", 0.7f}, {"rat", 0.65f}}},
        {"rate", true, {{"rate", 1.0f}, {"rated", 0.85f}, {"rat", 0.65f}}},
        {"ra", false, {}},
        {"ra", true, {{"rat", 0.85f}, {"rate", 0.85f}, {"rated", 0.85f}, {"ratio", 0.85f}}},
        {"in", false, {{"in", 1.0f}}},
        {"in", true, {{"in", 1.0f}, {"int", 0.85f}, {"interest", 0.85f}}},
        {"int", false, {{"int", 1.0f}, {"interest", 0.7f}}},
        {"x", true, {{"x", 1.0f}}},
        {"rte", false, {}},                      // three characters: no approximate match
        {"anuity", false, {{"annuity", 0.65f}}}, // six characters: one edit
        {"anuiyt", false, {}},                   // six characters: not two edits
        {"annuiyt", false, {{"annuity", 0.5f}}}, // seven characters: two edits
        {"accumulatd", false, {{"accumulated", 0.65f}}},
        {"acumulation", false, {{"accumulation", 0.65f}}},
        {"\u00e9t\u00e9", false, {{"\u00e9t\u00e9s", 0.7f}}}, // characters, not bytes
        {"\u00e9tes", false, {{"\u00e9t\u00e9s", 0.65f}}},    // one substituted character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.prefix ? " (typing)" : ""));
        V got = qo::word_variants(vocabulary, c.word, c.prefix);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text);
            EXPECT_EQ(got[i].weight, c.expected[i].weight);
        }
    }
    EXPECT_TRUE(qo::word_variants({}, "rate", true).empty());
}

// The vocabulary has 51 matches for a limit of 40. The exact match takes one place, and ab10 to
// ab48 fill the other 39.
TEST(WordVariants, AtMostForty) {
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 50; ++i) vocabulary.push_back("ab" + std::to_string(10 + i));
    vocabulary.push_back("ab"); // sorted: the exact match leads whatever its place
    auto got = qo::word_variants(vocabulary, "ab", true);
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(got[0].text, "ab");
    EXPECT_EQ(got[1].text, "ab10");
    EXPECT_EQ(got[39].text, "ab48");
}

TEST(WordVariants, LongWordsCompareFortyCharacters) {
    const std::string base(40, 'a');
    // At full length the first word would be four edits from the query, too far for an approximate
    // match; the cut to 40 characters is what makes it one.
    const std::vector<std::string> vocabulary = {base + "bbbb", base + "zz"};
    // Words agreeing in their first 40 characters are distance 0 apart: one-edit weight.
    auto got = qo::word_variants(vocabulary, base + "c", false);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].weight, 0.65f);
    EXPECT_EQ(got[1].weight, 0.65f);
}

// Search.

qo::json::Array parse_hits(const std::string& text) {
    // A text that is no array counts as a failure but still gives an empty list, so the callers
    // below can go on without a check of their own.
    auto v = qo::json::parse(text);
    if (!v || !v->is_array()) {
        ADD_FAILURE() << "not a JSON array: " << text;
        return {};
    }
    return v->as_array();
}

std::vector<std::string> hit_keys(const std::string& text) {
    std::vector<std::string> keys;
    for (const auto& hit : parse_hits(text)) keys.push_back(hit.find("key")->as_string());
    return keys;
}

// NaN for a missing key makes any comparison with the result fail too, so a lost hit cannot pass
// as a score of zero.
double hit_score(const std::string& text, std::string_view key) {
    for (const auto& hit : parse_hits(text))
        if (hit.find("key")->as_string() == key) return hit.find("score")->as_double();
    ADD_FAILURE() << key << " not found in " << text;
    return NAN;
}

// The empty string stands for an empty result, which lets a table of queries also state that
// nothing is found.
std::string first_key(const std::string& text) {
    auto keys = hit_keys(text);
    return keys.empty() ? "" : keys[0];
}

// The last word counts as still being typed unless a space follows it, which is why "per" finds
// the perpetuity here and "per " finds nothing in the next test. The q-words match nothing and
// only use up the twelve words that are read.
TEST(SearchCapabilities, FindsTheCapability) {
    const struct {
        const char* query;
        const char* first;
    } cases[] = {
        {"accumulated value", "act_accumulated_value"},
        {"Accumulated value ", "act_accumulated_value"},
        {"acumulated value", "act_accumulated_value"},  // one letter left out
        {"accumulatde value", "act_accumulated_value"}, // two letters swapped
        {"accum", "act_accumulated_value"},             // still typing
        {"perpetuity", "act_perpetuity"},
        {"per", "act_perpetuity"}, // a stop word being typed is matched by its prefixes
        {"non-negative", "act_perpetuity"},
        {"loan amortisation", "act_loan_amortization"},
        {"force of interest", "act_force_of_interest"},
        {"q1 q2 q3 q4 q5 q6 q7 q8 q9 q10 q11 perpetuity", "act_perpetuity"},
        {"q1 q2 q3 q4 q5 q6 q7 q8 q9 q10 q11 q12 perpetuity", ""}, // the thirteenth word is not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(first_key(qo::search_capabilities(interest(), c.query, 60)), c.first);
    }
}

// Finding nothing is an empty JSON array and not an error, whether the query has no words, only
// finished stop words, unknown words or invalid UTF-8.
TEST(SearchCapabilities, NothingToFind) {
    // A key typed with its underscores is one word that nothing in the index matches.
    for (const char* query :
         {"", "   \t", "12 + 3", "the ", "per ", "of the a ", "zzzz", "\xff\xfe", "act_perpetuity"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(qo::search_capabilities(interest(), query, 60), "[]");
    }
}

// The word "interest" occurs in all five capabilities, so the number of hits shows the limit
// alone: 0 gives none, and a limit above the number of matches is harmless.
TEST(SearchCapabilities, Limit) {
    EXPECT_EQ(qo::search_capabilities(interest(), "interest", 0), "[]");
    EXPECT_EQ(hit_keys(qo::search_capabilities(interest(), "interest", 1)).size(), 1u);
    EXPECT_EQ(hit_keys(qo::search_capabilities(interest(), "interest", 1000)).size(), 5u);
}

TEST(SearchCapabilities, ResultObjects) {
    std::string text = qo::search_capabilities(interest(), "perpetuity", 2);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. It
    // fixes the order and spacing of the first members as text.
    EXPECT_EQ(text.rfind("[{\"key\":\"act_perpetuity\",\"name\":\"Present value of a perpetuity\",", 0), 0u);
    auto hits = parse_hits(text);
    ASSERT_FALSE(hits.empty());
    const auto& hit = hits[0].as_object();
    std::vector<std::string> keys;
    for (const auto& [k, _] : hit) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "name", "kind", "topic", "score", "snippet"}));
    EXPECT_EQ(hit[0].second.as_string(), "act_perpetuity");
    EXPECT_EQ(hit[1].second.as_string(), "Present value of a perpetuity");
    EXPECT_EQ(hit[2].second.as_string(), "procedure");
    EXPECT_EQ(hit[3].second.as_string(), "interest theory");
    EXPECT_EQ(hit[5].second.as_string(), "Perpetuity: P = 100, i = 0.05");
    for (const auto& h : hits) {
        // The number is taken as it was written, not as a double, so the digits can be counted:
        // "4.0" has 3 - 1 - 1 = 1 decimal. A dot is required even for whole scores.
        const std::string& score = h.find("score")->number_text();
        auto dot = score.find('.');
        ASSERT_NE(dot, std::string::npos) << score;
        EXPECT_LE(score.size() - dot - 1, 3u) << score;
    }
}

// 2.0625 is exact in binary, so it is a true tie and shows that halves round up, to 2.063. The
// results equal double literals, which means the rounding ends in double: 0.333 rounded as a float
// and then widened would differ.
TEST(SearchCapabilities, ScoreRounding) {
    const struct {
        float score;
        double shown;
    } cases[] = {{2.0625f, 2.063}, {1.0f / 3.0f, 0.333}, {0.0005f, 0.001}, {4.0f, 4.0}, {12.34449f, 12.344}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(qo::rounded_search_score(c.score), c.shown);
    }
}

// The typed key, with spaces for underscores and in any case, is worth 10, and words that form
// part of the name are worth 3. The final space in each query ends the last word, so that both
// orders match in the same way. The two scores are each rounded by up to 0.0005, hence a tolerance
// just above 0.001.
TEST(SearchCapabilities, KeyAndNameBonuses) {
    // Same words in another order score the same, but for the typed key or part of the name.
    auto score = [](const char* query) {
        return hit_score(qo::search_capabilities(interest(), query, 60), "act_perpetuity");
    };
    EXPECT_NEAR(score("ACT Perpetuity ") - score("perpetuity act "), 10.0, 0.0011);
    EXPECT_NEAR(score("present value of a perpetuity ") - score("perpetuity of a value present "), 3.0, 0.0011);
}

TEST(SearchCapabilities, ShortQueryGetsNoNameBonus) {
    Model m;
    m.model = "short-query";
    m.procedures = {procedure("p_one", "Xy rate", "", {}, {}, {}, "xy")};
    // "ra" and "rat" both stand for "rate" alone, typed; only the longer is part of the name.
    auto score = [&](const char* query) { return hit_score(qo::search_capabilities(m, query, 60), "p_one"); };
    // Both queries get the same points for continuing to "rate", so the difference is the name
    // bonus alone: three characters earn it and two do not.
    EXPECT_NEAR(score("rat") - score("ra"), 3.0, 0.0011);
}

// The package lists twin_b first, so package order cannot produce the expected result by chance.
TEST(SearchCapabilities, EqualScoresByKey) {
    Model m;
    m.model = "twins";
    m.procedures = {procedure("twin_b", "Twin capability", "", {}, {}, {}, "same"),
                    procedure("twin_a", "Twin capability", "", {}, {}, {}, "same")};
    EXPECT_EQ(hit_keys(qo::search_capabilities(m, "twin", 60)), (std::vector<std::string>{"twin_a", "twin_b"}));
}

TEST(SearchCapabilities, Snippets) {
    // The word and its space take 6 characters and the filler 154, which makes exactly 160, the
    // longest snippet shown whole.
    const std::string exact = "zebra " + std::string(154, 'x');
    const std::string cut_off(155, 'y');
    Model m;
    m.model = "snippets";
    m.procedures = {
        // 160 characters: shown whole.
        procedure("s_exact", "Zebra count", "", {}, {}, {exact}, "m1"),
        // "ébène" is 5 characters of 7 bytes: 161 characters in all, cut after 160.
        procedure("s_cut", "Ebony count", "", {}, {}, {"other", "\u00e9b\u00e8ne " + cut_off}, "m2"),
        // The name matches, no snippet text holds the word: the method.
        procedure("s_fallback", "Walrus count", "", {}, {}, {"nothing here"}, "tusk method"),
    };
    // The capital É in the name has to match the é in the query, which needs lowering beyond
    // ASCII. The name also decides which entry comes first, as the helper below asks for one hit.
    m.procedures[1].name = "\u00c9b\u00e8ne count";
    auto snippet = [&](const char* query) {
        auto hits = parse_hits(qo::search_capabilities(m, query, 1));
        return hits.empty() ? std::string() : hits[0].find("snippet")->as_string();
    };
    EXPECT_EQ(snippet("zebra"), exact);
    // The 6 leading characters and 154 of the filler make 160, and the ellipsis comes on top. A
    // cut counted in bytes would end two characters earlier.
    EXPECT_EQ(snippet("\u00e9b\u00e8ne"), "\u00e9b\u00e8ne " + cut_off.substr(0, 154) + "\u2026");
    EXPECT_EQ(snippet("walrus"), "tusk method");
}

} // namespace
