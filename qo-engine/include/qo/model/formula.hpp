#pragma once
// Formula trees of the model package (outputs, conditions, equations, relation forms) and their
// evaluation over named numbers: as a complex value, with a first-order bound on its rounding
// error, and as the overflow-proof estimates the relation analysis relies on.
#include "qo/runtime/complex.hpp"
#include "qo/runtime/libm.hpp"
#include "qo/text/json.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo {

enum class FormulaFunction : std::uint8_t {
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Exp,
    Expm1,
    Log,
    Log1p,
    Abs,
    Sinh,
    Cosh,
    Tanh,
    LambertW0,  // principal branch
    LambertWm1, // lower branch
};

// An immutable tree; each node owns its children.
struct FormulaTree {
    enum class Kind : std::uint8_t { Number, Rational, Complex, Symbol, Sum, Product, Power, Function };

    Kind kind = Kind::Number;
    // Number: x in `a`; Rational: a / b; Complex: a + b·i.
    double a = 0.0;
    double b = 0.0;
    std::string symbol;
    FormulaFunction function = FormulaFunction::Sin;
    // Sum and Product: the terms; Power: base, exponent; Function: the arguments (only the
    // first is evaluated; a LambertW node keeps its branch node second).
    std::vector<FormulaTree> children;

    static FormulaTree number(double x);
    static FormulaTree rational(double p, double q);
    static FormulaTree complex(double re, double im);
    static FormulaTree symbol_node(std::string name);
    static FormulaTree sum(std::vector<FormulaTree> terms);
    static FormulaTree product(std::vector<FormulaTree> factors);
    static FormulaTree power(FormulaTree base, FormulaTree exponent);
    static FormulaTree call(FormulaFunction f, std::vector<FormulaTree> args);
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Symbol name to value: the SI inputs of a procedure or the known quantities of a relation.
using FormulaEnv = std::unordered_map<std::string, double, StringHash, std::equal_to<>>;

using Formulas = std::vector<FormulaTree>;

// Reading JSON nodes: {"n": 2}, {"k": "pi"}, {"q": [1, 3]}, {"c": [0, 1]}, {"s": "x"},
// {"+": [...]}, {"*": [...]}, {"^": [base, exponent]}, {"f": "log", "a": [...]}.
std::expected<FormulaTree, std::string> formula_from_json(const json::Value& node);
// A JSON list read by collect_formulas; any other value is "bad list".
std::expected<Formulas, std::string> read_formula_args(const json::Value& list);
// Every element in order; the first failure is the result.
std::expected<Formulas, std::string> collect_formulas(const json::Array& elements);

std::expected<Complex, std::string> eval_complex(const FormulaTree& tree, const FormulaEnv& env);

struct ValueBound {
    Complex value;
    double bound = 0.0; // non-negative, possibly +infinity
};
std::expected<ValueBound, std::string> eval_with_error(const FormulaTree& tree, const FormulaEnv& env);

// Base-10 order of magnitude, surviving overflow and underflow of the value itself.
std::optional<double> log10_magnitude(const FormulaTree& tree, const FormulaEnv& env);
std::optional<double> direct_log10_magnitude(const FormulaTree& tree, const FormulaEnv& env);
// +1 or -1.
std::optional<double> sign_of(const FormulaTree& tree, const FormulaEnv& env);
bool value_is_determined(const FormulaTree& tree, const FormulaEnv& env);
bool magnitude_is_determined(const FormulaTree& tree, const FormulaEnv& env);
bool contains_log1p(const FormulaTree& tree);
// The terms evaluated with `name` set to `value`: (sum of real parts, sum of error bounds).
std::optional<std::pair<double, double>> sum_terms_at(const Formulas& terms, const FormulaEnv& env,
                                                      std::string_view name, double value);

double complex_abs(Complex z);
Complex complex_pow(Complex z, Complex w);
Complex complex_log(Complex z);
Complex complex_exp(Complex z);
Complex complex_sin(Complex z);
Complex complex_cos(Complex z);
Complex complex_asin(Complex z);
Complex complex_acos(Complex z);
Complex complex_sinh(Complex z);
Complex complex_cosh(Complex z);
Complex complex_tanh(Complex z);

// The real Lambert W function on its principal branch, or on the lower branch (-1/e <= x < 0).
std::expected<double, std::string> lambert_w(double x, bool lower);

} // namespace qo
