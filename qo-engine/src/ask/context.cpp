// Which stated value belongs to which input, judged by the words written around each value.
#include <algorithm>
#include <cmath>

#include "ask/procedure.hpp"
#include "ask/text.hpp"

namespace qo {

using namespace ask_detail;

namespace {

// A token that ends the walk for context words on either side.
bool ends_context(const Token& t) {
    // Words beyond another value are nearer to that value, so they must not count for this one.
    if (t.kind == TokenKind::Number || t.kind == TokenKind::List) return true;
    // Only these one-byte marks stop the walk; context_words steps over other symbols without
    // using up a place.
    if (t.kind == TokenKind::Symbol)
        return t.raw.size() == 1 && std::string_view(".?!;,").find(t.raw[0]) != std::string_view::npos;
    return t.text == "and";
}

// A hyphenated word counts as its parts, each at the full weight: "cross-section" is looked up as
// "cross" and "section". Apostrophes are removed before normalising, and stop words are left out.
void append_context(std::vector<ContextWord>& out, const Token& t, float weight) {
    std::string_view text = t.text;
    std::size_t from = 0;
    // The last part ends at text.size(), which sets `from` one past the end and stops the loop.
    // With "<" in place of "<=", the empty part after a closing dash would not be visited.
    while (from <= text.size()) {
        std::size_t dash = std::min(text.find('-', from), text.size());
        std::string part(text.substr(from, dash - from));
        std::erase(part, '\'');
        std::string w = normalize_word(part);
        if (!is_stop_word(w)) out.push_back({std::move(w), weight});
        from = dash + 1;
    }
}

} // namespace

// Walks outwards from the value at `position`, first back and then forward, so the result lists
// the nearest preceding word first. The limits count word tokens, not entries: a stop word uses up
// a place and adds nothing, while a hyphenated word may add several.
std::vector<ContextWord> context_words(std::span<const Token> tokens, std::size_t position, std::size_t span) {
    constexpr std::size_t max_before = 6, max_after = 3;
    std::vector<ContextWord> out;
    std::size_t taken = 0;
    for (std::size_t k = std::min(position, tokens.size()); k-- > 0 && taken < max_before;) {
        const Token& t = tokens[k];
        if (ends_context(t)) break;
        if (t.kind != TokenKind::Word) continue;
        append_context(out, t, taken < 2 ? 1.0f : 0.8f);
        ++taken;
    }
    taken = 0;
    // The walk starts after the value and the `span` tokens that follow it. The first word there
    // weighs most of all, 1.5, and later ones only 0.5.
    for (std::size_t k = position + span + 1; k < tokens.size() && taken < max_after; ++k) {
        const Token& t = tokens[k];
        if (ends_context(t)) break;
        if (t.kind != TokenKind::Word) continue;
        append_context(out, t, taken == 0 ? 1.5f : 0.5f);
        ++taken;
    }
    return out;
}

float context_match(std::span<const ContextWord> context, const WordSet& words, const WordWeights& weights) {
    float total = 0.0f;
    for (std::size_t k = 0; k < context.size(); ++k) {
        const ContextWord& c = context[k];
        // A word counts once, with the weight of its first entry. If the same word stands on both
        // sides of a value, the one before it is listed first, so it adds 1.0 and not 1.5.
        bool repeated = std::any_of(context.begin(), context.begin() + static_cast<std::ptrdiff_t>(k),
                                    [&](const ContextWord& e) { return e.word == c.word; });
        if (repeated || !words.contains(c.word)) continue;
        auto w = weights.find(c.word);
        // A word without a weight counts as 1, and a low weight is raised to 0.5: a stored 0.2 on
        // a context weight of 1.5 adds 0.75.
        float factor = w == weights.end() ? 1.0f : std::max(w->second, 0.5f);
        total += c.weight * factor;
    }
    return total;
}

// Takes the best remaining cell again and again, and pairs its row and column only when no other
// cell of either comes close. With ratio 1.5, a best cell of 3 beside a 2.5 in its row is not
// paired, since 3.75 exceeds 3.
MarginAssignment assign_by_margin(const ScoreTable& table, float ratio) {
    const std::size_t rows = table.rows, cols = table.columns;
    std::vector<char> row_open(rows, 1), col_open(cols, 1), row_dropped(rows, 0), col_dropped(cols, 0);
    MarginAssignment out;
    // The largest cell of a line other than the excluded one, at least 0 (NaN cells do not count).
    auto rival = [&](std::size_t n, auto cell) {
        float best = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            float v = cell(k);
            if (v > best) best = v;
        }
        return best;
    };
    // Each pass closes or drops at least one row or column, so rows + cols passes are enough.
    for (std::size_t pass = 0; pass < rows + cols; ++pass) {
        float b = 0.0f;
        std::size_t br = 0, bc = 0;
        bool found = false;
        for (std::size_t r = 0; r < rows; ++r) {
            if (!row_open[r] || row_dropped[r]) continue;
            for (std::size_t c = 0; c < cols; ++c) {
                if (!col_open[c] || col_dropped[c]) continue;
                float v = table.at(r, c);
                // Starting from 0 with a strict comparison, zero, negative and NaN cells are never
                // chosen, and of equal cells the first in row order wins.
                if (v > b) b = v, br = r, bc = c, found = true;
            }
        }
        if (!found) break;
        // Rivals are sought in the whole table, paired and dropped lines included, so a row whose
        // better column is already taken is not pushed onto a much weaker one.
        float row_rival = rival(cols, [&](std::size_t c) { return c == bc ? 0.0f : table.at(br, c); });
        float col_rival = rival(rows, [&](std::size_t r) { return r == br ? 0.0f : table.at(r, bc); });
        // The row is tested first: when both rivals are too close, only the row is dropped and the
        // column stays available to other rows.
        if (row_rival * ratio > b) {
            row_dropped[br] = 1;
        } else if (col_rival * ratio > b) {
            col_dropped[bc] = 1;
        } else {
            out.pairs.emplace_back(br, bc);
            row_open[br] = 0;
            col_open[bc] = 0;
        }
    }
    // A dropped row was never closed, so it is reported as open together with the rows that had no
    // positive cell; the same holds for columns.
    for (std::size_t r = 0; r < rows; ++r)
        if (row_open[r]) out.open_rows.push_back(r);
    for (std::size_t c = 0; c < cols; ++c)
        if (col_open[c]) out.open_columns.push_back(c);
    return out;
}

} // namespace qo
