#pragma once
// Small procedure bodies written against the façade, the table that serves them, and the
// helpers the runner and dispatcher tests share.
#include "act/body.hpp"
#include "act/interest.hpp"
#include "act/procedures.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/text/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace testbodies {

using act::Val;

// Accumulated and present value of a single amount.
inline Val accumulated(Val P, Val i, Val t) {
    act::require_finite_inputs(P);
    act::check_interest_rate(i);
    act::require(is_finite(t) && 0 <= t && t <= 200, "the time t must lie between 0 and 200 years");
    Val factor = pow(1.0 + i, t);
    return act::clean_result({{"AV", P * factor}, {"PV", P / factor}, {"factor", factor}});
}

// Level payment of a loan: a rate so small that 1 + i rounds to 1 divides by zero.
inline Val loan_payment(Val L, Val i, Val n) {
    act::check_positive("the loan amount L", {L});
    act::check_interest_rate(i);
    act::check_whole_number("the number of payments n", n, 1);
    Val v = 1.0 / (1.0 + i);
    Val a_n = (1.0 - pow(v, n)) / i;
    return act::clean_result({{"R", L / a_n}, {"a_n", a_n}});
}

// Mean and variance of a list of values, and the smallest and largest deviation as a tuple.
inline Val moments(Val xs) {
    act::require(len(xs) >= 1, "the values x must hold at least one number");
    Val mean = sum(xs) / len(xs);
    Val squares = 0.0;
    Val deviations = act::list_of();
    for (Val x : act::each(xs)) {
        Val d = x - mean;
        squares += pow(d, 2);
        deviations += act::tuple_of(d);
    }
    return act::clean_result(
        {{"mean", mean}, {"var", squares / len(xs)}, {"range", act::tuple_of(min(deviations), max(deviations))}});
}

// Bodies that misbehave in the ways the runner must handle.
inline Val returns_list(Val x) { return act::list_of(x); }
inline Val type_error(Val x) { return act::clean_result({{"y", x + "text"}}); }
inline Val index_error(Val x) { return act::clean_result({{"y", act::list_of()[x]}}); }
inline Val non_number(Val) { return act::clean_result({{"y", act::list_of()}, {"z", Val(qo::make_complex(1, 2))}}); }

// Differs between its first and second run by `drift` (relative to 1.0); counts its runs.
inline thread_local int drift_runs = 0;
inline Val drifting(Val drift) {
    ++drift_runs;
    Val y = drift_runs % 2 == 1 ? Val(1.0) : Val(1.0 + drift);
    return Val(qo::new_dict({{qo::new_str("y"), y.get()}}));
}
// Refuses on its second run, or names an output there that the first run lacked.
inline Val refuses_later(Val) {
    ++drift_runs;
    if (drift_runs % 2 == 0) act::require(false, "only once");
    return act::clean_result({{"y", 1.0}});
}
inline Val grows_later(Val) {
    ++drift_runs;
    if (drift_runs % 2 == 0) return act::clean_result({{"y", 1.0}, {"extra", 2.0}});
    return act::clean_result({{"y", 1.0}});
}
// An output nested in lists, for the finiteness of results at any depth.
inline Val nested(Val x) { return act::clean_result({{"y", act::list_of(1.0, act::tuple_of(x))}}); }
// An int too large for a float: the comparison of the two runs overflows.
inline Val huge(Val x) { return act::clean_result({{"y", pow(x, 400)}}); }

// Echoes its inputs in the order it receives them, with their kinds; appends to a list input so
// that a re-run on the same values would see the change.
inline Val echo(Val a, Val b, Val c) {
    if (a.kind() == qo::Kind::List) eval(a.method("append", 1.0));
    return Val(qo::new_dict({{qo::new_str("a"), a.get()},
                             {qo::new_str("b"), b.get()},
                             {qo::new_str("c"), c.get()},
                             {qo::new_str("kinds"), qo::new_str(std::string(qo::type_name(a.kind())) + " " +
                                                                std::string(qo::type_name(b.kind())) + " " +
                                                                std::string(qo::type_name(c.kind())))}}));
}

// A check in place of the re-run that reports a fixed figure or error.
inline thread_local qo::Result<qo::ScriptValue> fixed_check_value = qo::make_float(0.0);
inline qo::Result<qo::ScriptValue> fixed_check(const qo::ScriptValue&, const qo::ScriptValue&) {
    return fixed_check_value;
}
// The annuity yield's answer, as its body would give it: the rate found and PV / R, cleaned.
inline Val yield_answer(Val PV, Val R, Val n) {
    act::check_whole_number("the number of payments n", n, 1);
    return act::clean_result({{"i", 0.05000013144905521}, {"a_n", PV / R}});
}

inline constexpr act::Procedure kProcedures[] = {
    act::procedure<accumulated>("test_accumulated", {"P", "i", "t"}),
    act::procedure<loan_payment>("test_loan_payment", {"L", "i", "n"}),
    act::procedure<moments>("test_moments", {"x"}),
    act::procedure<returns_list>("test_returns_list", {"x"}),
    act::procedure<type_error>("test_type_error", {"x"}),
    act::procedure<index_error>("test_index_error", {"x"}),
    act::procedure<non_number>("test_non_number", {"x"}),
    act::procedure<drifting>("test_drifting", {"x"}),
    act::procedure<refuses_later>("test_refuses_later", {"x"}),
    act::procedure<grows_later>("test_grows_later", {"x"}),
    act::procedure<huge>("test_huge_int", {"x"}),
    act::procedure<nested>("test_nested_output", {"x"}),
    act::procedure<echo>("test_echo_three", {"P", "i", "t"}),
    act::procedure<accumulated>("test_fixed_check", {"P", "i", "t"}, fixed_check),
    act::procedure<yield_answer>("test_annuity_yield", {"PV", "R", "n"}, act::annuity_yield_check),
    // The shortest and the longest key a table may hold.
    act::procedure<nested>("act_cape_cod", {"x"}),
    act::procedure<nested>("act_limited_fluctuation_severity_aggregate", {"x"}),
};

inline const act::KeyTable& table() {
    static const act::KeyTable t([] {
        const std::span<const act::Procedure> groups[] = {kProcedures};
        return act::KeyTable(groups);
    }());
    return t;
}

inline act::NativeResult run(std::string_view key, const qo::ArgMap& args) { return act::dispatch(table(), key, args); }

// One run of a field procedure's body on the arguments, without the runner, and the steps it
// counted.
struct CountedRun {
    qo::Result<qo::ScriptValue> result;
    std::uint64_t steps = 0;
};
inline CountedRun run_counted(std::string_view key, const qo::ArgMap& args) {
    const act::Procedure* p = act::field_procedures().find(key);
    if (!p) return {std::unexpected(qo::ScriptError{qo::ErrorKind::Other, "no procedure " + std::string(key)}), 0};
    std::vector<qo::ScriptValue> values;
    for (std::string_view symbol : p->inputs()) values.push_back(qo::arg_to_value(args.at(std::string(symbol))));
    const std::uint64_t before = qo::read_step_counter();
    qo::Result<qo::ScriptValue> result = p->body(values);
    return {std::move(result), qo::read_step_counter() - before};
}

// What the engine makes of a result: SOLVED, INVALID_INPUT with the sentence, INTERNAL_ERROR.
inline std::string shape(const act::NativeResult& r) {
    if (!r) return r.error().message ? "INVALID_INPUT " + *r.error().message : "INTERNAL_ERROR";
    return r->residual <= 1e-9 ? "SOLVED" : "INTERNAL_ERROR";
}

// The outputs as one compact JSON object.
inline std::string outputs(const act::NativeResult& r) {
    if (!r) return "none";
    qo::json::Object o;
    for (const auto& [k, v] : r->entries) o.emplace_back(k, v);
    return qo::json::write(qo::json::Value(std::move(o)));
}

// QO_DEBUG set (to the empty text) or unset for the life of the guard; unset afterwards.
class DebugEnv {
  public:
    explicit DebugEnv(bool on) {
        if (on)
            setenv("QO_DEBUG", "", 1);
        else
            unsetenv("QO_DEBUG");
    }
    ~DebugEnv() { unsetenv("QO_DEBUG"); }
    DebugEnv(const DebugEnv&) = delete;
    DebugEnv& operator=(const DebugEnv&) = delete;
};

// What a call writes to standard error.
inline std::string stderr_of(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

} // namespace testbodies
