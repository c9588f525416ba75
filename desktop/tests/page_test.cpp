// The capability page: what its cards show for each outcome, the form's editors and reset, and
// its figures' theme re-render, which must never bring back the figures of earlier inputs.
#include "app/events.hpp"
#include "app/figure_textures.hpp"
#include "app/launch.hpp"
#include "app/look.hpp"
#include "app/page.hpp"
#include "app/state.hpp"
#include "app/ui.hpp"
#include "compute.hpp"
#include "page_view.hpp"
#include "raster.hpp"
#include "search.hpp"

#include <SDL2/SDL_scancode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace kavori;

// What the cards show

TEST(Banner, TitleForEveryOutcomeCode) {
    // Exact matching shows in the last two rows: the lower-case code and the empty one fall back
    // to the title that INTERNAL_ERROR also has.
    const std::pair<const char*, const char*> cases[] = {
        {"SOLVED", "Answer"},
        {"AMBIGUOUS", "More than one reading"},
        {"OUT_OF_SCOPE", "Outside this model"},
        {"NEEDS_INPUT", "A value is missing"},
        {"INVALID_INPUT", "An input cannot be used"},
        {"UNRECOGNIZED_FORMAT", "Not understood"},
        {"INTERNAL_ERROR", "Not computed"},
        {"solved", "Not computed"}, // codes are exact texts
        {"", "Not computed"},
    };
    for (auto [code, title] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(outcome_title(code), title);
    }
}

TEST(Banner, ElapsedTimeHasFewerDecimalsAsItGrows) {
    // The cases sit around the two changes of precision: 0.994 still has two decimals and 1 has
    // one, 99.94 still has one and 100 has none.
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.50 ms"}, {0, "0.00 ms"},     {0.994, "0.99 ms"}, {12.34, "12.3 ms"},
        {1, "1.0 ms"},    {99.94, "99.9 ms"}, {250, "250 ms"},    {100, "100 ms"},
    };
    for (auto [ms, text] : cases) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(format_elapsed(ms), text);
    }
}

// Builds a solved result with a fixed equation line and a fixed time, which the tests below
// compare as texts; 12.34 ms has to appear as "12.3 ms".
ComputeResult solved(std::vector<ValueRow> values, std::vector<std::string> assumptions = {}) {
    ComputeResult r;
    r.outcome = "SOLVED";
    r.solved = true;
    r.values = std::move(values);
    r.equation_line = "Accumulated value: AV = P(1+i)^t";
    r.assumptions = std::move(assumptions);
    r.elapsed_ms = 12.34;
    return r;
}

TEST(Banner, AnUnsolvedResultShowsItsTitleAndMessageOnly) {
    ComputeResult r;
    r.outcome = "NEEDS_INPUT";
    r.message = "act_accumulated_value needs P.";
    r.values = {{"AV", "", "1", "1", ""}}; // whatever an unsolved result carries is not shown
    r.assumptions = {"0 < i < 1"};
    const BannerView v = banner_view(r);
    EXPECT_EQ(v.title, "A value is missing");
    EXPECT_FALSE(v.success);
    EXPECT_EQ(v.message, "act_accumulated_value needs P.");
    EXPECT_TRUE(v.chips.empty());
    EXPECT_FALSE(v.assumptions);
    EXPECT_EQ(v.elapsed, "");

    // The message is 3 characters before the brackets, 50000 brackets and 18 after them, hence the
    // 50021 in the sentence. The cut keeps both ends, so the reason at the end of the refusal
    // stays readable.
    r.message = "i='" + std::string(50000, '[') + "' is not a number.";
    const std::string shown = banner_view(r).message;
    EXPECT_LT(shown.size(), 1000u) << "a huge refusal is shown in part";
    EXPECT_TRUE(shown.ends_with("' is not a number. (the first 400 and the last 100 of its 50021 characters)"))
        << shown;
}

TEST(Banner, ASolvedResultShowsChipsAssumptionsAndTime) {
    // The row's third text is the rounded one the chip shows, the fourth has every digit and is
    // what gets copied. Only the second row has a unit, so only its copy ends in one.
    const BannerView v = banner_view(
        solved({{"AV", "accumulated value", "1628.89", "1628.894626777442", ""}, {"L", "loan", "1000", "1000", "USD"}},
               {"0 < i < 1", "0 <= t <= 200"}));
    EXPECT_EQ(v.title, "Answer");
    EXPECT_TRUE(v.success);
    EXPECT_EQ(v.message, "");
    ASSERT_EQ(v.chips.size(), 2u);
    EXPECT_EQ(v.chips[0].symbol, "AV");
    EXPECT_EQ(v.chips[0].text, "1628.89");
    EXPECT_EQ(v.chips[0].copy, "1628.894626777442") << "a dimensionless value copies the bare number";
    EXPECT_EQ(v.chips[0].hover, "1628.894626777442");
    EXPECT_EQ(v.chips[0].meaning, "accumulated value");
    EXPECT_EQ(v.chips[1].copy, "1000 USD");
    EXPECT_EQ(v.chips[1].unit, "USD");
    EXPECT_EQ(v.equation_line, "Accumulated value: AV = P(1+i)^t");
    EXPECT_EQ(v.assumptions, "Assumes: 0 < i < 1; 0 <= t <= 200");
    EXPECT_EQ(v.elapsed, "Computed in 12.3 ms on this computer.");

    // The line is absent rather than empty, so the card can tell "nothing assumed" from a text to
    // draw.
    EXPECT_FALSE(banner_view(solved({})).assumptions) << "no assumptions, no line";
}

TEST(Banner, LongValuesAreCutForShowingButCopiedWhole) {
    // One character over the limit of 1500, the shortest text that has to be cut.
    const std::string ascii(1501, '7');
    std::string accented;
    // Each of these letters takes two bytes in UTF-8, so 1500 of them are 3000 bytes. A limit
    // counted in bytes would stop after 750 letters, and an odd one would split a letter.
    for (int i = 0; i < 1501; ++i) accented += "\u00e9";
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {std::string(1500, '7'), std::string(1500, '7')},
        {ascii, std::string(1500, '7') + " \u2026"},
        {accented, accented.substr(0, 3000) + " \u2026"}, // characters, not bytes
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(shown_value_text(c.text), c.shown);
    }
    const BannerView v = banner_view(solved({{"x", "", ascii, ascii + "1", ""}}));
    // The 4 extra bytes are the space and the three-byte ellipsis. The copy comes from the
    // full-digit text, one character longer than the shown one, which proves that the cut does not
    // reach it.
    EXPECT_EQ(v.chips[0].text.size(), 1500u + 4u);
    EXPECT_EQ(v.chips[0].copy, ascii + "1");
}

TEST(Banner, AListIsHoveredWithSpacesBetweenItemsAndCopiedCompact) {
    struct Case {
        const char* copy;
        const char* hover;
    };
    // Spaces are added only after commas that separate items, so the scan has to track texts: in
    // the third case the escaped quote does not end the key, and the comma after it stays as it
    // is. The copy is unchanged in each case.
    const Case cases[] = {
        {"[0.05,0.0736842105263,0.113636363636]", "[0.05, 0.0736842105263, 0.113636363636]"},
        {"[[1,2],[3,4]]", "[[1, 2], [3, 4]]"},
        {R"({"a":"x,y","b\",c":[1,2]})", R"({"a":"x,y", "b\",c":[1, 2]})"}, // commas inside texts stay
        {"a,b", "a,b"},                                                     // a text output as it is
        {"1628.894626777442", "1628.894626777442"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        const BannerView v = banner_view(solved({{"qx", "", "[…]", c.copy, ""}}));
        EXPECT_EQ(v.chips[0].hover, c.hover);
        EXPECT_EQ(v.chips[0].copy, c.copy);
    }
}

TEST(Banner, ALongListIsHoveredUpToItsLastWholeItemWithinTheLimit) {
    // 301 probabilities at every digit: taller than the window as a tooltip.
    std::string copy = "[";
    // Seventeen significant digits make most items about twenty characters long, so the 301 of
    // them run far past the 1500 character limit and force a cut.
    for (int k = 0; k <= 300; ++k) copy += (k ? "," : "") + fmt::format("{:.17g}", 0.1353352832366127 / (k + 1));
    copy += "]";
    const BannerView v = banner_view(solved({{"g", "", "[…]", copy, ""}}));
    const std::string& hover = v.chips[0].hover;
    // Stops here on failure, since the lines below remove this ending by its length: comma, space
    // and a three-byte ellipsis, 5 bytes.
    ASSERT_TRUE(hover.ends_with(", \u2026")) << hover.substr(hover.size() - 40);
    EXPECT_LE(hover.size(), 1500u + 4u);
    // The lower bound shows that only the item that did not fit was dropped, not a large part of
    // the list.
    EXPECT_GT(hover.size(), 1400u);
    const std::string items = hover.substr(0, hover.size() - 5); // without ", …"
    // Only the first 20 bytes are compared, because they end before the first space that the hover
    // text adds and the copy lacks.
    EXPECT_TRUE(copy.starts_with(items.substr(0, 20)));
    // Takes the text after the last space, which is the last item shown, and looks for it in the
    // copy with a comma behind it. An item cut in the middle would be followed by another digit
    // there and would not be found.
    EXPECT_NE(copy.find(items.substr(items.rfind(' ') + 1) + ","), std::string::npos) << "a whole item ends it";
    EXPECT_EQ(v.chips[0].copy, copy);

    // A text without items is cut at the limit itself.
    const std::string word(1600, 'x');
    EXPECT_EQ(banner_view(solved({{"w", "", "x", word, ""}})).chips[0].hover, std::string(1500, 'x') + " \u2026");
}

TEST(Header, KickerIsDisplayNameAndTopicInCapitals) {
    EXPECT_EQ(header_kicker(model_display_name("actuarial_science"), "Interest theory"),
              "ACTUARIAL SCIENCE AND INSURANCE \u00B7 INTEREST THEORY");
    // An id that the catalogue does not know is shown as itself instead of failing.
    EXPECT_EQ(model_display_name("no_such_model"), "no_such_model");
    // Capitals can lengthen a text: the sharp s becomes two letters, so the result cannot be
    // written over the input byte by byte. The separator stays even when there is no topic.
    EXPECT_EQ(header_kicker("Straße", ""), "STRASSE \u00B7 ");
}

// The reading of the question

SearchHit hit(std::string key) {
    // Sets only the key and the installed model, the two parts that the reading card tests depend
    // on; the other members keep their defaults.
    SearchHit h;
    h.key = std::move(key);
    h.model = kInstalledModel;
    return h;
}

TEST(Reading, CardShownOnlyForThePageTheQuestionOpened) {
    AskReading reading;
    reading.hit = hit("act_accumulated_value");
    reading.alternatives = {hit("act_perpetuity")};
    using Asked = std::optional<std::pair<std::string_view, std::string>>;
    // The page that the question opened, as a pair of model and key. It is empty when the page was
    // opened in some other way.
    const Asked asked_av{std::pair{kInstalledModel, std::string("act_accumulated_value")}};
    const Asked asked_perp{std::pair{kInstalledModel, std::string("act_perpetuity")}};
    const Asked asked_other{std::pair{kInstalledModel, std::string("act_annuity_certain")}};
    struct Case {
        const char* what;
        Asked asked;
        bool has_reading;
        const char* key;
        // Three outcomes: true for the reading's best hit, false for one of its alternatives, and
        // none when the page shows no card at all. False therefore still means a card.
        std::optional<bool> own;
    };
    // A card needs all of these at once: a reading, a page opened by a question, that same page
    // still being shown, and its key named by the reading. The last four rows each break one of
    // them.
    const Case cases[] = {
        {"the reading's own capability", asked_av, true, "act_accumulated_value", true},
        {"an alternative the user chose", asked_perp, true, "act_perpetuity", false},
        {"opened from the catalogue", std::nullopt, true, "act_accumulated_value", std::nullopt},
        {"another page than the asked one", asked_av, true, "act_perpetuity", std::nullopt},
        {"a page the reading does not name", asked_other, true, "act_annuity_certain", std::nullopt},
        {"no reading", asked_av, false, "act_accumulated_value", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AskReading> r = c.has_reading ? std::optional(reading) : std::nullopt;
        EXPECT_EQ(reading_card_own(c.asked, r, kInstalledModel, c.key), c.own);
    }
    // The key matches here but the model does not, so the key alone must not be enough.
    EXPECT_EQ(reading_card_own(asked_av, reading, "other_model", "act_accumulated_value"), std::nullopt);
}

TEST(Reading, ReadInputsAreListedWithTheirUnits) {
    AskReading r;
    EXPECT_EQ(read_inputs_line(r), std::nullopt);
    // One input has a unit and one has none; the one without must not leave a space before the
    // full stop.
    r.inputs = {{"P", "1000", "USD"}, {"i", "0.05", ""}};
    EXPECT_EQ(read_inputs_line(r), "Read from the question: P = 1000 USD, i = 0.05.");
}

// The form

FormField field(std::string symbol, std::string type = "number", bool required = true, std::string unit_hint = "") {
    // Builds an input whose meaning is derived from its symbol, so a test can tell from a label
    // which field it came from.
    FormField f;
    f.symbol = std::move(symbol);
    f.meaning = "meaning of " + f.symbol;
    f.type_name = std::move(type);
    f.required = required;
    f.unit_hint = std::move(unit_hint);
    return f;
}

TEST(Form, ColumnsFollowTheCardWidth) {
    // Each column needs 330 points and there are at most three: 659 still gives one, 660 two, 990
    // three, and 4000 stays at three. Width 0 gives one, so the form has a column even before it
    // has room.
    const std::pair<float, int> cases[] = {{0, 1},   {329, 1}, {330, 1}, {659, 1},
                                           {660, 2}, {700, 2}, {990, 3}, {4000, 3}};
    for (auto [width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(form_columns(width), columns);
    }
}

TEST(Form, TheTargetsOwnInputIsHidden) {
    CapForm form;
    form.fields = {field("a"), field("b"), field("c")};
    // The result holds positions in form.fields, not copies, so hiding "b" leaves 0 and 2 and an
    // editor still writes to the right field.
    EXPECT_EQ(shown_fields(form), (std::vector<std::size_t>{0, 1, 2}));
    form.target = "b";
    EXPECT_EQ(shown_fields(form), (std::vector<std::size_t>{0, 2}));
    form.target = "c";
    EXPECT_EQ(shown_fields(form), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(target_text(form), "c \u2014 meaning of c");
    // A target that is not among the fields has no meaning to add, so its symbol stands alone.
    form.target = "z";
    EXPECT_EQ(target_text(form), "z");
    form.target.reset();
    EXPECT_EQ(target_text(form), "");
}

TEST(Form, AUnitEditorOnlyForAnInputWithAUnit) {
    struct Case {
        const char* hint;
        float width;
        bool editor;
        float value_width;
    };
    // Without a unit editor the value gets the width less 8: 400 gives 392. With one it gets the
    // width less 104: 400 gives 296. Neither goes below 60, as the widths 100 and 20 show. A hint
    // of "1" counts as no unit.
    const Case cases[] = {
        {"", 400, false, 392},  {"1", 400, false, 392}, {"m/s", 400, true, 296},
        {"m/s", 100, true, 60}, {"", 20, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        const FormField f = field("v", "number", true, c.hint);
        EXPECT_EQ(has_unit_editor(f), c.editor);
        EXPECT_FLOAT_EQ(value_editor_width(c.width, f), c.value_width);
    }
}

TEST(Form, DropDownsOfChoicesAndBooleans) {
    FormField kind = field("kind", "choice", false);
    kind.choices = {"interest", "discount"};
    EXPECT_TRUE(is_choice_field(kind));
    EXPECT_EQ(choice_closed_text(kind), "\u2014 default \u2014");
    // Three entries for two choices: an optional input also offers its default, placed first. Once
    // the input is required, that entry goes and the closed text asks for a choice instead.
    const auto entries = choice_entries(kind);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "\u2014 default \u2014");
    EXPECT_EQ(entries[0].value, "") << "the default entry empties the value";
    EXPECT_EQ(entries[2].value, "discount");

    kind.required = true;
    EXPECT_EQ(choice_closed_text(kind), "\u2014 choose \u2014");
    EXPECT_EQ(choice_entries(kind).size(), 2u);
    kind.value = "interest";
    EXPECT_EQ(choice_closed_text(kind), "interest");

    // A boolean has no choices of its own; its two entries come from the type. Being required, it
    // gets no default entry.
    const FormField flag = field("due", "boolean");
    EXPECT_TRUE(is_choice_field(flag));
    const auto b = choice_entries(flag);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].value, "true");
    EXPECT_EQ(b[1].value, "false");
    EXPECT_FALSE(is_choice_field(field("n", "integer")));
}

TEST(Form, HintsOfEmptyTextFields) {
    // List hints show the notation whether or not the input is required, while the hint about the
    // default appears only for an optional number. A required number and a type without a known
    // notation get no hint.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"vector", true, "e.g. 1, 2, 3"},
        {"vector", false, "e.g. 1, 2, 3"},
        {"matrix", true, "e.g. [[1, 2], [3, 4]]"},
        {"number", false, "leave empty for the default"},
        {"number", true, ""},
        {"edges", true, ""},
    };
    for (auto [type, required, hint] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(value_hint(field("x", type, required)), hint);
    }
}

TEST(Form, ResetRestoresTheWorkedExampleAndTheFirstTarget) {
    CapForm form;
    form.fields = {field("P"), field("i", "number", true, "1")};
    form.fields[0].example_value = "1000";
    form.fields[1].example_value = "0.05";
    form.fields[1].example_unit = "";
    // An emptied value, an unusable value and a foreign unit: reset has to overwrite all three,
    // and the unit goes back to the example's empty one instead of keeping "%".
    form.fields[0].value = "";
    form.fields[1].value = "abc";
    form.fields[1].unit = "%";
    form.default_target = "P";
    form.target = "i";
    reset_form(form);
    EXPECT_EQ(form.fields[0].value, "1000");
    EXPECT_EQ(form.fields[1].value, "0.05");
    EXPECT_EQ(form.fields[1].unit, "");
    EXPECT_EQ(form.target, "P");
    // Without a default target, reset also clears a target that is set, here the "P" from the
    // reset before.
    form.default_target.reset();
    reset_form(form);
    EXPECT_EQ(form.target, std::nullopt);
}

TEST(Form, ListsAndMatricesAreShownAsTheComputationReadsThem) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* type;
        const char* value;
        const char* heading;
        Rows rows;
    };
    // In a vector, brackets, spaces, commas and semicolons only set entries apart. In a matrix a
    // semicolon ends a row, and the empty row between two of them is dropped: "100 150 175; 110
    // 168 0;; 120 0 0" has three rows, not four.
    const Case cases[] = {
        {"vector", " [100, 95.5 ;90] ", "3 entries", {{"100", "95.5", "90"}}},
        {"vector", "7", "1 entry", {{"7"}}},
        {"matrix",
         "100 150 175; 110 168 0;; 120 0 0",
         "3 rows \u00D7 3 columns",
         {{"100", "150", "175"}, {"110", "168", "0"}, {"120", "0", "0"}}},
        {"matrix", "[[1, 2], [3, 4]]", "2 rows \u00D7 2 columns", {{"1", "2"}, {"3", "4"}}},
        {"matrix", "1 2 3", "1 row \u00D7 3 columns", {{"1", "2", "3"}}},
        {"matrix", "1 2 3; 4 5", "2 rows of different lengths", {{"1", "2", "3"}, {"4", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FormField f = field("T", c.type);
        f.value = c.value;
        const std::optional<ListView> view = list_view(f);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->heading, c.heading);
        EXPECT_EQ(view->rows, c.rows);
        EXPECT_EQ(view->matrix, std::string_view(c.type) == "matrix");
        // Only the last case is ragged. Its heading gives no column count, because rows of 3 and 2
        // entries have none in common.
        EXPECT_EQ(view->ragged, std::string_view(c.heading).ends_with("different lengths"));
        EXPECT_EQ(view->more, "");
    }
    // No view at all, as opposed to an empty one, when only spaces or separators were typed, or
    // when the type is not a list, even if the text would split like one.
    for (auto [type, value] : {std::pair{"vector", "  "}, {"matrix", " ; ;"}, {"number", "1, 2, 3"}, {"text", "a b"}}) {
        SCOPED_TRACE(value);
        FormField f = field("T", type);
        f.value = value;
        EXPECT_FALSE(list_view(f));
    }
}

TEST(Form, AVeryLongListShowsItsFirstEntriesAndSaysHowManyMore) {
    FormField amounts = field("amounts", "vector");
    // Leaves a comma and a space after the last number; they must not add an entry, so the count
    // stays at 5000. With 400 shown, 4600 are left over.
    for (int k = 1; k <= 5000; ++k) amounts.value += std::to_string(k) + ", ";
    std::optional<ListView> view = list_view(amounts);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->heading, "5000 entries");
    ASSERT_EQ(view->rows.size(), 1u);
    EXPECT_EQ(view->rows[0].size(), kMaxListViewEntries);
    EXPECT_EQ(view->rows[0].back(), std::to_string(kMaxListViewEntries));
    EXPECT_EQ(view->more, "\u2026 and 4600 more entries");

    // A matrix is cut inside the row that reaches the limit; later rows are left out.
    FormField triangle = field("T", "matrix");
    // 30 rows of 15 are 450 entries. The limit of 400 is 26 full rows and 10 entries of the 27th,
    // which leaves 50. The heading still counts the whole matrix, so it must be worked out before
    // or apart from the cut.
    for (int r = 0; r < 30; ++r) triangle.value += std::string(r ? "; " : "") + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
    view = list_view(triangle);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->heading, "30 rows \u00D7 15 columns");
    ASSERT_EQ(view->rows.size(), 27u);
    EXPECT_EQ(view->rows.back().size(), 400u - 26 * 15);
    EXPECT_EQ(view->more, "\u2026 and 50 more entries");
}

// Figures

TEST(Figures, TwoToARowFromNineHundredPoints) {
    EXPECT_EQ(figure_columns(899), 1);
    EXPECT_EQ(figure_columns(900), 2);
}

TEST(Figures, ShownAsWideAsTheCardInWholePixelsUpToOnePointSixTimesTheirSize) {
    struct Case {
        float available, pixel_scale;
        std::uint32_t pixels;
    };
    // The width in points is capped at 832, multiplied by the pixel scale and rounded down: 431.97
    // gives 431, and 2000 at scale 2 gives 1664. Rounding up would make the picture wider than its
    // card. Zero and negative widths give one pixel, never none.
    const Case cases[] = {{432, 1, 432},   {431.97f, 1, 431}, {2000, 1, 832}, {432, 2, 864},
                          {2000, 2, 1664}, {0, 1, 1},         {-5, 1, 1},     {400, 1.5f, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << " at " << c.pixel_scale);
        EXPECT_EQ(figure_pixel_width(c.available, c.pixel_scale), c.pixels);
    }
}

// Cards without a positive width are a minimised window, whose display the toolkit sizes 0 by 0:
// the figures keep the width they were drawn at rather than being drawn again one pixel wide.
TEST(Figures, ACardWithoutWidthKeepsTheWidthTheFiguresWereDrawnAt) {
    struct Case {
        const char* what;
        float available, pixel_scale;
        std::uint32_t drawn, pixels;
    };
    // Any positive width counts, even half a point, which gives one pixel. Otherwise the drawn
    // width is handed back, and that may be 0 when nothing was drawn yet. Not-a-number needs its
    // own row because comparing it with zero is false either way, so a test for "zero or less"
    // would let it through.
    const Case cases[] = {
        {"a card as wide as before", 432, 1, 432, 432},
        {"a wider card", 500, 2, 864, 1000},
        {"a card narrower than a pixel", 0.5f, 1, 432, 1},
        {"no width", 0, 1, 432, 432},
        {"a minimised window's column, less the card's margins", -46, 2, 864, 864},
        {"no width before any figure was drawn", -46, 1, 0, 0},
        {"a width that is not a number", std::numeric_limits<float>::quiet_NaN(), 1, 432, 432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(figure_draw_width(c.available, c.pixel_scale, c.drawn), c.pixels);
    }
}

TEST(Figures, PictureSizeKeepsTheRastersProportions) {
    const ImVec2 own = figure_display_size(432, 283, 432, 1);
    EXPECT_FLOAT_EQ(own.x, 432) << "a raster as wide as it is shown keeps its size";
    EXPECT_FLOAT_EQ(own.y, 283);
    // The height follows from the raster's own proportions: 416 * 680 / 1040 = 272. The last
    // argument turns pixels into points, so at scale 2 a raster of 864 by 565 covers 432 by 282.5.
    const ImVec2 larger = figure_display_size(1040, 680, 416, 1);
    EXPECT_FLOAT_EQ(larger.x, 416);
    EXPECT_FLOAT_EQ(larger.y, 272);
    const ImVec2 doubled = figure_display_size(864, 565, 864, 2);
    EXPECT_FLOAT_EQ(doubled.x, 432) << "two pixels to the point";
    EXPECT_FLOAT_EQ(doubled.y, 282.5f);
}

// A small picture of 52 by 34 units, so the raster sizes expected further down are easy to work
// out: twice its size is 104 pixels wide.
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="52" height="34">)"
                   R"(<rect width="52" height="34" fill="#e0306f"/></svg>)";

FigureView view(std::string slug, std::string svg = kSvg) {
    FigureView v{std::move(slug), "title", "caption", std::move(svg), nullptr};
    // An SVG that cannot be drawn leaves the raster null instead of failing the helper; the
    // re-render test relies on this for its broken figure.
    if (auto r = rasterise_svg(v.svg, true, 2.0f)) v.raster = std::make_shared<const RasterImage>(std::move(*r));
    return v;
}

// A page showing the figures of the computation of generation `set`, drawn dark.
CapPage* page_with_figures(DesktopApp& app, std::uint64_t set, std::vector<std::string> slugs) {
    // Puts a page into the application as if the computation of the given generation had just
    // filled it, so the shown set and the current generation start out equal. The tests move them
    // apart to imitate a newer computation.
    auto page = std::make_unique<CapPage>();
    page->key = "act_accumulated_value";
    for (std::string& s : slugs) page->figures.push_back({nullptr, view(std::move(s))});
    page->figures_dark = true;
    page->figures_set = set;
    // Taken before the move, since the application owns the page afterwards. The pointer holds
    // until app.page is replaced.
    CapPage* p = page.get();
    app.page = std::move(page);
    app.request_generation = set;
    return p;
}

std::vector<std::string> slugs(const CapPage& page) {
    std::vector<std::string> out;
    for (const PageFigure& f : page.figures) out.push_back(f.view.slug);
    return out;
}

TEST(Rerender, OnlyFiguresDrawnForAnotherSchemeOrWidthAreDrawnAgain) {
    DesktopApp home;
    home.dark = false;
    EXPECT_FALSE(rerender_job(home)) << "Home";

    struct Case {
        const char* what;
        FigureLook window;
        // The look that a re-render already under way was started for, if there is one.
        std::optional<FigureLook> pending;
        bool job;
    };
    // The page's figures are drawn dark, 432 pixels wide.
    const Case cases[] = {
        {"drawn as the window shows them", {true, 432}, std::nullopt, false},
        {"the other scheme", {false, 432}, std::nullopt, true},
        {"another width", {true, 500}, std::nullopt, true},
        {"both", {false, 500}, std::nullopt, true},
        {"a re-render as the window shows them is under way", {false, 500}, FigureLook{false, 500}, false},
        {"one re-render at a time: the next when this one is back", {false, 500}, FigureLook{false, 432}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopApp app;
        CapPage* page = page_with_figures(app, 3, {"a-live-1"});
        page->figures_width = 432;
        page->redraw_pending = c.pending;
        app.dark = c.window.dark;
        app.figure_width = c.window.width;
        auto job = rerender_job(app);
        ASSERT_EQ(job.has_value(), c.job);
        if (!job) continue;
        // Equal here because no newer computation was started. The job carries both numbers, as
        // the generation may move on while the figures still belong to an earlier set.
        EXPECT_EQ(job->generation, 3u);
        EXPECT_EQ(job->source_set, 3u);
        EXPECT_EQ(job->dark, c.window.dark);
        EXPECT_EQ(job->width, c.window.width);
        ASSERT_EQ(job->figures.size(), 1u);
        EXPECT_EQ(job->figures[0].raster, page->figures[0].view.raster) << "the raster is shared, not copied";
        // Emptying the page leaves the job intact, since it has its own list of figures and a
        // share in each raster.
        page->figures.clear();
        EXPECT_FALSE(rerender_job(app)) << "no figures";
    }
}

TEST(Rerender, DrawsEveryViewAgainKeepingItsTexts) {
    auto channel = std::make_shared<ResultChannel>();
    // Cut off inside its first tag, so it cannot be parsed. It must still come back in its place
    // in the list, without a picture, so the page keeps its title and caption.
    FigureView bad = view("b-live-2", "<svg");
    const FigureView good = view("b-live-1");
    // Generation 7 and source set 5 differ on purpose: swapped or merged numbers would show up in
    // the message. The width is left out, so its default applies.
    rerender_figures({channel, {good, bad}, 7, 5, false});
    auto message = channel->try_receive();
    ASSERT_TRUE(message);
    auto* redrawn = std::get_if<FiguresRedrawn>(&*message);
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(redrawn->generation, 7u);
    EXPECT_EQ(redrawn->source_set, 5u);
    EXPECT_FALSE(redrawn->dark);
    ASSERT_EQ(redrawn->figures.size(), 2u);
    EXPECT_EQ(redrawn->figures[0].slug, "b-live-1");
    EXPECT_EQ(redrawn->figures[0].title, "title");
    EXPECT_EQ(redrawn->figures[0].caption, "caption");
    ASSERT_TRUE(redrawn->figures[0].raster);
    EXPECT_NE(redrawn->figures[0].raster, good.raster) << "rasterised afresh";
    EXPECT_EQ(redrawn->figures[0].raster->width, 104u) << "before the window has laid out a page: twice its size";
    EXPECT_FALSE(redrawn->figures[1].raster) << "an SVG that does not parse has no picture";

    // With a width of 40 the height would be 34 * 40 / 52 = 26.15, and the raster takes 27 rows: a
    // part of a row gets a whole one, so the bottom edge is not lost.
    rerender_figures({channel, {good}, 7, 5, true, 40});
    message = channel->try_receive();
    ASSERT_TRUE(message);
    redrawn = std::get_if<FiguresRedrawn>(&*message);
    ASSERT_TRUE(redrawn && redrawn->figures.size() == 1 && redrawn->figures[0].raster);
    EXPECT_EQ(redrawn->figure_width, 40u);
    EXPECT_EQ(redrawn->figures[0].raster->width, 40u) << "as wide as the window shows it";
    EXPECT_EQ(redrawn->figures[0].raster->height, 27u);
}

// The message that a finished computation sends, with the scheme its figures were drawn for. That
// scheme can differ from the window's by the time the message is applied.
Computed computed(std::uint64_t generation, std::vector<std::string> figure_slugs, bool dark) {
    Computed m;
    m.result.outcome = "SOLVED";
    m.result.solved = true;
    for (std::string& s : figure_slugs) m.figures.push_back(view(std::move(s)));
    m.generation = generation;
    m.dark = dark;
    return m;
}

// Waits for the next message a worker sends on the application's channel, then applies it.
struct Woken {
    std::mutex mutex;
    std::condition_variable cv;
    // Counts the wakes since construction and is guarded by the mutex, because a worker thread may
    // raise it. A count, unlike a flag, does not lose a wake that comes before anybody waits.
    int wakes = 0;
    explicit Woken(DesktopApp& app) {
        app.result_tx->set_wake([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            cv.notify_all();
        });
    }
    bool wait_for(int count) {
        // Returns at once if enough wakes have been counted already. The time limit turns a
        // message that does not come into a failed test instead of one that hangs.
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return wakes >= count; });
    }
};

// A theme switch while a newer computation runs: the re-render copies the figures of the earlier
// inputs but carries the running computation's generation. Whatever the order of arrival, the new
// inputs' figures stay on the page and end up drawn for the scheme the window shows.
TEST(Rerender, NeverBringsBackTheFiguresOfEarlierInputs) {
    // Both orders have to end the same way, as nothing fixes which of the two workers finishes
    // first.
    for (bool rerender_first : {false, true}) {
        SCOPED_TRACE(rerender_first ? "re-render arrives first" : "computation arrives first");
        DesktopApp app;
        Woken woken(app);
        CapPage* page = page_with_figures(app, 1, {"old-live-1", "old-live-2"});
        app.dark = true;
        // Compute with new inputs (generation 2), then switch to light while it runs.
        app.request_generation = 2;
        page->computing = true;
        app.dark = false;
        // The job copies the figures of set 1 but carries generation 2, so the generation alone
        // would make it look current. Its source set is what tells that the figures are old.
        auto job = rerender_job(app);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->generation, 2u) << "the switch does not advance the generation";
        if (!rerender_first) app.result_tx->send(computed(2, {"new-live-1"}, true));
        rerender_figures(std::move(*job));
        if (rerender_first) app.result_tx->send(computed(2, {"new-live-1"}, true));
        // Both messages have been sent by now, on this thread. The wake counted from here on is
        // the one from the worker started below.
        const int wakes = woken.wakes;

        // If the computation is queued first, the page already shows set 2 when the re-render of
        // set 1 comes up, which must then be dropped. In the other order, whatever the re-render
        // did is replaced by the computation's figures.
        apply_worker_messages(app);
        EXPECT_FALSE(page->computing);
        EXPECT_EQ(slugs(*page), std::vector<std::string>{"new-live-1"});
        EXPECT_EQ(page->figures_set, 2u);
        // The new figures were drawn dark: they are drawn again for the light scheme.
        EXPECT_TRUE(page->figures_dark);
        // Applying the messages has itself started the follow-up re-render. Its width is 0 because
        // no frame has laid out a page in this test.
        ASSERT_EQ(page->redraw_pending, (FigureLook{false, 0}));
        // The follow-up runs on a worker, so its message has to be awaited before it can be
        // applied.
        ASSERT_TRUE(woken.wait_for(wakes + 1));
        apply_worker_messages(app);
        EXPECT_EQ(slugs(*page), std::vector<std::string>{"new-live-1"});
        EXPECT_FALSE(page->figures_dark);
        EXPECT_EQ(page->redraw_pending, std::nullopt);
    }
}

TEST(Rerender, OfTheShownSetReplacesOnlyTheFiguresAndTheirScheme) {
    DesktopApp app;
    CapPage* page = page_with_figures(app, 4, {"a-live-1"});
    page->computing = true;
    page->result = solved({});
    app.dark = false;
    auto job = rerender_job(app);
    ASSERT_TRUE(job);
    // Marks the re-render as under way, so there is something for the arriving message to clear.
    page->redraw_pending = FigureLook{false, 0};
    rerender_figures(std::move(*job));
    apply_worker_messages(app);
    EXPECT_FALSE(page->figures_dark);
    EXPECT_EQ(page->redraw_pending, std::nullopt);
    // Redrawn figures carry the same generation as the running computation, so they must not be
    // taken for its result: the busy mark and the old result both stay.
    EXPECT_TRUE(page->computing) << "a computation of this generation still runs";
    ASSERT_TRUE(page->result);
    EXPECT_EQ(page->result->equation_line, "Accumulated value: AV = P(1+i)^t");
}

TEST(Rerender, ForAnotherPageIsDropped) {
    // A page opened without a computation keeps the generation; the figures it never showed stay away.
    DesktopApp app;
    CapPage* page = page_with_figures(app, 6, {"a-live-1"});
    app.dark = false;
    auto job = rerender_job(app);
    ASSERT_TRUE(job);
    auto other = std::make_unique<CapPage>();
    other->key = "act_perpetuity";
    // Points to the new page before it is moved into the application, because the assignment below
    // destroys the page that this pointer named until now.
    page = other.get();
    app.page = std::move(other);
    // Keeps the generation equal to the job's, so the message cannot be refused for its
    // generation; it has to be refused because this page does not show the set it was drawn from.
    app.request_generation = 6;
    rerender_figures(std::move(*job));
    apply_worker_messages(app);
    EXPECT_TRUE(page->figures.empty());
}

// The page drawn headless

class PageFrames : public ::testing::Test {
  protected:
    // One context and one set of fonts serve all tests of the suite. Settings that a test changes
    // on the shared ImGuiIO therefore carry over into the next one unless they are put back.
    static void SetUpTestSuite() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither reads nor writes its settings file, so no window
        // layout from an earlier run can change a test.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
        // ImGui's text fields look these keys up through the map, which gives the index into
        // KeysDown. frame() sets KeysDown by SDL scancode, so the two have to agree.
        io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
        io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
        install_fonts(*io.Fonts);
    }
    static void TearDownTestSuite() { ImGui::DestroyContext(context_); }

    void SetUp() override {
        // Each test gets a fresh application and page while the context stays. The frame at the
        // end lays the page out once, so the tests begin with a page that has been drawn.
        ImGui::SetCurrentContext(context_);
        app_ = std::make_unique<DesktopApp>();
        apply_theme(true);
        open_capability(*app_, kInstalledModel, "act_accumulated_value", false);
        page_ = capability_page(*app_);
        ASSERT_NE(page_, nullptr);
        frame();
    }

    // Runs one whole frame, with optional typed text and an optional key. Input has to be in place
    // before NewFrame, which reads it, and text reaches only the field that has the focus.
    void frame(const char* typed = nullptr, int key = -1) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        if (typed) io.AddInputCharactersUTF8(typed);
        if (key >= 0) io.KeysDown[key] = true;
        ImGui::NewFrame();
        // Enter is given twice, to ImGui through KeysDown and to the application through
        // FrameKeys, so a test can check that the two together start one computation.
        per_frame_update(*app_, FrameKeys{.enter = key == SDL_SCANCODE_RETURN ? 1 : 0});
        ImGui::Render();
        // Released after the frame, so a later press of the same key counts as a new press and not
        // as one being held.
        if (key >= 0) io.KeysDown[key] = false;
    }

    FormField& form_field(std::string_view symbol) {
        for (FormField& f : page_->form.fields)
            if (f.symbol == symbol) return f;
        // Records the failure and still returns a valid reference, so the calling test can go on.
        // This needs a form with at least one field.
        ADD_FAILURE() << "no field " << symbol;
        return page_->form.fields.front();
    }

    static inline ImGuiContext* context_ = nullptr;
    std::unique_ptr<DesktopApp> app_;
    // Belongs to app_ and has to be fetched again after each open_capability, which may put
    // another page in its place.
    CapPage* page_ = nullptr;
};

TEST_F(PageFrames, TheNoticeFocusesItsFieldAndEnterThereComputes) {
    // Emptied first, so that what is typed below becomes the whole value instead of being mixed
    // with the worked example.
    form_field("i").value.clear();
    // Names the input by its symbol. It takes two frames to work: one that draws the page and
    // takes the notice, and one in which the field receives the focus.
    app_->page_notice = "i";
    frame();
    EXPECT_FALSE(app_->page_notice) << "taken by the first frame that draws the page";
    frame(); // the focus arrives
    frame("0.07");
    EXPECT_EQ(form_field("i").value, "0.07");
    EXPECT_EQ(form_field("P").value, "1000");
    const std::uint64_t before = app_->request_generation;
    frame(nullptr, SDL_SCANCODE_RETURN);
    EXPECT_EQ(app_->request_generation, before + 1) << "one computation, from the field";
    EXPECT_TRUE(page_->computing);
    // Typing once more is the way to see that Enter released the focus: a field that still had it
    // would now hold more than "0.07".
    frame("9");
    EXPECT_EQ(form_field("i").value, "0.07") << "the field gave up its focus";
}

// Ctrl+V in the field of an input the question still needs, with the clipboard of another program.
class PasteFrames : public PageFrames {
  protected:
    // Static because ImGui's clipboard callback is a plain function that cannot capture the test
    // object. It returns a pointer into this text, so the text has to stay alive and unchanged
    // while a frame pastes it.
    static inline std::string clipboard_;

    void paste_into(std::string_view key, const char* symbol, std::string clipboard) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
        io.GetClipboardTextFn = [](void*) { return clipboard_.c_str(); };
        ui::install_paste_reader(nullptr);
        open_capability(*app_, kInstalledModel, key, false);
        page_ = capability_page(*app_);
        ASSERT_NE(page_, nullptr);
        app_->page_notice = symbol;
        frame();
        frame(); // the focus arrives
        clipboard_ = std::move(clipboard);
        // Ctrl is held for the frame of the V only. ImGui drops typed characters while it is down,
        // so leaving it set would swallow the text that a test types next.
        io.KeyCtrl = true;
        frame(nullptr, SDL_SCANCODE_V);
        io.KeyCtrl = false;
        frame();
    }
};

TEST_F(PasteFrames, AColumnPastedIntoAListFieldKeepsItsEntriesApart) {
    // The line breaks have to become separators: simply dropped, they would turn three counts into
    // the single number 213. The one after the last count adds no empty entry.
    paste_into("act_poisson_gamma_credibility", "counts", "2\n1\n3\n");
    EXPECT_EQ(form_field("counts").value, "2, 1, 3");
    EXPECT_FALSE(page_->paste_refusal);
}

TEST_F(PasteFrames, ATablePastedIntoATableFieldKeepsItsRowsAndColumns) {
    // Tabs part the columns and line breaks the rows, written back as commas and semicolons in the
    // notation that the field's own text uses.
    paste_into("act_mack_standard_error", "T", "1\t2\n3\t4\n");
    EXPECT_EQ(form_field("T").value, "1, 2; 3, 4");
}

TEST_F(PasteFrames, ATooLongPasteLeavesTheFieldAndSaysWhy) {
    // Taken from a freshly built form, because paste_into opens the page itself and there is no
    // earlier moment to read the field. Index 2 has to be the position of "counts".
    const std::string before = build_form("act_poisson_gamma_credibility")->fields[2].value;
    // One byte over the limit, the shortest paste that has to be refused.
    paste_into("act_poisson_gamma_credibility", "counts", std::string(kMaxPasteBytes + 1, '1'));
    EXPECT_EQ(form_field("counts").value, before);
    ASSERT_TRUE(page_->paste_refusal);
    EXPECT_EQ(page_->paste_refusal->first, "counts");
    EXPECT_EQ(page_->paste_refusal->second, paste_too_long_text(kMaxPasteBytes));
    frame("4"); // the field keeps its focus (and its selection); an edit ends the sentence
    EXPECT_EQ(form_field("counts").value, "4");
    EXPECT_FALSE(page_->paste_refusal);
}

// The field's own type and meaning decide how a paste reads: one number, or a table whose empty
// cells are zeros only where its label says so.
TEST_F(PasteFrames, APasteReadsAsItsFieldSays) {
    struct Case {
        const char* key;
        const char* symbol;
        const char* clipboard;
        std::optional<std::string> value;   // none: the field keeps what it had
        std::optional<std::string> refusal; // the sentence below the field
    };
    // Three numbers are refused for a field of one number, but blank lines around a single number
    // are ignored. In T the third column is empty in both rows and is dropped, while the empty
    // cell left in the second column becomes 0. In X an empty cell is refused, and the sentence
    // gives its row and column counted from one.
    const Case cases[] = {
        {"act_accumulated_value", "i", "0.2\n0.1\n0.3\n", std::nullopt, paste_not_one_value_text()},
        {"act_accumulated_value", "i", "\n0.1\r\n\r\n", "0.1", std::nullopt},
        {"act_mack_standard_error", "T", "1\t2\t\r\n3\t\t\r\n", "1, 2; 3, 0", std::nullopt},
        {"act_buhlmann_empirical", "X", "3\t5\t7\n6\t\t9\n", std::nullopt,
         "X: the pasted table has an empty cell at row 2, column 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.clipboard);
        const std::optional<CapForm> before = build_form(c.key);
        ASSERT_TRUE(before);
        // The value the field has when its page opens, which is what a refused paste must leave
        // behind.
        std::string kept;
        for (const FormField& f : before->fields)
            if (f.symbol == c.symbol) kept = f.value;
        paste_into(c.key, c.symbol, c.clipboard);
        EXPECT_EQ(form_field(c.symbol).value, c.value.value_or(kept));
        if (c.refusal) {
            ASSERT_TRUE(page_->paste_refusal);
            EXPECT_EQ(page_->paste_refusal->first, c.symbol);
            EXPECT_EQ(page_->paste_refusal->second, *c.refusal);
        } else {
            EXPECT_FALSE(page_->paste_refusal);
        }
        // An active text field in ImGui works on its own copy of the text. Letting go of it here
        // keeps that copy from reaching the next case, which may open the same page and the same
        // field.
        ImGui::ClearActiveID();
    }
}

TEST_F(PageFrames, ATriangleWiderThanItsFieldIsShownWholeBelowIt) {
    // The box of the list view is a child window of the page; it is drawn in a frame or not at all.
    auto list_box_drawn = [] {
        // ImGui keeps windows in its list after they are no longer drawn, so finding the name is
        // not enough; Active is set only for those submitted in the latest frame.
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string_view(w->Name).find("##list") != std::string_view::npos && w->Active) return true;
        return false;
    };
    open_capability(*app_, kInstalledModel, "act_chain_ladder_reserve", false);
    page_ = capability_page(*app_);
    ASSERT_NE(page_, nullptr);
    frame();
    EXPECT_FALSE(list_box_drawn()) << "the worked example fits its field";

    std::string triangle;
    // A ten by ten run-off triangle: row r has 10 - r amounts and zeros after them. Row 0 runs
    // from 1000 to 1333, row 9 is 1900 followed by nine zeros, far more text than the field can
    // show.
    for (int r = 0; r < 10; ++r) {
        if (r) triangle += "; ";
        for (int c = 0; c < 10; ++c)
            triangle += (c ? " " : "") + std::to_string(c < 10 - r ? 1000 + 100 * r + 37 * c : 0);
    }
    form_field("T").value = triangle;
    frame();
    EXPECT_TRUE(list_box_drawn());
    // The list view only reads the value; the typed text must come through the frame unchanged.
    EXPECT_EQ(form_field("T").value, triangle);
}

// What the screen shows of a raster drawn as a picture of the given size at a whole-pixel place:
// the coverage (alpha, 0 to 1) of each screen pixel, sampled at its centre with bilinear
// filtering as the window's texture does (linear, no mipmaps, clamped to its edge).
struct Shown {
    int width = 0, height = 0;
    std::vector<float> alpha;
    // Rows lie one after another. There is no range check, so callers have to keep x and y inside
    // the picture.
    float at(int x, int y) const { return alpha[static_cast<std::size_t>(y * width + x)]; }
};
Shown screen_pixels(const RasterImage& r, ImVec2 size) {
    Shown s{static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y)), {}};
    // Coordinates outside the raster are moved to its edge, so the outermost pixels can blend with
    // a neighbour that does not exist. The offset 3 picks the alpha of the four bytes of each
    // pixel.
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, static_cast<int>(r.width) - 1);
        y = std::clamp(y, 0, static_cast<int>(r.height) - 1);
        return r.pixels[(static_cast<std::size_t>(y) * r.width + static_cast<std::size_t>(x)) * 4 + 3] / 255.0f;
    };
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // Maps the centre of a screen pixel to raster coordinates in which whole numbers are
            // texel centres. At equal size u is x itself and nothing is blended; with a raster
            // twice as wide, x = 0 gives 0.5, an even mix of texels 0 and 1.
            const float u = (x + 0.5f) / size.x * static_cast<float>(r.width) - 0.5f;
            const float v = (y + 0.5f) / size.y * static_cast<float>(r.height) - 0.5f;
            // Rounds down rather than towards zero, because u can be negative: a raster half as
            // wide as shown gives -0.25 at x = 0, whose left neighbour is -1 and whose weight fx
            // is 0.75. A plain cast would give 0 and a negative weight.
            const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
            const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
            s.alpha.push_back((1 - fy) * ((1 - fx) * texel(x0, y0) + fx * texel(x0 + 1, y0)) +
                              fy * ((1 - fx) * texel(x0, y0 + 1) + fx * texel(x0 + 1, y0 + 1)));
        }
    }
    return s;
}

// The thin strokes of a figure's texts keep their ink at every width the window shows figures
// at: the underscore of a name, a hyphen and the bars of "=", in the green summary line above a
// plot and in a tick label, placed at many fractions of a pixel. Each window size is laid out by
// the page itself; the figure is drawn as the window's workers draw it and shown as the page
// shows it.
TEST_F(PageFrames, AFiguresThinStrokesKeepTheirInkAtEveryWidthTheWindowShowsIt) {
    // The two styles as the figures' stylesheet gives them, and the least ink of a stroke's
    // strongest row across it: the summary line's strokes are about a pixel thick and may
    // straddle two rows, half their ink in each; a tick label's underscore is under half a pixel.
    struct Style {
        const char* name;
        float least;
    };
    const Style styles[] = {{"summary", 0.4f}, {"tick", 0.15f}};
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 520 340" width="520" height="340" )"
                      R"(font-family="system-ui, sans-serif" font-size="12"><style>.summary{fill:#18a874;)"
                      R"(font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600})"
                      R"(.tick{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px})"
                      R"(</style>)";
    struct Glyph {
        const char* text;
        const Style* style;
        float x, y; // its text's origin
    };
    std::vector<Glyph> glyphs;
    const char* kinds[] = {"_", "-", "="};
    // Rows alternate between the two styles, and halving the row number gives both rows of a pair
    // the same marks, so each style meets all three. The uneven steps of 61.3 and 30.37 units put
    // the strokes at changing fractions of a pixel, where a thin line is most easily lost.
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 8; ++col)
            glyphs.push_back({kinds[(row / 2 + col) % 3], &styles[row % 2], 30.0f + 61.3f * static_cast<float>(col),
                              25.0f + 30.37f * static_cast<float>(row)});
    for (const Glyph& g : glyphs)
        svg += fmt::format(R"(<text class="{}" x="{}" y="{}">{}</text>)", g.style->name, g.x, g.y, g.text);
    svg += "</svg>";

    // A tall page, as a page with an answer and figures is.
    page_->result = solved({});
    for (int k = 0; k < 4; ++k) page_->figures.push_back({nullptr, view("f-live-" + std::to_string(k))});
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 window_sizes[] = {{kWindowWidth, kWindowHeight}, {800, 600}, {1024, 600}};
    for (const ImVec2 window : window_sizes) {
        io.DisplaySize = window;
        // Two frames, as the first may show that the page needs a scroll bar, which narrows the
        // column; the figure width has settled only after the second.
        frame();
        frame();
        const std::uint32_t width = app_->figure_width;
        for (bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << window.x << " x " << window.y << (dark ? " dark" : " light")
                                            << ", figures " << width << " pixels wide");
            // As the compute and re-render workers draw it, and as the figure card shows it.
            const std::optional<RasterImage> raster = rasterise_svg(svg, dark, window_figure_size(width));
            ASSERT_TRUE(raster);
            const ImVec2 size = figure_display_size(raster->width, raster->height, width, 1.0f);
            const Shown shown = screen_pixels(*raster, size);
            // Screen pixels per unit of the drawing. The glyph positions above are in those units
            // and are multiplied by it to find each stroke on the screen.
            const float scale = static_cast<float>(shown.width) / kFigureUnits;
            for (const Glyph& g : glyphs) {
                SCOPED_TRACE(testing::Message()
                             << "\"" << g.text << "\" of the " << g.style->name << " at " << g.x << ", " << g.y);
                // The glyph's ink lies within its advance (0.6 of its size) and its line.
                const int x0 = static_cast<int>(std::floor(g.x * scale));
                const int x1 = static_cast<int>(std::ceil((g.x + 9) * scale));
                const int y0 = static_cast<int>(std::floor((g.y - 15) * scale));
                const int y1 = static_cast<int>(std::ceil((g.y + 5) * scale));
                // Starts as an empty span turned inside out, so a glyph without a single visible
                // pixel ends with right below left and is caught as gone. Coverage up to 0.05 does
                // not count as ink.
                int left = x1, right = x0 - 1;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        if (shown.at(x, y) > 0.05f) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                // At least one pixel has to remain between the two ends. Without this check a span
                // of one or two pixels would skip the inner loop below, leave weakest at 1 and
                // pass as a perfect stroke.
                if (right - left < 2) {
                    ADD_FAILURE() << "the stroke is gone";
                    continue;
                }
                // Its strongest row, over the stroke's width less a pixel at each end.
                float best = 0;
                // For each row the weakest pixel counts, so one gap spoils the row; of all rows
                // the best is kept. A stroke spread over two rows is thus judged by the stronger
                // one, and one good bar is enough for "=".
                for (int y = y0; y < y1; ++y) {
                    float weakest = 1;
                    for (int x = left + 1; x < right; ++x) weakest = std::min(weakest, shown.at(x, y));
                    best = std::max(best, weakest);
                }
                EXPECT_GE(best, g.style->least) << "a faint stroke";
            }
        }
    }
    // The ImGuiIO is shared by the whole suite, so the window size goes back to what
    // SetUpTestSuite chose.
    io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
}

// Minimised, the window's display has no size; restored, it has the size it had. Neither starts a
// re-render: the figures are as wide as the page shows them throughout.
TEST_F(PageFrames, MinimisingAndRestoringTheWindowKeepsTheFigures) {
    page_->result = solved({});
    page_->figures.push_back({nullptr, view("f-live-1")});
    page_->figures_set = 1;
    // The page settles: its figures' height gives the column a scroll bar, which narrows it.
    frame();
    frame();
    // The width the settled page really uses, read from the application rather than assumed. The
    // check below rules out a width of nothing, which would make the rest of the test meaningless.
    const std::uint32_t drawn = app_->figure_width;
    ASSERT_GT(drawn, 100u);
    page_->figures_set = 2; // a re-render started while it settled is not applied
    // Records the figures as drawn exactly as the window shows them and forgets any re-render
    // under way, so a pending look seen later can only come from the frames below.
    page_->figures_width = drawn;
    page_->figures_dark = app_->dark;
    page_->redraw_pending.reset();
    frame();
    ASSERT_FALSE(page_->redraw_pending) << "drawn as the page shows them";
    ImGuiIO& io = ImGui::GetIO();
    // Two frames without a size, so staying minimised is covered as well as becoming so, and then
    // the way back. The width must hold at each step: if it fell to one pixel and returned, each
    // change would start a re-render.
    for (const ImVec2 window : {ImVec2(0, 0), ImVec2(0, 0), ImVec2(kWindowWidth, kWindowHeight)}) {
        SCOPED_TRACE(testing::Message() << window.x << " x " << window.y);
        io.DisplaySize = window;
        frame();
        EXPECT_EQ(app_->figure_width, drawn);
        EXPECT_FALSE(page_->redraw_pending) << "a re-render started";
    }
}

TEST_F(PageFrames, EveryOutcomeAndFigureStateDraws) {
    // Drawing never changes what is drawn: the page's state is the same after each frame.
    ComputeResult unsolved;
    unsolved.outcome = "INVALID_INPUT";
    unsolved.message = "i='abc' is not a number.";
    ComputeResult with_explanation = solved({{"AV", "accumulated value", "1628.89", "1628.89462678", ""}}, {"a"});
    with_explanation.explanation = "What it means.";
    // The four shapes of the answer card: not computed yet, refused with a message, solved with
    // nothing but its equation line, and solved with a value, an assumption and an explanation.
    const std::optional<ComputeResult> results[] = {std::nullopt, unsolved, solved({}), with_explanation};
    // With the reading of a question that opened the page.
    AskReading reading;
    reading.hit = make_search_hit(1, kInstalledModel, "act_accumulated_value", "", "");
    reading.alternatives = {make_search_hit(0, kInstalledModel, "act_perpetuity", "", "")};
    reading.inputs = {{"P", "1000", "USD"}};
    reading.message = "act_accumulated_value needs i.";
    // Set together with asked_capability below: the reading card appears only if the question
    // opened this very page, so without either of them its drawing would not be covered.
    app_->ask_reading = reading;
    app_->asked_capability.emplace(kInstalledModel, "act_accumulated_value");
    std::uint64_t set = 1000;
    for (const auto& result : results) {
        // No figures, a single one, and three, an odd number that leaves a row of two unfilled.
        for (int figures : {0, 1, 3}) {
            SCOPED_TRACE(figures);
            page_->result = result;
            page_->figures.clear();
            for (int k = 0; k < figures; ++k) page_->figures.push_back({nullptr, view("f-live-" + std::to_string(k))});
            // A set of its own: a re-render started for an earlier round (its page grew a scroll bar,
            // which narrows the figures) is not applied to this one.
            page_->figures_set = ++set;
            page_->figures_width = app_->figure_width; // drawn as wide as the page shows them
            // Taken before the frames to show that drawing alone does not start a computation,
            // which would advance it.
            const std::uint64_t generation = app_->request_generation;
            frame();
            frame();
            EXPECT_EQ(app_->request_generation, generation);
            EXPECT_EQ(page_->figures.size(), static_cast<std::size_t>(figures));
            EXPECT_EQ(page_->result.has_value(), result.has_value());
        }
    }
}

} // namespace
