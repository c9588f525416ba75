/*
 * Draws a matrix of numbers as SVG squares, with the sign choosing the class and the size relative
 * to the largest finite value setting the opacity. The square side is worked out first, and font
 * sizes, label spacing and label lengths all follow from it. Row and column labels are thinned
 * when there are more than 16.
 */
#include "draw.hpp"
#include "qo/text/num.hpp"
#include "values.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace qo::figures {

namespace {

constexpr double kGridLeft = 110, kGridTop = 52, kGridWidth = 394, kGridHeight = 254;
constexpr std::size_t kMaxTextCells = 144;
constexpr std::size_t kMaxLabels = 16;

// Rounds count / 16 up, so 16 labels give a step of 1, 17 give 2 and 40 give 3. The minimum of 1
// keeps the label loops moving when count is 0.
std::size_t stride(std::size_t count) { return std::max<std::size_t>((count + kMaxLabels - 1) / kMaxLabels, 1); }

} // namespace

std::string draw_heat_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                           const std::vector<std::string>& column_labels, std::string_view note) {
    std::string out;
    draw_summary_note(out, note);
    if (rows.empty()) return out;

    std::size_t c = rows[0].size(), r = rows.size();
    double inf = std::numeric_limits<double>::infinity();
    // The side fits both directions and is capped at 70: a 3 by 3 grid could have 131 or 84 and
    // gets 70. The grid is then centred in its width, here with left = (394 - 210) / 2 + 110 =
    // 202.
    double s =
        std::min({c == 0 ? inf : kGridWidth / static_cast<double>(c), kGridHeight / static_cast<double>(r), 70.0});
    double left = (kGridWidth - s * static_cast<double>(c)) / 2 + kGridLeft;

    double m = 0;
    for (const auto& row : rows)
        for (double v : row)
            if (std::isfinite(v)) m = std::max(m, std::abs(v));

    double f = std::clamp(0.32 * s, 8.0, 14.0);
    bool texts = c * r <= kMaxTextCells;
    for (std::size_t i = 0; i < r; ++i) {
        for (std::size_t k = 0; k < rows[i].size(); ++k) {
            double v = rows[i][k];
            double x = static_cast<double>(k) * s + left, y = static_cast<double>(i) * s + kGridTop;
            if (!std::isfinite(v)) {
                out += fmt::format(R"(<rect class="qop-f" x="{0}" y="{1}" width="{2}" height="{2}"/>)", px(x), px(y),
                                   px(s));
                continue;
            }
            // Opacity runs from 0.12 to 0.90, so small values stay visible; half the maximum gives
            // 0.51. When each finite value is 0, m is 0 and the division is avoided.
            double opacity = m == 0 ? 0.12 : 0.12 + 0.78 * std::abs(v) / m;
            out += fmt::format(R"(<rect class="{0}" x="{1}" y="{2}" width="{3}" height="{3}" fill-opacity="{4:.2f}"/>)",
                               v < 0 ? "qop-hn" : "qop-hp", px(x), px(y), px(s - 1), opacity);
            if (texts)
                out += fmt::format(
                    R"(<text class="qop-ht" x="{}" y="{}" text-anchor="middle" font-size="{:.0f}">{}</text>)",
                    px(x + s / 2), px(y + s / 2 + 0.35 * f), f, xml_escape(format_sig(3, v)));
        }
    }

    double g = std::clamp(0.6 * s, 8.0, 12.0);
    std::size_t a = stride(r), b = stride(c);
    // The 56 here and the 67 for the columns already include kGridTop (52 + 4 and 52 + 15), so
    // they must change along with it.
    for (std::size_t i = 0; i < row_labels.size(); i += a)
        out += fmt::format(R"(<text class="qop-lt" x="{}" y="{}" text-anchor="end" font-size="{:.0f}">{}</text>)",
                           px(left - 5), px((static_cast<double>(i) + 0.5) * s + 56), g,
                           xml_escape(truncate_text(row_labels[i], 10)));
    // A column label may span b cells at 7.5 units a character, up to 8 characters: 16 columns of
    // side 24.6 give 3. Below 3 the length falls back to 2.
    double fits = std::floor(s * static_cast<double>(b) / 7.5);
    std::size_t n = fits >= 3 ? static_cast<std::size_t>(std::min(fits, 8.0)) : 2;
    for (std::size_t j = 0; j < column_labels.size(); j += b)
        out += fmt::format(R"(<text class="qop-lt" x="{}" y="{}" text-anchor="middle" font-size="{:.0f}">{}</text>)",
                           px((static_cast<double>(j) + 0.5) * s + left), px(s * static_cast<double>(r) + 67), g,
                           xml_escape(tail_text(column_labels[j], n)));
    return out;
}

} // namespace qo::figures
