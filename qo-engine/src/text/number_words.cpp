#include "qo/text/number_words.hpp"

#include "qo/text/utext.hpp"

#include <unicode/uchar.h>

namespace qo {

namespace {

struct Entry {
    std::string_view text; // lower case; a space stands for any run of white space
    NumberWord word;
};

using enum NumberWord;

// The one table of what may stand around a number, and of what stops it from being read.
constexpr Entry kNumberWords[] = {
    {"%", percent},
    {"percent", percent},
    {"per cent", percent},

    {"year", year},
    {"yr", year},
    {"y", year},

    {"p.a.", year_period},
    {"p.a", year_period},
    {"pa", year_period},
    {"per annum", year_period},
    {"per year", year_period},
    {"a year", year_period},
    {"/yr", year_period},
    {"/year", year_period},
    {"/annum", year_period},
    {"annually", year_period},
    {"annual", year_period},
    {"yearly", year_period},
    {"effective", year_period},

    {"hundred", scale},
    {"thousand", scale},
    {"million", scale},
    {"billion", scale},
    {"trillion", scale},
    {"k", scale},
    {"m", scale},
    {"mn", scale},
    {"mm", scale},
    {"mil", scale},
    {"mln", scale},
    {"b", scale},
    {"bn", scale},
    {"bln", scale},
    {"tn", scale},
    {"lakh", scale},
    {"lac", scale},
    {"crore", scale},

    {"second", other_time},
    {"sec", other_time},
    {"minute", other_time},
    {"min", other_time},
    {"hour", other_time},
    {"hr", other_time},
    {"h", other_time},
    {"day", other_time},
    {"d", other_time},
    {"week", other_time},
    {"wk", other_time},
    {"fortnight", other_time},
    {"month", other_time},
    {"mo", other_time},
    {"mth", other_time},
    {"quarter", other_time},
    {"qtr", other_time},
    {"half-year", other_time},
    {"half year", other_time},
    {"halfyear", other_time},
    {"semester", other_time},
    {"decade", other_time},
    {"century", other_time},
    {"centuries", other_time},
    {"millennium", other_time},

    {"monthly", other_period},
    {"quarterly", other_period},
    {"weekly", other_period},
    {"daily", other_period},
    {"hourly", other_period},
    {"fortnightly", other_period},
    {"semi-annually", other_period},
    {"semiannually", other_period},
    {"semi-annual", other_period},
    {"semiannual", other_period},
    {"bi-annually", other_period},
    {"biannually", other_period},
    {"biannual", other_period},
    {"half-yearly", other_period},
    {"half yearly", other_period},
    {"continuously", other_period},
    {"continuous", other_period},
    {"momently", other_period},
    {"p.m.", other_period},
    {"pm", other_period},

    {"percentage point", percent_like},
    {"percentage", percent_like},
    {"pp", percent_like},
    {"basis point", percent_like},
    {"bp", percent_like},
    {"per mille", percent_like},
    {"permille", percent_like},
    {"o/o", percent_like},
    {"pct", percent_like},
    {"\u2030", percent_like},
    {"\u2031", percent_like},
    {"\u066a", percent_like},
    {"\uff05", percent_like},
    {"\ufe6a", percent_like},
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_word(std::string_view text, std::size_t k) {
    if (k >= text.size()) return true;
    const char32_t c = utext::next(text, k);
    return !u_isalpha(static_cast<UChar32>(c)) && !utext::is_ascii_digit(c);
}

bool is_letter_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bytes of `text` the entry spans, 0 when it does not start the text.
std::size_t match_entry(std::string_view text, std::string_view entry) {
    std::size_t k = 0;
    for (std::size_t e = 0; e < entry.size(); ++e) {
        if (entry[e] == ' ') {
            const std::size_t from = k;
            while (k < text.size()) {
                std::size_t next = k;
                if (!utext::is_white(utext::next(text, next))) break;
                k = next;
            }
            if (k == from) return 0;
            continue;
        }
        if (k >= text.size() || lower_ascii(text[k]) != entry[e]) return 0;
        ++k;
    }
    if (!is_letter_byte(entry.back())) return k;
    if (k < text.size() && lower_ascii(text[k]) == 's' && ends_word(text, k + 1)) return k + 1;
    return ends_word(text, k) ? k : 0;
}

} // namespace

std::optional<NumberWordMatch> match_number_word(std::string_view text) {
    std::optional<NumberWordMatch> best;
    for (const Entry& e : kNumberWords) {
        const std::size_t n = match_entry(text, e.text);
        if (n > 0 && (!best || n > best->length)) best = NumberWordMatch{e.word, n};
    }
    return best;
}

bool is_currency_sign(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CURRENCY_SYMBOL; }

bool is_other_digit(char32_t c) {
    if (utext::is_ascii_digit(c)) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace qo
