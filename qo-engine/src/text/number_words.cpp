/*
 * Recognises, at the start of a text, the words and signs that stand around a number, and gives
 * back their kind, their length in bytes and whether they count anywhere. One constant table feeds
 * both lookups: match_number_word takes the longest exact entry and falls back on rate notation
 * such as "i(12)", while match_mistyped_number_word compares a whole word with the longer entries
 * and allows one edit. Each lookup indexes the table on its first call and keeps pointers into it,
 * which stay good because the table is static. Neither can see what precedes the view, so it must
 * already begin where a word does.
 */
#include "qo/text/number_words.hpp"

#include "qo/text/utext.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

namespace qo {

namespace {

// A row must have a non-empty text that starts with neither a space nor a capital: the index reads
// its first byte, match_entry its last, and the input is lowered before it is compared. Row order
// matters only between matches of the same length and the same `alone`, where the earlier row
// stays.
struct Entry {
    std::string_view text; // lower case; a space stands for any run of white space
    NumberWord word;
    // Copied into the result. Here it also settles ties of length in match_number_word and decides
    // which rows match_mistyped_number_word may guess at. Short or ambiguous texts such as "m",
    // "y" or "pa" leave it false.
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

    {"p.a.", year_period, true},
    {"p.a", year_period},
    {"pa", year_period},
    {"per annum", year_period, true},
    {"per year", year_period, true},
    {"per yr", year_period, true},
    {"a year", year_period},
    {"each year", year_period, true},
    {"every year", year_period, true},
    {"/yr", year_period},
    {"/year", year_period},
    {"/annum", year_period},
    {"annually", year_period, true},
    {"annual", year_period},
    {"yearly", year_period, true},
    {"effective", year_period},

    {"dollar", currency},
    {"us dollar", currency},
    {"buck", currency},
    {"usd", currency},
    {"us$", currency},
    {"r$", currency},
    {"rs", currency},
    {"kr", currency},
    {"ksh", currency},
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
    {"tsd", scale, true},
    {"tausend", scale, true},
    {"mille", scale, true},
    {"millones", scale, true},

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
    {"wk", other_time, true},
    {"fortnight", other_time, true},
    {"month", other_time, true},
    {"mo", other_time},
    {"mon", other_time},
    {"mth", other_time, true},
    {"mnth", other_time, true},
    {"mos", other_time, true},
    {"monate", other_time, true},
    {"monat", other_time, true},
    {"mois", other_time, true},
    {"meses", other_time, true},
    {"mesi", other_time, true},
    {"jours", other_time, true},
    {"tage", other_time, true},
    {"wochen", other_time, true},
    {"semaines", other_time, true},
    {"semanas", other_time, true},
    {"trimestre", other_time, true},
    {"trimester", other_time, true},
    {"bimester", other_time, true},
    {"quarter", other_time, true},
    {"qtr", other_time, true},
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
    {"per mensem", other_period, true},
    {"per mo", other_period, true},
    {"/mo", other_period, true},
    {"/qtr", other_period, true},
    {"/wk", other_period, true},
    {"per payment period", other_period, true},
    {"per conversion period", other_period, true},
    {"triennial", other_period, true},
    {"triannual", other_period, true},
    {"triannually", other_period, true},
    {"tri-annually", other_period, true},
    {"instantaneously", other_period, true},
    {"a month", other_period, true},
    {"a quarter", other_period, true},
    {"a week", other_period, true},
    {"a day", other_period, true},
    {"anniversary", other_period, true},
    {"anniversaries", other_period, true},
    {"continuously", other_period, true},
    {"continuous", other_period, true},
    {"momently", other_period, true},
    {"m-thly", other_period, true},
    {"mthly", other_period, true},
    {"p-thly", other_period, true},
    {"pthly", other_period, true},
    {"p.m.", other_period, true},
    {"p.m", other_period, true},
    {"pm", other_period, true},
    {"pcm", other_period, true},
    {"p.q.", other_period, true},
    {"p.q", other_period, true},
    {"qtrly", other_period, true},
    {"qtly", other_period, true},
    {"mthly", other_period, true},
    {"per period", other_period, true},
    {"twice per annum", other_period, true},
    {"twice per year", other_period, true},
    {"twice annually", other_period, true},
    {"thrice yearly", other_period, true},
    {"thrice a year", other_period, true},
    {"thrice annually", other_period, true},
    {"thrice per annum", other_period, true},
    {"times per annum", other_period, true},
    {"times annually", other_period, true},
    {"semi-yearly", other_period, true},
    {"semiyearly", other_period, true},
    {"semi yearly", other_period, true},
    {"half-annually", other_period, true},
    {"half annually", other_period, true},
    {"half-annual", other_period, true},
    {"every second year", other_period, true},
    {"every third year", other_period, true},
    {"every two years", other_period, true},
    {"every three years", other_period, true},
    {"mensual", other_period, true},
    {"mensuel", other_period, true},
    {"mensuelle", other_period, true},
    {"mensile", other_period, true},
    {"monatlich", other_period, true},
    {"semestral", other_period, true},
    {"semestriel", other_period, true},
    {"semestrial", other_period, true},
    {"semestrale", other_period, true},
    {"trimestral", other_period, true},
    {"trimestriel", other_period, true},
    {"trimestrielle", other_period, true},
    {"trimestrale", other_period, true},
    {"bimestral", other_period, true},
    {"halbj\u00e4hrlich", other_period, true},
    {"viertelj\u00e4hrlich", other_period, true},
    {"quincenal", other_period, true},
    {"semanal", other_period, true},
    {"hebdomadaire", other_period, true},
    {"diario", other_period, true},

    {"percentage point", percent_like, true},
    {"basis point", percent_like, true},
    {"per mille", percent_like, true},
    {"permille", percent_like, true},
    {"percentage", percent_like},
    {"pp", percent_like},
    {"bp", percent_like, true},
    {"o/o", percent_like},
    {"pct", percent_like},
    {"\u2030", percent_like, true},
    {"\u2031", percent_like, true},
    {"\u066a", percent_like, true},
    {"\uff05", percent_like},
    {"\ufe6a", percent_like},

    {"compounded", convention, true},
    {"compounding", convention, true},
    {"convertible", convention, true},
    {"converted", convention, true},
    {"convertable", convention, true},
    {"credited", convention, true},
    {"nom", convention, true},
    {"simple-interest", convention, true},
    {"simple rate", convention, true},
    {"nominal", convention, true},
    {"apr", convention, true},
    {"a.p.r.", convention, true},
    {"simple interest", convention, true},
    {"simple discount", convention, true},
    {"force of interest", convention, true},
    {"force", convention, true},
    {"real", convention, true},
    {"tax", convention, true},
    {"flat rate", convention, true},
    {"add-on", convention, true},
    {"simple basis", convention, true},
    {"in advance", convention, true},
    {"in arrears", convention, true},
    {"kusd", scale, true},
    {"keur", scale, true},
    {"teur", scale, true},
    {"meur", scale, true},
    {"after-tax", convention, true},
    {"pre-tax", convention, true},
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

// Whether a word may end at byte k: at the end of the text, or before a character that is neither
// a letter nor an ASCII digit. So "mo" ends in "mo." and "mo-", but not in "mob" or "mo2".
bool ends_word(std::string_view text, std::size_t k) {
    if (k >= text.size()) return true;
    // Decodes a whole character, since one byte of a UTF-8 letter could not be classified: "mo"
    // followed by an accented letter is no word end. k is a by-value parameter, so advancing it
    // here leaves the caller's position alone.
    const char32_t c = utext::next(text, k);
    return !u_isalpha(static_cast<UChar32>(c)) && !utext::is_ascii_digit(c);
}

// ASCII letters only; bytes of a multi-byte character give false whether char is signed or not.
bool is_letter_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bytes of `text` the entry spans, 0 when it does not start the text. A word may take a plural
// "s" unless it begins a phrase.
std::size_t match_entry(std::string_view text, std::string_view entry, bool plural) {
    // k walks the text and e the entry. They drift apart because one space in the entry may cover
    // several bytes of the text, which is why the result is k and not the entry's size: "per
    // year" with two spaces matches "per year" with length 9.
    std::size_t k = 0;
    for (std::size_t e = 0; e < entry.size(); ++e) {
        if (entry[e] == ' ') {
            const std::size_t from = k;
            while (k < text.size()) {
                std::size_t next = k;
                // Looks ahead with a copy of the position, so that k stays on the first character
                // that is not white space.
                if (!utext::is_white(utext::next(text, next))) break;
                k = next;
            }
            // At least one white space character is required: "halfyear" does not match "half
            // year" and has a row of its own.
            if (k == from) return 0;
            continue;
        }
        if (k >= text.size() || lower_ascii(text[k]) != entry[e]) return 0;
        ++k;
    }
    if (!is_letter_byte(entry.back())) return k;
    // The "s" must itself end the word: "years" gives 5 for "year", while "yearsx" fails here and
    // then below as well, because a letter follows "year". Callers pass false for phrase words, so
    // "cans" is not read as "can".
    if (plural && k < text.size() && lower_ascii(text[k]) == 's' && ends_word(text, k + 1)) return k + 1;
    return ends_word(text, k) ? k : 0;
}

// "i(12)", "i^(12)", "j12", "i⁽¹²⁾", "i^(m)": a nominal rate's notation, the periods a year after
// the letter; and "½ yearly", a share of the year before a word of the year.
std::optional<NumberWordMatch> match_notation(std::string_view text) {
    // The text must not be empty, as its first character is decoded at once; match_number_word has
    // checked that before it calls.
    std::size_t k = 0;
    const char32_t first = utext::next(text, k);
    if (first == U'\u00bd' || first == U'\u00bc' || first == U'\u00be' || first == U'\u2153') {
        while (k < text.size() && utext::is_white(text[k])) ++k;
        const auto word = match_number_word(text.substr(k));
        if (word && (word->word == NumberWord::year_period || word->word == NumberWord::year))
            return NumberWordMatch{NumberWord::other_period, k + word->length, true};
        return std::nullopt;
    }
    if (first != U'i' && first != U'j' && first != U'I' && first != U'J') return std::nullopt;
    // Remembers where the letter ends, so that a "^" consumed on the next line can be told apart
    // later.
    const std::size_t letter = k;
    if (k < text.size() && text[k] == '^') ++k;
    if (text.substr(k).starts_with("\u207d")) {
        // The raised parentheses take three bytes each in UTF-8, hence the 3 here and in the
        // length returned below.
        k += 3;
        std::size_t digits = 0;
        for (std::size_t n = k; n < text.size();) {
            const char32_t c = utext::next(text, n);
            if (c != U'\u00b9' && c != U'\u00b2' && c != U'\u00b3' && (c < U'\u2070' || c > U'\u2079')) break;
            // k moves only past an accepted digit. When the loop breaks, n is already beyond the
            // character that stopped it, while k still points at it, ready for the test of the
            // closing parenthesis.
            k = n;
            ++digits;
        }
        if (digits == 0 || !text.substr(k).starts_with("\u207e")) return std::nullopt;
        return NumberWordMatch{NumberWord::convention, k + 3, true};
    }
    if (k < text.size() && text[k] == '(') {
        std::size_t n = k + 1;
        while (n < text.size() && utext::is_ascii_digit(text[n])) ++n;
        // A letter m or p is taken only when no digit came first: "i(m)" and "i(12)" pass,
        // "i(12m)" fails on the closing parenthesis, and "i()" fails because nothing was read.
        if (n == k + 1 && n < text.size() && (lower_ascii(text[n]) == 'm' || lower_ascii(text[n]) == 'p')) ++n;
        if (n == k + 1 || n >= text.size() || text[n] != ')') return std::nullopt;
        return NumberWordMatch{NumberWord::convention, n + 1, true};
    }
    // A "^" without a parenthesis is an ordinary power, as in "i^2", not a rate.
    if (k > letter) return std::nullopt;
    std::size_t n = k;
    while (n < text.size() && utext::is_ascii_digit(text[n])) ++n;
    // Without parentheses the form is held to one to three digits and a word end: "j12" gives
    // length 3, while "i1234" and "i2x" are refused.
    if (n == k || n - k > 3 || !ends_word(text, n)) return std::nullopt;
    return NumberWordMatch{NumberWord::convention, n, true};
}

// Whether a and b, in lower case, differ by one edit: a letter added, dropped, changed, or two
// letters side by side swapped.
bool one_edit_apart(std::string_view a, std::string_view b) {
    // With a the shorter of the two, a dropped letter and an added one become the same case. Only
    // the local views are swapped.
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    // The shorter text is used up: either b has one more byte at its end, which is one edit, or
    // the two are equal, which is none and gives false.
    if (i == a.size()) return b.size() > a.size();
    // Of equal length, the first difference must be a change or a swap. "qaurterly" and
    // "quarterly" differ from index 1, where "au" and "ua" are crossed and the rest agrees.
    if (a.size() == b.size())
        return a.substr(i + 1) == b.substr(i + 1) ||
               (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2));
    // b has one byte more, so that byte is skipped and the rest must agree: "montly" and "monthly"
    // part at index 4, and both go on with "ly".
    return a.substr(i) == b.substr(i + 1);
}

} // namespace

// Gives the longest entry that starts the text, so "percentage points" is read as the 17 bytes of
// "percentage point" with its plural and not as the 10 of "percentage".
std::optional<NumberWordMatch> match_number_word(std::string_view text) {
    // The entries by their first byte, so that a text is tried against the few that may match.
    static const auto by_first = [] {
        std::array<std::vector<const Entry*>, 256> out;
        // The cast to unsigned char is needed because UTF-8 lead bytes may be negative as char and
        // would index before the array. The lookup below casts for the same reason.
        for (const Entry& e : kNumberWords) out[static_cast<unsigned char>(e.text[0])].push_back(&e);
        return out;
    }();
    if (text.empty()) return std::nullopt;
    std::optional<NumberWordMatch> best;
    for (const Entry* entry : by_first[static_cast<unsigned char>(lower_ascii(text[0]))]) {
        const Entry& e = *entry;
        const std::size_t n = match_entry(text, e.text, e.word != NumberWord::phrase);
        // Of two as long, the one that counts anywhere: "mos" rather than "mo" and its plural.
        if (n > 0 && (!best || n > best->length || (n == best->length && e.alone && !best->alone)))
            best = NumberWordMatch{e.word, n, e.alone};
    }
    // Notation is tried only when no entry fits, so "if" and "is" stay phrase words and never
    // reach the test for the letter i.
    if (!best) return match_notation(text);
    return best;
}

// Guesses at a word with one slip of the pen, such as "montly". An exact spelling is not one edit
// from its own entry, so match_number_word is the one that finds those.
std::optional<NumberWordMatch> match_mistyped_number_word(std::string_view text) {
    // The words of six letters or more that change a value wherever they stand, by length: the
    // shorter ones are a letter away from too many other words ("daily", "dairy").
    static const auto by_length = [] {
        std::array<std::vector<const Entry*>, 24> out;
        for (const Entry& e : kNumberWords) {
            // Lengths 6 to 23 are kept: shorter rows are left out on purpose, longer ones would
            // fall outside the array. changes_value decides by the kind of the word, and rows not
            // marked `alone` are never guessed at.
            if (!e.alone || !changes_value(e.word) || e.text.size() < 6 || e.text.size() >= out.size()) continue;
            // The scan below starts at a letter and stops at white space, so entries of several
            // words or with a leading sign could not be compared with what it collects.
            if (e.text.find(' ') != std::string_view::npos || !is_letter_byte(e.text[0])) continue;
            out[e.text.size()].push_back(&e);
        }
        return out;
    }();
    // A hyphen belongs to the word only when a letter follows: "semi-anually" is taken whole,
    // while a dash after "montly" is left outside.
    std::size_t end = 0;
    while (end < text.size() &&
           (is_letter_byte(text[end]) || (text[end] == '-' && end + 1 < text.size() && is_letter_byte(text[end + 1]))))
        ++end;
    // The bounds follow from one edit either way. Five letters can still be a six-letter entry
    // with one missing, and at most 22 keep end + 1 within by_length and the word within the
    // buffer. The word end test refuses words that run on into a digit or an accented letter,
    // where the scan stopped halfway.
    if (end < 5 || end + 1 >= by_length.size() || !ends_word(text, end)) return std::nullopt;
    std::array<char, 24> buffer{};
    // The table is in lower case, so the word is lowered into a local buffer. The view made from
    // it must not leave the function, and the result carries only kind, length and flag.
    for (std::size_t k = 0; k < end; ++k) buffer[k] = lower_ascii(text[k]);
    const std::string_view word(buffer.data(), end);
    // English words a letter away from one of the table's.
    static constexpr std::string_view kWords[] = {"decide",    "decode",  "minuet",   "converter",
                                                  "convertor", "quartet", "quartets", "nominee"};
    // Checked before the search, since "decide" is one change from "decade" and "minuet" one swap
    // from "minute". The whole lowered word must be equal, so "Decide" is held back too.
    if (std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords)) return std::nullopt;
    // One edit changes the length by at most one, so three buckets are enough. Those below six are
    // empty.
    for (std::size_t n = end - 1; n <= end + 1; ++n)
        for (const Entry* e : by_length[n]) {
            const std::string_view candidate = e->text;
            // An entry with just an "s" added is a regular plural, not a slip: "minutes" is
            // skipped against "minute", because match_number_word already reads it. The search
            // goes on with the other candidates.
            if (one_edit_apart(word, candidate) && !(word.size() == candidate.size() + 1 && word.back() == 's' &&
                                                     word.substr(0, candidate.size()) == candidate))
                return NumberWordMatch{e->word, end, true};
        }
    return std::nullopt;
}

// Names three kinds and gives nothing for the others, so callers must be ready for an empty
// result. The names are literals and outlive any call. A new kind falls into the default without a
// compiler warning and stays unnamed until it gets a case.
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
    // ASCII digits belong to the decimal category too, so they have to be ruled out first.
    if (utext::is_ascii_digit(c)) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace qo
