#include "qo/figures/values.hpp"

#include "utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace qo::figures {

std::optional<double> finite_number(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_double();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::string truncate_text(std::string_view text, std::size_t n) {
    std::vector<std::string> chars = utext::split_chars(text);
    if (chars.size() <= n) return std::string(text);
    std::size_t keep = n >= 3 ? n - 3 : 0;
    while (keep > 0) {
        std::size_t i = 0;
        if (!utext::is_white(utext::next(chars[keep - 1], i))) break;
        --keep;
    }
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) out += chars[i];
    return out + "...";
}

namespace {

// The full upper-case mapping of one code point, which may be several ("ß" gives "SS").
std::string upper_mapping(char32_t c) {
    UChar in[2];
    int32_t in_len = 0;
    UBool error = false;
    U16_APPEND(in, in_len, 2, static_cast<UChar32>(c), error);
    UChar up[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToUpper(up, 8, in, in_len, "", &status);
    std::string out;
    if (error || U_FAILURE(status)) {
        utext::append(out, c);
        return out;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 u;
        U16_NEXT(up, i, n, u);
        utext::append(out, static_cast<char32_t>(u));
    }
    return out;
}

bool is_upper_letter(char32_t c) {
    if (c < 0xC0) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lower_letter(char32_t c) {
    if (c < 0xAA) return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

} // namespace

std::string capitalise_first(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = 0;
    char32_t c = utext::next(text, i);
    std::string out;
    if (c >= 'a' && c <= 'z')
        out += static_cast<char>(c - 'a' + 'A');
    else if (c < 0xB5)
        out += text.substr(0, i);
    else
        out += upper_mapping(c);
    out += text.substr(i);
    return out;
}

std::string drop_unit_suffix(std::string_view text) {
    if (!text.ends_with(')')) return std::string(text);
    std::size_t at = text.rfind(" (");
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, at));
}

std::string lower_first_word(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        if (!utext::is_white(utext::next(text, i))) {
            i = start;
            break;
        }
    }
    if (i > 0 || text.empty()) return std::string(text); // no word, or white space comes first
    std::size_t first_end = 0;
    char32_t first = utext::next(text, first_end);
    if (!is_upper_letter(first)) return std::string(text);
    std::size_t count = 1;
    for (std::size_t k = first_end; k < text.size();) {
        char32_t c = utext::next(text, k);
        if (utext::is_white(c)) break;
        if (!is_lower_letter(c)) return std::string(text);
        ++count;
    }
    if (count < 2) return std::string(text);
    std::string out;
    if (first < 0x80)
        out += static_cast<char>(first - 'A' + 'a');
    else
        out += utext::lower(text.substr(0, first_end));
    out += text.substr(first_end);
    return out;
}

std::string series_label(const std::vector<AnswerValue>& values, const SeriesRef& ref) {
    std::string entry = ref.index ? fmt::format(", entry {}", *ref.index + 1) : std::string();
    auto found =
        std::find_if(values.begin(), values.end(), [&](const AnswerValue& v) { return v.symbol == ref.symbol; });
    std::string name = ref.symbol;
    std::string unit;
    if (found != values.end()) {
        if (!found->meaning.empty()) name = found->meaning;
        if (!found->unit.empty() && found->unit != "1") unit = fmt::format(" ({})", found->unit);
    }
    return fmt::format("{}{}{}", truncate_text(capitalise_first(name), 48), entry, unit);
}

} // namespace qo::figures
