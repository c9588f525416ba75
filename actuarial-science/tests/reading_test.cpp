// Every documented question of the interest-theory and loss-reserving capabilities, read as words,
// reads to its own capability with the values it states (a triangle as a nested list).
#include "act/package.hpp"
#include "ask/asking.hpp"
#include "ask/values.hpp"
#include "qo/text/num.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// The package model with the question index built from it, held together because reading a
// question takes both.
struct Package {
    qo::Model model;
    qo::QuestionIndex index;
};

// Parsed once, on the first call, and shared afterwards. If parsing throws, the static stays
// uninitialised and the next call tries again.
const Package& package() {
    static const Package p = [] {
        auto model = qo::read_package(act::package_text());
        if (!model) throw std::runtime_error(model.error());
        auto index = qo::build_question_index(*model);
        // The index is built from the model first, since the move takes the local one's contents
        // away.
        return Package{std::move(*model), std::move(index)};
    }();
    return p;
}

// A documented value written as a number text ("10" for an integer input) compares as a number.
qo::json::Value documented(const qo::json::Value& v) {
    // A text that is no number stays text.
    if (v.is_string())
        if (auto x = qo::parse_decimal_text(v.as_string())) return qo::json::Value::from_double(*x);
    return v;
}

TEST(DocumentedQuestions, ReadAsWordsToTheirOwnCapability) {
    const auto& p = package();
    std::size_t read = 0;
    for (const auto& form : p.model.forms) {
        const auto* q = form.find("q");
        const auto* key = form.find("key");
        const auto* inputs = form.find("inputs");
        const auto* outcome = form.find("outcome");
        // The null checks come first, so outcome is dereferenced only when present; forms that end
        // otherwise than SOLVED are passed over.
        if (!q || !key || !inputs || !outcome || outcome->as_string() != "SOLVED") continue;
        const auto* proc = qo::lookup_procedure(p.model, key->as_string());
        ASSERT_NE(proc, nullptr) << key->as_string();
        if (!proc->topic.starts_with("interest theory") && !proc->topic.starts_with("loss reserving")) continue;
        SCOPED_TRACE(q->as_string());
        ++read;
        auto tokens = qo::tokenize_question(q->as_string());
        auto r = qo::read_procedure(p.index, p.model, *proc, tokens);
        EXPECT_EQ(r.key, proc->key);
        EXPECT_TRUE(r.needs.empty());
        EXPECT_EQ(r.unplaced, 0u);
        // Equal counts, together with finding each documented name below, leave no room for an
        // extra input. The order may differ.
        ASSERT_EQ(r.inputs.size(), inputs->as_object().size());
        for (const auto& [name, value] : inputs->as_object()) {
            auto it = std::find_if(r.inputs.begin(), r.inputs.end(), [&](const auto& e) { return e.first == name; });
            ASSERT_NE(it, r.inputs.end()) << name;
            EXPECT_TRUE(qo::values_agree(qo::form_value_json(it->second), documented(value), false))
                << name << ": read " << qo::json::write(qo::form_value_json(it->second)) << ", documented "
                << qo::json::write(value);
        }
    }
    // Without a floor, a filter that matched nothing would let the loop pass without checking a
    // question.
    EXPECT_GE(read, 20u);
}

} // namespace
