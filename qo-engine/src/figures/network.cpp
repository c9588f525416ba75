// A graph given as an edges input, or computed as an edge list, drawn as lines between labelled
// circles: weights on the lines, nodes the answer names filled, nodes the other inputs name ringed,
// and one value under each node when the answer holds one number per node.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/model/coerce.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"
#include "values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

namespace qo::figures {

namespace {

// Builds one drawing of a graph from the request and the answer. network_figure takes its edges
// from an input or, failing that, from the answer, and collects the node names in order of first
// appearance; that index is shared by the positions, the short names and the value labels. The
// answer then decides which nodes are filled or carry values, and the other inputs decide which
// are ringed. Texts are laid out before anything but the summary note is written, because labels
// give way to texts placed earlier, while the order of writing decides what covers what.
constexpr std::size_t kMaxEdges = 60;
constexpr std::size_t kMaxWeightedEdges = 30;
constexpr std::size_t kMaxNodes = 32;
// Longest answer list that read_answer_nodes looks at.
constexpr std::size_t kMaxListed = 64;
// The sizes of the node names (class qop-bt) and of the values and weights (class qop-vt).
constexpr double kNodeNameSize = 13, kValueSize = 13;

struct Point {
    double x = 0;
    double y = 0;
};

struct NodeValues {
    std::string symbol;
    std::vector<std::string> texts; // one per node
};

// Returns a pointer into context.inputs, or null when no declaration has this symbol.
const InputInfo* info_of(const PlanContext& context, std::string_view symbol) {
    for (const InputInfo& info : context.inputs)
        if (info.symbol == symbol) return &info;
    return nullptr;
}

// The input coerced against its declaration when that declares `type`.
std::optional<ArgValue> coerced_as(const PlanContext& context, const RequestInput& input, std::string_view type) {
    const InputInfo* info = info_of(context, input.first);
    if (info == nullptr || !info->spec || info->type != type) return std::nullopt;
    auto value = coerce_input(*info->spec, input.second);
    if (!value) return std::nullopt;
    return std::move(*value);
}

// A node named in an answer: a text, or a JSON number that is a whole number in the 64-bit range
// ("+7" and "007" name node "7").
std::optional<std::string> name_candidate(const json::Value& v) {
    if (v.is_string()) return v.as_string();
    if (!v.is_number()) return std::nullopt;
    std::string_view text = v.number_text();
    // The sign is split off so that the magnitude can be parsed as unsigned, which has room for
    // the lowest 64-bit integer. Fractions and exponents such as 1.5 or 1e3 fail the digit test
    // and name nothing.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (!utext::is_ascii_digits(text)) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // The negative side reaches one further than the positive, as in a signed 64-bit integer.
    if (magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL)) return std::nullopt;
    // Handled apart so that -0 also names node 0.
    if (magnitude == 0) return std::string("0");
    return fmt::format("{}{}", negative ? "-" : "", magnitude);
}

// A row number written as a node name: an optional "+" and decimal digits.
std::optional<std::uint64_t> row_number(std::string_view name) {
    // A minus sign is not stripped, so negative names are no row numbers. Leading zeros are
    // accepted, so 007 means row 7, and a number too large for 64 bits gives nothing.
    if (name.starts_with('+')) name.remove_prefix(1);
    if (!utext::is_ascii_digits(name)) return std::nullopt;
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return n;
}

// The pieces between commas, semicolons and spaces, trimmed, empty ones dropped.
std::vector<std::string> split_names(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Running one past the end closes the last piece without a separate step. In "a, b;c" the
    // space after the comma yields an empty piece, which is dropped, leaving a, b and c.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ';' && text[i] != ' ') continue;
        std::string_view piece = utext::trim_white(text.substr(start, i - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = i + 1;
    }
    return out;
}

// Edges of the answer values whose symbol speaks of edges; none when an element is not an edge.
std::optional<std::vector<Edge>> answer_edges(const PlanContext& context, std::string& source) {
    std::vector<Edge> edges;
    for (const AnswerValue& v : context.values) {
        if (v.symbol.find("edge") == std::string::npos || !v.value.is_array()) continue;
        for (const json::Value& element : v.value.as_array()) {
            // One element that is not an array of at least two items makes the whole result
            // empty-handed, and network_figure then draws nothing instead of a partial graph.
            // Items after the second are ignored.
            if (!element.is_array() || element.as_array().size() < 2) return std::nullopt;
            // Texts are used as they are and other values in their JSON form, so the pair [1, "b"]
            // joins nodes 1 and b.
            auto name = [](const json::Value& e) { return e.is_string() ? e.as_string() : json::write(e); };
            edges.push_back({name(element.as_array()[0]), name(element.as_array()[1]), std::nullopt});
        }
        // Edges of several matching values are joined, and the last of them gives the name used in
        // the title.
        source = v.symbol;
    }
    return edges;
}

// Spreads n nodes evenly around an ellipse centred at (300, 165). The quarter turn subtracted puts
// node 0 at the top, (300, 56), and since y grows downwards the rest follow clockwise: with four
// nodes the second is at (436.25, 165).
std::vector<Point> ellipse_positions(std::size_t n) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n) - std::numbers::pi / 2;
        out.push_back({300 + 136.25 * std::cos(a), 165 + 109 * std::sin(a)});
    }
    return out;
}

// The nodes at the rows of the last two-column matrix input that every node name numbers.
std::optional<std::vector<Point>> matrix_positions(const PlanContext& context, const std::vector<std::string>& nodes) {
    // Holds a copy, because the coerced value lives only for one pass of the loop. A later matrix
    // that fits replaces an earlier one.
    std::optional<ArgMatrix> chosen;
    std::vector<std::size_t> rows;
    for (const RequestInput& input : context.request_inputs) {
        auto value = coerced_as(context, input, "matrix");
        const auto* m = value ? std::get_if<ArgMatrix>(&*value) : nullptr;
        if (m == nullptr || m->empty() || m->front().size() != 2) continue;
        std::vector<std::size_t> at;
        for (const std::string& node : nodes) {
            auto k = row_number(node);
            // Rows count from 0, so a matrix of three rows serves nodes 0, 1 and 2 but not 3.
            // Stopping here leaves at shorter than nodes, and the size test below then passes over
            // this matrix.
            if (!k || *k >= m->size()) break;
            at.push_back(static_cast<std::size_t>(*k));
        }
        if (at.size() != nodes.size()) continue;
        chosen = *m;
        rows = std::move(at);
    }
    if (!chosen) return std::nullopt;
    std::vector<double> xs, ys;
    for (std::size_t k : rows) {
        xs.push_back((*chosen)[k][0]);
        ys.push_back((*chosen)[k][1]);
    }
    // The axes are fitted to the rows that nodes refer to, so unused rows do not shrink the
    // drawing. xs, ys and the result keep the order of nodes.
    auto [x, y] = equal_scale_axes(xs, ys);
    std::vector<Point> out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back({x.position(xs[i]), y.position(ys[i])});
    return out;
}

// An empty optional names no node, so callers can pass the result of name_candidate unchecked.
bool names_node(const std::vector<std::string>& nodes, const std::optional<std::string>& name) {
    return name && std::ranges::find(nodes, *name) != nodes.end();
}

// Keeps the order of first appearance, which fixes the node indices in network_figure. The search
// is linear, which suits lists bounded by the edge limit.
void add_once(std::vector<std::string>& list, const std::string& name) {
    if (std::ranges::find(list, name) == list.end()) list.push_back(name);
}

// Nodes the answer names, and the values of one list holding a number per node.
void read_answer_nodes(const PlanContext& context, const std::vector<std::string>& nodes,
                       std::vector<std::string>& filled, std::optional<NodeValues>& node_values) {
    for (const AnswerValue& v : context.values) {
        if (v.value.is_array()) {
            const json::Array& items = v.value.as_array();
            if (items.empty() || items.size() > kMaxListed) continue;
            std::vector<std::optional<std::string>> names;
            for (const json::Value& e : items) names.push_back(name_candidate(e));
            const bool all_name = std::ranges::all_of(names, [&](const auto& n) { return names_node(nodes, n); });
            auto numbers = list_numbers(items);
            // A list as long as the nodes counts as values unless each entry is itself a node
            // name. For nodes 0 to 3, [0, 4, 7, 9] is written under the nodes, while [2, 0, 3, 1]
            // may be an ordering and is left alone. The first such list wins.
            if (items.size() == nodes.size() && numbers && !node_values && !all_name) {
                NodeValues values{v.symbol, {}};
                for (double x : *numbers) values.texts.push_back(format_sig(3, x));
                node_values = std::move(values);
            } else if (all_name && items.size() < nodes.size()) {
                for (const auto& n : names) add_once(filled, *n);
            }
            continue;
        }
        if (!v.value.is_string() && !v.value.is_number()) continue;
        auto name = name_candidate(v.value);
        if (!names_node(nodes, name)) continue;
        // A single value can match a node by chance, so it counts only when its symbol contains
        // one of these words. Stopping at the first match keeps a symbol like best_node from
        // adding its node twice.
        for (std::string_view word : {"best", "most", "node", "nearest", "farthest"})
            if (v.symbol.find(word) != std::string::npos) {
                filled.push_back(*name);
                break;
            }
    }
}

// Nodes the other inputs name: all of their names must be nodes, and fewer than all of them.
std::vector<std::string> ringed_nodes(const PlanContext& context, const std::vector<std::string>& nodes,
                                      std::string_view source) {
    std::vector<std::string> ringed;
    for (const RequestInput& input : context.request_inputs) {
        // The input that supplied the edges is left out; its names are the graph itself.
        if (input.first == source) continue;
        const InputInfo* info = info_of(context, input.first);
        if (info == nullptr) continue;
        const std::string text = input_value_text(input.second).value_or(std::string());
        std::vector<std::string> candidates;
        // These types may hold several names, while a number is taken whole. Names are compared as
        // written, without the number clean-up of name_candidate, so 007 does not match node 7.
        if (info->type == "text" || info->type == "integer" || info->type == "vector")
            candidates = split_names(text);
        else if (info->type == "number")
            candidates.emplace_back(utext::trim_white(text));
        else
            continue;
        if (candidates.size() >= nodes.size()) continue;
        // One unknown name rules out the whole input: "A, Z" rings nothing when there is no node
        // Z. An input with no names passes and adds nothing.
        if (!std::ranges::all_of(candidates, [&](const std::string& c) { return names_node(nodes, c); })) continue;
        for (const std::string& c : candidates) add_once(ringed, c);
    }
    return ringed;
}

} // namespace

// Returns nothing when there are no edges, when there are more than 60 edges or 32 nodes, or when
// a computed edge list has an element that is not an edge. The answer values and the other inputs
// only add marks and never prevent the figure.
std::optional<FigureParts> network_figure(const PlanContext& context) {
    std::vector<Edge> edges;
    std::string source;
    bool from_input = false;
    for (const RequestInput& input : context.request_inputs) {
        auto value = coerced_as(context, input, "edges");
        const auto* list = value ? std::get_if<std::vector<Edge>>(&*value) : nullptr;
        if (list == nullptr) continue;
        // Set even for an empty list, in which case answer_edges replaces it if it finds edges.
        // Only the first input that coerces to edges is considered, because of the break below.
        source = input.first;
        if (!list->empty()) {
            edges = *list;
            from_input = true;
        }
        break;
    }
    if (!from_input) {
        auto computed = answer_edges(context, source);
        if (!computed) return std::nullopt;
        edges = std::move(*computed);
    }
    // A longer computed list is not cut: a graph drawn from part of it would misstate the answer.
    if (edges.empty() || edges.size() > kMaxEdges) return std::nullopt;

    std::vector<std::string> nodes;
    // Both ends of each edge are added, so each name looked up later is sure to be found; a node
    // without edges does not appear.
    for (const Edge& e : edges) {
        add_once(nodes, e.from);
        add_once(nodes, e.to);
    }
    if (nodes.size() > kMaxNodes) return std::nullopt;

    std::optional<std::vector<Point>> at = matrix_positions(context, nodes);
    const bool given_coordinates = at.has_value();
    const std::vector<Point> positions = given_coordinates ? std::move(*at) : ellipse_positions(nodes.size());
    // The subtraction gives the index of the name in nodes, which is also its index in positions.
    // It has no fallback, so pass only names taken from edges or nodes.
    auto position_of = [&](const std::string& name) {
        return positions[static_cast<std::size_t>(std::ranges::find(nodes, name) - nodes.begin())];
    };

    std::vector<std::string> filled;
    std::optional<NodeValues> node_values;
    read_answer_nodes(context, nodes, filled, node_values);
    const std::vector<std::string> ringed = ringed_nodes(context, nodes, source);

    // Affects the caption alone; the loop that lays out the weights applies the same edge limit
    // itself.
    const bool weights_shown = edges.size() <= kMaxWeightedEdges &&
                               std::ranges::any_of(edges, [](const Edge& e) { return e.weight.has_value(); });
    std::string body;
    PlacedTexts placed;
    draw_summary_note(body, context.answer_summary, &placed);
    // Up to 16 nodes get a radius of 13 and larger graphs 9. The value offset and the ring radius
    // are derived from it.
    const int r = nodes.size() < 17 ? 13 : 9;
    // The node names are the nodes themselves: placed first, always drawn. Then the values under
    // the nodes and the weights on the edges, each in order, where they keep clear of every text
    // placed before them.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        names.push_back(truncate_text(nodes[i], 4));
        // add reserves the space unconditionally, unlike place in clear_label, which may refuse.
        // The box uses the same 4.5 baseline offset as the name drawn later, and the two must stay
        // equal.
        placed.add(text_box(positions[i].x, positions[i].y + 4.5, bold_text_width(names[i], kNodeNameSize),
                            kNodeNameSize, Anchor::middle));
    }
    // Returns an empty string when the text would collide, so the result can be appended to the
    // body without a test. Each success reserves its space, which is why calling order sets
    // priority.
    auto clear_label = [&](double x, double y, const std::string& text) -> std::string {
        if (!placed.place(text_box(x, y, mono_text_width(text, kValueSize), kValueSize, Anchor::middle))) return {};
        return fmt::format(R"(<text class="qop-vt" x="{}" y="{}" text-anchor="middle"{}>{}</text>)", px(x), px(y),
                           kTextHalo, xml_escape(text));
    };
    std::vector<std::string> value_labels(nodes.size()), weight_labels(edges.size());
    if (node_values)
        for (std::size_t i = 0; i < nodes.size(); ++i)
            value_labels[i] = clear_label(positions[i].x, positions[i].y + r + 15, node_values->texts[i]);
    if (edges.size() <= kMaxWeightedEdges)
        for (std::size_t k = 0; k < edges.size(); ++k)
            if (edges[k].weight) {
                const Point a = position_of(edges[k].from), b = position_of(edges[k].to);
                // The weight sits 4 right of and 4 above the middle of its edge: ends at (100,
                // 100) and (200, 60) put it at (154, 76).
                weight_labels[k] =
                    clear_label((a.x + b.x) / 2 + 4, (a.y + b.y) / 2 - 4, format_sig(4, *edges[k].weight));
            }

    // Lines are written before the circles because later SVG elements paint over earlier ones, so
    // the node circles cover the line ends.
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const Point a = position_of(edges[k].from), b = position_of(edges[k].to);
        body +=
            fmt::format(R"(<line class="qop-k" x1="{}" y1="{}" x2="{}" y2="{}"/>)", px(a.x), px(a.y), px(b.x), px(b.y));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Point p = positions[i];
        // The ring is a separate circle 5 units wider than the node, radius 18 or 14, so a node
        // can be both ringed and filled.
        if (std::ranges::find(ringed, nodes[i]) != ringed.end())
            body += fmt::format(R"(<circle class="qop-k" cx="{}" cy="{}" r="{}"/>)", px(p.x), px(p.y), px(r + 5));
        const bool fill = std::ranges::find(filled, nodes[i]) != filled.end();
        body +=
            fmt::format(R"(<circle class="{}" cx="{}" cy="{}" r="{}"/>)"
                        R"(<text class="qop-bt" x="{}" y="{}" text-anchor="middle">{}</text>)",
                        fill ? "qop-d" : "qop-d4", px(p.x), px(p.y), r, px(p.x), px(p.y + 4.5), xml_escape(names[i]));
    }
    // The weights and values over every edge, which may run under them.
    for (const std::string& label : weight_labels) body += label;
    // Labels that found no room are empty strings here and add nothing.
    for (const std::string& label : value_labels) body += label;

    FigureParts parts;
    parts.title = from_input ? fmt::format("The network of {} ({} nodes, {} edges)", source, nodes.size(), edges.size())
                             : fmt::format("The computed {} as a graph", source);
    parts.body = std::move(body);
    parts.caption = fmt::format("The {} edges as given{}, drawn {}.", edges.size(),
                                weights_shown ? " (weights written on them)" : "",
                                given_coordinates ? "at the given coordinates" : "with the nodes on a circle");
    if (!filled.empty())
        parts.caption += fmt::format(" Filled: nodes named by the answer ({}).", fmt::join(filled, ", "));
    if (!ringed.empty())
        parts.caption += fmt::format(" Ringed: nodes named in the inputs ({}).", fmt::join(ringed, ", "));
    if (node_values) parts.caption += fmt::format(" Under each node: its {}.", node_values->symbol);
    return parts;
}

} // namespace qo::figures
