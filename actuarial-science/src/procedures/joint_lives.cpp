// Two independent lives, each with its own closing table: the reversionary annuity, and the joint
// life and last survivor annuities and insurances.
#include "act/death_probabilities.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_reversionary_annuity(Val qx, Val qy, Val i, Val P) {
    check_q_vector(qx, true, Val());
    check_q_vector(qy, true, Val());
    check_interest_rate(i);
    check_positive("the annual payment P", {P});
    Val v = 1.0 / (1.0 + i);
    // The sum of v^k kp_y (1 - kp_x) itself, with 1 - kp_x summed from the deaths of x: a_y - a_xy
    // cancels when x is all but sure to outlive y.
    Val Fx = death_from_q(qx);
    Val py = survival_from_q(qy);
    Val a_rev = 0.0;
    const std::int64_t count = to_i64(len(py));
    for (std::int64_t j = 1; j < count; ++j) {
        Val k = j;
        Val kqx = 1.0; // past its table the life x is dead
        if (k < len(Fx)) kqx = Fx[k];
        a_rev += pow(v, k) * py[k] * kqx;
    }
    return clean_result({{"a_rev", a_rev}, {"EPV", P * a_rev}});
}

Val act_joint_life_last_survivor(Val qx, Val qy, Val i) {
    check_q_vector(qx, true, Val());
    check_q_vector(qy, true, Val());
    check_interest_rate(i);
    Val v = 1.0 / (1.0 + i);
    Val px = survival_from_q(qx);
    Val py = survival_from_q(qy);
    Val Fx = death_from_q(qx);
    Val Fy = death_from_q(qy);
    Val a_xy = 0.0;
    Val a_x = 0.0;
    Val a_y = 0.0;
    // The insurances summed from the probabilities of each year's end of the status, not as
    // 1 - d ä, which cancels where the insurance is small (a high rate, long tables). With dx and
    // dy the deaths of year k + 1, the joint status ends as dx kp_y + dy (k+1)p_x, the last
    // survivor as dx kq_y + dy (k+1)q_x: sums of positive terms.
    Val A_xy = 0.0;
    Val A_last = 0.0;
    const std::int64_t count = to_i64(max(len(qx), len(qy)));
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val a = 0.0; // a table that has ended leaves its life dead
        Val a_next = 0.0;
        Val Fa_next = 1.0;
        Val dx = 0.0;
        if (k < len(qx)) {
            a = px[k];
            a_next = px[k + 1];
            Fa_next = Fx[k + 1];
            dx = a * qx[k];
        }
        Val b = 0.0;
        Val Fb = 1.0;
        Val dy = 0.0;
        if (k < len(qy)) {
            b = py[k];
            Fb = Fy[k];
            dy = b * qy[k];
        }
        a_xy += pow(v, k) * a * b;
        a_x += pow(v, k) * a;
        a_y += pow(v, k) * b;
        A_xy += pow(v, k + 1) * (dx * b + dy * a_next);
        A_last += pow(v, k + 1) * (dx * Fb + dy * Fa_next);
    }
    Val a_last = a_x + a_y - a_xy;
    return clean_result({{"a_joint", a_xy}, {"a_last", a_last}, {"A_joint", A_xy}, {"A_last", A_last}});
}

constexpr Procedure kJointLifeProcedures[] = {
    procedure<act_reversionary_annuity>("act_reversionary_annuity", {"qx", "qy", "i", "P"}),
    procedure<act_joint_life_last_survivor>("act_joint_life_last_survivor", {"qx", "qy", "i"}),
};

} // namespace

std::span<const Procedure> joint_life_procedures() { return kJointLifeProcedures; }

} // namespace act
