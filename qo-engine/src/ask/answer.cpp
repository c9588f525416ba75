// The answer object of one reading, refusals, and lists of alternative capabilities.
#include <algorithm>

#include <fmt/format.h>

#include "ask/asking.hpp"
#include "qo/solve/solve.hpp"

namespace qo {

namespace {

// An absent text becomes JSON null, so it stays distinct from a text that is present but empty.
json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value(nullptr);
}

json::Value text_list(std::span<const std::string> texts) {
    json::Array list;
    for (const auto& t : texts) list.emplace_back(t);
    return list;
}

// Gives the reasons in a fixed order: one for all the needs together, one for the unplaced count,
// then each note as it stands. With needs "a" and "b" and one unplaced value, build_answer joins
// them as "it needs: a, b; 1 stated value(s) could not be placed".
std::vector<std::string> incomplete_reasons(const Reading& r) {
    std::vector<std::string> reasons;
    // fmt::runtime puts off the check of the template until the call, so a placeholder added to
    // the text without an argument here compiles and then throws.
    if (!r.needs.empty()) reasons.push_back(fmt::format(fmt::runtime(ask_text::ItNeeds), fmt::join(r.needs, ", ")));
    if (r.unplaced > 0) reasons.push_back(fmt::format(fmt::runtime(ask_text::Unplaced), r.unplaced));
    reasons.insert(reasons.end(), r.notes.begin(), r.notes.end());
    return reasons;
}

} // namespace

// The members without a value are still written, so a refusal can be read by the same keys as an
// answer from build_answer.
json::Value outcome_message(std::string_view code, std::string_view message) {
    json::Value v{json::Object{}};
    v.push("outcome", code);
    v.push("capability", nullptr);
    v.push("inputs", json::Object{});
    v.push("target", nullptr);
    v.push("message", message);
    return v;
}

json::Array alternatives_json(const Model& model, std::span<const std::string> keys) {
    json::Array list;
    for (const auto& key : keys) {
        json::Value entry{json::Object{}};
        entry.push("capability", key);
        entry.push("name", capability_title(model, key).first);
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<std::pair<std::string, InputValue>>
clone_read_inputs(std::span<const std::pair<std::string, InputValue>> inputs) {
    std::vector<std::pair<std::string, InputValue>> out;
    out.reserve(inputs.size());
    for (const auto& [name, value] : inputs) out.emplace_back(name, clone_input_value(value));
    return out;
}

json::Value build_answer(const Model& model, const Reading& reading, std::string_view source,
                         json::Array alternatives) {
    auto [name, kind] = capability_title(model, reading.key);
    // This one test decides both the target written into the request and the target handed to
    // solve, which keeps the two in agreement.
    const bool formula = kind == "formula";

    // A name read twice keeps its first place and its last value.
    json::Object inputs;
    for (const auto& [symbol, value] : reading.inputs) json::set_member(inputs, symbol, form_value_json(value));

    json::Value request{json::Object{}};
    request.push("key", reading.key);
    // The request takes a copy, because the same object is moved into the answer below; after that
    // move it must not be read again.
    request.push("inputs", inputs);
    // A procedure computes all its outputs; only a relation is told which quantity to solve for.
    request.push("target", formula ? optional_text(reading.target) : json::Value(nullptr));

    json::Value answer{json::Object{}};
    answer.push("capability", reading.key);
    answer.push("name", name);
    answer.push("kind", kind);
    answer.push("inputs", std::move(inputs));
    // The target that was read is shown here for a procedure too, although its request carries
    // null.
    answer.push("target", optional_text(reading.target));
    answer.push("request", std::move(request));
    answer.push("reading", source);
    if (!alternatives.empty()) answer.push("alternatives", std::move(alternatives));

    // An incomplete reading returns here, so solve runs only on complete ones and such an answer
    // has no "answer" member.
    if (!reading.complete()) {
        answer.push("outcome", kNeedsInput);
        answer.push("needs", text_list(reading.needs));
        answer.push("message", fmt::format(fmt::runtime(ask_text::Incomplete), name,
                                           fmt::join(incomplete_reasons(reading), "; ")));
        return answer;
    }

    Outcome outcome =
        solve(model, reading.key, reading.inputs, formula ? reading.target : std::optional<std::string>());
    answer.push("outcome", outcome.outcome);
    // A solved outcome is announced by the capability's title and a full stop; any other outcome
    // brings its own message.
    answer.push("message", outcome.outcome == kSolved ? name + "." : outcome.message);
    answer.push("answer", outcome_to_json_value(outcome));
    return answer;
}

} // namespace qo
