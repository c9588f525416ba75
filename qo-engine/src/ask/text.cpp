#include "ask/text.hpp"

#include <limits>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

namespace qo::ask_detail {

namespace {

// The reader decodes as Python does: one U+FFFD for each broken sequence.
char32_t next_char(std::string_view s, std::size_t& i) { return utext::next(s, i, utext::Broken::per_sequence); }

bool is_ascii(std::u32string_view t) {
    for (char32_t c : t)
        if (c >= 0x80) return false;
    return true;
}

} // namespace

std::u32string decode_utf8(std::string_view text, std::size_t max_chars) {
    std::u32string out;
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
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_word_char(char32_t c) {
    if (c < 0x80) return is_letter(c) || is_digit(c) || c == '_';
    if (is_letter(c)) return true;
    auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

std::string lower_case(std::u32string_view text) {
    if (is_ascii(text)) {
        std::string out(text.size(), ' ');
        for (std::size_t k = 0; k < text.size(); ++k) {
            char32_t c = text[k];
            out[k] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return out;
    }
    // Whole-text mapping, so that context rules such as the final sigma apply.
    auto u =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string lower_case_utf8(std::string_view text) { return lower_case(decode_utf8(text)); }

std::size_t white_space_prefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        if (!utext::is_white(next_char(text, j))) break;
        i = j;
    }
    return i;
}

double read_decimal(std::string_view t) {
    return parse_decimal_text(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace qo::ask_detail
