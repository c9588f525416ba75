/*
 * Looks up a native procedure by its key, binds named arguments to it and runs it. A KeyTable is
 * filled once from groups of Procedure entries and indexes them by key length. Dispatch then finds
 * the entry, converts the arguments in the order the procedure lists them, calls its body, and
 * passes the first result with the original arguments on to the check. An unknown key or a missing
 * argument ends in a NativeFailure before the body runs.
 */
#include "act/procedures.hpp"

#include "procedures/topics.hpp"
#include "qo/support/panic.hpp"

namespace act {

// Stores pointers to the Procedure entries, not copies, so the arrays behind the inner spans must
// outlive the table. The outer span is read only during construction.
KeyTable::KeyTable(std::span<const std::span<const Procedure>> groups) {
    for (std::span<const Procedure> group : groups)
        for (const Procedure& p : group) {
            // The length bounds keep the index into by_length_ in range, and the bound on
            // input_count lets dispatch hold the inputs in a fixed array.
            if (p.key.size() < kMinKeyLength || p.key.size() > kMaxKeyLength || p.input_count > kMaxInputs)
                qo::panic("a procedure key of 12 to 42 bytes: " + std::string(p.key));
            by_length_[p.key.size()].push_back(&p);
            all_.push_back(&p);
        }
}

// The length is checked first because it serves as an index. Only keys of equal length are
// compared, and of two equal keys the one registered first is returned.
const Procedure* KeyTable::find(std::string_view key) const {
    if (key.size() < kMinKeyLength || key.size() > kMaxKeyLength) return nullptr;
    for (const Procedure* p : by_length_[key.size()])
        if (p->key == key) return p;
    return nullptr;
}

const KeyTable& field_procedures() {
    // Never destroyed: a worker may still dispatch while main returns.
    static const KeyTable& table = *new KeyTable([] {
        const std::span<const Procedure> topics[] = {interest_procedures(),
                                                     survival_model_procedures(),
                                                     multiple_decrement_procedures(),
                                                     survival_estimation_procedures(),
                                                     reserving_procedures(),
                                                     life_table_procedures(),
                                                     life_insurance_procedures(),
                                                     life_annuity_procedures(),
                                                     premium_procedures(),
                                                     gross_premium_procedures(),
                                                     reserve_procedures(),
                                                     continuous_procedures(),
                                                     joint_life_procedures(),
                                                     loss_model_procedures(),
                                                     risk_measure_procedures(),
                                                     credibility_procedures(),
                                                     ratemaking_procedures(),
                                                     aggregate_procedures()};
        return KeyTable(topics);
    }());
    return table;
}

NativeResult dispatch(const KeyTable& table, std::string_view key, const qo::ArgMap& args) {
    const Procedure* procedure = table.find(key);
    if (!procedure) return std::unexpected(qo::NativeFailure{});
    std::array<qo::ScriptValue, kMaxInputs> values;
    std::span<const std::string_view> symbols = procedure->inputs();
    // Arguments are matched by name but stored by position; extra entries in args are ignored.
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        auto it = args.find(symbols[k]);
        // The values converted so far are released with `values`.
        if (it == args.end()) return std::unexpected(qo::NativeFailure{});
        values[k] = qo::arg_to_value(it->second);
    }
    qo::Result<qo::ScriptValue> first = procedure->body(std::span(values.data(), symbols.size()));
    return run_with_check(*procedure, std::move(first), args);
}

NativeResult dispatch_native(std::string_view key, const qo::ArgMap& args) {
    return dispatch(field_procedures(), key, args);
}

} // namespace act
