#include "ask/asking.hpp"
#include "qo/ask/ask.hpp"
#include "relation_fixture.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const qo::Model& fixture() { return qo_test::relation_fixture(); }

qo::RelationReadings read(std::string_view question) {
    const qo::Model& m = fixture();
    auto index = qo::question_index(m);
    auto tokens = qo::tokenize_question(question);
    auto [start, end] = qo::trim_question(tokens);
    std::span<const qo::Token> trimmed = std::span<const qo::Token>(tokens).subspan(start, end - start);
    auto candidates = qo::score_capabilities(*index, qo::scoring_words(trimmed));
    return qo::read_relations(m, *index, tokens, candidates);
}

std::vector<std::string> texts(const qo::Reading& r) {
    std::vector<std::string> out;
    for (const auto& [name, value] : r.inputs) out.push_back(name + "=" + *value.as_text());
    return out;
}

using Texts = std::vector<std::string>;

struct ReaderCase {
    const char* question;
    Texts general_notes;
    bool read; // whether the relation gives a reading
    const char* target = "";
    Texts inputs = {};
    Texts needs = {};
    Texts notes = {};
};

TEST(ReadRelations, PlacesStatedAndImpliedValues) {
    const std::string not_read = "the wording 'terminal velocity' is not read by this reader";
    const ReaderCase cases[] = {
        // "from rest" states a situation and implies the initial speed; each value's dimension fits one symbol.
        {"A car accelerates from rest at 2 m/s^2 for 5 s in a straight line. What is its final speed?",
         {},
         true,
         "v",
         {"u=0.0 m/s", "a=2 m/s^2", "t=5 s"},
         {},
         {}},
        // Without it the initial speed has a default, so it is neither read nor needed.
        {"A car accelerates at 2 m/s^2 for 5 s in a straight line. What is its final speed?",
         {},
         true,
         "v",
         {"a=2 m/s^2", "t=5 s"},
         {},
         {}},
        // Launched: the default's exception is stated, so the initial speed is needed.
        {"A ball is launched at 3 m/s^2 for 2 s in a straight line. What is its final speed?",
         {},
         true,
         "v",
         {"a=3 m/s^2", "t=2 s"},
         {"u"},
         {}},
        {"A car accelerates from rest at 2 m/s^2 for 5 s. What is its final speed?",
         {},
         true,
         "v",
         {"u=0.0 m/s", "a=2 m/s^2", "t=5 s"},
         {},
         {"the situation 'straight line' is not stated"}},
        // A phrase listed twice is noted twice; a one-word phrase of six bytes or more is found as a prefix.
        {"A car decelerates to terminal velocity at 2 m/s^2 for 5 s in a straight line. What is its final speed?",
         {not_read, not_read, "the wording 'decelerat' is not read by this reader"},
         true,
         "v",
         {"a=2 m/s^2", "t=5 s"},
         {},
         {not_read, not_read, "the wording 'decelerat' is not read by this reader"}},
        // An excluded situation removes the reading.
        {"A car skids from rest at 2 m/s^2 for 5 s in a straight line. What is its final speed?", {}, false},
        // Two speeds and no context word that tells them apart: neither can be placed.
        {"How long does a car take to reach 30 m/s from 10 m/s at 2 m/s^2 in a straight line?", {}, false},
        // A temperature states "heated", a situation in which the wording decides the state; it fits no symbol.
        {"A car accelerates at 2 m/s^2 for 5 s in a straight line at 300 K. What is its final speed?",
         {"the wording sets which state a stated quantity belongs to"},
         false},
        {"What is the answer for a car at 2 m/s^2?", {"the asked quantity is not named"}, false},
        // A number with a sign right after it that the reader does not read is no value.
        {"A car accelerates at 2 m/s^2 for 5\u2030 s in a straight line. What is its final speed?",
         {"the sign '\u2030' (U+2030) right after 5 is not read"},
         true,
         "v",
         {"a=2 m/s^2"},
         {"t"},
         {"the sign '\u2030' (U+2030) right after 5 is not read"}},
        // A value is read whole, or not at all: nothing written against it is dropped.
        {"A car accelerates at 2 m/s^2 for 1,000 s in a straight line. What is its final speed?",
         {},
         true,
         "v",
         {"a=2 m/s^2", "t=1000 s"},
         {},
         {}},
        {"A car accelerates at 2 m/s^2 for 10^3 s in a straight line. What is its final speed?",
         {"the text '^3' right after 10 is not read"},
         true,
         "v",
         {"a=2 m/s^2"},
         {"t"},
         {"the text '^3' right after 10 is not read"}},
        {"A car accelerates at \uff0d2 m/s^2 for - 5 s in a straight line. What is its final speed?",
         {"the sign '-' stands apart from 5, so neither is read"},
         true,
         "v",
         {"a=-2 m/s^2"},
         {"t"},
         {"the sign '-' stands apart from 5, so neither is read"}},
        {"A car accelerates at 2 m/s^2 for 5 s in a straight line. What is the rocket final speed?",
         {},
         true,
         "v",
         {"a=2 m/s^2", "t=5 s"},
         {},
         {"the asked 'rocket' is not part of final speed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        auto result = read(c.question);
        EXPECT_EQ(result.notes, c.general_notes);
        const qo::Reading* reading = nullptr;
        for (const auto& r : result.readings)
            if (r.key == "uniform_acceleration") reading = &r;
        ASSERT_EQ(reading != nullptr, c.read);
        if (!reading) continue;
        EXPECT_EQ(reading->target, c.target);
        EXPECT_EQ(texts(*reading), c.inputs);
        EXPECT_EQ(reading->needs, c.needs);
        EXPECT_EQ(reading->notes, c.notes);
        EXPECT_EQ(reading->unplaced, 0u);
    }
}

TEST(ReadRelations, AQuestionInWordsSolvesForItsTarget) {
    qo::json::Value answer = qo::ask_question(
        fixture(), "A car accelerates at 2 m/s^2 for 5 s in a straight line. What is its final speed?");
    EXPECT_EQ(
        qo::json::write(answer),
        R"({"capability":"uniform_acceleration","name":"Uniform acceleration","kind":"formula",)"
        R"("inputs":{"a":"2 m/s^2","t":"5 s"},"target":"v","request":{"key":"uniform_acceleration",)"
        R"("inputs":{"a":"2 m/s^2","t":"5 s"},"target":"v"},"reading":"reader","outcome":"SOLVED",)"
        R"("message":"Uniform acceleration.","answer":{"outcome":"SOLVED","message":"","value":10.0,"unit":"m/s",)"
        R"("solved_for":"v","si":[["a",2.0],["t",5.0],["u",0.0]],"target":"v","phrase":"final speed",)"
        R"("assumptions":["the acceleration is constant","it starts from rest","the situation is: straight line"],)"
        R"("name":"Uniform acceleration","equation":"v = u + a*t"}})");
}

} // namespace
