/*
 * Checks a math layout tree by walking it recursively: the tag in a node's first element decides
 * how many arguments it needs and which of them are nodes, texts, numbers or rows. The first
 * failure stops the walk and is passed up unchanged through the callers. Nothing is built or
 * altered, so a success says only that the shape fits.
 */
#include "layout_tree.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavori {

using qo::json::Array;
using qo::json::Value;

namespace {

using Check = std::expected<void, std::string>;

Check fail(std::string message) { return std::unexpected(std::move(message)); }

Check check_node(const Value& v) {
    if (!is_node(v)) return fail("not a node: " + qo::json::write(v));
    const Array& a = v.as_array();
    std::string_view tag = a[0].as_string();
    // Arguments are a[1] to a[n], the tag being a[0]. So ["_", ["i", "x"]] has n = 1 and fails as
    // "unknown node _ with 1 arguments".
    const std::size_t n = a.size() - 1;
    auto unknown = [&] { return fail(fmt::format("unknown node {} with {} arguments", tag, n)); };
    auto not_text = [&] { return fail(fmt::format("{}: text", tag)); };
    // Both ends are included; callers make sure that to is at most n.
    auto check_all = [&](std::size_t from, std::size_t to) -> Check {
        for (std::size_t i = from; i <= to; ++i)
            if (auto r = check_node(a[i]); !r) return r;
        return {};
    };

    // The one tag of two characters, so it has to be handled before the length test. That test
    // also turns away an empty tag before tag[0] is read.
    if (tag == "^_") return n == 3 ? check_all(1, 3) : unknown();
    if (tag.size() != 1) return unknown();
    switch (tag[0]) {
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
        // Only the first argument is checked; further ones are accepted and ignored.
        if (n < 1 || !a[1].is_string()) return not_text();
        return {};
    case 'g':
        if (n < 1 || !a[1].is_array()) return fail("g: row");
        for (const Value& e : a[1].as_array())
            if (auto r = check_node(e); !r) return r;
        return {};
    case 's':
        if (n < 1 || !a[1].is_number() || !std::isfinite(a[1].as_double())) return fail("s: em");
        return {};
    case '_':
    case '^': return n == 2 ? check_all(1, 2) : unknown();
    case 'f': return n >= 2 ? check_all(1, 2) : unknown();
    // The second argument is optional: n = 1 checks a[1] alone, n = 2 checks both, and from n = 3
    // on the rest is ignored.
    case 'q': return n >= 1 ? check_all(1, std::min<std::size_t>(n, 2)) : unknown();
    case 'a':
        if (n != 2) return unknown();
        if (!a[1].is_string()) return not_text();
        return check_node(a[2]);
    case 'd':
        if (n != 3) return unknown();
        if (!a[1].is_string() || !a[2].is_string()) return not_text();
        return check_node(a[3]);
    case 'L':
        if (n != 3) return unknown();
        if (!a[1].is_string()) return not_text();
        // Either of these two may be null, meaning no node there; the text before them is
        // required.
        for (std::size_t i = 2; i <= 3; ++i)
            if (!a[i].is_null())
                if (auto r = check_node(a[i]); !r) return r;
        return {};
    case 'm':
        if (n < 3) return unknown();
        if (!a[1].is_array()) return fail("m: rows");
        // Rows may differ in length or be empty. Cells are checked before the two texts, so a bad
        // cell is reported first.
        for (const Value& row : a[1].as_array()) {
            if (!row.is_array()) return fail("m: row");
            for (const Value& cell : row.as_array())
                if (auto r = check_node(cell); !r) return r;
        }
        if (!a[2].is_string() || !a[3].is_string()) return not_text();
        return {};
    default: return unknown();
    }
}

} // namespace

// The empty test must come before a[0] is read.
bool is_node(const Value& v) {
    if (!v.is_array()) return false;
    const Array& a = v.as_array();
    return !a.empty() && a[0].is_string();
}

std::expected<void, std::string> check_math_tree(const Value& tree) { return check_node(tree); }

} // namespace kavori
