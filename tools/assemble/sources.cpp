// Reading and checking the hand-written source files. Every mistake an author can make in a
// source stops the build with the file's name and the place, never with a wrong document.
#include "assemble.hpp"

#include "qo/text/num.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace assemble {

namespace {

// A mistake in a source file; caught at the edge of this file and returned as the error text.
struct Bad {
    // The complete text shown to the user, with file and place already in it, because the catching
    // functions return it unchanged as their error value.
    std::string message;
};

// Throws rather than returns, so helpers deep in the parsing need no error paths of their own. It
// may only run beneath one of the functions that catch Bad. The noreturn mark lets functions such
// as input_named end on this call without a return value.
[[noreturn]] void bad(std::string message) { throw Bad{std::move(message)}; }

// Compares against ASCII digits directly, so the result does not depend on the locale and a
// negative char is no problem.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strips spaces and tabs only; a line break stays and makes later checks fail. The result is a
// view into the caller's buffer, which parse_question relies on to compute where a value stands.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal as documents write it: optional "-", digits, optional fraction. No exponent, so
// that a documented value always reads the way it is written.
// Digits with an optional fraction and an optional exponent, as 2.7e-06 is written.
bool is_decimal(std::string_view s) {
    // Only a minus is accepted as a sign; "+5" fails below because no digit stands at position 0.
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    std::size_t i = 0;
    while (i < s.size() && is_digit(s[i])) ++i;
    // At least one digit must come before the point, so ".5" and a lone "-" are refused.
    if (i == 0) return false;
    if (i < s.size() && s[i] == '.') {
        // j marks the first place after the point; if the scan does not move past it, as in "1.",
        // there is no fraction and the text is refused.
        std::size_t j = ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == j) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // For "2.7e-06", i is 3 at the "e", moves to 4 at the sign and to 5 at the first exponent
        // digit; the scan then ends at 7, the full length. "2e" and "2e-" stop without a digit and
        // fail.
        if (++i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        std::size_t j = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == j) return false;
    }
    // Anything left over, as in "12abc" where the scan stops at 2, makes the text no decimal.
    return i == s.size();
}

// A decimal with an optional exponent ("1e+06"), as a structured example may write it.
bool is_scientific(std::string_view s) {
    std::size_t e = s.find_first_of("eE");
    if (e == std::string_view::npos) return is_decimal(s);
    // For "1e+06" the mantissa is "1" and the exponent, once its sign is dropped, is "06". A
    // second "e" ends up in the exponent, where the digit test refuses it.
    std::string_view exponent = s.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    return is_decimal(s.substr(0, e)) && !exponent.empty() && std::all_of(exponent.begin(), exponent.end(), is_digit);
}

// Judges the spelling, not the value: "3.0" is refused, "-4" and "007" pass, and there is no limit
// on length. A lone "-" is empty once the sign is gone and fails.
bool is_whole(std::string_view s) {
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// Converts without regard to the locale and demands that the whole text is used up. The finite
// test is needed because from_chars also reads words such as "inf" and "nan"; a number too large
// for a double, such as 1e999, is reported through ec.
double decimal_value(std::string_view s) {
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d)) bad(fmt::format("bad number {}", s));
    return d;
}

// Splits "a, [1, 2], b" at the commas outside brackets.
std::vector<std::string_view> split_top(std::string_view s) {
    // Round and square brackets share one depth counter. The parts are views into s, so s must
    // outlive them.
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '[' || s[i] == '(') ++depth;
        if (s[i] == ']' || s[i] == ')') --depth;
        if (s[i] == ',' && depth == 0) {
            parts.push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last part is added even when empty: an empty text gives one empty part and a trailing
    // comma gives an empty last one, so callers see the slip and can refuse it.
    parts.push_back(trim(s.substr(start)));
    return parts;
}

// The numbers of a bracketed list of decimals, nested `depth` levels ("[1, 2]" is depth 1).
std::vector<std::string_view> list_numbers(std::string_view s, int depth, std::string_view what) {
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') bad(fmt::format("{} is not a bracketed list", what));
    std::vector<std::string_view> out;
    // An empty list "[]" arrives here as one empty part, which is refused below as no decimal.
    for (std::string_view part : split_top(s.substr(1, s.size() - 2))) {
        if (depth > 1) {
            // The recursion demands brackets around each part, so "[1, 2]" read at depth 2 fails
            // on "1". The rows are flattened: "[[1, 2], [3, 4]]" gives 1, 2, 3, 4, and a caller
            // that needs the row boundaries has to split the rows itself.
            auto inner = list_numbers(part, depth - 1, what);
            out.insert(out.end(), inner.begin(), inner.end());
        } else if (!is_decimal(part)) {
            bad(fmt::format("{} holds {}, which is not a plain decimal", what, part));
        }
        if (depth == 1) out.push_back(part);
    }
    if (out.empty()) bad(fmt::format("{} is empty", what));
    return out;
}

// A number as the input form takes it: whole numbers without a fraction, others in their
// shortest form.
std::string form_number(std::string_view text) {
    double d = decimal_value(text);
    // Below 1e15 a double holds whole numbers exactly, so "3.0" becomes "3" and "1e+06" becomes
    // "1000000". The test against zero turns negative zero into plain "0". Larger values and
    // fractions go to float_repr, so "2.50" becomes "2.5".
    if (d == std::floor(d) && std::fabs(d) < 1e15) return fmt::format("{:.0f}", d == 0 ? 0.0 : d);
    return qo::float_repr(d);
}

// Refuses keys outside the list, so that a misspelt optional key is reported instead of being
// silently ignored. The caller must already know that obj is an object. Missing keys are not
// noticed here; member does that.
void check_keys(const json::Value& obj, std::initializer_list<std::string_view> allowed, std::string_view where) {
    for (const auto& [k, v] : obj.as_object())
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
            bad(fmt::format("{}: unknown key \"{}\"", where, k));
}

// Sources are written by hand: a key given twice is a slip that the JSON reader would keep.
void check_unique_keys(const json::Value& v, const std::string& path) {
    // The path grows on the way down, for example "x.json.inputs[0]", so the message points to the
    // object that holds the repeated key. Values that are neither list nor object end the
    // recursion.
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.as_array().size(); ++i)
            check_unique_keys(v.as_array()[i], fmt::format("{}[{}]", path, i));
    } else if (v.is_object()) {
        std::set<std::string_view> seen;
        for (const auto& [k, m] : v.as_object()) {
            if (!seen.insert(k).second) bad(fmt::format("{}: key \"{}\" given twice", path, k));
            check_unique_keys(m, path + "." + k);
        }
    }
}

// Parses a source and settles what the readers take for granted: the top level is an object and no
// object in it repeats a key. Readers can therefore look keys up directly without asking which of
// two values they got.
json::Value parse_source(std::string_view text, std::string_view file) {
    auto doc = json::parse(text);
    if (!doc) bad(fmt::format("{}: {}", file, doc.error().to_string()));
    if (!doc->is_object()) bad(fmt::format("{}: the source must be one JSON object", file));
    check_unique_keys(*doc, std::string(file));
    // The value is inside the result object, so without the move it would be copied.
    return std::move(*doc);
}

// Returns a reference into obj, so obj must stay alive and unchanged while the result is used.
const json::Value& member(const json::Value& obj, std::string_view key, std::string_view where) {
    const json::Value* v = obj.find(key);
    if (!v) bad(fmt::format("{}: missing \"{}\"", where, key));
    return *v;
}

// Refuses an empty text as well as a missing one, so fields filled through here are never empty.
// The result is a copy and does not depend on the parsed document.
std::string text_member(const json::Value& obj, std::string_view key, std::string_view where) {
    const json::Value& v = member(obj, key, where);
    if (!v.is_string() || v.as_string().empty()) bad(fmt::format("{}: \"{}\" must be a non-empty text", where, key));
    return v.as_string();
}

// An empty list passes and only its elements are checked; callers that need a certain number of
// texts test that themselves. The parameter what must already name the file and the key, as
// nothing is added to it.
std::vector<std::string> text_list(const json::Value& v, std::string_view what) {
    if (!v.is_array()) bad(fmt::format("{} must be a list of texts", what));
    std::vector<std::string> out;
    for (const json::Value& e : v.as_array()) {
        if (!e.is_string() || e.as_string().empty()) bad(fmt::format("{} must hold non-empty texts", what));
        out.push_back(e.as_string());
    }
    return out;
}

// Checks only that the value is a list; the elements are left to the caller.
const json::Value& list_member(const json::Value& obj, std::string_view key, std::string_view where) {
    const json::Value& v = member(obj, key, where);
    if (!v.is_array()) bad(fmt::format("{}: \"{}\" must be a list", where, key));
    return v;
}

// The types a source may declare. "boolean", "text" and "edges" are known here, but
// check_stated_value and example_value have no form for them, so a capability with such an input
// is still refused. A type gains support only when both functions handle it.
const std::set<std::string_view> kInputTypes = {"number", "integer", "boolean", "choice",
                                                "text",   "vector",  "matrix",  "edges"};
// Of these only SOLVED makes the reader take a question apart into stated values; questions with
// another outcome are kept as text.
const std::set<std::string_view> kOutcomes = {"SOLVED", "NEEDS_INPUT", "UNRECOGNIZED_FORMAT", "INVALID_INPUT"};

Input read_input(const json::Value& v, std::string_view where) {
    if (!v.is_object()) bad(fmt::format("{}: an input must be an object", where));
    check_keys(v, {"symbol", "type", "meaning", "choices", "min", "max", "min_length", "max_length", "vary"}, where);
    Input in;
    in.symbol = text_member(v, "symbol", where);
    // From here on messages name the input too, which is why the symbol is read before the other
    // members.
    std::string at = fmt::format("{}: input `{}`", where, in.symbol);
    in.type = text_member(v, "type", at);
    if (!kInputTypes.contains(in.type)) bad(fmt::format("{}: unknown type \"{}\"", at, in.type));
    in.meaning = text_member(v, "meaning", at);
    if (const json::Value* c = v.find("choices")) in.choices = text_list(*c, at + ": \"choices\"");
    // Fails in both directions: a choice input without choices, and choices given to an input of
    // another type.
    if ((in.type == "choice") != !in.choices.empty()) bad(fmt::format("{}: choices belong to choice inputs", at));
    // All four bounds are optional. The slots must have the same type, since the braced list of
    // tuples deduces a single element type. The last member of each tuple tells whether the number
    // must be written whole, so a min_length of 2.0 is refused.
    for (auto [key, slot, whole] :
         {std::tuple{"min", &in.min, false}, std::tuple{"max", &in.max, false},
          std::tuple{"min_length", &in.min_length, true}, std::tuple{"max_length", &in.max_length, true}}) {
        const json::Value* b = v.find(key);
        if (!b) continue;
        if (!b->is_number() || (whole && !is_whole(b->number_text())))
            bad(fmt::format("{}: \"{}\" must be {}", at, key, whole ? "a whole number" : "a number"));
        *slot = *b;
    }
    // Without "vary" the defaults of Input stay in force. The text "each" sets each_element and
    // leaves varied alone; a boolean does the reverse.
    if (const json::Value* vary = v.find("vary")) {
        if (vary->is_string() && vary->as_string() == "each" && in.type == "vector")
            in.each_element = true;
        else if (vary->is_bool())
            in.varied = vary->as_bool();
        else
            bad(fmt::format("{}: \"vary\" must be true, false or, for a vector, \"each\"", at));
    }
    return in;
}

// Finds an input by its exact symbol and returns a reference into cap.inputs, which holds only
// while that list is not changed.
const Input& input_named(const Capability& cap, std::string_view symbol, std::string_view where) {
    for (const Input& in : cap.inputs)
        if (in.symbol == symbol) return in;
    bad(fmt::format("{}: `{}` is not an input", where, symbol));
}

// The input a question names: by its symbol, or by the word its meaning ends with ("lambda" for
// `lam`, "Poisson mean number of claims lambda") when one input alone ends with it.
const Input& stated_input(const Capability& cap, std::string_view name, std::string_view where) {
    const Input* by_meaning = nullptr;
    std::size_t matches = 0;
    for (const Input& in : cap.inputs) {
        // A symbol wins over a meaning, even if the meaning of an earlier input has matched
        // already.
        if (in.symbol == name) return in;
        std::string_view m = in.meaning;
        // The space in front makes the name a whole word at the end of the meaning. The size test
        // rules out a meaning equal to the name and keeps the index from wrapping below zero.
        if (m.size() > name.size() && m.ends_with(name) && m[m.size() - name.size() - 1] == ' ') {
            by_meaning = &in;
            ++matches;
        }
    }
    if (matches == 1) return *by_meaning;
    // With no match or several, the symbol lookup is certain to fail again and is called for its
    // error message.
    return input_named(cap, name, where);
}

// What a documented question may state for an input of each type.
void check_stated_value(const Input& in, std::string_view text, std::string_view where) {
    // Checks the spelling only; nothing is converted, and the stated text stays as the question
    // has it.
    std::string what = fmt::format("{}: the value of `{}`", where, in.symbol);
    if (in.type == "number") {
        std::string_view t = text;
        // A number may be stated as a percentage: "5%" is checked as "5", while the stored text
        // keeps its sign. Other types do not take a percent sign.
        if (t.ends_with('%')) t.remove_suffix(1);
        if (!is_decimal(t)) bad(fmt::format("{} ({}) is not a plain decimal", what, text));
    } else if (in.type == "integer") {
        // Stricter than the structured example: "3.0" is refused for an integer here, whereas
        // example_value takes it and writes "3".
        if (!is_whole(text)) bad(fmt::format("{} ({}) is not a whole number", what, text));
    } else if (in.type == "vector") {
        list_numbers(text, 1, what);
    } else if (in.type == "matrix") {
        list_numbers(text, 2, what);
    } else if (in.type == "choice") {
        if (std::find(in.choices.begin(), in.choices.end(), text) == in.choices.end())
            bad(fmt::format("{} ({}) is not one of its choices", what, text));
    } else {
        bad(fmt::format("{}: inputs of type {} cannot be stated yet", what, in.type));
    }
}

// "Label: a = 1, b = [1, 2]" into its stated values, each with its place in the question.
std::vector<Stated> parse_question(const Capability& cap, const std::string& q, std::string_view where) {
    // The first ": " ends the label, so a label cannot contain one itself.
    std::size_t colon = q.find(": ");
    if (colon == std::string::npos) bad(fmt::format("{}: no \"label: \" in front of the values", where));
    std::vector<Stated> out;
    // Must stay a view into q and not become a copy, because the place of each value is computed
    // from its address below.
    std::string_view rest = std::string_view(q).substr(colon + 2);
    for (std::string_view part : split_top(rest)) {
        // The spaces around the sign are required, so "a=1" is refused. A value left out is
        // refused too, since split_top has trimmed "a = " to "a =".
        std::size_t eq = part.find(" = ");
        if (eq == std::string_view::npos) bad(fmt::format("{}: \"{}\" is not \"symbol = value\"", where, part));
        std::string_view value = trim(part.substr(eq + 3));
        const Input& in = stated_input(cap, trim(part.substr(0, eq)), where);
        // Stores the declared symbol even if the question used the word from the meaning. The
        // pointer difference gives the offset in q: in "Rate: a = 1, b = 20" the values stand at
        // 10 and 17. That offset and the length of the text mark exactly the piece a check may
        // replace.
        Stated s{in.symbol, std::string(value), std::size_t(value.data() - q.data())};
        check_stated_value(in, s.text, where);
        // Compares resolved symbols, so naming one input once by symbol and once by meaning also
        // counts as a repeat.
        for (const Stated& o : out)
            if (o.symbol == s.symbol) bad(fmt::format("{}: `{}` is stated twice", where, s.symbol));
        out.push_back(std::move(s));
    }
    // Together with the test for repeats this gives exactly one entry for each input. The entries
    // stay in the order of the question, not in the order of declaration.
    for (const Input& in : cap.inputs)
        if (std::none_of(out.begin(), out.end(), [&](const Stated& s) { return s.symbol == in.symbol; }))
            bad(fmt::format("{}: an answered question must state `{}`", where, in.symbol));
    return out;
}

// Reads one value of solve('key', a=1, b=[1.0, 2.0], c='word') into the form's text.
std::string example_value(const Input& in, std::string_view v, std::string_view where) {
    std::string what = fmt::format("{}: the example value of `{}`", where, in.symbol);
    // Rewrites each number with form_number before joining, so "[1.0, 2.5]" becomes "1, 2.5".
    auto join = [](const std::vector<std::string_view>& xs, std::string_view sep) {
        std::string out;
        for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? std::string(sep) : "") + form_number(xs[i]);
        return out;
    };
    if (in.type == "number" || in.type == "integer") {
        if (!(in.type == "number" ? is_scientific(v) : is_decimal(v)))
            bad(fmt::format("{} ({}) is not a plain decimal", what, v));
        // An integer may be written with a zero fraction: "3.0" passes and becomes "3", "2.5" is
        // refused.
        if (in.type == "integer" && decimal_value(v) != std::floor(decimal_value(v)))
            bad(fmt::format("{} ({}) is not whole", what, v));
        return form_number(v);
    }
    if (in.type == "vector") return join(list_numbers(v, 1, what), ", ");
    if (in.type == "matrix") {
        if (v.size() < 2 || v.front() != '[' || v.back() != ']') bad(fmt::format("{} is not a list of rows", what));
        std::string out;
        // Each row is read on its own to keep the boundaries: "[[1, 2], [3, 4]]" becomes "1 2; 3
        // 4". Testing whether out is empty is enough to place the separator, since list_numbers
        // refuses an empty row and each row therefore adds text.
        for (std::string_view row : split_top(v.substr(1, v.size() - 2)))
            out += (out.empty() ? "" : "; ") + join(list_numbers(row, 1, what), " ");
        return out;
    }
    if (in.type == "choice") {
        // The size test catches a lone quote, which would otherwise count as both the opening and
        // the closing one.
        if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') bad(fmt::format("{} is not quoted", what));
        std::string word(v.substr(1, v.size() - 2));
        if (std::find(in.choices.begin(), in.choices.end(), word) == in.choices.end())
            bad(fmt::format("{} ({}) is not one of its choices", what, word));
        return word;
    }
    bad(fmt::format("{}: inputs of type {} have no example form yet", what, in.type));
}

// Reads the example call into one value per input. It needs cap.key, cap.structured_example and
// cap.inputs to be filled, so the caller must set these beforehand.
std::vector<Stated> parse_structured_example(const Capability& cap, std::string_view where) {
    std::string_view s = cap.structured_example;
    std::string head = fmt::format("solve('{}'", cap.key);
    if (!s.starts_with(head) || !s.ends_with(')'))
        bad(fmt::format("{}: the structured example must read {}, ...)", where, head));
    // Leaves what stands between the key and the closing parenthesis: "solve('k', a=1)" becomes ",
    // a=1". The length cannot wrap, because head ends in a quote and the closing parenthesis must
    // therefore lie beyond it.
    s = s.substr(head.size(), s.size() - head.size() - 1);
    std::vector<std::pair<std::string_view, std::string_view>> given;
    // A call with the key alone has no arguments to split, and front() must not be called on an
    // empty view.
    if (!trim(s).empty()) {
        if (s.front() != ',') bad(fmt::format("{}: the structured example lacks a comma after the key", where));
        for (std::string_view part : split_top(s.substr(1))) {
            std::size_t eq = part.find('=');
            if (eq == std::string_view::npos) bad(fmt::format("{}: \"{}\" is not name=value", where, part));
            given.emplace_back(trim(part.substr(0, eq)), trim(part.substr(eq + 1)));
        }
    }
    // The example names every input, in input order, as the form shows it.
    std::vector<Stated> out;
    for (const Input& in : cap.inputs) {
        auto it = std::find_if(given.begin(), given.end(), [&](auto& g) { return g.first == in.symbol; });
        if (it == given.end()) bad(fmt::format("{}: the structured example lacks `{}`", where, in.symbol));
        // The place is 0 because the value has been rewritten for the form and does not stand in a
        // question.
        out.push_back({in.symbol, example_value(in, it->second, where), 0});
    }
    // Each input was found and input symbols are unique, so equal counts mean a one-to-one match.
    // A larger count reveals an unknown name or one given twice.
    if (given.size() != cap.inputs.size())
        bad(fmt::format("{}: the structured example names something that is not an input", where));
    return out;
}

void check_eq(const json::Value& eq, std::string_view where) {
    if (!eq.is_array() || eq.as_array().empty()) bad(fmt::format("{}: \"eq\" must be a non-empty list", where));
    for (const json::Value& seg : eq.as_array()) {
        const auto* pair = seg.is_array() ? &seg.as_array() : nullptr;
        // The order of these tests matters: the size is checked before the elements are indexed,
        // and is_whole guarantees a character before the first one is compared with a minus. A
        // style written "1.0" is refused, as is "-0".
        if (!pair || pair->size() != 2 || !(*pair)[0].is_string() || (*pair)[0].as_string().empty() ||
            !(*pair)[1].is_number() || !is_whole((*pair)[1].number_text()) || (*pair)[1].number_text()[0] == '-' ||
            (*pair)[1].as_double() > 2)
            bad(fmt::format("{}: every eq segment is [non-empty text, style 0, 1 or 2]", where));
    }
}

// "checks" as a list: one list per template, each check the template with exactly one stated value
// changed; for checks that follow no digit rule (every cell of a matrix raised by 1, say).
void read_listed_checks(Capability& cap, const json::Value& lists, std::string_view where) {
    if (!lists.is_array() || lists.as_array().size() != 2)
        bad(fmt::format("{}: \"checks\" must hold one list for each template", where));
    for (std::size_t t = 0; t < 2; ++t) {
        // Relies on the two templates being the first entries of cap.questions, and on their
        // stated values having been parsed already.
        Question& q = cap.questions[t];
        std::vector<Check> checks;
        for (const std::string& text : text_list(lists.as_array()[t], fmt::format("{}: \"checks\"", where))) {
            std::string at = fmt::format("{}: the check \"{}\"", where, text);
            Check c{text, parse_question(cap, text, at)};
            std::vector<std::size_t> diff;
            bool same_symbols = c.stated.size() == q.stated.size();
            // The loop stops at the first symbol that differs, since texts of different inputs
            // cannot be compared. Unequal counts skip it altogether, which keeps the index within
            // both lists.
            for (std::size_t k = 0; same_symbols && k < c.stated.size(); ++k) {
                same_symbols = c.stated[k].symbol == q.stated[k].symbol;
                if (c.stated[k].text != q.stated[k].text) diff.push_back(k);
            }
            bool one = same_symbols && diff.size() == 1;
            if (one) {
                const Stated& s = q.stated[diff[0]];
                // Puts the new value into the template at the recorded place and compares the
                // whole text, so label, spacing and names must agree as well. With "Rate: a = 1, b
                // = 20" and b changed to 21, the pieces are the first 17 characters, "21" and
                // whatever follows position 19.
                one = q.q.substr(0, s.at) + c.stated[diff[0]].text + q.q.substr(s.at + s.text.size()) == text;
            }
            if (!one) bad(fmt::format("{} must change exactly one stated value of \"{}\"", at, q.q));
            checks.push_back(std::move(c));
        }
        // Set even when the list is empty, so the question then has an empty set of checks rather
        // than none. In read_checks an empty list leaves the question without one.
        q.checks = std::move(checks);
    }
}

// "checks" as an object: {answered question: [the question with one stated value changed, ...]}.
void read_checks(Capability& cap, const json::Value& checks, const std::string& where) {
    if (!checks.is_object()) bad(fmt::format("{}: \"checks\" must map answered questions to their checks", where));
    for (const auto& [text, list] : checks.as_object()) {
        // Any answered question can be meant, not just a template. The match is on the exact text,
        // which is unambiguous because repeated questions have been refused before.
        auto q = std::find_if(cap.questions.begin(), cap.questions.end(),
                              [&](const Question& x) { return x.q == text && x.outcome == "SOLVED"; });
        if (q == cap.questions.end())
            bad(fmt::format("{}: \"checks\" for \"{}\", which is no answered question", where, text));
        for (const std::string& c : text_list(list, fmt::format("{}: the checks of \"{}\"", where, text))) {
            std::string at = fmt::format("{}: check \"{}\"", where, c);
            std::vector<Stated> stated = parse_question(cap, c, at);
            std::size_t changed = 0;
            // Values are compared position by position, so a check has to state its inputs in the
            // same order as its question.
            for (std::size_t k = 0; k < stated.size(); ++k)
                if (k >= q->stated.size() || stated[k].symbol != q->stated[k].symbol) {
                    bad(fmt::format("{}: states its values in another order", at));
                } else if (stated[k].text != q->stated[k].text) {
                    ++changed;
                }
            // A count of 0 means the check only repeats the question. Beyond the values and their
            // order only the label is compared, so spacing may differ and an input may be named by
            // its meaning, unlike in the listed form.
            if (changed != 1 || c.substr(0, c.find(": ")) != text.substr(0, text.find(": ")))
                bad(fmt::format("{}: a check changes exactly one stated value", at));
            if (!q->checks) q->checks.emplace();
            q->checks->push_back(Check{c, std::move(stated)});
        }
    }
}

// Builds a capability in an order the steps depend on: inputs before the example and the questions
// that name them, stated values before the checks compared with them, assumptions before the trees
// paired with them. The first mistake throws, and the half-filled capability is dropped.
Capability read_capability_or_throw(std::string_view text, std::string_view file) {
    json::Value src = parse_source(text, file);
    // Of these keys only "kind" and "checks" may be left out; the others are fetched through
    // helpers that refuse a missing key.
    check_keys(src,
               {"key", "name", "kind", "catalogue_topic", "topic", "method", "primary", "inputs", "outputs",
                "assumptions", "structured_example", "templates", "checks", "questions", "purpose", "eq", "math",
                "cond_math"},
               file);
    Capability cap;
    cap.file = file;
    cap.key = text_member(src, "key", file);
    // Messages carry the key as well as the file from here on; until the key is read, only the
    // file can be named.
    std::string where = fmt::format("{} ({})", file, cap.key);
    cap.name = text_member(src, "name", where);
    cap.kind = src.find("kind") ? text_member(src, "kind", where) : "procedure";
    if (cap.kind != "procedure") bad(fmt::format("{}: only procedures are built", where));
    cap.catalogue_topic = text_member(src, "catalogue_topic", where);
    cap.topic = text_member(src, "topic", where);
    cap.method = text_member(src, "method", where);
    cap.primary = text_member(src, "primary", where);
    for (const json::Value& v : list_member(src, "inputs", where).as_array()) {
        cap.inputs.push_back(read_input(v, where));
        // Compares the new input with those before it; the bound leaves out the new one itself.
        // parse_structured_example needs this uniqueness for its count of names.
        for (std::size_t i = 0; i + 1 < cap.inputs.size(); ++i)
            if (cap.inputs[i].symbol == cap.inputs.back().symbol)
                bad(fmt::format("{}: input `{}` declared twice", where, cap.inputs.back().symbol));
    }
    for (const json::Value& v : list_member(src, "outputs", where).as_array()) {
        if (!v.is_object()) bad(fmt::format("{}: an output must be an object", where));
        check_keys(v, {"symbol", "meaning"}, where);
        // The symbol is read first so that a missing meaning can be reported with the output it
        // belongs to.
        Output out{text_member(v, "symbol", where), ""};
        out.meaning = text_member(v, "meaning", fmt::format("{}: output `{}`", where, out.symbol));
        for (const Output& o : cap.outputs)
            if (o.symbol == out.symbol) bad(fmt::format("{}: output `{}` declared twice", where, out.symbol));
        cap.outputs.push_back(std::move(out));
    }
    if (cap.outputs.empty()) bad(fmt::format("{}: a capability has at least one output", where));
    if (std::none_of(cap.outputs.begin(), cap.outputs.end(), [&](const Output& o) { return o.symbol == cap.primary; }))
        bad(fmt::format("{}: the primary output `{}` is not an output", where, cap.primary));
    cap.assumptions = text_list(member(src, "assumptions", where), where + ": \"assumptions\"");
    cap.structured_example = text_member(src, "structured_example", where);
    cap.example = parse_structured_example(cap, where);

    std::vector<std::string> templates = text_list(member(src, "templates", where), where + ": \"templates\"");
    if (templates.size() != 2) bad(fmt::format("{}: a capability has exactly two templates", where));
    // The templates go in ahead of the further questions and always count as answered.
    // read_listed_checks finds them by these positions, 0 and 1.
    for (const std::string& t : templates) cap.questions.push_back({t, "SOLVED", {}, {}});
    for (const json::Value& v : list_member(src, "questions", where).as_array()) {
        if (!v.is_object()) bad(fmt::format("{}: a further question is an object with \"q\" and \"outcome\"", where));
        check_keys(v, {"q", "outcome"}, where);
        Question q{text_member(v, "q", where), text_member(v, "outcome", where), {}, {}};
        if (!kOutcomes.contains(q.outcome)) bad(fmt::format("{}: unknown outcome {}", where, q.outcome));
        cap.questions.push_back(std::move(q));
    }
    for (Question& q : cap.questions) {
        // Compares addresses to skip the question itself. The list holds templates and further
        // questions together, so a repeat across the two is found as well.
        for (const Question& o : cap.questions)
            if (&o != &q && o.q == q.q) bad(fmt::format("{}: the question \"{}\" is listed twice", where, q.q));
        // Questions with another outcome may be worded freely, so their stated values stay empty.
        if (q.outcome == "SOLVED") q.stated = parse_question(cap, q.q, fmt::format("{}: \"{}\"", where, q.q));
    }
    // Must come after the loop above, since both readers compare against the stated values. A
    // value that is neither object nor list goes to the second reader, which refuses it.
    if (const json::Value* checks = src.find("checks")) {
        if (checks->is_object())
            read_checks(cap, *checks, where);
        else
            read_listed_checks(cap, *checks, where);
    }

    cap.purpose = text_member(src, "purpose", where);
    cap.eq = member(src, "eq", where);
    check_eq(cap.eq, where);
    cap.math = member(src, "math", where);
    // An empty text from math_tree_error means the tree was accepted. The indexing below depends
    // on that, as it takes the tree to be a list with at least one element.
    if (std::string e = math_tree_error(cap.math); !e.empty()) bad(fmt::format("{}: \"math\": {}", where, e));
    if (!cap.math.as_array()[0].is_string() || cap.math.as_array()[0].as_string() != "g")
        bad(fmt::format("{}: \"math\" must be a row (\"g\")", where));
    const json::Value& cond = list_member(src, "cond_math", where);
    if (cond.as_array().size() != cap.assumptions.size())
        bad(fmt::format("{}: \"cond_math\" needs one tree or null per assumption", where));
    // Trees belong to assumptions by position, so a null is stored as well; dropping it would
    // shift the later trees to the wrong assumption.
    for (const json::Value& t : cond.as_array()) {
        if (!t.is_null())
            if (std::string e = math_tree_error(t); !e.empty()) bad(fmt::format("{}: \"cond_math\": {}", where, e));
        cap.cond_math.push_back(t);
    }
    return cap;
}

// Reads the words after the model, and the kinds before the labels, because each group of labels
// is looked up among the kinds. The file names in the messages are fixed, since only the texts are
// passed in.
Model read_model_or_throw(std::string_view model_text, std::string_view words_text) {
    json::Value src = parse_source(model_text, "model.json");
    check_keys(src,
               {"model", "distribution", "version", "display", "field", "summary", "topics", "relations", "skipped"},
               "model.json");
    Model m;
    for (auto [key, slot] :
         {std::pair{"model", &m.model}, std::pair{"distribution", &m.distribution}, std::pair{"version", &m.version},
          std::pair{"display", &m.display}, std::pair{"field", &m.field}, std::pair{"summary", &m.summary}})
        *slot = text_member(src, key, "model.json");
    m.topics = text_list(member(src, "topics", "model.json"), "model.json: \"topics\"");
    // For these two only the outer list is checked; their entries are taken over as written.
    m.relations = list_member(src, "relations", "model.json");
    m.skipped = list_member(src, "skipped", "model.json");

    json::Value words = parse_source(words_text, "words.json");
    check_keys(words, {"kinds", "labels", "terms"}, "words.json");
    m.kinds = member(words, "kinds", "words.json");
    if (!m.kinds.is_object()) bad("words.json: \"kinds\" must be an object");
    for (const auto& [name, kind] : m.kinds.as_object()) {
        std::string where = fmt::format("words.json: kind {}", name);
        if (!kind.is_object()) bad(where + " must be an object");
        check_keys(kind, {"unit", "dim", "difference"}, where);
        // Called for its check alone; the text itself stays in m.kinds.
        text_member(kind, "unit", where);
        const json::Value& dim = member(kind, "dim", where);
        if (!dim.is_array() || dim.as_array().size() != 8) bad(where + ": \"dim\" must list eight exponents");
        // Exponents are written as texts, so "-2" in quotes passes while the bare number -2 is
        // refused.
        for (const json::Value& e : dim.as_array())
            if (!e.is_string() || !is_whole(e.as_string())) bad(where + ": an exponent must be a whole-number text");
        if (!member(kind, "difference", where).is_bool()) bad(where + ": \"difference\" must be true or false");
    }

    // Labels are written grouped by kind, {kind: {phrase: role}}; the package maps each
    // phrase to [kind, role].
    const json::Value& groups = member(words, "labels", "words.json");
    if (!groups.is_object()) bad("words.json: \"labels\" must be an object");
    // Starts as an empty object so that phrases can be pushed, and so that it stays an object when
    // no labels are given.
    m.labels = json::Object{};
    // The check for unique keys sees repeats within one object only. This set spans all groups and
    // so finds a phrase listed under two kinds, which would collide once the groups are flattened.
    std::set<std::string> phrases;
    for (const auto& [kind, group] : groups.as_object()) {
        if (!m.kinds.find(kind)) bad(fmt::format("words.json: labels of the unknown kind {}", kind));
        if (!group.is_object()) bad(fmt::format("words.json: the labels of {} must be an object", kind));
        for (const auto& [phrase, role] : group.as_object()) {
            if (!role.is_string()) bad(fmt::format("words.json: the role of \"{}\" must be a text", phrase));
            if (!phrases.insert(phrase).second) bad(fmt::format("words.json: the label \"{}\" is given twice", phrase));
            m.labels.push(phrase, json::Array{json::Value(kind), role});
        }
    }

    // Context phrases are written grouped by tag, {tag: [phrase, ...]}; the package lists
    // {"phrase", "tag"} objects.
    m.terms = member(words, "terms", "words.json");
    if (!m.terms.is_object()) bad("words.json: \"terms\" must be an object");
    check_keys(m.terms, {"context", "implied", "kind_tags", "refine", "role_default_tags", "sign", "unsupported"},
               "words.json: \"terms\"");
    // Rewrites "context" in place in the model's own copy; the other terms stay as written. The
    // key is optional, and without it nothing is changed.
    for (auto& [key, value] : m.terms.as_object()) {
        if (key != "context") continue;
        if (!value.is_object()) bad("words.json: \"context\" must be an object of tags");
        json::Array flat;
        // Turns {"t": ["p", "q"]} into two objects, p with tag t and q with tag t, in the order of
        // the source.
        for (const auto& [tag, list] : value.as_object())
            for (const std::string& phrase : text_list(list, fmt::format("words.json: context {}", tag)))
                flat.push_back(json::Object{{"phrase", json::Value(phrase)}, {"tag", json::Value(tag)}});
        // Replaced only once flat is complete, because the loop above reads from the old value.
        value = std::move(flat);
    }
    return m;
}

// Opens in binary mode so that the parser gets the bytes as they are stored. A file that cannot be
// opened throws Bad, so callers need a handler around this call.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) bad(fmt::format("cannot read {}", p.string()));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Turns a thrown Bad into an error value, so the exception does not leave through this function.
// No file is opened here: the name serves for messages and is kept in the capability.
std::expected<Capability, std::string> read_capability(std::string_view text, std::string_view file) {
    try {
        return read_capability_or_throw(text, file);
    } catch (const Bad& b) {
        return std::unexpected(b.message);
    }
}

std::expected<Model, std::string> read_model(std::string_view model_text, std::string_view words_text) {
    try {
        return read_model_or_throw(model_text, words_text);
    } catch (const Bad& b) {
        return std::unexpected(b.message);
    }
}

// Checks the rules that span several sources and cannot be seen while reading one: keys are
// unique, and each catalogue topic is listed by the model. It reports through its return value and
// throws no Bad.
std::expected<void, std::string> check_sources(const Sources& sources) {
    // Holds views of the keys inside sources, which is const here and so keeps them in place.
    std::set<std::string_view> keys;
    for (const Capability& cap : sources.caps) {
        if (!keys.insert(cap.key).second)
            return std::unexpected(fmt::format("{}: the key {} is taken", cap.file, cap.key));
        const auto& topics = sources.model.topics;
        if (std::find(topics.begin(), topics.end(), cap.catalogue_topic) == topics.end())
            return std::unexpected(fmt::format("{}: the catalogue topic \"{}\" is not a topic of model.json", cap.file,
                                               cap.catalogue_topic));
    }
    return {};
}

std::expected<Sources, std::string> read_sources(const std::filesystem::path& dir) {
    // The handler is here for read_file, which throws directly; read_model and read_capability
    // already return their mistakes as values.
    try {
        auto model = read_model(read_file(dir / "model.json"), read_file(dir / "words.json"));
        if (!model) return std::unexpected(model.error());
        Sources sources{std::move(*model), {}};
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // If the directory cannot be opened, ec is set and the loop runs zero times, so the test
        // after it must stay to tell this from an empty directory. Files with another extension
        // are skipped.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "caps", ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        if (ec) return std::unexpected(fmt::format("cannot list {}: {}", (dir / "caps").string(), ec.message()));
        // Directories are listed in no fixed order; sorting gives the same order of capabilities,
        // and the same first error, on each run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string name = f.filename().string();
            auto cap = read_capability(read_file(f), name);
            if (!cap) return std::unexpected(cap.error());
            // The name without its extension must equal the key, so "abc.json" has to declare the
            // key "abc". Within one directory this also rules out two sources with the same key.
            if (cap->key != f.stem().string())
                return std::unexpected(fmt::format("{}: the file must be named after its key {}", name, cap->key));
            sources.caps.push_back(std::move(*cap));
        }
        // Has to wait until all capabilities are read, since it compares them with each other.
        if (auto ok = check_sources(sources); !ok) return std::unexpected(ok.error());
        return sources;
    } catch (const Bad& b) {
        return std::unexpected(b.message);
    }
}

} // namespace assemble
