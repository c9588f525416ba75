/*
 * Builds a word index over a model's relations and procedures and shares finished indexes between
 * threads. Each relation or procedure becomes an entry holding weighted word sets; document
 * frequencies, the sorted vocabulary, the per-word field lists and the snippet positions are then
 * derived in that order, since each step reads the one before. An entry's position ties the entry,
 * its name words and the field lists together. The cached path fingerprints the model first, looks
 * in a mutex-guarded cache, and builds only on a miss.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ask/index.hpp"
#include "ask/text.hpp"

namespace qo {

using namespace ask_detail;

namespace {

// The span points into the initializer list's array, which lives only until the caller's full
// expression ends, so the words have to be copied out before returning.
void add_field(std::vector<WeightedWordSet>& fields, std::initializer_list<std::string> texts, float weight) {
    add_field_words(fields, std::span<const std::string>(texts.begin(), texts.size()), weight);
}

// Weights fall from 4.0 for the name to 0.7 for assumptions. A relation without a family is shown
// under "formulas", but that word does not enter its fields, which are fed from the family itself.
IndexEntry relation_entry(const RelationSpec& r) {
    IndexEntry e;
    e.key = r.key;
    e.name = r.name;
    e.topic = r.family.empty() ? "formulas" : utext::underscores_to_spaces(r.family);
    add_field(e.fields, {r.name}, 4.0f);
    add_field(e.fields, {utext::underscores_to_spaces(r.key)}, 3.5f);
    add_field(e.fields, {utext::underscores_to_spaces(r.family)}, 2.0f);
    std::vector<std::string> symbols;
    for (const RelationSymbol& s : r.symbols) symbols.push_back(s.desc + " " + utext::underscores_to_spaces(s.kind));
    add_field_words(e.fields, symbols, 1.5f);
    add_field_words(e.fields, r.examples, 1.0f);
    add_field_words(e.fields, r.assumptions, 0.7f);
    e.snippets = r.examples;
    e.snippets.push_back(r.equation);
    e.fallback = r.equation;
    e.kind = "formula";
    return e;
}

IndexEntry procedure_entry(const ProcedureSpec& p) {
    IndexEntry e;
    e.key = p.key;
    e.name = p.name;
    e.topic = p.topic.empty() ? "other" : utext::underscores_to_spaces(p.topic);
    add_field(e.fields, {p.name}, 4.0f);
    add_field(e.fields, {utext::underscores_to_spaces(p.key)}, 3.5f);
    add_field_words(e.fields, p.keywords, 3.0f);
    add_field(e.fields, {utext::underscores_to_spaces(p.topic)}, 2.0f);
    std::vector<std::string> meanings;
    for (const InputSpec& in : p.inputs) meanings.push_back(in.meaning);
    for (const OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
    add_field_words(e.fields, meanings, 1.5f);
    std::vector<std::string> questions = p.templates;
    questions.insert(questions.end(), p.questions.begin(), p.questions.end());
    add_field_words(e.fields, questions, 1.0f);
    add_field(e.fields, {p.method}, 0.7f);
    // Moved only after its words were taken above. Templates come before questions and the method
    // comes last, which is the order in which a quote is preferred.
    e.snippets = std::move(questions);
    e.snippets.push_back(p.method);
    e.fallback = p.method;
    e.kind = "procedure";
    return e;
}

// The marker pair is appended after sorting, so it stays last and keeps the two variants apart in
// one map: a procedure with a single required input gives both {(number, k)} and {(number, k), (*,
// all)}. A lookup key has to be built the same way to be found.
InputSignature signature_of(const ProcedureSpec& p, bool all) {
    InputSignature sig;
    for (const InputSpec& in : p.inputs)
        if (all || in.required) sig.emplace_back(in.type.empty() ? "number" : in.type, in.kind);
    std::sort(sig.begin(), sig.end()); // pairs of texts: a total order, equal pairs identical
    if (all) sig.emplace_back("*", "all");
    return sig;
}

// Fingerprint input: texts end in 0xFF (a byte UTF-8 never holds), counts are 8 bytes little-endian.
void put_text(std::string& out, std::string_view text) {
    out += text;
    out += '\xFF';
}

void put_count(std::string& out, std::uint64_t n) {
    char bytes[8];
    // Shifting gives the same bytes on every host byte order: 258 becomes 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out.append(bytes, 8);
}

// b must lie between 1 and 63, because a shift by 64 is undefined; the rounds pass 13 to 32.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The four working words of SipHash, starting at the algorithm's published constants. One state
// serves one hash, as every compress changes it.
struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
    // The word enters v3 before the round and v0 after it; the single round per word is the 1 in
    // SipHash-1-3.
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// n may be at most 8, as a larger shift is undefined; n = 0 returns 0 without reading p.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
    return m;
}

// The model pointer is only compared, never followed, so an item may outlive its model. An address
// can be reused by another model, which is why the fingerprint has to match as well.
struct CacheItem {
    const Model* model;
    std::uint64_t fingerprint;
    std::shared_ptr<const QuestionIndex> index;
};

constexpr std::size_t cache_capacity = 64;

struct IndexCache {
    std::mutex lock;
    std::vector<CacheItem> items; // oldest first
};

IndexCache& index_cache() {
    static IndexCache& cache = *new IndexCache; // never destroyed: workers may read while main returns
    return cache;
}

} // namespace

// A word repeated across the texts is held once, so five examples with the same word give the
// weight once. A set is appended even when no word was found.
void add_field_words(std::vector<WeightedWordSet>& fields, std::span<const std::string> texts, float weight) {
    WeightedWordSet set;
    set.weight = weight;
    for (const std::string& text : texts)
        for (std::string& w : question_words(text)) set.words.insert(std::move(w));
    fields.push_back(std::move(set));
}

std::optional<std::uint32_t> vocabulary_position(const QuestionIndex& index, std::string_view word) {
    // Needs the vocabulary in ascending byte order. The search yields the first word not below the
    // one sought, so the equality test decides whether it is present.
    auto at = std::lower_bound(index.vocabulary.begin(), index.vocabulary.end(), word);
    if (at == index.vocabulary.end() || *at != word) return std::nullopt;
    return static_cast<std::uint32_t>(at - index.vocabulary.begin());
}

const ProcedureSpec* lookup_procedure(const Model& model, std::string_view key) { return find_procedure(model, key); }

QuestionIndex build_question_index(const Model& model) {
    QuestionIndex index;
    for (const RelationSpec& r : model.relations) index.entries.push_back(relation_entry(r));
    for (const ProcedureSpec& p : model.procedures) index.entries.push_back(procedure_entry(p));

    // A word counts once per capability, however many of its fields hold it.
    std::unordered_map<std::string, std::uint32_t> df;
    for (const IndexEntry& e : index.entries) {
        std::unordered_set<std::string> seen;
        for (const WeightedWordSet& f : e.fields)
            for (const std::string& w : f.words)
                if (seen.insert(w).second) ++df[w];
    }
    const float n = static_cast<float>(std::max<std::size_t>(index.entries.size(), 1));
    // With 100 entries, a word held by one gets ln(101), about 4.62, and a word held by all gets
    // ln(2), about 0.69, so common words still count a little.
    for (const auto& [word, count] : df) index.idf.emplace(word, std::log(n / static_cast<float>(count) + 1.0f));

    index.vocabulary.reserve(index.idf.size());
    for (const auto& [word, _] : index.idf) index.vocabulary.push_back(word);
    // Hash map order is unspecified; sorting fixes the positions and must come before the first
    // vocabulary_position call below.
    std::sort(index.vocabulary.begin(), index.vocabulary.end());
    index.vocabulary_chars.reserve(index.vocabulary.size());
    for (const std::string& w : index.vocabulary) index.vocabulary_chars.push_back(decode_utf8(w, max_edit_chars));

    // Every field word was counted above and so is in the vocabulary, which is why the position is
    // dereferenced unchecked.
    index.word_fields.resize(index.vocabulary.size());
    for (std::size_t e = 0; e < index.entries.size(); ++e)
        for (const WeightedWordSet& f : index.entries[e].fields)
            for (const std::string& w : f.words)
                index.word_fields[*vocabulary_position(index, w)].emplace_back(static_cast<std::uint32_t>(e), f.weight);

    for (IndexEntry& e : index.entries) {
        e.key_lower = lower_case_utf8(e.key);
        e.name_lower = lower_case_utf8(e.name);
        for (const std::string& snippet : e.snippets) {
            // One list per snippet, even an empty one, keeps both vectors parallel. A relation's
            // equation is a snippet but not a field, so its words may be missing from the
            // vocabulary and are skipped.
            std::vector<std::uint32_t>& ids = e.snippet_words.emplace_back();
            for (const std::string& w : question_words(snippet))
                if (auto at = vocabulary_position(index, w)) ids.push_back(*at);
        }
    }

    for (const json::Value& form : model.forms)
        if (auto t = build_form_templates(model, form)) index.forms.push_back(std::move(*t));

    for (const RelationSpec& r : model.relations)
        for (const RelationSymbol& s : r.symbols) index.symbols.insert(lower_case_utf8(s.name));
    for (const ProcedureSpec& p : model.procedures)
        for (const InputSpec& in : p.inputs) index.symbols.insert(lower_case_utf8(in.symbol));

    for (const IndexEntry& e : index.entries) {
        NameWords nw;
        nw.words = question_words(e.name);
        std::sort(nw.words.begin(), nw.words.end());
        // unique drops only neighbours, hence the sort first; a word repeated in a name then adds
        // its IDF once.
        nw.words.erase(std::unique(nw.words.begin(), nw.words.end()), nw.words.end());
        for (const std::string& w : nw.words) {
            auto it = index.idf.find(w);
            if (it != index.idf.end()) nw.idf_total += it->second;
        }
        index.name_words.push_back(std::move(nw));
    }

    // Procedures with equal signatures share one list, in package order.
    for (const ProcedureSpec& p : model.procedures) {
        index.signatures[signature_of(p, false)].push_back(p.key);
        index.signatures[signature_of(p, true)].push_back(p.key);
    }
    return index;
}

std::uint64_t siphash13(std::string_view bytes) {
    SipState s;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(p + i, 8));
    // The tail is at most 7 bytes, leaving the top byte for the length modulo 256: 19 bytes make
    // two whole words, then 3 bytes with 19 on top. This last word is added even when the tail is
    // empty.
    s.compress(load_le(p + whole, bytes.size() - whole) | (std::uint64_t{bytes.size()} << 56));
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Texts outside the hashed set, such as a procedure's method, do not change the result.
std::uint64_t model_fingerprint(const Model& model) {
    // Computed on every search: the bytes are sized first so that they are written without regrowth.
    std::size_t size = model.model.size() + model.version.size() + 10 + model.relations.size();
    for (const RelationSpec& r : model.relations) size += r.key.size();
    for (const ProcedureSpec& p : model.procedures) size += p.key.size() + p.name.size() + 18;
    std::string bytes;
    // The 10 is two end bytes and one 8-byte count; the 18 per procedure is two end bytes and two
    // counts. Any change to the writes below needs the same change in the sum.
    bytes.reserve(size);
    put_text(bytes, model.model);
    put_text(bytes, model.version);
    put_count(bytes, model.forms.size());
    for (const RelationSpec& r : model.relations) put_text(bytes, r.key);
    for (const ProcedureSpec& p : model.procedures) {
        put_text(bytes, p.key);
        put_text(bytes, p.name);
        put_count(bytes, p.templates.size());
        put_count(bytes, p.inputs.size());
    }
    return siphash13(bytes);
}

std::shared_ptr<const QuestionIndex> question_index(const Model& model) {
    return question_index(model, build_question_index);
}

// If build throws, nothing is cached and the next call tries again.
std::shared_ptr<const QuestionIndex> question_index(const Model& model,
                                                    const std::function<QuestionIndex(const Model&)>& build) {
    const std::uint64_t fingerprint = model_fingerprint(model);
    IndexCache& cache = index_cache();
    {
        std::lock_guard guard(cache.lock);
        for (const CacheItem& item : cache.items)
            if (item.model == &model && item.fingerprint == fingerprint) return item.index;
    }
    // Built outside the lock: a caller never waits for another thread's build. Two callers that
    // miss together both build and both append; later lookups find the older one.
    auto index = std::make_shared<const QuestionIndex>(build(model));
    std::lock_guard guard(cache.lock);
    // Drops the item added first, not the one least recently used, since a hit does not move its
    // item. Callers holding the dropped index keep it alive through their shared_ptr.
    if (cache.items.size() >= cache_capacity) cache.items.erase(cache.items.begin());
    cache.items.push_back({&model, fingerprint, index});
    return index;
}

} // namespace qo
