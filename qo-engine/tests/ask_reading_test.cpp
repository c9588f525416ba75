// The procedure reader on small fixture models, the ranking of readings, the answer assembly
// operations and the target finder.
#include "ask/asking.hpp"
#include "ask/values.hpp"
#include "qo/support/panic.hpp"
#include "qo/text/num.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// A fixture package: a mass kind, a plain number kind and capabilities made to show one reading
// rule each.
constexpr std::string_view kPackage = R"({
  "kinds": {"number": {"unit": "1", "dim": []}, "mass": {"unit": "kg", "dim": ["1"]}},
  "relations": [],
  "procedures": [
    {"key": "fx_accumulated", "name": "Accumulated value of a single amount", "primary": "AV",
     "topic": "interest theory / compound interest",
     "inputs": [{"symbol": "P", "kind": "number", "type": "number", "meaning": "amount deposited"},
                {"symbol": "i", "kind": "number", "type": "number", "meaning": "annual effective interest rate"},
                {"symbol": "t", "kind": "number", "type": "number", "meaning": "time in years"}],
     "outputs": [{"symbol": "AV", "meaning": "accumulated value of the amount"},
                 {"symbol": "PV", "meaning": "present value of the amount"}]},
    {"key": "fx_discount", "name": "Discount at a rate in percent", "primary": "D",
     "inputs": [{"symbol": "X", "kind": "number", "meaning": "price"},
                {"symbol": "r", "kind": "number", "meaning": "discount rate in percent"}],
     "outputs": [{"symbol": "D", "meaning": "discount"}]},
    {"key": "fx_load", "name": "Weight of a load", "primary": "W",
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "mass of one crate"},
                {"symbol": "n", "kind": "number", "type": "integer", "meaning": "count of crates"}],
     "outputs": [{"symbol": "W", "meaning": "weight of the load"}]},
    {"key": "fx_series", "name": "Mean of a series", "primary": "mean",
     "inputs": [{"symbol": "x", "kind": "number", "type": "vector", "meaning": "observations"},
                {"symbol": "w", "kind": "number", "type": "matrix", "meaning": "weights table", "required": false}],
     "outputs": [{"symbol": "mean", "meaning": "mean of the observations"}]},
    {"key": "fx_timing", "name": "Annuity by timing", "primary": "a",
     "inputs": [{"symbol": "timing", "kind": "number", "type": "choice", "meaning": "payment timing",
                 "choices": ["immediate", "due"]},
                {"symbol": "label", "kind": "number", "type": "text", "meaning": "label", "required": false}],
     "outputs": [{"symbol": "a", "meaning": "annuity value"}]},
    {"key": "fx_other", "name": "Tail of a loss", "primary": "y", "keywords": ["CTE", "VaR"],
     "inputs": [{"symbol": "k", "kind": "number", "meaning": "shape"}],
     "outputs": [{"symbol": "y", "meaning": "tail"}]},
    {"key": "fx_square", "name": "Square of a number", "primary": "y",
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "number"}],
     "outputs": [{"symbol": "y", "meaning": "square"}]},
    {"key": "fx_term", "name": "Net annual premium for term insurance", "primary": "P",
     "inputs": [{"symbol": "A", "kind": "number", "meaning": "benefit"},
                {"symbol": "i", "kind": "number", "meaning": "interest rate"},
                {"symbol": "n", "kind": "number", "type": "integer", "meaning": "term in years"}],
     "outputs": [{"symbol": "P", "meaning": "net annual premium"}]},
    {"key": "fx_mthly", "name": "Annuity payable m times a year", "primary": "am",
     "topic": "annuities / continuous and monthly payments", "keywords": ["quarterly"],
     "inputs": [{"symbol": "m", "kind": "number", "type": "integer", "meaning": "payments per year, 12 = monthly"},
                {"symbol": "i", "kind": "number", "meaning": "annual effective interest rate"},
                {"symbol": "rate", "kind": "number", "meaning": "nominal annual rate"},
                {"symbol": "c", "kind": "number", "meaning": "coinsurance share paid"},
                {"symbol": "d", "kind": "number", "meaning": "ordinary deductible"},
                {"symbol": "R", "kind": "number", "meaning": "level annual payment"}],
     "outputs": [{"symbol": "am", "meaning": "present value of the annuity"},
                 {"symbol": "ac", "meaning": "continuous annuity"}]},
    {"key": "fx_whole", "name": "Net annual premium for whole life insurance", "primary": "P",
     "inputs": [{"symbol": "A", "kind": "number", "meaning": "benefit"},
                {"symbol": "i", "kind": "number", "meaning": "interest rate"},
                {"symbol": "n", "kind": "number", "type": "integer", "meaning": "age"}],
     "outputs": [{"symbol": "P", "meaning": "net annual premium"}]}
  ]
})";

struct Fixture {
    qo::Model model;
    qo::QuestionIndex index;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        auto model = qo::read_package(kPackage);
        if (!model) throw std::runtime_error(model.error());
        auto index = qo::build_question_index(*model);
        return Fixture{std::move(*model), std::move(index)};
    }();
    return f;
}

const qo::ProcedureSpec& procedure(const qo::Model& model, std::string_view key) {
    for (const auto& p : model.procedures)
        if (p.key == key) return p;
    throw std::runtime_error("no fixture procedure " + std::string(key));
}

std::string value_text(const qo::InputValue& v) {
    if (auto* f = v.as_number()) return qo::float_repr(*f);
    if (auto* i = v.as_integer()) return "int " + std::to_string(*i);
    if (auto* t = v.as_text()) return qo::str_repr(*t);
    return qo::json::write(*v.as_json());
}

// "P=1000.0 i=0.05" for the inputs read.
std::string inputs_text(const qo::Reading& r) {
    std::string out;
    for (const auto& [symbol, value] : r.inputs) {
        if (!out.empty()) out += ' ';
        out += symbol + "=" + value_text(value);
    }
    return out;
}

qo::Reading read(std::string_view key, std::string_view question) {
    const auto& f = fixture();
    auto tokens = qo::tokenize_question(question);
    return qo::read_procedure(f.index, f.model, procedure(f.model, key), tokens);
}

struct ReadCase {
    const char* key;
    const char* question;
    const char* inputs;
    Words needs;
    Words notes;
    std::uint64_t unplaced;
    const char* target; // "" for none
};

void check(const ReadCase& c) {
    SCOPED_TRACE(std::string(c.key) + " | " + c.question);
    auto r = read(c.key, c.question);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(inputs_text(r), c.inputs);
    EXPECT_EQ(r.needs, c.needs);
    EXPECT_EQ(r.notes, c.notes);
    EXPECT_EQ(r.unplaced, c.unplaced);
    EXPECT_EQ(r.target.value_or(""), c.target);
    EXPECT_EQ(r.score, 0.0f);
    EXPECT_EQ(r.complete(), c.needs.empty() && c.notes.empty() && c.unplaced == 0);
}

TEST(ReadProcedure, NamedValues) {
    const ReadCase cases[] = {
        {"fx_accumulated", "Accumulated value: P = 1000, i = 0.05, t = 10", "P=1000.0 i=0.05 t=10.0", {}, {}, 0, "AV"},
        // The symbol is lower-cased before it is compared; ":" names a value like "=".
        {"fx_discount", "What is the discount: x = 5, r = 2?", "X=5.0 r=2.0", {}, {}, 0, "D"},
        {"fx_accumulated",
         "What is the accumulated value: P: 1000, i = 5, t = 10?",
         "P=1000.0 i=5.0 t=10.0",
         {},
         {},
         0,
         "AV"},
        // A percent sign divides by 100, unless the input is measured in percent.
        {"fx_accumulated",
         "What is the accumulated value: P = 1000, i = 5%, t = 10?",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
        {"fx_discount", "What is the discount: x = 80, r = 5%?", "X=80.0 r=5.0", {}, {}, 0, "D"},
        // Dimensional kinds need their unit; pure numbers refuse one.
        {"fx_load",
         "What is the weight of the load: m = 5, n = 4?",
         "n=4.0",
         {"m"},
         {"m needs a unit of its kind"},
         1,
         "W"},
        {"fx_load", "What is the weight of the load: m = 5 kg, n = 4?", "m='5 kg' n=4.0", {}, {}, 0, "W"},
        // A whole number is told of its comma without being told to write a decimal point.
        {"fx_load",
         "What is the weight of the load: m = 5 kg, n = 1,5?",
         "m='5 kg'",
         {"n"},
         {"1,5 is not read: a comma only groups digits in threes"},
         0,
         "W"},
        // Every time of this kind of capability is a pure number of years: the year is read as that.
        {"fx_accumulated",
         "What is the accumulated value: P = 1000, i = 0.05, t = 3 yr?",
         "P=1000.0 i=0.05 t=3.0",
         {},
         {},
         0,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value: P = 1000, i = 0.05, t = 3 kg?",
         "P=1000.0 i=0.05",
         {"t"},
         {"t is a pure number, but a unit is written after it"},
         1,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value: P = 1000, i = 0.05, t = 3 years?",
         "P=1000.0 i=0.05 t=3.0",
         {},
         {},
         0,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value: P = 100, i = 0.05, t = 3, P = 200?",
         "P=200.0 i=0.05 t=3.0",
         {},
         {"P is given twice"},
         0,
         "AV"},
        // k is an input of another capability: its value is stated but cannot be placed here.
        {"fx_accumulated",
         "What is the accumulated value: P = 100, i = 0.05, t = 3, k = 4?",
         "P=100.0 i=0.05 t=3.0",
         {},
         {},
         1,
         "AV"},
        // Words for choice and text inputs, only when nothing but punctuation or "and" follows.
        {"fx_timing",
         "What is the annuity value: timing = due, label = first?",
         "timing='due' label='first'",
         {},
         {},
         0,
         "a"},
        {"fx_timing",
         "What is the annuity value: timing = due payments, label = first and last?",
         "timing='due' label='first'",
         {},
         {"timing is written as an expression this reader does not read"},
         0,
         "a"},
        {"fx_series", "What is the mean: x = [1, 2, 3]?", "x=[1,2,3]", {}, {}, 0, "mean"},
        // A named list that does not read gets no note of its own; the list scan then notes it.
        {"fx_series", "What is the mean: x = [1, a]?", "", {"x"}, {"a list that is not a list of numbers"}, 0, "mean"},
    };
    for (const auto& c : cases) check(c);
}

TEST(ReadProcedure, Lists) {
    const char* pairs = "points written as pairs are read only by a documented form";
    const ReadCase cases[] = {
        {"fx_series", "What is the mean of the observations 1, 2 and 3?", "x=[1.0,2.0,3.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations 1, 2, and 3?", "x=[1.0,2.0,3.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations 1 and 2?", "", {"x"}, {}, 2, "mean"},
        // The number after "and" that a comma follows is not the end of this list.
        {"fx_series", "What is the mean of the observations 1, 2 and 3, 4?", "", {"x"}, {}, 4, "mean"},
        {"fx_series", "What is the mean of the points (1, 2) and (3, 4)?", "x=[1,2]", {}, {pairs, pairs}, 1, "mean"},
        {"fx_series",
         "What is the mean of the observations [1, 2, 3] and weights [[1, 2], [3, 4]]?",
         "x=[1,2,3] w=[[1,2],[3,4]]",
         {},
         {},
         0,
         "mean"},
        // The words before each list decide, whatever the order of the lists.
        {"fx_series",
         "What is the mean of the weights [[1, 2], [3, 4]] and observations [5, 6]?",
         "x=[5,6] w=[[1,2],[3,4]]",
         {},
         {},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations [1, 2] and observations [3, 4]?",
         "x=[1,2]",
         {},
         {"which list is which is not clear from the words before them"},
         1,
         "mean"},
        // A nested list met while the required vector is still open cannot be placed.
        {"fx_series", "What is the mean of the observations [[1, 2], [3, 4]]?", "", {"x"}, {}, 1, "mean"},
        {"fx_accumulated", "What is the accumulated value of [1, 2, 3]?", "", {"P", "i", "t"}, {}, 1, "AV"},
    };
    for (const auto& c : cases) check(c);
}

// A list in a question is read as its writer grouped its digits. Where it separates its entries
// with ", " and also writes a comma between a digit and three digits, each comma between two
// digits is a number's own, and an entry that such a comma does not group in threes leaves the
// list unread with a note that says how to write it; a thin or narrow no-break space groups digits,
// a plain space none. The list was once [1, 0, 2, 0].
TEST(ReadProcedure, ListsAsTheirWriterGroupedThem) {
    auto note = [](const char* list) {
        return "the list '" + std::string(list) +
               "' is not read: it separates its entries with \", \", so a comma between digits groups them in "
               "threes; write 1,000 or 1000";
    };
    const ReadCase cases[] = {
        {"fx_series",
         "What is the mean of the observations 1,000, 2,000, 3,000?",
         "x=[1000.0,2000.0,3000.0]",
         {},
         {},
         0,
         "mean"},
        {"fx_series", "What is the mean of the observations 1,000, 2,000?", "x=[1000.0,2000.0]", {}, {}, 0, "mean"},
        {"fx_series",
         "What is the mean of the observations 12,345, 6,789 and 1?",
         "x=[12345.0,6789.0,1.0]",
         {},
         {},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1,000, 2,000 and 3,000?",
         "x=[1000.0,2000.0,3000.0]",
         {},
         {},
         0,
         "mean"},
        {"fx_series", "What is the mean of the observations 100,200,300?", "x=[100.0,200.0,300.0]", {}, {}, 0, "mean"},
        {"fx_series",
         "What is the mean of the observations 1\u2009000, 2\u202f000 and 3?",
         "x=[1000.0,2000.0,3.0]",
         {},
         {},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1\u00a0000, 2\u00a0000 and 3?",
         "x=[1000.0,2000.0,3.0]",
         {},
         {},
         0,
         "mean"},
        {"fx_series", "What is the mean: x = [1\u00a0000, 2\u00a0000]?", "x=[1000.0,2000.0]", {}, {}, 0, "mean"},
        {"fx_series",
         "What is the mean of the observations 1,000, 2,5 and 3?",
         "",
         {"x"},
         {note("1,000, 2,5 and 3")},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1,000,2, 3 and 4?",
         "",
         {"x"},
         {note("1,000,2, 3 and 4")},
         0,
         "mean"},
        {"fx_series", "What is the mean: x = [1,000, 2,000]?", "x=[1000.0,2000.0]", {}, {}, 0, "mean"},
        // A tuple is written plainly, so it reads as JSON.
        {"fx_series", "What is the mean of the observations (1,000, 2,000)?", "x=[1000,2000]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [1,000, 2,5]?", "", {"x"}, {note("[1,000, 2,5]")}, 0, "mean"},
        // Where ", " separates the entries, a plain space groups digits in threes.
        {"fx_series", "What is the mean: x = [1 000, 2 000]?", "x=[1000.0,2000.0]", {}, {}, 0, "mean"},
        // An entry is read as one value is: "1 000" then another number.
        {"fx_series",
         "What is the mean: x = [1 000 2 000]?",
         "",
         {"x"},
         {"the text '000 2 000' after 1 is not read"},
         0,
         "mean"},
    };
    for (const auto& c : cases) check(c);
}

// A list without brackets ends where its values stop following each other by ",", "and" or ", and";
// the reader of lists says what its entries are, and each entry is judged as one value is. It is a
// list with three entries or more, or two that a comma and a space part; an "and" stands only
// before its last entry. One that does not read is left unread whole, with a note.
TEST(ReadProcedure, ListsWithoutBracketsReadAsTheReaderOfListsReadsThem) {
    const ReadCase cases[] = {
        {"fx_series", "What is the mean of the observations 10, 20?", "x=[10.0,20.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations 1, 2, AND 3?", "x=[1.0,2.0,3.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations 12,345?", "", {"x"}, {}, 1, "mean"},
        {"fx_series", "What is the mean of the observations 1,000, 2,000 and 3,000, 4?", "", {"x"}, {}, 4, "mean"},
        {"fx_series", "What is the mean of the observations -$5, +$6 and 7?", "x=[-5.0,6.0,7.0]", {}, {}, 0, "mean"},
        // A percent in it fills only an input that takes one, as for one value.
        {"fx_series",
         "What is the mean of the observations -$5, +$6 and 7%?",
         "",
         {"x"},
         {"the sign '%' in the list '-$5, +$6 and 7%' is not read"},
         0,
         "mean"},
        {"fx_series", "What is the mean of the observations 1, 2 years and 3?", "x=[1.0,2.0,3.0]", {}, {}, 0, "mean"},
        // Two entries that only "and" parts are two numbers, grouped or not.
        {"fx_series", "What is the mean of the observations 1 000 and 2 000?", "", {"x"}, {}, 2, "mean"},
        {"fx_series",
         "What is the mean of the observations 5 kg, 2, 3?",
         "",
         {"x"},
         {"the unit 'kg' after 5 is not read"},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1, 2,000 thousand, 3?",
         "",
         {"x"},
         {"the scale 'thousand' after 2,000 is not read"},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1,5, 2,5 and 3,5?",
         "",
         {"x"},
         {"1,5 is not read: a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)"},
         0,
         "mean"},
        {"fx_series",
         "What is the mean of the observations 1,000,500?",
         "",
         {"x"},
         {"the list '1,000,500' reads two ways, as [1000500] or as [1000, 500]: write the one meant as it is shown "
          "here"},
         0,
         "mean"},
        // A list in parentheses that does not read hands none of its numbers to a list without them.
        {"fx_series",
         "What is the mean of the observations (1,5, 2,5, 3)?",
         "",
         {"x"},
         {"1,5 is not read: a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)"},
         0,
         "mean"},
    };
    for (const auto& c : cases) check(c);
}

// A list in a question's brackets is read as a field reads the same list: an entry no one types
// ("000", "001") settles that the commas before it group, a plain space groups digits where ", "
// separates, and a list that reads two ways, or holds a decimal comma, is left unread with a note
// that says how to write it. "[5,001]" was once [5, 1].
TEST(ReadProcedure, BracketedListsReadAsAFieldReadsThem) {
    const char* decimal =
        "1,5 is not read: a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)";
    const ReadCase cases[] = {
        {"fx_series", "What is the mean: x = [5,001]?", "x=[5001.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [1,000]?", "x=[1000.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [1,500,2,000]?", "x=[1500.0,2000.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [1,000,000, 5]?", "x=[1000000.0,5.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [3 000, 3200, 3400]?", "x=[3000.0,3200.0,3400.0]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations (1 000, 2 000)?", "x=[1000,2000]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean of the observations (5,001, 2)?", "x=[5001,2]", {}, {}, 0, "mean"},
        {"fx_series", "What is the mean: x = [12,345]?", "x=[12,345]", {}, {}, 0, "mean"},
        {"fx_series",
         "What is the mean: x = [1,000,500]?",
         "",
         {"x"},
         {"the list '[1,000,500]' reads two ways, as [1000500] or as [1000, 500]: write the one meant as it is shown "
          "here"},
         0,
         "mean"},
        {"fx_series", "What is the mean: x = [1,5, 2,5]?", "", {"x"}, {decimal}, 0, "mean"},
    };
    for (const auto& c : cases) check(c);
}

// A note quotes a control character by its code point, as a refusal does: raw, ESC or DEL would
// reach the screen.
TEST(ReadProcedure, NotesNameControlCharacters) {
    const ReadCase cases[] = {
        {"fx_accumulated",
         "Accumulated value: P = 1000\x1b, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the sign '<U+001B>' right after 1000 is not read"},
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000\x7f, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the sign '<U+007F>' right after 1000 is not read"},
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000\u009b, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the sign '<U+009B>' right after 1000 is not read"},
         0,
         "AV"},
    };
    for (const auto& c : cases) check(c);
}

TEST(ReadProcedure, Numbers) {
    const char* no_result = "the question does not name a result this capability gives";
    const char* sibling = "the question does not say 'square', which tells this capability from Tail of a loss";
    const ReadCase cases[] = {
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of 5% for "
         "a time of 10 years?",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
        {"fx_accumulated", "What is the accumulated value?", "", {"P", "i", "t"}, {}, 0, "AV"},
        // Two numbers the words do not tell apart stay unplaced.
        {"fx_accumulated", "What is the accumulated value of 1000 and 2000?", "", {"P", "i", "t"}, {}, 2, "AV"},
        // An integer input takes whole numbers only, as integers.
        {"fx_load", "What is the weight of the load: m = 2 kg, 4 crates?", "m='2 kg' n=int 4", {}, {}, 0, "W"},
        {"fx_load", "What is the weight of the load: m = 2 kg, 3.5 crates?", "m='2 kg'", {"n"}, {}, 1, "W"},
        // The words before the number describe the result better than the input: bound, with a doubt.
        {"fx_load",
         "What is the weight of the load with 4 crates?",
         "n=int 4",
         {"m"},
         {"the words before 4 describe a result, not n"},
         0,
         "W"},
        // A number whose rival in its row is close is left alone, even when that rival's column is taken.
        {"fx_discount", "What is the discount on a price of 80 at a discount rate of 5%?", "r=5.0", {"X"}, {}, 1, "D"},
        // The last number falls to the last required input when no word speaks against it; a power
        // is not read as its base, nor its exponent as a number.
        {"fx_square", "What is the result for 7?", "x=7.0", {}, {no_result, sibling}, 0, ""},
        {"fx_square",
         "What is the result for 7^2?",
         "",
         {"x"},
         {"the text '^2' right after 7 is not read", no_result, sibling},
         0,
         ""},
        {"fx_square", "What is the square of 7?", "", {"x"}, {}, 1, "y"},
    };
    for (const auto& c : cases) check(c);
}

// A number with a sign right after it that the reader does not read is not read as the bare
// number: the note names the sign, and the input stays to be given. The reader's own signs after a
// number keep their reading.
TEST(ReadProcedure, SignsRightAfterANumber) {
    auto unread = [](const char* sign, const char* number, const char* code_point = "") {
        return Words{std::string("the sign '") + sign + "'" + code_point + " right after " + number + " is not read"};
    };
    const ReadCase cases[] = {
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5\u2030, t = 10",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\u2030", "5", " (U+2030)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5\u2031, t = 10",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\u2031", "5", " (U+2031)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5\u066a, t = 10",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\u066a", "5", " (U+066A)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5\uff05, t = 10",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\uff05", "5", " (U+FF05)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5\ufe6a, t = 10",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\ufe6a", "5", " (U+FE6A)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000$, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         unread("$", "1000"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000\u20ac, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         unread("\u20ac", "1000", " (U+20AC)"),
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 10\u00b2, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         unread("\u00b2", "10", " (U+00B2)"),
         0,
         "AV"},
        // A grouping the grammar of a number does not know is text glued to the number, and the
        // note names all of it.
        {"fx_accumulated",
         "Accumulated value: P = 1'000, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the text ''000' right after 1 is not read"},
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1\u2019000, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the text '\u2019000' (U+2019) right after 1 is not read"},
         0,
         "AV"},
        // Without a name, the same.
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of 5\u2030 "
         "for a time of 10 years?",
         "P=1000.0 t=10.0",
         {"i"},
         unread("\u2030", "5", " (U+2030)"),
         0,
         "AV"},
        // An entry of a list that is not read leaves the whole list unread.
        {"fx_series",
         "What is the mean of the observations 1, 2\u2030 and 3?",
         "",
         {"x"},
         unread("\u2030", "2", " (U+2030)"),
         0,
         "mean"},
        // The reader's own: a percent, units, list and sentence punctuation, a closing quote.
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 1.1%, t = 10.",
         "P=1000.0 i=0.011 t=10.0",
         {},
         {},
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 0.07%; t = 10!",
         "P=1000.0 i=0.0007 t=10.0",
         {},
         {},
         0,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of 1.1% "
         "for "
         "a time of 10 years?",
         "P=1000.0 i=0.011 t=10.0",
         {},
         {},
         0,
         "AV"},
        {"fx_load", "What is the weight of the load: m = 5kg, n = 4?", "m='5 kg' n=4.0", {}, {}, 0, "W"},
        {"fx_accumulated",
         "Accumulated value: 'P = 1000', i = 0.05, t = 10",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
    };
    for (const auto& c : cases) check(c);
}

// A value is read whole, as a field reads the same text, or it is not read at all: the note then
// names the text the reader left, and the input is still to be given. Nothing written against a
// number is dropped.
struct ValueCase {
    const char* value;
    const char* p; // the value read for P, or "" when it is not read
    Words notes;
};

void check_values(const char* key, const char* before, const char* after, const char* others,
                  std::span<const ValueCase> cases) {
    for (const auto& c : cases) {
        const std::string question = std::string(before) + c.value + after;
        const std::string p = *c.p ? std::string("P=") + c.p + " " : "";
        check({key, question.c_str(), (p + others).c_str(), *c.p ? Words{} : Words{"P"}, c.notes, 0, "AV"});
    }
}

TEST(ReadProcedure, NamedValueReadWholeOrNotAtAll) {
    auto after = [](const char* text, const char* number, const char* code_points = "") {
        return std::string("the text '") + text + "'" + code_points + " right after " + number + " is not read";
    };
    auto spaced = [](const char* kind, const char* text, const char* number, const char* code_points = "") {
        return std::string("the ") + kind + " '" + text + "'" + code_points + " after " + number + " is not read";
    };
    const std::string comma = "a comma only groups digits in threes, so write a decimal with a point (0.5, not 0,5)";
    const ValueCase cases[] = {
        // Digits grouped in threes, a sign and an exponent, read as a field reads them.
        {"1,000", "1000.0", {}},
        {"100,000", "100000.0", {}},
        {"1,000,000", "1000000.0", {}},
        {"1 000", "1000.0", {}},
        {"1\u00a0000", "1000.0", {}},
        {"1\u2009000", "1000.0", {}},
        {"1\u202f000", "1000.0", {}},
        {"5_000", "5000.0", {}},
        {"\u22125", "-5.0", {}},
        {"\uff0d5", "-5.0", {}},
        {"\ufe635", "-5.0", {}},
        {"5.e1", "50.0", {}},
        // An amount takes no percent (the percent's grammar is the rate's, below).
        {"5.%", "", {"the sign '%' right after 5. is not read"}},
        {"1.5e3", "1500.0", {}},
        {"1", "1.0", {}},
        // A currency after it is read with it.
        {"1000 dollars", "1000.0", {}},
        // Text glued to the number.
        {"1k", "", {"the scale 'k' right after 1 is not read"}},
        {"1M", "", {"the scale 'M' right after 1 is not read"}},
        {"10^3", "", {after("^3", "10")}},
        {"1e", "", {after("e", "1")}},
        {"1ee3", "", {after("ee3", "1")}},
        {"1e1e1", "", {after("e1", "1e1")}},
        {"0x10", "", {after("x10", "0")}},
        {"5x10", "", {after("x10", "5")}},
        {"1.5x10^3", "", {after("x10^3", "1.5")}},
        {"5e%", "", {after("e%", "5")}},
        {"5-", "", {"the sign '-' right after 5 is not read"}},
        {"5%%", "", {after("%%", "5")}},
        {"1.2.3", "", {after(".3", "1.2")}},
        {"1,000,00", "", {after(",000,00", "1")}},
        // A fraction, as a field reads it.
        {"3/4", "0.75", {}},
        {"3 / 4", "0.75", {}},
        {"3/0", "", {after("/0", "3")}},
        // A decimal comma, which a comma and a space are not: "P = 1, i = ..." is P = 1 above.
        {"0,500", "", {"0,500 is not read: " + comma}},
        {"1,5", "", {"1,5 is not read: " + comma}},
        {"0,5%", "", {"0,5% is not read: " + comma}},
        // After white space: a percent-like sign or word, or a piece that continues the number.
        {"0.5 \u2030", "", {spaced("sign", "\u2030", "0.5", " (U+2030)")}},
        {"0.5\u00a0\u2030", "", {spaced("sign", "\u2030", "0.5", " (U+2030)")}},
        {"0.5 \u2031", "", {spaced("sign", "\u2031", "0.5", " (U+2031)")}},
        {"0.5 \u066a", "", {spaced("sign", "\u066a", "0.5", " (U+066A)")}},
        {"0.5 \uff05", "", {spaced("sign", "\uff05", "0.5", " (U+FF05)")}},
        {"0.5 \ufe6a", "", {spaced("sign", "\ufe6a", "0.5", " (U+FE6A)")}},
        {"0.5 pct", "", {spaced("word", "pct", "0.5")}},
        {"0.5 percent", "", {spaced("word", "percent", "0.5")}},
        {"0.5 per cent", "", {spaced("text", "per cent", "0.5")}},
        {"0.5 pct %", "", {spaced("word", "pct", "0.5")}},
        {"5 %%", "", {after("%%", "5")}},
        {"10 ^3", "", {spaced("text", "^3", "10")}},
        {"1.5 e3", "", {spaced("text", "e3", "1.5")}},
        {"1.5 E-3", "", {spaced("text", "E-3", "1.5")}},
        {"1.5 \u00d710^3", "", {spaced("text", "\u00d710^3", "1.5", " (U+00D7)")}},
        {"1.5 \u00d7 10^3", "", {spaced("text", "\u00d7 10^3", "1.5", " (U+00D7)")}},
        {"1.5 x 10^3", "", {spaced("text", "x 10^3", "1.5")}},
        {"3 / 4 / 5", "", {spaced("text", "/ 5", "3 / 4")}},
        {"12 5", "", {spaced("text", "5", "12")}},
        {"1 000 3", "", {spaced("text", "000 3", "1")}},
        // A sign the number does not take.
        {"- 5", "", {"the sign '-' stands apart from 5, so neither is read"}},
        {"+ 5", "", {"the sign '+' stands apart from 5, so neither is read"}},
        {"--5", "", {"the text '--' right before 5 is not read"}},
        {"%5", "", {"the sign '%' right before 5 is not read"}},
    };
    check_values("fx_accumulated", "Accumulated value: P = ", ", i = 0.05, t = 10", "i=0.05 t=10.0", cases);
}

// A value is read from its whole clause, up to the next separator: before the number at most one
// sign and one currency sign, after it its percent, the year as its unit or period and a currency.
// A scale, another unit of time or period, a percent-like word, any other mark before it, another
// number or other digits after it, and any word the reader does not know leave it unread, and the
// note names them.
struct ClauseCase {
    char symbol;       // 'P', 'i' or 't' of "Accumulated value: P = 1000, i = 0.05, t = 10"
    const char* value; // written in its place
    const char* read;  // the value read, "" when it is not read
    Words notes;
};

// Each case written in place of one value of "Accumulated value: P = 1000, i = 0.05, t = 10".
void check_clauses(std::span<const ClauseCase> cases) {
    const std::string symbols = "Pit";
    for (const auto& c : cases) {
        std::string values[] = {"1000", "0.05", "10"};
        std::string read[] = {"P=1000.0", "i=0.05", "t=10.0"};
        const std::size_t k = symbols.find(c.symbol);
        values[k] = c.value;
        read[k] = *c.read ? std::string(1, c.symbol) + "=" + c.read : "";
        const std::string question =
            "Accumulated value: P = " + values[0] + ", i = " + values[1] + ", t = " + values[2];
        std::string inputs;
        for (const auto& r : read)
            if (!r.empty()) inputs += (inputs.empty() ? "" : " ") + r;
        check({"fx_accumulated", question.c_str(), inputs.c_str(), *c.read ? Words{} : Words{std::string(1, c.symbol)},
               c.notes, 0, "AV"});
    }
}

std::string word(const char* text, const char* number) {
    return std::string("the word '") + text + "' after " + number + " is not read";
}
// A word of the table is named as what it is: a scale, a unit of time, a period.
std::string named(const char* kind, const char* text, const char* number) {
    return std::string("the ") + kind + " '" + text + "' after " + number + " is not read";
}
std::string text(const char* text, const char* number, const char* code_points = "") {
    return std::string("the text '") + text + "'" + code_points + " after " + number + " is not read";
}

TEST(ReadProcedure, ValueReadFromItsWholeClause) {
    auto sign = [](const char* text, const char* number, const char* code_points) {
        return std::string("the sign '") + text + "'" + code_points + " after " + number + " is not read";
    };
    auto glued = [](const char* text, const char* number, const char* code_points = "") {
        return std::string("the text '") + text + "'" + code_points + " right after " + number + " is not read";
    };
    auto before = [](const char* text, const char* number, const char* code_points = "") {
        const bool one = std::string_view(text).size() == 1 || *code_points;
        return std::string(one ? "the sign '" : "the text '") + text + "'" + code_points + " right before " + number +
               " is not read";
    };
    const ClauseCase cases[] = {
        // Before the number: one sign and one currency sign, in either order.
        {'P', "$1,000", "1000.0", {}},
        {'P', "\u20ac2,500", "2500.0", {}},
        {'P', "-$1,000", "-1000.0", {}},
        {'P', "$-1,000", "-1000.0", {}},
        {'P', "\u2212\u00a31000", "-1000.0", {}},
        {'P', "$ 1,000", "1000.0", {}},
        {'P', "\u20b9 1000 rupees", "1000.0", {}},
        // Any other mark there, and a written minus is never dropped.
        {'P', "-(1000)", "", {before("-(", "1000")}},
        {'P', "(1,000)", "", {before("(", "1,000")}},
        {'P', "-'500'", "", {before("-'", "500")}},
        {'P', "$$1000", "", {before("$$", "1000")}},
        {'P', "- $1000", "", {before("- $", "1000")}},
        {'P', "\u20101000", "", {before("\u2010", "1000", " (U+2010)")}},
        {'P', "\u20111000", "", {before("\u2011", "1000", " (U+2011)")}},
        {'P', "\u20121000", "", {before("\u2012", "1000", " (U+2012)")}},
        {'P', "\u20131000", "", {before("\u2013", "1000", " (U+2013)")}},
        {'P', "\u20141000", "", {before("\u2014", "1000", " (U+2014)")}},
        {'P', "\u207b1000", "", {before("\u207b", "1000", " (U+207B)")}},
        {'P', "\u02d71000", "", {before("\u02d7", "1000", " (U+02D7)")}},
        {'P', "\u27961000", "", {before("\u2796", "1000", " (U+2796)")}},
        {'P', "\ufe581000", "", {before("\ufe58", "1000", " (U+FE58)")}},
        // A scale, glued or spaced, in any case.
        {'P', "1.5 million", "", {named("scale", "million", "1.5")}},
        {'P', "1 thousand", "", {named("scale", "thousand", "1")}},
        {'P', "2 Thousands", "", {named("scale", "Thousands", "2")}},
        {'P', "3 bn", "", {named("scale", "bn", "3")}},
        {'P', "5 hundred", "", {named("scale", "hundred", "5")}},
        {'P', "2 lakh", "", {named("scale", "lakh", "2")}},
        {'P', "1 crore", "", {named("scale", "crore", "1")}},
        {'P', "2.5k", "", {"the scale 'k' right after 2.5 is not read"}},
        {'P', "3BN", "", {"the scale 'BN' right after 3 is not read"}},
        // Another number or other digits after white space of any kind.
        {'P', "1  000", "", {text("000", "1")}},
        {'P', "1\u3000000", "", {text("000", "1")}},
        {'P', "1\u2007000", "", {text("000", "1")}},
        {'P', "1 000  000", "", {text("000", "1 000")}},
        {'P', "1 \uff10\uff10\uff10", "", {text("\uff10\uff10\uff10", "1", " (U+FF10)")}},
        {'P', "1 \u0660\u0660\u0660", "", {text("\u0660\u0660\u0660", "1", " (U+0660)")}},
        {'t', "10 \u00bd", "", {sign("\u00bd", "10", " (U+00BD)")}},
        {'t', "10\u00bd", "", {"the sign '\u00bd' (U+00BD) right after 10 is not read"}},
        {'t', "10\u00b2", "", {"the sign '\u00b2' (U+00B2) right after 10 is not read"}},
        {'t', "5 1/2", "", {text("1/2", "5")}},
        // The year, as a unit, and as the period of a rate.
        {'t', "10 years", "10.0", {}},
        {'t', "10 Years", "10.0", {}},
        {'t', "10 yrs", "10.0", {}},
        {'t', "10yrs", "10.0", {}},
        {'t', "10 yr", "10.0", {}},
        {'t', "10y", "10.0", {}},
        {'t', "10-year", "10.0", {}},
        {'i', "5% p.a.", "0.05", {}},
        {'i', "5%p.a.", "0.05", {}},
        {'i', "5%pa", "0.05", {}},
        {'i', "5% per annum", "0.05", {}},
        {'i', "5% a year", "0.05", {}},
        {'i', "5% per year", "0.05", {}},
        {'i', "5%/yr", "0.05", {}},
        {'i', "5% annually", "0.05", {}},
        {'i', "5% effective", "0.05", {}},
        // Another unit of time, or another period of a rate.
        {'t', "120 months", "", {named("unit of time", "months", "120")}},
        {'t', "6 Months", "", {named("unit of time", "Months", "6")}},
        {'t', "40 quarters", "", {named("unit of time", "quarters", "40")}},
        {'t', "10 days", "", {named("unit of time", "days", "10")}},
        {'t', "2 weeks", "", {named("unit of time", "weeks", "2")}},
        {'t', "1 decade", "", {named("unit of time", "decade", "1")}},
        {'t', "6 mos", "", {named("unit of time", "mos", "6")}},
        {'t', "18 mths", "", {named("unit of time", "mths", "18")}},
        {'t', "4 qtrs", "", {named("unit of time", "qtrs", "4")}},
        {'t', "3 half-years", "", {named("unit of time", "half-years", "3")}},
        {'t', "120mo", "", {"the unit of time 'mo' right after 120 is not read"}},
        {'t', "10-month", "", {glued("-month", "10")}},
        {'t', "10 full months", "", {text("full months", "10")}},
        {'t', "10 years 6 months", "", {text("6 months", "10")}},
        {'i', "5% monthly", "", {named("period", "monthly", "5%")}},
        {'i', "5% per month", "", {named("period", "per month", "5%")}},
        {'i', "5% quarterly", "", {named("period", "quarterly", "5%")}},
        {'i', "5% semi-annually", "", {named("period", "semi-annually", "5%")}},
        {'i', "5% compounded monthly", "", {text("compounded monthly", "5%")}},
        {'i', "5% convertible quarterly", "", {text("convertible quarterly", "5%")}},
        {'i', "5% continuously", "", {named("period", "continuously", "5%")}},
        // The percent and the words that say it; the marks and words that are no percent.
        {'i', "5 percent", "0.05", {}},
        {'i', "5percent", "0.05", {}},
        {'i', "5 per cent", "0.05", {}},
        {'i', "5 Percent", "0.05", {}},
        {'i', "1/20", "0.05", {}},
        {'i', "1e\u22122", "0.01", {}},
        {'i', "50 basis points", "", {text("basis points", "50")}},
        {'i', "50 bp", "", {word("bp", "50")}},
        {'i', "50 bps", "", {word("bps", "50")}},
        {'i', "5 percentage points", "", {text("percentage points", "5")}},
        {'i', "5 pp", "", {word("pp", "5")}},
        {'i', "5 per mille", "", {text("per mille", "5")}},
        {'i', "5 permille", "", {word("permille", "5")}},
        {'i', "5 o/o", "", {text("o/o", "5")}},
        {'i', "5 % %", "", {"the sign '%' after 5 % is not read"}},
    };
    check_clauses(cases);
}

// After the number stands only what the reader reads: its percent, the year as unit or period, a
// currency, an ordinal, and the words of the input's own texts, up to a word that begins another
// phrase. A period, a unit of time or a scale the table lacks, a word it does not know, and what
// joins the number to something else leave the value unread; the note quotes from there to the
// clause's end, or names the word of the table.
TEST(ReadProcedure, OnlyWhatTheReaderReadsFollowsAValue) {
    const ClauseCase cases[] = {
        {'i', "6% compounded twice a year", "", {text("compounded twice a year", "6%")}},
        {'i', "6% semi annually", "", {named("period", "semi annually", "6%")}},
        {'i', "6% twice yearly", "", {named("period", "twice yearly", "6%")}},
        {'i', "6% four times a year", "", {text("four times a year", "6%")}},
        {'i', "6% every two years", "", {named("period", "every two years", "6%")}},
        {'i', "6% biennially", "", {named("period", "biennially", "6%")}},
        {'i', "6% j2", "", {text("j2", "6%")}},
        {'i', "1% pcm", "", {named("period", "pcm", "1%")}},
        {'i', "0.02% per diem", "", {named("period", "per diem", "0.02%")}},
        {'i', "6% nominal", "", {word("nominal", "6%")}},
        {'t', "10 mnths", "", {named("unit of time", "mnths", "10")}},
        {'t', "10 mon", "", {named("unit of time", "mon", "10")}},
        {'t', "3 biennia", "", {named("unit of time", "biennia", "3")}},
        {'P', "1 grand", "", {named("scale", "grand", "1")}},
        {'P', "10 thou", "", {named("scale", "thou", "10")}},
        {'P', "1000 Mio", "", {named("scale", "Mio", "1000")}},
        {'P', "1000 Mrd", "", {named("scale", "Mrd", "1000")}},
        {'P', "1000 cents", "", {named("scale", "cents", "1000")}},
        {'P', "100 dozen", "", {named("scale", "dozen", "100")}},
        {'P', "1000 kEUR", "", {named("scale", "kEUR", "1000")}},
        {'P', "1000 apples", "", {word("apples", "1000")}},
        {'P', "1000 (the deposit)", "", {text("the deposit", "1000")}},
        {'P', "1000 at", "", {word("at", "1000")}},
        // The full stop of an abbreviation goes on in lower case: the words after it are the clause's.
        {'i', "0.05 yr. beyond", "", {word("beyond", "0.05")}},
        {'t', "10 yrs.", "10.0", {}},
        // What joins the number to something else.
        {'i', "10% of the loss", "", {text("of the loss", "10%")}},
        {'i', "5 per 100", "", {text("per 100", "5")}},
        {'i', "1 out of 100", "", {text("out of 100", "1")}},
        {'t', "12 over 2", "", {text("over 2", "12")}},
        {'P', "2 x 1000", "", {text("x 1000", "2")}},
        {'P', "3 to 1", "", {text("to 1", "3")}},
        {'t', "10 in months", "", {text("in months", "10")}},
        {'P', "1000 in thousands", "", {text("in thousands", "1000")}},
        // A word of another input's texts ("time" is t's) says nothing of this one.
        {'P', "1000 time", "", {word("time", "1000")}},
        // What the reader reads.
        {'P', "1000 dollars", "1000.0", {}},
        {'P', "1000 USD", "1000.0", {}},
        {'P', "1000 euros", "1000.0", {}},
        {'P', "1000 (dollars)", "1000.0", {}},
        {'i', "5% (p.a.)", "0.05", {}},
        {'i', "5% each year", "0.05", {}},
        {'t', "10th", "10.0", {}},
        {'t', "10 in years", "10.0", {}},
        {'P', "1000 deposited", "1000.0", {}},
        {'t', "10 years time", "10.0", {}},
        {'P', "1000 for the deposit", "1000.0", {}},
        // A word that begins another phrase ends the value's clause where the phrase states a
        // value or names a thing; one that begins no such phrase is text after the value.
        {'P', "1000 with interest", "", {text("with interest", "1000")}},
        {'P', "1000 that book", "", {text("that book", "1000")}},
    };
    check_clauses(cases);
    const ReadCase more[] = {
        // "crates" are the count's own word; "boxes" are not.
        {"fx_load", "What is the weight of the load: m = 5 kg, n = 4 crates?", "m='5 kg' n=4.0", {}, {}, 0, "W"},
        {"fx_load",
         "What is the weight of the load: m = 5 kg, n = 4 boxes?",
         "m='5 kg'",
         {"n"},
         {"the word 'boxes' after 4 is not read"},
         0,
         "W"},
        // Without a name the same: a word no input has leaves the number unread.
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 grand at an annual effective interest rate of "
         "5% for a time of 10 years?",
         "i=0.05 t=10.0",
         {"P"},
         {"the scale 'grand' after 1000 is not read"},
         0,
         "AV"},
    };
    for (const auto& c : more) check(c);
}

// Another number after the number and its read words is another number: the value is not read.
TEST(ReadProcedure, AnotherNumberAfterTheReadWordsLeavesTheValueUnread) {
    const ClauseCase cases[] = {
        {'t', "10 yrs 6 mos", "", {text("6 mos", "10")}},
        {'t', "10 years and 6 months", "", {text("and 6 months", "10")}},
        {'t', "10 and a half years", "", {text("and a half years", "10")}},
        {'t', "10 and one quarter years", "", {text("and one quarter years", "10")}},
        {'t', "10 and 1/2 years", "", {text("and 1/2 years", "10")}},
        {'t', "10 and \u00bd years", "", {text("and \u00bd years", "10", " (U+00BD)")}},
        {'P', "3 per 1000", "", {text("per 1000", "3")}},
        {'P', "1000 dollars 50", "", {text("50", "1000")}},
        {'i', "5% p.a. 6%", "", {text("6%", "5%")}},
    };
    check_clauses(cases);
}

// What a value's read run says is read only where its input takes it: a percent for a rate or a
// share, the year as a period for a rate or an amount paid each year, "effective" for an
// effective rate, and a period word for a number of periods a year only where the two agree.
TEST(ReadProcedure, WhatAValueSaysIsReadOnlyWhereItsInputTakesIt) {
    const ClauseCase cases[] = {
        {'P', "1000 per year", "", {text("per year", "1000")}},
        {'P', "1000 p.a.", "", {text("p.a.", "1000")}},
        {'P', "1000 annually", "", {word("annually", "1000")}},
        {'P', "1000/yr", "", {text("/yr", "1000")}},
        {'t', "10 each year", "", {text("each year", "10")}},
        {'i', "5% each year", "0.05", {}},
        {'P', "10%", "", {"the sign '%' right after 10 is not read"}},
        {'t', "1000%", "", {"the sign '%' right after 1000 is not read"}},
        {'t', "10 percent", "", {word("percent", "10")}},
        {'i', "5.%", "0.05", {}},
        {'i', "0.5 percent", "0.005", {}},
        {'i', "0.5 per cent", "0.005", {}},
        {'t', "10 effective", "", {word("effective", "10")}},
        {'i', "5% effective", "0.05", {}},
    };
    check_clauses(cases);
    const char* others = "i=0.05 rate=0.06 c=0.8 d=100.0 R=50.0";
    struct Case {
        const char* m;
        const char* read; // "" where m is not read
        Words notes;
    };
    const Case periods[] = {
        {"12 monthly", "12.0", {}},
        {"12 (monthly)", "12.0", {}},
        {"1 annually", "1.0", {}},
        {"4 monthly", "", {word("monthly", "4")}},
        {"12 annually", "", {word("annually", "12")}},
        {"4 per year", "", {text("per year", "4")}},
    };
    for (const Case& c : periods) {
        const std::string q = std::string("What is the present value of the annuity: m = ") + c.m +
                              ", i = 0.05, rate = 0.06, c = 0.8, d = 100, R = 50?";
        const std::string read = *c.read ? std::string("m=") + c.read + " " + others : others;
        check({"fx_mthly", q.c_str(), read.c_str(), *c.read ? Words{} : Words{"m"}, c.notes, 0, "am"});
    }
    const ReadCase more[] = {
        // A share takes a percent, an amount does not; an amount paid each year takes the year.
        {"fx_mthly",
         "What is the present value of the annuity: m = 12, i = 5% p.a., rate = 6%, c = 80%, d = 10%, R = 50 "
         "per year?",
         "m=12.0 i=0.05 rate=0.06 c=0.8 R=50.0",
         {"d"},
         {"the sign '%' right after 10 is not read"},
         0,
         "am"},
        // "effective" only after an effective rate.
        {"fx_mthly",
         "What is the present value of the annuity: m = 12, i = 0.05 effective, rate = 0.06 effective, c = 0.8, "
         "d = 100, R = 50?",
         "m=12.0 i=0.05 c=0.8 d=100.0 R=50.0",
         {"rate"},
         {word("effective", "0.06")},
         0,
         "am"},
        // Without a name the same: the amount paid each year is no single amount.
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 per annum at an annual effective interest "
         "rate of 5% for a time of 10 years?",
         "i=0.05 t=10.0",
         {"P"},
         {},
         1,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at the start of each year at an annual "
         "effective interest rate of 5% for a time of 10 years?",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {"the words 'each year' change what a value means in a way this reader does not read"},
         0,
         "AV"},
    };
    for (const auto& c : more) check(c);
}

// Between a binding and its number only a sign and a currency stand; without a binding, a word or
// sign before a number that bounds, approximates or negates it leaves it unread, and so does a
// word glued to it by a full stop.
TEST(ReadProcedure, OnlyASignAndACurrencyStandBeforeAValue) {
    auto before = [](const char* text, const char* number) {
        return std::string("the text '") + text + "' right before " + number + " is not read";
    };
    auto glued = [](const char* text, const char* code_points = "") {
        return std::string("the text '") + text + "'" + code_points + " is not read as a number";
    };
    const ClauseCase cases[] = {
        {'t', "up to 10", "", {before("up to", "10")}},
        {'P', "about 1000", "", {before("about", "1000")}},
        {'P', "at least 1000", "", {before("at least", "1000")}},
        {'P', "minus 1000", "", {before("minus", "1000")}},
        {'P', "negative 1000", "", {before("negative", "1000")}},
        {'P', "a loss of 1000", "", {before("a loss of", "1000")}},
        {'t', "approx. 5", "", {before("approx.", "5")}},
        {'t', "c.10", "", {glued("c.10")}},
        {'t', "approx.10", "", {glued("approx.10")}},
        {'P', "No.1000", "", {glued("No.1000")}},
        {'P', "minus1000", "", {glued("minus1000")}},
        {'P', "-ve 1000", "", {before("-ve", "1000")}},
        {'t', "\u0661\u0660", "", {glued("\u0661\u0660", " (U+0661, U+0660)")}},
        {'t', "\uff11\uff10", "", {glued("\uff11\uff10", " (U+FF11, U+FF10)")}},
        // A currency, in words or abbreviated, glued or apart.
        {'P', "USD 1000", "1000.0", {}},
        {'P', "EUR 1,000", "1000.0", {}},
        {'P', "Rs. 1000", "1000.0", {}},
        {'P', "Rs.1000", "1000.0", {}},
        {'P', "US$ 1000", "1000.0", {}},
        {'P', "US$1000", "1000.0", {}},
        {'P', "1000 USD", "1000.0", {}},
        // Only an amount takes a currency: a time, a rate or a count does not.
        {'t', "$10", "", {"the sign '$' right before 10 is not read"}},
        {'t', "Ksh.10", "", {before("Ksh.", "10")}},
        {'t', "10 USD", "", {word("USD", "10")}},
        {'i', "5% USD", "", {word("USD", "5%")}},
        // Nor does a value stand after a question mark or a comparison written in its place.
        {'t', "? 10", "", {"the sign '?' right before 10 is not read"}},
        {'t', "\u2265 10", "", {"the sign '\u2265' right before 10 is not read"}},
    };
    check_clauses(cases);
    const ReadCase more[] = {
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of about 1000 at an annual effective interest rate "
         "of 5% for a time of 10 years?",
         "i=0.05 t=10.0",
         {"P"},
         {before("about", "1000")},
         0,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of 5% "
         "for a time of ca.10 years?",
         "P=1000.0 i=0.05",
         {"t"},
         {glued("ca.10")},
         0,
         "AV"},
        // The words nearest the number name its input: the result named before them is no
        // description of it.
        {"fx_accumulated",
         "What is the accumulated value of an amount of 1000 at an annual effective interest rate of 5% "
         "for a time of 10 years?",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
        // "over" a number of years is a span of time; a binding after it ends the clause.
        {"fx_accumulated",
         "Accumulated value: P = 1000, i = 5% over t = 10 years",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
    };
    for (const auto& c : more) check(c);
}

// A second number after a value is no part of it, and a number written with a name that binds no
// input of the capability is no other input's.
TEST(ReadProcedure, ANumberBelongsToTheNameItIsWrittenWith) {
    const ClauseCase cases[] = {
        {'i', "5% or 6%", "", {text("or 6%", "5%")}},
        {'t', "10 or 12", "", {text("or 12", "10")}},
        {'t', "10 and 2", "", {text("and 2", "10")}},
        {'t', "8 in 10", "", {text("in 10", "8")}},
    };
    check_clauses(cases);
    const ReadCase more[] = {
        {"fx_accumulated", "Accumulated value: z = 3, i = 5%, t = 10", "i=0.05 t=10.0", {"P"}, {}, 1, "AV"},
        {"fx_series", "Mean of a series: X = 4", "", {"x"}, {}, 1, "mean"},
    };
    for (const auto& c : more) check(c);
}

// The words around a number start after its read run, and the words of one number's read run are
// no other number's: "p.a." names no input P and its "/" no sign of the question, and a time
// written in years is a time.
TEST(ReadProcedure, ProseReadsTheWordsAfterANumbersReadRun) {
    const ReadCase cases[] = {
        {"fx_accumulated",
         "What is the accumulated value of 1000 at 5% p.a. for 10 years?",
         "t=10.0",
         {"P", "i"},
         {},
         2,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of 1000 at 5% P.A. for 10 years?",
         "t=10.0",
         {"P", "i"},
         {},
         2,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of 1000 at 5%/yr for 10 years?",
         "t=10.0",
         {"P", "i"},
         {},
         2,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of 1000 over 10 years at 5%?",
         "t=10.0",
         {"P", "i"},
         {},
         2,
         "AV"},
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of 5% p.a. "
         "for a time of 10 years?",
         "P=1000.0 i=0.05 t=10.0",
         {},
         {},
         0,
         "AV"},
    };
    for (const auto& c : cases) check(c);
}

// A note quotes the question as typed, not as the reader folds it, and names what stopped the
// reading.
TEST(ReadProcedure, NotesQuoteWhatWasTyped) {
    const ClauseCase cases[] = {
        {'P',
         "2.7\u00b710\u207b\u2076",
         "",
         {"the text '\u00b710\u207b\u2076' (U+00B7, U+207B, U+2076) right after 2.7 is not read"}},
        {'i', "6% p.q.", "", {named("period", "p.q.", "6%")}},
        {'t', "10 year-months", "", {word("year-months", "10")}},
        {'t', "10 year\u2014months", "", {text("year\u2014months", "10", " (U+2014)")}},
        {'P', "\u22121000 k", "", {named("scale", "k", "\u22121000")}},
        {'P', "\u2013 1000", "", {"the sign '\u2013' (U+2013) stands apart from 1000, so neither is read"}},
        {'P', "\u201c1000\u201d", "", {"the sign '\u201c' (U+201C) right before 1000 is not read"}},
    };
    check_clauses(cases);
    check({"fx_series",
           "What is the mean: x = [\u2212$1,000, $2,000 k]?",
           "",
           {"x"},
           {"the scale 'k' after $2,000 is not read"},
           0,
           "mean"});
}

// Where a number may stand, the same: ends of sentences and separators end it, and the white
// space after it is the one the question holds.
TEST(ReadProcedure, NamedValueEnds) {
    const char* all = "P=1000.0 i=0.05 t=10.0";
    const ReadCase cases[] = {
        {"fx_accumulated", "Accumulated value: P = 1000, i = 0.05, t = 10.", all, {}, {}, 0, "AV"},
        {"fx_accumulated", "Accumulated value: P = 1000; i = 0.05; t = 10!", all, {}, {}, 0, "AV"},
        {"fx_accumulated", "Accumulated value: P = 1,000. i = 0.05, t = 10?", all, {}, {}, 0, "AV"},
        {"fx_accumulated", "Accumulated value (P = 1 000), i = 5% (t = 10)", all, {}, {}, 0, "AV"},
        {"fx_accumulated", "Accumulated value: P = 1000), i = 0.05], t = 10", all, {}, {}, 0, "AV"},
        {"fx_accumulated", "Accumulated value: P = 1000, i = 0.05, t = 10 years", all, {}, {}, 0, "AV"},
        // A number of a 10-year term is 10.
        {"fx_accumulated", "Accumulated value: P = 1000, i = 0.05, t = 10-year", all, {}, {}, 0, "AV"},
        // Two spaces or a tab between digits group nothing, and the digits after them are no other
        // value: neither is read.
        {"fx_accumulated",
         "Accumulated value: P = 1  000, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the text '000' after 1 is not read"},
         0,
         "AV"},
        {"fx_accumulated",
         "Accumulated value: P = 1\t000, i = 0.05, t = 10",
         "i=0.05 t=10.0",
         {"P"},
         {"the text '000' after 1 is not read"},
         0,
         "AV"},
        // A unit glued to a number of a kind with units.
        {"fx_load", "What is the weight of the load: m = 1,000kg, n = 4?", "m='1000 kg' n=4.0", {}, {}, 0, "W"},
    };
    for (const auto& c : cases) check(c);
}

// Numbers without a name read the same way, as one number each where the capability takes no
// list; where it takes a list, a comma separates the entries, as before.
TEST(ReadProcedure, UnnamedValueReadWholeOrNotAtAll) {
    const ValueCase cases[] = {
        {"1,000", "1000.0", {}},
        {"1 000", "1000.0", {}},
        {"\uff0d1000", "-1000.0", {}},
        {"1k", "", {"the scale 'k' right after 1 is not read"}},
        {"10^3", "", {"the text '^3' right after 10 is not read"}},
        {"- 1000", "", {"the sign '-' stands apart from 1000, so neither is read"}},
        {"0,5",
         "",
         {"0,5 is not read: a comma only groups digits in threes, so write a decimal with a point (0.5, "
          "not 0,5)"}},
    };
    check_values("fx_accumulated", "What is the accumulated value of an amount deposited of ",
                 " at an annual effective interest rate of 5% for a time of 10 years?", "i=0.05 t=10.0", cases);
    const ReadCase more[] = {
        {"fx_accumulated",
         "What is the accumulated value of an amount deposited of 1000 at an annual effective interest rate of "
         "5 \u2030 for a time of 10 years?",
         "P=1000.0 t=10.0",
         {"i"},
         {"the sign '\u2030' (U+2030) after 5 is not read"},
         0,
         "AV"},
        // A list that separates its entries with ", " was grouped by its writer: 1,000 is one entry.
        {"fx_series", "What is the mean of the observations 1,000, 2 and 3?", "x=[1000.0,2.0,3.0]", {}, {}, 0, "mean"},
        {"fx_series",
         "What is the mean of the observations 1, 2 and 3-4?",
         "",
         {"x"},
         {"the text '-4' right after 3 is not read"},
         0,
         "mean"},
    };
    for (const auto& c : more) check(c);
}

TEST(ReadProcedure, ChoicesAndOptionalInputs) {
    const ReadCase cases[] = {
        {"fx_timing",
         "What is the annuity due value?",
         "timing='due'",
         {},
         {"the question does not name a result this capability gives",
          "the asked 'due' is not a word of this capability"},
         0,
         ""},
        {"fx_timing",
         "What is the annuity value, immediate or due?",
         "",
         {"timing"},
         {"several values of timing are written"},
         0,
         "a"},
        {"fx_series",
         "What is the mean of the weights?",
         "",
         {"x"},
         {"the question mentions 'weight' of the optional input w, which is not read"},
         0,
         "mean"},
    };
    for (const auto& c : cases) check(c);
}

TEST(ReadProcedure, WordingChecks) {
    const char* no_result = "the question does not name a result this capability gives";
    const char* all = "P=1000.0 i=0.05 t=10.0";
    const ReadCase cases[] = {
        {"fx_accumulated",
         "Find AV for P = 1000, i = 0.05, t = 10",
         all,
         {},
         {"the result is the 'accumulated' one, which the question does not say",
          "the question asks about 'av', which this capability does not mention",
          "the asked quantity is written as the symbol 'av'",
          "the question asks about a result of 'p', which this capability does not name"},
         0,
         "AV"},
        {"fx_accumulated",
         "Verify that the accumulated value is 1100: P = 1000, i = 0.05, t = 2.",
         "P=1000.0 i=0.05 t=2.0",
         {},
         {"the question does not say which quantity it asks for"},
         1,
         "AV"},
        {"fx_accumulated",
         "What is the present value of the amount deposited p?",
         "",
         {"P", "i", "t"},
         {"the asked quantity is the input P",
          "the question asks about a result of 'p', which this capability does not name"},
         0,
         "PV"},
        {"fx_accumulated",
         "What is the duration: P = 1000, i = 0.05, t = 10?",
         all,
         {},
         {no_result, "the asked 'duration' is not a word of this capability"},
         0,
         ""},
        {"fx_accumulated",
         "What is the accumulated value of the bond: P = 1000, i = 0.05, t = 10?",
         all,
         {},
         {"the question asks about a result of 'bond', which this capability does not name"},
         0,
         "AV"},
        {"fx_term",
         "What is the net annual premium: A = 100, i = 0.05, n = 10?",
         "A=100.0 i=0.05 n=10.0",
         {},
         {"the question does not say 'term', which tells this capability from Net annual premium for whole life "
          "insurance"},
         0,
         "P"},
        {"fx_term",
         "What is the net annual premium for term insurance: A = 100, i = 0.05, n = 10?",
         "A=100.0 i=0.05 n=10.0",
         {},
         {},
         0,
         "P"},
        {"fx_whole",
         "What is the net annual premium: A = 100, i = 0.05, n = 10?",
         "A=100.0 i=0.05 n=10.0",
         {},
         {"the question does not say 'life', which tells this capability from Net annual premium for term insurance"},
         0,
         "P"},
        {"fx_accumulated",
         "What is the CTE?",
         "",
         {"P", "i", "t"},
         {no_result, "the question asks about 'cte', which this capability does not mention",
          "the asked 'cte' is not a word of this capability"},
         0,
         ""},
        {"fx_accumulated",
         "What is the VaR?",
         "",
         {"P", "i", "t"},
         {no_result, "the question asks about 'var', which this capability does not mention",
          "the asked 'var' is not a word of this capability"},
         0,
         ""},
        {"fx_accumulated",
         "What is a/b?",
         "",
         {"P", "i", "t"},
         {no_result, "the question asks about '/', which this capability does not mention",
          "the question does not say which quantity it asks for"},
         0,
         ""},
        {"fx_accumulated",
         "What is P?",
         "",
         {"P", "i", "t"},
         {no_result, "the asked quantity is written as the symbol 'p'"},
         0,
         ""},
        // "value" is never judged; the two values of the amount tie, so no result is named.
        {"fx_accumulated", "What is the value of the amount: P = 1000, i = 0.05, t = 10?", all, {}, {no_result}, 0, ""},
    };
    for (const auto& c : cases) check(c);
}

// Capabilities with documented questions: two that take the same inputs, one whose title names
// its result only through the capability's name, and one whose documented questions ask for two
// different results.
constexpr std::string_view kDocumentedPackage = R"({
  "kinds": {"number": {"unit": "1", "dim": []}},
  "relations": [],
  "procedures": [
    {"key": "fx_annuity", "name": "Annuity-certain present and accumulated values", "primary": "a",
     "inputs": [{"symbol": "n", "kind": "number", "type": "integer", "meaning": "number of payments"},
                {"symbol": "i", "kind": "number", "meaning": "interest rate"}],
     "outputs": [{"symbol": "a", "meaning": "present value of an annuity"},
                 {"symbol": "s", "meaning": "accumulated value of an annuity"}]},
    {"key": "fx_rising", "name": "Increasing annuities-certain", "primary": "Ia",
     "inputs": [{"symbol": "n", "kind": "number", "type": "integer", "meaning": "term"},
                {"symbol": "i", "kind": "number", "meaning": "interest rate"}],
     "outputs": [{"symbol": "Ia", "meaning": "increasing annuity"}]},
    {"key": "fx_loan", "name": "Loan amortization: level payment and outstanding balance", "primary": "R",
     "inputs": [{"symbol": "L", "kind": "number", "meaning": "loan amount"},
                {"symbol": "r", "kind": "number", "meaning": "interest rate"}],
     "outputs": [{"symbol": "R", "meaning": "level annual payment"},
                 {"symbol": "B", "meaning": "outstanding balance"}]},
    {"key": "fx_rates", "name": "Rates of discount", "primary": "d",
     "inputs": [{"symbol": "j", "kind": "number", "meaning": "yield"}],
     "outputs": [{"symbol": "d", "meaning": "discount rate"}, {"symbol": "v", "meaning": "discount factor"}]}
  ],
  "forms": [
    {"q": "Annuity-certain: n = 10, i = 0.05", "outcome": "SOLVED", "key": "fx_annuity",
     "inputs": {"n": "10", "i": 0.05}},
    {"q": "Annuity-certain: i = 0.05", "outcome": "NEEDS_INPUT"},
    {"q": "Increasing annuity: n = 10, i = 0.05", "outcome": "SOLVED", "key": "fx_rising",
     "inputs": {"n": "10", "i": 0.05}},
    {"q": "Loan amortization: L = 1000, r = 0.05", "outcome": "SOLVED", "key": "fx_loan",
     "inputs": {"L": 1000.0, "r": 0.05}},
    {"q": "Discount rate: j = 0.05", "outcome": "SOLVED", "key": "fx_rates", "inputs": {"j": 0.05}},
    {"q": "Discount factor: j = 0.05", "outcome": "SOLVED", "key": "fx_rates", "inputs": {"j": 0.05}}
  ]
})";

// A question that gives every input and names no result but with the title words of the
// capability's documented questions asks what they ask; any other word of a result, a word the
// capability does not know outside the values, an input left unread, a number its input does not
// take or a sibling's title left unsaid keeps the notes.
TEST(ReadProcedure, AsksWhatItsDocumentedQuestionsAsk) {
    static const Fixture f = [] {
        auto model = qo::read_package(kDocumentedPackage);
        if (!model) throw std::runtime_error(model.error());
        auto index = qo::build_question_index(*model);
        return Fixture{std::move(*model), std::move(index)};
    }();
    const char* no_result = "the question does not name a result this capability gives";
    const char* sibling =
        "the question does not say 'accumulated', which tells this capability from Increasing annuities-certain";
    const ReadCase cases[] = {
        {"fx_annuity", "Annuity-certain: n = 10 payments, i = 0.05", "n=10.0 i=0.05", {}, {}, 0, ""},
        {"fx_annuity", "Annuity certain: n = 10 payments, i = 0.05", "n=10.0 i=0.05", {}, {}, 0, ""},
        {"fx_annuity", "Annuity: n = 10 payments, i = 0.05", "n=10.0 i=0.05", {}, {no_result, sibling}, 0, ""},
        {"fx_annuity",
         "Annuity-certain: n = 10 payments, i = 0.05, accumulated",
         "n=10.0 i=0.05",
         {},
         {no_result},
         0,
         ""},
        {"fx_annuity", "Annuity-certain: n = 2.5 payments, i = 0.05", "n=2.5 i=0.05", {}, {no_result, sibling}, 0, ""},
        {"fx_annuity", "Annuity-certain: n = 10 payments", "n=10.0", {"i"}, {no_result, sibling}, 0, ""},
        {"fx_loan", "Loan amortization: L = 1000 dollars, r = 0.05", "L=1000.0 r=0.05", {}, {}, 0, "R"},
        {"fx_loan",
         "Loan amortization: L = 1000 dollars, r = 0.05, balance",
         "L=1000.0 r=0.05",
         {},
         {"the result is the 'level' one, which the question does not say", "the asked quantity is the input L"},
         0,
         "R"},
        {"fx_loan",
         "Loan amortization: L = 1000 dollars, r = 0.05, balance",
         "L=1000.0 r=0.05",
         {},
         {"the result is the 'level' one, which the question does not say", "the asked quantity is the input L"},
         0,
         "R"},
        {"fx_loan",
         "Loan amortization: L = 1000 dollars, r = 0.05, mortgage",
         "L=1000.0 r=0.05",
         {},
         {"the result is the 'level' one, which the question does not say", "the asked quantity is the input L"},
         0,
         "R"},
        {"fx_loan",
         "Loan amortization: L = 1000 dollars, r = 0.05, 7",
         "L=1000.0 r=0.05",
         {},
         {"the result is the 'level' one, which the question does not say", "the asked quantity is the input L"},
         1,
         "R"},
        {"fx_rates", "Discount: j = 0.05 a year", "j=0.05", {}, {no_result}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " | " + c.question);
        auto tokens = qo::tokenize_question(c.question);
        auto r = qo::read_procedure(f.index, f.model, procedure(f.model, c.key), tokens);
        EXPECT_EQ(inputs_text(r), c.inputs);
        EXPECT_EQ(r.needs, c.needs);
        EXPECT_EQ(r.notes, c.notes);
        EXPECT_EQ(r.unplaced, c.unplaced);
        EXPECT_EQ(r.target.value_or(""), c.target);
    }
}

TEST(ReadProcedure, Bonus) {
    struct Case {
        const char* key;
        const char* question;
        float bonus;
    };
    const Case cases[] = {
        {"fx_accumulated", "Accumulated value: P = 1000, i = 0.05, t = 10", 2.5f}, // one word and the primary
        {"fx_accumulated", "What is the present value of the amount?", 2.0f},      // two words, not the primary
        {"fx_load", "What is the weight of the load?", 3.5f},
        {"fx_accumulated", "What is the duration?", 0.0f}, // no target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(read(c.key, c.question).bonus, c.bonus);
    }
}

TEST(ReadProcedure, NeverFails) {
    // Odd and long inputs: every outcome is a reading.
    std::string many;
    for (int k = 0; k < 2100; ++k) many += std::to_string(k % 10) + ", ";
    for (const std::string& q : {std::string(""), std::string("= = : ="), std::string("x = ["), many,
                                 std::string("timing = \xff\xfe, x = (1, 2), (3, 4) and (5, 6)"),
                                 std::string("m = 1e999 kg, n = 1e999, x = -0")}) {
        for (const auto& p : fixture().model.procedures) {
            auto tokens = qo::tokenize_question(q);
            auto r = qo::read_procedure(fixture().index, fixture().model, p, tokens);
            EXPECT_EQ(r.key, p.key);
        }
    }
}

qo::ProcedureSpec capability(std::string name, std::string primary,
                             std::vector<std::pair<std::string, std::string>> outputs) {
    qo::ProcedureSpec p;
    p.key = "cap";
    p.name = std::move(name);
    p.primary = std::move(primary);
    for (auto& [symbol, meaning] : outputs) {
        qo::OutputSpec o;
        o.symbol = symbol;
        o.meaning = meaning;
        p.outputs.push_back(std::move(o));
    }
    return p;
}

TEST(FindTarget, Cases) {
    struct Case {
        const char* name;
        qo::ProcedureSpec proc;
        const char* question;
        const char* target; // "" for none
    };
    auto durations = capability("Duration of cash flows", "D",
                                {{"D", "Macaulay duration in years"}, {"DM", "modified duration"}, {"C", "convexity"}});
    auto values = capability("Value of an annuity", "PV",
                             {{"PV", "present value of the payments"}, {"AV", "accumulated value of the payments"}});
    const Case cases[] = {
        {"head word names one output", durations, "What is the modified duration?", "DM"},
        {"head word named by a symbol part", values, "Find the AV of the payments", "AV"},
        {"most goal words decide", values, "What is the present value?", "PV"},
        {"named twice with equal counts", durations, "What is the duration?", ""},
        {"no outputs on the head path", capability("Duration", "D", {}), "What is the duration?", ""},
        {"no outputs on the fallback", capability("Duration", "D", {}), "Verify the duration", ""},
        // The head word is only in the capability's name: its primary output is asked for.
        {"name gives the primary", capability("Return on capital", "r", {{"x", "spread"}, {"r", "yield"}}),
         "What is the return?", "r"},
        {"name gives the only output", capability("Return on capital", "q", {{"r", "yield"}}), "What is the return?",
         "r"},
        {"name gives nothing", capability("Return on capital", "q", {{"r", "yield"}, {"s", "spread"}}),
         "What is the return?", ""},
        // A one-character asked phrase is still the head word; two of them go to the fallback.
        {"one-letter head word", capability("Mixed", "x", {{"x", "first"}, {"y", "second"}}), "What is y?", "y"},
        {"two one-letter goal words", capability("Mixed", "x", {{"x", "first"}, {"y", "second"}}), "What is x y?", ""},
        // The fallback counts the words of the asked clause.
        {"fallback picks the one output", values, "Verify the present payments", "PV"},
        {"fallback tie", values, "Verify the payments", ""},
        {"fallback needs a shared word", capability("Mixed", "x", {{"x", "first"}}), "Verify the second", ""},
        {"fallback single output", capability("Mixed", "x", {{"x", "first"}}), "Verify the first", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tokens = qo::tokenize_question(c.question);
        EXPECT_EQ(qo::find_target(c.proc, tokens).value_or(""), c.target);
    }
}

TEST(TargetWords, NamedAndHits) {
    auto p =
        capability("x", "AV", {{"AV", "accumulated value"}, {"PV", "present value of the deposits"}, {"n_t", "t"}});
    EXPECT_EQ(qo::outputs_named_by(p.outputs, "av"), (std::vector<std::size_t>{0}));
    EXPECT_EQ(qo::outputs_named_by(p.outputs, "value"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(qo::outputs_named_by(p.outputs, "t"), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(qo::outputs_named_by(p.outputs, "deposit").empty());

    std::vector<qo::OutputWordSet> sets = {{{"present", "value"}, "PV"}, {{"value"}, "AV"}, {{"rate"}, "i"}};
    std::vector<std::size_t> all = {0, 1, 2};
    using Hits = std::vector<std::pair<std::size_t, std::string>>;
    EXPECT_EQ(qo::output_word_hits(all, sets, "value", Words{}), (Hits{{0, "PV"}, {0, "AV"}}));
    EXPECT_EQ(qo::output_word_hits(all, sets, "value", Words{"present", "value", "value"}),
              (Hits{{3, "PV"}, {2, "AV"}}));
    EXPECT_EQ(qo::output_word_hits(std::vector<std::size_t>{2}, sets, "value", Words{"value"}), Hits{});
    EXPECT_THROW(qo::output_word_hits(std::vector<std::size_t>{3}, sets, "value", Words{}), qo::Panic);
}

qo::Reading reading(std::string key, float score, std::optional<std::string> target = std::nullopt) {
    qo::Reading r;
    r.key = std::move(key);
    r.score = score;
    r.target = std::move(target);
    return r;
}

Words keys_of(const std::vector<qo::Reading>& readings) {
    Words out;
    for (const auto& r : readings) out.push_back(r.key);
    return out;
}

TEST(Readings, SortByScoreThenKey) {
    std::vector<qo::Reading> few = {reading("act_perpetuity", 3.0f), reading("b", 4.0f),
                                    reading("act_annuity_certain", 3.0f), reading("act", 3.0f)};
    qo::sort_readings(few);
    EXPECT_EQ(keys_of(few), (Words{"b", "act", "act_annuity_certain", "act_perpetuity"}));

    // Beyond 20 readings the merge sort serves, in the same order.
    std::vector<qo::Reading> many;
    for (int k = 0; k < 45; ++k) many.push_back(reading("k" + std::to_string(100 + (k * 37) % 45), float(k % 4)));
    auto expected = many;
    std::sort(expected.begin(), expected.end(), [](const qo::Reading& a, const qo::Reading& b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    });
    qo::sort_readings(many);
    EXPECT_EQ(keys_of(many), keys_of(expected));

    // A NaN score must not break either sort.
    for (std::size_t n : {5u, 30u}) {
        std::vector<qo::Reading> odd;
        for (std::size_t k = 0; k < n; ++k)
            odd.push_back(reading("r" + std::to_string(k), k % 3 ? float(k) : std::numeric_limits<float>::quiet_NaN()));
        qo::sort_readings(odd);
        EXPECT_EQ(odd.size(), n);
    }
}

TEST(Readings, KeepProcedures) {
    const auto& model = fixture().model;
    std::vector<qo::Reading> readings = {reading("rel", 1), reading("fx_load", 2), reading("fx_series", 3),
                                         reading("other", 4)};
    qo::keep_procedure_readings(readings, model.procedures);
    EXPECT_EQ(keys_of(readings), (Words{"fx_load", "fx_series"}));
    qo::keep_procedure_readings(readings, {});
    EXPECT_TRUE(readings.empty());
}

TEST(Readings, CloseReadings) {
    // fx_whole's premium under another symbol: its meaning still asks for the same words as fx_term's.
    qo::Model model = fixture().model;
    for (auto& p : model.procedures)
        if (p.key == "fx_whole") p.outputs[0].symbol = "Q";
    struct Case {
        const char* name;
        qo::Reading first, other;
        bool close;
    };
    const Case cases[] = {
        {"within 1.2", reading("a", 10.0f), reading("b", 8.4f), true},
        {"beyond 1.2 without targets", reading("a", 10.0f), reading("b", 8.3f), false},
        {"no target meaning words", reading("a", 10.0f), reading("b", 6.0f), false},
        {"same target within 2", reading("a", 10.0f, "P"), reading("b", 8.3f, "P"), true},
        {"same target beyond 2", reading("a", 10.0f, "P"), reading("b", 4.9f, "P"), false},
        {"same symbol, other meanings", reading("fx_other", 10.0f, "y"), reading("fx_square", 6.0f, "y"), true},
        {"different quantities", reading("fx_term", 10.0f, "P"), reading("fx_load", 8.3f, "W"), false},
        {"same meaning words", reading("fx_term", 10.0f, "P"), reading("fx_whole", 6.0f, "Q"), true},
        {"same meaning words beyond 2", reading("fx_term", 10.0f, "P"), reading("fx_whole", 4.9f, "Q"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qo::Reading* others[] = {&c.other};
        auto close = qo::close_readings(c.first, others, model);
        EXPECT_EQ(close.size(), c.close ? 1u : 0u);
    }
    // Only the close ones, in order.
    auto first = reading("a", 10.0f), near = reading("b", 9.0f), far = reading("c", 1.0f), also = reading("d", 8.5f);
    const qo::Reading* others[] = {&near, &far, &also};
    EXPECT_EQ(qo::close_readings(first, others, model), (std::vector<const qo::Reading*>{&near, &also}));
    EXPECT_EQ(qo::target_meaning_words(model.procedures, reading("fx_series", 1.0f, "mean")), (Words{"mean"}));
    EXPECT_EQ(qo::target_meaning_words(model.procedures, reading("fx_accumulated", 1.0f, "AV")),
              (Words{"accumulated", "value"}));
    EXPECT_EQ(qo::target_meaning_words(model.procedures, reading("fx_series", 1.0f, "zz")), std::nullopt);
    EXPECT_EQ(qo::target_meaning_words(model.procedures, reading("nope", 1.0f, "mean")), std::nullopt);
    EXPECT_EQ(qo::target_meaning_words(model.procedures, reading("fx_series", 1.0f)), std::nullopt);
}

TEST(Readings, KeysAndTitles) {
    const auto& f = fixture();
    std::vector<qo::Candidate> candidates = {{2, 5.0f}, {0, 4.0f}, {2, 3.0f}};
    EXPECT_EQ(qo::candidate_keys(candidates, f.index, 4), (Words{"fx_load", "fx_accumulated", "fx_load"}));
    EXPECT_EQ(qo::candidate_keys(candidates, f.index, 1), (Words{"fx_load"}));
    EXPECT_THROW(qo::candidate_keys(std::vector<qo::Candidate>{{99, 1.0f}}, f.index, 1), qo::Panic);

    auto first = reading("c", 9.0f), second = reading("a", 8.0f), third = reading("b", 7.0f);
    const qo::Reading* further[] = {&second, &third};
    auto list = qo::ambiguity_list(&first, further);
    EXPECT_EQ(qo::reading_keys(list), (Words{"c", "a", "b"}));
    EXPECT_EQ(qo::reading_keys(qo::ambiguity_list(nullptr, further)), (Words{"a", "b"}));

    EXPECT_EQ(qo::capability_title(f.model, "fx_load"),
              std::make_pair(std::string("Weight of a load"), std::string("procedure")));
    EXPECT_EQ(qo::capability_title(f.model, "nope"), std::make_pair(std::string(), std::string()));
    qo::Model with_relation = f.model;
    qo::RelationSpec rel;
    rel.key = "fx_load";
    rel.name = "Newton's law";
    with_relation.relations.push_back(rel);
    EXPECT_EQ(qo::capability_title(with_relation, "fx_load"),
              std::make_pair(std::string("Newton's law"), std::string("formula")));
}

std::string members(const qo::json::Object& o) {
    std::string out;
    for (const auto& [k, v] : o) out += k + " ";
    return out;
}

TEST(AnswerAssembly, Lists) {
    qo::json::Object answer;
    answer.emplace_back("outcome", qo::json::Value("SOLVED"));
    answer.emplace_back("si", qo::json::Value(nullptr));
    std::vector<qo::SiEntry> si = {
        {"AV", 1628.89462678}, {"t", std::numeric_limits<double>::quiet_NaN()}, {"P", 1000.0}, {"x", -1e300 * 1e300}};
    auto list = qo::json::parse("[1.50, [2, 3e0]]");
    ASSERT_TRUE(list);
    std::vector<qo::OutputValue> values = {
        {"AV", qo::json::Value::number("1628.894626777442"), ""}, {"w", *list, "m"}, {"s", qo::json::Value("due"), ""}};
    qo::write_values(answer, values);
    qo::write_si(answer, si); // replaced where it stands
    qo::write_assumptions(answer, Words{"0 < i < 1", "t >= 0"});
    EXPECT_EQ(qo::json::write(qo::json::Value(answer)),
              R"({"outcome":"SOLVED","si":[["AV",1628.89462678],["t",null],["P",1000.0],["x",null]],)"
              R"("values":[["AV",1628.894626777442,""],["w",[1.50,[2,3e0]],"m"],["s","due",""]],)"
              R"("assumptions":["0 < i < 1","t >= 0"]})");
}

TEST(AnswerAssembly, RemoveAnswerKey) {
    auto object = [](Words keys) {
        qo::json::Object o;
        for (auto& k : keys) o.emplace_back(k, qo::json::Value(k));
        return o;
    };
    auto last = object({"capability", "name", "message", "answer"});
    EXPECT_EQ(qo::remove_answer_key(last), qo::json::Value("answer"));
    EXPECT_EQ(members(last), "capability name message ");

    auto middle = object({"capability", "answer", "name", "message"});
    EXPECT_EQ(qo::remove_answer_key(middle), qo::json::Value("answer"));
    EXPECT_EQ(members(middle), "capability message name ");

    auto none = object({"capability", "message"});
    EXPECT_EQ(qo::remove_answer_key(none), std::nullopt);
    EXPECT_EQ(members(none), "capability message ");
}

TEST(AnswerAssembly, CloneKeepsTheVariant) {
    auto list = qo::json::parse("[1.50, {\"b\": 2, \"a\": [3e0]}]");
    ASSERT_TRUE(list);
    const qo::InputValue values[] = {qo::InputValue::integer(4), qo::InputValue::number(4.0),
                                     qo::InputValue::text("4 kg"), qo::InputValue::json(*list)};
    for (const auto& v : values) {
        auto c = qo::clone_input_value(v);
        EXPECT_EQ(c.v.index(), v.v.index());
        EXPECT_EQ(value_text(c), value_text(v));
    }
    EXPECT_EQ(value_text(qo::clone_input_value(values[3])), R"([1.50,{"b":2,"a":[3e0]}])");
}

TEST(InputHelpers, SignaturesWordSetsAndNextInputs) {
    const auto& f = fixture();
    const auto& series = procedure(f.model, "fx_series");
    using Sig = qo::InputSignature;
    EXPECT_EQ(qo::input_signature(series.inputs, true), (Sig{{"vector", "number"}}));
    EXPECT_EQ(qo::input_signature(series.inputs, false), (Sig{{"matrix", "number"}, {"vector", "number"}}));
    const auto& discount = procedure(f.model, "fx_discount");
    EXPECT_EQ(qo::input_signature(discount.inputs, true), (Sig{{"number", "number"}, {"number", "number"}}));

    const auto& acc = procedure(f.model, "fx_accumulated");
    EXPECT_EQ(qo::input_word_set(acc.inputs[1]), (qo::WordSet{"annual", "effective", "interest", "rate", "i"}));
    qo::InputSpec spec;
    spec.symbol = "Loan_Terms__N";
    spec.meaning = "the term of the loans";
    EXPECT_EQ(qo::input_word_set(spec), (qo::WordSet{"term", "loan", "n"}));

    const auto& timing = procedure(f.model, "fx_timing");
    qo::BoundInputs bound;
    EXPECT_EQ(qo::next_choice_input(timing.inputs, bound), 0u);
    bound.emplace("timing", qo::InputValue::text("due"));
    EXPECT_EQ(qo::next_choice_input(timing.inputs, bound), std::nullopt);
    EXPECT_EQ(qo::next_list_input(series.inputs, {}), 0u);
    EXPECT_EQ(qo::next_list_input(series.inputs, {}, 1), 1u);
    EXPECT_EQ(qo::next_number_input(procedure(f.model, "fx_load").inputs, {}), 0u);
    EXPECT_EQ(qo::next_number_input(series.inputs, {}), std::nullopt);

    std::size_t load = 0;
    while (f.index.entries[load].key != "fx_load") ++load;
    EXPECT_TRUE(qo::is_capability_word(f.index, load, "crate"));
    EXPECT_FALSE(qo::is_capability_word(f.index, load, "premium"));
    EXPECT_FALSE(qo::is_capability_word(f.index, 999, "crate"));
}

} // namespace
