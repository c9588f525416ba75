#pragma once
// Characters of the question reader: lossy UTF-8, the Unicode classes the tokeniser uses and lower
// case. Private to the module; its numbers are read by the grammar of a number (user_number.hpp).
#include <cstddef>
#include <string>
#include <string_view>

#include "qo/text/utext.hpp"

namespace qo::ask_detail {

// Decodes UTF-8, each maximal invalid sequence becoming one U+FFFD; stops after max_chars characters.
std::u32string decode_utf8(std::string_view text, std::size_t max_chars = std::u32string::npos);
std::string encode_utf8(std::u32string_view text);

bool is_letter(char32_t c);    // Unicode Alphabetic
bool is_word_char(char32_t c); // letter, number category (Nd, Nl, No) or "_"
bool is_upper(char32_t c);     // Unicode Uppercase

// Full lower-case mapping with the root locale (utext::lower), decoding as the reader does.
inline std::string lower_case_utf8(std::string_view text) { return utext::lower(text, utext::Broken::per_sequence); }

// The number of bytes of white space at the start of a text.
std::size_t white_space_prefix(std::string_view text);

// The number of characters of a UTF-8 text (invalid sequences count as one character each).
std::size_t char_count(std::string_view text);

} // namespace qo::ask_detail

namespace qo::ask_detail {

// Both finite and |x - y| <= max(|x|, |y|, 1e-300) * tolerance.
bool floats_close(double x, double y, double tolerance);

} // namespace qo::ask_detail
