#pragma once
// How the window looks: fonts, text styles, colours and the light and dark schemes.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavori {

struct MathFonts; // the formula families, installed on the same atlas as the window's

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    ImU32 u32() const { return IM_COL32(r, g, b, a); }
    ImVec4 vec4() const { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The font families the window and the formula typesetter ask for. Each is a list of faces
// tried in turn for every character.
enum class FontFamily : std::uint8_t { Proportional, Monospace, Bold, Math, MathIt, MathBf };

// "bold", "math", "math-it", "math-bf", "monospace", "proportional"; "prose" (and any other
// name) is drawn by the proportional family.
FontFamily font_family_named(std::string_view name);

enum class TextStyle : std::uint8_t { Heading, Body, Button, Small, Monospace };
struct TextStyleSpec {
    float size;
    FontFamily family;
};
TextStyleSpec text_style(TextStyle style);

// Registers the six embedded faces on the atlas and bakes every family at the sizes the window
// and the formulas draw with. The atlas keeps pointing into the embedded bytes.
void install_fonts(ImFontAtlas& atlas);
// Bakes only what the Home page and the side panel draw, so that a plain start shows sooner.
void install_first_fonts(ImFontAtlas& atlas);
// Replaces a first-screen atlas with the whole set (on the UI thread, between frames); with
// `only_if_missed`, only once a frame has asked for a font it lacks. True when the atlas was
// rebuilt: its texture must be uploaded again, and a frame that missed a font drawn again.
bool complete_fonts(ImFontAtlas& atlas, bool only_if_missed);

// The baked font of a family on the current context's atlas that draws best at `size` points:
// the smallest bake at least that large, else the largest. Draw it at `size` (for example with
// ImDrawList::AddText(font, size, ...)); widths and heights scale linearly. The formula families
// have one large bake each.
ImFont* font_for(FontFamily family, float size);
ImFont* style_font(TextStyle style);
// The sizes baked for a family, ascending.
std::span<const float> baked_sizes(FontFamily family);
// The formula typesetter's families on the current context's atlas (none before install_fonts).
const MathFonts* math_fonts();

// The whole style record of one scheme.
ImGuiStyle theme_style(bool dark);
// Switches the current context to the dark or the light scheme.
void apply_theme(bool dark);
// The selection fill as stored with premultiplied alpha: the accent times 0.45 (dark) or 0.25.
Rgba selection_fill(bool dark);

// A section heading: the text in capital letters at 11.5 points in the bold family.
void bold_heading(Rgba colour, std::string_view text);
// Full Unicode upper-casing ("ß" becomes "SS").
std::string upper_case(std::string_view text);
// Decimal digits with a comma between groups of three.
std::string format_count(std::uint64_t n);

// The desktop's light or dark preference, where one can be read (the settings portal, then
// GTK_THEME); none when the desktop does not say.
std::optional<bool> desktop_prefers_dark();
// The portal's "color-scheme": 1 prefers dark, 2 prefers light, anything else says nothing.
std::optional<bool> color_scheme_is_dark(std::uint32_t value);
// A GTK_THEME value: "Name:dark" or a name ending in "-dark" is dark, any other name light.
std::optional<bool> gtk_theme_is_dark(std::string_view value);
// The starting theme: --theme "dark" or "light" exactly, else the desktop's, else dark.
bool initial_dark(const std::optional<std::string>& theme, std::optional<bool> desktop);

// The ten colours of a frame, chosen afresh every frame from the dark flag.
struct Palette {
    Rgba background, panel, card, border, text, muted, accent, success, error, inset;
};
const Palette& palette(bool dark);

// The fill of the highlighted search hit: the accent times 0.22 (dark) or 0.10, alpha included.
Rgba hit_highlight(Rgba accent, bool dark);

} // namespace kavori
