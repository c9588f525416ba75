#include "paste.hpp"

#include "qo/runtime/format.hpp"
#include "qo/text/num.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <vector>

namespace kavori {

PasteShape paste_shape(std::string_view type_name) {
    if (type_name == "number" || type_name == "integer") return PasteShape::Number;
    if (type_name == "vector") return PasteShape::List;
    if (type_name == "matrix") return PasteShape::Table;
    if (type_name == "edges") return PasteShape::Edges;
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

// How the cells of a paste enter a list or table field.
enum class Cells {
    written, // as they stand: the names of edges, or text without cell boundaries
    typed,   // lines of typed text, as the list reader takes them; a decimal comma is refused
    numbers, // each one number, written plainly
};

// Whether a plain space stands between two digits: on a typed line it separates two entries,
// where a spreadsheet would group the digits with a no-break space.
bool space_between_digits(std::string_view s) {
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == ' ' && qo::utext::is_ascii_digit(s[i - 1]) && qo::utext::is_ascii_digit(s[i + 1])) return true;
    return false;
}

// A cell as one value: its number written plainly, or the cell itself when it is a word such as
// "inf", which the engine reads and judges; or why it is no number.
std::expected<std::string, qo::NumberFault> cell_value(std::string_view cell) {
    if (auto plain = qo::plain_user_number(cell)) return *plain;
    if (auto read = qo::read_user_number(cell, qo::NumberWords::read); !read) return std::unexpected(read.error());
    return std::string(cell);
}

// What a cell that is not empty puts into the field, or why the paste is refused.
std::expected<std::string, std::string> cell_text(std::string_view cell, Cells how, const PasteField& field,
                                                  std::size_t row, std::size_t column) {
    if (how == Cells::written) return std::string(cell);
    auto value = cell_value(cell);
    if (value) return how == Cells::numbers ? std::move(*value) : std::string(cell);
    if (how == Cells::typed && value.error() != qo::NumberFault::decimal_comma) return std::string(cell);
    return std::unexpected(paste_not_a_number_text(field.symbol, row, column, cell));
}

// The rows of a list or table paste, each a list of cells. A spreadsheet writes a row of empty
// cells with its tabs, so in a paste of several columns a line with nothing on it is no row; in
// one column it is the one empty cell of its row.
struct Grid {
    std::vector<std::vector<std::string_view>> rows;
    bool tabs = false;
};

Grid grid_of(const std::vector<std::string_view>& lines) {
    Grid grid;
    grid.tabs = std::any_of(lines.begin(), lines.end(),
                            [](std::string_view line) { return line.find('\t') != std::string_view::npos; });
    for (std::string_view line : lines)
        if (!grid.tabs || !blank(line) || line.find('\t') != std::string_view::npos)
            grid.rows.push_back(cells_of(line));
    // Some spreadsheets end every row of a copy with a tab: a last cell empty on every row is that
    // tab, not a column.
    auto& rows = grid.rows;
    const bool trailing_tab = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
        return r.size() > 1 && r.back().empty();
    });
    if (trailing_tab)
        for (auto& row : rows) row.pop_back();
    return grid;
}

// How the cells of a paste into a list or table read. Where the paste shows no cell boundaries it
// is typed text. Lines without a tab are a column of cells only when each one that is not blank
// is one number not split by a plain space, so "1,000⏎2,000" is two values while "1, 2, 3" and
// "100 200 300" stay the entries they were typed as.
Cells cells_reading(const Grid& grid, const PasteField& field, bool cells_shown) {
    if (field.shape == PasteShape::Edges || !cells_shown) return Cells::written;
    if (grid.tabs) return Cells::numbers;
    for (const auto& row : grid.rows)
        for (std::string_view cell : row)
            if (!cell.empty() && (!cell_value(cell) || space_between_digits(cell))) return Cells::typed;
    return Cells::numbers;
}

// A table keeps every cell in its place; a row shorter than the others ends in empty cells.
PasteRead read_table(const std::vector<std::string_view>& lines, const PasteField& field, bool cells_shown) {
    if (std::all_of(lines.begin(), lines.end(), blank)) return {};
    const Grid grid = grid_of(lines);
    const Cells how = cells_reading(grid, field, cells_shown);
    std::size_t width = 0;
    for (const auto& row : grid.rows) width = std::max(width, row.size());

    std::string text;
    for (std::size_t r = 0; r < grid.rows.size(); ++r) {
        if (r > 0) text += "; ";
        for (std::size_t c = 0; c < width; ++c) {
            const std::string_view cell = c < grid.rows[r].size() ? grid.rows[r][c] : std::string_view();
            if (c > 0) text += ", ";
            if (cell.empty()) {
                if (!field.empty_cells_are_zero) return {{}, paste_empty_cell_text(field.symbol, r + 1, c + 1)};
                text += '0';
                continue;
            }
            auto entry = cell_text(cell, how, field, r + 1, c + 1);
            if (!entry) return {{}, std::move(entry.error())};
            text += *entry;
        }
    }
    return {std::move(text), std::nullopt};
}

// A list takes every cell that is not empty, row by row.
PasteRead read_list(const std::vector<std::string_view>& lines, const PasteField& field, bool cells_shown) {
    const Grid grid = grid_of(lines);
    const Cells how = cells_reading(grid, field, cells_shown);
    std::string text;
    for (std::size_t r = 0; r < grid.rows.size(); ++r)
        for (std::size_t c = 0; c < grid.rows[r].size(); ++c) {
            if (grid.rows[r][c].empty()) continue;
            auto entry = cell_text(grid.rows[r][c], how, field, r + 1, c + 1);
            if (!entry) return {{}, std::move(entry.error())};
            join(text, *entry, ", ");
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

std::string paste_not_a_number_text(std::string_view symbol, std::size_t row, std::size_t column,
                                    std::string_view cell) {
    const auto read = qo::read_user_number(cell);
    const std::string advice = read ? std::string() : qo::refusal_advice(read.error());
    const std::string quote = qo::quote_excerpt(cell);
    if (symbol.empty())
        return fmt::format("The pasted cell at row {}, column {}, {}, is not a number{}.", row, column, quote, advice);
    return fmt::format("{}: the pasted cell at row {}, column {}, {}, is not a number{}.", symbol, row, column, quote,
                       advice);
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

    // A tab or a line break shows where the cells of a spreadsheet's copy begin and end.
    const bool cells_shown = clipboard.find_first_of("\t\r\n") != std::string_view::npos;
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
    } else if (field.shape == PasteShape::List) {
        read = read_list(lines, field, cells_shown);
    } else {
        read = read_table(lines, field, cells_shown);
    }
    if (read.refusal) return read;
    if (kept_bytes + read.text.size() > kMaxFieldBytes) return {{}, field_would_overflow_text(kMaxFieldBytes)};
    return read;
}

} // namespace kavori
