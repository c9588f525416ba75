#pragma once
// Asking a question: the pipeline from a text to one answer object, and the answer of a reading.
#include "ask/index.hpp"
#include "ask/procedure.hpp"
#include "ask/tokens.hpp"
#include "qo/ask/ask.hpp"
#include "qo/model/pack.hpp"
#include "qo/text/json.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
