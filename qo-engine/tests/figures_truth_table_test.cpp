/*
 * Follows truth table figures from a planned request to the finished caption and SVG. The figure
 * reruns a fake procedure with rewritten texts, either with new values in an assignment list such
 * as "p = 1, q = 0" or with the variables of a formula replaced by 0 and 1. The dispatcher notes
 * the text of each run and evaluates it with a small parser, so tests can check which runs were
 * made and in what order. The log and the refusal switch are shared thread-local state that
 * planning a request resets, so a test changes the switch only after planning.
 */
#include "../src/figures/builders.hpp"
#include "figure_checks.hpp"

#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fmt/format.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace qo::figures;
namespace json = qo::json;
using qo_test::occurrences;

thread_local std::vector<std::string> t_texts; // the first text input of every run
// While true, every run is refused, as if the procedure accepted none of the rewritten texts.
thread_local bool t_refuse = false;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Just enough of a boolean formula for the fakes: and, or, not, parentheses, 1, 0, true, false;
// any other name is false. Nothing when the text has no name and `names_required`.
struct Formula {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    // Set while the formula is evaluated, not while it is split into tokens, so it means something
    // only after any() has run.
    bool named = false;

    explicit Formula(const std::string& text) {
        std::string word;
        // The added blank ends the last word; without it a name or digit at the very end would
        // never become a token.
        for (char c : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
                continue;
            }
            if (!word.empty()) tokens.push_back(lower(word));
            word.clear();
            // Parentheses are tokens of their own. Any other character outside a word only
            // separates words.
            if (c == '(' || c == ')') tokens.emplace_back(1, c);
        }
    }
    bool atom() {
        // Past the last token this reads an empty name, which counts as false, so the parser never
        // indexes beyond the list.
        const std::string t = at < tokens.size() ? tokens[at++] : "";
        if (t == "(") {
            bool v = any();
            // Steps over the closing parenthesis without looking at it.
            ++at;
            return v;
        }
        // Applies to the next atom only, so "not a and b" means (not a) and b.
        if (t == "not") return !atom();
        if (t == "1" || t == "true") return true;
        if (t != "0" && t != "false") named = true;
        return false;
    }
    bool all() {
        bool v = atom();
        while (at < tokens.size() && tokens[at] == "and") {
            ++at;
            // The call comes before v on purpose of evaluation: with v first, a false v would skip
            // atom() and leave its tokens unread, and the rest of the formula would be parsed from
            // the wrong place.
            v = atom() && v;
        }
        return v;
    }
    // The weakest operator is handled at the top: "1 or 0 and 0" is read as 1 or (0 and 0) and
    // gives true. The call to all() also stands before v, so its tokens are consumed even when v
    // is already true.
    bool any() {
        bool v = all();
        while (at < tokens.size() && tokens[at] == "or") {
            ++at;
            v = all() || v;
        }
        return v;
    }
};

// Fake capabilities over text inputs:
//   t_assign  x = every value of the assignments in s is true ("p = 1, q = 0")
//   t_one     val = the formula s
//   t_picky   val = the formula s, refused when s names no variable
//   t_design  ok = the formula f and the formula g
qo::Model fake_model() {
    qo::Model m;
    m.procedures.push_back(qo_test::text_procedure("t_assign", {"s"}, {{"x", "Satisfied (yes/no)"}}));
    m.procedures.push_back(qo_test::text_procedure("t_one", {"s"}, {{"val", "Value of the formula"}}));
    m.procedures.push_back(qo_test::text_procedure("t_picky", {"s"}, {{"val", ""}}));
    m.procedures.push_back(qo_test::text_procedure("t_design", {"f", "g"}, {{"ok", "Whether the design passes"}}));
    m.native_dispatcher = [](std::string_view key,
                             const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        (void)qo::count_step();
        auto text = [&](const char* name) { return std::get<std::string>(args.at(name)); };
        const std::string first = args.contains("s") ? text("s") : text("f");
        // Noted before any refusal, so refused probes appear in the log too.
        t_texts.push_back(first);
        if (t_refuse) return std::unexpected(qo::NativeFailure{"refused"});
        // Starts true so that the values of an assignment list can be combined with and. For "p =
        // 1, q = 0" the second value turns it false.
        bool value = true;
        if (key == "t_assign") {
            const std::regex entry(R"re(\w+\s*=\s*(\w+))re");
            for (auto it = std::sregex_iterator(first.begin(), first.end(), entry); it != std::sregex_iterator();
                 ++it) {
                const std::string word = lower((*it)[1]);
                // Accepts 1, true and t in any case as true and takes every other word as false,
                // so FALSE, F, f and 0 need no entry.
                value = value && (word == "1" || word == "true" || word == "t");
            }
        } else if (key == "t_design") {
            value = Formula(text("f")).any() && Formula(text("g")).any();
        } else {
            Formula f(first);
            value = f.any();
            // Must come after any(), which sets the flag. The text "1" is refused here, while "a
            // and b" gets a value.
            if (key == "t_picky" && !f.named) return std::unexpected(qo::NativeFailure{"no variable"});
        }
        qo::NativeOutput out;
        // The entry name has to be the output declared for the procedure above.
        out.entries = {{key == "t_assign" ? "x" : key == "t_design" ? "ok" : "val", json::Value(value)}};
        return out;
    };
    return m;
}

const qo::Model& model() {
    static const qo::Model m = fake_model();
    return m;
}

using qo_test::Planned;

Planned planned(const char* key, std::vector<std::pair<std::string, std::string>> texts, std::uint64_t runs = 400) {
    qo::RequestInputs inputs;
    for (auto& [name, text] : texts) inputs.emplace_back(name, qo::InputValue::text(text));
    Planned p = qo_test::planned_request(model(), key, inputs, runs);
    // Cleared after planning, so the log starts with the first run the figure makes.
    t_texts.clear();
    t_refuse = false;
    return p;
}

std::vector<std::string> header(const std::string& body) {
    std::vector<std::string> out;
    // The raw string has a delimiter of its own because the pattern contains a parenthesis
    // followed by a quote, which would end a plain one.
    const std::regex text(R"re(<text class="qop-bt" x="[0-9.]+" y="([0-9.]+)"[^>]*>([^<]*)</text>)re");
    std::string first_y;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), text); it != std::sregex_iterator(); ++it) {
        if (first_y.empty()) first_y = (*it)[1];
        // Values on bars share the header's class but sit lower, so only texts at the height of
        // the first match belong to the header.
        if ((*it)[1] == first_y) out.push_back((*it)[2]);
    }
    return out;
}

TEST(FiguresTruthTable, AssignmentsRewrittenRowByRow) {
    Planned p = planned("t_assign", {{"s", "p = 1, q = 0"}});
    auto parts = truth_table_figure(p.budget, p.context);
    ASSERT_TRUE(parts);
    // The row p = 1, q = 0 is missing because the user's own answer fills it: three runs for four
    // rows. Only p = 1, q = 1 gives a nonzero value.
    EXPECT_EQ(t_texts, (std::vector<std::string>{"p = 0, q = 0", "p = 0, q = 1", "p = 1, q = 1"}));
    EXPECT_EQ(parts->title, "Truth table: x for every value of p, q");
    EXPECT_EQ(parts->caption, "Satisfied for each of the 4 assignments of 0 and 1 to p, q, each computed with that "
                              "assignment as s and your other inputs as entered; 1 of 4 give a nonzero value. Ringed "
                              "row: your s (p = 1, q = 0) gives x = 0.");
    EXPECT_EQ(header(parts->body), (std::vector<std::string>{"p", "q", "x"}));
    // The ring is around row 2, the fourth line of the table (h = 24, top = 124).
    EXPECT_NE(parts->body.find(R"(<rect class="qop-k" x="150.0" y="196.0" width="220.0" height="24.0"/>)"),
              std::string::npos);
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b")"), 1u);
    EXPECT_EQ(qo_test::xml_fault("<svg>" + parts->body + "</svg>"), "");
}

TEST(FiguresTruthTable, RewrittenWordsKeepTheirStyleAndFiveMakeAMap) {
    Planned p = planned("t_assign", {{"s", "a = TRUE, b = True, c = T, d = t, e = 1"}});
    auto parts = truth_table_figure(p.budget, p.context);
    ASSERT_TRUE(parts);
    // Five variables make 32 assignments, and the all-true one is the user's own, which leaves 31
    // runs. The last rerun is therefore row 30, with only e turned off.
    ASSERT_EQ(t_texts.size(), 31u);
    EXPECT_EQ(t_texts.front(), "a = FALSE, b = False, c = F, d = f, e = 0");
    EXPECT_EQ(t_texts.back(), "a = TRUE, b = True, c = T, d = t, e = 0");
    EXPECT_NE(parts->caption.find(" to a, b, c, d, e (cells ordered as a Karnaugh map), "), std::string::npos);
    EXPECT_NE(parts->caption.find(" Ringed cell: your s (a = TRUE, b = True, c = T, d = t, e = 1) gives x = 1."),
              std::string::npos)
        << parts->caption;
    // Only the all-true cell holds 1; the other 31 are zeros.
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b4")"), 31u);
}

TEST(FiguresTruthTable, WhenThereIsNoAssignmentTable) {
    const struct {
        const char* name;
        // Three runs are enough for four rows because the user's row costs nothing; with two, a
        // row would be left without a value.
        std::uint64_t runs;
        bool refuse;
        bool answer_is_text;
        bool drawn;
    } cases[] = {
        {"three runs for four rows", 3, false, false, true},
        {"two runs are too few", 2, false, false, false},
        {"only the user's own row has a value", 400, true, false, false},
        {"an output neither true/false nor a number", 400, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Planned p = planned("t_assign", {{"s", "p = 1, q = 0"}}, c.runs);
        // Set after planned(), which would otherwise switch it off again.
        t_refuse = c.refuse;
        if (c.answer_is_text) p.context.values.front().value = json::Value("no");
        EXPECT_EQ(truth_table_figure(p.budget, p.context).has_value(), c.drawn);
        t_refuse = false;
    }
}

TEST(FiguresTruthTable, OneDrivingFormulaIsItsOwnColumn) {
    Planned p = planned("t_one", {{"s", "a and b"}});
    auto parts = truth_table_figure(p.budget, p.context);
    ASSERT_TRUE(parts);
    // The probe with 1, the test with 0, then one run per row.
    EXPECT_EQ(t_texts, (std::vector<std::string>{"1", "0", "0 and 0", "0 and 1", "1 and 0", "1 and 1"}));
    // The column bears the name of the formula input, and no separate val column is added, since
    // the only formula already gives the answer.
    EXPECT_EQ(header(parts->body), (std::vector<std::string>{"a", "b", "s"}));
    EXPECT_EQ(parts->title, "Truth table of s over a, b");
    EXPECT_EQ(parts->caption, "Every assignment of true (1) and false (0) to a, b (4 rows), each computed with the "
                              "variables of s replaced by those values. Column s: the formula's value in that row; 1 "
                              "of 4 rows make it true.");
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b")"), 1u);
    EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-b4")"), 3u);
}

TEST(FiguresTruthTable, TwoDrivingFormulasAndTheAnswer) {
    // The variable c occurs twice but counts once, giving three variables and 8 rows. The answer
    // is true for the 3 ways to satisfy a or b, each with c = 1.
    Planned p = planned("t_design", {{"f", "a or b"}, {"g", "c and c"}});
    auto parts = truth_table_figure(p.budget, p.context);
    ASSERT_TRUE(parts);
    EXPECT_EQ(header(parts->body), (std::vector<std::string>{"a", "b", "c", "f", "g", "ok"}));
    EXPECT_EQ(parts->title, "Truth table of f and g over a, b, c");
    EXPECT_EQ(parts->caption,
              "Every assignment of true (1) and false (0) to a, b, c (8 rows), each computed with the variables of f "
              "and g replaced by those values. Columns f, g: each formula's value in that row; column ok (whether the "
              "design passes): the answer for that row's values alone; 3 of 8 rows give true.");
    // 27 runs in all: three before the table, then three for each of the 8 rows, as many as there
    // are value columns f, g and ok.
    EXPECT_EQ(t_texts.size(), 1u + 2u + 3u * 8u);
}

TEST(FiguresTruthTable, VariablesOfAllFormulasTogether) {
    // What counts is the number of distinct names over both formulas. Seven names give no figure,
    // a to d give 16 rows, and a to e give 32 cells, which are laid out as a map instead of a
    // table.
    const struct {
        const char* f;
        const char* g;
        const char* rows; // none: no figure
    } cases[] = {
        {"a and b and c and d", "e or f or g", nullptr},
        {"a and b and c", "b or c or d", "(16 rows)"},
        {"a and b and c", "d or e or c", "(32 cells, ordered as a Karnaugh map)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        Planned p = planned("t_design", {{"f", c.f}, {"g", c.g}});
        auto parts = truth_table_figure(p.budget, p.context);
        ASSERT_EQ(parts.has_value(), c.rows != nullptr);
        if (parts) {
            EXPECT_NE(parts->caption.find(c.rows), std::string::npos) << parts->caption;
        }
    }
}

TEST(FiguresTruthTable, NoFigureWithoutAWordTheProcedureTakes) {
    Planned p = planned("t_picky", {{"s", "a and b"}});
    EXPECT_FALSE(truth_table_figure(p.budget, p.context));
    // Both spellings of true are tried and refused because neither names a variable. After that no
    // further run is made, and there is no figure.
    EXPECT_EQ(t_texts, (std::vector<std::string>{"1", "true"}));
}

TEST(FiguresTruthTable, AnAnswerObjectOverTheVariablesRingsItsRow) {
    const struct {
        const char* name;
        json::Value object;
        // Only its presence is compared. The object sets a = 1, b = 0, which is row 1 × 2 + 0 = 2;
        // a missing variable counts as 0 and a nonzero number such as 2 counts as 1.
        const char* ring; // none: no ring
    } cases[] = {
        {"true and 0", json::Object{{"a", json::Value(true)}, {"b", json::Value::from_double(0)}}, "row 2"},
        {"b missing", json::Object{{"a", json::Value::from_double(2)}}, "row 2"},
        {"z is no variable", json::Object{{"a", json::Value(true)}, {"z", json::Value(true)}}, nullptr},
        {"a text value", json::Object{{"a", json::Value("yes")}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Planned p = planned("t_one", {{"s", "a and b"}});
        // Appended behind the procedure's own output, so val stays the first value and the object
        // can only affect the ring.
        p.context.values.push_back(AnswerValue{"m", "", "", c.object});
        auto parts = truth_table_figure(p.budget, p.context);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->caption.ends_with(" Ringed: m (a = 1, b = 0)."), c.ring != nullptr) << parts->caption;
        EXPECT_EQ(occurrences(parts->body, R"(<rect class="qop-k")"), c.ring ? 1u : 0u);
    }
}

} // namespace
