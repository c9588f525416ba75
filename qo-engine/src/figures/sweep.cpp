/*
 * Decides which values of one input to try and writes each of them back into a copy of the
 * request's inputs. sweep_window sets a range around the user's value and clips it with
 * bounds_in_written_unit; sweep_points spreads values over that range; with_candidate_value turns
 * one value into input text. All these numbers are in the unit the user wrote, which is why the
 * declared bounds are converted first. The functions keep no state and leave their arguments
 * unchanged.
 */
#include "sweep.hpp"

#include "qo/ask/ask.hpp"
#include "qo/model/units.hpp"
#include "qo/support/stable_sort.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace qo::figures {

namespace {

// Half away from zero, saturating at the ends of the 64-bit range; NaN gives 0.
std::int64_t round_whole(double x) {
    if (std::isnan(x)) return 0;
    double r = std::round(x);
    // The literal rounds to 2^63, one above the largest 64-bit value, so >= catches every double
    // too large for the cast below, whose result would be undefined.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Writes the whole list again with one entry changed. Apart from how float_repr spells numbers,
// the entries 1, 2, 3, 4 in two columns with index 2 set to 9 give "1 2; 9 4", or "1, 2, 9, 4" for
// a vector.
std::string entries_text(const SweepCandidate& c, double x) {
    std::vector<double> values = c.values;
    if (c.index < values.size()) values[c.index] = x;
    std::string out;
    if (!c.matrix) {
        for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + float_repr(values[i]);
        return out;
    }
    // A column count of 0 is taken as 1, which keeps the remainder below defined.
    const std::size_t row = std::max<std::uint64_t>(c.columns, 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += i % row == 0 ? "; " : " ";
        out += float_repr(values[i]);
    }
    return out;
}

// The order of the tests matters: a number inside a text comes before an entry, and an entry
// before a whole number, so entries are not rounded here.
std::string value_text(const SweepCandidate& c, double x) {
    if (c.text) {
        const NumberInText& t = *c.text;
        // "roll 6 dice" with start 5 and end 6 becomes "roll 8 dice" for x = 8. The end is capped
        // at the text's length because substr throws when it starts beyond it.
        return fmt::format("{}{}{}", std::string_view(t.text).substr(0, t.start), round_whole(x),
                           std::string_view(t.text).substr(std::min(t.end, t.text.size())));
    }
    if (c.kind == CandidateKind::entry) return entries_text(c, x);
    if (c.integer) return fmt::format("{}", round_whole(x));
    if (c.written_unit.empty()) return float_repr(x);
    return fmt::format("{} {}", float_repr(x), c.written_unit);
}

// Keeps the order of the inputs; a name that matches none gives a plain copy.
RequestInputs replaced(const RequestInputs& inputs, std::string_view name, const std::string& text) {
    RequestInputs out;
    out.reserve(inputs.size());
    for (const auto& [input, value] : inputs) out.emplace_back(input, input == name ? InputValue::text(text) : value);
    return out;
}

} // namespace

RequestInputs with_candidate_value(const RequestInputs& inputs, const SweepCandidate& candidate, double x) {
    return replaced(inputs, candidate.symbol, value_text(candidate, x));
}

RequestInputs with_input_text(const RequestInputs& inputs, std::string_view name, std::string_view value) {
    return replaced(inputs, name, std::string(value));
}

SweepBounds bounds_in_written_unit(const SweepCandidate& c) {
    if (c.written_unit.empty()) return {c.min, c.max};
    // The bounds are declared in the kind's SI unit, while the value and every varied value are
    // in the written one ("5 %" against a max of 1).
    auto unit = parse_unit_expr(c.written_unit);
    // A unit with an offset cannot be converted by division alone. Such a unit, or one that does
    // not parse, gives no bounds, so the window stays unclipped.
    if (!unit || unit->offset != 0.0 || !std::isfinite(unit->factor) || !(unit->factor > 0)) return {};
    auto convert = [&](const std::optional<double>& b) -> std::optional<double> {
        if (!b) return std::nullopt;
        // With a factor of 0.01, a max of 1 becomes 100 in the written unit.
        return *b / unit->factor;
    };
    return {convert(c.min), convert(c.max)};
}

std::pair<double, double> sweep_window(const SweepCandidate& c) {
    const double v = c.value;
    double lo = 0, hi = 0;
    // The first matching case wins, so a step overrides the style. A value of 3 with step 0.5
    // spans -1 to 7.
    if (c.step) {
        lo = v - 8 * *c.step;
        hi = v + 8 * *c.step;
    } else if (c.style == SweepStyle::decade && v > 0) {
        // A value of 5 spans 0.5 to 50. Zero and negative values have no such range and fall
        // through to the later cases.
        lo = v / 10;
        hi = v * 10;
    } else if (c.style == SweepStyle::two_sided) {
        // A value of -4 spans -12 to 4; zero has no size to scale by and takes 3 on either side.
        double w = v == 0 ? 3.0 : 2 * std::fabs(v);
        lo = v - w;
        hi = v + w;
    } else if (c.integer && v >= 10) {
        lo = v - 20;
        hi = v + 20;
    } else if (c.integer) {
        // A value of 6 gives w = 5 and spans 1 to 11. A value of 2 gets the minimum width 4, and
        // its lower end is raised from -2 to 0, so a count does not turn negative.
        double w = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
        lo = v < 0 ? v - w : std::max(v - w, 0.0);
        hi = v + w;
    } else if (v != 0) {
        // The min and max keep the ends in order for negative values: -4 spans -7 to -1.
        lo = std::min(0.25 * v, 1.75 * v);
        hi = std::max(0.25 * v, 1.75 * v);
    } else {
        lo = -1;
        hi = 1;
    }
    SweepBounds bounds = bounds_in_written_unit(c);
    if (bounds.min && !std::isnan(*bounds.min)) lo = std::max(lo, *bounds.min);
    if (bounds.max && !std::isnan(*bounds.max)) hi = std::min(hi, *bounds.max);
    // Clipping can make the ends meet or cross; the window then restarts at lo with a fixed width,
    // so later code can rely on lo < hi for ordinary values.
    if (lo >= hi) hi = lo + (c.integer ? 4 : 1);
    return {lo, hi};
}

// The count is a target: adding the user's value can give one more point, and an explicit list
// ignores the count.
std::vector<double> sweep_points(const SweepCandidate& c, std::size_t count) {
    constexpr std::size_t kMaxExplicit = 64;
    const double v = c.value;
    std::vector<double> points;
    if (c.explicit_values) {
        for (double x : *c.explicit_values)
            if (std::isfinite(x) && points.size() < kMaxExplicit) points.push_back(x);
    } else {
        auto [lo, hi] = sweep_window(c);
        if (c.step) {
            // Steps per side, held between 1 and 8: a count of 9 gives 4 on either side.
            const std::int64_t k = count / 2 == 0 ? 1 : static_cast<std::int64_t>(std::min<std::size_t>(count / 2, 8));
            for (std::int64_t i = -k; i <= k; ++i) {
                double x = v + static_cast<double>(i) * *c.step;
                if (lo <= x && x <= hi) points.push_back(x);
            }
        } else if (c.integer) {
            const double diff = std::trunc(hi - lo);
            const double span = diff > 0 ? std::min(diff, 18446744073709551615.0) : 0.0;
            // A whole stride keeps the points on whole numbers when lo is whole. A span of 40 with
            // a count of 25 gives stride 2 and 21 points.
            const double stride = std::max(std::ceil((span + 1) / static_cast<double>(count)), 1.0);
            const double n = std::ceil((span + 1) / stride);
            for (double k = 0; k < n; ++k) points.push_back(lo + k * stride);
        } else if (c.style == SweepStyle::decade && lo > 0) {
            const double d = count > 1 ? static_cast<double>(count - 1) : 1.0;
            // Equal ratios between neighbours: 0.5 to 50 with a count of 5 gives about 0.5, 1.58,
            // 5, 15.8 and 50.
            for (std::size_t i = 0; i < count; ++i)
                points.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / d));
        } else {
            const double d = count > 1 ? static_cast<double>(count - 1) : 1.0;
            for (std::size_t i = 0; i < count; ++i) points.push_back(lo + static_cast<double>(i) * (hi - lo) / d);
        }
    }
    // Rounding can put a computed point a hair off the user's value; within this relative
    // tolerance it counts as that value and no near duplicate is added.
    const double tolerance = std::max(std::fabs(v), 1e-300) * 1e-12;
    if (std::any_of(points.begin(), points.end(), [&](double x) { return std::fabs(x - v) <= tolerance; }))
        return points;
    points.push_back(v);
    stable_sort_items(points, [](double a, double b) { return a < b; });
    return points;
}

std::vector<double> thin_evenly(const std::vector<double>& list, std::size_t k) {
    if (list.size() <= k) return list;
    if (k < 2) return k == 0 ? std::vector<double>{} : std::vector<double>{list.front()};
    std::vector<double> out;
    out.reserve(k);
    // Integer division picks the positions: ten entries thinned to four take 0, 3, 6 and 9. The
    // early return for k below 2 keeps the divisor above zero.
    for (std::size_t i = 0; i < k; ++i) out.push_back(list[i * (list.size() - 1) / (k - 1)]);
    return out;
}

std::string candidate_name(const SweepCandidate& c) {
    if (c.text) return fmt::format("the number in {}", c.symbol);
    if (c.kind == CandidateKind::whole_input) return c.symbol;
    if (c.matrix) {
        // Positions are stored from 0 and shown from 1: index 5 with three columns is [2,3].
        const std::uint64_t columns = std::max<std::uint64_t>(c.columns, 1);
        return fmt::format("{}[{},{}]", c.symbol, c.index / columns + 1, c.index % columns + 1);
    }
    return fmt::format("{}[{}]", c.symbol, c.index + 1);
}

std::string candidate_short_label(const SweepCandidate& c, std::size_t n) {
    if (c.kind != CandidateKind::entry || c.text || utext::count_chars(c.label) <= n) return truncate_text(c.label, n);
    const std::string name = candidate_name(c);
    // Leaves space for the name and one blank: n = 50 with "T[1,3]" leaves 43. The comparison
    // comes first because the unsigned subtraction would wrap; a name that is too long is still
    // shown whole.
    const std::size_t room = n > utext::count_chars(name) + 1 ? n - utext::count_chars(name) - 1 : 0;
    return fmt::format("{} {}", truncate_text(c.label, room), name);
}

std::string candidate_axis_label(const SweepCandidate& c) {
    std::string label = truncate_text(capitalise_first(c.label), 52);
    if (c.unit.empty() || c.unit == "1") return label;
    return fmt::format("{} ({})", label, c.unit);
}

} // namespace qo::figures
