#pragma once
// The question reader's internals, shared by its own files and its tests: tokens, documented
// question forms, the question index and search, and the reading of a capability from words.
#include "qo/ask/ask.hpp"
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"
#include "qo/model/units.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace qo {

// Tokens and words.

enum class TokenKind : std::uint8_t { Word, Number, List, Symbol };

struct Token {
    std::string text;                                        // lower case; for a tuple of numbers its normalised text
    std::string raw;                                         // as written in the folded question
    double value = std::numeric_limits<double>::quiet_NaN(); // a Number's value; NaN for any other token
    bool spaced = false;                                     // at the start of the text or after white space
    TokenKind kind = TokenKind::Symbol;
    std::string space; // the white space written between the token before it and this one, folded
};

inline constexpr std::size_t max_question_chars = 2000;
inline constexpr std::size_t max_question_tokens = 400;

// Folds typographic characters to ASCII and splits the first 2000 characters into at most 400
// tokens. Invalid UTF-8 is read with replacement characters.
std::vector<Token> tokenize_question(std::string_view text);

// The normalised words of a text, stop words left out, in order, repeats kept.
std::vector<std::string> question_words(std::string_view text);

// One word with plural endings dropped and a Greek letter spelled out.
std::string normalize_word(std::string_view word);

// The core of a question: [start, end) without leading polite phrases and closing punctuation.
std::pair<std::size_t, std::size_t> trim_question(std::span<const Token> tokens);

// The value of a number token written before "%", as the grammar of a number reads the two: its
// decimal exponent lowered by 2, so "1.1%" is the double of "0.011", not 1.1 / 100.
double percent_value(const Token& number);

// The question as its tokens hold it: the white space before each token and its raw text, joined,
// so that a number is read from the text as written, across the tokens it spans ("1,000").
struct QuestionText {
    std::string text;
    std::vector<std::size_t> starts; // where each token's raw text starts in `text`

    explicit QuestionText(std::span<const Token> tokens);
    // The number of tokens that start before byte `offset`.
    std::size_t tokens_before(std::size_t offset) const;
};

// How a stated number is read: whole, with the grammar a field reads, where an input takes one
// number ("1,000" and "1 000" are 1000, "0,5" is a decimal comma); or as the number token it is,
// where a comma or a space separates the entries of a list.
enum class NumberReading { whole, entry };

// A number stated in a question, and whether the reader takes it as a value.
struct StatedNumber {
    std::size_t first = 0;    // its first token, the marks written before it included
    std::size_t last = 0;     // its last token: a unit is read after it
    std::size_t end = 0;      // one past the last token it uses: the number, its percent, or what is not read
    std::size_t unit_end = 0; // one past the last token of the year or period read after it ("5% p.a.")
    std::string written;      // as written: "1,000", "-5", "$1,000"
    std::string plain;        // written plainly: "1000", "-5", "1000"
    double value = std::numeric_limits<double>::quiet_NaN();
    bool percent = false;                                         // a "%", "percent" or "per cent" stands after it
    double hundredths = std::numeric_limits<double>::quiet_NaN(); // its value with the "%": the exponent moved
    std::optional<std::string> unread;                            // the note when it is not taken as a value
    std::optional<std::string> decimal_comma; // the text it is unread as, when that has a decimal comma ("1,5")
};

// The note on a number written with a decimal comma, and what to write instead.
std::string decimal_comma_note(std::string_view text, std::string_view advice);

// The number at token `position`: a number token, or the marks written before one (a sign, a
// currency sign). It is a value only when its whole clause, from its binding to the next separator
// (a "," or ";" outside a number, "and", another binding, a sentence end, a closing bracket or the
// end) holds nothing but: at most one sign and one currency sign before it; the number; its "%",
// "percent" or "per cent"; the year as its unit or period ("10 years", "5% p.a."); words that name
// no quantity. Anything else (a scale, another unit of time, a percent-like word, another number
// right after it, another mark before it, text glued to it) leaves it unread, with a note that
// names that text. Where a list may stand (NumberReading::entry), a comma and another number end
// the clause. Nothing when no number stands there.
std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, NumberReading reading);

// The tokens with each number written with digit groups ("100,000", "1 000", "1_000") joined into
// one number token, written plainly: the documented questions are matched with such numbers as a
// field reads them. Nothing when no number of the tokens is grouped.
std::optional<std::vector<Token>> join_grouped_numbers(std::span<const Token> tokens);

extern const std::array<std::string_view, 110> StopWords;
bool is_stop_word(std::string_view word);

extern const std::array<std::array<std::string_view, 2>, 19> LeadingPhrases; // a one-word phrase has "" second

// Number lists.

// A list of numbers written in a question: JSON first, then a lenient reading whose entries are
// numbers as the grammar of a number reads them ("1 000" is one entry); at most 2000 elements per
// list and three levels deep. A text in parentheses reads as the same list in brackets. A list whose
// commas also group digits ("[1,000, 2,000]") is read as its writer grouped it, or not at all.
std::optional<json::Value> parse_number_list(std::string_view text);
// Whether a list of the bracketed text, with no list inside it, has commas that group digits
// (commas_group_digits).
bool list_commas_group_digits(std::string_view text);

// Two numbers, or two lists of the same shape, equal within a relative 1e-9.
bool numbers_close(const json::Value& a, const json::Value& b);

// Documented-question templates.

// How a slot reads the token at its position; the alternatives are in their documented order.
namespace slot_read {
struct Plain {
    bool integer = false; // read as a 64-bit integer
};
struct Percent {};
struct WithUnit {
    std::string unit; // appended after a space when not empty
    bool negate = false;
};
struct ToSi {
    std::string unit;
};
struct Element {
    std::size_t index = 0;
    bool integer = false;
};
struct WholeList {};
struct ListText {
    bool bracketed = false;
};
} // namespace slot_read
using SlotRead = std::variant<slot_read::Plain, slot_read::Percent, slot_read::WithUnit, slot_read::ToSi,
                              slot_read::Element, slot_read::WholeList, slot_read::ListText>;

struct SlotBinding {
    SlotRead read;
    std::size_t position = 0; // index into the template's tokens
};

// One input of a documented question: read from a token, or fixed at the documented value.
struct FormSlot {
    std::string name;
    std::variant<json::Value, SlotBinding> source;

    const SlotBinding* binding() const { return std::get_if<SlotBinding>(&source); }
};

// A documented question prepared for matching.
struct FormTemplate {
    std::vector<Token> tokens;    // the trimmed question
    std::vector<bool> unit_marks; // tokens of a unit that must be written exactly
    std::string outcome;
    std::string key; // empty for a question no capability answers
    std::vector<FormSlot> slots;
    std::optional<std::string> target;
};

// The unit written after a number: its text, the tokens it spans and its reading.
struct UnitRun {
    std::string text;
    std::size_t span = 0;
    UnitSpec unit;
};

// All eight exponents equal; every exponent 0.
bool same_dimension(const Dimension& a, const Dimension& b);
bool is_dimensionless(const Dimension& d);

// The template of one element of the package's "forms", or nothing for a form that yields none.
std::optional<FormTemplate> build_form_templates(const Model& model, const json::Value& form);

// The longest run of up to 7 tokens after the number at `position` that reads as a unit.
std::optional<UnitRun> read_unit_after(std::span<const Token> tokens, std::size_t position);

// A unit that is the year ("yr"): where a time is a pure number of years, it is read as that.
bool is_year_unit(const UnitRun& unit);

// Documented-question matching.

using FormMatch = std::vector<std::pair<std::string, InputValue>>;

// The values a question gives the template's slots, when it is the template's question.
std::optional<FormMatch> match_form(const FormTemplate& form, std::span<const Token> tokens);

// An input value as JSON: floats in their shortest form (5.0 stays 5.0), non-finite as null.
json::Value form_value_json(const InputValue& value);

// Exact JSON equality: numbers by their text (5 is not 5.0), object members in any order.
bool json_equal(const json::Value& a, const json::Value& b);

// A value read against a documented value, within a relative 1e-6; si_mode compares {"si": x} objects.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode);

// Two token lists of equal length: numbers within 1e-9, other tokens by their raw text.
bool token_lists_agree(std::span<const Token> a, std::span<const Token> b);

// A word that reads as a symbol (short, or with an inner capital): matched exactly as written.
bool is_symbol_like(const Token& token);

// The text without its white space, but where white space stands between a number and the digits
// after it: between digit groups ("1 000") it goes as well; otherwise it stays as one blank, as the
// separator of two numbers, so "[1 2]" never reads as "[12]" nor "[5 .5]" as "[5.5]".
std::string strip_white_space(std::string_view text);

} // namespace qo

// The question index, the scoring of capabilities against question words, and the capability
// search of the search box.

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

// Reading a capability from words: word lists and cues, context scoring, the procedure reader,
// ranking, answer assembly, and the word operations of the target finder and relation reader.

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
// What is written around a number that the reader does not read, and so does not take the number:
// the sign or text as written, then the code points of its characters that are not ASCII (a font
// may lack them), then the number as written.
inline constexpr std::string_view UnreadSign = "the sign '{}'{} right after {} is not read";
inline constexpr std::string_view UnreadText = "the text '{}'{} right after {} is not read";
inline constexpr std::string_view SpacedSign = "the sign '{}'{} after {} is not read";
inline constexpr std::string_view SpacedWord = "the word '{}'{} after {} is not read";
inline constexpr std::string_view SpacedText = "the text '{}'{} after {} is not read";
inline constexpr std::string_view SignBefore = "the sign '{}'{} right before {} is not read";
inline constexpr std::string_view TextBefore = "the text '{}'{} right before {} is not read";
inline constexpr std::string_view SignApart = "the sign '{}'{} stands apart from {}, so neither is read";
// The number as written, then kDecimalCommaAdvice.
inline constexpr std::string_view DecimalComma = "{} is not read: {}";
// A list whose commas group digits as well as separate entries, and which does not read so.
inline constexpr std::string_view ListCommas = "the list '{}' is not read: it separates its entries with \", \", "
                                               "so a comma between digits groups them in threes; write 1,000 or 1000";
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

} // namespace qo

// Asking a question: the pipeline from a text to one answer object, and the answer of a reading.

namespace qo {

// Words after which a question no longer means what its other words say.
extern const std::array<std::string_view, 27> NegationWords;

// What the reader says when it does not answer a question itself.
namespace ask_text {
inline constexpr std::string_view TooLong = "The question is longer than {} characters.";
inline constexpr std::string_view TooManyTokens = "The question is too long to read.";
inline constexpr std::string_view NoTokens = "Type a question, e.g. one of the documented examples.";
inline constexpr std::string_view FormNotAnswered = "This documented question is not answered by the package: see "
                                                    "the capability's guide for what it computes.";
inline constexpr std::string_view FormsDisagree = "This question matches documented questions of different "
                                                  "capabilities, or reads its values differently: choose one.";
inline constexpr std::string_view NoCandidate = "No capability of this model matches these words. Search the "
                                                "capabilities or use one of the documented examples.";
inline constexpr std::string_view NoReading =
    "No capability of this model reads this question{}. Search the capabilities, or use a documented example.";
inline constexpr std::string_view CloseReadings = "This question can be read by several capabilities ({}): choose one.";
inline constexpr std::string_view BetterIncomplete = "This could be {} or {}: choose one.";
inline constexpr std::string_view Negation = "the word '{}' changes the meaning in a way this reader does not read";
inline constexpr std::string_view Incomplete = "This looks like {}, but the question could not be read completely "
                                               "({}). Check the inputs and solve it from the form.";
inline constexpr std::string_view ItNeeds = "it needs: {}";
inline constexpr std::string_view Unplaced = "{} stated value(s) could not be placed";
} // namespace ask_text

// The bounds of the work spent on one question.
inline constexpr std::size_t max_form_matches = 17;
inline constexpr std::size_t max_scoring_words = 60;
inline constexpr std::size_t max_candidates_read = 12;
inline constexpr std::size_t max_trace_lines = 8;

// The distinct normalised words of the word tokens, stop words left out, at most 60.
std::vector<QuestionWordVariants> scoring_words(std::span<const Token> tokens);

// One reading for each of the first 12 candidates that scores at least 0.3 of the best and is a
// procedure, read from all of `tokens`; the relation reader's notes on the wording are copied to each.
std::vector<Reading> read_candidates(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                                     std::span<const Candidate> candidates, std::span<const std::string> general_notes);

// The choice among the readings of a question (read from all of `tokens`): ordering, the negation
// note, relations first, the trace, and the answer. `general_notes` are the relation reader's.
json::Value answer_readings(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                            std::span<const Candidate> candidates, std::vector<Reading> readings,
                            std::span<const std::string> general_notes);

void keep_relation_readings(std::vector<Reading>& readings, std::span<const RelationSpec> relations);

// The readings of the candidates that are relations, among the first 40, and the notes on the
// question as a whole (each reading carries a copy of them).
struct RelationReadings {
    std::vector<Reading> readings;
    std::vector<std::string> notes;
};
RelationReadings read_relations(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                                std::span<const Candidate> candidates);

// One trace line of a reading, its newline included, and a text in the trace's quoted form.
std::string trace_line(const Reading& reading);
std::string debug_text(std::string_view text);

// The answer object of a reading: "capability", "name", "kind", "inputs", "target", "request",
// "reading" and, when given, "alternatives"; then NEEDS_INPUT with "needs" and "message" for an
// incomplete reading, or the outcome of `solve` with "message" and "answer" for a complete one.
json::Value build_answer(const Model& model, const Reading& reading, std::string_view source, json::Array alternatives);

// A refusal: "outcome", "capability" null, "inputs" {}, "target" null, "message".
json::Value outcome_message(std::string_view code, std::string_view message);

// One {"capability", "name"} entry per key, in order; "" for a key the model does not know.
json::Array alternatives_json(const Model& model, std::span<const std::string> keys);

std::vector<std::pair<std::string, InputValue>>
clone_read_inputs(std::span<const std::pair<std::string, InputValue>> inputs);

} // namespace qo
