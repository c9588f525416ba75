// The procedure reader: binds the values a question states to one capability's inputs, and
// judges whether the wording fits that capability.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "ask/procedure.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/text/number_words.hpp"
#include "qo/text/user_number.hpp"

namespace qo {

using namespace ask_detail;

namespace {

constexpr std::size_t max_siblings = 64;

bool is_number_type(std::string_view t) { return t.empty() || t == "number" || t == "integer"; }
bool is_list_type(std::string_view t) { return t == "vector" || t == "matrix" || t == "edges"; }

bool is_raw(const Token& t, std::string_view raw) { return t.kind == TokenKind::Symbol && t.raw == raw; }
bool is_and(const Token& t) { return t.kind == TokenKind::Word && t.text == "and"; }

// Non-empty parts of a lower-cased symbol split at "_", normalised.
std::vector<std::string> symbol_parts(std::string_view symbol) {
    std::string lower = lower_case_utf8(symbol);
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= lower.size()) {
        std::size_t at = std::min(lower.find('_', from), lower.size());
        if (at > from) out.push_back(normalize_word(std::string_view(lower).substr(from, at - from)));
        from = at + 1;
    }
    return out;
}

void insert_all(WordSet& set, std::vector<std::string> words) {
    for (auto& w : words) set.insert(std::move(w));
}

std::size_t common_count(const WordSet& a, const WordSet& b) {
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    std::size_t n = 0;
    for (const auto& w : small) n += large.contains(w);
    return n;
}

// Depth of a list value counted through first elements.
int list_depth(const json::Value& v) {
    if (!v.is_array()) return 0;
    const auto& a = v.as_array();
    if (a.empty() || !a[0].is_array()) return 1;
    const auto& b = a[0].as_array();
    if (b.empty() || !b[0].is_array()) return 2;
    return 3;
}

bool accepts_depth(std::string_view type, int depth) { return type == "vector" ? depth == 1 : depth == 2; }

// Whether a list input takes a list value; a list left unread (null) may stand for any.
bool accepts_list(const InputSpec& input, const json::Value& value) {
    return value.is_null() || accepts_depth(input.type, list_depth(value));
}

// Truncated toward zero; NaN gives 0 and values outside the range saturate.
std::int64_t saturating_int(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

bool is_acronym(const Token& t) {
    if (t.kind != TokenKind::Word) return false;
    auto chars = decode_utf8(t.raw);
    if (chars.size() < 2) return false;
    for (char32_t c : chars) {
        bool ok = (c >= U'A' && c <= U'Z') || utext::is_ascii_digit(c) || (c >= 0x80 && is_upper(c));
        if (!ok) return false;
    }
    return true;
}

bool has_letter(std::string_view raw) {
    for (char32_t c : decode_utf8(raw))
        if (is_letter(c)) return true;
    return false;
}

std::optional<std::size_t> next_input_of(std::span<const InputSpec> inputs, const BoundInputs& bound, std::size_t from,
                                         bool (*type_ok)(std::string_view)) {
    for (std::size_t k = from; k < inputs.size(); ++k)
        if (type_ok(inputs[k].type) && !bound.contains(inputs[k].symbol)) return k;
    return std::nullopt;
}

// The words of what an input is, in lower case: its meaning up to a phrase that says when or
// of what ("theta before inflation", "earned premium at current rates", "time for the fitted
// survival probability" are an amount, an amount and a time).
std::vector<std::string> meaning_words(const InputSpec& input) {
    std::vector<std::string> out;
    std::string m = lower_case_utf8(input.meaning);
    for (std::string_view cut : {" before ", " at ", " for "})
        if (const std::size_t k = m.find(cut); k != std::string::npos) m.resize(k);
    std::size_t i = 0;
    while (i < m.size()) {
        std::size_t e = i;
        while (e < m.size() && ((m[e] >= 'a' && m[e] <= 'z') || m[e] == '-')) ++e;
        if (e > i) out.emplace_back(m.substr(i, e - i));
        i = std::max(e, i + 1);
    }
    return out;
}

bool says_any(const InputSpec& input, std::initializer_list<std::string_view> words) {
    for (const auto& w : meaning_words(input))
        if (std::find(words.begin(), words.end(), w) != words.end()) return true;
    return false;
}

// A rate or a proportion takes a percent ("i = 5%", "c = 80%"); an amount, a count, a time or an
// age does not ("d = 10%" of a deductible): decided by the input's meaning.
bool takes_percent(const InputSpec& input) {
    if (input.type == "integer") return false;
    if (input.meaning.find('%') != std::string::npos) return true;
    return says_any(input, {"rate", "rates", "interest", "percent", "probability", "probabilities", "proportion",
                            "fraction", "ratio", "share", "loading", "coinsurance", "inflation", "force", "provision",
                            "yield", "discount", "intensity"});
}

// A number of periods a year ("payments per year (12 = monthly)"): the year or a period word after
// it says how many.
bool counts_periods(const InputSpec& input) {
    return input.type == "integer" && lower_case_utf8(input.meaning).find("per year") != std::string::npos;
}

// The year as a period ("per year", "p.a.") follows a rate, or an amount paid each year ("annual
// payment"); after any other amount, a count or a time it makes the value another one.
bool takes_year_period(const InputSpec& input) {
    if (input.type == "integer") return false;
    if (says_any(input, {"rate", "rates", "interest", "force", "discount", "yield", "intensity", "inflation"}))
        return true;
    const std::string m = lower_case_utf8(input.meaning);
    if (m.find("per year") != std::string::npos) return true;
    return says_any(input, {"annual"}) && says_any(input, {"payment", "premium"});
}

// An amount of money takes a currency; a rate, a share, a count, a time or an age does not.
bool takes_currency(const InputSpec& input) {
    if (input.type == "integer" || takes_percent(input)) return false;
    return !says_any(input, {"time", "times", "age", "years", "term", "duration", "deferment", "number", "count",
                             "claims", "exposures", "shape"});
}

// How many periods a year a word names: "monthly" 12, "quarterly" 4, "annually" 1; 0 for none.
int periods_named(std::string_view typed) {
    const std::string w = lower_case_utf8(std::string(utext::trim_white(typed)));
    auto any = [&](std::initializer_list<std::string_view> words) {
        return std::find(words.begin(), words.end(), w) != words.end();
    };
    if (any({"annually", "annual", "yearly", "per annum", "p.a.", "p.a", "pa", "per year", "a year", "each year",
             "every year", "per yr", "/yr", "/year", "/annum"}))
        return 1;
    if (any({"semi-annually", "semiannually", "semi-annual", "semiannual", "half-yearly", "half yearly", "twice a year",
             "twice yearly", "twice-yearly"}))
        return 2;
    if (any({"quarterly"})) return 4;
    if (any({"monthly"})) return 12;
    if (any({"weekly"})) return 52;
    if (any({"daily"})) return 365;
    return 0;
}

class ProcedureReader {
  public:
    ProcedureReader(const QuestionIndex& index, const Model& model, const ProcedureSpec& proc,
                    std::span<const Token> tokens)
        : index_(index), model_(model), proc_(proc), tokens_(tokens), text_(tokens), used_(tokens.size(), false),
          number_tokens_(tokens.size(), false),
          threshold_(std::log(static_cast<float>(index.entries.size()) / 15.0f + 1.0f)),
          takes_lists_(std::any_of(proc.inputs.begin(), proc.inputs.end(),
                                   [](const auto& in) { return is_list_type(in.type); })) {
        reading_.key = proc.key;
        // A number without a name may be any input's: a word of the table that changes a value
        // ("monthly") describes it only where its input's name says whose it is.
        for (const auto& in : proc.inputs)
            for (auto& w : question_words(in.meaning))
                if (const auto m = match_number_word(w); !m || m->length != w.size() || !changes_value(m->word))
                    describing_.insert(std::move(w));
        for (std::size_t k = 0; k < index.entries.size() && !position_; ++k)
            if (index.entries[k].key == proc.key) position_ = k;
        question_ = question_word_list(tokens);
        for (const auto& w : question_) normalized_.insert(normalize_word(w));
    }

    Reading run() {
        named_values();
        stated_lists();
        bind_lists();
        numbers();
        choices();
        qualifiers();
        emit();
        asked_output();
        foreign_words();
        siblings();
        asked_words_and_bonus();
        ask_as_documented();
        return std::move(reading_);
    }

  private:
    const QuestionIndex& index_;
    const Model& model_;
    const ProcedureSpec& proc_;
    std::span<const Token> tokens_;
    QuestionText text_;
    std::vector<bool> used_;
    std::vector<bool> number_tokens_;     // tokens of the values read
    float threshold_;                     // a word used by at most 15 capabilities weighs at least this
    bool takes_lists_;                    // a stated number may be an entry of a list, where a comma separates entries
    DescribingWords describing_;          // the words of every input's own texts: a stated number may be any one's
    std::optional<std::size_t> position_; // of the capability's entry in the index
    BoundInputs bound_;
    // A list the question states: its first and last tokens, and its value (null where unread).
    struct StatedList {
        std::size_t first, last;
        json::Value value;
        std::optional<std::string> percent = std::nullopt; // the note on it where an entry is in hundredths
    };
    std::vector<StatedList> lists_;
    std::vector<std::string> question_; // the question's words, not normalised
    WordSet normalized_;
    std::vector<std::string> asked_, of_words_;
    Reading reading_;
    // Notes that the question names no result, or names it by the capability's title alone; and
    // the note on a sibling capability. A documented question's title settles them.
    std::vector<std::size_t> result_notes_;
    std::optional<std::size_t> sibling_note_;

    template <class... Args> void add_note(std::string_view templ, const Args&... args) {
        reading_.notes.push_back(fmt::format(fmt::runtime(templ), args...));
    }

    Dimension kind_dimension(const std::string& kind) const {
        auto it = model_.kinds.find(kind);
        return it == model_.kinds.end() ? Dimension{} : it->second.dim;
    }

    bool distinctive(const std::string& word) const {
        auto it = index_.idf.find(word);
        return it != index_.idf.end() && it->second >= threshold_;
    }

    static bool meaning_says_percent(const InputSpec& input) {
        return lower_case_utf8(input.meaning).find("percent") != std::string::npos;
    }

    // The note on a number whose read run says what the input does not take: a percent after an
    // amount, a count, a time or an age; the year as a period after anything but a rate or an
    // amount paid each year, unless the input's own words say it ("10 annual payments");
    // "effective" after an input that is no effective rate; a period that is not the number of
    // periods a year written ("m = 4 monthly").
    static std::optional<std::string> refusal(const InputSpec& in, const StatedNumber& n) {
        if (!n.currency && !n.percent && !n.per_year && !n.period && !n.effective) return std::nullopt;
        bool after_percent = n.percent;
        auto quote = [&](std::string_view text, bool right_after) {
            const std::string_view t = utext::trim_white(text);
            bool word = !t.empty();
            for (char c : t) word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-');
            const std::string_view kind = t.size() == 1 && !word ? "sign" : word ? "word" : "text";
            return fmt::format(fmt::runtime(right_after ? note::UnreadRightAfter : note::UnreadAfter), kind, t, "",
                               n.written + (after_percent ? n.percent_written : ""));
        };
        auto own = [&](std::string_view text) {
            return describing_words(in).contains(normalize_word(lower_case_utf8(std::string(utext::trim_white(text)))));
        };
        if (n.currency && !takes_currency(in)) {
            if (!n.currency_before) return quote(" " + *n.currency, false);
            const std::string_view t = utext::trim_white(*n.currency);
            return fmt::format(
                fmt::runtime(t.size() == 1 || (t.size() <= 4 && !has_letter(t)) ? note::SignBefore : note::TextBefore),
                t, "", n.plain);
        }
        if (n.percent && !takes_percent(in) && !meaning_says_percent(in))
            return after_percent = false,
                   quote(n.percent_written, utext::trim_white(n.percent_written).size() == n.percent_written.size());
        if (counts_periods(in)) {
            for (const auto* said : {&n.per_year, &n.period})
                if (*said && periods_named(**said) != n.value) return quote(**said, false);
        } else if (n.per_year && !takes_year_period(in) && !own(*n.per_year)) {
            return quote(*n.per_year, false);
        }
        if (n.effective && lower_case_utf8(in.meaning).find("effective") == std::string::npos)
            return quote(*n.effective, false);
        return std::nullopt;
    }

    void bind(const InputSpec& input, InputValue value) { bound_.insert_or_assign(input.symbol, std::move(value)); }

    // Step 1: "name = value" and "name: value".
    void named_values() {
        const std::size_t n = tokens_.size();
        for (std::size_t i = 0; i + 2 < n; ++i) {
            const Token& name = tokens_[i];
            const Token& val = tokens_[i + 2];
            if (name.kind != TokenKind::Word || !(is_raw(tokens_[i + 1], "=") || is_raw(tokens_[i + 1], ":"))) continue;
            const InputSpec* input = named_input(name);
            // The numbers of a list written without brackets are the list's to read, all of them
            // (step 2): its first entry is no value of its own.
            if (input && is_list_type(input->type) && val.kind != TokenKind::List) continue;
            const DescribingWords describing = input ? describing_words(*input) : DescribingWords{};
            auto number = read_stated_number(text_, tokens_, i + 2, &describing);
            if (!number && input && is_number_type(input->type) && val.kind != TokenKind::List) {
                // Between a binding and its number only a sign and a currency may stand.
                if (const auto k = number_after_words(i + 2)) {
                    number = words_before_number(i + 2, *k, describing);
                } else if (input && written_as_number(val)) {
                    std::size_t last = i + 2;
                    while (last + 1 < n && tokens_[last + 1].space.empty() && !is_raw(tokens_[last + 1], ",") &&
                           !is_raw(tokens_[last + 1], ";"))
                        ++last;
                    const std::string_view typed =
                        text_.typed_between(text_.starts[i + 2], text_.starts[last] + tokens_[last].raw.size());
                    reading_.notes.push_back(not_a_number_note(typed));
                    for (std::size_t k = i; k <= last; ++k) used_[k] = true;
                    continue;
                }
            }
            if (number && !number->unread && input && is_number_type(input->type))
                if (auto second = second_value(*number)) number = std::move(second);
            if (!input) {
                // A value stated for another capability's input.
                if (index_.symbols.contains(name.text) && (number || val.kind == TokenKind::List)) {
                    if (number)
                        use(*number);
                    else
                        used_[i + 2] = true;
                    ++reading_.unplaced;
                }
                continue;
            }
            if (number && number->unread) {
                // A whole number takes no decimal point, so none is suggested.
                if (number->decimal_comma && input->type == "integer") {
                    auto whole = *number;
                    whole.unread = decimal_comma_note(*number->decimal_comma, kWholeCommaAdvice);
                    unread(whole);
                } else {
                    unread(*number);
                }
                used_[i] = used_[i + 1] = true;
                continue;
            }
            if (number && is_number_type(input->type)) {
                if (auto why = refusal(*input, *number)) {
                    auto refused = *number;
                    refused.unread = std::move(why);
                    unread(refused);
                    used_[i] = used_[i + 1] = true;
                    continue;
                }
            }
            Dimension kind = kind_dimension(input->kind);
            std::optional<InputValue> value;
            switch (number ? TokenKind::Number : val.kind) {
            case TokenKind::Word:
                if (input->type == "choice" || input->type == "text") {
                    bool alone =
                        i + 3 >= n || is_and(tokens_[i + 3]) ||
                        (tokens_[i + 3].kind == TokenKind::Symbol &&
                         (tokens_[i + 3].raw == "!" || tokens_[i + 3].raw == "," || tokens_[i + 3].raw == "." ||
                          tokens_[i + 3].raw == ";" || tokens_[i + 3].raw == "?"));
                    if (alone)
                        value = InputValue::text(val.raw);
                    else
                        add_note(note::Expression, input->symbol);
                }
                break;
            case TokenKind::Number: {
                if (!is_number_type(input->type)) break;
                if (!unit_suits(kind, number->unit)) {
                    add_note(is_dimensionless(kind) ? note::PureNumber : note::NeedsUnit, input->symbol);
                } else if (!is_dimensionless(kind)) {
                    value = InputValue::text(number->plain + " " + number->unit->text);
                } else {
                    // As for unnamed numbers: an input measured in percent keeps the number.
                    const bool hundredths = number->percent && !meaning_says_percent(*input);
                    value = InputValue::number(hundredths ? number->hundredths : number->value);
                }
                break;
            }
            case TokenKind::List:
                if (is_number_type(input->type) || percent_after_list(i + 2)) break;
                if (val.raw.find('%') != std::string::npos && !takes_percent(*input) && !meaning_says_percent(*input))
                    break;
                if (auto list = read_number_list(val.raw)) value = InputValue::json(std::move(*list));
                break;
            case TokenKind::Symbol: break;
            }
            if (!value) continue;
            if (bound_.contains(input->symbol)) add_note(note::GivenTwice, input->symbol);
            bind(*input, std::move(*value));
            used_[i] = used_[i + 1] = true;
            if (number)
                use(*number);
            else
                used_[i + 2] = true;
        }
    }

    // The number token after the words at token `from`, up to the end of the binding's clause.
    std::optional<std::size_t> number_after_words(std::size_t from) const {
        for (std::size_t k = from; k < tokens_.size() && k < from + 6; ++k) {
            const Token& t = tokens_[k];
            if (t.kind == TokenKind::Number) return k;
            if (t.kind == TokenKind::List) return std::nullopt;
            // "≤", "≥" fold to "<=", ">=": their "=" binds nothing.
            const bool compares = t.raw == "=" && k > from && t.space.empty() &&
                                  (is_raw(tokens_[k - 1], "<") || is_raw(tokens_[k - 1], ">"));
            // "n = ? 5": a question mark in the value's place is no sentence's end.
            const bool unknown = k == from && (t.raw == "?" || t.raw == "!");
            if (t.kind == TokenKind::Symbol && t.raw.size() == 1 && !compares && !unknown &&
                std::string_view(",;=:?!").find(t.raw[0]) != std::string_view::npos)
                return std::nullopt;
            // The full stop of an abbreviation before the number: "c.10", "Rs. 1000", "e.g. 3".
            const bool glued_point = t.raw == "." && k + 1 < tokens_.size() && k > from && t.space.empty() &&
                                     tokens_[k - 1].kind == TokenKind::Word &&
                                     (tokens_[k + 1].kind == TokenKind::Number ||
                                      (tokens_[k + 1].kind == TokenKind::Word && tokens_[k + 1].space.empty()));
            if (t.raw == "." && !glued_point) return std::nullopt;
            if (k > from && t.kind == TokenKind::Word && k + 1 < tokens_.size() &&
                (is_raw(tokens_[k + 1], "=") || is_raw(tokens_[k + 1], ":")))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // The number at token k after words from token `from` of a binding: read where the words name
    // its currency ("USD 1000", "Rs.1000"), else left unread with a note that quotes them.
    std::optional<StatedNumber> words_before_number(std::size_t from, std::size_t k,
                                                    const DescribingWords& describing) const {
        for (std::size_t p = k; p > from; --p) {
            if (!is_currency_words(text_.typed_between(text_.starts[from], text_.starts[p]))) continue;
            auto number = read_stated_number(text_, tokens_, p, &describing);
            if (!number) continue;
            number->currency = std::string(utext::trim_white(text_.typed_between(text_.starts[from], text_.starts[p])));
            number->currency_before = true;
            number->first = from;
            return number;
        }
        auto number = read_stated_number(text_, tokens_, k, &describing);
        if (!number) return std::nullopt;
        // The reader's own note where it judged every word ("up to", "c.10"), else one on them all.
        if (!number->unread || number->first != from) {
            // Up to the signs glued to the number ("a loss of $1000").
            std::size_t marks = k;
            while (marks > from + 1 && tokens_[marks].space.empty() && tokens_[marks - 1].kind == TokenKind::Symbol)
                --marks;
            const std::string_view words =
                utext::trim_white(text_.typed_between(text_.starts[from], text_.starts[marks]));
            number->unread =
                fmt::format(fmt::runtime(decode_utf8(words).size() == 1 && !has_letter(words) ? note::SignBefore
                                                                                              : note::TextBefore),
                            clip_excerpt(words), "", clip_excerpt(number->written));
        }
        number->first = from;
        return number;
    }

    // A value written with other digits or glued to a word: "١٠", "minus1000".
    static bool written_as_number(const Token& t) {
        for (std::size_t i = 0; i < t.raw.size();) {
            const char32_t c = utext::next(t.raw, i);
            if (utext::is_ascii_digit(c) || is_other_digit(c)) return true;
        }
        return false;
    }

    // A second number after a value by "or", "and" or "in" ("5% or 6%", "10 and 2", "8 in 10"):
    // the value with a note that quotes them, its tokens through the second number's.
    std::optional<StatedNumber> second_value(const StatedNumber& number) const {
        const std::size_t c = number.clause_end;
        if (c + 1 >= tokens_.size() || tokens_[c].kind != TokenKind::Word) return std::nullopt;
        const std::string word = lower_case_utf8(tokens_[c].raw);
        if (word != "or" && word != "and" && word != "in") return std::nullopt;
        const auto second = read_stated_number(text_, tokens_, c + 1);
        if (!second || second->first != c + 1) return std::nullopt;
        const std::size_t end = std::max(second->end, second->last + 1);
        const std::size_t to = text_.starts[end - 1] + tokens_[end - 1].raw.size();
        auto out = number;
        const std::string_view quote = text_.typed_between(text_.starts[c], to);
        out.unread = fmt::format(fmt::runtime(note::UnreadAfter), "text", clip_excerpt(quote), "",
                                 clip_excerpt(number.written + (number.percent ? number.percent_written : "")));
        out.end = end;
        return out;
    }

    // The tokens of a number and its read run, or of what it leaves unread, are used up: they are
    // the number's own, and no later check reads its "/", its "percent" or its "p.a." as words of
    // the question.
    void use(const StatedNumber& number) {
        for (std::size_t k = number.first; k < number.end && k < used_.size(); ++k) used_[k] = number_tokens_[k] = true;
    }

    // The words of the input's own texts, which may describe its value ("20 payments").
    static DescribingWords describing_words(const InputSpec& input) {
        DescribingWords words;
        insert_all(words, question_words(input.meaning));
        return words;
    }

    // The input a name binds: the one written so, else the one whose name differs from it only in
    // case, when no other does ("X = 5" is x; with inputs e and E, "E = 20" is E alone).
    const InputSpec* named_input(const Token& name) const {
        for (const auto& in : proc_.inputs)
            if (in.symbol == name.raw) return &in;
        const InputSpec* found = nullptr;
        for (const auto& in : proc_.inputs) {
            if (lower_case_utf8(in.symbol) != name.text) continue;
            if (found) return nullptr;
            found = &in;
        }
        return found;
    }

    // A number with text written against it that the reader does not read is not read as the bare
    // number ("5‰" is not 5, "1k" not 1): the note names the text, and the number is used up.
    void unread(const StatedNumber& number) {
        reading_.notes.push_back(*number.unread);
        use(number);
    }

    // A list of the question left unread, with the note that says why. It keeps its place among
    // the lists, so that no other list is read as it ("[1,5, 2,5] at times [1, 2]").
    void unread_list(std::size_t first, std::size_t last, std::string note) {
        reading_.notes.push_back(std::move(note));
        lists_.push_back({first, last, json::Value()});
    }

    // The value at token k, a number and the marks before it judged as one value, when every token
    // it takes is free.
    std::optional<StatedNumber> free_value(std::size_t k) const {
        if (k >= tokens_.size() || used_[k]) return std::nullopt;
        auto number = read_stated_number(text_, tokens_, k, &describing_);
        if (!number) return std::nullopt;
        number->end = std::max(number->end, number->last + 1);
        for (std::size_t m = number->first; m < number->end; ++m)
            if (used_[m]) return std::nullopt;
        return number;
    }

    // Whether the token `first` follows a value read by its name and a "," or "and": the rest of
    // a list whose first entry was read alone ("S = 1000, 2000, 3000") is no list of its own.
    bool continues_a_value(std::size_t first) const {
        std::size_t k = first;
        if (k > 0 && is_and(tokens_[k - 1])) --k;
        if (k > 0 && is_raw(tokens_[k - 1], ",")) --k;
        if (k == first || k == 0) return false;
        return number_tokens_[k - 1] || (used_[k - 1] && tokens_[k - 1].kind == TokenKind::List);
    }

    // Whether the entries of a text read as a list are a list of the question: three or more; or
    // two where a comma and white space part them ("1, 2" but not "12,345", "1 and 2"). An "and"
    // stands only before the last ("1, 2 and 3, 4" is none).
    static bool is_run(std::string_view text, const std::vector<ListEntry>& entries) {
        auto gap = [&](std::size_t k) {
            return utext::lower(text.substr(entries[k - 1].end, entries[k].begin - entries[k - 1].end));
        };
        for (std::size_t k = 1; k + 1 < entries.size(); ++k)
            if (gap(k).find("and") != std::string::npos) return false;
        if (entries.size() != 2) return entries.size() > 2;
        const std::string between = gap(1);
        return between.find(',') != std::string::npos &&
               std::any_of(between.begin(), between.end(), [](char c) { return c == ' ' || c == '\t'; });
    }

    // Whether the words right after token `end` name one of the capability's numbers more than
    // any of its lists.
    bool names_a_number(std::size_t end) const {
        if (end == 0 || end >= tokens_.size()) return false;
        const auto after = context_words(std::span(tokens_).subspan(end - 1), 0, 0);
        float number = 0.0f, list = 0.0f;
        for (const InputSpec& in : proc_.inputs) {
            float& best = is_list_type(in.type) ? list : number;
            best = std::max(best, context_match(after, input_word_set(in), index_.idf));
        }
        return number > list;
    }

    // A word or an ellipsis at token `end` (after a ",") that joins a number on to a list ("then
    // 400", "or 3", "..., 500"): its text as typed and what it is.
    std::optional<std::pair<std::string_view, std::string_view>> joins_more(std::size_t end) const {
        std::size_t p = end;
        if (p < tokens_.size() && is_raw(tokens_[p], ",")) ++p;
        if (p >= tokens_.size() || used_[p]) return std::nullopt;
        const Token& t = tokens_[p];
        const bool word = t.kind == TokenKind::Word && (t.text == "or" || t.text == "then" || t.text == "plus");
        const bool ellipsis = t.raw == "\u2026" || t.raw == "..." ||
                              (t.raw == "." && p + 1 < tokens_.size() && is_raw(tokens_[p + 1], "."));
        if (!word && !ellipsis) return std::nullopt;
        std::size_t last = p;
        while (t.raw == "." && last + 1 < tokens_.size() && is_raw(tokens_[last + 1], ".")) ++last;
        const std::string_view joiner =
            text_.typed_between(text_.starts[p], text_.starts[last] + tokens_[last].raw.size());
        for (std::size_t k = last + 1; k < tokens_.size() && k <= last + 3; ++k) {
            if (tokens_[k].kind == TokenKind::Number)
                return std::pair{joiner, std::string_view(word ? "word" : "sign")};
            if (tokens_[k].kind == TokenKind::Symbol && !(is_raw(tokens_[k], ".") || is_raw(tokens_[k], ","))) break;
            if (tokens_[k].kind != TokenKind::Symbol && !ellipsis) break;
        }
        return std::nullopt;
    }

    // Whether token k is a ";" with a number on each side.
    bool semicolon_between(std::size_t k) const {
        return k > 0 && k + 1 < tokens_.size() && is_raw(tokens_[k], ";") && tokens_[k - 1].kind == TokenKind::Number &&
               tokens_[k + 1].kind == TokenKind::Number;
    }

    bool currency_word(std::size_t k) const {
        if (k >= tokens_.size() || tokens_[k].kind != TokenKind::Word) return false;
        const auto m = match_number_word(tokens_[k].text);
        return m && m->length == tokens_[k].text.size() && m->word == NumberWord::currency;
    }

    // A list written without brackets ("1, 2 and 3", "1,000, 2,000, 3,000", "-$500, 1000, 2000")
    // from the number at token k: where it ends is found value by value, each followed by ",",
    // "and" or ", and" and the next; its entries are the list reader's, and what stands around the
    // number of each the clause judge's, as for one value. A list that does not read is left
    // unread with a note. Returns the token after what it looked at.
    std::size_t read_run(std::size_t k) {
        const auto head = free_value(k);
        if (!head) return k + 1;
        const std::size_t first = head->first;
        // A value with a remark in brackets that it does not read ("100 (paid), 200") reaches to the
        // bracket's end, and what follows it is still the list's, which that remark leaves unread.
        auto remarked = [&](const StatedNumber& value) {
            if (!value.unread) return false;
            const std::size_t e = std::max(value.end, value.clause_end);
            return value.last + 1 < tokens_.size() && is_raw(tokens_[value.last + 1], "(") && e < tokens_.size() &&
                   is_raw(tokens_[e], ")") && !used_[e];
        };
        auto reach = [&](const StatedNumber& value) {
            return remarked(value) ? std::max(value.end, value.clause_end) + 1 : value.end;
        };
        std::optional<std::string> remark = remarked(*head) ? head->unread : std::nullopt;
        std::size_t end = reach(*head), values = 1;
        std::string last_written = head->written;
        // An entry in parentheses ("(410)", a negative as accounts write it) is one of the list's,
        // for the reader of lists to judge, so that no part of the list is a list of its own.
        auto closes = [&](std::size_t opening) {
            return opening < tokens_.size() && is_raw(tokens_[opening], "(") && end < tokens_.size() &&
                   is_raw(tokens_[end], ")") && !used_[end];
        };
        if (closes(first)) ++end;
        std::size_t before_last = end; // where the list ends without its last entry
        while (true) {
            std::size_t p = end;
            // A value glued to the next by a bare comma ("1,2,3 135") ends where white space
            // starts: the number after that space still stands in its entry, for the reader of
            // lists to judge, and is no list of its own.
            const bool spaced = p < tokens_.size() && tokens_[p].kind == TokenKind::Number &&
                                !tokens_[p].space.empty() && tokens_[p - 1].kind == TokenKind::Number;
            if (!spaced) {
                if (p < tokens_.size() && is_raw(tokens_[p], ",") && !used_[p]) ++p;
                if (p < tokens_.size() && is_and(tokens_[p]) && !used_[p]) ++p;
                if (p == end) break;
            }
            // An entry whose currency is written as a word before it ("USD 330", "-USD 330"), or
            // in parentheses, is one of the list's too, so that the list's other commas are not
            // settled without it.
            std::size_t q = p;
            if (q + 1 < tokens_.size() && (is_raw(tokens_[q], "-") || is_raw(tokens_[q], "+"))) ++q;
            q = currency_word(q) && q + 1 < tokens_.size() && !used_[q] ? q + 1 : p;
            const auto next = free_value(q);
            if (!next || next->first != q) break;
            if (!spaced) before_last = end;
            end = reach(*next);
            if (!remark && remarked(*next)) remark = next->unread;
            if (!spaced) last_written = next->written;
            if (closes(p)) ++end;
            values += !spaced;
        }
        // A last value whose words name a number of the capability rather than a list ("at times
        // 1, 2, 3 and 5% interest") is that number's.
        if (values >= 2 && names_a_number(end)) {
            end = before_last;
            --values;
        }
        // The rest of a value read alone, all of it, so that no tail of it is a list of its own; and
        // a part of values parted by ";", which no run is ("900; 241,312; 1,765,970").
        if (continues_a_value(first) || semicolon_between(first - 1) || semicolon_between(end)) return end;
        const std::size_t b = text_.starts[first], e = text_.starts[end - 1] + tokens_[end - 1].raw.size();
        const std::string_view written = std::string_view(text_.text).substr(b, e - b);
        if (values == 1 && written.find(',') == std::string_view::npos) return end;
        const std::string_view typed = text_.typed_between(b, e);
        // Its signs, percents and words are the list's own, as a value's are.
        auto take = [&] {
            for (std::size_t m = first; m < end; ++m) used_[m] = number_tokens_[m] = true;
        };
        // A list that goes on past a word that joins values ("100, 200 then 300", "1, 2, ..., 10")
        // is not the list written.
        if (const auto joined = joins_more(end); !remark && joined && values >= 2)
            remark = fmt::format(fmt::runtime(note::UnreadAfter), joined->second, clip_excerpt(joined->first),
                                 joined->first == "\u2026" ? " (U+2026)" : "", clip_excerpt(last_written));
        if (remark && values >= 2) {
            unread_list(first, end - 1, std::move(*remark));
            take();
            return end;
        }
        const auto read = read_user_list(written, ListShape::list, ListSource::question_run);
        if (!read) {
            if (read.error().kind == ListRefusal::Kind::two_readings) {
                unread_list(first, end - 1,
                            fmt::format(fmt::runtime(note::ListTwoWays), clip_excerpt(typed),
                                        clip_excerpt(read.error().numbers), clip_excerpt(read.error().entries)));
                take();
            }
            return end;
        }
        const std::vector<ListEntry>& entries = read->rows.front();
        if (!is_run(written, entries)) return end;
        take();
        const bool grouping = std::any_of(entries.begin(), entries.end(), [&](const ListEntry& entry) {
            return entry.fault == EntryFault::none &&
                   written.substr(entry.begin, entry.end - entry.begin).find(',') != std::string_view::npos;
        });
        json::Array items;
        std::optional<std::string> percent;
        for (const ListEntry& entry : entries) {
            const std::string_view text = written.substr(entry.begin, entry.end - entry.begin);
            if (!percent && text.find('%') != std::string_view::npos) percent = percent_note(typed);
            if (entry.fault == EntryFault::none && std::isfinite(entry.value) &&
                text.find_first_of("%/") == std::string_view::npos) {
                items.push_back(json::Value::from_double(entry.value));
                continue;
            }
            const std::string_view as_typed = text_.typed_between(b + entry.begin, b + entry.end);
            if (entry.fault == EntryFault::decimal_comma || entry.fault == EntryFault::ungrouped ||
                entry.fault == EntryFault::leading_zero || entry.fault == EntryFault::typeset_space) {
                unread_list(first, end - 1, list_entry_note(typed, as_typed, entry.fault, grouping));
                return end;
            }
            const JudgedEntry judged = judge_list_entry(as_typed, &describing_);
            if (!judged.value) {
                unread_list(first, end - 1, judged.note.value_or(std::string(note::NotAList)));
                return end;
            }
            items.push_back(json::Value::from_double(*judged.value));
        }
        // Named ("times = 1, 2, 3"), it is that input's, as the same list in brackets is.
        if (first >= 2 && tokens_[first - 2].kind == TokenKind::Word &&
            (is_raw(tokens_[first - 1], "=") || is_raw(tokens_[first - 1], ":")) && !used_[first - 2]) {
            const InputSpec* input = named_input(tokens_[first - 2]);
            if (input && is_list_type(input->type) && !bound_.contains(input->symbol) &&
                accepts_depth(input->type, 1)) {
                bind_list(*input, json::Value(std::move(items)), percent);
                used_[first - 2] = used_[first - 1] = true;
                return end;
            }
        }
        lists_.push_back({first, end - 1, json::Value(std::move(items)), std::move(percent)});
        return end;
    }

    // The code points shown beside a percent sign written after the list at token k, when one is.
    std::optional<std::string_view> percent_after_list(std::size_t k) const {
        if (k + 1 >= tokens_.size()) return std::nullopt;
        const std::string_view sign = tokens_[k + 1].raw;
        if (sign == "%") return "";
        if (sign == "\u2030") return " (U+2030)";
        if (sign == "\u2031") return " (U+2031)";
        return std::nullopt;
    }

    // Step 2: bracketed lists, and runs of numbers when the capability takes a list.
    void stated_lists() {
        std::size_t paren_groups = std::count_if(tokens_.begin(), tokens_.end(), [](const Token& t) {
            return t.kind == TokenKind::List && t.raw.starts_with("(");
        });
        for (std::size_t j = 0; j < tokens_.size(); ++j) {
            if (used_[j]) continue;
            const Token& t = tokens_[j];
            if (t.kind == TokenKind::List) {
                if (t.raw.starts_with("(") && paren_groups >= 2) add_note(note::Pairs);
                if (const auto sign = percent_after_list(j)) {
                    // "[10, 20]%" says each entry is hundredths, or only the last: which, nothing settles.
                    const std::string_view as_typed =
                        text_.typed_between(text_.starts[j], text_.starts[j] + t.raw.size());
                    unread_list(j, j + 1,
                                fmt::format(fmt::runtime(tokens_[j + 1].space.empty() ? note::UnreadRightAfter
                                                                                      : note::UnreadAfter),
                                            "sign", tokens_[j + 1].raw, *sign, clip_excerpt(as_typed)));
                    used_[j + 1] = true;
                } else if (auto list = read_number_list(t.raw)) {
                    std::optional<std::string> percent;
                    if (t.raw.find('%') != std::string::npos)
                        percent = percent_note(text_.typed_between(text_.starts[j], text_.starts[j] + t.raw.size()));
                    lists_.push_back({j, j, std::move(*list), std::move(percent)});
                } else {
                    // The note quotes the list as typed.
                    const std::string_view as_typed =
                        text_.typed_between(text_.starts[j], text_.starts[j] + t.raw.size());
                    const auto typed_reading = read_number_list(as_typed);
                    const ListRefusal& why = typed_reading ? list.error() : typed_reading.error();
                    unread_list(j, j, number_list_note(typed_reading ? t.raw : as_typed, why));
                }
                used_[j] = true;
            } else if (takes_lists_ && t.kind == TokenKind::Number) {
                j = std::max(read_run(j), j + 1) - 1;
            }
        }
    }

    // A list with an entry in hundredths ("2000%") fills an input only where one such value would.
    void bind_list(const InputSpec& in, json::Value value, const std::optional<std::string>& percent) {
        if (percent && !takes_percent(in) && !meaning_says_percent(in)) {
            reading_.notes.push_back(*percent);
            return;
        }
        bind(in, InputValue::json(std::move(value)));
    }

    static std::string percent_note(std::string_view list) {
        return fmt::format(fmt::runtime(note::ListMark), "sign", "%", "", clip_excerpt(list));
    }

    // Step 3: lists to list inputs, by their words when that is clear, else by position.
    void bind_lists() {
        std::vector<std::size_t> inputs;
        for (auto k = next_list_input(proc_.inputs, bound_); k; k = next_list_input(proc_.inputs, bound_, *k + 1))
            inputs.push_back(*k);
        // One list goes by its words too where they are clear ("at times [1, 2]" after amounts the
        // reader left unread); where they are not, by its place.
        if (!lists_.empty() && inputs.size() >= 2) {
            ScoreTable table(lists_.size(), inputs.size());
            bool any_positive = false;
            for (std::size_t r = 0; r < lists_.size(); ++r) {
                // The words before its first entry and after its last ("1, 2, 3 as the times").
                auto context = context_words(tokens_, lists_[r].first, lists_[r].last - lists_[r].first);
                for (std::size_t c = 0; c < inputs.size(); ++c) {
                    const InputSpec& in = proc_.inputs[inputs[c]];
                    if (!accepts_list(in, lists_[r].value)) continue;
                    table.at(r, c) = context_match(context, input_word_set(in), index_.idf);
                    any_positive = any_positive || table.at(r, c) > 0.0f;
                }
            }
            auto assigned = assign_by_margin(table, 1.25f);
            if (assigned.pairs.size() == lists_.size()) {
                for (auto [r, c] : assigned.pairs)
                    if (!lists_[r].value.is_null())
                        bind_list(proc_.inputs[inputs[c]], std::move(lists_[r].value), lists_[r].percent);
                lists_.clear();
                return;
            }
            if (any_positive && lists_.size() >= 2) add_note(note::WhichList);
        }
        std::size_t cursor = 0;
        for (auto& [first, last, value, percent] : lists_) {
            bool placed = value.is_null(); // a list left unread is noted already
            while (cursor < inputs.size()) {
                const InputSpec& in = proc_.inputs[inputs[cursor]];
                if (accepts_list(in, value)) {
                    if (!value.is_null()) bind_list(in, std::move(value), percent);
                    ++cursor;
                    placed = true;
                    break;
                }
                if (in.required) break;
                ++cursor;
            }
            if (!placed) ++reading_.unplaced;
        }
        lists_.clear();
    }

    // A stated number the words may bind; kept small, as a question may state hundreds.
    struct NumberCandidate {
        std::size_t position; // its first token
        std::size_t end;      // one past the last token it uses, its read run included
        double value;
        double hundredths; // its value with the percent
        bool percent;
        std::string written; // as the question writes it
        std::string plain;   // written plainly
        std::optional<UnitRun> unit;
        std::vector<ContextWord> context;
    };

    static bool is_whole(const NumberCandidate& c) { return c.value == std::trunc(c.value); }

    // Step 4.4: the last number goes to the last required input when nothing in the wording
    // speaks against it.
    bool fallback_fits(const NumberCandidate& c, const InputSpec& in) const {
        if (!is_dimensionless(kind_dimension(in.kind))) return false;
        if (!unit_suits(kind_dimension(in.kind), c.unit)) return false;
        if (in.type == "integer" && !is_whole(c)) return false;
        for (const auto& w : question_words(in.meaning))
            if (!is_listed(CollectionWords, w) && char_count(w) != 1) return false;
        for (const auto& out : proc_.outputs) {
            auto words = question_words(out.meaning);
            if (context_match(c.context, WordSet(words.begin(), words.end()), index_.idf) > 0.0f) return false;
        }
        return true;
    }

    // Step 4: free numbers to number inputs by the words around them.
    void numbers() {
        std::vector<std::pair<std::size_t, StatedNumber>> stated;
        for (std::size_t p = 0; p < tokens_.size(); ++p) {
            if (used_[p] || tokens_[p].kind != TokenKind::Number) continue;
            if (p > 0 && is_raw(tokens_[p - 1], "^")) continue;
            // What is left after the lists is a number for an input that takes one: it is read whole.
            auto number = read_stated_number(text_, tokens_, p, &describing_);
            if (!number) continue;
            // A number written with a name belongs to that name: where the name binds no input
            // that takes it ("z = 3", "F = 2" of a list f), it is no other input's.
            if (const std::size_t f = number->first;
                f >= 2 && is_raw(tokens_[f - 1], "=") && tokens_[f - 2].kind == TokenKind::Word) {
                use(*number);
                used_[p] = true;
                ++reading_.unplaced;
                p = std::max(number->end, p + 1) - 1;
                continue;
            }
            const std::size_t next = std::max(number->end, p + 1);
            if (number->unread) {
                unread(*number);
            } else {
                for (std::size_t k = number->first; k < next; ++k) number_tokens_[k] = true;
                stated.emplace_back(p, std::move(*number));
            }
            p = next - 1;
        }
        // The words of a number's read run, or of what a number leaves unread, are that number's:
        // no other number's ("10 years at 5%": "years" says what 10 is, not 5%).
        std::vector<Token> around;
        if (!stated.empty()) {
            around.assign(tokens_.begin(), tokens_.end());
            for (std::size_t k = 0; k < around.size(); ++k)
                if (number_tokens_[k] && around[k].kind == TokenKind::Word) around[k].kind = TokenKind::Symbol;
        }
        std::vector<NumberCandidate> cands;
        for (auto& [p, number] : stated) {
            const std::size_t next = std::max(number.end, p + 1);
            // The words after the number start after its read run: its percent, its unit or period.
            // A number of years is a time, as the words "in years" would say.
            auto context = context_words(around, p, next - 1 - p);
            if (number.years) context.push_back(ContextWord{"year", 1.5f});
            cands.push_back(NumberCandidate{number.first, next, number.value, number.hundredths, number.percent,
                                            std::move(number.written), std::move(number.plain), std::move(number.unit),
                                            std::move(context)});
        }
        std::vector<std::size_t> inputs;
        for (auto k = next_number_input(proc_.inputs, bound_); k; k = next_number_input(proc_.inputs, bound_, *k + 1))
            inputs.push_back(*k);
        std::vector<WordSet> input_words;
        for (std::size_t k : inputs) input_words.push_back(input_word_set(proc_.inputs[k]));

        ScoreTable table(cands.size(), inputs.size());
        for (std::size_t r = 0; r < cands.size(); ++r) {
            for (std::size_t c = 0; c < inputs.size(); ++c) {
                const InputSpec& in = proc_.inputs[inputs[c]];
                if (!unit_suits(kind_dimension(in.kind), cands[r].unit)) continue;
                if (in.type == "integer" && (!is_whole(cands[r]) || cands[r].percent)) continue;
                if (refusal(in, stated[r].second)) continue;
                table.at(r, c) = context_match(cands[r].context, input_words[c], index_.idf);
            }
        }
        auto assigned = assign_by_margin(table, 1.5f);

        if (assigned.open_rows.size() == 1) {
            std::size_t r = assigned.open_rows[0];
            std::vector<std::size_t> required;
            for (std::size_t c : assigned.open_columns)
                if (proc_.inputs[inputs[c]].required) required.push_back(c);
            bool silent = true;
            for (std::size_t c = 0; c < inputs.size(); ++c) silent = silent && table.at(r, c) == 0.0f;
            if (required.size() == 1 && silent && fallback_fits(cands[r], proc_.inputs[inputs[required[0]]]) &&
                !refusal(proc_.inputs[inputs[required[0]]], stated[r].second)) {
                assigned.pairs.emplace_back(r, required[0]);
                assigned.open_rows.clear();
            }
        }

        std::vector<WordSet> output_words;
        for (const auto& out : proc_.outputs) {
            WordSet set;
            insert_all(set, question_words(out.meaning));
            insert_all(set, symbol_parts(out.symbol));
            output_words.push_back(std::move(set));
        }
        for (auto [r, c] : assigned.pairs) {
            const NumberCandidate& number = cands[r];
            const InputSpec& in = proc_.inputs[inputs[c]];
            float own = context_match(number.context, input_words[c], index_.idf);
            // The words nearest the number name the input ("the accumulated value of an amount of
            // 1000"): the result named further off is not what they describe.
            bool nearest_own = false;
            for (const auto& word : number.context) {
                if (input_words[c].contains(word.word)) nearest_own = true;
                if (nearest_own || std::any_of(output_words.begin(), output_words.end(),
                                               [&](const WordSet& set) { return set.contains(word.word); }))
                    break;
            }
            for (const auto& set : output_words) {
                if (!nearest_own && context_match(number.context, set, index_.idf) > own) {
                    add_note(note::DescribesResult, number.written, in.symbol);
                    break;
                }
            }
            for (std::size_t k = number.position; k < number.end; ++k) used_[k] = true;
            if (!is_dimensionless(kind_dimension(in.kind))) {
                bind(in, InputValue::text(number.plain + " " + number.unit->text));
                continue;
            }
            double x = number.value;
            if (number.percent && !meaning_says_percent(in)) x = number.hundredths;
            bind(in, in.type == "integer" ? InputValue::integer(saturating_int(x)) : InputValue::number(x));
        }
        reading_.unplaced += assigned.open_rows.size();
    }

    // A word that changes what a value means ("compounded monthly", "t in months", "in
    // thousands") and that no value read keeps the question from being answered, wherever it
    // stands, unless it is one of the capability's own words ("monthly" of an m-thly annuity).
    void qualifiers() {
        std::vector<bool> values(tokens_.size());
        for (std::size_t k = 0; k < tokens_.size(); ++k) values[k] = used_[k] || number_tokens_[k];
        // The capability's own words: its name's; the meanings, names and choices of the inputs
        // the qualifier's sentence names ("Interest is monthly." names i), or of any input where
        // it names none; and the words naming the result asked for, where the qualifier is one of
        // them beside another ("continuous perpetuity"). Not its topic's, method's, keywords' or
        // other results'.
        // Gathered when a qualifier is first found: most questions hold none.
        WordSet name;
        std::vector<WordSet> inputs;
        auto gather = [&] {
            if (!inputs.empty() || proc_.inputs.empty()) return;
            insert_all(name, question_words(proc_.name));
            for (const auto& in : proc_.inputs) {
                WordSet words = describing_words(in);
                insert_all(words, symbol_parts(in.symbol));
                for (const auto& choice : in.choices)
                    for (const auto& w : choice_words(choice)) words.insert(normalize_word(w));
                inputs.push_back(std::move(words));
            }
        };
        std::optional<WordSet> target;
        auto target_words = [&]() -> const WordSet& {
            if (!target) {
                target.emplace();
                if (const auto symbol = find_target(proc_, tokens_))
                    for (const auto& out : proc_.outputs)
                        if (out.symbol == *symbol) {
                            insert_all(*target, question_words(out.meaning));
                            insert_all(*target, symbol_parts(out.symbol));
                        }
            }
            return *target;
        };
        auto word_at = [&](std::size_t k) {
            return k < tokens_.size() && tokens_[k].kind == TokenKind::Word ? normalize_word(tokens_[k].text)
                                                                            : std::string();
        };
        // A phrase is its own where one of these holds all its words ("discount rate" is no pure
        // endowment's because its name says "discount" and its rate's meaning "rate").
        auto holds = [](const WordSet& set, const std::vector<std::string>& words) {
            return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return set.contains(w); });
        };
        auto own = [&](const std::vector<std::string>& words, std::size_t k) {
            gather();
            if (words.empty() || holds(name, words)) return true;
            // The sentence of token k, and the inputs it names by name or by a word of their meaning.
            auto ends_sentence = [&](std::size_t j) {
                return tokens_[j].kind == TokenKind::Symbol && tokens_[j].raw.size() == 1 &&
                       std::string_view(".?!;:").find(tokens_[j].raw[0]) != std::string_view::npos;
            };
            std::size_t from = std::min(k, tokens_.size()), to = from;
            while (from > 0 && !ends_sentence(from - 1)) --from;
            while (to < tokens_.size() && !ends_sentence(to)) ++to;
            const std::size_t span = words.size();
            bool named = false, owned = false;
            for (std::size_t c = 0; c < proc_.inputs.size(); ++c) {
                bool names = false;
                for (std::size_t j = from; j < to && !names; ++j) {
                    // A binding's name names the value, not what the sentence says of it.
                    if ((j >= k && j < k + span) || tokens_[j].kind != TokenKind::Word || values[j] ||
                        (j + 1 < to && (is_raw(tokens_[j + 1], "=") || is_raw(tokens_[j + 1], ":"))))
                        continue;
                    const std::string other = word_at(j);
                    names = tokens_[j].raw == proc_.inputs[c].symbol ||
                            (!is_stop_word(other) && inputs[c].contains(other) &&
                             std::find(words.begin(), words.end(), other) == words.end());
                }
                named = named || names;
                owned = owned || (names && holds(inputs[c], words));
            }
            if (!named)
                for (const auto& set : inputs) owned = owned || holds(set, words);
            if (owned) return true;
            // The result asked for, named by a phrase of its words: "continuous perpetuity"; not
            // where the sentence says it of an input ("i is a discount rate").
            if (named) return false;
            const WordSet& result = target_words();
            if (!holds(result, words)) return false;
            if (words.size() > 1) return true;
            auto names_result = [&](std::size_t j) {
                const std::string w = word_at(j);
                return !w.empty() && !is_stop_word(w) && result.contains(w);
            };
            return (k > 0 && names_result(k - 1)) || names_result(k + 1);
        };
        if (auto note = unread_qualifier(text_, tokens_, values, own)) reading_.notes.push_back(std::move(*note));
    }

    // Step 5: a choice input takes the one choice whose words the question writes.
    void choices() {
        for (auto k = next_choice_input(proc_.inputs, bound_); k; k = next_choice_input(proc_.inputs, bound_, *k + 1)) {
            const InputSpec& in = proc_.inputs[*k];
            const std::string* found = nullptr;
            std::size_t matches = 0;
            for (const auto& choice : in.choices) {
                auto words = choice_words(choice);
                if (words.empty() || words.size() > question_.size()) continue;
                bool match = false;
                for (std::size_t s = 0; s + words.size() <= question_.size() && !match; ++s)
                    match = std::equal(words.begin(), words.end(), question_.begin() + static_cast<std::ptrdiff_t>(s));
                if (match) {
                    if (matches++ == 0) found = &choice;
                }
            }
            if (matches == 1)
                bind(in, InputValue::text(*found));
            else if (matches > 1)
                add_note(note::SeveralValues, in.symbol);
        }
    }

    // Step 6: inputs in order, needs, and optional inputs the question talks about.
    void emit() {
        for (const auto& in : proc_.inputs) {
            if (auto node = bound_.extract(in.symbol)) {
                reading_.inputs.emplace_back(in.symbol, std::move(node.mapped()));
                continue;
            }
            if (in.required) {
                reading_.needs.push_back(in.symbol);
                continue;
            }
            if (in.type == "choice") continue;
            for (const auto& w : question_words(in.meaning)) {
                if (is_listed(CollectionWords, w)) continue;
                if (normalized_.contains(w) && distinctive(w)) {
                    add_note(note::OptionalMentioned, w, in.symbol);
                    break;
                }
            }
        }
    }

    const OutputSpec* target_output() const {
        if (!reading_.target) return nullptr;
        for (const auto& out : proc_.outputs)
            if (out.symbol == *reading_.target) return &out;
        return nullptr;
    }

    // Step 7, with the result-qualifier check.
    void asked_output() {
        reading_.target = find_target(proc_, tokens_);
        if (!reading_.target) {
            add_note(note::NoResult);
            result_notes_.push_back(reading_.notes.size() - 1);
            return;
        }
        const OutputSpec* out = target_output();
        if (!out) return;
        auto meaning = tokenize_question(out->meaning);
        auto head = scan_asked_words(meaning, 0, meaning.size()).words;
        if (head.size() < 2) return;
        std::vector<std::string> parts;
        for (std::size_t k = 0; k + 1 < head.size(); ++k)
            for (auto& p : split_normalized(head[k], '-')) parts.push_back(std::move(p));
        if (auto word = next_distinctive_word(parts, normalized_)) {
            add_note(note::Qualifier, *word);
            result_notes_.push_back(reading_.notes.size() - 1);
        }
    }

    // Step 8: acronyms, operator words and signs that belong to other capabilities.
    void foreign_words() {
        if (!position_) return;
        auto own = [&](const std::string& w) { return is_capability_word(index_, *position_, w); };
        for (const Token& t : tokens_) {
            if (!is_acronym(t) || !has_letter(t.raw)) continue;
            std::string w = normalize_word(t.text);
            if (index_.idf.contains(w) && !own(w)) {
                add_note(note::Foreign, w);
                return;
            }
        }
        auto [start, end] = asked_clause(tokens_);
        for (std::size_t k = start; k < end; ++k) {
            const Token& t = tokens_[k];
            if (number_tokens_[k]) continue;
            if (t.kind == TokenKind::Symbol) {
                if (t.raw == "/" || t.raw == "+" || t.raw == "*" || t.raw == "|") {
                    add_note(note::Foreign, t.raw);
                    return;
                }
                continue;
            }
            if (t.kind != TokenKind::Word) continue;
            bool acronym = is_acronym(t);
            std::string_view text = t.text;
            std::size_t from = 0;
            while (from <= text.size()) {
                std::size_t dash = std::min(text.find('-', from), text.size());
                std::string part(text.substr(from, dash - from));
                from = dash + 1;
                std::erase(part, '\'');
                part = normalize_word(part);
                if (is_stop_word(part) || char_count(part) < 2) continue;
                bool foreign =
                    (acronym || is_listed(OperatorWords, part)) ? !own(part) : (distinctive(part) && !own(part));
                if (foreign) {
                    add_note(note::Foreign, part);
                    return;
                }
            }
        }
    }

    // Step 9: a word of the name that tells this capability from one with the same inputs.
    void siblings() {
        std::vector<std::string> keys;
        auto collect = [&](const InputSignature& sig) {
            auto it = index_.signatures.find(sig);
            if (it == index_.signatures.end()) return;
            for (const auto& k : it->second)
                if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        };
        collect(input_signature(proc_.inputs, true));
        auto full = input_signature(proc_.inputs, false);
        full.emplace_back("*", "all");
        collect(full);
        if (keys.size() < 2) return;
        WordSet own = distinctive_word_set(proc_.name);
        std::size_t examined = 0;
        for (const auto& key : keys) {
            if (key == proc_.key) continue;
            if (examined++ == max_siblings) break;
            const ProcedureSpec* sibling = lookup_procedure(model_, key);
            if (!sibling) continue;
            WordSet theirs = distinctive_word_set(sibling->name);
            std::vector<std::string> differ;
            for (const auto& w : own)
                if (!theirs.contains(w)) differ.push_back(w);
            std::sort(differ.begin(), differ.end());
            if (differ.empty()) continue;
            if (std::any_of(differ.begin(), differ.end(), [&](const auto& w) { return normalized_.contains(w); }))
                continue;
            add_note(note::Sibling, differ.front(), sibling->name);
            sibling_note_ = reading_.notes.size() - 1;
            return;
        }
    }

    // Steps 10 and 11, then the asked-word and of-phrase checks.
    void asked_words_and_bonus() {
        auto [start, end] = asked_clause(tokens_);
        std::size_t offset = start < tokens_.size() && tokens_[start].kind == TokenKind::Word &&
                                     is_listed(QuestionVerbs, tokens_[start].text)
                                 ? 1
                                 : 0;
        if (!asked_words(tokens_).empty()) {
            auto scan = scan_asked_words(tokens_, start + offset, end);
            asked_ = std::move(scan.words);
            of_words_ = std::move(scan.of_words);
        }
        if (asked_.empty()) add_note(note::NoAskedQuantity);
        WordSet asked;
        for (const auto& w : asked_) add_asked_word(asked, w);
        for (const auto& w : of_words_) add_asked_word(asked, w);

        const OutputSpec* out = target_output();
        if (reading_.target) {
            WordSet target;
            if (out) insert_all(target, question_words(out->meaning));
            target.insert(normalize_word(lower_case_utf8(*reading_.target)));
            std::size_t c = common_count(asked, target);
            reading_.bonus = static_cast<float>(c);
            if (*reading_.target == proc_.primary) reading_.bonus += 1.5f;
            for (const auto& in : proc_.inputs) {
                if (common_count(asked, input_word_set(in)) > c) {
                    add_note(note::AskedInput, in.symbol);
                    result_notes_.push_back(reading_.notes.size() - 1);
                    break;
                }
            }
        }
        check_asked_words(out);
        check_of_phrase();
    }

    // The content words that no name or value took, apostrophes removed: those that stand after a
    // value in its clause ("10 payments", read by the value's own rules), and all others.
    struct UnreadWords {
        std::vector<std::string> outside, after_values;
    };
    UnreadWords unread_words() const {
        std::vector<std::string> outside, after_values;
        bool clause = false;
        for (std::size_t k = 0; k < tokens_.size(); ++k) {
            const Token& t = tokens_[k];
            if (used_[k] || number_tokens_[k]) {
                clause = clause || t.kind == TokenKind::Number || t.kind == TokenKind::List;
                continue;
            }
            if (t.kind == TokenKind::Symbol && t.raw.size() == 1 &&
                std::string_view(",;.?!:=").find(t.raw[0]) != std::string_view::npos)
                clause = false;
            if (t.kind != TokenKind::Word) continue;
            if (is_and(t)) clause = false;
            // The name of an input whose value is a list the later steps read ("times = 1, 2, 3").
            const bool binds = k + 1 < tokens_.size() && (is_raw(tokens_[k + 1], "=") || is_raw(tokens_[k + 1], ":"));
            if (binds && named_input(t)) {
                clause = false;
                continue;
            }
            std::string w = t.text;
            std::erase(w, '\'');
            (clause ? after_values : outside).push_back(std::move(w));
        }
        return {content_words(outside), content_words(after_values)};
    }

    // A question that gives every input and names no result, only words of its documented questions'
    // titles and of the capability's name ("Annuity-certain: n = 10 payments, i = 0.05"), asks what
    // those questions ask. Where a sibling capability takes the same inputs, one title must be said whole.
    void ask_as_documented() {
        if (reading_.complete() || !reading_.needs.empty() || reading_.unplaced != 0) return;
        for (std::size_t k = 0; k < reading_.notes.size(); ++k)
            if (std::find(result_notes_.begin(), result_notes_.end(), k) == result_notes_.end() && sibling_note_ != k)
                return;
        // The documented questions give a whole number to an integer input ("n = 2.5" is no such question).
        for (const auto& [name, value] : reading_.inputs) {
            const double* x = value.as_number();
            const bool integer = std::any_of(proc_.inputs.begin(), proc_.inputs.end(), [&](const InputSpec& in) {
                return in.symbol == name && in.type == "integer";
            });
            if (integer && x && *x != std::trunc(*x)) return;
        }
        const auto documented = documented_ask(index_, proc_);
        if (!documented) return;
        // A result the question names is that result, not the one the titles ask for ("Convexity of ...").
        if (reading_.target && reading_.target.value_or(proc_.primary) != documented->target.value_or(proc_.primary))
            return;
        const auto [outside, after_values] = unread_words();
        if (!says_only_titles(*documented, proc_, outside, after_values)) return;
        reading_.notes.clear();
        reading_.target = documented->target;
    }

    void check_asked_words(const OutputSpec* target) {
        WordSet vocabulary;
        insert_all(vocabulary, question_words(proc_.name));
        insert_all(vocabulary, question_words(proc_.topic));
        for (const auto& k : proc_.keywords) insert_all(vocabulary, question_words(k));
        if (reading_.target) {
            if (target) insert_all(vocabulary, question_words(target->meaning));
            insert_all(vocabulary, symbol_parts(*reading_.target));
            vocabulary.insert(normalize_word(lower_case_utf8(*reading_.target)));
        }
        for (const auto& word : asked_) {
            std::string w = normalize_word(word);
            if (is_stop_word(w) || is_listed(CollectionWords, w)) continue;
            if (char_count(w) < 3) {
                add_note(note::AskedSymbol, w);
                return;
            }
            bool known = vocabulary.contains(w);
            if (!known && w.find('-') != std::string::npos) {
                known = true;
                for (const auto& part : split_normalized(w, '-')) {
                    if (char_count(part) < 3 || is_stop_word(part) || is_listed(CollectionWords, part)) continue;
                    known = known && vocabulary.contains(part);
                }
            }
            if (!known) {
                add_note(note::AskedNotWord, w);
                return;
            }
        }
    }

    void check_of_phrase() {
        if (of_words_.empty()) return;
        WordSet vocabulary;
        insert_all(vocabulary, question_words(proc_.name));
        for (const auto& out : proc_.outputs) {
            insert_all(vocabulary, question_words(out.meaning));
            vocabulary.insert(normalize_word(lower_case_utf8(out.symbol)));
        }
        for (const auto& in : proc_.inputs) insert_all(vocabulary, question_words(in.meaning));
        for (const auto& k : proc_.keywords) insert_all(vocabulary, question_words(k));
        for (const auto& word : of_words_) {
            for (const auto& part : split_normalized(word, '-')) {
                if (is_stop_word(part) || is_listed(CollectionWords, part)) continue;
                if (!vocabulary.contains(part)) {
                    add_note(note::OfPhrase, part);
                    return;
                }
            }
        }
    }
};

} // namespace

InputSignature input_signature(std::span<const InputSpec> inputs, bool required_only) {
    InputSignature sig;
    for (const auto& in : inputs)
        if (in.required || !required_only) sig.emplace_back(in.type.empty() ? "number" : in.type, in.kind);
    std::sort(sig.begin(), sig.end());
    return sig;
}

bool is_capability_word(const QuestionIndex& index, std::size_t position, std::string_view word) {
    if (position >= index.entries.size()) return false;
    std::string w(word);
    for (const auto& field : index.entries[position].fields)
        if (field.words.contains(w)) return true;
    return false;
}

WordSet input_word_set(const InputSpec& input) {
    WordSet set;
    insert_all(set, question_words(input.meaning));
    insert_all(set, symbol_parts(input.symbol));
    return set;
}

std::optional<std::size_t> next_list_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                           std::size_t from) {
    return next_input_of(inputs, bound, from, is_list_type);
}

std::optional<std::size_t> next_number_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                             std::size_t from) {
    return next_input_of(inputs, bound, from, is_number_type);
}

std::optional<std::size_t> next_choice_input(std::span<const InputSpec> inputs, const BoundInputs& bound,
                                             std::size_t from) {
    return next_input_of(inputs, bound, from, [](std::string_view t) { return t == "choice"; });
}

Reading read_procedure(const QuestionIndex& index, const Model& model, const ProcedureSpec& procedure,
                       std::span<const Token> tokens) {
    return ProcedureReader(index, model, procedure, tokens).run();
}

} // namespace qo
