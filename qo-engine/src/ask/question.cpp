// Asking a question: from the typed text to one answer object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "ask/asking.hpp"
#include "ask/text.hpp"
#include "ask/values.hpp"
#include "qo/runtime/value.hpp"
#include "qo/solve/solve.hpp"
#include "qo/support/panic.hpp"
#include "qo/text/utext.hpp"

namespace qo {

using namespace ask_detail;

// Compared with the output of question_word_list, which is lower-case, split at "-" and without
// apostrophes. An entry must be spelled that way to match: "dont", not "don't".
const std::array<std::string_view, 27> NegationWords = {"no",         "not",           "nor",
                                                        "cant",       "dont",          "isnt",
                                                        "wont",       "omit",          "never",
                                                        "arent",      "except",        "ignore",
                                                        "rather",     "cannot",        "doesnt",
                                                        "without",    "neither",       "instead",
                                                        "neglect",    "ignoring",      "shouldnt",
                                                        "omitting",   "excluding",     "clockwise",
                                                        "neglecting", "anticlockwise", "counterclockwise"};

namespace {

// Share of the first candidate's score that a candidate needs to be read: with a first score of
// 10, one scoring 2.9 is left out.
constexpr float read_ratio = 0.3f;
// How far an incomplete reading must outscore the best complete one before the answer becomes a
// choice between the two.
constexpr float close_ratio = 1.5f;
constexpr std::size_t max_out_of_scope_alternatives = 4;
constexpr std::size_t max_incomplete_alternatives = 4;

bool is_relation_key(const Model& model, std::string_view key) {
    return std::any_of(model.relations.begin(), model.relations.end(),
                       [&](const RelationSpec& r) { return r.key == key; });
}

// Turns an answer built from a reading into a choice: the reading stays, its solve does not.
json::Value make_ambiguous(json::Value answer, std::string message) {
    // When an answer is removed, the last member moves into its place, so code that reads the
    // result should not rely on member order.
    json::set_member(answer.as_object(), "outcome", json::Value(kAmbiguous));
    remove_answer_key(answer.as_object());
    json::set_member(answer.as_object(), "message", json::Value(std::move(message)));
    return answer;
}

struct FormHit {
    // Points into the forms of the question index, so a hit must not outlive the index that
    // ask_question holds.
    const FormTemplate* form;
    FormMatch values;
    // Empty means the form matched the question as typed; answer_form uses that to decide which
    // tokens to search for the target.
    std::vector<Token> respelled; // the whole question as the form punctuates it, when it was respelled
};

// The "!" marks an entry that is an outcome and not a capability key, so that answer_documented
// can drop it before listing alternatives.
std::string form_entry(const FormTemplate& form) { return form.key.empty() ? "!" + form.outcome : form.key; }

// Two documented questions read the same values: a number by its text (12 is not 12.0), a list as
// the numbers it holds, so that the same list written two ways ("[3 000, 3200]" and [3000, 3200])
// agrees.
bool agrees(const FormHit& first, const FormHit& other) {
    if (other.form->target != first.form->target || other.values.size() != first.values.size()) return false;
    for (std::size_t k = 0; k < first.values.size(); ++k) {
        // Values are compared position by position, so both forms must name the same inputs in the
        // same order.
        if (other.values[k].first != first.values[k].first) return false;
        const json::Value a = form_value_json(first.values[k].second), b = form_value_json(other.values[k].second);
        // The conditional picks the comparison: two numbers go through json_equal, everything
        // else, including a number against a list, through values_agree.
        if (a.is_number() && b.is_number() ? !json_equal(a, b) : !values_agree(a, b, false)) return false;
    }
    return true;
}

json::Value answer_form(const Model& model, const FormHit& hit, std::span<const Token> tokens) {
    const FormTemplate& form = *hit.form;
    // A form without a key has no capability to solve, so the result is its declared outcome, or
    // the unrecognized-format one when it declares none.
    if (form.key.empty()) {
        json::Value v = outcome_message(form.outcome.empty() ? kUnrecognizedFormat : std::string_view(form.outcome),
                                        ask_text::FormNotAnswered);
        v.push("reading", "form");
        return v;
    }
    Reading r;
    r.key = form.key;
    r.inputs = clone_read_inputs(hit.values);
    r.target = form.target;
    // For a procedure the target found in the question's own words replaces the form's, even when
    // nothing is found. The form's target stays where no procedure has this key.
    if (const ProcedureSpec* p = lookup_procedure(model, form.key))
        r.target = find_target(*p, hit.respelled.empty() ? tokens : std::span<const Token>(hit.respelled));
    return build_answer(model, r, "form", {});
}

// The documented questions the trimmed question is, answered; nothing when it is none of them.
// With `respell`, each form is matched with the question punctuated as that form punctuates it.
std::optional<json::Value> answer_documented(const Model& model, const QuestionIndex& index,
                                             std::span<const Token> tokens, std::span<const Token> trimmed,
                                             bool respell) {
    // `trimmed` must be a view into `tokens`, because its offset comes from pointer subtraction.
    // With 10 tokens trimmed to positions 2 to 7, `before` is 2 and `after` is 8.
    const auto before = static_cast<std::ptrdiff_t>(trimmed.data() - tokens.data());
    const auto after = before + static_cast<std::ptrdiff_t>(trimmed.size());
    std::vector<FormHit> hits;
    for (const FormTemplate& form : index.forms) {
        if (!respell) {
            if (auto values = match_form(form, trimmed)) hits.push_back({&form, std::move(*values), {}});
        } else if (auto core = respell_as_form(form, trimmed)) {
            if (auto values = match_form(form, *core)) {
                // The respelled core is put back between the tokens that trimming cut off, so that
                // find_target sees the words of the whole question.
                std::vector<Token> whole(tokens.begin(), tokens.begin() + before);
                whole.insert(whole.end(), core->begin(), core->end());
                whole.insert(whole.end(), tokens.begin() + after, tokens.end());
                hits.push_back({&form, std::move(*values), std::move(whole)});
            }
        }
        // Forms after this limit are not tried, so the agreement below is judged on the hits
        // collected so far.
        if (hits.size() == max_form_matches) break;
    }
    if (hits.empty()) return std::nullopt;

    // A documented question that a form without a capability states literally gets the outcome
    // that form declares, even where a capability's form also reads it through its slots: the
    // literal form is the more specific one.
    auto keyless = [](const FormHit& h) { return h.form->key.empty(); };
    // `declared` refers to a string in the index and not in `hits`, so it stays valid while
    // erase_if moves the hits.
    auto first_keyless = std::find_if(hits.begin(), hits.end(), keyless);
    if (first_keyless != hits.end() && !std::all_of(hits.begin(), hits.end(), keyless)) {
        const std::string& declared = first_keyless->form->outcome;
        bool one_outcome = std::all_of(hits.begin(), hits.end(),
                                       [&](const FormHit& h) { return !keyless(h) || h.form->outcome == declared; });
        // When the keyless forms declare different outcomes, nothing is dropped and the mixed
        // entries lead to the ambiguous answer below.
        if (one_outcome) std::erase_if(hits, [&](const FormHit& h) { return !keyless(h); });
    }

    // Sorting puts equal entries side by side, which std::unique needs. Three hits on one
    // capability become one entry, and alternatives come out in byte order.
    std::vector<std::string> entries;
    for (const FormHit& h : hits) entries.push_back(form_entry(*h.form));
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

    // One entry is not enough: two forms of the same capability may still read different values or
    // targets, and that is a disagreement too.
    if (entries.size() == 1 &&
        std::all_of(hits.begin(), hits.end(), [&](const FormHit& h) { return agrees(hits.front(), h); }))
        return answer_form(model, hits.front(), tokens);

    // Outcome entries are no capability keys. If all hits were keyless, as with "!a" and "!b", the
    // list of alternatives ends up empty.
    std::erase_if(entries, [](const std::string& e) { return e.starts_with('!'); });
    json::Value v = outcome_message(kAmbiguous, ask_text::FormsDisagree);
    v.push("alternatives", alternatives_json(model, entries));
    v.push("reading", "form");
    return v;
}

// The variable is read again at each call, and a value other than exactly "1" leaves tracing off.
bool trace_wanted() {
    const char* value = std::getenv("QO_ASK_DEBUG");
    return value && std::string_view(value) == "1";
}

std::string debug_list(std::span<const std::string> texts) {
    std::string out = "[";
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k) out += ", ";
        out += debug_text(texts[k]);
    }
    return out + "]";
}

} // namespace

std::string debug_text(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : decode_utf8(text)) {
        switch (c) {
        case U'\\': out += "\\\\"; break;
        case U'"': out += "\\\""; break;
        case U'\t': out += "\\t"; break;
        case U'\r': out += "\\r"; break;
        case U'\n': out += "\\n"; break;
        case U'\0': out += "\\0"; break;
        default:
            if (is_printable(c))
                utext::append(out, c);
            else
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
    return out + "\"";
}

std::string trace_line(const Reading& r) {
    std::string key = r.key;
    // Pads by characters, not bytes, so that keys with multi-byte letters still line up; a key of
    // 40 or more characters is left whole.
    for (std::size_t n = char_count(key); n < 40; ++n) key += ' ';
    std::string target = r.target ? "Some(" + debug_text(*r.target) + ")" : "None";
    return fmt::format("{} score {:>7.3f} complete {} needs {} unread {} doubt {} target {}\n", key, r.score,
                       r.complete(), debug_list(r.needs), r.unplaced, debug_list(r.notes), target);
}

void keep_relation_readings(std::vector<Reading>& readings, std::span<const RelationSpec> relations) {
    std::erase_if(readings, [&](const Reading& r) {
        return std::none_of(relations.begin(), relations.end(), [&](const RelationSpec& s) { return s.key == r.key; });
    });
}

// Builds the input of score_capabilities: one variant of weight 1 for each distinct word, in the
// order of the question.
std::vector<QuestionWordVariants> scoring_words(std::span<const Token> tokens) {
    std::vector<QuestionWordVariants> words;
    std::vector<std::string> taken;
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::Word) continue;
        std::string w = t.text;
        // Apostrophes go before normalising, and duplicates are checked after it, so two spellings
        // that normalise to the same word count once.
        std::erase(w, '\'');
        w = normalize_word(w);
        if (is_stop_word(w) || std::find(taken.begin(), taken.end(), w) != taken.end()) continue;
        // `taken` gets its copy first because the next statement moves `w` away.
        taken.push_back(w);
        words.push_back({WordVariant{std::move(w), 1.0f}});
        // Stop words and repeats were skipped above, so they do not use up the limit.
        if (words.size() == max_scoring_words) break;
    }
    return words;
}

json::Value answer_readings(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                            std::span<const Candidate> candidates, std::vector<Reading> readings,
                            std::span<const std::string> general_notes) {
    // The rest of the function relies on this order: the front is the best reading, and the first
    // complete one found is the best complete one.
    if (readings.size() >= 2) sort_readings(readings);

    // One negation makes every reading doubtful: the reader cannot tell what it excludes.
    for (const std::string& word : question_word_list(tokens)) {
        if (!is_listed(NegationWords, word)) continue;
        std::string note = fmt::format(fmt::runtime(ask_text::Negation), word);
        // A note makes complete() false, so a negated question ends in the incomplete branch
        // below, whatever was read.
        for (Reading& r : readings) r.notes.push_back(note);
        break;
    }

    if (!readings.empty() && !model.relations.empty()) {
        // This must follow the negation check, since a negated relation is no longer complete and
        // then must not push the procedure readings out. At least the complete relation survives
        // the filter.
        bool relation_complete = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
            return r.complete() && is_relation_key(model, r.key);
        });
        if (relation_complete) keep_relation_readings(readings, model.relations);
    }

    if (trace_wanted())
        for (std::size_t k = 0; k < readings.size() && k < max_trace_lines; ++k)
            std::fputs(trace_line(readings[k]).c_str(), stderr);

    // Candidates may exist without a reading, so their keys are offered as alternatives. Two notes
    // "a" and "b" appear in the message as " (a; b)".
    if (readings.empty()) {
        std::string notes =
            general_notes.empty() ? std::string() : fmt::format(" ({})", fmt::join(general_notes, "; "));
        json::Value v = outcome_message(kOutOfScope, fmt::format(fmt::runtime(ask_text::NoReading), notes));
        v.push("alternatives",
               alternatives_json(model, candidate_keys(candidates, index, max_out_of_scope_alternatives)));
        return v;
    }

    // From here on `best`, `chosen` and the pointers in `later` refer into `readings`, which must
    // not be sorted, grown or erased from any more.
    const Reading& best = readings.front();
    auto first_complete = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.complete(); });
    // With no complete reading the top one is answered as it stands, and other keys are listed
    // beside it; readings that share its key are skipped.
    if (first_complete == readings.end()) {
        std::vector<std::string> keys;
        for (std::size_t k = 1; k < readings.size() && keys.size() < max_incomplete_alternatives; ++k)
            if (readings[k].key != best.key) keys.push_back(readings[k].key);
        return build_answer(model, best, "reader", alternatives_json(model, keys));
    }

    const Reading& chosen = *first_complete;
    std::vector<const Reading*> later;
    for (auto it = first_complete + 1; it != readings.end(); ++it)
        if (it->complete()) later.push_back(&*it);
    auto close = close_readings(chosen, later, model);
    if (!close.empty()) {
        // The message names all the keys, while the alternatives leave out the first. The list
        // must not be empty, or subspan(1) would be out of range.
        auto keys = reading_keys(ambiguity_list(&chosen, close));
        json::Value v = build_answer(model, chosen, "reader",
                                     alternatives_json(model, std::span<const std::string>(keys).subspan(1)));
        return make_ambiguous(std::move(v), fmt::format(fmt::runtime(ask_text::CloseReadings), fmt::join(keys, ", ")));
    }

    // A better but incomplete reading yields unless it leads clearly. With a complete reading at
    // 4.0, an incomplete one at 5.9 gives way, while one at 6.0 turns the answer into a choice.
    if (best.key == chosen.key || best.score < close_ratio * chosen.score)
        return build_answer(model, chosen, "reader", {});
    std::string chosen_key = chosen.key;
    json::Value v = build_answer(model, best, "reader", alternatives_json(model, std::span(&chosen_key, 1)));
    return make_ambiguous(std::move(v),
                          fmt::format(fmt::runtime(ask_text::BetterIncomplete), capability_title(model, best.key).first,
                                      capability_title(model, chosen.key).first));
}

std::vector<Reading> read_candidates(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                                     std::span<const Candidate> candidates,
                                     std::span<const std::string> general_notes) {
    std::vector<Reading> readings;
    // Also guards the front() call below, which is undefined on an empty span.
    if (candidates.empty()) return readings;
    // Candidates must arrive with falling scores: the first one sets the threshold, and the loop
    // stops at the first that falls below it.
    const float threshold = candidates.front().score * read_ratio;
    for (std::size_t k = 0; k < candidates.size() && k < max_candidates_read; ++k) {
        const Candidate& c = candidates[k];
        if (c.score < threshold) break;
        // An index outside the entries means that candidates and index do not belong together,
        // which is a program error and not a bad question.
        if (c.index >= index.entries.size()) panic("a candidate points into the question index");
        const ProcedureSpec* procedure = lookup_procedure(model, index.entries[c.index].key);
        // Entries without a procedure are skipped but still count towards max_candidates_read.
        if (!procedure) continue;
        Reading r = read_procedure(index, model, *procedure, tokens);
        // Replaces whatever score the reader set, so that word match and asked-quantity bonus rank
        // together in sort_readings.
        r.score = c.score + r.bonus;
        // Notes with another beginning stay out of the procedure readings; one that is passed on
        // makes the reading incomplete.
        for (const std::string& note : general_notes)
            if (note.size() >= 11 && note.starts_with("the wording")) r.notes.push_back(note);
        readings.push_back(std::move(r));
    }
    return readings;
}

json::Value ask_question(const Model& model, std::string_view text) {
    // Checked before tokenizing, so that an overlong text costs no more than counting its
    // characters.
    if (char_count(text) > max_question_chars)
        return outcome_message(kInvalidInput, fmt::format(fmt::runtime(ask_text::TooLong), max_question_chars));
    std::vector<Token> tokens = tokenize_question(text);
    // A count equal to the limit is refused as well.
    if (tokens.size() >= max_question_tokens) return outcome_message(kInvalidInput, ask_text::TooManyTokens);
    if (tokens.empty()) return outcome_message(kUnrecognizedFormat, ask_text::NoTokens);

    // Held until the function returns, because form hits and candidates refer to the index's forms
    // and entries.
    std::shared_ptr<const QuestionIndex> index = question_index(model);
    auto [start, end] = trim_question(tokens);
    std::span<const Token> trimmed = std::span<const Token>(tokens).subspan(start, end - start);

    // A documented question asked with its numbers grouped ("L = 100,000"), or with other marks
    // between its values ("n = 10; i = 0.05", "n: 10 and i: 0.05,"), is still that question.
    const auto joined = join_grouped_numbers(tokens);
    // The order sets precedence: exact punctuation is tried on both token lists before respelling
    // is tried on either, and the first documented match ends the search.
    for (const bool respell : {false, true}) {
        if (auto documented = answer_documented(model, *index, tokens, trimmed, respell)) return std::move(*documented);
        if (joined) {
            // Joining changes token positions, so the joined list is trimmed anew and passed
            // together with its own core.
            const auto [from, to] = trim_question(*joined);
            const auto core = std::span<const Token>(*joined).subspan(from, to - from);
            if (auto documented = answer_documented(model, *index, *joined, core, respell))
                return std::move(*documented);
        }
    }

    // Scoring uses the trimmed question, but the readers below get all tokens, so words cut off by
    // trimming can still affect a reading.
    std::vector<Candidate> candidates = score_capabilities(*index, scoring_words(trimmed));
    if (candidates.empty()) return outcome_message(kUnrecognizedFormat, ask_text::NoCandidate);

    // Relation readings come first; the relation reader's notes on the wording also reach the procedures.
    std::vector<Reading> readings;
    std::vector<std::string> general_notes;
    if (!model.relations.empty()) {
        RelationReadings relations = read_relations(model, *index, tokens, candidates);
        readings = std::move(relations.readings);
        general_notes = std::move(relations.notes);
    }
    for (Reading& r : read_candidates(model, *index, tokens, candidates, general_notes))
        readings.push_back(std::move(r));
    return answer_readings(model, *index, tokens, candidates, std::move(readings), general_notes);
}

} // namespace qo
