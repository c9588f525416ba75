#pragma once
// The engine's single entry for computing a capability: a key, the inputs of a request and an
// optional target in, an `Outcome` out. Every problem with the inputs or the computation is an
// outcome code with a plain sentence, never an error of the call.
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"
#include "qo/text/json.hpp"
#include "qo/text/user_number.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo {

// Outcome codes, compared as written.
inline constexpr std::string_view kSolved = "SOLVED";
inline constexpr std::string_view kNeedsInput = "NEEDS_INPUT";
inline constexpr std::string_view kInvalidInput = "INVALID_INPUT";
inline constexpr std::string_view kInternalError = "INTERNAL_ERROR";
inline constexpr std::string_view kOutOfScope = "OUT_OF_SCOPE";
inline constexpr std::string_view kAmbiguous = "AMBIGUOUS";
inline constexpr std::string_view kUnrecognizedFormat = "UNRECOGNIZED_FORMAT";

inline constexpr std::string_view kDefectMessage = "Internal error: this is a defect in the engine, not a property of "
                                                   "your question. Please report it with the question.";
inline constexpr std::string_view kFailedChecksMessage =
    "I computed a value but it did not pass the checks, so I am not showing it.";

// One input as read; kept for the figures' re-runs, never serialised.
struct InputRead {
    std::string symbol;
    std::string unit; // SI unit of the input's kind; empty for "number" kinds and texts
    double si = 0.0;  // NaN for a text or choice input
    std::string text; // the text of a text or choice input
};

struct SiEntry {
    std::string symbol;
    double value = 0.0;
};

struct OutputValue {
    std::string symbol;
    json::Value value; // as the procedure returned it; numbers keep their decimal text
    std::string unit;
};

struct Outcome {
    std::string outcome;
    std::string message;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<std::string> solved_for;
    std::vector<SiEntry> si;
    std::vector<OutputValue> values;
    std::optional<std::string> target;
    std::string phrase;
    std::vector<std::string> assumptions;
    std::string name;
    std::string equation;
    std::vector<InputRead> inputs;
};

Outcome outcome_new(std::string_view code, std::string message);

// The serialised form as compact JSON text, and the same object as a JSON value.
std::string outcome_to_json(const Outcome& o);
json::Value outcome_to_json_value(const Outcome& o);
void write_assumptions_field(std::string& out, const std::vector<std::string>& assumptions);

// A request's inputs in the order given; a name may repeat (the later entry wins).
using RequestInput = std::pair<std::string, InputValue>;
using RequestInputs = std::vector<RequestInput>;

struct SolveRequest {
    std::string key;
    RequestInputs inputs;
    std::optional<std::string> target;
    bool inputs_cut = false; // more inputs were given than the reader was asked to keep
};

// Members that are missing or of the wrong shape read as empty; a non-object reads as {}. Inputs
// past `max_inputs` are left out (the figures read at most 64).
SolveRequest solve_request_from_json(const json::Value& request,
                                     std::size_t max_inputs = std::numeric_limits<std::size_t>::max());
// Why a request text was not read: INVALID_INPUT "A request allows at most ... bytes, got ...." for
// a text longer than kMaxRequestBytes (refused unread), UNRECOGNIZED_FORMAT "not a JSON request: ..."
// with the JSON reader's error for a text that is not JSON.
struct RequestRefusal {
    std::string_view outcome;
    std::string message;
};
// A request text read as the compute path reads it (one reader for every caller): the request, or
// why it was refused.
std::expected<SolveRequest, RequestRefusal> read_solve_request(std::string_view text);
// The compute path's answer to a request text: the serialised Outcome; for a text too long the
// INVALID_INPUT outcome, and for text that is not JSON the two-member object
// {"outcome": "UNRECOGNIZED_FORMAT", "message": "not a JSON request: ..."}.
// `solved`, when given, sees the request read and its outcome with the steps the solve counted
// before the outcome is written (the desktop keeps the answer for the figures).
using SolvedHook = std::function<void(const json::Value& request, const Outcome& outcome, std::uint64_t steps)>;
std::string answer_solve_request(const Model& model, std::string_view text, const SolvedHook& solved = {});

Outcome solve(const Model& model, std::string_view key, const RequestInputs& inputs,
              const std::optional<std::string>& target);
Outcome run_procedure(const Model& model, std::string_view key, const RequestInputs& inputs);

// A number and the unit written after it ("3km", "2.5e3 m", "1,000 m", "−5 m", "3/4 m"), the number
// as leading_user_number reads it; a bare number takes the default unit.
struct NumberWithUnit {
    double number = 0.0;
    std::string unit;
};
std::optional<NumberWithUnit> split_value_unit(const InputValue& value, std::string_view default_unit);
// A number without a unit, as read_user_number reads it: "1 000", "1,000", "3/4", "2.5e3", "5%",
// "−5"; letters other than an exponent are refused, and so is a mark that groups no digits in
// threes: "12 5", "2 1 3" and "1,5" are not numbers. A refusal says why, so that its sentence can
// advise without reading the text again.
std::expected<double, NumberFault> read_plain_number(const InputValue& value);

// A number with a unit of `kind`, converted to SI (the unit's offset only for a kind that is not a
// difference); the refusal when it cannot be read or its unit is of another dimension.
struct QuantityRead {
    double number = 0.0;
    std::string unit; // as written, or the kind's unit for a bare number
    double si = 0.0;
};
std::expected<QuantityRead, Outcome> read_quantity(std::string_view name, const InputValue& value,
                                                   const KindSpec& kind);

// Texts joined by ", ".
std::string join_texts(const std::vector<std::string>& texts);

Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const KindSpec& kind);
Outcome invalid_input_outcome(const ProcedureSpec& procedure, const std::vector<SiEntry>& si, std::string_view detail);
Outcome internal_error_outcome();
// The SI unit text of a kind: empty for "number" and for a kind the model lacks.
std::string kind_unit(const Model& model, std::string_view kind);

} // namespace qo
