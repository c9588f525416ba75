#pragma once
// The procedure runner: turns a body's first result into what the engine receives (the outputs,
// the body's refusal, or no answer) and checks the answer by running the body again, or by the
// procedure's own check (the annuity yield puts the rate back into its equation).
#include "qo/model/pack.hpp"
#include "qo/runtime/value.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace act {

// Ok: the answer; a failure with a message: the procedure's refusal; one without: no answer.
using NativeResult = std::expected<qo::NativeOutput, qo::NativeFailure>;

// A body takes its converted inputs in package order (it may move them out) and returns the
// result dict or the runtime error that stopped it.
using Body = qo::Result<qo::ScriptValue> (*)(std::span<qo::ScriptValue> args);

// A check that replaces the re-run: given the first result and the argument dict, the largest
// relative difference it finds, or the error that ended it.
using EquationCheck = qo::Result<qo::ScriptValue> (*)(const qo::ScriptValue& first, const qo::ScriptValue& args);

inline constexpr std::size_t kMaxInputs = 10;

// One runner instance: the key, the input symbols in package order, the body, and the check
// (the re-run when `check` is null).
struct Procedure {
    std::string_view key;
    std::array<std::string_view, kMaxInputs> input_array{};
    std::size_t input_count = 0;
    Body body = nullptr;
    EquationCheck check = nullptr;

    constexpr std::span<const std::string_view> inputs() const { return {input_array.data(), input_count}; }
};

// Refusals the runner words itself: a result that holds an infinity or a NaN, and a body stopped
// by a division by zero or an overflow.
inline constexpr std::string_view kNotFiniteMessage = "the result is not a finite number for these inputs";
inline constexpr std::string_view kTooExtremeMessage = "these inputs are too extreme to compute with";

// The largest residual the engine accepts; the runner only uses it to decide on its diagnostic.
inline constexpr double kResidualLimit = 1e-9;
// Two numbers both smaller than this in magnitude count as equal.
inline constexpr double kTinyMagnitude = 1e-15;

NativeResult run_with_check(const Procedure& procedure, qo::Result<qo::ScriptValue> first, const qo::ArgMap& args);

// The relative difference of two outputs (the first run's first): lists and tuples element by
// element, bools and strs by equality, numbers relative to the larger magnitude; +infinity when
// they cannot be compared.
qo::Result<qo::ScriptValue> output_diff(const qo::ScriptValue& a, const qo::ScriptValue& b);

// The argument dict of the re-run: every entry of the map converted afresh.
qo::ScriptValue argument_dict(const qo::ArgMap& args);

// The debug form of an error for the diagnostics: Value("text"), ZeroDivision, ...
void script_error_debug(std::string& out, const qo::ScriptError& error);
// A text between double quotes with \" \\ \t \r \n \0 escaped and other unprintable characters
// written \u{hex}.
void debug_quoted(std::string& out, std::string_view text);
// The residual as the diagnostics write it: shortest digits, positional ("0.000000002", "1"),
// "NaN" or "inf".
std::string residual_text(double residual);

} // namespace act
