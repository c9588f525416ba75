/*
 * Picks the input values worth sweeping in a figure and orders them by how strongly the answer
 * reacts to them. gather collects numbers from the request's inputs, and probe_candidate re-solves
 * with changed values, compares the results with the answer already known, and records in the
 * candidate the step, style and series to plot. All solves draw on one shared RerunBudget, so
 * earlier candidates leave fewer runs to later ones. When few runs are affordable, quick_form sets
 * the candidate up without any probing.
 */
#include "planner.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/user_number.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

constexpr std::size_t kMaxCandidates = 10;

const InputInfo* info_of(const PlanContext& context, std::string_view symbol) {
    for (const InputInfo& info : context.inputs)
        if (info.symbol == symbol) return &info;
    return nullptr;
}

// A whole number written inside a text: its byte range and its value.
struct WholeInText {
    std::size_t start = 0, end = 0;
    double value = 0;
};

// Whole numbers of 1 to 6 digits standing on their own (not part of a decimal), the first two, each
// read whole as the grammar of a number reads it: "1,000" is one thousand, not 1 and 000.
std::vector<WholeInText> whole_numbers(std::string_view text) {
    std::vector<WholeInText> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < 2) {
        if (!utext::is_ascii_digit(text[i])) {
            ++i;
            continue;
        }
        const std::size_t s = i;
        std::size_t e = s + user_number_length(text.substr(s));
        // A full stop after the digits ends a sentence ("over 10."): it is no decimal point.
        if (text[e - 1] == '.' && e - s > 1) --e;
        // Moves on before any check, so a rejected number is passed over whole and its later
        // digits are not read as a new one.
        i = e;
        if (s > 0 && text[s - 1] == '.') continue;
        const auto plain = plain_user_number(text.substr(s, e - s));
        if (!plain || !utext::is_ascii_digits(*plain) || plain->size() > 6) continue;
        out.push_back({s, e, std::stod(*plain)});
    }
    return out;
}

SweepCandidate whole(const InputInfo& info, std::string_view name, std::string_view label) {
    SweepCandidate c;
    c.symbol = std::string(name);
    c.label = std::string(label);
    c.min = info.min;
    c.max = info.max;
    return c;
}

// Candidates by rank: a holds number and integer inputs, b vector entries and numbers inside
// texts, c matrix entries. gather draws on them in that order.
struct Lists {
    std::vector<SweepCandidate> a, b, c;
};

void candidates_of_input(const InputInfo& info, const RequestInput& input, Lists& lists) {
    const std::string label = info.meaning.empty() ? info.symbol : info.meaning;
    if (info.type == "number" || info.type == "integer") {
        auto text = input_value_text(input.second);
        if (!text) return;
        auto read = read_number_unit(*text);
        if (!read) return;
        auto [v, u] = *read;
        SweepCandidate c = whole(info, input.first, label);
        c.value = v;
        if (info.type == "integer") {
            // Up to 1e15 a double holds every whole number exactly, so the probes at v - k and v +
            // k stay whole.
            if (!u.empty() || std::fabs(v) > 1e15 || v != std::trunc(v)) return;
            c.integer = true;
        } else {
            // The value stays in the unit it was written in, which may differ from the input's
            // own, so probe_candidate gets its bounds through bounds_in_written_unit.
            c.written_unit = u;
            c.unit = u.empty() ? info.unit : u;
        }
        lists.a.push_back(std::move(c));
        return;
    }
    if ((info.type == "vector" || info.type == "matrix") && info.spec) {
        auto coerced = coerce_input(*info.spec, input.second);
        if (!coerced) return;
        std::vector<double> values;
        std::uint64_t columns = 0;
        if (info.type == "vector") {
            auto* vec = std::get_if<std::vector<double>>(&*coerced);
            if (!vec || vec->empty() || vec->size() > 64) return;
            values = *vec;
        } else {
            auto* m = std::get_if<ArgMatrix>(&*coerced);
            if (!m || m->empty() || m->front().empty() || m->size() * m->front().size() > 400) return;
            columns = m->front().size();
            // Rows are laid end to end, so entry i sits in row i / columns and column i % columns,
            // counted from 0: with 3 columns, i = 3 is labelled row 2 column 1.
            for (const auto& row : *m) values.insert(values.end(), row.begin(), row.end());
        }
        const bool matrix = info.type == "matrix";
        const std::size_t count = std::min<std::size_t>(values.size(), matrix ? 4 : 6);
        for (std::size_t i = 0; i < count; ++i) {
            SweepCandidate c = whole(info, input.first, "");
            c.kind = CandidateKind::entry;
            c.index = i;
            c.values = values;
            c.value = values[i];
            c.unit = info.unit;
            c.matrix = matrix;
            c.columns = columns;
            c.label = matrix ? fmt::format("{}, row {} column {}", label, i / columns + 1, i % columns + 1)
                             : fmt::format("{}, entry {}", label, i + 1);
            (matrix ? lists.c : lists.b).push_back(std::move(c));
        }
        return;
    }
    if (info.type == "text") {
        auto text = input_value_text(input.second);
        // A text that reads as assignments or as a formula gives no candidates, since its digits
        // belong to that notation.
        if (!text || text->size() > kMaxReadText || read_assignments(*text) || read_formula(*text)) return;
        for (const WholeInText& number : whole_numbers(*text)) {
            const double n = number.value;
            SweepCandidate c = whole(info, input.first, "");
            c.integer = true;
            c.value = n;
            c.text = NumberInText{*text, number.start, number.end};
            c.label = fmt::format("the number {} in {} ({})", static_cast<std::int64_t>(n), input.first,
                                  truncate_text(*text, 24));
            // The swept quantity is the number, not the text, so it gets a range of its own: from
            // 0 upwards, with no top.
            c.min = 0.0;
            c.max.reset();
            lists.b.push_back(std::move(c));
        }
    }
}

std::vector<SweepCandidate> gather(const PlanContext& context) {
    Lists lists;
    for (const RequestInput& input : context.request_inputs)
        if (const InputInfo* info = info_of(context, input.first)) candidates_of_input(*info, input, lists);
    std::vector<SweepCandidate> out = std::move(lists.a);
    if (out.size() < kMaxCandidates) {
        // Entries and numbers in texts take at most 8 of the places the plain inputs leave: after
        // 4 plain inputs, up to 6 get in.
        const std::size_t take = std::min<std::size_t>({kMaxCandidates - out.size(), 8, lists.b.size()});
        std::move(lists.b.begin(), lists.b.begin() + static_cast<std::ptrdiff_t>(take), std::back_inserter(out));
    }
    if (out.empty()) out = std::move(lists.c);
    if (out.size() > kMaxCandidates) out.resize(kMaxCandidates);

    std::vector<std::string> nodes;
    for (const RequestInput& input : context.request_inputs) {
        const InputInfo* info = info_of(context, input.first);
        if (!info || info->type != "edges" || !info->spec) continue;
        auto coerced = coerce_input(*info->spec, input.second);
        auto* edges = coerced ? std::get_if<std::vector<Edge>>(&*coerced) : nullptr;
        if (!edges) continue;
        for (const Edge& e : *edges)
            for (const std::string* name : {&e.from, &e.to})
                if (std::find(nodes.begin(), nodes.end(), *name) == nodes.end()) nodes.push_back(*name);
    }
    if (!nodes.empty()) {
        // A value that equals a node's name in an edge list is dropped: 3 goes when an edge
        // touches node "3". Integer inputs, matrix entries and numbers in texts are kept. This
        // comes after the cut to 10, so a dropped candidate is not replaced.
        std::erase_if(out, [&](const SweepCandidate& c) {
            // A fraction cannot match a whole-number name, and the size test keeps the cast to a
            // 64-bit integer defined.
            if (c.value != std::trunc(c.value) || std::fabs(c.value) >= 9.2e18) return false;
            const std::string text = std::to_string(static_cast<std::int64_t>(c.value));
            if (std::find(nodes.begin(), nodes.end(), text) == nodes.end()) return false;
            const InputInfo* info = info_of(context, c.symbol);
            return info && (info->type == "number" || info->type == "vector");
        });
    }
    return out;
}

struct ProbeSet {
    std::optional<double> step;
    std::vector<double> values;
    SweepStyle style = SweepStyle::plain;
};

std::vector<ProbeSet> probe_sets(const SweepCandidate& c) {
    const double v = c.value;
    std::vector<ProbeSet> sets;
    auto plain = [&](std::vector<double> values, std::optional<double> step = std::nullopt) {
        sets.push_back({step, std::move(values), SweepStyle::plain});
    };
    const bool whole_plain = c.kind == CandidateKind::whole_input && !c.text;
    if (c.integer) {
        // An integer first moves by 40 %, but at least by 1, so that 0 and 1 move too: 10 tries 6
        // and 14.
        const double d = std::max(std::round(0.4 * std::fabs(v)), 1.0);
        plain({v - d, v + d});
        for (double k : {1.0, 2.0, 3.0, 4.0, 6.0}) plain({v - k, v + k});
        if (whole_plain && std::fabs(v) >= 10) {
            ProbeSet out{std::nullopt, {}, SweepStyle::outward};
            // Nearest values first, on both sides in turn: 9, 11, 8, 12 and so on for 10. This
            // reaches answers that are solved only at scattered integers, which the fixed
            // distances above may all miss.
            for (int k = 1; k <= 40; ++k) {
                out.values.push_back(v - k);
                out.values.push_back(v + k);
            }
            sets.push_back(std::move(out));
        }
        return sets;
    }
    if (v != 0) {
        plain({0.6 * v, 1.4 * v});
        plain({0.9 * v, 1.1 * v});
        plain({0.99 * v, 1.01 * v});
    } else {
        plain({-0.5, 0.5});
        plain({-0.05, 0.05});
    }
    // Multiples of a half also get probes on a fixed grid, whose step the candidate keeps. Around
    // 3, an answer solved only at whole numbers fails at 2.5 and 3.5 but is found at 2 and 4.
    if (whole_plain && std::fabs(v) <= 50 && 2 * v == std::trunc(2 * v)) {
        plain({v - 0.5, v + 0.5}, 0.5);
        plain({v - 1, v + 1}, 1.0);
    }
    const double w = v == 0 ? 3.0 : 2 * std::fabs(v);
    sets.push_back({std::nullopt, {v - w, v + w}, SweepStyle::two_sided});
    if (v > 0 && !c.text && !c.matrix)
        sets.push_back({std::nullopt, {v / 10, 10 * v, v / 3, 3 * v}, SweepStyle::decade});
    return sets;
}

// What the probe runs are compared with. base runs parallel to outputs and base_texts to
// categories, so each pair must be filled in the same order.
struct Probe {
    std::vector<SeriesRef> outputs;
    std::vector<std::optional<double>> base;
    std::vector<std::string> categories;
    std::vector<std::optional<std::string>> base_texts;
};

Probe probe_outputs(const PlanContext& context) {
    Probe p;
    // Indexed series are followed as planned. Otherwise every finite number among the answers is
    // watched, so that another output can take over when the planned one does not move.
    if (!context.series.empty() && context.series.front().index) {
        p.outputs = context.series;
    } else {
        for (const AnswerValue& v : context.values)
            if (finite_number(v.value)) p.outputs.push_back({v.symbol, std::nullopt});
    }
    for (const SeriesRef& ref : p.outputs) p.base.push_back(series_value(context.values, ref));
    // The planned text answer goes first because probe_candidate prefers the changed category with
    // the lowest index.
    if (context.text_answer) p.categories.push_back(*context.text_answer);
    for (const AnswerValue& v : context.values) {
        if (p.categories.size() >= 4) break;
        if (!short_text(v.value) || v.symbol.ends_with("_exact")) continue;
        if (std::find(p.categories.begin(), p.categories.end(), v.symbol) != p.categories.end()) continue;
        p.categories.push_back(v.symbol);
    }
    for (const std::string& s : p.categories) p.base_texts.push_back(short_text_of(context.values, s));
    return p;
}

// The series an accepted candidate plots, from how strongly each probe output moved.
std::vector<SeriesRef> accepted_series(const PlanContext& context, const Probe& probe, const std::vector<double>& s) {
    auto best = [&]() -> std::vector<SeriesRef> {
        std::optional<std::size_t> at;
        for (std::size_t j = 0; j < s.size(); ++j)
            if (s[j] > 1e-9 && (!at || s[j] >= s[*at])) at = j;
        if (!at) return {};
        return {probe.outputs[*at]};
    };
    if (context.series.empty()) return best();
    if (context.series.front().index) return context.series;
    const std::string name = series_name(context.series.front());
    // The planned series are kept if the first of them moved; otherwise the plot turns to the
    // output that moved most, the later one on a tie. The result is empty when only a text answer
    // changed.
    for (std::size_t j = 0; j < probe.outputs.size(); ++j)
        if (series_name(probe.outputs[j]) == name) {
            if (s[j] > 1e-9) return context.series;
            break;
        }
    return best();
}

void quick_form(RerunBudget& budget, const PlanContext& context, SweepCandidate& c) {
    c.series = context.series;
    c.text_answer_symbol = context.text_answer;
    const std::uint64_t runs = affordable_runs(budget);
    if (c.kind == CandidateKind::whole_input && c.integer && c.value >= 16 && !c.text && runs <= 2) {
        const double floor = c.min.value_or(0.0);
        std::vector<double> values;
        // For 16 with no higher minimum this gives 8, 4, 12, 2, 6, 1 and 14; the last factor gives
        // 0.5, which rounds to 1 and is dropped as a duplicate.
        for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
            const double x = std::round(f * c.value);
            if (x >= floor && x < c.value && std::find(values.begin(), values.end(), x) == values.end())
                values.push_back(x);
        }
        c.explicit_values = std::move(values);
        c.style = SweepStyle::decade;
    } else if (!c.integer && c.value != 0 && runs <= 5) {
        c.explicit_values = std::vector<double>{0.7 * c.value, 1.3 * c.value};
    }
}

// Probes one candidate; its score when some probe set moved the answer.
std::optional<double> probe_candidate(RerunBudget& budget, const PlanContext& context, const Probe& probe,
                                      SweepCandidate& c) {
    // Integer probes must lie inside this window, except those of the outward set, which are held
    // only to the input's bounds.
    const auto [lo, hi] = sweep_window(c);
    const SweepBounds bounds = bounds_in_written_unit(c);
    std::size_t attempts = 0;
    for (const ProbeSet& set : probe_sets(c)) {
        const bool outward = set.style == SweepStyle::outward;
        // attempts counts unsolved runs too; once it reaches 14, only an outward set may still
        // start.
        if (affordable_runs(budget) < 3 || (attempts >= 14 && !outward)) return std::nullopt;
        std::vector<double> s(probe.outputs.size(), 0.0);
        std::optional<std::size_t> changed_category;
        bool any_result = false;
        std::size_t solved = 0;
        for (double x : set.values) {
            if (c.integer && !outward && (x < lo || x > hi || x == c.value)) continue;
            if (outward) {
                if (solved >= 8 || affordable_runs(budget) < 3) break;
                if ((bounds.min && x < *bounds.min) || (bounds.max && x > *bounds.max)) continue;
            }
            auto answer = rerun_within_budget(budget, with_candidate_value(context.request_inputs, c, x));
            ++attempts;
            if (!answer) continue;
            ++solved;
            any_result = true;
            const auto values = answer_values(*budget.model, budget.key, *answer);
            for (std::size_t j = 0; j < probe.outputs.size(); ++j) {
                auto y = series_value(values, probe.outputs[j]);
                const auto& y0 = probe.base[j];
                if (!y || !y0) continue;
                // The relative change, from 0 to 1: a move from 2 to 6 scores 4 / 8 = 0.5. The
                // tiny term avoids 0 / 0 when both values are zero.
                s[j] = std::max(s[j], std::fabs(*y - *y0) / (std::fabs(*y0) + std::fabs(*y) + 1e-300));
            }
            for (std::size_t k = 0; k < probe.categories.size(); ++k)
                if (short_text_of(values, probe.categories[k]) != probe.base_texts[k] &&
                    (!changed_category || k < *changed_category))
                    changed_category = k;
        }
        if (!any_result) continue;
        double score = s.empty() ? 0.0 : *std::max_element(s.begin(), s.end());
        // A numeric change scores at most 1, so this puts a changed text answer level with or
        // above any purely numeric change.
        if (changed_category) score += 1;
        if (!(score > 1e-9)) continue;
        // The candidate is written to only here, after a set has passed, so sets that failed leave
        // no trace in it.
        c.step = set.step;
        c.style = set.style;
        c.series = accepted_series(context, probe, s);
        if (changed_category)
            c.text_answer_symbol = probe.categories[*changed_category];
        else
            c.text_answer_symbol = context.text_answer;
        return score;
    }
    return std::nullopt;
}

} // namespace

std::vector<SweepCandidate> sweep_candidates(RerunBudget& budget, const PlanContext& context) {
    std::vector<SweepCandidate> candidates = gather(context);
    // Reckons with about ten runs per candidate: 35 affordable runs keep 3 candidates, and fewer
    // than 20 keep one.
    const std::size_t k = std::max<std::size_t>(static_cast<std::size_t>(affordable_runs(budget) / 10), 1);
    if (candidates.size() > k) candidates.resize(k);

    std::vector<std::pair<double, SweepCandidate>> scored;
    if (affordable_runs(budget) < 10) {
        for (SweepCandidate& c : candidates) {
            quick_form(budget, context, c);
            // Fewer than 10 affordable runs leave a single candidate, so the fixed score ranks
            // nothing.
            scored.emplace_back(1.0, std::move(c));
        }
    } else {
        const Probe probe = probe_outputs(context);
        for (SweepCandidate& c : candidates) {
            if (affordable_runs(budget) < 3) break;
            if (auto score = probe_candidate(budget, context, probe, c)) scored.emplace_back(*score, std::move(c));
        }
    }
    // The sort must be stable: equal scores keep gather's order, with plain inputs ahead of
    // entries.
    stable_sort_items(scored, [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SweepCandidate> ordered;
    for (auto& [score, c] : scored) ordered.push_back(std::move(c));
    return ordered;
}

} // namespace qo::figures
