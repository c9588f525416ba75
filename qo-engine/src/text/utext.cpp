/*
 * Walks UTF-8 text by code point to trim, count, split and change its case. decode judges the
 * bytes at one index and next moves the index past them; trimming, counting, splitting and the
 * conversion to UTF-16 are all loops over next. lead_byte_length is a looser walk of its own that
 * does not use decode. Case changes beyond plain ASCII go to UTF-16, through ICU and back to UTF-8
 * by append. No state is kept between calls, and an index handed in must lie below the text's
 * size, because the first byte is read without a check.
 */
#include "qo/text/utext.hpp"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace qo::utext {

namespace {

// valid is kept apart from cp because a text may really contain U+FFFD, which cp alone could not
// tell from a broken sequence.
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
    // C0 and C1 could only start overlong forms of values below 0x80, so they fall through to the
    // one-byte failure below.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
        // E0 80 to E0 9F would spell values below U+0800, which fit two bytes. Likewise ED A0
        // would begin the surrogates at U+D800, F0 8F would stay below U+10000, and F4 90 would be
        // U+110000.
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
        // The offending byte is not part of the length: in E2 82 41 the result is 2, so the 41 is
        // still read as "A" by the following call.
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {0xFFFD, k, false};
        // E2 82 AC builds up as 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

} // namespace

char32_t next(std::string_view s, std::size_t& i, Broken broken) {
    Sequence q = decode(s, i);
    // In the other mode a broken start is left one byte at a time, so a cut-off E2 82 gives two
    // U+FFFD instead of one.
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

std::string_view trim_white_start(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t j = begin;
        // The step is tried on a copy of the index, so begin stays on the first character that is
        // not white.
        if (!is_white(next(s, j))) break;
        begin = j;
    }
    return s.substr(begin);
}

std::string_view trim_white(std::string_view s) {
    s = trim_white_start(s);
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        // end moves past each character that is not white, so inner white space is kept and only
        // the final run is cut. Scanning forward avoids having to find sequence starts backwards.
        if (!is_white(next(s, i))) end = i;
    }
    return s.substr(0, end);
}

std::size_t count_chars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

std::size_t lead_byte_length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Only the lead byte's high bits count here, so forms that decode refuses pass as one
    // character: ED A0 80 has length 3 here, while decode fails on each of its three bytes.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end, or lacking a continuation byte, counts as 1, so a walk by
    // this length always advances.
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

std::size_t count_by_lead_bytes(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += lead_byte_length(s, i)) ++n;
    return n;
}

std::vector<std::string> split_chars(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        char32_t c = next(s, i);
        // A real U+FFFD takes three bytes, so one that used up a single byte stands for a broken
        // byte and is written out as the replacement character.
        if (c == 0xFFFD && i - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80)
            out.emplace_back("\uFFFD");
        else
            out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// The whole text mapped at once, so that context rules such as the final sigma apply; nothing
// when ICU fails.
std::optional<std::string> map_case(const std::u16string& wide, CaseMapping mapping) {
    if (wide.empty()) return std::string();
    // Mapping can lengthen a text, as "ß" becomes "SS" in upper case; the spare units often save a
    // second run.
    std::u16string mapped(wide.size() + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    // Buffer and size are read afresh at each call, so the second run sees the enlarged buffer.
    auto run = [&] {
        return mapping(mapped.data(), static_cast<int32_t>(mapped.size()), wide.data(),
                       static_cast<int32_t>(wide.size()), "", &err);
    };
    int32_t n = run();
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        mapped.assign(static_cast<std::size_t>(n), u'\0');
        // ICU functions return at once when handed a failure code, so the retry needs it cleared.
        // n from the first run is the full length required.
        err = U_ZERO_ERROR;
        n = run();
    }
    if (U_FAILURE(err)) return std::nullopt;
    // When the result fills the buffer exactly, ICU only warns that no terminator fitted, which
    // U_FAILURE does not count as failure.
    mapped.resize(static_cast<std::size_t>(n));
    std::string out;
    out.reserve(mapped.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        char32_t c = mapped[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < mapped.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (mapped[i + 1] - 0xDC00);
            ++i;
        }
        append(out, c);
    }
    return out;
}

std::u16string utf16(std::string_view s, Broken broken) {
    std::u16string wide;
    // Enough for any input: sequences of up to three bytes become one unit and those of four
    // become two.
    wide.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) append_utf16(wide, next(s, i, broken));
    return wide;
}

} // namespace

std::string lower(std::string_view s, Broken broken) {
    // ASCII lowers by itself in the root locale; most texts are ASCII.
    if (is_ascii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // If ICU fails the original bytes come back unchanged; otherwise broken sequences come back as
    // U+FFFD.
    return map_case(utf16(s, broken), u_strToLower).value_or(std::string(s));
}

std::string lower(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    if (std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; })) {
        for (char32_t c : s) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    }
    std::u16string wide;
    wide.reserve(s.size());
    for (char32_t c : s) append_utf16(wide, c);
    if (auto mapped = map_case(wide, u_strToLower)) return std::move(*mapped);
    for (char32_t c : s) append(out, c);
    return out;
}

std::string upper(std::string_view s) {
    return map_case(utf16(s, Broken::per_sequence), u_strToUpper).value_or(std::string(s));
}

std::string underscores_to_spaces(std::string_view s) {
    std::string out(s);
    // Replacing single bytes cannot damage other characters, since every byte of a longer UTF-8
    // sequence is 0x80 or above.
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

bool is_alnum(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }

// The empty text is refused explicitly because all_of is true for an empty range.
bool is_ascii_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_ascii_digit); }

} // namespace qo::utext
