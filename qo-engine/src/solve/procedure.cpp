// The procedure path of solve: bind and read the inputs, check them, run the procedure (native
// code through the model's dispatcher, or the outputs' formulas) and assemble the outcome.
#include "qo/solve/solve.hpp"

#include "qo/solve/limits.hpp"
#include "qo/solve/relation.hpp"

#include "qo/model/formula.hpp"
#include "qo/model/units.hpp"
#include "qo/text/num.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <unicode/uchar.h>

namespace qo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Largest equation mismatch that still counts as solved; assemble_result applies it to native and
// formula runs alike.
constexpr double kResidualLimit = 1e-9;
// Relative to the real part, but never to less than 1: beside a real part of 1000, an imaginary
// part up to 1e-9 passes as rounding.
constexpr double kImaginaryTolerance = 1e-12;

// Working state of one run, made fresh for each call.
struct RunState {
    FormulaEnv si;                  // symbol to SI value of every number input read
    std::vector<std::string> order; // number inputs, each once, in order of first reading
    // Every input read, of whatever type, by symbol. The native dispatcher receives it, and
    // check_missing looks here for what was given.
    ArgMap args;
    std::vector<std::pair<std::string, std::string>> texts; // text and choice inputs; a repeat replaces
};

// Returns a pointer into the procedure's own list, or null for a symbol it does not declare.
const InputSpec* find_input(const ProcedureSpec& p, std::string_view symbol) {
    for (const auto& in : p.inputs)
        if (in.symbol == symbol) return &in;
    return nullptr;
}

const OutputSpec* find_output(const ProcedureSpec& p, std::string_view symbol) {
    for (const auto& out : p.outputs)
        if (out.symbol == symbol) return &out;
    return nullptr;
}

std::optional<double> text_to_double(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    return parse_decimal_text(v.number_text());
}

// The lookup needs no end test, because read_number_input puts a symbol in both order and si.
std::vector<SiEntry> si_list(const RunState& st) {
    std::vector<SiEntry> out;
    out.reserve(st.order.size());
    for (const auto& s : st.order) out.push_back({s, st.si.find(s)->second});
    return out;
}

std::string inputs_list(const ProcedureSpec& p) {
    std::string out;
    for (const auto& in : p.inputs) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} ({})", in.symbol, in.meaning);
    }
    return out;
}

// Reads a number input into SI; an outcome when it cannot be read.
std::optional<Outcome> read_number_input(const Model& model, const InputSpec& spec, std::string_view name,
                                         const InputValue& value, RunState& st) {
    double si = 0.0;
    // A kind the model does not list is read like "number": a bare figure with no unit conversion.
    auto kind = model.kinds.find(spec.kind);
    if (spec.kind == "number" || kind == model.kinds.end()) {
        auto x = read_plain_number(value);
        if (!x)
            return outcome_new(kInvalidInput, fmt::format("{}={} is not a number{}.", name, input_value_repr(value),
                                                          refusal_advice(x.error())));
        si = *x;
    } else {
        auto read = read_quantity(name, value, kind->second);
        if (!read) return std::move(read.error());
        si = read->si;
    }
    // This test must precede the insertion, or no symbol would ever enter order. A repeated input
    // replaces its value but keeps its first place.
    if (!st.si.contains(spec.symbol)) st.order.push_back(spec.symbol);
    st.si.insert_or_assign(spec.symbol, si);
    st.args.insert_or_assign(spec.symbol, ArgValue{si});
    return std::nullopt;
}

// Stops at the first input that fails and returns its outcome; an empty result means that every
// input is now in st.
std::optional<Outcome> read_inputs(const Model& model, const ProcedureSpec& p, const RequestInputs& inputs,
                                   RunState& st) {
    for (const auto& [name, value] : inputs) {
        // A text too long to be any input's value is refused before it is read.
        const std::string* text = value.as_text();
        if (auto refusal = text ? input_text_too_long(clip_excerpt(name), *text) : std::nullopt)
            return outcome_new(kInvalidInput, fmt::format("{}.", *refusal));
        const InputSpec* spec = find_input(p, name);
        if (spec == nullptr)
            return outcome_new(kInvalidInput, fmt::format("'{}' is not an input of {}. It takes: {}.",
                                                          clip_excerpt(name), p.key, inputs_list(p)));
        // An input with no declared type counts as a number.
        if (spec->type == "number" || spec->type.empty()) {
            if (auto fail = read_number_input(model, *spec, name, value, st)) return fail;
            continue;
        }
        // Formulas are evaluated from st.si, which holds numbers only, so other types need native
        // code to use them. A choice is let through and still checked by coerce_input.
        if (spec->type != "choice" && !p.native)
            return outcome_new(kInvalidInput,
                               fmt::format("{}: a {} input is not supported by this build.", name, spec->type));
        auto arg = coerce_input(*spec, value);
        if (!arg) {
            // The message from the coercion is more exact than the general one below, so it is
            // preferred when there is one.
            if (arg.error().message) return outcome_new(kInvalidInput, fmt::format("{}.", *arg.error().message));
            return outcome_new(kInvalidInput,
                               fmt::format("{}: expected a {}, got {}.", name, spec->type, input_value_repr(value)));
        }
        // The text is copied out here because the argument itself is moved into st.args just
        // below; the two steps cannot be swapped.
        if (const auto* text = std::get_if<std::string>(&*arg)) {
            auto it = std::find_if(st.texts.begin(), st.texts.end(), [&](const auto& e) { return e.first == name; });
            if (it != st.texts.end())
                it->second = *text;
            else
                st.texts.emplace_back(name, *text);
        }
        st.args.insert_or_assign(spec->symbol, std::move(*arg));
    }
    return std::nullopt;
}

// Gathers every missing required input before answering, so the user learns of them all at once.
// Symbols and meanings are listed in the same order, such as "x, y" beside the two meanings split
// by a semicolon.
std::optional<Outcome> check_missing(const ProcedureSpec& p, const RunState& st) {
    std::string symbols, meanings;
    for (const auto& in : p.inputs) {
        if (!in.required || st.args.contains(in.symbol)) continue;
        if (!symbols.empty()) symbols += ", ", meanings += "; ";
        symbols += in.symbol;
        meanings += in.meaning;
    }
    if (symbols.empty()) return std::nullopt;
    return outcome_new(kNeedsInput,
                       fmt::format("{} needs {} ({}). Example: {}.", p.key, symbols, meanings, p.structured_example));
}

// The condition is kept as one expression compared with zero. Whatever cannot be evaluated, is NaN
// or has a real imaginary part leaves d as NaN, and the condition then fails.
bool condition_holds(const ConditionSpec& c, const FormulaEnv& si) {
    double d = kNaN;
    if (auto z = eval_complex(c.diff, si);
        z && std::fabs(z->im) <= std::max(std::fabs(z->re), 1.0) * kImaginaryTolerance)
        d = z->re;
    if (std::isnan(d)) return false;
    if (c.op == ">") return d > 0;
    if (c.op == "<") return d < 0;
    if (c.op == ">=") return d >= 0;
    if (c.op == "<=") return d <= 0;
    // Uses the tolerance rather than exact zero: a difference of 1e-13 counts as equal, so the
    // condition fails.
    if (c.op == "!=") return std::fabs(d) > kImaginaryTolerance;
    // An operator not listed above never holds, so it refuses the inputs instead of letting them
    // pass.
    return false;
}

// Runs before anything is computed and sees the inputs only. The first rule broken is the one
// reported, whole numbers before conditions.
std::optional<Outcome> check_rules(const ProcedureSpec& p, const RunState& st, const std::vector<SiEntry>& si) {
    for (const auto& in : p.inputs) {
        if (in.kind != "integer") continue;
        auto it = st.si.find(in.symbol);
        // An optional input that was not given has nothing to check.
        if (it == st.si.end()) continue;
        double v = it->second;
        // 3.0 passes and 2.5 does not. NaN is named for clarity, since it also differs from its
        // own truncation.
        if (std::isnan(v) || v != std::trunc(v))
            return invalid_input_outcome(p, si, fmt::format("{} must be a whole number", in.symbol));
    }
    for (const auto& c : p.conditions)
        if (!condition_holds(c, st.si))
            return invalid_input_outcome(p, si, fmt::format("the condition {} does not hold for these inputs", c.text));
    return std::nullopt;
}

// Keeps the order in which the native code returned its entries. A symbol the procedure does not
// declare gets an empty unit.
std::vector<OutputValue> native_outputs_to_values(const ProcedureSpec& p, const Model& model,
                                                  const std::vector<std::pair<std::string, json::Value>>& entries) {
    std::vector<OutputValue> out;
    out.reserve(entries.size());
    for (const auto& [symbol, value] : entries) {
        const OutputSpec* spec = find_output(p, symbol);
        out.push_back({symbol, value, kind_unit(model, spec ? std::string_view(spec->kind) : std::string_view())});
    }
    return out;
}

struct FormulaRun {
    std::vector<OutputValue> values;
    // Largest relative mismatch over the equations; it stays 0 when there are none.
    double residual = 0.0;
};

// hypot avoids the overflow that squaring large parts would cause.
double modulus(Complex z) { return std::hypot(z.re, z.im); }

// Procedures without native code: each output's formula, then the equations as the self-check.
std::expected<FormulaRun, Outcome> run_formulas(const Model& model, const ProcedureSpec& p, const RunState& st,
                                                const std::vector<SiEntry>& si) {
    FormulaRun run;
    for (const auto& out : p.outputs) {
        // An output without a formula is a defect in the model and no fault of the inputs, hence
        // the internal error.
        if (!out.expr) return std::unexpected(internal_error_outcome());
        // Each formula is given the inputs alone, not the outputs computed before it.
        auto z = eval_complex(*out.expr, st.si);
        if (!z || !std::isfinite(z->re) || !std::isfinite(z->im)) return std::unexpected(internal_error_outcome());
        if (std::fabs(z->im) > std::max(std::fabs(z->re), 1.0) * kImaginaryTolerance)
            return std::unexpected(
                invalid_input_outcome(p, si, fmt::format("{} has no real value for these inputs", out.symbol)));
        // 2 to the power -1022 is the smallest normal double, about 2.2e-308. Below it a result
        // may be a true zero or one that underflowed, and the estimated logarithm tells them
        // apart: -320.4 is reported as about 1e-321, while an estimate that is not finite lets the
        // value stand.
        if (std::fabs(z->re) < std::ldexp(1.0, -1022)) {
            auto estimate = log10_magnitude(*out.expr, st.si);
            if (estimate && std::isfinite(*estimate) && *estimate < -307)
                return std::unexpected(invalid_input_outcome(
                    p, si,
                    fmt::format("with these inputs, {} comes out at about 1e{:.0f}, smaller than the smallest "
                                "number this program can represent (about 1e-308): it is effectively zero.",
                                out.symbol, std::floor(*estimate))));
        }
        // Adding 0.0 turns a negative zero into a plain one.
        run.values.push_back({out.symbol, json::Value::from_double(z->re + 0.0), kind_unit(model, out.kind)});
    }
    // The equations are checked against the outputs as read back from their JSON values, which are
    // the figures the user will get. An output replaces an input of the same symbol in this copy.
    FormulaEnv env = st.si;
    for (const auto& v : run.values) {
        auto x = text_to_double(v.value);
        env.insert_or_assign(v.symbol, x && std::isfinite(*x) ? *x : kNaN);
    }
    for (const auto& eq : p.equations) {
        auto l = eval_complex(eq.lhs, env);
        auto r = eval_complex(eq.rhs, env);
        if (!l || !r) {
            // An equation that cannot be evaluated must not pass as satisfied; infinity is above
            // any limit.
            run.residual = std::numeric_limits<double>::infinity();
            continue;
        }
        double diff = modulus({l->re - r->re, l->im - r->im});
        // The floor of 1 keeps small sides from inflating the ratio. Sides of 2 and 2.000004
        // differ by 4e-6, which over about 4 gives 1e-6, well above kResidualLimit.
        double rel = diff / std::max(modulus(*l) + modulus(*r), 1.0);
        if (rel > run.residual) run.residual = rel;
    }
    return run;
}

// The common end of native and formula runs. When the check fails, the figures are withheld, but
// the unit, the SI inputs and the descriptive fields are still filled in.
Outcome assemble_result(double residual, const ProcedureSpec& p, std::vector<OutputValue> values,
                        std::vector<SiEntry> si, const RunState& st, const Model& model) {
    const bool solved = residual <= kResidualLimit; // a NaN residual fails
    Outcome o = outcome_new(solved ? kSolved : kInternalError, solved ? "" : std::string(kFailedChecksMessage));
    if (solved) {
        for (const auto& v : values) {
            if (v.symbol != p.primary) continue;
            // A primary output that is no finite number leaves o.value empty, though the outcome
            // still counts as solved and the output stays among the values.
            if (auto x = text_to_double(v.value); x && std::isfinite(*x)) o.value = *x;
            break;
        }
    }
    const OutputSpec* primary = find_output(p, p.primary);
    o.unit = kind_unit(model, primary ? std::string_view(primary->kind) : std::string_view());
    o.solved_for = p.primary;
    o.target = p.primary;
    o.si = std::move(si);
    if (solved) o.values = std::move(values);
    if (!p.outputs.empty()) o.phrase = p.outputs.front().meaning;
    o.assumptions = p.assumptions;
    o.name = p.name;
    o.equation = p.method;
    // Numbers come first, in order of reading, then the texts, whose numeric field is NaN because
    // they have no figure.
    for (const auto& s : st.order) {
        const InputSpec* spec = find_input(p, s);
        o.inputs.push_back(
            {s, spec ? kind_unit(model, spec->kind) : std::string(), st.si.find(s)->second, std::string()});
    }
    for (const auto& [s, text] : st.texts) o.inputs.push_back({s, std::string(), kNaN, text});
    return o;
}

} // namespace

Outcome solve(const Model& model, std::string_view key, const RequestInputs& inputs,
              const std::optional<std::string>& target) {
    // The procedure path always solves for the primary output, whatever the target; a key of no
    // procedure is answered by the relation path, which also answers a key that names nothing.
    if (find_procedure(model, key)) return run_procedure(model, key, inputs);
    return run_relation(model, key, inputs, target);
}

// The order of steps matters: the rules can be judged only once the required inputs are known to
// be there, and si is built before them because a refusal carries it.
Outcome run_procedure(const Model& model, std::string_view key, const RequestInputs& inputs) {
    const ProcedureSpec* p = find_procedure(model, key);
    if (p == nullptr) return outcome_new(kInvalidInput, fmt::format("unknown capability '{}'", clip_excerpt(key)));
    RunState st;
    if (auto fail = read_inputs(model, *p, inputs, st)) return std::move(*fail);
    if (auto fail = check_missing(*p, st)) return std::move(*fail);
    std::vector<SiEntry> si = si_list(st);
    if (auto fail = check_rules(*p, st, si)) return std::move(*fail);
    if (p->native) {
        if (!model.native_dispatcher) return internal_error_outcome();
        auto result = model.native_dispatcher(p->key, st.args);
        // A message from the native code means the inputs are at fault; without one the failure is
        // reported as internal.
        if (!result) {
            if (result.error().message) return invalid_input_outcome(*p, si, *result.error().message);
            return internal_error_outcome();
        }
        auto values = native_outputs_to_values(*p, model, result->entries);
        return assemble_result(result->residual, *p, std::move(values), std::move(si), st, model);
    }
    auto run = run_formulas(model, *p, st, si);
    if (!run) return std::move(run.error());
    return assemble_result(run->residual, *p, std::move(run->values), std::move(si), st, model);
}

// For " 2.5e3 m" the white space goes, the number takes 5 characters and the rest trims to "m". A
// bare number, typed or as text, takes default_unit. A value that is neither number nor text gives
// an empty result.
std::optional<NumberWithUnit> split_value_unit(const InputValue& value, std::string_view default_unit) {
    if (const auto* i = value.as_integer()) return NumberWithUnit{static_cast<double>(*i), std::string(default_unit)};
    if (const auto* d = value.as_number()) return NumberWithUnit{*d, std::string(default_unit)};
    const auto* text = value.as_text();
    if (text == nullptr) return std::nullopt;
    // White space may stand before the number and between it and the unit: "3km", " 2.5e3 m".
    const std::string_view s = utext::trim_white_start(*text);
    const auto number = leading_user_number(s);
    if (!number) return std::nullopt;
    std::string_view unit = utext::trim_white(s.substr(number->length));
    return NumberWithUnit{number->value, std::string(unit.empty() ? default_unit : unit)};
}

// Booleans count as 1 and 0, other JSON values are refused. Once integer, number and JSON are
// ruled out, the value must be text, and as_text is dereferenced on that ground.
std::expected<double, NumberFault> read_plain_number(const InputValue& value) {
    if (const auto* i = value.as_integer()) return static_cast<double>(*i);
    if (const auto* d = value.as_number()) return *d;
    if (const auto* j = value.as_json()) {
        if (j->is_bool()) return j->as_bool() ? 1.0 : 0.0;
        return std::unexpected(NumberFault::not_a_number);
    }
    // Letters other than the exponent's make no plain number: "inf", "nan" and "5 km" are refused.
    const std::string_view text = *value.as_text();
    // utext::next moves i on by a whole character, so the loop has no step of its own and letters
    // outside ASCII are judged too.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utext::next(text, i);
        if (c != 'e' && c != 'E' && u_isUAlphabetic(static_cast<UChar32>(c)))
            return std::unexpected(NumberFault::not_a_number);
    }
    return read_user_number(text);
}

// The dimension is compared before any conversion, so a length given for a time is refused with
// the expected unit named.
std::expected<QuantityRead, Outcome> read_quantity(std::string_view name, const InputValue& value,
                                                   const KindSpec& kind) {
    auto nu = split_value_unit(value, kind.unit);
    if (!nu) return std::unexpected(cannot_read_outcome(name, value, kind));
    auto unit = parse_unit_expr(nu->unit);
    if (!unit) return std::unexpected(cannot_read_outcome(name, value, kind));
    if (unit->dim != kind.dim)
        return std::unexpected(
            outcome_new(kInvalidInput, fmt::format("{} is a {}: its unit must be like {}, not '{}'.", name,
                                                   utext::underscores_to_spaces(kind.name), kind.unit, nu->unit)));
    // The offset matters for scales whose zero is shifted: with factor 1 and offset 273.15, a
    // reading of 25 becomes 298.15. A kind that is a difference skips it, so 25 stays 25.
    const double si = nu->number * unit->factor + (kind.difference ? 0.0 : unit->offset);
    return QuantityRead{nu->number, std::move(nu->unit), si};
}

std::string join_texts(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

// Serves both a missing number and a unit that does not parse; the kind's own unit forms the
// example.
Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const KindSpec& kind) {
    return outcome_new(kInvalidInput,
                       fmt::format("cannot read {}={}: give a number and a unit of {} (e.g. '3 {}').", name,
                                   input_value_repr(value), utext::underscores_to_spaces(kind.name), kind.unit));
}

// Carries the SI values so that the user can see how the inputs were read. The value stays unset.
Outcome invalid_input_outcome(const ProcedureSpec& procedure, const std::vector<SiEntry>& si, std::string_view detail) {
    Outcome o = outcome_new(kInvalidInput, fmt::format("{}: {}.", procedure.name, detail));
    o.solved_for = procedure.primary;
    o.si = si;
    return o;
}

// For runs that reached no result; a result that fails its check carries kFailedChecksMessage
// instead.
Outcome internal_error_outcome() { return outcome_new(kInternalError, std::string(kDefectMessage)); }

// An empty string means no unit, both for "number" and for a kind the model does not list.
std::string kind_unit(const Model& model, std::string_view kind) {
    if (kind == "number") return {};
    auto it = model.kinds.find(kind);
    return it == model.kinds.end() ? std::string() : it->second.unit;
}

} // namespace qo
