#pragma once
// What the tests of the field's procedures share: arguments written briefly, and the work one
// run of a body costs, counted the same way by every test that pins a formula's steps.
#include "act/procedures.hpp"
#include "bodies.hpp"
#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testwork {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// An integer and a vector argument, as the engine hands them over.
inline qo::ArgValue I(std::int64_t n) { return n; }
inline qo::ArgValue V(std::vector<double> xs) { return xs; }

// The steps of one run of the body of `key` on this thread, its arguments converted in package
// order; none, with a test failure, for an unknown key or a refusal.
inline std::optional<std::uint64_t> body_steps(std::string_view key, const qo::ArgMap& args) {
    testbodies::CountedRun run = testbodies::run_counted(key, args);
    if (!run.result) {
        ADD_FAILURE() << qo::describe(run.result.error());
        return std::nullopt;
    }
    return run.steps;
}

} // namespace testwork
