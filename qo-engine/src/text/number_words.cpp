#include "qo/text/number_words.hpp"

#include "qo/text/utext.hpp"

#include <unicode/uchar.h>

#include <array>
#include <vector>

namespace qo {

namespace {

struct Entry {
    std::string_view text; // lower case; a space stands for any run of white space
    NumberWord word;
    bool alone = false; // says what it says wherever it stands in a question
};

using enum NumberWord;

// The one table of what may stand around a number, of what stops it from being read, and of what
// ends its clause.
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
    {"per yr", year_period},
    {"a year", year_period},
    {"each year", year_period},
    {"every year", year_period},
    {"/yr", year_period},
    {"/year", year_period},
    {"/annum", year_period},
    {"annually", year_period},
    {"annual", year_period},
    {"yearly", year_period},
    {"effective", year_period},

    {"dollar", currency},
    {"us dollar", currency},
    {"buck", currency},
    {"usd", currency},
    {"euro", currency},
    {"eur", currency},
    {"pound", currency},
    {"sterling", currency},
    {"gbp", currency},
    {"yen", currency},
    {"jpy", currency},
    {"yuan", currency},
    {"cny", currency},
    {"rmb", currency},
    {"rupee", currency},
    {"inr", currency},
    {"franc", currency},
    {"chf", currency},
    {"cad", currency},
    {"aud", currency},
    {"nzd", currency},
    {"hkd", currency},
    {"sgd", currency},
    {"krona", currency},
    {"kronor", currency},
    {"krone", currency},
    {"kroner", currency},
    {"sek", currency},
    {"nok", currency},
    {"dkk", currency},
    {"zar", currency},
    {"peso", currency},
    {"mxn", currency},
    {"brl", currency},
    {"rouble", currency},
    {"ruble", currency},
    {"zloty", currency},
    {"pln", currency},
    {"czk", currency},
    {"huf", currency},
    {"shekel", currency},
    {"ils", currency},
    {"dirham", currency},
    {"aed", currency},
    {"riyal", currency},
    {"naira", currency},
    {"baht", currency},
    {"ringgit", currency},

    {"hundred", scale, true},
    {"thousand", scale, true},
    {"million", scale, true},
    {"billion", scale, true},
    {"trillion", scale, true},
    {"milliard", scale, true},
    {"lakh", scale, true},
    {"crore", scale, true},
    {"dozen", scale, true},
    {"cent", scale, true},
    {"k", scale},
    {"m", scale},
    {"mn", scale},
    {"mm", scale},
    {"mil", scale},
    {"mln", scale},
    {"mio", scale, true},
    {"b", scale},
    {"bn", scale},
    {"bln", scale},
    {"mrd", scale, true},
    {"md", scale},
    {"tn", scale},
    {"lac", scale},
    {"thou", scale},
    {"grand", scale},

    {"second", other_time},
    {"sec", other_time},
    {"minute", other_time, true},
    {"min", other_time},
    {"hour", other_time, true},
    {"hr", other_time},
    {"h", other_time},
    {"day", other_time, true},
    {"d", other_time},
    {"week", other_time, true},
    {"wk", other_time},
    {"fortnight", other_time, true},
    {"month", other_time, true},
    {"mo", other_time},
    {"mon", other_time},
    {"mth", other_time},
    {"mnth", other_time},
    {"quarter", other_time, true},
    {"qtr", other_time},
    {"half-year", other_time, true},
    {"half year", other_time, true},
    {"halfyear", other_time, true},
    {"semester", other_time, true},
    {"decade", other_time, true},
    {"century", other_time, true},
    {"centuries", other_time, true},
    {"millennium", other_time, true},
    {"biennium", other_time, true},
    {"biennia", other_time, true},
    {"triennium", other_time, true},

    {"monthly", other_period, true},
    {"bimonthly", other_period, true},
    {"semimonthly", other_period, true},
    {"quarterly", other_period, true},
    {"weekly", other_period, true},
    {"biweekly", other_period, true},
    {"semiweekly", other_period, true},
    {"daily", other_period, true},
    {"hourly", other_period, true},
    {"fortnightly", other_period, true},
    {"semi-annually", other_period, true},
    {"semiannually", other_period, true},
    {"semi annually", other_period, true},
    {"semi-annual", other_period, true},
    {"semiannual", other_period, true},
    {"semi annual", other_period, true},
    {"bi-annually", other_period, true},
    {"biannually", other_period, true},
    {"bi-annual", other_period, true},
    {"biannual", other_period, true},
    {"half-yearly", other_period, true},
    {"half yearly", other_period, true},
    {"biennially", other_period, true},
    {"biennial", other_period, true},
    {"triennially", other_period, true},
    {"twice a year", other_period, true},
    {"twice yearly", other_period, true},
    {"twice-yearly", other_period, true},
    {"times a year", other_period, true},
    {"times per year", other_period, true},
    {"times yearly", other_period, true},
    {"every other year", other_period, true},
    {"per month", other_period, true},
    {"per quarter", other_period, true},
    {"per week", other_period, true},
    {"per day", other_period, true},
    {"per diem", other_period, true},
    {"a month", other_period, true},
    {"a quarter", other_period, true},
    {"a week", other_period, true},
    {"a day", other_period, true},
    {"continuously", other_period, true},
    {"continuous", other_period, true},
    {"momently", other_period, true},
    {"m-thly", other_period, true},
    {"mthly", other_period, true},
    {"p-thly", other_period, true},
    {"pthly", other_period, true},
    {"p.m.", other_period, true},
    {"p.m", other_period},
    {"pm", other_period},
    {"pcm", other_period, true},
    {"p.q.", other_period, true},
    {"p.q", other_period},

    {"percentage point", percent_like, true},
    {"basis point", percent_like, true},
    {"per mille", percent_like, true},
    {"permille", percent_like, true},
    {"percentage", percent_like},
    {"pp", percent_like},
    {"bp", percent_like},
    {"o/o", percent_like},
    {"pct", percent_like},
    {"\u2030", percent_like},
    {"\u2031", percent_like},
    {"\u066a", percent_like},
    {"\uff05", percent_like},
    {"\ufe6a", percent_like},

    {"compounded", convention, true},
    {"compounding", convention, true},
    {"convertible", convention, true},
    {"converted", convention, true},
    {"nominal", convention, true},
    {"apr", convention, true},
    {"a.p.r.", convention, true},
    {"simple interest", convention, true},
    {"simple discount", convention, true},
    {"force of interest", convention, true},
    {"discount rate", convention, true},
    {"rate of discount", convention, true},

    {"at", phrase},
    {"for", phrase},
    {"with", phrase},
    {"without", phrase},
    {"when", phrase},
    {"where", phrase},
    {"while", phrase},
    {"if", phrase},
    {"on", phrase},
    {"to", phrase},
    {"from", phrase},
    {"into", phrase},
    {"until", phrase},
    {"till", phrase},
    {"after", phrase},
    {"before", phrase},
    {"during", phrase},
    {"under", phrase},
    {"within", phrase},
    {"which", phrase},
    {"that", phrase},
    {"whose", phrase},
    {"and", phrase},
    {"or", phrase},
    {"but", phrase},
    {"then", phrase},
    {"so", phrase},
    {"as", phrase},
    {"since", phrase},
    {"because", phrase},
    {"is", phrase},
    {"are", phrase},
    {"was", phrase},
    {"were", phrase},
    {"be", phrase},
    {"will", phrase},
    {"would", phrase},
    {"shall", phrase},
    {"should", phrase},
    {"can", phrase},
    {"could", phrase},
    {"may", phrase},
    {"must", phrase},
    {"has", phrase},
    {"have", phrase},
    {"had", phrase},
    {"given", phrase},
    {"assuming", phrase},
    {"using", phrase},
    {"what", phrase},
    {"how", phrase},
    {"find", phrase},
    {"compute", phrase},
    {"calculate", phrase},
    {"determine", phrase},
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_word(std::string_view text, std::size_t k) {
    if (k >= text.size()) return true;
    const char32_t c = utext::next(text, k);
    return !u_isalpha(static_cast<UChar32>(c)) && !utext::is_ascii_digit(c);
}

bool is_letter_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bytes of `text` the entry spans, 0 when it does not start the text. A word may take a plural
// "s" unless it begins a phrase.
std::size_t match_entry(std::string_view text, std::string_view entry, bool plural) {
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
    if (plural && k < text.size() && lower_ascii(text[k]) == 's' && ends_word(text, k + 1)) return k + 1;
    return ends_word(text, k) ? k : 0;
}

} // namespace

std::optional<NumberWordMatch> match_number_word(std::string_view text) {
    // The entries by their first byte, so that a text is tried against the few that may match.
    static const auto by_first = [] {
        std::array<std::vector<const Entry*>, 256> out;
        for (const Entry& e : kNumberWords) out[static_cast<unsigned char>(e.text[0])].push_back(&e);
        return out;
    }();
    if (text.empty()) return std::nullopt;
    std::optional<NumberWordMatch> best;
    for (const Entry* entry : by_first[static_cast<unsigned char>(lower_ascii(text[0]))]) {
        const Entry& e = *entry;
        const std::size_t n = match_entry(text, e.text, e.word != NumberWord::phrase);
        if (n > 0 && (!best || n > best->length)) best = NumberWordMatch{e.word, n, e.alone};
    }
    return best;
}

std::optional<std::string_view> number_word_name(NumberWord w) {
    switch (w) {
    case NumberWord::scale: return "scale";
    case NumberWord::other_time: return "unit of time";
    case NumberWord::other_period: return "period";
    default: return std::nullopt;
    }
}

bool is_currency_sign(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CURRENCY_SYMBOL; }

bool is_other_digit(char32_t c) {
    if (utext::is_ascii_digit(c)) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace qo
