// Every documented question of the package, asked in words, gives the outcome its form declares;
// an answered one carries exactly what solve gives for the request it names. Its check variants
// read as the same form with the values they document.
#include "act/lib.hpp"
#include "ask/reader.hpp"
#include "qo/ask/ask.hpp"
#include "qo/solve/solve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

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

namespace {

// The query words of every prefix of every capability name, as the search box sees them while
// the name is typed: the last word in prefix mode.
std::vector<std::vector<qo::QuestionWordVariants>> typed_name_words(const qo::QuestionIndex& index,
                                                                    const qo::Model& model) {
    std::vector<std::vector<qo::QuestionWordVariants>> out;
    for (const qo::ProcedureSpec& p : model.procedures) {
        std::vector<std::string> words = qo::question_words(p.name);
        for (std::size_t n = 1; n <= words.size(); ++n)
            for (bool typing : {false, true}) {
                std::vector<qo::QuestionWordVariants>& query = out.emplace_back();
                for (std::size_t i = 0; i < n; ++i)
                    query.push_back(qo::index_word_variants(index, words[i], typing && i + 1 == n));
            }
    }
    return out;
}

// The scoring reads each variant's fields from the index's table of fields per word; the same
// index without that table asks every field of every entry, and both must give the same
// candidates with the same score bits.
TEST(SearchIndex, FieldsPerWordScoreAsEveryFieldAsked) {
    const qo::Model& model = act::shared_model();
    const qo::QuestionIndex& index = *qo::question_index(model);
    ASSERT_EQ(index.word_fields.size(), index.vocabulary.size());
    qo::QuestionIndex asked = index;
    asked.word_fields.clear();
    for (const auto& query : typed_name_words(index, model)) {
        std::vector<qo::Candidate> fast = qo::score_capabilities(index, query);
        std::vector<qo::Candidate> slow = qo::score_capabilities(asked, query);
        ASSERT_EQ(fast.size(), slow.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].index, slow[i].index);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fast[i].score), std::bit_cast<std::uint32_t>(slow[i].score));
        }
    }
}

// A hit quotes its first snippet that holds a word of the query. The index keeps each snippet's
// words as vocabulary positions; for every vocabulary word they must pick the snippet that the
// snippet's own question words pick.
TEST(SearchIndex, SnippetWordsPickTheSnippetTheTextsPick) {
    const qo::QuestionIndex& index = *qo::question_index(act::shared_model());
    for (const qo::IndexEntry& e : index.entries) {
        SCOPED_TRACE(e.key);
        ASSERT_EQ(e.snippet_words.size(), e.snippets.size());
        std::vector<std::vector<std::string>> texts;
        for (const std::string& s : e.snippets) texts.push_back(qo::question_words(s));
        for (std::uint32_t w = 0; w < index.vocabulary.size(); ++w) {
            auto by_text = std::find_if(texts.begin(), texts.end(), [&](const std::vector<std::string>& t) {
                return std::find(t.begin(), t.end(), index.vocabulary[w]) != t.end();
            });
            auto by_position =
                std::find_if(e.snippet_words.begin(), e.snippet_words.end(), [&](const std::vector<std::uint32_t>& t) {
                    return std::find(t.begin(), t.end(), w) != t.end();
                });
            ASSERT_EQ(by_text - texts.begin(), by_position - e.snippet_words.begin()) << index.vocabulary[w];
        }
    }
}

} // namespace
