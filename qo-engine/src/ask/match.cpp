#include <cmath>

#include "ask/text.hpp"
#include "qo/ask.hpp"

namespace qo {

using namespace ask_detail;

namespace {

constexpr double agree_tolerance = 1e-6;

// A text as a list: itself, or failing that, between brackets ("1, 2" reads as [1, 2]).
std::optional<json::Value> text_as_list(const std::string& s) {
    if (auto l = parse_number_list(s)) return l;
    return parse_number_list("[" + s + "]");
}

bool si_number(const json::Value& v, double& out) {
    if (!v.is_object()) return false;
    const json::Value* si = v.find("si");
    if (!si || !si->is_number()) return false;
    out = si->as_double();
    return std::isfinite(out);
}

} // namespace

bool json_equal(const json::Value& a, const json::Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case json::Kind::Null: return true;
    case json::Kind::Bool: return a.as_bool() == b.as_bool();
    case json::Kind::Number: return a.number_text() == b.number_text();
    case json::Kind::String: return a.as_string() == b.as_string();
    case json::Kind::Array: {
        const auto &x = a.as_array(), &y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (!json_equal(x[k], y[k])) return false;
        return true;
    }
    case json::Kind::Object: {
        if (a.as_object().size() != b.as_object().size()) return false;
        for (const auto& [key, value] : a.as_object()) {
            const json::Value* other = b.find(key);
            if (!other || !json_equal(value, *other)) return false;
        }
        return true;
    }
    }
    return false;
}

bool values_agree(const json::Value& a, const json::Value& b, bool si_mode) {
    if (si_mode) {
        double x, y;
        return si_number(a, x) && si_number(b, y) && floats_close(x, y, agree_tolerance);
    }
    if (a.is_number() && b.is_number()) return floats_close(a.as_double(), b.as_double(), agree_tolerance);
    if (a.is_string() && b.is_string()) {
        auto x = text_as_list(a.as_string()), y = text_as_list(b.as_string());
        if (x && y) return values_agree(*x, *y, false);
        auto s = tokenize_question(a.as_string()), t = tokenize_question(b.as_string());
        return s.size() == t.size() && token_lists_agree(s, t);
    }
    if (a.is_string() && b.is_array()) {
        auto x = text_as_list(a.as_string());
        return x && values_agree(*x, b, false);
    }
    if (a.is_array() && b.is_string()) {
        auto y = text_as_list(b.as_string());
        return y && values_agree(a, *y, false);
    }
    if (a.is_array() && b.is_array()) {
        const auto &x = a.as_array(), &y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (!values_agree(x[k], y[k], false)) return false;
        return true;
    }
    return json_equal(a, b);
}

bool token_lists_agree(std::span<const Token> a, std::span<const Token> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].kind == TokenKind::Number && b[k].kind == TokenKind::Number) {
            if (!floats_close(a[k].value, b[k].value, 1e-9)) return false;
        } else if (a[k].raw != b[k].raw) {
            return false;
        }
    }
    return true;
}

} // namespace qo
