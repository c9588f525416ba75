#pragma once
// Relations of the model package: the analysis that picks an admissible value for a target from
// its solved forms, the sentences that explain a refusal, and the helpers of the relation path.
#include "qo/model/formula.hpp"
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace qo {

// Why no value came out; each names the quantity concerned.
struct InputSign {
    double value = 0.0;
    std::string name;
};
struct WrongSign {
    std::string name;
    std::vector<double> values;
};
struct NoRealValue {
    std::string name;
};
struct SeveralValues {
    std::string name;
    std::vector<double> values;
};
struct OutOfRange {
    double exponent = 0.0;
    std::string name;
};
struct Unreliable {
    std::string name;
};
struct WrongSignOutOfRange {
    double sign = 1.0;
    double exponent = 0.0;
    std::string name;
};
using EvalStatus =
    std::variant<InputSign, WrongSign, NoRealValue, SeveralValues, OutOfRange, Unreliable, WrongSignOutOfRange>;

const std::string& status_name(const EvalStatus& status);

struct BoundedValue {
    double value = 0.0;
    double bound = 0.0; // absolute
};
using EvalResult = std::variant<BoundedValue, EvalStatus>;

// The target's value from its forms over the known quantities in `env` (which never holds the target).
EvalResult analyse_evaluation(const RelationSpec& relation, std::string_view target, const FormulaEnv& env);

// The relative residual of the relation over `env` and its relative error bound; nothing when a
// term cannot be evaluated to a finite value.
std::optional<std::pair<double, double>> relation_residual(const RelationSpec& relation, const FormulaEnv& env);

// Quantity name to the text that stands for its value in messages ("2.5 km", "default: ...").
using TextMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

// The sentence that explains a status to the user; empty when its name belongs to no symbol or a
// value list it quotes is empty.
std::string check_admissible(const std::vector<RelationSymbol>& symbols, const Model& model, const EvalStatus& status,
                             const TextMap& texts);
// The terse sentence used where check_admissible has none.
std::string fallback_sentence(const std::vector<RelationSymbol>& symbols, const EvalStatus& status);

FormulaEnv copy_si_map(const FormulaEnv& env);
std::string value_with_unit(double value, std::string_view unit);
std::vector<std::string> values_text(const std::vector<double>& values);

const RelationSymbol* find_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name);
// The symbol a user's name stands for: its name, kind/role, kind, label phrase or description.
std::optional<std::string> resolve_name(const std::vector<RelationSymbol>& symbols, const Model& model,
                                        std::string_view given);

const RelationSpec* find_relation(const Model& model, std::string_view key);
Outcome run_relation(const Model& model, std::string_view key, const RequestInputs& inputs,
                     const std::optional<std::string>& target);

} // namespace qo
