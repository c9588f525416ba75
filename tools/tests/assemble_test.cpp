/*
 * Checks the package, index and catalogue documents that the assembler writes from the capability
 * sources, and the messages it gives for mistaken sources. The Package, Index and Catalogue tests
 * share one result built from the real data directory, reached through built(), and hold it
 * against pinned counts and texts, against the sources, and against each other. Most Sources tests
 * work on a small made-up capability whose members can be replaced one by one. RoundTrip hands
 * assembled packages to the engine's reader and compares the resulting model member by member. The
 * JSON helpers record a failure and carry on with an empty value, while ASSERT guards sizes that
 * later lines index by.
 */
#include "assemble.hpp"

#include "act/package.hpp"
#include "qo/model/pack.hpp"
#include "qo/text/num.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace json = qo::json;
using assemble::Sources;

// A text that does not parse is recorded as a failure without ending the test, and a default value
// stands in for it. The error is read only on failure, because the operands streamed into an
// EXPECT are not evaluated when it holds.
json::Value parse(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << v.error().to_string();
    return v ? std::move(*v) : json::Value();
}

// Keys come out in the order the object iterates, so comparing the result with a list pins the
// order of the members as well as which ones exist.
std::vector<std::string> keys(const json::Value& obj) {
    std::vector<std::string> out;
    for (const auto& [k, v] : obj.as_object()) out.push_back(k);
    return out;
}

// A missing key records a failure that names it, then yields a shared default value, so chained
// lookups still have something to refer to. The result otherwise points into obj and must not
// outlive it. Passing a temporary is fine only while the whole use stays within one expression, as
// in json::write(at(assemble::form(...), "checks")).
const json::Value& at(const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.find(key);
    EXPECT_NE(v, nullptr) << key;
    static const json::Value none;
    return v ? *v : none;
}

// Copies the text out, so unlike at() the result may be kept after obj is gone.
std::string str(const json::Value& obj, std::string_view key) { return at(obj, key).as_string(); }

// The first object anywhere below v whose keys are not in ascending byte order, as its path.
std::string unsorted_object(const json::Value& v, const std::string& path) {
    // The path grows on the way down: an index is appended for an array element and a dotted key
    // for a member, giving results such as package.procedures[2].inputs[0]. The first non-empty
    // answer is passed straight up and ends the search.
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.as_array().size(); ++i)
            if (auto p = unsorted_object(v.as_array()[i], fmt::format("{}[{}]", path, i)); !p.empty()) return p;
    } else if (v.is_object()) {
        // An object's own keys are tested before its members are entered, so of two nested
        // offenders the outer one is reported. is_sorted accepts equal neighbours; adjacent_find
        // is what turns a repeated key into a failure too.
        auto k = keys(v);
        if (!std::is_sorted(k.begin(), k.end()) || std::adjacent_find(k.begin(), k.end()) != k.end()) return path;
        for (const auto& [key, m] : v.as_object())
            if (auto p = unsorted_object(m, path + "." + key); !p.empty()) return p;
    }
    // Reached by plain values and by containers with nothing out of order below them. An empty
    // path means success, which is why the caller starts with a non-empty name for the root.
    return "";
}

// The field's real sources, read once, and the three documents built from them.
struct Built {
    // Kept next to the documents so that tests can compare what was written with what the sources
    // declare, and can hold pointers into it for the whole run.
    Sources sources;
    json::Value package, index, catalogue;
    // The exact text before parsing, needed for the comparison with the embedded package, where
    // spacing and number spelling count.
    std::string package_text;
};

// The function-local static is filled on the first call and shared by later ones, so whichever
// test runs first pays for reading and assembling. Callers get a const reference that stays valid
// until the program ends, and no test can change what another sees.
const Built& built() {
    static const Built b = [] {
        auto s = assemble::read_sources(KAVORI_DATA_DIR);
        // ADD_FAILURE is used since ASSERT would need a lambda returning void. The failure lands
        // in the test that happened to call first; later tests get the same empty Built and fail
        // on their own expectations.
        if (!s) {
            ADD_FAILURE() << s.error();
            return Built{};
        }
        // The sources are moved in before anything is assembled, because the three documents below
        // are built from b.sources and s is no longer usable after the move. The four empty braces
        // stand for the three parsed documents and the package text.
        Built b{std::move(*s), {}, {}, {}, {}};
        b.package_text = assemble::package_document(b.sources);
        b.package = parse(b.package_text);
        b.index = parse(assemble::index_document(b.sources));
        b.catalogue = parse(assemble::catalogue_document(b.sources));
        return b;
    }();
    return b;
}

// Forms of the capabilities pinned here: templates, further questions, and how many of
// them the procedure answers.
struct CapCounts {
    // In each row answered, needs_input, unrecognized and invalid add up to forms:
    // act_annuity_certain has 6 = 3 + 1 + 1 + 1. conditions is the length of the index's cond_math
    // list and trees is how many of its entries are not null, so trees never exceeds conditions.
    std::string key;
    std::size_t forms, answered, needs_input, unrecognized, invalid, outputs, conditions, trees;
};
// A table of selected capabilities, not the full set; the tests that walk the whole package also
// cover capabilities with no row here. Adding a question, output or condition to a listed
// capability means changing its row as well.
const CapCounts kCounted[] = {
    {"act_accumulated_value", 4, 2, 1, 1, 0, 3, 2, 2},
    {"act_annuity_certain", 6, 3, 1, 1, 1, 5, 2, 2},
    {"act_annuity_yield", 5, 2, 1, 1, 1, 2, 2, 1},
    {"act_duration_convexity", 4, 2, 1, 1, 0, 4, 3, 1},
    {"act_force_of_interest", 4, 2, 1, 1, 0, 3, 1, 1},
    {"act_increasing_decreasing_annuity", 4, 2, 1, 1, 0, 4, 2, 2},
    {"act_interest_rate_conversion", 6, 3, 1, 2, 0, 5, 2, 2},
    {"act_loan_amortization", 5, 2, 1, 1, 1, 5, 3, 3},
    {"act_nominal_to_effective_rate", 5, 3, 1, 1, 0, 4, 2, 2},
    {"act_perpetuity", 4, 2, 1, 1, 0, 3, 1, 1},
    {"act_present_value_cash_flows", 4, 2, 1, 1, 0, 2, 3, 2},
    {"act_central_death_rate", 4, 2, 1, 1, 0, 2, 2, 2},
    {"act_constant_force_mortality", 4, 2, 1, 1, 0, 5, 2, 2},
    {"act_de_moivre_law", 4, 2, 1, 1, 0, 5, 2, 2},
    {"act_exponential_mle", 4, 2, 1, 1, 0, 3, 3, 2},
    {"act_fractional_age", 6, 3, 1, 1, 1, 3, 2, 2},
    {"act_gompertz_law", 4, 2, 1, 1, 0, 5, 4, 4},
    {"act_kaplan_meier", 5, 2, 1, 1, 1, 3, 3, 2},
    {"act_makeham_law", 5, 2, 1, 1, 1, 5, 5, 5},
    {"act_multiple_decrement_to_single", 4, 2, 1, 1, 0, 3, 3, 2},
    {"act_nelson_aalen", 4, 2, 1, 1, 0, 2, 3, 2},
    {"act_single_to_multiple_decrement", 4, 2, 1, 1, 0, 3, 2, 1},
    {"act_panjer_negative_binomial", 4, 2, 1, 1, 0, 2, 3, 3},
    {"act_panjer_poisson", 5, 2, 1, 1, 1, 2, 3, 3},
    {"act_premium_principles", 4, 2, 1, 1, 0, 2, 1, 1},
    {"act_stop_loss_premium", 4, 2, 1, 1, 0, 3, 3, 3},
};

// Ties the package compiled into the library to the sources: after a change in the data directory,
// the embedded text must be produced again or this comparison fails.
TEST(Package, IsTheEmbeddedDocument) {
    // Without this check, a failed read of the sources could pass unnoticed if the embedded text
    // were empty too, since two empty strings are equal.
    ASSERT_FALSE(built().package_text.empty());
    EXPECT_EQ(act::package_text(), built().package_text);
}

TEST(Package, TopLevelMembersAndVocabulary) {
    const json::Value& p = built().package;
    // The package keeps its members in ascending order, unlike the index and the catalogue, whose
    // members have an order of their own.
    EXPECT_EQ(keys(p), (std::vector<std::string>{"distribution", "forms", "kinds", "labels", "model", "procedures",
                                                 "relations", "skipped", "terms", "version"}));
    EXPECT_EQ(str(p, "distribution"), "actuarial-science-kavori");
    EXPECT_EQ(str(p, "model"), "actuarial_science");
    EXPECT_EQ(str(p, "version"), "1.0.0");
    EXPECT_TRUE(at(p, "relations").as_array().empty());
    EXPECT_TRUE(at(p, "skipped").as_array().empty());

    EXPECT_EQ(at(p, "kinds").as_object().size(), 51u);
    // Each kind carries eight dimension exponents, the same eight that expect_read_back compares
    // one by one. The difference flag may be true for temperature_difference alone, so the kind's
    // name itself is the expected value.
    for (const auto& [name, kind] : at(p, "kinds").as_object()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(keys(kind), (std::vector<std::string>{"difference", "dim", "unit"}));
        EXPECT_EQ(at(kind, "dim").as_array().size(), 8u);
        EXPECT_EQ(at(kind, "difference").as_bool(), name == "temperature_difference");
    }
    EXPECT_EQ(at(p, "labels").as_object().size(), 317u);
    // A label is a pair whose first element names a kind. The size is asserted before element 0 is
    // read, and the lookup in kinds makes sure that no label points at a kind the package does not
    // define.
    for (const auto& [phrase, label] : at(p, "labels").as_object()) {
        ASSERT_EQ(label.as_array().size(), 2u) << phrase;
        EXPECT_NE(at(p, "kinds").find(label.as_array()[0].as_string()), nullptr) << phrase;
    }
    const json::Value& terms = at(p, "terms");
    // With the assertion of seven members below, these seven names leave no room for an extra one.
    // Some terms are arrays and others objects, so the loop picks the matching size for each.
    const std::map<std::string, std::size_t> sizes = {{"context", 442},  {"implied", 20},           {"kind_tags", 6},
                                                      {"refine", 46},    {"role_default_tags", 16}, {"sign", 7},
                                                      {"unsupported", 0}};
    ASSERT_EQ(terms.as_object().size(), 7u);
    for (const auto& [key, n] : sizes) {
        const json::Value& t = at(terms, key);
        EXPECT_EQ(t.is_array() ? t.as_array().size() : t.as_object().size(), n) << key;
    }
    EXPECT_EQ(keys(at(terms, "context").as_array()[0]), (std::vector<std::string>{"phrase", "tag"}));
}

// Comparing the path with an empty string, rather than testing for true, makes a failure print
// where the unsorted object sits.
TEST(Package, EveryObjectHasItsKeysInAscendingOrder) { EXPECT_EQ(unsorted_object(built().package, "package"), ""); }

TEST(Package, ProceduresInKeyOrderWithTheirDocumentedShape) {
    const json::Array& procs = at(built().package, "procedures").as_array();
    ASSERT_EQ(procs.size(), built().sources.caps.size());
    // Filled with one key per procedure in document order, so a position found in order is also
    // the position in procs. The loop over kCounted relies on that when it turns an iterator into
    // an index.
    std::vector<std::string> order;
    for (const json::Value& p : procs) order.push_back(str(p, "key"));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    for (const CapCounts& c : kCounted) {
        auto found = std::find(order.begin(), order.end(), c.key);
        ASSERT_NE(found, order.end()) << c.key;
        const json::Value& p = procs[found - order.begin()];
        // For a capability in the table, the questions of its procedure are its templates and
        // further questions together, so their number must equal the forms column.
        ASSERT_EQ(at(p, "questions").as_array().size(), c.forms) << c.key;
        EXPECT_EQ(at(p, "outputs").as_array().size(), c.outputs) << c.key;
    }
    // From here the rules hold for each procedure in the package, with or without a row in
    // kCounted.
    for (const json::Value& p : procs) {
        SCOPED_TRACE(str(p, "key"));
        EXPECT_EQ(keys(p), (std::vector<std::string>{"assumptions", "conditions", "equations", "inputs", "key",
                                                     "keywords", "method", "name", "native", "outputs", "primary",
                                                     "questions", "structured_example", "templates", "topic"}));
        // Each procedure is marked native and has no equations, and its conditions list stays
        // empty: the conditions a source writes in words appear under assumptions instead.
        EXPECT_TRUE(at(p, "native").as_bool());
        EXPECT_TRUE(at(p, "conditions").as_array().empty());
        EXPECT_TRUE(at(p, "equations").as_array().empty());
        EXPECT_TRUE(at(p, "keywords").as_array().empty());
        const json::Array& questions = at(p, "questions").as_array();
        const json::Array& templates = at(p, "templates").as_array();
        // The two templates open the list of questions, so both sizes are asserted before the
        // elements are compared. Other tests depend on this layout when they take questions[0] and
        // questions[1] as templates and questions[2] as the first further question.
        ASSERT_EQ(templates.size(), 2u);
        ASSERT_GE(questions.size(), 2u);
        EXPECT_EQ(templates[0], questions[0]);
        EXPECT_EQ(templates[1], questions[1]);
        // An input's kind is number even for a list or a choice word. What form the value takes is
        // told by its separate type member, which expect_read_back compares.
        for (const json::Value& in : at(p, "inputs").as_array()) {
            EXPECT_EQ(str(in, "kind"), "number");
            EXPECT_TRUE(at(in, "required").as_bool());
        }
        // The expr member must be present and null. Leaving it out would fail as well, because
        // at() records a missing key.
        for (const json::Value& out : at(p, "outputs").as_array()) {
            EXPECT_EQ(str(out, "kind"), "number");
            EXPECT_TRUE(at(out, "expr").is_null());
        }
        // The structured example names every input.
        for (const json::Value& in : at(p, "inputs").as_array())
            EXPECT_NE(str(p, "structured_example").find(str(in, "symbol") + "="), std::string::npos);
    }
}

TEST(Package, DocumentedBoundsKeepTheirText) {
    // Collects each bound under a name made of procedure, input and bound, such as
    // act_kaplan_meier.events.max_length. The values are number texts, so a bound written 1 and
    // one written 1.0 would count as different.
    std::map<std::string, std::string> seen;
    for (const json::Value& p : at(built().package, "procedures").as_array())
        for (const json::Value& in : at(p, "inputs").as_array())
            for (const char* b : {"min", "max", "min_length", "max_length"})
                if (const json::Value* v = in.find(b))
                    seen[str(p, "key") + "." + str(in, "symbol") + "." + b] = v->number_text();
    // The same bounds counted from the sources. The double negation turns a present bound into 1
    // and an absent one into 0, so an input with a min and a max adds 2.
    std::size_t bounds = 0;
    for (const assemble::Capability& c : built().sources.caps)
        for (const assemble::Input& in : c.inputs) bounds += !!in.min + !!in.max + !!in.min_length + !!in.max_length;
    // Must come before the lookups below: operator[] on a map inserts an empty text for a missing
    // name, which would change the size. Equal sizes mean that no bound was dropped or added on
    // the way into the package.
    EXPECT_EQ(seen.size(), bounds);
    EXPECT_EQ(seen["act_kaplan_meier.events.max_length"], "500");
    EXPECT_EQ(seen["act_interest_rate_conversion.m.min"], "1");
    EXPECT_EQ(seen["act_interest_rate_conversion.m.max"], "365");
    EXPECT_EQ(seen["act_loan_amortization.t.max"], "1000");
    EXPECT_EQ(seen["act_duration_convexity.amounts.max_length"], "200");
}

TEST(Package, FormsFollowProceduresAndQuestions) {
    const json::Value& p = built().package;
    const json::Array& forms = at(p, "forms").as_array();
    // One cursor runs through the forms across all procedures. Each question takes the next form,
    // so a form that is missing, extra or out of place shifts the pairs and shows up as a
    // mismatch.
    std::size_t f = 0;
    // outcomes is counted from the package and declared from the sources. They are compared at the
    // end, which also covers capabilities without a row in kCounted.
    std::map<std::string, std::size_t> outcomes, declared;
    for (const assemble::Capability& c : built().sources.caps)
        for (const assemble::Question& q : c.questions) ++declared[q.outcome];
    for (const json::Value& proc : at(p, "procedures").as_array()) {
        const std::string key = str(proc, "key");
        SCOPED_TRACE(key);
        std::map<std::string, std::size_t> mine;
        for (const json::Value& q : at(proc, "questions").as_array()) {
            // Stops the test before the cursor runs past the end when the package has fewer forms
            // than questions.
            ASSERT_LT(f, forms.size());
            const json::Value& form = forms[f++];
            EXPECT_EQ(str(form, "q"), q.as_string());
            ++mine[str(form, "outcome")];
            ++outcomes[str(form, "outcome")];
            // An answered form names its procedure and carries input values and checks. Any other
            // outcome leaves just the outcome and the question, so code that reads key from a form
            // has to look at the outcome first.
            if (str(form, "outcome") == "SOLVED") {
                EXPECT_EQ(keys(form), (std::vector<std::string>{"checks", "inputs", "key", "outcome", "q"}));
                EXPECT_EQ(str(form, "key"), key);
            } else {
                EXPECT_EQ(keys(form), (std::vector<std::string>{"outcome", "q"}));
            }
        }
        auto c =
            std::find_if(std::begin(kCounted), std::end(kCounted), [&](const CapCounts& x) { return x.key == key; });
        // Capabilities outside the table have had their forms compared already; only the pinned
        // counts per outcome are skipped for them.
        if (c == std::end(kCounted)) continue;
        // operator[] gives 0 for an outcome that never occurred, which is what the rows with no
        // invalid question expect.
        EXPECT_EQ(mine["SOLVED"], c->answered);
        EXPECT_EQ(mine["NEEDS_INPUT"], c->needs_input);
        EXPECT_EQ(mine["UNRECOGNIZED_FORMAT"], c->unrecognized);
        EXPECT_EQ(mine["INVALID_INPUT"], c->invalid);
    }
    // The counterpart of the bound check in the loop: forms left over after the last procedure
    // would leave the cursor short of the end.
    EXPECT_EQ(f, forms.size());
    EXPECT_EQ(outcomes, declared);
}

// Numbers with a fraction, integers and lists as texts, percentages as their fraction.
TEST(Package, AnsweredFormsCarryTheValuesTheQuestionStates) {
    // inputs is the JSON text expected for the form's input values, and checks is the number of
    // check questions attached to it.
    struct Case {
        std::string q, inputs;
        std::size_t checks;
    };
    // The type of the input decides the spelling: t = 10 becomes the number 10.0 for a number
    // input, while n = 10 becomes the text "10" for an integer. The values are written in key
    // order, so i comes before n although the question states n first. A choice word adds no
    // check, hence 2 for the question that states rate, m and kind.
    const Case cases[] = {
        {"Accumulated value: P = 1000, i = 0.05, t = 10", R"~({"P":1000.0,"i":0.05,"t":10.0})~", 3},
        {"Annuity-certain: n = 10, i = 0.05", R"~({"i":0.05,"n":"10"})~", 2},
        {"Annuity certain: n = 10, i = 5%", R"~({"i":0.05,"n":"10"})~", 2},
        {"Equivalent rates: i = 5%, m = 12", R"~({"i":0.05,"m":"12"})~", 2},
        {"Effective rate from a nominal rate: rate = 0.08, m = 4, kind = discount",
         R"~({"kind":"discount","m":"4","rate":0.08})~", 2},
        {"Yield of an annuity: PV = 7721.73, R = 1000, n = 10", R"~({"PV":7721.73,"R":1000.0,"n":"10"})~", 3},
        {"Gompertz's law: B = 2.7e-06, c = 1.124, x = 70, t = 5", R"~({"B":2.7e-6,"c":1.124,"t":5.0,"x":70.0})~", 4},
        {"Present value of cash flows: amounts = [-1000, 400, 400, 400], times = [0, 1, 2, 3], i = 0.08",
         R"~({"amounts":"[-1000, 400, 400, 400]","i":0.08,"times":"[0, 1, 2, 3]"})~", 3},
    };
    const json::Array& forms = at(built().package, "forms").as_array();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        // Forms are found by their full question text, so a changed space or digit in the source
        // ends this case at the assertion below.
        auto f = std::find_if(forms.begin(), forms.end(), [&](const json::Value& v) { return str(v, "q") == c.q; });
        ASSERT_NE(f, forms.end());
        // Comparing the written JSON tells a number from a text holding the same digits, and also
        // pins how a number is spelt, as with 2.7e-06 turning into 2.7e-6.
        EXPECT_EQ(json::write(at(*f, "inputs")), c.inputs);
        EXPECT_EQ(at(*f, "checks").as_array().size(), c.checks);
    }
}

// Each check restates its question with one value changed, and its inputs change that value
// alone.
TEST(Package, EveryCheckChangesExactlyOneStatedValue) {
    // The documented question of each form and the checks its source lists, if any.
    // A choice word, or an input marked never to vary, has no generated check.
    std::map<std::string, const assemble::Question*> questions;
    // Despite its name, the set also takes inputs whose source says they must not vary. Both sorts
    // are left out of the expected total and must have no generated check.
    std::map<std::string, std::set<std::string>> choices; // by question
    std::size_t expected = 0;
    for (const assemble::Capability& c : built().sources.caps)
        for (const assemble::Question& q : c.questions) {
            // The pointers lead into the sources held by built(), which live as long as the
            // program, so they can be used after this loop.
            questions[q.q] = &q;
            for (const assemble::Input& in : c.inputs)
                if (in.type == "choice" || !in.varied) choices[q.q].insert(in.symbol);
            // Checks written out in the source count as they are, and an empty list counts as
            // none. The digit rule below then does not apply to this question.
            if (q.checks) {
                expected += q.checks->size();
                continue;
            }
            // One check is expected per stated value, or per element for a list marked that way,
            // where the elements are the commas plus one: [[1, 2], [3, 4]] has three commas and
            // counts four. Questions of every outcome pass through here, whereas only answered
            // forms are counted later, so the totals agree only if the unanswered ones add
            // nothing.
            for (const assemble::Stated& s : q.stated) {
                auto in = std::find_if(c.inputs.begin(), c.inputs.end(),
                                       [&](const assemble::Input& x) { return x.symbol == s.symbol; });
                if (choices[q.q].contains(s.symbol)) continue;
                // A list marked so has one check per element.
                expected += in->each_element ? std::count(s.text.begin(), s.text.end(), ',') + 1 : 1;
            }
        }
    std::size_t checks = 0;
    for (const json::Value& form : at(built().package, "forms").as_array()) {
        if (str(form, "outcome") != "SOLVED") continue;
        SCOPED_TRACE(str(form, "q"));
        // at() on the map throws if the package holds an answered form whose question is not in
        // the sources.
        const bool listed = questions.at(str(form, "q"))->checks.has_value();
        const json::Value& inputs = at(form, "inputs");
        // changed remembers pairs such as n=9, to catch two checks that make the same change,
        // while varied remembers just the symbols that some check has changed.
        std::set<std::string> changed, varied;
        for (const json::Value& check : at(form, "checks").as_array()) {
            ++checks;
            EXPECT_EQ(keys(check), (std::vector<std::string>{"inputs", "q"}));
            // A generated check changes one digit in place.
            if (!listed) {
                // Holds because a generated change swaps one digit for a neighbour and never
                // carries: 19 becomes 18, not 20.
                EXPECT_EQ(str(check, "q").size(), str(form, "q").size());
            }
            EXPECT_NE(str(check, "q"), str(form, "q"));
            // Equal key lists are required first, since the loop below looks up each key of the
            // check in the form's own inputs.
            ASSERT_EQ(keys(at(check, "inputs")), keys(inputs));
            std::vector<std::string> diff;
            for (const auto& [k, v] : at(check, "inputs").as_object())
                if (!(v == at(inputs, k))) diff.push_back(k);
            // Exactly one difference is the point of a check, and diff[0] is read right after
            // this, so the test stops here if there are none or several.
            ASSERT_EQ(diff.size(), 1u);
            const json::Value& value = at(at(check, "inputs"), diff[0]);
            // insert reports false when the same symbol already received the same new value.
            // Generated checks must each be new, so a list varied by element gives a different
            // list each time; checks listed in a source may repeat a change.
            EXPECT_TRUE(
                changed.insert(diff[0] + "=" + (value.is_string() ? value.as_string() : json::write(value))).second ||
                listed)
                << diff[0] << " changed alike by two checks";
            varied.insert(diff[0]);
        }
        // Every stated value but a choice word has its generated check.
        if (!listed) {
            // Works in both directions: a value that can vary needs at least one check, and a
            // choice word or an unvaried input must have none.
            for (const auto& [k, v] : inputs.as_object())
                EXPECT_EQ(varied.contains(k), !choices[str(form, "q")].contains(k)) << k;
        }
    }
    // Catches what the checks on single forms cannot, such as a list varied by element that lacks
    // the check for one of its elements.
    EXPECT_EQ(checks, expected);
}

// The credibility, loss-reserving and ratemaking capabilities carry the checks their forms
// document: how many each answered form has, in form order.
TEST(Package, ChecksOfTheReservingCredibilityAndRatemakingForms) {
    // Each key has two answered forms, and the numbers follow the order of the forms in the
    // package, so {9, 12} and {12, 9} are different expectations.
    const std::pair<std::string, std::vector<std::size_t>> cases[] = {
        {"act_chain_ladder_factors", {9, 12}},
        {"act_chain_ladder_reserve", {9, 12}},
        {"act_chain_ladder_simple_average", {9, 12}},
        {"act_expected_claims_method", {6, 3}},
        {"act_bornhuetter_ferguson", {12, 12}},
        {"act_cape_cod", {12, 12}},
        {"act_mack_standard_error", {12, 12}},
        {"act_buhlmann_credibility", {5, 5}},
        {"act_buhlmann_empirical", {6, 12}},
        {"act_buhlmann_straub", {12, 12}},
        {"act_poisson_gamma_credibility", {5, 6}},
        {"act_limited_fluctuation_full_credibility", {1, 1}},
        {"act_limited_fluctuation_severity_aggregate", {3, 3}},
        {"act_partial_credibility", {4, 4}},
        {"act_pure_premium_rate", {5, 5}},
        {"act_loss_ratio_rate_change", {5, 5}},
    };
    std::size_t total = 0;
    for (const auto& [key, want] : cases) {
        SCOPED_TRACE(key);
        std::vector<std::size_t> got;
        // The outcome has to be tested first: a form that was not answered has no key member, and
        // asking for it would record a failure in at().
        for (const json::Value& form : at(built().package, "forms").as_array())
            if (str(form, "outcome") == "SOLVED" && str(form, "key") == key)
                got.push_back(at(form, "checks").as_array().size());
        EXPECT_EQ(got, want);
        // Adds up the counts found rather than the ones in the table. The pinned total is the sum
        // of the sixteen rows, so it guards against a row being edited or removed without notice.
        for (std::size_t n : got) total += n;
    }
    EXPECT_EQ(total, 243u);
}

// The checks whose values follow no digit rule keep the values their forms document.
TEST(Package, ListedChecksKeepTheirDocumentedValues) {
    // Each pair is a question and one of its checks. The new values may differ in length from the
    // old ones, as 0.5 and 0.79 do, which a generated check could not produce.
    const std::pair<std::string, std::string> cases[] = {
        {"Buhlmann-Straub credibility: X = [[3, 5], [8, 6], [4, 4.5]], m = [[50, 60], [40, 45], [80, 70]]",
         "Buhlmann-Straub credibility: X = [[3, 5], [8, 6], [4, 6.27]], m = [[50, 60], [40, 45], [80, 70]]"},
        {"Poisson-gamma credibility: alpha = 3, theta = 0.5, counts = [2, 1, 3]",
         "Poisson-gamma credibility: alpha = 3, theta = 0.79, counts = [2, 1, 3]"},
        {"Poisson-gamma credibility: alpha = 1, theta = 0.2, counts = [0, 0, 1, 0]",
         "Poisson-gamma credibility: alpha = 1, theta = 0.37, counts = [0, 0, 1, 0]"},
        {"Buhlmann credibility premium: mu = 0.2, EPV = 0.2, VHM = 0.04, n = 3, xbar = 0.5",
         "Buhlmann credibility premium: mu = 0.2, EPV = 0.2, VHM = 0.155, n = 3, xbar = 0.5"},
        {"Full credibility standard: p = 0.95, k = 0.05", "Full credibility standard: p = 0.95, k = 0.169"},
        {"Full credibility for aggregate losses: p = 0.95, k = 0.1, mean_x = 500, sd_x = 500",
         "Full credibility for aggregate losses: p = 0.95, k = 0.24, mean_x = 500, sd_x = 500"},
        {"Pure premium rate: L = 500000, X = 2000, Fe = 30, V = 0.15, Q = 0.05",
         "Pure premium rate: L = 500000, X = 2000, Fe = 30, V = 0.305, Q = 0.05"},
        {"Loss ratio rate change: L = 75000, EP = 100000, F = 0.05, V = 0.2, Q = 0.03",
         "Loss ratio rate change: L = 75000, EP = 100000, F = 0.05, V = 0.2, Q = 0.141"},
    };
    const json::Array& forms = at(built().package, "forms").as_array();
    for (const auto& [q, check] : cases) {
        SCOPED_TRACE(check);
        auto f = std::find_if(forms.begin(), forms.end(), [&](const json::Value& v) { return str(v, "q") == q; });
        ASSERT_NE(f, forms.end());
        const json::Array& checks = at(*f, "checks").as_array();
        // Asks only that the check is present, wherever it stands in the list; the number of
        // checks is pinned by the test above.
        EXPECT_TRUE(
            std::any_of(checks.begin(), checks.end(), [&](const json::Value& c) { return str(c, "q") == check; }));
    }
}

TEST(Index, DocumentMembersInTheirOrder) {
    // Unlike the package, the index is not sorted by key, so this list gives the members in the
    // order the document is written.
    const json::Value& x = built().index;
    EXPECT_EQ(keys(x), (std::vector<std::string>{"id", "dist", "display", "field", "summary", "version", "topics",
                                                 "caps", "explain"}));
    EXPECT_EQ(str(x, "id"), "actuarial_science");
    EXPECT_EQ(str(x, "dist"), "actuarial-science-kavori");
    EXPECT_EQ(str(x, "display"), "Actuarial Science and Insurance");
    EXPECT_EQ(str(x, "field"), "Economics & Finance");
    EXPECT_EQ(str(x, "version"), "1.0.0");
    EXPECT_TRUE(at(x, "explain").as_object().empty());
    // Each capability has one entry here. How the entries are ordered is compared in the catalogue
    // test, which walks the topics.
    EXPECT_EQ(at(x, "caps").as_object().size(), built().sources.caps.size());
    ASSERT_EQ(at(x, "topics").as_array().size(), 15u);
}

TEST(Index, CapabilitiesAgreeWithThePackage) {
    const json::Value& x = built().index;
    // Finds a procedure by key through pointers into the shared package. The lookup in the loop
    // uses at(), which throws if a pinned capability is missing from it.
    std::map<std::string, const json::Value*> procs;
    for (const json::Value& p : at(built().package, "procedures").as_array()) procs[str(p, "key")] = &p;
    for (const CapCounts& c : kCounted) {
        SCOPED_TRACE(c.key);
        const json::Value& d = at(at(x, "caps"), c.key);
        const json::Value& p = *procs.at(c.key);
        EXPECT_EQ(keys(d), (std::vector<std::string>{"name", "kind", "purpose", "eq", "math", "conditions", "cond_math",
                                                     "outputs", "question", "example"}));
        EXPECT_EQ(str(d, "name"), str(p, "name"));
        EXPECT_EQ(str(d, "kind"), "procedure");
        std::string purpose = str(d, "purpose");
        // The limits are in bytes, as size() counts them, so a character outside ASCII takes up
        // more than one.
        EXPECT_GE(purpose.size(), 92u);
        EXPECT_LE(purpose.size(), 338u);
        EXPECT_TRUE(purpose.ends_with('.'));
        for (const json::Value& seg : at(d, "eq").as_array()) {
            EXPECT_FALSE(seg.as_array()[0].as_string().empty());
        }
        // math_tree_error returns an empty text for a well-formed tree, so a failure prints what
        // is wrong with it. The outermost node must be a row, marked "g".
        EXPECT_EQ(assemble::math_tree_error(at(d, "math")), "");
        EXPECT_EQ(at(d, "math").as_array()[0].as_string(), "g");
        // What the index calls conditions is the same list that the package calls assumptions.
        EXPECT_EQ(at(d, "conditions"), at(p, "assumptions"));
        ASSERT_EQ(at(d, "cond_math").as_array().size(), c.conditions);
        // cond_math runs parallel to the conditions, with null where a condition is given in words
        // alone. Those entries keep their place but are not counted as trees:
        // act_duration_convexity has three conditions and one tree.
        std::size_t mine = 0;
        for (const json::Value& t : at(d, "cond_math").as_array()) {
            if (t.is_null()) continue;
            ++mine;
            EXPECT_EQ(assemble::math_tree_error(t), "");
        }
        EXPECT_EQ(mine, c.trees);
        const json::Array& outs = at(d, "outputs").as_array();
        // Equal lengths are asserted since the loop below uses one index for both lists.
        ASSERT_EQ(outs.size(), at(p, "outputs").as_array().size());
        for (std::size_t i = 0; i < outs.size(); ++i) {
            EXPECT_EQ(keys(outs[i]), (std::vector<std::string>{"symbol", "meaning", "unit"}));
            EXPECT_EQ(str(outs[i], "symbol"), str(at(p, "outputs").as_array()[i], "symbol"));
            EXPECT_EQ(str(outs[i], "meaning"), str(at(p, "outputs").as_array()[i], "meaning"));
            EXPECT_EQ(str(outs[i], "unit"), "");
        }
        EXPECT_EQ(at(d, "question"), at(p, "questions").as_array()[0]);
        // The worked example names every input, in input order, with an empty unit.
        const json::Value& ex = at(d, "example");
        std::vector<std::string> symbols;
        for (const json::Value& in : at(p, "inputs").as_array()) symbols.push_back(str(in, "symbol"));
        // Compared with the symbols in the order the inputs are declared, so an example sorted by
        // key would fail here for inputs such as P, i, t only if that sorting changed their order.
        EXPECT_EQ(keys(ex), symbols);
        for (const auto& [sym, pair] : ex.as_object()) {
            // Each entry of the example is a pair of value text and unit.
            ASSERT_EQ(pair.as_array().size(), 2u);
            EXPECT_FALSE(pair.as_array()[0].as_string().empty());
            EXPECT_EQ(pair.as_array()[1].as_string(), "");
        }
    }
}

TEST(Index, WorkedExamplesAsTheFormTakesThem) {
    const json::Value& caps = at(built().index, "caps");
    // Reads the value text of one input from a capability's worked example. The lambda's deduced
    // return type is a plain string, so callers get a copy and not a reference into the document.
    auto value = [&](const char* key, const char* sym) {
        return at(at(at(caps, key), "example"), sym).as_array()[0].as_string();
    };
    // Values appear as a person would type them into a field: a list loses its brackets and 100.0
    // becomes 100, while a choice word stays as it is.
    EXPECT_EQ(value("act_accumulated_value", "P"), "1000");
    EXPECT_EQ(value("act_accumulated_value", "i"), "0.05");
    EXPECT_EQ(value("act_annuity_yield", "PV"), "7721.73");
    EXPECT_EQ(value("act_present_value_cash_flows", "amounts"), "100, 200, 300"); // written 100.0 in the example
    EXPECT_EQ(value("act_nominal_to_effective_rate", "kind"), "interest");
    EXPECT_EQ(value("act_loan_amortization", "t"), "5");
    // The equation is a run of pieces, each with a style number. Here the exponent t has style 1
    // and the text around it style 0.
    EXPECT_EQ(json::write(at(at(caps, "act_accumulated_value"), "eq")),
              R"~([["AV = P(1+i)",0],["t",1],[",    PV = P v",0],["t",1]])~");
}

TEST(Catalogue, InstalledEntryInItsDocumentedOrder) {
    const json::Value& cat = built().catalogue;
    // The catalogue is an array even for a single model, so its one entry is asserted before
    // element 0 is read.
    ASSERT_EQ(cat.as_array().size(), 1u);
    const json::Value& e = cat.as_array()[0];
    EXPECT_EQ(keys(e), (std::vector<std::string>{"id", "display", "field", "summary", "version", "topics"}));
    const json::Array& topics = at(e, "topics").as_array();
    ASSERT_EQ(topics.size(), 15u);
    std::vector<std::string> names;
    for (const json::Value& t : topics) names.push_back(str(t, "name"));
    // Topics are sorted by name, which is what lets the tests reach "Interest theory" as element
    // 1.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names[1], "Interest theory");
    // The index lists the same topics with the same keys in the same order.
    const json::Array& index_topics = at(built().index, "topics").as_array();
    // Both lists are gathered across topics, topic by topic. Comparing them afterwards checks
    // which capability belongs to which place without requiring the two documents to have the same
    // shape: the catalogue holds triples of key, name and kind, the index bare keys.
    std::vector<std::string> catalogue_keys, index_keys;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        EXPECT_EQ(str(index_topics[i], "name"), names[i]);
        for (const json::Value& triple : at(topics[i], "caps").as_array()) {
            catalogue_keys.push_back(triple.as_array()[0].as_string());
            EXPECT_EQ(triple.as_array()[2].as_string(), "procedure");
            EXPECT_EQ(triple.as_array()[1].as_string(),
                      str(at(at(built().index, "caps"), triple.as_array()[0].as_string()), "name"));
        }
        for (const json::Value& k : at(index_topics[i], "caps").as_array()) index_keys.push_back(k.as_string());
    }
    EXPECT_EQ(catalogue_keys, index_keys);
    // The index's caps object lists its entries in topic order, the same order as the keys
    // gathered above, and not by key.
    EXPECT_EQ(keys(at(built().index, "caps")), index_keys);
    EXPECT_EQ(catalogue_keys.size(), built().sources.caps.size());
    const json::Array& interest = at(topics[1], "caps").as_array();
    ASSERT_FALSE(interest.empty());
    // Within a topic the order follows the capability's title, so the last one is the title
    // starting with Y although its key sorts near the front.
    EXPECT_EQ(interest.front().as_array()[0].as_string(), "act_accumulated_value");
    EXPECT_EQ(interest.back().as_array()[0].as_string(), "act_annuity_yield"); // "Yield rate of a level annuity"
}

// A minimal capability source; `patch` replaces one member's JSON text.
std::string source(const std::string& key, const std::string& name = "A test capability",
                   std::map<std::string, std::string> patch = {}) {
    // The base source must read without an error on its own, so that a patched member is the sole
    // cause of a message. Each value is raw JSON text, which means that a string needs its own
    // quotes inside the raw literal. The map also fixes the order in which members are written, by
    // name.
    std::map<std::string, std::string> m = {
        {"key", fmt::format(R"~("{}")~", key)},
        {"name", fmt::format(R"~("{}")~", name)},
        {"catalogue_topic", R"~("Interest theory")~"},
        {"topic", R"~("interest theory / tests")~"},
        {"method", R"~("x = 2 a")~"},
        {"primary", R"~("x")~"},
        {"inputs", R"~([{"symbol": "a", "type": "number", "meaning": "a number"},
                       {"symbol": "n", "type": "integer", "meaning": "a count", "min": 1, "max": 10},
                       {"symbol": "w", "type": "choice", "meaning": "a word", "choices": ["up", "down"]}])~"},
        {"outputs", R"~([{"symbol": "x", "meaning": "twice a"}])~"},
        {"assumptions", R"~(["a > 0", "n counts something"])~"},
        {"structured_example", fmt::format(R"~("solve('{}', a=1.5, n=2, w='up')")~", key)},
        {"templates", R"~(["Test: a = 1.5, n = 2, w = up", "Test: a = 3%, n = 9, w = down"])~"},
        {"questions", R"~([{"q": "Test: n = 2, w = up", "outcome": "NEEDS_INPUT"}])~"},
        {"purpose", R"~("Doubles a number.")~"},
        {"eq", R"~([["x = 2a", 0]])~"},
        {"math", R"~(["g", [["i", "x"], ["o", "="], ["n", "2"], ["i", "a"]]])~"},
        {"cond_math", R"~([["g", [["i", "a"], ["o", ">"], ["n", "0"]]], null])~"},
    };
    // An empty patch text removes the member, as {"name", ""} does for the missing-name case.
    // Anything else replaces the member or adds a new one, such as colour or checks.
    for (auto& [k, v] : patch) {
        if (v.empty())
            m.erase(k);
        else
            m[k] = v;
    }
    // The opening brace makes the length 1, so the separator is left out before the first member
    // and written before each later one.
    std::string out = "{";
    for (const auto& [k, v] : m) out += fmt::format(R"~({}"{}": {})~", out.size() > 1 ? ", " : "", k, v);
    return out + "}";
}

// Takes the topics and other model data from the real sources and the capabilities from the given
// texts. It stops short of check_sources, which lets a test build a set with a repeated key. A
// text that cannot be read is reported and left out, and "test.json" is the file name that later
// messages carry.
Sources with_caps(const std::vector<std::string>& texts) {
    Sources s{built().sources.model, {}};
    for (const std::string& t : texts) {
        auto cap = assemble::read_capability(t, "test.json");
        EXPECT_TRUE(cap.has_value()) << cap.error();
        if (cap) s.caps.push_back(std::move(*cap));
    }
    return s;
}

TEST(Sources, MistakesNameTheFileAndThePlace) {
    struct Case {
        std::map<std::string, std::string> patch;
        std::string error;
    };
    // Most messages name the file and the capability's key. The one for an unknown member gives
    // the file alone.
    const std::string w = "t.json (act_t)";
    // Exact messages can be expected because each case spoils one member. The question equal to
    // the first template counts as listed twice, since templates and further questions share one
    // list. The two cases without w and with b show that an answered question must state each
    // input it needs and nothing that is not an input.
    const Case cases[] = {
        {{{"name", ""}}, w + ": missing \"name\""},
        {{{"colour", R"~("red")~"}}, "t.json: unknown key \"colour\""},
        {{{"templates", R"~(["Test: a = 1, n = 2, w = up"])~"}}, w + ": a capability has exactly two templates"},
        {{{"primary", R"~("y")~"}}, w + ": the primary output `y` is not an output"},
        {{{"structured_example", R"~("solve('act_t', a=1.5, n=2)")~"}}, w + ": the structured example lacks `w`"},
        {{{"structured_example", R"~("solve('act_t', a=1.5, n=2.5, w='up')")~"}},
         w + ": the example value of `n` (2.5) is not whole"},
        {{{"cond_math", "[null]"}}, w + ": \"cond_math\" needs one tree or null per assumption"},
        {{{"math", R"~(["g", [["x"]]])~"}}, w + ": \"math\": unknown node x with 0 arguments"},
        {{{"math", R"~(["f", ["n", "1"], ["n", "2"]])~"}}, w + ": \"math\" must be a row (\"g\")"},
        {{{"eq", R"~([["x", 3]])~"}}, w + ": every eq segment is [non-empty text, style 0, 1 or 2]"},
        {{{"questions", R"~([{"q": "Test: a = 1, n = 2", "outcome": "SOLVED"}])~"}},
         w + ": \"Test: a = 1, n = 2\": an answered question must state `w`"},
        {{{"questions", R"~([{"q": "Test: a = 1, n = 2, w = sideways", "outcome": "SOLVED"}])~"}},
         w + ": \"Test: a = 1, n = 2, w = sideways\": the value of `w` (sideways) is not one of its choices"},
        {{{"questions", R"~([{"q": "Test: a = 1, n = 2.5, w = up", "outcome": "SOLVED"}])~"}},
         w + ": \"Test: a = 1, n = 2.5, w = up\": the value of `n` (2.5) is not a whole number"},
        {{{"questions", R"~([{"q": "Test: a = 1, b = 2, n = 2, w = up", "outcome": "SOLVED"}])~"}},
         w + ": \"Test: a = 1, b = 2, n = 2, w = up\": `b` is not an input"},
        {{{"questions", R"~([{"q": "Test: a = 1", "outcome": "SOLVED?"}])~"}}, w + ": unknown outcome SOLVED?"},
        {{{"questions", R"~([{"q": "Test: a = 1.5, n = 2, w = up", "outcome": "SOLVED"}])~"}},
         w + ": the question \"Test: a = 1.5, n = 2, w = up\" is listed twice"},
        {{{"inputs", R"~([{"symbol": "a", "type": "number", "meaning": "m", "min": "0"}])~"}},
         w + ": input `a`: \"min\" must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto cap = assemble::read_capability(source("act_t", "T", c.patch), "t.json");
        ASSERT_FALSE(cap.has_value());
        EXPECT_EQ(cap.error(), c.error);
    }
    // Written by hand because source() builds its text from a map, which cannot hold the same key
    // twice.
    auto twice = assemble::read_capability(R"~({"key": "a", "key": "b"})~", "t.json");
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error(), "t.json: key \"key\" given twice");
    auto broken = assemble::read_capability("{\"key\": ", "t.json");
    ASSERT_FALSE(broken.has_value());
    // Only the file name at the front is pinned; the rest of the message comes from the JSON
    // parser.
    EXPECT_TRUE(broken.error().starts_with("t.json: ")) << broken.error();
}

TEST(Sources, KeysAndTopicsAcrossFiles) {
    // Each of these sources reads well by itself. The clash shows up only when the set is
    // compared, and the same goes for the topic below, which has to be looked up in the model's
    // list.
    Sources s = with_caps({source("act_a"), source("act_a")});
    auto dup = assemble::check_sources(s);
    ASSERT_FALSE(dup.has_value());
    EXPECT_EQ(dup.error(), "test.json: the key act_a is taken");
    s = with_caps({source("act_a", "A", {{"catalogue_topic", R"~("Astrology")~"}})});
    auto topic = assemble::check_sources(s);
    ASSERT_FALSE(topic.has_value());
    EXPECT_EQ(topic.error(), "test.json: the catalogue topic \"Astrology\" is not a topic of model.json");
}

TEST(Sources, ValuesOfTheTestCapability) {
    auto cap = assemble::read_capability(source("act_t"), "t.json");
    ASSERT_TRUE(cap.has_value()) << cap.error();
    // Question 1 is the second template, "Test: a = 3%, n = 9, w = down". The percentage becomes
    // 0.03, the first check raises 3% to 4%, the second lowers 9 to 8 because a 9 has no higher
    // digit, and w gets no check as a choice word.
    json::Value f = assemble::form(*cap, cap->questions[1]);
    EXPECT_EQ(json::write(f),
              R"~({"checks":[{"inputs":{"a":0.04,"n":"9","w":"down"},"q":"Test: a = 4%, n = 9, w = down"},)~"
              R"~({"inputs":{"a":0.03,"n":"8","w":"down"},"q":"Test: a = 3%, n = 8, w = down"}],)~"
              R"~("inputs":{"a":0.03,"n":"9","w":"down"},"key":"act_t","outcome":"SOLVED",)~"
              R"~("q":"Test: a = 3%, n = 9, w = down"})~");
    // The first further question comes after the two templates, at position 2. It was not
    // answered, so no inputs or checks are written for it.
    EXPECT_EQ(json::write(assemble::form(*cap, cap->questions[2])),
              R"~({"outcome":"NEEDS_INPUT","q":"Test: n = 2, w = up"})~");
    // A condition written in words only has no tree; with every condition in words the
    // index leaves the trees out.
    Sources s = with_caps({source("act_t", "T", {{"cond_math", "[null, null]"}})});
    json::Value x = parse(assemble::index_document(s));
    // Uses find directly because the member is meant to be absent, and at() would record that as a
    // failure.
    EXPECT_EQ(at(at(x, "caps"), "act_t").find("cond_math"), nullptr);
}

// Checks a source lists replace the generated ones, each read as its own question; one that
// changes anything but a single stated value is a mistake in the source.
TEST(Sources, UnvariedInputsMeaningNamesAndExponents) {
    // Three things meet in one source: a is marked as not varying, the example spells its value as
    // 1e+06, and the question writes count where the input's symbol is n and its meaning "a
    // count".
    auto cap = assemble::read_capability(
        source("act_t", "T",
               {{"inputs", R"~([{"symbol": "a", "type": "number", "meaning": "a number", "vary": false},
                               {"symbol": "n", "type": "integer", "meaning": "a count", "min": 1, "max": 10},
                               {"symbol": "w", "type": "choice", "meaning": "a word", "choices": ["up", "down"]}])~"},
                {"structured_example", R"~("solve('act_t', a=1e+06, n=2, w='up')")~"},
                {"questions", R"~([{"q": "Test: a = 0.5, count = 4, w = up", "outcome": "SOLVED"}])~"}}),
        "t.json");
    ASSERT_TRUE(cap.has_value()) << cap.error();
    // The exponent form is turned into plain digits in the example text.
    EXPECT_EQ(cap->example[0].text, "1000000");
    // count = 4 is stored under n, and the check keeps the question's own wording, "count = 5". It
    // is the only check: a may not vary and w is a choice word.
    EXPECT_EQ(json::write(assemble::form(*cap, cap->questions[2])),
              R"~({"checks":[{"inputs":{"a":0.5,"n":"5","w":"up"},"q":"Test: a = 0.5, count = 5, w = up"}],)~"
              R"~("inputs":{"a":0.5,"n":"4","w":"up"},"key":"act_t","outcome":"SOLVED",)~"
              R"~("q":"Test: a = 0.5, count = 4, w = up"})~");
}

TEST(Sources, WrittenChecksReplaceTheMadeOnes) {
    // Here checks is an object keyed by the question's text, so a question can be given its own
    // list while the others are left alone.
    auto cap = assemble::read_capability(
        source("act_t", "T",
               {{"inputs", R"~([{"symbol": "q", "type": "vector", "meaning": "a list"},
                               {"symbol": "n", "type": "integer", "meaning": "a count"}])~"},
                {"structured_example", R"~("solve('act_t', q=[0.1, 0.2], n=2)")~"},
                {"templates", R"~(["Test: q = [0.1, 0.2], n = 2", "Test: q = [0.3], n = 1"])~"},
                {"checks", R"~({"Test: q = [0.1, 0.2], n = 2":
                                 ["Test: q = [0.1, 0.37], n = 2", "Test: q = [0.24, 0.2], n = 2",
                                  "Test: q = [0.1, 0.2], n = 13"]})~"}}),
        "t.json");
    ASSERT_TRUE(cap.has_value()) << cap.error();
    // The checks keep the order in which the source lists them. Their values need not keep the
    // length of the old ones, as n going from 2 to 13 shows.
    EXPECT_EQ(json::write(at(assemble::form(*cap, cap->questions[0]), "checks")),
              R"~([{"inputs":{"n":"2","q":"[0.1, 0.37]"},"q":"Test: q = [0.1, 0.37], n = 2"},)~"
              R"~({"inputs":{"n":"2","q":"[0.24, 0.2]"},"q":"Test: q = [0.24, 0.2], n = 2"},)~"
              R"~({"inputs":{"n":"13","q":"[0.1, 0.2]"},"q":"Test: q = [0.1, 0.2], n = 13"}])~");
    // The other template keeps the made checks.
    EXPECT_EQ(at(assemble::form(*cap, cap->questions[1]), "checks").as_array().size(), 2u);
}

TEST(Sources, ListedChecks) {
    // In this form checks is an array with one list per template, matched by position.
    auto cap = assemble::read_capability(
        source("act_t", "T",
               {{"checks", R"~([["Test: a = 2.5, n = 2, w = up", "Test: a = 1.5, n = 3, w = up"], []])~"}}),
        "t.json");
    ASSERT_TRUE(cap.has_value()) << cap.error();
    EXPECT_EQ(json::write(at(assemble::form(*cap, cap->questions[0]), "checks")),
              R"~([{"inputs":{"a":2.5,"n":"2","w":"up"},"q":"Test: a = 2.5, n = 2, w = up"},)~"
              R"~({"inputs":{"a":1.5,"n":"3","w":"up"},"q":"Test: a = 1.5, n = 3, w = up"}])~");
    // An empty list means no checks at all; it does not bring the generated ones back.
    EXPECT_TRUE(at(assemble::form(*cap, cap->questions[1]), "checks").as_array().empty());

    const std::string w = "t.json (act_t)";
    // The first case has one list for two templates. The others show what counts as changing one
    // stated value: two changes are too many, none is too few, and neither the words around the
    // values nor their order may differ, even when one value did change.
    const std::pair<std::string, std::string> bad[] = {
        {R"~([["Test: a = 1.5, n = 2, w = up"]])~", w + ": \"checks\" must hold one list for each template"},
        {R"~([["Test: a = 2.5, n = 3, w = up"], []])~",
         w + ": the check \"Test: a = 2.5, n = 3, w = up\" must change exactly one stated value of \"Test: a = "
             "1.5, n = 2, w = up\""},
        {R"~([["Test: a = 1.5, n = 2, w = up"], []])~",
         w + ": the check \"Test: a = 1.5, n = 2, w = up\" must change exactly one stated value of \"Test: a = "
             "1.5, n = 2, w = up\""},
        {R"~([["Tests: a = 2.5, n = 2, w = up"], []])~",
         w + ": the check \"Tests: a = 2.5, n = 2, w = up\" must change exactly one stated value of \"Test: a = "
             "1.5, n = 2, w = up\""},
        {R"~([["Test: n = 2, a = 2.5, w = up"], []])~",
         w + ": the check \"Test: n = 2, a = 2.5, w = up\" must change exactly one stated value of \"Test: a = "
             "1.5, n = 2, w = up\""},
    };
    for (const auto& [checks, error] : bad) {
        SCOPED_TRACE(checks);
        auto r = assemble::read_capability(source("act_t", "T", {{"checks", checks}}), "t.json");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), error);
    }
}

TEST(Sources, CatalogueTitlesIgnoreCase) {
    // In plain byte order a capital sorts before small letters, so "Gamma" would come before
    // "alpha" and "beta". The titles and keys are chosen so that sorting by title without regard
    // to case, by bytes and by key give three different orders.
    Sources s = with_caps({source("act_c", "beta"), source("act_a", "Gamma"), source("act_b", "alpha")});
    json::Value cat = parse(assemble::catalogue_document(s));
    // Element 1 is still "Interest theory" although the other topics have no capabilities here, so
    // empty topics must keep their place in the catalogue.
    const json::Value& topic = at(cat.as_array()[0], "topics").as_array()[1];
    EXPECT_EQ(json::write(at(topic, "caps")),
              R"~([["act_b","alpha","procedure"],["act_c","beta","procedure"],["act_a","Gamma","procedure"]])~");
    // The package lists them by key instead.
    json::Value p = parse(assemble::package_document(s));
    std::vector<std::string> order;
    for (const json::Value& proc : at(p, "procedures").as_array()) order.push_back(str(proc, "key"));
    EXPECT_EQ(order, (std::vector<std::string>{"act_a", "act_b", "act_c"}));
}

// A package built from one capability's source holds exactly that capability.
// Whether the engine's reader took every member of a package document as it stands there.
void expect_read_back(const json::Value& p, const qo::Model& m) {
    auto texts = [](const json::Value& list) {
        std::vector<std::string> out;
        for (const json::Value& t : list.as_array()) out.push_back(t.as_string());
        return out;
    };
    // An absent bound is shown as "-" here and in member_text, so one comparison covers both
    // whether the bound exists and how its number is spelt.
    auto bound_text = [](const std::optional<qo::InputBound>& b) { return b ? b->text : std::string("-"); };
    auto member_text = [](const json::Value& in, std::string_view key) {
        const json::Value* v = in.find(key);
        return v ? v->number_text() : std::string("-");
    };
    EXPECT_EQ(m.model, str(p, "model"));
    EXPECT_EQ(m.distribution, str(p, "distribution"));
    EXPECT_EQ(m.version, str(p, "version"));
    EXPECT_TRUE(m.relations.empty());
    // Reading a package gives specs marked native but attaches no dispatcher to the model; that
    // has to be supplied separately before native procedures can run.
    EXPECT_FALSE(static_cast<bool>(m.native_dispatcher));
    const json::Array& procs = at(p, "procedures").as_array();
    // In a helper, ASSERT returns from the helper alone. The calling test goes on to its next
    // capability with the failure recorded.
    ASSERT_EQ(m.procedures.size(), procs.size());
    for (std::size_t k = 0; k < procs.size(); ++k) {
        const json::Value& proc = procs[k];
        const qo::ProcedureSpec& spec = m.procedures[k];
        SCOPED_TRACE(spec.key);
        EXPECT_EQ(spec.key, str(proc, "key"));
        EXPECT_EQ(spec.name, str(proc, "name"));
        EXPECT_EQ(spec.method, str(proc, "method"));
        EXPECT_EQ(spec.primary, str(proc, "primary"));
        EXPECT_EQ(spec.topic, str(proc, "topic"));
        EXPECT_EQ(spec.structured_example, str(proc, "structured_example"));
        EXPECT_EQ(spec.assumptions, texts(at(proc, "assumptions")));
        EXPECT_EQ(spec.keywords, texts(at(proc, "keywords")));
        EXPECT_EQ(spec.templates, texts(at(proc, "templates")));
        EXPECT_EQ(spec.questions, texts(at(proc, "questions")));
        EXPECT_TRUE(spec.native);
        EXPECT_TRUE(spec.conditions.empty());
        EXPECT_TRUE(spec.equations.empty());
        const json::Array& ins = at(proc, "inputs").as_array();
        ASSERT_EQ(spec.inputs.size(), ins.size());
        for (std::size_t j = 0; j < ins.size(); ++j) {
            const qo::InputSpec& in = spec.inputs[j];
            EXPECT_EQ(in.symbol, str(ins[j], "symbol"));
            EXPECT_EQ(in.kind, str(ins[j], "kind"));
            EXPECT_EQ(in.meaning, str(ins[j], "meaning"));
            EXPECT_EQ(in.type, str(ins[j], "type"));
            EXPECT_TRUE(in.required);
            // The choices member is looked up with find because inputs of other types may lack it;
            // the reader then has to leave the list empty.
            EXPECT_EQ(in.choices, ins[j].find("choices") ? texts(at(ins[j], "choices")) : std::vector<std::string>{});
            EXPECT_EQ(bound_text(in.min), member_text(ins[j], "min"));
            EXPECT_EQ(bound_text(in.max), member_text(ins[j], "max"));
            // Lengths are held as numbers on the model's side, so they are written out as text
            // before they are compared with the document.
            EXPECT_EQ(in.min_length ? std::to_string(*in.min_length) : "-", member_text(ins[j], "min_length"));
            EXPECT_EQ(in.max_length ? std::to_string(*in.max_length) : "-", member_text(ins[j], "max_length"));
        }
        const json::Array& outs = at(proc, "outputs").as_array();
        ASSERT_EQ(spec.outputs.size(), outs.size());
        for (std::size_t j = 0; j < outs.size(); ++j) {
            EXPECT_EQ(spec.outputs[j].symbol, str(outs[j], "symbol"));
            EXPECT_EQ(spec.outputs[j].kind, str(outs[j], "kind"));
            EXPECT_EQ(spec.outputs[j].meaning, str(outs[j], "meaning"));
            // A null expr in the document must be read as no value, not as an empty expression.
            EXPECT_FALSE(spec.outputs[j].expr.has_value());
        }
    }
    // The forms are kept by the reader as JSON, so they are wrapped in an array value and compared
    // whole. The terms are compared the same way just below.
    EXPECT_EQ(json::Value(json::Array(m.forms)), at(p, "forms"));
    EXPECT_EQ(m.terms, at(p, "terms"));
    const json::Object& kinds = at(p, "kinds").as_object();
    ASSERT_EQ(m.kinds.size(), kinds.size());
    for (const auto& [name, kind] : kinds) {
        auto found = m.kinds.find(name);
        ASSERT_NE(found, m.kinds.end()) << name;
        EXPECT_EQ(found->second.unit, str(kind, "unit")) << name;
        EXPECT_EQ(found->second.difference, at(kind, "difference").as_bool()) << name;
        // The exponents are texts in the document and are parsed as ratios before they are
        // compared with the ones the reader stored.
        const json::Array& dim = at(kind, "dim").as_array();
        for (std::size_t e = 0; e < 8; ++e)
            EXPECT_EQ(found->second.dim.exps[e], *qo::parse_ratio_text(dim[e].as_string())) << name;
    }
    const json::Object& labels = at(p, "labels").as_object();
    // Equal sizes together with finding each phrase below rule out extra labels in the model as
    // well as lost ones.
    ASSERT_EQ(m.labels.size(), labels.size());
    for (const auto& [phrase, pair] : labels) {
        auto found = m.labels.find(phrase);
        ASSERT_NE(found, m.labels.end()) << phrase;
        EXPECT_EQ(found->second.first, pair.as_array()[0].as_string());
        EXPECT_EQ(found->second.second, pair.as_array()[1].as_string());
    }
}

TEST(RoundTrip, PackageOfOneCapability) {
    const assemble::Capability* av = nullptr;
    for (const auto& c : built().sources.caps)
        if (c.key == "act_accumulated_value") av = &c;
    ASSERT_NE(av, nullptr);
    // Copies the capability, so the package is assembled from a separate set and the shared
    // sources stay as they are.
    Sources one{built().sources.model, {*av}};
    json::Value p = parse(assemble::package_document(one));
    ASSERT_EQ(at(p, "procedures").as_array().size(), 1u);
    const json::Value& proc = at(p, "procedures").as_array()[0];
    // Compares with the first procedure of the full package, which works because
    // act_accumulated_value has the lowest key. The comparison of forms below starts at 0 for the
    // same reason.
    EXPECT_EQ(proc, at(built().package, "procedures").as_array()[0]);
    EXPECT_EQ(str(proc, "structured_example"), "solve('act_accumulated_value', P=1000, i=0.05, t=10)");
    EXPECT_EQ(str(proc, "method"), "AV = P(1+i)^t; PV = P(1+i)^(-t)");
    EXPECT_EQ(json::write(at(proc, "assumptions")), R"~(["0 < i < 1","0 <= t <= 200"])~");
    const json::Array& forms = at(p, "forms").as_array();
    ASSERT_EQ(forms.size(), 4u);
    for (std::size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(forms[i], at(built().package, "forms").as_array()[i]);
    // Kinds and terms come out the same whichever capabilities are included, since they do not
    // depend on them.
    EXPECT_EQ(at(p, "kinds"), at(built().package, "kinds"));
    EXPECT_EQ(at(p, "terms"), at(built().package, "terms"));

    // The engine's reader takes the package back with the same content, for every capability.
    for (const auto& c : built().sources.caps) {
        SCOPED_TRACE(c.key);
        // A package is assembled for each capability alone, so a member the reader cannot take
        // back is traced to one key.
        std::string text = assemble::package_document(Sources{built().sources.model, {c}});
        auto model = qo::read_package(text);
        ASSERT_TRUE(model.has_value()) << model.error();
        expect_read_back(parse(text), *model);
    }
}

TEST(Assembler, VaryValueChangesOneDigit) {
    // In a single number the last digit goes up by one, or down when it is a 9: 0.05 gives 0.06
    // and 0.09 gives 0.08. Signs and percent marks stay. In a list the first element changes,
    // however deeply it is nested, so [[1, 2], [3, 4]] gives [[2, 2], [3, 4]]. The length never
    // changes.
    const std::pair<std::string, std::string> cases[] = {
        {"1000", "1001"},       {"0.05", "0.06"},
        {"5%", "6%"},           {"0.09", "0.08"},
        {"19", "18"},           {"3.5", "3.6"},
        {"-1000", "-1001"},     {"[100, 200, 300]", "[101, 200, 300]"},
        {"[0, 1]", "[1, 1]"},   {"[[1, 2], [3, 4]]", "[[2, 2], [3, 4]]"},
        {"7721.73", "7721.74"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(assemble::vary_value(in), out) << in;
}

TEST(Assembler, MathTreeChecks) {
    // An empty message means the tree is well formed. A node is known by its name together with
    // its number of arguments, so "f" with one argument is as unknown as "x". The row inside "m"
    // is a plain array of nodes and may be empty, but ["x"] holds a text where a node belongs.
    // 1e400 is too large for a double and is refused as a size, just as the text "1" is.
    const std::pair<std::string, std::string> cases[] = {
        {R"~(["g", [["i", "x"], ["f", ["n", "1"], ["n", "2"], 0]]])~", ""},
        {"[]", "not a node: []"},
        {R"~("x")~", R"~(not a node: "x")~"},
        {R"~(["f", ["g", [["x"]]], ["n", "2"]])~", "unknown node x with 0 arguments"},
        {R"~(["f", ["n", "1"]])~", "unknown node f with 1 arguments"},
        {R"~(["^_", ["n", "1"], ["n", "2"]])~", "unknown node ^_ with 2 arguments"},
        {R"~(["i"])~", "i: text"},
        {R"~(["i", 5])~", "i: text"},
        {R"~(["g"])~", "g: row"},
        {R"~(["s", "1"])~", "s: em"},
        {R"~(["s", 1e400])~", "s: em"},
        {R"~(["m", [], "(", ")"])~", ""},
        {R"~(["m", ["x"], "(", ")"])~", "m: row"},
        {R"~(["L", "∑", null, null])~", ""},
        {R"~(["L", 5, null, null])~", "L: text"},
        {R"~(["d", "(", 1, ["n", "1"]])~", "d: text"},
    };
    // The tree's own text is added to the message, since several cases share the same expected
    // error.
    for (const auto& [tree, error] : cases) EXPECT_EQ(assemble::math_tree_error(parse(tree)), error) << tree;
}

} // namespace
