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
    Val px = survival_from_q(qx);
    Val py = survival_from_q(qy);
    Val a_y = 0.0;
    Val a_xy = 0.0;
    const std::int64_t count = to_i64(len(py));
    for (std::int64_t j = 1; j < count; ++j) {
        Val k = j;
        Val kpx = 0.0; // past its table the life x is dead
        if (k < len(px)) kpx = px[k];
        a_y += pow(v, k) * py[k];
        a_xy += pow(v, k) * kpx * py[k];
    }
    return clean_result({{"a_rev", a_y - a_xy}, {"EPV", P * (a_y - a_xy)}});
}

Val act_joint_life_last_survivor(Val qx, Val qy, Val i) {
    check_q_vector(qx, true, Val());
    check_q_vector(qy, true, Val());
    check_interest_rate(i);
    Val v = 1.0 / (1.0 + i);
    Val d = i * v;
    Val px = survival_from_q(qx);
    Val py = survival_from_q(qy);
    Val a_xy = 0.0;
    Val a_x = 0.0;
    Val a_y = 0.0;
    const std::int64_t count = to_i64(max(len(qx), len(qy)));
    for (std::int64_t j = 0; j < count; ++j) {
        Val k = j;
        Val a = 0.0; // a table that has ended leaves its life dead
        if (k < len(px)) a = px[k];
        Val b = 0.0;
        if (k < len(py)) b = py[k];
        a_xy += pow(v, k) * a * b;
        a_x += pow(v, k) * a;
        a_y += pow(v, k) * b;
    }
    Val a_last = a_x + a_y - a_xy;
    return clean_result(
        {{"a_joint", a_xy}, {"a_last", a_last}, {"A_joint", 1.0 - d * a_xy}, {"A_last", 1.0 - d * a_last}});
}

constexpr Procedure kJointLifeProcedures[] = {
    procedure<act_reversionary_annuity>("act_reversionary_annuity", {"qx", "qy", "i", "P"}),
    procedure<act_joint_life_last_survivor>("act_joint_life_last_survivor", {"qx", "qy", "i"}),
};

} // namespace

std::span<const Procedure> joint_life_procedures() { return kJointLifeProcedures; }

} // namespace act
