#pragma once
// The numbers and lists a question states, each read as written or left unread with a note.
#include "ask/forms.hpp"
#include "ask/tokens.hpp"
#include "qo/text/json.hpp"
#include "qo/text/user_list.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qo {

// The question as its tokens hold it: the white space before each token and its raw text, joined,
// so that a number is read from the text as written, across the tokens it spans ("1,000"); and the
// same as typed, which the notes quote.
struct QuestionText {
    std::string text;                  // folded
    std::vector<std::size_t> starts;   // where each token's raw text starts in `text`
    std::string typed;                 // as typed
    std::vector<std::size_t> typed_at; // per byte of `text` and its end, where that character stands in `typed`

    explicit QuestionText(std::span<const Token> tokens);
    // The number of tokens that start before byte `offset`.
    std::size_t tokens_before(std::size_t offset) const;
    // The typed text of the folded bytes [from, to).
    std::string_view typed_between(std::size_t from, std::size_t to) const;
};

// A number stated in a question, and whether the reader takes it as a value.
struct StatedNumber {
    std::size_t first = 0; // its first token, the marks written before it included
    std::size_t last = 0;  // its last token: a unit is read after it
    // One past its last token that is read with it (its percent, its unit, the year or a period,
    // its currency), or one past what is not read. The words around it begin here.
    std::size_t end = 0;
    // Where the clause of a value read ends: the token of the separator, binding or phrase that
    // ends it, past the words that describe the value; the token count at the question's end.
    std::size_t clause_end = 0;
    std::string written; // as typed: "1,000", "−5", "$1,000"
    std::string plain;   // written plainly: "1000", "-5", "1000"
    double value = std::numeric_limits<double>::quiet_NaN();
    bool percent = false;                                         // a "%", "percent" or "per cent" stands after it
    double hundredths = std::numeric_limits<double>::quiet_NaN(); // its value with the "%": the exponent moved
    std::optional<UnitRun> unit; // the unit written after it, for unit_suits to judge; none after a percent
    bool years = false;          // its read run writes the year as its unit: "10 years", "10-year"
    // What its read run or its describing words say of it that only some inputs take, as typed,
    // for the binding to judge: the year as a rate's period ("per year", "p.a."), "effective", a
    // period named by the input's own words ("monthly" of "m = 12 monthly"), and its percent.
    std::optional<std::string> per_year;
    std::optional<std::string> effective;
    std::optional<std::string> period;
    std::string percent_written; // "%", " percent"
    // The currency written with it, as typed ("$", "USD", "Rs."), and whether before the number.
    std::optional<std::string> currency;
    bool currency_before = false;
    std::optional<std::string> unread;        // the note when it is not taken as a value
    std::optional<std::string> decimal_comma; // the text it is unread as, when that has a decimal comma ("1,5")
};

// Whether a number's unit suits an input of the kind: a kind with units takes a unit of its
// dimension; a pure number takes no unit, a pure one, or the year, read as the number of years.
bool unit_suits(const Dimension& kind, const std::optional<UnitRun>& unit);

// Words before a number that name its currency, as typed: "Rs.", "USD", "US$".
bool is_currency_words(std::string_view text);

// The notes on what a question states that the reader does not take.
namespace note {
// What is written around a number that the reader does not read, and so does not take the number:
// what it is (a sign, a word, a text, or what the table calls it: a scale, a unit of time, a
// period), the text as typed, then the code points of its characters that are not ASCII (a font
// may lack them), then the number as typed.
inline constexpr std::string_view UnreadRightAfter = "the {} '{}'{} right after {} is not read";
inline constexpr std::string_view UnreadAfter = "the {} '{}'{} after {} is not read";
inline constexpr std::string_view SignBefore = "the sign '{}'{} right before {} is not read";
inline constexpr std::string_view TextBefore = "the text '{}'{} right before {} is not read";
inline constexpr std::string_view SignApart = "the sign '{}'{} stands apart from {}, so neither is read";
// A number glued to a word before it ("c.10", "Rs.1000" read as ".1000"), or a value written with
// other digits or glued to a word ("minus1000"): the text as typed and its code points.
inline constexpr std::string_view NotANumber = "the text '{}'{} is not read as a number";
// A list whose commas may group digits or separate entries: the list, and how it reads each way.
inline constexpr std::string_view ListTwoWays =
    "the list '{}' reads two ways, as [{}] or as [{}]: write the one meant as it is shown here";
// A word of the table that changes what a value means, standing where no value reads it: what it
// is, the words as typed and their code points; the second for words of a phrase.
inline constexpr std::string_view ChangesValue =
    "the {} '{}'{} changes what a value means in a way this reader does not read";
inline constexpr std::string_view ChangeValue =
    "the words '{}'{} change what a value means in a way this reader does not read";
// The number as written, then kDecimalCommaAdvice.
inline constexpr std::string_view DecimalComma = "{} is not read: {}";
// A sign or text in a list that no entry of a list takes, as typed, and the list as typed.
inline constexpr std::string_view ListMark = "the {} '{}'{} in the list '{}' is not read";
// A list whose commas group digits as well as separate entries, and which does not read so.
inline constexpr std::string_view ListCommas = "the list '{}' is not read: it separates its entries with \", \", "
                                               "so a comma between digits groups them in threes; write 1,000 or 1000";
} // namespace note

// The note on a value that is no number this reader reads, as typed ("c.10", "minus1000", "١٠").
std::string not_a_number_note(std::string_view typed);

// The note on a number written with a decimal comma, and what to write instead.
std::string decimal_comma_note(std::string_view text, std::string_view advice);

// The words that describe a value without changing it: the normalised words of the capability's
// own texts for the input it may be given ("payment" of "20 payments").
using DescribingWords = std::unordered_set<std::string>;

// The number at token `position`, judged by the words of its clause: a number token, or the marks
// written before one (a sign, a currency sign). Nothing when no number stands there. The number is
// a value only when its clause holds nothing but, in order:
// - before it, at most one sign and one currency sign;
// - the number, read whole by the grammar a field reads ("1,000" and "1 000" are 1000, "0,5" is a
//   decimal comma);
// - its read run: its "%", "percent" or "per cent"; a unit of a kind with units, which the binding
//   judges; what the table reads (the year as unit or period, a currency) and an ordinal suffix;
// - the words of `describing`, and remarks in brackets made of them and of read words;
// and then the clause's end: a "," or ";" outside a number, a sentence end, a closing bracket,
// another binding, or a word that begins another phrase which states a value or names a thing
// ("at 5%", "for 10 years", "with i = …", "for the deposit"). The words of `describing` may be
// words of the table ("m = 12 monthly" where m's texts say "12 = monthly"). This is the one judge
// of a single value: a list's entries may be judged by it too.
// Anything else leaves it unread, with a note that quotes it as typed: a scale, another unit of
// time or period, a percent-like word, a word it does not know, another number ("10 years 6
// months"), what joins it to something else ("3 per 1000", "10% of the loss", "10 and a half
// years"), another mark before it, text glued to it.
std::optional<StatedNumber> read_stated_number(const QuestionText& question, std::span<const Token> tokens,
                                               std::size_t position, const DescribingWords* describing = nullptr);

// One entry of a question's list, as typed ("-$500", "5%", "2,000 thousand"), judged as
// read_stated_number judges one value written alone: its value, a percent's hundredths; or the
// note on what stands around its number (a scale, a unit, a word it does not know, what follows the
// end of its clause); or neither where no number starts the entry.
struct JudgedEntry {
    std::optional<double> value;
    std::optional<std::string> note;
};
JudgedEntry judge_list_entry(std::string_view entry, const DescribingWords* describing = nullptr);

// The first word or phrase of the table that changes what a value means wherever it stands in the
// question ("compounded", "monthly", "in months", "thousands", "simple interest", "each year", a
// word a letter away from one, "(k)", "i(12)"), outside the tokens `skip` marks (a value's own,
// noted with it) and not the capability's own words (`own`, asked of the normalised words of a
// phrase, little words aside, with the token it starts at): the note that quotes it as typed, or
// nothing.
using OwnWord = std::function<bool(const std::vector<std::string>& words, std::size_t token)>;
std::optional<std::string> unread_qualifier(const QuestionText& question, std::span<const Token> tokens,
                                            const std::vector<bool>& skip, const OwnWord& own);

// The tokens with each number written with digit groups ("100,000", "1 000", "1_000") joined into
// one number token, written plainly: the documented questions are matched with such numbers as a
// field reads them. Nothing when no number of the tokens is grouped.
std::optional<std::vector<Token>> join_grouped_numbers(std::span<const Token> tokens);

// Number lists.

// A list of numbers written in a question, in brackets, or in parentheses as the same list in
// brackets: read as the reader of lists reads one (read_bracketed_list), at most 2000 elements a
// list and three levels deep, the numbers of a list written as JSON keeping their own texts. A list
// whose commas also group digits ("[1,000, 2,000]") is read as its writer grouped it, or not at all.
// An entry that is no bare number is judged as one value (judge_list_entry): "[-$500, 5%]" is
// [-500, 0.05], and "[2,000 thousand]" no list.
std::expected<json::Value, ListRefusal> read_number_list(std::string_view text);
// The same list with its entries read by the grammar alone, as a field reads the list's text: what
// a documented question's list hands to the field it fills ("[$1,000]" is none).
std::optional<json::Value> parse_number_list(std::string_view text);
// The note on a list of the question that read_number_list refuses.
std::string number_list_note(std::string_view text, const ListRefusal& refusal);
// The note on an entry at fault of a question's list, both as typed: how the list's commas read
// where they are the trouble, else what stands around the entry's number, else a mark no entry takes.
// `grouping`: another entry of the list groups its digits with a comma.
std::string list_entry_note(std::string_view list, std::string_view entry, EntryFault fault, bool grouping);

// The note on the first sign of a list that is none of its numbers' marks ("$" of "[$1,000,
// $2,000]"), or nothing when every character is one a list of numbers may hold or the first other
// text is a word ("[1, a]" is no list of numbers).
std::optional<std::string> list_mark_note(std::string_view list);

// Two numbers, or two lists of the same shape, equal within a relative 1e-9.
bool numbers_close(const json::Value& a, const json::Value& b);

} // namespace qo
