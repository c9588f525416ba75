#include "paste.hpp"

#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <vector>

namespace kavori {

PasteShape paste_shape(std::string_view type_name) {
    if (type_name == "vector") return PasteShape::List;
    if (type_name == "matrix" || type_name == "edges") return PasteShape::Table;
    return PasteShape::Single;
}

namespace {

std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Characters up to a bound: the count stops once it passes it.
std::size_t chars_up_to(std::string_view s, std::size_t bound) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80 && ++n > bound) break;
    return n;
}

// The lines of a text: "\r\n", "\r" and "\n" each end one.
std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        lines.push_back(s.substr(start, i - start));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(s.substr(start));
    return lines;
}

std::vector<std::string_view> cells_of(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    cells.push_back(line.substr(start));
    return cells;
}

void join(std::string& out, std::string_view piece, std::string_view separator) {
    if (piece.empty()) return;
    if (!out.empty()) out += separator;
    out += piece;
}

} // namespace

std::string paste_too_long_text(std::size_t limit) {
    return fmt::format("The pasted text is longer than {} characters, so the field keeps what it had.", grouped(limit));
}

std::string field_would_overflow_text(std::size_t limit) {
    return fmt::format("With the pasted text the field would hold more than {} characters, so it keeps what it had.",
                       grouped(limit));
}

std::string field_too_long_text(std::string_view symbol, std::size_t limit) {
    return fmt::format("{}: the value is longer than {} characters, the most a field holds.", symbol, grouped(limit));
}

bool field_too_long(std::string_view text) { return chars_up_to(text, kMaxFieldChars) > kMaxFieldChars; }

PasteRead read_paste(std::string_view clipboard, PasteShape shape, std::size_t kept_chars) {
    // The size is checked before the text is read.
    if (chars_up_to(clipboard, kMaxPasteChars) > kMaxPasteChars) return {{}, paste_too_long_text(kMaxPasteChars)};

    std::vector<std::string_view> lines = lines_of(clipboard);
    // A copied cell or column ends with a line break; so may a few blank lines.
    while (lines.size() > 1 && qo::utext::trim_white(lines.back()).empty()) lines.pop_back();

    std::string text;
    const std::string_view trimmed = qo::utext::trim_white(clipboard);
    if (shape == PasteShape::Single || trimmed.starts_with('[')) {
        // One line: the breaks and tabs become spaces, so no two numbers run together.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += ' ';
            for (char c : lines[i]) text += c == '\t' ? ' ' : c;
        }
    } else {
        const std::string_view row_separator = shape == PasteShape::Table ? "; " : ", ";
        for (std::string_view line : lines) {
            std::string row;
            for (std::string_view cell : cells_of(line)) join(row, qo::utext::trim_white(cell), ", ");
            join(text, row, row_separator);
        }
    }
    if (kept_chars + chars_up_to(text, kMaxFieldChars) > kMaxFieldChars)
        return {{}, field_would_overflow_text(kMaxFieldChars)};
    return {std::move(text), std::nullopt};
}

} // namespace kavori
