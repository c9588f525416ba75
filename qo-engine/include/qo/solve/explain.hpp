#pragma once
// Explanation templates: a short text per capability whose placeholders ({in:i}, {out:PV},
// {val:x}, {unit:t}) are filled from a computed answer, and the short text of one answer value.
#include "qo/text/json.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// The answer object has "inputs" and "outputs", each mapping a symbol to {"value", "unit"}.
// Nothing when any placeholder cannot be filled.
std::optional<std::string> fill_explanation(std::string_view tmpl, const json::Value& answer);

struct Placeholder {
    std::string_view prefix; // "in", "out", "val" or "unit"
    std::string_view name;
    std::size_t length = 0; // bytes after the "{", closing "}" included
};
// Reads the placeholder that follows a "{"; nothing when the text there is not one.
std::optional<Placeholder> read_placeholder(std::string_view rest);

// yes/no, integers as written, floats to 6 significant digits, "1.5 - 2i", lists and objects.
std::optional<std::string> value_text(const json::Value& v);

} // namespace qo
