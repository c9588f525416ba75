// The runner's three shapes as the engine answers them, through solve() on a small package whose
// procedures are the test bodies.
#include "bodies.hpp"

#include "qo/solve/solve.hpp"

namespace {

using namespace testbodies;

// Four procedures and nothing else, so no relation can answer in their place. Each is marked
// native and has its formula in the test bodies, which means a key here must match one that run()
// knows. The symbols are the names the requests below use for their inputs.
constexpr std::string_view kPackage = R"({"kinds": {}, "relations": [], "procedures": [
  {"key": "test_accumulated", "name": "Accumulated value", "primary": "AV", "native": true,
   "inputs": [{"symbol": "P", "kind": "number", "meaning": "amount"},
              {"symbol": "i", "kind": "number", "meaning": "rate"},
              {"symbol": "t", "kind": "number", "meaning": "time"}],
   "outputs": [{"symbol": "AV", "kind": "number"}, {"symbol": "PV", "kind": "number"},
               {"symbol": "factor", "kind": "number"}]},
  {"key": "test_loan_payment", "name": "Loan payment", "primary": "R", "native": true,
   "inputs": [{"symbol": "L", "kind": "number", "meaning": "loan"},
              {"symbol": "i", "kind": "number", "meaning": "rate"},
              {"symbol": "n", "kind": "number", "meaning": "payments", "type": "integer"}],
   "outputs": [{"symbol": "R", "kind": "number"}, {"symbol": "a_n", "kind": "number"}]},
  {"key": "test_type_error", "name": "Type error", "primary": "y", "native": true,
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}], "outputs": [{"symbol": "y", "kind": "number"}]},
  {"key": "test_drifting", "name": "Drifting", "primary": "y", "native": true,
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}], "outputs": [{"symbol": "y", "kind": "number"}]}
]})";

// Built on the first call and shared by every later request. The inner m stays writable just long
// enough to receive its dispatcher, then becomes the const static.
const qo::Model& model() {
    static const qo::Model m = [] {
        qo::Model m = *qo::read_package(kPackage);
        // Joins the package to the test bodies: the engine passes the procedure's key and its
        // arguments, and run() picks the body.
        m.native_dispatcher = [](std::string_view key, const qo::ArgMap& args) { return run(key, args); };
        return m;
    }();
    return m;
}

TEST(Solve, RunnerShapesAsOutcomes) {
    // Both sentences come from the engine's own constants, so rewording them there leaves this
    // test valid.
    const std::string defect(qo::kDefectMessage), failed(qo::kFailedChecksMessage);
    // Each expectation is the outcome code, one blank and the message. A solved answer has an
    // empty message, hence the blank at the end of "SOLVED ".
    const std::pair<const char*, std::string> cases[] = {
        {R"({"key": "test_accumulated", "inputs": {"P": 1000, "i": 0.05, "t": 10}})", "SOLVED "},
        {R"({"key": "test_accumulated", "inputs": {"P": 1000, "i": 0.05, "t": 300}})",
         "INVALID_INPUT Accumulated value: the time t must lie between 0 and 200 years."},
        {R"({"key": "test_accumulated", "inputs": {"P": 1e300, "i": 0.99, "t": 200}})",
         "INVALID_INPUT Accumulated value: the result is not a finite number for these inputs."},
        {R"({"key": "test_loan_payment", "inputs": {"L": 1000, "i": 1e-17, "n": 10}})",
         "INVALID_INPUT Loan payment: these inputs are too extreme to compute with."},
        {R"({"key": "test_type_error", "inputs": {"x": 1}})", "INTERNAL_ERROR " + defect},
        {R"({"key": "test_drifting", "inputs": {"x": 4e-9}})", "INTERNAL_ERROR " + failed},
    };
    for (const auto& [request, expected] : cases) {
        SCOPED_TRACE(request);
        // The counter is shared with the test bodies, so it goes back to zero before each request
        // and no case depends on those run before it.
        drift_runs = 0;
        auto answer = qo::json::parse(qo::answer_solve_request(model(), request));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->find("outcome")->as_string() + " " + answer->find("message")->as_string(), expected);
    }
    // The first case must stay the solved one, because its value is checked here: 1000 * 1.05^10 =
    // 1628.894626777..., which to 12 significant digits is 1628.89462678. Comparing the number's
    // text also checks the rounding.
    auto solved = qo::json::parse(qo::answer_solve_request(model(), std::string(cases[0].first)));
    EXPECT_EQ(solved->find("value")->number_text(), "1628.89462678");
}

} // namespace
