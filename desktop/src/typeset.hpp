#pragma once
// The formula typesetter: validation of math layout trees, the box layout of every construct,
// and the widgets that break, shrink and paint formulas into a Dear ImGui draw list.
//
// A math layout tree is a JSON array [tag, arguments...] (see check_math_tree). The layout measures
// text through `TextMeasurer`, so it runs headless: tests use a fixed-advance measurer, the window
// and the self-test measure with the ImGui fonts of `MathFonts`. Every dimension is a 32-bit float
// in points; y grows downwards and a box's origin is the left end of its baseline.
#include "layout_tree.hpp"

#include "qo/text/json.hpp"

#include <imgui.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavori {

// Fonts and measuring

// The font families a formula draws with: the user-interface family for prose and the serif
// families for symbols, identifiers and bold symbols.
enum class MathFamily : std::uint8_t { Prose, Math, MathIt, MathBf };

struct RunMetrics {
    float width = 0;
    // Distance from the top of the laid-out run to the baseline of its first glyph; negative when
    // the run has no glyph.
    float baseline = -1;
};

// The text-measuring service: one run of text on one line, no wrapping, no extra spacing.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual RunMetrics measure(MathFamily family, std::string_view text, float size) const = 0;
};

// The four families in an ImGui font atlas. Each ImFont merges its faces in fallback order: a glyph
// comes from the first face that has it.
struct MathFonts {
    ImFont* prose = nullptr;   // DejaVu Sans
    ImFont* math = nullptr;    // DejaVu Serif, then Sans
    ImFont* math_it = nullptr; // DejaVu Serif Italic, then Serif, then Sans
    ImFont* math_bf = nullptr; // DejaVu Serif Bold, then Serif, then Sans
    ImFont* get(MathFamily family) const;
};

// The pixel height the formula faces are rasterised at; drawing scales them to the asked size.
inline constexpr float kFormulaFontPixels = 32.0f;

// Adds the four families to an atlas that is not built yet; the embedded faces stay owned by the
// binary. The atlas's first font is ImGui's default font: add the user-interface fonts first.
MathFonts add_math_fonts(ImFontAtlas& atlas);

// Measures with the ImGui fonts; needs a built atlas but no GUI context or frame.
class ImGuiMeasurer final : public TextMeasurer {
  public:
    explicit ImGuiMeasurer(const MathFonts& fonts) : fonts_(fonts) {}
    RunMetrics measure(MathFamily family, std::string_view text, float size) const override;

  private:
    MathFonts fonts_;
};

// A GUI context of its own with the formula fonts built and no window, for the self-test and for
// tests. Measuring needs no frame; widgets run between begin_frame and end_frame, during which the
// context is the current one (the previous current context is restored by end_frame).
class HeadlessGui {
  public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // One frame with empty input: between the two calls widgets may run.
    void begin_frame();
    void end_frame();

    const MathFonts& fonts() const { return fonts_; }
    const ImGuiMeasurer& measurer() const { return measurer_; }
    ImGuiContext* context() const { return ctx_; }

  private:
    ImGuiContext* ctx_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    MathFonts fonts_;
    ImGuiMeasurer measurer_{fonts_};
};

// Validation (check_math_tree: layout_tree.hpp)

struct MathExtent {
    float width = 0;
    float ascent = 0;
    float descent = 0;
};

// Validates and lays a tree out in display style at `size`; fails with the check's message or with
// "empty or not finite: {} x {}+{}" when the box has no positive finite width or non-finite extents.
std::expected<MathExtent, std::string> typeset_check(const TextMeasurer& fonts, const qo::json::Value& tree,
                                                     float size);

// Box model

struct MathText {
    std::string text;
    MathFamily family = MathFamily::Math;
    float size = 0;
    ImU32 colour = 0;
    ImVec2 pos; // top-left corner of the run
};
struct MathRule {
    ImVec2 min, max;
};
struct MathPolyline {
    std::vector<ImVec2> points;
    float width = 0;
};
struct MathDot {
    ImVec2 centre;
    float radius = 0;
};
struct MathRing {
    ImVec2 centre;
    float radius = 0;
    float width = 0;
};
using MathItem = std::variant<MathText, MathRule, MathPolyline, MathDot, MathRing>;

struct MathBox {
    std::vector<MathItem> items;
    float width = 0;
    float ascent = 0;
    float descent = 0;
    bool single_italic = false; // the box of an `i` node holding exactly one character
    float accent_overhang = 0;  // how far an accent over the box reaches past its width
};

// Scripts shrink by 0.71 a level, but never below this size (nor above their base's): smaller
// glyphs blur into a few pixels at scale 1. It is the window's small text style.
inline constexpr float kSmallestScriptSize = 12.0f;

struct MathStyle {
    float size = 0;
    float reference = 0; // the size of the formula's outermost level
    bool display = false;
    // Scripts, limits and text-style fraction parts.
    float script_size() const;
};

struct MathContext {
    const TextMeasurer& fonts;
    ImU32 math_colour = IM_COL32_WHITE;
    ImU32 prose_colour = IM_COL32_WHITE;
};

// Moves the source's items into the destination shifted by (dx, dy) and grows the destination's
// ascent and descent to hold them; the destination's width is left to the caller.
void place_box(MathBox& dst, MathBox&& src, float dx, float dy);

// The layout operations. They expect trees that passed check_math_tree; a value that is not a
// node lays out as an empty box.
MathBox layout_math(const MathContext& ctx, const qo::json::Value& node, MathStyle style);
MathBox layout_text_run(const TextMeasurer& fonts, std::string_view text, MathFamily family, float size, ImU32 colour);
MathBox layout_row(const MathContext& ctx, const qo::json::Array& nodes, MathStyle style);
MathBox layout_fraction(const MathContext& ctx, const qo::json::Value& numerator, const qo::json::Value& denominator,
                        bool rule, MathStyle style);
MathBox layout_root(const MathContext& ctx, const qo::json::Value& radicand, const qo::json::Value* index,
                    MathStyle style);
MathBox layout_scripts(const MathContext& ctx, const qo::json::Value& base, const qo::json::Value* sub,
                       const qo::json::Value* sup, MathStyle style);
MathBox layout_big_operator(const MathContext& ctx, std::string_view op, const qo::json::Value* lower,
                            const qo::json::Value* upper, MathStyle style);
MathBox layout_accent(const MathContext& ctx, std::string_view name, const qo::json::Value& body, MathStyle style);
MathBox layout_delimited(const TextMeasurer& fonts, ImU32 colour, std::string_view left, std::string_view right,
                         float size, MathBox body);
MathBox layout_fence(const TextMeasurer& fonts, ImU32 colour, std::string_view delimiter, float ascent, float descent,
                     float size);
MathBox layout_matrix(const MathContext& ctx, const qo::json::Value& rows, std::string_view left,
                      std::string_view right, float size, float reference, std::string_view alignment);

// Widgets

inline constexpr float kFormulaSize = 21.0f;
inline constexpr float kConditionSize = 15.5f;

// The capability formula at 21 points in display style, as the lines it is drawn in: whole when it
// fits `avail`, else cut at its wide spaces and packed greedily, each line shrunk to fit down to 70 %.
std::vector<MathBox> layout_formula_lines(const TextMeasurer& fonts, const qo::json::Value& tree, float avail,
                                          ImU32 colour);
// A condition at 15.5 points in text style, shrunk to fit `avail` down to 11.625 points.
MathBox layout_condition(const TextMeasurer& fonts, const qo::json::Value& tree, float avail, ImU32 colour);

// One piece of the plain-text formula: style 1 is raised, 2 lowered, anything else normal.
struct EqRun {
    std::string_view text;
    unsigned style = 0;
};
struct EqPiece {
    std::string text;
    float size = 0;
    ImVec2 pos; // top-left corner, relative to the label's top-left corner
};
struct EqLayout {
    std::vector<EqPiece> pieces;
    float width = 0;
    float height = 0;
};
// The plain-text formula in the prose family: 20 points centred on the line, superscripts at 13.2
// on its top and subscripts at 13.2 on its bottom, wrapped at spaces to `wrap_width`.
EqLayout layout_eq(const TextMeasurer& fonts, std::span<const EqRun> runs, float wrap_width);

// Draws the items offset by `origin` (the left end of the baseline on screen) under the draw list's
// current clip rectangle. Texts keep their own colour; strokes and fills take `colour`.
void paint_math(ImDrawList& draw, const MathFonts& fonts, std::span<const MathItem> items, ImU32 colour, ImVec2 origin);

// The capability's formula: the typeset tree when it passes the check, else the plain-text runs.
void math_widget(const MathFonts& fonts, const qo::json::Value* math, std::span<const EqRun> eq, ImU32 text);

// One condition: a bullet in `accent`, then its typeset tree (already checked by the caller) or,
// without one, its text (a JSON string's text, any other value as JSON).
void condition_math_widget(const MathFonts& fonts, ImU32 text, ImU32 accent, const qo::json::Value* tree,
                           const qo::json::Value& condition);

} // namespace kavori
