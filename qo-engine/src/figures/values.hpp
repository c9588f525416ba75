#pragma once
// A solved answer's values as the figures see them, and the short texts made from them.
#include "draw.hpp"
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <cstddef>
#include <optional>
#include <span>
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

// The values of a solved answer in its order, each with the meaning of the output of that
// symbol; a relation answer gives its primary value alone, named after the target.
std::vector<AnswerValue> answer_values(const Model& model, std::string_view key, const Outcome& answer);

// The number of a JSON number whose text reads as a finite double; none for anything else (a
// text that spells a number included).
std::optional<double> finite_number(const json::Value& v);

// Every element a finite number, or nothing; an empty list gives an empty list.
std::optional<std::vector<double>> list_numbers(std::span<const json::Value> values);

// "yes" or "no" for a truth value, a text of 1 to 48 characters as it is; nothing otherwise.
std::optional<std::string> short_text(const json::Value& v);

// "AV = 1629 m", "z = 1 + 2i", "w = [1, 2, 3, 4, ...] m", "kind = interest"; nothing for a value
// none of these fits.
std::optional<std::string> describe_value(const AnswerValue& value);

// The text when it has at most n characters, else its first n - 3 characters without trailing
// white space and "...".
std::string truncate_text(std::string_view text, std::size_t n);

// The first character upper-cased by the full Unicode mapping ("ß" gives "SS"); U+0080 to
// U+00B4 stay as they are.
std::string capitalise_first(std::string_view text);
// The text without a trailing " (...)" such as a unit; whole when what is left would end in an
// operator, as in a formula.
std::string drop_unit_suffix(std::string_view text);
// "Interest rate" gives "interest rate"; a first word that is not one capital followed by
// lower-case letters ("VaR", "A") leaves the text unchanged.
std::string lower_first_word(std::string_view text);

// The number a followed value has in an answer: the first value of that symbol must be a number
// (or, for a component, a list with a number at that index) and finite.
std::optional<double> series_value(const std::vector<AnswerValue>& values, const SeriesRef& ref);

// The label of a followed value: its meaning (or symbol), capitalised and cut to 48 characters,
// the entry number of a component, and the unit in parentheses.
std::string series_label(const std::vector<AnswerValue>& values, const SeriesRef& ref);

// The meaning of the first value with this symbol, else the symbol itself.
std::string value_label(const std::vector<AnswerValue>& values, std::string_view symbol);
// short_text of the first value with this symbol; nothing without a symbol or such a value.
std::optional<std::string> short_text_of(const std::vector<AnswerValue>& values,
                                         const std::optional<std::string>& symbol);

} // namespace qo::figures
