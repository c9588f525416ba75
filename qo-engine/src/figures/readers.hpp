#pragma once
// Small readers the figure builders share: complex numbers and matrices in an answer's JSON
// values, the order a sweep visits its points, and the shapes a text input may hold (truth-value
// assignments, a boolean formula, a number with its unit). None evaluates anything.
#include "qo/model/coerce.hpp"
#include "qo/text/json.hpp"

#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo::figures {

// An object with numbers "re" and "im", or a plain number; both parts finite.
std::optional<std::complex<double>> read_complex(const json::Value& v);
// "1.5 + 2i", "0 - 1i", or the real part alone when the imaginary part is zero.
std::string complex_text(std::complex<double> z);

// 1 to 40 rows of finite numbers, every row as long as the first, 1 to 40 columns.
using Matrix = std::vector<std::vector<double>>;
std::optional<Matrix> read_matrix(const json::Value& v);

// 0 .. n - 1 with the two ends first, then midpoints breadth first, so that a sweep stopped
// early still spans its whole range.
std::vector<std::size_t> refinement_order(std::size_t n);

// The text a figure works on: a text as it is, an integer in decimal, a float as Python's repr,
// a JSON truth value or string; nothing for null, numbers held as JSON, lists and objects.
std::optional<std::string> input_value_text(const InputValue& value);

inline constexpr std::size_t kMaxReadText = 400; // bytes
inline constexpr std::size_t kMaxVariables = 6;

struct AssignmentEntry {
    std::string name;
    std::size_t value_start = 0; // byte range of the value word
    std::size_t value_end = 0;
};
// "p = 1, q: false; r=t": 1 to 6 distinct names, each given a truth value.
std::optional<std::vector<AssignmentEntry>> read_assignments(std::string_view text);

struct VariableOccurrence {
    std::size_t start = 0; // byte range in the formula
    std::size_t end = 0;
    std::string name;
};
struct FormulaReading {
    std::vector<std::string> variables; // distinct, in byte order, 1 to 6
    std::vector<VariableOccurrence> occurrences;
};
// The vocabulary of a boolean formula (variables, constants, operator words and signs,
// parentheses), with at least one operator; the grammar is the procedure's to judge.
std::optional<FormulaReading> read_formula(std::string_view text);

// The formula with every variable occurrence replaced by the true or the false word.
std::string substitute_variables(std::string_view text, const std::vector<VariableOccurrence>& occurrences,
                                 const std::function<int(std::string_view)>& bit_of, std::string_view true_word,
                                 std::string_view false_word);

// "3.5 m", "−2 kg", "12": a finite number and the (possibly empty) unit after it; nothing when
// the rest looks like an expression ("3-4", "2*x").
std::optional<std::pair<double, std::string>> read_number_unit(std::string_view text);

} // namespace qo::figures
