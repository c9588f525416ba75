#include "app/ui.hpp"
#include "resources.hpp"
#include "typeset.hpp"

#include "qo/runtime/format.hpp"
#include "qo/text/utext.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kavori {

using ui::grey;
using ui::straight;

// Fonts and text styles

namespace {

// Characters beyond Latin-1 that the texts of the window use: Latin Extended-A, Greek, general
// punctuation, super- and subscripts, the euro, letterlike symbols, arrows, mathematical
// operators and the two theme glyphs.
const ImWchar kUiRanges[] = {
    0x0020, 0x017F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F, 0x20AC, 0x20AC, 0x2100, 0x214F,
    0x2190, 0x21FF, 0x2200, 0x22FF, 0x2600, 0x2600, 0x263E, 0x263E, 0xFFFD, 0xFFFD, 0,
};

// Headings and the brand at large sizes hold names and titles only.
const ImWchar kHeadingRanges[] = {
    0x0020, 0x017F, 0x0370, 0x03FF, 0x2000, 0x206F, 0xFFFD, 0xFFFD, 0,
};

// The user-interface families, each baked at the sizes the window draws it at. The formula
// families come from the typesetter, baked once and scaled.
struct FamilySpec {
    FontFamily family;
    std::array<Face, 2> faces;
    int face_count;
    std::array<float, 8> sizes;
    int size_count;
};

// Monospace and bold end with Sans, the proportional list (the toolkit's own built-in face adds
// nothing Sans lacks).
const FamilySpec kUiFamilies[] = {
    {FontFamily::Proportional, {Face::Sans}, 1, {12, 13.5f, 14, 14.5f}, 4},
    {FontFamily::Monospace, {Face::SansMono, Face::Sans}, 2, {14}, 1},
    {FontFamily::Bold, {Face::SansBold, Face::Sans}, 2, {11.5f, 14.5f, 15, 19, 22, 24, 26}, 7},
};
constexpr float kFormulaSizes[] = {kFormulaFontPixels};

// What a plain start shows first, the Home page and the side panel, draws with these bakes only; the
// rest (the formula families above all) is baked once that first frame is on the screen.
constexpr std::pair<FontFamily, float> kHomeBakes[] = {
    {FontFamily::Proportional, 12}, {FontFamily::Proportional, 13.5f},
    {FontFamily::Proportional, 14}, {FontFamily::Proportional, 14.5f},
    {FontFamily::Bold, 11.5f},      {FontFamily::Bold, 15},
    {FontFamily::Bold, 19},         {FontFamily::Bold, 26},
};

struct FontSet {
    // Every bake of a family, ascending; null while a first-screen atlas lacks it.
    std::array<std::vector<std::pair<float, ImFont*>>, 3> ui;
    MathFonts math; // null while a first-screen atlas lacks it
    bool complete = true;
    // A font the atlas lacks was asked for: the frame that asked must be drawn again once it is baked.
    mutable bool missed = false;
};

// Fonts per atlas: the window's and the self-test's contexts each have their own.
std::mutex g_fonts_mutex;
std::map<const ImFontAtlas*, FontSet> g_fonts;

// A font the atlas lacks: the family's nearest bake (or the default font) keeps the frame going,
// and the miss is noted so that the frame is never shown.
ImFont* stand_in(const FontSet& set, const std::vector<std::pair<float, ImFont*>>* list) {
    set.missed = true;
    if (list)
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (it->second) return it->second;
    return set.ui[static_cast<std::size_t>(FontFamily::Proportional)].back().second;
}

ImFont* font_in(const FontSet& set, FontFamily family, float size) {
    ImFont* font = nullptr;
    const std::vector<std::pair<float, ImFont*>>* list = nullptr;
    switch (family) {
    case FontFamily::Math: font = set.math.math; break;
    case FontFamily::MathIt: font = set.math.math_it; break;
    case FontFamily::MathBf: font = set.math.math_bf; break;
    default:
        list = &set.ui[static_cast<std::size_t>(family)];
        font = list->back().second;
        for (const auto& [baked, f] : *list) {
            if (baked < size - 0.01f) continue;
            font = f;
            break;
        }
    }
    return font ? font : stand_in(set, list);
}

const FontSet* current_fonts() {
    auto it = g_fonts.find(ImGui::GetIO().Fonts);
    return it == g_fonts.end() ? nullptr : &it->second;
}

} // namespace

FontFamily font_family_named(std::string_view name) {
    if (name == "bold") return FontFamily::Bold;
    if (name == "math") return FontFamily::Math;
    if (name == "math-it") return FontFamily::MathIt;
    if (name == "math-bf") return FontFamily::MathBf;
    if (name == "monospace") return FontFamily::Monospace;
    return FontFamily::Proportional;
}

TextStyleSpec text_style(TextStyle style) {
    switch (style) {
    case TextStyle::Heading: return {22.0f, FontFamily::Bold};
    case TextStyle::Body: return {14.5f, FontFamily::Proportional};
    case TextStyle::Button: return {14.0f, FontFamily::Proportional};
    case TextStyle::Small: return {12.0f, FontFamily::Proportional};
    case TextStyle::Monospace: return {14.0f, FontFamily::Monospace};
    }
    return {14.5f, FontFamily::Proportional};
}

namespace {

bool is_home_bake(FontFamily family, float size) {
    return std::find(std::begin(kHomeBakes), std::end(kHomeBakes), std::pair{family, size}) != std::end(kHomeBakes);
}

// Bakes the whole set, or only the first screen's part of it, on an empty atlas.
void build_fonts(ImFontAtlas& atlas, bool home_only) {
    atlas.Clear();
    FontSet set;
    set.complete = !home_only;
    // The body face first: the atlas's first font is the context's default.
    std::vector<std::pair<std::size_t, float>> order;
    for (std::size_t f = 0; f < std::size(kUiFamilies); ++f)
        for (int s = 0; s < kUiFamilies[f].size_count; ++s) order.emplace_back(f, kUiFamilies[f].sizes[s]);
    std::stable_partition(order.begin(), order.end(), [](const auto& p) {
        return kUiFamilies[p.first].family == FontFamily::Proportional && p.second == 14.5f;
    });
    for (auto [f, size] : order) {
        const FamilySpec& spec = kUiFamilies[f];
        const ImWchar* ranges = spec.family == FontFamily::Bold && size >= 19 ? kHeadingRanges : kUiRanges;
        ImFont* font = nullptr;
        for (int i = 0; i < spec.face_count && (!home_only || is_home_bake(spec.family, size)); ++i) {
            std::string_view bytes = embedded_face(spec.faces[i]).bytes;
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false; // the bytes live in the binary
            cfg.MergeMode = i > 0;
            cfg.OversampleH = size >= 19 ? 1 : 2;
            cfg.OversampleV = 1;
            std::snprintf(cfg.Name, sizeof cfg.Name, "family %zu, %.1f pt", f, size);
            ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()),
                                                       size, &cfg, ranges);
            if (!font) font = added;
        }
        set.ui[static_cast<std::size_t>(spec.family)].emplace_back(size, font);
    }
    for (auto& list : set.ui) std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    if (!home_only) set.math = add_math_fonts(atlas);
    atlas.Build();
    std::lock_guard lock(g_fonts_mutex);
    g_fonts[&atlas] = std::move(set);
}

} // namespace

void install_fonts(ImFontAtlas& atlas) {
    {
        // Installing the same definitions again changes nothing, nor does it complete a
        // first-screen atlas: that is complete_fonts' work, between frames.
        std::lock_guard lock(g_fonts_mutex);
        auto it = g_fonts.find(&atlas);
        if (it != g_fonts.end() && atlas.IsBuilt() && atlas.Fonts.Size > 0 &&
            atlas.Fonts[0] == font_in(it->second, FontFamily::Proportional, 14.5f))
            return;
    }
    build_fonts(atlas, false);
}

void install_first_fonts(ImFontAtlas& atlas) { build_fonts(atlas, true); }

bool complete_fonts(ImFontAtlas& atlas, bool only_if_missed) {
    {
        std::lock_guard lock(g_fonts_mutex);
        auto it = g_fonts.find(&atlas);
        if (it == g_fonts.end() || it->second.complete || (only_if_missed && !it->second.missed)) return false;
    }
    // The whole set from the start, in its own order: the atlas is the one install_fonts makes.
    build_fonts(atlas, false);
    return true;
}

std::span<const float> baked_sizes(FontFamily family) {
    if (family >= FontFamily::Math) return kFormulaSizes;
    const FamilySpec& spec = kUiFamilies[static_cast<std::size_t>(family)];
    return {spec.sizes.data(), static_cast<std::size_t>(spec.size_count)};
}

ImFont* font_for(FontFamily family, float size) {
    std::lock_guard lock(g_fonts_mutex);
    const FontSet* set = current_fonts();
    return set ? font_in(*set, family, size) : ImGui::GetFont();
}

const MathFonts* math_fonts() {
    std::lock_guard lock(g_fonts_mutex);
    const FontSet* set = current_fonts();
    if (!set) return nullptr;
    if (!set->math.math) (void)stand_in(*set, nullptr);
    return set->math.math ? &set->math : nullptr;
}

ImFont* style_font(TextStyle style) {
    const TextStyleSpec s = text_style(style);
    return font_for(s.family, s.size);
}

std::string upper_case(std::string_view text) { return qo::utext::upper(text); }

std::string format_count(std::uint64_t n) { return qo::group_thousands(std::to_string(n)); }

// Visuals

namespace {

constexpr Rgba hex(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 255};
}

const Palette kLight{hex(0xF5F4F8), hex(0xEEECF3), hex(0xFFFFFF), hex(0xE0DEE8), hex(0x1D1B26),
                     hex(0x6B6878), hex(0xE0306F), hex(0x128A5E), hex(0xB43A2A), hex(0xFAF9FC)};
const Palette kDark{hex(0x121117), hex(0x17161D), hex(0x1D1C25), hex(0x302E3B), hex(0xE8E6EF),
                    hex(0xA09DAC), hex(0xFF5C93), hex(0x3DD69B), hex(0xFF8A7A), hex(0x14131A)};

std::uint8_t scaled_channel(std::uint8_t c, float factor) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(c * factor + 0.5f), 0.0f, 255.0f));
}

} // namespace

ImVec4 ui::straight(Rgba premultiplied) {
    if (premultiplied.a == 0) return ImVec4(0, 0, 0, 0);
    const float a = premultiplied.a / 255.0f;
    return ImVec4(std::min(premultiplied.r / 255.0f / a, 1.0f), std::min(premultiplied.g / 255.0f / a, 1.0f),
                  std::min(premultiplied.b / 255.0f / a, 1.0f), a);
}

const Palette& palette(bool dark) { return dark ? kDark : kLight; }

Rgba selection_fill(bool dark) {
    const Rgba accent = palette(dark).accent;
    const float f = dark ? 0.45f : 0.25f;
    return {scaled_channel(accent.r, f), scaled_channel(accent.g, f), scaled_channel(accent.b, f),
            scaled_channel(accent.a, f)};
}

Rgba hit_highlight(Rgba accent, bool dark) {
    const float f = dark ? 0.22f : 0.10f;
    auto ch = [f](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(std::round(c * f), 0.0f, 255.0f)); };
    return {ch(accent.r), ch(accent.g), ch(accent.b), ch(accent.a)};
}

ImGuiStyle theme_style(bool dark) {
    ImGuiStyle s; // the toolkit's defaults for everything the scheme does not name
    const Palette& p = palette(dark);
    auto set = [&s](ImGuiCol c, Rgba v) { s.Colors[c] = v.vec4(); };
    auto set4 = [&s](ImGuiCol c, ImVec4 v) { s.Colors[c] = v; };

    const Rgba resting = dark ? grey(60) : grey(230);
    const Rgba hovered = dark ? grey(70) : grey(220);
    const Rgba pressed = dark ? grey(55) : grey(165);
    const ImVec4 selection = straight(selection_fill(dark));

    set(ImGuiCol_Text, p.text);
    set(ImGuiCol_TextDisabled, p.muted);
    set(ImGuiCol_WindowBg, p.card);
    set4(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    set(ImGuiCol_PopupBg, p.card);
    set(ImGuiCol_Border, p.border);
    set4(ImGuiCol_BorderShadow, ImVec4(0, 0, 0, 0));
    set(ImGuiCol_FrameBg, p.inset);
    set(ImGuiCol_FrameBgHovered, p.inset);
    set(ImGuiCol_FrameBgActive, p.inset);
    set(ImGuiCol_TitleBg, p.card);
    set(ImGuiCol_TitleBgActive, p.card);
    set(ImGuiCol_TitleBgCollapsed, p.card);
    set(ImGuiCol_MenuBarBg, p.panel);
    set4(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));
    set(ImGuiCol_ScrollbarGrab, resting);
    set(ImGuiCol_ScrollbarGrabHovered, hovered);
    set(ImGuiCol_ScrollbarGrabActive, pressed);
    set(ImGuiCol_CheckMark, p.accent);
    set(ImGuiCol_SliderGrab, p.accent);
    set(ImGuiCol_SliderGrabActive, p.accent);
    set(ImGuiCol_Button, resting);
    set(ImGuiCol_ButtonHovered, hovered);
    set(ImGuiCol_ButtonActive, pressed);
    set4(ImGuiCol_Header, selection);
    set(ImGuiCol_HeaderHovered, hovered);
    set(ImGuiCol_HeaderActive, pressed);
    set(ImGuiCol_Separator, p.border);
    set(ImGuiCol_SeparatorHovered, p.accent);
    set(ImGuiCol_SeparatorActive, p.accent);
    set4(ImGuiCol_ResizeGrip, ImVec4(0, 0, 0, 0));
    set4(ImGuiCol_ResizeGripHovered, ImVec4(0, 0, 0, 0));
    set4(ImGuiCol_ResizeGripActive, ImVec4(0, 0, 0, 0));
    set4(ImGuiCol_TextSelectedBg, selection);
    set(ImGuiCol_NavHighlight, p.accent);
    set(ImGuiCol_PlotLines, p.accent);
    set(ImGuiCol_PlotHistogram, p.accent);
    set(ImGuiCol_DragDropTarget, p.accent);
    set4(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, dark ? 0.376f : 0.098f));

    s.WindowPadding = ImVec2(18, 16);
    s.WindowRounding = 10;
    s.WindowBorderSize = 1;
    s.WindowTitleAlign = ImVec2(0, 0.5f);
    s.ChildRounding = 0;
    s.ChildBorderSize = 0;
    s.PopupRounding = 6;
    s.PopupBorderSize = 1;
    s.FrameRounding = 6;
    s.FrameBorderSize = 1;
    s.GrabRounding = 6;
    s.ScrollbarRounding = 6;
    s.ScrollbarSize = 10;
    s.TabRounding = 6;
    s.IndentSpacing = 16;
    // Text styles and spacing: 8 across and 7 down between items, buttons 10 by 5 inside, and
    // interactive widgets 26 points high with the 14.5-point body text.
    s.ItemSpacing = ImVec2(8, 7);
    s.FramePadding = ImVec2(10, (26.0f - text_style(TextStyle::Body).size) / 2);
    s.ItemInnerSpacing = ImVec2(6, 4);
    s.DisplaySafeAreaPadding = ImVec2(3, 3);
    return s;
}

void apply_theme(bool dark) { ImGui::GetStyle() = theme_style(dark); }

void bold_heading(Rgba colour, std::string_view text) {
    const std::string upper = upper_case(text);
    ImGui::PushFont(font_for(FontFamily::Bold, 11.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    ImGui::TextUnformatted(upper.data(), upper.data() + upper.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// The desktop's theme preference

std::optional<bool> color_scheme_is_dark(std::uint32_t value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

std::optional<bool> gtk_theme_is_dark(std::string_view value) {
    if (value.empty()) return std::nullopt;
    const std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        if (value.substr(colon + 1) == "dark") return true;
        value = value.substr(0, colon);
    }
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() >= 5 && lower.ends_with("-dark");
}

namespace {

// The settings portal's "color-scheme", asked without starting any service and with a short
// timeout, so a desktop without the portal costs nothing.
std::optional<std::uint32_t> portal_color_scheme() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return std::nullopt;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<std::uint32_t> out;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 300, nullptr, &error);
    if (reply) {
        GVariant* v = nullptr;
        g_variant_get(reply, "(v)", &v);
        // The older portal wraps the value in one more variant.
        while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(v);
            g_variant_unref(v);
            v = inner;
        }
        if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
        if (v) g_variant_unref(v);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return out;
}

} // namespace

std::optional<bool> desktop_prefers_dark() {
    if (auto scheme = portal_color_scheme())
        if (auto dark = color_scheme_is_dark(*scheme)) return dark;
    if (const char* gtk = std::getenv("GTK_THEME")) return gtk_theme_is_dark(gtk);
    return std::nullopt;
}

bool initial_dark(const std::optional<std::string>& theme, std::optional<bool> desktop) {
    if (theme == "dark") return true;
    if (theme == "light") return false;
    return desktop.value_or(true);
}

} // namespace kavori
