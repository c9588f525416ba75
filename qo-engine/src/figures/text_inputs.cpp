// Figures of text inputs: how far each letter of an input moved in a text answer, and the answer
// for growing prefixes of one text input, or of two as a grid.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "readers.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <unicode/uchar.h>

namespace qo::figures {

namespace {

// Builds figures from a request's text inputs, either from the answer in hand or from re-runs on
// shortened text. letter_shift_figure spends no runs: it pairs the ASCII letters of an input with
// those of an answer string of equal letter count. prefix_figure collects up to two usable inputs
// and passes one to the line chart or two to the heat grid. Both take their lengths from
// prefix_lengths and read the full-length value from context.values instead of running it again.
// An empty optional means there is no figure.
constexpr std::size_t kMaxLetters = 400;
constexpr std::size_t kMaxShiftBars = 40;
constexpr std::size_t kMinPrefixChars = 3;
constexpr std::size_t kMaxPrefixChars = 400;
constexpr std::uint64_t kMaxPrefixLengths = 40;
constexpr std::size_t kMaxGridSide = 10;

const InputInfo* info_of(const PlanContext& context, std::string_view symbol) {
    for (const InputInfo& info : context.inputs)
        if (info.symbol == symbol) return &info;
    return nullptr;
}

std::string ascii_letters(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
    return out;
}

// Gives 0 to 25 whatever the case: lower-case codes lie above upper-case ones in ASCII, so one
// comparison tells them apart, and both C and c give 2. The argument must be an ASCII letter.
int alphabet_place(char c) { return c >= 'a' ? c - 'a' : c - 'A'; }

struct PrefixInput {
    std::string name;
    std::vector<std::string> chars;
};

bool prefix_char(const std::string& c) {
    std::size_t i = 0;
    const char32_t cp = utext::next(c, i);
    return cp == U' ' || u_isUAlphabetic(static_cast<UChar32>(cp));
}

// Text inputs of 3 to 400 letters and spaces, the first two in request order.
std::vector<PrefixInput> text_prefix_inputs(const PlanContext& context) {
    std::vector<PrefixInput> out;
    for (const RequestInput& input : context.request_inputs) {
        const InputInfo* info = info_of(context, input.first);
        if (info == nullptr || info->type != "text") continue;
        auto text = input_value_text(input.second);
        if (!text) continue;
        std::vector<std::string> chars = utext::split_chars(*text);
        if (chars.size() < kMinPrefixChars || chars.size() > kMaxPrefixChars) continue;
        // One digit or punctuation mark rules out the whole input, so a text such as a formula
        // with operators gets no prefix figure.
        if (!std::ranges::all_of(chars, prefix_char)) continue;
        out.push_back({input.first, std::move(chars)});
        if (out.size() == 2) break;
    }
    return out;
}

// n counts split characters, not bytes, so a multi-byte letter is not cut in half. It must not
// exceed input.chars.size().
std::string first_chars(const PrefixInput& input, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += input.chars[i];
    return out;
}

// The plotted value of a re-run on these inputs; none when the budget refuses it or it fails.
std::optional<FigureParts> prefix_series_figure(RerunBudget& budget, const PlanContext& context, const PrefixInput& t,
                                                const SeriesRef& output) {
    const std::size_t n = t.chars.size();
    // The lengths include the full text, whose value is already known, so k lengths use at most k
    // - 1 runs. With no affordable runs prefix_lengths returns just n, and the minimum of three
    // values below rejects the figure.
    const auto k = static_cast<std::size_t>(std::min(affordable_runs(budget), kMaxPrefixLengths));
    const std::optional<double> own = series_value(context.values, output);
    std::vector<PlotPoint> points;
    std::size_t present = 0;
    double lo = 0, hi = 0;
    for (std::size_t length : prefix_lengths(n, k)) {
        std::optional<double> v =
            length < n ? rerun_series_value(
                             budget, with_input_text(context.request_inputs, t.name, first_chars(t, length)), output)
                       : own;
        // A run without a value still adds its point, so that length stays in the series, but it
        // is kept out of lo, hi and present.
        points.push_back({static_cast<double>(length), v});
        if (!v) continue;
        lo = present ? std::min(lo, *v) : *v;
        hi = present ? std::max(hi, *v) : *v;
        ++present;
    }
    if (present < 3) return std::nullopt;
    // A flat line is dropped. The tolerance scales with the larger magnitude: near 1000 a spread
    // of up to about 1e-9 counts as flat, and so do all zeros, because 0 <= 0.
    if (hi - lo <= 1e-12 * std::max(std::fabs(lo), std::fabs(hi))) return std::nullopt;
    if (!own) return std::nullopt;

    const std::string label = series_label(context.values, output);
    const std::string plain = drop_unit_suffix(label);
    FigureParts parts;
    parts.title = fmt::format("{} for growing prefixes of {}", truncate_text(plain, 50), t.name);
    parts.body = draw_series({Series{"", std::move(points)}}, {}, fmt::format("Length of the prefix of {}", t.name),
                             {1.0, static_cast<double>(n)}, label, MarkerAt{static_cast<double>(n), *own},
                             "your full input", context.answer_summary, true, false);
    parts.caption =
        fmt::format("{} for the first 1, 2, ... letters of {}; the last point is your full input ({} = {}).",
                    capitalise_first(plain), t.name, series_name(output), format_sig(4, *own));
    return parts;
}

std::optional<FigureParts> prefix_grid_figure(RerunBudget& budget, const PlanContext& context, const PrefixInput& t1,
                                              const PrefixInput& t2, const SeriesRef& output) {
    // The grid has equal sides, so the side is the rounded-down root of the run count: 50 runs
    // give 7, and fewer than 9 give no grid. It stops at 10, which means at most 99 runs, because
    // the cell with both full texts is read from the answer.
    const auto s = static_cast<std::size_t>(std::sqrt(static_cast<double>(affordable_runs(budget))));
    if (s < 3) return std::nullopt;
    const std::size_t k = std::min(s, kMaxGridSide);
    const std::vector<std::size_t> rows = prefix_lengths(t1.chars.size(), k);
    const std::vector<std::size_t> columns = prefix_lengths(t2.chars.size(), k);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cells start as NaN, so a pair whose run gives no value stays marked as missing and the grid
    // remains rectangular.
    std::vector<std::vector<double>> cells(rows.size(), std::vector<double>(columns.size(), nan));
    std::size_t finite = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < columns.size(); ++j) {
            std::optional<double> v;
            if (rows[i] == t1.chars.size() && columns[j] == t2.chars.size()) {
                v = series_value(context.values, output);
            } else {
                RequestInputs inputs = with_input_text(context.request_inputs, t1.name, first_chars(t1, rows[i]));
                v = rerun_series_value(budget, with_input_text(inputs, t2.name, first_chars(t2, columns[j])), output);
            }
            if (!v) continue;
            cells[i][j] = *v;
            if (std::isfinite(*v)) ++finite;
        }
    }
    if (finite < 4) return std::nullopt;

    std::vector<std::string> row_labels, column_labels;
    for (std::size_t r : rows) row_labels.push_back(tail_text(first_chars(t1, r), 6));
    for (std::size_t c : columns) column_labels.push_back(tail_text(first_chars(t2, c), 6));
    const std::string plain = drop_unit_suffix(series_label(context.values, output));
    FigureParts parts;
    parts.title = fmt::format("{} for the prefixes of {} and {}", truncate_text(plain, 50), t1.name, t2.name);
    parts.body = draw_heat_grid(cells, row_labels, column_labels, context.answer_summary);
    parts.caption = fmt::format("Each cell: {} for the first letters of {} (row, its last letters shown) and of {} "
                                "(column); the bottom-right cell is your full input.",
                                lower_first_word(plain), t1.name, t2.name);
    return parts;
}

} // namespace

// Spreads k lengths evenly over 1 to n, both ends included, by integer division: n = 10 and k = 4
// give 1, 4, 7, 10. If k reaches n, all lengths are listed. For a smaller k of 0 or 1 just n is
// returned, which also keeps k - 1 from being a zero divisor. The prefix figures rely on the last
// length being n.
std::vector<std::size_t> prefix_lengths(std::size_t n, std::size_t k) {
    std::vector<std::size_t> out;
    if (k >= n) {
        for (std::size_t i = 1; i <= n; ++i) out.push_back(i);
        return out;
    }
    if (k <= 1) return {n};
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t length = i * (n - 1) / (k - 1) + 1;
        if (out.empty() || out.back() != length) out.push_back(length);
    }
    return out;
}

// Tries text inputs in request order and, for each, the answer strings in order; the first pair
// with equal letter counts from 2 to 400 makes the figure. A text input whose text can't be read
// ends the search.
std::optional<FigureParts> letter_shift_figure(const PlanContext& context) {
    for (const RequestInput& input : context.request_inputs) {
        const InputInfo* info = info_of(context, input.first);
        if (info == nullptr || info->type != "text") continue;
        auto text = input_value_text(input.second);
        if (!text) return std::nullopt;
        const std::string in = ascii_letters(*text);
        for (const AnswerValue& v : context.values) {
            if (!v.value.is_string()) continue;
            const std::string out = ascii_letters(v.value.as_string());
            if (out.size() != in.size() || in.size() < 2 || in.size() > kMaxLetters) continue;
            std::vector<std::string> labels;
            BarSeries shifts;
            for (std::size_t i = 0; i < std::min(in.size(), kMaxShiftBars); ++i) {
                labels.push_back({in[i], out[i]});
                // Non-negative whichever way the letter moved: Z to C is 3, C to Z is 23.
                const int shift = ((alphabet_place(out[i]) - alphabet_place(in[i])) % 26 + 26) % 26;
                shifts.values.push_back(static_cast<double>(shift));
            }
            FigureParts parts;
            parts.title = fmt::format("How far each letter of {} moves", input.first);
            parts.body =
                draw_bars(labels, {shifts}, {}, "Letter (in, out)", "Shift in the alphabet", context.answer_summary);
            // The 40 in this caption is written out, so it must change together with
            // kMaxShiftBars.
            parts.caption = fmt::format("For each letter of {} and the same position of {}: how many places along the "
                                        "alphabet (A to Z, wrapping round) it moved{}.",
                                        input.first, v.symbol, in.size() > kMaxShiftBars ? " (first 40 letters)" : "");
            return parts;
        }
    }
    return std::nullopt;
}

// Two usable inputs commit to the grid: if it yields nothing, no line chart is tried in its place.
std::optional<FigureParts> prefix_figure(RerunBudget& budget, const PlanContext& context, const SeriesRef& output) {
    if (budget.model == nullptr) return std::nullopt;
    const std::vector<PrefixInput> inputs = text_prefix_inputs(context);
    if (inputs.size() == 2) return prefix_grid_figure(budget, context, inputs[0], inputs[1], output);
    if (inputs.size() == 1) return prefix_series_figure(budget, context, inputs[0], output);
    return std::nullopt;
}

} // namespace qo::figures
