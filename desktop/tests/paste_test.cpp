// Pastes into one-line fields: a spreadsheet's line breaks and tabs become the field's own
// separators, so the numbers the engine reads are the ones that were copied; and texts beyond
// what a field holds are refused with a sentence before anything reads them.
#include "compute.hpp"
#include "model_index.hpp"
#include "paste.hpp"
#include "qo/solve/limits.hpp"
#include "qo/text/user_number.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using namespace kavori;

TEST(Paste, LineBreaksAndTabsBecomeTheFieldsSeparators) {
    struct Case {
        const char* what;
        std::string clipboard;
        PasteShape shape;
        std::string field;
    };
    const Case cases[] = {
        {"a column into a list", "2\n1\n3", PasteShape::List, "2, 1, 3"},
        {"a column with Windows line ends", "2\r\n1\r\n3\r\n", PasteShape::List, "2, 1, 3"},
        {"a row of cells into a list", "2\t1\t3", PasteShape::List, "2, 1, 3"},
        {"a table into a list: every cell an entry", "1\t2\n3\t4\n", PasteShape::List, "1, 2, 3, 4"},
        {"cells padded by the spreadsheet", " 2 \t 1\n", PasteShape::List, "2, 1"},
        {"a list written with commas keeps them", "1, 2\n3", PasteShape::List, "1, 2, 3"},
        {"a table: rows by line, columns by tab", "1\t2\n3\t4\n", PasteShape::Table, "1, 2; 3, 4"},
        {"a column into a table is one column", "2\n1\n3", PasteShape::Table, "2; 1; 3"},
        {"blank lines between rows", "1\t2\n\n3\t4", PasteShape::Table, "1, 2; 3, 4"},
        {"a bracketed table keeps its own separators", "[[1, 2],\n [3, 4]]\n", PasteShape::Table, "[[1, 2],  [3, 4]]"},
        {"a bracketed list", "[1,\n2]", PasteShape::List, "[1, 2]"},
        {"a copied cell loses its line break", "0.05\n", PasteShape::Single, "0.05"},
        {"and its blank lines", "0.05\r\n\r\n", PasteShape::Single, "0.05"},
        {"two lines into a text field do not run together", "2\n1", PasteShape::Single, "2 1"},
        {"a question over two lines", "Accumulated value:\nP = 1000\ti = 0.05", PasteShape::Single,
         "Accumulated value: P = 1000 i = 0.05"},
        {"nothing", "", PasteShape::List, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PasteRead read = read_paste(c.clipboard, c.shape);
        EXPECT_EQ(read.text, c.field);
        EXPECT_FALSE(read.refusal);
    }
}

TEST(Paste, ShapeFollowsTheInputType) {
    const std::pair<const char*, PasteShape> cases[] = {
        {"vector", PasteShape::List},   {"matrix", PasteShape::Table},   {"edges", PasteShape::Edges},
        {"number", PasteShape::Number}, {"integer", PasteShape::Number}, {"text", PasteShape::Single},
    };
    for (auto [type, shape] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(paste_shape(type), shape);
    }
}

// A one-number field takes one value: a copied column or row is several, and the field keeps what
// it had; one line among blank ones is the value.
TEST(Paste, ANumberFieldTakesOneLineAndRefusesSeveral) {
    struct Case {
        const char* what;
        std::string clipboard;
        std::optional<std::string> field; // none: refused
    };
    const Case cases[] = {
        {"a copied cell", "0.05\r\n", "0.05"},
        {"one line among blank ones", "\r\n 0.1\t\r\n\r\n", "0.1"},
        {"a cell with the tab after it", "0.05\t\n", "0.05"},
        {"white space inside the line is the engine's to judge", "1 000\n", "1 000"},
        {"a column", "2\n1\n3\n", std::nullopt},
        {"two lines with a blank one between", "2\n\n1", std::nullopt},
        {"a row of cells", "2\t1\n", std::nullopt},
        {"nothing but blank lines", "\n\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PasteRead read = read_paste(c.clipboard, PasteShape::Number);
        if (c.field) {
            EXPECT_EQ(read.text, *c.field);
            EXPECT_FALSE(read.refusal);
        } else {
            EXPECT_EQ(read.text, "");
            EXPECT_EQ(read.refusal, paste_not_one_value_text());
        }
    }
}

// A clipboard pasted into a field, and what the field gets or why it keeps what it had.
struct PasteCase {
    const char* what;
    std::string clipboard;
    const PasteField& field;
    std::string text;
    std::optional<std::string> refusal;
};

template <std::size_t N> void expect_pastes(const PasteCase (&cases)[N]) {
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PasteRead read = read_paste(c.clipboard, c.field);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.refusal, c.refusal);
    }
}

// A table copied from a spreadsheet keeps every cell in its place: an empty cell becomes 0 where
// the field's label says unknown cells are written as 0, and is refused with its row and column
// elsewhere. Every row ends with a tab in some spreadsheets' copies: that is no column.
TEST(Paste, ATableKeepsEveryCellInItsPlace) {
    const PasteField zeros{PasteShape::Table, "T", true};
    const PasteField table{PasteShape::Table, "X", false};
    const PasteCase cases[] = {
        {"a triangle with its lower right empty", "100\t150\t200\r\n110\t120\t\r\n130\t\t\r\n", zeros,
         "100, 150, 200; 110, 120, 0; 130, 0, 0", std::nullopt},
        {"and a tab after every row", "100\t150\t200\t\r\n110\t120\t\t\r\n130\t\t\t\r\n", zeros,
         "100, 150, 200; 110, 120, 0; 130, 0, 0", std::nullopt},
        {"an empty cell inside a row", "100\t\t200\n", zeros, "100, 0, 200", std::nullopt},
        {"a row of empty cells", "1\t2\n\t\n3\t4\n", zeros, "1, 2; 0, 0; 3, 4", std::nullopt},
        {"a row shorter than the others", "1\t2\t3\n4\n", zeros, "1, 2, 3; 4, 0, 0", std::nullopt},
        {"a full table with a tab after every row", "3\t5\t7\t\r\n6\t12\t9\t\r\n", table, "3, 5, 7; 6, 12, 9",
         std::nullopt},
        {"an empty cell where no rule fills it", "3\t5\t7\n6\t\t9\n", table, "",
         "X: the pasted table has an empty cell at row 2, column 2."},
        {"rows counted without the blank lines", "3\t5\n\n6\t\n", table, "",
         "X: the pasted table has an empty cell at row 2, column 2."},
        {"the first empty cell row by row", "1\t2\t\n\t4\t5\n", table, "",
         "X: the pasted table has an empty cell at row 1, column 3."},
        {"an empty cell of a copied column", "2\n\n3\n", zeros, "2; 0; 3", std::nullopt},
        {"and its first cell empty", "\n2\n3\n", table, "",
         "X: the pasted table has an empty cell at row 1, column 1."},
        {"and where no rule fills it", "2\n\n3\n", table, "",
         "X: the pasted table has an empty cell at row 2, column 1."},
        {"nothing but blank lines", "\n\n", table, "", std::nullopt},
    };
    expect_pastes(cases);
}

// A spreadsheet copies numbers as it shows them. Where tabs show its cells, each cell of a list or
// table is one number and enters the field written plainly, or the paste is refused with the cell's
// place; lines without a tab read as typed, a line that needs an entry no one types being a cell.
TEST(Paste, EachCellOfASpreadsheetIsOneNumber) {
    const PasteField list{PasteShape::List, "x"};
    const PasteField table{PasteShape::Table, "X"};
    const PasteField zeros{PasteShape::Table, "T", true};
    const PasteField edges{PasteShape::Edges, "E"};
    const PasteField unnamed{PasteShape::List};
    const std::string comma_advice = fmt::format(": {}", qo::kDecimalCommaAdvice);
    const PasteCase cases[] = {
        // Cells shown by tabs.
        {"thousands with commas", "1,000\t2,000\t4,000\n10,000\t12,000\t13,000\n", table,
         "1000, 2000, 4000; 10000, 12000, 13000", std::nullopt},
        {"the same into a list", "1,000\t2,000\t4,000\n10,000\t12,000\t13,000\n", list,
         "1000, 2000, 4000, 10000, 12000, 13000", std::nullopt},
        {"no-break spaces", "1\u00a0000\t12\u00a0345.5\n", list, "1000, 12345.5", std::nullopt},
        {"thin and narrow no-break spaces", "1\u2009000\t1\u202f000\u202f000\n", list, "1000, 1000000", std::nullopt},
        {"underscores", "1_000\t2\n", list, "1000, 2", std::nullopt},
        {"a plain space within a cell", "1 000\t2\n", list, "1000, 2", std::nullopt},
        {"a minus sign and a percent", "\u22125\t5 %\t+3\n", list, "-5, 5%, 3", std::nullopt},
        {"a fraction and an exponent", "3 / 4\t1.5e3\n", list, "3/4, 1.5e3", std::nullopt},
        {"a word the engine judges", "1\tinf\n", list, "1, inf", std::nullopt},
        {"Windows line ends and a tab after every row", "1,000\t2,000\t\r\n3,000\t4,000\t\r\n", table,
         "1000, 2000; 3000, 4000", std::nullopt},
        {"empty cells written as 0", "1,000\t1,800\r\n1,100\t\r\n", zeros, "1000, 1800; 1100, 0", std::nullopt},
        {"an empty cell of a list is no entry", "1,000\t\t2,000\n", list, "1000, 2000", std::nullopt},
        {"an empty cell where no rule fills it", "1,000\t\n2,000\t3,000\n", table, "",
         "X: the pasted table has an empty cell at row 1, column 2."},
        {"a decimal comma", "3\t1,5\t7\n", table, "",
         "X: the pasted cell at row 1, column 2, '1,5', is not a number" + comma_advice + "."},
        {"a decimal comma after a zero", "1\n0,500\t2\n", list, "",
         "x: the pasted cell at row 2, column 1, '0,500', is not a number" + comma_advice + "."},
        {"a word", "1\t2\n3\tabc\n", list, "", "x: the pasted cell at row 2, column 2, 'abc', is not a number."},
        {"a heading", "Year\t1\t2\n1\t3\t4\n", table, "",
         "X: the pasted cell at row 1, column 1, 'Year', is not a number."},
        {"digits not grouped in threes", "12 5\t1\n", list, "",
         "x: the pasted cell at row 1, column 1, '12 5', is not a number."},
        {"an invisible character by its code point", "\ufeff1000\t2\n", list, "",
         "x: the pasted cell at row 1, column 1, '<U+FEFF>1000', is not a number."},
        {"the first cell at fault in reading order", "1\t\n2\tabc\n", table, "",
         "X: the pasted table has an empty cell at row 1, column 2."},
        {"and a field without a name", "1\tabc\n", unnamed, "",
         "The pasted cell at row 1, column 2, 'abc', is not a number."},
        // Lines without a tab: a column of cells when each line is one number.
        {"a column of thousands", "1,000\n2,000\n", list, "1000, 2000", std::nullopt},
        {"with Windows line ends", "1,000\r\n12,345\r\n", list, "1000, 12345", std::nullopt},
        {"into a table", "1,000\n2,000\n", table, "1000; 2000", std::nullopt},
        {"with an empty cell", "1,000\n\n2,000\n", zeros, "1000; 0; 2000", std::nullopt},
        {"one line is that line typed", "12,345\r\n", list, "12,345", std::nullopt},
        {"no-break spaces in a column", "1\u00a0000\n2\u00a0000\n", list, "1000, 2000", std::nullopt},
        // A column of decimal commas, as a spreadsheet set up in Europe copies it: never pairs.
        {"a column of commas between digits reads two ways", "1,5\n2,5\n", list, "",
         "x: the pasted lines read two ways: 1.5, 2.5 if their commas between digits are decimal points, 1, 5, 2, "
         "5 if they separate entries. Write the one meant as it is shown here" +
             comma_advice + "."},
        {"typed lines of a list", "1, 2, 3\n4, 5, 6\n", list, "1, 2, 3, 4, 5, 6", std::nullopt},
        {"typed rows of a table", "1, 2, 3\n4, 5, 6\n", table, "1, 2, 3; 4, 5, 6", std::nullopt},
        {"typed rows split by spaces", "100 200 300\n400 500 600\n", table, "100, 200, 300; 400, 500, 600",
         std::nullopt},
        {"a line typed with spaces settles nothing", "100,150,200\n110, 120\n", list, "",
         "x: the pasted lines read two ways: 100150200, 110, 120 if their commas group digits, 100, 150, 200, 110, "
         "120 if they separate entries. Write the one meant as it is shown here."},
        {"commas between digits among typed lines", "1, 2\n2,5\n", list, "",
         "x: the pasted lines read two ways: 1, 2, 2.5 if their commas between digits are decimal points, 1, 2, 2, "
         "5 if they separate entries. Write the one meant as it is shown here" +
             comma_advice + "."},
        // No line end: the line as with one.
        {"a paste without tabs or line breaks", "1,000", list, "1000", std::nullopt},
        {"a bracketed paste", "[1,000,\n2]", list, "[1,000, 2]", std::nullopt},
        {"a bracketed table", "[[1,000, 2],\n[3, 4]]", table, "[[1,000, 2], [3, 4]]", std::nullopt},
        // Edges are names.
        {"edges keep their names", "a\tb\nb\tc\n", edges, "a, b; b, c", std::nullopt},
        {"and numbers as written", "1,000\tb\n", edges, "1,000, b", std::nullopt},
    };
    expect_pastes(cases);
}

// Lines without a tab read as the same lines typed, a line into a table as its row: a CSV file's
// "100,200,300" is three entries, not the number 100200300. A line that typed would need an entry
// no one types ("000" of "1,000") is one number, a spreadsheet's cell, and lines that read either
// way ("12,345": one number, or 12 and 345) follow the lines that read one way only; where none
// settles it, a table takes its rows as typed and a list is refused with both readings.
TEST(Paste, LinesWithoutTabsReadAsTyped) {
    const PasteField list{PasteShape::List, "x"};
    const PasteField table{PasteShape::Table, "X"};
    const PasteField zeros{PasteShape::Table, "T", true};
    const PasteField unnamed{PasteShape::List};
    const std::string comma_advice = fmt::format(": {}", qo::kDecimalCommaAdvice);
    auto two_readings = [](const char* numbers, const char* entries) {
        return fmt::format("x: the pasted lines read two ways: {} if their commas group digits, {} if they separate "
                           "entries. Write the one meant as it is shown here.",
                           numbers, entries);
    };
    auto decimals = [](const char* numbers, const char* entries) {
        return fmt::format("x: the pasted lines read two ways: {} if their commas between digits are decimal points, "
                           "{} if they separate entries. Write the one meant as it is shown here: {}.",
                           numbers, entries, qo::kDecimalCommaAdvice);
    };
    const PasteCase cases[] = {
        // One line is that line typed, with or without its line end.
        {"a CSV line", "100,200,300\n", list, "100,200,300", std::nullopt},
        {"and without its line end", "100,200,300", list, "100,200,300", std::nullopt},
        {"into a table", "100,200,300\r\n", table, "100,200,300", std::nullopt},
        {"a line that reads either way", "12,345\n", list, "12,345", std::nullopt},
        {"a line that needs an entry no one types", "1,000\n", list, "1000", std::nullopt},
        {"grouped by a plain space", "1 000\n", list, "1000", std::nullopt},
        {"a line with a point", "1,000.5\n", list, "1000.5", std::nullopt},
        // Several lines.
        {"CSV lines into a list", "100,200,300\n400,500,600\n", list, "",
         two_readings("100200300, 400500600", "100, 200, 300, 400, 500, 600")},
        {"CSV rows into a table", "100,200,300\n400,500,600", table, "100, 200, 300; 400, 500, 600", std::nullopt},
        {"a CSV triangle", "100,150,200\n110,120\n130\n", zeros, "100, 150, 200; 110, 120, 0; 130, 0, 0", std::nullopt},
        {"and where no rule fills its corner", "100,150,200\n110,120\n130\n", table, "",
         "X: the pasted table has an empty cell at row 2, column 3."},
        {"pairs into a table", "10,20\n30,40\n", table, "10, 20; 30, 40", std::nullopt},
        {"pairs into a list read two ways", "10,20\n30,40\n", list, "", decimals("10.20, 30.40", "10, 20, 30, 40")},
        {"a column of spreadsheet cells", "1,000\n2,000\n4,000", list, "1000, 2000, 4000", std::nullopt},
        {"a column of cells grouped by spaces", "1 000\n2 000\n", table, "1000; 2000", std::nullopt},
        {"lines that read either way", "12,345\n67,890\n", list, "", two_readings("12345, 67890", "12, 345, 67, 890")},
        {"and one that reads one number alone", "12,345\n6\n", list, "", two_readings("12345, 6", "12, 345, 6")},
        {"rows as typed in a table", "12,345\n67,890\n", table, "12, 345; 67, 890", std::nullopt},
        {"a cell settles them", "12,345\n1,000\n", list, "12345, 1000", std::nullopt},
        {"so does a list grouped as its writer grouped it", "12,345\n1,000, 2,000\n", list, "12345, 1,000, 2,000",
         std::nullopt},
        // A line such as "10,20" may hold a decimal comma, so it settles nothing.
        {"a pair of entries settles nothing", "12,345\n10,20\n", list, "",
         "x: the pasted lines read two ways: 12345, 10.20 if their commas between digits group digits or are "
         "decimal points, 12, 345, 10, 20 if they separate entries. Write the one meant as it is shown here" +
             comma_advice + "."},
        {"where a line settles that commas group digits, one that groups none is a decimal comma",
         "12,345\n1,000\n10,20\n", list, "", "x: the pasted line 3, '10,20', is not a number" + comma_advice + "."},
        {"lines that disagree settle nothing", "12,345\n1,000\n10,20,30\n", list, "",
         two_readings("12345, 1000, 10, 20, 30", "12, 345, 1000, 10, 20, 30")},
        {"and a field without a name", "12,345\n67,890\n", unnamed, "",
         "The pasted lines read two ways: 12345, 67890 if their commas group digits, 12, 345, 67, 890 if they "
         "separate entries. Write the one meant as it is shown here."},
        {"entries that are no numbers are the engine's to refuse", "1, abc\n2\n", list, "1, abc, 2", std::nullopt},
        {"a sign and a no-break space written plainly", "\u22125, 1\u00a0000\n2\n", list, "-5, 1000, 2", std::nullopt},
    };
    expect_pastes(cases);
}

// What a comma is, is settled by the whole paste: beside a space or a semicolon it groups digits or
// is a refused decimal comma, a CSV file's quoted cells are cells, and lines that each hold one
// comma that may be a decimal point are refused with both readings. These pastes once gave "1, 000,
// 2, 000; 3, 000, 4, 000", "1, 000%, 2", '"1, 000", "2, 000"' and pairs.
TEST(Paste, ACommaIsWhatTheWholePasteMakesIt) {
    const PasteField list{PasteShape::List, "x"};
    const PasteField table{PasteShape::Table, "X"};
    const std::string comma_advice = fmt::format(": {}", qo::kDecimalCommaAdvice);
    auto decimals = [&](const char* numbers, const char* entries) {
        return fmt::format("x: the pasted lines read two ways: {} if their commas between digits are decimal points, "
                           "{} if they separate entries. Write the one meant as it is shown here{}.",
                           numbers, entries, comma_advice);
    };
    const PasteCase cases[] = {
        {"rows split by spaces", "1,000 2,000\n3,000 4,000\n", table, "1,000, 2,000; 3,000, 4,000", std::nullopt},
        {"and into a list", "1,000 2,000\n3,000 4,000\n", list, "1,000, 2,000, 3,000, 4,000", std::nullopt},
        {"a percent", "1,000%\n2\n", list, "1000%, 2", std::nullopt},
        {"a CSV file's quoted cells", "\"1,000\",\"2,000\"\n\"3,000\",\"4,000\"\n", table, "1,000, 2,000; 3,000, 4,000",
         std::nullopt},
        {"and one line of them, as typed", "\"1,000\",\"2,000\"\n", list, "\"1,000\",\"2,000\"", std::nullopt},
        {"a semicolon CSV", "1,000;2,000\n3,000;4,000\n", table, "1,000, 2,000; 3,000, 4,000", std::nullopt},
        {"and its decimal commas", "1,5;2,5\n3,5;6,5\n", table, "",
         "X: the pasted row 1, entry 1, '1,5', is not a number" + comma_advice + "."},
        {"decimal commas beside spaces", "1,5 2,5\n3,5 6,5\n", table, "",
         "X: the pasted row 1, entry 1, '1,5', is not a number" + comma_advice + "."},
        {"a column of decimal commas", "0,25\n0,5\n0,75\n", list, "",
         decimals("0.25, 0.5, 0.75", "0, 25, 0, 5, 0, 75")},
        {"with points grouping digits", "1.234,5\n2.345,5\n", list, "",
         decimals("1234.5, 2345.5", "1.234, 5, 2.345, 5")},
        {"into a table, rows as typed", "0,25\n0,5\n", table, "0, 25; 0, 5", std::nullopt},
        {"lines that separate settle them", "1,5\n10,20,30\n", list, "1, 5, 10, 20, 30", std::nullopt},
        {"a line that reads two ways itself", "1,000,500\n2\n", list, "",
         "x: the pasted lines read two ways: 1000500, 2 if their commas group digits, 1000, 500, 2 if they separate "
         "entries. Write the one meant as it is shown here."},
        {"a comma settled by an entry no one types", "1,500,2,000\n3\n", list, "1,500, 2,000, 3", std::nullopt},
    };
    expect_pastes(cases);
}

// Lines without tabs are lines of entries, not cells, and a refusal says so; plain spaces read as
// the whole paste settles them, a number's "%" after a space is its own, and rows a program prints
// in brackets are a table. These pastes once gave "12, 345, 67, 890", "1000, 4, 439", "5, %, 6, %",
// "'[1' is not a number" and readings of a table as one row.
TEST(Paste, LinesAreReadAsTheWholePasteSettlesThem) {
    const PasteField list{PasteShape::List, "x"};
    const PasteField table{PasteShape::Table, "X"};
    const PasteField zeros{PasteShape::Table, "T", true};
    const PasteField unnamed{PasteShape::List};
    const std::string comma_advice = fmt::format(": {}", qo::kDecimalCommaAdvice);
    const std::string figure = fmt::format(": U+2007 {}", qo::kTypesetSpaceAdvice);
    const PasteCase cases[] = {
        {"lines of one number grouped by a plain space read two ways", "12 345\n67 890\n", list, "",
         "x: the pasted lines read two ways: 12345, 67890 if their spaces group digits, 12, 345, 67, 890 if they "
         "separate entries. Write the one meant as it is shown here."},
        {"and beside a line whose comma groups", "1,000\n12 345\n", unnamed, "",
         "The pasted lines read two ways: 1000, 12345 if their spaces group digits, 1000, 12, 345 if they separate "
         "entries. Write the one meant as it is shown here."},
        {"into a table, rows as typed", "12 345\n67 890\n", table, "12, 345; 67, 890", std::nullopt},
        {"a group no one types settles the whole paste", "1 000\n4 439\n", list, "1000, 4439", std::nullopt},
        {"and its lines of several entries", "1 000 2 000\n3 000 4 000\n", table, "1000, 2000; 3000, 4000",
         std::nullopt},
        {"where spaces also separate entries, a group no one types does not settle", "1 000 2 000\n3 000 4 439\n",
         table, "",
         "X: the pasted lines read two ways: 1000, 2000; 3000, 4439 if their spaces group digits, 1000, 2000; 3000, "
         "4, 439 if they separate entries. Write the one meant as it is shown here."},
        {"a percent after a space", "5 %\n6 %\n", list, "5%, 6%", std::nullopt},
        {"a figure space between digits", "1\u2007000\n2\u2007000\n", list, "",
         "x: the pasted line 1, '1\u2007000', is not a number" + figure + "."},
        {"a decimal comma beside a space that groups", "1 000\n2,5\n", list, "",
         "x: the pasted line 2, '2,5', is not a number" + comma_advice + "."},
        {"and in a row of a table", "1\u00a0000 2\n2,5 3\n", table, "",
         "X: the pasted row 2, entry 1, '2,5', is not a number" + comma_advice + "."},
        {"a cell's comma where cells group with spaces", "649 314\t7,758\n", list, "",
         "x: the pasted cell at row 1, column 2, '7,758', is not a number" + comma_advice + "."},
        {"an entry no one types in a line", "1, 05\n2\n", unnamed, "",
         "The pasted line 1, entry 2, '05', is not a number: no number starts with 0 and another digit, as '05' "
         "does."},
        {"and in a cell", "1\t000\n", list, "",
         "x: the pasted cell at row 1, column 2, '000', is not a number: no number starts with 0 and another digit, "
         "as '000' does."},
        // A table that reads two ways shows each reading as the field would, rows parted by "; ".
        {"a table read two ways keeps its rows", "1,000,500\n3,000,4\n", table, "",
         "X: the pasted lines read two ways: 1000500; 3000, 4 if their commas group digits, 1000, 500; 3000, 4 if "
         "they separate entries. Write the one meant as it is shown here."},
        {"a triangle whose lines settle their commas differently", "1,000,1,500,1,800\n1,100,1,650\n1,200\n", zeros, "",
         "T: the pasted lines do not use their commas alike: line 1 may group digits with them, while line 2 "
         "separates entries with them. Write the numbers without grouping commas (1000, not 1,000)."},
        // Rows in brackets, one a line.
        {"rows in brackets on their lines", "[1, 2]\n[3, 4]\n", table, "[[1, 2], [3, 4]]", std::nullopt},
        {"with a comma after each", "[1, 2],\r\n[3, 4]\r\n", table, "[[1, 2], [3, 4]]", std::nullopt},
        {"one line of semicolons is that line typed", "1;2;3\n", table, "1;2;3", std::nullopt},
    };
    expect_pastes(cases);
}

// Whether unknown cells are 0 is read from the field's own meaning.
TEST(Paste, EmptyCellsAreZeroWhereTheLabelSaysSo) {
    struct Case {
        const char* key;
        const char* symbol;
        bool zeros;
    };
    const Case cases[] = {
        {"act_mack_standard_error", "T", true},
        {"act_chain_ladder_reserve", "T", true},
        {"act_buhlmann_empirical", "X", false},
        {"act_buhlmann_straub", "m", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<CapForm> form = build_form(c.key);
        ASSERT_TRUE(form);
        for (const FormField& f : form->fields) {
            if (f.symbol != c.symbol) continue;
            const PasteField field = paste_field(f.type_name, f.symbol, f.meaning);
            EXPECT_EQ(field.shape, PasteShape::Table);
            EXPECT_EQ(field.symbol, c.symbol);
            EXPECT_EQ(field.empty_cells_are_zero, c.zeros);
        }
    }
}

// What a paste gives is read by the engine as the numbers that were copied.
TEST(Paste, TheEngineReadsThePastedNumbers) {
    struct Case {
        const char* key;
        const char* symbol;
        std::string pasted;
        const char* typed; // the same numbers as a user types them
    };
    const Case cases[] = {
        {"act_poisson_gamma_credibility", "counts", "2\n1\n3\n", "2, 1, 3"},
        {"act_mack_standard_error", "T",
         "1000\t1800\t2100\t2200\n1100\t2000\t2300\t0\n1200\t2100\t0\t0\n1300\t0\t0\t0\n",
         "1000 1800 2100 2200; 1100 2000 2300 0; 1200 2100 0 0; 1300 0 0 0"},
        {"act_mack_standard_error", "T",
         "1000\t1800\t2100\t2200\t\r\n1100\t2000\t2300\t\t\r\n1200\t2100\t\t\t\r\n1300\t\t\t\t\r\n",
         "1000 1800 2100 2200; 1100 2000 2300 0; 1200 2100 0 0; 1300 0 0 0"},
        {"act_mack_standard_error", "T",
         "1,000\t1,800\t2,100\t2,200\r\n1,100\t2,000\t2,300\t\r\n1,200\t2,100\t\t\r\n1,300\t\t\t\r\n",
         "1000 1800 2100 2200; 1100 2000 2300 0; 1200 2100 0 0; 1300 0 0 0"},
        {"act_poisson_gamma_credibility", "counts", "1,000\n2,000\n1,500\n", "1000, 2000, 1500"},
        {"act_poisson_gamma_credibility", "counts", "1,000, 2,000\n1,500\n", "1000, 2000, 1500"},
        {"act_poisson_gamma_credibility", "counts", "2,1,3\n", "2, 1, 3"},
        {"act_mack_standard_error", "T", "1000,1800,2100,2200\n1100,2000,2300\n1200,2100\n1300\n",
         "1000 1800 2100 2200; 1100 2000 2300 0; 1200 2100 0 0; 1300 0 0 0"},
        {"act_buhlmann_empirical", "X", "3,5,7\r\n6,12,9\r\n", "3 5 7; 6 12 9"},
    };
    const ModelSource& source = installed_sources()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<CapForm> form = build_form(c.key);
        ASSERT_TRUE(form);
        FormField* field = nullptr;
        for (FormField& f : form->fields)
            if (f.symbol == c.symbol) field = &f;
        ASSERT_NE(field, nullptr);
        const PasteRead read = read_paste(c.pasted, paste_field(field->type_name, field->symbol, field->meaning));
        ASSERT_FALSE(read.refusal) << *read.refusal;
        field->value = read.text;
        const ComputeResult pasted = compute_request(source, *form).first;
        field->value = c.typed;
        const ComputeResult typed = compute_request(source, *form).first;
        ASSERT_TRUE(pasted.solved) << pasted.message;
        ASSERT_EQ(pasted.values.size(), typed.values.size());
        for (std::size_t i = 0; i < typed.values.size(); ++i)
            EXPECT_EQ(pasted.values[i].copy_text, typed.values[i].copy_text);
    }
}

TEST(Paste, ThePosteriorMeanOfAPastedColumn) {
    std::optional<CapForm> form = build_form("act_poisson_gamma_credibility");
    ASSERT_TRUE(form);
    for (FormField& f : form->fields)
        if (f.symbol == "counts") f.value = read_paste("2\n1\n3", PasteShape::List).text;
    const ComputeResult result = compute_request(installed_sources()[0], *form).first;
    ASSERT_TRUE(result.solved) << result.message;
    bool found = false;
    for (const ValueRow& row : result.values)
        if (row.symbol == "post_mean") {
            found = true;
            EXPECT_DOUBLE_EQ(std::stod(row.copy_text), 1.8);
        }
    EXPECT_TRUE(found);
}

// The empirical Buhlmann table of thousands, copied as shown: the credibility of the numbers
// written, not of a table of ones and zeros.
TEST(Paste, TheCredibilityOfATableOfThousands) {
    std::optional<CapForm> form = build_form("act_buhlmann_empirical");
    ASSERT_TRUE(form);
    FormField& field = form->fields[0];
    const PasteRead read = read_paste("1,000\t2,000\t4,000\r\n10,000\t12,000\t13,000\r\n",
                                      paste_field(field.type_name, field.symbol, field.meaning));
    ASSERT_FALSE(read.refusal) << *read.refusal;
    field.value = read.text;
    const ComputeResult result = compute_request(installed_sources()[0], *form).first;
    ASSERT_TRUE(result.solved) << result.message;
    std::map<std::string, double> values;
    for (const ValueRow& row : result.values)
        if (row.symbol == "Z" || row.symbol == "mean") values[row.symbol] = std::stod(row.copy_text);
    EXPECT_DOUBLE_EQ(values["mean"], 7000);
    EXPECT_NEAR(values["Z"], 55.0 / 56.0, 1e-12);
}

TEST(Paste, TextsBeyondWhatAFieldHoldsAreRefusedWithTheLimit) {
    const std::string at_limit(kMaxFieldBytes, '1');
    const std::string beyond(kMaxFieldBytes + 1, '1');
    // Bytes, as the engine counts: two-byte letters fill the field at half as many.
    std::string letters;
    for (std::size_t i = 0; i < kMaxPasteBytes / 2; ++i) letters += "\xC3\xA9";
    const std::string more_letters = letters + "\xC3\xA9";
    // A column whose separators grow it past the field.
    std::string column;
    for (std::size_t i = 0; i < kMaxPasteBytes / 2; ++i) column += "1\n";
    struct Case {
        const char* what;
        const std::string& clipboard;
        std::size_t kept;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"a paste at the limit", at_limit, 0, std::nullopt},
        {"letters at the limit", letters, 0, std::nullopt},
        {"a paste beyond it", beyond, 0, paste_too_long_text(kMaxPasteBytes)},
        {"letters beyond it", more_letters, 0, paste_too_long_text(kMaxPasteBytes)},
        {"a paste that would fill the field past it", at_limit, 1, field_would_overflow_text(kMaxFieldBytes)},
        {"a column that its separators make too long", column, 0, field_would_overflow_text(kMaxFieldBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PasteRead read = read_paste(c.clipboard, PasteShape::List, c.kept);
        EXPECT_EQ(read.refusal, c.refusal);
        if (c.refusal) {
            EXPECT_EQ(read.text, "");
        }
    }
    EXPECT_EQ(paste_too_long_text(kMaxPasteBytes),
              "The pasted text is longer than 750,000 bytes, so the field keeps what it had.");
    EXPECT_EQ(field_would_overflow_text(kMaxFieldBytes),
              "With the pasted text the field would hold more than 750,000 bytes, so it keeps what it had.");
}

// The window refuses a field exactly where the engine would: what it sends, the engine reads.
TEST(Paste, TheWindowAndTheEngineRefuseAFieldAtTheSameLength) {
    std::string letters;
    for (std::size_t i = 0; i < kMaxFieldBytes / 2; ++i) letters += "\xC3\xA9";
    const std::string texts[] = {std::string(kMaxFieldBytes, '1'), std::string(kMaxFieldBytes + 1, '1'), letters,
                                 letters + "1"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(field_too_long(text), qo::input_text_too_long("X", text).has_value());
    }
    EXPECT_FALSE(field_too_long(letters));
    EXPECT_TRUE(field_too_long(letters + "1"));
}

// The largest table a capability takes, 200 risks by 100 periods of ten-character entries, copied
// from a spreadsheet: pasted whole and computed.
TEST(Paste, TheLargestTableIsPastedAndComputed) {
    std::string clipboard;
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 100; ++c)
            clipboard += fmt::format("{}{:.5f}", c ? "\t" : "", 1000 + 3.7 * r + (r * c * 7919) % 101);
        clipboard += "\r\n";
    }
    std::optional<CapForm> form = build_form("act_buhlmann_empirical");
    ASSERT_TRUE(form);
    ASSERT_EQ(form->fields.size(), 1u);
    FormField& field = form->fields[0];
    const PasteRead read = read_paste(clipboard, paste_field(field.type_name, field.symbol, field.meaning));
    ASSERT_FALSE(read.refusal) << *read.refusal;
    field.value = read.text;
    EXPECT_EQ(std::count(field.value.begin(), field.value.end(), ';'), 199);
    const ComputeResult result = compute_request(installed_sources()[0], *form).first;
    EXPECT_TRUE(result.solved) << result.message;
}

TEST(Paste, AFieldBeyondTheLimitIsRefusedBeforeTheEngineReadsIt) {
    std::optional<CapForm> form = build_form("act_present_value_cash_flows");
    ASSERT_TRUE(form);
    for (FormField& f : form->fields)
        if (f.symbol == "amounts") f.value = std::string(kMaxFieldBytes + 1, '[');
    const auto [result, request] = compute_request(installed_sources()[0], *form);
    EXPECT_EQ(result.outcome, "INVALID_INPUT");
    EXPECT_EQ(result.message, field_too_long_text("amounts", kMaxFieldBytes));
    EXPECT_EQ(result.message, "amounts: the value is longer than 750,000 bytes, the most a field holds.");
    EXPECT_EQ(request, "") << "nothing was sent";
}

} // namespace
