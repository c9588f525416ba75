/*
 * Turns the embedded catalogue document into IndexModel records and answers lookups over them. The
 * first call of catalogue() parses the text, passes each entry through read_entry and read_topic,
 * and keeps those whose id find_source knows; later calls share that one vector. Failures travel
 * upward as std::expected strings, and catalogue() is where one becomes a panic. The lookups at
 * the end scan linearly and hand out pointers or views into the records they are given, so those
 * records must outlive the results.
 */
#include "data.hpp"

#include "act/lib.hpp"

#include "qo/embed.hpp"
#include "qo/json.hpp"
#include "qo/num.hpp"
#include "qo/panic.hpp"

#include <fmt/format.h>
#include <mutex>

QO_EMBEDDED_DECLARE(kavori_catalogue);
QO_EMBEDDED_DECLARE(kavori_model_index);

namespace kavori {

namespace json = qo::json;

// Built on the first call and then shared, so the span and pointers into it stay good for later
// callers. The model getter is stored but not called, so listing the sources builds no model.
std::span<const ModelSource> installed_sources() {
    static const ModelSource sources[] = {
        {act::kModelId, act::shared_model, QO_EMBEDDED_VIEW(kavori_model_index)},
    };
    return sources;
}

const ModelSource* find_source(std::string_view id) {
    for (const ModelSource& s : installed_sources())
        if (s.id == id) return &s;
    return nullptr;
}

namespace {

// Strict reading of embedded records: the failure names the key or the expectation, and the
// position of the value that caused it, as the documents' authors are used to seeing them.
class RecordReader {
public:
    // The text must be the very one the values were parsed from, since their offsets are looked up
    // in it. It must also outlive the reader, which keeps only a view.
    explicit RecordReader(std::string_view text) : text_(text) {}

    // The position is where the value ends, not where it starts; for a missing field that is the
    // end of the whole record.
    std::string error_at(const json::Value& v, const std::string& message) const {
        auto [line, col] = json::line_column(text_, v.end_offset());
        return fmt::format("{} at line {} column {}", message, line, col);
    }

    static std::string unexpected(const json::Value& v) {
        switch (v.kind()) {
        case json::Kind::Null: return "null";
        case json::Kind::Bool: return fmt::format("boolean `{}`", v.as_bool() ? "true" : "false");
        case json::Kind::Number:
            if (v.is_integer_text()) return fmt::format("integer `{}`", v.number_text());
            return fmt::format("floating point `{}`", qo::float_repr(v.as_double()));
        case json::Kind::String: {
            std::string q;
            json::write_string(q, v.as_string());
            return "string " + q;
        }
        case json::Kind::Array: return "sequence";
        case json::Kind::Object: return "map";
        }
        // Reached only if kind() matches none of the cases above, so that each path returns a
        // text.
        return "value";
    }

    std::string invalid_type(const json::Value& v, std::string_view expected) const {
        return error_at(v, fmt::format("invalid type: {}, expected {}", unexpected(v), expected));
    }

    std::expected<std::string, std::string> text(const json::Value& v) const {
        if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
        return v.as_string();
    }

    const std::string_view text_;
};

using Fail = std::unexpected<std::string>;

// Reads the named fields of a record given as an object (by key, unknown keys skipped, each
// key at most once, all required) or as an array of all fields in declaration order.
template <std::size_t N>
std::expected<std::array<const json::Value*, N>, std::string>
record_fields(const RecordReader& r, const json::Value& v, const std::array<std::string_view, N>& names,
              std::string_view struct_name) {
    // Null marks a field not seen yet, which serves both the duplicate test and the missing-field
    // test below. The pointers lead into the parsed document, so it has to outlive them.
    std::array<const json::Value*, N> out{};
    if (v.is_array()) {
        const auto& items = v.as_array();
        if (items.size() < N)
            return Fail(r.error_at(v, fmt::format("invalid length {}, expected struct {} with {} elements",
                                                  items.size(), struct_name, N)));
        // With N = 2, one element has failed above as an invalid length and three fail here, so in
        // the loop position i is certain to be field i.
        if (items.size() > N) return Fail(r.error_at(v, "trailing characters"));
        for (std::size_t i = 0; i < N; ++i) out[i] = &items[i];
        return out;
    }
    if (!v.is_object()) return Fail(r.invalid_type(v, fmt::format("struct {}", struct_name)));
    for (const auto& [key, value] : v.as_object()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (key != names[i]) continue;
            if (out[i]) return Fail(r.error_at(value, fmt::format("duplicate field `{}`", key)));
            out[i] = &value;
        }
    }
    for (std::size_t i = 0; i < N; ++i)
        if (!out[i]) return Fail(r.error_at(v, fmt::format("missing field `{}`", names[i])));
    return out;
}

std::expected<IndexTopic, std::string> read_topic(const RecordReader& r, const json::Value& v) {
    auto f = record_fields<2>(r, v, {"name", "caps"}, "IndexTopic");
    if (!f) return Fail(f.error());
    IndexTopic topic;
    auto name = r.text(*(*f)[0]);
    if (!name) return Fail(name.error());
    topic.name = std::move(*name);
    const json::Value& caps = *(*f)[1];
    if (!caps.is_array()) return Fail(r.invalid_type(caps, "a sequence"));
    for (const json::Value& triple : caps.as_array()) {
        if (!triple.is_array()) return Fail(r.invalid_type(triple, "a tuple of size 3"));
        const auto& items = triple.as_array();
        // The two length tests leave exactly three items, which the loop below relies on when it
        // reads items 0 to 2.
        if (items.size() < 3)
            return Fail(r.error_at(triple, fmt::format("invalid length {}, expected a tuple of size 3", items.size())));
        if (items.size() > 3) return Fail(r.error_at(triple, "trailing characters"));
        std::array<std::string, 3> t;
        for (std::size_t i = 0; i < 3; ++i) {
            auto s = r.text(items[i]);
            if (!s) return Fail(s.error());
            t[i] = std::move(*s);
        }
        topic.caps.push_back(std::move(t));
    }
    return topic;
}

std::expected<IndexModel, std::string> read_entry(const RecordReader& r, const json::Value& v) {
    auto f = record_fields<6>(r, v, {"id", "display", "field", "summary", "version", "topics"}, "IndexModel");
    if (!f) return Fail(f.error());
    IndexModel m;
    // Same order as the first five names above: field i goes into texts[i]. All five are strings,
    // so a mismatch would still compile and quietly store texts under the wrong members.
    std::string* texts[] = {&m.id, &m.display, &m.field, &m.summary, &m.version};
    for (std::size_t i = 0; i < 5; ++i) {
        auto s = r.text(*(*f)[i]);
        if (!s) return Fail(s.error());
        *texts[i] = std::move(*s);
    }
    const json::Value& topics = *(*f)[5];
    if (!topics.is_array()) return Fail(r.invalid_type(topics, "a sequence"));
    for (const json::Value& t : topics.as_array()) {
        auto topic = read_topic(r, t);
        if (!topic) return Fail(topic.error());
        m.topics.push_back(std::move(*topic));
    }
    return m;
}

} // namespace

// The first failure drops the entries kept so far, so a caller gets a whole result or an error.
// The records own their strings and remain usable after the parsed document is gone. An empty
// array gives an empty vector.
std::expected<std::vector<IndexModel>, std::string>
read_catalogue(std::string_view text, const std::function<bool(std::string_view id)>& keep) {
    auto doc = json::parse(text);
    if (!doc) return Fail(doc.error().to_string());
    RecordReader r(text);
    if (!doc->is_array()) return Fail(r.invalid_type(*doc, "a sequence"));
    std::vector<IndexModel> kept;
    // Every entry is read, kept or not: a defect anywhere in the document is a defect.
    for (const json::Value& e : doc->as_array()) {
        auto entry = read_entry(r, e);
        if (!entry) return Fail(entry.error());
        if (keep(entry->id)) kept.push_back(std::move(*entry));
    }
    return kept;
}

const std::vector<IndexModel>& catalogue() {
    static std::once_flag once;
    static const std::vector<IndexModel>* cat = nullptr;
    // A throwing call leaves the flag unset, so the next caller reads the document again.
    std::call_once(once, [] {
        auto read = read_catalogue(QO_EMBEDDED_VIEW(kavori_catalogue),
                                   [](std::string_view id) { return find_source(id) != nullptr; });
        // The panic leaves by exception, so the dereference at the end is not reached while cat is
        // still null.
        if (!read) qo::panic("the bundled index is valid: " + read.error());
        // The vector is not freed anywhere, which keeps the references and views taken from it
        // valid until the process ends.
        cat = new std::vector<IndexModel>(std::move(*read));
    });
    return *cat;
}

const IndexModel* find_model(const std::vector<IndexModel>& models, std::string_view id) {
    for (const IndexModel& m : models)
        if (m.id == id) return &m;
    return nullptr;
}

// If a key stands in two topics, the first in document order wins. Both views point into the
// model, so they must not be used after it is changed or destroyed.
std::optional<CapTitle> cap_title(const IndexModel& model, std::string_view key) {
    for (const IndexTopic& t : model.topics)
        for (const auto& cap : t.caps)
            if (cap[0] == key) return CapTitle{cap[1], t.name};
    return std::nullopt;
}

std::size_t cap_count(const IndexModel& model) {
    std::size_t n = 0;
    for (const IndexTopic& t : model.topics) n += t.caps.size();
    return n;
}

// One key for each cap, in document order with repeats kept, so the length equals cap_count for
// the same model.
std::vector<std::string_view> cap_keys(const IndexModel& model) {
    std::vector<std::string_view> keys;
    for (const IndexTopic& t : model.topics)
        for (const auto& cap : t.caps) keys.push_back(cap[0]);
    return keys;
}

} // namespace kavori
