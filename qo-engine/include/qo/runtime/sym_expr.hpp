#pragma once
// The canonical constructors of symbolic expressions. Every node they return is in canonical form
// (sums flat, collected and sorted; products likewise; powers and functions reduced by their exact
// rules), so two equal expressions built any way are structurally equal. They never fail: an
// undefined result is the node NaN or ComplexInfinity.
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
bool print_before(const ExprNode& s, const ExprNode& t);

} // namespace qo
