#include "paste.hpp"

#include "qo/model/coerce.hpp"
#include "qo/runtime/format.hpp"
#include "qo/text/num.hpp"
#include "qo/text/user_list.hpp"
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

bool blank(std::string_view s) { return qo::utext::trim_white(s).empty(); }

void join(std::string& out, std::string_view piece, std::string_view separator) {
    if (piece.empty()) return;
    if (!out.empty()) out += separator;
    out += piece;
}

// One number: the one cell that is not blank, or nothing; several are refused.
PasteRead read_number(std::string_view clipboard) {
    std::optional<std::string_view> value;
    for (const auto& row : qo::pasted_cells(clipboard))
        for (const qo::PastedCell& cell : row) {
            if (cell.begin == cell.end) continue;
            if (value) return {{}, paste_not_one_value_text()};
            value = clipboard.substr(cell.begin, cell.end - cell.begin);
        }
    return {std::string(value.value_or("")), std::nullopt};
}

// A piece of the field's text: the cell or entry, or why the paste is refused. A number is written
// plainly ("1,000" becomes "1000"), save an entry of a typed line of several, which keeps its
// commas as the field reads them; a cell that is a word such as "inf" enters as written, for the
// engine to judge. An entry of a typed line that is no number is the engine's to refuse.
using Piece = std::expected<std::string, std::string>;

Piece piece_text(std::string_view clipboard, const qo::ListEntry& entry, bool cells, std::size_t entries_in_line,
                 const PasteField& field) {
    const std::string_view written = clipboard.substr(entry.begin, entry.end - entry.begin);
    switch (entry.fault) {
    case qo::EntryFault::none: {
        const bool as_typed = !cells && !entry.whole_line && entries_in_line > 1 && written.find(',') != written.npos;
        if (as_typed) return std::string(written);
        return qo::plain_user_number(written).value_or(std::string(written));
    }
    case qo::EntryFault::decimal_comma:
    case qo::EntryFault::leading_zero:
    case qo::EntryFault::typeset_space:
        if (cells)
            return std::unexpected(
                paste_not_a_number_text(field.symbol, entry.row, entry.column, written, entry.fault));
        // A line without tabs has entries, not cells: the line, or its row and entry.
        return std::unexpected(paste_entry_not_a_number_text(field.symbol, field.shape == PasteShape::Table, entry.row,
                                                             entries_in_line > 1 ? entry.column : 0, written,
                                                             entry.fault));
    case qo::EntryFault::not_a_number:
    case qo::EntryFault::ungrouped:
        if (!cells) return std::string(written);
        return std::unexpected(paste_not_a_number_text(field.symbol, entry.row, entry.column, written));
    case qo::EntryFault::empty: break;
    }
    return std::string();
}

// How many entries each line of a list holds, by their row.
std::vector<std::size_t> entries_per_row(const std::vector<qo::ListEntry>& entries) {
    std::vector<std::size_t> count;
    for (const qo::ListEntry& entry : entries) {
        if (count.size() < entry.row) count.resize(entry.row, 0);
        ++count[entry.row - 1];
    }
    return count;
}

// A table keeps every piece in its place; a row shorter than the others ends in empty cells.
PasteRead table_text(std::string_view clipboard, const qo::UserList& list, const PasteField& field) {
    std::size_t width = 0;
    for (const auto& row : list.rows) width = std::max(width, row.size());
    std::string text;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        const auto& row = list.rows[r];
        if (r > 0) text += "; ";
        for (std::size_t c = 0; c < width; ++c) {
            if (c > 0) text += ", ";
            if (c >= row.size() || row[c].fault == qo::EntryFault::empty) {
                if (!field.empty_cells_are_zero) return {{}, paste_empty_cell_text(field.symbol, r + 1, c + 1)};
                text += '0';
                continue;
            }
            auto piece = piece_text(clipboard, row[c], list.cells, row.size(), field);
            if (!piece) return {{}, std::move(piece.error())};
            text += *piece;
        }
    }
    return {std::move(text), std::nullopt};
}

// A list takes every piece that is not empty, row by row.
PasteRead list_text(std::string_view clipboard, const qo::UserList& list, const PasteField& field) {
    std::string text;
    if (list.rows.empty()) return {};
    const auto& entries = list.rows.front();
    const std::vector<std::size_t> per_row = entries_per_row(entries);
    for (const qo::ListEntry& entry : entries) {
        auto piece = piece_text(clipboard, entry, list.cells, per_row[entry.row - 1], field);
        if (!piece) return {{}, std::move(piece.error())};
        join(text, *piece, ", ");
    }
    return {std::move(text), std::nullopt};
}

// Edges are names: each cell as written, rows by line and columns by tab.
PasteRead edges_text(std::string_view clipboard, const PasteField& field) {
    std::string text;
    const auto rows = qo::pasted_cells(clipboard);
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "; ";
        for (std::size_t c = 0; c < width; ++c) {
            if (c > 0) text += ", ";
            if (c >= rows[r].size() || rows[r][c].begin == rows[r][c].end) {
                if (!field.empty_cells_are_zero) return {{}, paste_empty_cell_text(field.symbol, r + 1, c + 1)};
                text += '0';
                continue;
            }
            text += clipboard.substr(rows[r][c].begin, rows[r][c].end - rows[r][c].begin);
        }
    }
    return {std::move(text), std::nullopt};
}

// Rows in brackets, one a line, as a program prints them ("[1, 2]⏎[3, 4]"): the table in brackets
// that a table field reads, "[[1, 2], [3, 4]]". Nothing unless every line that is not blank is one.
std::optional<std::string> bracketed_lines(const std::vector<std::string_view>& lines) {
    std::string text;
    std::size_t rows = 0;
    for (const std::string_view line : lines) {
        std::string_view row = qo::utext::trim_white(line);
        if (row.empty()) continue;
        if (row.ends_with(',')) row = qo::utext::trim_white(row.substr(0, row.size() - 1));
        if (row.size() < 2 || row.front() != '[' || row.back() != ']' || row.starts_with("[[")) return std::nullopt;
        std::string cells(row);
        std::replace(cells.begin(), cells.end(), '\t', ' ');
        join(text, cells, ", ");
        ++rows;
    }
    if (rows < 2) return std::nullopt;
    return "[" + text + "]";
}

// A paste into a list or table field that does not hold its own brackets.
PasteRead read_rows(std::string_view clipboard, const std::vector<std::string_view>& lines, const PasteField& field) {
    if (field.shape == PasteShape::Table && std::all_of(lines.begin(), lines.end(), blank)) return {};
    if (field.shape == PasteShape::Edges) return edges_text(clipboard, field);
    const qo::ListShape shape = field.shape == PasteShape::List ? qo::ListShape::list : qo::ListShape::table;
    const auto read = qo::read_user_list(clipboard, shape, qo::ListSource::pasted);
    const bool one_line = lines.size() == 1 && clipboard.find('\t') == std::string_view::npos;
    if (one_line) {
        // One line is that line typed; written plainly where it is one number.
        std::size_t entries = 0;
        const qo::ListEntry* only = nullptr;
        if (read)
            for (const auto& row : read->rows)
                for (const qo::ListEntry& entry : row) ++entries, only = &entry;
        if (entries == 1 && only->fault == qo::EntryFault::none)
            if (auto plain = qo::plain_user_number(clipboard.substr(only->begin, only->end - only->begin)))
                return {std::move(*plain), std::nullopt};
        return {std::string(qo::utext::trim_white(lines[0])), std::nullopt};
    }
    // A paste is refused as a whole only where its lines read two ways.
    if (!read) {
        if (read.error().kind == qo::ListRefusal::Kind::lines_differ)
            return {{}, paste_lines_differ_text(field.symbol, read.error())};
        return {{}, paste_two_readings_text(field.symbol, read.error())};
    }
    return shape == qo::ListShape::list ? list_text(clipboard, *read, field) : table_text(clipboard, *read, field);
}

// A sentence on what was pasted, after the field's symbol where it has one.
std::string pasted_sentence(std::string_view symbol, std::string_view text) {
    if (symbol.empty()) return "The " + std::string(text);
    return fmt::format("{}: the {}", symbol, text);
}

// What is pasted at `place` ("cell at row 1, column 2", "line 3") is no number, quoted as written.
std::string not_a_number_text(std::string_view symbol, std::string_view place, std::string_view written,
                              std::string_view advice) {
    return pasted_sentence(symbol,
                           fmt::format("pasted {}, {}, is not a number{}.", place, qo::quote_excerpt(written), advice));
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

std::string paste_not_a_number_text(std::string_view symbol, std::size_t row, std::size_t column, std::string_view cell,
                                    qo::EntryFault fault) {
    // A cell the grammar reads may be refused by the paste as a whole: a comma where other cells group
    // with spaces, a leading 0.
    const auto read = qo::read_user_number(cell);
    const std::string advice = fault != qo::EntryFault::not_a_number ? qo::entry_advice(cell, fault)
                               : read                                ? std::string()
                                                                     : qo::refusal_advice(read.error());
    return not_a_number_text(symbol, fmt::format("cell at row {}, column {}", row, column), cell, advice);
}

std::string paste_entry_not_a_number_text(std::string_view symbol, bool table, std::size_t line, std::size_t entry,
                                          std::string_view written, qo::EntryFault fault) {
    const std::string place = entry == 0 ? fmt::format("line {}", line)
                              : table    ? fmt::format("row {}, entry {}", line, entry)
                                         : fmt::format("line {}, entry {}", line, entry);
    return not_a_number_text(symbol, place, written, qo::entry_advice(written, fault));
}

std::string paste_two_readings_text(std::string_view symbol, const qo::ListRefusal& readings) {
    // What the commas and spaces are in the first reading.
    const char* commas = readings.decimal                        ? readings.grouping
                                                                       ? "commas between digits group digits or are decimal points"
                                                                       : "commas between digits are decimal points"
                         : readings.grouping || !readings.spaces ? "commas group digits"
                                                                 : nullptr;
    const std::string marks = !commas             ? std::string("spaces group digits")
                              : !readings.spaces  ? std::string(commas)
                              : !readings.decimal ? std::string("commas and spaces group digits")
                                                  : std::string(commas) + " and their spaces group digits";
    std::string text = fmt::format("read two ways: {} if their {}, {} if they separate entries. Write the one "
                                   "meant as it is shown here",
                                   qo::clip_excerpt(readings.numbers), marks, qo::clip_excerpt(readings.entries));
    // A decimal comma is refused wherever the commas are not the separators.
    text += readings.decimal ? fmt::format(": {}.", qo::kDecimalCommaAdvice) : std::string(".");
    return pasted_sentence(symbol, "pasted lines " + text);
}

std::string paste_lines_differ_text(std::string_view symbol, const qo::ListRefusal& lines) {
    const std::string text = fmt::format("pasted lines do not use their commas alike: line {} may group digits with "
                                         "them, while line {} separates entries with them. Write the numbers without "
                                         "grouping commas (1000, not 1,000).",
                                         lines.grouping_line, lines.separating_line);
    return pasted_sentence(symbol, text);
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
    const std::string_view pasted =
        clipboard.substr(0, static_cast<std::size_t>(lines.back().data() + lines.back().size() - clipboard.data()));

    PasteRead read;
    const std::string_view trimmed = qo::utext::trim_white(clipboard);
    const auto rows = field.shape == PasteShape::Table ? bracketed_lines(lines) : std::nullopt;
    if (rows) {
        read.text = *rows;
    } else if (field.shape == PasteShape::Single || (field.shape != PasteShape::Number && trimmed.starts_with('['))) {
        // One line: the breaks and tabs become spaces, so no two numbers run together.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) read.text += ' ';
            for (char c : lines[i]) read.text += c == '\t' ? ' ' : c;
        }
    } else if (field.shape == PasteShape::Number) {
        read = read_number(pasted);
    } else {
        read = read_rows(pasted, lines, field);
    }
    if (read.refusal) return read;
    if (kept_bytes + read.text.size() > kMaxFieldBytes) return {{}, field_would_overflow_text(kMaxFieldBytes)};
    return read;
}

} // namespace kavori
