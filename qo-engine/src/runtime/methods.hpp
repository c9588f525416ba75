/*
 * Declares the container handlers that call_method picks by the receiver's kind; each gets the
 * receiver, the method name and the arguments, and returns a value or a script error.
 */
#pragma once
// The per-kind method tables behind call_method.
#include "qo/runtime/builtins.hpp"

namespace qo {

Result<ScriptValue> list_method(const ScriptValue& list, std::string_view name, std::span<const ScriptValue> args);
Result<ScriptValue> tuple_method(const ScriptValue& tuple, std::string_view name, std::span<const ScriptValue> args);
Result<ScriptValue> dict_method(const ScriptValue& dict, std::string_view name, std::span<const ScriptValue> args);
Result<ScriptValue> set_method(const ScriptValue& set, std::string_view name, std::span<const ScriptValue> args);

} // namespace qo
