// The figures of the field's own capabilities, planned as the window plans them after a solve.
#include "act/lib.hpp"
#include "qo/figures/plan.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace json = qo::json;

std::string text(const json::Value& object, std::string_view key) {
    const json::Value* m = object.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
}

TEST(FieldFigures, AccumulatedValueWorkedExampleIsSweptFirst) {
    const std::string request =
        R"({"key":"act_accumulated_value","inputs":{"P":"1000","i":"0.05","t":"10"},"target":null})";
    auto figures = json::parse(qo::figures::figures_json(act::shared_model(), request));
    ASSERT_TRUE(figures.has_value());
    ASSERT_TRUE(figures->is_array());
    // How many figures fit depends on the time the runs take: the first one is certain.
    ASSERT_GE(figures->as_array().size(), 1u);
    for (std::size_t i = 0; i < figures->as_array().size(); ++i) {
        SCOPED_TRACE(i);
        const json::Value& f = figures->as_array()[i];
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(text(f, "slug"), "act-accumulated-value-live-" + n);
        EXPECT_NE(text(f, "svg").find(R"(aria-labelledby="qor-act-accumulated-value-)" + n + R"(-t")"),
                  std::string::npos);
        EXPECT_TRUE(text(f, "caption").ends_with(" Your inputs: P = 1000, i = 0.05, t = 10."));
    }
    // The amount moves the answer most: it is swept first, with the user's own point marked.
    const json::Value& first = figures->as_array()[0];
    EXPECT_EQ(text(first, "title"), "Accumulated value P(1+i)^t as amount varies");
    EXPECT_NE(text(first, "caption").find("Marked: your P = 1000 gives AV = 1629."), std::string::npos);
}

} // namespace
