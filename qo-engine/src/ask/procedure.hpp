#pragma once
// Reading a capability from words: word lists and cues, context scoring, the procedure reader,
// ranking, answer assembly, and the word operations of the target finder and relation reader.
#include "ask/index.hpp"
#include "ask/tokens.hpp"
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qo {

using WordSet = std::unordered_set<std::string>;
using WordWeights = std::unordered_map<std::string, float>;

// Word lists of the readers, compared as already lower-case texts.
extern const std::array<std::string_view, 55> FillerWords;
extern const std::array<std::string_view, 50> IntentWords;
extern const std::array<std::string_view, 30> OperatorWords;
extern const std::array<std::string_view, 26> CollectionWords;
extern const std::array<std::string_view, 14> QuestionVerbs;
extern const std::array<std::string_view, 29> LeadingSkipWords;
extern const std::array<std::string_view, 5> OfWords;
extern const std::array<std::string_view, 10> OfSkipWords;

template <std::size_t N> bool is_listed(const std::array<std::string_view, N>& list, std::string_view word) {
    for (std::string_view w : list)
        if (w == word) return true;
    return false;
}

// The span [start, end) of the clause that asks: from the last question verb to the end of its
// sentence.
std::pair<std::size_t, std::size_t> asked_clause(std::span<const Token> tokens);

// The words that name the asked quantity; empty when the question verifies or instructs.
std::vector<std::string> asked_words(std::span<const Token> tokens);

struct AskedScan {
    std::vector<std::string> words;    // at most 8, apostrophes removed
    std::vector<std::string> of_words; // the "of" phrase after them, at most 6
};
AskedScan scan_asked_words(std::span<const Token> tokens, std::size_t start, std::size_t end);

// Takes words from the front of `words` until one of 3 or more characters that is no stop word,
// no collection word and not in `exclude`; the words taken are removed.
std::optional<std::string> next_distinctive_word(std::vector<std::string>& words, const WordSet& exclude);

WordSet distinctive_word_set(std::string_view text);
void add_asked_word(WordSet& set, std::string_view word);

// The lower-case words of the word tokens, split at "-", apostrophes removed, not normalised.
std::vector<std::string> question_word_list(std::span<const Token> tokens);
std::vector<std::string> choice_words(std::string_view text);
std::vector<std::string> split_normalized(std::string_view word, char separator);

// Context scoring and margin assignment.

struct ContextWord {
    std::string word;
    float weight = 0.0f;
};

// Words around the value at `position` (up to 6 before, nearest first, then up to 3 after the
// `span` tokens of its unit).
std::vector<ContextWord> context_words(std::span<const Token> tokens, std::size_t position, std::size_t span);
float context_match(std::span<const ContextWord> context, const WordSet& words, const WordWeights& weights);

// One row per value, one column per input.
struct ScoreTable {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> cells;

    ScoreTable(std::size_t r, std::size_t c) : rows(r), columns(c), cells(r * c, 0.0f) {}
    float& at(std::size_t r, std::size_t c) { return cells[r * columns + c]; }
    float at(std::size_t r, std::size_t c) const { return cells[r * columns + c]; }
};

struct MarginAssignment {
    std::vector<std::pair<std::size_t, std::size_t>> pairs; // (row, column) in the order assigned
    std::vector<std::size_t> open_rows;
    std::vector<std::size_t> open_columns;
};

// Pairs a value with an input only when its score beats every rival of its row and column by
// `ratio`.
MarginAssignment assign_by_margin(const ScoreTable& table, float ratio);

// Word operations of the target finder.

// Each word normalised (a hyphenated word followed by its parts), stop and collection words left out.
std::vector<std::string> content_words(std::span<const std::string> words);
std::vector<std::string> skip_stop_words(std::span<const std::string> words);

// Word operations of the relation reader.

void add_split_words(WordSet& set, std::string_view text, char separator);
// The words of `a` that `b` lacks, other than "how", in the set's own order.
std::vector<std::string> unmatched_words(const WordSet& a, const WordSet& b);

// Sorted (type, kind) pairs of the inputs, or of the required ones; an empty type counts as "number".
InputSignature input_signature(std::span<const InputSpec> inputs, bool required_only);

// Whether a word is in one of the indexed word sets of the capability at `position`.
bool is_capability_word(const QuestionIndex& index, std::size_t position, std::string_view word);

// Inputs still to fill.

using BoundInputs = std::unordered_map<std::string, InputValue>;

WordSet input_word_set(const InputSpec& input);

// The position of the first input at or after `from` of the kind named that `bound` lacks, or nothing.
std::optional<std::size_t> next_list_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                           std::size_t from = 0);
std::optional<std::size_t> next_number_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                             std::size_t from = 0);
std::optional<std::size_t> next_choice_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                             std::size_t from = 0);

// The procedure reader.

struct Reading {
    std::string key;
    std::vector<std::pair<std::string, InputValue>> inputs; // in the capability's input order
    std::vector<std::string> needs;                         // required inputs not read
    std::vector<std::string> notes;                         // doubts, each a plain phrase
    std::optional<std::string> target;
    std::uint64_t unplaced = 0; // stated values left unbound
    float score = 0.0f;
    float bonus = 0.0f; // the asked-quantity bonus

    bool complete() const { return needs.empty() && notes.empty() && unplaced == 0; }
};

// The doubts of a reading; "{}" is an input symbol, a word or a number as written.
namespace note {
inline constexpr std::string_view Expression = "{} is written as an expression this reader does not read";
inline constexpr std::string_view NeedsUnit = "{} needs a unit of its kind";
inline constexpr std::string_view PureNumber = "{} is a pure number, but a unit is written after it";
inline constexpr std::string_view GivenTwice = "{} is given twice";
inline constexpr std::string_view Pairs = "points written as pairs are read only by a documented form";
inline constexpr std::string_view NotAList = "a list that is not a list of numbers";
inline constexpr std::string_view WhichList = "which list is which is not clear from the words before them";
inline constexpr std::string_view DescribesResult = "the words before {} describe a result, not {}";
inline constexpr std::string_view SeveralValues = "several values of {} are written";
inline constexpr std::string_view OptionalMentioned =
    "the question mentions '{}' of the optional input {}, which is not read";
inline constexpr std::string_view NoResult = "the question does not name a result this capability gives";
inline constexpr std::string_view Qualifier = "the result is the '{}' one, which the question does not say";
inline constexpr std::string_view Foreign = "the question asks about '{}', which this capability does not mention";
inline constexpr std::string_view Sibling = "the question does not say '{}', which tells this capability from {}";
inline constexpr std::string_view NoAskedQuantity = "the question does not say which quantity it asks for";
inline constexpr std::string_view AskedInput = "the asked quantity is the input {}";
inline constexpr std::string_view AskedSymbol = "the asked quantity is written as the symbol '{}'";
inline constexpr std::string_view AskedNotWord = "the asked '{}' is not a word of this capability";
inline constexpr std::string_view OfPhrase =
    "the question asks about a result of '{}', which this capability does not name";
} // namespace note

// Reads one capability from all tokens of a question. Never fails: what it cannot read becomes a
// need, a note or an unplaced count.
Reading read_procedure(const QuestionIndex& index, const Model& model, const ProcedureSpec& procedure,
                       std::span<const Token> tokens);

// Ranking and alternatives.

// Higher score first, equal scores by key in byte order; stable.
void sort_readings(std::vector<Reading>& readings);
void keep_procedure_readings(std::vector<Reading>& readings, std::span<const ProcedureSpec> procedures);
// The readings of `others` too close to `first` to choose between them, in order.
std::vector<const Reading*> close_readings(const Reading& first, std::span<const Reading* const> others,
                                           const Model& model);
std::optional<std::vector<std::string>> target_meaning_words(std::span<const ProcedureSpec> procedures,
                                                             const Reading& reading);
std::vector<std::string> candidate_keys(std::span<const Candidate> candidates, const QuestionIndex& index,
                                        std::size_t n);
std::vector<const Reading*> ambiguity_list(const Reading* first, std::span<const Reading* const> further);
std::vector<std::string> reading_keys(std::span<const Reading* const> readings);
// (name, "formula") for a relation, (name, "procedure") for a procedure, two empty texts otherwise.
std::pair<std::string, std::string> capability_title(const Model& model, std::string_view key);

// Answer assembly.

// Set the members "si", "values" and "assumptions" of a serialised outcome (in place when present).
void write_si(json::Object& object, std::span<const SiEntry> si);
void write_values(json::Object& object, std::span<const OutputValue> values);
void write_assumptions(json::Object& object, std::span<const std::string> assumptions);
// Removes the member "answer" (the last member takes its place) and returns its value.
std::optional<json::Value> remove_answer_key(json::Object& answer);
InputValue clone_input_value(const InputValue& value);

// The target finder.

struct OutputWordSet {
    WordSet words;
    std::string symbol;
};

// Outputs whose meaning's asked phrase ends in `word`, or whose symbol has it as a part.
std::vector<std::size_t> outputs_named_by(std::span<const OutputSpec> outputs, std::string_view word);
// (number of words of `list` in the set, symbol) for each candidate whose set holds `word`.
std::vector<std::pair<std::size_t, std::string>> output_word_hits(std::span<const std::size_t> candidates,
                                                                  std::span<const OutputWordSet> sets,
                                                                  std::string_view word,
                                                                  std::span<const std::string> list);
// The symbol of the output the question asks for, or nothing.
std::optional<std::string> find_target(const ProcedureSpec& procedure, std::span<const Token> tokens);

// What the capability's documented questions ask: the output that each asks for by its wording,
// one that names none asking for the primary output (`target` is empty when none names one), and
// the content words of each one's title, the words before its first ":" or "=".
struct DocumentedAsk {
    std::optional<std::string> target;
    std::vector<WordSet> titles;
};
// Nothing when the capability has no answered documented question or they ask for different outputs.
std::optional<DocumentedAsk> documented_ask(const QuestionIndex& index, const ProcedureSpec& procedure);

// Whether a question that names no result says only what the documented questions say: every
// word of one title, and outside its values no word but those of their titles or of the
// capability's name, a word of a result only in a title; and the words after its values name no
// result but in a title.
bool says_only_titles(const DocumentedAsk& documented, const ProcedureSpec& procedure,
                      std::span<const std::string> outside, std::span<const std::string> after_values);

} // namespace qo
