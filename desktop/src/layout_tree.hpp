#pragma once
// The check of a math layout tree, a JSON array [tag, arguments...]. It needs nothing of the window,
// so the data assembler applies the same check to the trees it writes into the model index.
#include "qo/text/json.hpp"

#include <expected>
#include <string>

namespace kavori {

// A JSON array whose first element is a text: the shape every node has.
bool is_node(const qo::json::Value& v);

// "not a node: {}", "unknown node {} with {} arguments", "{}: text", "g: row", "s: em", "m: rows" and
// "m: row"; the first failure found depth first. Needs no fonts.
std::expected<void, std::string> check_math_tree(const qo::json::Value& tree);

} // namespace kavori
