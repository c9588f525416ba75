// Which output of a capability a question asks for.
#include <algorithm>

#include "ask/procedure.hpp"
#include "ask/text.hpp"
#include "qo/support/panic.hpp"

namespace qo {

using namespace ask_detail;

// Compares the words as they stand, so callers should pass them normalised.
std::vector<std::string> skip_stop_words(std::span<const std::string> words) {
    std::vector<std::string> out;
    for (const std::string& w : words)
        if (!is_stop_word(w) && !is_listed(CollectionWords, w)) out.push_back(w);
    return out;
}

// A hyphenated word yields itself and then its parts: "whole-life" gives "whole-life", "whole",
// "life". The order matters to find_target, which looks for the head word from the end.
std::vector<std::string> content_words(std::span<const std::string> words) {
    std::vector<std::string> all;
    for (const std::string& w : words) {
        all.push_back(normalize_word(w));
        if (w.find('-') == std::string::npos) continue;
        std::string_view v = w;
        std::size_t from = 0;
        while (from <= v.size()) {
            std::size_t dash = std::min(v.find('-', from), v.size());
            if (dash > from) all.push_back(normalize_word(v.substr(from, dash - from)));
            from = dash + 1;
        }
    }
    // Filtered after normalising, so that a plural goes with its singular: "values" becomes
    // "value", a stop word.
    return skip_stop_words(all);
}

namespace {

// The lower-cased symbol split at "_", every part kept.
std::vector<std::string> lower_symbol_parts(std::string_view symbol) {
    // Empty parts stay in the list, for a doubled or outer "_" or an empty symbol; callers that
    // fill word sets skip them.
    std::string lower = lower_case_utf8(symbol);
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        std::size_t at = lower.find('_', from);
        parts.push_back(lower.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return parts;
}

// The asked phrase at the start of a text (an output's meaning, a capability's name).
std::vector<std::string> leading_phrase(std::string_view text) {
    auto tokens = tokenize_question(text);
    return scan_asked_words(tokens, 0, tokens.size()).words;
}

std::size_t overlap_count(const WordSet& a, const WordSet& b) {
    // Walks the smaller set and looks up in the larger, which gives the same count with fewer
    // lookups.
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    std::size_t n = 0;
    for (const auto& w : small) n += large.contains(w);
    return n;
}

WordSet meaning_words(const OutputSpec& out) {
    auto words = question_words(out.meaning);
    return WordSet(words.begin(), words.end());
}

// When the question has no usable asked phrase: the output sharing the most words with the
// asked clause, if it alone does.
std::optional<std::string> target_by_clause(const ProcedureSpec& proc, std::span<const Token> tokens) {
    auto [start, end] = asked_clause(tokens);
    WordSet clause;
    // The second bound keeps the loop inside the tokens even if the clause's end lies beyond them.
    for (std::size_t k = start; k < end && k < tokens.size(); ++k) {
        if (tokens[k].kind != TokenKind::Word) continue;
        std::string w = tokens[k].text;
        std::erase(w, '\'');
        w = normalize_word(w);
        if (!is_stop_word(w) && !is_listed(CollectionWords, w)) clause.insert(std::move(w));
    }
    std::vector<std::size_t> counts;
    for (const auto& out : proc.outputs) {
        WordSet set = meaning_words(out);
        set.insert(normalize_word(lower_case_utf8(out.symbol)));
        // One count per output, in the order of the outputs, so that the position of the best
        // count is also that of its output.
        counts.push_back(overlap_count(clause, set));
    }
    // With no outputs, max_element would return the end, which must not be read.
    if (counts.empty()) return std::nullopt;
    auto best = std::max_element(counts.begin(), counts.end()); // the first of equal counts
    // No shared word, or a tie for the most, gives no target: counts of 1, 2, 0 choose the second
    // output, while 2, 1, 2 choose none.
    if (*best == 0 || std::count(counts.begin(), counts.end(), *best) > 1) return std::nullopt;
    return proc.outputs[static_cast<std::size_t>(best - counts.begin())].symbol;
}

} // namespace

// An output is named by the last word of its meaning's leading phrase or by any part of its
// symbol: "loss_var" answers to "loss" and to "var". The word must already be normalised, as it is
// compared with normalised forms.
std::vector<std::size_t> outputs_named_by(std::span<const OutputSpec> outputs, std::string_view word) {
    std::vector<std::size_t> named;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        auto phrase = leading_phrase(outputs[k].meaning);
        bool by_meaning = !phrase.empty() && normalize_word(phrase.back()) == word;
        bool by_symbol = false;
        for (const auto& part : lower_symbol_parts(outputs[k].symbol))
            by_symbol = by_symbol || normalize_word(part) == word;
        if (by_meaning || by_symbol) named.push_back(k);
    }
    return named;
}

// Keeps the candidates whose word set holds the word, each with the number of list entries found
// in that set. A word listed twice counts twice.
std::vector<std::pair<std::size_t, std::string>> output_word_hits(std::span<const std::size_t> candidates,
                                                                  std::span<const OutputWordSet> sets,
                                                                  std::string_view word,
                                                                  std::span<const std::string> list) {
    std::vector<std::pair<std::size_t, std::string>> hits;
    const std::string w(word);
    for (std::size_t k : candidates) {
        // Candidates are positions in the outputs, so sets must hold one entry per output in the
        // same order.
        if (k >= sets.size()) panic("an output index points into the output word sets");
        const OutputWordSet& set = sets[k];
        if (!set.words.contains(w)) continue;
        std::size_t count =
            std::count_if(list.begin(), list.end(), [&](const auto& l) { return set.words.contains(l); });
        hits.emplace_back(count, set.symbol);
    }
    return hits;
}

// Looks for the output in steps: the head word of the asked phrase picks candidates, the other
// asked words decide between them, and the capability's own name leads to the primary output.
// Without a head word the asked clause is used instead. An unsettled choice returns nothing rather
// than a guess.
std::optional<std::string> find_target(const ProcedureSpec& procedure, std::span<const Token> tokens) {
    auto goal = content_words(asked_words(tokens));
    std::optional<std::string> head;
    // A sole word is the head even if it has one character. Among several, the last with at least
    // two characters is taken, so a trailing one-letter word does not hide the word before it.
    if (goal.size() == 1) {
        head = goal[0];
    } else {
        for (auto it = goal.rbegin(); it != goal.rend() && !head; ++it)
            if (char_count(*it) >= 2) head = *it;
    }
    if (!head) return target_by_clause(procedure, tokens);

    std::vector<OutputWordSet> sets;
    for (const auto& out : procedure.outputs) {
        OutputWordSet set{meaning_words(out), out.symbol};
        for (const auto& part : lower_symbol_parts(out.symbol))
            if (!part.empty()) set.words.insert(normalize_word(part));
        set.words.insert(normalize_word(lower_case_utf8(out.symbol)));
        sets.push_back(std::move(set));
    }
    auto candidates = outputs_named_by(procedure.outputs, *head);
    // If no output is named by the head word, all are tried, and output_word_hits then accepts the
    // word anywhere in an output's set.
    if (candidates.empty())
        for (std::size_t k = 0; k < sets.size(); ++k) candidates.push_back(k);
    auto hits = output_word_hits(candidates, sets, *head, goal);
    if (!hits.empty()) {
        std::size_t best = 0;
        for (const auto& h : hits) best = std::max(best, h.first);
        auto count = std::count_if(hits.begin(), hits.end(), [&](const auto& h) { return h.first == best; });
        // A tie ends the search here, without falling back on the primary output: counts of 2 and
        // 1 settle on the first, 2 and 2 on none.
        if (count != 1) return std::nullopt;
        return std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.first == best; })->second;
    }
    // The head word may name the capability itself: then its primary output is asked for.
    auto name = leading_phrase(procedure.name);
    if (name.empty() || normalize_word(name.back()) != *head || procedure.outputs.empty()) return std::nullopt;
    // The primary is returned only if it is among the outputs; failing that, a single output needs
    // no choice.
    for (const auto& out : procedure.outputs)
        if (out.symbol == procedure.primary) return out.symbol;
    if (procedure.outputs.size() == 1) return procedure.outputs[0].symbol;
    return std::nullopt;
}

// Gathers what the forms filed under the procedure's key ask for, with the title words of each.
// The result is empty if there is no such form, or if two forms ask for different outputs.
std::optional<DocumentedAsk> documented_ask(const QuestionIndex& index, const ProcedureSpec& procedure) {
    // A form without a target counts as asking for the primary output, so it agrees with a form
    // that names the primary outright.
    const auto primary = [&](const std::optional<std::string>& target) { return target.value_or(procedure.primary); };
    std::optional<DocumentedAsk> out;
    for (const FormTemplate& form : index.forms) {
        if (form.key != procedure.key) continue;
        const auto target = find_target(procedure, form.tokens);
        if (!out) {
            out = DocumentedAsk{target, {}};
        } else if (primary(target) != primary(out->target)) {
            return std::nullopt;
        } else if (target) {
            // Both mean the same output here, and the named target is kept over an absent one.
            out->target = target;
        }
        std::vector<std::string> title;
        for (const Token& t : form.tokens) {
            // The title ends at the first ":" or "="; the words after it belong to the form's
            // values and would make the title impossible to match.
            if (t.kind == TokenKind::Symbol && (t.raw == ":" || t.raw == "=")) break;
            if (t.kind != TokenKind::Word) continue;
            title.push_back(t.text);
            std::erase(title.back(), '\'');
        }
        const auto words = content_words(title);
        out->titles.emplace_back(words.begin(), words.end());
    }
    return out;
}

// Tells whether the words of a question say a documented title and ask for nothing beside it.
// Words are compared literally, so outside and after_values must be in the normalised form that
// content_words gives.
bool says_only_titles(const DocumentedAsk& documented, const ProcedureSpec& procedure,
                      std::span<const std::string> outside, std::span<const std::string> after_values) {
    WordSet results; // every word a result is named by
    for (const auto& o : procedure.outputs) {
        for (auto& w : question_words(o.meaning)) results.insert(std::move(w));
        for (const auto& part : lower_symbol_parts(o.symbol))
            if (!part.empty()) results.insert(normalize_word(part));
        results.insert(normalize_word(lower_case_utf8(o.symbol)));
    }
    std::vector<std::string> name;
    for (const Token& t : tokenize_question(procedure.name))
        if (t.kind == TokenKind::Word) name.push_back(t.text);
    const auto named = content_words(name);
    auto titled = [&](const std::string& w) {
        return std::any_of(documented.titles.begin(), documented.titles.end(),
                           [&](const WordSet& title) { return title.contains(w); });
    };
    // A word found in no title passes only if it belongs to the procedure's name and names no
    // result.
    for (const auto& w : outside)
        if (!titled(w) && (results.contains(w) || std::find(named.begin(), named.end(), w) == named.end()))
            return false;
    // Words after the values are judged more loosely: one that is neither in a title nor a
    // result's word does not matter.
    for (const auto& w : after_values)
        if (results.contains(w) && !titled(w)) return false;
    // Part of a title is not the title: "Decreasing annuity" does not ask what "Increasing and
    // decreasing annuity" asks, nor "Whole life insurance" what "Loss at issue" asks. Beside the
    // title, a word of a result names that result ("Duration and convexity ..., convexity"). A
    // hyphenated word is said by its parts ("annuity certain" for "annuity-certain").
    return std::any_of(documented.titles.begin(), documented.titles.end(), [&](const WordSet& title) {
        // A form may have left an empty title, whose loop below would find nothing missing and so
        // accept too much.
        if (title.empty()) return false;
        // Each title word takes one occurrence out of this copy, so a word said twice leaves its
        // second occurrence for the check against the results.
        std::vector<std::string> rest(outside.begin(), outside.end());
        for (const auto& w : title) {
            const auto at = std::find(rest.begin(), rest.end(), w);
            if (at != rest.end())
                rest.erase(at);
            else if (w.find('-') == std::string::npos)
                return false;
        }
        return std::none_of(rest.begin(), rest.end(), [&](const auto& w) { return results.contains(w); });
    });
}

} // namespace qo
