/*
 * Decodes, encodes, counts and classifies characters for the question reader, on top of utext and
 * ICU. Decoding and counting both step through next_char, so they agree on how many characters a
 * broken text has.
 */
#include "ask/text.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "qo/text/utext.hpp"

namespace qo::ask_detail {

namespace {

// The reader decodes as Python does: one U+FFFD for each broken sequence.
char32_t next_char(std::string_view s, std::size_t& i) { return utext::next(s, i, utext::Broken::per_sequence); }

} // namespace

std::u32string decode_utf8(std::string_view text, std::size_t max_chars) {
    std::u32string out;
    // A character takes at least one byte, so the byte count bounds the reservation even when
    // max_chars is left at npos.
    out.reserve(std::min(text.size(), max_chars));
    std::size_t i = 0;
    while (i < text.size() && out.size() < max_chars) out.push_back(next_char(text, i));
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t i = 0, n = 0;
    for (; i < text.size(); ++n) next_char(text, i);
    return n;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) utext::append(out, c);
    return out;
}

bool is_letter(char32_t c) {
    // ASCII is answered directly, without a property lookup in ICU.
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_word_char(char32_t c) {
    if (c < 0x80) return is_letter(c) || utext::is_ascii_digit(c) || c == '_';
    if (is_letter(c)) return true;
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// Only the start is trimmed, so the difference in size is the length of the prefix in bytes.
std::size_t white_space_prefix(std::string_view text) { return text.size() - utext::trim_white_start(text).size(); }

} // namespace qo::ask_detail
