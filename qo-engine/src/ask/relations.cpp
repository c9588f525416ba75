// The relation reader: a question read against the package's relations. It finds the situations
// the wording states, the values with units, the quantity asked for by its label, and for each
// candidate relation the target, the placement of the values and what is still needed.
#include "ask/asking.hpp"
#include "ask/values.hpp"
#include "qo/text/num.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace qo {

namespace {

// The limit counts positions in the candidate list, so entries that turn out not to be relations
// use it up too. Whatever stands beyond the first forty is not looked at, which makes the caller's
// ordering matter.
constexpr std::size_t max_relation_candidates = 40;
// Measured in bytes, not characters, so a word with multi-byte letters reaches the limit sooner.
constexpr std::size_t min_prefix_bytes = 6;
constexpr std::string_view NotRead = "the wording '{}' is not read by this reader";

// A phrase matches when it occurs in the list as a contiguous run; an empty phrase never does.
bool matches(std::span<const std::string> phrase, std::span<const std::string> list) {
    // The size test also keeps the position arithmetic below inside the list.
    if (phrase.empty() || phrase.size() > list.size()) return false;
    for (std::size_t start = 0; start + phrase.size() <= list.size(); ++start)
        if (std::equal(phrase.begin(), phrase.end(), list.begin() + static_cast<std::ptrdiff_t>(start))) return true;
    return false;
}

const json::Value* term_entry(const Model& model, std::string_view name) {
    if (!model.terms.is_object()) return nullptr;
    return model.terms.find(name);
}

// The span points into the model, so it must not outlive it. A missing entry or one that is not an
// array gives an empty span, which lets callers loop without checking.
std::span<const json::Value> term_list(const Model& model, std::string_view name) {
    const json::Value* v = term_entry(model, name);
    if (v == nullptr || !v->is_array()) return {};
    return v->as_array();
}

// Returns an empty string when the value is not an object, the key is absent or its value is not
// text; callers can't tell these cases apart.
std::string member_text(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return {};
    const json::Value* v = object.find(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

std::string element_text(const json::Value& v) { return v.is_string() ? std::string(v.as_string()) : std::string(); }

// One number from the question with its unit. The dimension keeps its default value when no unit
// follows the number, and it decides which symbols the value may fill.
struct StatedValue {
    std::string text;
    std::vector<ContextWord> context;
    Dimension dimension;
};

WordSet word_set(const std::vector<std::string>& words) { return WordSet(words.begin(), words.end()); }

// Walks the smaller set and looks up in the larger one; the result is the same whichever way round
// the sets are passed.
std::size_t overlap_count(const WordSet& a, const WordSet& b) {
    const WordSet& small = a.size() <= b.size() ? a : b;
    const WordSet& large = a.size() <= b.size() ? b : a;
    return static_cast<std::size_t>(
        std::count_if(small.begin(), small.end(), [&](const std::string& w) { return large.contains(w); }));
}

struct AskedLabel {
    std::string kind;
    std::string role;
    // Normalised words of the winning phrase, comparable with the normalised asked words.
    WordSet words;
};

// The label whose phrase names the asked quantity: the longest that occurs in the asked words;
// two of equal length that name different quantities leave it undecided.
std::optional<AskedLabel> asked_label(const Model& model, const std::vector<std::string>& asked) {
    std::vector<std::tuple<std::string_view, std::string_view, std::string_view>> labels;
    for (const auto& [phrase, kr] : model.labels) labels.emplace_back(phrase, kr.first, kr.second);
    // Sorting fixes the order of the visit, so the phrase kept among equally long ones for the
    // same quantity doesn't depend on how the model stores its labels. It must come before the
    // loop, because best points into this vector.
    std::sort(labels.begin(), labels.end());
    const std::tuple<std::string_view, std::string_view, std::string_view>* best = nullptr;
    std::vector<std::string> best_words;
    bool tied = false;
    for (const auto& label : labels) {
        std::vector<std::string> p = choice_words(std::get<0>(label));
        // Shorter phrases are dropped here, but equally long ones go on, since they may reveal a
        // tie.
        if (p.empty() || p.size() > asked.size() || p.size() < best_words.size()) continue;
        if (!matches(p, asked)) continue;
        // A longer phrase clears an earlier tie: two one-word labels for different quantities
        // leave it undecided, then a matching two-word label settles it. An equally long phrase
        // with the same kind and role is a synonym and changes nothing.
        if (p.size() > best_words.size()) {
            best = &label;
            best_words = std::move(p);
            tied = false;
        } else if (!(best && std::get<1>(*best) == std::get<1>(label) && std::get<2>(*best) == std::get<2>(label))) {
            tied = true;
        }
    }
    if (tied || best == nullptr) return std::nullopt;
    AskedLabel out{std::string(std::get<1>(*best)), std::string(std::get<2>(*best)), {}};
    for (const auto& w : best_words) out.words.insert(normalize_word(w));
    return out;
}

struct Question {
    std::vector<std::string> words;
    std::vector<std::string> notes;
    // Tags gathered from the wording and from the dimensions of the values. They decide which
    // relations are excluded, which requirements are noted as missing and which defaults apply.
    std::unordered_set<std::string> situations;
    std::vector<StatedValue> values;
    WordSet asked;
    std::optional<AskedLabel> label;
    // Asked words that the label doesn't account for, sorted; empty when there is no label.
    std::vector<std::string> leftover;
};

// Adds a note for each listed wording found in the question. With prefixes on, a single-word entry
// of at least six bytes also matches the start of a longer word, so "upward" finds "upwards";
// shorter entries and phrases of several words must match whole words.
void note_wordings(const Model& model, std::string_view entry, bool prefixes, Question& q) {
    for (const json::Value& e : term_list(model, entry)) {
        if (!e.is_string()) continue;
        std::vector<std::string> p = choice_words(e.as_string());
        bool found = matches(p, q.words);
        if (!found && prefixes && p.size() == 1 && p[0].size() >= min_prefix_bytes)
            found =
                std::any_of(q.words.begin(), q.words.end(), [&](const std::string& w) { return w.starts_with(p[0]); });
        if (found) q.notes.push_back(fmt::format(fmt::runtime(NotRead), e.as_string()));
    }
}

void read_values(std::span<const Token> tokens, Question& q) {
    const QuestionText text(tokens);
    for (std::size_t i = 0; i < tokens.size();) {
        const Token& t = tokens[i];
        if (t.kind == TokenKind::List) {
            q.notes.push_back("a list of values");
            ++i;
            continue;
        }
        // A number straight after "^" is a power, such as the 2 in "m^2", and not a value of its
        // own.
        const bool exponent = i > 0 && tokens[i - 1].kind == TokenKind::Symbol && tokens[i - 1].raw == "^";
        if (t.kind != TokenKind::Number || exponent) {
            ++i;
            continue;
        }
        // Each stated value is one quantity, read whole ("1,000 kg").
        auto number = read_stated_number(text, tokens, i);
        if (!number) {
            ++i;
            continue;
        }
        if (number->unread) {
            // "5‰" is not the value 5: the number is left unread, and the note says why.
            q.notes.push_back(*number->unread);
            // Moves on by at least one token even if the reported end is not past the start, so
            // the loop can't stall.
            i = std::max(number->end, i + 1);
            continue;
        }
        StatedValue v{number->plain, {}, {}};
        // Counts the tokens after the first one. A number on tokens 3 to 5 gives 2, a one-token
        // unit makes it 3, and the scan resumes at 3 + 3 + 1 = 7, just past the unit.
        std::size_t span = number->last - i;
        if (auto unit = read_unit_after(tokens, number->last)) {
            v.text += " " + unit->text;
            v.dimension = unit->unit.dim;
            span += unit->span;
        }
        v.context = context_words(tokens, i, span);
        q.values.push_back(std::move(v));
        i += span + 1;
    }
}

// The order of the steps matters: the word list feeds the notes and situations, the values must be
// read before their dimensions can add situations, and the label must be known before the leftover
// words are worked out.
Question analyse_question(const Model& model, std::span<const Token> tokens) {
    Question q;
    q.words = question_word_list(tokens);
    note_wordings(model, "unsupported", false, q);
    note_wordings(model, "sign", true, q);
    note_wordings(model, "refine", true, q);
    for (const json::Value& e : term_list(model, "context"))
        if (matches(choice_words(member_text(e, "phrase")), q.words)) q.situations.insert(member_text(e, "tag"));
    read_values(tokens, q);
    // A stated value can establish a situation by its dimension alone, without any matching
    // phrase. Dimensionless kinds are passed over, so a bare ratio or count can't do this.
    const json::Value* kind_tags = term_entry(model, "kind_tags");
    if (!model.kinds.empty() && !q.values.empty() && kind_tags && kind_tags->is_object()) {
        for (const auto& [kind, tag] : kind_tags->as_object()) {
            auto k = model.kinds.find(kind);
            if (k == model.kinds.end() || is_dimensionless(k->second.dim)) continue;
            if (std::any_of(q.values.begin(), q.values.end(),
                            [&](const StatedValue& v) { return same_dimension(v.dimension, k->second.dim); }))
                q.situations.insert(element_text(tag));
        }
    }
    // Runs after both sources of situations have been collected, as a tag from either one counts.
    if (!q.situations.empty())
        for (const json::Value& e : term_list(model, "role_default_tags"))
            if (q.situations.contains(element_text(e)))
                q.notes.push_back("the wording sets which state a stated quantity belongs to");

    std::vector<std::string> asked;
    auto [p, end] = asked_clause(tokens);
    // Placed in front of the other asked words so that a label phrase beginning with "how" can
    // match as a contiguous run.
    if (p < tokens.size() && tokens[p].text == "how") asked.push_back("how");
    // Splits hyphenated words, so "half-life" becomes "half" and "life". Leading, trailing or
    // doubled hyphens give no empty pieces, and the minimum turns a failed search into the end of
    // the word.
    for (const std::string& w : asked_words(tokens)) {
        std::size_t from = 0;
        while (from <= w.size()) {
            std::size_t dash = std::min(w.find('-', from), w.size());
            if (dash > from) asked.push_back(w.substr(from, dash - from));
            from = dash + 1;
        }
    }
    // The set holds normalised words without stop words, for counting overlap. The label is
    // matched against the unfiltered list instead, because its phrase needs the original order and
    // the small words.
    for (const std::string& a : asked) {
        std::string n = normalize_word(a);
        if (!is_stop_word(n)) q.asked.insert(std::move(n));
    }
    q.label = asked_label(model, asked);
    if (q.label) {
        q.leftover = unmatched_words(q.asked, q.label->words);
        // Sorted because only the first unexplained word is reported later, and that choice should
        // be repeatable.
        std::sort(q.leftover.begin(), q.leftover.end());
    }
    return q;
}

// The symbol the asked label names, or nothing when none or no single best one does.
const RelationSymbol* find_target(const RelationSpec& r, const Question& q) {
    std::vector<std::pair<const RelationSymbol*, std::size_t>> matching;
    for (const auto& s : r.symbols)
        if (s.kind == q.label->kind && (q.label->role == "plain" || s.role == q.label->role))
            matching.emplace_back(&s, 0);
    if (matching.empty()) return nullptr;
    if (matching.size() == 1) return matching[0].first;
    // Several symbols fit, so their descriptions are compared with the asked words. Overlaps of 2
    // and 1 pick the first symbol; 1 and 1, or all zero, pick none.
    for (auto& [s, count] : matching) count = overlap_count(word_set(question_words(s->desc)), q.asked);
    std::stable_sort(matching.begin(), matching.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (matching[0].second == 0 || matching[0].second == matching[1].second) return nullptr;
    return matching[0].first;
}

// Reads one relation against the analysed question. No clear target, an excluded situation or an
// unplaced value rejects the relation; an unstated requirement, a missing input or an unexplained
// asked word is only recorded in the reading.
std::optional<Reading> read_relation(const Model& model, const QuestionIndex& index, const RelationSpec& r,
                                     const Question& q, float score) {
    const RelationSymbol* target = find_target(r, q);
    if (target == nullptr) return std::nullopt;
    Reading reading;
    for (const auto& tag : r.requires_)
        if (!q.situations.contains(tag)) {
            std::string spaced = tag;
            std::replace(spaced.begin(), spaced.end(), '_', ' ');
            reading.notes.push_back(fmt::format("the situation '{}' is not stated", spaced));
        }
    if (std::any_of(r.excludes.begin(), r.excludes.end(),
                    [&](const std::string& t) { return q.situations.contains(t); }))
        return std::nullopt;

    std::vector<const RelationSymbol*> others;
    // Runs parallel to others: the same index means the same symbol, and also the same column of
    // the score table.
    std::vector<WordSet> other_words;
    for (const auto& s : r.symbols) {
        if (s.name == target->name) continue;
        others.push_back(&s);
        WordSet words = word_set(question_words(s.desc));
        // Label phrases for the same kind and role widen the symbol's vocabulary, so a value can
        // be recognised by wording that the description lacks.
        for (const auto& [phrase, kr] : model.labels)
            if (kr.first == s.kind && kr.second == s.role)
                for (auto& w : question_words(phrase)) words.insert(std::move(w));
        other_words.push_back(std::move(words));
    }

    // Rows are the stated values and columns the symbols other than the target. Cells whose
    // dimensions differ keep the table's initial score.
    ScoreTable table(q.values.size(), others.size());
    if (!q.values.empty() && !others.empty() && !model.kinds.empty()) {
        for (std::size_t v = 0; v < q.values.size(); ++v)
            for (std::size_t c = 0; c < others.size(); ++c) {
                auto kind = model.kinds.find(others[c]->kind);
                if (kind == model.kinds.end() || !same_dimension(kind->second.dim, q.values[v].dimension)) continue;
                // Counts the symbols that share this dimension, including the current one. With
                // two masses and one speed, a value in m/s gets the extra 1.0 for the speed even
                // if its context says nothing, while a value in kg must be told apart by its
                // context words.
                auto fitting = std::count_if(others.begin(), others.end(), [&](const RelationSymbol* s) {
                    auto k = model.kinds.find(s->kind);
                    return k != model.kinds.end() && same_dimension(k->second.dim, kind->second.dim);
                });
                table.at(v, c) =
                    context_match(q.values[v].context, other_words[c], index.idf) + (fitting == 1 ? 1.0f : 0.0f);
            }
    }
    MarginAssignment placed = assign_by_margin(table, 1.25f);
    // A reading has to account for the stated values, so a relation that leaves one without a
    // place is dropped.
    if (!placed.open_rows.empty()) return std::nullopt;

    std::unordered_map<std::string, std::string> given;
    for (const auto& [v, c] : placed.pairs) given.insert_or_assign(others[c]->name, q.values[v].text);
    // Some phrases imply a value without giving a number. These come after the placed values and
    // fill only symbols still free, so a stated value wins. Each entry fills at most one symbol,
    // and a missing role means exactly "plain", not any role as in the target search.
    for (const json::Value& e : term_list(model, "implied")) {
        if (!matches(choice_words(member_text(e, "phrase")), q.words)) continue;
        const std::string kind = member_text(e, "kind");
        const json::Value* role_member = e.is_object() ? e.find("role") : nullptr;
        const std::string role =
            role_member && role_member->is_string() ? std::string(role_member->as_string()) : std::string("plain");
        const json::Value* value = e.is_object() ? e.find("value") : nullptr;
        double x = std::numeric_limits<double>::quiet_NaN();
        if (value && value->is_number()) x = parse_decimal_text(value->number_text()).value_or(x);
        for (const RelationSymbol* s : others)
            if (s->kind == kind && s->role == role && !given.contains(s->name)) {
                given.emplace(s->name, fmt::format("{} {}", float_repr(x), member_text(e, "unit")));
                break;
            }
    }
    for (const RelationSymbol* s : others) {
        if (given.contains(s->name)) continue;
        // A default stops applying as soon as one of its "unless" tags is among the situations;
        // the symbol is then needed. A symbol covered by its default appears in neither the inputs
        // nor the needs.
        const bool defaulted =
            s->default_ && std::none_of(s->default_->unless.begin(), s->default_->unless.end(),
                                        [&](const std::string& t) { return q.situations.contains(t); });
        if (!defaulted) reading.needs.push_back(s->name);
    }
    reading.key = r.key;
    // Goes through the relation's symbols rather than the map, which has no fixed order, so inputs
    // follow the order of the relation.
    for (const auto& s : r.symbols)
        if (auto g = given.find(s.name); g != given.end())
            reading.inputs.emplace_back(s.name, InputValue::text(g->second));
    reading.target = target->name;
    reading.score = score;
    reading.notes.insert(reading.notes.end(), q.notes.begin(), q.notes.end());

    if (!q.leftover.empty()) {
        // An asked word missing from the label may still belong to the target through its
        // description or the parts of its kind and role. Only the first word that fits none of
        // these is noted.
        WordSet words = word_set(question_words(target->desc));
        add_split_words(words, target->kind, '_');
        add_split_words(words, target->role, '_');
        for (const std::string& w : q.leftover)
            if (!words.contains(w) && !is_listed(CollectionWords, w)) {
                reading.notes.push_back(fmt::format("the asked '{}' is not part of {}", w, target->desc));
                break;
            }
    }
    return reading;
}

} // namespace

// Analyses the question once and tries each candidate against the same result. Readings keep the
// candidates' order and carry their scores unchanged; nothing is ranked here.
RelationReadings read_relations(const Model& model, const QuestionIndex& index, std::span<const Token> tokens,
                                std::span<const Candidate> candidates) {
    RelationReadings out;
    Question q = analyse_question(model, tokens);
    for (std::size_t k = 0; k < candidates.size() && k < max_relation_candidates; ++k) {
        // Without a label no relation can have a target, so every candidate is passed over and
        // only the notes are returned.
        if (!q.label || candidates[k].index >= index.entries.size()) continue;
        const std::string& key = index.entries[candidates[k].index].key;
        auto r = std::find_if(model.relations.begin(), model.relations.end(),
                              [&](const RelationSpec& s) { return s.key == key; });
        // The index may hold entries that are not relations; a key with no matching relation is
        // skipped.
        if (r == model.relations.end()) continue;
        if (auto reading = read_relation(model, index, *r, q, candidates[k].score))
            out.readings.push_back(std::move(*reading));
    }
    if (!q.label) q.notes.push_back("the asked quantity is not named");
    // The notes are moved only after the loop, because each reading copies them.
    out.notes = std::move(q.notes);
    return out;
}

} // namespace qo
