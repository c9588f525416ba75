/*
 * Checks the SVG text that is drawn for truth tables and Karnaugh maps, with cells passed in
 * directly and no procedure run. Cells are listed by assignment number, the first variable being
 * the highest binary digit, and most tests store that number as the cell's value so a misplaced
 * cell is visible. The expected fragments hold exact coordinates, so a change of spacing, font
 * size or attribute order shows up here. Small helpers make the names and cells and pull out texts
 * by CSS class.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
using qo_test::occurrences;

std::vector<std::string> names(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::string(1, static_cast<char>('a' + i)));
    return out;
}

// Cell r holds r, so each cell's text says which assignment it shows.
std::vector<TruthCell> numbered(std::size_t n) {
    // The leading true marks the cell as having a value. A cell with false there is drawn as a
    // dash in a table and as an empty field in a map.
    std::vector<TruthCell> out;
    for (std::size_t r = 0; r < n; ++r) out.push_back({true, static_cast<double>(r)});
    return out;
}

std::vector<std::string> texts_of(const std::string& body, const std::string& css) {
    std::vector<std::string> out;
    // The class must match up to its closing quote, so asking for "qop-t" does not also return
    // "qop-bt". Texts come back as they stand in the SVG, with escapes such as &amp; left in. The
    // pattern needs a name of its own because the iterators keep pointing to it.
    const std::regex text("<text class=\"" + css + "\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), text); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(FiguresTruthDraw, TableSizesFollowRowsAndColumns) {
    // Columns are 72 wide here and the table is centred on x = 260. Two variables and one series
    // take 3 × 72 = 216, from 152 to 368, so the rule after two columns is at 296. The height is
    // one header line plus a line per assignment: 5 × 24 = 120 from 124 to 244, while 17 lines
    // share 300 from 34 to 334.
    const struct {
        std::size_t variables, series;
        const char* header;   // the first header text
        const char* rule;     // the vertical rule
        const char* font;     // of every text
        std::string last_row; // the last series cell's text
    } cases[] = {
        {2, 1, R"(<text class="qop-bt" x="188.0" y="141.3" text-anchor="middle" font-size="14">a</text>)",
         R"(<line class="qop-g" x1="296.0" y1="124.0" x2="296.0" y2="244.0"/>)", R"(font-size="14")", ">3</text>"},
        {4, 2, R"(<text class="qop-bt" x="80.0" y="46.7" text-anchor="middle" font-size="13">a</text>)",
         R"(<line class="qop-g" x1="332.0" y1="34.0" x2="332.0" y2="334.0"/>)", R"(font-size="13")", ">15</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variables);
        std::vector<TruthColumn> columns;
        for (std::size_t j = 0; j < c.series; ++j)
            columns.push_back({fmt::format("v{}", j), numbered(std::size_t{1} << c.variables)});
        std::string body = draw_truth_table(names(c.variables), columns, false, 0, "");
        EXPECT_TRUE(body.starts_with(c.header)) << body.substr(0, 200);
        EXPECT_NE(body.find(c.rule), std::string::npos);
        // Equal counts mean that no text has a font size other than the expected one.
        EXPECT_EQ(occurrences(body, "font-size="), occurrences(body, c.font));
        EXPECT_TRUE(body.ends_with(c.last_row));
        EXPECT_EQ(occurrences(body, "qop-mt"), 0u); // no note
        EXPECT_EQ(qo_test::xml_fault("<svg>" + body + "</svg>"), "");
    }
}

TEST(FiguresTruthDraw, HeaderNamesAreCutToTheColumnWidth) {
    const struct {
        std::size_t variables, series;
        const char* shown;
    } cases[] = {{2, 1, "probabi..."}, {4, 4, "proba..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        // The columns have no cells at all, yet their headers must still be drawn.
        std::vector<TruthColumn> columns(c.series, TruthColumn{"probability", {}});
        std::vector<std::string> header =
            texts_of(draw_truth_table(names(c.variables), columns, false, 0, "note"), "qop-bt");
        // Guards the index below. Variable headers come first, so the entry at index c.variables
        // is the first series header. The cut includes the dots: 10 characters with three columns
        // and 8 with eight.
        ASSERT_GT(header.size(), c.variables);
        EXPECT_EQ(header[c.variables], c.shown);
    }
}

TEST(FiguresTruthDraw, TableRowsCellsAndTheRing) {
    // Only three cells for four rows: the third is marked as having no value and the fourth is not
    // there, and both rows end in a dash. Numbers sit on bars with the class qop-bt, so they are
    // absent from the qop-t texts checked below.
    std::vector<TruthColumn> columns{{"x", {{true, 0.5}, {true, 0}, {false, 0}}}};
    std::string body = draw_truth_table({"p", "q"}, columns, true, 2, "p & q");
    EXPECT_TRUE(body.starts_with(R"(<text class="qop-mt" x="96" y="20">p &amp; q</text>)"));
    // Row 1 is p = 0, q = 1; the digits of each row in variable order.
    EXPECT_EQ(texts_of(body, "qop-t"), (std::vector<std::string>{"0", "0", "0", "1", "1", "0", "-", "1", "1", "-"}));
    EXPECT_NE(body.find(R"(<rect class="qop-b" x="299.0" y="149.0" width="66.0" height="22.0"/>)"
                        R"(<text class="qop-bt" x="332.0" y="165.3" text-anchor="middle" font-size="14">0.5</text>)"),
              std::string::npos)
        << body;
    // A zero has a bar class of its own, qop-b4, which tells it apart from a missing value.
    EXPECT_NE(body.find(R"(<rect class="qop-b4" x="299.0" y="173.0")"), std::string::npos);
    // Row 2 is the fourth line, at 124 + 3 × 24 = 196. The ring reaches 2 beyond the table on each
    // side, which makes it 216 + 4 = 220 wide.
    EXPECT_NE(body.find(R"(<rect class="qop-k" x="150.0" y="196.0" width="220.0" height="24.0"/>)"), std::string::npos);

    // Six columns give 6 × 72 + 4 = 436, and 17 lines in 300 give a height of 17.6.
    std::vector<TruthColumn> four{{"x", numbered(16)}, {"y", numbered(16)}};
    EXPECT_NE(draw_truth_table(names(4), four, true, 0, "").find(R"(width="436.0" height="17.6"/>)"),
              std::string::npos);
}

TEST(FiguresTruthDraw, KarnaughMapsOfFiveAndSixVariables) {
    // Five variables split into two for the rows and three for the columns. The ring is asked for
    // by assignment number 26, not by its place on the map, and must land on the cell showing 26.
    std::string five = draw_karnaugh_map(names(5), numbered(32), true, 26, "");
    std::vector<std::string> labels = texts_of(five, "qop-lt");
    EXPECT_EQ(labels, (std::vector<std::string>{"000", "001", "011", "010", "110", "111", "101", "100", "00", "01",
                                                "11", "10"}));
    EXPECT_TRUE(five.starts_with(R"(<text class="qop-l" x="310.0" y="48" text-anchor="middle">c d e</text>)"
                                 R"(<text class="qop-l" x="80.0" y="68.0" text-anchor="end">a b</text>)"));
    // Row 2 (Gray 11), column 3 (Gray 010): assignment 3 x 8 + 2.
    EXPECT_NE(five.find(R"(<rect class="qop-b" x="262.5" y="169.0" width="45.5" height="45.5"/>)"
                        R"(<text class="qop-bt" x="285.2" y="197.7" text-anchor="middle" font-size="14">26</text>)"
                        R"(<rect class="qop-k" x="260.5" y="167.0" width="49.5" height="49.5"/>)"),
              std::string::npos)
        << five;
    EXPECT_EQ(occurrences(five, R"(<rect class="qop-k")"), 1u);

    std::vector<TruthCell> missing = numbered(64);
    // Assignment 0 loses its value. It would have been the only zero, so the other 63 cells all
    // have the plain bar class.
    missing[0] = {};
    std::string six = draw_karnaugh_map(names(6), missing, false, 0, "");
    EXPECT_NE(six.find(R"(<rect class="qop-f" x="190.0" y="74.0" width="28.0" height="28.0"/>)"), std::string::npos)
        << six;
    EXPECT_NE(six.find(R"(font-size="12">1</text>)"), std::string::npos);
    EXPECT_EQ(occurrences(six, R"(<rect class="qop-b)"), 63u);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + six + "</svg>"), "");
}

TEST(FiguresTruthDraw, GrayBits) {
    EXPECT_EQ(gray_bits(0, 0), "");
    // The number is written as plain binary padded to the given width, with no conversion to Gray
    // code: 5 gives 101, whereas its Gray code would be 111. Width 0 gives an empty text.
    EXPECT_EQ(gray_bits(5, 3), "101");
    EXPECT_EQ(gray_bits(2, 2), "10");
}

} // namespace
