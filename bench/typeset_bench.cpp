// Laying out a capability formula, as the capability page does every frame it is shown.
#include "typeset.hpp"

#include <benchmark/benchmark.h>

namespace {

// A premium formula of the usual kind: scripts, a big operator with limits, a fraction and a root.
constexpr const char* kFormula =
    R"~(["g",[["i","P"],["o","="],["f",["g",[["L","∑",["g",[["i","k"],["o","="],["n","0"]]],["g",[["i","n"],["o","−"],["n","1"]]]],["^",["i","v"],["g",[["i","k"],["o","+"],["n","1"]]]],["s",0.17],["_",["i","p"],["i","k"]],["s",0.17],["_",["i","q"],["g",[["i","x"],["o","+"],["i","k"]]]]]],["g",[["_",["a","ddot",["i","a"]],["i","x"]],["o","−"],["q",["g",[["r","Var"],["d","(","",["i","X"]]]]]]]],["p",","],["s",1.0],["^",["i","f"],["r","′"]],["d","(",")",["i","t"]],["o","≤"],["m",[[["n","1"],["n","0"]],[["n","0"],["n","1"]]],"[","]","c"]]])~";

struct Fixture {
    kavori::HeadlessGui gui;
    qo::json::Value tree = *qo::json::parse(kFormula);
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TypesetFormula(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(kavori::typeset_check(f.gui.measurer(), f.tree, 21.0f));
}
BENCHMARK(BM_TypesetFormula);

// A page too narrow for the formula: the whole, each part and each line are laid out.
void BM_BreakFormulaIntoLines(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(kavori::layout_formula_lines(f.gui.measurer(), f.tree, 200.0f, IM_COL32_WHITE));
}
BENCHMARK(BM_BreakFormulaIntoLines);

} // namespace
