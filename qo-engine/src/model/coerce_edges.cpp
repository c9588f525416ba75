/*
 * Splits text at semicolons and commas and reads each piece as the two ends of an edge with an
 * optional number after them. A piece must match as a whole, first in the dash form and otherwise
 * in the blank-separated form. The first piece that fits neither ends the list as an
 * UnreadableEdge, while an error from the pattern engine is dropped and turns the entire result
 * into nullopt.
 */
#include "model/coerce_edges.hpp"

#include "qo/runtime/re.hpp"
#include "qo/text/utext.hpp"

namespace qo {

namespace {

constexpr std::string_view kSeparator = R"([;,]\s*)";
constexpr std::string_view kDashForm =
    R"(\s*([^\s\-–]+)\s*[-–]\s*([^\s\-–]+)(?:\s+([-+−]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)";
constexpr std::string_view kBlankForm = R"(\s*(\S+)\s+(\S+)(?:\s+([-+−]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)";

// The groups that took part in a full match of the piece, or an empty list for no match.
std::optional<std::vector<std::string>> full_match(const CompiledPattern& pattern, const ScriptValue& piece) {
    auto m = re_search(pattern, "fullmatch", piece);
    if (!m) {
        drop_script_error(std::move(m.error()));
        return std::nullopt;
    }
    std::vector<std::string> items;
    // An empty list can stand for "no match" because both edge forms have two mandatory groups, so
    // a match yields at least two items.
    if (m->is_none()) return items;
    auto groups = match_group(*static_cast<const MatchData*>(m->payload()), "groups", nullptr);
    if (!groups) {
        drop_script_error(std::move(groups.error()));
        return std::nullopt;
    }
    // The weight group is none when no weight was written: "A-B 4" gives three items, "A-B" gives
    // two.
    for (const auto& g : groups->items())
        if (!g.is_none()) items.push_back(g.as_str());
    return items;
}

} // namespace

std::optional<std::vector<EdgePiece>> read_edge_pieces(std::string_view trimmed_text) {
    auto separator = compile_pattern(kSeparator);
    auto dash = compile_pattern(kDashForm);
    auto blank = compile_pattern(kBlankForm);
    if (!separator || !dash || !blank) {
        for (auto* r : {&separator, &dash, &blank})
            if (!*r) drop_script_error(std::move(r->error()));
        return std::nullopt;
    }
    auto pieces = regex_split(**separator, trimmed_text);
    if (!pieces) {
        drop_script_error(std::move(pieces.error()));
        return std::nullopt;
    }
    std::vector<EdgePiece> out;
    for (const auto& piece : pieces->items()) {
        // The separator has no groups, so every piece is a str.
        std::string_view text = piece.as_str();
        std::string_view trimmed = utext::trim_white(text);
        // A trailing or doubled separator, as in "A-B;", leaves a blank piece, which is skipped
        // and not reported as unreadable.
        if (trimmed.empty()) continue;
        auto items = full_match(**dash, piece);
        if (items && items->empty()) items = full_match(**blank, piece);
        if (!items) return std::nullopt;
        if (items->empty()) {
            out.emplace_back(UnreadableEdge{std::string(trimmed)});
            break;
        }
        out.emplace_back(std::move(*items));
    }
    return out;
}

} // namespace qo
