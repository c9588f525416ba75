// Walks over an expression tree: expansion of products and small powers of sums, and the float
// value of an expression.
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"

#include <cmath>
#include <limits>

namespace qo {

using K = ExprNode::Kind;

// Multiplies each term of a by each term of b, then collects: (x + 1)(x + 2) gives x·x, 2x, x and
// 2, which make x^2 + 3x + 2. Only the top level is split, so both operands should already be
// expanded.
Ref<ExprNode> expand_product(const Ref<ExprNode>& a, const Ref<ExprNode>& b) {
    auto terms = [](const Ref<ExprNode>& x) { return x->kind == K::Add ? x->args : ExprList{x}; };
    ExprList products;
    for (const auto& s : terms(a))
        for (const auto& t : terms(b)) {
            // Charged per pair, because sums of m and n terms make m·n products.
            charge_work(kNodeWork);
            products.push_back(collect_factors({s, t}));
        }
    return collect_terms(std::move(products));
}

// Works from the leaves up: children are expanded first, so a product or power sees its operands
// as finished sums. The input tree is left unchanged.
Ref<ExprNode> expr_expand(const ExprNode& node) {
    charge_work(kNodeWork);
    switch (node.kind) {
    case K::Add: {
        ExprList terms;
        for (const auto& t : node.args) terms.push_back(expr_expand(*t));
        return collect_terms(std::move(terms));
    }
    case K::Mul: {
        Ref<ExprNode> acc = expr_int(1);
        for (const auto& f : node.args) acc = expand_product(acc, expr_expand(*f));
        return acc;
    }
    case K::Pow: {
        Ref<ExprNode> base = expr_expand(*node.args[0]);
        const Ref<ExprNode>& e = node.args[1];
        // Tested on the expanded base, so x(x + 1) squared also qualifies, as the square of x^2 +
        // x. Other exponents, including those above 64, leave the power standing.
        if (base->kind == K::Add && e->kind == K::Number && e->number.get_den() == 1 && sgn(e->number) > 0 &&
            e->number <= 64) {
            Ref<ExprNode> acc = expr_int(1);
            // Terms are collected after each factor, which keeps the intermediate sums short: (x +
            // 1)^3 passes through x + 1 and x^2 + 2x + 1.
            for (unsigned long k = e->number.get_num().get_ui(); k > 0; --k) acc = expand_product(acc, base);
            return acc;
        }
        return sym_pow(std::move(base), e);
    }
    case K::Func: return sym_func(node.func, expr_expand(*node.args[0]));
    default: return expr_clone(node);
    }
}

namespace {

using Value = std::expected<double, EvalfFailure>;

std::unexpected<EvalfFailure> fail(EvalfFailure why) { return std::unexpected(why); }

// v**|n| by squaring over every bit of the exact exponent, so a large exponent keeps its parity;
// the order of the products is part of the result.
double pow_by_squaring(double v, const mpz_class& n) {
    double r = 1.0;
    // GMP gives zero a length of one bit, so for n = 0 the loop runs once, finds the bit clear and
    // leaves 1.0. For n = 6 (binary 110) r takes v^2 and then v^4.
    mp_bitcnt_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
    for (mp_bitcnt_t i = 0; i < bits; ++i) {
        if (mpz_tstbit(n.get_mpz_t(), i)) r = r * v;
        if (i + 1 < bits) v = v * v;
    }
    return r;
}

Value evalf_pow(const ExprNode& node, const SymbolResolver& lookup) {
    double v = TRY(expr_evalf(*node.args[0], lookup));
    const ExprNode& e = *node.args[1];
    if (e.kind == K::Number && e.number.get_den() == 1) {
        const mpz_class& n = e.number.get_num();
        if (v == 0.0 && sgn(n) < 0) return fail(EvalfFailure::DivideByZero);
        double r = pow_by_squaring(v, abs(n));
        // A negative exponent takes the reciprocal of the finished power: 2 ** -3 is 1 / 8. The
        // base cannot be zero here, as that case failed above.
        return sgn(n) < 0 ? 1.0 / r : r;
    }
    // An exact half is a square root; testing the sign first reports NotReal where std::sqrt would
    // give NaN.
    if (e.kind == K::Number && e.number == mpq_class(1, 2)) {
        if (v < 0.0) return fail(EvalfFailure::NotReal);
        return std::sqrt(v);
    }
    double x = TRY(expr_evalf(e, lookup));
    if (v == 0.0 && x < 0.0) return fail(EvalfFailure::DivideByZero);
    // Whole and infinite exponents pass on to std::pow; a fractional power of a negative base
    // would come back as NaN.
    if (std::isfinite(x) && std::trunc(x) != x && v < 0.0) return fail(EvalfFailure::NotReal);
    return std::pow(v, x);
}

Value evalf_func(std::uint8_t code, double a) {
    switch (code) {
    case ExprNode::Sin: return std::sin(a);
    case ExprNode::Cos: return std::cos(a);
    case ExprNode::Tan: return std::tan(a);
    case ExprNode::Sec: return 1.0 / std::cos(a);
    case ExprNode::Csc:
        // Only an exact zero fails. The sine of the double nearest pi is tiny but not zero, so it
        // gives a very large value instead.
        if (std::sin(a) == 0.0) return fail(EvalfFailure::DivideByZero);
        return 1.0 / std::sin(a);
    case ExprNode::Cot:
        if (std::sin(a) == 0.0) return fail(EvalfFailure::DivideByZero);
        return std::cos(a) / std::sin(a);
    case ExprNode::Asin:
        // A NaN argument passes this test and comes out as NaN, not as a failure.
        if (std::fabs(a) > 1.0) return fail(EvalfFailure::NotReal);
        return std::asin(a);
    case ExprNode::Acos:
        if (std::fabs(a) > 1.0) return fail(EvalfFailure::NotReal);
        return std::acos(a);
    case ExprNode::Atan: return std::atan(a);
    case ExprNode::Sinh: return std::sinh(a);
    case ExprNode::Cosh: return std::cosh(a);
    case ExprNode::Tanh: return std::tanh(a);
    case ExprNode::Exp: return std::exp(a);
    case ExprNode::Log:
        if (a < 0.0) return fail(EvalfFailure::NotReal);
        // Log of zero counts as a value, minus infinity, and not as a failure.
        if (a == 0.0) return -std::numeric_limits<double>::infinity();
        return std::log(a);
    // Codes not listed above are evaluated as the absolute value.
    default: return std::fabs(a);
    }
}

} // namespace

std::expected<double, EvalfFailure> expr_evalf(const ExprNode& node, const SymbolResolver& lookup) {
    switch (node.kind) {
    case K::Number: return rational_to_double(node.number);
    case K::Pi: return 3.141592653589793;
    case K::E: return 2.718281828459045;
    case K::Symbol: {
        // With an empty resolver each symbol counts as undefined.
        std::optional<double> v = lookup ? lookup(node.name) : std::nullopt;
        if (!v) return fail(EvalfFailure::Undefined);
        return *v;
    }
    case K::Add:
    case K::Mul: {
        // Sums and products need at least one argument. They are folded from left to right, so the
        // argument order affects rounding, and the first failure ends the evaluation.
        double acc = TRY(expr_evalf(*node.args[0], lookup));
        for (std::size_t i = 1; i < node.args.size(); ++i) {
            double x = TRY(expr_evalf(*node.args[i], lookup));
            acc = node.kind == K::Add ? acc + x : acc * x;
        }
        return acc;
    }
    case K::Pow: return evalf_pow(node, lookup);
    case K::Func: return evalf_func(node.func, TRY(expr_evalf(*node.args[0], lookup)));
    default: return fail(EvalfFailure::Undefined); // zoo, nan
    }
}

} // namespace qo
