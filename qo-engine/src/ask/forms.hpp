#pragma once
// The package's documented questions prepared for matching, and the matching of a question to them.
#include "ask/tokens.hpp"
#include "qo/model/coerce.hpp"
#include "qo/model/pack.hpp"
#include "qo/model/units.hpp"
#include "qo/text/json.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qo {

// Documented-question templates.

// How a slot reads the token at its position; the alternatives are in their documented order.
namespace slot_read {
struct Plain {
    bool integer = false; // read as a 64-bit integer
    bool text = false;    // with `integer`: given as the whole number's digits, as the package documents it
};
struct Percent {};
struct WithUnit {
    std::string unit; // appended after a space when not empty
    bool negate = false;
};
struct ToSi {
    std::string unit;
};
struct Element {
    std::size_t index = 0;
    bool integer = false;
};
struct WholeList {};
struct ListText {
    bool bracketed = false;
};
} // namespace slot_read
using SlotRead = std::variant<slot_read::Plain, slot_read::Percent, slot_read::WithUnit, slot_read::ToSi,
                              slot_read::Element, slot_read::WholeList, slot_read::ListText>;

struct SlotBinding {
    SlotRead read;
    std::size_t position = 0; // index into the template's tokens
};

// One input of a documented question: read from a token, or fixed at the documented value.
struct FormSlot {
    std::string name;
    std::variant<json::Value, SlotBinding> source;

    const SlotBinding* binding() const { return std::get_if<SlotBinding>(&source); }
};

// A documented question prepared for matching.
struct FormTemplate {
    std::vector<Token> tokens;    // the trimmed question
    std::vector<bool> unit_marks; // tokens of a unit that must be written exactly
    std::string outcome;
    std::string key; // empty for a question no capability answers
    std::vector<FormSlot> slots;
    std::optional<std::string> target;
};

// The unit written after a number: its text, the tokens it spans and its reading.
struct UnitRun {
    std::string text;
    std::size_t span = 0;
    UnitSpec unit;
};

// All eight exponents equal; every exponent 0.
bool same_dimension(const Dimension& a, const Dimension& b);
bool is_dimensionless(const Dimension& d);

// The template of one element of the package's "forms", or nothing for a form that yields none.
std::optional<FormTemplate> build_form_templates(const Model& model, const json::Value& form);

// The longest run of up to 7 tokens after the number at `position` that reads as a unit.
std::optional<UnitRun> read_unit_after(std::span<const Token> tokens, std::size_t position);

// A unit that is the year ("yr"): where a time is a pure number of years, it is read as that.
bool is_year_unit(const UnitRun& unit);

// Documented-question matching.

using FormMatch = std::vector<std::pair<std::string, InputValue>>;

// The values a question gives the template's slots, when it is the template's question.
std::optional<FormMatch> match_form(const FormTemplate& form, std::span<const Token> tokens);

// The question with the punctuation between its values written as the documented question writes
// it: a separator ",", ";", "and", ", and" or "; and" where the form has one after a value, ":" for
// the form's "=" after a name, and no "," ";" or "." after its end. Nothing when the question
// already writes the form's punctuation or cannot be aligned with it token for token.
std::optional<std::vector<Token>> respell_as_form(const FormTemplate& form, std::span<const Token> tokens);

// An input value as JSON: floats in their shortest form (5.0 stays 5.0), non-finite as null.
json::Value form_value_json(const InputValue& value);

// Exact JSON equality: numbers by their text (5 is not 5.0), object members in any order.
bool json_equal(const json::Value& a, const json::Value& b);

// A value read against a documented value, within a relative 1e-6; si_mode compares {"si": x} objects.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode);

// Two token lists of equal length: numbers within 1e-9, other tokens by their raw text.
bool token_lists_agree(std::span<const Token> a, std::span<const Token> b);

} // namespace qo
