// Every documented question of the package, asked in words, gives the outcome its form declares;
// an answered one carries exactly what solve gives for the request it names. Its check variants
// read as the same form with the values they document.
#include "act/lib.hpp"
#include "ask/asking.hpp"
#include "ask/values.hpp"
#include "qo/ask/ask.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/number_words.hpp"
#include "qo/text/utext.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <map>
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

// The outcome code of an answer or a serialised outcome, and for a solved one its values.
std::string outcome_of(const qo::json::Value& answer) {
    const qo::json::Value* solved = answer.find("answer");
    const qo::json::Value& outcome = solved ? *solved : answer;
    std::string out = text_of(outcome.find("outcome"));
    if (const qo::json::Value* values = outcome.find("values"); values && out == "SOLVED")
        out += " " + qo::json::write(*values);
    return out;
}

// Every check question, asked in words, gets the outcome its inputs get when the form is filled
// with them and computed: a documented question with one value changed is still that question.
TEST(DocumentedQuestions, ChecksGetTheOutcomeTheirInputsGetInTheForm) {
    const qo::Model& model = act::shared_model();
    std::size_t checks = 0;
    for (const auto& form : model.forms) {
        const qo::json::Value* list = form.find("checks");
        if (!list) continue;
        for (const auto& check : list->as_array()) {
            const std::string q = text_of(check.find("q"));
            SCOPED_TRACE(q);
            ++checks;
            qo::json::Value request{qo::json::Object{}};
            request.push("key", text_of(form.find("key")));
            request.push("inputs", *check.find("inputs"));
            const qo::SolveRequest r = qo::solve_request_from_json(request);
            const qo::json::Value computed = qo::outcome_to_json_value(qo::solve(model, r.key, r.inputs, r.target));
            EXPECT_EQ(outcome_of(qo::ask_question(model, q)), outcome_of(computed));
        }
    }
    EXPECT_EQ(checks, 994u);
}

// The question written with the numbers that stand outside brackets and reach 1000 grouped in
// threes by `mark`: "L = 100000" becomes "L = 100,000". Lists keep their entries as written.
std::string grouped(std::string_view q, std::string_view mark) {
    std::string out;
    int depth = 0;
    for (std::size_t i = 0; i < q.size();) {
        const char c = q[i];
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        const bool starts =
            std::isdigit(static_cast<unsigned char>(c)) &&
            (i == 0 || (!std::isalnum(static_cast<unsigned char>(q[i - 1])) && q[i - 1] != '.' && q[i - 1] != '_'));
        if (!starts || depth > 0) {
            out += c;
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e < q.size() && std::isdigit(static_cast<unsigned char>(q[e]))) ++e;
        const std::string_view whole = q.substr(i, e - i);
        const bool exponent = e < q.size() && (q[e] == 'e' || q[e] == 'E');
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (k > 0 && (whole.size() - k) % 3 == 0 && !exponent) out += mark;
            out += whole[k];
        }
        i = e;
    }
    return out;
}

// The outcome, the capability, the inputs read and the values solved.
std::string reading_of(const qo::json::Value& answer) {
    std::string out = text_of(answer.find("outcome")) + " " + text_of(answer.find("capability"));
    if (const qo::json::Value* inputs = answer.find("inputs")) out += " " + qo::json::write(*inputs);
    if (const qo::json::Value* solved = answer.find("answer"))
        if (const qo::json::Value* values = solved->find("values")) out += " " + qo::json::write(*values);
    return out;
}

// A documented question asked with its numbers grouped, as a field reads them, is the same
// question: the same outcome and the same values as written plainly.
TEST(DocumentedQuestions, AskedWithGroupedNumbersReadAsWrittenPlainly) {
    const qo::Model& model = act::shared_model();
    std::size_t asked = 0;
    for (const auto& form : model.forms) {
        const std::string q = text_of(form.find("q"));
        if (grouped(q, ",") == q) continue;
        ++asked;
        const std::string plain = reading_of(qo::ask_question(model, q));
        for (std::string_view mark : {",", " ", "\u00a0", "_"}) {
            const std::string g = grouped(q, mark);
            SCOPED_TRACE(g);
            EXPECT_EQ(reading_of(qo::ask_question(model, g)), plain);
        }
    }
    EXPECT_GE(asked, 150u);
}

// The question with `mark` in place of each ", " between its values (after the title's ": ", outside
// brackets); with `last_only`, of the last one alone. Unchanged when it states one value.
std::string separated(std::string_view q, std::string_view mark, bool last_only = false) {
    const std::size_t title = q.find(": ");
    std::vector<std::size_t> at;
    int depth = 0;
    for (std::size_t i = title + 2; i + 1 < q.size(); ++i) {
        depth += q[i] == '[' ? 1 : q[i] == ']' ? -1 : 0;
        if (depth == 0 && q[i] == ',' && q[i + 1] == ' ') at.push_back(i);
    }
    if (last_only && !at.empty()) at.erase(at.begin(), at.end() - 1);
    std::string out(q);
    for (auto it = at.rbegin(); it != at.rend(); ++it) out.replace(*it, 2, mark);
    return out;
}

std::string replaced(std::string q, std::string_view from, std::string_view to) {
    for (std::size_t at = q.find(from); at != std::string::npos; at = q.find(from, at + to.size()))
        q.replace(at, from.size(), to);
    return q;
}

// A documented question asked with the marks people write between values is that question: a
// trailing comma or full stop, ";" between values, "and" before the last, "name: value", spaced
// or not.
TEST(DocumentedQuestions, AskedWithOtherPunctuationReadAsWritten) {
    const qo::Model& model = act::shared_model();
    std::size_t asked = 0;
    for (const auto& form : model.forms) {
        if (text_of(form.find("outcome")) != "SOLVED") continue;
        const std::string q = text_of(form.find("q"));
        ++asked;
        const std::string plain = reading_of(qo::ask_question(model, q));
        const std::string variants[] = {
            q + ",",
            q + " .",
            separated(q, "; "),
            separated(q, " and ", true),
            separated(q, ", and ", true),
            separated(q, " ; and ", true),
            replaced(q, " = ", ": "),
            separated(replaced(q, " = ", "="), ","),
            separated(replaced(q, " = ", " :"), " ;") + " ,",
        };
        for (const std::string& v : variants) {
            SCOPED_TRACE(v);
            EXPECT_EQ(reading_of(qo::ask_question(model, v)), plain);
        }
    }
    EXPECT_EQ(asked, 189u);
}

// The outcome, the capability, the asked result and the values solved.
std::string answered(const qo::json::Value& answer) {
    std::string out = text_of(answer.find("outcome")) + " " + text_of(answer.find("capability")) + " " +
                      text_of(answer.find("target"));
    if (const qo::json::Value* solved = answer.find("answer"))
        if (const qo::json::Value* values = solved->find("values")) out += " " + qo::json::write(*values);
    return out;
}

// A question that gives every input and names its capability as the documented questions do, but
// no result, asks what they ask: it gets their answer. Words of another result, or a value its
// input does not take, leave it unanswered.
TEST(DocumentedQuestions, CompleteReadingsAskWhatTheirDocumentedQuestionsAsk) {
    struct Case {
        const char* question;
        const char* documented; // whose answer it gets; nullptr: it is not answered
    };
    const Case cases[] = {
        {"Annuity-certain: n = 10 payments, i = 0.05", "Annuity-certain: n = 10, i = 0.05"},
        {"Loan amortization: L = 100000 dollars, i = 0.06, n = 20, t = 5",
         "Loan amortization: L = 100000, i = 0.06, n = 20, t = 5"},
        {"Present value of cash flows: amounts = 1,000, 2,000, 3,000; times = 1, 2, 3; i = 5%",
         "Present value of cash flows: amounts = [1000, 2000, 3000], times = [1, 2, 3], i = 0.05"},
        {"Poisson-gamma credibility: alpha = 3, theta = 0.5, counts = 2, 1, 3",
         "Poisson-gamma credibility: alpha = 3, theta = 0.5, counts = [2, 1, 3]"},
        {"What is the present value of a perpetuity with i = 0.05?", "Perpetuity: i = 0.05"},
        {"Annuity-certain: n = 10 payments, i = 0.05, accumulated", nullptr},
        {"Annuity: n = 10 payments, i = 0.05", nullptr},
        {"Annuity-certain: n = 25, i = 0.08, expected payment per loss", nullptr},
        {"Annuity-certain: n = 2.5 payments, i = 0.05", nullptr},
        {"Annuity-certain: n = 10 payments", nullptr},
        {"Loan amortization: L = 100000 dollars, i = 0.06, n = 20, t = 5, balance", nullptr},
        {"Loan amortization: L = 100000 dollars, i = 0.06, n = 20, t = 5, duration", nullptr},
        {"Present value of cash flows: amounts = 1,000, 2,000, 3,000; times = 1, 2, 3; i = 5%, accumulated", nullptr},
        {"What is the present value of a perpetuity-due with i = 0.05?", nullptr},
        // Part of a title asks what the title asks only where the part is the whole title.
        {"Decreasing annuity: n = 10, i = 0.05", nullptr},
        {"Compound Poisson skewness: lam = 3, m1 = 2, m2 = 6, m3 = 24", nullptr},
        {"Whole life insurance: q = [0.1, 0.2, 0.5, 1], i = 0.05, S = 1000, P = 450", nullptr},
        // A result the question names is not traded for the one the titles ask for.
        {"Duration and convexity of cash flows, convexity: amounts = [5, 5, 105], times = [1, 2, 3], i = 0.05",
         nullptr},
    };
    const qo::Model& model = act::shared_model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        const qo::json::Value answer = qo::ask_question(model, c.question);
        EXPECT_EQ(text_of(answer.find("reading")), "reader");
        if (c.documented)
            EXPECT_EQ(answered(answer), answered(qo::ask_question(model, c.documented)));
        else
            EXPECT_EQ(text_of(answer.find("outcome")), "NEEDS_INPUT");
    }
}

// Values read from what their whole clause says, and names that keep their case where case tells
// two inputs apart (e and E of the policy value recursion).
TEST(DocumentedQuestions, ValuesAskedInOtherWords) {
    struct Case {
        const char* question;
        const char* reading; // reading_of the answer, its solved values left out
    };
    const Case cases[] = {
        {"Policy value recursion: V = 100, P = 50, e = 5, i = 5%, q = 0.01, S = 1,000, E = 20",
         "SOLVED act_policy_value_recursion "
         "{\"V\":100.0,\"P\":50.0,\"e\":5.0,\"i\":0.05,\"q\":0.01,\"S\":1000.0,\"E\":20.0}"},
        {"Policy value recursion: V = 100, P = 50, E = 20, i = 5%, q = 0.01, S = 1,000, e = 5",
         "SOLVED act_policy_value_recursion "
         "{\"V\":100.0,\"P\":50.0,\"e\":5.0,\"i\":0.05,\"q\":0.01,\"S\":1000.0,\"E\":20.0}"},
        {"Policy value recursion: V = 100, P = 50, e = 5, i = 0.05, q = 0.01, S = 1  000 E",
         "NEEDS_INPUT act_policy_value_recursion {\"V\":100.0,\"P\":50.0,\"e\":5.0,\"i\":0.05,\"q\":0.01}"},
        {"What is the net annual premium for whole life insurance with q = [0.1, 0.2, 0.5, 1], i = 0.05 and sum "
         "insured 100,000?",
         "SOLVED act_net_premium_whole_life {\"q\":[0.1,0.2,0.5,1],\"i\":0.05,\"S\":100000.0}"},
        {"What is the net annual premium for whole life insurance with q = [0.1, 0.2, 0.5, 1], i = 0.05 and sum "
         "insured 100 000?",
         "SOLVED act_net_premium_whole_life {\"q\":[0.1,0.2,0.5,1],\"i\":0.05,\"S\":100000.0}"},
        {"Accumulated value: P = $1,000, i = 5% p.a., t = 10 years",
         "SOLVED act_accumulated_value {\"P\":1000.0,\"i\":0.05,\"t\":10.0}"},
        {"Accumulated value: P = 1000, i = 5%, t = 120 months",
         "NEEDS_INPUT act_accumulated_value {\"P\":1000.0,\"i\":0.05}"},
        {"Accumulated value: P = 1.5 million, i = 5%, t = 10",
         "NEEDS_INPUT act_accumulated_value {\"i\":0.05,\"t\":10.0}"},
        {"VaR and TVaR of a normal loss: mu = \u20111000, sigma = 200, p = 0.95",
         "NEEDS_INPUT act_var_tvar_normal {\"sigma\":200.0,\"p\":0.95}"},
    };
    const qo::Model& model = act::shared_model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        qo::json::Value answer = qo::ask_question(model, c.question);
        std::string read = reading_of(answer);
        if (const qo::json::Value* solved = answer.find("answer"))
            if (const qo::json::Value* values = solved->find("values"))
                read.resize(read.size() - qo::json::write(*values).size() - 1);
        EXPECT_EQ(read, c.reading);
    }
}

// A word that changes what a value means keeps the question from being answered wherever it
// stands, in another sentence, a title or a clause of its own, and the values read are kept; a
// word of the capability's own texts is no such word.
TEST(DocumentedQuestions, AWordThatChangesAValueCountsWhereverItStands) {
    struct Case {
        const char* question;
        const char* reading; // reading_of the answer
        const char* note;    // the note on the word, "" for none
    };
    const char* av = "NEEDS_INPUT act_accumulated_value {\"P\":1000.0,\"i\":0.05,\"t\":10.0}";
    const Case cases[] = {
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is compounded monthly.", av,
         "the words 'compounded monthly' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10; t in months", av,
         "the unit of time 'months' changes what a value means in a way this reader does not read"},
        {"Accumulated value (t in months): P = 1000, i = 5%, t = 10", av,
         "the unit of time 'months' changes what a value means in a way this reader does not read"},
        {"Accumulated value with quarterly compounding: P = 1000, i = 5%, t = 10", av,
         "the words 'quarterly compounding' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Use simple interest.", av,
         "the words 'simple interest' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5% per annum; compounded monthly, t = 10", av,
         "the words 'compounded monthly' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Amounts are in thousands.", av,
         "the scale 'thousands' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Rates are in Basis Points.", av,
         "the words 'Basis Points' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10, interest paid twice a year", av,
         "the period 'twice a year' changes what a value means in a way this reader does not read"},
        // The capability's own words: those of its name, of the input they qualify (m's "12 =
        // monthly"), and of the result asked for where they name it ("continuous perpetuity").
        {"Continuous perpetuity: i = 0.05",
         "SOLVED act_perpetuity {\"i\":0.05} [[\"a_inf\",20.0,\"\"],"
         "[\"a_due_inf\",21.0,\"\"],[\"a_cont_inf\",20.4959343143,\"\"]]",
         ""},
        // Words only other results', the topic's, the method's or the keywords' use are not its own.
        {"Interest rate conversion: i = 0.05, m = 12. The nominal rates are convertible monthly.",
         "NEEDS_INPUT act_interest_rate_conversion {\"i\":0.05,\"m\":12.0}",
         "the word 'convertible' changes what a value means in a way this reader does not read"},
        {"Perpetuity: i = 0.05. Interest is continuous.", "NEEDS_INPUT act_perpetuity {\"i\":0.05}",
         "the period 'continuous' changes what a value means in a way this reader does not read"},
        {"Whole life insurance: q = [0.1, 0.2, 0.5, 1], i = 0.05, S = 1000; i is a force of interest",
         "NEEDS_INPUT act_whole_life_insurance {\"q\":[0.1,0.2,0.5,1],\"i\":0.05,\"S\":1000.0}",
         "the words 'force of interest' change what a value means in a way this reader does not read"},
        {"Perpetuity: i = 0.05. I is a continuous rate.", "NEEDS_INPUT act_perpetuity {\"i\":0.05}",
         "the period 'continuous' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. I is a force.", av,
         "the word 'force' changes what a value means in a way this reader does not read"},
        // A phrase is its own only where one text holds all its words: the name's "discount factor"
        // and the rate's meaning do not make "discount rate".
        {"Pure endowment: lx = [100000, 99500, 98900, 98200, 97300], x0 = 40, x = 40, n = 4, i = 0.05. The rate is "
         "a discount rate.",
         "NEEDS_INPUT act_pure_endowment {\"lx\":[100000,99500,98900,98200,97300],\"x0\":40.0,\"x\":40.0,"
         "\"n\":4.0,\"i\":0.05}",
         "the words 'discount rate' change what a value means in a way this reader does not read"},
        {"Woolhouse approximation: a_due = 14.8166, m = 12, mu = 0.00473, i = 0.5%. Interest is monthly.",
         "NEEDS_INPUT act_woolhouse_approximation {\"a_due\":14.8166,\"m\":12.0,\"i\":0.005,\"mu\":0.00473}",
         "the period 'monthly' changes what a value means in a way this reader does not read"},
        // Abbreviations, wordings, other languages, typos, notation and signs the table holds,
        // anywhere: after a phrase word, in a quoted remark, in a title.
        {"Accumulated value: P = 1000, i = 5% for each mth, t = 10", av,
         "the unit of time 'mth' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is credited semi-yearly.", av,
         "the words 'credited semi-yearly' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5% on a semi-yearly basis, t = 10", av,
         "the period 'semi-yearly' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10 where t = mths", av,
         "the unit of time 'mths' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10 with the amounts in $k", av,
         "the scale '$k' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is simple.", av,
         "the word 'simple' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. I is a simple rate.", av,
         "the words 'simple rate' change what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is paid twice per annum.", av,
         "the period 'twice per annum' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is quaterly.", av,
         "the period 'quaterly' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Zinsen monatlich.", av,
         "the period 'monatlich' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10; t in Monate", av,
         "the unit of time 'Monate' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10; i is j12", av,
         "the word 'j12' changes what a value means in a way this reader does not read"},
        {"Accumulated value (i\u207d\u00b9\u00b2\u207e): P = 1000, i = 5%, t = 10", av,
         "the word 'i\u207d\u00b9\u00b2\u207e' (U+207D, U+00B9, U+00B2, U+207E) changes what a value means"},
        {"Accumulated value (\u2030): P = 1000, i = 5%, t = 10", av,
         "the word '\u2030' (U+2030) changes what a value means"},
        {"Accumulated value (\u00bd yearly): P = 1000, i = 5%, t = 10", av,
         "the period '\u00bd yearly' (U+00BD) changes what a value means"},
        {"Accumulated value (\u20ack): P = 1000, i = 5%, t = 10", av,
         "the scale '\u20ack' (U+20AC) changes what a value means"},
        {"Accumulated value (x1000): P = 1000, i = 5%, t = 10", av, "the scale 'x1000' changes what a value means"},
        {"Accumulated value (in thousands): P = 1000, i = 5%, t = 10", av,
         "the scale 'thousands' changes what a value means"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. Interest is paid per mensem.", av,
         "the period 'per mensem' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5%, t = 10. All figures in Tsd.", av,
         "the scale 'Tsd' changes what a value means in a way this reader does not read"},
        {"Accumulated value (t in mos): P = 1000, i = 5%, t = 10", av,
         "the unit of time 'mos' changes what a value means in a way this reader does not read"},
        {"Accumulated value (K\u20ac): P = 1000, i = 5%, t = 10", av,
         "the scale 'K\u20ac' (U+20AC) changes what a value means"},
        {"Accumulated value: P = 1000 for a $m, i = 5%, t = 10", av,
         "the scale '$m' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5% before the tax, t = 10", av,
         "the word 'tax' changes what a value means in a way this reader does not read"},
        {"Accumulated value: P = 1000, i = 5% as the real rate, t = 10", av,
         "the word 'real' changes what a value means in a way this reader does not read"},
        // What an input is, not when or of what: theta "before inflation" is an amount, EP "at
        // current rates" an amount, and neither takes a percent or the year as a period.
        {"Exponential losses with deductible, limit and coinsurance: theta = 5000%, d = 500, u = 10000, c = 1, r = 0",
         "NEEDS_INPUT act_exponential_coverage_modifications {\"d\":500.0,\"u\":10000.0,\"c\":1.0,\"r\":0.0}",
         "the sign '%' right after 5000 is not read"},
        {"Loss ratio rate change: L = 650000, EP = 1000000 per year, F = 0.1, V = 0.15, Q = 0.05",
         "NEEDS_INPUT act_loss_ratio_rate_change {\"L\":650000.0,\"F\":0.1,\"V\":0.15,\"Q\":0.05}",
         "the text 'per year' after 1000000 is not read"},
        // The result's words said of an input are no name of the result.
        {"Equivalent rates from an effective annual interest rate: i = 5%, m = 12; i is a discount rate",
         "NEEDS_INPUT act_interest_rate_conversion {\"i\":0.05,\"m\":12.0}",
         "the words 'discount rate' change what a value means in a way this reader does not read"},
        {"What is the continuous perpetuity at i = 5%?",
         "SOLVED act_perpetuity {\"i\":0.05} [[\"a_inf\",20.0,\"\"],[\"a_due_inf\",21.0,\"\"],"
         "[\"a_cont_inf\",20.4959343143,\"\"]]",
         ""},
        // The year as a period after an amount's clause pays it each year.
        {"Accumulated value: P = 1000 at the beginning of each year, i = 5%, t = 10", av,
         "the words 'each year' change what a value means in a way this reader does not read"},
        {"m-thly annuity under UDD: q = [0.1, 0.2, 0.5, 1], i = 0.05, m = 12 (monthly)",
         "SOLVED act_mthly_annuity_udd {\"q\":[0.1,0.2,0.5,1],\"i\":0.05,\"m\":12.0} "
         "[[\"a_m\",2.3552334027,\"\"],[\"alpha\",1.00019701122,\"\"],[\"beta\",0.466508019623,\"\"],"
         "[\"a_due\",2.8211856171,\"\"]]",
         ""},
    };
    const qo::Model& model = act::shared_model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        const qo::json::Value answer = qo::ask_question(model, c.question);
        EXPECT_EQ(reading_of(answer), c.reading);
        const std::string message = text_of(answer.find("message"));
        if (*c.note)
            EXPECT_NE(message.find(c.note), std::string::npos) << message;
        else
            EXPECT_EQ(message.find("what a value means"), std::string::npos) << message;
    }
}

// What stands beside a number counts, not what stands later in its clause: a word that begins
// another phrase ends the clause ("with k 3", "at times 1, 2, 3").
TEST(DocumentedQuestions, ValuesJudgedByWhatStandsBesideThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"Poisson frequency: lambda 2 with k 3", "NEEDS_INPUT act_poisson_frequency {\"lam\":2.0,\"k\":3}"},
        {"Present value of cash flows: amounts 100, 200, 300 at times 1, 2, 3 with i = 0.05",
         "NEEDS_INPUT act_present_value_cash_flows "
         "{\"amounts\":[100.0,200.0,300.0],\"times\":[1.0,2.0,3.0],\"i\":0.05}"},
        {"Accumulated value: P = 1000 at 5% times 2, i = 0.05, t = 10",
         "NEEDS_INPUT act_accumulated_value {\"P\":1000.0,\"i\":0.05,\"t\":10.0}"},
    };
    const qo::Model& model = act::shared_model();
    for (const auto& [question, reading] : cases) {
        SCOPED_TRACE(question);
        EXPECT_EQ(reading_of(qo::ask_question(model, question)), reading);
    }
}

// A list in a question, with brackets or without, holds the entries written, each judged as one
// value is (its sign, its currency, its percent), or it is left unread with a note and fills
// nothing, so that no other list takes its place.
TEST(AskedLists, ReadAsWrittenOrLeftUnread) {
    struct Case {
        const char* question;
        const char* reading; // the outcome and the inputs read
    };
    const Case cases[] = {
        {"What is the present value of the cash flows -$500, 1000, 2000 at times [1, 2, 3] with i = 0.05?",
         R"(SOLVED {"amounts":[-500.0,1000.0,2000.0],"times":[1,2,3],"i":0.05})"},
        // An amount takes no percent, in a list as alone; a probability does.
        {"What is the present value of the cash flows 500, 1000, 2000% at times [1, 2, 3] with i = 0.05?",
         R"(NEEDS_INPUT {"times":[1,2,3],"i":0.05})"},
        {"Whole life insurance: q = 10%, 20%, 50% and 100%, i = 0.05, S = 1000",
         R"(SOLVED {"q":[0.1,0.2,0.5,1.0],"i":0.05,"S":1000.0})"},
        {"What is the present value of the cash flows 1,000, 2,000 thousand at times [1, 2] with i = 0.05?",
         R"(NEEDS_INPUT {"times":[1,2],"i":0.05})"},
        {"What is the present value of the cash flows $1,000, $2,000, $3,000 at times 1, 2, 3?",
         R"(NEEDS_INPUT {"amounts":[1000.0,2000.0,3000.0],"times":[1.0,2.0,3.0]})"},
        {"What is the present value of the cash flows 1, 2 and 3, 4 at times [1, 2, 3, 4] with i = 0.05?",
         R"(NEEDS_INPUT {"times":[1,2,3,4],"i":0.05})"},
        // Two entries are a list, grouped or not.
        {"Present value of cash flows: amounts = 1,000, 2,000, times = 1, 2, i = 0.05",
         R"(SOLVED {"amounts":[1000.0,2000.0],"times":[1.0,2.0],"i":0.05})"},
        {"Whole life insurance: q = 0.1, 0.2, 0.5 and 1, i = 0.05, S = 1000",
         R"(SOLVED {"q":[0.1,0.2,0.5,1.0],"i":0.05,"S":1000.0})"},
        {"Present value of cash flows: amounts = 1 000, 2 000, 3 000, times = 1, 2, 3, i = 0.05",
         R"(SOLVED {"amounts":[1000.0,2000.0,3000.0],"times":[1.0,2.0,3.0],"i":0.05})"},
        {"Present value of cash flows: amounts = 1,000, 2,000 and 3,000, times = 1, 2 and 3, i = 0.05",
         R"(SOLVED {"amounts":[1000.0,2000.0,3000.0],"times":[1.0,2.0,3.0],"i":0.05})"},
        // A list in parentheses whose commas do not read gives none of its numbers to another list.
        {"Present value of cash flows: amounts = (1,5, 2,5), times = (1, 2), i = 0.05",
         R"(NEEDS_INPUT {"times":[1,2],"i":0.05})"},
        {"Present value of cash flows: amounts = (0,5, 1,5), times = (1, 2), i = 0.05",
         R"(NEEDS_INPUT {"times":[1,2],"i":0.05})"},
        {"Present value of cash flows: amounts = (100, 200, 3,5), times = (1, 2, 3), i = 0.05",
         R"(NEEDS_INPUT {"times":[1,2,3],"i":0.05})"},
        // In brackets, as a field reads the list.
        {"Present value of cash flows: amounts = [1,000; 2,000], times = [1, 2], i = 0.05",
         R"(SOLVED {"amounts":"[1,000; 2,000]","i":0.05,"times":"[1, 2]"})"},
        {"Present value of cash flows: amounts = [1 000 000], times = [1], i = 0.05",
         R"(SOLVED {"amounts":"[1 000 000]","i":0.05,"times":"[1]"})"},
        {"Expected claims method: P = [5,001], elr = 0.65, paid = [1,000]",
         R"(SOLVED {"P":"[5,001]","elr":0.65,"paid":"[1,000]"})"},
        // A list left unread keeps its place: the other list is not read as it.
        {"Present value of cash flows: amounts [1,5, 2,5], times [1, 2], i = 0.05",
         R"(NEEDS_INPUT {"times":[1,2],"i":0.05})"},
        {"What is the present value of the cash flows 1,000,500 at times [1, 2] with i = 0.05?",
         R"(NEEDS_INPUT {"times":[1,2],"i":0.05})"},
        // The rest of a list whose first entry was read as one value is no list.
        {"Whole life insurance: S = 1000, 2000, 3000, i = 0.05", R"(NEEDS_INPUT {"i":0.05,"S":1000.0})"},
    };
    const qo::Model& model = act::shared_model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const qo::json::Value answer = qo::ask_question(model, c.question);
        const qo::json::Value* inputs = answer.find("inputs");
        EXPECT_EQ(text_of(answer.find("outcome")) + " " + (inputs ? qo::json::write(*inputs) : "<none>"), c.reading);
    }
    // The same list of a documented question written with a no-break space between digit groups is
    // that question.
    const std::string plain = "Cape Cod reserve: T = [[1000, 1800, 2100, 2200], [1100, 2000, 2300, 0], [1200, 2100, "
                              "0, 0], [1300, 0, 0, 0]], P = [3000, 3200, 3400, 3600]";
    const std::string spaced = plain.substr(0, plain.rfind('[')) + "[3\u00a0000, 3200, 3400, 3600]";
    const qo::json::Value written = qo::ask_question(model, plain), grouped = qo::ask_question(model, spaced);
    EXPECT_EQ(text_of(grouped.find("outcome")), "SOLVED");
    ASSERT_TRUE(written.find("answer") && grouped.find("answer"));
    EXPECT_EQ(qo::json::write(*grouped.find("answer")), qo::json::write(*written.find("answer")));
}

// Whether every word of a text is one of the capability's own, or the text is a word the reader
// reads after a number.
bool reader_knows(const qo::QuestionIndex& index, std::string_view key, std::string_view text) {
    if (const auto m = qo::match_number_word(text); m && m->length == text.size() && qo::is_read(m->word)) return true;
    const auto words = qo::question_words(text);
    if (words.empty()) return false;
    for (std::size_t k = 0; k < index.entries.size(); ++k)
        if (index.entries[k].key == key)
            return std::all_of(words.begin(), words.end(),
                               [&](const std::string& w) { return qo::is_capability_word(index, k, w); });
    return false;
}

// The documented questions answered as written, each with its answer.
std::vector<std::pair<std::string, qo::json::Value>> solved_forms(const qo::Model& model) {
    std::vector<std::pair<std::string, qo::json::Value>> out;
    for (const auto& form : model.forms) {
        const std::string q = text_of(form.find("q"));
        qo::json::Value answer = qo::ask_question(model, q);
        if (text_of(answer.find("outcome")) == "SOLVED") out.emplace_back(q, std::move(answer));
    }
    return out;
}

// The named numbers of a question written "name = number", as (name, end of the number); the
// number starts 3 bytes after the name's end.
std::vector<std::pair<std::string, std::size_t>> named_numbers(std::string_view q) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (std::size_t eq = q.find(" = "); eq != std::string_view::npos; eq = q.find(" = ", eq + 1)) {
        std::size_t b = eq;
        while (b > 0 && (std::isalnum(static_cast<unsigned char>(q[b - 1])) || q[b - 1] == '_')) --b;
        std::size_t e = eq + 3;
        while (e < q.size() && std::string_view("0123456789.-+e%").find(q[e]) != std::string_view::npos) ++e;
        if (b < eq && e > eq + 3 && (e == q.size() || q[e] == ',')) out.emplace_back(q.substr(b, eq - b), e);
    }
    return out;
}

// Every value of every documented question answered as written, followed by words the reader
// does not read and the capability's texts do not use (common words, abbreviations, typos, units
// and scales of other fields and languages), is never answered with that value. Each value takes
// a share of the words in turn, so that every word follows values of every kind.
TEST(DocumentedQuestions, AValueFollowedByAWordTheReaderDoesNotKnowIsNotAnswered) {
    const char* words[] = {
        "apples", "units",  "items",    "pieces",     "points", "approx",     "roughly",  "exactly", "max",
        "extra",  "each",   "only",     "more",       "net",    "pts",        "pcs",      "avg",     "est",
        "ytd",    "yoy",    "pcm",      "p.q.",       "bps",    "pct",        "ppm",      "ppb",     "kg",
        "km",     "ft",     "lbs",      "kWh",        "GB",     "ms",         "hrs",      "mins",    "secs",
        "wks",    "mos",    "qtrs",     "mnths",      "grand",  "thou",       "K",        "M",       "bn",
        "lakhs",  "crores", "Mio",      "Mrd",        "Tsd",    "mille",      "dozen",    "cents",   "pence",
        "Jahre",  "Monate", "Prozent",  "ans",        "mois",   "pourcent",   "años",     "meses",   "anni",
        "mesi",   "jaar",   "maanden",  "lat",        "\u5e74", "\u4e07",     "~",        "#",       "\u00b0",
        "\u2030", "\u00b1", "yeras",    "precent",    "anual",  "montly",     "twice",    "biennia", "j2",
        "x 2",    "of 2",   "per 1000", "out of 100", "over 3", "and a half", "6 months",
    };
    const qo::Model& model = act::shared_model();
    const qo::QuestionIndex& index = *qo::question_index(model);
    constexpr std::size_t share = 24;
    std::size_t asked = 0, turn = 0;
    for (const auto& [q, answer] : solved_forms(model)) {
        const std::string key = text_of(answer.find("capability"));
        for (const auto& [name, end] : named_numbers(q)) {
            const qo::json::Value* value = answer.find("inputs")->find(name);
            if (!value) continue;
            const std::string written = qo::json::write(*value);
            for (std::size_t k = 0; k < share; ++k) {
                const char* word = words[turn++ % std::size(words)];
                if (reader_knows(index, key, word)) continue;
                const std::string asked_q = q.substr(0, end) + " " + word + q.substr(end);
                ++asked;
                const qo::json::Value a = qo::ask_question(model, asked_q);
                const qo::json::Value* read = a.find("inputs") ? a.find("inputs")->find(name) : nullptr;
                EXPECT_FALSE(text_of(a.find("outcome")) == "SOLVED" && read && qo::json::write(*read) == written)
                    << asked_q;
            }
        }
    }
    EXPECT_GE(asked, 10000u);
}

// The same before each value, between its binding and its number: words that bound, approximate
// or negate it, abbreviations glued to it by a full stop, and anything else but a sign and a
// currency; and after each value of an input that is no rate nor an amount paid each year, the
// year as a period ("1000 per year" pays each year) and a phrase that makes it periodic.
TEST(DocumentedQuestions, AValueWithWordsBeforeItOrAPeriodAfterItIsNotAnswered) {
    const char* before[] = {
        "about", "approx.", "approx",  "approximately", "around",  "roughly",   "nearly",     "almost",     "circa",
        "c.",    "ca.",     "up to",   "at least",      "at most", "more than", "less than",  "over",       "under",
        "above", "below",   "min",     "max",           "minimum", "maximum",   "minus",      "negative",   "neg",
        "-ve",   "~",       "\u2264",  "\u2265",        "<",       ">",         "\u00b1",     "x",          "say",
        "some",  "only",    "exactly", "est.",          "maybe",   "e.g.",      "a total of", "the sum of",
    };
    const char* glued[] = {"c.", "ca.", "approx.", "est.", "yrs.", "No.", "abt.", "appr.", "Y."};
    const char* yearly[] = {"per year",      "p.a.",         "per annum",
                            "annually",      "each year",    "every year",
                            "a year",        "yearly",       "/yr",
                            "/annum",        "annual",       "at the beginning of each year",
                            "for each year", "in each year", "on each anniversary"};
    const qo::Model& model = act::shared_model();
    std::map<std::pair<std::string, std::string>, std::string> meanings;
    for (const auto& p : model.procedures)
        for (const auto& in : p.inputs) meanings[{p.key, in.symbol}] = qo::utext::lower(in.meaning);
    // The inputs whose meaning says they are a rate or paid each year take the year as a period.
    auto takes_year = [](const std::string& meaning) {
        for (const char* w : {"rate", "interest", "force", "discount", "yield", "annual", "per year", "inflation"})
            if (meaning.find(w) != std::string::npos) return true;
        return false;
    };
    std::size_t asked = 0, turn = 0;
    auto ask = [&](const std::string& q, const std::string& name, const std::string& written) {
        ++asked;
        const qo::json::Value a = qo::ask_question(model, q);
        const qo::json::Value* read = a.find("inputs") ? a.find("inputs")->find(name) : nullptr;
        EXPECT_FALSE(text_of(a.find("outcome")) == "SOLVED" && read && qo::json::write(*read) == written) << q;
    };
    for (const auto& [q, answer] : solved_forms(model)) {
        const std::string key = text_of(answer.find("capability"));
        for (const auto& [name, end] : named_numbers(q)) {
            const qo::json::Value* value = answer.find("inputs")->find(name);
            if (!value) continue;
            const std::string written = qo::json::write(*value);
            const std::size_t start = q.rfind(" = ", end) + 3;
            for (std::size_t k = 0; k < 6; ++k)
                ask(q.substr(0, start) + before[turn++ % std::size(before)] + " " + q.substr(start), name, written);
            if (std::isdigit(static_cast<unsigned char>(q[start])))
                for (const char* g : glued) ask(q.substr(0, start) + g + q.substr(start), name, written);
            if (takes_year(meanings[{key, name}])) continue;
            for (const char* y : yearly)
                ask(q.substr(0, end) + (y[0] == '/' ? "" : " ") + y + q.substr(end), name, written);
        }
    }
    EXPECT_GE(asked, 5000u);
}

// Each word of the table that changes a value, in a sentence or clause of its own before or after
// every documented question answered as written, keeps it from being answered with its values,
// unless each of its words is the capability's own.
TEST(DocumentedQuestions, AWordThatChangesAValueBeforeOrAfterAQuestionKeepsItUnanswered) {
    struct Qualifier {
        const char* sentence;
        std::vector<const char*> words; // the words of the table in it
    };
    const Qualifier qualifiers[] = {
        {"Interest is compounded monthly.", {"compounded", "monthly"}},
        {"Interest is convertible quarterly.", {"convertible", "quarterly"}},
        {"Compounding is semi-annual.", {"compounding", "semi-annual"}},
        {"Interest is paid twice a year.", {"twice a year"}},
        {"The rate is nominal.", {"nominal"}},
        {"Use simple interest.", {"simple interest"}},
        {"Use a force of interest.", {"force of interest"}},
        {"Times are in months.", {"months"}},
        {"t in months.", {"months"}},
        {"Durations are given in days.", {"days"}},
        {"Amounts are in thousands.", {"thousands"}},
        {"All amounts in millions.", {"millions"}},
        {"Rates are in basis points.", {"basis points"}},
        {"Payments are made weekly.", {"weekly"}},
        {"The term is in quarters.", {"quarters"}},
        {"Rates are continuous.", {"continuous"}},
        {"Interest is compounded quaterly.", {"compounded", "quaterly"}},
        {"Interest is montly.", {"montly"}},
        {"Interest is simple.", {"simple"}},
        {"Interest is credited semi-yearly.", {"credited", "semi-yearly"}},
        {"Interest is paid twice per annum.", {"twice per annum"}},
        {"Times are in mths.", {"mths"}},
        {"Rates are j12.", {"j12"}},
        {"Zinsen trimestral.", {"trimestral"}},
        {"Payments are made at the start of each year.", {"each year"}},
        {"Payments are made in arrears.", {"in arrears"}},
        {"Interest is paid triannually.", {"triannually"}},
        {"The rate is per mo.", {"per mo"}},
        {"Amounts are in kUSD.", {"kusd"}},
    };
    // A qualifier quoted in a remark after the last value, after a word that ends its clause, in
    // the title.
    const char* remarks[] = {"(\"mths\")",
                             "('p.m')",
                             "(\"$k\")",
                             "(\"qtrly\")",
                             "for each mth",
                             "with the interest credited semi-yearly",
                             "on a semi-yearly basis",
                             "as the semi-yearly rate",
                             "with the amounts in $k"};
    const char* titles[] = {"\u2030",        "\u2031",  "i\u207d\u00b9\u00b2\u207e",
                            "\u00bd yearly", "k",       "\u20ack",
                            "\u00a3m",       "x1000",   "in $k",
                            "in thousands",  "quaterly"};
    const qo::Model& model = act::shared_model();
    const qo::QuestionIndex& index = *qo::question_index(model);
    std::size_t asked = 0;
    for (const auto& [q, answer] : solved_forms(model)) {
        const std::string key = text_of(answer.find("capability"));
        const std::string inputs = qo::json::write(*answer.find("inputs"));
        for (const Qualifier& qualifier : qualifiers) {
            if (std::all_of(qualifier.words.begin(), qualifier.words.end(),
                            [&](const char* w) { return reader_knows(index, key, w); }))
                continue;
            const std::string sentence = qualifier.sentence;
            const std::string clause = sentence.substr(0, sentence.size() - 1);
            for (const std::string& asked_q : {sentence + " " + q, q + ". " + sentence, q + "; " + clause}) {
                ++asked;
                const qo::json::Value a = qo::ask_question(model, asked_q);
                const bool same = text_of(a.find("capability")) == key && a.find("inputs") &&
                                  qo::json::write(*a.find("inputs")) == inputs;
                EXPECT_FALSE(text_of(a.find("outcome")) == "SOLVED" && same) << asked_q;
            }
        }
        std::vector<std::string> more;
        for (const char* remark : remarks) more.push_back(q + " " + remark);
        if (const std::size_t colon = q.find(": "); colon != std::string::npos)
            for (const char* title : titles)
                if (!reader_knows(index, key, title))
                    more.push_back(q.substr(0, colon) + " (" + title + ")" + q.substr(colon));
        for (const std::string& asked_q : more) {
            ++asked;
            const qo::json::Value a = qo::ask_question(model, asked_q);
            const bool same = text_of(a.find("capability")) == key && a.find("inputs") &&
                              qo::json::write(*a.find("inputs")) == inputs;
            EXPECT_FALSE(text_of(a.find("outcome")) == "SOLVED" && same) << asked_q;
        }
    }
    EXPECT_GE(asked, 5000u);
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
