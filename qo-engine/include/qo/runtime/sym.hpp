#pragma once
// The symbolic kinds Expr and Poly as the value runtime sees them: the expression node, the
// polynomial payload and the operations the runtime hands symbolic operands to.
#include "qo/runtime/value.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

namespace qo {

// The optional symbolic coefficients of a Poly whose coefficients are not all rational.
struct SymCoeffs final : HeapObject {
    std::vector<Ref<ExprNode>> items;
};

// A univariate polynomial: rational coefficients, constant term first, the last never zero (the
// zero polynomial has none); the generator's name.
struct PolyParts {
    std::vector<mpq_class> coeffs;
    std::string gen;
    Ref<SymCoeffs> sym; // present exactly when the coefficients are not all rational
};
struct PolyObj final : HeapObject, PolyParts {};

// A new Poly value from a coefficient list (trailing zeros dropped) and a generator.
ScriptValue new_poly(std::vector<mpq_class> coeffs, std::string gen);

// Polynomial arithmetic on exact coefficient arrays; every result is trimmed, carries p's generator
// and no symbolic coefficients.
PolyParts poly_add(const PolyParts& p, const std::vector<mpq_class>& c);
PolyParts poly_neg(const PolyParts& p);
PolyParts poly_mul(const PolyParts& p, const std::vector<mpq_class>& c);
PolyParts poly_pow(const PolyParts& p, std::uint32_t n);
ScriptValue new_poly_value(PolyParts p);

// The coefficient expressions of a node in the generator, lowest degree first and not trimmed;
// nothing when the node is not a polynomial in it (a function of it, a negative, fractional or
// oversized power of it).
std::optional<std::vector<Ref<ExprNode>>> expr_coeffs(const ExprNode& node, std::string_view gen);
bool has_symbol(const ExprNode& node, std::string_view name);
// A value as polynomial coefficients in the generator: a Poly as it is, a number or an expression
// whose coefficients are all rational; nothing otherwise.
std::optional<PolyParts> poly_operand(std::string_view gen, const ScriptValue& v);

// The symbolic operators. Not handled (nullopt) when neither operand is an Expr or a Poly.
std::optional<Result<ScriptValue>> sym_binary_op(const ScriptValue& a, const ScriptValue& b, std::string_view op);
Ref<ExprNode> sym_neg(Ref<ExprNode> node);
Ref<ExprNode> sym_add(Ref<ExprNode> a, Ref<ExprNode> b);
Ref<ExprNode> sym_sub(Ref<ExprNode> a, Ref<ExprNode> b);
// The Expr value holding the node; refused when the tree is deeper than every walk over it allows.
Result<ScriptValue> new_expr_value(Ref<ExprNode> node);
Ref<ExprNode> expr_clone(const ExprNode& node);
std::string sym_print(const ExprNode& node);
Ref<ExprNode> poly_as_expr(const PolyParts& p);
std::vector<std::string> free_symbols(const ExprNode& node);
Result<Ref<ExprNode>> value_to_expr(const ScriptValue& v);
// Products and powers of sums up to the 64th multiplied out, function arguments expanded.
Ref<ExprNode> expr_expand(const ExprNode& node);
Ref<ExprNode> expand_product(const Ref<ExprNode>& a, const Ref<ExprNode>& b);

// Why an expression has no float value: a division by zero, no value (a symbol without one,
// zoo, nan), or a value off the real line.
enum class EvalfFailure : std::uint8_t { DivideByZero, Undefined, NotReal };
std::expected<double, EvalfFailure> expr_evalf(const ExprNode& node, const SymbolResolver& lookup);
// The lookup of evalf, float(), int() and JSON: no symbol has a value.
inline std::optional<double> no_symbol_values(std::string_view) { return std::nullopt; }

} // namespace qo
