#pragma once
// What a person writes around a number in a sentence, beside the grammar of the number itself: the
// words and signs that say how to read it ("5 percent", "10 years", "5% p.a.", "1000 dollars"),
// those that change it in a way a reader of one number does not follow ("1.5 million", "120
// months", "5% monthly", "50 basis points", "compounded"), and those that begin another phrase
// ("at", "for", "with"). A value is read only when what follows it is of the first kind; the
// second kind also changes a value from elsewhere in a question ("Interest is compounded monthly.").
#include <cstddef>
#include <optional>
#include <string_view>

namespace qo {

enum class NumberWord {
    percent,      // the number is hundredths: "%", "percent", "per cent"
    year,         // the year, the unit of every time, age and term: "years", "yrs", "y"
    year_period,  // the year as the period of a rate: "p.a.", "per annum", "annually", "effective"
    currency,     // the currency of an amount: "dollars", "euros", "USD"
    scale,        // a multiplier: "thousand", "million", "k", "bn", "lakh", "grand"
    other_time,   // a unit of time other than the year: "months", "quarters", "days"
    other_period, // a period of a rate other than the year: "monthly", "quarterly", "twice a year"
    percent_like, // a mark or word that is no percent: "basis points", "pp", "per mille", "‰"
    convention,   // interest counted otherwise than once a year: "compounded", "nominal", "simple interest"
    phrase,       // a word that begins another phrase after a value: "at", "for", "with", "and"
};

// Whether a number written with the word is read as its value: the percent, the year and its
// period, and the currency are.
constexpr bool is_read(NumberWord w) {
    return w == NumberWord::percent || w == NumberWord::year || w == NumberWord::year_period ||
           w == NumberWord::currency;
}

// Whether the word changes what a value means: every kind that is neither read nor a phrase.
constexpr bool changes_value(NumberWord w) { return !is_read(w) && w != NumberWord::phrase; }

// How a note names a word of the kind ("the scale 'million'"), or nothing where the note names it
// as a word, a sign or a text.
std::optional<std::string_view> number_word_name(NumberWord w);

struct NumberWordMatch {
    NumberWord word;
    std::size_t length = 0; // bytes of the text it spans
    // Says what it says wherever it stands in a question ("monthly", "thousands", "simple
    // interest"), not only beside a number: short marks ("k", "m", "d", "pm") are the names of
    // inputs elsewhere.
    bool alone = false;
};

// The entry of the table that the text starts with, the longest one. Letters match in any case, a
// plural "s" may follow a word, the white space between words of a phrase may be any run of
// spaces, and a word or phrase must end where a word ends ("mo" is not the start of "more").
// A nominal rate's notation ("i(12)", "j12", "i⁽¹²⁾") is a word of the table too, and so is a share
// of the year before a word of the year ("½ yearly").
std::optional<NumberWordMatch> match_number_word(std::string_view text);

// The word the text starts with, where it is one letter away (added, dropped, changed or swapped)
// from a word of six letters or more of the table that changes a value wherever it stands:
// "montly", "quaterly", "semi-anually". Nothing for a word of the table itself, or an English word.
std::optional<NumberWordMatch> match_mistyped_number_word(std::string_view text);

// A currency sign (Unicode category Sc: "$", "€", "£", "¥", "₹"), which may stand before a number.
bool is_currency_sign(char32_t c);

// A digit that is not an ASCII digit: other scripts' digits ("٣", "３"), superscripts and
// subscripts ("²"), vulgar fractions ("½") and numeral letters ("Ⅻ"): Unicode categories Nd, Nl, No.
bool is_other_digit(char32_t c);

} // namespace qo
