#pragma once
// The data assembler: reads the field's per-capability source files and writes the three
// embedded documents (model package, model index, family catalogue entry) from them, so the
// three can never disagree.
#include "qo/text/json.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assemble {

namespace json = qo::json;

struct Input {
    std::string symbol;
    std::string type; // number, integer, choice, vector, matrix, ...
    std::string meaning;
    std::vector<std::string> choices;
    // Bounds keep the number text of the source (1 stays "1", 0.5 stays "0.5").
    std::optional<json::Value> min, max, min_length, max_length;
    bool varied = true;        // false: the checks leave it as the question states it
    bool each_element = false; // a list whose checks change each element in turn
};

struct Output {
    std::string symbol;
    std::string meaning;
};

// One value a documented question states, "symbol = text", as written.
struct Stated {
    std::string symbol;
    std::string text;
    std::size_t at = 0; // where the text stands in the question
};

// A documented question restated with one value changed, and what its reading must yield.
struct Check {
    std::string q;
    std::vector<Stated> stated;
};

struct Question {
    std::string q;
    std::string outcome;        // SOLVED, NEEDS_INPUT, UNRECOGNIZED_FORMAT or INVALID_INPUT
    std::vector<Stated> stated; // SOLVED questions only, in the order the question states them
    // Checks the source lists in place of the generated ones.
    std::optional<std::vector<Check>> checks;
};

struct Capability {
    std::string file; // the source's file name, for messages
    std::string key;
    std::string name;
    std::string kind; // "procedure"
    std::string catalogue_topic;
    std::string topic;
    std::string method;
    std::string primary;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<std::string> assumptions;
    std::string structured_example;
    std::vector<Stated> example;     // every input, in input order, as the input form takes it
    std::vector<Question> questions; // the two templates first
    std::string purpose;
    json::Value eq;
    json::Value math;
    std::vector<json::Value> cond_math; // one per assumption; null where it is words only
};

// The model's own fields and the family vocabulary (kinds, labels, terms).
struct Model {
    std::string model, distribution, version, display, field, summary;
    std::vector<std::string> topics; // catalogue topics, every one listed even while empty
    json::Value relations, skipped;
    json::Value kinds, labels, terms; // labels and terms["context"] already flattened
};

struct Sources {
    Model model;
    std::vector<Capability> caps; // in file-name order
};

// Readers of one source text each; the error names the file and what is wrong in it.
std::expected<Capability, std::string> read_capability(std::string_view text, std::string_view file);
std::expected<Model, std::string> read_model(std::string_view model_text, std::string_view words_text);

// Reads <dir>/model.json, <dir>/words.json and every <dir>/caps/*.json, and checks what the
// files must agree on (unique keys, known catalogue topics).
std::expected<Sources, std::string> read_sources(const std::filesystem::path& dir);
std::expected<void, std::string> check_sources(const Sources& sources);

// The documents, each one compact line of JSON.
std::string package_document(const Sources& sources);
std::string index_document(const Sources& sources);
std::string catalogue_document(const Sources& sources);

// The documented question as a package form: an answered one with its inputs and checks,
// any other with only its outcome and text.
json::Value form(const Capability& cap, const Question& question);

// A documented value with one digit changed: the last digit of the number (of the index-th
// number of a list) raised by one, or lowered by one when it is a 9, so that no carry
// reshapes the text.
std::string vary_value(std::string_view text, std::size_t index = 0);

// The window's own check of a layout tree (kavori::check_math_tree): "" when valid.
std::string math_tree_error(const json::Value& tree);

} // namespace assemble
