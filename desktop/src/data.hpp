#pragma once
// The embedded family catalogue and the list of installed model sources.
#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

} // namespace kavori
