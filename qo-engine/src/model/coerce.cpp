/*
 * Converts what a user gave, a typed text or a JSON value, into the ArgValue its InputSpec asks
 * for, or into a failure. coerce_input picks the converter by the spec's type name. Typed lists
 * and tables go through the list reader, while JSON ones are unpacked by input_items and row_items
 * and their numbers read by input_to_number. Failures are returned, not thrown, and the first one
 * met ends the conversion. The repr functions supply the quoted input in the messages.
 */
#include "qo/model/coerce.hpp"

#include "model/coerce_edges.hpp"
#include "qo/model/input_json.hpp"
#include "qo/model/pack.hpp"
#include "qo/text/num.hpp"
#include "qo/text/user_list.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <fmt/format.h>

namespace qo {

namespace {

using Coerced = std::expected<ArgValue, CoerceFailure>;

CoerceFailure fail(std::string message) { return CoerceFailure{std::move(message)}; }
// A failure without a message means the value is not a list or table of the expected form at all;
// the empty optional sets it apart from a refusal with a reason.
CoerceFailure shapeless() { return CoerceFailure{std::nullopt}; }

std::string lowered_trimmed(std::string_view s) { return utext::lower(utext::trim_white(s)); }

// The count against min_length and max_length: characters of a text, numbers, edges.
std::optional<CoerceFailure> check_length(const InputSpec& spec, std::uint64_t count) {
    // Both limits are inclusive and an absent one does not restrict: with 2 and 4, counts of 2, 3
    // and 4 pass.
    if (spec.min_length && count < *spec.min_length)
        return fail(fmt::format("{}: needs at least {} entries, got {}", spec.symbol, *spec.min_length, count));
    if (spec.max_length && count > *spec.max_length)
        return fail(fmt::format("{}: allows at most {} entries, got {}", spec.symbol, *spec.max_length, count));
    return std::nullopt;
}

// A number text as input_to_number reads it; `comma_advice` follows the refusal of a decimal comma
// and `other_advice`, when given, that of any other text.
std::expected<double, std::string> text_to_number(const InputValue& value, std::string_view text,
                                                  std::string_view symbol, std::string_view comma_advice,
                                                  std::string_view other_advice = {}) {
    const auto x = read_user_number(text, NumberWords::read);
    if (!x) {
        // A decimal comma gets its own advice, and an empty advice leaves the message without a
        // trailing colon.
        const std::string_view said = x.error() == NumberFault::decimal_comma ? comma_advice : other_advice;
        const std::string advice = said.empty() ? std::string() : fmt::format(": {}", said);
        return std::unexpected(fmt::format("{}: {} is not a number{}", symbol, input_value_repr(value), advice));
    }
    // A text can be read without a fault and still not give a finite value, so this is checked
    // apart from the grammar.
    if (!std::isfinite(*x))
        return std::unexpected(fmt::format("{}: {} is not a finite number", symbol, input_value_repr(value)));
    return *x;
}

// Only a real text is accepted: the number 5 is refused here, though coerce_choice would take it.
// The text is stored untrimmed, and its length counts characters, not bytes.
Coerced coerce_text(const InputSpec& spec, const InputValue& value) {
    const std::string* text = value.as_text();
    if (text == nullptr)
        return std::unexpected(fail(fmt::format("{}: expected text, got {}", spec.symbol, input_value_repr(value))));
    if (auto f = check_length(spec, utext::count_chars(*text))) return std::unexpected(*f);
    return ArgValue{*text};
}

Coerced coerce_choice(const InputSpec& spec, const InputValue& value) {
    // Matching works on the plain text of any kind of value, so the integer 3 can select the
    // choice "3".
    std::string wanted = lowered_trimmed(input_plain_text(value));
    // The result is the spec's own spelling, not the user's. Choices are lower-cased but not
    // trimmed, so one declared with outer white space is never matched.
    for (const auto& choice : spec.choices)
        if (utext::lower(choice) == wanted) return ArgValue{choice};
    std::string joined;
    for (const auto& choice : spec.choices) {
        if (!joined.empty()) joined += ", ";
        joined += choice;
    }
    return std::unexpected(fail(fmt::format("{}: one of {}; got {}", spec.symbol, joined, input_value_repr(value))));
}

// Exact integers and whole-number texts go straight to 64 bits; the rest is read as a double and
// has to prove that it is whole. Both routes meet again at the range check.
Coerced coerce_integer(const InputSpec& spec, const InputValue& value) {
    auto not_exact = [&] {
        return fail(
            fmt::format("{}: expected a whole number written exactly, got {}", spec.symbol, input_value_repr(value)));
    };
    std::int64_t n = 0;
    // Truth values are refused first, so that the message asks for a whole number; input_to_number
    // would only ask for a number.
    if (const auto* j = value.as_json(); j && j->is_bool()) {
        return std::unexpected(
            fail(fmt::format("{}: expected a whole number, got {}", spec.symbol, j->as_bool() ? "True" : "False")));
    } else if (const auto* i = value.as_integer()) {
        n = *i;
    } else if (const auto* t = value.as_text(); t && is_integer_text(*t)) {
        // Digits are parsed without passing through a double, which would turn 9007199254740993
        // into 9007199254740992. A number too large for 64 bits fails the parse and is refused.
        auto parsed = parse_int64_text(drop_grouping_marks(*t));
        if (!parsed) return std::unexpected(not_exact());
        n = *parsed;
    } else {
        // A decimal point is no way to write a whole number: a decimal comma is told only what a
        // comma does.
        const auto* text = value.as_text();
        auto x =
            text ? text_to_number(value, *text, spec.symbol, kWholeCommaAdvice) : input_to_number(value, spec.symbol);
        if (!x) return std::unexpected(fail(x.error()));
        // Only whole floats that a double holds exactly (up to 2^53) stand for an integer, and only
        // texts whose own digits are whole: "2.99999999999999999" is the double 3.0, but not 3.
        if (std::trunc(*x) != *x || std::fabs(*x) > 9007199254740992.0 ||
            (text && !is_exactly_whole_user_number(*text)))
            return std::unexpected(not_exact());
        // The checks above leave a finite whole number of magnitude at most 2^53, so this
        // conversion neither overflows nor drops a fraction.
        n = static_cast<std::int64_t>(*x);
    }
    // The limits are doubles and inclusive. Messages quote a limit by its text in the spec, but
    // the value with six significant digits.
    const double as_float = static_cast<double>(n);
    if (spec.min && as_float < spec.min->value)
        return std::unexpected(
            fail(fmt::format("{}: must be at least {}, got {}", spec.symbol, spec.min->text, format_sig(6, as_float))));
    if (spec.max && as_float > spec.max->value)
        return std::unexpected(
            fail(fmt::format("{}: must be at most {}, got {}", spec.symbol, spec.max->text, format_sig(6, as_float))));
    return ArgValue{n};
}

Coerced coerce_boolean(const InputSpec& spec, const InputValue& value) {
    if (const auto* j = value.as_json(); j && j->is_bool()) return ArgValue{j->as_bool()};
    // Going through the plain text lets the integer 1 and the text " Yes " both count as true,
    // while 2 is refused.
    std::string word = lowered_trimmed(input_plain_text(value));
    if (word == "1" || word == "yes" || word == "true") return ArgValue{true};
    if (word == "0" || word == "no" || word == "false") return ArgValue{false};
    return std::unexpected(
        fail(fmt::format("{}: expected true or false, got {}", spec.symbol, input_value_repr(value))));
}

// Wraps split pieces as text values, so that they take the same path as the items of a JSON list.
std::vector<InputValue> as_texts(const std::vector<std::string>& pieces) {
    std::vector<InputValue> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) out.push_back(InputValue::text(p));
    return out;
}

// The numbers of a typed list or table, each entry read by the grammar as a number field reads it,
// or the first refusal.
std::expected<std::vector<std::vector<double>>, CoerceFailure> typed_numbers(const InputSpec& spec,
                                                                             std::string_view text, ListShape shape) {
    const auto read = read_user_list(text, shape, ListSource::typed);
    // A text that cannot be read as one list is refused as a whole, before any entry is looked at.
    if (!read)
        return std::unexpected(fail(fmt::format("{}: {}", spec.symbol, two_readings_refusal(text, read.error()))));
    std::vector<std::vector<double>> rows;
    rows.reserve(read->rows.size());
    for (const auto& entries : read->rows) {
        std::vector<double>& numbers = rows.emplace_back();
        numbers.reserve(entries.size());
        for (const ListEntry& entry : entries) {
            // Entries hold offsets into the text, so a refusal can quote exactly what the user
            // wrote.
            const std::string_view written = text.substr(entry.begin, entry.end - entry.begin);
            // The fault is tested before entry.value is used.
            if (entry.fault != EntryFault::none)
                return std::unexpected(fail(fmt::format("{}: {}", spec.symbol, entry_refusal(written, entry.fault))));
            if (!std::isfinite(entry.value))
                return std::unexpected(
                    fail(fmt::format("{}: {} is not a finite number", spec.symbol, quote_excerpt(written))));
            numbers.push_back(entry.value);
        }
    }
    return rows;
}

Coerced coerce_vector(const InputSpec& spec, const InputValue& value) {
    std::vector<double> numbers;
    if (const auto* t = value.as_text()) {
        auto rows = typed_numbers(spec, *t, ListShape::list);
        if (!rows) return std::unexpected(rows.error());
        // A typed list is read as at most one row. A text without rows leaves the numbers empty,
        // and the length check decides whether that is allowed.
        if (!rows->empty()) numbers = std::move(rows->front());
    } else {
        auto items = input_items(value);
        if (!items) return std::unexpected(shapeless());
        numbers.reserve(items->size());
        for (const auto& item : *items) {
            // JSON items may themselves be texts: [1, "2"] gives 1 and 2.
            auto x = input_to_number(item, spec.symbol);
            if (!x) return std::unexpected(fail(x.error()));
            numbers.push_back(*x);
        }
    }
    // Runs after both routes, so an empty list is accepted unless the spec sets a minimum.
    if (auto f = check_length(spec, numbers.size())) return std::unexpected(*f);
    return ArgValue{std::move(numbers)};
}

Coerced coerce_matrix(const InputSpec& spec, const InputValue& value) {
    ArgMatrix matrix;
    if (const auto* t = value.as_text()) {
        auto rows = typed_numbers(spec, *t, ListShape::table);
        if (!rows) return std::unexpected(rows.error());
        matrix = std::move(*rows);
    } else {
        auto list = input_items(value);
        if (!list) return std::unexpected(shapeless());
        // The shape of every row is settled before any number is read. For [["x"], true] the
        // failure is therefore the one without a message, caused by true, and not a complaint
        // about "x".
        std::vector<std::vector<InputValue>> rows;
        for (const auto& element : *list) {
            auto row = row_items(element);
            if (!row) return std::unexpected(shapeless());
            rows.push_back(std::move(*row));
        }
        matrix.reserve(rows.size());
        for (const auto& row : rows) {
            std::vector<double>& numbers = matrix.emplace_back();
            numbers.reserve(row.size());
            for (const auto& item : row) {
                auto x = input_to_number(item, spec.symbol);
                if (!x) return std::unexpected(fail(x.error()));
                numbers.push_back(*x);
            }
        }
    }
    // The emptiness test comes first because matrix[0] needs a row to exist. [] and [[]] are
    // refused, and so is [[1, 2], [3]], whose rows have 2 and 1 entries.
    bool rectangular = !matrix.empty() && !matrix[0].empty();
    for (const auto& row : matrix) rectangular = rectangular && row.size() == matrix[0].size();
    if (!rectangular)
        return std::unexpected(
            fail(fmt::format("{}: expected a rectangular matrix (rows of equal length)", spec.symbol)));
    return ArgValue{std::move(matrix)};
}

// Typed and JSON edges are first brought to one form, a list of items for each edge, so that the
// checks on names and weights exist only once.
Coerced coerce_edges(const InputSpec& spec, const InputValue& value) {
    std::vector<std::vector<InputValue>> edges;
    if (const auto* t = value.as_text()) {
        auto pieces = read_edge_pieces(utext::trim_white(*t));
        if (!pieces) return std::unexpected(shapeless());
        for (const auto& piece : *pieces) {
            // One unreadable piece refuses the whole input, and the message shows that piece
            // alone.
            if (const auto* unreadable = std::get_if<UnreadableEdge>(&piece))
                return std::unexpected(fail(fmt::format("{}: cannot read the edge {}; write 'A-B 4' or 'A B 4'",
                                                        spec.symbol, quote_excerpt(unreadable->trimmed))));
            edges.push_back(as_texts(std::get<std::vector<std::string>>(piece)));
        }
    } else {
        auto list = input_items(value);
        if (!list) return std::unexpected(shapeless());
        for (const auto& element : *list) {
            auto items = row_items(element);
            if (!items) return std::unexpected(shapeless());
            edges.push_back(std::move(*items));
        }
    }
    std::vector<Edge> out;
    out.reserve(edges.size());
    for (const auto& items : edges) {
        // The first two items are the node names and the third, if present, is the weight.
        if (items.size() != 2 && items.size() != 3)
            return std::unexpected(fail(
                fmt::format("{}: each edge is (u, v) or (u, v, weight); got {}", spec.symbol, input_list_repr(items))));
        Edge edge;
        // Names are taken as plain text and trimmed, so the JSON number 1 and the text " 1" name
        // the same node.
        edge.from = std::string(utext::trim_white(input_plain_text(items[0])));
        edge.to = std::string(utext::trim_white(input_plain_text(items[1])));
        if (edge.from.empty() || edge.to.empty())
            return std::unexpected(
                fail(fmt::format("{}: an edge needs two node names; got {}", spec.symbol, input_list_repr(items))));
        if (items.size() == 3) {
            // A third item has to be a number; a JSON null there is refused, not taken as "no
            // weight".
            auto w = input_to_number(items[2], spec.symbol);
            if (!w) return std::unexpected(fail(w.error()));
            edge.weight = *w;
        }
        out.push_back(std::move(edge));
    }
    // Weights are all or none: of three edges, 0 or 3 may carry one, while 1 or 2 are refused. An
    // empty list passes this test and is left to the length check.
    std::size_t weighted = 0;
    for (const auto& e : out) weighted += e.weight.has_value();
    if (weighted != 0 && weighted != out.size())
        return std::unexpected(fail(fmt::format("{}: give a weight for every edge or for none", spec.symbol)));
    if (auto f = check_length(spec, out.size())) return std::unexpected(*f);
    return ArgValue{std::move(out)};
}

} // namespace

// Type names are compared exactly, case included. A new input type needs a branch here, or its
// values are refused as unknown.
std::expected<ArgValue, CoerceFailure> coerce_input(const InputSpec& spec, const InputValue& value) {
    const std::string& type = spec.type;
    if (type == "text") return coerce_text(spec, value);
    if (type == "choice") return coerce_choice(spec, value);
    if (type == "integer") return coerce_integer(spec, value);
    if (type == "boolean") return coerce_boolean(spec, value);
    if (type == "vector") return coerce_vector(spec, value);
    if (type == "matrix") return coerce_matrix(spec, value);
    if (type == "edges") return coerce_edges(spec, value);
    return std::unexpected(fail(fmt::format("{}: unknown input type {}", spec.symbol, str_repr(type))));
}

std::expected<double, std::string> input_to_number(const InputValue& value, std::string_view symbol) {
    double x = 0;
    if (const auto* i = value.as_integer()) {
        // Integers beyond 2^53 may be rounded here, which is why coerce_integer takes exact
        // integers before it calls this function.
        x = static_cast<double>(*i);
    } else if (const auto* d = value.as_number()) {
        x = *d;
    } else if (const auto* t = value.as_text()) {
        return text_to_number(value, *t, symbol, kDecimalCommaAdvice);
    } else {
        // With integer, number and text ruled out, the value holds JSON, so the pointer can be
        // dereferenced. What remains is refused; a truth value gets its own wording.
        const json::Value& j = *value.as_json();
        if (j.is_bool())
            return std::unexpected(fmt::format("{}: expected a number, got {}", symbol, json_value_repr(j)));
        return std::unexpected(fmt::format("{}: {} is not a number", symbol, input_value_repr(value)));
    }
    if (!std::isfinite(x))
        return std::unexpected(fmt::format("{}: {} is not a finite number", symbol, input_value_repr(value)));
    return x;
}

// Writes a JSON value in Python notation, calling itself for nested values: [true, null] becomes
// [True, None]. The result is not shortened here; input_value_repr does that.
std::string json_value_repr(const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Null: return "None";
    case json::Kind::Bool: return v.as_bool() ? "True" : "False";
    // Goes through InputValue so that a number inside a list is written just as it would be on its
    // own.
    case json::Kind::Number: return input_value_repr(input_from_json(v));
    case json::Kind::String: return str_repr(v.as_string());
    case json::Kind::Array: {
        std::string out = "[";
        for (std::size_t k = 0; k < v.as_array().size(); ++k) {
            if (k) out += ", ";
            out += json_value_repr(v.as_array()[k]);
        }
        return out + "]";
    }
    case json::Kind::Object: {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, member] : v.as_object()) {
            if (!first) out += ", ";
            first = false;
            out += str_repr(key);
            out += ": ";
            out += json_value_repr(member);
        }
        return out + "}";
    }
    }
    return "None";
}

std::string input_value_repr(const InputValue& v) {
    // Messages quote what the user gave: a huge text or list by its start and its length.
    if (const auto* t = v.as_text()) return quote_excerpt(*t);
    // The full text is built first and then clipped, so a cut can fall inside a nested value.
    if (const auto* j = v.as_json()) return clip_excerpt(json_value_repr(*j));
    return input_plain_text(v);
}

// Gives the complete text without clipping or added quotes around a text. Matching choices and
// naming nodes depend on that: a clipped name could make two different nodes look the same.
std::string input_plain_text(const InputValue& v) {
    if (const auto* t = v.as_text()) return *t;
    if (const auto* i = v.as_integer()) return std::to_string(*i);
    if (const auto* d = v.as_number()) return float_repr(*d);
    return json_value_repr(*v.as_json());
}

// Each item is shortened on its own and then the list as a whole, so many short items cannot make
// a long message either.
std::string input_list_repr(const std::vector<InputValue>& items) {
    std::string out = "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k) out += ", ";
        out += input_value_repr(items[k]);
    }
    return clip_excerpt(out + "]");
}

// An empty array gives an empty vector, which differs from the empty optional for a value that is
// no list. Texts also give nothing, so callers deal with them beforehand.
std::optional<std::vector<InputValue>> input_items(const InputValue& v) {
    const json::Value* j = v.as_json();
    if (j == nullptr) return std::nullopt;
    std::vector<InputValue> out;
    if (j->is_array()) {
        for (const auto& e : j->as_array()) out.push_back(input_from_json(e));
        return out;
    }
    if (j->is_object()) {
        // An object counts as the list of its member names and the member values are ignored:
        // {"a": 1, "b": 2} gives "a" and "b".
        for (const auto& member : j->as_object()) out.push_back(InputValue::text(member.first));
        return out;
    }
    return std::nullopt;
}

// A text row is split into its characters: the matrix ["12", "34"] becomes [[1, 2], [3, 4]], and
// the edge "AB" joins A and B. A row with numbers of several digits has to be a list.
std::optional<std::vector<InputValue>> row_items(const InputValue& v) {
    if (const auto* t = v.as_text()) return as_texts(utext::split_chars(*t));
    return input_items(v);
}

bool is_integer_text(std::string_view text) { return is_whole_user_number(text); }

// A text that does not read as a number comes back unchanged, so the caller's own parse has to
// reject it.
std::string drop_grouping_marks(std::string_view text) { return plain_user_number(text).value_or(std::string(text)); }

} // namespace qo
