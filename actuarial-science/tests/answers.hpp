#pragma once
// Answers and refusals through the field's dispatcher, checked case by case: each answer's outputs
// against their expected values, each refusal's sentence.
#include "act/procedures.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace testanswers {

// An output: a number, or a list of numbers.
struct Expected {
    Expected(const char* s, double v) : symbol(s), values{v} {}
    Expected(const char* s, std::initializer_list<double> v) : symbol(s), values(v) {}
    const char* symbol;
    std::vector<double> values;
};

struct Answer {
    const char* key;
    qo::ArgMap args;
    std::vector<Expected> outputs;
    double tolerance; // relative; 0 for a worked value, which must come out to its 12 digits
};

inline std::vector<double> numbers(const qo::json::Value& v) {
    if (!v.is_array()) return {v.as_double()};
    std::vector<double> out;
    for (const qo::json::Value& x : v.as_array()) out.push_back(x.as_double());
    return out;
}

inline void expect_answers(std::span<const Answer> cases) {
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.key);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // A failed case leaves the rest of the table to run.
        if (!r.has_value()) {
            ADD_FAILURE() << (r.error().message ? *r.error().message : "no answer");
            continue;
        }
        EXPECT_LE(r->residual, 1e-9);
        for (const Expected& e : c.outputs) {
            SCOPED_TRACE(e.symbol);
            std::vector<double> got;
            for (const auto& [k, v] : r->entries)
                if (k == e.symbol) got = numbers(v);
            EXPECT_EQ(got.size(), e.values.size());
            if (got.size() != e.values.size()) continue;
            for (std::size_t i = 0; i < got.size(); ++i) {
                if (c.tolerance == 0 || e.values[i] == 0.0)
                    EXPECT_EQ(got[i], e.values[i]) << "item " << i;
                else
                    EXPECT_NEAR(got[i] / e.values[i], 1.0, c.tolerance) << "item " << i;
            }
        }
    }
}

struct Refusal {
    const char* key;
    qo::ArgMap args;
    std::string sentence;
};

inline void expect_refusals(std::span<const Refusal> cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        if (r.has_value()) {
            ADD_FAILURE() << "answered";
            continue;
        }
        EXPECT_EQ(r.error().message, c.sentence);
    }
}

// The outputs of a solved call by symbol, for tests that compare answers with each other; the
// call must pass its self-check.
inline std::map<std::string, double> solved(const char* key, const qo::ArgMap& args) {
    act::NativeResult r = act::dispatch_native(key, args);
    std::map<std::string, double> out;
    if (!r) {
        ADD_FAILURE() << key << ": " << (r.error().message ? *r.error().message : "no result");
        return out;
    }
    EXPECT_LE(r->residual, 1e-9) << key;
    for (const auto& [symbol, value] : r->entries) out[symbol] = value.as_double();
    return out;
}

// 99 ages with q = (k + 1)/200, then a last q of 1: a long closing table whose entries are the
// same doubles in any language, for comparisons with values computed elsewhere.
inline std::vector<double> hundred_ages() {
    std::vector<double> q;
    for (int k = 0; k < 99; ++k) q.push_back((k + 1) / 200.0);
    q.push_back(1.0);
    return q;
}

} // namespace testanswers
