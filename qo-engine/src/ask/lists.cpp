#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ask/procedure.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/text/user_list.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

namespace {

// Numbers and lists of them only, finite, at most 2000 items a list and three levels in all.
bool is_number_list(const json::Value& v, std::size_t depth) {
    if (!v.is_array() || depth > kMaxListDepth || v.as_array().size() > kMaxListItems) return false;
    for (const auto& item : v.as_array()) {
        if (item.is_number()) {
            if (!std::isfinite(item.as_double())) return false;
        } else if (!is_number_list(item, depth + 1)) {
            return false;
        }
    }
    return true;
}

// Whether two lists hold the same numbers in the same shape.
bool same_numbers(const json::Value& a, const json::Value& b) {
    if (a.is_number() && b.is_number()) return a.as_double() == b.as_double();
    if (!a.is_array() || !b.is_array() || a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t k = 0; k < a.as_array().size(); ++k)
        if (!same_numbers(a.as_array()[k], b.as_array()[k])) return false;
    return true;
}

// A tuple's text in parentheses reads as the same list in brackets.
std::string bracketed(std::string_view text) {
    std::string t(utext::trim_white(text));
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        t.front() = '[';
        t.back() = ']';
    }
    return t;
}

} // namespace

namespace ask_detail {

bool floats_close(double x, double y, double tolerance) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    return std::fabs(x - y) <= std::max({std::fabs(x), std::fabs(y), 1e-300}) * tolerance;
}

} // namespace ask_detail

namespace {

std::expected<json::Value, ListRefusal> read_list(std::string_view text, const EntryJudge& judge) {
    const std::string t = bracketed(text);
    auto read = read_bracketed_list(t, judge);
    if (!read) return read;
    // A list written as JSON keeps its numbers' own texts ("1" stays an integer) where JSON reads
    // the same numbers; JSON would read "[1,100, 2,200]" as four.
    if (auto json = json::parse(t); json && is_number_list(*json, 1) && same_numbers(*json, *read)) return *json;
    return read;
}

} // namespace

std::expected<json::Value, ListRefusal> read_number_list(std::string_view text) {
    // An entry is judged as one value is ("-$500", "5%"), where the reader of lists does not read it.
    static const EntryJudge judge = [](std::string_view entry) { return judge_list_entry(entry).value; };
    return read_list(text, judge);
}

std::optional<json::Value> parse_number_list(std::string_view text) {
    auto read = read_list(text, {});
    if (!read) return std::nullopt;
    return std::move(*read);
}

std::string number_list_note(std::string_view text, const ListRefusal& refusal) {
    const std::string t = bracketed(text);
    switch (refusal.kind) {
    case ListRefusal::Kind::two_readings:
        return fmt::format(fmt::runtime(note::ListTwoWays), clip_excerpt(utext::trim_white(text)),
                           clip_excerpt(refusal.numbers), clip_excerpt(refusal.entries));
    case ListRefusal::Kind::entry:
        return list_entry_note(text, std::string_view(t).substr(refusal.begin, refusal.end - refusal.begin),
                               refusal.fault, refusal.grouping);
    case ListRefusal::Kind::not_a_list:
    case ListRefusal::Kind::lines_differ: break;
    }
    return std::string(note::NotAList);
}

std::string list_entry_note(std::string_view list, std::string_view entry, EntryFault fault, bool grouping) {
    // A list that groups digits with its commas says how it reads them.
    if (fault == EntryFault::ungrouped || (fault == EntryFault::decimal_comma && grouping))
        return fmt::format(fmt::runtime(note::ListCommas), clip_excerpt(utext::trim_white(list)));
    if (fault == EntryFault::decimal_comma) return decimal_comma_note(entry, kDecimalCommaAdvice);
    // An entry no one types ("05", the "000" of "1 000" with U+2007), quoted as its number is written.
    if (fault == EntryFault::leading_zero || fault == EntryFault::typeset_space)
        return clip_excerpt(entry) + " is not read" + entry_advice(entry, fault);
    // What stands around the entry's number, else a mark no entry takes ("[#1, 2]").
    if (auto judged = judge_list_entry(entry).note) return std::move(*judged);
    if (auto mark = list_mark_note(list)) return std::move(*mark);
    return std::string(note::NotAList);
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
