#pragma once
// The numbers and lists a question states, each read as written or left unread with a note.
#include "ask/tokens.hpp"
#include "qo/text/json.hpp"
#include "qo/text/user_list.hpp"

#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

// The question as its tokens hold it: the white space before each token and its raw text, joined,
// so that a number is read from the text as written, across the tokens it spans ("1,000").
struct QuestionText {
    std::string text;
    std::vector<std::size_t> starts; // where each token's raw text starts in `text`

    explicit QuestionText(std::span<const Token> tokens);
    // The number of tokens that start before byte `offset`.
    std::size_t tokens_before(std::size_t offset) const;
};

// How a stated number is read: whole, with the grammar a field reads, where an input takes one
// number ("1,000" and "1 000" are 1000, "0,5" is a decimal comma); or as the number token it is,
// where a comma or a space separates the entries of a list.
enum class NumberReading { whole, entry };

// A number stated in a question, and whether the reader takes it as a value.
struct StatedNumber {
    std::size_t first = 0;    // its first token, the marks written before it included
    std::size_t last = 0;     // its last token: a unit is read after it
    std::size_t end = 0;      // one past the last token it uses: the number, its percent, or what is not read
    std::size_t unit_end = 0; // one past the last token of the year or period read after it ("5% p.a.")
    std::string written;      // as written: "1,000", "-5", "$1,000"
    std::string plain;        // written plainly: "1000", "-5", "1000"
    double value = std::numeric_limits<double>::quiet_NaN();
    bool percent = false;                                         // a "%", "percent" or "per cent" stands after it
    double hundredths = std::numeric_limits<double>::quiet_NaN(); // its value with the "%": the exponent moved
    std::optional<std::string> unread;                            // the note when it is not taken as a value
    std::optional<std::string> decimal_comma; // the text it is unread as, when that has a decimal comma ("1,5")
};

// The notes on what a question states that the reader does not take.
namespace note {
// What is written around a number that the reader does not read, and so does not take the number:
// the sign or text as written, then the code points of its characters that are not ASCII (a font
// may lack them), then the number as written.
inline constexpr std::string_view UnreadSign = "the sign '{}'{} right after {} is not read";
inline constexpr std::string_view UnreadText = "the text '{}'{} right after {} is not read";
inline constexpr std::string_view SpacedSign = "the sign '{}'{} after {} is not read";
inline constexpr std::string_view SpacedWord = "the word '{}'{} after {} is not read";
inline constexpr std::string_view SpacedText = "the text '{}'{} after {} is not read";
inline constexpr std::string_view SignBefore = "the sign '{}'{} right before {} is not read";
inline constexpr std::string_view TextBefore = "the text '{}'{} right before {} is not read";
inline constexpr std::string_view SignApart = "the sign '{}'{} stands apart from {}, so neither is read";
// A list whose commas may group digits or separate entries: the list, and how it reads each way.
inline constexpr std::string_view ListTwoWays =
    "the list '{}' reads two ways, as [{}] or as [{}]: write the one meant as it is shown here";
// The number as written, then kDecimalCommaAdvice.
inline constexpr std::string_view DecimalComma = "{} is not read: {}";
// A list whose commas group digits as well as separate entries, and which does not read so.
inline constexpr std::string_view ListCommas = "the list '{}' is not read: it separates its entries with \", \", "
                                               "so a comma between digits groups them in threes; write 1,000 or 1000";
} // namespace note

// The note on a number written with a decimal comma, and what to write instead.
std::string decimal_comma_note(std::string_view text, std::string_view advice);

// The number at token `position`: a number token, or the marks written before one (a sign, a
// currency sign). It is a value only when its whole clause, from its binding to the next separator
// (a "," or ";" outside a number, "and", another binding, a sentence end, a closing bracket or the
// end) holds nothing but: at most one sign and one currency sign before it; the number; its "%",
// "percent" or "per cent"; the year as its unit or period ("10 years", "5% p.a."); words that name
// no quantity. Anything else (a scale, another unit of time, a percent-like word, another number
// right after it, another mark before it, text glued to it) leaves it unread, with a note that
// names that text. Where a list may stand (NumberReading::entry), a comma and another number end
// the clause. Nothing when no number stands there.
std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, NumberReading reading);

// The tokens with each number written with digit groups ("100,000", "1 000", "1_000") joined into
// one number token, written plainly: the documented questions are matched with such numbers as a
// field reads them. Nothing when no number of the tokens is grouped.
std::optional<std::vector<Token>> join_grouped_numbers(std::span<const Token> tokens);

// Number lists.

// A list of numbers written in a question, in brackets, or in parentheses as the same list in
// brackets: read as the reader of lists reads one (read_bracketed_list), at most 2000 elements a
// list and three levels deep, the numbers of a list written as JSON keeping their own texts. A list
// whose commas also group digits ("[1,000, 2,000]") is read as its writer grouped it, or not at all.
std::expected<json::Value, ListRefusal> read_number_list(std::string_view text);
std::optional<json::Value> parse_number_list(std::string_view text);
// The note on a list of the question that read_number_list refuses.
std::string number_list_note(std::string_view text, const ListRefusal& refusal);

// Two numbers, or two lists of the same shape, equal within a relative 1e-9.
bool numbers_close(const json::Value& a, const json::Value& b);

} // namespace qo
