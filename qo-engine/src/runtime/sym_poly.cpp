// Polynomials in one generator: arithmetic on exact coefficient arrays, and the reading of an
// expression as coefficients in a generator so that numbers and expressions meet a Poly.
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"

#include <algorithm>
#include <bit>

namespace qo {

using K = ExprNode::Kind;

namespace {

using Coeffs = std::vector<mpq_class>;

PolyParts trimmed(Coeffs coeffs, std::string gen) {
    while (!coeffs.empty() && sgn(coeffs.back()) == 0) coeffs.pop_back();
    return PolyParts{std::move(coeffs), std::move(gen), {}};
}

mpz_class common_denominator(const Coeffs& c) {
    mpz_class d = 1;
    for (const mpq_class& q : c) {
        charge_work(product_work(mpz_size(d.get_mpz_t()), mpz_size(q.get_den_mpz_t())));
        mpz_lcm(d.get_mpz_t(), d.get_mpz_t(), q.get_den_mpz_t());
        check_integer_size(d);
    }
    return d;
}

// The numerators of the coefficients over their common denominator d: their own numerators when
// d is 1, scaled copies (kept in `store`) otherwise.
std::vector<mpz_srcptr> numerators_over(const Coeffs& c, const mpz_class& d, std::vector<mpz_class>& store) {
    std::vector<mpz_srcptr> out;
    out.reserve(c.size());
    if (d == 1) {
        for (const mpq_class& q : c) out.push_back(q.get_num_mpz_t());
        return out;
    }
    store.reserve(c.size());
    for (const mpq_class& q : c) {
        charge_work(product_work(limbs(q), mpz_size(d.get_mpz_t())));
        store.push_back(q.get_num() * (d / q.get_den()));
        check_integer_size(store.back());
    }
    for (const mpz_class& z : store) out.push_back(z.get_mpz_t());
    return out;
}

std::size_t max_bits(const std::vector<mpz_srcptr>& zs) {
    std::size_t bits = 0;
    for (mpz_srcptr z : zs) bits = std::max(bits, mpz_sizeinbase(z, 2));
    return bits;
}

// The product of two non-empty coefficient arrays, not trimmed. The products are summed as
// integers over the two common denominators, so each entry is reduced once rather than after
// every product; the result is the same exact rational.
Coeffs convolve(const Coeffs& p, const Coeffs& c) {
    mpz_class dp = common_denominator(p), dc = common_denominator(c);
    std::vector<mpz_class> store_a, store_b;
    std::vector<mpz_srcptr> a = numerators_over(p, dp, store_a), b = numerators_over(c, dc, store_b);
    // Room for the largest sum up front: growing each one product by product costs more than the products.
    std::size_t n = a.size() + b.size() - 1;
    auto room = static_cast<mp_bitcnt_t>(max_bits(a) + max_bits(b) + std::bit_width(n));
    Coeffs out(n);
    if (room > GMP_NUMB_BITS)
        for (mpq_class& q : out) mpz_realloc2(q.get_num_mpz_t(), room);
    const std::size_t b_limbs = (max_bits(b) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (mpz_sgn(a[i]) == 0) continue; // sparse arrays, such as a power of the generator, stay cheap
        charge_work(b.size() * product_work(mpz_size(a[i]), b_limbs));
        for (std::size_t j = 0; j < b.size(); ++j) mpz_addmul(out[i + j].get_num_mpz_t(), a[i], b[j]);
    }
    mpz_class den = dp * dc;
    check_integer_size(den);
    for (mpq_class& q : out) {
        if (den != 1) {
            charge_work(product_work(mpz_size(q.get_num_mpz_t()), mpz_size(den.get_mpz_t())));
            mpz_set(q.get_den_mpz_t(), den.get_mpz_t());
            q.canonicalize();
        }
        check_integer_size(q);
    }
    return out;
}

bool is_zero(const ExprNode& n) { return n.kind == K::Number && sgn(n.number) == 0; }

std::optional<Coeffs> all_rational(const ExprList& xs) {
    Coeffs out;
    out.reserve(xs.size());
    for (const auto& x : xs) {
        if (x->kind != K::Number) return std::nullopt;
        out.push_back(x->number);
    }
    return out;
}

ExprList numbers(Coeffs cs) {
    ExprList out;
    out.reserve(cs.size());
    for (mpq_class& q : cs) out.push_back(expr_number(std::move(q)));
    return out;
}

// Entry i + j of the result gathers a[i]·b[j]; both lists non-empty. Lists of numbers multiply as
// rational arrays, which is what collecting their products gives; otherwise a zero entry adds
// nothing, so skipping it keeps a power of the generator linear in its exponent.
ExprList coeff_list_mul(const ExprList& a, const ExprList& b) {
    auto ra = all_rational(a), rb = all_rational(b);
    if (ra && rb) return numbers(convolve(*ra, *rb));
    ExprList out(a.size() + b.size() - 1, expr_int(0));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (is_zero(*a[i])) continue;
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (is_zero(*b[j])) continue;
            out[i + j] = collect_terms({out[i + j], collect_factors({a[i], b[j]})});
        }
    }
    return out;
}

} // namespace

PolyParts poly_add(const PolyParts& p, const Coeffs& c) {
    Coeffs out(std::max(p.coeffs.size(), c.size()));
    for (std::size_t k = 0; k < out.size(); ++k) {
        charge_work(1 + (k < p.coeffs.size() ? limbs(p.coeffs[k]) : 0) + (k < c.size() ? limbs(c[k]) : 0));
        if (k < p.coeffs.size()) out[k] += p.coeffs[k];
        if (k < c.size()) out[k] += c[k];
    }
    return trimmed(std::move(out), p.gen);
}

PolyParts poly_neg(const PolyParts& p) {
    Coeffs out;
    out.reserve(p.coeffs.size());
    for (const mpq_class& c : p.coeffs) {
        charge_work(1 + limbs(c));
        out.push_back(-c);
    }
    return trimmed(std::move(out), p.gen);
}

PolyParts poly_mul(const PolyParts& p, const Coeffs& c) {
    if (p.coeffs.empty() || c.empty()) return PolyParts{{}, p.gen, {}};
    return trimmed(convolve(p.coeffs, c), p.gen);
}

PolyParts poly_pow(const PolyParts& p, std::uint32_t n) {
    PolyParts acc{{mpq_class(1)}, p.gen, {}};
    for (std::uint32_t k = 0; k < n; ++k) acc = poly_mul(acc, p.coeffs);
    return acc;
}

ScriptValue new_poly_value(PolyParts p) {
    auto* o = new PolyObj;
    static_cast<PolyParts&>(*o) = std::move(p);
    return ScriptValue::from_payload(Kind::Poly, o);
}

bool has_symbol(const ExprNode& node, std::string_view name) {
    std::vector<std::string> names;
    free_symbols(node, names);
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<ExprList> expr_coeffs(const ExprNode& node, std::string_view gen) {
    if (!has_symbol(node, gen)) return ExprList{expr_clone(node)};
    switch (node.kind) {
    case K::Symbol: return ExprList{expr_int(0), expr_int(1)};
    case K::Add: {
        ExprList acc{expr_int(0)};
        for (const auto& term : node.args) {
            auto c = expr_coeffs(*term, gen);
            if (!c) return std::nullopt;
            if (c->size() > acc.size()) acc.resize(c->size(), expr_int(0));
            for (std::size_t k = 0; k < c->size(); ++k) acc[k] = collect_terms({acc[k], (*c)[k]});
        }
        return acc;
    }
    case K::Mul: {
        ExprList acc{expr_int(1)};
        for (const auto& factor : node.args) {
            auto c = expr_coeffs(*factor, gen);
            if (!c) return std::nullopt;
            acc = coeff_list_mul(acc, *c);
        }
        return acc;
    }
    case K::Pow: {
        const ExprNode& e = *node.args[1];
        if (e.kind != K::Number || e.number.get_den() != 1 || sgn(e.number) < 0 || e.number > 512) return std::nullopt;
        auto c = expr_coeffs(*node.args[0], gen);
        if (!c) return std::nullopt;
        if (auto rc = all_rational(*c)) {
            // Rational coefficients stay rational arrays until the power is complete.
            Coeffs acc{mpq_class(1)};
            for (unsigned long k = e.number.get_num().get_ui(); k > 0; --k) acc = convolve(acc, *rc);
            return numbers(std::move(acc));
        }
        ExprList acc{expr_int(1)};
        for (unsigned long k = e.number.get_num().get_ui(); k > 0; --k) acc = coeff_list_mul(acc, *c);
        return acc;
    }
    default: return std::nullopt; // a function of the generator
    }
}

std::optional<PolyParts> poly_operand(std::string_view gen, const ScriptValue& v) {
    if (v.is(Kind::Poly)) return static_cast<const PolyParts&>(v.as_poly());
    auto node = value_to_exact_expr(v);
    if (!node) return std::nullopt;
    auto coeffs = expr_coeffs(**node, gen);
    if (!coeffs) return std::nullopt;
    PolyParts out{{}, std::string(gen), {}};
    for (const auto& c : *coeffs) {
        if (c->kind != K::Number) return std::nullopt;
        out.coeffs.push_back(c->number);
    }
    return out;
}

} // namespace qo
