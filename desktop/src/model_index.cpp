/*
 * Reads two kinds of embedded document: the catalogue, which lists models with their topics, and
 * the model index, which holds the detailed records of one model. json::parse gives values, the
 * field helpers pick them out by key or position, and the read_ functions copy them into records
 * that own their data. catalogue() and model_index() each read on first use under a once flag and
 * then share the result between threads. They differ on a defect: catalogue() panics, while
 * model_index() settles for an empty index. The find and cap functions are plain lookups over the
 * finished records.
 */
#include "model_index.hpp"

#include "act/lib.hpp"
#include "qo/support/embed.hpp"
#include "qo/support/panic.hpp"
#include "qo/text/json.hpp"
#include "qo/text/num.hpp"

#include <fmt/format.h>

#include <mutex>

QO_EMBEDDED_DECLARE(kavori_catalogue);
QO_EMBEDDED_DECLARE(kavori_model_index);

namespace kavori {

namespace json = qo::json;

// The order of this list matters beyond display: model_index() uses a source's position here as
// the position of its cell. The array is static, so the returned span does not dangle.
std::span<const ModelSource> installed_sources() {
    static const ModelSource sources[] = {
        {act::kModelId, act::shared_model, QO_EMBEDDED_VIEW(kavori_model_index)},
    };
    return sources;
}

// Null means the id is not installed, which catalogue() uses as its filter. Ids are compared
// exactly, case included.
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
    // Keeps a view, not a copy, so the document text must live as long as the reader.
    explicit RecordReader(std::string_view text) : text_(text) {}

    // Offsets count from the start of text_, so a value parsed from some other text would give a
    // meaningless position. The end of the value is what gets reported.
    std::string error_at(const json::Value& v, const std::string& message) const {
        auto [line, col] = json::line_column(text_, v.end_offset());
        return fmt::format("{} at line {} column {}", message, line, col);
    }

    static std::string unexpected(const json::Value& v) {
        switch (v.kind()) {
        case json::Kind::Null: return "null";
        case json::Kind::Bool: return fmt::format("boolean `{}`", v.as_bool() ? "true" : "false");
        case json::Kind::Number:
            // An integer is quoted with the digits as written in the document, so a number too
            // large for a double is still shown exactly.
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
        return "value";
    }

    // For a number 7 where a text is needed, the message begins "invalid type: integer `7`,
    // expected a string" and error_at appends the position.
    std::string invalid_type(const json::Value& v, std::string_view expected) const {
        return error_at(v, fmt::format("invalid type: {}, expected {}", unexpected(v), expected));
    }

    // Gives the caller its own copy of the text, which it may then move into a record.
    std::expected<std::string, std::string> text(const json::Value& v) const {
        if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
        return v.as_string();
    }

    const std::string_view text_;
};

using Fail = std::unexpected<std::string>;

// The fields of a record, by declaration order; an absent one is null. An object is read
// by key (unknown keys skipped, a declared key at most once); an array gives its elements in
// order, and elements missing at the end are absent.
template <std::size_t N>
std::expected<std::array<const json::Value*, N>, std::string> index_fields(const RecordReader& r, const json::Value& v,
                                                                           const std::array<std::string_view, N>& names,
                                                                           std::string_view struct_name) {
    // Starts as all null, so whatever the document leaves out needs no further marking.
    std::array<const json::Value*, N> out{};
    if (v.is_array()) {
        const auto& items = v.as_array();
        // More elements than fields is an error even though fewer is not: with N = 3, ["x"] fills
        // the first field and leaves two null, while four elements fail.
        if (items.size() > N) return Fail(r.error_at(v, "trailing characters"));
        for (std::size_t i = 0; i < items.size(); ++i) out[i] = &items[i];
        return out;
    }
    if (!v.is_object()) return Fail(r.invalid_type(v, fmt::format("struct {}", struct_name)));
    for (const auto& [key, value] : v.as_object()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (key != names[i]) continue;
            // A non-null slot means the key was met before. A key given as null still fills its
            // slot, since the slot holds the address of the value, so a repeat after it is caught
            // too.
            if (out[i]) return Fail(r.error_at(value, fmt::format("duplicate field `{}`", key)));
            out[i] = &value;
        }
    }
    return out;
}

// The same with every field required: an object must name them all, an array must hold them all.
template <std::size_t N>
std::expected<std::array<const json::Value*, N>, std::string>
record_fields(const RecordReader& r, const json::Value& v, const std::array<std::string_view, N>& names,
              std::string_view struct_name) {
    // Has to come before index_fields, which accepts a short array. Without it a short array would
    // be reported as a missing field instead of an invalid length.
    if (v.is_array() && v.as_array().size() < N)
        return Fail(r.error_at(v, fmt::format("invalid length {}, expected struct {} with {} elements",
                                              v.as_array().size(), struct_name, N)));
    auto out = index_fields(r, v, names, struct_name);
    if (!out) return out;
    // After the length test above, only an object can still have a gap here. The first absent name
    // in declaration order is the one reported.
    for (std::size_t i = 0; i < N; ++i)
        if (!(*out)[i]) return Fail(r.error_at(v, fmt::format("missing field `{}`", names[i])));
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
        if (items.size() < 3)
            return Fail(r.error_at(triple, fmt::format("invalid length {}, expected a tuple of size 3", items.size())));
        // Past this point there are exactly three items, so the fixed loop cannot run beyond the
        // end.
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
    // Pairs with the first five names by position, so a new text field must be put at the same
    // place in both lists. The topics field is read apart, at position 5.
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

// The id filter runs on a finished entry, so keep is not called for one that failed to read. On an
// error nothing of the earlier entries is returned.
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
        // Names the defect with its position. Because this throws, cat stays null only for a
        // caller that is itself leaving by the exception.
        if (!read) qo::panic("the bundled index is valid: " + read.error());
        // Left allocated on purpose of lifetime: callers hold references and string views into
        // this vector with no owner of their own.
        cat = new std::vector<IndexModel>(std::move(*read));
    });
    return *cat;
}

namespace {

// The record is passed along only for the error position: an absent field has no value of its own
// to point at.
std::expected<std::string, std::string> required_text(const RecordReader& r, const json::Value& record,
                                                      const json::Value* v, std::string_view name) {
    if (!v) return Fail(r.error_at(record, fmt::format("missing field `{}`", name)));
    return r.text(*v);
}

// A text that may be left out; null is not a text.
std::expected<std::string, std::string> optional_text(const RecordReader& r, const json::Value* v) {
    // Absent and "" give the same empty string, so a caller cannot tell them apart; nullable_text
    // is the one that keeps that difference.
    if (!v) return std::string();
    return r.text(*v);
}

// A text that may be left out or given as null.
std::expected<std::optional<std::string>, std::string> nullable_text(const RecordReader& r, const json::Value* v) {
    // Null and absent both become an empty optional, while "" becomes an optional holding an empty
    // string.
    if (!v || v->is_null()) return std::optional<std::string>();
    auto s = r.text(*v);
    if (!s) return Fail(s.error());
    return std::optional<std::string>(std::move(*s));
}

std::expected<const json::Array*, std::string> optional_list(const RecordReader& r, const json::Value* v) {
    // Static so that its address is still valid after the return. Callers can loop over the result
    // without testing for null, and an absent list behaves as one with no elements.
    static const json::Array empty;
    if (!v) return &empty;
    if (!v->is_array()) return Fail(r.invalid_type(*v, "a sequence"));
    return &v->as_array();
}

// [first, second]: exactly two elements.
std::expected<std::pair<const json::Value*, const json::Value*>, std::string> pair_of(const RecordReader& r,
                                                                                      const json::Value& v) {
    if (!v.is_array()) return Fail(r.invalid_type(v, "a tuple of size 2"));
    const auto& items = v.as_array();
    if (items.size() < 2)
        return Fail(r.error_at(v, fmt::format("invalid length {}, expected a tuple of size 2", items.size())));
    if (items.size() > 2) return Fail(r.error_at(v, "trailing characters"));
    // The pointers lead into v and are good only while the parsed document lives.
    return std::pair{&items[0], &items[1]};
}

std::expected<EqSegment, std::string> read_eq_segment(const RecordReader& r, const json::Value& v) {
    auto p = pair_of(r, v);
    if (!p) return Fail(p.error());
    auto text = r.text(*p->first);
    if (!text) return Fail(text.error());
    const json::Value& style = *p->second;
    // An unsigned 8-bit number: no sign, no fraction, no exponent, at most 255.
    if (!style.is_number() || !style.is_integer_text() || style.number_text().starts_with('-'))
        return Fail(r.invalid_type(style, "u8"));
    // Only plain digits get here; -1 and 1.5 have already failed as an invalid type.
    const std::string& digits = style.number_text();
    // The length is tested first, so std::stoi sees at most three digits and cannot overflow. 255
    // passes, 256 fails on its value and 1000 on its length.
    if (digits.size() > 3 || std::stoi(digits) > 255)
        return Fail(r.error_at(style, fmt::format("invalid value: integer `{}`, expected u8", digits)));
    return EqSegment{std::move(*text), static_cast<std::uint8_t>(std::stoi(digits))};
}

std::expected<Output, std::string> read_output(const RecordReader& r, const json::Value& v) {
    // No field is required here, so {} and [] both give an Output with three empty texts.
    auto f = index_fields<3>(r, v, {"symbol", "meaning", "unit"}, "Output");
    if (!f) return Fail(f.error());
    Output out;
    std::string* texts[] = {&out.symbol, &out.meaning, &out.unit};
    for (std::size_t i = 0; i < 3; ++i) {
        auto s = optional_text(r, (*f)[i]);
        if (!s) return Fail(s.error());
        *texts[i] = std::move(*s);
    }
    return out;
}

// Either text may be missing or null, and the record is still accepted with that optional empty.
std::expected<Explain, std::string> read_explain(const RecordReader& r, const json::Value& v) {
    auto f = index_fields<2>(r, v, {"standard", "short"}, "Explain");
    if (!f) return Fail(f.error());
    auto standard = nullable_text(r, (*f)[0]);
    if (!standard) return Fail(standard.error());
    auto short_ = nullable_text(r, (*f)[1]);
    if (!short_) return Fail(short_.error());
    return Explain{std::move(*standard), std::move(*short_)};
}

std::expected<CapData, std::string> read_cap_data(const RecordReader& r, const json::Value& v) {
    auto f = index_fields<11>(r, v,
                              {"name", "kind", "purpose", "eq", "math", "conditions", "cond_math", "outputs",
                               "question", "target", "example"},
                              "CapData");
    if (!f) return Fail(f.error());
    // The bindings follow the order of the names above, not their spelling. Inserting a name in
    // one list without the other would shift each later field by one.
    const auto& [name, kind, purpose, eq, math, conditions, cond_math, outputs, question, target, example] = *f;
    CapData cap;
    auto n = required_text(r, v, name, "name");
    if (!n) return Fail(n.error());
    cap.name = std::move(*n);
    // These texts are read before the lists, so with several defects the one reported need not be
    // the first in the document.
    for (auto [field, out] : {std::pair{kind, &cap.kind}, {purpose, &cap.purpose}, {question, &cap.question}}) {
        auto s = optional_text(r, field);
        if (!s) return Fail(s.error());
        *out = std::move(*s);
    }
    auto eq_list = optional_list(r, eq);
    if (!eq_list) return Fail(eq_list.error());
    for (const json::Value& item : **eq_list) {
        auto seg = read_eq_segment(r, item);
        if (!seg) return Fail(seg.error());
        cap.eq.push_back(std::move(*seg));
    }
    // Null counts as absent, and cap.math is then left as it was. Any other value is copied as raw
    // JSON; its shape as a layout tree is not checked here.
    if (math && !math->is_null()) cap.math = *math;
    auto cond_list = optional_list(r, conditions);
    if (!cond_list) return Fail(cond_list.error());
    // Elements are copied as they are, whatever their type; only the list itself must be an array.
    cap.conditions = **cond_list;
    auto trees = optional_list(r, cond_math);
    if (!trees) return Fail(trees.error());
    // A null entry is stored as an empty optional rather than skipped, so positions are kept:
    // [null, tree] gives two entries with the tree still at index 1.
    for (const json::Value& t : **trees)
        cap.cond_math.push_back(t.is_null() ? std::nullopt : std::optional<json::Value>(t));
    auto out_list = optional_list(r, outputs);
    if (!out_list) return Fail(out_list.error());
    for (const json::Value& o : **out_list) {
        auto out = read_output(r, o);
        if (!out) return Fail(out.error());
        cap.outputs.push_back(std::move(*out));
    }
    auto t = nullable_text(r, target);
    if (!t) return Fail(t.error());
    cap.target = std::move(*t);
    // May be left out, but unlike math it may not be null: that fails as not being a map. Each
    // symbol maps to a pair of texts, the value and then the unit, so a bare number as the value
    // is an error.
    if (example) {
        if (!example->is_object()) return Fail(r.invalid_type(*example, "a map"));
        for (const auto& [symbol, pair] : example->as_object()) {
            auto p = pair_of(r, pair);
            if (!p) return Fail(p.error());
            auto value = r.text(*p->first);
            if (!value) return Fail(value.error());
            auto unit = r.text(*p->second);
            if (!unit) return Fail(unit.error());
            // A symbol given twice keeps its later pair.
            cap.example.insert_or_assign(symbol, std::pair{std::move(*value), std::move(*unit)});
        }
    }
    return cap;
}

// A map from text keys to records; a key given twice keeps the later record.
template <class T, class ReadFn>
std::expected<void, std::string> read_map(const RecordReader& r, const json::Value& v, ReadFn read, TextMap<T>& out) {
    if (!v.is_object()) return Fail(r.invalid_type(v, "a map"));
    for (const auto& [key, value] : v.as_object()) {
        // The earlier record of a repeated key is read in full too, so a defect in it fails the
        // map even though it would have been replaced.
        auto item = read(r, value);
        if (!item) return Fail(item.error());
        out.insert_or_assign(key, std::move(*item));
    }
    return {};
}

} // namespace

// Needs id, display and caps; the other fields may be left out. The result owns its data, so
// neither the parsed document nor its pointers are needed afterwards.
std::expected<ModelIndex, std::string> read_model_index(std::string_view text) {
    auto doc = json::parse(text);
    if (!doc) return Fail(doc.error().to_string());
    RecordReader r(text);
    // This test is stricter than index_fields, which would also take an array: the outermost
    // record must be given by key.
    if (!doc->is_object()) return Fail(r.invalid_type(*doc, "struct ModelIndex"));
    auto f = index_fields<6>(r, *doc, {"id", "dist", "display", "version", "caps", "explain"}, "ModelIndex");
    if (!f) return Fail(f.error());
    const auto& [id, dist, display, version, caps, explain] = *f;
    ModelIndex index;
    auto i = required_text(r, *doc, id, "id");
    if (!i) return Fail(i.error());
    index.id = std::move(*i);
    auto d = required_text(r, *doc, display, "display");
    if (!d) return Fail(d.error());
    index.display = std::move(*d);
    for (auto [field, out] : {std::pair{dist, &index.dist}, {version, &index.version}}) {
        auto s = optional_text(r, field);
        if (!s) return Fail(s.error());
        *out = std::move(*s);
    }
    // Only the key is required: an empty map is accepted and gives an index with no caps.
    if (!caps) return Fail(r.error_at(*doc, "missing field `caps`"));
    if (auto c = read_map(r, *caps, read_cap_data, index.caps); !c) return Fail(c.error());
    // An absent map leaves index.explain empty, but a null one goes to read_map and fails as an
    // invalid type.
    if (explain)
        if (auto e = read_map(r, *explain, read_explain, index.explain); !e) return Fail(e.error());
    return index;
}

// Null means the id is not installed. For an installed id the pointer is never null, and it is the
// same on each call, so callers may keep it.
const ModelIndex* model_index(std::string_view id) {
    const auto sources = installed_sources();
    std::size_t at = 0;
    while (at < sources.size() && sources[at].id != id) ++at;
    if (at == sources.size()) return nullptr;
    // One cell per installed model, filled when its index is first asked for; concurrent first
    // callers wait for the one reading.
    struct Cell {
        // A once_flag can be neither copied nor moved, so the cells are created at their full
        // number in one go and the vector must not grow.
        std::once_flag once;
        const ModelIndex* index = nullptr;
    };
    // Never destroyed: a worker still reading may outlive the return from main.
    static std::vector<Cell>& cells = *new std::vector<Cell>(sources.size());
    // Each model has its own flag, so a first reading of one does not hold up callers asking for
    // another.
    Cell& cell = cells[at];
    std::call_once(cell.once, [&] {
        auto read = read_model_index(sources[at].index);
        // A document that fails to read leaves an empty index, and the error text goes no further.
        // As this is a normal return, the flag is set and the document is not read again; find_cap
        // and find_explain then return null for any key.
        cell.index = new ModelIndex(read ? std::move(*read) : ModelIndex{});
    });
    return cell.index;
}

// The pointer leads into the index itself and lasts as long as that entry does. For an index from
// model_index() that is the life of the process.
const CapData* find_cap(const ModelIndex& index, std::string_view key) {
    auto it = index.caps.find(key);
    return it == index.caps.end() ? nullptr : &it->second;
}

const Explain* find_explain(const ModelIndex& index, std::string_view key) {
    auto it = index.explain.find(key);
    return it == index.explain.end() ? nullptr : &it->second;
}

// The pointer is into the caller's vector, so adding to or destroying that vector may invalidate
// it.
const IndexModel* find_model(const std::vector<IndexModel>& models, std::string_view id) {
    for (const IndexModel& m : models)
        if (m.id == id) return &m;
    return nullptr;
}

// Scans topics and their caps in document order and stops at the first match. The title and topic
// are views into the model, not copies.
std::optional<CapTitle> cap_title(const IndexModel& model, std::string_view key) {
    for (const IndexTopic& t : model.topics)
        for (const auto& cap : t.caps)
            if (cap[0] == key) return CapTitle{cap[1], t.name};
    return std::nullopt;
}

// Counts entries, not distinct keys: a key listed under two topics counts twice.
std::size_t cap_count(const IndexModel& model) {
    std::size_t n = 0;
    for (const IndexTopic& t : model.topics) n += t.caps.size();
    return n;
}

// Topics are flattened in order: two topics holding a, b and c give a, b, c. The views borrow from
// the model, so the model must outlive the vector.
std::vector<std::string_view> cap_keys(const IndexModel& model) {
    std::vector<std::string_view> keys;
    for (const IndexTopic& t : model.topics)
        for (const auto& cap : t.caps) keys.push_back(cap[0]);
    return keys;
}

} // namespace kavori
