#pragma once
// Full Unicode case mapping of runtime text (root locale): "ß" uppercases to "SS". Lowering is
// utext::lower (a capital sigma at the end of a word becomes "ς").
#include <string>
#include <string_view>

namespace qo {

std::string upper_text(std::string_view s);
// Words are the pieces between U+0020 spaces: the first character of each is uppercased and
// the rest lowered as a text of its own; other separators do not start a word.
std::string title_text(std::string_view s);

} // namespace qo
