// Every documented question of the package, asked in words, gives the outcome its form declares;
// an answered one carries exactly what solve gives for the request it names. Its check variants
// read as the same form with the values they document.
#include "act/lib.hpp"
#include "ask/reader.hpp"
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

// The loss-reserving, credibility and ratemaking checks. A check may be an input the capability refuses (a 1 below a
// triangle's diagonal, a profit provision of 1), so it is answered or refused, never left unread.
TEST(DocumentedQuestions, ChecksReadAsTheirFormWithTheirValues) {
    const qo::Model& model = act::shared_model();
    std::size_t checks = 0;
    for (const auto& form : model.forms) {
        const qo::json::Value* list = form.find("checks");
        if (!list) continue;
        const qo::ProcedureSpec* proc = qo::lookup_procedure(model, text_of(form.find("key")));
        ASSERT_NE(proc, nullptr);
        const std::string_view topic = proc->topic;
        if (!topic.starts_with("loss reserving") && !topic.starts_with("credibility") &&
            !topic.starts_with("ratemaking"))
            continue;
        for (const auto& check : list->as_array()) {
            const std::string q = text_of(check.find("q"));
            SCOPED_TRACE(q);
            ++checks;
            qo::json::Value answer = qo::ask_question(model, q);
            EXPECT_EQ(text_of(answer.find("reading")), "form");
            EXPECT_EQ(text_of(answer.find("capability")), text_of(form.find("key")));
            const std::string outcome = text_of(answer.find("outcome"));
            EXPECT_TRUE(outcome == "SOLVED" || outcome == "INVALID_INPUT") << outcome;
            const qo::json::Value* inputs = answer.find("inputs");
            ASSERT_NE(inputs, nullptr);
            ASSERT_EQ(inputs->as_object().size(), check.find("inputs")->as_object().size());
            for (const auto& [name, value] : check.find("inputs")->as_object()) {
                const qo::json::Value* read = inputs->find(name);
                ASSERT_NE(read, nullptr) << name;
                EXPECT_EQ(qo::json::write(*read), qo::json::write(value)) << name;
            }
        }
    }
    EXPECT_GT(checks, 0u);
}

} // namespace
