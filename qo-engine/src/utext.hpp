#pragma once
// Code-point helpers the engine's readers share: UTF-8 decoding with replacement characters,
// Unicode White_Space trimming and full Unicode lowering (root locale).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qo::utext {

// The code point at s[i], advancing i; an invalid or truncated sequence gives U+FFFD and
// advances by one byte.
char32_t next(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white(char32_t c);
std::string_view trim_white(std::string_view s);

std::size_t count_chars(std::string_view s);
// Each code point as a text of its own.
std::vector<std::string> split_chars(std::string_view s);

// Full lowering with the root locale (special casing included).
std::string lower(std::string_view s);

// Letters (L*) and decimal digits (Nd) of any script.
bool is_alnum(char32_t c);

} // namespace qo::utext
