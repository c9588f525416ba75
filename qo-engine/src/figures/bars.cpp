#include "answers.hpp"
#include "draw.hpp"
#include "qo/text/num.hpp"

#include "qo/text/utext.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

constexpr std::size_t kMaxLabelledBars = 16;
constexpr std::size_t kMaxCategoryLabels = 14;
constexpr std::size_t kMaxComponents = 30;
constexpr std::size_t kMaxSideBySide = 12;
// The sizes of the value labels (class qop-bt) and the category labels (class qop-t).
constexpr double kValueSize = 13, kCategorySize = 14;

// The bar axis always holds zero, so that every bar rises from a baseline; a logarithmic axis only
// over more than four decades, where the bars rise from the frame's bottom.
Axis bar_axis(double lo, double hi) {
    if (lo > 0 && hi / lo > 10000) return Axis::vertical(lo / 1.3, hi * 1.3, true);
    double t = std::max(hi, 0.0), u = std::min(lo, 0.0);
    if (t <= u || !std::isfinite(t - u)) {
        double d = u == 0 ? 1 : 0.1 * std::abs(u);
        u -= d;
        t += d;
    }
    double w = 0.06 * (t - u);
    return Axis::vertical(u - w, t + w, false);
}

constexpr double kCategoryBaseline = 298;

// A category's label as drawn: one line, or two when it is wrapped, at one size for every label.
struct CategoryLabel {
    double centre = 0;
    double size = kCategorySize;
    std::vector<std::string> lines;
};

// The two lines of a text broken after its last blank, "_" or "-" that leaves both within the
// room; none when there is no such place.
std::optional<std::pair<std::string, std::string>> wrapped(const std::string& text, double room, double size) {
    const std::vector<std::string> chars = utext::split_chars(text);
    for (std::size_t at = chars.size(); at-- > 1;) {
        const std::string& c = chars[at - 1];
        if (c != " " && c != "_" && c != "-") continue;
        std::string first, second;
        for (std::size_t i = 0; i < at; ++i)
            if (!(i + 1 == at && c == " ")) first += chars[i];
        for (std::size_t i = at; i < chars.size(); ++i) second += chars[i];
        if (first.empty() || second.empty()) continue;
        if (mono_text_width(first, size) <= room && mono_text_width(second, size) <= room)
            return std::pair{std::move(first), std::move(second)};
    }
    return std::nullopt;
}

// The labels of every h-th category, cut to n characters as before. Where one does not fit the
// room its slot leaves beside the next label (and the canvas, at the right end), all are set
// smaller, down to the smallest text size; one that still does not fit is wrapped onto a second
// line, or else cut with "…".
std::vector<CategoryLabel> fit_category_labels(const std::vector<std::string>& categories, std::size_t h, std::size_t n,
                                               double slot) {
    constexpr double kGap = 2; // as between any two texts across
    std::vector<CategoryLabel> labels;
    std::vector<double> rooms;
    for (std::size_t k = 0; k < categories.size(); k += h) {
        const double centre = (static_cast<double>(k) + 0.5) * slot + kFrameLeft;
        labels.push_back({centre, kCategorySize, {truncate_text(categories[k], n)}});
        rooms.push_back(std::min(static_cast<double>(h) * slot - kGap, 2 * (kCanvasWidth - 1 - centre)));
    }
    auto fits_at = [&](double size) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (mono_text_width(labels[i].lines[0], size) > rooms[i]) return false;
        return true;
    };
    double size = kCategorySize;
    while (size > kMinTextSize && !fits_at(size)) --size;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        CategoryLabel& label = labels[i];
        label.size = size;
        if (mono_text_width(label.lines[0], size) <= rooms[i]) continue;
        if (auto two = wrapped(label.lines[0], rooms[i], size))
            label.lines = {std::move(two->first), std::move(two->second)};
        else
            label.lines[0] = cut_to_width(label.lines[0], rooms[i], mono_text_width, size);
    }
    return labels;
}

// A label at the class's own size keeps to it; a smaller one says its size in its style, which
// outranks the class.
std::string category_text(const CategoryLabel& label) {
    const std::string style =
        label.size == kCategorySize ? std::string() : fmt::format(R"( style="font-size:{}px")", num(label.size));
    std::string out;
    for (std::size_t line = 0; line < label.lines.size(); ++line)
        out += fmt::format(R"(<text class="qop-t" x="{}" y="{}" text-anchor="middle"{}>{}</text>)", px(label.centre),
                           num(kCategoryBaseline + static_cast<double>(line) * (label.size + 1)), style,
                           xml_escape(label.lines[line]));
    return out;
}

} // namespace

std::string draw_bars(const std::vector<std::string>& categories, const std::vector<BarSeries>& series,
                      const std::vector<std::size_t>& highlights, std::string_view x_label, std::string_view y_label,
                      std::string_view note) {
    auto value_at = [&](const BarSeries& s, std::size_t k) -> std::optional<double> {
        if (k >= s.values.size() || !s.values[k] || !std::isfinite(*s.values[k])) return std::nullopt;
        return s.values[k];
    };
    std::optional<double> lo, hi;
    for (const BarSeries& s : series)
        for (std::size_t k = 0; k < categories.size(); ++k)
            if (auto v = value_at(s, k)) {
                lo = std::min(lo.value_or(*v), *v);
                hi = std::max(hi.value_or(*v), *v);
            }
    if (categories.empty() || !lo) return {};

    Axis y = bar_axis(*lo, *hi);
    double baseline = y.log ? kFrameBottom : y.position(0);
    std::string out;
    PlacedTexts placed;
    draw_axes(out, std::nullopt, y, x_label, y_label, note, &placed);

    std::size_t d = categories.size(), s = std::max<std::size_t>(series.size(), 1);
    double slot = kFrameWidth / static_cast<double>(d);
    double bw = std::min(0.78 * slot / static_cast<double>(s), 60.0);
    double drawn = std::max(bw - 1, 1.0);
    bool labelled = s * d <= kMaxLabelledBars;
    bool by_highlight = series.size() == 1 && !highlights.empty();
    std::size_t h = std::max<std::size_t>((d + kMaxCategoryLabels - 1) / kMaxCategoryLabels, 1);
    std::size_t cut = d < 9 ? 12 : 6;
    auto centre_of = [&](std::size_t k) { return (static_cast<double>(k) + 0.5) * slot + kFrameLeft; };

    // The category labels and the legend are texts of the frame: placed before any value label.
    const std::vector<CategoryLabel> category_labels = fit_category_labels(categories, h, cut, slot);
    for (const CategoryLabel& label : category_labels)
        for (std::size_t line = 0; line < label.lines.size(); ++line)
            placed.add(text_box(label.centre, kCategoryBaseline + static_cast<double>(line) * (label.size + 1),
                                mono_text_width(label.lines[line], label.size), label.size, Anchor::middle));
    std::string legend;
    if (series.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t j = 0; j < series.size(); ++j) entries.push_back({series[j].name, class_of("qop-b", j)});
        draw_legend(legend, entries, &placed);
    }

    struct Bar {
        std::string rect;
        std::string label; // empty when the bar has no value label
        TextBox box;
        double height = 0;
    };
    std::vector<std::vector<Bar>> bars(d); // by category, in series order
    for (std::size_t k = 0; k < d; ++k) {
        double start = centre_of(k) - static_cast<double>(s) * bw / 2;
        for (std::size_t j = 0; j < series.size(); ++j) {
            std::optional<double> v = value_at(series[j], k);
            if (!v || (y.log && *v <= 0)) continue;
            std::string css = !by_highlight ? class_of("qop-b", j)
                              : std::find(highlights.begin(), highlights.end(), k) != highlights.end() ? "qop-b"
                                                                                                       : "qop-b4";
            double x = start + static_cast<double>(j) * bw;
            double yv = y.position(*v);
            double top = std::min(yv, baseline);
            double height = std::max(std::abs(yv - baseline), 0.5);
            Bar bar;
            bar.rect = fmt::format(R"(<rect class="{}" x="{}" y="{}" width="{}" height="{}"/>)", css, px(x), px(top),
                                   px(drawn), px(height));
            bar.height = height;
            if (labelled) {
                // Above the bar, or under the lower end of a bar below zero; a label that would reach
                // the frame's lines moves inward, onto its bar.
                const double label_y = !y.log && *v < 0 ? top + height + 13 : top - 4;
                const std::string text = format_sig(4, *v);
                const TextBox beside =
                    text_box(x + bw / 2, label_y, bold_text_width(text, kValueSize), kValueSize, Anchor::middle);
                bar.box = moved_inside_frame(beside);
                bar.label = fmt::format(R"(<text class="qop-bt" x="{}" y="{}" text-anchor="middle">{}</text>)",
                                        px(x + bw / 2 + bar.box.left - beside.left),
                                        px(label_y + bar.box.top - beside.top), xml_escape(text));
            }
            bars[k].push_back(std::move(bar));
        }
    }

    // The tallest bar's label first (the earliest of equals), then the others in drawing order;
    // a label that would run into a text placed before it is left out.
    std::vector<Bar*> offered;
    for (auto& group : bars)
        for (Bar& bar : group)
            if (!bar.label.empty()) offered.push_back(&bar);
    auto tallest = std::max_element(offered.begin(), offered.end(),
                                    [](const Bar* a, const Bar* b) { return a->height < b->height; });
    if (tallest != offered.end()) std::rotate(offered.begin(), tallest, tallest + 1);
    for (Bar* bar : offered)
        if (!placed.place(bar->box)) bar->label.clear();

    // Every bar before any value label: a label wider than its bar, or moved inward, reaches over
    // its neighbours, which must not be painted over it.
    for (std::size_t k = 0; k < d; ++k)
        for (const Bar& bar : bars[k]) out += bar.rect;
    for (std::size_t k = 0; k < d; ++k)
        for (const Bar& bar : bars[k]) out += bar.label;
    for (const CategoryLabel& label : category_labels) out += category_text(label);
    out += legend;
    return out;
}

std::string computed_title(std::string_view phrase) {
    std::string t = truncate_text(phrase, 70);
    if (utext::lower(t).starts_with("the ")) return fmt::format("{}, as computed", capitalise_first(t));
    return fmt::format("The computed {}", lower_first_word(t));
}

std::optional<FigureParts> component_bars(const std::vector<AnswerValue>& values, std::string_view answer_summary,
                                          std::size_t minimum) {
    for (const AnswerValue& value : values) {
        if (!value.value.is_object()) continue;
        const json::Object& entries = value.value.as_object();
        if (value.value.find("re") && value.value.find("im")) continue; // a complex number
        if (entries.size() < minimum || entries.size() > kMaxComponents) continue;
        std::vector<std::string> keys, categories;
        BarSeries bars{value.symbol, {}};
        for (const auto& [key, v] : entries)
            if (auto x = finite_number(v)) {
                keys.push_back(key);
                categories.push_back(truncate_text(key, 10));
                bars.values.push_back(*x);
            }
        if (keys.size() < minimum) continue;

        std::string label = series_label(values, SeriesRef{value.symbol, std::nullopt});
        std::string phrase = drop_unit_suffix(label);
        std::string body = draw_bars(categories, {bars}, {}, "", label, answer_summary);
        if (body.empty()) return std::nullopt;
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < keys.size(); ++i)
            parts.push_back(fmt::format("{} {}", keys[i], format_sig(4, *bars.values[i])));
        return FigureParts{computed_title(phrase), std::move(body),
                           fmt::format("{} for your inputs: {}.", capitalise_first(phrase), fmt::join(parts, ", "))};
    }
    return std::nullopt;
}

std::optional<FigureParts> answers_side_by_side(const std::vector<AnswerValue>& values, std::string_view answer_summary,
                                                std::size_t minimum) {
    struct Numeric {
        const AnswerValue* value;
        double x;
    };
    std::vector<Numeric> numeric;
    for (const AnswerValue& v : values)
        if (auto x = finite_number(v.value)) numeric.push_back({&v, *x});
    if (numeric.empty()) return std::nullopt;

    // The largest group of one unit; the earliest wins a tie.
    std::vector<Numeric> group;
    for (const Numeric& n : numeric) {
        std::vector<Numeric> same;
        for (const Numeric& m : numeric)
            if (m.value->unit == n.value->unit) same.push_back(m);
        if (same.size() > group.size()) group = std::move(same);
    }
    if (group.size() < minimum) return std::nullopt;
    std::size_t shown = std::min(group.size(), kMaxSideBySide);

    std::vector<std::string> categories;
    BarSeries bars;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < shown; ++i) {
        const AnswerValue& v = *group[i].value;
        categories.push_back(truncate_text(v.symbol, 12));
        bars.values.push_back(group[i].x);
        parts.push_back(
            fmt::format("{} ({}) = {}", v.symbol, v.meaning.empty() ? v.symbol : v.meaning, format_sig(4, group[i].x)));
    }
    const std::string& unit = group[0].value->unit;
    std::string y_label = unit.empty() || unit == "1" ? std::string("Value") : fmt::format("Value ({})", unit);
    std::string body = draw_bars(categories, {bars}, {}, "", y_label, answer_summary);

    bool single = group.size() == 1;
    std::string title =
        single ? computed_title(drop_unit_suffix(series_label(values, SeriesRef{group[0].value->symbol, std::nullopt})))
               : std::string("The computed values side by side");
    std::string_view head = single ? "The answer" : "Every answer of one unit";
    return FigureParts{std::move(title), std::move(body),
                       fmt::format("{} for your inputs: {}.", head, fmt::join(parts, "; "))};
}

} // namespace qo::figures
