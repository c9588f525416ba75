// The one reader of a list or table: what its commas are is settled by the whole text, and each
// entry is the number the grammar reads, or a fault that names it; never other entries.
#include "qo/text/user_list.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace {

using qo::ListShape;
using qo::ListSource;

std::string shortest(double x) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

// A reading as one line: the entries of each row joined by ", ", rows by "; ", an entry at fault
// as "decimal(1,5)", "nan(abc)", "grouping(1,000,2)", "zero(05)", "typeset(1 000)" or "empty", and
// a refusal as "two ways: [numbers] or [entries]", "lines 1 and 2 differ" or "no list".
std::string rendered(std::string_view text, const std::expected<qo::UserList, qo::ListRefusal>& read) {
    if (!read) {
        const qo::ListRefusal& refusal = read.error();
        if (refusal.kind == qo::ListRefusal::Kind::lines_differ)
            return "lines " + std::to_string(refusal.grouping_line) + " and " +
                   std::to_string(refusal.separating_line) + " differ";
        if (refusal.kind != qo::ListRefusal::Kind::two_readings) return "no list";
        return "two ways: [" + refusal.numbers + "] or [" + refusal.entries + "]";
    }
    std::string out;
    for (std::size_t r = 0; r < read->rows.size(); ++r) {
        if (r > 0) out += "; ";
        for (std::size_t k = 0; k < read->rows[r].size(); ++k) {
            const qo::ListEntry& e = read->rows[r][k];
            if (k > 0) out += ", ";
            const std::string written(text.substr(e.begin, e.end - e.begin));
            switch (e.fault) {
            case qo::EntryFault::none: out += shortest(e.value); break;
            case qo::EntryFault::empty: out += "empty"; break;
            case qo::EntryFault::not_a_number: out += "nan(" + written + ")"; break;
            case qo::EntryFault::decimal_comma: out += "decimal(" + written + ")"; break;
            case qo::EntryFault::ungrouped: out += "grouping(" + written + ")"; break;
            case qo::EntryFault::leading_zero: out += "zero(" + written + ")"; break;
            case qo::EntryFault::typeset_space: out += "typeset(" + written + ")"; break;
            }
        }
    }
    return out;
}

struct Case {
    const char* text;
    const char* reading;
};

void expect_readings(std::initializer_list<Case> cases, ListShape shape, ListSource source) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rendered(c.text, qo::read_user_list(c.text, shape, source)), c.reading);
    }
}

// Where something other than a bare comma stands between the entries, a comma between digits is
// part of a number: it groups digits in threes, or it is a decimal comma and that entry is refused.
TEST(UserList, ACommaBesideAnotherSeparatorIsPartOfANumber) {
    expect_readings(
        {
            {"1,000; 2,000", "1000, 2000"},
            {"1,000;2,000", "1000, 2000"},
            {"1,000 2,000", "1000, 2000"},
            {"1,000\t2,000", "1000, 2000"},
            {"1,000\n2,000", "1000, 2000"},
            {"1,000, 2,000", "1000, 2000"},
            {"1,000,000; 5", "1000000, 5"},
            {"12,345; 6", "12345, 6"},
            {"1,000.5 -2,000", "1000.5, -2000"},
            {"1,5; 2,5; 3,5", "decimal(1,5), decimal(2,5), decimal(3,5)"},
            {"1,5 2,5", "decimal(1,5), decimal(2,5)"},
            {"0,25; 0,5", "decimal(0,25), decimal(0,5)"},
            {"1.000,50; 2.000,50", "decimal(1.000,50), decimal(2.000,50)"},
            {"1,5, 2,5", "decimal(1,5), decimal(2,5)"},
            {"1, 2,5", "1, decimal(2,5)"},
            // Where ", " separates and other commas group, one that does not group in threes.
            {"1,000,2, 3", "grouping(1,000,2), 3"},
            {"1,000, 2,5", "1000, decimal(2,5)"},
            // What else is written around a number is the trouble, not its comma.
            {"$1,000, 2", "nan($1,000), 2"},
            {"1,000k; 2", "nan(1,000k), 2"},
            // A CSV file's quoted cells are cells.
            {"\"1,000\",\"2,000\"", "1000, 2000"},
            {"\"1,000\";\"2,000\"", "1000, 2000"},
            {"\"1,5\",\"2\"", "decimal(1,5), 2"},
            {"\"1,000\"x, 2", "nan(\"1,000\"x), 2"},
            {"\"1,000", "nan(\"1,000)"},
        },
        ListShape::list, ListSource::typed);
}

// Where only commas stand between the entries, each separates them as written, save where an entry
// no one types ("000") settles that the commas before it group; a comma after it that could group
// too leaves two readings.
TEST(UserList, BareCommasSeparateUnlessAnEntryNoOneTypesSettlesThem) {
    expect_readings(
        {
            {"1, 2, 3", "1, 2, 3"},
            {"100,200,300", "100, 200, 300"},
            {"10,20", "10, 20"},
            {"12,345", "12, 345"},
            {"1,5", "1, 5"},
            {"0,500", "0, 500"},
            {"1.5,2.5", "1.5, 2.5"},
            {"1,000", "1000"},
            {"1,000,000", "1000000"},
            {"5,001", "5001"},
            {"[5,001]", "5001"},
            {"[1,500,2,000]", "1500, 2000"},
            {"100,200,000", "100200000"},
            {"1,000,5", "1000, 5"},
            {"-1,000,5", "-1000, 5"},
            {"1,000%,2", "10, 2"},
            {"1,000.5,2", "1000.5, 2"},
            {"1234,000", "decimal(1234,000)"},
            {"1,000,500", "two ways: [1000500] or [1000, 500]"},
            {"1,000,500,7,800", "two ways: [1000500, 7800] or [1000, 500, 7, 800]"},
            {"1,,2", "1, 2"},
            {",1,", "1"},
            {"", ""},
        },
        ListShape::list, ListSource::typed);
}

// A plain space groups digits in threes where ", " separates the entries, or where the text would
// otherwise leave an entry no one types ("000"); a no-break, thin or narrow no-break space before
// three digits always does.
TEST(UserList, SpacesBetweenDigitGroups) {
    expect_readings(
        {
            {"1 000, 2 000", "1000, 2000"},
            {"1 000 000, 2", "1000000, 2"},
            {"12 345.5, 6", "12345.5, 6"},
            {"12 34, 5", "12, 34, 5"},
            {"1 000", "1000"},
            {"1 2 3", "1, 2, 3"},
            {"1\u00a0000 2\u00a0000", "1000, 2000"},
            {"1\u202f000\u202f000; 2", "1000000, 2"},
            {"1\u00a02", "1, 2"},
            {"1\u00a02345", "1, 2345"},
        },
        ListShape::list, ListSource::typed);
}

// An entry no one types, digits after a 0 ("000", "05", "0647"), is never read as a number. Split
// off by a plain space it settles that the text's plain spaces group digits; anything else that
// leaves one is refused, quoted as its writer wrote the number. These were read as 1 and 0, 5 and
// 1 and 250, 1 and 5, 3 and 647.
TEST(UserList, AnEntryNoOneTypesIsNeverANumber) {
    expect_readings(
        {
            {"1 000", "1000"},
            {"5 001; 250", "5001, 250"},
            {"1 000 000", "1000000"},
            {"1 000 2 000", "1000, 2000"},
            {"1 000.5 2", "1000.5, 2"},
            {"-1 000\t3", "-1000, 3"},
            {"0.123 045", "0.123045"},
            // Up to the last group no one types a plain space groups where it can, as a comma does.
            {"100 200 5 001", "100200, 5001"},
            {"1 500 2 000", "1500, 2000"},
            // Where plain spaces separate entries too, one after it that could group reads two ways.
            {"1 000 2 500", "two ways: [1000, 2500] or [1000, 2, 500]"},
            {"5 000 10 20 300", "two ways: [5000, 10, 20300] or [5000, 10, 20, 300]"},
            {"1 000; 4 439 5", "two ways: [1000, 4439, 5] or [1000, 4, 439, 5]"},
            // Where it would read as a number with a decimal comma, that is its trouble.
            {"1,05", "decimal(1,05)"},
            {"3,0647", "decimal(3,0647)"},
            {"1,0001", "decimal(1,0001)"},
            {"0,05", "decimal(0,05)"},
            {"10,05,20", "decimal(10,05), 20"},
            {"05, 1", "zero(05), 1"},
            {"000", "zero(000)"},
            {"1, -05", "1, zero(-05)"},
            {"07%, 1", "zero(07%), 1"},
            {"1,00,000", "zero(1,00,000)"},
            {"1,000,05", "zero(1,000,05)"},
            {"1 0001", "zero(1 0001)"},
            {"1  000, 2", "1, zero(000), 2"},
            {"1\t000", "zero(1\t000)"},
            // A figure, en or hair space between digits neither groups them nor separates entries.
            {"1\u2007000, 2\u2007000", "typeset(1\u2007000), typeset(2\u2007000)"},
            {"1\u2002000; 2", "typeset(1\u2002000), 2"},
            {"14\u2007633", "typeset(14\u2007633)"},
            {"1\u200a234\u200a567 8", "typeset(1\u200a234\u200a567), 8"},
            // Decided elsewhere, and left as they are.
            {"12 345", "12, 345"},
            {"1.000", "1"},
            {"1.000,50", "1, 50"},
            {"0,5", "0, 5"},
            {"05", "zero(05)"},
        },
        ListShape::list, ListSource::typed);
    expect_readings(
        {
            {"1 000; 12 345", "1000; 12345"},
            {"1 000 2; 3 4", "1000, 2; 3, 4"},
            {"10,05; 1", "decimal(10,05); 1"},
        },
        ListShape::table, ListSource::typed);
    // A spreadsheet's cell is one number, but none that starts with 0 and another digit.
    expect_readings(
        {{"007\t50\n", "zero(007), 50"}, {"1\t000\n", "1, zero(000)"}, {"0.5\t0\t-05\n", "0.5, 0, zero(-05)"}},
        ListShape::list, ListSource::pasted);
}

// Where an entry groups its digits with a space, a comma between two digits groups none: it is a
// decimal comma or a separator, and nothing says which. Where it would read as a decimal comma it
// is refused as one; where it cannot, it separates. "2 500,75" was 2500 and 75.
TEST(UserList, ACommaBesideSpaceGroupsIsNoGroup) {
    expect_readings(
        {
            {"2\u202f500,75", "decimal(2\u202f500,75)"},
            {"1 000,5", "decimal(1 000,5)"},
            {"1\u2009000,2", "decimal(1\u2009000,2)"},
            {"1\u00a0000,000", "decimal(1\u00a0000,000)"},
            {"1,5,2\u00a0000", "decimal(1,5), 2000"},
            {"100,200,2\u00a0000", "decimal(100,200), 2000"},
            {"2\u00a0000,1,5", "decimal(2\u00a0000,1,5)"},
            {"1 000,2 000", "1000, 2000"},
            {"1\u00a0000,-5", "1000, -5"},
            {"2.5,1\u00a0000", "2.5, 1000"},
            // Beside another separator, or in a quoted cell, as well.
            {"1\u00a0680 , 2\u00a0946 , 1,585", "1680, 2946, decimal(1,585)"},
            {"1\u00a0000; 1,000.5", "1000, decimal(1,000.5)"},
            {"1\u00a0000, 2,000", "1000, decimal(2,000)"},
            {"\"1 430\",\"6,634\"", "1430, decimal(6,634)"},
            // A list that separates with ", " and groups with spaces has no such comma.
            {"1 000, 2 000", "1000, 2000"},
        },
        ListShape::list, ListSource::typed);
    // A table's rows, and a paste's lines and cells, as the whole text groups.
    expect_readings({{"1\u00a0000; 2,5", "1000; decimal(2,5)"}, {"1 000; 12,345", "1000; decimal(12,345)"}},
                    ListShape::table, ListSource::typed);
    expect_readings({{"649 314\t7,758\n", "649314, decimal(7,758)"},
                     {"1 000\n2,5\n", "1000; decimal(2,5)"},
                     {"2\u202f500,75\n", "decimal(2\u202f500,75)"}},
                    ListShape::table, ListSource::pasted);
}

// A number and its "%" parted by one space are one entry, as the grammar reads them.
TEST(UserList, APercentAfterOneSpaceIsPartOfItsNumber) {
    expect_readings({{"5 %, 6 %", "0.05, 0.06"},
                     {"5 %; 6\u00a0%", "0.05, 0.06"},
                     {"5 % 6 %", "0.05, 0.06"},
                     {"1,000 %", "10"},
                     {"5  %", "5, nan(%)"},
                     {"5 %6", "5, nan(%6)"}},
                    ListShape::list, ListSource::typed);
    expect_readings({{"5 %\n6 %\n", "0.05; 0.06"}}, ListShape::table, ListSource::pasted);
    expect_readings({{"500, 2000 %", "500, 20"}}, ListShape::list, ListSource::question_run);
}

// A table decides the commas of each row by that row.
TEST(UserList, ATableReadsRowByRow) {
    expect_readings(
        {
            {"1,000 2,000; 3,000 4,000", "1000, 2000; 3000, 4000"},
            {"1,5 2,5; 3,5 6,5", "decimal(1,5), decimal(2,5); decimal(3,5), decimal(6,5)"},
            {"10,20; 30,40", "10, 20; 30, 40"},
            {"1,000;2,000", "1000; 2000"},
            {"1,000, 2; 3,4", "1000, 2; 3, 4"},
            {"[[1,000, 2,000], [3,000, 4,000]]", "1000, 2000; 3000, 4000"},
            {"[[100,150], [120, 0]]", "100, 150; 120, 0"},
            {"1 2\n3 4", "1, 2; 3, 4"},
            {"1 2;; 3 4", "1, 2; 3, 4"},
            {"1,000,500; 1", "two ways: [1000500] or [1000, 500]"},
        },
        ListShape::table, ListSource::typed);
}

// A paste: with a tab, cells; without, lines that read as typed, save where the whole paste settles
// what a comma between digits is.
TEST(UserList, APasteReadsItsCellsAndLines) {
    expect_readings(
        {
            {"1,000\t2,000\n3,000\t4,000\n", "1000, 2000; 3000, 4000"},
            {"1,5\t2\n", "decimal(1,5), 2"},
            {"\"1,000\"\t\"2,000\"", "1000, 2000"},
            {"1\t\t2\n", "1, empty, 2"},
            {"1 000\n2 000\n", "1000; 2000"},
            {"1,000 2,000\n3,000 4,000\n", "1000, 2000; 3000, 4000"},
            {"1,5;2,5\n3,5;6,5\n", "decimal(1,5), decimal(2,5); decimal(3,5), decimal(6,5)"},
            {"\"1,000\",\"2,000\"\n\"3,000\",\"4,000\"\n", "1000, 2000; 3000, 4000"},
            {"1,5\n2,5\n", "1, 5; 2, 5"},
            {"10,20\n30,40\n", "10, 20; 30, 40"},
            {"2\n\n3\n", "2; ; 3"},
            {"12,345\n1,000\n", "12345; 1000"},
            {"12,345\n10,20,30\n", "12, 345; 10, 20, 30"},
            {"1,000\n1,5\n", "1000; decimal(1,5)"},
            // Lines that each read as one number grouped by plain spaces, or as entries: rows as typed.
            {"12 345\n67 890\n", "12, 345; 67, 890"},
            {"1 000\n4 439\n", "1000; 4439"},
            {"1\u2007000\n2\n", "typeset(1\u2007000); 2"},
            // Each reading of a table that reads two ways keeps its rows; where grouping would group
            // one line's commas and not another's that could, neither reading is shown.
            {"1,000,500\n3,000,4\n", "two ways: [1000500; 3000, 4] or [1000, 500; 3000, 4]"},
            {"1,000,1,500,1,800\n1,100,1,650\n1,200\n", "lines 1 and 2 differ"},
            {"100,200,3\n1,000,500\n", "lines 2 and 1 differ"},
            {"100,200,300\n1,000,500\n", "two ways: [100200300; 1000500] or [100, 200, 300; 1000, 500]"},
        },
        ListShape::table, ListSource::pasted);
    expect_readings(
        {
            {"1,000%\n2\n", "10, 2"},
            {"1,5\n2,5\n", "two ways: [1.5, 2.5] or [1, 5, 2, 5]"},
            {"0,25\n0,5\n0,75", "two ways: [0.25, 0.5, 0.75] or [0, 25, 0, 5, 0, 75]"},
            {"1.234,5\n2.345,5\n", "two ways: [1234.5, 2345.5] or [1.234, 5, 2.345, 5]"},
            {"100,200,300\n400,500,600\n", "two ways: [100200300, 400500600] or [100, 200, 300, 400, 500, 600]"},
            {"1,5\n", "1, 5"},
            {"1,000,500\n", ""},
            {"1,000,500\n2\n", "two ways: [1000500, 2] or [1000, 500, 2]"},
            {"12 345\n67 890\n", "two ways: [12345, 67890] or [12, 345, 67, 890]"},
            {"12 345\n6\n", "two ways: [12345, 6] or [12, 345, 6]"},
            {"1,000\n12 345\n", "two ways: [1000, 12345] or [1000, 12, 345]"},
            {"1 000\n4 439", "1000, 4439"},
            {"12 345\n", "12, 345"},
        },
        ListShape::list, ListSource::pasted);
}

// Each entry keeps its bytes in the text it was given, so that a question's reader can judge what
// stands around it; "and" separates the entries of a question's list written without brackets.
TEST(UserList, EachEntryKeepsItsPlaceInTheText) {
    struct SpanCase {
        const char* text;
        ListSource source;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
    };
    const SpanCase cases[] = {
        {"1,000, 2,000 and 3", ListSource::question_run, {{0, 5}, {7, 12}, {17, 18}}},
        {"-$500, 1000, 2000%", ListSource::question_run, {{0, 5}, {7, 11}, {13, 18}}},
        {"1,000 and 2,000", ListSource::question_run, {{0, 5}, {10, 15}}},
        {"500, 2,000 thousand and 7", ListSource::question_run, {{0, 3}, {5, 19}, {24, 25}}},
        {" [1; 2,5] ", ListSource::typed, {{2, 3}, {5, 8}}},
        {"\"1,000\",7", ListSource::typed, {{1, 6}, {8, 9}}},
        {"1\u00a0000, 2", ListSource::question, {{0, 6}, {8, 9}}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = qo::read_user_list(c.text, ListShape::list, c.source);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rows.size(), 1u);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (const qo::ListEntry& e : read->rows[0]) spans.emplace_back(e.begin, e.end);
        EXPECT_EQ(spans, c.spans);
    }
    expect_readings({{"-$500, 1000, 2000%", "nan(-$500), 1000, 20"},
                     {"1,5 and 2", "decimal(1,5), 2"},
                     {"1,000, 2,000 thousand", "1000, nan(2,000 thousand)"},
                     {"1, 2 3", "1, nan(2 3)"},
                     {"1 000, 2", "1000, 2"},
                     {"2 500,75 and 3", "decimal(2 500,75), 3"},
                     {"12 345 and 6", "nan(12 345), 6"},
                     {"1,, 2", "no list"}},
                    ListShape::list, ListSource::question_run);
}

std::string bracketed(const char* text) {
    const auto read = qo::read_bracketed_list(text);
    if (read) return qo::json::write(*read);
    switch (read.error().kind) {
    case qo::ListRefusal::Kind::lines_differ:
    case qo::ListRefusal::Kind::two_readings:
        return "two ways: [" + read.error().numbers + "] or [" + read.error().entries + "]";
    case qo::ListRefusal::Kind::entry:
        return "entry " + std::string(text).substr(read.error().begin, read.error().end - read.error().begin);
    case qo::ListRefusal::Kind::not_a_list: break;
    }
    return "no list";
}

// A question's list in brackets, and the lists inside it: commas alone separate, and read as any
// list's commas do.
TEST(UserList, BracketedListsInAQuestion) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1,000, 2,000]", "[1000.0,2000.0]"},
        {"[5,001]", "[5001.0]"},
        {"[1,000]", "[1000.0]"},
        {"[1,500,2,000]", "[1500.0,2000.0]"},
        {"[1,000,000]", "[1000000.0]"},
        {"[3 000, 3200]", "[3000.0,3200.0]"},
        {"[3\u00a0000, 3200]", "[3000.0,3200.0]"},
        {"[1 000]", "[1000.0]"},
        {"[5 001, 1 000 000]", "[5001.0,1000000.0]"},
        {"[1,05]", "entry 1,05"},
        {"[05, 1]", "entry 05"},
        {"[1,00,000]", "entry 1,00,000"},
        {"[2\u202f500,75]", "entry 2\u202f500,75"},
        // White space separates no entries in a question, so a plain space before three digits
        // may group them there, and a comma beside it groups none ("[2 500,75]" was 2500 and 75).
        {"[2 500,75]", "entry 2 500,75"},
        {"[3 734,183]", "entry 3 734,183"},
        {"[12 345, 6]", "[12345.0,6.0]"},
        {"[1 000 2 000]", "entry 1 000 2 000"},
        {"[1\u00a0000, 2,000]", "entry 2,000"},
        {"[[1 000, 2], [2,5]]", "entry 2,5"},
        {"[1\u2007000]", "entry 1\u2007000"},
        {"[12,345]", "[12.0,345.0]"},
        {"[[1, 2], [3, 4]]", "[[1.0,2.0],[3.0,4.0]]"},
        {"[1, [2, [3]]]", "[1.0,[2.0,[3.0]]]"},
        {"[[1], 2, [3]]", "[[1.0],2.0,[3.0]]"},
        {"[]", "[]"},
        {"[[[1]]]", "[[[1.0]]]"},
        {"[1,000,500]", "two ways: [1000500] or [1000, 500]"},
        {"[1,5, 2,5]", "entry 1,5"},
        {"[1, 5%]", "entry 5%"},
        {"[1, 1/2]", "entry 1/2"},
        {"[1e999]", "entry 1e999"},
        {"[1, inf]", "entry inf"},
        {"[1 2]", "entry 1 2"},
        {"[1,]", "no list"},
        {"[,1]", "no list"},
        {"[[1][2]]", "no list"},
        {"[[1],]", "no list"},
        {"[[1], , [2]]", "no list"},
        {"[[[[1]]]]", "no list"},
        {"[1, 2", "no list"},
        {"[1, 2] x", "no list"},
        // A ";" separates as in a field.
        {"[1; 2]", "[1.0,2.0]"},
        {"[1,000;2,000]", "[1000.0,2000.0]"},
        {"[\"1\"]", "entry \"1\""},
        {"1, 2", "no list"},
    };
    for (const auto& [text, reading] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(bracketed(text), reading);
    }
}

// A spreadsheet's cells: each trimmed and unquoted, a blank line no row where tabs show the cells,
// and the tab written after every row no column.
TEST(UserList, PastedCells) {
    const std::string text = " 1\t\"2,5\"\t\n\n3\t4\t\n";
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : qo::pasted_cells(text)) {
        auto& out = cells.emplace_back();
        for (const qo::PastedCell& c : row) out.push_back(text.substr(c.begin, c.end - c.begin));
    }
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"1", "2,5"}, {"3", "4"}}));
    // Without a tab each line is one cell, a blank one included.
    EXPECT_EQ(qo::pasted_cells("a b\n\nc").size(), 3u);
}

TEST(UserList, RefusalsSayWhatToWrite) {
    EXPECT_EQ(qo::entry_refusal("abc", qo::EntryFault::not_a_number), "'abc' is not a number");
    EXPECT_EQ(qo::entry_refusal("1,5", qo::EntryFault::decimal_comma),
              "'1,5' is not a number: a comma only groups digits in threes, so write a decimal with a point (0.5, not "
              "0,5)");
    EXPECT_EQ(qo::entry_refusal("1,000,2", qo::EntryFault::ungrouped),
              "'1,000,2' is not a number: the list separates its entries with \", \", so a comma between digits groups "
              "them in threes: write 1,000 or 1000");
    // An entry no one types says which digits start with 0, and names a mark that looks like a
    // space but groups no digits.
    EXPECT_EQ(qo::entry_refusal("05", qo::EntryFault::leading_zero),
              "'05' is not a number: no number starts with 0 and another digit, as '05' does");
    EXPECT_EQ(qo::entry_refusal("-05", qo::EntryFault::leading_zero),
              "'-05' is not a number: no number starts with 0 and another digit, as '05' does");
    EXPECT_EQ(qo::entry_refusal("1,00,000", qo::EntryFault::leading_zero),
              "'1,00,000' is not a number: no number starts with 0 and another digit, as '00' does; group digits "
              "in threes with a comma or a space (1,000 or 1 000), or write them together (1000)");
    EXPECT_EQ(qo::entry_refusal("1  000", qo::EntryFault::leading_zero),
              "'1  000' is not a number: no number starts with 0 and another digit, as '000' does; group digits "
              "in threes with a comma or a space (1,000 or 1 000), or write them together (1000)");
    EXPECT_EQ(qo::entry_refusal("1\u2007000", qo::EntryFault::typeset_space),
              "'1\u2007000' is not a number: U+2007 between digits neither groups them nor separates entries; group "
              "digits with a comma or a space (1,000 or 1 000), and separate entries with a comma");
    const auto read = qo::read_user_list("1,000,500", ListShape::list, ListSource::typed);
    ASSERT_FALSE(read);
    EXPECT_EQ(qo::two_readings_refusal("1,000,500", read.error()),
              "'1,000,500' reads two ways, as [1000500] or as [1000, 500]: write the one meant as it is shown here");
}

} // namespace
