// The word lists and the small scanners by which the readers find the asked part of a question.
#include <algorithm>

#include "ask/procedure.hpp"
#include "ask/text.hpp"

namespace qo {

using namespace ask_detail;

// A word from this list ends the run of asked words in scan_asked_words once the run has begun,
// and ends the "of" run as well. The count is part of the type in all these tables, so a new word
// needs a higher count: one too low does not compile, and one too high leaves empty entries.
const std::array<std::string_view, 55> FillerWords = {
    "given",  "with", "when",   "if",     "where",  "using", "that",   "which", "whose",  "assuming", "for",
    "from",   "of",   "in",     "at",     "to",     "by",    "on",     "after", "before", "under",    "between",
    "while",  "as",   "than",   "and",    "or",     "is",    "are",    "was",   "were",   "be",       "will",
    "does",   "do",   "would",  "should", "can",    "could", "must",   "has",   "have",   "had",      "about",
    "around", "over", "across", "among",  "within", "per",   "versus", "vs",    "into",   "onto",     "through",
};

// A question without a question verb that opens with one of these yields no asked words, because
// asked_words then cannot take its opening for the name of a quantity.
const std::array<std::string_view, 50> IntentWords = {
    "verify",   "check",  "show", "prove", "decide", "test",  "confirm", "is",    "are",     "does",
    "do",       "can",    "will", "would", "should", "could", "if",      "given", "suppose", "assume",
    "consider", "let",    "use",  "using", "with",   "for",   "in",      "a",     "an",      "there",
    "we",       "i",      "you",  "they",  "it",     "here",  "this",    "that",  "these",   "those",
    "imagine",  "assess", "tell", "say",   "on",     "at",    "after",   "when",  "two",     "three",
};

const std::array<std::string_view, 30> OperatorWords = {
    "divided", "divide",     "ratio",    "times",       "plus",       "minus",    "multiplied", "multiply",
    "product", "squared",    "square",   "root",        "twice",      "double",   "triple",     "half",
    "adding",  "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion",  "total",      "combined",
};

// Words too general to tell one quantity from another; the distinctive-word functions below drop
// them.
const std::array<std::string_view, 26> CollectionWords = {
    "set",    "data",   "list",    "item",    "value",     "given",      "score",       "point",       "these",
    "those",  "above",  "below",   "entry",   "group",     "sample",     "number",      "series",      "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement",
};

// asked_clause starts the clause at the last of these in the question, so a word added here can
// move the start for questions that used to read well.
const std::array<std::string_view, 14> QuestionVerbs = {
    "how",     "what",    "find",    "give",     "which",    "state",     "obtain",
    "compute", "express", "predict", "estimate", "evaluate", "calculate", "determine",
};

// Skipped only ahead of the first asked word. Later on the same word is judged by FillerWords:
// "is" then ends the run, while "total" is kept.
const std::array<std::string_view, 29> LeadingSkipWords = {
    "a",        "is",        "an",        "be",          "are",           "was",    "the",    "its",
    "new",      "were",      "this",      "that",        "will",          "much",   "many",   "their",
    "these",    "would",     "value",     "exact",       "total",         "values", "needed", "required",
    "expected", "resulting", "numerical", "approximate", "corresponding",
};

// Each of these also stands in FillerWords, so the first run stops exactly on such a word and
// scan_asked_words can go on from there with the "of" run.
const std::array<std::string_view, 5> OfWords = {"of", "in", "for", "about", "around"};

// Tested before FillerWords and anywhere in the "of" run, so "of" and "for" are passed over there
// although FillerWords would end the run at them.
const std::array<std::string_view, 10> OfSkipWords = {"a",   "an",   "of",   "the",   "its",
                                                      "for", "this", "each", "these", "their"};

namespace {

bool is_symbol(const Token& t, std::string_view chars) {
    return t.kind == TokenKind::Symbol && t.raw.size() == 1 && chars.find(t.raw[0]) != std::string_view::npos;
}

std::string without_apostrophes(std::string_view w) {
    std::string out(w);
    std::erase(out, '\'');
    return out;
}

bool is_verb_token(const Token& t) { return t.kind == TokenKind::Word && is_listed(QuestionVerbs, t.text); }

} // namespace

// Gives the half-open token range from the last question verb to the next closing mark. In "What
// is given? Find the speed." it starts at "Find" and ends at the final full stop. Without a verb
// the start is 0, the same as for a verb in first place, so a caller has to look at the token to
// tell the two apart.
std::pair<std::size_t, std::size_t> asked_clause(std::span<const Token> tokens) {
    std::size_t start = 0;
    for (std::size_t k = tokens.size(); k-- > 0;) {
        if (is_verb_token(tokens[k])) {
            start = k;
            break;
        }
    }
    std::size_t end = tokens.size();
    for (std::size_t k = start + 1; k < tokens.size(); ++k) {
        if (is_symbol(tokens[k], ".?!;")) {
            end = k;
            break;
        }
    }
    return {start, end};
}

// The verb itself is stepped over. Without a verb the question is read from its first token, as in
// "speed of the car", provided that token is a word outside IntentWords.
std::vector<std::string> asked_words(std::span<const Token> tokens) {
    auto [start, end] = asked_clause(tokens);
    std::size_t begin = start;
    if (start < tokens.size() && is_verb_token(tokens[start])) {
        begin = start + 1;
    } else if (tokens.empty() || tokens[0].kind != TokenKind::Word || is_listed(IntentWords, tokens[0].text)) {
        return {};
    }
    return scan_asked_words(tokens, begin, end).words;
}

// Reads two runs of words. After "how", the text "much is the kinetic energy of the moving car"
// gives words {kinetic, energy} and of_words {moving, car}. The first run holds at most 8 words
// and the second at most 6.
AskedScan scan_asked_words(std::span<const Token> tokens, std::size_t start, std::size_t end) {
    constexpr std::size_t max_words = 8, max_of_words = 6;
    AskedScan out;
    std::size_t limit = std::min(end, tokens.size());
    std::size_t pos = start;
    for (; pos < limit && out.words.size() < max_words; ++pos) {
        const Token& t = tokens[pos];
        if (out.words.empty()) {
            if (t.kind != TokenKind::Word) {
                // Numbers, apostrophes and percent signs may precede the first word; any other
                // token that is not a word ends the run while it is still empty.
                if (t.kind == TokenKind::Number || t.raw == "'" || t.raw == "%") continue;
                break;
            }
            std::string w = without_apostrophes(t.text);
            if (is_listed(LeadingSkipWords, w)) continue;
            out.words.push_back(std::move(w));
        } else {
            if (t.kind != TokenKind::Word) break;
            std::string w = without_apostrophes(t.text);
            if (is_listed(FillerWords, w)) break;
            out.words.push_back(std::move(w));
        }
    }
    // The limit is tested first because pos may stand one past the last token here.
    if (pos >= limit || !is_listed(OfWords, tokens[pos].text)) return out;
    for (++pos; pos < limit && out.of_words.size() < max_of_words; ++pos) {
        const Token& t = tokens[pos];
        if (t.kind != TokenKind::Word) break;
        std::string w = without_apostrophes(t.text);
        if (is_listed(OfSkipWords, w)) continue;
        if (is_listed(FillerWords, w)) break;
        out.of_words.push_back(std::move(w));
    }
    return out;
}

// Consumes the list: the found word and all before it are removed, so repeated calls walk through
// the words in order. When none qualifies the list is emptied.
std::optional<std::string> next_distinctive_word(std::vector<std::string>& words, const WordSet& exclude) {
    auto it = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
        return char_count(w) >= 3 && !is_stop_word(w) && !is_listed(CollectionWords, w) && !exclude.contains(w);
    });
    if (it == words.end()) {
        words.clear();
        return std::nullopt;
    }
    // Moved out before the erase, which destroys the element and invalidates the iterator.
    std::string found = std::move(*it);
    words.erase(words.begin(), it + 1);
    return found;
}

WordSet distinctive_word_set(std::string_view text) {
    WordSet out;
    for (std::string& w : question_words(text))
        if (char_count(w) >= 3 && w.find('-') == std::string::npos && !is_listed(CollectionWords, w))
            out.insert(std::move(w));
    return out;
}

// The lists are tested on the normalized form, and unlike in distinctive_word_set there is no
// minimum length.
void add_asked_word(WordSet& set, std::string_view word) {
    std::string w = normalize_word(word);
    if (!is_stop_word(w) && !is_listed(CollectionWords, w)) set.insert(std::move(w));
}

// Hyphenated words are split and empty parts dropped, while order and duplicates are kept.
std::vector<std::string> question_word_list(std::span<const Token> tokens) {
    std::vector<std::string> out;
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::Word) continue;
        std::string_view text = t.text;
        std::size_t from = 0;
        // The last part sets from to size + 1, which ends the loop. For "a-b" from goes 0, 2, 4; a
        // trailing hyphen gives one empty part, still a valid substr.
        while (from <= text.size()) {
            std::size_t dash = std::min(text.find('-', from), text.size());
            std::string_view part = text.substr(from, dash - from);
            if (!part.empty()) out.push_back(without_apostrophes(part));
            from = dash + 1;
        }
    }
    return out;
}

std::vector<std::string> choice_words(std::string_view text) {
    std::string lower = lower_case_utf8(text);
    std::replace_if(
        lower.begin(), lower.end(), [](char c) { return c == '-' || c == '_'; }, ' ');
    return question_word_list(tokenize_question(lower));
}

// Keeps empty parts, unlike question_word_list, so n separators give n + 1 entries and an empty
// word gives one.
std::vector<std::string> split_normalized(std::string_view word, char separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        std::size_t at = word.find(separator, from);
        out.push_back(normalize_word(word.substr(from, at == std::string_view::npos ? word.npos : at - from)));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return out;
}

} // namespace qo
