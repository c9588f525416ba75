/*
 * Builds the form of a capability and the page that holds it. The fields come from the relation or
 * procedure that has the key in the package, while starting values, units and a preferred target
 * come from the index's worked example when there is one. Opening a page runs the lookups that can
 * refuse it first, then fills the page from the model index and the catalogue, and last advances
 * the caller's request generation.
 */
#include "page_state.hpp"

#include "model_index.hpp"

#include "qo/model/pack.hpp"

#include <utility>

namespace kavori {

namespace {
// kInstalledModel has to stay the id of an installed source, since the pointer is dereferenced
// directly.
const ModelSource& installed_source() { return *find_source(kInstalledModel); }
} // namespace

std::string kind_si_unit(const qo::Model& model, std::string_view kind) {
    auto it = model.kinds.find(kind);
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

std::optional<CapForm> build_form(std::string_view key) {
    const ModelSource& source = installed_source();
    const ModelIndex* index = model_index(source.id);
    return build_form(source.model(), index ? find_cap(*index, key) : nullptr, key, source.id);
}

// Relations are searched before procedures and the first match returns, so a key present in both
// gives the relation's form.
std::optional<CapForm> build_form(const qo::Model& model, const CapData* cap, std::string_view key,
                                  std::string_view model_id) {
    // The example's value, and its unit when it gives one, else the kind's SI unit.
    auto fill = [&](FormField& f) {
        // Reads the symbol and the unit hint, so both must be set before fill is called.
        f.unit = f.unit_hint;
        if (cap) {
            auto it = cap->example.find(f.symbol);
            if (it != cap->example.end()) {
                f.value = it->second.first;
                if (!it->second.second.empty()) f.unit = it->second.second;
            }
        }
        // Kept apart from the edited value and unit so that reset_form can restore them.
        f.example_value = f.value;
        f.example_unit = f.unit;
    };

    CapForm form;
    form.key = std::string(key);
    // The form keeps only a view, so the id's text must outlive it.
    form.model = model_id;
    for (const qo::RelationSpec& rel : model.relations) {
        if (rel.key != key) continue;
        for (const qo::RelationSymbol& s : rel.symbols) {
            FormField f;
            f.symbol = s.name;
            f.meaning = s.desc;
            // A symbol without a description shows its kind in words: "interest_rate" becomes
            // "interest rate".
            if (f.meaning.empty()) {
                f.meaning = s.kind;
                for (char& c : f.meaning)
                    if (c == '_') c = ' ';
            }
            f.unit_hint = kind_si_unit(model, s.kind);
            f.type_name = "number";
            f.required = !s.default_.has_value();
            fill(f);
            form.fields.push_back(std::move(f));
        }
        // The left-hand side is the quantity to find unless the index names another; a name that
        // is no symbol of this relation is ignored.
        std::string target = rel.lhs;
        if (cap && cap->target) {
            for (const qo::RelationSymbol& s : rel.symbols)
                if (s.name == *cap->target) target = *cap->target;
        }
        form.target = target;
        form.default_target = target;
        form.choose_target = true;
        return form;
    }
    for (const qo::ProcedureSpec& proc : model.procedures) {
        if (proc.key != key) continue;
        for (const qo::InputSpec& in : proc.inputs) {
            FormField f;
            f.symbol = in.symbol;
            f.meaning = in.meaning;
            f.unit_hint = kind_si_unit(model, in.kind);
            f.type_name = in.type.empty() ? std::string("number") : in.type;
            f.choices = in.choices;
            f.required = in.required;
            fill(f);
            form.fields.push_back(std::move(f));
        }
        // A procedure's form has no target, so shown_fields keeps all its inputs.
        return form;
    }
    return std::nullopt;
}

std::unique_ptr<CapPage> open_capability_page(std::string_view model_id, std::string_view key, bool dark,
                                              std::uint64_t& request_generation) {
    const ModelSource* source = find_source(model_id);
    if (!source) return nullptr;
    std::optional<CapForm> form = build_form(key);
    if (!form) return nullptr;

    auto page = std::make_unique<CapPage>();
    page->key = std::string(key);
    const ModelIndex* index = model_index(model_id);
    page->cap_data = index ? find_cap(*index, key) : nullptr;
    if (page->cap_data) {
        page->title = page->cap_data->name;
    } else {
        page->title = page->key;
        for (char& c : page->title)
            if (c == '_') c = ' ';
    }
    if (const IndexModel* entry = find_model(catalogue(), model_id))
        if (auto t = cap_title(*entry, key)) page->topic = t->topic;
    page->form = std::move(*form);
    page->source = source;
    page->figures_dark = dark;
    // Reached only once the page is complete, so a refused opening leaves a running request
    // current.
    ++request_generation;
    return page;
}

} // namespace kavori
