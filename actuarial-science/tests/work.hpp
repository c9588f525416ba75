#pragma once
// The work one run of a field procedure's body costs: the tests that pin the steps of each
// formula count them the same way.
#include "act/procedures.hpp"
#include "qo/py.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testwork {

// The steps of one run of the body of `key` on this thread, its arguments converted in package
// order; none, with a test failure, for an unknown key or a refusal.
inline std::optional<std::uint64_t> body_steps(std::string_view key, const qo::ArgMap& args) {
    const act::Procedure* p = act::field_procedures().find(key);
    if (!p) {
        ADD_FAILURE() << "no procedure " << key;
        return std::nullopt;
    }
    std::vector<qo::ScriptValue> values;
    for (std::string_view symbol : p->inputs()) values.push_back(qo::arg_to_value(args.at(std::string(symbol))));
    const std::uint64_t before = qo::read_step_counter();
    qo::Result<qo::ScriptValue> result = p->body(values);
    const std::uint64_t steps = qo::read_step_counter() - before;
    if (!result) {
        ADD_FAILURE() << qo::describe(result.error());
        return std::nullopt;
    }
    return steps;
}

} // namespace testwork
