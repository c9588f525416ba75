#pragma once
// Varying one input: the sweep candidate (a whole input, one entry of a vector or matrix, or a
// whole number inside a text), the copy of the request's inputs with one value written again as a
// user could have typed it, the window a sweep spans, its values, and how the varied input is
// named in captions and on axes.
#include "draw.hpp"
#include "qo/solve/solve.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo::figures {

enum class CandidateKind { whole_input, entry };
// Outward and plain take the same window; they differ in how the planner probes them.
enum class SweepStyle { plain, two_sided, decade, outward };

// A whole number written inside a text input: the text and the byte range of its digits.
struct NumberInText {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

struct SweepCandidate {
    CandidateKind kind = CandidateKind::whole_input;
    std::uint64_t index = 0; // an entry's position in `values`, row by row for a matrix
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step; // 0.5 or 1, chosen while probing
    bool matrix = false;
    std::uint64_t columns = 0;
    std::string symbol;
    std::string written_unit; // the unit the user wrote after the number; bounds are in SI
    std::string label;
    std::string unit; // display unit
    std::vector<double> values;
    std::vector<SeriesRef> series;
    std::optional<NumberInText> text;
    std::optional<std::string> text_answer_symbol;
    std::optional<std::vector<double>> explicit_values;
    double value = 0; // the user's own value
    bool integer = false;
    SweepStyle style = SweepStyle::plain;
};

// A copy of the inputs in which the candidate's input holds x, written as a user would: the
// number inside its text, the whole vector or matrix, a whole number, or the float in the
// written unit.
RequestInputs with_candidate_value(const RequestInputs& inputs, const SweepCandidate& candidate, double x);
// A copy of the inputs in which every input called `name` holds the text `value`.
RequestInputs with_input_text(const RequestInputs& inputs, std::string_view name, std::string_view value);

// The candidate's min and max in the unit the user wrote; none at all when that unit cannot be
// converted by a factor alone.
struct SweepBounds {
    std::optional<double> min;
    std::optional<double> max;
};
SweepBounds bounds_in_written_unit(const SweepCandidate& candidate);

// The range a sweep spans around the user's value, clipped by the bounds and never empty.
std::pair<double, double> sweep_window(const SweepCandidate& candidate);

// The values to try, the user's own value among them.
std::vector<double> sweep_points(const SweepCandidate& candidate, std::size_t count);
// At most k entries spread evenly over the list, the first and the last included.
std::vector<double> thin_evenly(const std::vector<double>& list, std::size_t k);

// "i", "w[1]", "A[2,3]" or "the number in text".
std::string candidate_name(const SweepCandidate& candidate);
// The label cut to at most n characters; an entry's label cut short still names its entry, as
// "cumulative loss triangle... T[1,3]", so that the entries of one input tell apart.
std::string candidate_short_label(const SweepCandidate& candidate, std::size_t n);
// "Interest rate (%)": the label capitalised and cut to 52 characters, then the unit.
std::string candidate_axis_label(const SweepCandidate& candidate);

} // namespace qo::figures
