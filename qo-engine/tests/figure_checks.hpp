#pragma once
// Checks of the figure documents: a small well-formedness check (one root element, balanced tags,
// quoted attributes without "<", only the five predefined entities or character references), and a
// count of the places a fragment occurs; JSON numbers, texts and complex numbers for answer fixtures; a
// re-run budget that affords a given number of runs, and a solved request ready for planning.
#include "figures/budget.hpp"
#include "figures/planner.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace qo_test {

inline qo::json::Value numbers(const std::vector<double>& v) {
    qo::json::Array a;
    for (double d : v) a.push_back(qo::json::Value::from_double(d));
    return a;
}

inline qo::json::Value texts(std::vector<std::string> v) {
    qo::json::Array a;
    for (auto& s : v) a.push_back(qo::json::Value(std::move(s)));
    return a;
}

inline qo::json::Value complex_value(double re, double im) {
    qo::json::Value v = qo::json::Object{};
    v.push("re", qo::json::Value::from_double(re));
    v.push("im", qo::json::Value::from_double(im));
    return v;
}

// A budget whose first run is done and cheap, on a clock that never moves: it affords exactly
// `runs` more runs.
inline qo::figures::RerunBudget budget_affording(const qo::Model& model, std::string key, std::uint64_t runs) {
    qo::figures::RerunBudget b = qo::figures::start_rerun_budget(model, std::move(key), std::nullopt, runs,
                                                                 std::nullopt, [] { return qo::figures::Instant{}; });
    b.budget_runs = runs;
    b.first_run_done = true;
    b.first_run_steps = qo::figures::kMinFirstRunSteps;
    return b;
}

// A native procedure whose inputs are all texts, with outputs as (symbol, meaning); the first output
// is the primary one.
inline qo::ProcedureSpec text_procedure(std::string key, const std::vector<std::string>& inputs,
                                        const std::vector<std::pair<std::string, std::string>>& outputs) {
    qo::ProcedureSpec p;
    p.key = p.name = std::move(key);
    for (const std::string& symbol : inputs) {
        qo::InputSpec in;
        in.symbol = symbol;
        in.kind = "number";
        in.type = "text";
        p.inputs.push_back(std::move(in));
    }
    for (const auto& [symbol, meaning] : outputs) p.outputs.push_back({symbol, "number", meaning, {}});
    p.primary = outputs.front().first;
    p.native = true;
    return p;
}

// A request solved by the model, its planning context, and a budget that affords `runs` more runs.
struct Planned {
    qo::figures::PlanContext context;
    qo::figures::RerunBudget budget;
};
inline Planned planned_request(const qo::Model& model, const std::string& key, const qo::RequestInputs& inputs,
                               std::uint64_t runs) {
    const qo::Outcome answer = qo::solve(model, key, inputs, std::nullopt);
    EXPECT_EQ(answer.outcome, qo::kSolved) << answer.message;
    std::optional<qo::figures::PlanContext> context = qo::figures::plan_context(model, key, answer, inputs);
    EXPECT_TRUE(context.has_value());
    return {context ? std::move(*context) : qo::figures::PlanContext{}, budget_affording(model, key, runs)};
}

inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The first fault found, or the empty text for a well-formed document.
inline std::string xml_fault(std::string_view doc) {
    auto name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
    };
    auto entity_ok = [&](std::size_t at) {
        std::size_t end = doc.find(';', at);
        if (end == std::string_view::npos) return false;
        std::string_view e = doc.substr(at + 1, end - at - 1);
        if (e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos") return true;
        if (e.size() >= 2 && e[0] == '#') {
            for (std::size_t i = 1; i < e.size(); ++i)
                if (!std::isxdigit(static_cast<unsigned char>(e[i])) && !(i == 1 && e[i] == 'x')) return false;
            return true;
        }
        return false;
    };
    std::vector<std::string_view> open;
    bool root_seen = false;
    std::size_t i = 0;
    while (i < doc.size()) {
        char c = doc[i];
        if (c == '&') {
            if (!entity_ok(i)) return "bad entity at " + std::to_string(i);
            ++i;
            continue;
        }
        if (c != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(c))) return "text outside the root";
            ++i;
            continue;
        }
        bool closing = i + 1 < doc.size() && doc[i + 1] == '/';
        std::size_t n = i + (closing ? 2 : 1), start = n;
        while (n < doc.size() && name_char(doc[n])) ++n;
        if (n == start) return "tag without a name at " + std::to_string(i);
        std::string_view name = doc.substr(start, n - start);
        if (closing) {
            if (n >= doc.size() || doc[n] != '>') return "bad end tag at " + std::to_string(i);
            if (open.empty() || open.back() != name) return "unbalanced end tag " + std::string(name);
            open.pop_back();
            i = n + 1;
            continue;
        }
        if (open.empty() && root_seen) return "second root element";
        root_seen = true;
        std::vector<std::string_view> attributes;
        for (;;) {
            while (n < doc.size() && std::isspace(static_cast<unsigned char>(doc[n]))) ++n;
            if (n >= doc.size()) return "unterminated tag " + std::string(name);
            if (doc[n] == '>' || doc.substr(n, 2) == "/>") break;
            std::size_t a = n;
            while (n < doc.size() && name_char(doc[n])) ++n;
            if (n == a || n + 1 >= doc.size() || doc[n] != '=' || doc[n + 1] != '"')
                return "bad attribute in " + std::string(name);
            std::string_view attribute = doc.substr(a, n - a);
            for (std::string_view seen : attributes)
                if (seen == attribute) return "repeated attribute " + std::string(attribute);
            attributes.push_back(attribute);
            std::size_t close = doc.find('"', n + 2);
            if (close == std::string_view::npos) return "unterminated attribute value";
            for (std::size_t k = n + 2; k < close; ++k) {
                if (doc[k] == '<') return "'<' in an attribute value";
                if (doc[k] == '&' && !entity_ok(k)) return "bad entity in an attribute value";
            }
            n = close + 1;
            if (n < doc.size() && !std::isspace(static_cast<unsigned char>(doc[n])) && doc[n] != '>' && doc[n] != '/')
                return "attributes not separated in " + std::string(name);
        }
        if (doc[n] == '>') {
            open.push_back(name);
            i = n + 1;
        } else {
            i = n + 2;
        }
    }
    if (!root_seen) return "no root element";
    if (!open.empty()) return "unclosed element " + std::string(open.back());
    return {};
}

} // namespace qo_test
