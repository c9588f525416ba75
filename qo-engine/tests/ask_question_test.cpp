// Asking a question: the pipeline's limits and outcomes, the choice among readings, the trace, and
// the answer objects, against a small fixture package with a fake field library.
#include "ask/asking.hpp"
#include "ask/values.hpp"
#include "qo/solve/solve.hpp"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qo::InputValue;
using qo::Reading;
using qo::json::Value;

// The forms come in groups that agree or conflict on purpose: the same words with two outcomes,
// two capabilities, two targets, or 10 against 10.0. Changing a number or a word in one form can
// dissolve such a group and with it the case that relies on it. The procedures' order matters too,
// since later tests name them by position.
constexpr std::string_view kPackage = R"({
  "kinds": {"number": {"unit": "1", "dim": []}},
  "relations": [],
  "procedures": [
    {"key": "fx_accumulated", "name": "Accumulated value of a single amount", "primary": "AV", "native": true,
     "topic": "interest theory / compound interest",
     "inputs": [{"symbol": "P", "kind": "number", "meaning": "amount deposited"},
                {"symbol": "i", "kind": "number", "meaning": "annual effective interest rate"},
                {"symbol": "t", "kind": "number", "meaning": "time in years"}],
     "outputs": [{"symbol": "AV", "meaning": "accumulated value of the amount"},
                 {"symbol": "PV", "meaning": "present value of the amount"}]},
    {"key": "fx_perpetuity", "name": "Present value of a perpetuity", "primary": "a", "native": true,
     "topic": "interest theory / annuities",
     "inputs": [{"symbol": "i", "kind": "number", "meaning": "annual effective interest rate"}],
     "outputs": [{"symbol": "a", "meaning": "present value of the perpetuity"}]},
    {"key": "fx_count", "name": "Count of payments", "primary": "N", "native": true,
     "inputs": [{"symbol": "n", "kind": "number", "type": "integer", "meaning": "number of payments"}],
     "outputs": [{"symbol": "N", "meaning": "count of payments"}]}
  ],
  "forms": [
    {"q": "Accumulated value: P = 1000, i = 0.05, t = 10", "outcome": "SOLVED", "key": "fx_accumulated",
     "inputs": {"P": 1000.0, "i": 0.05, "t": 10.0}},
    {"q": "Accumulated value: i = 0.05, t = 10", "outcome": "NEEDS_INPUT"},
    {"q": "Accumulated value: P = -5, i = 0.05, t = 10", "outcome": "INVALID_INPUT"},
    {"q": "Accumulated value: P = 0, i = 0.05, t = 10", "outcome": "INVALID_INPUT"},
    {"q": "Accumulated value: P = 0, i = 0.05, t = 10", "outcome": "NEEDS_INPUT"},
    {"q": "Rate: i = 0.05", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.05}},
    {"q": "Rate: i = 0.04", "outcome": "SOLVED", "key": "fx_accumulated", "inputs": {"i": 0.04}},
    {"q": "Perpetuity at i = 0.05", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.05}},
    {"q": "Perpetuity at i = 0.04", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.04}},
    {"q": "Perpetuity value at i = 0.05", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.05},
     "target": "zz"},
    {"q": "Perpetuity aimed at i = 0.05", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.05},
     "target": "a"},
    {"q": "Perpetuity aimed at i = 0.05", "outcome": "SOLVED", "key": "fx_perpetuity", "inputs": {"i": 0.05}},
    {"q": "Count: n = 10", "outcome": "SOLVED", "key": "fx_count", "inputs": {"n": 10}},
    {"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_count", "inputs": {"n": 10}},
    {"q": "Payments: n = 10", "outcome": "SOLVED", "key": "fx_count", "inputs": {"n": 10.0}},
    {"q": "Odd question one", "outcome": "UNRECOGNIZED_FORMAT"},
    {"q": "Odd question one", "outcome": "UNRECOGNIZED_FORMAT"},
    {"q": "Odd question two", "outcome": "UNRECOGNIZED_FORMAT"},
    {"q": "Odd question two", "outcome": "NEEDS_INPUT"},
    {"q": "Odd question three", "outcome": ""}
  ]
})";

// An argument may arrive as a double or as an integer, depending on how the value was read, and
// both are accepted. A missing argument or another type throws.
double number_arg(const qo::ArgMap& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end()) throw std::runtime_error("missing argument");
    if (const auto* d = std::get_if<double>(&it->second)) return *d;
    return static_cast<double>(std::get<std::int64_t>(it->second));
}

// Stands in for the field library: plain formulas, and a refusal of a negative amount.
std::expected<qo::NativeOutput, qo::NativeFailure> fake_field(std::string_view key, const qo::ArgMap& args) {
    // The results can be checked by hand: P = 1000, i = 0.05 and t = 10 give 1000 * 1.05^10, about
    // 1628.89, for AV and 1000 / 1.05^10, about 613.91, for PV. A perpetuity at 0.05 gives 1 /
    // 0.05 = 20.
    qo::NativeOutput out;
    if (key == "fx_accumulated") {
        double P = number_arg(args, "P"), i = number_arg(args, "i"), t = number_arg(args, "t");
        // The text returned here appears in the expected answers behind the procedure's name and a
        // colon, so rewording it changes several expected strings.
        if (P < 0) return std::unexpected(qo::NativeFailure{"the amount P must not be negative"});
        out.entries = {{"AV", Value::from_double(P * std::pow(1 + i, t))},
                       {"PV", Value::from_double(P / std::pow(1 + i, t))}};
    } else if (key == "fx_perpetuity") {
        out.entries = {{"a", Value::from_double(1 / number_arg(args, "i"))}};
    } else if (key == "fx_count") {
        out.entries = {{"N", Value::from_double(number_arg(args, "n"))}};
    } else {
        return std::unexpected(qo::NativeFailure{});
    }
    return out;
}

// Read once and shared by the tests. A package that cannot be read throws with the reader's own
// message, so the tests that need it fail there.
const qo::Model& model() {
    static const qo::Model m = [] {
        auto read = qo::read_package(kPackage);
        if (!read) throw std::runtime_error(read.error());
        // The dispatcher is code and cannot come from the package text, so it is set after reading
        // and before the model is shared as const.
        read->native_dispatcher = fake_field;
        return std::move(*read);
    }();
    return m;
}

// The same package with one relation, for the rules that favour relations.
const qo::Model& model_with_relation() {
    // A copy that also takes over the dispatcher, so procedures are solved the same way. In an
    // index of this model the relation is entry 0 and the procedures move to entries 1 to 3.
    static const qo::Model m = [] {
        qo::Model copy = model();
        qo::RelationSpec rel;
        rel.key = "fx_relation";
        rel.name = "A relation";
        copy.relations.push_back(rel);
        return copy;
    }();
    return m;
}

std::string ask(std::string_view text) { return qo::json::write(qo::ask_question(model(), text)); }

// Joins the member names in the order they are stored, so a comparison with the result also checks
// the order in which they are written.
std::string keys_of(const Value& v) {
    std::string out;
    for (const auto& [k, _] : v.as_object()) out += (out.empty() ? "" : ",") + k;
    return out;
}

// Returns JSON text, so a string comes back with its quotes and a null as the word null. The
// marker for a missing member cannot be taken for either, which keeps "absent" and "null" apart in
// the tables below.
std::string member(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    return m ? qo::json::write(*m) : "<absent>";
}

// With the defaults the reading needs nothing and has no notes or unplaced values, so it counts as
// complete. Passing needs makes it incomplete.
Reading reading(std::string key, float score, std::vector<std::string> needs = {},
                std::optional<std::string> target = std::nullopt) {
    Reading r;
    r.key = std::move(key);
    r.score = score;
    r.needs = std::move(needs);
    r.target = std::move(target);
    return r;
}

Reading complete_accumulated(float score, std::optional<std::string> target = std::nullopt) {
    Reading r = reading("fx_accumulated", score, {}, std::move(target));
    // P and i are doubles while t is an integer, so answers built from this reading show t as 10
    // among the inputs but as 10.0 in the "si" list.
    r.inputs = {{"P", InputValue::number(1000.0)}, {"i", InputValue::number(0.05)}, {"t", InputValue::integer(10)}};
    return r;
}

// Complete with its single input. Tests lower the score to set its distance from
// complete_accumulated.
Reading complete_perpetuity(float score, std::optional<std::string> target = std::nullopt) {
    Reading r = reading("fx_perpetuity", score, {}, std::move(target));
    r.inputs = {{"i", InputValue::number(0.05)}};
    return r;
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // A null value removes the variable for the scope, which is different from setting it to an
    // empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before anything is set, because the pointer from getenv may no
        // longer hold it after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back what was there before, including the state of not being set, so the order of the
    // tests does not matter.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept and it is read again in the destructor, so the name must outlive
    // the object, as a string literal does.
    const char* name_;
    // Empty means the variable was not set; an empty string means it was set to nothing.
    std::optional<std::string> old_;
};

// Member order of an answer that names no capability.
constexpr const char* kRefusalKeys = "outcome,capability,inputs,target,message";

TEST(AskQuestion, Refusals) {
    // 2000 characters but 4000 bytes, since é takes two in UTF-8. That it is still read shows the
    // limit counts characters; one more letter goes over it.
    std::string letters2000;
    for (int k = 0; k < 2000; ++k) letters2000 += "\u00e9";
    // The second limit is on the number of pieces, not on length: 399 numbers are read and 400 are
    // refused, although the text has only 799 characters and is far from the first limit.
    std::string numbers399, numbers400;
    for (int k = 0; k < 399; ++k) numbers399 += "1 ";
    numbers400 = numbers399 + "1";
    const std::string no_candidate =
        R"({"outcome":"UNRECOGNIZED_FORMAT","capability":null,"inputs":{},"target":null,"message":"No capability of )"
        R"(this model matches these words. Search the capabilities or use one of the documented examples."})";
    const std::string no_tokens = R"({"outcome":"UNRECOGNIZED_FORMAT","capability":null,"inputs":{},"target":null,)"
                                  R"("message":"Type a question, e.g. one of the documented examples."})";
    // Whole answers are compared as text, so these cases also fix the members of a refusal, their
    // order and the empty inputs.
    struct Case {
        std::string text;
        std::string answer;
    } cases[] = {
        {letters2000, no_candidate},
        {letters2000 + "e", R"({"outcome":"INVALID_INPUT","capability":null,"inputs":{},"target":null,)"
                            R"("message":"The question is longer than 2000 characters."})"},
        {numbers399, no_candidate},
        {numbers400, R"({"outcome":"INVALID_INPUT","capability":null,"inputs":{},"target":null,)"
                     R"("message":"The question is too long to read."})"},
        {"", no_tokens},
        {" \t\u00a0\u3000", no_tokens},
        {"What is the value of it, please?", no_candidate},
        {"zebra giraffe", no_candidate},
        // Invalid UTF-8 reads as replacement characters, which make no word.
        {"\xff\xfe", no_candidate},
    };
    for (const auto& c : cases) {
        // Shortened, or a failure would print thousands of characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(ask(c.text), c.answer);
    }
}

TEST(AskQuestion, DocumentedQuestions) {
    // Two fixed messages cover the documented questions without a single answer: one for a form
    // that names no capability, the other for forms that contradict each other.
    const std::string not_answered = "This documented question is not answered by the package: see the "
                                     "capability's guide for what it computes.";
    const std::string disagree = "This question matches documented questions of different capabilities, or reads "
                                 "its values differently: choose one.";
    // A form's numbers are slots: "Rate: i = 0.03" matches the forms written with 0.05 and 0.04.
    // When several forms match, they must agree on capability, target and values to give an
    // answer; otherwise the capabilities involved are offered, and the list is empty if the forms
    // name none.
    struct Case {
        const char* question;
        const char* outcome;
        std::string message;
        const char* alternatives; // "<absent>" when there is no such member
        const char* inputs;
    } cases[] = {
        {"Accumulated value: P = 1000, i = 0.05, t = 10", "SOLVED", "Accumulated value of a single amount.", "<absent>",
         R"({"P":1000.0,"i":0.05,"t":10.0})"},
        // Other numbers at the slots; polite words and the final mark are trimmed away.
        {"Please compute accumulated value: P = 2000, i = 0.06, t = 5?", "SOLVED",
         "Accumulated value of a single amount.", "<absent>", R"({"P":2000.0,"i":0.06,"t":5.0})"},
        {"Accumulated value: P = -2000, i = 0.06, t = 5", "INVALID_INPUT",
         "Accumulated value of a single amount: the amount P must not be negative.", "<absent>",
         R"({"P":-2000.0,"i":0.06,"t":5.0})"},
        {"Accumulated value: i = 0.05, t = 10", "NEEDS_INPUT", not_answered, "<absent>", "{}"},
        // A form without a capability that states the question literally decides, although the
        // capability's form reads the same words through its slots.
        {"Accumulated value: P = -5, i = 0.05, t = 10", "INVALID_INPUT", not_answered, "<absent>", "{}"},
        // Unless such forms disagree among themselves: then the capability is offered.
        {"Accumulated value: P = 0, i = 0.05, t = 10", "AMBIGUOUS", disagree,
         R"([{"capability":"fx_accumulated","name":"Accumulated value of a single amount"}])", "{}"},
        // Forms of two capabilities, offered in key order.
        {"Rate: i = 0.03", "AMBIGUOUS", disagree,
         R"([{"capability":"fx_accumulated","name":"Accumulated value of a single amount"},)"
         R"({"capability":"fx_perpetuity","name":"Present value of a perpetuity"}])",
         "{}"},
        // Two forms of one capability that agree: the first decides.
        {"Perpetuity at i = 0.02", "SOLVED", "Present value of a perpetuity.", "<absent>", R"({"i":0.02})"},
        // Two forms of one capability that differ in their target.
        {"Perpetuity aimed at i = 0.05", "AMBIGUOUS", disagree,
         R"([{"capability":"fx_perpetuity","name":"Present value of a perpetuity"}])", "{}"},
        {"Count: n = 12", "SOLVED", "Count of payments.", "<absent>", R"({"n":12})"},
        // One capability, values read differently (12 against 12.0).
        {"Payments: n = 12", "AMBIGUOUS", disagree, R"([{"capability":"fx_count","name":"Count of payments"}])", "{}"},
        // Asked with other marks between the values, or grouped digits as well: the same questions.
        {"Accumulated value: P: 2000; i = 0.06 and t = 5,", "SOLVED", "Accumulated value of a single amount.",
         "<absent>", R"({"P":2000.0,"i":0.06,"t":5.0})"},
        {"Accumulated value: P = 2,000; i = 0.06; t = 5", "SOLVED", "Accumulated value of a single amount.", "<absent>",
         R"({"P":2000.0,"i":0.06,"t":5.0})"},
        {"Accumulated value: i = 0.05; t = 10", "NEEDS_INPUT", not_answered, "<absent>", "{}"},
        {"Accumulated value: P = 0; i = 0.05, and t = 10", "AMBIGUOUS", disagree,
         R"([{"capability":"fx_accumulated","name":"Accumulated value of a single amount"}])", "{}"},
        {"Count: n: 12", "SOLVED", "Count of payments.", "<absent>", R"({"n":12})"},
        {"Odd question one", "UNRECOGNIZED_FORMAT", not_answered, "<absent>", "{}"},
        {"Odd question two", "AMBIGUOUS", disagree, "[]", "{}"},
        {"Odd question three", "UNRECOGNIZED_FORMAT", not_answered, "<absent>", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        Value v = qo::ask_question(model(), c.question);
        // The expected outcome and message are plain texts and are written as JSON first, because
        // member() returns JSON text with quotes and escapes.
        EXPECT_EQ(member(v, "outcome"), qo::json::write(Value(c.outcome)));
        EXPECT_EQ(member(v, "message"), qo::json::write(Value(c.message)));
        EXPECT_EQ(member(v, "alternatives"), c.alternatives);
        // The number type follows the form and not the question: t = 5 becomes 5.0 because the
        // form has 10.0, while n = 12 stays 12 because the form has 10. This is also why the two
        // "Payments" forms cannot agree.
        EXPECT_EQ(member(v, "inputs"), c.inputs);
        // Refusals carry the source as well, so a caller can tell that a documented form decided
        // and not the reader.
        EXPECT_EQ(member(v, "reading"), R"("form")");
        if (member(v, "capability") == "null") {
            // In an answer with a capability, "reading" comes before the outcome and the message,
            // so the position of this member differs between the two kinds of answer.
            EXPECT_EQ(v.as_object().back().first, "reading"); // refusals end in their source
        }
    }
}

TEST(AskQuestion, DocumentedAnswerShape) {
    // The outer target is AV, the procedure's primary output, while the one inside "request" stays
    // null. "values" lists both outputs in the order the field function returned them.
    EXPECT_EQ(ask("Accumulated value: P = 1000, i = 0.05, t = 10"),
              R"({"capability":"fx_accumulated","name":"Accumulated value of a single amount","kind":"procedure",)"
              R"("inputs":{"P":1000.0,"i":0.05,"t":10.0},"target":"AV","request":{"key":"fx_accumulated",)"
              R"("inputs":{"P":1000.0,"i":0.05,"t":10.0},"target":null},"reading":"form","outcome":"SOLVED",)"
              R"("message":"Accumulated value of a single amount.","answer":{"outcome":"SOLVED","message":"",)"
              R"("value":1628.894626777442,"unit":"","solved_for":"AV","si":[["P",1000.0],["i",0.05],)"
              R"(["t",10.0]],"values":[["AV",1628.894626777442,""],["PV",613.9132535407591,""]],"target":"AV",)"
              R"("phrase":"accumulated value of the amount","name":"Accumulated value of a single amount"}})");
    // The form's own target gives way to the one the wording names.
    Value v = qo::ask_question(model(), "Perpetuity value at i = 0.05");
    // The form states "zz", which is no output of the perpetuity. The words "Perpetuity value"
    // lead to "a".
    EXPECT_EQ(member(v, "target"), R"("a")");
}

// None of these questions matches a form, so they go through the reader. A negating word anywhere
// turns a question with all its values into NEEDS_INPUT, so no number is given for a sentence that
// may mean the opposite. The message names the word as it was read: "can't" becomes "cant", and
// "anti-clockwise" is reported by its second part.
TEST(AskQuestion, WordsAndNegation) {
    struct Case {
        const char* question;
        const char* outcome;
        const char* capability;
        const char* note; // a text the message holds
    } cases[] = {
        {"What is the accumulated value with P = 1000, i = 0.05, t = 10?", "SOLVED", "fx_accumulated", "."},
        {"What is the accumulated value with P = 1000, t = 10?", "NEEDS_INPUT", "fx_accumulated", "it needs: i"},
        {"What is the accumulated value with P = 1000, i = 0.05, t = 10, not compounded?", "NEEDS_INPUT",
         "fx_accumulated", "the word 'not' changes the meaning"},
        {"NOT: what is the accumulated value with P = 1000, i = 0.05, t = 10?", "NEEDS_INPUT", "fx_accumulated",
         "the word 'not' changes"},
        {"What is the accumulated value with P = 1000, i = 0.05, t = 10, counted anti-clockwise?", "NEEDS_INPUT",
         "fx_accumulated", "the word 'clockwise' changes"},
        {"What is the accumulated value with P = 1000, i = 0.05, t = 10? I can't say, I cannot.", "NEEDS_INPUT",
         "fx_accumulated", "the word 'cant' changes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        Value v = qo::ask_question(model(), c.question);
        EXPECT_EQ(member(v, "outcome"), qo::json::write(Value(c.outcome)));
        EXPECT_EQ(member(v, "capability"), qo::json::write(Value(c.capability)));
        EXPECT_EQ(member(v, "reading"), R"("reader")");
        // A substring is enough because these cases are about the reason; the complete wording is
        // checked with the BuildAnswer and AnswerReadings tests. The lone "." of the solved case
        // fits any sentence.
        EXPECT_NE(member(v, "message").find(c.note), std::string::npos) << member(v, "message");
        // A computed answer is attached exactly when the question is solved, so its presence can
        // be relied on as a sign of success in these cases.
        EXPECT_EQ(v.find("answer") != nullptr, std::string_view(c.outcome) == "SOLVED");
    }
}

// One choice among readings. The outcome and message are plain text, while the capability and the
// alternatives are JSON text as member() returns it. The keys are the answer's members in order,
// joined by commas.
struct ReadingsCase {
    const char* name;
    std::vector<Reading> readings;
    std::string outcome;
    std::string capability;
    std::string message;
    std::string alternatives;
    std::string keys;
};

TEST(AnswerReadings, Choice) {
    const auto& m = model();
    auto index = qo::question_index(m);
    // Positions in the index, with 2 for the count and 0 for the accumulated value given twice.
    // They matter to the case without readings, which offers the first four and keeps the repeated
    // count.
    std::vector<qo::Candidate> candidates = {{2, 9.0f}, {0, 8.0f}, {1, 7.0f}, {2, 6.0f}, {0, 5.0f}};
    // The members shared by the answers that name a capability; each case adds those that follow
    // for its outcome.
    const std::string head = "capability,name,kind,inputs,target,request,reading";
    const std::string accumulated = R"({"capability":"fx_accumulated","name":"Accumulated value of a single amount"})";
    const std::string perpetuity = R"({"capability":"fx_perpetuity","name":"Present value of a perpetuity"})";
    const std::string count = R"({"capability":"fx_count","name":"Count of payments"})";
    // A key the model does not know is still listed, with an empty name.
    const std::string unknown = R"({"capability":"fx_unknown","name":""})";
    // The scores sit on both sides of each limit. An incomplete reading beats a complete one at 10
    // only from 15 on, so 14 is passed over. Two complete readings compete at 10 against 8.4 but
    // not against 8.3. If both ask for the same quantity, here PV and a, which are both present
    // values, the limit drops to half: 5.0 competes and 4.9 does not. The incomplete case offers
    // at most four alternatives and leaves out the chosen key.
    ReadingsCase cases[] = {
        {"no reading lists the first four candidates",
         {},
         "OUT_OF_SCOPE",
         "null",
         "No capability of this model reads this question. Search the capabilities, or use a documented example.",
         "[" + count + "," + accumulated + "," + perpetuity + "," + count + "]",
         std::string(kRefusalKeys) + ",alternatives"},
        {"incomplete: the best, with the other keys as alternatives",
         {reading("fx_count", 3.0f, {"n"}), reading("fx_count", 2.0f, {"n"}), reading("fx_accumulated", 1.0f, {"P"}),
          reading("fx_unknown", 0.5f, {"x"}), reading("fx_perpetuity", 0.4f, {"i"}),
          reading("fx_accumulated", 0.3f, {"t"}), reading("fx_perpetuity", 0.2f, {"i"})},
         "NEEDS_INPUT",
         R"("fx_count")",
         "This looks like Count of payments, but the question could not be read completely (it needs: n). Check "
         "the inputs and solve it from the form.",
         "[" + accumulated + "," + unknown + "," + perpetuity + "," + accumulated + "]",
         head + ",alternatives,outcome,needs,message"},
        {"a better incomplete reading below one and a half times is passed over",
         {reading("fx_count", 14.0f, {"n"}), complete_accumulated(10.0f)},
         "SOLVED",
         R"("fx_accumulated")",
         "Accumulated value of a single amount.",
         "<absent>",
         head + ",outcome,message,answer"},
        {"a better incomplete reading at one and a half times is offered",
         {complete_accumulated(10.0f), reading("fx_count", 15.0f, {"n"})},
         "AMBIGUOUS",
         R"("fx_count")",
         "This could be Count of payments or Accumulated value of a single amount: choose one.",
         "[" + accumulated + "]",
         head + ",alternatives,outcome,needs,message"},
        {"an incomplete reading of the same capability does not compete",
         {reading("fx_accumulated", 30.0f, {"P"}), complete_accumulated(10.0f)},
         "SOLVED",
         R"("fx_accumulated")",
         "Accumulated value of a single amount.",
         "<absent>",
         head + ",outcome,message,answer"},
        {"close complete readings",
         {complete_accumulated(10.0f), complete_perpetuity(8.4f)},
         "AMBIGUOUS",
         R"("fx_accumulated")",
         "This question can be read by several capabilities (fx_accumulated, fx_perpetuity): choose one.",
         "[" + perpetuity + "]",
         head + ",alternatives,outcome,message"},
        {"complete readings far enough apart",
         {complete_accumulated(10.0f), complete_perpetuity(8.3f)},
         "SOLVED",
         R"("fx_accumulated")",
         "Accumulated value of a single amount.",
         "<absent>",
         head + ",outcome,message,answer"},
        {"the same quantity asked is close down to half the score",
         {complete_accumulated(10.0f, "PV"), complete_perpetuity(5.0f, "a")},
         "AMBIGUOUS",
         R"("fx_accumulated")",
         "This question can be read by several capabilities (fx_accumulated, fx_perpetuity): choose one.",
         "[" + perpetuity + "]",
         head + ",alternatives,outcome,message"},
        {"but not below it",
         {complete_accumulated(10.0f, "PV"), complete_perpetuity(4.9f, "a")},
         "SOLVED",
         R"("fx_accumulated")",
         "Accumulated value of a single amount.",
         "<absent>",
         head + ",outcome,message,answer"},
        {"equal scores order by key",
         {complete_perpetuity(10.0f), complete_accumulated(10.0f)},
         "AMBIGUOUS",
         R"("fx_accumulated")",
         "This question can be read by several capabilities (fx_accumulated, fx_perpetuity): choose one.",
         "[" + perpetuity + "]",
         head + ",alternatives,outcome,message"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tokens and general notes are empty, so no negating word or note can influence the
        // choice, and the scores and needs decide alone.
        Value v = qo::answer_readings(m, *index, {}, candidates, c.readings, {});
        EXPECT_EQ(member(v, "outcome"), qo::json::write(Value(c.outcome)));
        EXPECT_EQ(member(v, "capability"), c.capability);
        EXPECT_EQ(member(v, "message"), qo::json::write(Value(c.message)));
        EXPECT_EQ(member(v, "alternatives"), c.alternatives);
        EXPECT_EQ(keys_of(v), c.keys);
    }
}

TEST(ReadCandidates, LimitsAndNotes) {
    const auto& m = model_with_relation();
    qo::QuestionIndex index = qo::build_question_index(m); // the relation is entry 0
    auto tokens = qo::tokenize_question("accumulated value of a perpetuity");
    // Computed in float as a product, so it lands on the limit itself; 3.0f written out might
    // differ from it in the last bit.
    const float at = 10.0f * 0.3f;
    // Builds n candidates with equal scores. The first has the given position and the rest run
    // through the three procedures: for k = 1, 2, 3 the position 1 + k % 3 is 2, 3, 1.
    auto many = [](std::size_t n, std::uint64_t first) {
        std::vector<qo::Candidate> c;
        for (std::size_t k = 0; k < n; ++k) c.push_back({k == 0 ? first : 1 + k % 3, 10.0f});
        return c;
    };
    // The third score is the next float below the limit, the smallest possible miss. The fourth is
    // back on the limit but must not be read, which shows that the reading stops at the first low
    // score and does not merely skip it.
    std::vector<qo::Candidate> threshold = {{1, 10.0f}, {2, at}, {3, std::nextafter(at, 0.0f)}, {1, at}};
    struct Case {
        const char* name;
        std::vector<qo::Candidate> candidates;
        std::vector<std::string> keys;
    } cases[] = {
        {"at most twelve are read",
         many(13, 1),
         {"fx_accumulated", "fx_perpetuity", "fx_count", "fx_accumulated", "fx_perpetuity", "fx_count",
          "fx_accumulated", "fx_perpetuity", "fx_count", "fx_accumulated", "fx_perpetuity", "fx_count"}},
        {"a relation counts toward the twelve",
         many(13, 0),
         {"fx_perpetuity", "fx_count", "fx_accumulated", "fx_perpetuity", "fx_count", "fx_accumulated", "fx_perpetuity",
          "fx_count", "fx_accumulated", "fx_perpetuity", "fx_count"}},
        {"one at 0.3 of the best is read, one below ends the reading", threshold, {"fx_accumulated", "fx_perpetuity"}},
        {"no candidates", {}, {}},
    };
    // Thirteen candidates from position 1 leave twelve keys. Starting with the relation leaves
    // eleven, because it gives no reading of these words but has used up one of the twelve places.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto readings = qo::read_candidates(m, index, tokens, c.candidates, {});
        std::vector<std::string> keys;
        for (const auto& r : readings) keys.push_back(r.key);
        EXPECT_EQ(keys, c.keys);
        if (!readings.empty()) {
            // A reading starts from its candidate's score and adds its own bonus, so later
            // comparisons between readings still reflect the word search.
            EXPECT_EQ(readings[0].score, 10.0f + readings[0].bonus); // the candidate's score
        }
    }

    // Of the general notes, those that begin with "the wording" are carried over to a reading. The
    // two near misses, one letter short and with a capital, stand between the expected ones, so
    // copying either would break the comparison at the end.
    std::vector<std::string> notes = {"no quantity", "the wording", "the wordin", "The wording is odd",
                                      "the wording is odd"};
    // With the relation at 0, position 2 is the perpetuity.
    auto readings = qo::read_candidates(m, index, tokens, {{{2, 1.0f}}}, notes);
    ASSERT_EQ(readings.size(), 1u);
    // Has to hold before the next line steps back two places from the end. The carried notes come
    // after the reading's own, so only the tail is compared.
    ASSERT_GE(readings[0].notes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(readings[0].notes.end() - 2, readings[0].notes.end()),
              (std::vector<std::string>{"the wording", "the wording is odd"}));
}

TEST(AnswerReadings, GeneralNotesAndFewCandidates) {
    const auto& m = model();
    auto index = qo::question_index(m);
    std::vector<qo::Candidate> candidates = {{1, 2.0f}};
    // Without a reading both notes go into the message in the given order, joined by a semicolon,
    // including the one that does not begin with "the wording".
    std::vector<std::string> notes = {"the wording is odd", "no quantity"};
    Value v = qo::answer_readings(m, *index, {}, candidates, {}, notes);
    EXPECT_EQ(qo::json::write(v),
              R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"No capability of )"
              R"(this model reads this question (the wording is odd; no quantity). Search the capabilities, or use a )"
              R"(documented example.","alternatives":[{"capability":"fx_perpetuity",)"
              R"("name":"Present value of a perpetuity"}]})");
}

// The readings passed in are complete, so the negating word in the tokens is the sole reason for
// the outcome. Matching goes by whole words: "nothing", "notable" and "knot" contain "not" or
// resemble it and change nothing.
TEST(AnswerReadings, NegationMakesEveryReadingIncomplete) {
    const auto& m = model();
    auto index = qo::question_index(m);
    struct Case {
        const char* question;
        const char* note; // empty: no note
    } cases[] = {
        {"accumulated value, not discounted", "the word 'not' changes the meaning in a way this reader does not read"},
        {"Never mind, accumulated value without tax", "the word 'never' changes the meaning in a way this reader "
                                                      "does not read"},
        {"counter-clockwise", "the word 'clockwise' changes the meaning in a way this reader does not read"},
        {"don't", "the word 'dont' changes the meaning in a way this reader does not read"},
        {"nothing notable knot", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        auto tokens = qo::tokenize_question(c.question);
        Value v =
            qo::answer_readings(m, *index, tokens, {}, {complete_accumulated(10.0f), complete_perpetuity(1.0f)}, {});
        // An empty note marks the case that must be solved. The perpetuity at 1.0 is too far below
        // 10.0 to compete there.
        if (*c.note) {
            EXPECT_EQ(member(v, "outcome"), R"("NEEDS_INPUT")");
            // No input is missing, so the list of needs stays empty and the reason appears in the
            // message alone. A caller must not take empty needs for a complete reading.
            EXPECT_EQ(member(v, "needs"), "[]");
            EXPECT_EQ(member(v, "message"),
                      qo::json::write(Value("This looks like Accumulated value of a single amount, but the question "
                                            "could not be read completely (" +
                                            std::string(c.note) + "). Check the inputs and solve it from the form.")));
            // The other reading is offered as well. It would not have competed with its score of
            // 1.0, but an incomplete answer lists the remaining capabilities.
            EXPECT_EQ(member(v, "alternatives"),
                      R"([{"capability":"fx_perpetuity","name":"Present value of a perpetuity"}])");
        } else {
            EXPECT_EQ(member(v, "outcome"), R"("SOLVED")");
        }
    }
}

TEST(AnswerReadings, RelationsFirst) {
    const auto& m = model_with_relation();
    qo::QuestionIndex index = qo::build_question_index(m);
    // Scored at a tenth of the procedure's 10.0, so when it wins, the rule for relations decides
    // and not the score.
    Reading relation = reading("fx_relation", 1.0f, {}, "x");
    // Differs from the one above only by the missing y, which is enough to lose the preference.
    Reading incomplete_relation = reading("fx_relation", 1.0f, {"y"}, "x");

    // A complete reading of a relation leaves only relation readings.
    Value v = qo::answer_readings(m, index, {}, {}, {complete_accumulated(10.0f), relation}, {});
    EXPECT_EQ(member(v, "capability"), R"("fx_relation")");
    EXPECT_EQ(member(v, "kind"), R"("formula")");

    // An incomplete one does not.
    v = qo::answer_readings(m, index, {}, {}, {complete_accumulated(10.0f), incomplete_relation}, {});
    EXPECT_EQ(member(v, "capability"), R"("fx_accumulated")");
    EXPECT_EQ(member(v, "outcome"), R"("SOLVED")");

    // Without relations in the model the rule does not apply.
    v = qo::answer_readings(model(), *qo::question_index(model()), {}, {},
                            {complete_accumulated(10.0f), reading("fx_relation", 1.0f)}, {});
    // The reading here has a key this model does not know, but without relations it is compared by
    // score like any other and loses 1 to 10.
    EXPECT_EQ(member(v, "capability"), R"("fx_accumulated")");
}

// The key is padded so that the scores line up, and the scores have three decimals in a fixed
// width. A key of 45 characters is not cut; it pushes the rest of its line to the right.
TEST(Trace, Lines) {
    Reading r = reading("fx_accumulated", 10.5f, {"P", "i"}, "AV");
    // Shown as "unread" in the line, as the notes are shown as "doubt".
    r.unplaced = 2;
    // Holds a quote, a tab and a backslash, so that the escaping inside the list is checked along
    // with its layout. A raw line break here would spoil the one line per reading.
    r.notes = {"a \"q\"\tb\\"};
    EXPECT_EQ(qo::trace_line(r), "fx_accumulated                           score  10.500 complete false needs "
                                 "[\"P\", \"i\"] unread 2 doubt [\"a \\\"q\\\"\\tb\\\\\"] target Some(\"AV\")\n");
    Reading c = complete_perpetuity(-1.25f);
    c.key = std::string(45, 'k');
    EXPECT_EQ(qo::trace_line(c), std::string(45, 'k') + " score  -1.250 complete true needs [] unread 0 doubt [] "
                                                        "target None\n");

    struct Case {
        std::string text;
        std::string debug;
    } cases[] = {
        {"plain", "\"plain\""},
        {"\r\n\0x", "\"\\r\\n\\0x\""},
        {"caf\u00e9 \u03c3", "\"caf\u00e9 \u03c3\""},
        {"\x01\x7f", "\"\\u{1}\\u{7f}\""},
        {"a\u200bb\u00a0c", "\"a\\u{200b}b\\u{a0}c\""},
    };
    // Set again with an explicit length, because a string made from the literal alone ends at the
    // zero character and would lose the last two of its four characters.
    cases[1].text = std::string("\r\n\0x", 4);
    for (const auto& c : cases) EXPECT_EQ(qo::debug_text(c.text), c.debug);
}

// The variable must be exactly "1"; "true" and "1 " with a space leave the trace off. The cases
// run in one process with different results, so the value has to be looked up on each call and not
// remembered from the first.
TEST(Trace, WrittenOnlyForTheValueOne) {
    const auto& m = model();
    auto index = qo::question_index(m);
    std::vector<Reading> ten;
    // Ten readings in falling order of score, two more than the eight that are traced, so both the
    // cut and the first line can be checked.
    for (int k = 0; k < 10; ++k) ten.push_back(reading("fx_count", 10.0f - k, {"n"}));
    struct Case {
        const char* value;
        std::size_t lines;
    } cases[] = {{"1", 8}, {"true", 0}, {"1 ", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedEnv env("QO_ASK_DEBUG", c.value);
        // The capture encloses the one call, so the lines counted are its own. It has to be ended
        // by the fetch below, which also gives stderr back.
        testing::internal::CaptureStderr();
        qo::answer_readings(m, *index, {}, {}, ten, {});
        std::string err = testing::internal::GetCapturedStderr();
        // Each trace line ends in one line break, so counting the breaks counts the readings
        // written.
        EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), c.lines);
        if (c.lines) {
            EXPECT_TRUE(err.starts_with(qo::trace_line(ten[0])));
        }
    }
}

// Compares complete answers as text for each way an answer can end. In the solved case with target
// "a" the request still carries a null target, since it is a procedure.
TEST(BuildAnswer, Shapes) {
    const auto& m = model();
    struct Case {
        const char* name;
        Reading reading;
        std::vector<std::string> alternatives;
        std::string answer;
        const char* source = "reader";
    };
    // Has no inputs at all, yet the expected needs are empty: build_answer reports what the
    // reading lists and does not work out for itself that i is missing. The notes are what makes
    // it incomplete.
    Reading notes_only = reading("fx_perpetuity", 1.0f);
    notes_only.notes = {"one doubt", "another"};
    Reading needs_and_unplaced = reading("fx_accumulated", 1.0f, {"P", "i"}, "PV");
    needs_and_unplaced.unplaced = 2;
    // The same name twice with NaN last: the later value wins, and since JSON has no NaN it is
    // written as null.
    needs_and_unplaced.inputs = {{"t", InputValue::integer(10)}, {"t", InputValue::number(NAN)}};
    Reading twice = complete_perpetuity(1.0f, "a");
    // The value 4 would give 1 / 4 = 0.25, so the expected 20 = 1 / 0.05 shows that solving uses
    // the last value too.
    twice.inputs = {{"i", InputValue::integer(4)}, {"i", InputValue::number(0.05)}};
    // A complete reading, so it is passed on to be solved, and the refusal comes from there: the
    // message appears both outside and inside "answer", with an empty name and kind.
    Reading unknown = reading("fx_unknown", 1.0f, {}, "y");
    Reading refused = complete_accumulated(1.0f);
    // Position 0 is P. The negative amount passes the reading and is turned down by the field
    // function, whose message moves to the top of the answer. The "answer" member stays, with a
    // null value and the inputs that were tried.
    refused.inputs[0].second = InputValue::number(-1.0);
    Case cases[] = {
        {"complete, with a target that the request does not carry",
         complete_perpetuity(1.0f, "a"),
         {},
         R"({"capability":"fx_perpetuity","name":"Present value of a perpetuity","kind":"procedure",)"
         R"("inputs":{"i":0.05},"target":"a","request":{"key":"fx_perpetuity","inputs":{"i":0.05},"target":null},)"
         R"("reading":"reader","outcome":"SOLVED","message":"Present value of a perpetuity.","answer":{"outcome":)"
         R"("SOLVED","message":"","value":20.0,"unit":"","solved_for":"a","si":[["i",0.05]],"values":[["a",20.0,)"
         R"(""]],"target":"a","phrase":"present value of the perpetuity","name":"Present value of a perpetuity"}})"},
        {"notes only",
         notes_only,
         {"fx_unknown", "fx_count"},
         R"({"capability":"fx_perpetuity","name":"Present value of a perpetuity","kind":"procedure","inputs":{},)"
         R"("target":null,"request":{"key":"fx_perpetuity","inputs":{},"target":null},"reading":"reader",)"
         R"("alternatives":[{"capability":"fx_unknown","name":""},{"capability":"fx_count","name":"Count of )"
         R"(payments"}],"outcome":"NEEDS_INPUT","needs":[],"message":"This looks like Present value of a )"
         R"(perpetuity, but the question could not be read completely (one doubt; another). Check the inputs and )"
         R"(solve it from the form."})"},
        {"needs and unplaced values",
         needs_and_unplaced,
         {},
         R"({"capability":"fx_accumulated","name":"Accumulated value of a single amount","kind":"procedure",)"
         R"("inputs":{"t":null},"target":"PV","request":{"key":"fx_accumulated","inputs":{"t":null},)"
         R"("target":null},"reading":"reader","outcome":"NEEDS_INPUT","needs":["P","i"],"message":"This looks )"
         R"(like Accumulated value of a single amount, but the question could not be read completely (it needs: )"
         R"(P, i; 2 stated value(s) could not be placed). Check the inputs and solve it from the form."})"},
        {"a name read twice keeps its place and its last value, and solve sees both",
         twice,
         {},
         R"({"capability":"fx_perpetuity","name":"Present value of a perpetuity","kind":"procedure",)"
         R"("inputs":{"i":0.05},"target":"a","request":{"key":"fx_perpetuity","inputs":{"i":0.05},"target":null},)"
         R"("reading":"reader","outcome":"SOLVED","message":"Present value of a perpetuity.","answer":{"outcome":)"
         R"("SOLVED","message":"","value":20.0,"unit":"","solved_for":"a","si":[["i",0.05]],"values":[["a",20.0,)"
         R"(""]],"target":"a","phrase":"present value of the perpetuity","name":"Present value of a perpetuity"}})"},
        {"a key the model does not know",
         unknown,
         {},
         R"({"capability":"fx_unknown","name":"","kind":"","inputs":{},"target":"y","request":{"key":)"
         R"("fx_unknown","inputs":{},"target":null},"reading":"form","outcome":"INVALID_INPUT","message":)"
         R"("unknown capability 'fx_unknown'","answer":{"outcome":"INVALID_INPUT","message":"unknown capability )"
         R"('fx_unknown'","value":null,"unit":null}})",
         "form"},
        {"a refusal of the procedure",
         refused,
         {},
         R"({"capability":"fx_accumulated","name":"Accumulated value of a single amount","kind":"procedure",)"
         R"("inputs":{"P":-1.0,"i":0.05,"t":10},"target":null,"request":{"key":"fx_accumulated","inputs":)"
         R"({"P":-1.0,"i":0.05,"t":10},"target":null},"reading":"reader","outcome":"INVALID_INPUT","message":)"
         R"("Accumulated value of a single amount: the amount P must not be negative.","answer":{"outcome":)"
         R"("INVALID_INPUT","message":"Accumulated value of a single amount: the amount P must not be negative.",)"
         R"("value":null,"unit":null,"solved_for":"AV","si":[["P",-1.0],["i",0.05],["t",10.0]]}})"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list of alternatives leaves the member out altogether; it is not written as an
        // empty array here.
        Value v = qo::build_answer(m, c.reading, c.source, qo::alternatives_json(m, c.alternatives));
        EXPECT_EQ(qo::json::write(v), c.answer);
    }
}

TEST(BuildAnswer, RelationRequestCarriesTheTarget) {
    // The missing y keeps the reading from being solved, so the relation needs no equation for
    // this test.
    Reading r = reading("fx_relation", 1.0f, {"y"}, "x");
    Value v = qo::build_answer(model_with_relation(), r, "reader", {});
    EXPECT_EQ(member(v, "kind"), R"("formula")");
    EXPECT_EQ(member(v, "name"), R"("A relation")");
    // A relation can be solved for different symbols, so the request must say which one. For
    // procedures the same member is null.
    EXPECT_EQ(member(v, "request"), R"({"key":"fx_relation","inputs":{},"target":"x"})");
}

TEST(BuildAnswer, RefusalsAndCopies) {
    EXPECT_EQ(qo::json::write(qo::outcome_message("OUT_OF_SCOPE", "No.")),
              R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"No."})");
    auto list = qo::json::parse("[1.50]");
    ASSERT_TRUE(list.has_value());
    std::vector<std::pair<std::string, InputValue>> inputs;
    inputs.emplace_back("a", InputValue::text("x"));
    inputs.emplace_back("b", InputValue::integer(3));
    inputs.emplace_back("c", InputValue::json(*list));
    auto copy = qo::clone_read_inputs(inputs);
    // The originals are emptied before the copy is read, so a copy that merely referred to them
    // would fail here.
    inputs.clear();
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(*copy[0].second.as_text(), "x");
    EXPECT_EQ(*copy[1].second.as_integer(), 3);
    // The text 1.50 survives with its last zero, so the copy keeps the number as written and does
    // not pass it through a double.
    EXPECT_EQ(qo::json::write(*copy[2].second.as_json()), "[1.50]");
}

// "Rates", "rate's", "RATE" and "rates" all reduce to "rate" and count once. Stop words and the
// number 5 drop out, and the compound "interest-rate" stays one word. The words come in the order
// of their first appearance.
TEST(ScoringWords, DistinctNormalisedAtMostSixty) {
    auto words = qo::scoring_words(qo::tokenize_question("Rates, the rate's RATE and 5 rates of interest-rate"));
    std::vector<std::string> texts;
    for (const auto& w : words) {
        // One variant at weight 1 each: these are the question's words as normalised, not yet
        // expanded to similar ones from a vocabulary.
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].weight, 1.0f);
        texts.push_back(w[0].text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"rate", "interest-rate"}));

    // Seventy different words, told apart by two letters that follow from k % 26 and k / 26. Were
    // any two alike, the result could fall below 60 for the wrong reason.
    std::string many;
    for (int k = 0; k < 70; ++k)
        many += "word" + std::string(1, char('a' + k % 26)) + std::string(1, char('a' + k / 26)) + " ";
    EXPECT_EQ(qo::scoring_words(qo::tokenize_question(many)).size(), 60u);
}

} // namespace
