#pragma once
// The question reader: reads a question in words or in the form of a documented question.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qo/json.hpp"

namespace qo {

// Tokens and words.

enum class TokenKind : std::uint8_t { Word, Number, List, Symbol };

struct Token {
    std::string text; // lower case; for a tuple of numbers its normalised text
    std::string raw;  // as written in the folded question
    double value;     // a Number's value; NaN for every other token
    bool spaced;      // at the start of the text or after white space
    TokenKind kind;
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

// Documented-question matching.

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
