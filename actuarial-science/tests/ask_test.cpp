// Every documented question of the package, asked in words, gives the outcome its form declares;
// an answered one carries exactly what solve gives for the request it names.
#include "act/lib.hpp"
#include "qo/ask/ask.hpp"
#include "qo/solve/solve.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string text_of(const qo::json::Value* v) { return v && v->is_string() ? v->as_string() : "<none>"; }

TEST(DocumentedQuestions, AskedGiveTheirDeclaredOutcome) {
    const qo::Model& model = act::shared_model();
    ASSERT_FALSE(model.forms.empty());
    for (const auto& form : model.forms) {
        const std::string q = text_of(form.find("q"));
        SCOPED_TRACE(q);
        qo::json::Value answer = qo::ask_question(model, q);
        EXPECT_EQ(text_of(answer.find("outcome")), text_of(form.find("outcome")));
        EXPECT_EQ(text_of(answer.find("reading")), "form");
        if (text_of(form.find("outcome")) != "SOLVED") continue;

        EXPECT_EQ(text_of(answer.find("capability")), text_of(form.find("key")));
        const qo::json::Value* request = answer.find("request");
        const qo::json::Value* solved = answer.find("answer");
        ASSERT_TRUE(request && solved);
        qo::SolveRequest r = qo::solve_request_from_json(*request);
        EXPECT_EQ(qo::json::write(*solved), qo::outcome_to_json(qo::solve(model, r.key, r.inputs, r.target)));
    }
}

} // namespace
