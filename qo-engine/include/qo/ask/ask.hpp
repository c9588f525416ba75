#pragma once
// The question reader: reads a question in words or in the form of a documented question, and
// searches the capabilities for the search box.
#include "qo/model/pack.hpp"
#include "qo/text/json.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

// Reads a question and answers it: a documented question, a reading of one capability (solved
// when complete), a choice, or a refusal. Never fails. Writes trace lines to standard error when
// QO_ASK_DEBUG is "1".
json::Value ask_question(const Model& model, std::string_view text);

// The capabilities that match a text typed into the search box, best first, as compact JSON:
// [{"key","name","kind","topic","score","snippet"}...], at most `limit` of them.
std::string search_capabilities(const Model& model, std::string_view query, std::size_t limit);

} // namespace qo
