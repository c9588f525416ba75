#include <algorithm>
#include <cmath>

#include "ask/reader.hpp"
#include "ask/text.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

namespace {

constexpr std::size_t max_list_items = 2000;
constexpr std::size_t max_list_depth = 3;

// Numbers and lists of them only, finite, at most 2000 items a list and three levels in all.
bool is_number_list(const json::Value& v, std::size_t depth) {
    if (!v.is_array() || depth > max_list_depth || v.as_array().size() > max_list_items) return false;
    for (const auto& item : v.as_array()) {
        if (item.is_number()) {
            if (!std::isfinite(item.as_double())) return false;
        } else if (!is_number_list(item, depth + 1)) {
            return false;
        }
    }
    return true;
}

// The lenient reading: numbers as Python would write them loosely (".5", "+2"), no other values.
class LenientList {
  public:
    explicit LenientList(std::string_view s) : s_(s) {}

    std::optional<json::Value> run() {
        json::Value v;
        if (!list(v, 0)) return std::nullopt;
        if (pos_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;

    void skip_ws() { pos_ += white_space_prefix(s_.substr(pos_)); }

    static bool number_char(char c) {
        return utext::is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }

    bool list(json::Value& out, std::size_t depth) {
        if (depth > max_list_depth || pos_ >= s_.size() || s_[pos_] != '[') return false;
        ++pos_;
        json::Array items;
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            out = json::Value(std::move(items));
            return true;
        }
        while (true) {
            skip_ws();
            if (items.size() == max_list_items) return false;
            json::Value item;
            if (pos_ < s_.size() && s_[pos_] == '[') {
                if (!list(item, depth + 1)) return false;
            } else {
                std::size_t b = pos_;
                while (pos_ < s_.size() && number_char(s_[pos_])) ++pos_;
                double d = read_decimal(s_.substr(b, pos_ - b));
                if (!std::isfinite(d)) return false;
                item = json::Value::from_double(d);
            }
            items.push_back(std::move(item));
            skip_ws();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ']') {
                ++pos_;
                out = json::Value(std::move(items));
                return true;
            }
            if (s_[pos_] != ',') return false;
            ++pos_;
        }
    }
};

} // namespace

namespace ask_detail {

bool floats_close(double x, double y, double tolerance) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    return std::fabs(x - y) <= std::max({std::fabs(x), std::fabs(y), 1e-300}) * tolerance;
}

} // namespace ask_detail

std::optional<json::Value> parse_number_list(std::string_view text) {
    std::string t(utext::trim_white(text));
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        t.front() = '[';
        t.back() = ']';
    }
    std::optional<json::Value> v;
    if (auto parsed = json::parse(t))
        v = std::move(*parsed);
    else
        v = LenientList(t).run();
    if (!v || !is_number_list(*v, 1)) return std::nullopt;
    return v;
}

bool numbers_close(const json::Value& a, const json::Value& b) {
    if (a.is_number() && b.is_number()) return floats_close(a.as_double(), b.as_double(), 1e-9);
    if (!a.is_array() || !b.is_array()) return false;
    const auto &x = a.as_array(), &y = b.as_array();
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (!numbers_close(x[k], y[k])) return false;
    return true;
}

} // namespace qo
