// The cost of the symbolic kinds' heavier paths: a polynomial power on exact coefficient arrays,
// the same power reached through an expression, expansion of a power of a sum, and evalf.
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace qo;

ExprRef x_plus_one() { return collect_terms({ExprNode::make_symbol("x"), expr_int(1)}); }

void BM_PolyPow(benchmark::State& state) {
    ScriptValue p = new_poly({1, 1}, "x");
    ScriptValue n = make_int(state.range(0));
    for (auto _ : state) {
        auto r = value_pow(p, n);
        benchmark::DoNotOptimize(r);
    }
}

// A Poly times the expression x**n: the expression is read as its coefficients first.
void BM_PolyTimesPowerOfGenerator(benchmark::State& state) {
    ScriptValue p = new_poly({1, 1}, "x");
    ScriptValue e = new_expr(sym_pow(ExprNode::make_symbol("x"), expr_int(state.range(0))));
    for (auto _ : state) {
        auto r = value_mul(p, e);
        benchmark::DoNotOptimize(r);
    }
}

// The same with (x + 1)**n: every coefficient of every partial power is a sum to collect.
void BM_PolyTimesPowerOfSum(benchmark::State& state) {
    ScriptValue p = new_poly({1, 1}, "x");
    ScriptValue e = new_expr(sym_pow(x_plus_one(), expr_int(state.range(0))));
    for (auto _ : state) {
        auto r = value_mul(p, e);
        benchmark::DoNotOptimize(r);
    }
}

void BM_ExpandPowerOfSum(benchmark::State& state) {
    ScriptValue e = new_expr(sym_pow(x_plus_one(), expr_int(state.range(0))));
    for (auto _ : state) {
        auto r = call_method(e, "expand", {});
        benchmark::DoNotOptimize(r);
    }
}

void BM_Evalf(benchmark::State& state) {
    ExprRef sum =
        collect_terms({sym_func(ExprNode::Sin, expr_int(2)), sym_pow(expr_const(ExprNode::Kind::Pi), expr_int(3)),
                       sym_pow(expr_int(2), expr_number(small_rational(1, 2)))});
    ScriptValue e = new_expr(sum);
    for (auto _ : state) {
        auto r = call_method(e, "evalf", {});
        benchmark::DoNotOptimize(r);
    }
}

} // namespace

BENCHMARK(BM_PolyPow)->Arg(16)->Arg(512);
BENCHMARK(BM_PolyTimesPowerOfGenerator)->Arg(16)->Arg(512);
BENCHMARK(BM_PolyTimesPowerOfSum)->Arg(16)->Arg(512);
BENCHMARK(BM_ExpandPowerOfSum)->Arg(8)->Arg(64);
BENCHMARK(BM_Evalf);
