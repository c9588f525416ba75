// Ordering the readings of one question, telling when two are too close to choose, and the keys
// and titles that alternatives and messages name.
#include <algorithm>

#include "ask/procedure.hpp"
#include "qo/support/panic.hpp"
#include "qo/support/stable_sort.hpp"

namespace qo {

namespace {

// Higher score first, then key in byte order. A NaN score compares as neither, which is harmless
// in our own sorts.
bool before(const Reading& a, const Reading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
}

// Scans in order, so the first of two procedures with the same key wins. The result points into
// the caller's span and lives only as long as it does.
const ProcedureSpec* find_procedure(std::span<const ProcedureSpec> procedures, std::string_view key) {
    for (const auto& p : procedures)
        if (p.key == key) return &p;
    return nullptr;
}

// Equal target symbols are enough, even across capabilities. Otherwise the meanings' words must
// match in the same order, which needs both keys to be procedures: a relation's reading can match
// only by symbol.
bool same_quantity(const Reading& a, const Reading& b, const Model& model) {
    if (a.target && b.target && *a.target == *b.target) return true;
    auto wa = target_meaning_words(model.procedures, a);
    if (!wa) return false;
    auto wb = target_meaning_words(model.procedures, b);
    return wb && *wa == *wb;
}

} // namespace

void sort_readings(std::vector<Reading>& readings) { stable_sort_items(readings, before); }

void keep_procedure_readings(std::vector<Reading>& readings, std::span<const ProcedureSpec> procedures) {
    std::erase_if(readings, [&](const Reading& r) { return find_procedure(procedures, r.key) == nullptr; });
}

// The result borrows the pointers of `others` and keeps their order. `first` is not filtered out,
// so with a positive score it would count as close to itself if `others` held it.
std::vector<const Reading*> close_readings(const Reading& first, std::span<const Reading* const> others,
                                           const Model& model) {
    std::vector<const Reading*> out;
    for (const Reading* r : others) {
        // With a first score of 0.9, a rival at 0.8 is close (limit 0.96), one at 0.5 only when it
        // asks for the same quantity (0.6, then 1.0), and one at 0.4 never (0.8). A NaN score
        // fails both tests.
        if (first.score <= 1.2f * r->score || (first.score <= 2.0f * r->score && same_quantity(*r, first, model)))
            out.push_back(r);
    }
    return out;
}

std::optional<std::vector<std::string>> target_meaning_words(std::span<const ProcedureSpec> procedures,
                                                             const Reading& reading) {
    const ProcedureSpec* proc = find_procedure(procedures, reading.key);
    if (!proc || !reading.target) return std::nullopt;
    auto out = std::find_if(proc->outputs.begin(), proc->outputs.end(),
                            [&](const OutputSpec& o) { return o.symbol == *reading.target; });
    if (out == proc->outputs.end()) return std::nullopt;
    auto tokens = tokenize_question(out->meaning);
    auto words = scan_asked_words(tokens, 0, tokens.size()).words;
    // No words gives nothing rather than an empty list, so two meanings without words never
    // compare as equal.
    if (words.empty()) return std::nullopt;
    for (auto& w : words) w = normalize_word(w);
    return words;
}

std::vector<std::string> candidate_keys(std::span<const Candidate> candidates, const QuestionIndex& index,
                                        std::size_t n) {
    std::vector<std::string> keys;
    for (std::size_t k = 0; k < candidates.size() && k < n; ++k) {
        // Positions hold only for the index that scored the candidates, so the bound is checked
        // before the entry is read.
        if (candidates[k].index >= index.entries.size()) panic("a candidate points into the question index");
        keys.push_back(index.entries[candidates[k].index].key);
    }
    return keys;
}

// A null `first` is skipped, which leaves only `further`; repeats are kept.
std::vector<const Reading*> ambiguity_list(const Reading* first, std::span<const Reading* const> further) {
    std::vector<const Reading*> out;
    if (first) out.push_back(first);
    out.insert(out.end(), further.begin(), further.end());
    return out;
}

std::vector<std::string> reading_keys(std::span<const Reading* const> readings) {
    std::vector<std::string> keys;
    for (const Reading* r : readings) keys.push_back(r->key);
    return keys;
}

// Relations are searched first, so a key held by both kinds is titled as a formula.
std::pair<std::string, std::string> capability_title(const Model& model, std::string_view key) {
    for (const auto& r : model.relations)
        if (r.key == key) return {r.name, "formula"};
    if (const ProcedureSpec* p = find_procedure(model.procedures, key)) return {p->name, "procedure"};
    return {};
}

} // namespace qo
