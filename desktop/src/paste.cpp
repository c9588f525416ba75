#include "paste.hpp"

#include "qo/model/coerce.hpp"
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

// The rows of a list or table paste, each a list of pieces: the cells of its lines, or their
// entries. A spreadsheet writes a row of empty cells with its tabs, so in a paste with tabs a line
// with nothing on it is no row; without tabs it is a row of empty cells.
using Rows = std::vector<std::vector<std::string>>;

// The cells of a paste with tabs.
Rows cell_rows(const std::vector<std::string_view>& lines, bool tabs) {
    Rows rows;
    for (std::string_view line : lines) {
        if (tabs && blank(line) && line.find('\t') == std::string_view::npos) continue;
        auto& row = rows.emplace_back();
        for (std::string_view cell : cells_of(line)) row.emplace_back(cell);
    }
    // Some spreadsheets end every row of a copy with a tab: a last cell empty on every row is that
    // tab, not a column.
    const bool trailing_tab = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
        return r.size() > 1 && r.back().empty();
    });
    if (trailing_tab)
        for (auto& row : rows) row.pop_back();
    return rows;
}

// What a piece that is not empty puts into the field. A cell of a paste with tabs is one number,
// written plainly, or a word such as "inf", which the engine reads and judges; any other cell
// refuses the paste. The names of edges and the entries of typed lines are kept.
std::expected<std::string, std::string> piece_text(const std::string& piece, bool cells, const PasteField& field,
                                                   std::size_t row, std::size_t column) {
    if (!cells || field.shape == PasteShape::Edges) return piece;
    if (auto plain = qo::plain_user_number(piece)) return *plain;
    if (qo::read_user_number(piece, qo::NumberWords::read)) return piece;
    return std::unexpected(paste_not_a_number_text(field.symbol, row, column, piece));
}

// How one line without tabs reads in a list or table field: as the same line typed, save where its
// entries tell a spreadsheet's cell from typed text.
struct Line {
    enum class Kind {
        typed,
        // Typed, the line would need an entry that no one types, one that starts with 0 ("000" of
        // "1,000"): a cell, one number.
        one_number,
        // One number with its commas grouping digits, or several entries, each a number anyone
        // types ("12,345").
        either,
    };
    Kind kind = Kind::typed;
    std::vector<std::string> entries; // the line typed, as the field reads it
    std::string number;               // the line as one number, written plainly
    bool commas_group = false;        // typed, its own commas group digits ("1,000, 2,000")
    bool commas_separate = false;     // typed, a comma between two digits separates entries ("10,20")
};

bool leads_with_zero(std::string_view entry) {
    return entry.size() > 1 && entry[0] == '0' && qo::utext::is_ascii_digit(entry[1]);
}

Line read_line(std::string_view text) {
    Line line;
    qo::ListPieces pieces = qo::list_pieces(text);
    line.entries = std::move(pieces.pieces);
    line.commas_group = pieces.commas_group;
    bool comma = false;
    for (std::size_t i = 0; i < text.size() && !comma; ++i) comma = qo::comma_between_digits(text, i);
    // One number, not a percent or a fraction, that the line's marks split into entries.
    auto number = qo::plain_user_number(text);
    if (number && number->find_first_of("%/") == std::string::npos && line.entries.size() > 1) {
        line.number = std::move(*number);
        if (std::any_of(line.entries.begin(), line.entries.end(), [](const auto& e) { return leads_with_zero(e); }))
            line.kind = Line::Kind::one_number;
        else if (comma)
            line.kind = Line::Kind::either;
    }
    line.commas_separate = line.kind == Line::Kind::typed && comma && !line.commas_group;
    return line;
}

// The lines of a paste without tabs, each as its entries. A line that reads either way follows the
// lines that read one way only: a cell or a line whose commas group digits, or a line whose commas
// separate numbers; where no line settles it (or lines disagree), a table takes its rows as typed,
// since a spreadsheet copies a table with tabs, and a list of several lines is refused with both
// readings.
std::expected<Rows, std::string> line_rows(const std::vector<std::string_view>& lines, const PasteField& field) {
    std::vector<Line> read;
    bool group = false, separate = false, either = false;
    std::size_t filled = 0;
    for (std::string_view text : lines) {
        Line& line = read.emplace_back(read_line(text));
        group = group || line.kind == Line::Kind::one_number || line.commas_group;
        separate = separate || line.commas_separate;
        either = either || line.kind == Line::Kind::either;
        filled += !blank(text);
    }
    const bool as_numbers = group && !separate;
    if (either && field.shape == PasteShape::List && filled > 1 && group == separate) {
        std::string numbers, entries;
        // Only the lines that read either way read differently.
        for (const Line& line : read) {
            const bool either_way = line.kind == Line::Kind::either;
            for (std::string* reading : {&numbers, &entries}) {
                if (line.kind == Line::Kind::one_number || (either_way && reading == &numbers))
                    join(*reading, line.number, ", ");
                else
                    for (const std::string& entry : line.entries) join(*reading, entry, ", ");
            }
        }
        return std::unexpected(paste_two_readings_text(field.symbol, numbers, entries));
    }
    Rows rows;
    for (Line& line : read) {
        const bool one = line.kind == Line::Kind::one_number || (line.kind == Line::Kind::either && as_numbers);
        if (one) {
            rows.push_back({line.number});
            continue;
        }
        // An entry written with its digits grouped by a space enters plainly; one with a comma keeps
        // it, so that the field reads the line's commas as the line does.
        for (std::string& entry : line.entries)
            if (entry.find(',') == std::string::npos) entry = qo::plain_user_number(entry).value_or(entry);
        rows.push_back(std::move(line.entries));
    }
    return rows;
}

// A table keeps every piece in its place; a row shorter than the others ends in empty cells.
PasteRead table_text(const Rows& rows, bool cells, const PasteField& field) {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.size());
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += "; ";
        for (std::size_t c = 0; c < width; ++c) {
            if (c > 0) text += ", ";
            if (c >= rows[r].size() || rows[r][c].empty()) {
                if (!field.empty_cells_are_zero) return {{}, paste_empty_cell_text(field.symbol, r + 1, c + 1)};
                text += '0';
                continue;
            }
            auto piece = piece_text(rows[r][c], cells, field, r + 1, c + 1);
            if (!piece) return {{}, std::move(piece.error())};
            text += *piece;
        }
    }
    return {std::move(text), std::nullopt};
}

// A list takes every piece that is not empty, row by row.
PasteRead list_text(const Rows& rows, bool cells, const PasteField& field) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].empty()) continue;
            auto piece = piece_text(rows[r][c], cells, field, r + 1, c + 1);
            if (!piece) return {{}, std::move(piece.error())};
            join(text, *piece, ", ");
        }
    return {std::move(text), std::nullopt};
}

// A paste into a list or table field that does not hold its own brackets.
PasteRead read_rows(const std::vector<std::string_view>& lines, const PasteField& field) {
    if (field.shape == PasteShape::Table && std::all_of(lines.begin(), lines.end(), blank)) return {};
    const bool tabs = std::any_of(lines.begin(), lines.end(),
                                  [](std::string_view line) { return line.find('\t') != std::string_view::npos; });
    const bool cells = tabs || field.shape == PasteShape::Edges;
    Rows rows;
    if (cells) {
        rows = cell_rows(lines, tabs);
    } else if (lines.size() == 1 && read_line(lines[0]).kind != Line::Kind::one_number) {
        // One line is that line typed.
        return {std::string(qo::utext::trim_white(lines[0])), std::nullopt};
    } else {
        auto typed = line_rows(lines, field);
        if (!typed) return {{}, std::move(typed.error())};
        rows = std::move(*typed);
    }
    return field.shape == PasteShape::List ? list_text(rows, cells, field) : table_text(rows, cells, field);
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

std::string paste_two_readings_text(std::string_view symbol, std::string_view numbers, std::string_view entries) {
    const std::string readings =
        fmt::format("read two ways: {} if their commas group digits, {} if they separate entries. Write the one "
                    "meant as it is shown here.",
                    qo::clip_excerpt(numbers), qo::clip_excerpt(entries));
    if (symbol.empty()) return "The pasted lines " + readings;
    return fmt::format("{}: the pasted lines {}", symbol, readings);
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
    } else {
        read = read_rows(lines, field);
    }
    if (read.refusal) return read;
    if (kept_bytes + read.text.size() > kMaxFieldBytes) return {{}, field_would_overflow_text(kMaxFieldBytes)};
    return read;
}

} // namespace kavori
