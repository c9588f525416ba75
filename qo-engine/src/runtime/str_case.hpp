#pragma once
// Title case of runtime text, from the full Unicode case mappings utext::upper and utext::lower
// (root locale: "ß" uppercases to "SS", a capital sigma at the end of a word lowers to "ς").
#include <string>
#include <string_view>

namespace qo {

// Words are the pieces between U+0020 spaces: the first character of each is uppercased and
// the rest lowered as a text of its own; other separators do not start a word.
std::string title_text(std::string_view s);

} // namespace qo
