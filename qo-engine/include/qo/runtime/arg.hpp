#pragma once
// A capability's input after coercion, as the procedure path hands it to the native dispatcher
// and the dispatcher turns it into a script value.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qo {

struct Edge {
    std::string from;
    std::string to;
    std::optional<double> weight;
};

using ArgMatrix = std::vector<std::vector<double>>;

// In this order: number (SI value), integer, text (text and choice inputs), boolean, vector,
// matrix, edges.
using ArgValue =
    std::variant<double, std::int64_t, std::string, bool, std::vector<double>, ArgMatrix, std::vector<Edge>>;

} // namespace qo
