#pragma once
// Short constructors for symbolic expressions in case tables: built through the canonical
// constructors, or stored exactly as given (raw) for cases that start from a stored tree.
#include "qo/runtime/sym_expr.hpp"

namespace symval {

using qo::ExprList;
using qo::ExprNode;
using qo::ExprRef;

inline ExprRef X(const char* name) { return ExprNode::make_symbol(name); }
inline ExprRef N(long v) { return qo::expr_int(v); }
inline ExprRef Q(long n, long d) { return qo::expr_number(qo::small_rational(n, static_cast<std::uint64_t>(d))); }
// An exact integer from its decimal text.
inline ExprRef BigN(const char* decimal) { return qo::expr_number(mpq_class(mpz_class(decimal, 10))); }
inline ExprRef pi() { return qo::expr_const(ExprNode::Kind::Pi); }
inline ExprRef e() { return qo::expr_const(ExprNode::Kind::E); }
inline ExprRef zoo() { return qo::expr_const(ExprNode::Kind::ComplexInfinity); }
inline ExprRef nan() { return qo::expr_const(ExprNode::Kind::NaN); }
inline ExprRef add(ExprList xs) { return qo::collect_terms(std::move(xs)); }
inline ExprRef mul(ExprList xs) { return qo::collect_factors(std::move(xs)); }
inline ExprRef pw(ExprRef b, ExprRef x) { return qo::sym_pow(std::move(b), std::move(x)); }
inline ExprRef fn(std::uint8_t code, ExprRef a) { return qo::sym_func(code, std::move(a)); }
inline ExprRef raw(ExprNode::Kind k, ExprList xs) { return ExprNode::make(k, std::move(xs)); }
inline ExprRef raw_func(std::uint8_t code, ExprRef a) { return ExprNode::make_func(code, std::move(a)); }

} // namespace symval
