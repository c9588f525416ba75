#pragma once
// The engine's entry helpers shared by the request reader, the desktop and the figures.
#include "qo/model/coerce.hpp"
#include "qo/text/json.hpp"

namespace qo {

// A JSON number becomes an integer when its text is a 64-bit integer, else a float (NaN when
// unreadable or not finite); a string becomes a text; anything else stays a JSON value. Taken by
// value so that a caller done with a large table can move it in rather than copy it.
InputValue input_from_json(json::Value v);

} // namespace qo
