// Truth tables (up to 4 variables, one row per assignment) and Karnaugh maps (5 or 6 variables,
// one cell per assignment in Gray-code order), either with one assignment ringed.
#include "builders.hpp"
#include "draw.hpp"
#include "qo/text/num.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qo::figures {

namespace {

// Draws truth values as SVG fragments in two layouts, each scaled to a fixed area. Both index
// cells by the same row number, in which the first variable is the highest bit; the table walks
// the numbers in order, while the map turns Gray-code positions back into them. cell_value gives
// nothing for an index past the end or a cell not marked present, so a short vector draws as
// missing values. Elements are appended in painting order, so a ring comes after the cell it
// frames.
std::optional<double> cell_value(const std::vector<TruthCell>& cells, std::size_t r) {
    if (r >= cells.size() || !cells[r].present) return std::nullopt;
    return cells[r].value;
}

std::string font(double f) { return fmt::format("{:.0f}", f); }

} // namespace

// Writes the low k bits of v, highest first: v = 5 and k = 4 give 0101. It does no Gray
// conversion; the map passes in values already converted.
std::string gray_bits(std::uint64_t v, std::size_t k) {
    std::string out;
    for (std::size_t i = k; i-- > 0;) out += (v >> i) & 1 ? '1' : '0';
    return out;
}

std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             bool ring, std::uint64_t ringed, std::string_view note) {
    const std::size_t n = variables.size(), k = columns.size();
    const std::uint64_t rows = std::uint64_t{1} << n;
    const double R = static_cast<double>(rows), C = static_cast<double>(n + k);
    // The header counts as a row, hence R + 1. With 4 variables h is 300 / 17, about 17.6. With 3
    // it stops at 24, and top then centres the table, 216 high, in the band of 300 that starts at
    // y = 34.
    const double h = std::min(300 / (R + 1), 24.0);
    const double w = std::min(440 / C, 72.0);
    const double top = (300 - h * (R + 1)) * 0.5 + 34;
    const double left = (520 - C * w) * 0.5;
    const double b = 0.72 * h;
    const std::string f = font(std::clamp(0.72 * h, 8.0, 14.0));
    const double sep = left + static_cast<double>(n) * w;
    const double cut = std::floor(w / 6.8);
    // Names are cut to what the column width holds at 6.8 per character, but not below 3: a width
    // of 72 leaves 10.
    const std::size_t name_chars = cut >= 4 ? static_cast<std::size_t>(cut) : 3;

    std::string out;
    draw_summary_note(out, note);
    for (std::size_t j = 0; j < n + k; ++j) {
        const std::string& name = j < n ? variables[j] : columns[j - n].name;
        out += fmt::format(R"(<text class="qop-bt" x="{}" y="{}" text-anchor="middle" font-size="{}">{}</text>)",
                           px(left + (static_cast<double>(j) + 0.5) * w), px(top + b), f,
                           xml_escape(truncate_text(name, name_chars)));
    }
    out += fmt::format(R"(<line class="qop-g" x1="{0}" y1="{1}" x2="{0}" y2="{2}"/>)"
                       R"(<line class="qop-g" x1="{3}" y1="{4}" x2="{5}" y2="{4}"/>)",
                       px(sep), px(top), px(top + h * (R + 1)), px(left), px(top + h), px(left + C * w));
    for (std::uint64_t r = 0; r < rows; ++r) {
        const double y = top + static_cast<double>(r + 1) * h;
        // The shift puts the first variable in the highest bit, so row 5 of 3 variables reads 1 0
        // 1. The code that fills the cells numbers its rows the same way; changing one alone would
        // show values beside the wrong assignment.
        for (std::size_t i = 0; i < n; ++i)
            out += fmt::format(R"(<text class="qop-t" x="{}" y="{}" text-anchor="middle" font-size="{}">{}</text>)",
                               px(left + (static_cast<double>(i) + 0.5) * w), px(y + b), f,
                               (r >> (n - 1 - i)) & 1 ? '1' : '0');
        for (std::size_t j = 0; j < k; ++j) {
            const double x = sep + static_cast<double>(j) * w;
            if (auto v = cell_value(columns[j].cells, r))
                out +=
                    fmt::format(R"(<rect class="{}" x="{}" y="{}" width="{}" height="{}"/>)"
                                R"(<text class="qop-bt" x="{}" y="{}" text-anchor="middle" font-size="{}">{}</text>)",
                                *v != 0 ? "qop-b" : "qop-b4", px(x + 3), px(y + 1), px(w - 6), px(h - 2),
                                px(x + 0.5 * w), px(y + b), f, xml_escape(format_sig(4, *v)));
            else
                out += fmt::format(R"(<text class="qop-t" x="{}" y="{}" text-anchor="middle" font-size="{}">-</text>)",
                                   px(x + 0.5 * w), px(y + b), f);
        }
        if (ring && r == ringed)
            out += fmt::format(R"(<rect class="qop-k" x="{}" y="{}" width="{}" height="{}"/>)", px(left - 2), px(y),
                               px(C * w + 4), px(h));
    }
    return out;
}

std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<TruthCell>& cells, bool ring,
                              std::uint64_t ringed, std::string_view note) {
    // With an odd count the extra variable goes to the columns: 5 variables give 4 rows by 8
    // columns, 6 give 8 by 8. The cell side is then 47.5 or 30, the smallest of the three limits
    // below.
    const std::size_t g = variables.size() / 2, m = variables.size() - g;
    const std::uint64_t row_count = std::uint64_t{1} << g, column_count = std::uint64_t{1} << m;
    const double across = static_cast<double>(column_count);
    const double s = std::min({380 / across, 240 / static_cast<double>(row_count), 48.0});
    const double fv = std::clamp(0.4 * s, 8.0, 14.0);
    const std::string f = font(fv);
    const double left = (380 - across * s) * 0.5 + 120;
    const double centre = left + across * s * 0.5;
    auto joined = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += (i > from ? " " : "") + variables[i];
        return xml_escape(out);
    };

    std::string out;
    draw_summary_note(out, note);
    out += fmt::format(R"(<text class="qop-l" x="{}" y="48" text-anchor="middle">{}</text>)"
                       R"(<text class="qop-l" x="{}" y="{}" text-anchor="end">{}</text>)",
                       px(centre), joined(g, variables.size()), px(left - 40), px(68), joined(0, g));
    for (std::uint64_t j = 0; j < column_count; ++j)
        out += fmt::format(R"(<text class="qop-lt" x="{}" y="{}" text-anchor="middle">{}</text>)",
                           px(left + (static_cast<double>(j) + 0.5) * s), px(68), gray_bits(j ^ (j >> 1), m));
    for (std::uint64_t i = 0; i < row_count; ++i) {
        const double y = 74 + static_cast<double>(i) * s;
        // This is the Gray code of i, so neighbouring rows differ in one variable.
        const std::uint64_t gi = i ^ (i >> 1);
        out += fmt::format(R"(<text class="qop-lt" x="{}" y="{}" text-anchor="end">{}</text>)", px(left - 6),
                           px(y + 0.5 * s + 4), gray_bits(gi, g));
        for (std::uint64_t j = 0; j < column_count; ++j) {
            const double x = left + static_cast<double>(j) * s;
            // Row bits go above column bits, which restores the plain row number: with 5
            // variables, i = 2 has code 11 and j = 3 has code 010, so a = 3 * 8 + 2 = 26, binary
            // 11010.
            const std::uint64_t a = gi * column_count + (j ^ (j >> 1));
            if (auto v = cell_value(cells, a))
                out += fmt::format(
                    R"(<rect class="{0}" x="{1}" y="{2}" width="{3}" height="{3}"/>)"
                    R"(<text class="qop-bt" x="{4}" y="{5}" text-anchor="middle" font-size="{6}">{7}</text>)",
                    *v != 0 ? "qop-b" : "qop-b4", px(x), px(y), px(s - 2), px(x + 0.5 * s - 1),
                    px(y + 0.5 * s + 0.35 * fv), f, xml_escape(format_sig(4, *v)));
            else
                out += fmt::format(R"(<rect class="qop-f" x="{0}" y="{1}" width="{2}" height="{2}"/>)", px(x), px(y),
                                   px(s - 2));
            // The ring starts 2 up and left of the cell's box and is 4 larger, so it frames the
            // box evenly. A cell without a value can be ringed too.
            if (ring && a == ringed)
                out += fmt::format(R"(<rect class="qop-k" x="{0}" y="{1}" width="{2}" height="{2}"/>)", px(x - 2),
                                   px(y - 2), px(s + 2));
        }
    }
    return out;
}

} // namespace qo::figures
