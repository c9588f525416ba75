/*
 * Matches a question's tokens against a documented form, reads the values at the form's slots, and
 * decides whether two JSON values agree. Respelling turns the question's punctuation into the
 * form's, giving tokens that can be matched position by position. Matching checks every position
 * first and reads slot values only afterwards, so one disagreement or unreadable value refuses the
 * whole form. The comparisons come in two strengths: agreement allows a relative tolerance and
 * reads texts as lists, while JSON equality compares number texts exactly.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "ask/forms.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/model/input_json.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

namespace {

// Relative to the larger magnitude: 1000000 and 1000001 agree, 1000 and 1000.01 do not. Token
// comparison uses the tighter 1e-9.
constexpr double agree_tolerance = 1e-6;

// A text as a list: itself, or failing that, between brackets ("1, 2" reads as [1, 2]).
std::optional<json::Value> text_as_list(const std::string& s) {
    if (auto l = parse_number_list(s)) return l;
    return parse_number_list("[" + s + "]");
}

// out may be written even when the result is false, as for a number that is not finite, so it is
// to be used only after true.
bool si_number(const json::Value& v, double& out) {
    if (!v.is_object()) return false;
    const json::Value* si = v.find("si");
    if (!si || !si->is_number()) return false;
    out = si->as_double();
    return std::isfinite(out);
}

// Depth counted along first elements: [] and [1, ...] are 1 deep, [[...], ...] one more.
std::size_t list_depth(const json::Value& v) {
    // The value must be an array, as its items are read at once. Only first elements are followed,
    // so [1, [2]] counts as 1 deep.
    std::size_t depth = 1;
    const json::Value* cur = &v;
    while (!cur->as_array().empty() && cur->as_array().front().is_array()) {
        cur = &cur->as_array().front();
        ++depth;
    }
    return depth;
}

// A whole number read as an integer slot: no fraction and within 9e15.
std::optional<InputValue> read_plain(double t, bool integer, bool text = false) {
    if (!std::isfinite(t)) return std::nullopt;
    if (!integer) return InputValue::number(t);
    // The range test has to precede the cast, since converting a double outside the int64 range is
    // undefined. Below 9e15, which is under 2^53, a double holds whole numbers exactly.
    if (t != std::trunc(t) || std::fabs(t) > 9e15) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(t);
    // The text form matters only for integer slots, because other numbers have already returned
    // above; 3.0 becomes "3".
    if (text) return InputValue::text(std::to_string(whole));
    return InputValue::integer(whole);
}

// Both tokens read as lists of the same depth; the question's list is returned.
std::optional<json::Value> same_depth_lists(const Token& documented, const Token& asked) {
    auto d = parse_number_list(documented.raw);
    auto a = parse_number_list(asked.raw);
    // Lengths may differ: [1, 2] and [3, 4, 5] pass, while [1, 2] and [[1, 2]] do not.
    if (!d || !a || list_depth(*d) != list_depth(*a)) return std::nullopt;
    return a;
}

// Reads one slot's value from the asked token in the way its binding names. No value means that
// the question does not fit the form. The documented token is consulted only for whole lists, to
// compare their shape.
std::optional<InputValue> read_slot(const SlotBinding& b, const Token& documented, const Token& asked) {
    double t = asked.value;
    return std::visit(
        [&](const auto& read) -> std::optional<InputValue> {
            using R = std::decay_t<decltype(read)>;
            if constexpr (std::is_same_v<R, slot_read::Plain>) {
                return read_plain(t, read.integer, read.text);
            } else if constexpr (std::is_same_v<R, slot_read::Percent>) {
                return InputValue::number(percent_value(asked));
            } else if constexpr (std::is_same_v<R, slot_read::WithUnit>) {
                std::string s = asked.raw;
                // Leading plus signs go before the minus is put in front: "+5" becomes "-5", and
                // "-5" becomes "--5", which the loop below folds to "5". The min keeps substr in
                // range when the text is empty or all plus signs, where the search returns npos.
                if (read.negate) s = "-" + s.substr(std::min(s.find_first_not_of('+'), s.size()));
                std::string folded;
                // Drops each pair of minus signs from left to right, with or without negate: "--5"
                // gives "5" and "---5" gives "-5".
                for (std::size_t k = 0; k < s.size(); ++k) {
                    if (s.compare(k, 2, "--") == 0)
                        ++k;
                    else
                        folded += s[k];
                }
                if (!read.unit.empty()) folded += " " + read.unit;
                return InputValue::text(std::move(folded));
            } else if constexpr (std::is_same_v<R, slot_read::ToSi>) {
                auto u = parse_unit_expr(read.unit);
                if (!u) return std::nullopt;
                // The factor applies before the offset: with factor 1 and offset 273.15, 25
                // becomes 298.15.
                return InputValue::number(t * u->factor + u->offset);
            } else if constexpr (std::is_same_v<R, slot_read::Element>) {
                auto list = parse_number_list(asked.raw);
                // The index counts from 0, so a list of 2 items serves indexes 0 and 1 and refuses
                // 2.
                if (!list || list->as_array().size() <= read.index) return std::nullopt;
                const json::Value& item = list->as_array()[read.index];
                if (!item.is_number()) return std::nullopt;
                return read_plain(item.as_double(), read.integer);
            } else if constexpr (std::is_same_v<R, slot_read::WholeList>) {
                if (documented.kind != TokenKind::List) return std::nullopt;
                auto list = same_depth_lists(documented, asked);
                if (!list) return std::nullopt;
                return InputValue::json(std::move(*list));
            } else {
                // The parse only checks the shape; the slot receives the asker's own characters,
                // not rewritten numbers.
                if (!same_depth_lists(documented, asked)) return std::nullopt;
                std::string_view w = utext::trim_white(asked.raw);
                // Cuts the outer bracket characters, which trimming has put at both ends: "(1, 2)"
                // gives "1, 2", or "[1, 2]" when brackets are wanted. Shorter texts give an empty
                // inner part, as size minus 2 would wrap around.
                std::string inner(w.size() >= 2 ? w.substr(1, w.size() - 2) : std::string_view());
                return InputValue::text(read.bracketed ? "[" + inner + "]" : inner);
            }
        },
        b.read);
}

// A read position: same kind, and the list elements that no slot reads stay as documented.
bool read_position_agrees(const std::vector<const SlotRead*>& reads, const Token& v, const Token& r) {
    if (v.kind != r.kind) return false;
    std::vector<std::size_t> read_elements;
    for (const SlotRead* read : reads)
        if (auto* e = std::get_if<slot_read::Element>(read)) read_elements.push_back(e->index);
    // With no element slot here the token is read as a whole, so the same kind is enough and the
    // values may differ.
    if (read_elements.empty()) return true;
    auto x = parse_number_list(v.raw), y = parse_number_list(r.raw);
    if (!x || !y || x->as_array().size() != y->as_array().size()) return false;
    const auto &xs = x->as_array(), &ys = y->as_array();
    // If the form documents [10, 20, 30] and a slot reads element 1, [10, 99, 30] agrees and [11,
    // 99, 30] does not.
    for (std::size_t k = 0; k < xs.size(); ++k) {
        bool read = std::find(read_elements.begin(), read_elements.end(), k) != read_elements.end();
        if (!read && !numbers_close(xs[k], ys[k])) return false;
        // Refuses nested lists even where they equal the documented ones, which numbers_close
        // would accept.
        if (!ys[k].is_number()) return false;
    }
    return true;
}

// Tokens at unit marks, and pairs where either is symbol-like, are compared by raw alone; other
// pairs need the same kind and text. Two lists also agree when their texts differ only in white
// space, as "[1, 2]" and "[1,2]" do.
bool literal_agrees(const Token& v, const Token& r, bool unit_mark) {
    bool equal =
        !unit_mark && !is_symbol_like(v) && !is_symbol_like(r) ? v.kind == r.kind && v.text == r.text : v.raw == r.raw;
    if (equal) return true;
    return v.kind == TokenKind::List && r.kind == TokenKind::List &&
           strip_white_space(v.text) == strip_white_space(r.text);
}

bool is_mark(const Token& t, std::string_view raw) { return t.kind == TokenKind::Symbol && t.raw == raw; }

// The tokens of a separator between two values at position k: ",", ";" or "and", alone or a comma
// or semicolon followed by "and"; 0 when none stands there.
std::size_t separator_length(std::span<const Token> tokens, std::size_t k) {
    if (k >= tokens.size()) return 0;
    const bool word_and = tokens[k].kind == TokenKind::Word && tokens[k].text == "and";
    if (word_and) return 1;
    if (!is_mark(tokens[k], ",") && !is_mark(tokens[k], ";")) return 0;
    // Only an "and" after the mark joins it: ", and" is one separator of 2 tokens, while "and ,"
    // gives 1 for the "and" alone.
    const bool then_and = k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::Word && tokens[k + 1].text == "and";
    return then_and ? 2 : 1;
}

bool same_raw(std::span<const Token> a, std::span<const Token> b) {
    // Given both ends, std::equal is false for different lengths, so "," and ", and" count as
    // different spellings.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Token& x, const Token& y) { return x.kind == y.kind && x.raw == y.raw; });
}

} // namespace

namespace {

// Walks the form and the question side by side, handing `emit` each piece of the question as the
// form punctuates it: the form's separator or "=" where the question writes another, the question's
// own tokens elsewhere. True when the two align to their ends and the question writes a mark otherwise.
template <class Emit> bool walk_respelled(std::span<const Token> t, std::span<const Token> q, Emit&& emit) {
    bool changed = false;
    bool values = false; // separators are respelled only after the form's first value, never in its title
    std::size_t i = 0, j = 0;
    while (i < t.size() && j < q.size()) {
        if (values) {
            // Both sides must have a separator here; if only one does, the tokens are compared as
            // literals below. The lengths may differ, so each side advances by its own: a form's
            // "," against ", and" moves i by 1 and j by 2.
            const std::size_t a = separator_length(t, i), b = separator_length(q, j);
            if (a > 0 && b > 0) {
                changed = changed || !same_raw(t.subspan(i, a), q.subspan(j, b));
                emit(t.subspan(i, a));
                i += a;
                j += b;
                continue;
            }
        }
        // A form's "x = 5" also takes "x: 5", but only where a word stands right before the "=".
        if (i > 0 && t[i - 1].kind == TokenKind::Word && is_mark(t[i], "=") && is_mark(q[j], ":")) {
            emit(t.subspan(i, 1));
            changed = true;
        } else {
            // A word or mark that the form writes otherwise does not match it: the walk ends there.
            const bool literal = t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Symbol;
            // Numbers and lists need only the same kind, since their values are what the question
            // may change.
            if (t[i].kind != q[j].kind || (literal && t[i].text != q[j].text)) return false;
            emit(q.subspan(j, 1));
        }
        // Set after the token is passed, so the separator right behind the first value can already
        // be respelled.
        values = values || t[i].kind == TokenKind::Number || t[i].kind == TokenKind::List;
        ++i;
        ++j;
    }
    // Closing marks are dropped without being emitted, and only once the form is used up.
    if (i == t.size())
        for (; j < q.size() && (is_mark(q[j], ",") || is_mark(q[j], ";") || is_mark(q[j], ".")); ++j) changed = true;
    // A question already punctuated like the form gives false, as there is nothing to respell.
    return changed && i == t.size() && j == q.size();
}

} // namespace

std::optional<std::vector<Token>> respell_as_form(const FormTemplate& form, std::span<const Token> tokens) {
    // Most forms do not align at all: that is found before any token is copied.
    if (tokens.size() < form.tokens.size() || !walk_respelled(form.tokens, tokens, [](std::span<const Token>) {}))
        return std::nullopt;
    std::vector<Token> out;
    // Each step emits as many tokens as it advances in the form, so the result has exactly the
    // form's token count, which match_form requires. The size test above makes this reservation
    // large enough.
    out.reserve(tokens.size());
    // The same walk over the same tokens has just succeeded, so its result is not looked at again.
    walk_respelled(form.tokens, tokens,
                   [&](std::span<const Token> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
}

// Returns the slots' names and values in the form's slot order, or nothing when any position or
// value does not fit.
std::optional<FormMatch> match_form(const FormTemplate& form, std::span<const Token> tokens) {
    if (tokens.size() != form.tokens.size()) return std::nullopt;
    // Several slots may read one position, for instance different elements of one list. The
    // pointers refer into the form and are used only during this call.
    std::vector<std::vector<const SlotRead*>> reads(tokens.size());
    for (const FormSlot& slot : form.slots)
        if (const SlotBinding* b = slot.binding(); b && b->position < tokens.size())
            reads[b->position].push_back(&b->read);
    for (std::size_t u = 0; u < tokens.size(); ++u) {
        const Token &v = form.tokens[u], &r = tokens[u];
        // A position that no slot reads must agree literally. unit_marks may be shorter than the
        // tokens; positions past its end count as unmarked.
        bool ok = reads[u].empty() ? literal_agrees(v, r, u < form.unit_marks.size() && form.unit_marks[u])
                                   : read_position_agrees(reads[u], v, r);
        if (!ok) return std::nullopt;
    }
    FormMatch out;
    out.reserve(form.slots.size());
    for (const FormSlot& slot : form.slots) {
        if (const SlotBinding* b = slot.binding()) {
            // The first pass left such a slot out of reads; here it refuses the form before the
            // index is used.
            if (b->position >= tokens.size()) return std::nullopt;
            auto value = read_slot(*b, form.tokens[b->position], tokens[b->position]);
            if (!value) return std::nullopt;
            out.emplace_back(slot.name, std::move(*value));
        } else {
            // A slot without a binding does not depend on the question: it takes the JSON value
            // stored in the form.
            out.emplace_back(slot.name, input_from_json(std::get<json::Value>(slot.source)));
        }
    }
    return out;
}

// Whole numbers and doubles go through separate constructors, so an integer is not turned into a
// double on the way. The last branch takes whatever else the variant holds and needs it to convert
// to json::Value.
json::Value form_value_json(const InputValue& value) {
    return std::visit(
        [](const auto& v) -> json::Value {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
                return json::Value(v);
            else if constexpr (std::is_same_v<V, std::int64_t>)
                return json::Value::from_int(v);
            else if constexpr (std::is_same_v<V, double>)
                return json::Value::from_double(v);
            else
                return v;
        },
        value.v);
}

bool json_equal(const json::Value& a, const json::Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case json::Kind::Null: return true;
    case json::Kind::Bool: return a.as_bool() == b.as_bool();
    // Compares the written forms, so 1 and 1.0 are different here although values_agree accepts
    // them.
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
        // Equal sizes with every key of a found in b mean the same keys; their order does not
        // matter.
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

// In SI mode only objects with a finite numeric "si" can agree, and the mode is not passed on to
// nested values. Otherwise the kinds are tried from numbers to lists, and whatever is left needs
// exact equality.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode) {
    if (si_mode) {
        double x, y;
        // x and y start unset; the order of the && chain makes sure both are filled before they
        // are compared.
        return si_number(a, x) && si_number(b, y) && floats_close(x, y, agree_tolerance);
    }
    if (a.is_number() && b.is_number()) return floats_close(a.as_double(), b.as_double(), agree_tolerance);
    if (a.is_string() && b.is_string()) {
        // Lists are tried first, so "1, 2" agrees with "[1, 2]". Both results are arrays, so the
        // recursion does not return to these texts. If either is no list, the texts are compared
        // token by token.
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
    // Mixed kinds such as the text "5" and the number 5 arrive here and differ by kind.
    return json_equal(a, b);
}

// Number tokens compare by value, so "2" and "2.0" agree; all others need the same raw text.
// Differing lengths never agree.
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
