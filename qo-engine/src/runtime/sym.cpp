// The symbolic kinds as the value runtime sees them: the binary operators on Expr and Poly
// operands and the conversions they share.
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "runtime/internal.hpp"

#include <algorithm>

namespace qo {

Ref<ExprNode> ExprNode::make_number(mpq_class q) {
    auto n = make_ref<ExprNode>();
    n->kind = Kind::Number;
    // Whole numbers are recognised elsewhere by a denominator of 1, so 4/2 has to be stored as
    // 2/1.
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
    // Depth is one more than that of the deepest argument, and must be read before args is moved
    // away.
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
    // Adding to an empty polynomial sends new coefficients through the same poly_add as computed
    // ones.
    return new_poly_value(poly_add(PolyParts{{}, std::move(gen), {}}, coeffs));
}

Ref<ExprNode> sym_add(Ref<ExprNode> a, Ref<ExprNode> b) { return collect_terms({std::move(a), std::move(b)}); }

Ref<ExprNode> sym_sub(Ref<ExprNode> a, Ref<ExprNode> b) { return collect_terms({std::move(a), sym_neg(std::move(b))}); }

// The depth check comes before wrapping, so an expression that fails it does not become a script
// value.
Result<ScriptValue> new_expr_value(Ref<ExprNode> node) { return new_expr(TRY(check_expr_depth(std::move(node)))); }

namespace {

Ref<ExprNode> expr_op(Ref<ExprNode> a, Ref<ExprNode> b, char op) {
    switch (op) {
    case '+': return sym_add(std::move(a), std::move(b));
    case '-': return sym_sub(std::move(a), std::move(b));
    case '*': return mul_pair(std::move(a), std::move(b));
    case '/': return sym_div(std::move(a), std::move(b)); // x / 0 is zoo, 0 / 0 and nan / 0 are nan
    // Powers arrive here as '^', the code sym_binary_op gives to "**".
    default: return sym_pow(std::move(a), std::move(b));
    }
}

// The exponent n of p ** n when it is an integer from 0 to 512.
std::optional<std::uint32_t> poly_exponent(const ScriptValue& b) {
    auto e = value_to_exact_expr(b);
    if (!e || (*e)->kind != ExprNode::Kind::Number) return std::nullopt;
    const mpq_class& n = (*e)->number;
    // The upper bound is tested on the exact number, before the narrowing to 32 bits could cut it.
    if (n.get_den() != 1 || sgn(n) < 0 || n > 512) return std::nullopt;
    return static_cast<std::uint32_t>(n.get_num().get_ui());
}

// A Poly meets a value: a Poly while both read as rational polynomials in the generator (and for a
// power up to the 512th), an expression otherwise.
Result<ScriptValue> poly_binary_op(const ScriptValue& a, const ScriptValue& b, char op) {
    // When both operands are polynomials, the left one's generator is used and the right one must
    // read as a polynomial in it; if it does not, both become expressions below.
    std::string_view gen = a.is(Kind::Poly) ? a.as_poly().gen : b.as_poly().gen;
    if (op == '+' || op == '-' || op == '*') {
        auto pa = poly_operand(gen, a), pb = poly_operand(gen, b);
        if (pa && pb) {
            if (op == '+') return new_poly_value(poly_add(*pa, pb->coeffs));
            if (op == '-') return new_poly_value(poly_add(*pa, poly_neg(*pb).coeffs));
            return new_poly_value(poly_mul(*pa, pb->coeffs));
        }
    } else if (op == '^' && a.is(Kind::Poly)) {
        // Only a polynomial base with a suitable exponent stays a polynomial. A negative or
        // fractional exponent, or a polynomial as the exponent, continues to the expression path.
        if (auto n = poly_exponent(b)) return new_poly_value(poly_pow(a.as_poly(), *n));
    }
    Ref<ExprNode> ea = TRY(value_to_expr(a));
    Ref<ExprNode> eb = TRY(value_to_expr(b));
    return new_expr_value(expr_op(std::move(ea), std::move(eb), op));
}

} // namespace

std::optional<Result<ScriptValue>> sym_binary_op(const ScriptValue& a, const ScriptValue& b, std::string_view op) {
    bool poly = a.is(Kind::Poly) || b.is(Kind::Poly);
    // The empty result tells callers such as value_pow to try their other rules.
    if (!poly && !a.is(Kind::Expr) && !b.is(Kind::Expr)) return std::nullopt;
    // "**" needs a code of its own, because its first character would read as multiplication.
    char code = op == "**" ? '^' : op.front();
    return symbolic_result([&]() -> Result<ScriptValue> {
        if (poly) return poly_binary_op(a, b, code);
        auto ea = value_to_exact_expr(a);
        auto eb = value_to_exact_expr(b);
        // Without a polynomial involved, an operand that has no exact expression form is an
        // operand error, not the Type error of value_to_expr.
        if (!ea || !eb) return py_detail::operand_error(op);
        return new_expr_value(expr_op(std::move(*ea), std::move(*eb), code));
    });
}

// A shallow copy: the new node refers to the same children as the original. A field added to
// ExprNode must be copied here too.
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

Ref<ExprNode> poly_as_expr(const PolyParts& p) { return poly_terms_sum(p.coeffs, p.gen); }

std::vector<std::string> free_symbols(const ExprNode& node) {
    std::vector<std::string> out;
    free_symbols(node, out);
    return out;
}

// An expression comes back as the same node, not a copy, and a polynomial is written out as a sum.
// Other values are accepted only if they have an exact form.
Result<Ref<ExprNode>> value_to_expr(const ScriptValue& v) {
    if (v.is(Kind::Expr)) return v.expr_ref();
    if (v.is(Kind::Poly)) return poly_as_expr(v.as_poly());
    if (auto e = value_to_exact_expr(v)) return *e;
    return script_error(ErrorKind::Type, "cannot use " + std::string(type_name(v.kind())) + " as an expression");
}

} // namespace qo
