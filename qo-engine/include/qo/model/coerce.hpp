#pragma once
// Inputs as they arrive (JSON values, texts, numbers) made into the typed arguments a native
// procedure wants: whole numbers, yes/no, one of fixed words, texts, vectors, matrices and
// edge lists, with one plain message for each way a value can be wrong.
#include "qo/model/formula.hpp"
#include "qo/runtime/arg.hpp"
#include "qo/text/json.hpp"
#include "qo/text/num.hpp"
#include "qo/text/user_list.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qo {

struct InputSpec;

// An input as it arrives: a JSON value (null, boolean, array or object; never a bare number or
// string), a text, an integer or a float (NaN for an unreadable or non-finite number).
struct InputValue {
    std::variant<json::Value, std::string, std::int64_t, double> v;

    static InputValue json(json::Value j) { return {std::move(j)}; }
    static InputValue text(std::string s) { return {std::move(s)}; }
    static InputValue integer(std::int64_t i) { return {i}; }
    static InputValue number(double d) { return {d}; }

    const json::Value* as_json() const { return std::get_if<json::Value>(&v); }
    const std::string* as_text() const { return std::get_if<std::string>(&v); }
    const std::int64_t* as_integer() const { return std::get_if<std::int64_t>(&v); }
    const double* as_number() const { return std::get_if<double>(&v); }
};

// Input symbol to argument: what the procedure path hands to the native dispatcher.
using ArgMap = std::unordered_map<std::string, ArgValue, StringHash, std::equal_to<>>;

// A failure without a message means the value does not have the shape of the type at all; the
// caller words that one.
struct CoerceFailure {
    std::optional<std::string> message;
};

std::expected<ArgValue, CoerceFailure> coerce_input(const InputSpec& spec, const InputValue& value);

// A finite number from an integer, a float or a number text as read_user_number reads it (the
// words inf and nan are read, then refused as not finite), or the message "{symbol}: ... is not a
// number" and its kin.
std::expected<double, std::string> input_to_number(const InputValue& value, std::string_view symbol);

// Text forms for messages, the way Python writes the equivalent values. input_value_repr and
// input_list_repr quote at most kQuotedChars characters of a long value (quote_excerpt).
std::string json_value_repr(const json::Value& v);
std::string input_value_repr(const InputValue& v);
std::string input_plain_text(const InputValue& v);
std::string input_list_repr(const std::vector<InputValue>& items);

// Shapes of list-like inputs.
std::optional<std::vector<InputValue>> input_items(const InputValue& v);
std::optional<std::vector<InputValue>> row_items(const InputValue& v);
// A whole number as read_user_number reads it: "12", "−3", "1,000", "1 000", "1_000"; not "1,5",
// "1_0" or "5,,,". drop_grouping_marks writes it plainly ("-1000").
bool is_integer_text(std::string_view text);
std::string drop_grouping_marks(std::string_view text);

} // namespace qo
