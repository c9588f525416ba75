#include <algorithm>
#include <cmath>

#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/text/user_number.hpp"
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

// The end of the list that opens at byte `open`, when no list stands inside it; npos otherwise.
std::size_t innermost_list_end(std::string_view s, std::size_t open) {
    const std::size_t k = s.find_first_of("[]", open + 1);
    return k != std::string_view::npos && s[k] == ']' ? k : std::string_view::npos;
}

// The lenient reading: numbers as the grammar of a number reads an entry of a list (".5", "+2",
// "1_000", digits grouped by a no-break or thin space), no other values. In a list without lists inside it whose
// commas also group digits ("1,000, 2,000"), a comma between two digits belongs to its number. The
// entries are those a field reads in the same text, since a documented form hands it on as text.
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

    bool list(json::Value& out, std::size_t depth) {
        if (depth > max_list_depth || pos_ >= s_.size() || s_[pos_] != '[') return false;
        const std::size_t end = innermost_list_end(s_, pos_);
        const bool grouped = end != std::string_view::npos && commas_group_digits(s_.substr(pos_ + 1, end - pos_ - 1));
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
                // As an entry of a typed list: a plain space separates, and a comma unless commas group.
                const std::string_view rest = s_.substr(pos_);
                const std::size_t length =
                    user_number_length(rest, grouped ? DigitMarks::grouped_list_entry : DigitMarks::list_entry);
                if (length == 0) return false;
                const auto d = read_user_number(rest.substr(0, length));
                if (!d || !std::isfinite(*d)) return false;
                pos_ += length;
                item = json::Value::from_double(*d);
            }
            items.push_back(std::move(item));
            skip_ws();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ']') {
                ++pos_;
                out = json::Value(std::move(items));
                return true;
            }
            // A comma between digits after a number is a grouping that did not hold ("1,000,2").
            if (s_[pos_] != ',' || (grouped && comma_between_digits(s_, pos_))) return false;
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
    // JSON would read "[1,000, 2,000]" as four numbers; only the lenient reading groups digits.
    if (!list_commas_group_digits(t))
        if (auto parsed = json::parse(t)) v = std::move(*parsed);
    if (!v) v = LenientList(t).run();
    if (!v || !is_number_list(*v, 1)) return std::nullopt;
    return v;
}

bool list_commas_group_digits(std::string_view text) {
    for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', open + 1)) {
        const std::size_t end = innermost_list_end(text, open);
        if (end != std::string_view::npos && commas_group_digits(text.substr(open + 1, end - open - 1))) return true;
    }
    return false;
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
