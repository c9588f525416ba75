#pragma once
// A list or table of numbers as a person writes it: typed into a field, pasted from a spreadsheet
// or a CSV file, or written in a question. One reader splits every such text into its entries and
// reads each with the grammar of one number (user_number.hpp), so that a list reads as the same
// entries wherever it is written, or is refused with a sentence.
//
// A comma separates entries, groups digits or marks a decimal, and which one is settled by the
// whole list (a table: each row), never by one entry:
//  - Where its entries are separated by something else (";", white space between entries, a tab,
//    a line end, a quoted cell, ", " with white space, or "and" in a question), a comma between two
//    digits is part of a number: it groups digits in threes ("1,000; 2,000", "1,000 2,000",
//    "1,000, 2,000"), or it is a decimal comma ("1,5; 2,5") and that entry is refused.
//  - Where only commas stand between entries ("100,200,300", "10,20") each separates entries,
//    unless an entry no one types, three digits starting with 0 ("000", "001"), settles that the
//    commas before it group: "1,000,000" is one number, "5,001" is 5001, "1,500,2,000" is 1500 and
//    2000. A comma after the last such entry that could group as well leaves the list reading two
//    ways ("1,000,500"), and it is refused with both. Where an entry groups its digits with a
//    space, such a comma between two digits may only be a decimal comma or a separator: where it
//    reads as a decimal comma ("2 500,75") that entry is refused.
//  - A plain space between digit groups of three groups them where commas separate the entries
//    with ", " ("1 000, 2 000"), and throughout a text where one would otherwise leave an entry no
//    one types ("1 000 000", "5 001; 250", a pasted "1 000⏎4 439"); elsewhere it separates
//    entries ("12 345" is 12 and 345). A no-break, thin or narrow no-break space before three
//    digits always groups them: no one separates entries with it.
//  - An entry no one types that is left ("05", "0647", "000" after a figure space) is never read
//    as a number: it is refused, quoted from where its writer's number starts ("1,05", "1 000").
//  - A number and its "%" with one space between ("5 %") are one entry, as the grammar reads them.
#include "qo/text/json.hpp"
#include "qo/text/user_number.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

enum class ListShape { list, table };

// Where a list is written, which decides what may separate its entries.
enum class ListSource {
    // A field: ",", ";", white space, tabs and line ends; a cell in double quotes is one entry. A
    // table's rows are separated by ";" or line ends, or written in brackets "[[1, 2], [3, 4]]".
    typed,
    // A clipboard pasted into a field. With a tab it is a spreadsheet's cells: a tab ends a cell,
    // a line end a row, and each cell is one number (where a cell groups digits with a space, a
    // cell's comma between digits is refused as a decimal comma). Without one, each line reads as
    // typed, the whole paste settling its spaces ("1 000⏎4 439"); lines that read both as numbers
    // and as entries ("12,345", "1,5", "12 345") follow the lines that settle the commas, and where
    // none does, a list of several lines is refused with both readings while a table takes its
    // rows as typed. A blank line of a table is a row of empty cells.
    pasted,
    // A question's list in brackets or parentheses: a comma or ";" separates entries, so an entry
    // runs from one to the next, white space and all ("2 3" and "2,000 thousand" are entries that
    // are no numbers); an empty entry leaves the list unread, and a quote is no number.
    question,
    // A question's list without brackets ("1,000, 2,000 and 3,000"): the same, save that the word
    // "and" separates entries, alone or after a comma ("1, 2, and 3"), and a ";" does not.
    question_run,
};

// Why one entry is not read.
enum class EntryFault {
    none,
    empty,         // a cell with nothing in it, which a pasted table keeps in its place
    not_a_number,  // "abc", "12 5", "1_5"
    decimal_comma, // "1,5" where commas do not separate entries
    ungrouped,     // "1,000,2" in a list that separates with ", " and groups with its other commas
    leading_zero,  // digits after a 0 that no mark groups: "05", "1,00,000", "1  000"
    typeset_space, // digits parted by a figure, en or hair space: "14 633" with U+2007
};

struct ListEntry {
    std::size_t begin = 0, end = 0;  // its bytes in the text given, without the quotes around a cell
    std::size_t row = 0, column = 0; // its place from 1: the table's row (a paste's line or row of
                                     // cells, a typed list's only row) and its place in that row
    double value = std::numeric_limits<double>::quiet_NaN(); // "inf" and "nan" are read, not judged
    EntryFault fault = EntryFault::none;
    bool whole_line = false; // a pasted line read as one number, though typed it reads as several
};

// The entries of a list (one row) or the rows of a table, in the order written. A row may be empty
// (a blank line of a pasted table), and rows may differ in length: the caller judges the shape.
struct UserList {
    std::vector<std::vector<ListEntry>> rows;
    bool cells = false; // a paste whose tabs show its cells
};

// Why a list is not read at all.
struct ListRefusal {
    enum class Kind {
        two_readings, // its commas may group digits or separate entries: both readings below
        entry,        // a list in brackets holds an entry that is not a number (fault, begin, end)
        not_a_list,   // unbalanced brackets, white space or nothing between two commas, too deep
        // A pasted table of lines whose commas read two ways, where grouping them would group the
        // commas of one line but not those of another that could group as well: no table anyone
        // meant (grouping_line, separating_line).
        lines_differ,
    };
    Kind kind = Kind::not_a_list;
    // Two readings: every entry written plainly, joined by ", " (the rows of a pasted table by
    // "; "), with the marks in question part of the numbers (grouping digits, or commas as decimal
    // points), then separating entries.
    std::string numbers, entries;
    bool decimal = false;  // some comma of `numbers` reads as a decimal point
    bool grouping = false; // some comma of `numbers` groups digits
    bool spaces = false;   // some plain space of `numbers` groups digits
    EntryFault fault = EntryFault::none;
    std::size_t begin = 0, end = 0;                     // the entry at fault, or the list
    std::size_t grouping_line = 0, separating_line = 0; // lines_differ: a line of each, from 1
};

// The entries of `text`, each with its byte span, its place, its value as the grammar reads it, or
// why it is not read. A typed list in brackets loses them; a typed table is read row by row, each
// row deciding its own commas. The text of a pasted list may hold line ends and tabs: they are
// read as `ListSource::pasted` says. Entries at fault do not refuse the list: the caller words
// them (entry_refusal) as it needs.
std::expected<UserList, ListRefusal> read_user_list(std::string_view text, ListShape shape, ListSource source);

// A list in brackets in a question: "[1, 2]", "[[1, 2], [3, 4]]", "[1, [2, 3]]", lists inside it at
// most three levels in all and at most kMaxListItems items a list; each run of entries is read as a
// question's list. Every entry must be a finite number written without "%" or "/", or one that
// `judge`, given the entry's text, reads ("-$500", "5%": the question's rules for what may stand
// around a number are its reader's). The numbers are doubles; the caller keeps a JSON reading's own
// number texts where it agrees.
inline constexpr std::size_t kMaxListItems = 2000;
inline constexpr std::size_t kMaxListDepth = 3;
using EntryJudge = std::function<std::optional<double>(std::string_view entry)>;
std::expected<json::Value, ListRefusal> read_bracketed_list(std::string_view text, const EntryJudge& judge = {});

// The cells of a spreadsheet's copy: a line end ends a row, a tab a cell, and each cell is trimmed
// of white space and of the double quotes a CSV file puts around it. A line with nothing on it and
// no tab is no row, and a last cell empty on every row is the tab a spreadsheet writes after each
// row, not a column.
struct PastedCell {
    std::size_t begin = 0, end = 0;
};
std::vector<std::vector<PastedCell>> pasted_cells(std::string_view text);

// What a refusal of an entry says after "{symbol}: ": its quote, "is not a number", and how to
// write it where a comma or a leading 0 is the trouble.
std::string entry_refusal(std::string_view written, EntryFault fault);
// What follows "is not a number" for the entry: ": " and how to write it, or nothing.
std::string entry_advice(std::string_view written, EntryFault fault);
// What a refusal of a list that reads two ways says after "{symbol}: ".
std::string two_readings_refusal(std::string_view written, const ListRefusal& refusal);

// What follows "is not a number" for an entry whose comma between digits groups no three digits in a
// list that separates its entries with ", ".
inline constexpr std::string_view kListGroupingAdvice =
    "the list separates its entries with \", \", so a comma between digits groups them in threes: write "
    "1,000 or 1000";

// What follows "is not a number" for an entry whose digits start with a 0 that no mark before it
// groups, after the entry's own sentence on that 0 (entry_advice).
inline constexpr std::string_view kLeadingZeroAdvice =
    "group digits in threes with a comma or a space (1,000 or 1 000), or write them together (1000)";
// What follows the name of a figure, en or hair space between the digits of an entry.
inline constexpr std::string_view kTypesetSpaceAdvice =
    "between digits neither groups them nor separates entries; group digits with a comma or a space (1,000 or "
    "1 000), and separate entries with a comma";

} // namespace qo
