/*
 * Turns JSON values and typed text into the plain shapes that figures are drawn from, and refuses
 * whatever does not fit as a whole. Each function stands alone and keeps no state between calls;
 * the readers return nothing instead of a partial result. The two text scanners walk the bytes
 * once with an index and record byte ranges into the caller's text. The ranges from the formula
 * scanner are what the substitution step consumes, so both must be given the same text.
 */
#include "readers.hpp"

#include "qo/text/num.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fmt/format.h>

namespace qo::figures {

// An object must carry both parts: {"re": 2} is refused, while the plain number 2 reads as 2 + 0i.
std::optional<std::complex<double>> read_complex(const json::Value& v) {
    if (v.is_object()) {
        const json::Value* re = v.find("re");
        auto x = re ? finite_number(*re) : std::nullopt;
        if (!x) return std::nullopt;
        const json::Value* im = v.find("im");
        auto y = im ? finite_number(*im) : std::nullopt;
        if (!y) return std::nullopt;
        return std::complex<double>(*x, *y);
    }
    if (auto x = finite_number(v)) return std::complex<double>(*x, 0.0);
    return std::nullopt;
}

std::string complex_text(std::complex<double> z) {
    if (z.imag() == 0) return format_sig(4, z.real());
    // The sign is written as the operator and the magnitude follows without it, so -2 gives "- 2i"
    // and not "+ -2i".
    return fmt::format("{} {} {}i", format_sig(4, z.real()), z.imag() < 0 ? "-" : "+",
                       format_sig(4, std::fabs(z.imag())));
}

std::optional<Matrix> read_matrix(const json::Value& v) {
    constexpr std::size_t kMaxSide = 40;
    // Refusing an empty list here is what lets the width be taken from the first row further down.
    if (!v.is_array() || v.as_array().empty() || v.as_array().size() > kMaxSide) return std::nullopt;
    Matrix rows;
    for (const json::Value& row : v.as_array()) {
        if (!row.is_array()) return std::nullopt;
        auto numbers = list_numbers(row.as_array());
        if (!numbers) return std::nullopt;
        rows.push_back(std::move(*numbers));
    }
    const std::size_t columns = rows.front().size();
    if (columns == 0 || columns > kMaxSide) return std::nullopt;
    // Ragged rows are refused, so callers may index every row up to the first one's length.
    for (const auto& row : rows)
        if (row.size() != columns) return std::nullopt;
    return rows;
}

// Halves intervals from a queue, each interval's midpoint being emitted before its two halves are
// queued. For n = 5 the ends 0 and 4 come first, then 2 from (0, 4), 1 from (0, 2) and 3 from (2,
// 4).
std::vector<std::size_t> refinement_order(std::size_t n) {
    std::vector<std::size_t> order;
    if (n == 0) return order;
    order.reserve(n);
    order.push_back(0);
    if (n > 1) order.push_back(n - 1);
    std::deque<std::pair<std::size_t, std::size_t>> queue{{0, n - 1}};
    while (!queue.empty()) {
        auto [a, b] = queue.front();
        queue.pop_front();
        std::size_t m = a + (b - a) / 2;
        // Neighbouring ends have no index between them, so the interval is dropped; this ends the
        // loop and keeps any index from appearing twice. With n = 1 the interval (0, 0) stops here
        // too.
        if (m == a || m == b) continue;
        order.push_back(m);
        queue.emplace_back(a, m);
        queue.emplace_back(m, b);
    }
    return order;
}

std::optional<std::string> input_value_text(const InputValue& value) {
    if (const auto* text = value.as_text()) return *text;
    if (const auto* i = value.as_integer()) return fmt::format("{}", *i);
    if (const auto* d = value.as_number()) return float_repr(*d);
    // The dereference relies on a value that is neither text, integer nor float holding JSON.
    const json::Value& j = *value.as_json();
    if (j.is_bool()) return std::string(j.as_bool() ? "true" : "false");
    if (j.is_string()) return j.as_string();
    return std::nullopt;
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_ascii_letter(c) || utext::is_ascii_digit(c) || c == '_'; }
// The blanks allowed around assignments; other white space, such as a no-break space, makes
// read_assignments refuse the text.
bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_one_char_operator(char32_t c) {
    switch (c) {
    case U'!':
    case U'&':
    case U'^':
    case U'|':
    case U'~':
    case U'\u00AC':
    case U'\u2192':
    case U'\u2194':
    case U'\u21D2':
    case U'\u21D4':
    case U'\u2227':
    case U'\u2228':
    case U'\u2295': return true;
    default: return false;
    }
}

// Expects a word already in lower case.
bool is_operator_word(std::string_view lower) {
    for (std::string_view w : {"or", "and", "not", "xor", "iff", "nor", "nand", "xnor", "implies"})
        if (lower == w) return true;
    return false;
}

} // namespace

// Reads name, sign and value in turn, and one malformed entry rejects the whole text. The recorded
// range covers the value word alone: in "p = 1, q: false" it is 4 to 5 for p and 10 to 15 for q,
// the end being exclusive.
std::optional<std::vector<AssignmentEntry>> read_assignments(std::string_view text) {
    if (text.empty() || text.size() > kMaxReadText) return std::nullopt;
    std::vector<AssignmentEntry> entries;
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < text.size() && is_blank(text[i])) ++i;
    };
    while (true) {
        while (i < text.size() && (is_blank(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
        // Separators may be missing or repeated, so "p=1 q=0" and "p=1,,q=0" both read as two
        // entries.
        if (i == text.size()) break;
        if (!is_ascii_letter(text[i]) && text[i] != '_') return std::nullopt;
        const std::size_t name_start = i;
        while (i < text.size() && is_name_char(text[i])) ++i;
        std::string_view name = text.substr(name_start, i - name_start);
        skip_blanks();
        if (i == text.size() || (text[i] != ':' && text[i] != '=')) return std::nullopt;
        ++i;
        skip_blanks();
        const std::size_t value_start = i;
        while (i < text.size() && (is_ascii_letter(text[i]) || utext::is_ascii_digit(text[i]))) ++i;
        if (i == value_start) return std::nullopt;
        // The whole run of letters and digits is judged, so "10" is refused rather than read as 1
        // with a rest.
        std::string word = ascii_lower(text.substr(value_start, i - value_start));
        if (word != "true" && word != "false" && word != "t" && word != "f" && word != "1" && word != "0")
            return std::nullopt;
        // Names compare with their case, so p and P are two variables; a repeated name is refused
        // even when its value is the same.
        if (std::any_of(entries.begin(), entries.end(), [&](const AssignmentEntry& e) { return e.name == name; }))
            return std::nullopt;
        if (entries.size() == kMaxVariables) return std::nullopt;
        entries.push_back({std::string(name), value_start, i});
    }
    // Reached with no entries when the text holds only blanks and separators.
    if (entries.empty()) return std::nullopt;
    return entries;
}

// Scans by code point, since operator signs may lie outside ASCII, while positions stay in bytes.
// Operator words and constants match in any case, but variables keep theirs: "P AND p" has two
// variables.
std::optional<FormulaReading> read_formula(std::string_view text) {
    if (text.size() > kMaxReadText) return std::nullopt;
    FormulaReading reading;
    // Only zero or not matters, so counting "&&" as two operators does no harm.
    std::size_t operators = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = utext::next(text, i);
        if (utext::is_white(c) || c == U'(' || c == U')') continue;
        if (is_one_char_operator(c)) {
            ++operators;
        } else if (c == U'-' || c == U'=') {
            // These signs count only as the start of "->" or "=>"; a minus or a lone equals sign
            // rejects the text.
            if (i == text.size() || text[i] != '>') return std::nullopt;
            ++i;
            ++operators;
        } else if (c == U'<') {
            std::string_view rest = text.substr(at);
            if (!rest.starts_with("<->") && !rest.starts_with("<=>")) return std::nullopt;
            // Both arrows are three bytes long, counted from the "<".
            i = at + 3;
            ++operators;
        } else if (c == U'0' || c == U'1') {
            // A constant must stand alone: "10", "1.5" and "1p" are refused.
            if (i < text.size() && (text[i] == '.' || is_ascii_letter(text[i]) || utext::is_ascii_digit(text[i])))
                return std::nullopt;
        } else if (c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || c == U'_')) {
            while (i < text.size() && is_name_char(text[i])) ++i;
            std::string_view word = text.substr(at, i - at);
            std::string lower = ascii_lower(word);
            if (is_operator_word(lower))
                ++operators;
            else if (lower != "true" && lower != "false")
                reading.occurrences.push_back({at, i, std::string(word)});
        } else {
            return std::nullopt;
        }
    }
    for (const auto& o : reading.occurrences) reading.variables.push_back(o.name);
    std::sort(reading.variables.begin(), reading.variables.end());
    // Removes only adjacent repeats, hence the sort before it.
    reading.variables.erase(std::unique(reading.variables.begin(), reading.variables.end()), reading.variables.end());
    // A bare "p" fails for want of an operator, "not 1" for want of a variable. The limit applies
    // to distinct names, not to occurrences.
    if (operators == 0 || reading.variables.empty() || reading.variables.size() > kMaxVariables) return std::nullopt;
    return reading;
}

// Copies the stretches between occurrences and puts a word in place of each one. Occurrences must
// be in ascending order, must not overlap and must index this same text, or the unsigned length
// o.start - copied would wrap. With p as 1, q as 0 and the words T and F, "p & q" becomes "T & F".
// Inserted words are not scanned again.
std::string substitute_variables(std::string_view text, const std::vector<VariableOccurrence>& occurrences,
                                 const std::function<int(std::string_view)>& bit_of, std::string_view true_word,
                                 std::string_view false_word) {
    std::string out;
    std::size_t copied = 0;
    for (const VariableOccurrence& o : occurrences) {
        out += text.substr(copied, o.start - copied);
        // Any bit other than 1 selects the false word.
        out += bit_of(o.name) == 1 ? true_word : false_word;
        copied = o.end;
    }
    out += text.substr(copied);
    return out;
}

std::optional<std::pair<double, std::string>> read_number_unit(std::string_view text) {
    std::string_view trimmed = utext::trim_white(text);
    // A number as the solve read it ("1,000", "3/4"); a percent keeps its sign as the unit.
    if (auto plain = plain_user_number(trimmed)) {
        const bool percent = plain->ends_with('%');
        // The sign comes off before the number is read, so "5%" yields 5 with the unit "%", not
        // 0.05.
        if (percent) plain->pop_back();
        auto value = read_user_number(*plain);
        if (!value || !std::isfinite(*value)) return std::nullopt;
        return std::pair{*value, std::string(percent ? "%" : "")};
    }
    // A number and its unit as the solve splits them ("1,000 m", "3/4 m").
    const auto number = leading_user_number(trimmed);
    if (!number || !std::isfinite(number->value)) return std::nullopt;
    const double value = number->value;
    std::string_view unit = utext::trim_white(trimmed.substr(number->length));
    // Only the first character after the number is tested, so a unit such as "m/s" passes while
    // "*x" is taken for an expression.
    if (!unit.empty() && std::string_view("(*+-/^").find(unit.front()) != std::string_view::npos) return std::nullopt;
    return std::pair{value, std::string(unit)};
}

} // namespace qo::figures
