// The discounting forms several topics share, unrounded, against values in 60-digit arithmetic.
#include "act/discount.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The shared forms unrounded, on each side of the points where n - a_n changes from a series to
// a plain difference (i = 0.1, and n ln(1+i) = 0.1), and at the largest rates and terms;
// expected values in 60-digit arithmetic.
TEST(Discount, VaryingAnnuitiesAgreeOnBothSidesOfTheirSeries) {
    struct Case {
        std::int64_t n;
        double i, Da, Ia;
    } cases[] = {
        {1, 0.0999, 0.9091735612328393, 0.9091735612328393},
        {1, 0.1001, 0.909008271975275, 0.909008271975275},
        {1, 0.105, 0.9049773755656109, 0.9049773755656109},
        {1, 0.106, 0.9041591320072333, 0.9041591320072333},
        {2, 0.0512, 2.807547335914134, 2.761213393289455},
        {2, 0.0513, 2.80719420920694, 2.760778601996112},
        {360, 0.5, 716.0, 6.0},
        {1000, 0.99, 1009.080706050403, 2.030405060708091},
        {1000, 1e-15, 500499.9999998328, 500499.9999996662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " years at " + std::to_string(c.i));
        const double Da = act::decreasing_annuity(c.n, c.i).get().as_float();
        const double Ia = act::increasing_annuity(c.n, c.i).get().as_float();
        EXPECT_NEAR(Da, c.Da, 1e-14 * c.Da);
        EXPECT_NEAR(Ia, c.Ia, 1e-14 * c.Ia);
    }
}

} // namespace
