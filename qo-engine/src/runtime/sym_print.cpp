// The text of symbolic expressions: sums in print order (highest degree first, numbers last),
// products with one "/" for their negative powers, roots as sqrt.
#include "qo/runtime/sym_expr.hpp"

#include "qo/support/stable_sort.hpp"

namespace qo {

using K = ExprNode::Kind;

namespace {

// ExprNode::func is the index into this table (see sym_print), so the order here has to match the
// function codes.
const char* const kFuncNames[] = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                  "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Inside a product a sum needs parentheses: x + 1 times y is written (x + 1)*y, since x + 1*y
// would mean something else.
std::string factor_text(const ExprNode& f) { return f.kind == K::Add ? "(" + sym_print(f) + ")" : sym_print(f); }

std::string print_add(const ExprNode& n) {
    struct Term {
        const ExprNode* node;
        mpq_class degree;
    };
    std::vector<Term> terms;
    for (const auto& t : n.args) terms.push_back({t.get(), print_degree(*t)});
    // Degree decides first, and a number gives way only to terms of the same degree. 3 + x + x**2
    // has degrees 0, 1, 2 and prints as x**2 + x + 3, while 1/x has degree -1 and so still follows
    // a number.
    stable_sort_items(terms, [](const Term& s, const Term& t) {
        if (s.degree != t.degree) return s.degree > t.degree;
        return s.node->kind != K::Number && t.node->kind == K::Number;
    });
    std::string out;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        std::string s = sym_print(*terms[i].node);
        // A term that already starts with a minus is joined as a subtraction: x and -3*y give "x -
        // 3*y", not "x + -3*y".
        if (i == 0)
            out = std::move(s);
        else if (s.starts_with('-'))
            out += " - " + s.substr(1);
        else
            out += " + " + s;
    }
    return out;
}

std::string print_mul(const ExprNode& n) {
    // The coefficient and the rest's factors, as split_coeff reads them.
    bool lead = n.args[0]->kind == K::Number;
    mpq_class c = lead ? n.args[0]->number : mpq_class(1);
    ExprList factors(n.args.begin() + (lead ? 1 : 0), n.args.end());
    ExprList num, den;
    for (const auto& f : factors) {
        // A negative numeric power moves below the line with its exponent negated, so x**(-2)
        // becomes x**2 in the denominator.
        if (f->kind == K::Pow && f->args[1]->kind == K::Number && sgn(f->args[1]->number) < 0)
            den.push_back(sym_pow(f->args[0], expr_number(-f->args[1]->number)));
        else
            num.push_back(f);
    }
    // The sign is dropped here and put in front of the whole product at the end.
    mpz_class p = abs(c.get_num());
    std::vector<std::string> top, bottom;
    // A factor of 1 is left out unless the numerator would then be empty. For -2/3 * x * 1/y, top
    // is 2, x and bottom is 3, y, which gives "-2*x/(3*y)".
    if (p != 1 || num.empty()) top.push_back(p.get_str());
    for (const auto& f : num) top.push_back(factor_text(*f));
    if (c.get_den() != 1) bottom.push_back(c.get_den().get_str());
    for (const auto& f : den) bottom.push_back(factor_text(*f));
    std::string out = sgn(c) < 0 ? "-" : "";
    out += join(top, "*");
    if (bottom.size() == 1) out += "/" + bottom[0];
    // Several divisors need parentheses, because a/b*c reads as (a/b)*c.
    if (bottom.size() > 1) out += "/(" + join(bottom, "*") + ")";
    return out;
}

std::string print_pow(const ExprNode& b, const ExprNode& e) {
    std::string bare = sym_print(b);
    // Without the parentheses -2**x would negate the power and 1/2**x would divide by it.
    bool wrap = b.kind == K::Add || b.kind == K::Mul || b.kind == K::Pow ||
                (b.kind == K::Number && (sgn(b.number) < 0 || b.number.get_den() != 1));
    std::string base = wrap ? "(" + bare + ")" : bare;
    if (e.kind == K::Number) {
        const mpq_class& x = e.number;
        // The root call brings its own parentheses, so it takes the unwrapped text.
        if (x == mpq_class(1, 2)) return "sqrt(" + bare + ")";
        if (x == -1) return "1/" + base;
        if (x == mpq_class(-1, 2)) return "1/sqrt(" + bare + ")";
        // Nonnegative integers stand bare, as in x**2; other numbers get parentheses, as in
        // x**(-2) or x**(2/3).
        if (x.get_den() == 1 && sgn(x) >= 0) return base + "**" + x.get_str();
        return base + "**(" + x.get_str() + ")";
    }
    if (e.kind == K::Pi || e.kind == K::E || e.kind == K::Symbol) return base + "**" + sym_print(e);
    return base + "**(" + sym_print(e) + ")";
}

} // namespace

mpq_class print_degree(const ExprNode& node) {
    switch (node.kind) {
    case K::Symbol: return 1;
    case K::Pow:
        // Powers of anything but a plain symbol count as degree 0, so (x + 1)**2 sorts with the
        // constants.
        if (node.args[0]->kind == K::Symbol && node.args[1]->kind == K::Number) return node.args[1]->number;
        return 0;
    case K::Mul: {
        // The factors' degrees add up: 3*x**2*y gives 0 + 2 + 1 = 3.
        mpq_class sum = 0;
        for (const auto& f : node.args) sum += print_degree(*f);
        return sum;
    }
    default: return 0;
    }
}

std::string sym_print(const ExprNode& node) {
    switch (node.kind) {
    case K::Number: return node.number.get_str();
    case K::Pi: return "pi";
    case K::E: return "E";
    case K::Symbol: return node.name;
    case K::ComplexInfinity: return "zoo";
    case K::NaN: return "nan";
    case K::Func:
        return std::string(kFuncNames[node.func % std::size(kFuncNames)]) + "(" + sym_print(*node.args[0]) + ")";
    case K::Add: return print_add(node);
    case K::Mul: return print_mul(node);
    case K::Pow: return print_pow(*node.args[0], *node.args[1]);
    }
    return {};
}

} // namespace qo
