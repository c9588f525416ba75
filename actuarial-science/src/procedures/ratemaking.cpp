// Ratemaking: the indicated rate by the pure premium method and the indicated rate change by the
// loss ratio method.
#include "act/body.hpp"

#include "procedures/topics.hpp"

namespace act {

namespace {

// The profit provision may be negative, down to (not including) -50%.
void check_profit_provision(const Val& Q) {
    require(is_finite(Q) && -0.5 < Q && Q < 1, "the profit provision Q must lie between -50% and 100%");
}

// 1 - V - Q, the share of the premium left for losses. 1 - V is rounded only for V below 1/2 and
// its rounding error is added back, so the difference keeps its digits however small it is.
// V + Q = 1 as typed (0.7 and 0.3) leaves a residue of the decimal inputs' binary forms, below
// 1e-16, which no rate may be divided by: anything not above 1e-12 leaves nothing for losses.
Val permissible_loss_ratio(const Arg& V, const Arg& Q) {
    Val s = 1.0 - V;
    Val d = (s - Q) + ((1.0 - s) - V);
    require(1e-12 < d, "the variable expenses and profit leave nothing for losses");
    return d;
}

Val act_pure_premium_rate(Val L, Val X, Val Fe, Val V, Val Q) {
    check_nonnegative("the losses and the fixed expense per exposure", {L, Fe});
    check_positive("the exposures", {X});
    check_fraction("the variable expense ratio V", V, false, true);
    check_profit_provision(Q);
    Val d = permissible_loss_ratio(V, Q);
    Val pure_premium = L / X;
    return clean_result({{"pure_premium", pure_premium}, {"rate", (pure_premium + Fe) / d}});
}

Val act_loss_ratio_rate_change(Val L, Val EP, Val F, Val V, Val Q) {
    check_nonnegative("the losses", {L});
    check_positive("the earned premium at current rates", {EP});
    check_fraction("the fixed expense ratio F", F, false, true);
    check_fraction("the variable expense ratio V", V, false, true);
    check_profit_provision(Q);
    Val permissible = permissible_loss_ratio(V, Q);
    Val loss_ratio = L / EP;
    return clean_result(
        {{"change", (loss_ratio + F) / permissible - 1.0}, {"loss_ratio", loss_ratio}, {"permissible", permissible}});
}

constexpr Procedure kRatemakingProcedures[] = {
    procedure<act_pure_premium_rate>("act_pure_premium_rate", {"L", "X", "Fe", "V", "Q"}),
    procedure<act_loss_ratio_rate_change>("act_loss_ratio_rate_change", {"L", "EP", "F", "V", "Q"}),
};

} // namespace

std::span<const Procedure> ratemaking_procedures() { return kRatemakingProcedures; }

} // namespace act
