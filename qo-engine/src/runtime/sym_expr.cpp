// Canonical symbolic expressions: the order of nodes, sums and products collected over exact
// rationals, powers and roots of rationals, and the elementary functions' exact values.
#include "qo/runtime/sym_expr.hpp"

#include "qo/support/stable_sort.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace qo {

using K = ExprNode::Kind;

namespace {

bool is_number(const ExprNode& n, long v) { return n.kind == K::Number && n.number == v; }
// Reads the denominator alone, so q has to be in lowest terms: an unreduced 4/2 would count as a
// fraction.
bool is_integer(const mpq_class& q) { return q.get_den() == 1; }
// Zero and negative even integers count as even. Callers that need a positive exponent test its
// sign separately.
bool is_even(const mpq_class& q) { return is_integer(q) && mpz_even_p(q.get_num_mpz_t()); }

Ordering ordering_of(int c) { return c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal; }

// Compares the trees, not the handles, so two separately built copies of x**2 land on the same key
// in the maps below.
struct OrderLess {
    bool operator()(const ExprRef& a, const ExprRef& b) const { return expr_order(*a, *b) == Ordering::Less; }
};

void sort_canonical(ExprList& items) { stable_sort_items(items, OrderLess{}); }

// Builds the node as given, with no folding or sorting: the caller must pass arguments that are
// already flat and in canonical order.
ExprRef make_node(K k, ExprList args) { return ExprNode::make(k, std::move(args)); }

// One level suffices: a canonical sum holds no sum, a canonical product no product.
ExprList flatten(ExprList items, K k) {
    ExprList flat;
    for (auto& x : items) {
        if (x->kind == k)
            flat.insert(flat.end(), x->args.begin(), x->args.end());
        else
            flat.push_back(std::move(x));
    }
    return flat;
}

// c times each term of a sum, collected again.
ExprRef distribute(const mpq_class& c, const ExprNode& sum) {
    ExprList terms;
    // Going through collect_factors lets c merge with the coefficient a term already has: 2 times
    // 3*x + 1 gives 6*x + 2. The terms of a canonical sum are not sums themselves, so this does
    // not come back here with the same sum.
    for (const auto& t : sum.args) terms.push_back(collect_factors({expr_number(c), t}));
    return collect_terms(std::move(terms));
}

} // namespace

// Counted per thread. While it is zero, check_integer_size lets integers of any size pass.
constinit thread_local int sym_work::scopes = 0;

void sym_work::fail(ScriptError error) { throw std::move(error); }

// The sign does not matter, and a value of exactly kMaxProductBits bits is still accepted.
void check_integer_size(const mpz_class& z) {
    if (sym_work::scopes != 0 && mpz_sizeinbase(z.get_mpz_t(), 2) > kMaxProductBits)
        sym_work::fail(ScriptError{ErrorKind::Unsupported, std::string(msg::beyond_64_bits)});
}

void check_integer_size(const mpq_class& q) {
    check_integer_size(q.get_num());
    check_integer_size(q.get_den());
}

std::uint64_t product_work(std::size_t a_limbs, std::size_t b_limbs) {
    // Schoolbook below a few dozen limbs, near-linear above: the sum of the sizes times the
    // logarithm of the smaller one bounds both from above.
    std::size_t small = std::min(a_limbs, b_limbs);
    // For 10 and 3 limbs this is 13 * bit_width(4) = 39. The + 1 keeps the factor at least 1, so
    // an operand of zero limbs still leaves the other one's size charged.
    return static_cast<std::uint64_t>(a_limbs + b_limbs) * std::bit_width(small + 1);
}

std::size_t limbs(const mpq_class& q) { return mpz_size(q.get_num_mpz_t()) + mpz_size(q.get_den_mpz_t()); }

// Reads the depth stored in the node, so no tree is walked. A node of exactly kMaxExprDepth
// passes, and a deeper one comes back as an error result rather than an exception.
Result<ExprRef> check_expr_depth(ExprRef node) {
    if (node->depth > kMaxExprDepth) return script_error(ErrorKind::Value, std::string(msg::recursion));
    return node;
}

ExprRef expr_number(mpq_class q) { return ExprNode::make_number(std::move(q)); }
ExprRef expr_int(long v) { return ExprNode::make_number(mpq_class(v)); }
ExprRef expr_const(K k) { return ExprNode::make(k); }

// Orders whole trees: by kind first, then by the content that kind carries. Sorting, the grouping
// maps and expr_equal all rest on it, so changing it changes both the canonical form and what
// counts as equal.
Ordering expr_order(const ExprNode& a, const ExprNode& b) {
    if (&a == &b) return Ordering::Equal;
    // The declaration order of Kind decides here, so moving an enumerator reorders canonical sums
    // and products.
    if (a.kind != b.kind) return a.kind < b.kind ? Ordering::Less : Ordering::Greater;
    switch (a.kind) {
    case K::Number: return ordering_of(cmp(a.number, b.number));
    case K::Symbol: return ordering_of(a.name.compare(b.name)); // char_traits compares unsigned bytes
    case K::Func:
        if (a.func != b.func) return a.func < b.func ? Ordering::Less : Ordering::Greater;
        [[fallthrough]];
    case K::Add:
    case K::Mul:
    case K::Pow: {
        std::size_t n = std::min(a.args.size(), b.args.size());
        for (std::size_t i = 0; i < n; ++i)
            if (Ordering o = expr_order(*a.args[i], *b.args[i]); o != Ordering::Equal) return o;
        // All shared positions are equal, so the shorter list comes first; without this, x*y and
        // x*y*z would compare equal and be merged.
        return ordering_of(a.args.size() < b.args.size() ? -1 : a.args.size() > b.args.size() ? 1 : 0);
    }
    default: return Ordering::Equal; // pi, E, ComplexInfinity, NaN
    }
}

bool expr_equal(const ExprNode& x, const ExprNode& y) { return expr_order(x, y) == Ordering::Equal; }

// Appends to the list in order of first appearance and does not clear it, so a caller can gather
// the names of several expressions. A subtree that occurs twice is walked, and charged, twice.
void free_symbols(const ExprNode& node, std::vector<std::string>& list) {
    charge_work(1);
    if (node.kind == K::Symbol) {
        if (std::find(list.begin(), list.end(), node.name) == list.end()) list.push_back(node.name);
        return;
    }
    for (const auto& a : node.args) free_symbols(*a, list);
}

bool is_constant(const ExprNode& x) {
    std::vector<std::string> names;
    free_symbols(x, names);
    return names.empty();
}

// Sums

std::pair<mpq_class, ExprRef> split_coeff(const ExprRef& term) {
    if (term->kind == K::Number) return {term->number, expr_int(1)};
    // Looks for the number in the first place alone, which is where collect_factors and scale_term
    // put it.
    if (term->kind == K::Mul && term->args[0]->kind == K::Number) {
        // The remaining factor is returned bare rather than as a product of one, so 3*x splits
        // into 3 and x and shares its key with a plain x.
        if (term->args.size() == 2) return {term->args[0]->number, term->args[1]};
        return {term->args[0]->number, make_node(K::Mul, ExprList(term->args.begin() + 1, term->args.end()))};
    }
    return {mpq_class(1), term};
}

// The reverse of split_coeff: joins a coefficient and a part without collecting anything again. A
// part that is a product must carry no number of its own, or the result would hold two.
ExprRef scale_term(mpq_class c, ExprRef part) {
    if (sgn(c) == 0) return expr_int(0);
    if (is_number(*part, 1)) return expr_number(std::move(c));
    if (c == 1) return part;
    if (part->kind == K::Add) return distribute(c, *part);
    ExprList factors{expr_number(std::move(c))};
    if (part->kind == K::Mul)
        factors.insert(factors.end(), part->args.begin(), part->args.end());
    else
        factors.push_back(std::move(part));
    return make_node(K::Mul, std::move(factors));
}

namespace {

// Gathering n items in an ordered map takes about n·log2(n) comparisons.
void charge_gathering(std::size_t n) { charge_work(kNodeWork * n * (1 + std::bit_width(n))); }

} // namespace

// Splits the terms into coefficient and part and adds the coefficients of equal parts in an
// ordered map. For 2*x + 3 + x - 3 the map ends with x at 3 and the constant at 0, so the lone
// term 3*x is returned without a sum around it.
ExprRef collect_terms(ExprList terms) {
    ExprList flat = flatten(std::move(terms), K::Add);
    charge_gathering(flat.size());
    std::size_t infinities = 0;
    for (const auto& t : flat) {
        if (t->kind == K::NaN) return expr_const(K::NaN);
        infinities += t->kind == K::ComplexInfinity;
    }
    // Decided after the whole list has been scanned, so a NaN in any position wins. Two unsigned
    // infinities have no defined sum, while a single one absorbs the finite terms.
    if (infinities >= 2) return expr_const(K::NaN);
    if (infinities == 1) return expr_const(K::ComplexInfinity);

    mpq_class constant = 0;
    std::map<ExprRef, mpq_class, OrderLess> parts;
    for (const auto& t : flat) {
        if (t->kind == K::Number) {
            charge_work(limbs(constant) + limbs(t->number));
            constant += t->number;
            continue;
        }
        auto [c, part] = split_coeff(t);
        auto [it, fresh] = parts.try_emplace(std::move(part), c);
        if (!fresh) {
            charge_work(limbs(it->second) + limbs(c));
            it->second += c;
        }
    }
    ExprList out;
    if (sgn(constant) != 0) out.push_back(expr_number(constant));
    for (auto& [part, c] : parts)
        if (sgn(c) != 0) out.push_back(scale_term(c, part));
    // All terms cancelled, or the list was empty: the sum is the number 0, not a sum without
    // arguments.
    if (out.empty()) return expr_int(0);
    if (out.size() == 1) return out[0];
    // The map is ordered by the bare parts, but scaling turns a symbol x into the product 2*x,
    // which is of another kind. The finished terms therefore have to be sorted again.
    sort_canonical(out);
    return make_node(K::Add, std::move(out));
}

PolyTerms::PolyTerms(const std::vector<mpq_class>& coeffs, std::string gen)
    : coeffs_(coeffs), gen_(ExprNode::make_symbol(std::move(gen))) {}

// Yields the non-zero terms from the lowest power up, with k_ keeping the place between calls.
// Coefficients 5, 0, 2 in x give 5, then 2*x**2, then nothing.
std::optional<ExprRef> PolyTerms::next() {
    while (k_ < coeffs_.size() && sgn(coeffs_[k_]) == 0) ++k_;
    if (k_ == coeffs_.size()) return std::nullopt;
    // Powers 0 and 1 need no special case: sym_pow turns them into 1 and the bare generator, and
    // collect_factors drops a coefficient of 1.
    ExprRef term = collect_factors({expr_number(coeffs_[k_]), sym_pow(gen_, expr_number(mpq_class(k_)))});
    ++k_;
    return term;
}

ExprRef poly_terms_sum(const std::vector<mpq_class>& coeffs, std::string gen) {
    PolyTerms walk(coeffs, std::move(gen));
    ExprList terms;
    while (auto t = walk.next()) terms.push_back(std::move(*t));
    return collect_terms(std::move(terms));
}

// Products

namespace {

// The coefficient of a product times a number: counted, and refused past the integer size limit.
void multiply_coefficient(mpq_class& coeff, const mpq_class& by) {
    // Charged before multiplying, so the work is counted before it is done.
    charge_work(product_work(limbs(coeff), limbs(by)));
    coeff *= by;
    check_integer_size(coeff);
}

} // namespace

// Multiplies the numbers into one coefficient and gathers the exponents of equal bases, which are
// then added. For 2 * x * 3 * x**2 the coefficient is 6 and x holds the exponents 1 and 2, giving
// 6*x**3.
ExprRef collect_factors(ExprList factors) {
    ExprList flat = flatten(std::move(factors), K::Mul);
    charge_gathering(flat.size());
    bool infinity = false, zero = false;
    for (const auto& f : flat) {
        if (f->kind == K::NaN) return expr_const(K::NaN);
        infinity |= f->kind == K::ComplexInfinity;
        zero |= is_number(*f, 0);
    }
    // Both flags come from the full scan, so the order of the factors does not matter: zero times
    // infinity is undefined, and infinity absorbs other factors.
    if (infinity) return expr_const(zero ? K::NaN : K::ComplexInfinity);
    if (zero) return expr_int(0);

    mpq_class coeff = 1;
    std::map<ExprRef, ExprList, OrderLess> bases;
    for (const auto& f : flat) {
        if (f->kind == K::Number) {
            multiply_coefficient(coeff, f->number);
        } else if (f->kind == K::Pow) {
            bases[f->args[0]].push_back(f->args[1]);
        } else if (f->kind == K::Func && f->func == ExprNode::Exp) {
            // exp(a) is filed under the base E, where a plain E also lands with exponent 1, so E *
            // exp(x) becomes exp(1 + x).
            bases[expr_const(K::E)].push_back(f->args[0]);
        } else {
            bases[f].push_back(expr_int(1));
        }
    }
    ExprList out;
    for (auto& [base, exponents] : bases) {
        ExprRef power = sym_pow(base, collect_terms(std::move(exponents)));
        if (power->kind == K::Number) {
            multiply_coefficient(coeff, power->number);
        } else if (power->kind == K::Mul) {
            // A power of a rational can come back as a number times a root: 2**(2/3) * 2**(2/3)
            // has the exponent 4/3 and yields 2 * 2**(1/3). The number joins the coefficient, so
            // the product stays flat with one number.
            for (const auto& f : power->args) {
                if (f->kind == K::Number)
                    multiply_coefficient(coeff, f->number);
                else
                    out.push_back(f);
            }
        } else if (power->kind == K::ComplexInfinity || power->kind == K::NaN) {
            // x**zoo * x**zoo has the exponent nan: the product is undefined, not a factor nan.
            return power;
        } else {
            out.push_back(std::move(power));
        }
    }
    // Zero factors were dealt with above, yet a zero can still arise here: 0**x * 0**(1 - x)
    // collects to 0**1.
    if (sgn(coeff) == 0) return expr_int(0);
    if (out.empty()) return expr_number(std::move(coeff));
    if (out.size() == 1) {
        if (coeff == 1) return out[0];
        // A number is spread over a sum when the two are the whole product: 2*(x + 1) becomes 2*x
        // + 2, while 2*y*(x + 1) stays a product.
        if (out[0]->kind == K::Add) return distribute(coeff, *out[0]);
        return make_node(K::Mul, {expr_number(std::move(coeff)), std::move(out[0])});
    }
    sort_canonical(out);
    // Put in front after sorting, so the coefficient is the first argument whatever the order of
    // kinds; split_coeff and pi_coefficient rely on this.
    if (coeff != 1) out.insert(out.begin(), expr_number(std::move(coeff)));
    return make_node(K::Mul, std::move(out));
}

ExprRef mul_pair(ExprRef a, ExprRef b) { return collect_factors({std::move(a), std::move(b)}); }

ExprRef sym_neg(ExprRef x) { return collect_factors({expr_int(-1), std::move(x)}); }

// Division by zero needs no check: 0**-1 is ComplexInfinity, so 1/0 gives that and 0/0 meets the
// zero times infinity rule and gives NaN.
ExprRef sym_div(ExprRef a, ExprRef b) { return collect_factors({std::move(a), sym_pow(std::move(b), expr_int(-1))}); }

// Powers and roots

mpq_class small_rational(std::int64_t n, std::uint64_t d) {
    mpq_class q{mpz_class(static_cast<long>(n)), mpz_class(static_cast<unsigned long>(d))};
    // Equality tests and is_integer need lowest terms, so 2/4 has to become 1/2. d must not be
    // zero.
    q.canonicalize();
    return q;
}

namespace {

// b**n exactly, or nothing when the result would pass the runtime's integer limit.
std::optional<mpq_class> bounded_power(const mpq_class& b, const mpz_class& n) {
    if (!n.fits_slong_p()) return std::nullopt;
    long k = n.get_si();
    if (k == 0) return mpq_class(1);
    // Negated as unsigned because the smallest long has no positive counterpart.
    unsigned long mag = k < 0 ? 0UL - static_cast<unsigned long>(k) : static_cast<unsigned long>(k);
    // The result has about |k|·log2 of the larger of numerator and denominator bits.
    mpz_class big = abs(b.get_num());
    if (big < b.get_den()) big = b.get_den();
    long exp2 = 0;
    // Splits big into a mantissa from 0.5 up to 1 and a power of two, so its logarithm is found
    // even when big exceeds the range of a double. For 8 this is 0.5 and 4, so log2 is 3 and the
    // tenth power is estimated at 30 bits.
    double mantissa = std::fabs(mpz_get_d_2exp(&exp2, big.get_mpz_t()));
    double bits = static_cast<double>(mag) * (static_cast<double>(exp2) + std::log2(mantissa));
    if (bits > kMaxProductBits) return std::nullopt;
    auto result_limbs = static_cast<std::size_t>(bits / GMP_NUMB_BITS) + 1;
    charge_work(product_work(result_limbs, result_limbs));
    mpq_class base = b;
    // Inverting first lets one pair of unsigned powers serve both signs. A zero base must not get
    // here with a negative exponent; exact_power returns earlier for it.
    if (k < 0) mpq_inv(base.get_mpq_t(), b.get_mpq_t());
    mpq_class r;
    mpz_pow_ui(r.get_num_mpz_t(), base.get_num_mpz_t(), mag);
    mpz_pow_ui(r.get_den_mpz_t(), base.get_den_mpz_t(), mag);
    r.canonicalize();
    return r;
}

} // namespace

namespace {

// The primes below the trial limit. Trying only primes, each removed wholly, finds what trying
// every candidate's q-th power would: a composite's q-th power divides only while its primes'
// q-th powers do.
const std::vector<unsigned long>& trial_primes() {
    // Never destroyed: a worker still factoring may outlive the return from main.
    static const std::vector<unsigned long>& primes = *new std::vector<unsigned long>([] {
        constexpr unsigned long limit = 100000;
        std::vector<bool> composite(limit, false);
        std::vector<unsigned long> out;
        for (unsigned long c = 2; c < limit; ++c) {
            if (composite[c]) continue;
            out.push_back(c);
            // Starts at c * c because smaller multiples of c have a smaller prime factor and are
            // already marked.
            for (unsigned long m = c * c; m < limit; m += c) composite[m] = true;
        }
        return out;
    }());
    return primes;
}

} // namespace

// Writes a positive n as root**q * rest, for q of at least 2. With n = 72 and q = 2, the prime 2
// occurs three times, leaving root 2 and rest 18; the prime 3 occurs twice, giving root 6 and rest
// 2.
std::pair<mpz_class, mpz_class> split_qth_power(const mpz_class& n, std::uint32_t q) {
    mpz_class root = 1, rest = n, power;
    for (unsigned long c : trial_primes()) {
        charge_work(1 + mpz_size(rest.get_mpz_t())); // a divisibility test reads every limb
        // A prime not yet tried is at least c, so its square, and hence its q-th power, would
        // exceed the rest.
        if (mpz_class(c) * c > rest) break;
        // c**q above the rest cannot divide it, and neither can any later candidate's.
        std::size_t cbits = mpz_sizeinbase(mpz_class(c).get_mpz_t(), 2) - 1;
        // c is at least 2**cbits, so c**q has more bits than the rest once q * cbits reaches the
        // rest's bit length. This avoids computing c**q.
        if (static_cast<std::uint64_t>(q) * cbits >= mpz_sizeinbase(rest.get_mpz_t(), 2)) break;
        if (!mpz_divisible_ui_p(rest.get_mpz_t(), c)) continue;
        mpz_class cz(c);
        // Takes out all m copies of c at once. Of these, m / q go to the root and the m % q left
        // over are multiplied back into the rest.
        mp_bitcnt_t m = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), cz.get_mpz_t());
        mpz_ui_pow_ui(power.get_mpz_t(), c, m / q);
        root *= power;
        mpz_ui_pow_ui(power.get_mpz_t(), c, m % q);
        rest *= power;
    }
    mpz_class r;
    charge_work(product_work(mpz_size(rest.get_mpz_t()), mpz_size(rest.get_mpz_t())));
    // Catches a rest that is a perfect q-th power as a whole, such as the square of a prime above
    // the trial limit. mpz_root returns non-zero only when the root is exact.
    if (mpz_root(r.get_mpz_t(), rest.get_mpz_t(), q) != 0) {
        root *= r;
        rest = 1;
    }
    return {root, rest};
}

// Gives b**e as a rational, or as a rational times roots that cannot be reduced further here.
// Nothing means the caller should keep the power symbolic. The exponent must not be zero, which
// sym_pow handles first.
std::optional<ExprRef> exact_power(const mpq_class& b, const mpq_class& e) {
    if (is_integer(e)) {
        const mpz_class& n = e.get_num();
        if (!n.fits_slong_p()) return std::nullopt;
        if (sgn(b) == 0) return sgn(n) > 0 ? expr_int(0) : expr_const(K::ComplexInfinity);
        auto r = bounded_power(b, n);
        if (!r) return std::nullopt;
        return expr_number(std::move(*r));
    }
    const mpz_class& p = e.get_num();
    const mpz_class& q = e.get_den();
    if (sgn(b) == 0) return sgn(p) > 0 ? expr_int(0) : expr_const(K::ComplexInfinity);
    if (sgn(b) < 0) return std::nullopt;
    if (!q.fits_ulong_p() || q.get_ui() > 0xFFFFFFFFUL) return std::nullopt;
    auto degree = static_cast<std::uint32_t>(q.get_ui());
    mpz_class k, m;
    // Floor division keeps m between 1 and q - 1 for negative exponents too. For 8**(-1/2), k is
    // -1 and m is 1: 1/8 times the root 2 * 2**(1/2) gives 1/4 * 2**(1/2).
    mpz_fdiv_qr(k.get_mpz_t(), m.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
    auto acc = bounded_power(b, k);
    if (!acc) return std::nullopt;
    auto [rn, sn] = split_qth_power(b.get_num(), degree);
    auto [rd, sd] = split_qth_power(b.get_den(), degree);
    mpq_class root(rn, rd);
    root.canonicalize();
    auto rooted = bounded_power(root, m); // root**m stays below b, so about inside the limit
    if (!rooted) return std::nullopt;
    *acc *= *rooted;
    if (sn == 1 && sd == 1) return expr_number(std::move(*acc));
    ExprList irrational;
    // Built directly, since sym_pow would call exact_power again with the same base and exponent.
    // m/q is already in lowest terms, because p and q share no factor and m is p less a multiple
    // of q.
    if (sn != 1) irrational.push_back(make_node(K::Pow, {expr_number(mpq_class(sn)), expr_number(mpq_class(m, q))}));
    if (sd != 1) irrational.push_back(make_node(K::Pow, {expr_number(mpq_class(sd)), expr_number(mpq_class(-m, q))}));
    ExprRef part = irrational.size() == 1 ? irrational[0] : make_node(K::Mul, std::move(irrational));
    return scale_term(std::move(*acc), std::move(part));
}

// Spreading an exponent over a product holds without conditions for integers, and sym_pow calls
// this just for those.
ExprList pow_each(const ExprList& factors, const ExprRef& exponent) {
    ExprList out;
    for (const auto& f : factors) out.push_back(sym_pow(f, exponent));
    return out;
}

ExprRef sym_pow(ExprRef b, ExprRef e) {
    // Tested before the zero exponent, so NaN**0 stays NaN, while 0**0 and ComplexInfinity**0 are
    // 1.
    if (b->kind == K::NaN || e->kind == K::NaN) return expr_const(K::NaN);
    if (is_number(*e, 0)) return expr_int(1);
    if (is_number(*e, 1)) return b;
    // Powers of E have a single form, the Exp function, so that equal ones compare equal and share
    // its exact values.
    if (b->kind == K::E) return sym_func(ExprNode::Exp, std::move(e));
    if (b->kind == K::ComplexInfinity) {
        if (e->kind != K::Number) return expr_const(K::NaN);
        return sgn(e->number) < 0 ? expr_int(0) : std::move(b);
    }
    if (is_number(*b, 1)) return expr_int(1);
    if (e->kind == K::Number) {
        const mpq_class& x = e->number;
        if (b->kind == K::Func && b->func == ExprNode::Abs && is_even(x)) return sym_pow(b->args[0], std::move(e));
        // The root of an even power is written with Abs, as x may be negative: (x**2)**(1/2) is
        // Abs(x). For (x**4)**(1/2) the result Abs(x)**2 passes through the rule above and ends as
        // x**2.
        if (b->kind == K::Pow && x == small_rational(1, 2) && b->args[1]->kind == K::Number &&
            is_even(b->args[1]->number) && sgn(b->args[1]->number) > 0 && !is_constant(*b->args[0]))
            return sym_pow(sym_func(ExprNode::Abs, b->args[0]), expr_number(b->args[1]->number / 2));
        if (b->kind == K::Number) {
            if (auto r = exact_power(b->number, x)) return *r;
            // Reached when the exponent is too large for exact_power: zero to such a power is
            // still settled by the exponent's sign.
            if (sgn(b->number) == 0) return sgn(x) < 0 ? expr_const(K::ComplexInfinity) : expr_int(0);
        }
        // Multiplying exponents and splitting products are held to integer exponents; with 1/2,
        // (x**2)**(1/2) would turn into x, which is wrong for negative x.
        if (is_integer(x)) {
            if (b->kind == K::Pow) return sym_pow(b->args[0], mul_pair(b->args[1], std::move(e)));
            if (b->kind == K::Mul) return collect_factors(pow_each(b->args, e));
            if (b->kind == K::Func && b->func == ExprNode::Exp)
                return sym_func(ExprNode::Exp, mul_pair(b->args[0], std::move(e)));
        }
    }
    return make_node(K::Pow, {std::move(b), std::move(e)});
}

// Elementary functions

bool is_one(const ExprNode& x) { return is_number(x, 1); }

mpq_class rational_abs(const mpq_class& r) { return sgn(r) < 0 ? mpq_class(-r) : r; }

// The exact value of sin(k*pi), or nothing for an angle outside the table. The angle is brought
// into 0 to 1/2 by symmetry: k = 7/6 flips the sign and leaves 1/6, giving -1/2.
std::optional<ExprRef> sin_pi_multiple(const mpq_class& k) {
    mpz_class whole;
    // Rounding down, not towards zero, puts r in 0 up to 2 for negative k as well: k = -1/4 gives
    // r = 7/4.
    mpz_fdiv_q(whole.get_mpz_t(), mpq_class(k / 2).get_num_mpz_t(), mpq_class(k / 2).get_den_mpz_t());
    mpq_class r = k - 2 * mpq_class(whole);
    long sign = 1;
    if (r >= 1) {
        sign = -1;
        r -= 1;
    }
    // Uses sin(pi - t) = sin(t), so 5/6 is looked up as 1/6.
    if (r > small_rational(1, 2)) r = 1 - r;
    ExprRef value;
    if (sgn(r) == 0)
        value = expr_int(0);
    else if (r == small_rational(1, 6))
        value = expr_number(small_rational(1, 2));
    else if (r == small_rational(1, 4))
        value = collect_factors(
            {sym_pow(expr_int(2), expr_number(small_rational(1, 2))), sym_pow(expr_int(2), expr_int(-1))});
    else if (r == small_rational(1, 3))
        value = collect_factors(
            {sym_pow(expr_int(3), expr_number(small_rational(1, 2))), sym_pow(expr_int(2), expr_int(-1))});
    else if (r == small_rational(1, 2))
        value = expr_int(1);
    else
        return std::nullopt;
    return collect_factors({expr_int(sign), std::move(value)});
}

bool looks_negative(const ExprRef& x) {
    if (sgn(split_coeff(x).first) < 0) return true;
    // A sum is judged by its first term that is not a number, so a constant does not decide the
    // sign: 1 - x looks negative.
    if (x->kind == K::Add)
        for (const auto& t : x->args)
            if (t->kind != K::Number) return sgn(split_coeff(t).first) < 0;
    return false;
}

std::optional<ExprRef> extract_minus(const ExprRef& x) {
    if (!looks_negative(x)) return std::nullopt;
    ExprRef y = collect_factors({expr_int(-1), x});
    // Negating a sum can reorder its terms, so both forms may look negative. The one that is
    // smaller in expr_order is then kept, which stops sym_func from calling itself back and forth
    // between the two.
    if (looks_negative(y) && expr_order(*y, *x) == Ordering::Greater) return std::nullopt;
    return y;
}

namespace {

enum class Parity { Odd, Even, None };

// Functions left at None keep a negative argument as it is; acos(-x), for example, is neither
// acos(x) nor its negative.
Parity parity_of(std::uint8_t code) {
    switch (code) {
    case ExprNode::Sin:
    case ExprNode::Tan:
    case ExprNode::Csc:
    case ExprNode::Cot:
    case ExprNode::Asin:
    case ExprNode::Atan:
    case ExprNode::Sinh:
    case ExprNode::Tanh: return Parity::Odd;
    case ExprNode::Cos:
    case ExprNode::Sec:
    case ExprNode::Cosh:
    case ExprNode::Abs: return Parity::Even;
    default: return Parity::None;
    }
}

// Reads k from an angle k*pi, with a plain 0 counting as k = 0. It relies on the canonical product
// having its number in front; an angle such as pi + x gives nothing.
std::optional<mpq_class> pi_coefficient(const ExprNode& a) {
    if (a.kind == K::Pi) return mpq_class(1);
    if (is_number(a, 0)) return mpq_class(0);
    if (a.kind == K::Mul && a.args.size() == 2 && a.args[0]->kind == K::Number && a.args[1]->kind == K::Pi)
        return a.args[0]->number;
    return std::nullopt;
}

ExprRef pi_over(long d) { return sym_div(expr_const(K::Pi), expr_int(d)); }

// The function's own exact values and compositions, tried before the sign rule.
std::optional<ExprRef> special_value(std::uint8_t code, const ExprRef& a) {
    const ExprNode& n = *a;
    switch (code) {
    case ExprNode::Sin:
    case ExprNode::Cos:
    case ExprNode::Tan:
    case ExprNode::Sec:
    case ExprNode::Csc:
    case ExprNode::Cot: {
        auto k = pi_coefficient(n);
        if (!k) return std::nullopt;
        auto s = sin_pi_multiple(*k);
        // The cosine is the sine a quarter turn later: for pi/3, 1/3 + 1/2 = 5/6 is looked up as
        // 1/6 and gives 1/2. One table thus serves all six functions.
        auto c = sin_pi_multiple(*k + small_rational(1, 2));
        if (!s || !c) return std::nullopt;
        bool c0 = is_number(**c, 0), s0 = is_number(**s, 0);
        switch (code) {
        case ExprNode::Sin: return s;
        case ExprNode::Cos: return c;
        case ExprNode::Tan: return c0 ? expr_const(K::ComplexInfinity) : sym_div(*s, *c);
        case ExprNode::Sec: return c0 ? expr_const(K::ComplexInfinity) : sym_div(expr_int(1), *c);
        case ExprNode::Csc: return s0 ? expr_const(K::ComplexInfinity) : sym_div(expr_int(1), *s);
        default: return s0 ? expr_const(K::ComplexInfinity) : sym_div(*c, *s);
        }
    }
    case ExprNode::Asin:
    case ExprNode::Atan: {
        // The divisor of pi at argument 1: asin(1) is pi/2 and atan(1) is pi/4.
        long d = code == ExprNode::Asin ? 2 : 4;
        if (is_number(n, 0)) return expr_int(0);
        if (is_number(n, 1)) return pi_over(d);
        if (is_number(n, -1)) return sym_neg(pi_over(d));
        return std::nullopt;
    }
    case ExprNode::Acos:
        if (is_number(n, 0)) return pi_over(2);
        if (is_number(n, 1)) return expr_int(0);
        if (is_number(n, -1)) return expr_const(K::Pi);
        return std::nullopt;
    case ExprNode::Sinh:
    case ExprNode::Tanh:
        if (is_number(n, 0)) return expr_int(0);
        return std::nullopt;
    case ExprNode::Cosh:
        if (is_number(n, 0)) return expr_int(1);
        return std::nullopt;
    case ExprNode::Exp:
        if (is_number(n, 0)) return expr_int(1);
        if (is_one(n)) return expr_const(K::E);
        if (n.kind == K::Func && n.func == ExprNode::Log) return n.args[0];
        return std::nullopt;
    case ExprNode::Log:
        if (is_number(n, 1)) return expr_int(0);
        if (is_number(n, 0)) return expr_const(K::ComplexInfinity);
        if (n.kind == K::E) return expr_int(1);
        if (n.kind == K::Func && n.func == ExprNode::Exp) return n.args[0];
        return std::nullopt;
    case ExprNode::Abs:
        if (n.kind == K::Number) return expr_number(rational_abs(n.number));
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

ExprRef sym_func(std::uint8_t code, ExprRef a) {
    // Handled before the tables and the sign rule, so those see neither infinity nor NaN as the
    // whole argument.
    if (a->kind == K::ComplexInfinity)
        return expr_const(code == ExprNode::Log || code == ExprNode::Abs ? K::ComplexInfinity : K::NaN);
    if (a->kind == K::NaN) return expr_const(K::NaN);
    if (auto r = special_value(code, a)) return *r;
    Parity parity = parity_of(code);
    if (parity != Parity::None) {
        if (auto y = extract_minus(a)) {
            // The argument is now in the form that extract_minus leaves alone, so this recursion
            // ends: sin(-x) becomes -sin(x) and cos(-x) becomes cos(x).
            ExprRef inner = sym_func(code, std::move(*y));
            return parity == Parity::Odd ? sym_neg(std::move(inner)) : inner;
        }
    }
    if (code == ExprNode::Abs) {
        if (a->kind == K::Func && a->func == ExprNode::Abs) return a;
        // An even power is not negative for real values, so Abs adds nothing to it.
        if (a->kind == K::Pow && a->args[1]->kind == K::Number && is_even(a->args[1]->number)) return a;
    }
    return ExprNode::make_func(code, std::move(a));
}

} // namespace qo
