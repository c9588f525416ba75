#pragma once
// The question reader: reads a question in words or in the form of a documented question.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qo/coerce.hpp"
#include "qo/json.hpp"
#include "qo/pack.hpp"
#include "qo/units.hpp"

namespace qo {

// Tokens and words.

enum class TokenKind : std::uint8_t { Word, Number, List, Symbol };

struct Token {
    std::string text;                                        // lower case; for a tuple of numbers its normalised text
    std::string raw;                                         // as written in the folded question
    double value = std::numeric_limits<double>::quiet_NaN(); // a Number's value; NaN for any other token
    bool spaced = false;                                     // at the start of the text or after white space
    TokenKind kind = TokenKind::Symbol;
};

inline constexpr std::size_t max_question_chars = 2000;
inline constexpr std::size_t max_question_tokens = 400;

// Folds typographic characters to ASCII and splits the first 2000 characters into at most 400
// tokens. Invalid UTF-8 is read with replacement characters.
std::vector<Token> tokenize_question(std::string_view text);

// The normalised words of a text, stop words left out, in order, repeats kept.
std::vector<std::string> question_words(std::string_view text);

// One word with plural endings dropped and a Greek letter spelled out.
std::string normalize_word(std::string_view word);

// The core of a question: [start, end) without leading polite phrases and closing punctuation.
std::pair<std::size_t, std::size_t> trim_question(std::span<const Token> tokens);

extern const std::array<std::string_view, 110> StopWords;
bool is_stop_word(std::string_view word);

extern const std::array<std::array<std::string_view, 2>, 19> LeadingPhrases; // a one-word phrase has "" second

// Number lists.

// A list of numbers written in a question: JSON first, then a lenient reading; at most 2000
// elements per list and three levels deep. A text in parentheses reads as the same list in brackets.
std::optional<json::Value> parse_number_list(std::string_view text);

// Two numbers, or two lists of the same shape, equal within a relative 1e-9.
bool numbers_close(const json::Value& a, const json::Value& b);

// Documented-question templates.

// How a slot reads the token at its position; the alternatives are in their documented order.
namespace slot_read {
struct Plain {
    bool integer = false; // read as a 64-bit integer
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

// Documented-question matching.

using FormMatch = std::vector<std::pair<std::string, InputValue>>;

// The values a question gives the template's slots, when it is the template's question.
std::optional<FormMatch> match_form(const FormTemplate& form, std::span<const Token> tokens);

// An input value as JSON: floats in their shortest form (5.0 stays 5.0), non-finite as null.
json::Value form_value_json(const InputValue& value);

// Exact JSON equality: numbers by their text (5 is not 5.0), object members in any order.
bool json_equal(const json::Value& a, const json::Value& b);

// A value read against a documented value, within a relative 1e-6; si_mode compares {"si": x} objects.
bool values_agree(const json::Value& a, const json::Value& b, bool si_mode);

// Two token lists of equal length: numbers within 1e-9, other tokens by their raw text.
bool token_lists_agree(std::span<const Token> a, std::span<const Token> b);

// A word that reads as a symbol (short, or with an inner capital): matched exactly as written.
bool is_symbol_like(const Token& token);

std::string strip_white_space(std::string_view text);

} // namespace qo
