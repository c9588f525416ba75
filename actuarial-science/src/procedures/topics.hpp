#pragma once
// The procedure tables of the field, one per topic file in this folder.
#include "act/runner.hpp"

#include <span>

namespace act {

std::span<const Procedure> interest_procedures();
std::span<const Procedure> loss_model_procedures();
std::span<const Procedure> risk_measure_procedures();
std::span<const Procedure> aggregate_procedures();

} // namespace act
