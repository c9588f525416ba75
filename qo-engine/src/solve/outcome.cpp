// The Outcome's serialised form and the solve request it answers.
#include "qo/solve/solve.hpp"

#include "qo/model/input_json.hpp"
#include "qo/runtime/value.hpp"
#include "qo/solve/limits.hpp"
#include "qo/text/num.hpp"

#include <cmath>

namespace qo {

namespace {

// The comma comes first, so this suits any member but the first one of an object.
void write_key(std::string& out, std::string_view key) {
    out += ',';
    json::write_string(out, key);
    out += ':';
}

// JSON has no NaN or infinity, so both are written as null.
void write_float(std::string& out, double v) {
    if (std::isfinite(v))
        out += json_float_text(v);
    else
        out += "null";
}

} // namespace

Outcome outcome_new(std::string_view code, std::string message) {
    Outcome o;
    o.outcome = code;
    o.message = std::move(message);
    return o;
}

// Writes no comma of its own; a caller that has already written a member must add one, as
// outcome_to_json does.
void write_assumptions_field(std::string& out, const std::vector<std::string>& assumptions) {
    json::write_string(out, "assumptions");
    out += ":[";
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
        if (i) out += ',';
        json::write_string(out, assumptions[i]);
    }
    out += ']';
}

// Writes the text directly, without building a JSON tree. The members and their order match
// outcome_to_json_value, so a change to one belongs in the other. The outcome, message, value and
// unit are always present; the rest appear only when set.
std::string outcome_to_json(const Outcome& o) {
    std::string out = "{\"outcome\":";
    json::write_string(out, o.outcome);
    write_key(out, "message");
    json::write_string(out, o.message);
    write_key(out, "value");
    // An absent value goes in as NaN and comes out as null, so a reader sees no difference between
    // absent and not finite.
    write_float(out, o.value ? *o.value : NAN);
    write_key(out, "unit");
    if (o.unit)
        json::write_string(out, *o.unit);
    else
        out += "null";
    if (o.solved_for) {
        write_key(out, "solved_for");
        json::write_string(out, *o.solved_for);
    }
    // Each entry is a pair of symbol and SI number, held in an array so that the order of reading
    // survives.
    if (!o.si.empty()) {
        write_key(out, "si");
        out += '[';
        for (std::size_t i = 0; i < o.si.size(); ++i) {
            if (i) out += ',';
            out += '[';
            json::write_string(out, o.si[i].symbol);
            out += ',';
            write_float(out, o.si[i].value);
            out += ']';
        }
        out += ']';
    }
    // Each entry is a triple of symbol, value and unit; the value is any JSON value, not just a
    // number.
    if (!o.values.empty()) {
        write_key(out, "values");
        out += '[';
        for (std::size_t i = 0; i < o.values.size(); ++i) {
            if (i) out += ',';
            out += '[';
            json::write_string(out, o.values[i].symbol);
            out += ',';
            json::write_to(out, o.values[i].value);
            out += ',';
            json::write_string(out, o.values[i].unit);
            out += ']';
        }
        out += ']';
    }
    if (o.target) {
        write_key(out, "target");
        json::write_string(out, *o.target);
    }
    if (!o.phrase.empty()) {
        write_key(out, "phrase");
        json::write_string(out, o.phrase);
    }
    if (!o.assumptions.empty()) {
        out += ',';
        write_assumptions_field(out, o.assumptions);
    }
    if (!o.name.empty()) {
        write_key(out, "name");
        json::write_string(out, o.name);
    }
    if (!o.equation.empty()) {
        write_key(out, "equation");
        json::write_string(out, o.equation);
    }
    out += '}';
    return out;
}

// The tree form of the same answer, for callers that go on working with JSON. An absent value or
// unit is pushed as an explicit null.
json::Value outcome_to_json_value(const Outcome& o) {
    json::Value v{json::Object{}};
    v.push("outcome", o.outcome);
    v.push("message", o.message);
    v.push("value", o.value ? json::Value::from_double(*o.value) : json::Value());
    v.push("unit", o.unit ? json::Value(*o.unit) : json::Value());
    if (o.solved_for) v.push("solved_for", *o.solved_for);
    if (!o.si.empty()) {
        json::Array si;
        for (const auto& e : o.si) si.push_back(json::Array{e.symbol, json::Value::from_double(e.value)});
        v.push("si", std::move(si));
    }
    if (!o.values.empty()) {
        json::Array values;
        for (const auto& e : o.values) values.push_back(json::Array{e.symbol, e.value, e.unit});
        v.push("values", std::move(values));
    }
    if (o.target) v.push("target", *o.target);
    if (!o.phrase.empty()) v.push("phrase", o.phrase);
    if (!o.assumptions.empty()) {
        json::Array a;
        for (const auto& s : o.assumptions) a.push_back(s);
        v.push("assumptions", std::move(a));
    }
    if (!o.name.empty()) v.push("name", o.name);
    if (!o.equation.empty()) v.push("equation", o.equation);
    return v;
}

namespace {

// The one reading of a request: `Json` is const where the caller keeps the request, and mutable
// where the request is read once, so its input values are moved out rather than copied (a table
// of a million entries would otherwise be copied whole before its size is judged).
template <class Json> SolveRequest read_request(Json& request, std::size_t max_inputs) {
    // Json is deduced as const from a const request, which turns moving off at compile time.
    constexpr bool take = !std::is_const_v<Json>;
    SolveRequest r;
    // Members of the wrong type are passed over rather than refused: the field keeps its default,
    // and a request that is no object gives an empty one.
    if (!request.is_object()) return r;
    if (const auto* key = request.find("key"); key && key->is_string()) r.key = key->as_string();
    auto add = [&](std::string name, Json& value) {
        // Tested before adding, so exactly max_inputs entries fit. With a limit of 2 and three
        // inputs, the third sets inputs_cut and ends the loop.
        if (r.inputs.size() == max_inputs) {
            r.inputs_cut = true;
            return false;
        }
        if constexpr (take)
            r.inputs.emplace_back(std::move(name), input_from_json(std::move(value)));
        else
            r.inputs.emplace_back(std::move(name), input_from_json(value));
        return true;
    };
    if (auto* inputs = request.find("inputs")) {
        if (inputs->is_object()) {
            for (auto& [name, value] : inputs->as_object())
                if (!add(name, value)) break;
        } else if (inputs->is_array()) {
            // Stands in for the value of an element that has none. ["x", 3] gives the name "x" and
            // the value 3; ["x"] gives "x" with this default, and an element that is no array
            // gives an empty name with it. Such elements still count towards the limit.
            std::remove_const_t<Json> none;
            for (auto& element : inputs->as_array()) {
                std::string name;
                Json* value = &none;
                if (element.is_array()) {
                    auto& items = element.as_array();
                    if (!items.empty() && items[0].is_string()) name = items[0].as_string();
                    if (items.size() > 1) value = &items[1];
                }
                if (!add(std::move(name), *value)) break;
            }
        }
    }
    if (const auto* target = request.find("target"); target && target->is_string()) r.target = target->as_string();
    return r;
}

} // namespace

// The const request selects the copying form, so the caller can go on using its JSON afterwards.
SolveRequest solve_request_from_json(const json::Value& request, std::size_t max_inputs) {
    return read_request(request, max_inputs);
}

namespace {

// The one reading of a request text: its size first, then the JSON reader.
std::expected<json::Value, RequestRefusal> parse_request_text(std::string_view text) {
    // Measuring first means that an oversized text never reaches the parser.
    if (auto refusal = request_too_long(text)) return std::unexpected(RequestRefusal{kInvalidInput, *refusal + "."});
    auto parsed = json::parse(text);
    if (!parsed)
        return std::unexpected(
            RequestRefusal{kUnrecognizedFormat, "not a JSON request: " + parsed.error().to_string()});
    return std::move(*parsed);
}

// A text that is not JSON is answered with two members only, whereas other refusals take the full
// outcome form with its null value and unit.
std::string refusal_answer(const RequestRefusal& refusal) {
    if (refusal.outcome != kUnrecognizedFormat) return outcome_to_json(outcome_new(refusal.outcome, refusal.message));
    json::Value v{json::Object{}};
    v.push("outcome", kUnrecognizedFormat);
    v.push("message", refusal.message);
    return json::write(v);
}

} // namespace

// The parsed tree is local and not const, so the input values are moved out of it. The largest
// size_t means no limit on the number of inputs.
std::expected<SolveRequest, RequestRefusal> read_solve_request(std::string_view text) {
    auto parsed = parse_request_text(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return read_request(*parsed, std::numeric_limits<std::size_t>::max());
}

// A refused text returns before the hook is reached, so the hook sees only requests that were
// solved or at least tried.
std::string answer_solve_request(const Model& model, std::string_view text, const SolvedHook& solved) {
    auto parsed = parse_request_text(text);
    if (!parsed) return refusal_answer(parsed.error());
    // Without a hook nothing reads the parsed request again, so its inputs are moved out of it.
    const SolveRequest request =
        solved ? solve_request_from_json(*parsed) : read_request(*parsed, std::numeric_limits<std::size_t>::max());
    // Read after parsing, so the difference given to the hook covers the solve alone.
    const std::uint64_t start = read_step_counter();
    const Outcome outcome = solve(model, request.key, request.inputs, request.target);
    if (solved) solved(*parsed, outcome, read_step_counter() - start);
    return outcome_to_json(outcome);
}

} // namespace qo
