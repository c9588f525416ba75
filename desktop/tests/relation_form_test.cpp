/*
 * Builds input forms from a fixture model's relation, turns a filled form into a solve request and
 * checks the solver's answer to it. Each test starts from a fresh form, then reads or changes its
 * target and fields. The last test hands the written request text straight to the solver, so form
 * and solver have to agree on keys, units and target. Field order matters throughout, because the
 * rows to show are given as indices into the form's fields.
 */
#include "compute.hpp"
#include "page_state.hpp"
#include "page_view.hpp"

#include "qo/model/pack.hpp"
#include "relation_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavori::CapForm;

const qo::Model& fixture() { return qo_test::relation_fixture(); }

CapForm relation_form(const kavori::CapData* cap = nullptr) {
    auto form = kavori::build_form(fixture(), cap, "uniform_acceleration", "fixture");
    if (!form) throw std::runtime_error("no form");
    // The throw above keeps an empty result from being dereferenced here; the test then fails with
    // a message instead of running into undefined behaviour.
    return std::move(*form);
}

TEST(RelationForm, OneNumberFieldPerQuantityAndTheTargetToChoose) {
    CapForm form = relation_form();
    EXPECT_TRUE(form.choose_target);
    EXPECT_EQ(form.target, "v"); // the quantity the relation is written for
    EXPECT_EQ(form.default_target, "v");
    struct Expected {
        const char* symbol;
        const char* meaning;
        const char* unit;
        bool required;
    };
    // A quantity with a default may be left empty; one without a description shows its kind.
    const Expected expected[] = {{"v", "final speed", "m/s", true},
                                 {"u", "speed", "m/s", false},
                                 {"a", "acceleration", "m/s^2", true},
                                 {"t", "elapsed time", "s", true}};
    // This has to stop the test on a mismatch: the loop runs over the form's fields and would read
    // past the end of the expected array if the form had more.
    ASSERT_EQ(form.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
        SCOPED_TRACE(expected[i].symbol);
        EXPECT_EQ(form.fields[i].symbol, expected[i].symbol);
        EXPECT_EQ(form.fields[i].meaning, expected[i].meaning);
        EXPECT_EQ(form.fields[i].unit_hint, expected[i].unit);
        EXPECT_EQ(form.fields[i].unit, expected[i].unit);
        EXPECT_EQ(form.fields[i].type_name, "number");
        EXPECT_EQ(form.fields[i].required, expected[i].required);
    }
    EXPECT_EQ(kavori::target_text(form), "v \u2014 final speed");
    // The target "v" is field 0, so its row is left out and 1, 2 and 3 remain.
    EXPECT_EQ(kavori::shown_fields(form), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_FALSE(kavori::build_form(fixture(), nullptr, "no_such_relation", "fixture"));
}

TEST(RelationForm, TheIndexRecordMayNameAnotherTarget) {
    kavori::CapData cap;
    cap.target = "t";
    EXPECT_EQ(relation_form(&cap).target, "t");
    cap.target = "w"; // not a quantity of the relation
    EXPECT_EQ(relation_form(&cap).target, "v");
}

TEST(RelationForm, TheChosenQuantityIsSolvedFor) {
    CapForm form = relation_form();
    // Choosing "a" in "Find" hides its row and sends the target with the other quantities.
    form.target = "a";
    for (auto& f : form.fields) {
        if (f.symbol == "v") f.value = "30";
        if (f.symbol == "u") f.value = "10";
        if (f.symbol == "t") f.value = "4";
    }
    // With "a" as target, index 2 drops out and the row of "v" comes back.
    EXPECT_EQ(kavori::shown_fields(form), (std::vector<std::size_t>{0, 1, 3}));
    auto request = kavori::write_solve_request(form);
    EXPECT_EQ(request.text,
              R"({"key":"uniform_acceleration","inputs":{"v":"30 m/s","u":"10 m/s","t":"4 s"},"target":"a"})");
    std::string answer = kavori::solve_json_text(fixture(), request.text);
    EXPECT_NE(answer.find(R"("outcome":"SOLVED")"), std::string::npos) << answer;
    // (30 - 10) / 4 = 5, in the unit of the field that was solved for.
    EXPECT_NE(answer.find(R"("value":5.0,"unit":"m/s^2","solved_for":"a")"), std::string::npos) << answer;
}

} // namespace
