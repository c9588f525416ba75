#include "qo/text/utext.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace qo::utext {

namespace {

struct Sequence {
    char32_t cp;
    std::size_t length;
    bool valid;
};

// The sequence at s[i]: a valid one with its code point, or U+FFFD with the length of the longest
// start of a valid sequence that stands there (at least 1). Overlong forms, surrogates and values
// past U+10FFFF are not valid: the range of the second byte rules them out.
Sequence decode(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t len;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {0xFFFD, 1, false};
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return {0xFFFD, k, false};
        unsigned char b = byte(i + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {0xFFFD, k, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

} // namespace

char32_t next(std::string_view s, std::size_t& i, Broken broken) {
    Sequence q = decode(s, i);
    i += q.valid || broken == Broken::per_sequence ? q.length : 1;
    return q.cp;
}

std::size_t valid_length(std::string_view s, std::size_t i) {
    Sequence q = decode(s, i);
    return q.valid ? q.length : 0;
}

void append(std::string& out, char32_t c) {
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

bool is_white(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D); // the common case, without ICU
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string_view trim_white(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t j = begin;
        if (!is_white(next(s, j))) break;
        begin = j;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        if (!is_white(next(s, i))) end = i;
    }
    return s.substr(begin, end - begin);
}

std::size_t count_chars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

std::vector<std::string> split_chars(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        char32_t c = next(s, i);
        if (c == 0xFFFD && i - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80)
            out.emplace_back("\uFFFD");
        else
            out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

std::string lower(std::string_view s) {
    std::u16string wide;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = next(s, i);
        if (c < 0x10000) {
            wide += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (c >> 10));
            wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    if (wide.empty()) return {};
    std::u16string low(wide.size() + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    auto run = [&] {
        return u_strToLower(low.data(), static_cast<int32_t>(low.size()), wide.data(),
                            static_cast<int32_t>(wide.size()), "", &err);
    };
    int32_t n = run();
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        low.assign(static_cast<std::size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        n = run();
    }
    if (U_FAILURE(err)) return std::string(s);
    low.resize(static_cast<std::size_t>(n));
    std::string out;
    out.reserve(low.size());
    for (std::size_t i = 0; i < low.size(); ++i) {
        char32_t c = low[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < low.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low[i + 1] - 0xDC00);
            ++i;
        }
        append(out, c);
    }
    return out;
}

bool is_alnum(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }

} // namespace qo::utext
