#pragma once
// The question index, the scoring of capabilities against question words, and the capability
// search of the search box.
#include "ask/forms.hpp"
#include "ask/tokens.hpp"
#include "qo/model/pack.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qo {

// The normalised words of one field of a capability, with the field's weight.
struct WeightedWordSet {
    float weight = 0.0f;
    std::unordered_set<std::string> words;
};

// One capability as the reader sees it.
struct IndexEntry {
    std::string key;
    std::string name;
    std::string topic; // as shown: "_" read as spaces; "other" or "formulas" when empty
    std::vector<WeightedWordSet> fields;
    std::vector<std::string> snippets; // texts a search hit may quote, in order of preference
    std::string fallback;              // quoted when no snippet holds a word of the query
    std::string kind;                  // "procedure" or "formula"
    // Per snippet, the vocabulary positions of its question words (words outside the vocabulary
    // can match no query word): a search picks its quote without reading the texts again.
    std::vector<std::vector<std::uint32_t>> snippet_words;
    std::string key_lower, name_lower; // in lower case, for the search's key and name bonuses
};

// The distinct words of a capability's name in ascending byte order, with their IDF total.
struct NameWords {
    std::vector<std::string> words;
    float idf_total = 0.0f;
};

// Sorted (type, kind) pairs of a procedure's inputs.
using InputSignature = std::vector<std::pair<std::string, std::string>>;

struct QuestionIndex {
    std::vector<IndexEntry> entries;              // relations, then procedures, in package order
    std::vector<std::string> vocabulary;          // every indexed word, ascending byte order
    std::vector<std::u32string> vocabulary_chars; // the first 40 characters of each, for approximate matches
    // Per vocabulary word, every field that holds it: (entry position, field weight), entries in
    // order and each entry's fields in order. The scoring reads these instead of asking every set.
    std::vector<std::vector<std::pair<std::uint32_t, float>>> word_fields;
    std::vector<FormTemplate> forms;   // of the documented questions that yield one, in order
    std::vector<NameWords> name_words; // at the position of its entry
    std::unordered_map<std::string, float> idf;
    std::unordered_set<std::string> symbols; // lower-case input and relation symbols
    std::map<InputSignature, std::vector<std::string>> signatures;
};

// The shared index of a model, built on first use and then kept in a process-wide cache of 64.
std::shared_ptr<const QuestionIndex> question_index(const Model& model);
// The same with the builder named, so that what happens while an index is built can be observed.
std::shared_ptr<const QuestionIndex> question_index(const Model& model,
                                                    const std::function<QuestionIndex(const Model&)>& build);
QuestionIndex build_question_index(const Model& model);

// Appends one set: the union of the question words of the texts, with the given weight.
void add_field_words(std::vector<WeightedWordSet>& fields, std::span<const std::string> texts, float weight);

// The position of a word in the index's vocabulary, or none.
std::optional<std::uint32_t> vocabulary_position(const QuestionIndex& index, std::string_view word);

// The first procedure with exactly this key; relations are not searched.
const ProcedureSpec* lookup_procedure(const Model& model, std::string_view key);

// SipHash-1-3 (keys 0) over the model's id, version, form count, keys, names and counts.
std::uint64_t model_fingerprint(const Model& model);
std::uint64_t siphash13(std::string_view bytes);

// A form under which a question word is looked up.
struct WordVariant {
    std::string text;
    float weight = 0.0f;
};
using QuestionWordVariants = std::vector<WordVariant>;

struct Candidate {
    std::uint64_t index = 0; // position of the entry in the index
    float score = 0.0f;
};

// Every capability that the words touch, best first, equal scores by key.
std::vector<Candidate> score_capabilities(const QuestionIndex& index, std::span<const QuestionWordVariants> words);

// The vocabulary words that may stand for a query word: equal, longer ones it begins, and
// (from 4 characters on) those one or two edits away; at most 40, heaviest first.
std::vector<WordVariant> word_variants(std::span<const std::string> vocabulary, std::string_view word, bool prefix);
// The same over an index's vocabulary, with the characters it decoded once.
std::vector<WordVariant> index_word_variants(const QuestionIndex& index, std::string_view word, bool prefix);

inline constexpr std::size_t snippet_chars = 160;
// Approximate matching reads no further into a word.
inline constexpr std::size_t max_edit_chars = 40;

// One bit for each kind of character in a text (kinds may share a bit): a lower bound of the
// edit distance of two texts is the number of bits either has that the other lacks.
inline std::uint64_t char_kinds(std::u32string_view text) {
    std::uint64_t mask = 0;
    for (char32_t c : text) mask |= std::uint64_t{1} << (c & 63);
    return mask;
}

// A score as the search shows it: widened, rounded to three decimals with halves away from zero.
double rounded_search_score(float score);

} // namespace qo
