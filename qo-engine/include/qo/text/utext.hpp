#pragma once
// Code-point helpers the engine's readers share: UTF-8 decoding with replacement characters,
// Unicode White_Space trimming and full Unicode lowering (root locale).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qo::utext {

// How an invalid or truncated sequence is read: as one U+FFFD for each of its bytes, or as one
// U+FFFD for the longest start of a valid sequence that stands there (as Python decodes with
// errors="replace": "\xe2\x82c" gives U+FFFD, then "c").
enum class Broken { per_byte, per_sequence };

// The code point at s[i], advancing i past it; an invalid sequence gives U+FFFD.
char32_t next(std::string_view s, std::size_t& i, Broken broken = Broken::per_byte);
// The length of the valid sequence at s[i], or 0 where none stands there.
std::size_t valid_length(std::string_view s, std::size_t i);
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
