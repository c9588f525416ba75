/*
 * Turns typed words into capabilities the window can list or open. A question goes through
 * ask_engine, which has the reader answer it and builds either an AskReading for a named
 * capability or a HomeNotice; a panel query goes through SearchCache to the capability search.
 * Both paths end in make_search_hit, which lets the catalogue's wording replace the engine's. The
 * engine's JSON is read defensively: a missing or wrongly typed field becomes a default or drops
 * its item. The model and the reader's index must exist first, so the two engine wrappers call
 * prepare_reader themselves.
 */
#include "search.hpp"

#include "model_index.hpp"

#include "qo/ask/ask.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace kavori {

namespace json = qo::json;

namespace {

// The question reader's answer object for a question; the model and the reader's index are
// built first (the first question may wait for the warm-up worker's build).
json::Value read_question(std::string_view question) {
    prepare_reader();
    return qo::ask_question(find_source(kInstalledModel)->model(), question);
}

// The capability search's JSON text of at most `limit` hits, best first.
std::string search_capabilities(std::string_view query, std::size_t limit) {
    // Needed here as well as in read_question, because a panel search may be the first call to
    // reach the engine.
    prepare_reader();
    return qo::search_capabilities(find_source(kInstalledModel)->model(), query, limit);
}

// Decodes the first character instead of testing a byte, so white space that takes several bytes
// in UTF-8 is recognised too. Empty text gives false.
bool starts_with_white_space(std::string_view s) {
    std::size_t i = 0;
    return !s.empty() && qo::utext::is_white(qo::utext::next(s, i));
}

// Accepts a null pointer, so the result of find can be passed straight in; a missing field and one
// that is not a string both give "".
std::string text_or_empty(const json::Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

// The score that the capability search gives the capability, or 0.
float capability_score(std::string_view question, std::string_view capability) {
    // Searches again with the question's words and looks for the capability among at most 20 hits.
    // One that is not among them scores 0, the same as a hit without a numeric score.
    auto hits = json::parse(search_capabilities(question, 20));
    if (!hits || !hits->is_array()) return 0;
    for (const json::Value& item : hits->as_array()) {
        if (!item.is_object()) continue;
        const json::Value* key = item.find("key");
        if (!key || !key->is_string() || key->as_string() != capability) continue;
        const json::Value* score = item.find("score");
        return score && score->is_number() ? static_cast<float>(score->as_double()) : 0.0f;
    }
    return 0;
}

// Higher score first; scores that do not compare (NaN) count as equal; then model id and key.
bool hit_before(const SearchHit& a, const SearchHit& b) {
    if (a.score > b.score) return true;
    if (a.score < b.score) return false;
    if (a.model != b.model) return a.model < b.model;
    return a.key < b.key;
}

} // namespace

void prepare_reader() {
    static std::once_flag once;
    // The search's only lasting effect is the reader's index, which it builds on first use. A
    // build that panics leaves the flag unset, so the next caller tries again.
    std::call_once(once, [] { (void)qo::search_capabilities(find_source(kInstalledModel)->model(), "energy", 1); });
}

std::string_view trim_space(std::string_view text) { return qo::utext::trim_white(text); }

bool is_blank(std::string_view text) { return trim_space(text).empty(); }

TextCut cut_text(std::string_view text, std::size_t limit) {
    TextCut c;
    std::size_t end = 0;
    // Moves on by whole characters, so the head never ends inside one. With "héllo" and a limit of
    // 2, end stops at byte 3 and head_chars is 2; counting the remaining "llo" below makes the
    // total 5.
    while (end < text.size() && c.head_chars < limit) {
        qo::utext::next(text, end);
        ++c.head_chars;
    }
    c.head = text.substr(0, end);
    c.total_chars = c.head_chars + qo::utext::count_chars(text.substr(end));
    return c;
}

std::string question_echo(std::string_view question) {
    const TextCut c = cut_text(trim_space(question), kQuestionEchoChars);
    if (!c.cut()) return fmt::format("Your question: {}", c.head);
    return fmt::format("Your question: {}\u2026 (the first {} of its {} characters)", c.head, c.head_chars,
                       c.total_chars);
}

std::string shown_sentence(std::string_view sentence) {
    const TextCut head = cut_text(sentence, kShownSentenceHeadChars);
    // Up to 500 characters are shown whole, which also keeps the subtraction below from wrapping
    // under zero.
    if (head.total_chars <= kShownSentenceHeadChars + kShownSentenceTailChars) return std::string(sentence);
    const std::string_view rest = sentence.substr(head.head.size());
    // For 1000 characters, the head takes 400 and left_out is 500; skipping those 500 in the
    // remaining 600 leaves the last 100 as the tail. Cutting by characters again keeps the tail
    // from starting inside one.
    const std::size_t left_out = head.total_chars - kShownSentenceHeadChars - kShownSentenceTailChars;
    const std::string_view tail = rest.substr(cut_text(rest, left_out).head.size());
    return fmt::format("{}\u2026{} (the first {} and the last {} of its {} characters)", head.head, tail,
                       kShownSentenceHeadChars, kShownSentenceTailChars, head.total_chars);
}

// The catalogue's title and topic win over the passed name and fallback, which serve when the
// model or the key is not found there. The hit keeps `model` as a view, so its characters must
// outlive the hit; the calls in this file pass kInstalledModel.
SearchHit make_search_hit(float score, std::string_view model, std::string_view key, std::string_view name,
                          std::string_view topic_fallback) {
    // Name and topic start empty and are filled below; the model's id stands in as display name
    // until the catalogue supplies one.
    SearchHit hit{std::string(key), {}, {}, std::string(model), model, score};
    const IndexModel* entry = find_model(catalogue(), model);
    if (entry) hit.model_display = entry->display;
    if (auto t = entry ? cap_title(*entry, key) : std::nullopt) {
        hit.name = t->title;
        hit.topic = t->topic;
    } else {
        // Without a catalogue title or a given name, the key itself is shown, so that the list
        // entry still has a label unless the key is empty too.
        hit.name = name.empty() ? std::string(key) : std::string(name);
        hit.topic = topic_fallback;
    }
    return hit;
}

std::vector<SearchHit> hits_from_search_json(std::string_view text) {
    std::vector<SearchHit> hits;
    auto list = json::parse(text);
    if (!list || !list->is_array()) return hits;
    for (const json::Value& item : list->as_array()) {
        const json::Value* key = item.is_object() ? item.find("key") : nullptr;
        if (!key || !key->is_string()) continue;
        float score = 0;
        // A missing, non-numeric or non-finite score counts as 0, which keeps NaN out of the
        // ordering for hits read here.
        if (const json::Value* s = item.find("score"); s && s->is_number() && std::isfinite(s->as_double()))
            score = static_cast<float>(s->as_double());
        const json::Value* name = item.find("name");
        const json::Value* topic = item.find("topic");
        hits.push_back(make_search_hit(score, kInstalledModel, key->as_string(),
                                       name && name->is_string() ? name->as_string() : std::string(),
                                       topic && topic->is_string() ? topic->as_string() : std::string()));
    }
    return hits;
}

// Our own stable sort: the order above is not a strict weak order when a NaN meets a number,
// which the standard algorithms do not allow.
void sort_hits(std::vector<SearchHit>& hits) { qo::stable_sort_items(hits, hit_before); }

// The query is trimmed before it is compared or searched, so typing a space at the end still finds
// the cached entry. A blank query returns no hits and leaves the entry as it was.
std::vector<SearchHit> SearchCache::hits(std::string_view query, std::size_t limit, const CapabilitySearch& search) {
    const std::string_view q = trim_space(query);
    if (q.empty()) return {};
    {
        std::lock_guard lock(mutex_);
        if (entry_ && entry_->query == q && entry_->limit == limit) return entry_->hits;
    }
    std::vector<SearchHit> hits = hits_from_search_json(search(q, limit));
    // Sorting comes before the cut, so if the search returns more than `limit` hits, the lowest
    // ranked are dropped.
    sort_hits(hits);
    if (hits.size() > limit) hits.resize(limit);
    // The entry is built before the lock is taken, so storing it cannot fail half-way.
    Entry entry{std::string(q), limit, hits};
    std::lock_guard lock(mutex_);
    entry_ = std::move(entry);
    return hits;
}

std::vector<SearchHit> search_panel_hits(std::string_view query, std::size_t limit) {
    static SearchCache& cache = *new SearchCache; // never destroyed: workers may search while main returns
    return cache.hits(query, limit, search_capabilities);
}

std::vector<std::string> string_items(const json::Value* list) {
    std::vector<std::string> out;
    if (!list || !list->is_array()) return out;
    for (const json::Value& item : list->as_array())
        if (item.is_string()) out.push_back(item.as_string());
    return out;
}

std::pair<std::string, std::string> split_number_unit(std::string_view text) {
    const std::string_view s = trim_space(text);
    const std::size_t end = qo::leading_number_length(s);
    const std::string_view rest = s.substr(end);
    // The white space is required: "5 kg" gives ("5", "kg"), while "5kg" stays whole with an empty
    // unit. Everything after the gap is the unit, even several words.
    if (end > 0 && starts_with_white_space(rest) && !trim_space(rest).empty())
        return {std::string(s.substr(0, end)), std::string(trim_space(rest))};
    return {std::string(s), {}};
}

std::pair<std::string, std::string> input_text(const json::Value& value) {
    switch (value.kind()) {
    case json::Kind::Null: return {};
    case json::Kind::Bool: return {value.as_bool() ? "true" : "false", {}};
    case json::Kind::Number: return {value.number_text(), {}};
    case json::Kind::String: return split_number_unit(value.as_string());
    case json::Kind::Array: {
        const auto& items = value.as_array();
        const bool scalars = std::all_of(items.begin(), items.end(), [](const json::Value& v) {
            return v.is_null() || v.is_bool() || v.is_number() || v.is_string();
        });
        // One nested list or object makes the whole array appear as JSON text. A flat one is
        // joined without brackets or quotes: [1, "a", true] becomes "1, a, true", and an empty one
        // becomes "".
        if (!scalars) return {json::write(value), {}};
        std::string joined;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) joined += ", ";
            joined += items[i].is_string() ? items[i].as_string() : json::write(items[i]);
        }
        return {joined, {}};
    }
    case json::Kind::Object: return {json::write(value), {}};
    }
    return {};
}

AskReading reading_from_answer(const json::Value& answer, std::string_view capability, float score) {
    AskReading r;
    r.hit = make_search_hit(score, kInstalledModel, capability, text_or_empty(answer.find("name")), "");

    const json::Value* request = answer.find("request");
    const json::Value* inputs = nullptr;
    if (request && request->is_object()) inputs = request->find("inputs");
    // The inputs inside `request` take precedence, even when that object is empty; the answer's
    // top-level ones serve when `request` has no inputs object.
    if (!inputs || !inputs->is_object()) inputs = answer.find("inputs");
    if (inputs && inputs->is_object()) {
        for (const auto& [symbol, value] : inputs->as_object()) {
            auto [v, u] = input_text(value);
            r.inputs.push_back({symbol, std::move(v), std::move(u)});
        }
    }
    if (request && request->is_object()) {
        const json::Value* target = request->find("target");
        if (target && target->is_string()) r.target = target->as_string();
    }

    if (const json::Value* alts = answer.find("alternatives"); alts && alts->is_array()) {
        for (const json::Value& item : alts->as_array()) {
            // Checked against the alternatives kept so far, so skipped items do not use up the six
            // places.
            if (r.alternatives.size() == kMaxAlternatives) break;
            const json::Value* k = item.is_object() ? item.find("capability") : nullptr;
            // The opened capability is left out of its own alternatives, and a repeated key is
            // kept once, at its first position.
            if (!k || !k->is_string() || k->as_string() == capability) continue;
            const bool seen = std::any_of(r.alternatives.begin(), r.alternatives.end(),
                                          [&](const SearchHit& h) { return h.key == k->as_string(); });
            if (seen) continue;
            r.alternatives.push_back(
                make_search_hit(0, kInstalledModel, k->as_string(), text_or_empty(item.find("name")), ""));
        }
    }

    r.outcome = text_or_empty(answer.find("outcome"));
    const json::Value* solved = answer.find("answer");
    // An ambiguous outcome counts as unanswered even when an answer value is present, and so does
    // a null answer.
    r.has_answer = r.outcome != "AMBIGUOUS" && solved && !solved->is_null();
    r.message = text_or_empty(answer.find("message"));
    r.needs = string_items(answer.find("needs"));
    return r;
}

HomeNotice notice_from_answer(const json::Value& answer, std::string_view question) {
    HomeNotice n;
    if (const json::Value* alts = answer.find("alternatives"); alts && alts->is_array()) {
        for (const json::Value& item : alts->as_array()) {
            const json::Value* k = item.is_object() ? item.find("capability") : nullptr;
            if (!k || !k->is_string()) continue;
            n.alternatives.push_back(
                make_search_hit(0, kInstalledModel, k->as_string(), text_or_empty(item.find("name")), ""));
        }
    }
    // The reader's own sentence where it says why: the choice it leaves open, or what is wrong
    // with the question itself (too long, too many words).
    const json::Value* outcome = answer.find("outcome");
    if (outcome && outcome->is_string() &&
        (outcome->as_string() == "AMBIGUOUS" || outcome->as_string() == "INVALID_INPUT"))
        n.message = text_or_empty(answer.find("message"));
    // Without usable alternatives in the answer, the question's own words are searched. This goes
    // through the side panel's one-entry cache, so a miss here replaces the panel's entry.
    if (n.alternatives.empty()) n.alternatives = search_panel_hits(question, kMaxAlternatives);
    if (n.alternatives.size() > kMaxAlternatives) n.alternatives.resize(kMaxAlternatives);
    // Covers the other outcomes as well as an answer whose own message is missing or empty.
    if (n.message.empty()) n.message = kNotReadMessage;
    return n;
}

// A blank question is answered before the reader is called, so it never waits for the model to be
// built. Otherwise a string in `capability` decides: with one the result is a reading, without one
// a notice.
AskResult ask_engine(std::string_view text) {
    const std::string_view question = trim_space(text);
    if (question.empty()) return HomeNotice{std::string(kEmptyQuestionMessage), {}};
    const json::Value answer = read_question(question);
    const json::Value* capability = answer.is_object() ? answer.find("capability") : nullptr;
    if (capability && capability->is_string()) {
        const std::string& c = capability->as_string();
        // The score takes a second search, made only once a capability is named. `c` refers into
        // `answer`, which lives until the reading is built.
        return reading_from_answer(answer, c, capability_score(question, c));
    }
    // An empty object stands in for an answer that is not one, since the notice looks up fields by
    // name; the result is then the search's hits with the standard message.
    if (!answer.is_object()) return notice_from_answer(json::Object{}, question);
    return notice_from_answer(answer, question);
}

// The pointers refer into `reading`, so it must outlive the list and stay unchanged meanwhile. The
// reading's own hit comes first, then the alternatives in their order; a hit is left out only when
// both model and key match the page.
std::vector<const SearchHit*> other_readings(const AskReading& reading, std::string_view model, std::string_view key) {
    std::vector<const SearchHit*> out;
    auto consider = [&](const SearchHit& h) {
        if (!(h.model == model && h.key == key)) out.push_back(&h);
    };
    consider(reading.hit);
    for (const SearchHit& h : reading.alternatives) consider(h);
    return out;
}

} // namespace kavori
