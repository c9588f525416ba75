// Life insurance from a vector of one-year death probabilities: whole life, term, endowment and
// deferred insurance, paid at the end of the year of death.
#include "act/death_probabilities.hpp"

#include "procedures/topics.hpp"

#include <cstdint>

namespace act {

namespace {

Val act_whole_life_insurance(Val q, Val i, Val S) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A = call(insurance_from_q, q, v, len(q));
    Val A2 = call(insurance_from_q, q, v * v, len(q));
    // Z = 1 - d Y with Y the annuity-due to the year of death: sd Z = d sd Y.
    Val d = i * v;
    Val var = call(annuity_variance_from_q, q, i, len(q));
    return clean_result({{"A", A}, {"A2", A2}, {"EPV", S * A}, {"sd", S * d * sqrt(var)}});
}

Val act_term_insurance(Val q, Val i, Val n, Val S) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A1 = insurance_from_q(q, v, n);
    Val A1_2 = call(insurance_from_q, q, v * v, n);
    Val sd = term_benefit_deviation_from_q(q, i, n);
    return clean_result({{"A1", A1}, {"A1_2", A1_2}, {"EPV", S * A1}, {"sd", S * sd}});
}

Val act_endowment_insurance(Val q, Val i, Val n, Val S) {
    check_q_vector(q, false, n);
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    Val v = 1.0 / (1.0 + i);
    Val A1 = insurance_from_q(q, v, n);
    Val nEx = pure_endowment_from_q(q, v, n);
    Val v2 = v * v; // double the force of interest
    Val A2 = call(insurance_from_q, q, v2, n) + call(pure_endowment_from_q, q, v2, n);
    Val A = A1 + nEx;
    // Z = 1 - d Y with Y the annuity-due to the year of death or to n: sd Z = d sd Y.
    Val d = i * v;
    Val var = annuity_variance_from_q(q, i, n);
    return clean_result({{"A", A}, {"A1", A1}, {"nEx", nEx}, {"A2", A2}, {"EPV", S * A}, {"sd", S * d * sqrt(var)}});
}

Val act_deferred_insurance(Val q, Val i, Val u, Val S) {
    check_q_vector(q, true, Val());
    check_interest_rate(i);
    check_positive("the sum insured S", {S});
    check_whole_number("the deferment u", u, 0);
    require(u < len(q), "the deferment must end before the table closes");
    Val v = 1.0 / (1.0 + i);
    Val p = survival_from_q(q);
    // The years from u on, summed directly rather than as uEx times a later whole-life value.
    Val uA = 0.0;
    const std::int64_t last = to_i64(len(q));
    for (std::int64_t j = to_i64(u); j < last; ++j) {
        Val k = j;
        uA += pow(v, k + 1) * p[k] * q[k];
    }
    return clean_result({{"uA", uA}, {"EPV", S * uA}, {"uEx", pow(v, u) * p[u]}});
}

constexpr Procedure kLifeInsuranceProcedures[] = {
    procedure<act_whole_life_insurance>("act_whole_life_insurance", {"q", "i", "S"}),
    procedure<act_term_insurance>("act_term_insurance", {"q", "i", "n", "S"}),
    procedure<act_endowment_insurance>("act_endowment_insurance", {"q", "i", "n", "S"}),
    procedure<act_deferred_insurance>("act_deferred_insurance", {"q", "i", "u", "S"}),
};

} // namespace

std::span<const Procedure> life_insurance_procedures() { return kLifeInsuranceProcedures; }

} // namespace act
