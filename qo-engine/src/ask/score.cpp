/*
 * Ranks the entries of a question index against the variants of a question's words. For each
 * entry, a word adds its best product of field weight, variant weight and IDF, found either
 * through the index's word_fields or by walking the entry's own fields. Entries whose total stays
 * at zero are dropped before name coverage is added, so coverage can reorder candidates but not
 * bring in new ones. The result is sorted by falling score.
 */
#include "ask/index.hpp"
#include "qo/support/stable_sort.hpp"

namespace qo {

namespace {

// A word without an IDF weighs 0, so it cannot lift a product above zero.
float idf_of(const QuestionIndex& index, const std::string& word) {
    auto it = index.idf.find(word);
    return it == index.idf.end() ? 0.0f : it->second;
}

} // namespace

std::vector<Candidate> score_capabilities(const QuestionIndex& index, std::span<const QuestionWordVariants> words) {
    // The IDF of each variant, looked up once rather than once per entry.
    std::vector<std::vector<float>> idfs;
    idfs.reserve(words.size());
    for (const QuestionWordVariants& word : words) {
        std::vector<float>& row = idfs.emplace_back();
        for (const WordVariant& v : word) row.push_back(idf_of(index, v.text));
    }

    std::vector<Candidate> candidates;
    // The positions from vocabulary_position also index word_fields, so this path needs the two
    // lists to be of equal length.
    if (!index.word_fields.empty() && index.word_fields.size() == index.vocabulary.size()) {
        // The same best products, found from the fields that hold each variant: a word adds its
        // best to the entries it touches, and 0 (which changes no total) to the others.
        std::vector<float> total(index.entries.size(), 0.0f), best(index.entries.size(), 0.0f);
        std::vector<std::uint32_t> touched;
        for (std::size_t w = 0; w < words.size(); ++w) {
            touched.clear();
            for (std::size_t k = 0; k < words[w].size(); ++k) {
                const WordVariant& v = words[w][k];
                const std::optional<std::uint32_t> at = vocabulary_position(index, v.text);
                if (!at) continue;
                for (const auto& [e, weight] : index.word_fields[*at]) {
                    // Multiplied in the same order as in the other branch: regrouped float
                    // products may round differently and change the ranking.
                    float product = weight * v.weight;
                    product = product * idfs[w][k];
                    // A best of 0 means that this word has not scored the entry yet. A zero
                    // product can push an entry twice, which does no harm: the first visit below
                    // resets best, and the second adds 0.
                    if (best[e] == 0.0f) touched.push_back(e);
                    if (product > best[e]) best[e] = product;
                }
            }
            for (std::uint32_t e : touched) {
                total[e] = total[e] + best[e];
                best[e] = 0.0f;
            }
        }
        for (std::size_t e = 0; e < index.entries.size(); ++e)
            if (total[e] > 0.0f) candidates.push_back({e, total[e]});
    } else {
        for (std::size_t e = 0; e < index.entries.size(); ++e) {
            const IndexEntry& entry = index.entries[e];
            float total = 0.0f;
            for (std::size_t w = 0; w < words.size(); ++w) {
                float best = 0.0f;
                for (std::size_t k = 0; k < words[w].size(); ++k) {
                    const WordVariant& v = words[w][k];
                    for (const WeightedWordSet& field : entry.fields) {
                        if (field.words.empty() || !field.words.contains(v.text)) continue;
                        float product = field.weight * v.weight;
                        product = product * idfs[w][k];
                        // The maximum, not the sum: a word found in several fields, or through
                        // several variants, counts once.
                        if (product > best) best = product;
                    }
                }
                total = total + best;
            }
            if (total > 0.0f) candidates.push_back({e, total});
        }
    }

    // Name coverage: only full-weight forms of the question's words count.
    std::unordered_set<std::string> full;
    for (const QuestionWordVariants& word : words)
        for (const WordVariant& v : word)
            if (v.weight >= 1.0f) full.insert(v.text);
    if (!full.empty()) {
        for (Candidate& c : candidates) {
            if (c.index >= index.name_words.size()) continue;
            const NameWords& name = index.name_words[c.index];
            // Written as a negated comparison so that a NaN total is skipped along with zero,
            // before the division.
            if (!(name.idf_total > 0.0f)) continue;
            float covered = 0.0f;
            for (const std::string& t : name.words)
                if (full.contains(t)) covered = covered + idf_of(index, t);
            // At most a few points by share of IDF: with covered at 3 and idf_total at 5, the
            // entry gains 3 * 4 / 5 = 2.4.
            c.score = c.score + (covered * 4.0f) / name.idf_total;
        }
    }

    // The key decides between equal scores, so the order does not hang on the order of the
    // entries.
    stable_sort_items(candidates, [&](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return index.entries[a.index].key < index.entries[b.index].key;
    });
    return candidates;
}

} // namespace qo
