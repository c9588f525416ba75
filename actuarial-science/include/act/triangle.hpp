#pragma once
// The loss-triangle routines of the reserving bodies. A triangle is a square list of N rows
// (origin years, oldest first) of N cumulative amounts (development ages, earliest first); cell
// (i, j) is known when i + j <= N - 1 and is written as 0 below that diagonal.
#include "act/body.hpp"

#include <string_view>

namespace act {

inline constexpr std::string_view kTriangleSizeMessage = "the triangle needs between 2 and 30 origin years";
inline constexpr std::string_view kTriangleSquareMessage = "the triangle must be square (unknown cells written as 0)";
inline constexpr std::string_view kTriangleCellMessage = "every cell must be a number";
inline constexpr std::string_view kTriangleKnownMessage = "every known cumulative amount must be positive";
inline constexpr std::string_view kTriangleUnknownMessage = "the cells below the latest diagonal must be written as 0";
inline constexpr std::string_view kPremiumCountMessage = "give one premium (exposure) for every origin year";
inline constexpr std::string_view kPremiumPositiveMessage = "every premium must be positive";

// N, once every row and cell has passed; the first rule broken is the Value error.
Val check_triangle(Val T);

// One finite, positive premium for each of the N origin years.
void check_premiums(Arg P, Arg N);

// (f, F): the N - 1 age-to-age factors, volume-weighted or (simple truthy) the mean of the link
// ratios, and the N factors to ultimate from each age, the last 1.0 (no tail). T must have
// passed check_triangle.
Val development_factors(Arg T, Arg simple);

// The amounts on the latest diagonal, oldest origin first.
Val latest_diagonal(Val T);

// (latest, ultimate): each origin's latest amount and that amount times F at its age.
Val chain_ladder_project(Arg T, Arg F);

} // namespace act
