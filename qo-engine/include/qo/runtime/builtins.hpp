#pragma once
// The runtime's builtins, container syntax and methods: len(), min(), max(), sum(), zip(),
// set(), float(), int(), x[i], x[k] = v, x[a:b], in, calls, +=, and value.method(...).
#include "qo/runtime/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qo {

namespace msg {
inline constexpr std::string_view no_len = "object has no len()";
inline constexpr std::string_view empty_min_max = "min() arg is an empty sequence";
inline constexpr std::string_view float_nan_to_int = "cannot convert float NaN to integer";
inline constexpr std::string_view not_subscriptable = "object is not subscriptable";
inline constexpr std::string_view no_item_assignment = "object does not support item assignment";
inline constexpr std::string_view str_required = "a str is required";
inline constexpr std::string_view not_callable = "object is not callable";
inline constexpr std::string_view missing_argument = "missing argument";
inline constexpr std::string_view substring_not_found = "substring not found";
inline constexpr std::string_view list_remove_missing = "list.remove(x): x not in list";
inline constexpr std::string_view dict_update_non_dict = "dict.update with a non-dict";
inline constexpr std::string_view pop_empty_set = "'pop from an empty set'";
// "could not convert string to float: {}" with the text's repr.
std::string float_text_invalid(std::string_view text);
// "invalid literal for int() with base 10: {}" with the argument's repr.
std::string int_text_invalid(std::string_view text);
// The digit limit of int() of a text, with the number of digits found.
std::string int_text_too_long(std::size_t digits);
} // namespace msg

// The most bytes a padded text (ljust, rjust, center, zfill) may take; past it an Overflow.
inline constexpr std::size_t kMaxPaddedBytes = std::size_t{1} << 30;

Result<ScriptValue> builtin_len(const ScriptValue& v);
// min() (max = false) or max() of one iterable argument or of two or more arguments.
Result<ScriptValue> builtin_min_max(std::span<const ScriptValue> args, bool max);
// sum(iterable[, start]): exact while the total and the items are integers, then Neumaier-
// compensated in floating point when only plain numbers remain, else item by item.
Result<ScriptValue> builtin_sum(const ScriptValue& iterable, const ScriptValue* start = nullptr);
Result<ScriptValue> builtin_zip(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> builtin_set(const ScriptValue& iterable);
Result<ScriptValue> builtin_float(const ScriptValue& v);
Result<ScriptValue> builtin_int(const ScriptValue& v);
// An integral finite double as an int of the right width.
ScriptValue float_to_int(double x);

Result<ScriptValue> value_getitem(const ScriptValue& container, const ScriptValue& index);
Result<void> value_setitem(const ScriptValue& container, const ScriptValue& key, ScriptValue value);
Result<ScriptValue> value_slice(const ScriptValue& seq, std::int64_t start, std::optional<std::int64_t> end);
Result<ScriptValue> value_contains(const ScriptValue& container, const ScriptValue& item);
Result<ScriptValue> value_call(const ScriptValue& callee, const ScriptValue& arg);
// target += other: a list grows in place by a list or a tuple (and stays the same value).
Result<ScriptValue> value_iadd(const ScriptValue& target, const ScriptValue& other);

// receiver.name(args...). Surplus arguments are ignored; unknown names are Unsupported.
Result<ScriptValue> call_method(const ScriptValue& receiver, std::string_view name, std::span<const ScriptValue> args);
// Argument i, or Type "{name}() missing an argument".
Result<ScriptValue> method_arg(std::span<const ScriptValue> args, std::size_t i, std::string_view name);
// The text of argument 0: Type "missing argument" without one, "a str is required" for another kind.
Result<std::string> text_arg(std::span<const ScriptValue> args);

// The text without its trailing Unicode white space; code points as UTF-8 text.
std::string trim_end_str(std::string_view text);
std::string chars_to_string(std::span<const char32_t> chars);

} // namespace qo
