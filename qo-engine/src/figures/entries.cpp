// The entries of list answers as computed for the user's inputs: lists plotted against an
// increasing list of the same answer, or one list with its kin shown entry by entry.
#include "answers.hpp"
#include "builders.hpp"
#include "draw.hpp"
#include "qo/text/num.hpp"

#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// Turns the numeric lists of an answer into one figure. entries_figure collects the lists, then
// looks for one that can serve as the horizontal axis for others of the same length and hands them
// to against_figure; when there is none, entry_figure shows the first list and its relatives by
// position. A NumberList points into context.values, so the lists must not outlive the context.
// The plotted numbers come straight from the answer, and no model is rerun.
constexpr std::size_t kMaxListEntries = 400;
constexpr std::size_t kMaxLists = 3;
constexpr std::size_t kMaxBarEntries = 40;
constexpr std::size_t kMaxMarkers = 200;
constexpr std::size_t kCaptionEntries = 8;

struct NumberList {
    const AnswerValue* value = nullptr;
    std::vector<double> numbers;
};

bool whole(double v) { return v == std::trunc(v); }
bool all_whole(const NumberList& list) { return std::ranges::all_of(list.numbers, whole); }

// Equal neighbours fail, and so does a NaN, because the test is a negated greater-than.
// entries_figure relies on this so that each x occurs once and the first and last numbers bound
// the axis.
bool strictly_increasing(const std::vector<double>& v) {
    for (std::size_t i = 1; i < v.size(); ++i)
        if (!(v[i] > v[i - 1])) return false;
    return true;
}

// Names are related when they are equal, when both are under three bytes, or when they share at
// least three leading or three trailing characters. dose_a and dose_b share five in front; x and
// total share none and are unrelated.
bool names_related(std::string_view a, std::string_view b) {
    if (a == b || (a.size() < 3 && b.size() < 3)) return true;
    std::vector<std::string> x = utext::split_chars(a), y = utext::split_chars(b);
    std::size_t n = std::min(x.size(), y.size()), front = 0, back = 0;
    while (front < n && x[front] == y[front]) ++front;
    while (back < n && x[x.size() - 1 - back] == y[y.size() - 1 - back]) ++back;
    return front >= 3 || back >= 3;
}

// Picks the lists that can share one axis with the first: same length, same unit, both whole or
// both not, and a related name. The first list passes its own tests, so the result starts with it
// and is never empty; the argument must not be empty.
std::vector<const NumberList*> related_series(const std::vector<NumberList>& lists) {
    const NumberList& r = lists.front();
    const bool r_whole = all_whole(r);
    std::vector<const NumberList*> out;
    for (const NumberList& c : lists) {
        if (out.size() == kMaxLists) break;
        if (c.numbers.size() == r.numbers.size() && c.value->unit == r.value->unit && all_whole(c) == r_whole &&
            names_related(c.value->symbol, r.value->symbol))
            out.push_back(&c);
    }
    return out;
}

std::string label_of(const PlanContext& context, const NumberList& list) {
    return series_label(context.values, SeriesRef{list.value->symbol, std::nullopt});
}

std::string names_of(const std::vector<const NumberList*>& lists, std::string_view separator) {
    std::vector<std::string_view> names;
    for (const NumberList* l : lists) names.push_back(l->value->symbol);
    return fmt::format("{}", fmt::join(names, separator));
}

FigureParts against_figure(const PlanContext& context, const NumberList& x_list,
                           const std::vector<const NumberList*>& y_lists) {
    const std::size_t n = x_list.numbers.size();
    std::string y_label = y_lists.size() == 1 ? label_of(context, *y_lists.front()) : "Value";
    std::string x_label = label_of(context, x_list);

    // Starting from 0 keeps zero inside the y range, where the stems begin: values 3 to 9 give 0
    // to 9, and values -5 to -2 give -5 to 0.
    double ymin = 0, ymax = 0;
    for (const NumberList* l : y_lists)
        for (double v : l->numbers) {
            ymin = std::min(ymin, v);
            ymax = std::max(ymax, v);
        }
    // Front and back are the smallest and largest x only because the caller passes a strictly
    // increasing list.
    Axis x = padded_axis(x_list.numbers.front(), x_list.numbers.back(), true);
    Axis y = padded_axis(ymin, ymax, false);

    std::string body;
    draw_axes(body, x, y, x_label, y_label, context.answer_summary);
    const double y0 = y.position(0);
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < y_lists.size(); ++i) {
        std::vector<PlotPoint> points;
        for (std::size_t j = 0; j < n; ++j) points.push_back({x_list.numbers[j], y_lists[i]->numbers[j]});
        body += fmt::format(R"(<path class="{}" d="{}"/>)", class_of("qop-c", i), path_data(points, x, y));
        // The path above runs through all n points, but circles stop after 200, and the stems from
        // zero are drawn only for lists of up to 40 points.
        for (std::size_t j = 0; j < std::min(n, kMaxMarkers); ++j) {
            double px_ = x.position(points[j].x), py_ = y.position(*points[j].y);
            if (n <= kMaxBarEntries)
                body += fmt::format(R"(<line class="qop-g" x1="{0}" y1="{1}" x2="{0}" y2="{2}"/>)", px(px_), px(y0),
                                    px(py_));
            body +=
                fmt::format(R"(<circle class="{}" cx="{}" cy="{}" r="3.5"/>)", class_of("qop-d", i), px(px_), px(py_));
        }
        legend.push_back({y_lists[i]->value->symbol, class_of("qop-b", i)});
    }
    if (y_lists.size() > 1) draw_legend(body, legend);

    FigureParts parts;
    parts.title = fmt::format("{} against {}", truncate_text(drop_unit_suffix(y_label), 50),
                              lower_first_word(truncate_text(drop_unit_suffix(x_label), 50)));
    parts.body = std::move(body);
    parts.caption = fmt::format("The computed {} plotted against {} ({} points, from your inputs).",
                                names_of(y_lists, " and "), x_list.value->symbol, n);
    return parts;
}

std::optional<FigureParts> entry_figure(const PlanContext& context, const std::vector<NumberList>& lists) {
    std::vector<const NumberList*> shown = related_series(lists);
    const NumberList& first = lists.front();
    // related_series admits only lists of this length, so n also bounds the indexing into the
    // other shown lists.
    const std::size_t n = first.numbers.size();

    std::vector<std::string> categories;
    // The first answer array made of n texts names the entries; without one they are numbered from
    // 1. Only the bars use these names.
    for (const AnswerValue& v : context.values) {
        if (!v.value.is_array() || v.value.as_array().size() != n) continue;
        const json::Array& items = v.value.as_array();
        if (!std::ranges::all_of(items, [](const json::Value& e) { return e.is_string(); })) continue;
        for (const json::Value& e : items) categories.push_back(truncate_text(e.as_string(), 10));
        break;
    }
    if (categories.empty())
        for (std::size_t j = 1; j <= n; ++j) categories.push_back(std::to_string(j));

    std::string y_label;
    if (shown.size() == 1) {
        y_label = label_of(context, first);
    } else {
        const std::string& unit = first.value->unit;
        // An empty unit and the unit 1 both leave the plain word Value on the axis.
        y_label = unit.empty() || unit == "1" ? "Value" : fmt::format("Value ({})", unit);
    }

    FigureParts parts;
    if (n <= kMaxBarEntries) {
        std::vector<BarSeries> bars;
        for (const NumberList* l : shown) bars.push_back({l->value->symbol, {l->numbers.begin(), l->numbers.end()}});
        parts.body = draw_bars(categories, bars, {}, "Entry", y_label, context.answer_summary);
    } else {
        std::vector<Series> series;
        for (const NumberList* l : shown) {
            Series s{l->value->symbol, {}};
            // Positions count from 1, matching the axis range of 1 to n passed to draw_series.
            for (std::size_t j = 0; j < n; ++j) s.points.push_back({static_cast<double>(j + 1), l->numbers[j]});
            series.push_back(std::move(s));
        }
        parts.body = draw_series(series, {}, "Entry", {1.0, static_cast<double>(n)}, y_label, std::nullopt, "",
                                 context.answer_summary, true, false);
    }
    if (parts.body.empty()) return std::nullopt;

    parts.title = shown.size() == 1 ? computed_title(drop_unit_suffix(y_label))
                                    : fmt::format("The computed {}", names_of(shown, ", "));
    std::vector<std::string> listed;
    // The caption quotes up to eight entries of the first list: with 12 entries it ends in an
    // ellipsis, with exactly 8 it does not.
    for (std::size_t j = 0; j < std::min(n, kCaptionEntries); ++j) listed.push_back(format_sig(4, first.numbers[j]));
    parts.caption =
        fmt::format("Every entry of {} as computed for your inputs ({} entries{}: {}{}).", names_of(shown, ", "), n,
                    shown.size() > 1 ? fmt::format(", {} first", first.value->symbol) : std::string(),
                    fmt::join(listed, ", "), n > kCaptionEntries ? ", ..." : "");
    return parts;
}

} // namespace

std::optional<FigureParts> entries_figure(const PlanContext& context) {
    std::vector<NumberList> lists;
    for (const AnswerValue& v : context.values) {
        if (!v.value.is_array()) continue;
        const json::Array& items = v.value.as_array();
        // Empty and overlong lists are dropped before the conversion, and lists of a single number
        // after it.
        if (items.empty() || items.size() > kMaxListEntries) continue;
        auto numbers = list_numbers(items);
        if (numbers && numbers->size() >= 2) lists.push_back({&v, std::move(*numbers)});
    }
    if (lists.empty()) return std::nullopt;

    // The first list that qualifies as x and has a partner wins, in answer order. With t = 0, 1,
    // 2, 3 and c = 1, 0.6, 0.4, 0.2, c is plotted against t.
    for (const NumberList& x : lists) {
        if (x.numbers.size() < 4 || !strictly_increasing(x.numbers)) continue;
        std::vector<const NumberList*> ys;
        for (const NumberList& y : lists) {
            if (ys.size() == kMaxLists) break;
            // A list made up of whole numbers is not taken as y, so when every list is whole the
            // loop finds no pair and entry_figure draws instead.
            if (y.value->symbol != x.value->symbol && y.numbers.size() == x.numbers.size() && !all_whole(y))
                ys.push_back(&y);
        }
        if (!ys.empty()) return against_figure(context, x, ys);
    }
    return entry_figure(context, lists);
}

} // namespace qo::figures
