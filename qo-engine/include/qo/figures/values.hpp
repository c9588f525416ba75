#pragma once
// A solved answer's values as the figures see them, and the short texts made from them.
#include "qo/figures/draw.hpp"
#include "qo/json.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qo::figures {

// One computed value of an answer.
struct AnswerValue {
    std::string symbol;
    std::string unit;    // may be empty
    std::string meaning; // the output's meaning; may be empty
    json::Value value;
};

// The number of a JSON number whose text reads as a finite double; none for anything else (a
// text that spells a number included).
std::optional<double> finite_number(const json::Value& v);

// The text when it has at most n characters, else its first n - 3 characters without trailing
// white space and "...".
std::string truncate_text(std::string_view text, std::size_t n);

// The first character upper-cased by the full Unicode mapping ("ß" gives "SS"); U+0080 to
// U+00B4 stay as they are.
std::string capitalise_first(std::string_view text);
// The text without a trailing " (...)" such as a unit.
std::string drop_unit_suffix(std::string_view text);
// "Interest rate" gives "interest rate"; a first word that is not one capital followed by
// lower-case letters ("VaR", "A") leaves the text unchanged.
std::string lower_first_word(std::string_view text);

// The label of a followed value: its meaning (or symbol), capitalised and cut to 48 characters,
// the entry number of a component, and the unit in parentheses.
std::string series_label(const std::vector<AnswerValue>& values, const SeriesRef& ref);

} // namespace qo::figures
