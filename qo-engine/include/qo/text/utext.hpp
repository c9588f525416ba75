#pragma once
// Code-point helpers the engine's readers share: UTF-8 decoding with replacement characters,
// Unicode White_Space trimming, ASCII digits and full Unicode case mapping (root locale).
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
std::string_view trim_white_start(std::string_view s);

std::size_t count_chars(std::string_view s);

// The runtime's reading of the text it holds, which never fails: the length of the sequence at
// s[i] as its lead byte announces it, when that many bytes remain and all but the first are
// continuation bytes; else 1. Overlong forms, surrogates and values past U+10FFFF count as one
// character each, as next() would not.
std::size_t lead_byte_length(std::string_view s, std::size_t i);
// The number of characters as lead_byte_length steps through them.
std::size_t count_by_lead_bytes(std::string_view s);
// Each code point as a text of its own.
std::vector<std::string> split_chars(std::string_view s);

// Full case mapping with the root locale, special casing included: "ß" uppercases to "SS", a capital
// sigma that ends a word lowers to "ς". Lowering decodes as `broken` says; uppering reads a broken
// sequence as one U+FFFD per sequence.
std::string lower(std::string_view s, Broken broken = Broken::per_byte);
std::string lower(std::u32string_view s);
std::string upper(std::string_view s);

// A copy with every "_" replaced by a space, as keys and kind names are shown in sentences.
std::string underscores_to_spaces(std::string_view s);

// Letters (L*) and decimal digits (Nd) of any script.
bool is_alnum(char32_t c);

// The ASCII digits "0" to "9" only; the number texts of every reader are written with these.
constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
// A non-empty text of ASCII digits only.
bool is_ascii_digits(std::string_view s);

} // namespace qo::utext
