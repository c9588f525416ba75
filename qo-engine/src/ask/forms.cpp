/*
 * Turns a documented question, with its inputs and its checks, into a template whose slots either
 * read a token of the question or hold a fixed documented value. The question is cut into tokens,
 * and Builder pairs its numbers and lists with the inputs whose values they state. Pairs that are
 * unique become bindings; where the form has checks, which are variants of the question with their
 * own inputs, these then drop unproven bindings and add some for numbers that were ambiguous. An
 * input left without a binding becomes a fixed slot. Positions are indexes into the trimmed
 * tokens, so the tokens must stay as they are once binding has begun.
 */
#include <algorithm>
#include <cmath>

#include "ask/forms.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/model/input_json.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

namespace {

// Allows for rounding when a written number is converted by a unit or percent before it is
// compared with the documented value.
constexpr double bind_tolerance = 1e-9;
// Checks beyond this many are ignored by both confirm and settled_by_checks, so they neither prove
// nor refute a binding.
constexpr std::size_t max_checks = 32;
constexpr std::size_t max_unit_tokens = 7;

bool close(double x, double y) { return floats_close(x, y, bind_tolerance); }

// Null means the key names no relation. Builder then treats the inputs as plain JSON values
// instead of {"si": x} objects.
const RelationSpec* find_relation(const Model& model, std::string_view key) {
    for (const auto& r : model.relations)
        if (r.key == key) return &r;
    return nullptr;
}

// The kind of a relation's symbol, when the relation has the symbol and the model the kind.
const KindSpec* symbol_kind(const Model& model, const RelationSpec& relation, std::string_view name) {
    for (const auto& s : relation.symbols) {
        if (s.name != name) continue;
        auto k = model.kinds.find(s.kind);
        return k == model.kinds.end() ? nullptr : &k->second;
    }
    return nullptr;
}

// Leaves s untouched on failure, so a caller may read it only after a true result.
bool si_of(const json::Value& v, double& s) {
    if (!v.is_object()) return false;
    const json::Value* si = v.find("si");
    if (!si || !si->is_number()) return false;
    s = si->as_double();
    return true;
}

// A documented number whose text is a whole number of 64 bits, signed or unsigned (10, not 10.0).
bool integer_text(const json::Value& v) {
    std::string_view t = v.number_text();
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    // The largest unsigned 64-bit value has 20 digits, so a longer text is refused, even one
    // padded with zeros.
    if (t.empty() || t.size() > 20) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    if (parse_int64_text(v.number_text())) return true;
    // Unsigned: no minus sign and at most 18446744073709551615.
    if (v.number_text()[0] == '-') return false;
    std::string digits(t);
    // Strips leading zeros but keeps the last digit: for "000" the search finds nothing, the
    // minimum is 2 and "0" remains.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // With 20 digits on both sides and no leading zeros, comparing the strings gives the same
    // order as comparing the numbers.
    return digits.size() < 20 || (digits.size() == 20 && digits <= "18446744073709551615");
}

// Symbols allowed inside a unit, from its second token on. read_unit_after has a narrower rule for
// the first one.
bool is_unit_symbol(std::string_view raw) {
    static constexpr std::string_view allowed[] = {"/", "^", "*", "(", ")", "\u00b0", "%", "-"};
    return std::find(std::begin(allowed), std::end(allowed), raw) != std::end(allowed);
}

const json::Value* member(const json::Object& object, std::string_view key) {
    for (const auto& [k, v] : object)
        if (k == key) return &v;
    return nullptr;
}

// A number after "^" is an exponent and states no input: the 2 of "m^2" must not be bound to an
// input that happens to equal 2.
bool after_caret(std::span<const Token> tokens, std::size_t i) { return i > 0 && tokens[i - 1].raw == "^"; }

// Used for the documented question and for each check question alike, so that equal positions in
// the two lists can be compared.
std::vector<Token> trimmed_tokens(std::string_view text) {
    auto all = tokenize_question(text);
    auto [start, end] = trim_question(all);
    return std::vector<Token>(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(start)),
                              std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
}

// A possible pairing of one token with one input. Several may exist for the same token or the same
// input until Builder has sorted them out.
struct Candidate {
    std::string name;
    std::size_t position;
    // The index inside a list token when the input is one number of that list; empty when the
    // candidate claims the whole token.
    std::optional<std::size_t> element;
    SlotRead read;
};

struct Binding {
    std::string name;
    SlotBinding slot;
};

// Holds references, so the model, template and inputs must outlive it, and the template's tokens
// and key must be filled in before its methods run. A null relation selects the plain JSON reading
// of inputs throughout.
class Builder {
  public:
    Builder(const Model& model, const FormTemplate& form, const json::Object& inputs, const RelationSpec* relation)
        : model_(model), form_(form), inputs_(inputs), relation_(relation) {}

    std::vector<Candidate> candidates() const {
        std::vector<Candidate> out;
        const auto& tokens = form_.tokens;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if ((t.kind != TokenKind::Number && t.kind != TokenKind::List) || after_caret(tokens, i)) continue;
            for (const auto& [name, value] : inputs_) {
                if (relation_)
                    add_relation_candidate(out, i, name, value);
                else
                    add_candidates(out, i, name, value);
            }
        }
        return out;
    }

    // The numbers of the documented question that speak for one input alone.
    std::vector<Binding> unambiguous(const std::vector<Candidate>& all) const {
        const auto& tokens = form_.tokens;
        std::vector<Binding> out;
        for (const Candidate& c : all) {
            // Each candidate also counts itself, so 1 means unique. Different elements of one list
            // do not clash: in "[2, 3]" inputs of 2 and 3 can both be bound, whereas an input
            // equal to the whole list clashes with either of them.
            std::size_t same_place = 0, same_name = 0;
            for (const Candidate& d : all) {
                if (d.position == c.position && (!d.element || !c.element || *d.element == *c.element)) ++same_place;
                if (d.name == c.name) ++same_name;
            }
            if (same_place != 1 || same_name != 1) continue;
            // The same number elsewhere makes the place doubtful even if it fits no input there.
            // With an input of 0.05, "5 %" is the single candidate, but another plain 5 in the
            // question still blocks the binding.
            bool repeated = false;
            for (std::size_t p = 0; p < tokens.size() && !repeated; ++p)
                repeated = p != c.position && !after_caret(tokens, p) && tokens[p].kind == tokens[c.position].kind &&
                           tokens[p].text == tokens[c.position].text;
            if (!repeated) out.push_back(Binding{c.name, SlotBinding{c.read, c.position}});
        }
        return out;
    }

    // A check whose question differs from the form's at exactly one token: its tokens, its inputs
    // and that position. Any other check confirms and refutes nothing.
    struct OneChange {
        std::vector<Token> tokens;
        // Points into the check's JSON, which must outlive this object.
        const json::Value* inputs;
        std::size_t at;
    };
    std::optional<OneChange> one_change(const json::Value& check) const {
        if (!check.is_object()) return std::nullopt;
        const json::Value* cq = check.find("q");
        const json::Value* ci = check.find("inputs");
        if (!cq || !cq->is_string() || !ci || !ci->is_object()) return std::nullopt;
        auto ctoks = trimmed_tokens(cq->as_string());
        if (ctoks.size() != form_.tokens.size()) return std::nullopt;
        // Tokens are compared by their raw text, so a changed spelling counts as a difference just
        // as a changed number does.
        std::vector<std::size_t> differ;
        for (std::size_t p = 0; p < ctoks.size(); ++p)
            if (ctoks[p].raw != form_.tokens[p].raw) differ.push_back(p);
        // No difference at all is refused too, since such a check changes no number that could be
        // tied to an input.
        if (differ.size() != 1) return std::nullopt;
        return OneChange{std::move(ctoks), ci, differ[0]};
    }

    // Keeps the bindings that some check confirms and none refutes.
    void confirm(std::vector<Binding>& bindings, const json::Array& checks) const {
        // A name can enter both lists through different checks; one refutation then outweighs any
        // number of confirmations.
        std::vector<std::string> confirmed, refuted;
        auto add = [](std::vector<std::string>& set, const std::string& n) {
            if (std::find(set.begin(), set.end(), n) == set.end()) set.push_back(n);
        };
        for (std::size_t k = 0; k < checks.size() && k < max_checks; ++k) {
            const auto check = one_change(checks[k]);
            if (!check) continue;
            std::vector<const Binding*> at;
            for (const auto& b : bindings)
                if (b.slot.position == check->at) at.push_back(&b);
            // The check changed a token that no binding reads, so it says nothing about them.
            if (at.empty()) continue;
            auto changed = changed_inputs(check->inputs->as_object());
            // Every binding at the place must account for one changed input. If a and b are read
            // from "[2, 3]", a check with "[4, 5]" can confirm both, but one with "[4, 3]" changes
            // a alone and so refutes both.
            bool ok = at.size() == changed.size();
            for (std::size_t j = 0; j < at.size() && ok; ++j)
                ok = confirm_by_check(*at[j], changed, check->tokens, *check->inputs);
            for (const Binding* b : at) add(ok ? confirmed : refuted, b->name);
        }
        auto has = [](const std::vector<std::string>& set, const std::string& n) {
            return std::find(set.begin(), set.end(), n) != set.end();
        };
        // A binding whose token no check has changed is dropped as well, and its input then
        // becomes a fixed slot.
        std::erase_if(bindings, [&](const Binding& b) { return !has(confirmed, b.name) || has(refuted, b.name); });
    }

    // An input whose number the question states more than once (or that also stands in another
    // input's list) is bound where a check changes that number alone and reads back as the check's
    // value, provided no check changes that place for another input.
    std::vector<Binding> settled_by_checks(const std::vector<Candidate>& all, const std::vector<Binding>& bound,
                                           const json::Array& checks) const {
        struct Read {
            std::vector<std::string> changed;
            OneChange check;
        };
        // The checks are compared with the form once, since each one is consulted again for every
        // candidate.
        std::vector<Read> reads;
        for (std::size_t k = 0; k < checks.size() && k < max_checks; ++k)
            if (auto check = one_change(checks[k]))
                reads.push_back(Read{changed_inputs(check->inputs->as_object()), std::move(*check)});
        // Inputs and places already bound are left alone, so the result can be appended to bound
        // without giving an input two slots.
        auto taken = [&](const std::string& name, std::size_t position) {
            return std::any_of(bound.begin(), bound.end(),
                               [&](const Binding& b) { return b.name == name || b.slot.position == position; });
        };
        std::vector<Binding> out;
        // Take "a 5 m rope and a 5 kg mass" with both inputs equal to 5: each input has two
        // candidate places. A check that turns the first 5 into 7 and changes the length alone
        // supports the length there and rules the mass out at that place.
        for (const auto& [name, value] : inputs_) {
            std::optional<Binding> chosen;
            bool clear = true;
            for (const Candidate& c : all) {
                if (c.name != name || taken(c.name, c.position)) continue;
                Binding b{c.name, SlotBinding{c.read, c.position}};
                bool confirmed = false, refuted = false;
                for (const Read& r : reads) {
                    if (r.check.at != c.position) continue;
                    if (r.changed.size() == 1 && r.changed[0] == name &&
                        confirm_by_check(b, r.changed, r.check.tokens, *r.check.inputs))
                        confirmed = true;
                    else
                        refuted = true;
                }
                if (!confirmed || refuted) continue;
                // Two places that both pass leave the choice open, so the input is not bound at
                // all.
                if (chosen) clear = false;
                chosen = std::move(b);
            }
            if (chosen && clear) out.push_back(std::move(*chosen));
        }
        return out;
    }

  private:
    const Model& model_;
    const FormTemplate& form_;
    const json::Object& inputs_;
    const RelationSpec* relation_;

    // Handles inputs given as plain JSON. The readings are tried in order and the first that fits
    // is taken, so a token yields at most one candidate per input, except that a list can yield
    // one for each matching element.
    void add_candidates(std::vector<Candidate>& out, std::size_t i, const std::string& name,
                        const json::Value& value) const {
        const auto& tokens = form_.tokens;
        const Token& tok = tokens[i];
        if (tok.kind == TokenKind::Number) {
            double t = tok.value;
            if (value.is_number()) {
                double v = value.as_double();
                if (close(t, v)) {
                    out.push_back({name, i, std::nullopt, slot_read::Plain{integer_text(value)}});
                } else if (i + 1 < tokens.size() && tokens[i + 1].raw == "%" && close(percent_value(tok), v)) {
                    // The input is the fraction: "5 %" stands for a documented 0.05.
                    out.push_back({name, i, std::nullopt, slot_read::Percent{}});
                } else if (auto u = read_unit_after(tokens, i); u && close(t * u->unit.factor + u->unit.offset, v)) {
                    // The input is the converted number. With a factor of 1/3.6, "36 km/h" fits a
                    // documented 10.
                    out.push_back({name, i, std::nullopt, slot_read::ToSi{u->text}});
                }
            } else if (value.is_string()) {
                if (auto unit = unit_of_text(value.as_string(), t)) {
                    auto u = read_unit_after(tokens, i);
                    // The unit must be spelled as in the documented text; no conversion is tried,
                    // so "5000 m" does not match an input "5 km".
                    if (u && u->text == *unit)
                        out.push_back({name, i, std::nullopt, slot_read::WithUnit{*unit, false}});
                } else if (takes_integer(name) && whole_number_text(value.as_string(), t)) {
                    // The package documents an integer input as the text of its number ("10").
                    out.push_back({name, i, std::nullopt, slot_read::Plain{true, true}});
                }
            }
            return;
        }
        auto list = parse_number_list(tok.raw);
        if (!list) return;
        if (value.is_array()) {
            if (numbers_close(*list, value)) out.push_back({name, i, std::nullopt, slot_read::WholeList{}});
        } else if (value.is_string()) {
            std::string w(utext::trim_white(value.as_string()));
            bool bracketed = w.starts_with('[');
            // Brackets are added for parsing alone; bracketed records how the documented text was
            // written.
            auto documented = parse_number_list(bracketed ? w : "[" + w + "]");
            if (documented && numbers_close(*list, *documented))
                out.push_back({name, i, std::nullopt, slot_read::ListText{bracketed}});
        } else if (value.is_number()) {
            double v = value.as_double();
            const auto& items = list->as_array();
            // Each equal element becomes a candidate of its own. For "[2, 2]" an input of 2 gets
            // two, and unambiguous then rejects both.
            for (std::size_t k = 0; k < items.size(); ++k)
                if (items[k].is_number() && close(items[k].as_double(), v))
                    out.push_back({name, i, k, slot_read::Element{k, integer_text(value)}});
        }
    }

    // The first procedure with the form's key decides; a key or input name that is not found
    // counts as not integer.
    bool takes_integer(const std::string& name) const {
        for (const ProcedureSpec& p : model_.procedures) {
            if (p.key != form_.key) continue;
            for (const InputSpec& in : p.inputs)
                if (in.symbol == name) return in.type == "integer";
            return false;
        }
        return false;
    }

    // A documented text that is a whole number alone ("10", not "10.0" or "10 kg"), equal to t.
    static bool whole_number_text(const std::string& s, double t) {
        const std::string_view w = utext::trim_white(s);
        const std::string_view digits = !w.empty() && (w[0] == '-' || w[0] == '+') ? w.substr(1) : w;
        // Any 18 digits fit into a signed 64-bit integer, so the cap rules out overflow without
        // parsing.
        if (!utext::is_ascii_digits(digits) || digits.size() > 18) return false;
        const auto stoks = tokenize_question(w);
        return stoks.size() == 1 && stoks[0].kind == TokenKind::Number && close(stoks[0].value, t);
    }

    // The unit of a documented text such as "5 kg" whose number is t; nothing for a bare number.
    static std::optional<std::string> unit_of_text(const std::string& s, double t) {
        auto stoks = tokenize_question(s);
        if (stoks.empty() || stoks[0].kind != TokenKind::Number || !close(stoks[0].value, t)) return std::nullopt;
        std::string_view w = utext::trim_white(s);
        // The number's length in bytes is taken from the token: in "5 kg" the cut is 1 and "kg" is
        // left after trimming.
        std::size_t cut = stoks[0].raw.size();
        // The token's raw text may differ in length from the written one. A cut past the end, or
        // on a UTF-8 continuation byte (10xxxxxx), would split the text wrongly, so no unit is
        // reported.
        if (cut > w.size() || (cut < w.size() && (static_cast<unsigned char>(w[cut]) & 0xC0) == 0x80))
            return std::nullopt;
        std::string_view r = utext::trim_white(w.substr(cut));
        if (r.empty()) return std::nullopt;
        return std::string(r);
    }

    // Compares the number, converted by its unit, with the documented {"si": s}. A number whose
    // unit does not fit the kind is refused unless the kind is dimensionless, in which case the
    // number is taken as it stands with an empty unit.
    void add_relation_candidate(std::vector<Candidate>& out, std::size_t i, const std::string& name,
                                const json::Value& value) const {
        const Token& tok = form_.tokens[i];
        if (tok.kind != TokenKind::Number) return;
        const KindSpec* kind = symbol_kind(model_, *relation_, name);
        double s;
        if (!kind || !si_of(value, s)) return;
        double t = tok.value, x;
        std::string unit;
        auto u = read_unit_after(form_.tokens, i);
        if (u && same_dimension(u->unit.dim, kind->dim)) {
            x = t * u->unit.factor;
            // A difference takes no offset. With factor 1 and offset 273.15, a written 20 is
            // 293.15 as a temperature but 20 as a temperature change.
            if (!kind->difference) x = x + u->unit.offset;
            unit = u->text;
        } else if (is_dimensionless(kind->dim)) {
            x = t;
        } else {
            return;
        }
        // The plain sign is tried first, so zero is not marked as negated. The second case covers
        // a question that states a magnitude, such as 3, for a documented value of -3.
        if (close(x, s))
            out.push_back({name, i, std::nullopt, slot_read::WithUnit{unit, false}});
        else if (close(-x, s))
            out.push_back({name, i, std::nullopt, slot_read::WithUnit{unit, true}});
    }

    // Names that one object lacks or whose values differ between the documented and the check inputs.
    std::vector<std::string> changed_inputs(const json::Object& check) const {
        std::vector<std::string> out;
        auto add = [&](const std::string& n) {
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        };
        // Two passes are needed: this one finds inputs that are missing from the check or differ
        // in it, the next one finds inputs the check adds.
        for (const auto& [name, value] : inputs_) {
            const json::Value* other = member(check, name);
            if (!other || !values_agree(value, *other, relation_ != nullptr)) add(name);
        }
        for (const auto& [name, value] : check)
            if (!member(inputs_, name)) add(name);
        return out;
    }

    // The check question, read through a template with this one slot, gives the check's value.
    bool confirm_by_check(const Binding& b, const std::vector<std::string>& changed, const std::vector<Token>& ctoks,
                          const json::Value& check_inputs) const {
        // A token that changed while this input kept its value cannot be the place the input is
        // read from.
        if (!changed.empty() && std::find(changed.begin(), changed.end(), b.name) == changed.end()) return false;
        // The template is built from the check's own tokens, so the text around the slot agrees
        // with itself and the outcome depends on how the slot reads its token.
        FormTemplate one{ctoks, std::vector<bool>(ctoks.size(), false), "SOLVED", form_.key, {}, std::nullopt};
        one.slots.push_back(FormSlot{b.name, b.slot});
        auto m = match_form(one, ctoks);
        if (!m || m->empty()) return false;
        const InputValue& read = m->front().second;
        json::Value value;
        if (!relation_) {
            value = form_value_json(read);
        } else {
            const KindSpec* kind = symbol_kind(model_, *relation_, b.name);
            const std::string* text = read.as_text();
            if (!kind || !text) return false;
            // A relation's input comes back as text with its unit, so it is taken apart again and
            // converted by the same offset rule as in add_relation_candidate. The two must stay in
            // step, or correct bindings would be refuted.
            auto rtoks = tokenize_question(*text);
            if (rtoks.empty() || rtoks[0].kind != TokenKind::Number) return false;
            double x = rtoks[0].value;
            if (auto u = read_unit_after(rtoks, 0)) {
                x = x * u->unit.factor;
                if (!kind->difference) x = x + u->unit.offset;
            }
            json::Object si;
            si.emplace_back("si", json::Value::from_double(x));
            value = json::Value(std::move(si));
        }
        // A check that does not state this input cannot confirm it.
        const json::Value* d = check_inputs.find(b.name);
        return d && values_agree(value, *d, relation_ != nullptr);
    }
};

} // namespace

bool same_dimension(const Dimension& a, const Dimension& b) { return a == b; }

bool is_dimensionless(const Dimension& d) {
    return std::all_of(d.exps.begin(), d.exps.end(), [](const Ratio& r) { return r == Ratio::integer(0); });
}

// The text grows token by token, and the last version that parses wins. For the tokens m, /, s, ^,
// 2 the best reading moves from "m" to "m/s" to "m/s^2", with a span of 5. A version that fails to
// parse does not stop the search, since a longer one may succeed.
std::optional<UnitRun> read_unit_after(std::span<const Token> tokens, std::size_t position) {
    std::optional<UnitRun> best;
    std::string text;
    for (std::size_t j = 1; j <= max_unit_tokens && position + j < tokens.size(); ++j) {
        const Token& k = tokens[position + j];
        // The first token may stand apart from the number, but the rest must be joined to it, so
        // "5 m long" reads "m" and leaves "long" out.
        if (j >= 2 && k.spaced) break;
        if (k.kind == TokenKind::List) break;
        if (k.kind == TokenKind::Symbol) {
            // Directly after the number only a percent or degree sign may open a unit; a "/" or
            // "-" there belongs to the sentence or to a calculation.
            bool ok = j == 1 ? k.raw == "%" || k.raw == "\u00b0" : is_unit_symbol(k.raw);
            if (!ok) break;
        }
        // A number right after the number starts no unit; further on it can be an exponent.
        if (k.kind == TokenKind::Number && j == 1) break;
        text += k.raw;
        char last = text.back();
        // A text that ends in an operator or an open bracket is incomplete, so it is not parsed
        // and the best reading so far stands.
        if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
        if (auto u = parse_unit_expr(text)) best = UnitRun{text, j, *u};
    }
    return best;
}

// Gives nothing for a malformed form. A form whose outcome is not "SOLVED", or is absent, yields a
// template with its tokens and outcome but no key or slots.
std::optional<FormTemplate> build_form_templates(const Model& model, const json::Value& form) {
    if (!form.is_object()) return std::nullopt;
    const json::Value* q = form.find("q");
    if (!q || !q->is_string()) return std::nullopt;
    FormTemplate out;
    out.tokens = trimmed_tokens(q->as_string());
    // Kept as long as the tokens, since both are indexed by the same position.
    out.unit_marks.assign(out.tokens.size(), false);
    const json::Value* outcome = form.find("outcome");
    if (outcome && outcome->is_string()) out.outcome = outcome->as_string();
    if (out.outcome != "SOLVED") return out;

    const json::Value* key = form.find("key");
    if (!key || !key->is_string() || key->as_string().empty()) return std::nullopt;
    out.key = key->as_string();
    const json::Value* inputs = form.find("inputs");
    if (!inputs || !inputs->is_object()) return std::nullopt;
    const RelationSpec* relation = find_relation(model, out.key);

    // Builder reads the tokens and the key through its reference to out, so both have to be set by
    // now.
    Builder builder(model, out, inputs->as_object(), relation);
    auto bindings = builder.unambiguous(builder.candidates());
    const json::Value* checks = form.find("checks");
    // Without a checks array the unambiguous bindings stand as they are. With one, even an empty
    // one, each of them needs a confirming check.
    if (checks && checks->is_array()) {
        auto all = builder.candidates();
        // Runs before confirm, while bindings still holds the ones about to be dropped; their
        // places and names therefore stay taken and are not handed out again.
        auto settled = builder.settled_by_checks(all, bindings, checks->as_array());
        builder.confirm(bindings, checks->as_array());
        // Appended after confirm because settled_by_checks has already required a confirming check
        // and no refuting one for each of these.
        bindings.insert(bindings.end(), settled.begin(), settled.end());
    }

    // Every documented input gets exactly one slot, in the order of the documented inputs.
    for (const auto& [name, value] : inputs->as_object()) {
        auto b = std::find_if(bindings.begin(), bindings.end(), [&](const Binding& x) { return x.name == name; });
        if (b != bindings.end()) {
            const std::string* unit = nullptr;
            if (auto* w = std::get_if<slot_read::WithUnit>(&b->slot.read)) unit = &w->unit;
            if (auto* s = std::get_if<slot_read::ToSi>(&b->slot.read)) unit = &s->unit;
            // The binding was made under this unit, so its tokens are marked as fixed wording. For
            // "5 kg" with the number at position 3 the span is 1 and position 4 is marked. An
            // empty unit, as for a bare dimensionless number, marks nothing.
            if (unit && !unit->empty()) {
                if (auto run = read_unit_after(out.tokens, b->slot.position))
                    for (std::size_t p = b->slot.position + 1;
                         p <= b->slot.position + run->span && p < out.unit_marks.size(); ++p)
                        out.unit_marks[p] = true;
            }
            out.slots.push_back(FormSlot{name, b->slot});
        } else if (relation) {
            // A relation's fixed slot holds the bare SI number, not the object around it. Without
            // that number there is no value to fall back on, so the whole form is given up.
            const json::Value* si = value.is_object() ? value.find("si") : nullptr;
            if (!si || !si->is_number()) return std::nullopt;
            out.slots.push_back(FormSlot{name, *si});
        } else {
            out.slots.push_back(FormSlot{name, value});
        }
    }
    const json::Value* target = form.find("target");
    if (target && target->is_string()) out.target = target->as_string();
    return out;
}

} // namespace qo
