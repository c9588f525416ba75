#pragma once
// The checks every body on a table of survivor numbers makes before it computes: whether the
// list is a usable life table, and where the life's age stands in it.
#include "act/body.hpp"

#include <string_view>

namespace act {

inline constexpr std::string_view kTableTooShort = "a life table needs at least two ages";
inline constexpr std::string_view kSurvivorsNegative = "survivor numbers lx must be zero or positive";
inline constexpr std::string_view kSurvivorsIncrease = "survivor numbers lx must not increase with age";
inline constexpr std::string_view kZeroBeforeLast = "only the last survivor number may be 0";
inline constexpr std::string_view kTableNotComplete = "this needs a complete table: the last survivor number must be 0";
inline constexpr std::string_view kAgeOutsideTable =
    "the age x must lie inside the table (from x0 to the last age listed)";
inline constexpr std::string_view kNobodyAlive = "nobody is alive at age x in the table";
inline constexpr std::string_view kPastTheTable = "the ages asked about run past the end of the table";

// None when lx is a usable table: at least two entries, each finite and at least 0, none larger
// than the one before, a 0 only in the last place; with `complete` truthy the last entry is 0.
Val check_life_table(Arg lx, Arg complete);

// The position x - x0 of age x in a table that passed check_life_table, as an int. Someone is
// alive there, and the position plus the sum of the further year counts (a tuple of whole
// numbers) still lies inside the table.
Val life_table_age(Arg lx, Arg x0, Arg x, Arg years);

} // namespace act
