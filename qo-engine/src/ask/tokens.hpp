#pragma once
// The question's tokens and words: the tokeniser, stop words, polite phrases and the normalised
// words a question is scored and read by.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo {

enum class TokenKind : std::uint8_t { Word, Number, List, Symbol };

struct Token {
    std::string text;                                        // lower case; for a tuple of numbers its normalised text
    std::string raw;                                         // as written in the folded question
    double value = std::numeric_limits<double>::quiet_NaN(); // a Number's value; NaN for any other token
    bool spaced = false;                                     // at the start of the text or after white space
    TokenKind kind = TokenKind::Symbol;
    std::string space; // the white space written between the token before it and this one, folded
    // The same two as typed, before folding ("·" where `raw` holds "*"): what a note quotes. A
    // character that folds to two ("≤" to "<=") is typed by the first of the two tokens.
    std::string typed{};
    std::string typed_space{};
};

// Where a "+" or "-" starts a number rather than standing between two things: after white space,
// an opening bracket, a separator or a relation ("x = -5", "[-1, -2]", "(-3", "x<-1").
constexpr bool sign_may_follow(char32_t c) {
    switch (c) {
    case U'(':
    case U'[':
    case U'{':
    case U',':
    case U'=':
    case U':':
    case U';':
    case U'<':
    case U'>': return true;
    default: return false;
    }
}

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

// The value of a number token written before "%", as the grammar of a number reads the two: its
// decimal exponent lowered by 2, so "1.1%" is the double of "0.011", not 1.1 / 100.
double percent_value(const Token& number);

extern const std::array<std::string_view, 110> StopWords;
bool is_stop_word(std::string_view word);

extern const std::array<std::array<std::string_view, 2>, 19> LeadingPhrases; // a one-word phrase has "" second

// A word that reads as a symbol (short, or with an inner capital): matched exactly as written.
bool is_symbol_like(const Token& token);

// The text without its white space, but where white space stands between a number and the digits
// after it: between digit groups ("1 000") it goes as well; otherwise it stays as one blank, as the
// separator of two numbers, so "[1 2]" never reads as "[12]" nor "[5 .5]" as "[5.5]".
std::string strip_white_space(std::string_view text);

} // namespace qo
