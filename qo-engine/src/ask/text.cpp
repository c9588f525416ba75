#include "ask/text.hpp"

#include <limits>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "qo/num.hpp"

namespace qo::ask_detail {

namespace {

// Length of the valid UTF-8 sequence at text[i] (with its code point), or the length of the
// maximal prefix of a valid sequence that stands there (code point U+FFFD), at least 1.
std::size_t next_char(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n;
    char32_t v;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, v = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, v = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) {
            cp = 0xFFFD;
            return k;
        }
        unsigned char d = b(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (d < l || d > h) {
            cp = 0xFFFD;
            return k;
        }
        v = (v << 6) | (d & 0x3F);
    }
    cp = v;
    return n;
}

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
    while (i < text.size() && out.size() < max_chars) {
        char32_t cp;
        i += next_char(text, i, cp);
        out.push_back(cp);
    }
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t i = 0, n = 0;
    while (i < text.size()) {
        char32_t cp;
        i += next_char(text, i, cp);
        ++n;
    }
    return n;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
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
        char32_t cp;
        std::size_t n = next_char(text, i, cp);
        if (!is_white_space(cp)) break;
        i += n;
    }
    return i;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t b = text.size(), e = 0, i = 0;
    while (i < text.size()) {
        char32_t cp;
        std::size_t n = next_char(text, i, cp);
        if (!is_white_space(cp)) {
            if (b == text.size()) b = i;
            e = i + n;
        }
        i += n;
    }
    return b < e ? text.substr(b, e - b) : std::string_view();
}

double read_decimal(std::string_view t) {
    return parse_decimal_text(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace qo::ask_detail
