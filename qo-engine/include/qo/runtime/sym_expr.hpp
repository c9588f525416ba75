#pragma once
// The canonical constructors of symbolic expressions. Every node they return is in canonical form
// (sums flat, collected and sorted; products likewise; powers and functions reduced by their exact
// rules), so two equal expressions built any way are structurally equal. An undefined result is
// the node NaN or ComplexInfinity; the only failures are the work limit and the integer size limit,
// and only inside symbolic_result (below).
#include "qo/runtime/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

namespace qo {

using ExprRef = Ref<ExprNode>;
using ExprList = std::vector<ExprRef>;

// Deeper expressions are refused by the operators that would build them (maximum recursion depth
// exceeded), so every walk over a tree stays well inside a thread's stack.
inline constexpr std::uint32_t kMaxExprDepth = 2000;
Result<ExprRef> check_expr_depth(ExprRef node);

// The work of the symbolic operations. Inside a symbolic_result call, charge_work counts steps in
// proportion to an operation's cost and check_integer_size refuses an exact integer past the
// integer size limit, both by throwing the error, which symbolic_result returns as the result;
// outside one (printing, JSON, direct calls) they do nothing, so the constructors never fail there.
namespace sym_work {
extern constinit thread_local int scopes;
[[noreturn]] void fail(ScriptError error);
} // namespace sym_work

inline void charge_work(std::uint64_t steps) {
    if (sym_work::scopes == 0) return;
    if (auto r = count_steps(steps); !r) [[unlikely]]
        sym_work::fail(std::move(r.error()));
}
void check_integer_size(const mpz_class& z);
void check_integer_size(const mpq_class& q);
// Steps for handling one node (building it, or placing it in a sorted map): about the time of ten
// of the runtime's arithmetic operations.
inline constexpr std::uint64_t kNodeWork = 10;
// Steps for an exact product of integers of a and b limbs.
std::uint64_t product_work(std::size_t a_limbs, std::size_t b_limbs);
std::size_t limbs(const mpq_class& q);

template <class F> auto symbolic_result(F&& f) -> decltype(f()) {
    struct Scope {
        Scope() { ++sym_work::scopes; }
        ~Scope() { --sym_work::scopes; }
    } scope;
    try {
        return f();
    } catch (ScriptError& error) {
        return std::unexpected(std::move(error));
    }
}

ExprRef expr_number(mpq_class q);
ExprRef expr_int(long v);
ExprRef expr_const(ExprNode::Kind k); // Pi, E, ComplexInfinity or NaN

// The canonical order: variant rank first, then the contents.
Ordering expr_order(const ExprNode& a, const ExprNode& b);
// Appends the symbol names of the node that the list does not hold yet, in order of first appearance.
void free_symbols(const ExprNode& node, std::vector<std::string>& list);
bool is_constant(const ExprNode& x);

std::pair<mpq_class, ExprRef> split_coeff(const ExprRef& term);
ExprRef scale_term(mpq_class c, ExprRef part);
ExprRef collect_terms(ExprList terms);
ExprRef collect_factors(ExprList factors);
ExprRef mul_pair(ExprRef a, ExprRef b);
ExprRef sym_div(ExprRef a, ExprRef b);

// Walks a polynomial's coefficients (lowest degree first) as the terms of its sum.
class PolyTerms {
  public:
    PolyTerms(const std::vector<mpq_class>& coeffs, std::string gen);
    std::optional<ExprRef> next();

  private:
    const std::vector<mpq_class>& coeffs_;
    std::size_t k_ = 0;
    ExprRef gen_;
};
ExprRef poly_terms_sum(const std::vector<mpq_class>& coeffs, std::string gen);

ExprRef sym_pow(ExprRef base, ExprRef exponent);
std::optional<ExprRef> exact_power(const mpq_class& b, const mpq_class& e);
// n = root**q * rest, root as large as the trial divisors and a final exact-root test find.
std::pair<mpz_class, mpz_class> split_qth_power(const mpz_class& n, std::uint32_t q);
ExprList pow_each(const ExprList& factors, const ExprRef& exponent);
mpq_class small_rational(std::int64_t n, std::uint64_t d);

ExprRef sym_func(std::uint8_t code, ExprRef arg);
std::optional<ExprRef> sin_pi_multiple(const mpq_class& k);
bool looks_negative(const ExprRef& x);
std::optional<ExprRef> extract_minus(const ExprRef& x);
bool is_one(const ExprNode& x);
mpq_class rational_abs(const mpq_class& r);

// The text of an expression (repr and str of an Expr).
std::string sym_print(const ExprNode& node);
mpq_class print_degree(const ExprNode& node);

} // namespace qo
