#pragma once
// The procedure tables of the field, one per topic file in this folder.
#include "act/runner.hpp"

#include <span>

namespace act {

std::span<const Procedure> interest_procedures();
std::span<const Procedure> life_insurance_procedures();
std::span<const Procedure> life_annuity_procedures();
std::span<const Procedure> premium_procedures();

} // namespace act
