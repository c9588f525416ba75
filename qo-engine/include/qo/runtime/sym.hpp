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
struct PolyObj final : HeapObject {
    std::vector<mpq_class> coeffs;
    std::string gen;
    Ref<SymCoeffs> sym; // present exactly when the coefficients are not all rational
};

// A new Poly value from a coefficient list (trailing zeros dropped) and a generator.
ScriptValue new_poly(std::vector<mpq_class> coeffs, std::string gen);

// The symbolic operators. Not handled (nullopt) when neither operand is an Expr or a Poly.
std::optional<Result<ScriptValue>> sym_binary_op(const ScriptValue& a, const ScriptValue& b, std::string_view op);
Ref<ExprNode> sym_neg(Ref<ExprNode> node);
Ref<PolyObj> poly_neg(const PolyObj& p);
Ref<ExprNode> expr_clone(const ExprNode& node);
std::string sym_print(const ExprNode& node);
Ref<ExprNode> poly_as_expr(const PolyObj& p);
std::vector<std::string> free_symbols(const ExprNode& node);
Result<Ref<ExprNode>> value_to_expr(const ScriptValue& v);
Ref<ExprNode> expr_expand(const ExprNode& node);

enum class EvalfFailure : std::uint8_t { Pole, NoValue, NotReal };
std::expected<double, EvalfFailure> expr_evalf(const ExprNode& node, const SymbolResolver& lookup);

} // namespace qo
