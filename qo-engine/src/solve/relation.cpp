// The relation path of solve: a key that names no procedure but a relation of the package. The
// given quantities are read into SI, defaults fill the gaps, one missing quantity becomes the
// target and the evaluation analysis gives its value.
#include "qo/solve/relation.hpp"
#include "qo/model/units.hpp"
#include "qo/runtime/libm.hpp"
#include "qo/solve/limits.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo {

namespace {

// Largest relative error bound, taken as the bound divided by |value|, that run_relation still
// reports as solved. A value of 200 with a bound of 0.001 gives 5e-6 and passes; with a bound of
// 0.01 it gives 5e-5 and goes to imprecise_outcome.
constexpr double kPrecisionLimit = 1e-5;

// A kind the model does not hold yields an empty text instead of a failure, so the message
// builders can call this for any symbol.
std::string kind_si_unit(const Model& model, std::string_view kind) {
    auto k = model.kinds.find(kind);
    return k == model.kinds.end() ? std::string() : k->second.unit;
}

// A symbol T of kind gas_temperature, role initial and unit K reads "T (gas temperature/initial,
// K)". The role "plain" is left out.
std::string quantity_list(const RelationSpec& r, const Model& model) {
    std::vector<std::string> parts;
    for (const auto& s : r.symbols)
        parts.push_back(fmt::format("{} ({}{}, {})", s.name, utext::underscores_to_spaces(s.kind),
                                    s.role == "plain" ? "" : "/" + s.role, kind_si_unit(model, s.kind)));
    return join_texts(parts);
}

std::string described(const RelationSymbol& s) {
    return s.desc.empty() ? utext::underscores_to_spaces(s.kind) : s.desc;
}

// The one name among the symbols that pass `keep`, when exactly one does.
template <typename Keep>
std::optional<std::string> single(const std::vector<RelationSymbol>& symbols, Keep keep, int& count) {
    // `count` is filled even when nothing is returned, because no match and several matches both
    // give nullopt and resolve_name has to tell them apart.
    std::optional<std::string> found;
    count = 0;
    for (const auto& s : symbols)
        if (keep(s)) {
            ++count;
            found = s.name;
        }
    if (count != 1) return std::nullopt;
    return found;
}

// What one request gathers on its way through run_relation. Every name in `order` is also a key of
// `si`; set_si keeps the two in step, and si_pairs and the final input list look names up without
// a check because of it.
struct RelationRun {
    FormulaEnv si;
    std::vector<std::string> order;
    TextMap texts;
    std::vector<std::string> assumptions;
};

std::vector<SiEntry> si_pairs(const std::vector<std::string>& order, const FormulaEnv& si) {
    std::vector<SiEntry> out;
    for (const auto& n : order) out.push_back({n, si.find(n)->second});
    return out;
}

// The test has to come before the insert, or a new name would never reach `order`. A second write
// for the same name replaces the value and keeps its first position.
void set_si(RelationRun& run, const std::string& name, double value) {
    if (!run.si.contains(name)) run.order.push_back(name);
    run.si.insert_or_assign(name, value);
}

// Returns nullopt on success and otherwise the finished refusal, which run_relation passes on as
// it is. Reading stops at the first input that fails.
std::optional<Outcome> read_given(const Model& model, const RelationSpec& r, const RequestInputs& inputs,
                                  const std::string& quantities, RelationRun& run) {
    for (const auto& [given, value] : inputs) {
        // A text too long to be any input's value is refused before it is read.
        const std::string* text = value.as_text();
        if (auto refusal = text ? input_text_too_long(clip_excerpt(given), *text) : std::nullopt)
            return outcome_new(kInvalidInput, fmt::format("{}.", *refusal));
        auto n = resolve_name(r.symbols, model, given);
        if (!n)
            return outcome_new(kInvalidInput, fmt::format("'{}' is not an input of {}. It takes: {}.",
                                                          clip_excerpt(given), r.key, quantities));
        // The lookup needs no null check: resolve_name hands back only names that belong to
        // r.symbols.
        const RelationSymbol& s = *find_symbol(r.symbols, *n);
        auto kind = model.kinds.find(s.kind);
        // A symbol of a kind the package lacks is a defect of the package, not of the input.
        if (kind == model.kinds.end()) return internal_error_outcome();
        auto read = read_quantity(given, value, kind->second);
        if (!read) return std::move(read.error());
        set_si(run, *n, read->si);
        // The text shown with the answer uses the number and unit from the reading, not the SI
        // value. Trimming drops the space left over when the unit is empty.
        run.texts.insert_or_assign(*n, std::string(utext::trim_white(format_sig(6, read->number) + " " + read->unit)));
    }
    return std::nullopt;
}

// A default converts like a given quantity; one whose unit does not parse or does not fit the
// kind is left out, and the quantity stays missing.
void apply_defaults(const Model& model, const RelationSpec& r, const std::optional<std::string>& target,
                    RelationRun& run) {
    for (const auto& s : r.symbols) {
        // Given values win because read_given has already stored them. The target is skipped too,
        // so a quantity that has a default is computed when it is asked for, not filled in.
        if (!s.default_ || run.si.contains(s.name) || (target && *target == s.name)) continue;
        auto unit = parse_unit_expr(s.default_->unit);
        if (!unit) continue;
        auto kind = model.kinds.find(s.kind);
        if (kind == model.kinds.end() || unit->dim != kind->second.dim) continue;
        // The offset matters for absolute readings only. With factor 1 and offset 273.15, a
        // default of 20 becomes 293.15, but for a difference kind it stays 20.
        set_si(run, s.name, s.default_->value * unit->factor + (kind->second.difference ? 0.0 : unit->offset));
        run.texts.insert_or_assign(s.name, fmt::format("default: {}", s.default_->assumption.value_or("")));
        // A default without wording of its own is still reported, as "default" and the symbol
        // name, so the answer shows that a value was assumed.
        run.assumptions.push_back(s.default_->assumption.value_or(fmt::format("default {}", s.name)));
    }
}

// `needed` names only the quantities still missing, while the example call lists every symbol
// except `left_out`, including those already given, so that it reads as a complete call.
Outcome needs_input(const Model& model, const RelationSpec& r, const std::vector<std::string>& others,
                    std::string_view left_out) {
    std::vector<std::string> needed, example;
    for (const auto& n : others) {
        const RelationSymbol& s = *find_symbol(r.symbols, n);
        needed.push_back(fmt::format("{} ({}, {})", n, s.desc.empty() ? s.kind : s.desc, kind_si_unit(model, s.kind)));
    }
    for (const auto& s : r.symbols)
        if (s.name != left_out) example.push_back(fmt::format("{}='... {}'", s.name, kind_si_unit(model, s.kind)));
    return outcome_new(kNeedsInput, fmt::format("{} needs {}. Example: solve({}, {}).", r.key, join_texts(needed),
                                                str_repr(r.key), join_texts(example)));
}

// Turns an evaluation that gave no value into an outcome. Several values count as ambiguous, out
// of range or unreliable as out of scope, and the remaining statuses as invalid input. The
// sentence from check_admissible goes first; the fallback is used only when that one is empty.
Outcome status_outcome(const Model& model, const RelationSpec& r, const EvalStatus& status, const TextMap& texts,
                       std::string_view target, std::vector<SiEntry> si) {
    std::string_view code = kInvalidInput;
    if (std::holds_alternative<SeveralValues>(status)) code = kAmbiguous;
    if (std::holds_alternative<OutOfRange>(status) || std::holds_alternative<Unreliable>(status)) code = kOutOfScope;
    std::string sentence = check_admissible(r.symbols, model, status, texts);
    if (sentence.empty()) sentence = fallback_sentence(r.symbols, status);
    Outcome o = outcome_new(code, fmt::format("{}: {}", r.name, sentence));
    o.solved_for = std::string(target);
    o.si = std::move(si);
    return o;
}

Outcome imprecise_outcome(const Model& model, const RelationSpec& r, const RelationSymbol& t, double v, double rel,
                          std::vector<SiEntry> si) {
    // Certain digits follow from the relative error: 2e-4 gives 3.7, rounded down to 3, and 0.03
    // gives 1.5, rounded down to 1. An error above 1 would come out negative, so it is raised to
    // 0.
    const double d = std::max(std::floor(-log10_f64(rel)), 0.0);
    std::string message;
    // With one certain digit or none the value itself is withheld; from two digits on it is shown
    // together with the warning.
    if (d <= 1) {
        message = fmt::format("{}: with these inputs {} ({}) cannot be computed reliably: nearly equal quantities "
                              "cancel in the formula. Give the inputs with more significant digits, or check that "
                              "they are not almost equal by mistake.",
                              r.name, described(t), t.name);
    } else {
        std::string unit = kind_si_unit(model, t.kind);
        std::string suffix = unit.empty() || unit == "1" ? std::string() : " " + unit;
        message = fmt::format("{0}: with these inputs only about {1} significant digits of {2} ({3}) are certain "
                              "(nearly equal quantities cancel in the formula): {2} ≈ {4}{5}. Give the inputs with "
                              "more significant digits, or check that they are not almost equal by mistake.",
                              r.name, d, described(t), t.name, format_sig(6, v), suffix);
    }
    Outcome o = outcome_new(kOutOfScope, std::move(message));
    o.solved_for = t.name;
    o.si = std::move(si);
    return o;
}

} // namespace

// Tries the exact symbol name, kind/role, kind alone, label and description, in that order. The
// exact and the slash form use the text as typed; the later steps use it trimmed, in lower case
// and with spaces for underscores. A step counts only when exactly one symbol fits, so an
// ambiguous name is refused, not guessed.
std::optional<std::string> resolve_name(const std::vector<RelationSymbol>& symbols, const Model& model,
                                        std::string_view g) {
    if (find_symbol(symbols, g)) return std::string(g);
    const std::string w = utext::underscores_to_spaces(utext::lower(utext::trim_white(g)));
    int count = 0;
    if (auto slash = g.find('/'); slash != std::string_view::npos) {
        std::string_view kind = g.substr(0, slash), role = g.substr(slash + 1);
        // "mass/" with nothing after the slash asks for the plain role. A text with a slash is
        // settled here and never falls through to labels or descriptions.
        if (role.empty()) role = "plain";
        return single(
            symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; }, count);
    }
    // Kinds are compared in their underscore spelling, so " Gas temperature " has to become
    // "gas_temperature" first.
    std::string as_kind = w;
    std::replace(as_kind.begin(), as_kind.end(), ' ', '_');
    // A kind shared by several symbols does not end the search; a label or description may still
    // single one out.
    if (auto n = single(
            symbols, [&](const RelationSymbol& s) { return s.kind == as_kind; }, count))
        return n;
    if (auto label = model.labels.find(w); label != model.labels.end()) {
        const auto& [kind, role] = label->second;
        auto n = single(
            symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; }, count);
        // The role is dropped only when no symbol has both kind and role. If several have both,
        // the name stays unresolved, since kind alone could not separate them either.
        if (n || count > 1) return n;
        return single(
            symbols, [&](const RelationSymbol& s) { return s.kind == kind; }, count);
    }
    // Symbols without a description are passed over, or a blank name would match them.
    return single(
        symbols, [&](const RelationSymbol& s) { return !s.desc.empty() && utext::lower(s.desc) == w; }, count);
}

// The result points into model.relations, so it is usable only while the model lives and that list
// is unchanged. An unknown key gives nullptr.
const RelationSpec* find_relation(const Model& model, std::string_view key) {
    for (const auto& r : model.relations)
        if (r.key == key) return &r;
    return nullptr;
}

// The order of steps matters: given values, target, defaults, missing quantities, evaluation, then
// the check of the value against the relation. Each step may end the run with its own outcome, and
// later steps rely on the earlier ones having passed.
Outcome run_relation(const Model& model, std::string_view key, const RequestInputs& inputs,
                     const std::optional<std::string>& requested) {
    const RelationSpec* rp = find_relation(model, key);
    if (rp == nullptr) return outcome_new(kInvalidInput, fmt::format("unknown capability '{}'", clip_excerpt(key)));
    const RelationSpec& r = *rp;
    const std::string quantities = quantity_list(r, model);
    RelationRun run;
    if (auto fail = read_given(model, r, inputs, quantities, run)) return std::move(*fail);

    std::optional<std::string> target;
    if (requested) {
        target = resolve_name(r.symbols, model, *requested);
        if (!target)
            return outcome_new(kInvalidInput, fmt::format("target '{}' is not a quantity of {}. It has: {}.",
                                                          clip_excerpt(*requested), r.key, quantities));
        // Only given quantities are in run.si at this point, so a hit means the caller both
        // supplied this quantity and asked for it.
        if (run.si.contains(*target))
            return outcome_new(kInvalidInput,
                               fmt::format("{} is given as an input and asked for as the target.", *target));
    }
    // This assignment replaces the list, so it has to precede apply_defaults, which appends to it.
    run.assumptions = r.assumptions;
    apply_defaults(model, r, target, run);

    std::vector<std::string> missing;
    for (const auto& s : r.symbols)
        if (!run.si.contains(s.name)) missing.push_back(s.name);
    // With several gaps the left-hand side is taken as the target if it is one of them. For p = n
    // * T with only n given, p becomes the target and needs_input asks just for T.
    if (!target) {
        if (missing.size() == 1)
            target = missing[0];
        else if (std::find(missing.begin(), missing.end(), r.lhs) != missing.end())
            target = r.lhs;
    }
    // This happens only without a requested target, because a requested one is neither given nor
    // filled by a default and so is always missing.
    if (missing.empty())
        return outcome_new(
            kInvalidInput,
            fmt::format("every quantity of {} is given; leave out the one to compute (or pass target=).", r.key));
    std::vector<std::string> others;
    for (const auto& n : missing)
        if (!target || n != *target) others.push_back(n);
    if (!target || !others.empty()) return needs_input(model, r, others, target ? *target : r.lhs);

    const RelationSymbol& t = *find_symbol(r.symbols, *target);
    std::vector<SiEntry> si = si_pairs(run.order, run.si);
    EvalResult result = analyse_evaluation(r, *target, run.si);
    if (const auto* status = std::get_if<EvalStatus>(&result))
        return status_outcome(model, r, *status, run.texts, *target, std::move(si));

    const auto [v, e] = std::get<BoundedValue>(result);
    // The value is put back into the relation as a check. A residual of 3e-8 against a second
    // figure of 1e-8 passes, being within four times it; 5e-8 fails, as it is also above the
    // absolute limit of 1e-9.
    FormulaEnv with_target = copy_si_map(run.si);
    with_target.insert_or_assign(*target, v);
    auto residual = relation_residual(r, with_target);
    if (!residual) {
        Outcome o = outcome_new(
            kInvalidInput,
            fmt::format("{}: {}", r.name, check_admissible(r.symbols, model, NoRealValue{*target}, run.texts)));
        o.solved_for = *target;
        o.si = std::move(si);
        return o;
    }
    const bool passes = residual->first <= 4.0 * residual->second || residual->first <= 1e-9;
    // A value of exactly zero has no relative error, so it is set to 0 and such a result is not
    // refused as imprecise.
    const double rel = v != 0 ? e / std::fabs(v) : 0.0;
    // Precision is judged only for a value that would otherwise count as solved; a failed check or
    // an inconsistent relation goes on to the internal error below.
    if (passes && rel > kPrecisionLimit && r.dimensions_consistent)
        return imprecise_outcome(model, r, t, v, rel, std::move(si));
    const bool solved = passes && r.dimensions_consistent;

    if (!r.requires_.empty()) {
        std::vector<std::string> situation;
        for (const auto& s : r.requires_) situation.push_back(utext::underscores_to_spaces(s));
        run.assumptions.push_back(fmt::format("the situation is: {}", join_texts(situation)));
    }
    // A failed answer still says why: a relation not known to be consistent is the package's defect.
    std::string message;
    if (!solved) message = r.dimensions_consistent ? kFailedChecksMessage : kDefectMessage;
    Outcome o = outcome_new(solved ? kSolved : kInternalError, std::move(message));
    // The value is left unset on failure, while the unit, equation and inputs below are filled in
    // either way.
    if (solved) o.value = v;
    o.unit = kind_si_unit(model, t.kind);
    o.solved_for = *target;
    o.si = std::move(si);
    o.target = *target;
    o.phrase = described(t);
    o.assumptions = std::move(run.assumptions);
    o.name = r.name;
    o.equation = r.equation;
    // Inputs appear in the order they were stored, given ones before defaults.
    for (const auto& n : run.order) {
        auto text = run.texts.find(n);
        o.inputs.push_back({n, kind_si_unit(model, find_symbol(r.symbols, n)->kind), run.si.find(n)->second,
                            text == run.texts.end() ? std::string() : text->second});
    }
    return o;
}

} // namespace qo
