// The loss-reserving bodies through the field's dispatcher: the worked values, every refusal in
// its order of checks, the work each answer costs, and the triangle routines on their own.
#include "act/procedures.hpp"
#include "act/triangle.hpp"
#include "bodies.hpp"
#include "qo/text/json.hpp"
#include "qo/runtime/builtins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using act::Val;

// NaN compares false with every number, so a range check written only as x <= 0 would let it
// through. The refusal cases put it into cells, premiums and ratios to show that it is turned away
// there.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Matrix = qo::ArgMatrix;
// Names the matrix alternative of an argument, so that a braced list in a case table becomes rows
// and not some other kind of argument value.
qo::ArgValue M(Matrix rows) { return rows; }
// The same for a flat list; V({}) is a list that is present but empty, which the expected claims
// body has to refuse by itself.
qo::ArgValue V(std::vector<double> xs) { return xs; }

// Rows are origin years, columns are ages, amounts are cumulative. The weighted factors are (150 +
// 168) / (100 + 110) = 1.5142857 and 175 / 150 = 1.1666667. Their product 1.7666667 takes the
// youngest row from 120 to 212, and the middle row goes from 168 to 168 x 1.1666667 = 196, so the
// reserves are 0, 28 and 92.
const Matrix kT3 = {{100, 150, 175}, {110, 168, 0}, {120, 0, 0}};
// The smallest size the Mack body accepts. Its first factor is (1800 + 2000 + 2100) / (1000 + 1100
// + 1200) = 5900 / 3300 = 1.7878788; the 1300 of the last row stays out of the divisor because it
// has no later amount to set against it.
const Matrix kT4 = {{1000, 1800, 2100, 2200}, {1100, 2000, 2300, 0}, {1200, 2100, 0, 0}, {1300, 0, 0, 0}};
// The last step between ages has a single ratio and so no spread of its own. Its variance is
// extrapolated from the two before it: sigma2[3] = sigma2[2]^2 / sigma2[1] = 0.0174081^2 /
// 0.990382 = 0.000305986.
const Matrix kT5 = {{500, 900, 1100, 1150, 1160},
                    {550, 1000, 1250, 1300, 0},
                    {600, 1050, 1350, 0, 0},
                    {620, 1200, 0, 0, 0},
                    {700, 0, 0, 0, 0}};
// The smallest triangle accepted. Its one factor, 150 / 100 = 1.5, carries 120 to 180 and leaves a
// reserve of 60.
const Matrix kT2 = {{100, 150}, {120, 0}};
// Every row constant along its known cells: every factor is 1.
const Matrix kFlat = {{100, 100, 100}, {200, 200, 0}, {300, 0, 0}};
// Amounts falling with age: factors below 1.
const Matrix kFalling = {{100, 90, 80}, {100, 90, 0}, {100, 0, 0}};

// The 30 x 30 triangle at the size limit: known cells 1000 + 37 i + j (400 - 10 j) + (7 i + 3 j) mod 13.
Matrix largest() {
    // All cells start at zero because the check demands zeros below the latest diagonal; the loops
    // then fill only the known part.
    Matrix t(30, std::vector<double>(30, 0.0));
    // Row 0 gets 30 amounts and row 29 gets one. For i = 1, j = 1 the amount is 1000 + 37 + 390 +
    // 10 = 1437. The term j (400 - 10 j) peaks at j = 20, so the factors at the last ages fall
    // below 1.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; i + j <= 29; ++j) t[i][j] = 1000 + 37 * i + j * (400 - 10 * j) + (7 * i + 3 * j) % 13;
    return t;
}

// Turns an answer or a refusal into one string, so that a table can compare either with a single
// EXPECT_EQ. Entries are written in the order they have in the result, so outputs that change
// places fail a case just as a wrong digit does.
std::string outputs(const act::NativeResult& r) {
    // The message is optional. An error without one becomes "no result", which cannot pass for a
    // refusal that has a sentence.
    if (!r) return r.error().message ? "refused: " + *r.error().message : "no result";
    qo::json::Object o;
    for (const auto& [k, v] : r->entries) o.emplace_back(k, v);
    return qo::json::write(qo::json::Value(std::move(o)));
}

// One call and the exact JSON text it must give. The bodies round to 12 significant digits, so
// 1.5142857142857142 appears as 1.51428571429, and a whole number keeps its .0.
struct Worked {
    const char* name;
    const char* key;
    qo::ArgMap args;
    const char* outputs;
};

// Expected claims does not use the paid amounts to form an ultimate: 1000 x 0.7 = 700, and 650
// paid leaves 50. Reserves are not floored at zero: 6000 paid against 5000 expected gives -1000,
// and the falling triangle gives a negative total as well.
TEST(Reserving, WorkedValues) {
    // On the 3 x 3 triangle the simple average is the mean of the ratios, (150 / 100 + 168 / 110)
    // / 2 = 1.5136364. Bornhuetter-Ferguson adds expected claims for the undeveloped share only:
    // the middle row gains 210 x 0.8 x (1 - 1 / 1.1666667) = 24 on top of 168. Cape Cod derives
    // its ratio from the data, (175 + 168 + 120) / (200 + 210 / 1.1666667 + 220 / 1.7666667) = 463
    // / 504.528 = 0.917689.
    const Worked cases[] = {
        {"factors 3x3",
         "act_chain_ladder_factors",
         {{"T", M(kT3)}},
         R"({"ldf":[1.51428571429,1.16666666667],"cdf":[1.76666666667,1.16666666667,1.0]})"},
        {"factors 4x4",
         "act_chain_ladder_factors",
         {{"T", M(kT4)}},
         R"({"ldf":[1.78787878788,1.15789473684,1.04761904762],"cdf":[2.16875522139,1.21303258145,1.04761904762,1.0]})"},
        {"factors 2x2", "act_chain_ladder_factors", {{"T", M(kT2)}}, R"({"ldf":[1.5],"cdf":[1.5,1.0]})"},
        {"reserve 3x3",
         "act_chain_ladder_reserve",
         {{"T", M(kT3)}},
         R"({"ultimate":[175.0,196.0,212.0],"reserve":[0.0,28.0,92.0],"total_reserve":120.0})"},
        {"reserve 4x4",
         "act_chain_ladder_reserve",
         {{"T", M(kT4)}},
         R"({"ultimate":[2200.0,2409.52380952,2547.36842105,2819.3817878],)"
         R"("reserve":[0.0,109.523809524,447.368421053,1519.3817878],"total_reserve":2076.27401838})"},
        {"reserve 2x2",
         "act_chain_ladder_reserve",
         {{"T", M(kT2)}},
         R"({"ultimate":[150.0,180.0],"reserve":[0.0,60.0],"total_reserve":60.0})"},
        {"reserve with falling amounts",
         "act_chain_ladder_reserve",
         {{"T", M(kFalling)}},
         R"({"ultimate":[80.0,80.0,80.0],"reserve":[0.0,-10.0,-20.0],"total_reserve":-30.0})"},
        {"simple average 3x3",
         "act_chain_ladder_simple_average",
         {{"T", M(kT3)}},
         R"({"ldf":[1.51363636364,1.16666666667],"ultimate":[175.0,196.0,211.909090909],"total_reserve":119.909090909})"},
        {"simple average 4x4",
         "act_chain_ladder_simple_average",
         {{"T", M(kT4)}},
         R"({"ldf":[1.78939393939,1.15833333333,1.04761904762],)"
         R"("ultimate":[2200.0,2409.52380952,2548.33333333,2822.83994709],"total_reserve":2080.69708995})"},
        {"simple average 2x2",
         "act_chain_ladder_simple_average",
         {{"T", M(kT2)}},
         R"({"ldf":[1.5],"ultimate":[150.0,180.0],"total_reserve":60.0})"},
        {"expected claims, three origins",
         "act_expected_claims_method",
         {{"P", V({1000, 1100, 1200})}, {"elr", 0.7}, {"paid", V({650, 500, 300})}},
         R"({"ultimate":[700.0,770.0,840.0],"reserve":[50.0,270.0,540.0],"total_reserve":860.0})"},
        {"expected claims, one origin",
         "act_expected_claims_method",
         {{"P", V({5000})}, {"elr", 0.65}, {"paid", V({1000})}},
         R"({"ultimate":[3250.0],"reserve":[2250.0],"total_reserve":2250.0})"},
        {"expected claims, paid equals ultimate",
         "act_expected_claims_method",
         {{"P", V({1000})}, {"elr", 0.5}, {"paid", V({500})}},
         R"({"ultimate":[500.0],"reserve":[0.0],"total_reserve":0.0})"},
        {"expected claims, nothing paid and paid above ultimate",
         "act_expected_claims_method",
         {{"P", V({1000, 1000})}, {"elr", 5.0}, {"paid", V({0, 6000})}},
         R"({"ultimate":[5000.0,5000.0],"reserve":[5000.0,-1000.0],"total_reserve":4000.0})"},
        {"Bornhuetter-Ferguson 3x3",
         "act_bornhuetter_ferguson",
         {{"T", M(kT3)}, {"P", V({200, 210, 220})}, {"elr", 0.8}},
         R"({"ultimate":[175.0,192.0,196.377358491],"reserve":[0.0,24.0,76.3773584906],"total_reserve":100.377358491})"},
        {"Bornhuetter-Ferguson 4x4",
         "act_bornhuetter_ferguson",
         {{"T", M(kT4)}, {"P", V({3000, 3200, 3400, 3600})}, {"elr", 0.7}},
         R"({"ultimate":[2200.0,2401.81818182,2517.97520661,2658.0431433],)"
         R"("reserve":[0.0,101.818181818,417.975206612,1358.0431433],"total_reserve":1877.83653173})"},
        // P[1] elr (1 - 1/f[0]) = 210 x 0.8 / 3.
        {"Bornhuetter-Ferguson 2x2 at the largest ratio",
         "act_bornhuetter_ferguson",
         {{"T", M(kT2)}, {"P", V({200, 210})}, {"elr", 5.0}},
         R"({"ultimate":[150.0,470.0],"reserve":[0.0,350.0],"total_reserve":350.0})"},
        {"Bornhuetter-Ferguson without development",
         "act_bornhuetter_ferguson",
         {{"T", M(kFlat)}, {"P", V({1, 2, 3})}, {"elr", 0.9}},
         R"({"ultimate":[100.0,200.0,300.0],"reserve":[0.0,0.0,0.0],"total_reserve":0.0})"},
        {"Bornhuetter-Ferguson with falling amounts",
         "act_bornhuetter_ferguson",
         {{"T", M(kFalling)}, {"P", V({100, 100, 100})}, {"elr", 1.0}},
         R"({"ultimate":[80.0,77.5,75.0],"reserve":[0.0,-12.5,-25.0],"total_reserve":-37.5})"},
        {"Cape Cod 3x3",
         "act_cape_cod",
         {{"T", M(kT3)}, {"P", V({200, 210, 220})}},
         R"({"elr":0.917688855647,"ultimate":[175.0,195.530665669,207.613313388],)"
         R"("reserve":[0.0,27.5306656694,87.6133133882],"total_reserve":115.143979058})"},
        {"Cape Cod 4x4",
         "act_cape_cod",
         {{"T", M(kT4)}, {"P", V({3000, 3200, 3400, 3600})}},
         R"({"elr":0.751137899047,"ultimate":[2200.0,2409.25642168,2548.5100265,2757.25381925],)"
         R"("reserve":[0.0,109.25642168,448.510026497,1457.25381925],"total_reserve":2015.02026742})"},
        // elr = (150 + 120) / (100 + 20 / 1.5); the ratio is not bounded.
        {"Cape Cod 2x2 with a ratio above 500%",
         "act_cape_cod",
         {{"T", M(kT2)}, {"P", V({20, 20})}},
         R"({"elr":8.1,"ultimate":[150.0,174.0],"reserve":[0.0,54.0],"total_reserve":54.0})"},
        {"Cape Cod without development",
         "act_cape_cod",
         {{"T", M(kFlat)}, {"P", V({100, 200, 300})}},
         R"({"elr":1.0,"ultimate":[100.0,200.0,300.0],"reserve":[0.0,0.0,0.0],"total_reserve":0.0})"},
        {"Mack 4x4",
         "act_mack_standard_error",
         {{"T", M(kT4)}},
         R"({"se":[0.0,15.2267485994,34.5563923039,72.2173151114],"total_se":90.6808325843,)"
         R"("sigma2":[1.43939393939,0.263157894737,0.0481119696749]})"},
        {"Mack 5x5",
         "act_mack_standard_error",
         {{"T", M(kT5)}},
         R"({"se":[0.0,0.920569091089,6.21333668409,43.5180914566,89.6552167478],"total_se":105.917008511,)"
         R"("sigma2":[3.75268601892,0.990382028518,0.0174081237911,0.000305985736009]})"},
        {"Mack with every ratio equal to its factor",
         "act_mack_standard_error",
         {{"T", M({{100, 200, 300, 400}, {200, 400, 600, 0}, {300, 600, 0, 0}, {400, 0, 0, 0}})}},
         R"({"se":[0.0,0.0,0.0,0.0],"total_se":0.0,"sigma2":[0.0,0.0,0.0]})"},
        // sigma2[0] = 0 stops the extrapolation of sigma2[2] whatever sigma2[1] is.
        {"Mack with the first ratios all 1.8",
         "act_mack_standard_error",
         {{"T", M({{1000, 1800, 2100, 2200}, {1100, 1980, 2300, 0}, {1200, 2160, 0, 0}, {1300, 0, 0, 0}})}},
         R"({"se":[0.0,0.0,9.46532088758,9.99997429051],"total_se":16.1300854819,"sigma2":[0.0,0.02405002405,0.0]})"},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.name);
        act::NativeResult r = act::dispatch_native(c.key, c.args);
        // A failed ASSERT leaves the whole test, so later cases are not run; it must stop here
        // because the lines below read through r.
        ASSERT_TRUE(r.has_value()) << outputs(r);
        EXPECT_EQ(outputs(r), c.outputs);
        // Exactly zero is stricter than the 1e-9 the runner accepts: the check may find no
        // difference at all.
        EXPECT_EQ(r->residual, 0.0);
    }
}

// The largest triangle, against exact rational arithmetic (and its square root for Mack).
TEST(Reserving, LargestTriangle) {
    // The youngest origin passes through 29 factors here, so lost precision would build up more
    // than in the small triangles, yet all 12 digits must still agree.
    act::NativeResult reserve = act::dispatch_native("act_chain_ladder_reserve", {{"T", largest()}});
    ASSERT_TRUE(reserve.has_value());
    // total_reserve is the last output, so back() reads it; an output added after it would change
    // what is compared.
    EXPECT_EQ(qo::json::write(reserve->entries.back().second), "10273.1105494");
    act::NativeResult mack = act::dispatch_native("act_mack_standard_error", {{"T", largest()}});
    ASSERT_TRUE(mack.has_value());
    // The Mack outputs stand in the order se, total_se, sigma2, and the indices used here and
    // below depend on it.
    EXPECT_EQ(qo::json::write(mack->entries[1].second), "539.284689778");
    // The last standard error belongs to the youngest origin, which has one known cell and the
    // longest way to project.
    EXPECT_EQ(qo::json::write(mack->entries[0].second.as_array().back()), "333.589536629");
    // One variance for each step between ages: 30 ages have 29 steps.
    EXPECT_EQ(mack->entries[2].second.as_array().size(), 29u);
}

// One call that must be turned away and the full sentence it must give. Where the input has two
// faults, the sentence shows which check runs first.
struct Refusal {
    const char* name;
    const char* key;
    qo::ArgMap args;
    const char* sentence;
};

// Takes the triangle by value, so the shared constants stay as they are and each case spoils one
// cell of its own copy. The indices are not checked. with(kT3, 2, 1, 1.0) hits a cell below the
// diagonal, since 2 + 1 is more than the last index 2.
Matrix with(Matrix t, std::size_t i, std::size_t j, double x) {
    t[i][j] = x;
    return t;
}

// A triangle is checked for its number of rows first, then row by row: the length of a row, then
// its cells, before the next row is looked at. Only a good triangle reaches Mack's minimum of four
// origins or the count of premiums, and the count comes before the ratio. Expected claims compares
// the list lengths before it looks at the ratio.
TEST(Reserving, RefusesInItsOwnWordsInCheckOrder) {
    const char* const size = "the triangle needs between 2 and 30 origin years";
    const char* const square = "the triangle must be square (unknown cells written as 0)";
    const char* const cell = "every cell must be a number";
    const char* const known = "every known cumulative amount must be positive";
    const char* const below = "the cells below the latest diagonal must be written as 0";
    const char* const count = "give one premium (exposure) for every origin year";
    const char* const premium = "every premium must be positive";
    const char* const ratio = "the expected loss ratio must lie between 0 and 500%";
    const char* const lengths = "give one premium and one paid amount for every origin year";
    const char* const paid = "every paid amount must be zero or positive";
    // Grows the largest triangle to 31 x 31, so the matrix is still square. The added zero at the
    // end of row 0 lies on the new latest diagonal and would be refused as a known amount, so the
    // size sentence proves that the row count is checked before any cell.
    Matrix big = largest();
    big.push_back(std::vector<double>(30, 0.0));
    for (auto& row : big) row.push_back(0.0);
    // Several cases carry a second fault that must stay unreported. P = {100, 0} with paid = {-1,
    // 5} gives the paid sentence, because premium and paid amount are checked together for one
    // origin before the next. nextafter(5.0, 6.0) is the first double above the limit, while the
    // worked values accept 5.0 itself.
    const Refusal cases[] = {
        {"no rows", "act_chain_ladder_factors", {{"T", M({})}}, size},
        {"one row", "act_chain_ladder_reserve", {{"T", M({{100}})}}, size},
        {"31 rows", "act_chain_ladder_simple_average", {{"T", M(big)}}, size},
        {"rows longer than the count, before any cell",
         "act_chain_ladder_factors",
         {{"T", M({{kNaN, 2, 3, 4}, {1, 2, 3, 0}, {1, 2, 0, 0}})}},
         square},
        {"a bad cell of a row comes before a short row below it",
         "act_chain_ladder_factors",
         {{"T", M({{100, -1, 0}, {100, 0}, {100}})}},
         known},
        {"a short second row", "act_chain_ladder_factors", {{"T", M({{100, 150, 175}, {100, 0}, {100}})}}, square},
        {"a NaN below the diagonal", "act_chain_ladder_reserve", {{"T", M(with(kT3, 2, 2, kNaN))}}, cell},
        {"an infinite known cell", "act_chain_ladder_reserve", {{"T", M(with(kT3, 1, 1, kInf))}}, cell},
        {"a known zero", "act_chain_ladder_reserve", {{"T", M(with(kT3, 2, 0, 0.0))}}, known},
        {"a negative known cell", "act_chain_ladder_simple_average", {{"T", M(with(kT3, 0, 2, -175.0))}}, known},
        {"a 5 below the diagonal", "act_chain_ladder_simple_average", {{"T", M(with(kT3, 1, 2, 5.0))}}, below},
        {"a triangle too small for Mack",
         "act_mack_standard_error",
         {{"T", M(kT3)}},
         "Mack's method needs at least 4 origin years"},
        {"a bad small triangle for Mack", "act_mack_standard_error", {{"T", M(with(kT3, 2, 1, 1.0))}}, below},
        {"a bad triangle before a bad ratio",
         "act_bornhuetter_ferguson",
         {{"T", M(with(kT3, 2, 0, 0.0))}, {"P", V({200, 210})}, {"elr", kNaN}},
         known},
        {"a premium short", "act_bornhuetter_ferguson", {{"T", M(kT3)}, {"P", V({200, 210})}, {"elr", 0.0}}, count},
        {"a premium long", "act_cape_cod", {{"T", M(kT3)}, {"P", V({200, 210, 220, 230})}}, count},
        {"a zero premium", "act_cape_cod", {{"T", M(kT3)}, {"P", V({200, 0, 220})}}, premium},
        {"an infinite premium",
         "act_bornhuetter_ferguson",
         {{"T", M(kT3)}, {"P", V({200, 210, kInf})}, {"elr", 0.8}},
         premium},
        {"a NaN premium", "act_cape_cod", {{"T", M(kT3)}, {"P", V({kNaN, 210, 220})}}, premium},
        {"a zero ratio", "act_bornhuetter_ferguson", {{"T", M(kT3)}, {"P", V({200, 210, 220})}, {"elr", 0.0}}, ratio},
        {"a ratio just above 5",
         "act_bornhuetter_ferguson",
         {{"T", M(kT3)}, {"P", V({200, 210, 220})}, {"elr", std::nextafter(5.0, 6.0)}},
         ratio},
        {"an infinite ratio",
         "act_bornhuetter_ferguson",
         {{"T", M(kT3)}, {"P", V({200, 210, 220})}, {"elr", kInf}},
         ratio},
        {"lists of different lengths",
         "act_expected_claims_method",
         {{"P", V({1000, 1100, 1200})}, {"elr", kNaN}, {"paid", V({650, 500})}},
         lengths},
        {"two empty lists", "act_expected_claims_method", {{"P", V({})}, {"elr", kNaN}, {"paid", V({})}}, lengths},
        {"a negative ratio", "act_expected_claims_method", {{"P", V({1000})}, {"elr", -0.7}, {"paid", V({0})}}, ratio},
        {"a NaN ratio", "act_expected_claims_method", {{"P", V({1000})}, {"elr", kNaN}, {"paid", V({0})}}, ratio},
        {"a zero premium", "act_expected_claims_method", {{"P", V({0})}, {"elr", 0.7}, {"paid", V({0})}}, premium},
        {"an earlier bad paid amount before a later bad premium",
         "act_expected_claims_method",
         {{"P", V({100, 0})}, {"elr", 0.7}, {"paid", V({-1, 5})}},
         paid},
        {"an infinite paid amount",
         "act_expected_claims_method",
         {{"P", V({100})}, {"elr", 0.7}, {"paid", V({kInf})}},
         paid},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // An input that is accepted fails here too, since outputs() then returns JSON without the
        // prefix.
        EXPECT_EQ(outputs(act::dispatch_native(c.key, c.args)), std::string("refused: ") + c.sentence);
    }
}

// A zero written as -0.0 below the diagonal is still a zero; 2 and 30 rows are accepted.
TEST(Reserving, TriangleBoundsThatPass) {
    // The first case passes because -0.0 compares equal to 0; a test of the sign bit would turn it
    // away.
    const qo::ArgMap cases[] = {{{"T", M(with(kT3, 2, 2, -0.0))}}, {{"T", M(kT2)}}, {{"T", largest()}}};
    for (const qo::ArgMap& args : cases) {
        act::NativeResult r = act::dispatch_native("act_chain_ladder_factors", args);
        EXPECT_TRUE(r.has_value()) << outputs(r);
    }
}

// A projected ultimate beyond about 1.34e154 overflows its square: the runtime's Overflow error
// ends the body, and the runner says so in its own words.
TEST(Reserving, MackSquareBeyondTheFloatRangeIsRefused) {
    Matrix t = kT4;
    // Scaling leaves the factors as they were and the zeros at zero, so the triangle still passes
    // its check. The oldest ultimate becomes 2200 x 1e151 = 2.2e154, whose square, 4.8e308, is
    // above the largest double, about 1.8e308.
    for (auto& row : t)
        for (double& x : row) x *= 1e151;
    EXPECT_EQ(outputs(act::dispatch_native("act_mack_standard_error", {{"T", M(t)}})),
              "refused: these inputs are too extreme to compute with");
}

// The work of one run of each body, checks and cleaning included: each +, -, *, /, < and <=, the
// index arithmetic too, counts one step, so a step written twice or left out shows here.
TEST(Reserving, BodiesCostTheStepsOfTheirFormulas) {
    // The counts are exact, so a change to a body that keeps every output but adds or saves one
    // operation still fails. After an intended change the number here has to change with it.
    struct Case {
        const char* key;
        qo::ArgMap args;
        // The counts can be set against each other: the reserve body takes 75 - 53 = 22 steps more
        // than the factors body at three origins and 116 - 87 = 29 more at four, so one more
        // origin adds 7 steps to the part beyond the factors.
        std::uint64_t steps;
    } cases[] = {
        {"act_chain_ladder_factors", {{"T", M(kT3)}}, 53},
        {"act_chain_ladder_factors", {{"T", M(kT4)}}, 87},
        {"act_chain_ladder_reserve", {{"T", M(kT3)}}, 75},
        {"act_chain_ladder_reserve", {{"T", M(kT4)}}, 116},
        {"act_chain_ladder_simple_average", {{"T", M(kT3)}}, 79},
        {"act_chain_ladder_simple_average", {{"T", M(kT4)}}, 122},
        {"act_expected_claims_method", {{"P", V({1000, 1100, 1200})}, {"elr", 0.7}, {"paid", V({650, 500, 300})}}, 28},
        {"act_bornhuetter_ferguson", {{"T", M(kT3)}, {"P", V({200, 210, 220})}, {"elr", 0.8}}, 89},
        {"act_bornhuetter_ferguson", {{"T", M(kT4)}, {"P", V({3000, 3200, 3400, 3600})}, {"elr", 0.7}}, 134},
        {"act_cape_cod", {{"T", M(kT3)}, {"P", V({200, 210, 220})}}, 104},
        {"act_cape_cod", {{"T", M(kT4)}, {"P", V({3000, 3200, 3400, 3600})}}, 154},
        {"act_mack_standard_error", {{"T", M(kT4)}}, 305},
        {"act_mack_standard_error", {{"T", M(kT5)}}, 458},
        {"act_chain_ladder_reserve", {{"T", largest()}}, 3990},
        {"act_mack_standard_error", {{"T", largest()}}, 14033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Runs the body through the counting helper and not through the dispatcher, so that the
        // count covers one run; the runner would run a body again for its check.
        testbodies::CountedRun run = testbodies::run_counted(c.key, c.args);
        // Tested before the steps, since a body that stops early has a count that says nothing
        // about its formula.
        ASSERT_TRUE(run.result.has_value()) << qo::describe(run.result.error());
        EXPECT_EQ(run.steps, c.steps);
    }
}

// Builds the script value the routines take, so they can be called without the dispatcher and
// without the rounding of the bodies.
qo::ScriptValue triangle(const Matrix& t) { return qo::arg_to_value(t); }

// The routines return their values unrounded; the bodies round what they return.
TEST(TriangleRoutines, FactorsAndProjectionUnrounded) {
    Val T = triangle(kT3);
    // A triangle that passes gives back its number of origins, as an int: the text is 3 and not
    // 3.0.
    EXPECT_EQ(qo::value_repr(act::check_triangle(T).get()), "3");
    Val weighted = act::development_factors(T, false);
    // With false the factors are weighted by volume. The second list is built from the oldest age
    // backwards: it ends in 1.0, then 1.1666667, then 1.1666667 x 1.5142857 = 1.7666667.
    EXPECT_EQ(qo::value_repr(weighted.get()),
              "([1.5142857142857142, 1.1666666666666667], [1.7666666666666668, 1.1666666666666667, 1.0])");
    // With true each ratio counts the same whatever its size. Only the first factor changes,
    // because the last step has just one ratio, 175 / 150.
    Val simple = act::development_factors(T, true);
    EXPECT_EQ(qo::value_repr(simple.get()),
              "([1.5136363636363637, 1.1666666666666667], [1.765909090909091, 1.1666666666666667, 1.0])");
    auto [f, F] = act::unpack<2>(weighted);
    // The projection takes the cumulative factors F, not the single steps, and returns the latest
    // diagonal followed by the ultimates. The last one, 212.00000000000003, is what the bodies
    // round to the 212.0 of the worked values.
    EXPECT_EQ(qo::value_repr(act::chain_ladder_project(T, F).get()),
              "([175.0, 168.0, 120.0], [175.0, 196.0, 212.00000000000003])");
    // The triangle is read, never changed.
    EXPECT_EQ(qo::value_repr(T.get()), "[[100.0, 150.0, 175.0], [110.0, 168.0, 0.0], [120.0, 0.0, 0.0]]");
}

} // namespace
