/*
 * Fills a template text with figures taken from an answer object. The scan copies plain text
 * through and hands what follows each '{' to the placeholder reader, which either recognises a
 * prefix, a colon, a name and '}' or leaves the brace as ordinary text. A recognised placeholder
 * is looked up in the answer's "inputs" and "outputs", and the value found there is turned into
 * readable text. Failure travels as an empty optional, so a single placeholder that cannot be
 * filled empties the whole result.
 */
#include "qo/solve/explain.hpp"

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <limits>

namespace qo {

namespace {

// Lives as long as the program because object_member returns references: a temporary would dangle.
const json::Value kEmptyObject{json::Object{}};

// The result refers into answer or to kEmptyObject, so answer must outlive it. An absent or
// wrongly typed member reads as an object with no entries.
const json::Value& object_member(const json::Value& answer, std::string_view key) {
    if (!answer.is_object()) return kEmptyObject;
    const json::Value* v = answer.find(key);
    return v && v->is_object() ? *v : kEmptyObject;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "x_1" passes; "1x" and the empty string do not. The emptiness test must come before s[0].
bool is_name(std::string_view s) {
    if (s.empty() || !(is_ascii_letter(s[0]) || s[0] == '_')) return false;
    for (char c : s)
        if (!(is_ascii_letter(c) || utext::is_ascii_digit(c) || c == '_')) return false;
    return true;
}

double number_as_double(const json::Value& v) {
    auto x = parse_decimal_text(v.number_text());
    return x ? *x : std::numeric_limits<double>::quiet_NaN();
}

// A dimensionless "1" shows no unit.
std::string entry_unit(const json::Value& entry) {
    // A missing or null unit counts as none. A unit that is not a string is first written as JSON
    // text, so it too meets the "1" test below.
    const json::Value* u = entry.find("unit");
    std::string unit;
    if (u == nullptr || u->is_null())
        unit.clear();
    else if (u->is_string())
        unit = u->as_string();
    else
        unit = json::write(*u);
    if (unit == "1") unit.clear();
    return unit;
}

std::optional<std::string> fill_placeholder(const Placeholder& ph, const json::Value& inputs,
                                            const json::Value& outputs) {
    const json::Value* entry = nullptr;
    if (ph.prefix == "in") {
        entry = inputs.find(ph.name);
    } else if (ph.prefix == "out") {
        entry = outputs.find(ph.name);
    } else {
        // Both "val" and "unit" arrive here: an output wins over an input of the same name.
        entry = outputs.find(ph.name);
        if (entry == nullptr) entry = inputs.find(ph.name);
    }
    if (entry == nullptr || !entry->is_object()) return std::nullopt;
    std::string unit = entry_unit(*entry);
    if (ph.prefix == "unit") {
        // Asking for the unit of a dimensionless entry fails the fill, while asking for its value
        // just shows the number alone.
        if (unit.empty()) return std::nullopt;
        return unit;
    }
    const json::Value* value = entry->find("value");
    if (value == nullptr) return std::nullopt;
    auto text = value_text(*value);
    if (!text) return std::nullopt;
    if (!unit.empty()) *text += " " + unit;
    return text;
}

} // namespace

// Expects the text just after the '{'. For "in:x} more" the colon is at 2 and '}' at 4, so the
// name is the single character at 3.
std::optional<Placeholder> read_placeholder(std::string_view rest) {
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view prefix = rest.substr(0, colon);
    if (prefix != "in" && prefix != "out" && prefix != "val" && prefix != "unit") return std::nullopt;
    auto close = rest.find('}', colon + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view name = rest.substr(colon + 1, close - colon - 1);
    if (!is_name(name)) return std::nullopt;
    // The 2 counts the colon and the closing brace: "in:x}" gives 2 + 1 + 2 = 5, which takes the
    // caller just past the '}'.
    return Placeholder{prefix, name, prefix.size() + name.size() + 2};
}

std::optional<std::string> fill_explanation(std::string_view tmpl, const json::Value& answer) {
    const json::Value& inputs = object_member(answer, "inputs");
    const json::Value& outputs = object_member(answer, "outputs");
    std::string out;
    bool ok = true;
    std::size_t i = 0;
    // Scanning runs to the end even after a failure: nothing is left half-read.
    while (i < tmpl.size()) {
        auto brace = tmpl.find('{', i);
        if (brace == std::string_view::npos) {
            out.append(tmpl.substr(i));
            break;
        }
        out.append(tmpl.substr(i, brace - i));
        auto ph = read_placeholder(tmpl.substr(brace + 1));
        if (!ph) {
            // Only the brace is consumed, so a placeholder right behind it is still found:
            // "{{in:x}" gives a literal "{" and then the value of x.
            out += '{';
            i = brace + 1;
            continue;
        }
        if (auto text = fill_placeholder(*ph, inputs, outputs))
            out += *text;
        else
            ok = false;
        i = brace + 1 + ph->length;
    }
    if (!ok) return std::nullopt;
    return out;
}

// Calls itself for nested values, and a null at any depth makes the whole text fail.
std::optional<std::string> value_text(const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Null: return std::nullopt;
    case json::Kind::Bool: return std::string(v.as_bool() ? "yes" : "no");
    case json::Kind::Number: {
        const std::string& text = v.number_text();
        // Integers keep their digits however long they are; only a number written with a point or
        // an exponent is rounded to six significant digits.
        if (text.find_first_of(".eE") != std::string::npos) return format_sig(6, number_as_double(v));
        return text == "-0" ? std::string("0") : text;
    }
    case json::Kind::String: return v.as_string();
    case json::Kind::Array: {
        std::string out = "[";
        bool first = true;
        for (const auto& e : v.as_array()) {
            auto t = value_text(e);
            if (!t) return std::nullopt;
            if (!first) out += ", ";
            first = false;
            out += *t;
        }
        return out + "]";
    }
    case json::Kind::Object: {
        const auto& members = v.as_object();
        const json::Value* re = v.find("re");
        const json::Value* im = v.find("im");
        // Exactly these two members make a complex number; with a third member the object is
        // listed name by name instead.
        if (members.size() == 2 && re && im) {
            if (!re->is_number() || !im->is_number()) return std::nullopt;
            auto x = parse_decimal_text(re->number_text());
            auto y = parse_decimal_text(im->number_text());
            if (!x || !y) return std::nullopt;
            // The sign becomes the operator and fabs removes it from the figure, so an imaginary
            // part of -2 is not shown with two signs. A NaN gets "+" whatever its sign bit.
            const char* sign = std::signbit(*y) && !std::isnan(*y) ? "-" : "+";
            return format_sig(6, *x) + " " + sign + " " + format_sig(6, std::fabs(*y)) + "i";
        }
        std::string out = "{";
        bool first = true;
        for (const auto& [name, e] : members) {
            auto t = value_text(e);
            if (!t) return std::nullopt;
            if (!first) out += ", ";
            first = false;
            out += name + ": " + *t;
        }
        return out + "}";
    }
    }
    return std::nullopt;
}

} // namespace qo
