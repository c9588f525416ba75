#pragma once
// The embedded family catalogue and the list of installed model sources.
#include "qo/text/json.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo {
struct Model;
}

namespace kavori {

// One installed field model, joined with its field library through the model getter.
struct ModelSource {
    std::string_view id;
    const qo::Model& (*model)(); // built on first use, shared for the life of the process
    std::string_view index;      // the model index document
};

// The model the window opens and the question reader reads for.
inline constexpr std::string_view kInstalledModel = "actuarial_science";

// The fixed list of installed models, in their numbering order.
std::span<const ModelSource> installed_sources();
const ModelSource* find_source(std::string_view id);

struct IndexTopic {
    std::string name;
    std::vector<std::array<std::string, 3>> caps; // [key, title, kind]
};

struct IndexModel {
    std::string id;
    std::string display;
    std::string field;
    std::string summary;
    std::string version;
    std::vector<IndexTopic> topics;
};

struct CapTitle {
    std::string_view title;
    std::string_view topic;
};

// Reads a catalogue document strictly, keeping the entries whose id `keep` accepts, in
// document order. The error is the reader's sentence with its line and column.
std::expected<std::vector<IndexModel>, std::string>
read_catalogue(std::string_view text, const std::function<bool(std::string_view id)>& keep);

// The catalogue of installed models, read once from the embedded document. A defective
// document panics with "the bundled index is valid: …"; the next caller reads it again.
const std::vector<IndexModel>& catalogue();

const IndexModel* find_model(const std::vector<IndexModel>& models, std::string_view id);
std::optional<CapTitle> cap_title(const IndexModel& model, std::string_view key);
std::size_t cap_count(const IndexModel& model);
std::vector<std::string_view> cap_keys(const IndexModel& model);

// One piece of a plain-text formula: style 0 normal, 1 raised, 2 lowered (any other value is
// drawn as normal text).
struct EqSegment {
    std::string text;
    std::uint8_t style = 0;
};

struct Output {
    std::string symbol;
    std::string meaning;
    std::string unit;
};

// Explanation templates; `short_` is the short one.
struct Explain {
    std::optional<std::string> standard;
    std::optional<std::string> short_;
};

// Hash maps on text keys that look up by string_view without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V> using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// One capability's documentation for the window.
struct CapData {
    std::string name;
    std::string kind;
    std::string purpose;
    std::vector<EqSegment> eq;
    std::optional<qo::json::Value> math;                   // a math layout tree, unchecked here
    std::vector<qo::json::Value> conditions;               // texts in the embedded data
    std::vector<std::optional<qo::json::Value>> cond_math; // a tree, or none for words only
    std::vector<Output> outputs;
    std::string question;
    std::optional<std::string> target;
    TextMap<std::pair<std::string, std::string>> example; // input symbol → (value text, unit text)
};

// One installed model's index document, read once and never written again.
struct ModelIndex {
    std::string id;
    std::string dist;
    std::string display;
    std::string version;
    TextMap<CapData> caps;
    TextMap<Explain> explain;
};

// Reads an index document; the error says what is wrong and where.
std::expected<ModelIndex, std::string> read_model_index(std::string_view text);

// The index of the installed model with this id, read on first use; an index text that does not
// read gives the empty index, so every lookup misses. Nothing when no installed model has the id.
const ModelIndex* model_index(std::string_view id);

// Lookups by exact key; nothing when missing.
const CapData* find_cap(const ModelIndex& index, std::string_view key);
const Explain* find_explain(const ModelIndex& index, std::string_view key);

} // namespace kavori
