// The symbolic kinds as far as the value runtime needs them. The symbolic algebra itself is not
// built yet: its operators answer "not handled", and printing and expansion are plain.
#include "qo/runtime/sym.hpp"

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

Ref<ExprNode> sym_neg(Ref<ExprNode> node) {
    if (node->kind == ExprNode::Kind::Number) return ExprNode::make_number(mpq_class(-node->number));
    return ExprNode::make(ExprNode::Kind::Mul, {ExprNode::make_number(mpq_class(-1)), std::move(node)});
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
    return n;
}

namespace {

const char* const kFuncNames[] = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                  "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};

void print_to(std::string& out, const ExprNode& n, bool wrap) {
    using K = ExprNode::Kind;
    bool compound = n.kind == K::Add || n.kind == K::Mul || n.kind == K::Pow ||
                    (n.kind == K::Number && (n.number.get_den() != 1 || sgn(n.number) < 0));
    if (wrap && compound) out += '(';
    switch (n.kind) {
    case K::Number: out += n.number.get_str(); break;
    case K::Pi: out += "pi"; break;
    case K::E: out += "E"; break;
    case K::Symbol: out += n.name; break;
    case K::Add:
    case K::Mul:
        for (std::size_t i = 0; i < n.args.size(); ++i) {
            if (i) out += n.kind == K::Add ? " + " : "*";
            print_to(out, *n.args[i], n.kind == K::Mul);
        }
        break;
    case K::Pow:
        print_to(out, *n.args[0], true);
        out += "**";
        print_to(out, *n.args[1], true);
        break;
    case K::Func:
        out += n.func < std::size(kFuncNames) ? kFuncNames[n.func] : "f";
        out += '(';
        if (!n.args.empty()) print_to(out, *n.args[0], false);
        out += ')';
        break;
    case K::ComplexInfinity: out += "zoo"; break;
    case K::NaN: out += "nan"; break;
    }
    if (wrap && compound) out += ')';
}

void symbols_of(const ExprNode& n, std::vector<std::string>& out) {
    if (n.kind == ExprNode::Kind::Symbol) {
        if (std::find(out.begin(), out.end(), n.name) == out.end()) out.push_back(n.name);
        return;
    }
    for (const auto& a : n.args) symbols_of(*a, out);
}

} // namespace

std::string sym_print(const ExprNode& node) {
    std::string out;
    print_to(out, node, false);
    return out;
}

Ref<ExprNode> poly_as_expr(const PolyObj& p) {
    std::vector<Ref<ExprNode>> terms;
    for (std::size_t k = p.coeffs.size(); k-- > 0;) {
        if (sgn(p.coeffs[k]) == 0) continue;
        auto c = ExprNode::make_number(p.coeffs[k]);
        if (k == 0) {
            terms.push_back(c);
            continue;
        }
        Ref<ExprNode> x = ExprNode::make_symbol(p.gen);
        if (k > 1) x = ExprNode::make(ExprNode::Kind::Pow, {x, ExprNode::make_number(mpq_class(k))});
        terms.push_back(p.coeffs[k] == 1 ? x : ExprNode::make(ExprNode::Kind::Mul, {c, x}));
    }
    if (terms.empty()) return ExprNode::make_number(mpq_class(0));
    if (terms.size() == 1) return terms[0];
    return ExprNode::make(ExprNode::Kind::Add, std::move(terms));
}

std::vector<std::string> free_symbols(const ExprNode& node) {
    std::vector<std::string> out;
    symbols_of(node, out);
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
