/*
 * Declares one accessor for each topic, through which code elsewhere reaches a table that its
 * source file otherwise keeps to itself. The spans own nothing, so the arrays behind them must
 * live as long as the program uses them, as static tables do.
 */
#pragma once
// The procedure tables of the field, one per topic file in this folder.
#include "act/runner.hpp"

#include <span>

namespace act {

std::span<const Procedure> interest_procedures();
std::span<const Procedure> survival_model_procedures();
std::span<const Procedure> multiple_decrement_procedures();
std::span<const Procedure> survival_estimation_procedures();
std::span<const Procedure> reserving_procedures();
std::span<const Procedure> life_table_procedures();
std::span<const Procedure> life_insurance_procedures();
std::span<const Procedure> life_annuity_procedures();
std::span<const Procedure> premium_procedures();
std::span<const Procedure> gross_premium_procedures();
// Policy reserves of life insurance; the similarly named reserving_procedures() holds the loss
// triangle methods.
std::span<const Procedure> reserve_procedures();
std::span<const Procedure> continuous_procedures();
std::span<const Procedure> joint_life_procedures();
std::span<const Procedure> loss_model_procedures();
std::span<const Procedure> risk_measure_procedures();
std::span<const Procedure> credibility_procedures();
std::span<const Procedure> ratemaking_procedures();
std::span<const Procedure> aggregate_procedures();

} // namespace act
