/*
 * Turns a parsed JSON value into a typed input: a number becomes an integer if its text reads as
 * int64, else a double; strings become text, and other kinds stay JSON.
 */
#include "qo/model/input_json.hpp"

#include "qo/text/num.hpp"

#include <cmath>
#include <limits>

namespace qo {

InputValue input_from_json(json::Value v) {
    switch (v.kind()) {
    case json::Kind::Number: {
        if (auto i = parse_int64_text(v.number_text())) return InputValue::integer(*i);
        auto d = parse_decimal_text(v.number_text());
        // A number that can't be read or isn't finite is passed on as NaN, not reported as an
        // error here.
        if (!d || !std::isfinite(*d)) return InputValue::number(std::numeric_limits<double>::quiet_NaN());
        return InputValue::number(*d);
    }
    case json::Kind::String: return InputValue::text(std::move(v.as_string()));
    default: return InputValue::json(std::move(v));
    }
}

} // namespace qo
