#pragma once
// Figures that are nothing but a bar chart of the answer itself.
#include "svg.hpp"
#include "values.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::figures {

// "The present value, as computed" or "The computed present value".
std::string computed_title(std::string_view phrase);

// The numeric entries of the first object-valued answer value with at least `minimum` of them
// (and at most 30 entries); a complex number is not a set of components.
std::optional<FigureParts> component_bars(const std::vector<AnswerValue>& values, std::string_view answer_summary,
                                          std::size_t minimum);

// The numeric answer values of the largest group sharing one unit, at most 12 of them.
std::optional<FigureParts> answers_side_by_side(const std::vector<AnswerValue>& values, std::string_view answer_summary,
                                                std::size_t minimum);

} // namespace qo::figures
