// Pastes into one-line fields: a spreadsheet's line breaks and tabs become the field's own
// separators, so the numbers the engine reads are the ones that were copied; and texts beyond
// what a field holds are refused with a sentence before anything reads them.
#include "compute.hpp"
#include "model_index.hpp"
#include "paste.hpp"

#include <gtest/gtest.h>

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
        {"a triangle's empty cells stay out of its rows", "100\t150\n110\t\n", PasteShape::Table, "100, 150; 110"},
        {"blank lines between rows", "1\t2\n\n3\t4", PasteShape::Table, "1, 2; 3, 4"},
        {"a bracketed table keeps its own separators", "[[1, 2],\n [3, 4]]\n", PasteShape::Table, "[[1, 2],  [3, 4]]"},
        {"a bracketed list", "[1,\n2]", PasteShape::List, "[1, 2]"},
        {"a copied cell loses its line break", "0.05\n", PasteShape::Single, "0.05"},
        {"and its blank lines", "0.05\r\n\r\n", PasteShape::Single, "0.05"},
        {"two lines into a number field do not run together", "2\n1", PasteShape::Single, "2 1"},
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
        {"vector", PasteShape::List},   {"matrix", PasteShape::Table},   {"edges", PasteShape::Table},
        {"number", PasteShape::Single}, {"integer", PasteShape::Single}, {"text", PasteShape::Single},
    };
    for (auto [type, shape] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(paste_shape(type), shape);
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
        field->value = read_paste(c.pasted, paste_shape(field->type_name)).text;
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

TEST(Paste, TextsBeyondWhatAFieldHoldsAreRefusedWithTheLimit) {
    const std::string at_limit(kMaxFieldChars, '1');
    const std::string beyond(kMaxFieldChars + 1, '1');
    // Characters, not bytes: a text of two-byte letters at the limit is taken.
    std::string letters;
    for (std::size_t i = 0; i < kMaxPasteChars; ++i) letters += "\xC3\xA9";
    struct Case {
        const char* what;
        const std::string& clipboard;
        std::size_t kept;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"a paste at the limit", at_limit, 0, std::nullopt},
        {"letters at the limit", letters, 0, std::nullopt},
        {"a paste beyond it", beyond, 0, paste_too_long_text(kMaxPasteChars)},
        {"a paste that would fill the field past it", at_limit, 1, field_would_overflow_text(kMaxFieldChars)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PasteRead read = read_paste(c.clipboard, PasteShape::List, c.kept);
        EXPECT_EQ(read.refusal, c.refusal);
        if (c.refusal) {
            EXPECT_EQ(read.text, "");
        }
    }
    EXPECT_NE(paste_too_long_text(kMaxPasteChars).find("200,000 characters"), std::string::npos);
    EXPECT_NE(field_would_overflow_text(kMaxFieldChars).find("200,000 characters"), std::string::npos);
}

TEST(Paste, AFieldBeyondTheLimitIsRefusedBeforeTheEngineReadsIt) {
    std::optional<CapForm> form = build_form("act_present_value_cash_flows");
    ASSERT_TRUE(form);
    for (FormField& f : form->fields)
        if (f.symbol == "amounts") f.value = std::string(kMaxFieldChars + 1, '[');
    const auto [result, request] = compute_request(installed_sources()[0], *form);
    EXPECT_EQ(result.outcome, "INVALID_INPUT");
    EXPECT_EQ(result.message, field_too_long_text("amounts", kMaxFieldChars));
    EXPECT_EQ(request, "") << "nothing was sent";
}

} // namespace
