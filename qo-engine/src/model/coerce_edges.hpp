#pragma once
// Reading an edge list written as text ("A-B 4, B-C 2" or "A B; B C") with the runtime's
// regular expressions.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qo {

struct UnreadableEdge {
    std::string trimmed; // the piece as the message quotes it
};

// One piece of the list: the items of an edge (from, to and the weight when written), or the
// first piece that neither edge form reads (nothing is read after it).
using EdgePiece = std::variant<std::vector<std::string>, UnreadableEdge>;

// Nothing when the pattern engine itself fails.
std::optional<std::vector<EdgePiece>> read_edge_pieces(std::string_view trimmed_text);

} // namespace qo
