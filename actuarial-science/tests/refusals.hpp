#pragma once
// A table of inputs each failing one check, and the sentence the capability refuses them with.
#include "act/procedures.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace testrefusals {

struct Refusal {
    const char* key;
    qo::ArgMap args;
    std::string sentence;
};

// Each case through the field's dispatcher: refused, in exactly its sentence.
inline void expect_refusals(std::span<const Refusal> cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.sentence);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().message.has_value());
        EXPECT_EQ(*r.error().message, c.sentence);
    }
}

} // namespace testrefusals
