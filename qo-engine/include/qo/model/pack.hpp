#pragma once
// The model package: one JSON document holding a field's capabilities, physical kinds, phrases,
// relations, documented questions and word lists, read once into the read-only `Model`.
#include "qo/model/coerce.hpp"
#include "qo/model/formula.hpp"
#include "qo/model/units.hpp"
#include "qo/text/json.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo {

struct KindSpec {
    std::string name;
    std::string unit; // SI unit text ("m/s^2"); empty when missing
    Dimension dim;
    bool difference = false; // unit offsets are not applied
};

// A bound with the text messages show: 1 keeps "1", 0.5 keeps "0.5", 1.0 keeps "1.0".
struct InputBound {
    double value = 0.0;
    std::string text;
};

struct InputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    bool required = true;
    std::string type;
    std::vector<std::string> choices;
    std::optional<InputBound> min;
    std::optional<InputBound> max;
    std::optional<std::uint64_t> min_length;
    std::optional<std::uint64_t> max_length;
};

struct OutputSpec {
    std::string symbol;
    std::string kind;
    std::string meaning;
    std::optional<FormulaTree> expr;
};

struct ConditionSpec {
    std::string text;
    FormulaTree diff;
    std::string op;
};

struct EquationSpec {
    FormulaTree lhs;
    FormulaTree rhs;
};

struct ProcedureSpec {
    std::string key;
    std::string name;
    std::string method;
    std::string primary;
    std::vector<InputSpec> inputs;
    std::vector<OutputSpec> outputs;
    std::vector<ConditionSpec> conditions;
    std::vector<EquationSpec> equations;
    std::vector<std::string> assumptions;
    std::string structured_example;
    std::string topic;
    std::vector<std::string> keywords;
    std::vector<std::string> templates;
    std::vector<std::string> questions;
    bool native = false;
};

struct SymbolDefault {
    double value = 0.0;
    std::string unit;
    std::optional<std::string> assumption;
    std::vector<std::string> unless;
};

struct RelationSymbol {
    std::string name;
    std::string kind;
    std::string role = "plain";
    std::string sign = "any";
    std::string desc;
    std::optional<SymbolDefault> default_;
};

struct RelationForm {
    FormulaTree form;
    std::optional<FormulaTree> alt;
    Formulas variants;
    Formulas terms;
    Formulas bounded_terms;
};

struct RelationSpec {
    std::string key;
    std::string name;
    std::string equation;
    std::string lhs;
    std::vector<RelationSymbol> symbols;
    std::vector<std::string> assumptions;
    std::vector<std::string> requires_;
    std::vector<std::string> excludes;
    Formulas residual_terms;
    Formulas residual_bounded;
    std::string family;
    std::vector<std::string> examples;
    std::unordered_map<std::string, std::vector<RelationForm>, StringHash, std::equal_to<>> forms;
    bool dimensions_consistent = false;
};

// What a native procedure returns: its outputs in the order it produced them (numbers keep
// their decimal text) and the residual of its self-check.
struct NativeOutput {
    std::vector<std::pair<std::string, json::Value>> entries;
    double residual = 0.0;
};

// A failure with a message is the procedure refusing its inputs (its plain sentence); one
// without is a defect (unknown key, missing input, other runtime error, result not a dict).
struct NativeFailure {
    std::optional<std::string> message;
};

using NativeDispatcher = std::function<std::expected<NativeOutput, NativeFailure>(std::string_view key, const ArgMap&)>;

struct Model {
    std::string model;
    std::string distribution;
    std::string version;
    std::vector<RelationSpec> relations;
    std::vector<ProcedureSpec> procedures; // a key is found by its first match in this order
    std::vector<json::Value> forms;        // documented questions, kept whole
    json::Value terms;                     // word lists, kept whole; null when missing
    std::unordered_map<std::string, KindSpec, StringHash, std::equal_to<>> kinds;
    std::unordered_map<std::string, std::pair<std::string, std::string>, StringHash, std::equal_to<>> labels;
    NativeDispatcher native_dispatcher; // set once by the field library after reading
};

// The Model, or one error text; nothing partial survives a failure.
std::expected<Model, std::string> read_package(std::string_view text);

// The procedure of `key`, or none.
const ProcedureSpec* find_procedure(const Model& model, std::string_view key);

// The member's text, or the empty text when it is missing or not a text.
std::string read_text(const json::Value& object, std::string_view key);
// The text elements of a list member in order (others skipped); empty when missing.
std::vector<std::string> read_text_list(const json::Value& object, std::string_view key);
// A list of formula nodes; any other value, null for a missing member included, is "expected a list".
std::expected<Formulas, std::string> read_formula_list(const json::Value& value);

} // namespace qo
