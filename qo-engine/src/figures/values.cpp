/*
 * Flattens a solved answer into a list of symbol, unit, meaning and JSON value, and makes from it
 * the numbers and short texts a figure shows. answer_values builds the list; the lookups near the
 * end then search it by symbol, and the first entry with that symbol wins. Numbers pass through
 * finite_number, so a value that is unusable as a number arrives as an empty optional, not as NaN
 * or infinity. No state is kept between calls.
 */
#include "values.hpp"

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <unicode/uchar.h>

namespace qo::figures {

std::optional<double> finite_number(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_double();
    // Being a JSON number is not enough: its text can lie beyond the range of a double, and an
    // infinity would otherwise reach labels and series.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::vector<AnswerValue> answer_values(const Model& model, std::string_view key, const Outcome& answer) {
    std::vector<AnswerValue> out;
    auto procedure = std::find_if(model.procedures.begin(), model.procedures.end(),
                                  [&](const ProcedureSpec& p) { return p.key == key; });
    // A key that names a procedure is settled here even when the answer has no values: the list is
    // then empty and answer.value is not consulted.
    if (procedure != model.procedures.end()) {
        for (const OutputValue& v : answer.values) {
            // A value whose symbol has no declared output is kept with an empty meaning, not
            // dropped.
            auto output = std::find_if(procedure->outputs.begin(), procedure->outputs.end(),
                                       [&](const OutputSpec& o) { return o.symbol == v.symbol; });
            out.push_back(
                {v.symbol, v.unit, output != procedure->outputs.end() ? output->meaning : std::string(), v.value});
        }
        return out;
    }
    if (!answer.value) return out;
    std::string name = answer.target.value_or(std::string());
    std::string meaning;
    // Only the first relation with this key is searched. If the key or the target is not found,
    // the meaning stays empty and the value is still reported.
    for (const RelationSpec& r : model.relations) {
        if (r.key != key) continue;
        for (const RelationSymbol& s : r.symbols)
            if (s.name == name) {
                meaning = s.desc;
                break;
            }
        break;
    }
    out.push_back({name, answer.unit.value_or(std::string()), meaning, json::Value::from_double(*answer.value)});
    return out;
}

// One unusable element rejects the whole list, so positions in the result always match those in
// the input.
std::optional<std::vector<double>> list_numbers(std::span<const json::Value> values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const json::Value& v : values) {
        auto x = finite_number(v);
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

std::optional<std::string> short_text(const json::Value& v) {
    constexpr std::size_t kMaxShortText = 48;
    if (v.is_bool()) return std::string(v.as_bool() ? "yes" : "no");
    if (!v.is_string()) return std::nullopt;
    // The limit counts characters, not bytes, so 48 accented letters still pass.
    std::size_t n = utext::count_chars(v.as_string());
    if (n == 0 || n > kMaxShortText) return std::nullopt;
    return v.as_string();
}

// Tries a number, a complex number, a list of numbers and a short text, in that order. The complex
// and text forms leave the unit out.
std::optional<std::string> describe_value(const AnswerValue& value) {
    constexpr std::size_t kMaxDescribedList = 400, kListedNumbers = 4;
    // The unit "1" is shown as no unit. The space belongs to the unit, so nothing trails when
    // there is none.
    std::string unit = value.unit.empty() || value.unit == "1" ? std::string() : " " + value.unit;
    if (auto x = finite_number(value.value)) return fmt::format("{} = {}{}", value.symbol, format_sig(4, *x), unit);
    if (value.value.is_object())
        if (auto z = read_complex(value.value)) return fmt::format("{} = {}", value.symbol, complex_text(*z));
    // The size is tested before conversion. A list of 401 entries falls through to short_text,
    // which refuses arrays, so it gets no description.
    if (value.value.is_array() && !value.value.as_array().empty() && value.value.as_array().size() <= kMaxDescribedList)
        if (auto numbers = list_numbers(value.value.as_array())) {
            std::vector<std::string> shown;
            // Four numbers are shown in full and five give four and ", ...". All were converted
            // first, so a text in fifth place still rejects the list.
            for (std::size_t i = 0; i < std::min(numbers->size(), kListedNumbers); ++i)
                shown.push_back(format_sig(4, (*numbers)[i]));
            return fmt::format("{} = [{}{}]{}", value.symbol, fmt::join(shown, ", "),
                               numbers->size() > kListedNumbers ? ", ..." : "", unit);
        }
    if (auto text = short_text(value.value)) return fmt::format("{} = {}", value.symbol, *text);
    return std::nullopt;
}

std::string truncate_text(std::string_view text, std::size_t n) {
    std::vector<std::string> chars = utext::split_chars(text);
    if (chars.size() <= n) return std::string(text);
    // Room is left for the dots. "alpha beta gamma" with n = 9 keeps 6 characters, "alpha ", then
    // drops the space and gives "alpha...".
    std::size_t keep = n >= 3 ? n - 3 : 0;
    while (keep > 0) {
        std::size_t i = 0;
        if (!utext::is_white(utext::next(chars[keep - 1], i))) break;
        --keep;
    }
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) out += chars[i];
    return out + "...";
}

namespace {

bool is_upper_letter(char32_t c) {
    // Below U+00C0 only A to Z are upper case, so the Unicode property is needed only from there
    // on.
    if (c < 0xC0) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lower_letter(char32_t c) {
    // U+00AA is the first character after z with the lower-case property.
    if (c < 0xAA) return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

} // namespace

std::string capitalise_first(std::string_view text) {
    if (text.empty()) return {};
    std::size_t i = 0;
    char32_t c = utext::next(text, i);
    std::string out;
    // Below U+00B5 only a to z have an upper case, so the rest is copied as it is. After next, i
    // is the byte length of the first character.
    if (c >= 'a' && c <= 'z')
        out += static_cast<char>(c - 'a' + 'A');
    else if (c < 0xB5)
        out += text.substr(0, i);
    else
        out += utext::upper(text.substr(0, i)); // "ß" gives "SS"
    out += text.substr(i);
    return out;
}

std::string drop_unit_suffix(std::string_view text) {
    if (!text.ends_with(')')) return std::string(text);
    std::size_t at = text.rfind(" (");
    if (at == std::string_view::npos) return std::string(text);
    // A parenthesis after an operator is a term of the formula, not a hint: "a / (b c)^2".
    static constexpr std::string_view kOperators[] = {"+", "-", "*", "/", "^", "=", "<", ">",
                                                      "×", "÷", "·", "−", "±", "≤", "≥"};
    // "2 × (a + b)" would leave "2 ×", so it is returned whole. Operators are compared as strings
    // because some take several bytes.
    const std::string_view kept = text.substr(0, at);
    for (std::string_view op : kOperators)
        if (kept.ends_with(op)) return std::string(text);
    return std::string(kept);
}

std::string lower_first_word(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        if (!utext::is_white(utext::next(text, i))) {
            i = start;
            break;
        }
    }
    if (i > 0 || text.empty()) return std::string(text); // no word, or white space comes first
    std::size_t first_end = 0;
    char32_t first = utext::next(text, first_end);
    if (!is_upper_letter(first)) return std::string(text);
    std::size_t count = 1;
    // The whole first word is checked before anything changes: a digit or hyphen in it, as in
    // "Interest-rate", leaves the text alone.
    for (std::size_t k = first_end; k < text.size();) {
        char32_t c = utext::next(text, k);
        if (utext::is_white(c)) break;
        if (!is_lower_letter(c)) return std::string(text);
        ++count;
    }
    if (count < 2) return std::string(text);
    std::string out;
    if (first < 0x80)
        out += static_cast<char>(first - 'A' + 'a');
    else
        out += utext::lower(text.substr(0, first_end));
    out += text.substr(first_end);
    return out;
}

namespace {

// The pointer refers into the vector and is valid only while that vector lives unchanged.
const AnswerValue* first_with_symbol(const std::vector<AnswerValue>& values, std::string_view symbol) {
    auto found = std::find_if(values.begin(), values.end(), [&](const AnswerValue& v) { return v.symbol == symbol; });
    return found == values.end() ? nullptr : &*found;
}

} // namespace

std::optional<double> series_value(const std::vector<AnswerValue>& values, const SeriesRef& ref) {
    const AnswerValue* found = first_with_symbol(values, ref.symbol);
    if (found == nullptr) return std::nullopt;
    if (!ref.index) return finite_number(found->value);
    // The index counts from zero and is checked against the size before use; series_label shows it
    // plus one.
    if (!found->value.is_array() || found->value.as_array().size() <= *ref.index) return std::nullopt;
    return finite_number(found->value.as_array()[*ref.index]);
}

std::string value_label(const std::vector<AnswerValue>& values, std::string_view symbol) {
    const AnswerValue* found = first_with_symbol(values, symbol);
    if (found != nullptr && !found->meaning.empty()) return found->meaning;
    return std::string(symbol);
}

std::optional<std::string> short_text_of(const std::vector<AnswerValue>& values,
                                         const std::optional<std::string>& symbol) {
    if (!symbol) return std::nullopt;
    const AnswerValue* found = first_with_symbol(values, *symbol);
    if (found == nullptr) return std::nullopt;
    return short_text(found->value);
}

std::string series_label(const std::vector<AnswerValue>& values, const SeriesRef& ref) {
    std::string entry = ref.index ? fmt::format(", entry {}", *ref.index + 1) : std::string();
    const AnswerValue* found = first_with_symbol(values, ref.symbol);
    std::string name = ref.symbol;
    std::string unit;
    if (found != nullptr) {
        if (!found->meaning.empty()) name = found->meaning;
        if (!found->unit.empty() && found->unit != "1") unit = fmt::format(" ({})", found->unit);
    }
    // Only the name is cut, so components of one long-named list keep distinct labels, and the
    // whole can exceed 48 characters. Meaning "portfolio weight", index 2 and unit "m" give
    // "Portfolio weight, entry 3 (m)".
    return fmt::format("{}{}{}", truncate_text(capitalise_first(name), 48), entry, unit);
}

} // namespace qo::figures
