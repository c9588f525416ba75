/*
 * Checks how finish_svg turns a drawn body, title and caption into a complete SVG document and
 * appends it to a caller-owned list of figures. The list is the only state carried between calls:
 * its length decides the next figure's number, which goes into the slug and the element ids.
 * Because of that, each test starts with an empty vector, and the order of calls within a test
 * matters. The stylesheet, the escaping and the number formatting that feed the document are
 * checked separately.
 */
#include "figure_checks.hpp"
#include "figures/svg.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;

TEST(FiguresStylesheet, ThirtyRulesInTwelveHundredThirtyBytes) {
    EXPECT_EQ(kStylesheet.size(), 1230u);
    std::size_t rules = 0;
    // Adds 1 for each closing brace, which equals the number of rules only while no rule is nested
    // in another, as in a media block.
    for (char c : kStylesheet) rules += c == '}';
    EXPECT_EQ(rules, 30u);
    EXPECT_TRUE(kStylesheet.starts_with(".qop-g{stroke:#8a879455;stroke-width:1}.qop-f{"));
    EXPECT_TRUE(kStylesheet.ends_with(".qop-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}"));
    EXPECT_EQ(kStylesheet.find_first_of(" \n"), std::string_view::npos);
}

TEST(FiguresFinishSvg, WritesTheWholeDocument) {
    std::vector<Figure> figures;
    // The first argument starts with a space because it is joined to the caption with no
    // separator: "C." and " Your inputs: x = 1." give one sentence after the other.
    finish_svg(" Your inputs: x = 1.", "act-accumulated-value", figures,
               FigureParts{"T", R"(<rect class="qop-f" x="1" y="2" width="3" height="4"/>)", "C."});
    ASSERT_EQ(figures.size(), 1u);
    const Figure& f = figures[0];
    EXPECT_EQ(f.slug, "act-accumulated-value-live-1");
    EXPECT_EQ(f.title, "T");
    EXPECT_EQ(f.caption, "C. Your inputs: x = 1.");
    std::string want =
        R"(<svg class="qop" viewBox="0 0 520 340" role="img" aria-labelledby="qor-act-accumulated-value-1-t" )"
        R"(aria-describedby="qor-act-accumulated-value-1-d" xmlns="http://www.w3.org/2000/svg" )"
        R"(font-family="system-ui, sans-serif" font-size="12" width="520" height="340"><style>)" +
        std::string(kStylesheet) +
        R"(</style><title id="qor-act-accumulated-value-1-t">T</title>)"
        R"(<desc id="qor-act-accumulated-value-1-d">C. Your inputs: x = 1.</desc>)"
        R"(<rect class="qop-f" x="1" y="2" width="3" height="4"/></svg>)";
    // The whole string is compared, so even a change in attribute order fails here.
    EXPECT_EQ(f.svg, want);
    EXPECT_EQ(qo_test::xml_fault(f.svg), "");
}

TEST(FiguresFinishSvg, NumbersOnlyTheFiguresKeptAndStopsAtFour) {
    std::vector<Figure> figures;
    finish_svg("", "k", figures, std::nullopt); // draws nothing, uses no number
    // The fifth call finds four figures in the list and adds nothing, so t0 to t3 stay, numbered 1
    // to 4.
    for (int n = 0; n < 5; ++n) finish_svg("", "k", figures, FigureParts{"t" + std::to_string(n), "", ""});
    ASSERT_EQ(figures.size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(figures[n].slug, "k-live-" + std::to_string(n + 1));
        EXPECT_EQ(figures[n].title, "t" + std::to_string(n));
        EXPECT_NE(figures[n].svg.find("id=\"qor-k-" + std::to_string(n + 1) + "-t\""), std::string::npos);
    }
}

TEST(FiguresFinishSvg, EscapesTitleAndCaptionInTheDocumentOnly) {
    std::vector<Figure> figures;
    // The apostrophes stay as they are in the document, while the stored title keeps the raw text.
    finish_svg("", "k", figures, FigureParts{R"(a<b & "c" 'd')", "", ""});
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].title, R"(a<b & "c" 'd')");
    EXPECT_NE(figures[0].svg.find(R"(<title id="qor-k-1-t">a&lt;b &amp; &quot;c&quot; 'd'</title>)"),
              std::string::npos);
    EXPECT_NE(figures[0].svg.find(R"(<desc id="qor-k-1-d"></desc></svg>)"), std::string::npos);
    EXPECT_EQ(qo_test::xml_fault(figures[0].svg), "");
}

TEST(FiguresFinishSvg, GivesEveryClipPlaceholderTheFiguresClipId) {
    std::vector<Figure> figures;
    finish_svg("", "k", figures, FigureParts{"first", "<g/>", ""});
    // The body closes the group that clip_group_open starts, and the extra use element puts a
    // placeholder outside that group, so replacing just the first occurrence would fail.
    std::string body = clip_group_open(96, 44, 408, 234) + R"(<path d="M1,2"/></g><use href="#CLIPID"/>)";
    finish_svg("", "k", figures, FigureParts{"second", body, ""});
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_NE(figures[0].svg.find("<g/></svg>"), std::string::npos);
    const std::string& svg = figures[1].svg;
    EXPECT_EQ(svg.find("CLIPID"), std::string::npos);
    // The second raw string needs the ~ delimiter because its text contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    EXPECT_NE(svg.find(R"(<clipPath id="qor-k-2-k"><rect x="96" y="44" width="408" height="234"/></clipPath>)"
                       R"~(<g clip-path="url(#qor-k-2-k)"><path d="M1,2"/></g><use href="#qor-k-2-k"/></svg>)~"),
              std::string::npos);
    EXPECT_EQ(qo_test::xml_fault(svg), "");
}

TEST(FiguresXmlEscape, ReplacesTheFourCharactersOnce) {
    // "&lt;" must become "&amp;lt;": input is taken as plain text even if it looks escaped, and
    // ampersands written by the escaping are not escaped again.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain 'quoted' text", "plain 'quoted' text"},
        {"a & b", "a &amp; b"},
        {"&lt;", "&amp;lt;"},
        {R"(<"x">)", "&lt;&quot;x&quot;&gt;"},
        {"µ ≤ 5", "µ ≤ 5"},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(xml_escape(in), want);
    }
}

TEST(FiguresNumberForms, OneDecimalForDataShortestForConstants) {
    EXPECT_EQ(px(123.45), "123.5");
    EXPECT_EQ(px(96), "96.0");
    EXPECT_EQ(px(0.04), "0.0");
    EXPECT_EQ(num(96), "96");
    EXPECT_EQ(num(2.5), "2.5");
}

} // namespace
