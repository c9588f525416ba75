#pragma once
// The figure document: a builder's body wrapped into a self-contained 520 × 340 SVG with its own
// stylesheet and ids, and the escaping of every text placed in element content.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qo::figures {

// What a builder draws: a body in the 520 × 340 coordinate system (classes of kStylesheet; it may
// hold the placeholder "CLIPID"), with a plain title and caption.
struct FigureParts {
    std::string title;
    std::string body;
    std::string caption;
};

// A finished figure, as the figure objects carry it.
struct Figure {
    std::string slug;
    std::string title;   // unescaped
    std::string svg;     // the complete document
    std::string caption; // the builder's caption and the inputs caption, unescaped
};

inline constexpr std::size_t kMaxFigures = 4;

// The 30 rules every document carries.
extern const std::string_view kStylesheet;

// The attributes that give a text lying over a curve a halo: a stroke of the figure's background
// painted under the text's fill, so that a line running beneath the letters stops short of them.
// The background is the white of the light scheme's card; the desktop draws the dark scheme's in
// its place.
inline constexpr std::string_view kTextHalo =
    R"( stroke="#ffffff" stroke-width="3" stroke-linejoin="round" paint-order="stroke")";

// Replaces "&", "<", ">" and double quotes by their entities, "&" first.
std::string xml_escape(std::string_view text);

// Number forms of the drawings: a position computed from data with one decimal, a layout
// constant in its shortest form.
std::string px(double v);
std::string num(double v);

// The opening of the clip group that keeps marks inside a rectangle: a clipPath "CLIPID" with
// one rect, then the start tag of a g clipped by it. The caller closes the g.
std::string clip_group_open(double x, double y, double width, double height);

// Appends the figure made from `built` while fewer than four are held; the figure number is its
// place in the list, so a builder that draws nothing uses up no number.
void finish_svg(std::string_view inputs_caption, std::string_view slug_base, std::vector<Figure>& figures,
                std::optional<FigureParts> built);

} // namespace qo::figures
