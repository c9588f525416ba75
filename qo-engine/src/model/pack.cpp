/*
 * Parses the JSON text of a package into a Model. read_package walks the root in a fixed order
 * (kinds, relations, procedures, labels) and hands elements to read_* helpers that each build one
 * spec. Lookups through member turn a missing key into null, so helpers for plain fields treat a
 * missing value and one of the wrong type alike and fall back to an empty or given value.
 * Formulas, dimensions and symbol defaults can fail instead. The first failure ends the read, so
 * the caller gets either a filled Model or one message.
 */
#include "qo/model/pack.hpp"

#include "qo/support/try.hpp"
#include "qo/text/num.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace qo {

namespace {

template <class T> using Read = std::expected<T, std::string>;

// Lives as long as the program, so member can hand out a reference to it when there is nothing to
// return.
const json::Value kNull;

// Returns a reference into object, or to kNull when object isn't a JSON object or lacks the key,
// so calls can be nested without pointer checks. The reference is usable only while object lives,
// so don't pass a temporary.
const json::Value& member(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return kNull;
    const json::Value* v = object.find(key);
    return v ? *v : kNull;
}

// Other kinds are not converted: the string "true" or the number 1 gives the fallback.
bool read_bool(const json::Value& object, std::string_view key, bool fallback) {
    const json::Value& v = member(object, key);
    return v.is_bool() ? v.as_bool() : fallback;
}

// Null covers both an absent key and a value that isn't an array; an empty array still gives a
// non-null pointer. The pointer refers into object.
const json::Array* read_list(const json::Value& object, std::string_view key) {
    const json::Value& v = member(object, key);
    return v.is_array() ? &v.as_array() : nullptr;
}

// A bound keeps the text messages show: integers as their digits, other numbers as their repr.
std::optional<InputBound> read_bound(const json::Value& object, std::string_view key) {
    const json::Value& v = member(object, key);
    if (!v.is_number()) return std::nullopt;
    // The int64 reading comes first so the message text keeps exact digits even where the double
    // must round: 9007199254740993 is shown in full while the numeric bound becomes
    // 9007199254740992.
    if (auto i = parse_int64_text(v.number_text())) return InputBound{static_cast<double>(*i), std::to_string(*i)};
    auto x = parse_decimal_text(v.number_text());
    // An unreadable or infinite bound counts as no bound at all.
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return InputBound{*x, float_repr(*x)};
}

// Accepts a plain run of digits with an optional plus sign. Texts such as -1, 10.0 or 1e3 give no
// limit instead of an error.
std::optional<std::uint64_t> read_length(const json::Value& object, std::string_view key) {
    const json::Value& v = member(object, key);
    if (!v.is_number()) return std::nullopt;
    std::string_view t = v.number_text();
    // std::from_chars doesn't accept a leading plus, so it is removed first; a lone plus is then
    // caught by the empty test.
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t n = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), n);
    // Digits beyond the 64-bit range set an error code here and also count as no limit.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    return n;
}

// A required formula member; a missing one reads as null and fails as a non-object node.
Read<FormulaTree> read_formula(const json::Value& object, std::string_view key) {
    return formula_from_json(member(object, key));
}

// The name comes from the key in the kinds object, not from a member of the entry itself.
Read<KindSpec> read_kind(const std::string& name, const json::Value& object) {
    KindSpec kind;
    kind.name = name;
    kind.unit = read_text(object, "unit");
    std::size_t axis = 0;
    if (const json::Array* dims = read_list(object, "dim")) {
        for (const auto& d : *dims) {
            if (!d.is_string()) continue;
            // The array may be shorter than the axis list, leaving the rest at their initial
            // value; strings past the last axis are ignored.
            if (axis == kind.dim.exps.size()) break;
            // Exponents are written as text so that fractions such as "1/2" stay exact ratios.
            // Text that isn't a ratio fails the whole package.
            auto r = parse_ratio_text(d.as_string());
            if (!r) return std::unexpected(fmt::format("bad dimension of {}", name));
            kind.dim.exps[axis++] = *r;
        }
    }
    kind.difference = read_bool(object, "difference", false);
    return kind;
}

// Has three outcomes: an empty optional when the symbol has no default object, a filled one, or an
// error. relation_key serves only to name the relation in the message.
Read<std::optional<SymbolDefault>> read_default(const json::Value& symbol, const std::string& relation_key) {
    const json::Value& d = member(symbol, "default");
    if (!d.is_object()) return std::optional<SymbolDefault>();
    SymbolDefault out;
    const json::Value& value = member(d, "value");
    if (value.is_number()) {
        auto x = parse_decimal_text(value.number_text());
        // A JSON number that can't be held as a finite double becomes 0.0, whereas unreadable text
        // in the string branch below is an error.
        out.value = x && std::isfinite(*x) ? *x : 0.0;
    } else if (value.is_string()) {
        auto x = parse_float_text(value.as_string());
        if (!x)
            return std::unexpected(fmt::format("could not convert string to float: {}", str_repr(value.as_string())));
        out.value = *x;
    } else {
        // Once a default object exists its value is mandatory: a missing, null, boolean or nested
        // value ends up here.
        return std::unexpected(fmt::format("{}: bad default", relation_key));
    }
    out.unit = read_text(d, "unit");
    if (const json::Value& a = member(d, "assumption"); a.is_string()) out.assumption = a.as_string();
    out.unless = read_text_list(d, "unless");
    return std::optional<SymbolDefault>(std::move(out));
}

// The name is passed in because it is the key in the symbols object. The default is read first, so
// its error surfaces before the other members are looked at.
Read<RelationSymbol> read_symbol(const std::string& name, const json::Value& object, const std::string& relation_key) {
    RelationSymbol s;
    s.name = name;
    s.default_ = TRY(read_default(object, relation_key));
    // Role and sign are assigned only when non-empty, so a missing member leaves the initial value
    // that RelationSymbol gives them.
    if (std::string role = read_text(object, "role"); !role.empty()) s.role = std::move(role);
    if (std::string sign = read_text(object, "sign"); !sign.empty()) s.sign = std::move(sign);
    s.kind = read_text(object, "kind");
    s.desc = read_text(object, "desc");
    return s;
}

Read<RelationForm> read_relation_form(const json::Value& object) {
    RelationForm f;
    // The alternative formula is optional and is parsed only if it is an object; a value of
    // another kind is ignored. Once parsed, its errors still fail the form.
    if (const json::Value& alt = member(object, "alt"); alt.is_object()) {
        f.alt = TRY(formula_from_json(alt));
    }
    if (const json::Array* variants = read_list(object, "variants")) {
        f.variants = TRY(collect_formulas(*variants));
    }
    f.form = TRY(read_formula(object, "form"));
    // Both term lists must be present, if only as empty arrays: a missing one arrives as null and
    // read_formula_list refuses it.
    f.terms = TRY(read_formula_list(member(object, "terms")));
    f.bounded_terms = TRY(read_formula_list(member(object, "bounded_terms")));
    return f;
}

// Requires an object under both symbols and forms; the plain text members may be absent. The key
// is read first because symbol errors quote it.
Read<RelationSpec> read_relation(const json::Value& object) {
    RelationSpec r;
    const std::string key = read_text(object, "key");
    const json::Value& symbols = member(object, "symbols");
    if (!symbols.is_object()) return std::unexpected("no symbols");
    // The order list decides which symbols are kept and in what sequence. A symbol that is
    // described but not listed is left out of the relation.
    for (const auto& name : read_text_list(object, "order")) {
        const json::Value* described = symbols.find(name);
        // An ordered symbol without its description is a defect of the package.
        if (described == nullptr) return std::unexpected(fmt::format("{}: no description of the symbol {}", key, name));
        r.symbols.push_back(TRY(read_symbol(name, *described, key)));
    }
    const json::Value& forms = member(object, "forms");
    if (!forms.is_object()) return std::unexpected("no forms");
    // Each name maps to an array of forms, and their sequence in the array is kept. An empty array
    // still creates an entry with no forms.
    for (const auto& [name, list] : forms.as_object()) {
        if (!list.is_array()) return std::unexpected("bad forms");
        std::vector<RelationForm> read;
        for (const auto& element : list.as_array()) {
            read.push_back(TRY(read_relation_form(element)));
        }
        r.forms.insert_or_assign(name, std::move(read));
    }
    r.key = key;
    r.name = read_text(object, "name");
    r.equation = read_text(object, "equation");
    r.lhs = read_text(object, "lhs");
    r.assumptions = read_text_list(object, "assumptions");
    r.requires_ = read_text_list(object, "requires");
    r.excludes = read_text_list(object, "excludes");
    r.dimensions_consistent = read_bool(object, "dimensions_consistent", false);
    // As with the terms of a form, these two lists are mandatory and may be empty.
    r.residual_terms = TRY(read_formula_list(member(object, "residual_terms")));
    r.residual_bounded = TRY(read_formula_list(member(object, "residual_bounded")));
    r.family = read_text(object, "family");
    r.examples = read_text_list(object, "examples");
    return r;
}

// Can't fail: members that are missing or malformed fall back to empty text, no bound or no length
// limit.
InputSpec read_input(const json::Value& object) {
    InputSpec in;
    in.symbol = read_text(object, "symbol");
    in.kind = read_text(object, "kind");
    in.meaning = read_text(object, "meaning");
    // An input is required unless the package says false explicitly.
    in.required = read_bool(object, "required", true);
    in.type = read_text(object, "type");
    in.choices = read_text_list(object, "choices");
    in.min = read_bound(object, "min");
    in.max = read_bound(object, "max");
    in.min_length = read_length(object, "min_length");
    in.max_length = read_length(object, "max_length");
    return in;
}

Read<OutputSpec> read_output(const json::Value& object) {
    OutputSpec out;
    // A missing or null expr leaves the output without a formula. Unlike alt in a relation form,
    // any other value is parsed, so one of the wrong kind is an error.
    if (const json::Value& e = member(object, "expr"); !e.is_null()) {
        out.expr = TRY(formula_from_json(e));
    }
    out.symbol = read_text(object, "symbol");
    out.kind = read_text(object, "kind");
    out.meaning = read_text(object, "meaning");
    return out;
}

// The four lists may be missing, which leaves them empty, but one bad formula in outputs,
// conditions or equations rejects the procedure and with it the package.
Read<ProcedureSpec> read_procedure(const json::Value& object) {
    ProcedureSpec p;
    if (const json::Array* inputs = read_list(object, "inputs"))
        for (const auto& e : *inputs) p.inputs.push_back(read_input(e));
    if (const json::Array* outputs = read_list(object, "outputs")) {
        for (const auto& e : *outputs) {
            p.outputs.push_back(TRY(read_output(e)));
        }
    }
    if (const json::Array* conditions = read_list(object, "conditions")) {
        for (const auto& e : *conditions) {
            ConditionSpec c;
            c.text = read_text(e, "text");
            // The diff formula is mandatory for each condition, while text and op may come out
            // empty.
            c.diff = TRY(read_formula(e, "diff"));
            c.op = read_text(e, "op");
            p.conditions.push_back(std::move(c));
        }
    }
    if (const json::Array* equations = read_list(object, "equations")) {
        for (const auto& e : *equations) {
            // Both sides are parsed into locals first, so a failure on either never leaves half an
            // equation in the list.
            FormulaTree lhs = TRY(read_formula(e, "lhs"));
            FormulaTree rhs = TRY(read_formula(e, "rhs"));
            p.equations.push_back({std::move(lhs), std::move(rhs)});
        }
    }
    p.key = read_text(object, "key");
    p.name = read_text(object, "name");
    p.method = read_text(object, "method");
    p.primary = read_text(object, "primary");
    p.assumptions = read_text_list(object, "assumptions");
    p.structured_example = read_text(object, "structured_example");
    p.native = read_bool(object, "native", false);
    p.topic = read_text(object, "topic");
    p.keywords = read_text_list(object, "keywords");
    p.templates = read_text_list(object, "templates");
    p.questions = read_text_list(object, "questions");
    return p;
}

} // namespace

// An empty result can mean a missing key, a value of another kind or a text that is really empty;
// callers can't tell these apart.
std::string read_text(const json::Value& object, std::string_view key) {
    const json::Value& v = member(object, key);
    return v.is_string() ? v.as_string() : std::string();
}

std::vector<std::string> read_text_list(const json::Value& object, std::string_view key) {
    std::vector<std::string> out;
    // Elements that aren't strings are dropped, so ["a", 1, "b"] yields a and b, and positions may
    // differ from those in the JSON.
    if (const json::Array* list = read_list(object, key))
        for (const auto& e : *list)
            if (e.is_string()) out.push_back(e.as_string());
    return out;
}

// Takes the value itself rather than an object and a key, and is strict where read_list is
// lenient: null or any other kind that isn't an array is an error.
std::expected<Formulas, std::string> read_formula_list(const json::Value& value) {
    if (!value.is_array()) return std::unexpected("expected a list");
    return collect_formulas(value.as_array());
}

// Needs kinds as an object and relations as an array; procedures, labels and the members after
// them may be absent. Specs are built as copies, because the parsed document goes away on return.
std::expected<Model, std::string> read_package(std::string_view text) {
    auto doc = json::parse(text);
    if (!doc) return std::unexpected(doc.error().to_string());
    const json::Value& root = *doc;
    Model m;

    const json::Value& kinds = member(root, "kinds");
    if (!kinds.is_object()) return std::unexpected("no kinds");
    for (const auto& [name, object] : kinds.as_object()) {
        // insert_or_assign lets a later entry replace an earlier one of the same name.
        m.kinds.insert_or_assign(name, TRY(read_kind(name, object)));
    }

    const json::Value& relations = member(root, "relations");
    if (!relations.is_array()) return std::unexpected("no relations");
    for (const auto& element : relations.as_array()) {
        m.relations.push_back(TRY(read_relation(element)));
    }

    if (const json::Array* procedures = read_list(root, "procedures")) {
        for (const auto& element : *procedures) {
            m.procedures.push_back(TRY(read_procedure(element)));
        }
    }

    if (const json::Value& labels = member(root, "labels"); labels.is_object()) {
        for (const auto& [phrase, pair] : labels.as_object()) {
            // A label must be an array of exactly two elements, otherwise it is skipped. Within a
            // pair, an element that isn't a string becomes empty text, so ["a", 1] is stored as
            // "a" and "".
            if (!pair.is_array() || pair.as_array().size() != 2) continue;
            const auto& kr = pair.as_array();
            m.labels.insert_or_assign(phrase, std::pair{kr[0].is_string() ? kr[0].as_string() : std::string(),
                                                        kr[1].is_string() ? kr[1].as_string() : std::string()});
        }
    }

    m.model = read_text(root, "model");
    m.distribution = read_text(root, "distribution");
    m.version = read_text(root, "version");
    // The value is copied without checking its kind; a missing member is stored as null.
    m.terms = member(root, "terms");
    if (const json::Array* forms = read_list(root, "forms")) m.forms = *forms;
    return m;
}

// Searches in package order, so the first of several equal keys wins. The pointer refers into
// model.procedures and stops being valid when that vector is changed or destroyed; null means no
// match.
const ProcedureSpec* find_procedure(const Model& model, std::string_view key) {
    for (const ProcedureSpec& p : model.procedures)
        if (p.key == key) return &p;
    return nullptr;
}

} // namespace qo
