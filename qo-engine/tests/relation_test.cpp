/*
 * Tests how a relation is solved, at two levels. The lower level builds a package of one relation
 * from JSON, runs its forms through analyse_evaluation, and checks the value or the status that
 * comes back, then the sentence that check_admissible or fallback_sentence makes of a status. The
 * upper level calls solve on the shared fixture package and checks the outcome, the message, the
 * target chosen, the converted inputs and the assumptions. Expected sentences are compared in
 * full, so a change of wording, number format or unit text in the engine shows up here.
 */
#include "qo/solve/limits.hpp"
#include "qo/solve/relation.hpp"
#include "relation_fixture.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using qo::EvalResult;
using qo::EvalStatus;

const qo::Model& fixture() { return qo_test::relation_fixture(); }

// A package of one relation for x, with x's sign and forms and the relation's residual terms; the
// known quantities are u (sign any) and p (sign positive).
qo::Model one_relation(const std::string& sign, const std::string& forms, const std::string& residual = "[]") {
    // The arguments are pasted in as raw JSON: sign becomes the content of a string, while forms
    // and residual must each be a complete array. Only x has a unit that is shown (m); u and p are
    // plain ratios. The default residual "[]" leaves nothing to refine or check a value against.
    std::string text = R"({"kinds": {"ratio": {"unit": "1"}, "length": {"unit": "m", "dim": ["0", "1"]}},
        "relations": [{"key": "r", "name": "R", "lhs": "x", "dimensions_consistent": true,
        "order": ["x", "u", "p"], "symbols": {"x": {"kind": "length", "desc": "the reach", "sign": ")" +
                       sign + R"("}, "u": {"kind": "ratio"}, "p": {"kind": "ratio", "sign": "positive"}},
        "forms": {"x": )" +
                       forms + R"(}, "residual_terms": )" + residual + R"(, "residual_bounded": []}]})";
    auto m = qo::read_package(text);
    // A malformed form or residual ends the test with the reader's own message instead of
    // dereferencing an empty result.
    if (!m) throw std::runtime_error(m.error());
    return std::move(*m);
}

// Each form is written as its formula node alone.
std::string forms(std::initializer_list<std::string> nodes) {
    // An empty list of nodes gives "[]", the same text as the cases that have no forms.
    std::string out = "[";
    for (const auto& n : nodes) {
        // The opening bracket already counts as one character, so the comma is written only from
        // the second node on.
        if (out.size() > 1) out += ", ";
        out += R"({"form": )" + n + R"(, "terms": [], "bounded_terms": []})";
    }
    return out + "]";
}

// u = 1000 is chosen so that exp(u), about 1e434, goes past the largest double, while p = 2 meets
// p's own sign rule and so does not stop the evaluation early.
const qo::FormulaEnv kEnv{{"u", 1000.0}, {"p", 2.0}};

// Turns either kind of result into a word that a test can compare: the name of the status, or
// "value" when a number was found.
std::string status_kind(const EvalResult& r) {
    // The position in this table is the index of the alternative in EvalStatus, so the names must
    // stay in the order in which that variant lists its types; a reordering there would mislabel
    // the statuses here.
    static const char* names[] = {"InputSign",  "WrongSign",  "NoRealValue",        "SeveralValues",
                                  "OutOfRange", "Unreliable", "WrongSignOutOfRange"};
    if (const auto* s = std::get_if<EvalStatus>(&r)) return names[s->index()];
    return "value";
}

// One evaluation that must end in a status. A null sentence means that only the kind of status is
// checked.
struct StatusCase {
    const char* what;
    std::string sign;
    std::string forms;
    qo::FormulaEnv env;
    const char* status;
    const char* sentence;
};

TEST(AnalyseEvaluation, EachStatusAndItsSentence) {
    const std::string exp_u = R"({"f": "exp", "a": [{"s": "u"}]})";
    const std::string minus_exp_u = R"({"*": [{"n": -1}, )" + exp_u + "]}";
    // log1p(u) - u cancels to exactly 0 for a tiny u, and neither term outweighs the other.
    const std::string cancelling = R"({"+": [{"f": "log1p", "a": [{"s": "u"}]}, {"*": [{"n": -1}, {"s": "u"}]}]})";
    // Several cases sit just past a limit. 2.0 and 2.00001 differ by 5 parts in a million, more
    // than the one part that counts as the same value, yet both print as "2 m". An imaginary part
    // of 1e-8 is too large to be taken as real, whereas 1e-10 is accepted in ChoosesTheValue.
    // 1e-310 can still be stored as a subnormal double but is reported as out of range. In the
    // last case p - u is about 2.2e-16, no more than the rounding of its terms, so it counts as
    // zero, which a positive target does not allow.
    const StatusCase cases[] = {
        {"a known quantity of the wrong sign, before any form",
         "any",
         "[]",
         {{"u", 1.0}, {"p", 0.0}},
         "InputSign",
         "ratio (p) must be greater than zero, but it was given as 0. Check this input."},
        {"no forms", "any", "[]", kEnv, "NoRealValue",
         "with these inputs, no real value of the reach (x) satisfies the formula (it would need, for example, the "
         "square root or logarithm of a negative number, or a division by zero). These inputs cannot all hold at "
         "once: check each value and its unit."},
        {"a complex value", "any", forms({R"({"c": [1, 1e-8]})"}), kEnv, "NoRealValue", nullptr},
        {"a failing form", "any", forms({R"({"s": "missing"})"}), kEnv, "NoRealValue", nullptr},
        {"only negative values", "nonnegative", forms({R"({"n": -3})", R"({"n": -4})"}), kEnv, "WrongSign",
         "with these inputs, the reach (x) would come out as -3 m, which is impossible: it must be zero or more. "
         "These inputs cannot all hold at once: check each value and its unit."},
        {"two distinct values", "any", forms({R"({"n": 2.0})", R"({"n": 2.00001})"}), kEnv, "SeveralValues",
         "these inputs allow 2 values of the reach (x): 2 m, 2 m. The formula alone cannot choose between them; use "
         "a capability or a condition that tells them apart."},
        {"overflow", "any", forms({exp_u}), kEnv, "OutOfRange",
         "with these inputs, the reach (x) comes out at about 1e434 m, larger than the largest number this program "
         "can represent (about 1e308)."},
        {"a subnormal value", "any", forms({R"({"n": 1e-310})"}), kEnv, "OutOfRange",
         "with these inputs, the reach (x) comes out at about 1e-310 m, smaller than the smallest number this "
         "program can represent (about 1e-308): it is effectively zero."},
        {"an underflow to zero of a positive target", "positive", forms({R"({"f": "exp", "a": [{"n": -1000}]})"}), kEnv,
         "OutOfRange", nullptr},
        {"overflow of the wrong sign", "positive", forms({minus_exp_u}), kEnv, "WrongSignOutOfRange",
         "with these inputs, the reach (x) would come out at about -1e434 m, which is impossible: it must be greater "
         "than zero. These inputs cannot all hold at once: check each value and its unit."},
        {"cancellation to zero",
         "any",
         forms({cancelling}),
         {{"u", 1e-20}, {"p", 1.0}},
         "Unreliable",
         "with these inputs the reach (x) cannot be computed reliably: nearly equal quantities cancel in the formula "
         "and no digit of the result survives in double precision. Check each value and its unit."},
        {"a value lost in its own rounding, positive target",
         "positive",
         forms({R"({"+": [{"s": "p"}, {"*": [{"n": -1}, {"s": "u"}]}]})"}),
         {{"u", 1.0}, {"p", 1.0000000000000002}},
         "WrongSign",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qo::Model m = one_relation(c.sign, c.forms);
        const auto& r = m.relations[0];
        EvalResult result = qo::analyse_evaluation(r, "x", c.env);
        // This has to be an ASSERT: the std::get below would throw if the result were a value. It
        // also ends the whole test at the first mismatch, and the trace then names the case.
        ASSERT_EQ(status_kind(result), c.status);
        if (c.sentence) {
            // The empty last argument means that no original input texts are supplied, so the
            // sentence formats the stored number itself, as in "given as 0".
            EXPECT_EQ(qo::check_admissible(r.symbols, m, std::get<EvalStatus>(result), {}), c.sentence);
        }
    }
}

// Checks the data that a status carries, which the sentences show only in part or rounded.
TEST(AnalyseEvaluation, StatusPayloads) {
    {
        qo::Model m = one_relation("any", forms({R"({"f": "exp", "a": [{"s": "u"}]})"}));
        auto s = std::get<qo::OutOfRange>(std::get<EvalStatus>(qo::analyse_evaluation(m.relations[0], "x", kEnv)));
        // The exponent is a power of ten: exp(1000) is 10 to the power 1000 / ln 10, about 434.29,
        // which the sentence for the same overflow shows as 1e434.
        EXPECT_NEAR(s.exponent, 1000 / std::log(10.0), 1e-9);
    }
    {
        qo::Model m = one_relation("positive", forms({R"({"*": [{"n": -1}, {"f": "exp", "a": [{"s": "u"}]}]})"}));
        auto s =
            std::get<qo::WrongSignOutOfRange>(std::get<EvalStatus>(qo::analyse_evaluation(m.relations[0], "x", kEnv)));
        // The size of -exp(1000) cannot be stored, but its sign still can, and that is enough to
        // tell that a positive target is impossible.
        EXPECT_EQ(s.sign, -1.0);
    }
    {
        qo::Model m = one_relation("nonnegative", forms({R"({"n": -3})", R"({"n": -4})"}));
        auto s = std::get<qo::WrongSign>(std::get<EvalStatus>(qo::analyse_evaluation(m.relations[0], "x", kEnv)));
        // Both refused values are kept in the order of the forms, although the sentence for this
        // case quotes only the first, -3 m.
        EXPECT_EQ(s.values, (std::vector<double>{-3.0, -4.0}));
    }
}

// One evaluation that must end in a value. Unlike StatusCase it carries residual terms, with "[]"
// for none.
struct ValueCase {
    const char* what;
    std::string sign;
    std::string forms;
    std::string residual;
    qo::FormulaEnv env;
    double value;
};

TEST(AnalyseEvaluation, ChoosesTheValue) {
    const std::string overflowing = R"({"f": "exp", "a": [{"s": "u"}]})";
    // alt is a fragment with its own leading comma, or empty to leave the member out. The first
    // variant names a missing symbol and therefore fails, so getting 7 shows that the search goes
    // on past a failing variant to the next finite one.
    auto with_alternatives = [&](const std::string& alt) {
        return R"([{"form": )" + overflowing + alt +
               R"(, "variants": [{"s": "missing"}, {"n": 7}], "terms": [], "bounded_terms": []}])";
    };
    // The closeness test uses the larger of 1 and the value's size: 0.5 and 0.5000009 differ by
    // 9e-7, which is 1.8 millionths of 0.5 but less than a millionth of 1, so they are one value
    // and the first is kept. In the refinement cases, 1.4142 squared is 1.99996164, and one Newton
    // step adds about 0.0000136 to reach 1.41421356. From 1.5 the step would be 0.25 / 3, about
    // 0.083, which is too far; 1.5 stays as it is, leaves a residual of 0.25, and gives way to the
    // second form.
    const ValueCase cases[] = {
        {"one form", "any", forms({R"({"+": [{"s": "u"}, {"n": 1}]})"}), "[]", kEnv, 1001},
        {"an overflowing form takes its alt", "any", with_alternatives(R"(, "alt": {"n": 5})"), "[]", kEnv, 5},
        {"without alt, the first finite variant", "any", with_alternatives(""), "[]", kEnv, 7},
        {"a failing form is skipped even with alternatives", "any",
         R"([{"form": {"s": "missing"}, "alt": {"n": 5}, "terms": [], "bounded_terms": []}, )"
         R"({"form": {"n": 9}, "terms": [], "bounded_terms": []}])",
         "[]", kEnv, 9},
        {"values within a millionth are one", "any", forms({R"({"n": 2.0})", R"({"n": 2.000001})"}), "[]", kEnv, 2},
        {"a millionth of 1 for values below 1", "any", forms({R"({"n": 0.5})", R"({"n": 0.5000009})"}), "[]", kEnv,
         0.5},
        {"an imaginary part of 1e-10 is real", "any", forms({R"({"c": [1, 1e-10]})"}), "[]", kEnv, 1},
        {"a wrong sign is passed over for a good value", "positive", forms({R"({"n": -1})", R"({"n": 3})"}), "[]", kEnv,
         3},
        {"a value lost in its rounding is zero",
         "any",
         forms({R"({"+": [{"s": "p"}, {"*": [{"n": -1}, {"s": "u"}]}]})"}),
         "[]",
         {{"u", 1.0}, {"p", 1.0000000000000002}},
         0},
        // x^2 - 2 = 0 from a four-digit guess: Newton steps on the residual bring every digit.
        {"refined on the residual", "any", forms({R"({"n": 1.4142})"}), R"([{"^": [{"s": "x"}, {"n": 2}]}, {"n": -2}])",
         kEnv, 1.4142135623730951},
        {"a guess too far for a step keeps its value, and fails the residual", "any",
         forms({R"({"n": 1.5})", R"({"n": 1.4142})"}), R"([{"^": [{"s": "x"}, {"n": 2}]}, {"n": -2}])", kEnv,
         1.4142135623730951},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qo::Model m = one_relation(c.sign, c.forms, c.residual);
        EvalResult result = qo::analyse_evaluation(m.relations[0], "x", c.env);
        ASSERT_EQ(status_kind(result), "value");
        // The comparison is exact, without a tolerance, so a refinement that stops one bit short
        // of the square root of 2 fails.
        EXPECT_EQ(std::get<qo::BoundedValue>(result).value, c.value);
    }
}

// The terms are x and -u, so the residual is x - u divided by the sum of the sizes of both terms.
// Dividing makes it independent of the scale of the quantities.
TEST(RelationResidual, SumsTermsRelativeToTheirSize) {
    qo::Model m = one_relation("any", "[]", R"([{"s": "x"}, {"*": [{"n": -1}, {"s": "u"}]}])");
    const auto& r = m.relations[0];
    auto exact = qo::relation_residual(r, {{"x", 4.0}, {"u", 4.0}});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->first, 0.0);
    auto off = qo::relation_residual(r, {{"x", 5.0}, {"u", 3.0}});
    ASSERT_TRUE(off);
    // 5 - 3 = 2, over 5 + 3 = 8, gives 0.25.
    EXPECT_DOUBLE_EQ(off->first, 2.0 / 8.0);
    // An infinite quantity, or one that is missing as in the next check, gives no residual at all,
    // which callers must keep apart from a residual of zero.
    EXPECT_FALSE(qo::relation_residual(r, {{"x", INFINITY}, {"u", 3.0}}));
    EXPECT_FALSE(qo::relation_residual(r, {{"u", 3.0}}));
    qo::Model empty = one_relation("any", "[]");
    // A relation without residual terms gives zero for both members rather than failing, and it
    // needs no quantities for that.
    EXPECT_EQ(qo::relation_residual(empty.relations[0], {}), (std::pair{0.0, 0.0}));
}

// A status names its quantity by text. When that name is not among the relation's symbols there is
// no description or unit to build a full sentence from, so check_admissible gives an empty string,
// and fallback_sentence words the same status with the bare name.
TEST(CheckAdmissible, FallsBackWhenTheNameBelongsToNoSymbol) {
    qo::Model m = one_relation("positive", "[]");
    const auto& symbols = m.relations[0].symbols;
    // q is in no symbol table, while p is one of the relation's symbols; its fallback sentence
    // takes the word 'positive' from p's declared sign.
    const std::pair<EvalStatus, const char*> cases[] = {
        {qo::InputSign{-2.5, "p"}, "p = -2.5 violates 'positive'."},
        {qo::NoRealValue{"q"}, "no admissible real value for q."},
        {qo::WrongSign{"q", {1.0}}, "no admissible real value for q."},
        {qo::OutOfRange{400, "q"}, "no admissible real value for q."},
        {qo::SeveralValues{"q", {1.0, 2.5}}, "2 admissible values for q (1, 2.5); the branch is not determined."},
        {qo::Unreliable{"q"}, "q cannot be computed reliably."},
    };
    for (const auto& [status, fallback] : cases) {
        SCOPED_TRACE(fallback);
        // The InputSign case is left out here because p is known, and check_admissible has a
        // proper sentence for it, as checked further down.
        if (qo::status_name(status) == "q") {
            EXPECT_EQ(qo::check_admissible(symbols, m, status, {}), "");
        }
        EXPECT_EQ(qo::fallback_sentence(symbols, status), fallback);
    }
    // A value list a sentence quotes must not be empty; a unit "1" is never shown.
    EXPECT_EQ(qo::check_admissible(symbols, m, qo::WrongSign{"x", {}}, {}), "");
    EXPECT_EQ(qo::check_admissible(symbols, m, qo::SeveralValues{"x", {}}, {}), "");
    EXPECT_EQ(qo::check_admissible(symbols, m, qo::InputSign{-1, "p"}, {}),
              "ratio (p) must be greater than zero, but it was given as -1. Check this input.");
    // When the caller passes the text in which an input was given, the sentence quotes it
    // unchanged, "-1.0 units", instead of formatting the number as -1.
    EXPECT_EQ(qo::check_admissible(symbols, m, qo::InputSign{-1, "p"}, {{"p", "-1.0 units"}}),
              "ratio (p) must be greater than zero, but it was given as -1.0 units. Check this input.");
}

// Keeps the order of the entries and any repeated name, which SolvesWithTheTargetItChooses relies
// on when it gives the launch speed twice.
qo::RequestInputs given(std::initializer_list<std::pair<const char*, const char*>> entries) {
    qo::RequestInputs out;
    for (const auto& [name, value] : entries) out.emplace_back(name, qo::InputValue::text(value));
    return out;
}

// One call of solve that must be refused. A null message means that only the outcome is compared
// in the loop; an empty target leaves the choice to the engine.
struct PathCase {
    const char* what;
    const char* key;
    qo::RequestInputs inputs;
    std::optional<std::string> target;
    const char* outcome;
    const char* message;
};

TEST(RelationPath, RefusalsAndTheirMessages) {
    const char* quantities = "v (speed/final, m/s), u (speed/initial, m/s), a (acceleration, m/s^2), t (time, s)";
    // One byte over the limit, the smallest text that must be refused for its length.
    const std::string too_long = std::string(qo::kMaxInputTextBytes + 1, '1');
    // With u and a given and no target, both v and t are missing: v is taken as the target, so
    // only t is asked for, and the example call leaves v out. With t as the target, v is the one
    // asked for. A sign refusal quotes the input in its own unit with the number tidied, -2.50 min
    // becoming -2.5 min. A default whose unit does not fit is not used, so y has to be given.
    const PathCase cases[] = {
        {"a text too long to be read",
         "uniform_acceleration",
         given({{"u", too_long.c_str()}}),
         {},
         "INVALID_INPUT",
         "u: allows at most 750000 bytes of text, got 750001."},
        {"a key of nothing", "nothing", {}, {}, "INVALID_INPUT", "unknown capability 'nothing'"},
        {"an unknown name", "uniform_acceleration", given({{"w", "3"}}), {}, "INVALID_INPUT", nullptr},
        {"a unit of another dimension",
         "uniform_acceleration",
         given({{"u", "3 s"}}),
         {},
         "INVALID_INPUT",
         "u is a speed: its unit must be like m/s, not 's'."},
        {"no number",
         "uniform_acceleration",
         given({{"u", "fast"}}),
         {},
         "INVALID_INPUT",
         "cannot read u='fast': give a number and a unit of speed (e.g. '3 m/s')."},
        {"an unknown target", "uniform_acceleration", {}, "w", "INVALID_INPUT", nullptr},
        {"a given target", "uniform_acceleration", given({{"u", "3"}}), "u", "INVALID_INPUT",
         "u is given as an input and asked for as the target."},
        {"everything given",
         "uniform_acceleration",
         given({{"v", "1"}, {"u", "1"}, {"a", "1"}, {"t", "1"}}),
         {},
         "INVALID_INPUT",
         "every quantity of uniform_acceleration is given; leave out the one to compute (or pass target=)."},
        {"lhs missing with another",
         "uniform_acceleration",
         given({{"u", "1"}, {"a", "1"}}),
         {},
         "NEEDS_INPUT",
         "uniform_acceleration needs t (elapsed time, s). Example: solve('uniform_acceleration', u='... m/s', "
         "a='... m/s^2', t='... s')."},
        {"a target with another missing", "uniform_acceleration", given({{"u", "1"}, {"a", "1"}}), "t", "NEEDS_INPUT",
         "uniform_acceleration needs v (final speed, m/s). Example: solve('uniform_acceleration', v='... m/s', "
         "u='... m/s', a='... m/s^2')."},
        {"a known quantity of the wrong sign",
         "uniform_acceleration",
         given({{"u", "1"}, {"a", "1"}, {"t", "-2.50 min"}}),
         {},
         "INVALID_INPUT",
         "Uniform acceleration: elapsed time (t) must be greater than zero, but it was given as -2.5 min. Check "
         "this input."},
        {"a default of a unit that does not fit its kind",
         "misfit_default",
         {},
         "x",
         "NEEDS_INPUT",
         "misfit_default needs y (time, s). Example: solve('misfit_default', y='... s')."},
        {"a value the relation itself refuses",
         "off_by_one",
         given({{"y", "10"}}),
         {},
         "INVALID_INPUT",
         "Off by one: with these inputs, no real value of ratio (x) satisfies the formula (it would need, for "
         "example, the square root or logarithm of a negative number, or a division by zero). These inputs cannot "
         "all hold at once: check each value and its unit."},
        {"a relation not known to be consistent",
         "unchecked",
         given({{"y", "10"}}),
         {},
         "INTERNAL_ERROR",
         "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
         "question."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qo::Outcome o = qo::solve(fixture(), c.key, c.inputs, c.target);
        // The message is added to the failure output because it tells why a call ended in another
        // outcome.
        EXPECT_EQ(o.outcome, c.outcome) << o.message;
        if (c.message) {
            EXPECT_EQ(o.message, c.message);
        }
        // A refusal must never carry a value, whatever its outcome.
        EXPECT_FALSE(o.value);
    }
    // These two messages list all quantities of the relation, so they are put together from the
    // shared text here instead of in the table, where their message is null.
    EXPECT_EQ(qo::solve(fixture(), "uniform_acceleration", given({{"w", "3"}}), {}).message,
              std::string("'w' is not an input of uniform_acceleration. It takes: ") + quantities + ".");
    EXPECT_EQ(qo::solve(fixture(), "uniform_acceleration", {}, "w").message,
              std::string("target 'w' is not a quantity of uniform_acceleration. It has: ") + quantities + ".");
}

TEST(RelationPath, SolvesWithTheTargetItChooses) {
    // The missing quantity is the target; names are resolved through kind/role, labels and descriptions.
    qo::Outcome o = qo::solve(
        fixture(), "uniform_acceleration",
        given(
            {{"speed/final", "30 m/s"}, {"launch speed", "10"}, {"Elapsed_Time", "4 s"}, {"launch speed", "18 km/h"}}),
        {});
    ASSERT_EQ(o.outcome, "SOLVED") << o.message;
    EXPECT_EQ(o.target, "a");
    EXPECT_EQ(o.solved_for, "a");
    // The second launch speed, 18 km/h, is 5 m/s and replaces the first; (30 - 5) / 4 = 6.25.
    // Keeping the 10 m/s would give 5.
    EXPECT_DOUBLE_EQ(*o.value, 6.25);
    EXPECT_EQ(o.unit, "m/s^2");
    EXPECT_EQ(o.phrase, "acceleration");
    // The assumption of starting from rest is absent because u is given; only a default that is
    // really used adds its assumption.
    EXPECT_EQ(o.assumptions,
              (std::vector<std::string>{"the acceleration is constant", "the situation is: straight line"}));
    // Four entries were given, but two of them name u, so three quantities remain, in the order v,
    // u, t.
    ASSERT_EQ(o.si.size(), 3u);
    EXPECT_EQ(o.si[1].symbol, "u"); // a quantity given twice keeps its first place and its last value
    EXPECT_DOUBLE_EQ(o.si[1].value, 5.0);
    ASSERT_EQ(o.inputs.size(), 3u);
    // The text stays as the user wrote it, while the unit beside it is the relation's own.
    EXPECT_EQ(o.inputs[1].text, "18 km/h");
    EXPECT_EQ(o.inputs[1].unit, "m/s");
}

TEST(RelationPath, DefaultsConvertLikeGivenQuantities) {
    // T0 defaults to 20 degC (a temperature: the offset counts); dT to 1 degC (a difference: it does not).
    qo::Outcome o = qo::solve(fixture(), "warming", {}, {});
    ASSERT_EQ(o.outcome, "SOLVED") << o.message;
    EXPECT_EQ(o.target, "T");
    // 20 degC is 293.15 K, and a difference of 1 degC adds 1 K. Applying the offset to the
    // difference too would add 274.15 K.
    EXPECT_DOUBLE_EQ(*o.value, 294.15);
    EXPECT_EQ(o.assumptions, (std::vector<std::string>{"room temperature", "default dT"}));
    ASSERT_EQ(o.inputs.size(), 2u);
    EXPECT_EQ(o.inputs[0].text, "default: room temperature");
    // This default has no label, so nothing follows the colon, and the assumption falls back to
    // "default dT".
    EXPECT_EQ(o.inputs[1].text, "default: ");
    // A given difference in degC converts without the offset, as its default does.
    qo::Outcome given_dt = qo::solve(fixture(), "warming", given({{"dT", "5 degC"}, {"T0", "300 K"}}), {});
    EXPECT_DOUBLE_EQ(*given_dt.value, 305.0);
    // A target that has a default is computed, not defaulted.
    qo::Outcome dt = qo::solve(fixture(), "warming", given({{"T", "25 degC"}}), "dT");
    ASSERT_EQ(dt.outcome, "SOLVED") << dt.message;
    // 298.15 - 293.15 is not exactly 5 in binary floating point, hence the tolerance.
    EXPECT_NEAR(*dt.value, 5.0, 1e-12);
}

// Checks that solve withholds an answer when the subtraction has cancelled most of its digits, and
// that the message depends on how many are left.
TEST(RelationPath, TooFewCertainDigits) {
    struct Case {
        const char* y;
        const char* outcome;
        const char* message;
    };
    // x = 1 and y just below it: the difference keeps fewer digits the closer y comes.
    const Case cases[] = {
        {"0.99999999", "SOLVED", nullptr},
        {"0.999999999999", "OUT_OF_SCOPE",
         "Difference: with these inputs only about 2 significant digits of difference (d) are certain (nearly equal "
         "quantities cancel in the formula): difference ≈ 9.99978e-13 m/s. Give the inputs with more significant "
         "digits, or check that they are not almost equal by mistake."},
        {"0.99999999999999", "OUT_OF_SCOPE",
         "Difference: with these inputs difference (d) cannot be computed reliably: nearly equal quantities cancel "
         "in the formula. Give the inputs with more significant digits, or check that they are not almost equal by "
         "mistake."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        qo::Outcome o = qo::solve(fixture(), "difference", given({{"x", "1"}, {"y", c.y}}), {});
        EXPECT_EQ(o.outcome, c.outcome) << o.message;
        if (c.message) {
            EXPECT_EQ(o.message, c.message);
        }
        // The target is reported in all three cases, including the two without an accepted answer.
        EXPECT_EQ(o.solved_for, "d");
    }
}

} // namespace
