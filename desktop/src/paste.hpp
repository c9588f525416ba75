#pragma once
// What a one-line field makes of a paste, and how long a field's text may be. A single-line
// field drops the line breaks and tabs of a paste, which would run a spreadsheet's column of
// numbers together; here they become the field's own separators before the text reaches it. A
// spreadsheet copies a number as it shows it ("1,000"), so where the paste shows its cells each
// cell of a list or table is read as one number and enters the field written plainly.
#include "qo/solve/limits.hpp"
#include "qo/text/user_list.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavori {

// The longest text a field holds, in bytes of UTF-8 as the engine counts them, so that whatever a
// field holds the engine reads as one input. A paste may bring as much; what it becomes in the
// field is measured again. Both are checked before anything reads the text.
inline constexpr std::size_t kMaxFieldBytes = qo::kMaxInputTextBytes;
inline constexpr std::size_t kMaxPasteBytes = kMaxFieldBytes;

// How a field reads what is pasted into it.
enum class PasteShape {
    Single, // a sentence or a word: line breaks and tabs become spaces
    Number, // one number: one line among blank ones; several lines or cells are refused
    List,   // a list: every line break and tab separates entries
    Table,  // a table: a line break separates rows, a tab separates columns
    Edges,  // edges, read as a table whose cells are names, taken as written
};
PasteShape paste_shape(std::string_view type_name);

// The field a paste goes into.
struct PasteField {
    PasteField(PasteShape shape = PasteShape::Single, std::string symbol = {}, bool empty_cells_are_zero = false)
        : shape(shape), symbol(std::move(symbol)), empty_cells_are_zero(empty_cells_are_zero) {}
    PasteShape shape;
    std::string symbol;        // names the field in a refusal
    bool empty_cells_are_zero; // a table whose label says its unknown cells are written as 0
};
// The field of an input of this type, symbol and meaning.
PasteField paste_field(std::string_view type_name, std::string_view symbol, std::string_view meaning);

struct PasteRead {
    std::string text;                   // what goes into the field; empty when refused
    std::optional<std::string> refusal; // why the field keeps what it had
};
// The clipboard's text for the field. `kept_bytes` is how much of the field stays beside the
// paste (what is outside the selection it replaces). Trailing line breaks are dropped; a text in
// brackets keeps its own separators and its line breaks become spaces.
//
// Into a list or a table the paste is read as a pasted list (qo::read_user_list): with a tab it is
// cells, each one number that enters the field written plainly ("1,000" becomes "1000"), and a
// cell that is not one number refuses the paste. Without a tab its lines read as the same lines
// typed ("100,200,300" is three entries, "10,20" two), each line a row of a table, save a line that
// typed would need an entry no one types ("1 000"), which is one number. Lines that read two ways
// ("12,345" or "1,5": one number, or two entries) follow the lines that settle the commas; where
// none does, a table takes them as typed and a list of several lines is refused with both
// readings. A decimal comma where commas are not the separators is refused with its place. One
// line is that line typed, with or without its line end.
PasteRead read_paste(std::string_view clipboard, const PasteField& field, std::size_t kept_bytes = 0);

// Sentences of a refused paste or a field that is too long.
std::string paste_too_long_text(std::size_t limit);
std::string field_would_overflow_text(std::size_t limit);
std::string field_too_long_text(std::string_view symbol, std::size_t limit);
std::string paste_not_one_value_text();
std::string paste_empty_cell_text(std::string_view symbol, std::size_t row, std::size_t column);
// `cell` as the paste holds it, quoted; a decimal comma adds how to write it.
std::string paste_not_a_number_text(std::string_view symbol, std::size_t row, std::size_t column, std::string_view cell,
                                    qo::EntryFault fault = qo::EntryFault::not_a_number);
// An entry of a paste without tabs that is not a number, which a line has rather than a cell: the
// line where the entry is all of it, else its line (a table's row) and its place there; quoted, and
// how to write it where a comma or a leading 0 is the trouble.
std::string paste_entry_not_a_number_text(std::string_view symbol, bool table, std::size_t line, std::size_t entry,
                                          std::string_view written, qo::EntryFault fault);
// Both readings of lines that read two ways, each as the field would show it typed (a table's rows
// parted by "; "), and how to write a decimal where a comma of the first reading marks one.
std::string paste_two_readings_text(std::string_view symbol, const qo::ListRefusal& readings);
// Lines of a table whose commas would group digits in one line and separate entries in another.
std::string paste_lines_differ_text(std::string_view symbol, const qo::ListRefusal& lines);
std::string paste_not_arrived_text();
// Whether a field's text is beyond kMaxFieldBytes.
bool field_too_long(std::string_view text);

} // namespace kavori
