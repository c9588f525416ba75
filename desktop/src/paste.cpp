#include "paste.hpp"

#include "qo/runtime/format.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace kavori {

PasteShape paste_shape(std::string_view type_name) {
    if (type_name == "number" || type_name == "integer") return PasteShape::Number;
    if (type_name == "vector") return PasteShape::List;
    if (type_name == "matrix" || type_name == "edges") return PasteShape::Table;
    return PasteShape::Single;
}

PasteField paste_field(std::string_view type_name, std::string_view symbol, std::string_view meaning) {
    // The label's own words decide, as a user reads them: "unknown cells written as 0".
    const bool zeros = meaning.find("cells written as 0") != std::string_view::npos;
    return {paste_shape(type_name), std::string(symbol), zeros};
}

namespace {

std::string grouped(std::size_t n) { return qo::group_thousands(std::to_string(n)); }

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

// The cells of a line, each without the white space around it.
std::vector<std::string_view> cells_of(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
        cells.push_back(qo::utext::trim_white(line.substr(start, tab - start)));
        start = tab + 1;
    }
    cells.push_back(qo::utext::trim_white(line.substr(start)));
    return cells;
}

bool blank(std::string_view s) { return qo::utext::trim_white(s).empty(); }

void join(std::string& out, std::string_view piece, std::string_view separator) {
    if (piece.empty()) return;
    if (!out.empty()) out += separator;
    out += piece;
}

// One number: the one cell that is not blank, or nothing; several are refused.
PasteRead read_number(const std::vector<std::string_view>& lines) {
    std::optional<std::string_view> value;
    for (std::string_view line : lines)
        for (std::string_view cell : cells_of(line)) {
            if (cell.empty()) continue;
            if (value) return {{}, paste_not_one_value_text()};
            value = cell;
        }
    return {std::string(value.value_or("")), std::nullopt};
}

// A table keeps every cell in its place; a row shorter than the others ends in empty cells. A
// spreadsheet writes a row of empty cells with its tabs, so in a table of several columns a line
// with nothing on it is no row; in one column it is the one empty cell of its row.
PasteRead read_table(const std::vector<std::string_view>& lines, const PasteField& field) {
    const bool one_column = std::none_of(
        lines.begin(), lines.end(), [](std::string_view line) { return line.find('\t') != std::string_view::npos; });
    std::vector<std::vector<std::string_view>> rows;
    if (std::all_of(lines.begin(), lines.end(), blank)) return {};
    for (std::string_view line : lines)
        if (one_column || !blank(line) || line.find('\t') != std::string_view::npos) rows.push_back(cells_of(line));
    // Some spreadsheets end every row of a copy with a tab: a last cell empty on every row is that
    // tab, not a column.
    const bool trailing_tab = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
        return r.size() > 1 && r.back().empty();
    });
    if (trailing_tab)
        for (auto& row : rows) row.pop_back();
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.size());

    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "; ";
        for (std::size_t c = 0; c < width; ++c) {
            std::string_view cell = c < rows[r].size() ? rows[r][c] : std::string_view();
            if (cell.empty()) {
                if (!field.empty_cells_are_zero) return {{}, paste_empty_cell_text(field.symbol, r + 1, c + 1)};
                cell = "0";
            }
            if (c > 0) text += ", ";
            text += cell;
        }
    }
    return {std::move(text), std::nullopt};
}

} // namespace

std::string paste_too_long_text(std::size_t limit) {
    return fmt::format("The pasted text is longer than {} bytes, so the field keeps what it had.", grouped(limit));
}

std::string field_would_overflow_text(std::size_t limit) {
    return fmt::format("With the pasted text the field would hold more than {} bytes, so it keeps what it had.",
                       grouped(limit));
}

std::string field_too_long_text(std::string_view symbol, std::size_t limit) {
    return fmt::format("{}: the value is longer than {} bytes, the most a field holds.", symbol, grouped(limit));
}

std::string paste_not_one_value_text() {
    return "The pasted text has several lines or cells, but the field takes one number, so it keeps what it had.";
}

std::string paste_empty_cell_text(std::string_view symbol, std::size_t row, std::size_t column) {
    if (symbol.empty()) return fmt::format("The pasted table has an empty cell at row {}, column {}.", row, column);
    return fmt::format("{}: the pasted table has an empty cell at row {}, column {}.", symbol, row, column);
}

std::string paste_not_arrived_text() {
    return "The clipboard's text did not arrive in time, so the field keeps what it had.";
}

bool field_too_long(std::string_view text) { return text.size() > kMaxFieldBytes; }

PasteRead read_paste(std::string_view clipboard, const PasteField& field, std::size_t kept_bytes) {
    // The size is checked before the text is read.
    if (clipboard.size() > kMaxPasteBytes) return {{}, paste_too_long_text(kMaxPasteBytes)};

    std::vector<std::string_view> lines = lines_of(clipboard);
    // A copied cell or column ends with a line break; so may a few blank lines.
    while (lines.size() > 1 && blank(lines.back())) lines.pop_back();

    PasteRead read;
    const std::string_view trimmed = qo::utext::trim_white(clipboard);
    if (field.shape == PasteShape::Single || (field.shape != PasteShape::Number && trimmed.starts_with('['))) {
        // One line: the breaks and tabs become spaces, so no two numbers run together.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) read.text += ' ';
            for (char c : lines[i]) read.text += c == '\t' ? ' ' : c;
        }
    } else if (field.shape == PasteShape::Number) {
        read = read_number(lines);
    } else if (field.shape == PasteShape::Table) {
        read = read_table(lines, field);
    } else {
        for (std::string_view line : lines) {
            std::string row;
            for (std::string_view cell : cells_of(line)) join(row, cell, ", ");
            join(read.text, row, ", ");
        }
    }
    if (read.refusal) return read;
    if (kept_bytes + read.text.size() > kMaxFieldBytes) return {{}, field_would_overflow_text(kMaxFieldBytes)};
    return read;
}

} // namespace kavori
