/*
 * Turns a search query into a JSON array of ranked capabilities. The query is cut to a bounded
 * length and tokenised, and its words are widened to vocabulary words that are equal, begin alike
 * or lie a few edits away. score_capabilities ranks the entries by these variants, and bonuses for
 * matches with the name or key are then added, which calls for a second sort. The same variants
 * choose the snippet quoted for each hit.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "ask/index.hpp"
#include "ask/text.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

namespace {

constexpr std::size_t max_query_chars = 200;
constexpr std::size_t max_query_words = 12;
constexpr std::size_t max_variants = 40;

// Only an equal word reaches 1.0, the weight score_capabilities asks for in its name coverage. The
// others fall with the looseness of the match and also set which variants survive the cut to
// max_variants.
constexpr float weight_equal = 1.0f;
constexpr float weight_prefix_typing = 0.85f;
constexpr float weight_prefix = 0.7f;
constexpr float weight_one_edit = 0.65f;
constexpr float weight_two_edits = 0.5f;

// Levenshtein distance, or limit + 1 as soon as every entry of a row exceeds the limit. Both
// texts hold at most max_edit_chars characters, so the rows live on the stack.
std::size_t bounded_distance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
    // Two rows are enough: prev holds the distances from the first i - 1 characters of a to each
    // prefix of b, and row those from the first i. The extra slot is for the empty prefix.
    std::array<std::size_t, max_edit_chars + 1> prev_row, this_row;
    std::size_t* prev = prev_row.data();
    std::size_t* row = this_row.data();
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, sub});
            least = std::min(least, row[j]);
        }
        // The least value of a row cannot fall in later rows, so the final distance would exceed
        // the limit too.
        if (least > limit) return limit + 1;
        std::swap(prev, row);
    }
    return prev[b.size()];
}

std::string snippet_text(std::string_view text) {
    // One character more than the limit is decoded, to tell a text that just fits from a longer
    // one. The ellipsis comes on top of snippet_chars characters.
    std::u32string chars = decode_utf8(text, snippet_chars + 1);
    if (chars.size() <= snippet_chars) return std::string(text);
    chars.resize(snippet_chars);
    return encode_utf8(chars) + "\u2026";
}

// The words are positions in the vocabulary, so marked must be as long as the vocabulary.
bool has_any(const std::vector<std::uint32_t>& words, const std::vector<char>& marked) {
    for (std::uint32_t w : words)
        if (marked[w]) return true;
    return false;
}

std::string remove_apostrophes(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\'') out += c;
    return out;
}

} // namespace

// Keeps three decimals: 2.34567 becomes 2.346. Only the reported score is rounded; the ranking
// uses the full float.
double rounded_search_score(float score) { return std::round(static_cast<double>(score) * 1000.0) / 1000.0; }

namespace {

// The variants of a word over a vocabulary whose first max_edit_chars characters of word i are
// chars_of(i).
template <class CharsOf>
std::vector<WordVariant> variants_of(std::span<const std::string> vocabulary, CharsOf chars_of, std::string_view word,
                                     bool prefix) {
    std::vector<WordVariant> out;
    if (vocabulary.empty()) return out;
    const std::size_t n = char_count(word);
    // Words of up to 6 characters may differ by one edit, longer ones by two: "annuty" (6) still
    // finds "annuity", one insertion away.
    const std::size_t k = n <= 6 ? 1 : 2;
    std::u32string w40;
    std::size_t w_chars = 0;
    // Shorter words are not compared by edits, so their decoding is saved and w40 stays empty.
    if (n >= 4) {
        w40 = decode_utf8(word, max_edit_chars);
        w_chars = w40.size();
    }
    const std::uint64_t w_mask = char_kinds(w40);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        const std::string& v = vocabulary[i];
        if (v == word) {
            out.push_back({v, weight_equal});
            continue;
        }
        // A word of one character matches only itself.
        if (n <= 1) continue;
        const bool begins = v.size() > word.size() && v.compare(0, word.size(), word) == 0;
        // A vocabulary word that begins with the word is settled here and never tried by edits:
        // "rate" finds "rates" at 0.7, or at 0.85 while it is being typed. Two characters count as
        // a prefix only while typing.
        if (begins) {
            if (prefix)
                out.push_back({v, weight_prefix_typing});
            else if (n >= 3)
                out.push_back({v, weight_prefix});
            continue;
        }
        if (n < 4) continue;
        const std::u32string_view v40 = chars_of(i);
        const std::size_t v_chars = v40.size();
        // The difference in length is a lower bound of the distance, so this cheap test can rule a
        // word out first. The larger size comes first because the subtraction is unsigned.
        if ((v_chars > w_chars ? v_chars - w_chars : w_chars - v_chars) > k) continue;
        // Each edit brings in or takes out at most one kind of character, so words whose kinds
        // differ in more than k cannot be k edits apart.
        const std::uint64_t v_mask = char_kinds(v40);
        // The two directions are tested apart, since one substitution may take out one kind and
        // bring in another and is still a single edit.
        if (std::popcount(w_mask & ~v_mask) > static_cast<int>(k) ||
            std::popcount(v_mask & ~w_mask) > static_cast<int>(k))
            continue;
        // Both texts are cut to max_edit_chars characters, as the fixed rows of bounded_distance
        // require.
        const std::size_t d = bounded_distance(w40, v40, k);
        if (d <= k) out.push_back({v, d <= 1 ? weight_one_edit : weight_two_edits});
    }
    // Sorted before the cut, so that the lightest variants are the ones dropped; the text breaks
    // ties.
    stable_sort_items(out, [](const WordVariant& a, const WordVariant& b) {
        if (a.weight != b.weight) return a.weight > b.weight;
        return a.text < b.text;
    });
    if (out.size() > max_variants) out.resize(max_variants);
    return out;
}

} // namespace

std::vector<WordVariant> word_variants(std::span<const std::string> vocabulary, std::string_view word, bool prefix) {
    std::u32string decoded;
    auto chars_of = [&](std::size_t i) -> std::u32string_view {
        // The returned view points into decoded, which the next call overwrites. variants_of is
        // done with one word before it asks for the next.
        decoded = decode_utf8(vocabulary[i], max_edit_chars);
        return decoded;
    };
    return variants_of(vocabulary, chars_of, word, prefix);
}

std::vector<WordVariant> index_word_variants(const QuestionIndex& index, std::string_view word, bool prefix) {
    // The stored characters are used only if there is one entry per vocabulary word; otherwise
    // they are decoded on the way, with the same matching rules.
    if (index.vocabulary_chars.size() != index.vocabulary.size()) return word_variants(index.vocabulary, word, prefix);
    auto chars_of = [&](std::size_t i) -> std::u32string_view { return index.vocabulary_chars[i]; };
    return variants_of(index.vocabulary, chars_of, word, prefix);
}

std::string search_capabilities(const Model& model, std::string_view query, std::size_t limit) {
    // This pointer keeps the index alive while the references and pointers into it, such as quoted
    // below, are in use.
    const std::shared_ptr<const QuestionIndex> shared = question_index(model);
    const QuestionIndex& index = *shared;

    const std::u32string cut32 = decode_utf8(query, max_query_chars);
    const std::string cut = encode_utf8(cut32);
    // A query that does not end in white space may stop in the middle of its last word, which is
    // then matched as a prefix.
    const bool prefix_mode = !cut32.empty() && !utext::is_white(cut32.back());

    std::vector<std::string> kept;
    for (const Token& t : tokenize_question(cut)) {
        // Numbers and symbols are passed over before the count, so they do not use up
        // max_query_words.
        if (t.kind != TokenKind::Word) continue;
        kept.push_back(remove_apostrophes(t.text));
        if (kept.size() == max_query_words) break;
    }

    std::vector<QuestionWordVariants> words;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string& word = kept[i];
        const bool typing = prefix_mode && i + 1 == kept.size();
        // A stop word still being typed is kept, as it may be the start of a longer word: "in" can
        // lead to "interest".
        if (is_stop_word(word) && !typing) continue;
        words.push_back(index_word_variants(index, normalize_word(word), typing));
        // A hyphenated word is searched whole and by its parts: "whole-life" adds "whole" and
        // "life". Parts shorter than two bytes are left out.
        if (word.find('-') == std::string::npos) continue;
        std::size_t start = 0;
        while (start <= word.size()) {
            // Without a further hyphen the end is the word's size, so start moves past it and the
            // loop ends after the last part.
            std::size_t end = std::min(word.find('-', start), word.size());
            std::string_view part(word.data() + start, end - start);
            if (part.size() >= 2) words.push_back(index_word_variants(index, normalize_word(part), false));
            start = end + 1;
        }
    }

    std::vector<Candidate> candidates = score_capabilities(index, words);

    // The heaviest variant of each text over all query words, for the search's own name coverage.
    std::unordered_map<std::string, float> heaviest;
    // The vocabulary positions of every variant's text, for the choice of each hit's quote.
    std::vector<char> quoted_words(index.vocabulary.size(), 0);
    for (const QuestionWordVariants& word : words)
        for (const WordVariant& v : word) {
            auto [it, fresh] = heaviest.emplace(v.text, v.weight);
            // emplace keeps the first weight it was given, so a heavier variant of the same text
            // has to raise it here.
            if (!fresh && v.weight > it->second) it->second = v.weight;
            if (auto at = vocabulary_position(index, v.text)) quoted_words[*at] = 1;
        }

    std::string lowered = lower_case_utf8(utext::trim_white(cut));
    std::string lowered_key = lowered;
    // Lets a query typed with spaces match a key written with underscores: "loss at issue" is
    // compared as "loss_at_issue".
    std::replace(lowered_key.begin(), lowered_key.end(), ' ', '_');
    const bool name_bonus_possible = char_count(lowered) >= 3;

    for (Candidate& c : candidates) {
        const IndexEntry& entry = index.entries[c.index];
        const NameWords* name = c.index < index.name_words.size() ? &index.name_words[c.index] : nullptr;
        if (name && !name->words.empty() && !words.empty()) {
            float s = 0.0f;
            for (const std::string& t : name->words) {
                auto it = heaviest.find(t);
                s = s + (it == heaviest.end() ? 0.0f : it->second);
            }
            // The mean of the heaviest weights over the name's words, times 3. For a two-word name
            // with one equal word and one that is one edit off, this adds (1.0 + 0.65) * 3 / 2 =
            // 2.475. Unlike the coverage in score_capabilities, prefixes and near spellings count
            // here.
            c.score = c.score + (s * 3.0f) / static_cast<float>(name->words.size());
        }
        if (lowered.empty()) continue;
        // The two bonuses exclude each other: a query equal to the key gets 10 and not a further 3
        // for the name.
        if (lowered_key == entry.key_lower)
            c.score = c.score + 10.0f;
        else if (name_bonus_possible && entry.name_lower.find(lowered) != std::string::npos)
            c.score = c.score + 3.0f;
    }

    // The bonuses above may have changed the order left by score_capabilities, and the cut to
    // limit needs the final one.
    stable_sort_items(candidates, [&](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return index.entries[a.index].key < index.entries[b.index].key;
    });

    json::Array hits;
    for (std::size_t i = 0; i < std::min(limit, candidates.size()); ++i) {
        const IndexEntry& entry = index.entries[candidates[i].index];
        // The first snippet holding one of the variants is quoted, and the fallback if none does.
        // snippet_words and snippets must run in parallel.
        const std::string* quoted = &entry.fallback;
        for (std::size_t s = 0; s < entry.snippet_words.size(); ++s)
            if (has_any(entry.snippet_words[s], quoted_words)) {
                quoted = &entry.snippets[s];
                break;
            }
        json::Object hit;
        hit.emplace_back("key", entry.key);
        hit.emplace_back("name", entry.name);
        hit.emplace_back("kind", entry.kind);
        hit.emplace_back("topic", entry.topic);
        hit.emplace_back("score", json::Value::from_double(rounded_search_score(candidates[i].score)));
        hit.emplace_back("snippet", snippet_text(*quoted));
        hits.push_back(std::move(hit));
    }
    return json::write(json::Value(std::move(hits)));
}

} // namespace qo
