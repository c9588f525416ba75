/*
 * Tests how a request becomes an outcome: input texts are read into numbers, a procedure's rules
 * are checked, a native dispatcher or formula trees give the values, and the result is written as
 * JSON. Many tests share one small in-memory model and compare the whole answer text or single
 * fields of the outcome. Its fake dispatcher is steered through ordinary inputs: mode picks
 * success, refusal or defect, and r comes back as the reported residual. Given a FakeField, the
 * dispatcher also records its arguments and calls, which shows whether the native step was
 * reached. Other tests call the number and unit readers, the outcome writers and the request
 * reader directly.
 */
#include "qo/solve/solve.hpp"

#include "qo/model/coerce.hpp"
#include "qo/model/input_json.hpp"
#include "qo/runtime/value.hpp"
#include "qo/solve/limits.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using qo::InputValue;
using qo::json::Value;

// read_plain_number's value, or nothing whatever the fault.
std::optional<double> plain_number(const InputValue& value) {
    // Dropping the fault lets a table hold nullopt for a refusal; the test of the reasons calls
    // read_plain_number itself.
    const auto x = qo::read_plain_number(value);
    return x ? std::optional<double>(*x) : std::nullopt;
}

// NaN compares unequal to itself, so results expected to be NaN are tested with std::isnan, not
// EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Uses EXPECT, since googletest's ASSERT macros need a function returning void. A bad literal is
// therefore reported with its text and the test goes on with a default Value.
Value js(const char* text) {
    auto v = qo::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : Value();
}

// Two steps can fail here, parsing the JSON and building the tree, and each reports the text. The
// fallback is a NaN constant, so a broken literal does not pass for a usable formula.
qo::FormulaTree tree(const char* text) {
    auto t = qo::formula_from_json(js(text));
    EXPECT_TRUE(t.has_value()) << text;
    return t ? *t : qo::FormulaTree::number(kNaN);
}

// Sets a single exponent to 1, which is enough for a base kind. The fixture uses axis 1 for
// metres, 2 for seconds and 4 for kelvin; a compound kind such as speed has to set its exponents
// by hand. The difference flag decides whether a unit's offset counts when a text is read.
qo::KindSpec kind(const char* name, const char* unit, std::size_t axis, bool difference = false) {
    qo::KindSpec k{name, unit, {}, difference};
    k.dim.exps[axis] = qo::Ratio::integer(1);
    return k;
}

// The defaults describe a required number, so the fixture spells out type and required just for
// the inputs that differ.
qo::InputSpec input(const char* symbol, const char* kind, const char* meaning, const char* type = "number",
                    bool required = true) {
    qo::InputSpec in;
    in.symbol = symbol;
    in.kind = kind;
    in.meaning = meaning;
    in.type = type;
    in.required = required;
    return in;
}

// What the fake field library saw and what it answers; the answer is chosen by the "mode" input.
struct FakeField {
    // Holds the arguments of the latest call alone, since each call overwrites it. It stays empty
    // if the dispatcher was not reached.
    qo::ArgMap seen;
    int calls = 0;
};

// A small model: a native procedure "t_move" whose primary output is its second, and a formula
// procedure "t_area" without native code.
qo::Model fixture_model(FakeField* field) {
    // The dispatcher built below keeps the field pointer, so a FakeField must outlive the model;
    // the tests declare it first. A null pointer means that nothing is recorded.
    qo::Model m;
    m.kinds.emplace("length", kind("length", "m", 1));
    // Metres per second needs two exponents, 1 on axis 1 and -1 on axis 2, so the one-axis helper
    // does not fit.
    m.kinds.emplace("speed", qo::KindSpec{"speed", "m/s", {}, false});
    m.kinds["speed"].dim.exps[1] = qo::Ratio::integer(1);
    m.kinds["speed"].dim.exps[2] = qo::Ratio::integer(-1);
    m.kinds.emplace("temperature", kind("temperature", "K", 4));
    m.kinds.emplace("temperature_difference", kind("temperature_difference", "K", 4, true));

    // The primary is deliberately not the first output. The expected answers then show that value,
    // unit and target follow the primary, v, while phrase comes from the first output, w.
    qo::ProcedureSpec move;
    move.key = "t_move";
    move.name = "Move a thing";
    move.method = "v = d/s";
    move.primary = "v";
    // The order matters twice: the refusal of an unknown name lists the inputs in this order, and
    // the choices below are attached by position. dT has an empty type and is still read as a
    // number with a unit.
    move.inputs = {input("d", "length", "distance"),
                   input("T", "temperature", "ambient temperature", "number", false),
                   input("dT", "temperature_difference", "warming", "", false),
                   input("k", "integer", "count", "number", false),
                   input("r", "number", "reported residual", "number", false),
                   input("mode", "number", "what to do", "choice", false),
                   input("vec", "number", "weights", "vector", false)};
    // Index 5 is mode. Inserting an input before it would give the choices to another input.
    move.inputs[5].choices = {"ok", "refuse", "defect"};
    // The outputs carry no expression, because the dispatcher supplies their values.
    move.outputs = {{"w", "number", "first output", {}}, {"v", "speed", "speed reached", {}}};
    // The operator compares the expression with zero, so d = -0.5 breaks this condition. The text
    // in front is what the refusal quotes.
    move.conditions = {{"d > 0", tree(R"({"s": "d"})"), ">"}};
    // The quotation marks in the second assumption make the expected answers cover JSON escaping
    // inside a list.
    move.assumptions = {"no friction", "a \"straight\" line"};
    move.structured_example = "solve('t_move', d=1)";
    move.native = true;
    m.procedures.push_back(move);

    qo::ProcedureSpec area;
    area.key = "t_area";
    area.name = "Area of a rectangle";
    area.method = "A = a b";
    area.primary = "A";
    // The optional label has the type text, which the solver refuses by name when a value is
    // given; leaving it out does no harm.
    area.inputs = {input("a", "length", "side a"), input("b", "length", "side b"),
                   input("label", "number", "a label", "text", false)};
    // The second output is a to the rational power 1/2. With a = -4 and b = 1 the area is
    // computable but the root is not real, and that alone refuses the whole request.
    area.outputs = {{"A", "area", "area", tree(R"({"*": [{"s": "a"}, {"s": "b"}]})")},
                    {"root", "number", "square root of a", tree(R"({"^": [{"s": "a"}, {"q": [1, 2]}]})")}};
    // The self-check equation names the output A beside the inputs, so it is evaluated with the
    // computed value: for a = 4 and b = 0.5 both sides are 2.
    area.equations = {{tree(R"({"s": "A"})"), tree(R"({"*": [{"s": "a"}, {"s": "b"}]})")}};
    area.structured_example = "solve('t_area', a=1, b=2)";
    m.procedures.push_back(area);
    // Kinds are referred to by name, so this one can be added after the procedure that mentions
    // it.
    m.kinds.emplace("area", qo::KindSpec{"area", "m^2", {}, false});
    m.kinds["area"].dim.exps[1] = qo::Ratio::integer(2);

    // Stands in for the native library. A failure with a message is reported as invalid input
    // under the procedure's name; an empty failure is reported as an internal error without
    // details.
    m.native_dispatcher = [field](std::string_view key,
                                  const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        // Recording comes before the key and the mode are looked at, so calls that end in a
        // refusal or a defect are counted too.
        if (field) field->seen = args, ++field->calls;
        if (key != "t_move") return std::unexpected(qo::NativeFailure{});
        auto mode = args.find("mode");
        // std::get throws unless the argument is a string. The comparisons below are exact and in
        // lower case, so they rely on the solver handing over the declared choice: the input
        // 'Refuse' arrives as 'refuse'.
        std::string what = mode == args.end() ? "ok" : std::get<std::string>(mode->second);
        if (what == "refuse")
            return std::unexpected(
                qo::NativeFailure{"the interest rate i must lie between 0 and 100% (write 5% or 0.05)"});
        if (what == "defect") return std::unexpected(qo::NativeFailure{});
        auto r = args.find("r");
        qo::NativeOutput out;
        // The numbers are built from text, and their spelling survives into the answer: 2.50 is
        // not shortened to 2.5. The entry note is not a declared output, yet it is passed on with
        // an empty unit.
        out.entries = {{"w", Value::number("2.50")}, {"v", Value::number("1000.0")}, {"note", Value("fine")}};
        // Returning r as the residual lets a test place it exactly at, above or below the limit of
        // the solver's check. Without r it is 0, which passes.
        out.residual = r == args.end() ? 0.0 : std::get<double>(r->second);
        return out;
    };
    return m;
}

// Builds a list of pairs, not a map, so order and repeated names reach the solver as written; the
// test of repeated inputs depends on that.
qo::RequestInputs in(std::initializer_list<std::pair<const char*, InputValue>> entries) {
    qo::RequestInputs out;
    for (const auto& [name, value] : entries) out.emplace_back(name, value);
    return out;
}

InputValue txt(const char* s) { return InputValue::text(s); }
InputValue num(double d) { return InputValue::number(d); }
InputValue integer(std::int64_t i) { return InputValue::integer(i); }

// Solves without a target and renders the outcome, so that a comparison covers which members are
// present and in what order as well as their values.
std::string solved(const qo::Model& m, const char* key, const qo::RequestInputs& inputs) {
    return qo::outcome_to_json(qo::solve(m, key, inputs, std::nullopt));
}

// The full answer for d = 2 km with no other number given: si holds the distance in metres,
// 2000.0, and value repeats the entry v. Several tests compare with it, so a change to the
// fixture's texts or numbers has to be made here too.
const char* const kSolvedMove =
    R"({"outcome":"SOLVED","message":"","value":1000.0,"unit":"m/s","solved_for":"v","si":[["d",2000.0]],)"
    R"("values":[["w",2.50,""],["v",1000.0,"m/s"],["note","fine",""]],"target":"v","phrase":"first output",)"
    R"("assumptions":["no friction","a \"straight\" line"],"name":"Move a thing","equation":"v = d/s"})";

// Takes both procedures through reading, missing inputs, rules, computing and the final check. The
// comparison is on exact text, so wording and punctuation count.
TEST(Solve, EveryPathGivesItsOutcomeAndMessage) {
    FakeField field;
    const qo::Model m = fixture_model(&field);
    struct Case {
        const char* key;
        qo::RequestInputs inputs;
        std::string expected;
    };
    // The members present show how far a request came. A reading error or a missing input leaves
    // just outcome, message, value and unit. A broken rule or a refusal while computing adds
    // solved_for and si. A residual of 2e-9 also brings unit, target, phrase, name and equation,
    // but no values. In the last refusal of t_area, 1e-200 times 1e-200 is about 1e-400, too small
    // for a double, so it is refused instead of being shown as 0.
    const Case cases[] = {
        {"t_nothing", in({{"d", integer(1)}}),
         R"({"outcome":"INVALID_INPUT","message":"unknown capability 't_nothing'","value":null,"unit":null})"},
        {"t_move", in({{"D", integer(1)}}),
         R"({"outcome":"INVALID_INPUT","message":"'D' is not an input of t_move. It takes: d (distance), )"
         R"(T (ambient temperature), dT (warming), k (count), r (reported residual), mode (what to do), )"
         R"(vec (weights).","value":null,"unit":null})"},
        {"t_move", in({{"d", integer(1)}, {"r", txt("1/0")}}),
         R"({"outcome":"INVALID_INPUT","message":"r='1/0' is not a number.","value":null,"unit":null})"},
        {"t_move", in({{"d", txt("fast")}}),
         R"({"outcome":"INVALID_INPUT","message":"cannot read d='fast': give a number and a unit of length )"
         R"((e.g. '3 m').","value":null,"unit":null})"},
        {"t_move", in({{"d", integer(1)}, {"dT", txt("2 parsec")}}),
         R"({"outcome":"INVALID_INPUT","message":"cannot read dT='2 parsec': give a number and a unit of )"
         R"(temperature difference (e.g. '3 K').","value":null,"unit":null})"},
        {"t_move", in({{"d", txt("3 s")}}),
         R"({"outcome":"INVALID_INPUT","message":"d is a length: its unit must be like m, not 's'.",)"
         R"("value":null,"unit":null})"},
        {"t_area", in({{"a", integer(1)}, {"label", txt("x")}}),
         R"({"outcome":"INVALID_INPUT","message":"label: a text input is not supported by this build.",)"
         R"("value":null,"unit":null})"},
        {"t_move", in({{"d", integer(1)}, {"mode", txt("stop")}}),
         R"({"outcome":"INVALID_INPUT","message":"mode: one of ok, refuse, defect; got 'stop'.",)"
         R"("value":null,"unit":null})"},
        {"t_move", in({{"d", integer(1)}, {"vec", integer(5)}}),
         R"({"outcome":"INVALID_INPUT","message":"vec: expected a vector, got 5.","value":null,"unit":null})"},
        {"t_move", in({{"k", integer(2)}}),
         R"({"outcome":"NEEDS_INPUT","message":"t_move needs d (distance). Example: solve('t_move', d=1).",)"
         R"("value":null,"unit":null})"},
        {"t_area", in({}),
         R"({"outcome":"NEEDS_INPUT","message":"t_area needs a, b (side a; side b). Example: )"
         R"(solve('t_area', a=1, b=2).","value":null,"unit":null})"},
        {"t_move", in({{"d", integer(1)}, {"k", num(2.5)}}),
         R"({"outcome":"INVALID_INPUT","message":"Move a thing: k must be a whole number.","value":null,)"
         R"("unit":null,"solved_for":"v","si":[["d",1.0],["k",2.5]]})"},
        {"t_move", in({{"d", num(-0.5)}}),
         R"({"outcome":"INVALID_INPUT","message":"Move a thing: the condition d > 0 does not hold for these )"
         R"(inputs.","value":null,"unit":null,"solved_for":"v","si":[["d",-0.5]]})"},
        {"t_move", in({{"d", txt("2 km")}, {"mode", txt("Refuse")}}),
         R"({"outcome":"INVALID_INPUT","message":"Move a thing: the interest rate i must lie between 0 and 100% )"
         R"((write 5% or 0.05).","value":null,"unit":null,"solved_for":"v","si":[["d",2000.0]]})"},
        {"t_move", in({{"d", integer(1)}, {"mode", txt("defect")}}),
         R"({"outcome":"INTERNAL_ERROR","message":"Internal error: this is a defect in the engine, not a property )"
         R"(of your question. Please report it with the question.","value":null,"unit":null})"},
        {"t_move", in({{"d", txt("2km")}, {"r", num(2e-9)}}),
         R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am )"
         R"(not showing it.","value":null,"unit":"m/s","solved_for":"v","si":[["d",2000.0],["r",2e-9]],)"
         R"("target":"v","phrase":"first output","assumptions":["no friction","a \"straight\" line"],)"
         R"("name":"Move a thing","equation":"v = d/s"})"},
        {"t_move", in({{"d", txt("2 km")}}), kSolvedMove},
        {"t_area", in({{"a", integer(-4)}, {"b", integer(1)}}),
         R"({"outcome":"INVALID_INPUT","message":"Area of a rectangle: root has no real value for these inputs.",)"
         R"("value":null,"unit":null,"solved_for":"A","si":[["a",-4.0],["b",1.0]]})"},
        {"t_area", in({{"a", txt("1e-200")}, {"b", txt("1e-200 m")}}),
         R"({"outcome":"INVALID_INPUT","message":"Area of a rectangle: with these inputs, A comes out at about )"
         R"(1e-400, smaller than the smallest number this program can represent (about 1e-308): it is )"
         R"(effectively zero..","value":null,"unit":null,"solved_for":"A","si":[["a",1e-200],["b",1e-200]]})"},
        {"t_area", in({{"a", integer(4)}, {"b", txt("0.5")}}),
         R"({"outcome":"SOLVED","message":"","value":2.0,"unit":"m^2","solved_for":"A","si":[["a",4.0],)"
         R"(["b",0.5]],"values":[["A",2.0,"m^2"],["root",2.0,""]],"target":"A","phrase":"area",)"
         R"("name":"Area of a rectangle","equation":"A = a b"})"},
    };
    for (const auto& c : cases) {
        // The expected text serves as the label of a case, since it names both the outcome and the
        // reason.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(solved(m, c.key, c.inputs), c.expected);
    }
}

TEST(Solve, DefectsOfTheModelAreInternalErrors) {
    // Faults in the model share one fixed answer, so the five cases below can be compared with the
    // same text, which says nothing about the cause.
    const std::string defect = qo::outcome_to_json(qo::internal_error_outcome());
    qo::Model m = fixture_model(nullptr);
    // A native procedure the dispatcher does not know.
    m.procedures[0].key = "t_unknown_to_field";
    EXPECT_EQ(solved(m, "t_unknown_to_field", in({{"d", integer(1)}})), defect);

    // The model is built afresh so that the renamed key of the previous case does not carry over.
    m = fixture_model(nullptr);
    m.native_dispatcher = nullptr;
    EXPECT_EQ(solved(m, "t_move", in({{"d", integer(1)}})), defect);

    m = fixture_model(nullptr);
    // Removes the formula of root, which is not the primary output. A missing expression there
    // still fails the whole solve.
    m.procedures[1].outputs[1].expr.reset();
    EXPECT_EQ(solved(m, "t_area", in({{"a", integer(1)}, {"b", integer(1)}})), defect);

    m = fixture_model(nullptr);
    // e to the power 1000 is about 1e434, beyond the largest double of about 1.8e308. This
    // overflow counts as a defect, whereas the product that comes out too small is reported as
    // invalid input.
    m.procedures[1].outputs[0].expr = tree(R"({"f": "exp", "a": [{"s": "a"}]})");
    EXPECT_EQ(solved(m, "t_area", in({{"a", integer(1000)}, {"b", integer(1)}})), defect); // overflows
    m.procedures[1].outputs[0].expr = tree(R"({"s": "zz"})");
    EXPECT_EQ(solved(m, "t_area", in({{"a", integer(1)}, {"b", integer(1)}})), defect); // unknown symbol
}

TEST(Solve, FormulaSelfCheckFailsOnAWrongEquationOrOneThatCannotBeEvaluated) {
    qo::Model m = fixture_model(nullptr);
    // The right side becomes a b + 1e-6. With a = 4 and b = 1 the output A is 4 and the equation
    // gives 4.000001, a gap far above one billionth whether taken absolutely or relative to 4.
    m.procedures[1].equations[0].rhs = tree(R"({"+": [{"*": [{"s": "a"}, {"s": "b"}]}, {"n": 1e-6}]})");
    auto o = qo::solve(m, "t_area", in({{"a", integer(4)}, {"b", integer(1)}}), std::nullopt);
    EXPECT_EQ(o.outcome, qo::kInternalError);
    EXPECT_EQ(o.message, qo::kFailedChecksMessage);
    // The outputs can still be computed here; just the check cannot. An equation that cannot be
    // evaluated must not count as passed.
    m.procedures[1].equations[0].rhs = tree(R"({"s": "missing"})");
    EXPECT_EQ(qo::solve(m, "t_area", in({{"a", integer(4)}, {"b", integer(1)}}), std::nullopt).outcome,
              qo::kInternalError);
}

TEST(Solve, ResidualAtMostOneBillionthIsSolved) {
    const qo::Model m = fixture_model(nullptr);
    // The limit itself is accepted, and std::nextafter gives the very next double above it, which
    // pins the comparison as inclusive. NaN must fail as well: a test written as "residual greater
    // than the limit" would let it through, because comparisons with NaN are false.
    const std::pair<double, std::string_view> cases[] = {
        {0.0, qo::kSolved},         {1e-9, qo::kSolved},        {std::nextafter(1e-9, 1.0), qo::kInternalError},
        {kInf, qo::kInternalError}, {kNaN, qo::kInternalError},
    };
    for (const auto& [residual, code] : cases) {
        SCOPED_TRACE(residual);
        auto o = qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", num(residual)}}), std::nullopt);
        EXPECT_EQ(o.outcome, code);
        // A failed check withholds both the primary value and the list of values, while the unit
        // stays.
        EXPECT_EQ(o.value.has_value(), code == qo::kSolved);
        EXPECT_EQ(o.values.empty(), code != qo::kSolved);
        EXPECT_EQ(o.unit, "m/s");
    }
}

TEST(Solve, ReadsNumbersIntoSiAndHandsTheArgumentsToTheField) {
    FakeField field;
    const qo::Model m = fixture_model(&field);
    struct Case {
        const char* symbol;
        InputValue value;
        double si;
    };
    // Expected values are in SI and compared exactly. The pair T and dT shows what the difference
    // flag does: 20 °C is 20 + 273.15 = 293.15 K as a temperature but 20 K as a warming.
    const Case cases[] = {
        {"d", integer(1000), 1000.0}, {"d", num(1000.0), 1000.0},    {"d", txt("1000"), 1000.0},
        {"d", txt(" 3km"), 3000.0},   {"d", txt("2.5e3 m"), 2500.0}, {"d", txt("+.5 km "), 500.0},
        {"T", txt("20 °C"), 293.15}, // offset counts for an absolute temperature
        {"dT", txt("20 °C"), 20.0},  // but not for a difference
        {"T", integer(300), 300.0},  // a bare number takes the kind's SI unit
        {"r", txt("1 000"), 1000.0}, // digit groups of a plain number join
        {"r", txt("1/4"), 0.25},      {"r", txt("-3e2"), -300.0},    {"r", InputValue::json(Value(true)), 1.0},
        {"k", txt("1e999"), kInf}, // infinite values pass the whole-number test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol + (" = " + qo::input_value_repr(c.value)));
        // The required d comes first so that the other symbols can be tested alone. When the case
        // is about d itself it is given twice, and the later value counts.
        qo::RequestInputs inputs = in({{"d", integer(1)}});
        inputs.emplace_back(c.symbol, c.value);
        auto o = qo::solve(m, "t_move", inputs, std::nullopt);
        // Being solved is not required, because r also serves as the residual: r = 1000 reaches
        // the dispatcher and then fails the final check. What matters is that reading and the
        // rules let the request through.
        ASSERT_NE(o.outcome, qo::kInvalidInput) << o.message;
        ASSERT_TRUE(field.seen.contains(c.symbol));
        // Integers and JSON true arrive as doubles too, so one alternative of the argument type is
        // enough here.
        EXPECT_EQ(std::get<double>(field.seen.at(c.symbol)), c.si);
    }
}

TEST(Solve, RepeatedInputKeepsItsFirstPlaceAndLastValue) {
    FakeField field;
    const qo::Model m = fixture_model(&field);
    // T and mode are given twice. T keeps position 0 but takes 310, and the second spelling, OK,
    // is handed on as the declared choice ok.
    auto o = qo::solve(
        m, "t_move",
        in({{"T", integer(300)}, {"d", integer(1)}, {"mode", txt("ok")}, {"T", integer(310)}, {"mode", txt("OK")}}),
        std::nullopt);
    ASSERT_EQ(o.outcome, qo::kSolved);
    // mode is text, so si has two entries although three inputs were given.
    ASSERT_EQ(o.si.size(), 2u);
    EXPECT_EQ(o.si[0].symbol, "T");
    EXPECT_EQ(o.si[0].value, 310.0);
    EXPECT_EQ(o.si[1].symbol, "d");
    EXPECT_EQ(std::get<std::string>(field.seen.at("mode")), "ok");
    // Inputs as read: the numbers in order with their kinds' units, then the texts.
    ASSERT_EQ(o.inputs.size(), 3u);
    EXPECT_EQ(o.inputs[0].symbol, "T");
    EXPECT_EQ(o.inputs[0].unit, "K");
    EXPECT_EQ(o.inputs[0].si, 310.0);
    EXPECT_EQ(o.inputs[1].unit, "m");
    EXPECT_EQ(o.inputs[2].symbol, "mode");
    EXPECT_EQ(o.inputs[2].text, "ok");
    EXPECT_EQ(o.inputs[2].unit, "");
    // A text input has no SI number, and NaN marks that instead of a 0 that could be taken for a
    // value.
    EXPECT_TRUE(std::isnan(o.inputs[2].si));
}

TEST(Solve, ReadingErrorsComeBeforeMissingInputsWhichComeBeforeRulesAndTheField) {
    FakeField field;
    const qo::Model m = fixture_model(&field);
    // An unreadable value is found while reading, before d is missed.
    EXPECT_EQ(qo::solve(m, "t_move", in({{"r", txt("x")}}), std::nullopt).message, "r='x' is not a number.");
    // d missing, and k not whole: the missing input is reported; the field is never called.
    EXPECT_EQ(qo::solve(m, "t_move", in({{"k", num(0.5)}}), std::nullopt).outcome, qo::kNeedsInput);
    // Whole numbers are checked before conditions.
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", integer(-1)}, {"k", num(0.5)}}), std::nullopt).message,
              "Move a thing: k must be a whole number.");
    // NaN is not a whole number, although infinity passes the same test. The distance is valid
    // here, so nothing else could cause the refusal.
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", integer(1)}, {"k", num(kNaN)}}), std::nullopt).message,
              "Move a thing: k must be a whole number.");
    // None of the four requests may reach the dispatcher: native code can rely on inputs that are
    // complete and satisfy the rules.
    EXPECT_EQ(field.calls, 0);
}

TEST(Solve, TargetNeverChangesAProcedureOutcome) {
    const qo::Model m = fixture_model(nullptr);
    // One target names a secondary output, one the primary and one no output. The whole answer
    // stays the same, including its own target member, which remains v.
    for (const char* target : {"w", "v", "nonsense"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(qo::outcome_to_json(qo::solve(m, "t_move", in({{"d", txt("2 km")}}), std::string(target))),
                  kSolvedMove);
    }
}

TEST(Solve, ConditionOperators) {
    struct Case {
        const char* op;
        double d;
        bool holds;
    };
    // The number is compared with zero. The operator != needs a distance from zero: 1e-11 is
    // enough and 1e-13 is not. The operators == and = do not hold even at 0, and NaN fails with >=
    // and != alike.
    const Case cases[] = {
        {">", 1, true},    {">", 0, false},  {"<", -1, true},  {"<", 0, false},     {">=", 0, true},
        {">=", -1, false}, {"<=", 0, true},  {"<=", 1, false}, {"!=", 1e-11, true}, {"!=", 1e-13, false},
        {"!=", -1, true},  {"==", 0, false}, {"=", 0, false},  {">=", kNaN, false}, {"!=", kNaN, false},
    };
    for (const auto& c : cases) {
        // std::to_string prints six decimals, so 1e-11 and 1e-13 both appear as 0.000000 in the
        // trace.
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.d));
        qo::Model m = fixture_model(nullptr);
        // Replaces d > 0 by a condition on r, which the dispatcher also returns as the residual.
        // With r = 1 a held condition is followed by a failed final check, so the test compares
        // the message and not the outcome code.
        m.procedures[0].conditions = {{"x", tree(R"({"s": "r"})"), c.op}};
        auto o = qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", num(c.d)}}), std::nullopt);
        // A held condition lets the field run; a residual of exactly 0 is then SOLVED.
        if (c.holds)
            EXPECT_NE(o.message, "Move a thing: the condition x does not hold for these inputs.");
        else
            EXPECT_EQ(o.message, "Move a thing: the condition x does not hold for these inputs.");
    }
    // A condition without a real value fails whatever its operator.
    qo::Model m = fixture_model(nullptr);
    // The square root of -1 is not real. The operator != would accept any number clearly away from
    // zero, so the refusal can come only from the missing value.
    m.procedures[0].conditions = {{"sqrt", tree(R"({"^": [{"s": "d"}, {"n": 0.5}]})"), "!="}};
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", integer(-1)}}), std::nullopt).message,
              "Move a thing: the condition sqrt does not hold for these inputs.");
}

TEST(Solve, NumberOfAKindTheModelLacksIsAPlainNumber) {
    FakeField field;
    qo::Model m = fixture_model(&field);
    // With no kinds left, the input d has no unit to convert from: "2 km" is refused, while a bare
    // 2 is read as it stands and the result carries an empty unit.
    m.kinds.clear();
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", txt("2 km")}}), std::nullopt).message, "d='2 km' is not a number.");
    auto o = qo::solve(m, "t_move", in({{"d", txt("2")}}), std::nullopt);
    EXPECT_EQ(o.outcome, qo::kSolved);
    EXPECT_EQ(o.unit, ""); // the primary's kind is unknown now
    EXPECT_EQ(o.inputs[0].unit, "");
}

TEST(SplitValueUnit, ReadsANumberAndTheUnitAfterIt) {
    struct Case {
        InputValue value;
        std::optional<std::pair<double, std::string>> expected;
    };
    // A bare number takes the default unit given in the call, here m/s^2. An e without digits
    // after it is no exponent but the start of the unit, so "4e+ m" is 4 with the unit "e+ m".
    // Unicode spaces at the ends are dropped. JSON booleans are refused here, although
    // read_plain_number takes them as 0 and 1.
    const Case cases[] = {
        {txt("3km"), {{3.0, "km"}}},
        {txt("2.5e3 m"), {{2500.0, "m"}}},
        {txt("4e"), {{4.0, "e"}}},
        {txt("4e+ m"), {{4.0, "e+ m"}}},
        {txt("12"), {{12.0, "m/s^2"}}},
        {txt("\u3000-.5\u00a0"), {{-0.5, "m/s^2"}}},
        {txt("5. s"), {{5.0, "s"}}},
        {txt("1E-2km"), {{0.01, "km"}}},
        // The number as every reader reads it: grouped, with a minus sign, or a fraction; one that
        // the text after it would continue is none ("1,000 m" was 1 with the unit ",000 m").
        {txt("1,000 m"), {{1000.0, "m"}}},
        {txt("1\u00a0000 m"), {{1000.0, "m"}}},
        {txt("\u22125 m"), {{-5.0, "m"}}},
        {txt("3/4 m"), {{0.75, "m"}}},
        {txt("1,5 m"), std::nullopt},
        {txt("1.2.3 m"), std::nullopt},
        {txt("1,000,00 m"), std::nullopt},
        {txt("- 3"), std::nullopt},
        {txt("."), std::nullopt},
        {txt("  "), std::nullopt},
        {txt(""), std::nullopt},
        {txt("km 3"), std::nullopt},
        {integer(7), {{7.0, "m/s^2"}}},
        {num(-0.25), {{-0.25, "m/s^2"}}},
        {InputValue::json(Value()), std::nullopt},
        {InputValue::json(Value(true)), std::nullopt},
        {InputValue::json(js("[1]")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::input_value_repr(c.value));
        auto r = qo::split_value_unit(c.value, "m/s^2");
        ASSERT_EQ(r.has_value(), c.expected.has_value());
        // Both sides lack a value at this point, so a refusal was expected and there is nothing
        // more to compare.
        if (!r) continue;
        EXPECT_EQ(r->number, c.expected->first);
        EXPECT_EQ(r->unit, c.expected->second);
    }
    // A NaN given as a number, not as text, is passed through and not refused.
    EXPECT_TRUE(std::isnan(qo::split_value_unit(num(kNaN), "m")->number));
}

TEST(ReadPlainNumber, RefusesLettersAndZeroDenominatorsAndReadsPercentages) {
    struct Case {
        InputValue value;
        std::optional<double> expected;
    };
    // The words inf and nan are refused as texts, with a percent sign or a denominator too. A
    // percent sign is accepted once, at the end and not after a fraction, so "1 000%" is 10 and
    // "3/4%" is nothing. Underscores may group digits, as in 1_000.
    const Case cases[] = {
        {txt("1 000"), 1000.0},
        {txt("3/4"), 0.75},
        {txt("-1/8"), -0.125},
        {txt("1e3"), 1000.0},
        {txt(" 2E-1 "), 0.2},
        {txt("1_000"), 1000.0},
        {txt("1/0"), {}},
        {txt("inf"), {}},
        {txt("nan"), {}},
        {txt("5 km"), {}},
        {txt("5%"), 0.05},
        {txt(" 3 % "), 0.03},
        {txt("99%"), 0.99},
        {txt("1 000%"), 10.0},
        {txt("%5"), {}},
        {txt("5%%"), {}},
        {txt("5 % 3"), {}},
        {txt("%"), {}},
        {txt("3/4%"), {}},
        {txt("inf%"), {}},
        {txt("5 km%"), {}},
        {txt("1,5"), {}},
        {txt(""), {}},
        {txt("π"), {}},
        {txt("1/x"), {}},
        {txt("/2"), {}},
        {txt("inf/1"), {}},
        {integer(-3), -3.0},
        {num(0.5), 0.5},
        {InputValue::json(Value(false)), 0.0},
        {InputValue::json(Value()), {}},
        {InputValue::json(js("{}")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::input_value_repr(c.value));
        EXPECT_EQ(plain_number(c.value), c.expected);
    }
}

// A refusal carries its reason, so that the sentence advising how to write the number needs no
// second reading of the text.
TEST(ReadPlainNumber, SaysWhyATextIsNoNumber) {
    // The comma fault is kept for texts that would be numbers with a point in place of the comma.
    // In "1,5 km" the letters would remain, so it gets the general fault, as does "12 5", which
    // has no comma.
    const std::pair<InputValue, qo::NumberFault> cases[] = {
        {txt("1,5"), qo::NumberFault::decimal_comma},
        {txt("0,500"), qo::NumberFault::decimal_comma},
        {txt("1,5e3"), qo::NumberFault::decimal_comma},
        {txt("12 5"), qo::NumberFault::not_a_number},
        {txt("1,5 km"), qo::NumberFault::not_a_number},
        {txt("inf"), qo::NumberFault::not_a_number},
        {InputValue::json(Value()), qo::NumberFault::not_a_number},
    };
    for (const auto& [value, fault] : cases) {
        SCOPED_TRACE(qo::input_value_repr(value));
        const auto x = qo::read_plain_number(value);
        // The streamed *x is evaluated only when the assertion fails, which is when x does hold a
        // value.
        ASSERT_FALSE(x.has_value()) << *x;
        EXPECT_EQ(x.error(), fault);
    }
}

// White space inside a number stands only between digit groups of three, counted from the decimal
// point (or the end) and from the point in the fraction; anywhere else it makes the number unreadable,
// so a pasted column or a mistyped digit is never read as one number run together.
TEST(ReadPlainNumber, WhiteSpaceOnlyBetweenDigitGroups) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // In the fraction the last group may be shorter, so "1 000.123 45" is 1000.12345, but a short
    // group may not come first, as in "0.12 345". Spaces around the slash or before the percent
    // sign are accepted, those next to a sign, a point or an exponent are not. Each side of a
    // fraction is grouped by itself: "1/2 000" is 1 over 2000, or 0.0005.
    const Case cases[] = {
        {"1 000", 1000.0},
        {"12 345 678.25", 12345678.25},
        {"1 000 000", 1000000.0},
        {"-1 000", -1000.0},
        {"1\u00a0000", 1000.0},             // no-break space
        {"1\u202f000\u2009000", 1000000.0}, // narrow no-break and thin spaces
        {"1  000", std::nullopt},           // one mark between two groups, never a run
        {"0.123 456", 0.123456},
        {"1 000.123 45", 1000.12345},
        {"1 000e3", 1000000.0},
        {"3 / 4", 0.75},
        {"1 000/8", 125.0},
        {"1 000 %", 10.0},
        {"12 5", std::nullopt},
        {"1 2", std::nullopt},
        {"2 1 3", std::nullopt},
        {"2\n1\n3", std::nullopt},
        {"5 5%", std::nullopt},
        {"1 0000", std::nullopt},
        {"1000 000", std::nullopt},
        {"1 00", std::nullopt},
        {"0.12 345", std::nullopt},
        {"0.123 4567", std::nullopt},
        {"1 000 .5", std::nullopt},
        {"1 000. 5", std::nullopt},
        {"- 5", std::nullopt},
        {"1 e3", std::nullopt},
        {"1e 3", std::nullopt},
        {"1e3 000", std::nullopt},
        {"1 2/4", std::nullopt},
        {"1/2 000", 0.0005},
        {"1/20 00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plain_number(txt(c.text)), c.expected);
    }
    // The same rule has to hold through solve: a pasted "2 1 3" must end as a refusal before the
    // dispatcher runs, not as 213.
    FakeField field;
    const qo::Model m = fixture_model(&field);
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", txt("2 1 3")}}), std::nullopt).message,
              "r='2 1 3' is not a number.");
    EXPECT_EQ(field.calls, 0);
}

// A percent is read by moving the decimal exponent of its text: "1.1%" is the double of "0.011"
// (float("0.011") in Python), not 1.1 / 100, which is one unit in the last place above it.
TEST(ReadPlainNumber, APercentIsTheDoubleOfTheShiftedText) {
    // "1.1e1%" has its exponent moved from 1 to -1 and is read as 0.11. The last two cases sit at
    // the ends of the range: 1e-322 is subnormal, where reading first and dividing afterwards
    // would round twice, and the other starts from the largest double.
    const std::pair<const char*, double> cases[] = {
        {"1.1%", 0.011},      {"0.07%", 0.0007},   {"7%", 0.07},
        {"57%", 0.57},        {"0.3%", 0.003},     {"2.675%", 0.02675},
        {"-1.1%", -0.011},    {"1.1e1%", 0.11},    {"110e-2%", 0.011},
        {"1_000.5%", 10.005}, {"1e-320%", 1e-322}, {"1.7976931348623157e308%", 1.7976931348623157e306},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The comparison is exact, since a tolerance would hide the one-unit difference this test
        // is about.
        EXPECT_EQ(plain_number(txt(text)), expected);
    }
}

// A number field reads a text as a list entry does, or both refuse it: the field once refused
// "1,000" and "−5" that an entry read, and read "1⏎000" as 1000 and "1.1/100" a unit above 0.011.
TEST(ReadPlainNumber, ReadsATextAsAListEntryDoes) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // A quotient is taken from the exact decimals and rounded once, because dividing two already
    // rounded doubles can land on a neighbour. Line ends and tabs do not join digits, although a
    // space can. A grouped number may not begin with a lone zero, as in "0 500", and an underscore
    // needs a group of three after it, so "1_5" is refused.
    const Case cases[] = {
        {"1,000", 1000.0},
        {"12,345.5", 12345.5},
        {"-1,000", -1000.0},
        {"\u22125", -5.0},
        {"\uff0d5", -5.0},
        {"1.1/100", 0.011},              // float(Fraction('1.1') / 100)
        {"0.1/0.3", 0.3333333333333333}, // float(Fraction('0.1') / Fraction('0.3'))
        {"1\n000", std::nullopt},
        {"1\r000", std::nullopt},
        {"1\r\n000", std::nullopt},
        {"1\u2028000", std::nullopt},
        {"1\u2029000", std::nullopt},
        {"1\u0085000", std::nullopt},
        {"100\t200", std::nullopt},
        {"5\n%", std::nullopt},
        {"0 500", std::nullopt},
        {"0,010", std::nullopt},
        {"1_5", std::nullopt},
        {"1.0_5", std::nullopt},
        {"1e1_0", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plain_number(txt(c.text)), c.value);
        // Both readers are held to the same expected value, so a change to one that is not made to
        // the other fails here.
        const auto entry = qo::input_to_number(txt(c.text), "x");
        EXPECT_EQ(entry ? std::optional<double>(*entry) : std::nullopt, c.value);
    }
    // A decimal comma is refused with how to write the number.
    const qo::Model m = fixture_model(nullptr);
    // The comma fault is what brings in this advice; the general fault ends the sentence at "is
    // not a number."
    EXPECT_EQ(qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", txt("0,500")}}), std::nullopt).message,
              "r='0,500' is not a number: a comma only groups digits in threes, so write a decimal with a point (0.5, "
              "not 0,5).");
}

// A refusal quotes a long text by its first 60 characters and says how long it is; a short text
// is quoted whole, as before.
TEST(Solve, ARefusalQuotesALongTextByItsStart) {
    const qo::Model m = fixture_model(nullptr);
    // These lengths put the cut where it matters: 60 characters are quoted whole, and a
    // 59-character start leaves room for exactly one more.
    const std::string x60(60, 'x'), a59(59, 'a'), newlines(30, '\n');
    std::string escaped;
    // A line feed is shown as eight characters but counts as one, both for the cut and for the
    // stated length.
    for (int k = 0; k < 30; ++k) escaped += "<U+000A>";
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The 700001-character text stays below the limit of 750000 bytes, so it is refused for its
    // content and not its length. With 59 letters and two "é" the text has 63 bytes but 61
    // characters: counting bytes would give the wrong length and could split a character.
    const Case cases[] = {
        {"1.5.5", "'1.5.5'"},
        {x60, "'" + x60 + "'"},
        {x60 + "y", "'" + x60 + "' \u2026 (61 characters)"},
        {std::string(700000, '1') + "x", "'" + std::string(60, '1') + "' \u2026 (700001 characters)"},
        // Whole characters ("é" is two bytes), each line end one character named by its code point.
        {a59 + "\u00e9\u00e9", "'" + a59 + "\u00e9' \u2026 (61 characters)"},
        {newlines + std::string(30, 'a') + "\u00e9", "'" + escaped + std::string(30, 'a') + "' \u2026 (61 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const auto o = qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", txt(c.text.c_str())}}), std::nullopt);
        EXPECT_EQ(o.message, "r=" + c.quoted + " is not a number.");
    }
    // A list given where a number is wanted, and a name of no input, the same way.
    std::string list = "[";
    // The numbers 0 to 999 have 10 + 180 + 2700 = 2890 digits. With 999 separators of two
    // characters and two brackets, the written list is 4890 characters long, the length the
    // shortened text reports.
    for (int k = 0; k < 1000; ++k) list += (k ? "," : "") + std::to_string(k);
    list += "]";
    EXPECT_EQ(qo::input_value_repr(InputValue::json(js(list.c_str()))),
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, \u2026 (4890 characters)");
    const std::string name(100, 'n');
    const std::string message = qo::solve(m, "t_move", in({{name.c_str(), integer(1)}}), std::nullopt).message;
    // The mark of the cut stands inside the quotes here, unlike for a value. The list of valid
    // inputs follows, so only the start is compared.
    EXPECT_TRUE(
        message.starts_with("'" + std::string(60, 'n') + " \u2026 (100 characters)' is not an input of t_move."))
        << message;
}

TEST(OutcomeJson, PresenceRulesAndKeyOrder) {
    // An input-loop failure has exactly four members.
    auto four = qo::outcome_new(qo::kInvalidInput, "bad");
    EXPECT_EQ(qo::outcome_to_json(four), R"({"outcome":"INVALID_INPUT","message":"bad","value":null,"unit":null})");

    qo::Outcome o = qo::outcome_new(qo::kSolved, "");
    // An empty text that has been set is written as "", which differs from one that was not set:
    // unit then becomes null, and solved_for is left out.
    o.unit = "";
    o.solved_for = "";
    o.value = kInf; // not finite: null
    EXPECT_EQ(qo::outcome_to_json(o), R"({"outcome":"SOLVED","message":"","value":null,"unit":"","solved_for":""})");

    // Inputs as read are never written.
    o.inputs.push_back({"x", "m", 1.0, ""});
    o.target = "x";
    o.equation = "x = 1";
    EXPECT_EQ(qo::outcome_to_json(o),
              R"({"outcome":"SOLVED","message":"","value":null,"unit":"","solved_for":"","target":"x",)"
              R"("equation":"x = 1"})");
}

TEST(OutcomeJson, FloatTextsAndEscapes) {
    qo::Outcome o = qo::outcome_new(qo::kInvalidInput, "say \"hi\"\nto 20 °C / \x01\t\\");
    o.value = 1000.0;
    // These numbers mark where the notation changes: 0.00001 is written plainly but 1e-6 with an
    // exponent, and 1e16 becomes 1e+16. Whole values keep ".0", negative zero keeps its sign, and
    // NaN becomes null because JSON has no such number.
    o.si = {{"a", 1000.0}, {"b", 0.05}, {"c", 1e-6}, {"d", 2.5e20},
            {"e", -0.0},   {"f", kNaN}, {"g", 1e16}, {"h", 0.00001}};
    EXPECT_EQ(qo::outcome_to_json(o),
              "{\"outcome\":\"INVALID_INPUT\",\"message\":\"say \\\"hi\\\"\\nto 20 °C / \\u0001\\t\\\\\","
              "\"value\":1000.0,\"unit\":null,\"si\":[[\"a\",1000.0],[\"b\",0.05],[\"c\",1e-6],[\"d\",2.5e+20],"
              "[\"e\",-0.0],[\"f\",null],[\"g\",1e+16],[\"h\",0.00001]]}");
}

TEST(OutcomeJson, ValueFormMatchesTheText) {
    const qo::Model m = fixture_model(nullptr);
    // The outcomes differ in which members they carry: solved, failed check, broken condition,
    // missing input, and one built by hand with a control character in its message.
    std::vector<qo::Outcome> outcomes = {
        qo::solve(m, "t_move", in({{"d", txt("2 km")}, {"mode", txt("ok")}}), std::nullopt),
        qo::solve(m, "t_move", in({{"d", integer(1)}, {"r", num(kNaN)}}), std::nullopt),
        qo::solve(m, "t_move", in({{"d", integer(-1)}}), std::nullopt),
        qo::solve(m, "t_move", in({}), std::nullopt),
        qo::outcome_new(qo::kAmbiguous, "\x1f"),
    };
    // Adds a non-finite number to the list, so that both writers have to turn it into null there
    // as well.
    outcomes.back().si = {{"x", kNaN}};
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.message);
        // The text form and the value form are produced by two functions; this comparison ties
        // their members, order and number spelling together.
        EXPECT_EQ(qo::json::write(qo::outcome_to_json_value(o)), qo::outcome_to_json(o));
    }
}

TEST(SolveRequest, ReadsKeyInputsAndTarget) {
    struct Case {
        const char* text;
        const char* key;
        std::vector<std::pair<std::string, std::string>> inputs; // name and repr of the value
        std::optional<std::string> target;
    };
    // Inputs may be an object or a list of pairs. In a list, a malformed entry keeps its place:
    // [5,7] gets an empty name and keeps 7, ["t"] has a null value, and a third element is
    // ignored. A key, inputs or target of the wrong type counts as absent. Even a request that is
    // not an object is read without an error and comes out empty.
    const Case cases[] = {
        {R"({"key":"k","inputs":{"P":1000,"i":"5%","t":2.5,"x":null},"target":"PV"})",
         "k",
         {{"P", "1000"}, {"i", "'5%'"}, {"t", "2.5"}, {"x", "None"}},
         "PV"},
        {R"({"key":"k","inputs":[["P",1],[5,7],["t"],[],"z",["a",[1,2],3]]})",
         "k",
         {{"P", "1"}, {"", "7"}, {"t", "None"}, {"", "None"}, {"", "None"}, {"a", "[1, 2]"}},
         std::nullopt},
        {R"({"key":5,"inputs":"P=1","target":7})", "", {}, std::nullopt},
        {R"({"inputs":{"P":1e999}})", "", {{"P", "nan"}}, std::nullopt},
        {R"([1,2])", "", {}, std::nullopt},
        {R"("k")", "", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = qo::read_solve_request(c.text);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->key, c.key);
        ASSERT_EQ(r->inputs.size(), c.inputs.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            EXPECT_EQ(r->inputs[i].first, c.inputs[i].first);
            EXPECT_EQ(qo::input_value_repr(r->inputs[i].second), c.inputs[i].second);
        }
        EXPECT_EQ(r->target, c.target);
    }
}

// The figures keep at most 64 inputs; the reader says when it left some out, in either shape.
TEST(SolveRequest, InputsPastTheLimitAreLeftOutAndSaidToBe) {
    struct Case {
        const char* text;
        std::size_t max_inputs;
        std::vector<std::string> names;
        bool cut;
    };
    // Exactly as many inputs as the limit does not count as cut. The malformed entry "x" takes up
    // a place like any other, and a limit of 0 is cut only if there was something to leave out.
    const Case cases[] = {
        {R"({"inputs":{"a":1,"b":2,"c":3}})", 2, {"a", "b"}, true},
        {R"({"inputs":{"a":1,"b":2}})", 2, {"a", "b"}, false},
        {R"({"inputs":[["a",1],["b",2],["c",3]]})", 2, {"a", "b"}, true},
        {R"({"inputs":[["a",1],"x"]})", 2, {"a", ""}, false},
        {R"({"inputs":{"a":1}})", 0, {}, true},
        {R"({"inputs":{}})", 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The parse result is dereferenced unchecked, so the texts in the table have to be valid
        // JSON.
        const qo::SolveRequest r = qo::solve_request_from_json(*qo::json::parse(c.text), c.max_inputs);
        std::vector<std::string> names;
        for (const auto& [name, value] : r.inputs) names.push_back(name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.inputs_cut, c.cut);
    }
}

// The hook sees each request that was solved, with its outcome and counted steps, and nothing
// for a text that was refused before solving.
TEST(SolveRequest, TheSolvedHookSeesRequestOutcomeAndSteps) {
    const qo::Model m = fixture_model(nullptr);
    struct Seen {
        std::string request;
        std::string outcome;
        std::uint64_t steps = 0;
    };
    std::vector<Seen> seen;
    // Copies what it needs into seen, since the request and the outcome are handed over by
    // reference.
    auto hook = [&](const qo::json::Value& request, const qo::Outcome& outcome, std::uint64_t steps) {
        seen.push_back({qo::json::write(request), outcome.outcome, steps});
    };
    const std::string solved = R"({"key":"t_move","inputs":{"d":"2 km"}})";
    (void)qo::count_steps(1000); // the hook gets the solve's own steps, not the thread's count
    // Read after the 1000 extra steps, so the difference taken below covers the solve alone. A
    // hook given the running total would report at least 1000 too many.
    const std::uint64_t before = qo::read_step_counter();
    EXPECT_EQ(qo::answer_solve_request(m, solved, hook), kSolvedMove);
    const std::uint64_t solve_steps = qo::read_step_counter() - before;
    EXPECT_NE(qo::answer_solve_request(m, R"({"key":"t_move","inputs":{"d":"2 kg"}})", hook).find("INVALID_INPUT"),
              std::string::npos);
    // Broken JSON and the oversized text below do not get as far as solving. The wrong unit kg
    // above did, so the hook is told of that refusal and seen holds two entries.
    qo::answer_solve_request(m, "{\"key\": ", hook);
    qo::answer_solve_request(m, std::string(qo::kMaxRequestBytes + 1, ' '), hook);
    ASSERT_EQ(seen.size(), 2u);
    // The compact request text comes back unchanged once parsed and written, so it can be compared
    // as a string.
    EXPECT_EQ(seen[0].request, solved);
    EXPECT_EQ(seen[0].outcome, qo::kSolved);
    EXPECT_EQ(seen[0].steps, solve_steps);
    EXPECT_EQ(seen[1].outcome, qo::kInvalidInput);
}

// One reader serves every caller: the size limit holds for the tests' and benchmarks' reading too.
TEST(SolveRequest, TheReaderRefusesWhatTheComputePathRefuses) {
    const std::string head = R"({"key":"t_move","inputs":{"d":"2 km"}})";
    // JSON allows white space after the value, so padding brings a valid request to exactly the
    // limit. One more space then makes the length the sole reason for the refusal.
    const std::string at_limit = head + std::string(qo::kMaxRequestBytes - head.size(), ' ');
    EXPECT_TRUE(qo::read_solve_request(at_limit).has_value());
    const auto too_long = qo::read_solve_request(at_limit + " ");
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().outcome, qo::kInvalidInput);
    EXPECT_EQ(too_long.error().message, "A request allows at most 2000000 bytes, got 2000001.");
    const auto not_json = qo::read_solve_request("{\"key\": ");
    ASSERT_FALSE(not_json.has_value());
    EXPECT_EQ(not_json.error().outcome, qo::kUnrecognizedFormat);
    // The reason is taken from the parser itself, so this test fixes the prefix and not the
    // parser's wording.
    EXPECT_EQ(not_json.error().message, "not a JSON request: " + qo::json::parse("{\"key\": ").error().to_string());
}

TEST(SolveRequest, TextThatIsNotJsonIsAnsweredWithoutSolving) {
    const qo::Model m = fixture_model(nullptr);
    // This answer ends after the message, with no value or unit, unlike the refusals that come
    // from solving. The parser's text is pasted in unescaped, so the comparison holds as long as
    // it contains nothing that JSON would escape.
    EXPECT_EQ(qo::answer_solve_request(m, "{\"key\": "),
              R"({"outcome":"UNRECOGNIZED_FORMAT","message":"not a JSON request: )" +
                  qo::json::parse("{\"key\": ").error().to_string() + "\"}");
    // The pair [5,7] has no usable name and is passed on with an empty one, which is then refused
    // like any other unknown input.
    EXPECT_EQ(qo::answer_solve_request(m, R"({"key":"t_move","inputs":[[5,7]]})"),
              R"({"outcome":"INVALID_INPUT","message":"'' is not an input of t_move. It takes: d (distance), )"
              R"(T (ambient temperature), dT (warming), k (count), r (reported residual), mode (what to do), )"
              R"(vec (weights).","value":null,"unit":null})");
    EXPECT_EQ(qo::answer_solve_request(m, R"({"key":"t_move","inputs":{"d":"2 km"}})"), kSolvedMove);
}

// A request or an input text longer than its limit is refused by its length alone, before it is
// read: neither needs to be JSON or a number. At the limit it is read as usual.
TEST(SolveRequest, TextsBeyondTheirLimitsAreRefusedUnread) {
    const qo::Model m = fixture_model(nullptr);
    const std::string head = R"({"key":"t_move","inputs":{"d":"2 km"}})";
    const std::string at_limit = head + std::string(qo::kMaxRequestBytes - head.size(), ' ');
    // "2 km" takes four bytes, so the leading spaces fill the text to exactly the limit; they are
    // trimmed when it is read.
    const std::string number_at_limit = std::string(qo::kMaxInputTextBytes - 4, ' ') + "2 km";
    struct Case {
        std::string request;
        std::string answer;
    };
    // The run of opening brackets is no valid JSON, yet its answer speaks of the length, which
    // shows that the length is checked before parsing.
    const Case cases[] = {
        {at_limit, kSolvedMove},
        {at_limit + " ",
         R"({"outcome":"INVALID_INPUT","message":"A request allows at most 2000000 bytes, got 2000001.",)"
         R"("value":null,"unit":null})"},
        {std::string(qo::kMaxRequestBytes + 1, '['),
         R"({"outcome":"INVALID_INPUT","message":"A request allows at most 2000000 bytes, got 2000001.",)"
         R"("value":null,"unit":null})"},
    };
    for (const auto& c : cases) {
        // Shortened, because the whole request would put two million characters into the trace.
        SCOPED_TRACE(c.request.substr(0, 60) + " (" + std::to_string(c.request.size()) + " bytes)");
        EXPECT_EQ(qo::answer_solve_request(m, c.request), c.answer);
    }

    const std::string too_long_d = "d: allows at most 750000 bytes of text, got 750001.";
    const std::string too_long_vec = "vec: allows at most 750000 bytes of text, got 750001.";
    struct InputCase {
        const char* key;
        std::string name;
        std::string text;
        std::string message; // empty: solved
    };
    // The length is checked before the type as well: vec would otherwise be refused as not being a
    // vector. In the last case b is missing, and the overlong a is still reported first.
    const InputCase inputs[] = {
        {"t_move", "d", number_at_limit, ""},
        {"t_move", "d", number_at_limit + " ", too_long_d},
        {"t_move", "vec", std::string(qo::kMaxInputTextBytes + 1, '1'), too_long_vec},
        // Before the name is looked up: an unknown input's text is refused the same way.
        {"t_move", "zz", std::string(qo::kMaxInputTextBytes + 1, 'x'),
         "zz: allows at most 750000 bytes of text, got 750001."},
        {"t_area", "a", std::string(qo::kMaxInputTextBytes + 1, '1'),
         "a: allows at most 750000 bytes of text, got 750001."},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        // Only one input is given, which is enough for t_move because d is the one it requires;
        // the first case can therefore be solved.
        const qo::Outcome o = qo::solve(m, c.key, in({{c.name.c_str(), InputValue::text(c.text)}}), std::nullopt);
        if (c.message.empty()) {
            EXPECT_EQ(o.outcome, qo::kSolved) << o.message;
        } else {
            EXPECT_EQ(o.outcome, qo::kInvalidInput);
            EXPECT_EQ(o.message, c.message);
        }
    }
}

} // namespace
