// The door of the figures: the figure request read, the thread's last solved answer reused when
// the request is the one just solved, the planned figures written as JSON.
#include "planner.hpp"
#include "qo/figures/plan.hpp"
#include "qo/solve/limits.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/utext.hpp"

#include <charconv>
#include <cmath>

namespace qo::figures {

namespace {

constexpr std::size_t kMaxRequestInputs = 64;

thread_local std::optional<AnswerCache> t_cache;

const json::Value* member(const json::Value& request, std::string_view key) {
    return request.is_object() ? request.find(key) : nullptr;
}

std::optional<std::uint64_t> read_budget(const json::Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const std::string& text = v->number_text();
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !utext::is_ascii_digit(text[0]))
        return std::nullopt;
    return n;
}

std::optional<double> read_ms(const json::Value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const double ms = v->as_double();
    if (!std::isfinite(ms) || !(ms > 0)) return std::nullopt;
    return ms;
}

} // namespace

std::string figure_cache_key(const json::Value& request) {
    json::Array parts;
    for (std::string_view name : {"key", "inputs", "target"}) {
        const json::Value* m = member(request, name);
        parts.push_back(m ? *m : json::Value());
    }
    return json::write(json::Value(std::move(parts)));
}

void remember_answer(const json::Value& request, const Outcome& outcome, std::uint64_t steps) {
    std::string key = figure_cache_key(request);
    t_cache.reset();
    if (outcome.outcome == kSolved) t_cache = AnswerCache{outcome, std::move(key), steps};
}

const AnswerCache* cached_answer() { return t_cache ? &*t_cache : nullptr; }

std::string figures_json(const Model& model, std::string_view request_text) {
    // A request too long to be solved has no figures either.
    if (request_too_long(request_text)) return "[]";
    auto parsed = json::parse(request_text);
    if (!parsed) return "[]";
    const json::Value& request = *parsed;

    SolveRequest read = solve_request_from_json(request, kMaxRequestInputs);
    PlanRequest plan;
    plan.key = std::move(read.key);
    plan.inputs = std::move(read.inputs);
    plan.target = std::move(read.target);
    plan.budget = read_budget(member(request, "budget"));
    plan.ms = read_ms(member(request, "ms"));
    const std::string key = figure_cache_key(request);
    // A cut list is not the list that was solved, so its answer is not the one cached. An empty
    // key stands for no request in particular, so it matches none.
    if (!read.inputs_cut && !key.empty() && t_cache && t_cache->key == key)
        plan.cached = KnownAnswer{t_cache->answer, t_cache->steps};

    std::string out;
    out.reserve(128);
    out += '[';
    for (const Figure& f : plan_figures(model, std::move(plan))) {
        if (out.size() > 1) out += ',';
        out += "{\"slug\":";
        json::write_string(out, f.slug);
        out += ",\"title\":";
        json::write_string(out, f.title);
        out += ",\"svg\":";
        json::write_string(out, f.svg);
        out += ",\"caption\":";
        json::write_string(out, f.caption);
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace qo::figures
