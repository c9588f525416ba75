// Writing the three documents from the read sources, in the key order and the order of
// procedures, forms and topics that their readers and their tests expect.
#include "assemble.hpp"
#include "layout_tree.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace assemble {

namespace {

// Takes the string by value and moves it on, so a temporary such as the one built in stated_value
// is not copied again.
json::Value text(std::string s) { return json::Value(std::move(s)); }

// Keeps the order and any repeats of the list; an empty list becomes an empty array, not null.
json::Array texts(const std::vector<std::string>& list) {
    json::Array out;
    for (const std::string& s : list) out.push_back(text(s));
    return out;
}

// The package is written with every object's keys in ascending byte order.
void sort_keys(json::Value& v) {
    // Arrays keep their element order, since the order of forms, procedures and checks carries
    // meaning; the walk goes into them only to reach the objects inside.
    if (v.is_array()) {
        for (json::Value& e : v.as_array()) sort_keys(e);
    } else if (v.is_object()) {
        json::Object& o = v.as_object();
        // Sorting the members before descending is enough, because the order of one object's keys
        // does not depend on what its values hold. Members with equal keys would keep their
        // relative order.
        std::stable_sort(o.begin(), o.end(),
                         [](const json::Member& a, const json::Member& b) { return a.first < b.first; });
        for (json::Member& m : o) sort_keys(m.second);
    }
}

// Returns a reference into cap.inputs, so the capability has to outlive the result. At least one
// input is required, because the fallback reads front().
const Input& input_named(const Capability& cap, std::string_view symbol) {
    for (const Input& in : cap.inputs)
        if (in.symbol == symbol) return in;
    return cap.inputs.front(); // the sources were checked: every stated symbol is an input
}

// The value a stated text carries: a number input as a JSON number (5% is 0.05), every other
// input as its text, the way the question reader compares them.
json::Value stated_value(const Input& in, std::string_view s) {
    // Only the type "number" is converted; an integer, a choice, a vector or a matrix goes out as
    // the text the question states, so an integer written 3 becomes the string "3".
    if (in.type != "number") return text(std::string(s));
    std::string t(s);
    // The percent sign is replaced by an exponent: "5%" becomes "5e-2", which parses straight to
    // the double nearest 0.05.
    if (t.ends_with('%')) t = t.substr(0, t.size() - 1) + "e-2"; // decimal shift, no rounding of a division
    double d = 0;
    // from_chars ignores the locale, so the decimal mark is a point on every machine that builds
    // the documents.
    std::from_chars(t.data(), t.data() + t.size(), d);
    return json::Value::from_double(d);
}

// Members follow the order in which the values are stated; form sorts them by symbol afterwards
// through sort_keys.
json::Value stated_inputs(const Capability& cap, const std::vector<Stated>& stated) {
    json::Object out;
    for (const Stated& s : stated) out.emplace_back(s.symbol, stated_value(input_named(cap, s.symbol), s.text));
    return out;
}

json::Value input_entry(const Input& in) {
    // "kind" is the fixed word "number" for every input, even a choice or a matrix; what the input
    // really accepts stands in "type".
    json::Object o{{"kind", text("number")},
                   {"meaning", text(in.meaning)},
                   {"required", json::Value(true)},
                   {"symbol", text(in.symbol)},
                   {"type", text(in.type)}};
    // An input without choices has no "choices" key at all, rather than an empty list. The keys
    // appended from here on land after "type" and reach their final place when package_document
    // sorts the document.
    if (!in.choices.empty()) o.emplace_back("choices", texts(in.choices));
    // The pairs hold pointers to the optionals, so no bound is copied just to be tested: *bound
    // asks whether it is set and **bound is its value. An unset bound leaves its key out, and a
    // set one is passed on as the source wrote it.
    for (auto [key, bound] : {std::pair{"min", &in.min}, std::pair{"max", &in.max},
                              std::pair{"min_length", &in.min_length}, std::pair{"max_length", &in.max_length}})
        if (*bound) o.emplace_back(key, **bound);
    return o;
}

json::Value procedure_entry(const Capability& cap) {
    json::Array inputs, outputs, questions, templates;
    for (const Input& in : cap.inputs) inputs.push_back(input_entry(in));
    for (const Output& out : cap.outputs)
        outputs.push_back(json::Object{{"expr", json::Value()},
                                       {"kind", text("number")},
                                       {"meaning", text(out.meaning)},
                                       {"symbol", text(out.symbol)}});
    for (const Question& q : cap.questions) questions.push_back(text(q.q));
    // The first two questions are the templates, and they also stay in the full list above. Both
    // are indexed without a test, so a capability must arrive here with at least two questions.
    templates = {text(cap.questions[0].q), text(cap.questions[1].q)};
    return json::Object{{"assumptions", texts(cap.assumptions)},
                        {"conditions", json::Array{}},
                        {"equations", json::Array{}},
                        {"inputs", std::move(inputs)},
                        {"key", text(cap.key)},
                        {"keywords", json::Array{}},
                        {"method", text(cap.method)},
                        {"name", text(cap.name)},
                        {"native", json::Value(true)},
                        {"outputs", std::move(outputs)},
                        {"primary", text(cap.primary)},
                        {"questions", std::move(questions)},
                        {"structured_example", text(cap.structured_example)},
                        {"templates", std::move(templates)},
                        {"topic", text(cap.topic)}};
}

// The pointers refer into sources.caps, so the sources must outlive the list and their vector must
// not grow meanwhile. Keys are unique across the sources, which makes the order definite although
// std::sort is not stable.
std::vector<const Capability*> by_key(const Sources& sources) {
    std::vector<const Capability*> caps;
    for (const Capability& c : sources.caps) caps.push_back(&c);
    std::sort(caps.begin(), caps.end(), [](const Capability* a, const Capability* b) { return a->key < b->key; });
    return caps;
}

// Folds byte by byte and serves only as a sort key; the names themselves are written unchanged.
// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of UTF-8 letters can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A topic name with the capabilities filed under it, held as pointers into the sources rather than
// as copies.
struct Topic {
    std::string name;
    std::vector<const Capability*> caps;
};

// Topics sorted by name, each topic's capabilities by title ignoring case: the order of the
// catalogue, which the index repeats.
std::vector<Topic> topic_order(const Sources& sources) {
    std::vector<Topic> topics;
    // Starting from the model's list, not from the capabilities, keeps a topic that has no
    // capability yet. It also means that a capability whose catalogue_topic is not listed would be
    // left out of the index and the catalogue while still standing in the package.
    for (const std::string& name : sources.model.topics) topics.push_back({name, {}});
    std::sort(topics.begin(), topics.end(), [](const Topic& a, const Topic& b) { return a.name < b.name; });
    for (Topic& t : topics) {
        for (const Capability& c : sources.caps)
            if (c.catalogue_topic == t.name) t.caps.push_back(&c);
        std::sort(t.caps.begin(), t.caps.end(), [](const Capability* a, const Capability* b) {
            std::string la = lower(a->name), lb = lower(b->name);
            // Ties are settled in steps so that the output does not depend on the input order:
            // "beam" and "Beam" fold to the same text, then the exact names put "Beam" first
            // because capitals have lower byte values, and identical names fall back to the key.
            if (la != lb) return la < lb;
            if (a->name != b->name) return a->name < b->name;
            return a->key < b->key;
        });
    }
    return topics;
}

json::Value cap_data(const Capability& cap) {
    // The index is not passed through sort_keys, so the order in which members are added here is
    // the order they keep.
    json::Object d{{"name", text(cap.name)}, {"kind", text(cap.kind)}, {"purpose", text(cap.purpose)},
                   {"eq", cap.eq},           {"math", cap.math},       {"conditions", texts(cap.assumptions)}};
    // A capability whose conditions are all words leaves the trees out.
    if (std::any_of(cap.cond_math.begin(), cap.cond_math.end(), [](const json::Value& t) { return !t.is_null(); }))
        d.emplace_back("cond_math", json::Array(cap.cond_math.begin(), cap.cond_math.end()));
    json::Array outputs;
    for (const Output& out : cap.outputs)
        outputs.push_back(
            json::Object{{"symbol", text(out.symbol)}, {"meaning", text(out.meaning)}, {"unit", text("")}});
    d.emplace_back("outputs", std::move(outputs));
    d.emplace_back("question", text(cap.questions[0].q));
    json::Object example;
    // Each example value is a pair of the text and an empty unit. The text stays as written, so 5%
    // remains "5%" here, whereas stated_inputs would turn it into 0.05 for a number input.
    for (const Stated& s : cap.example) example.emplace_back(s.symbol, json::Array{text(s.text), text("")});
    d.emplace_back("example", std::move(example));
    return d;
}

} // namespace

namespace {

// Where the numbers of a stated text stand: [begin, end) of each run of digits and points.
std::vector<std::pair<std::size_t, std::size_t>> number_runs(std::string_view text) {
    // A run starts at a digit and may then contain points, so "0.5, 12" gives [0, 3) and [5, 7).
    // Signs, commas, spaces and percent signs end a run and belong to none.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    auto in_number = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'; };
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // The character at i is a digit, so end moves on by at least one and the outer loop cannot
        // stall.
        std::size_t end = i;
        while (end < text.size() && in_number(end)) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

} // namespace

std::string vary_value(std::string_view value, std::size_t index) {
    std::string out(value);
    auto runs = number_runs(value);
    // An index past the last number, or a text without numbers, gives the text back unchanged.
    if (index >= runs.size()) return out;
    // A run can end in a point, as in "3.", so the search steps back to a digit; it stays inside
    // the run because every run begins with one.
    std::size_t last = runs[index].second - 1;
    while (out[last] == '.') --last;
    // Exactly one character is replaced, so the length stays the same: "2.5" becomes "2.6", "5%"
    // becomes "6%" and "19" becomes "18" rather than "20".
    out[last] = out[last] == '9' ? '8' : static_cast<char>(out[last] + 1);
    return out;
}

json::Value form(const Capability& cap, const Question& q) {
    // These two keys are already in ascending order, so the early return needs no sort.
    if (q.outcome != "SOLVED") return json::Object{{"outcome", text(q.outcome)}, {"q", text(q.q)}};
    // The checks the source writes out, or else one per stated number or list (per element of a
    // list marked so): the same question with that value alone changed. Choice words have nothing
    // to vary, and an input marked so is never varied.
    json::Array checks;
    // What counts is whether the source gives a list, not whether it has entries: an empty list
    // also switches off the generated checks and leaves "checks" empty.
    if (q.checks)
        for (const Check& c : *q.checks)
            checks.push_back(json::Object{{"inputs", stated_inputs(cap, c.stated)}, {"q", text(c.q)}});
    for (std::size_t k = 0; k < q.stated.size() && !q.checks; ++k) {
        const Stated& s = q.stated[k];
        const Input& in = input_named(cap, s.symbol);
        if (in.type == "choice" || !in.varied) continue;
        // The count comes from the same scan vary_value uses, so every e below picks an existing
        // number of a list; "1, 2, 3" gives three checks, each with one element changed.
        const std::size_t count = in.each_element ? number_runs(s.text).size() : 1;
        for (std::size_t e = 0; e < count; ++e) {
            // A fresh copy for each check undoes the previous change, so no two values ever differ
            // from the documented question at once.
            std::vector<Stated> changed = q.stated;
            changed[k].text = vary_value(s.text, e);
            // Splices the new text in at its byte offset, so s.at and s.text must match q.q
            // exactly. In "a = 5%, b = 3" the value stands at 4 with length 2: the first four
            // bytes, "6%" and the rest from byte 6 make "a = 6%, b = 3".
            std::string cq = q.q.substr(0, s.at) + changed[k].text + q.q.substr(s.at + s.text.size());
            // The expected inputs are computed from the changed texts, not adjusted separately, so
            // the restated question and its expected reading change together; for the example
            // above, a number input a becomes 0.06.
            checks.push_back(json::Object{{"inputs", stated_inputs(cap, changed)}, {"q", text(cq)}});
        }
    }
    json::Value f = json::Object{{"checks", std::move(checks)},
                                 {"inputs", stated_inputs(cap, q.stated)},
                                 {"key", text(cap.key)},
                                 {"outcome", text(q.outcome)},
                                 {"q", text(q.q)}};
    // Sorted here as well as in package_document, because form can be called on its own and its
    // result should have the package's key order then too.
    sort_keys(f);
    return f;
}

std::string package_document(const Sources& sources) {
    const Model& m = sources.model;
    json::Array forms, procedures;
    // One pass fills both arrays, so procedures and forms follow the same key order, and the forms
    // of one capability keep the order of its questions.
    for (const Capability* cap : by_key(sources)) {
        procedures.push_back(procedure_entry(*cap));
        for (const Question& q : cap->questions) forms.push_back(form(*cap, q));
    }
    json::Value doc = json::Object{{"distribution", text(m.distribution)},
                                   {"forms", std::move(forms)},
                                   {"kinds", m.kinds},
                                   {"labels", m.labels},
                                   {"model", text(m.model)},
                                   {"procedures", std::move(procedures)},
                                   {"relations", m.relations},
                                   {"skipped", m.skipped},
                                   {"terms", m.terms},
                                   {"version", text(m.version)}};
    // Reaches into the model's kinds, labels, terms, relations and skipped values too; doc holds
    // copies of them, so the sources stay as they were read.
    sort_keys(doc);
    return json::write(doc);
}

std::string index_document(const Sources& sources) {
    const Model& m = sources.model;
    json::Array topics;
    json::Object caps;
    // A single walk fills both the key lists of the topics and the "caps" object, so the details
    // appear in the same order as the keys that refer to them.
    for (const Topic& t : topic_order(sources)) {
        json::Array keys;
        for (const Capability* c : t.caps) {
            keys.push_back(text(c->key));
            caps.emplace_back(c->key, cap_data(*c));
        }
        topics.push_back(json::Object{{"name", text(t.name)}, {"caps", std::move(keys)}});
    }
    return json::write(json::Object{{"id", text(m.model)},
                                    {"dist", text(m.distribution)},
                                    {"display", text(m.display)},
                                    {"field", text(m.field)},
                                    {"summary", text(m.summary)},
                                    {"version", text(m.version)},
                                    {"topics", std::move(topics)},
                                    {"caps", std::move(caps)},
                                    {"explain", json::Object{}}});
}

std::string catalogue_document(const Sources& sources) {
    const Model& m = sources.model;
    json::Array topics;
    for (const Topic& t : topic_order(sources)) {
        json::Array triples;
        // Each capability is a bare array whose positions carry the meaning: key, name, kind.
        // Changing their order changes what a reader gets without any key to show it.
        for (const Capability* c : t.caps) triples.push_back(json::Array{text(c->key), text(c->name), text(c->kind)});
        topics.push_back(json::Object{{"name", text(t.name)}, {"caps", std::move(triples)}});
    }
    // Only the installed model's entry: the family's other models never reach the user.
    return json::write(json::Array{json::Object{{"id", text(m.model)},
                                                {"display", text(m.display)},
                                                {"field", text(m.field)},
                                                {"summary", text(m.summary)},
                                                {"version", text(m.version)},
                                                {"topics", std::move(topics)}}});
}

std::string math_tree_error(const json::Value& tree) {
    // The checker reports success as a value and failure as an error text; this turns that round,
    // so an empty string means the tree passed.
    auto ok = kavori::check_math_tree(tree);
    return ok ? std::string() : ok.error();
}

} // namespace assemble
