#pragma once
// The figures of a solved request, as the desktop asks for them: the request's JSON text in, up to
// four figure objects out; and the answer the solve gave, kept so that the figures of the same
// request need not solve it again. The planner's parts are private to src/figures/.
#include "qo/model/pack.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qo::figures {

// The figure request: JSON text in, the figure objects as a compact JSON array out ("[]" for
// none).
std::string figures_json(const Model& model, std::string_view request_text);

// Keeps a solved outcome for the request, or forgets what was kept when it is not solved.
void remember_answer(const json::Value& request, const Outcome& outcome, std::uint64_t steps);

} // namespace qo::figures
