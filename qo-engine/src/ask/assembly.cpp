// The list members of a serialised outcome inside an answer, and copies of read inputs.
#include <algorithm>

#include "ask/procedure.hpp"

namespace qo {

void write_si(json::Object& object, std::span<const SiEntry> si) {
    json::Array list;
    for (const auto& e : si) list.push_back(json::Array{json::Value(e.symbol), json::Value::from_double(e.value)});
    json::set_member(object, "si", std::move(list));
}

void write_values(json::Object& object, std::span<const OutputValue> values) {
    json::Array list;
    for (const auto& v : values) list.push_back(json::Array{json::Value(v.symbol), v.value, json::Value(v.unit)});
    json::set_member(object, "values", std::move(list));
}

void write_assumptions(json::Object& object, std::span<const std::string> assumptions) {
    json::Array list;
    for (const auto& text : assumptions) list.push_back(json::Value(text));
    json::set_member(object, "assumptions", std::move(list));
}

std::optional<json::Value> remove_answer_key(json::Object& answer) {
    auto it = std::find_if(answer.begin(), answer.end(), [](const json::Member& m) { return m.first == "answer"; });
    if (it == answer.end()) return std::nullopt;
    json::Value removed = std::move(it->second);
    // The last member fills the gap, so the others keep their places.
    if (it != answer.end() - 1) *it = std::move(answer.back());
    answer.pop_back();
    return removed;
}

InputValue clone_input_value(const InputValue& value) { return value; }

} // namespace qo
