// The symbolic kinds as far as the value runtime needs them. Their operators answer "not handled"
// so far, and expansion is plain.
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"

#include <algorithm>

namespace qo {

Ref<ExprNode> ExprNode::make_number(mpq_class q) {
    auto n = make_ref<ExprNode>();
    n->kind = Kind::Number;
    q.canonicalize();
    n->number = std::move(q);
    return n;
}

Ref<ExprNode> ExprNode::make_symbol(std::string name) {
    auto n = make_ref<ExprNode>();
    n->kind = Kind::Symbol;
    n->name = std::move(name);
    return n;
}

Ref<ExprNode> ExprNode::make(Kind k, std::vector<Ref<ExprNode>> args) {
    auto n = make_ref<ExprNode>();
    n->kind = k;
    for (const auto& a : args) n->depth = std::max(n->depth, a->depth + 1);
    n->args = std::move(args);
    return n;
}

Ref<ExprNode> ExprNode::make_func(std::uint8_t code, Ref<ExprNode> arg) {
    auto n = make(Kind::Func, {std::move(arg)});
    n->func = code;
    return n;
}

ScriptValue new_poly(std::vector<mpq_class> coeffs, std::string gen) {
    while (!coeffs.empty() && sgn(coeffs.back()) == 0) coeffs.pop_back();
    auto* p = new PolyObj;
    p->coeffs = std::move(coeffs);
    p->gen = std::move(gen);
    return ScriptValue::from_payload(Kind::Poly, p);
}

std::optional<Result<ScriptValue>> sym_binary_op(const ScriptValue&, const ScriptValue&, std::string_view) {
    return std::nullopt;
}

Ref<PolyObj> poly_neg(const PolyObj& p) {
    auto r = make_ref<PolyObj>();
    r->gen = p.gen;
    for (const mpq_class& c : p.coeffs) r->coeffs.push_back(-c);
    return r;
}

Ref<ExprNode> expr_clone(const ExprNode& node) {
    auto n = make_ref<ExprNode>();
    n->kind = node.kind;
    n->number = node.number;
    n->name = node.name;
    n->args = node.args;
    n->func = node.func;
    n->depth = node.depth;
    return n;
}

Ref<ExprNode> poly_as_expr(const PolyObj& p) { return poly_terms_sum(p.coeffs, p.gen); }

std::vector<std::string> free_symbols(const ExprNode& node) {
    std::vector<std::string> out;
    free_symbols(node, out);
    return out;
}

Result<Ref<ExprNode>> value_to_expr(const ScriptValue& v) {
    if (v.is(Kind::Expr)) return v.expr_ref();
    if (v.is(Kind::Poly)) return poly_as_expr(v.as_poly());
    if (auto e = value_to_exact_expr(v)) return *e;
    return script_error(ErrorKind::Type, "cannot use " + std::string(type_name(v.kind())) + " as an expression");
}

Ref<ExprNode> expr_expand(const ExprNode& node) { return expr_clone(node); }

std::expected<double, EvalfFailure> expr_evalf(const ExprNode& node, const SymbolResolver& lookup) {
    auto r = expr_to_float(node, lookup);
    if (!r) return std::unexpected(r.error().not_real ? EvalfFailure::NotReal : EvalfFailure::NoValue);
    return *r;
}

} // namespace qo
