/*
 * Runs the KAVORI desktop window from command line to exit. app_main answers the text options
 * itself and otherwise hands over to run_window, which sets up SDL, an OpenGL 2 context and Dear
 * ImGui, builds the DesktopApp through create_app and loops until the window is closed. A turn of
 * the loop cuts queued events into a batch, collects shortcuts into FrameKeys and lets
 * per_frame_update redraw the whole interface from DesktopApp. Worker messages are applied at the
 * start of a frame and filtered by a generation number, while request_repaint wakes a sleeping
 * loop through two atomics. Fonts are shared per atlas behind a mutex, and the ImGui context must
 * exist before they or the theme are installed.
 */
#include "app.hpp"

#include "data.hpp"
#include "math.hpp"
#include "resources.hpp"
#include "search.hpp"

#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gio/gio.h>
#include <pthread.h>
#include <stb_image.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <map>

namespace kavori {

// =============================================================================================
// Command line and start-up

std::string window_title() {
    // A catalogue without the installed model still gives a usable title, the bare brand name.
    if (const IndexModel* m = find_model(catalogue(), kInstalledModel)) return fmt::format("KAVORI {}", m->display);
    return "KAVORI";
}

// Evaluates to "kavori-actuarial-science". The usage text prints it as the program's name and
// run_window passes it to SDL as the window class, so changing it also changes how desktops match
// the window to its launcher.
std::string app_id() { return fmt::format("kavori-{}", "actuarial-science"); }

std::string usage_text() {
    return fmt::format("usage: {} [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | "
                       "--selftest | --version\n",
                       app_id());
}

// Builds on window_title, so the output starts with the brand and the model's display name,
// followed by the app version and the model id.
std::string version_text() { return fmt::format("{} {} (model {})\n", window_title(), kAppVersion, kInstalledModel); }

std::string window_failure_text(std::string_view error) {
    return fmt::format("KAVORI could not open its window: {}\n", error);
}

namespace {

// Looks for an argument equal to `a` as a whole, skipping the program's own name in first place.
// The test for an empty span keeps begin() + 1 from stepping past the end.
bool has_arg(std::span<const std::string> args, std::string_view a) {
    return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), a) != args.end();
}

// Returns the argument that follows the first occurrence of `name`, taken as it stands. With
// "--open --theme dark" the value of "--open" is therefore "--theme", while a search for "--theme"
// in the same list still finds "dark".
std::optional<std::string> option_value(std::span<const std::string> args, std::string_view name) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 < args.size()) return args[i + 1];
        // A name in last place has nothing after it and counts as not given; the search does not
        // go on, since no argument is left.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// The three options are searched independently, so their order does not matter, and arguments that
// match none of them are ignored without a message.
LaunchOptions read_launch_options(std::span<const std::string> args) {
    return LaunchOptions{option_value(args, "--open"), option_value(args, "--theme"), option_value(args, "--ask")};
}

// Cuts at the first slash: "m/a/b" becomes "m" and "a/b", while "m" alone gives an empty second
// part. Both results are views into the caller's text and must not outlive it.
std::pair<std::string_view, std::string_view> split_open_value(std::string_view value) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) return {value, {}};
    return {value.substr(0, slash), value.substr(slash + 1)};
}

// The text options are answered before anything graphical is touched, so they work without a
// display. Version is tested before help and wins when both are present. The window path does not
// return to the caller but ends the process.
int app_main(std::span<const std::string> args) {
    if (has_arg(args, "-V") || has_arg(args, "--version")) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    if (has_arg(args, "-h") || has_arg(args, "--help")) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (has_arg(args, "--selftest")) {
        std::fputs("kavori: the self-test is not built yet\n", stderr);
        return 1;
    }
    // The window title comes from the catalogue, so it is read before the window exists.
    (void)catalogue();
    const int status = run_window(read_launch_options(args));
    // Detached workers may still be computing: the process ends here without running the
    // destructors of the shared data they read.
    std::fflush(nullptr);
    // _Exit runs no exit handlers and need not write out buffered streams, which is why the flush
    // of the open streams has to come directly before it.
    std::_Exit(status);
}

// =============================================================================================
// Threads and waking the loop

namespace {

// Thread entry that takes over the heap copy made by spawn_detached. The unique_ptr frees it when
// the body returns. Nothing here catches exceptions, so the body has to deal with its own.
void* run_body(void* p) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
    (*body)();
    return nullptr;
}

// The SDL event type that request_repaint posts. Zero means that no loop is listening, which holds
// before run_window registers the type and again after its loop ends.
std::atomic<Uint32> g_wake_event{0};
// True from the moment a wake event is queued until the loop takes it out. It folds a burst of
// repaint requests into a single event.
std::atomic<bool> g_wake_pending{false};

} // namespace

// Starts `body` on a detached thread with the given stack size. True means the thread exists; on
// false the body has not run and has been freed, and the caller may carry on without it, as
// create_app does for the warm-up.
bool spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    auto* heap_body = new std::function<void()>(std::move(body));
    pthread_t thread;
    // The chain stops at the first failing call, and creating the thread stands last on purpose:
    // once it has succeeded no later step can turn the result to false and free a body that is
    // already running.
    bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&thread, &attr, run_body, heap_body) == 0;
    pthread_attr_destroy(&attr);
    // Ownership passes to run_body only when the thread was created, and it may have freed the
    // body by now. Deleting it after success would free it twice.
    if (!ok) delete heap_body;
    return ok;
}

// May be called from worker threads: it touches just the two atomics and SDL's event queue, which
// has its own lock. The exchange returns the previous value, so the first caller posts the event
// and later ones return at once until the loop lowers the flag.
void request_repaint() {
    const Uint32 type = g_wake_event.load();
    if (type == 0 || g_wake_pending.exchange(true)) return;
    SDL_Event e{};
    e.type = type;
    // SDL returns 1 only when the event was queued. If it was refused, the flag has to be lowered
    // again, or later requests would take it for a wake-up still under way and the loop would
    // sleep on.
    if (SDL_PushEvent(&e) != 1) g_wake_pending = false;
}

// =============================================================================================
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
    // The first face creates the font and a second one is merged into it to supply glyphs the
    // first lacks. Entries from `face_count` on are unused.
    std::array<Face, 2> faces;
    int face_count;
    // Pixel sizes to bake; entries from `size_count` on are unused and stay zero.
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

// The fonts made for one atlas. The ImFont pointers belong to that atlas and become invalid when
// it is cleared.
struct FontSet {
    // Indexed by the numeric value of FontFamily for the three interface families. Each list holds
    // pairs of size and font in ascending size, an order font_in depends on.
    std::array<std::vector<std::pair<float, ImFont*>>, 3> ui;
    MathFonts math;
};

// Fonts per atlas: the window's and the self-test's contexts each have their own.
std::mutex g_fonts_mutex;
// Keyed by the atlas's address and read or written with g_fonts_mutex held. Map nodes keep their
// place, so a FontSet pointer stays usable when another atlas is added.
std::map<const ImFontAtlas*, FontSet> g_fonts;

// Picks the smallest baked size that is not below the requested one, so a font tends to be a
// little too large rather than too small. For bold, a request for 12 gives 14.5, and 30, beyond
// the largest, gives 26. The formula families ignore the size because they are baked once and
// scaled by whoever draws them.
ImFont* font_in(const FontSet& set, FontFamily family, float size) {
    switch (family) {
    case FontFamily::Math: return set.math.math;
    case FontFamily::MathIt: return set.math.math_it;
    case FontFamily::MathBf: return set.math.math_bf;
    default: break;
    }
    const auto& list = set.ui[static_cast<std::size_t>(family)];
    // The tolerance of 0.01 lets a size that differs by float rounding match its own entry instead
    // of jumping to the next larger one.
    for (const auto& [baked, font] : list)
        if (baked >= size - 0.01f) return font;
    // Needs a list that is not empty. install_fonts guarantees that, since each entry of
    // kUiFamilies names at least one size.
    return list.back().second;
}

// Finds the fonts of the current ImGui context, or null when none were installed for its atlas.
// The caller must already hold g_fonts_mutex, because the function does not lock it itself.
const FontSet* current_fonts() {
    auto it = g_fonts.find(ImGui::GetIO().Fonts);
    return it == g_fonts.end() ? nullptr : &it->second;
}

} // namespace

// A name that matches nothing, the empty one included, falls back to the proportional family
// instead of reporting an error.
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
    // Reached only by a value outside the listed styles, which then gets the body style.
    return {14.5f, FontFamily::Proportional};
}

// Bakes the interface and formula fonts into the atlas and records them for font_for and
// math_fonts. It has to run before a frame uses the atlas, and a rebuild invalidates the ImFont
// pointers handed out earlier for it.
void install_fonts(ImFontAtlas& atlas) {
    {
        // Installing the same definitions again changes nothing.
        std::lock_guard lock(g_fonts_mutex);
        // Being recorded is not enough to skip the work. The atlas must also be built and still
        // start with the recorded body font, so one that was cleared or refilled elsewhere is
        // baked again.
        auto it = g_fonts.find(&atlas);
        if (it != g_fonts.end() && atlas.IsBuilt() && atlas.Fonts.Size > 0 &&
            atlas.Fonts[0] == font_in(it->second, FontFamily::Proportional, 14.5f))
            return;
    }
    atlas.Clear();
    FontSet set;
    // The body face first: the atlas's first font is the context's default.
    std::vector<std::pair<std::size_t, float>> order;
    for (std::size_t f = 0; f < std::size(kUiFamilies); ++f)
        for (int s = 0; s < kUiFamilies[f].size_count; ++s) order.emplace_back(f, kUiFamilies[f].sizes[s]);
    // Moves the 14.5 body entry to the front and leaves the others in order, so the proportional
    // sizes are added as 14.5, 12, 13.5, 14 before monospace and bold follow.
    std::stable_partition(order.begin(), order.end(), [](const auto& p) {
        return kUiFamilies[p.first].family == FontFamily::Proportional && p.second == 14.5f;
    });
    for (auto [f, size] : order) {
        const FamilySpec& spec = kUiFamilies[f];
        // Large bold sizes get the shorter range to keep the texture small. Arrows, mathematical
        // operators or the euro sign are therefore missing from bold text of 19 and above and show
        // the fallback glyph there.
        const ImWchar* ranges = spec.family == FontFamily::Bold && size >= 19 ? kHeadingRanges : kUiRanges;
        ImFont* font = nullptr;
        for (int i = 0; i < spec.face_count; ++i) {
            std::string_view bytes = embedded_face(spec.faces[i]).bytes;
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false; // the bytes live in the binary
            // Merging adds a face to the font added last, so the faces of one family and size must
            // follow each other directly. Adding another font between them would send the glyphs
            // to the wrong one.
            cfg.MergeMode = i > 0;
            // Small text gets two horizontal samples per pixel for smoother placement; from 19 up
            // one is enough and halves the width its glyphs need in the texture.
            cfg.OversampleH = size >= 19 ? 1 : 2;
            cfg.OversampleV = 1;
            std::snprintf(cfg.Name, sizeof cfg.Name, "family %zu, %.1f pt", f, size);
            ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()),
                                                       size, &cfg, ranges);
            if (!font) font = added;
        }
        set.ui[static_cast<std::size_t>(spec.family)].emplace_back(size, font);
    }
    // The body size was moved to the front above, so the proportional list arrives as 14.5, 12,
    // 13.5, 14. Unsorted, font_in would answer a request for 12 with the 14.5 font.
    for (auto& list : set.ui) std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // The formula fonts have to be in the atlas before Build, which rasterises whatever has been
    // added up to then.
    set.math = add_math_fonts(atlas);
    atlas.Build();
    // Taken again just for storing the finished set, so a font lookup on another thread does not
    // wait for the baking.
    std::lock_guard lock(g_fonts_mutex);
    g_fonts[&atlas] = std::move(set);
}

// Relies on the order of the enum: values from Math upwards are formula families, and the ones
// below it must match the rows of kUiFamilies. The returned span points at static tables and stays
// valid.
std::span<const float> baked_sizes(FontFamily family) {
    if (family >= FontFamily::Math) return kFormulaSizes;
    const FamilySpec& spec = kUiFamilies[static_cast<std::size_t>(family)];
    return {spec.sizes.data(), static_cast<std::size_t>(spec.size_count)};
}

// Looks the font up for the current context's atlas, so a context must exist. Before install_fonts
// has run for that atlas, the font currently in use is returned, so callers need not test for
// null.
ImFont* font_for(FontFamily family, float size) {
    std::lock_guard lock(g_fonts_mutex);
    const FontSet* set = current_fonts();
    return set ? font_in(*set, family, size) : ImGui::GetFont();
}

// Null until fonts are installed for the current atlas. The pointer leads into the stored FontSet,
// whose contents change when the atlas is baked again.
const MathFonts* math_fonts() {
    std::lock_guard lock(g_fonts_mutex);
    const FontSet* set = current_fonts();
    return set ? &set->math : nullptr;
}

ImFont* style_font(TextStyle style) {
    const TextStyleSpec s = text_style(style);
    return font_for(s.family, s.size);
}

// Uses full Unicode case mapping under the root locale, so the result does not depend on the
// user's language: "i" becomes "I" even on a Turkish desktop. The text can grow, as "ß" becomes
// "SS", and malformed UTF-8 turns into replacement characters.
std::string upper_case(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Puts a comma wherever the number of digits still to come is a multiple of three. For 1234567
// that is before index 1, with six left, and before index 4, with three left, giving "1,234,567".
// The test for i > 0 keeps "123" from starting with a comma.
std::string format_count(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// =============================================================================================
// Visuals

namespace {

constexpr Rgba grey(std::uint8_t n, std::uint8_t a = 255) { return {n, n, n, a}; }
// Takes 0xRRGGBB and returns it opaque. The casts keep the low eight bits after each shift, so
// 0xE0306F becomes red 0xE0, green 0x30 and blue 0x6F.
constexpr Rgba hex(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 255};
}

// The colours are positional and follow the field order of Palette. Reordering its fields means
// reordering both this table and kDark.
const Palette kLight{hex(0xF5F4F8), hex(0xEEECF3), hex(0xFFFFFF), hex(0xE0DEE8), hex(0x1D1B26),
                     hex(0x6B6878), hex(0xE0306F), hex(0x128A5E), hex(0xB43A2A), hex(0xFAF9FC)};
const Palette kDark{hex(0x121117), hex(0x17161D), hex(0x1D1C25), hex(0x302E3B), hex(0xE8E6EF),
                    hex(0xA09DAC), hex(0xFF5C93), hex(0x3DD69B), hex(0xFF8A7A), hex(0x14131A)};

// Rounds half up and keeps the result within a byte: 111 at a factor of 0.25 is 27.75 and becomes
// 28.
std::uint8_t scaled_channel(std::uint8_t c, float factor) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(c * factor + 0.5f), 0.0f, 255.0f));
}

// The toolkit draws with straight alpha; the scheme's selection fill is stored premultiplied.
ImVec4 straight(Rgba premultiplied) {
    // A fully transparent colour has no recoverable channels, and returning here avoids dividing
    // by zero.
    if (premultiplied.a == 0) return ImVec4(0, 0, 0, 0);
    const float a = premultiplied.a / 255.0f;
    // Dividing by alpha undoes the premultiplication. The light selection has red 56 and alpha 64,
    // which gives 0.875, close to the accent's own 224/255. The cap holds a channel that is larger
    // than alpha at 1.
    return ImVec4(std::min(premultiplied.r / 255.0f / a, 1.0f), std::min(premultiplied.g / 255.0f / a, 1.0f),
                  std::min(premultiplied.b / 255.0f / a, 1.0f), a);
}

} // namespace

const Palette& palette(bool dark) { return dark ? kDark : kLight; }

// Scales the accent together with its alpha, which makes the result premultiplied. The light
// accent (224, 48, 111, 255) at 0.25 becomes (56, 12, 28, 64). It has to pass through straight()
// before the toolkit draws it.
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

// Starts from a fresh style object rather than the current one, so nothing of the previous theme
// can survive a switch.
ImGuiStyle theme_style(bool dark) {
    ImGuiStyle s; // the toolkit's defaults for everything the scheme does not name
    const Palette& p = palette(dark);
    auto set = [&s](ImGuiCol c, Rgba v) { s.Colors[c] = v.vec4(); };
    auto set4 = [&s](ImGuiCol c, ImVec4 v) { s.Colors[c] = v; };

    const Rgba resting = dark ? grey(60) : grey(230);
    const Rgba hovered = dark ? grey(70) : grey(220);
    const Rgba pressed = dark ? grey(55) : grey(165);
    // The header and selected-text colours go to the toolkit as straight alpha, hence the
    // conversion.
    const ImVec4 selection = straight(selection_fill(dark));

    set(ImGuiCol_Text, p.text);
    set(ImGuiCol_TextDisabled, p.muted);
    set(ImGuiCol_WindowBg, p.card);
    // Child regions stay transparent so that the fill of the panel around them shows through the
    // side list and the page.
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
    // Half of what is missing from 26 points: (26 - 14.5) / 2 = 5.75 above and below the body
    // text.
    s.FramePadding = ImVec2(10, (26.0f - text_style(TextStyle::Body).size) / 2);
    s.ItemInnerSpacing = ImVec2(6, 4);
    s.DisplaySafeAreaPadding = ImVec2(3, 3);
    return s;
}

// Replaces the whole style of the current context. theme_switch calls it in the middle of a frame,
// so no style colour or variable may be pushed at that moment: its pop would write a value of the
// old theme into the new style.
void apply_theme(bool dark) { ImGui::GetStyle() = theme_style(dark); }

void bold_heading(Rgba colour, std::string_view text) {
    const std::string upper = upper_case(text);
    ImGui::PushFont(font_for(FontFamily::Bold, 11.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    ImGui::TextUnformatted(upper.data(), upper.data() + upper.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// =============================================================================================
// The desktop's theme preference

std::optional<bool> color_scheme_is_dark(std::uint32_t value) {
    // The portal's convention is 1 for dark and 2 for light. Zero, no preference, and unknown
    // numbers leave the decision to the next source.
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

// Reads "Name" or "Name:variant". "Adwaita:dark" is dark by its variant, "Adwaita-dark" by its
// ending in whatever case, and "Adwaita" counts as light. Only an empty value gives no answer.
std::optional<bool> gtk_theme_is_dark(std::string_view value) {
    if (value.empty()) return std::nullopt;
    const std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        if (value.substr(colon + 1) == "dark") return true;
        // With another variant the name still decides, so "Adwaita-dark:light" is cut to
        // "Adwaita-dark" and comes out as dark.
        value = value.substr(0, colon);
    }
    std::string lower(value);
    // The parameter is an unsigned char because tolower is undefined for negative values, which
    // bytes beyond ASCII would have as plain char.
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
    // Opens a private connection instead of the process-wide shared one, so it can be closed again
    // below without disturbing other users of the bus. The message-bus flag makes GLib register
    // with the bus, which has to happen before a call can be routed.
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
    // The argument tuple is a floating reference that the call takes over, so it is not released
    // here. The timeout is in milliseconds: this runs before the first frame, and a slow portal
    // delays the window by at most 300 of them.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 300, nullptr, &error);
    if (reply) {
        GVariant* v = nullptr;
        // Hands out a new reference to the inner value, which stays alive on its own and must be
        // released separately from the reply.
        g_variant_get(reply, "(v)", &v);
        // The older portal wraps the value in one more variant.
        while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
            // The inner value is fetched before the outer one is released, and the loop peels as
            // many layers as there are. It ends with exactly one reference in `v`.
            GVariant* inner = g_variant_get_variant(v);
            g_variant_unref(v);
            v = inner;
        }
        // Reading a uint32 from a value of another type is an error in GLib, so an unexpected type
        // leaves the result empty.
        if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
        if (v) g_variant_unref(v);
        g_variant_unref(reply);
    }
    // Does nothing when the call succeeded, as the error is still null then.
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return out;
}

} // namespace

// Asks the portal first and GTK_THEME second. A portal that answers "no preference" does not
// settle the matter but falls through to the variable, just as a missing portal does.
std::optional<bool> desktop_prefers_dark() {
    if (auto scheme = portal_color_scheme())
        if (auto dark = color_scheme_is_dark(*scheme)) return dark;
    if (const char* gtk = std::getenv("GTK_THEME")) return gtk_theme_is_dark(gtk);
    return std::nullopt;
}

// The command line wins over the desktop, and dark is the choice when neither says anything. A
// theme text other than "dark" or "light" is treated as if it had not been given.
bool initial_dark(const std::optional<std::string>& theme, std::optional<bool> desktop) {
    if (theme == "dark") return true;
    if (theme == "light") return false;
    return desktop.value_or(true);
}

// =============================================================================================
// Seams: the parts of the window that later work fills in. Each keeps the behaviour the rest of
// the frame expects when its subsystem is absent.

namespace {

// The capability page's sections (header, reading, form, outcome, figures).
void capability_sections(DesktopApp& app, const Palette& pal, float width);

// The figure re-render after a theme switch (64 MiB detached worker).
void start_figure_rerender(DesktopApp& /*app*/) {}

} // namespace

void warm_up() {
    // Seam: builds the shared model and runs one capability search ("energy", limit 1) once the
    // model and the question reader exist.
}

void open_capability(DesktopApp& /*app*/, std::string_view model, std::string_view /*key*/, bool /*compute_now*/) {
    if (model != kInstalledModel) return;
    // Seam: builds the form from the model package; until the package is read, no key is known
    // and the current page stays.
}

void open_with_request(DesktopApp& app, std::string_view model, std::string_view key) {
    if (!app.ask_reading) {
        open_capability(app, model, key, true);
        return;
    }
    // Seam: fills the opened page's form from the stored reading.
    open_capability(app, model, key, false);
}

std::vector<PageFigure> upload_figure_textures(std::vector<FigureView> figures) {
    // Seam: textures are made once figures exist; until then the views travel without one.
    std::vector<PageFigure> out;
    out.reserve(figures.size());
    for (FigureView& f : figures) out.push_back(PageFigure{std::move(f), nullptr});
    return out;
}

// Returns the open capability page, or null when the window shows Home or a model overview. The
// pointer is borrowed from app.page, so assigning a new page frees what it points to; fetch it
// again after a step that may navigate.
CapPage* capability_page(DesktopApp& app) {
    auto* p = std::get_if<std::unique_ptr<CapPage>>(&app.page);
    return p ? p->get() : nullptr;
}

void start_compute(DesktopApp& app) {
    CapPage* page = capability_page(app);
    if (!page) return;
    // The new number makes earlier requests stale: apply_worker_messages drops messages that carry
    // another one. It has to change before the page is marked as computing, or an old result could
    // end the new wait.
    ++app.request_generation;
    page->computing = true;
    // Seam: the compute worker (a copy of the form, the generation and the theme) starts here.
}

// =============================================================================================
// Application creator and result messages

std::unique_ptr<DesktopApp> create_app(LaunchOptions opts, std::optional<bool> desktop_dark) {
    // Needs a current ImGui context and comes before the first frame, so that the body font is
    // there as the default from the start.
    install_fonts(*ImGui::GetIO().Fonts);
    const bool dark = initial_dark(opts.theme, desktop_dark);
    apply_theme(dark);

    auto app = std::make_unique<DesktopApp>();
    app->dark = dark;
    // Without the warm-up the one-time builds simply happen on first use.
    (void)spawn_detached(warm_up);

    // A question takes precedence, and "--open" is then ignored.
    if (opts.ask) {
        app->question_text = *opts.ask;
        ask_from_home(*app);
    } else if (opts.open) {
        // Both parts are views into opts.open, which lives until this function returns.
        auto [model, cap] = split_open_value(*opts.open);
        // "model/key" opens the capability and computes it, while "model" or "model/" shows the
        // overview. A model other than the installed one leaves the starting page in place.
        if (model == kInstalledModel) {
            if (!cap.empty())
                open_capability(*app, kInstalledModel, cap, true);
            else
                app->page = ModelOverviewPage{std::string(kInstalledModel)};
        }
    }
    return app;
}

// Empties the queue without waiting, so the drawing thread is not held up. A message is dropped
// when no capability page is open or when its generation is not the current one.
void apply_worker_messages(DesktopApp& app) {
    const std::uint64_t generation = app.request_generation;
    while (auto message = app.result_rx->try_receive()) {
        CapPage* page = capability_page(app);
        // The message has already been taken out, so a result that arrives after the user has left
        // the page is discarded and does not wait for the next page.
        if (!page) continue;
        if (auto* redrawn = std::get_if<FiguresRedrawnMessage>(&*message)) {
            if (redrawn->generation != generation) continue;
            page->figures = upload_figure_textures(std::move(redrawn->figures));
            // Remembers the theme the figures were drawn in, which theme_switch compares with the
            // current one.
            page->figures_dark = redrawn->dark;
            continue;
        }
        // Throws when the message holds another alternative, so a further kind of message needs a
        // branch of its own above this line.
        auto& computed = std::get<ComputedMessage>(*message);
        if (computed.generation != generation) continue;
        // Cleared after the generation test, so a late result of an older request does not end the
        // wait for the running one.
        page->computing = false;
        page->result = std::move(computed.result);
        page->request_text = std::move(computed.request_text);
        page->figures = upload_figure_textures(std::move(computed.figures));
        page->figures_dark = computed.dark;
    }
}

// =============================================================================================
// Layout arithmetic

ColumnLayout content_column_layout(float available) {
    // Keeps 14 points free in a narrow window and stops growing at 1180. An available width of
    // 1000 gives a column of 986 with a margin of 7; 1500 gives 1180 with a margin of 160.
    const float width = std::min(available - 14.0f, 1180.0f);
    return {width, std::max((available - width) * 0.5f, 0.0f)};
}

int topic_columns(float available) {
    // One column per full 360 points, between one and three: 719 gives one, 720 gives two, and
    // from 1080 on it stays at three. Clamping before the cast keeps a width under 360 from giving
    // zero, by which overview_page would divide.
    const float c = std::floor(available / 360.0f);
    return static_cast<int>(std::clamp(c, 1.0f, 3.0f));
}

// Leaves room for the buttons to the right of the field: 900 points give 710 - 70 = 640. At 350
// and below the inner limit holds the field at 160 - 70 = 90.
float question_field_width(float available) { return std::max(available - 190.0f, 160.0f) - 70.0f; }

// Moves one row at most per frame, however often the key was counted, and stops at both ends
// instead of wrapping. Adding one to the index, rather than subtracting one from the count, keeps
// the unsigned arithmetic right when there are no hits. Esc clears the text and leaves the index
// alone.
void apply_search_keys(const FrameKeys& keys, std::size_t hit_count, std::size_t& hit_index, std::string& text) {
    if (keys.down > 0 && hit_index + 1 < hit_count) ++hit_index;
    if (keys.up > 0 && hit_index > 0) --hit_index;
    if (keys.escape > 0) text.clear();
}

// =============================================================================================
// Drawing helpers

namespace {

constexpr float kCardMargin = 16;
constexpr float kCardRounding = 10;
constexpr float kWidgetHeight = 26;

// Measures with the font's own baked size. A wrap width of zero or less means no wrapping.
ImVec2 text_size(ImFont* font, std::string_view s, float wrap_width = -1.0f) {
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap_width, s.data(), s.data() + s.size());
}

// Extra vertical space on top of the usual spacing between items.
void vspace(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

// Passing begin and end means the text needs no terminating zero and percent signs are drawn as
// they are.
void label(ImFont* font, Rgba colour, std::string_view text) {
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void wrapped_label(ImFont* font, Rgba colour, std::string_view text, float width) {
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    // The toolkit takes the wrap position as an x inside the window, not as a width, so the
    // cursor's own x is added.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// Slanted text: the upright glyphs sheared about each line's baseline.
void italic_label(ImFont* font, Rgba colour, std::string_view text, float width) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Vertices from this index on belong to the text drawn below, and the shear must leave earlier
    // ones in the shared buffer alone.
    const int first = dl->VtxBuffer.Size;
    const float top = ImGui::GetCursorScreenPos().y;
    // Wraps 3 points early because the shear pushes the tops of the glyphs to the right, by a
    // fifth of the ascent: 3 points for an ascent of 15.
    wrapped_label(font, colour, text, width - 3);
    const float line = font->FontSize;
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImVec2& p = dl->VtxBuffer[i].pos;
        // Finds the line a vertex lies in by its distance from the top. With a line of 14.5, a
        // vertex 20 points down is in the second line, whose baseline lies at 14.5 plus the
        // ascent. Points on the baseline stay put, those above move right and those below move
        // left.
        const float baseline = top + std::floor((p.y - top) / line) * line + font->Ascent;
        p.x += (baseline - p.y) * 0.2f;
    }
}

// Clickable text in the link colour, wrapped at `width`, underlined while hovered.
bool link(const char* id, ImFont* font, Rgba colour, std::string_view text, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The id is combined with the ids pushed around the call, so a list that reuses the same text
    // needs a PushID for its rows.
    const ImGuiID gid = window->GetID(id);
    // Held at 1 or more because a wrap width of zero would switch wrapping off.
    const float wrap = std::max(width, 1.0f);
    const ImVec2 size = text_size(font, text, wrap);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // Layout space is claimed before the visibility test, so a link that is scrolled out of view
    // still takes up its height and the scroll range stays right.
    ImGui::ItemSize(size);
    if (!ImGui::ItemAdd(bb, gid)) return false;
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    ImDrawList* dl = window->DrawList;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    float y = pos.y;
    // Draws line by line instead of leaving the wrapping to AddText, because the underline needs
    // the end of each line. The breaks have to agree with the wrapped size measured above.
    while (s < end) {
        const char* line_end = font->CalcWordWrapPositionA(1.0f, s, end, wrap);
        if (line_end == s) ++line_end; // a word wider than the line still makes progress
        // An explicit newline ends the line even when more words would fit behind it.
        const char* nl = std::find(s, line_end, '\n');
        if (nl < line_end) line_end = nl;
        dl->AddText(font, font->FontSize, ImVec2(pos.x, y), colour.u32(), s, line_end);
        if (hovered) {
            const float w = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s, line_end).x;
            // Rounding and then adding a half puts the one-point line on the middle of a pixel
            // row, which keeps it crisp.
            const float uy = std::round(y + font->Ascent + 2) + 0.5f;
            dl->AddLine(ImVec2(pos.x, uy), ImVec2(pos.x + w, uy), colour.u32(), 1.0f);
        }
        y += font->FontSize;
        // The blanks and newlines at the break are skipped so that the next line starts flush
        // left; several newlines in a row therefore count as one.
        s = line_end;
        while (s < end && (*s == ' ' || *s == '\n')) ++s;
    }
    return clicked;
}

// A selectable entry whose text wraps within `width`, filled while selected or hovered.
bool selectable(const char* id, ImFont* font, std::string_view text, bool selected, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID gid = window->GetID(id);
    const ImVec2 pad(4, 2);
    const float wrap = std::max(width - 2 * pad.x, 1.0f);
    const ImVec2 text_sz = text_size(font, text, wrap);
    const ImVec2 pos = window->DC.CursorPos;
    // The clickable area spans the full width, not just the text, so a click to the right of a
    // short name still counts.
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + text_sz.y + 2 * pad.y));
    ImGui::ItemSize(bb.GetSize());
    if (!ImGui::ItemAdd(bb, gid)) return false;
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    // Pressed is shown before selected and selected before hovered, so the open entry keeps its
    // fill under the pointer.
    if (selected || hovered)
        window->DrawList->AddRectFilled(bb.Min, bb.Max,
                                        ImGui::GetColorU32(held       ? ImGuiCol_HeaderActive
                                                           : selected ? ImGuiCol_Header
                                                                      : ImGuiCol_HeaderHovered),
                                        4);
    window->DrawList->AddText(font, font->FontSize, ImVec2(pos.x + pad.x, pos.y + pad.y),
                              ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size(), wrap);
    return clicked;
}

// A focused text field is outlined with the selection stroke.
void focus_outline(const Palette& pal) {
    // Looks at the item drawn last, so the call must follow the text field directly.
    if (!ImGui::IsItemActive()) return;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), pal.accent.u32(),
                                        ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

// The vertical padding, (26 - 14) / 2 = 6, brings the button to the common height. The horizontal
// 10 is repeated in theme_switch, which has to know a button's width before drawing it.
bool button(const char* text) {
    ImGui::PushFont(style_font(TextStyle::Button));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(10, (kWidgetHeight - text_style(TextStyle::Button).size) / 2));
    const bool clicked = ImGui::Button(text);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return clicked;
}

// A framed section of the central column: the card fill, a 1-point border, 16 points inside and
// a corner radius of 10. The frame is drawn behind the content once the content's height is known.
class Card {
  public:
    // Opens the card at the cursor. Whatever is drawn until the object goes out of scope becomes
    // its content, so the scope must end where the card ends. The palette is kept by reference and
    // has to outlive the card.
    Card(const Palette& pal, float width) : pal_(pal), width_(width) {
        dl_ = ImGui::GetWindowDrawList();
        // Splits the draw list in two so that the content can be recorded first, in channel 1, and
        // the frame later, in channel 0, yet come out behind it after the merge.
        splitter_.Split(dl_, 2);
        splitter_.SetCurrentChannel(dl_, 1);
        start_ = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(start_.x + kCardMargin, start_.y + kCardMargin));
        // The group turns the content into one item, whose rectangle gives the card's height at
        // the end.
        ImGui::BeginGroup();
        ImGui::PushItemWidth(inner_width());
    }
    // A copy would close the group and merge the channels a second time.
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    // The steps depend on their order: the item width is popped inside the group that pushed it,
    // the group is closed before its rectangle is read, and the frame is drawn into channel 0
    // before the merge.
    ~Card() {
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        const float bottom = ImGui::GetItemRectMax().y + kCardMargin;
        const ImVec2 end(start_.x + width_, bottom);
        splitter_.SetCurrentChannel(dl_, 0);
        dl_->AddRectFilled(start_, end, pal_.card.u32(), kCardRounding);
        dl_->AddRect(start_, end, pal_.border.u32(), kCardRounding, 0, 1.0f);
        splitter_.Merge(dl_);
        // Goes back to the start and claims the whole card as one item, padding included. Later
        // items then begin below the frame, and overview_page can read the card's bottom from the
        // last item's rectangle.
        ImGui::SetCursorScreenPos(start_);
        ImGui::Dummy(ImVec2(width_, bottom - start_.y));
    }
    // The width between the paddings: 1180 leaves 1148. It does not fall below 1, since labels and
    // links use it as a wrap width.
    float inner_width() const { return std::max(width_ - 2 * kCardMargin, 1.0f); }

  private:
    const Palette& pal_;
    float width_;
    ImDrawList* dl_ = nullptr;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
};

// A row of items that wraps onto the next line when the next item would pass `right`.
class FlowRow {
  public:
    // Fixes the right edge from the cursor's position, so create the row where its first item will
    // stand.
    explicit FlowRow(float width) : left_(ImGui::GetCursorScreenPos().x), right_(left_ + width) {}
    // Places the cursor for an item of the given width.
    void next(float item_width) {
        if (first_) {
            first_ = false;
            return;
        }
        // SameLine has to come before the test, because it moves the cursor to where the item
        // would begin beside the previous one. If that would pass the edge, NewLine sends it to
        // the next line. Call next directly before drawing the item.
        ImGui::SameLine();
        if (ImGui::GetCursorScreenPos().x + item_width > right_) ImGui::NewLine();
    }
    float right() const { return right_; }

  private:
    float left_, right_;
    bool first_ = true;
};

} // namespace

// =============================================================================================
// Top bar, theme switch and About window

namespace {

constexpr const char* kQuestionHint = "Ask in words, e.g. A 3 kg object moves at 4 m/s. What is its kinetic energy?";
constexpr const char* kMakerAddress = "https://kavori.app";

// With the brand baked at 19 points this is max(26, 19 + 6) = 26, so the widgets set the height
// until the brand grows beyond 20.
float top_row_height() {
    ImFont* brand = font_for(FontFamily::Bold, 19);
    return std::max(kWidgetHeight, std::ceil(brand->FontSize) + 6);
}

// Places the two buttons from the right edge leftwards, which is why their widths are measured
// before either is drawn.
void theme_switch(DesktopApp& app, float row_top, float row_h, float right) {
    ImFont* font = style_font(TextStyle::Button);
    const float pad = 10;
    auto width_of = [&](const char* s) { return text_size(font, s).x + 2 * pad; };
    // The label names the theme a click leads to, not the current one.
    const char* theme_label = app.dark ? "\xE2\x98\x80 Light" : "\xE2\x98\xBE Dark";
    const float y = row_top + (row_h - kWidgetHeight) / 2;

    const float about_x = right - width_of("About");
    const float theme_x = about_x - ImGui::GetStyle().ItemSpacing.x - width_of(theme_label);
    ImGui::SetCursorScreenPos(ImVec2(theme_x, y));
    if (button(theme_label)) {
        app.dark = !app.dark;
        // Takes effect at once for the toolkit's own colours. The palette reference that
        // per_frame_update took at the start still points to the old scheme, so the drawing that
        // uses it follows with the next frame.
        apply_theme(app.dark);
        const CapPage* page = capability_page(app);
        if (page && !page->figures.empty() && page->figures_dark != app.dark) start_figure_rerender(app);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
    ImGui::SetCursorScreenPos(ImVec2(about_x, y));
    if (button("About")) app.about_open = true;
}

void top_bar(DesktopApp& app, const Palette& pal, const FrameKeys& keys) {
    const float row_h = top_row_height();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float right = origin.x + ImGui::GetContentRegionAvail().x;

    // The brand doubles as the way back to the Home page.
    ImFont* brand = font_for(FontFamily::Bold, 19);
    const ImVec2 brand_size = text_size(brand, "KAVORI");
    // The invisible button supplies the click area and the name is painted over it afterwards,
    // centred in the row.
    if (ImGui::InvisibleButton("##brand", ImVec2(brand_size.x + 4, row_h))) {
        app.page = HomePage{};
        app.ask_reading.reset();
    }
    const bool brand_hovered = ImGui::IsItemHovered();
    if (brand_hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("Home");
    }
    ImGui::GetWindowDrawList()->AddText(brand, brand->FontSize,
                                        ImVec2(origin.x, std::round(origin.y + (row_h - brand_size.y) / 2)),
                                        pal.accent.u32(), "KAVORI");

    ImGui::SameLine(0, 10);
    const float field_x = ImGui::GetCursorScreenPos().x;
    // Computed from the field's own left edge, so a wider brand shrinks the field rather than
    // pushing the buttons out of the row.
    const float field_w = question_field_width(right - field_x);
    ImGui::SetCursorScreenPos(ImVec2(field_x, origin.y + (row_h - kWidgetHeight) / 2));
    ImGui::SetNextItemWidth(field_w);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, (kWidgetHeight - text_style(TextStyle::Body).size) / 2));
    ImGui::InputTextWithHint("##question", kQuestionHint, &app.question_text);
    ImGui::PopStyleVar();
    focus_outline(pal);
    // A single-line field gives up the focus on Enter.
    const bool entered = ImGui::IsItemDeactivated() && keys.enter > 0;

    ImGui::SameLine();
    // Ask is greyed out while the field holds nothing but blanks.
    ImGui::BeginDisabled(is_blank(app.question_text));
    const bool ask_clicked = button("Ask");
    ImGui::EndDisabled();
    // Runs after the text field has handled this frame's input, so question_text already holds the
    // latest edit.
    if (ask_clicked || entered) ask_from_home(app);

    theme_switch(app, origin.y, row_h, right);
}

// Soft shadow under the About window, drawn from the window's place in the previous frame. Its
// layer exists from the first frame on, so that it lies above the panels and below the window.
void about_shadow(bool dark, bool open) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    // Covers the whole viewport but takes no input and has no background, so clicks reach the
    // panels beneath it.
    ImGui::Begin("##about_shadow", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // The toolkit derives the id from the part from "###" on, so this finds the About window
    // whatever its visible title says. It must match the ending used in per_frame_update.
    ImGuiWindow* about = ImGui::FindWindowByName("###about");
    // Nothing is drawn when the window is closed or was not active in the previous frame, since
    // its position would be missing or out of date. End is still required here, as Begin has been
    // called.
    if (!open || !about || !about->WasActive) {
        ImGui::End();
        return;
    }
    ImDrawList* shadow = ImGui::GetWindowDrawList();
    shadow->PushClipRectFullScreen();
    const float alpha = dark ? 96.0f : 25.0f;
    const int steps = 10;
    const float blur = 15;
    const ImVec2 a(about->Pos.x + 10, about->Pos.y + 20);
    const ImVec2 b(a.x + about->Size.x, a.y + about->Size.y);
    // Ten stacked rectangles, from 7.5 points outside the shadow's base down to 6 inside it, add
    // up to a soft edge that is darkest in the middle. Each has an alpha of 10 in the dark theme
    // (9.6 rounded) and 3 in the light one (2.5 rounded).
    for (int i = steps; i >= 1; --i) {
        const float grow = blur * (static_cast<float>(i) / steps) - blur / 2;
        const auto col = static_cast<int>(std::round(alpha / steps));
        shadow->AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow), IM_COL32(0, 0, 0, col),
                              kCardRounding + std::max(grow, 0.0f));
    }
    shadow->PopClipRect();
    ImGui::End();
}

void about_window(const Palette& pal) {
    const float width = ImGui::GetContentRegionAvail().x;
    wrapped_label(font_for(FontFamily::Bold, 24), pal.accent, window_title(), width);
    label(style_font(TextStyle::Body), pal.text, fmt::format("Version {}", kAppVersion));

    const auto& cat = catalogue();
    std::uint64_t caps = 0;
    for (const IndexModel& m : cat) caps += cap_count(m);
    std::string counts;
    // The detailed sentence reads the first model directly, which is valid because the list has
    // exactly one. An empty catalogue takes the other branch.
    if (cat.size() == 1)
        counts = fmt::format("{} capabilities in {} topics (model version {}). The app with every KAVORI model is "
                             "at {}.",
                             format_count(caps), cat[0].topics.size(), cat[0].version, kMakerAddress);
    else
        counts = fmt::format("{} models, {} capabilities.", cat.size(), format_count(caps));
    wrapped_label(style_font(TextStyle::Body), pal.text, counts, width);
    vspace(4);
    wrapped_label(style_font(TextStyle::Body), pal.text,
                  "Everything is computed on this computer. The app makes no network connection.", width);
    vspace(4);
    wrapped_label(style_font(TextStyle::Small), pal.text,
                  "Keyboard: Ctrl+K search \xC2\xB7 Enter compute \xC2\xB7 \xE2\x86\x91 \xE2\x86\x93 choose a search "
                  "result \xC2\xB7 Esc clear the search",
                  width);
    wrapped_label(style_font(TextStyle::Small), pal.text,
                  "Questions, ideas and reports of wrong results are welcome at hello@kavori.app.", width);
    wrapped_label(style_font(TextStyle::Small), pal.muted, "Made by the KAVORI team.", width);
}

// =============================================================================================
// Side panel: search box and catalogue list

struct CatalogueClicks {
    // Model id and capability key. Clicks are gathered here while the list is drawn and carried
    // out by catalogue_list after its loops.
    std::optional<std::pair<std::string, std::string>> capability;
    std::optional<std::string> overview;
};

void topic_list(const IndexModel& model, const IndexTopic& topic, const std::optional<std::string>& open_key,
                bool revealing, CatalogueClicks& clicks) {
    ImFont* font = font_for(FontFamily::Proportional, 13.5f);
    for (const auto& cap : topic.caps) {
        // In a catalogue entry the first string is the key that identifies the capability and the
        // second is the name shown for it.
        const std::string& key = cap[0];
        const bool selected = open_key && *open_key == key;
        ImGui::PushID(key.c_str());
        if (selectable("##cap", font, cap[1], selected, ImGui::GetContentRegionAvail().x))
            clicks.capability.emplace(model.id, key);
        // Centres the open entry, but just in the frame of a reveal. Doing it in every frame would
        // fight the user's own scrolling.
        if (selected && revealing) ImGui::SetScrollHereY(0.5f);
        ImGui::PopID();
    }
}

// Draws one model's part of the side list: the link to its overview and a collapsible node for
// each topic. The surrounding PushID keeps equal topic names of different models apart.
void overview_link(const IndexModel& model, const Palette& pal, const std::optional<std::string>& open_key,
                   const std::optional<std::pair<std::string, std::string>>& reveal, CatalogueClicks& clicks) {
    const std::string text = fmt::format("Overview \xC2\xB7 {} capabilities", cap_count(model));
    ImGui::PushID(model.id.c_str());
    if (link("##overview", style_font(TextStyle::Small), pal.accent, text, ImGui::GetContentRegionAvail().x))
        clicks.overview = model.id;
    vspace(2);
    for (const IndexTopic& topic : model.topics) {
        // True for a topic that contains the capability to be revealed. That node is forced open,
        // while the others keep the state the user gave them.
        const bool reveal_here =
            reveal && reveal->first == model.id &&
            std::any_of(topic.caps.begin(), topic.caps.end(), [&](const auto& c) { return c[0] == reveal->second; });
        if (reveal_here) ImGui::SetNextItemOpen(true);
        ImGui::PushID(topic.name.c_str());
        ImGui::PushFont(font_for(FontFamily::Proportional, 13.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, pal.muted.vec4());
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 4));
        const bool open = ImGui::TreeNodeEx(
            "##topic", ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_FramePadding, "%s", topic.name.c_str());
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
        ImGui::PopFont();
        if (open) {
            topic_list(model, topic, open_key, reveal_here, clicks);
            // Belongs to an open node only; a closed one has pushed nothing that could be popped.
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

void catalogue_list(DesktopApp& app, const Palette& pal) {
    std::optional<std::string> open_model, open_key;
    if (const CapPage* page = capability_page(app)) {
        open_model = std::string(page->model);
        open_key = page->key;
    }
    // Takes the request out of the app, so the topic is forced open and scrolled to for a single
    // frame and can be closed by hand afterwards.
    const auto reveal = std::exchange(app.reveal_capability, std::nullopt);

    const auto& cat = catalogue();
    // Collects the fields in the order in which the catalogue first mentions them, without
    // repeats, so that order sets the sequence in the list.
    std::vector<std::string_view> fields;
    for (const IndexModel& m : cat)
        if (std::find(fields.begin(), fields.end(), m.field) == fields.end()) fields.push_back(m.field);

    CatalogueClicks clicks;
    for (std::string_view field : fields) {
        for (const IndexModel& m : cat) {
            // Models other than the installed one are passed over, even though the catalogue may
            // describe them.
            if (m.field != field || m.id != kInstalledModel) continue;
            overview_link(m, pal, open_model == m.id ? open_key : std::nullopt, reveal, clicks);
        }
    }
    // Carried out after the loops, so navigation does not change the app in the middle of drawing
    // the list.
    if (clicks.capability) {
        open_capability(app, kInstalledModel, clicks.capability->second, true);
        app.reveal_capability.reset(); // the list already shows it
    }
    if (clicks.overview) {
        app.page = ModelOverviewPage{*clicks.overview};
        app.scroll_to_top = true;
    }
}

// Draws two text lines per hit, highlights the one at app.hit_index and opens a clicked one after
// the loop. The keys of the list are remembered in app.ui so that the next frame can tell whether
// anything has changed.
void hit_list(DesktopApp& app, const Palette& pal, const std::vector<SearchHit>& hits) {
    if (hits.empty()) {
        wrapped_label(style_font(TextStyle::Body), pal.muted, "Nothing matches. Try fewer or shorter words.",
                      ImGui::GetContentRegionAvail().x);
        return;
    }
    // The highlighted hit is brought into view only when the highlight or the list has changed,
    // so that the list can still be scrolled by hand.
    std::vector<std::string> keys;
    keys.reserve(hits.size());
    for (const SearchHit& h : hits) keys.push_back(h.key);
    const bool changed = app.hit_index != app.ui.last_hit_index || keys != app.ui.last_hit_keys;

    ImFont* name_font = style_font(TextStyle::Body);
    ImFont* meta_font = style_font(TextStyle::Small);
    // The highlight is the accent scaled with its alpha, which is a premultiplied colour.
    const ImU32 fill = ImGui::GetColorU32(straight(hit_highlight(pal.accent, app.dark)));
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const SearchHit& hit = hits[i];
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        // With the 14.5 name and the 12 meta line this is 5 + 14.5 + 2 + 12 + 5 = 38.5 points. The
        // text positions below repeat these parts and have to change with them.
        const float h = 5 + name_font->FontSize + 2 + meta_font->FontSize + 5;
        // The row's index serves as id, so rows stay distinct even if two hits share a name.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##hit", ImVec2(w, h))) clicked = i;
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::PopID();
        const ImVec2 end(pos.x + w, pos.y + h);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (i == app.hit_index) {
            dl->AddRectFilled(pos, end, fill, 6);
            if (hits.size() > 1 && changed)
                ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(pos, end), ImGuiScrollFlags_KeepVisibleEdgeY);
        }
        const std::string meta = fmt::format("{} \xC2\xB7 {}", hit.model_display, hit.topic);
        const float text_right = end.x - 8;
        ImGui::PushFont(name_font);
        ImGui::PushStyleColor(ImGuiCol_Text, pal.text.vec4());
        // Cuts a long name with an ellipsis 8 points before the row's end. The null end pointer
        // makes the toolkit read up to the terminating zero, so it needs a zero-terminated string.
        ImGui::RenderTextEllipsis(dl, ImVec2(pos.x + 8, pos.y + 5), ImVec2(text_right, pos.y + 5 + name_font->FontSize),
                                  text_right, text_right, hit.name.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::PushFont(meta_font);
        ImGui::PushStyleColor(ImGuiCol_Text, pal.muted.vec4());
        const float meta_y = pos.y + 5 + name_font->FontSize + 2;
        ImGui::RenderTextEllipsis(dl, ImVec2(pos.x + 8, meta_y), ImVec2(text_right, meta_y + meta_font->FontSize),
                                  text_right, text_right, meta.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    // Saved after drawing: the comparison at the top must still see the previous frame's values.
    app.ui.last_hit_index = app.hit_index;
    app.ui.last_hit_keys = std::move(keys);
    if (clicked) open_capability(app, hits[*clicked].model, hits[*clicked].key, true);
}

void search_panel(DesktopApp& app, const Palette& pal, const FrameKeys& keys) {
    if (app.focus_search) {
        // Gives the focus to the next item, so nothing may be drawn between this and the text
        // field. Clearing the flag keeps the field from seizing the focus again in later frames.
        ImGui::SetKeyboardFocusHere();
        app.focus_search = false;
    }
    // A tiny negative width asks the toolkit to stretch the field to the right edge.
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, (kWidgetHeight - text_style(TextStyle::Body).size) / 2));
    const bool changed = ImGui::InputTextWithHint("##search", "Search this model  (Ctrl+K)", &app.search_text);
    ImGui::PopStyleVar();
    focus_outline(pal);
    const bool deactivated = ImGui::IsItemDeactivated();
    // Enter and Esc end the editing in the same frame in which they arrive, so the field is no
    // longer active by now. Counting the frame of deactivation lets those keys still act on the
    // list.
    const bool had_focus = ImGui::IsItemActive() || deactivated;
    // Esc makes the field give back its text; that is not an edit of the user's.
    if (changed && !(had_focus && keys.escape > 0)) app.hit_index = 0;

    // Searched after the field has taken this frame's typing, so the list, the arrow keys and
    // Enter work on the current text. At most 60 hits are asked for.
    const std::vector<SearchHit> hits = search_panel_hits(app.search_text, 60);
    if (had_focus) apply_search_keys(keys, hits.size(), app.hit_index, app.search_text);
    // The bounds test covers an empty result and an index left over from a longer list.
    if (deactivated && keys.enter > 0 && app.hit_index < hits.size())
        open_capability(app, hits[app.hit_index].model, hits[app.hit_index].key, true);

    // The toolkit has already moved down by its item spacing of 7, so this step of -1 makes the
    // gap 6.
    vspace(6 - ImGui::GetStyle().ItemSpacing.y);
    ImGui::BeginChild("##side_list", ImVec2(0, 0), false);
    // Tested again after the keys have been applied: when Esc has just cleared the text, the
    // catalogue returns in this same frame.
    if (is_blank(app.search_text)) {
        // Forgetting the old keys makes the next search count as a changed list, so its
        // highlighted hit is scrolled into view.
        app.ui.last_hit_keys.clear();
        catalogue_list(app, pal);
    } else {
        hit_list(app, pal, hits);
    }
    ImGui::EndChild();
}

// =============================================================================================
// Central panel, Home notice and model overview

void question_reading_section(DesktopApp& app, const Palette& pal, const HomeNotice& notice, float width,
                              std::optional<SearchHit>& clicked) {
    label(font_for(FontFamily::Bold, 14.5f), pal.text, "Not read");
    italic_label(style_font(TextStyle::Body), pal.muted,
                 fmt::format("Your question: {}", trim_space(app.question_text)), width);
    wrapped_label(style_font(TextStyle::Body), pal.error, notice.message, width);
    if (notice.alternatives.empty()) return;

    ImFont* small = style_font(TextStyle::Small);
    // Lets the lead text and the links run on in one row and break between links when the width is
    // used up.
    FlowRow row(width);
    const char* lead = "Closest capabilities:";
    row.next(text_size(small, lead).x);
    label(small, pal.muted, lead);
    for (std::size_t i = 0; i < notice.alternatives.size(); ++i) {
        const SearchHit& hit = notice.alternatives[i];
        const std::string text = fmt::format("{} ({})", hit.name, hit.model_display);
        const float w = text_size(small, text).x;
        row.next(w);
        ImGui::PushID(static_cast<int>(i));
        // The link gets at least its own text's width, so it is not broken inside even when it is
        // wider than what is left of the row.
        if (link("##alt", small, pal.accent, text, std::max(w, row.right() - ImGui::GetCursorScreenPos().x)))
            clicked = hit;
        ImGui::PopID();
    }
}

void overview_section(const IndexModel& m, const Palette& pal, float width) {
    label(font_for(FontFamily::Bold, 11.5f), pal.muted, upper_case(m.field));
    wrapped_label(font_for(FontFamily::Bold, 26), pal.text, m.display, width);
    wrapped_label(style_font(TextStyle::Body), pal.muted, m.summary, width);
    label(style_font(TextStyle::Small), pal.accent,
          fmt::format("{} capabilities in {} topics \xC2\xB7 version {}", cap_count(m), m.topics.size(), m.version));
}

void overview_topic(const IndexTopic& topic, const Palette& pal, float width, std::optional<std::string>& clicked) {
    wrapped_label(font_for(FontFamily::Bold, 15), pal.text, topic.name, width);
    vspace(2);
    ImFont* body = style_font(TextStyle::Body);
    for (const auto& cap : topic.caps) {
        ImGui::PushID(cap[0].c_str());
        if (link("##cap", body, pal.accent, cap[1], width)) clicked = cap[0];
        ImGui::PopID();
    }
}

// Shows a summary card and below it the topics as cards in rows of one to three columns. An
// unknown model id draws nothing.
void overview_page(DesktopApp& app, const Palette& pal, std::string_view model_id, float width) {
    const IndexModel* m = find_model(catalogue(), model_id);
    if (!m) return;
    {
        Card card(pal, width);
        overview_section(*m, pal, card.inner_width());
    }
    vspace(10);

    const int columns = topic_columns(width);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // The gaps between columns are taken off first: 1180 points with three columns and gaps of 8
    // give (1180 - 16) / 3 = 388 each.
    const float col_w = (width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    std::optional<std::string> clicked;
    for (std::size_t first = 0; first < m->topics.size(); first += static_cast<std::size_t>(columns)) {
        const ImVec2 row = ImGui::GetCursorScreenPos();
        // Collects the lowest card edge in the row. Cards differ in height, and the next row has
        // to begin below the tallest one.
        float bottom = row.y;
        for (int k = 0; k < columns && first + static_cast<std::size_t>(k) < m->topics.size(); ++k) {
            const IndexTopic& topic = m->topics[first + static_cast<std::size_t>(k)];
            // Puts each card at the row's top again, since the card before it has moved the cursor
            // below itself.
            ImGui::SetCursorScreenPos(ImVec2(row.x + static_cast<float>(k) * (col_w + gap), row.y));
            ImGui::PushID(topic.name.c_str());
            {
                Card card(pal, col_w);
                overview_topic(topic, pal, card.inner_width(), clicked);
            }
            ImGui::PopID();
            // The card's scope has ended above, so the last item is the placeholder the card
            // leaves behind, and its bottom is the card's bottom.
            bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        }
        ImGui::SetCursorScreenPos(ImVec2(row.x, bottom));
        // An empty item after moving the cursor makes the toolkit count the row in the page's
        // height. Its spacing of 7 and the step of -1 that follows leave 6 points between rows.
        ImGui::Dummy(ImVec2(width, 0));
        vspace(6 - ImGui::GetStyle().ItemSpacing.y);
    }
    // Opened once drawing is finished, because navigation may replace the page that is being
    // drawn.
    if (clicked) open_capability(app, model_id, *clicked, true);
}

// Shows the notice about a question, if there is one, above the page that app.page selects. Home
// has no content of its own and shows the installed model's overview.
void capability_view(DesktopApp& app, const Palette& pal, float width) {
    if (app.home_notice) {
        std::optional<SearchHit> clicked;
        {
            Card card(pal, width);
            question_reading_section(app, pal, *app.home_notice, card.inner_width(), clicked);
        }
        vspace(10);
        if (clicked) {
            // `clicked` holds a copy of the hit. The original belongs to the notice's alternatives
            // and is destroyed here, before the values are used on the next line.
            app.home_notice.reset();
            open_capability(app, clicked->model, clicked->key, true);
        }
    }
    if (std::holds_alternative<HomePage>(app.page)) {
        overview_page(app, pal, kInstalledModel, width);
    } else if (auto* overview = std::get_if<ModelOverviewPage>(&app.page)) {
        const std::string model = overview->model; // the page may change while it is drawn
        overview_page(app, pal, model, width);
    } else {
        capability_sections(app, pal, width);
    }
    ImGui::Dummy(ImVec2(width, 24));
}

void central_panel(DesktopApp& app, const Palette& pal) {
    ImGui::BeginChild("##page", ImVec2(0, 0), false);
    // Has to run inside the child region, since the scroll position set here is that of the
    // current window.
    if (app.scroll_to_top) {
        ImGui::SetScrollY(0);
        app.scroll_to_top = false;
    }
    const ColumnLayout col = content_column_layout(ImGui::GetContentRegionAvail().x);
    // Rounds the margin to steps of 1/32 point: 7.03 becomes 225/32 = 7.03125.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::round(col.margin * 32) / 32);
    // The group makes later lines start at the margin too; without it only the first item would be
    // indented.
    ImGui::BeginGroup();
    capability_view(app, pal, col.width);
    ImGui::EndGroup();
    ImGui::EndChild();
}

void capability_sections(DesktopApp& app, const Palette& pal, float width) {
    // Seam: the sections of the capability page (header, form, outcome, figures) draw here.
    const CapPage* page = capability_page(app);
    if (!page) return;
    Card card(pal, width);
    wrapped_label(style_font(TextStyle::Heading), pal.text, page->title, card.inner_width());
}

// =============================================================================================
// Panels of the frame

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

// Begins a fixed, undecorated window at the given place, and the caller must close it with End.
// The style changes are popped as soon as Begin has read them, so that tooltips and child regions
// inside the panel get the theme's own values.
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, Rgba fill) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.vec4());
    ImGui::Begin(id, nullptr, kPanelFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// The side panel's width lives in the toolkit's memory, like the state of a collapsing header.
float& side_panel_width() { return *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID("##side_width"), 330.0f); }

// The grip is a window of its own above the panels. (A window that never comes to the front
// is created behind every other one, so the grip must be allowed to.)
void side_resize_grip(float& width, float x, float top, float height) {
    // The grip is 6 points wide and straddles the edge, 3 on either side.
    ImGui::SetNextWindowPos(ImVec2(x - 3, top));
    ImGui::SetNextWindowSize(ImVec2(6, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // The toolkit's default minimum window size is larger than 6 points and would widen the grip
    // over its neighbours.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin("##side_grip", nullptr,
                 (kPanelFlags & ~ImGuiWindowFlags_NoBringToFrontOnFocus) | ImGuiWindowFlags_NoBackground);
    ImGui::InvisibleButton("##grip", ImVec2(6, height));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // Follows the pointer by its movement since the last frame, for as long as the button is held,
    // even away from the grip. `width` refers to the stored value, and as the panels are already
    // drawn the new width shows in the next frame. The limits match those in per_frame_update.
    if (ImGui::IsItemActive()) width = std::clamp(width + ImGui::GetIO().MouseDelta.x, 250.0f, 560.0f);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

} // namespace

// Draws one complete frame and must run between the toolkit's NewFrame and Render. Worker results
// and shortcuts come first so that the panels show their effect at once; the About window comes
// last.
void per_frame_update(DesktopApp& app, const FrameKeys& keys) {
    apply_worker_messages(app);
    const Palette& pal = palette(app.dark);

    if (keys.ctrl_k) app.focus_search = true;
    // Noted before the widgets run. A text field gives up the focus on Enter, so asking later
    // would let an Enter meant for a search also start a computation.
    const bool nothing_focused = ImGui::GetActiveID() == 0;
    if (keys.ctrl_enter)
        start_compute(app);
    else if (capability_page(app) && nothing_focused && keys.enter > 0)
        start_compute(app);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The panel's 9 points of padding above and below the row, which give 44 with a row of 26. The
    // other panels start below this height.
    const float top_h = 9 + top_row_height() + 9;

    // Top panel.
    begin_panel("##top_panel", vp->Pos, ImVec2(vp->Size.x, top_h), ImVec2(14, 9), pal.panel);
    top_bar(app, pal, keys);
    // The border lies on the panel's outer edge, in the padding, where the normal clip rectangle
    // would cut it off.
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(vp->Pos.x, vp->Pos.y + top_h - 0.5f),
                                        ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + top_h - 0.5f), pal.border.u32());
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();

    // Side panel, resizable by dragging its edge.
    float& side_w = side_panel_width();
    side_w = std::clamp(side_w, 250.0f, 560.0f);
    const float body_top = vp->Pos.y + top_h;
    const float body_h = std::max(vp->Size.y - top_h, 1.0f);
    begin_panel("##side_panel", ImVec2(vp->Pos.x, body_top), ImVec2(side_w, body_h), ImVec2(12, 12), pal.panel);
    search_panel(app, pal, keys);
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(vp->Pos.x + side_w - 0.5f, body_top),
                                        ImVec2(vp->Pos.x + side_w - 0.5f, body_top + body_h), pal.border.u32());
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();

    // Central panel.
    begin_panel("##central_panel", ImVec2(vp->Pos.x + side_w, body_top), ImVec2(vp->Size.x - side_w, body_h),
                ImVec2(20, 14), pal.background);
    central_panel(app, pal);
    ImGui::End();

    side_resize_grip(side_w, vp->Pos.x + side_w, body_top, body_h);

    // About window.
    about_shadow(app.dark, app.about_open);
    if (app.about_open) {
        // The window's close button writes to this local, and the result is copied back to the app
        // after the window has ended.
        bool open = true;
        // The id is the part from "###" on, so the visible title can change without the toolkit
        // taking it for a new window.
        const std::string title = fmt::format("About {}###about", window_title());
        // A height of zero lets the window fit its content.
        ImGui::SetNextWindowSize(ImVec2(420, 0));
        // Centred when it appears and not in later frames, so the user can drag it away.
        ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                                ImVec2(0.5f, 0.5f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
        ImGui::PushStyleColor(ImGuiCol_Border, (app.dark ? grey(60) : grey(190)).vec4());
        if (ImGui::Begin(title.c_str(), &open,
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings))
            about_window(pal);
        // End is called whether or not Begin reported visible content; the toolkit demands the
        // pair.
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
        app.about_open = open;
    }
}

// =============================================================================================
// Events

std::size_t frame_batch_length(std::span<const SDL_Event> events) {
    // Counts how many events from the front may share one frame, stopping before a key or button
    // occurs a second time. For A down, B down, A up the answer is 2, and the release waits for
    // the next frame; together with its press it would go unseen. As both lists start empty, a
    // queue that is not empty yields at least 1, so the loop makes progress.
    std::vector<SDL_Scancode> keys;
    std::vector<Uint8> buttons;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const SDL_Scancode sc = e.key.keysym.scancode;
            // A repeat from a held key is a second event of the same key as well, so each repeat
            // gets its own frame.
            if (std::find(keys.begin(), keys.end(), sc) != keys.end()) return i;
            keys.push_back(sc);
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            // The backend reads the buttons' state when the frame starts (and remembers a press
            // for one frame), so each change of a button needs a frame of its own.
            if (std::find(buttons.begin(), buttons.end(), e.button.button) != buttons.end()) return i;
            buttons.push_back(e.button.button);
        }
    }
    return events.size();
}

// Records the keys the frame acts on. True means the event is used up and must be kept from the
// toolkit, which holds for Ctrl+K and Ctrl+Enter. Plain Enter, the arrows and Esc are counted and
// still passed on, since text fields need them too.
bool note_key_event(const SDL_Event& event, FrameKeys& keys) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode sym = event.key.keysym.sym;
    const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    switch (sym) {
    case SDLK_k:
        // Without Ctrl this is an ordinary letter and goes on to the text field.
        if (!ctrl) return false;
        keys.ctrl_k = true;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (ctrl) {
            keys.ctrl_enter = true;
            return true;
        }
        ++keys.enter;
        return false;
    case SDLK_UP: ++keys.up; return false;
    case SDLK_DOWN: ++keys.down; return false;
    case SDLK_ESCAPE: ++keys.escape; return false;
    default: return false;
    }
}

// =============================================================================================
// The window

namespace {

void set_window_icon(SDL_Window* window) {
    const std::string_view png = icon_png();
    // Asking the decoder for four channels gives RGBA whatever the picture itself holds, which is
    // what the surface format and the row length of w * 4 rely on. `channels` merely reports the
    // original number.
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                            &w, &h, &channels, 4);
    if (!pixels) return; // a window without an icon
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, s);
        // The surface borrows the pixel buffer, so it is released first and the pixels after it.
        // The window keeps its own copy of the icon.
        SDL_FreeSurface(s);
    }
    stbi_image_free(pixels);
}

int window_failed(std::string_view error) {
    std::fputs(window_failure_text(error).c_str(), stderr);
    return 1;
}

// Produces one frame in the order the toolkit needs: backends, input corrections, NewFrame,
// widgets, Render, and then the OpenGL output.
void draw_frame(SDL_Window* window, DesktopApp& app, const FrameKeys& keys) {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The backend reads the pointer from the global mouse state, which SDL refreshes only on
    // raw input events; a pointer moved without them (warped, or by some input methods) would
    // stay where it was. The window's own pointer position follows every motion event.
    ImGuiIO& io = ImGui::GetIO();
    // This correction must stand after the SDL backend, which sets the pointer position itself,
    // and before NewFrame, which reads it.
    if (SDL_GetMouseFocus() == window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    } else if (!ImGui::IsAnyMouseDown()) {
        // The toolkit's mark for "no pointer", which ends hover effects. While a button is held
        // the position is left as it is, so a drag that leaves the window is not cut off.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX); // the pointer is elsewhere
    }
    ImGui::NewFrame();
    per_frame_update(app, keys);
    ImGui::Render();
    // The display size is in points; multiplied by the framebuffer scale it becomes pixels, which
    // differ on high-density screens.
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    const ImVec4 bg = palette(app.dark).background.vec4();
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
}

} // namespace

// Owns SDL, the OpenGL context and the toolkit from set-up to shutdown. Returns 0 after a normal
// close and 1 when SDL, the window or the context could not be created.
int run_window(LaunchOptions opts) {
    const std::string title = window_title();
    const std::string id = app_id();
    // One binary serves Wayland and X11 desktops. Without a runtime directory no Wayland
    // compositor can be reached, and asking the Wayland library anyway only prints a complaint.
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, runtime_dir && *runtime_dir ? "wayland,x11" : "x11");
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    // The final 0 keeps a value the user has already set. Both variables must be in place before
    // SDL starts, since its video drivers read them then.
    setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return window_failed(SDL_GetError());
    // These attributes apply to windows created afterwards, so they have to precede
    // SDL_CreateWindow. Version 2.0 is enough for the OpenGL 2 backend used here.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        // Copied into a string because SDL owns the message buffer, and the clean-up calls that
        // follow may change or free it.
        const std::string error = SDL_GetError();
        SDL_Quit();
        return window_failed(error);
    }
    SDL_SetWindowMinimumSize(window, kWindowMinWidth, kWindowMinHeight);
    set_window_icon(window);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return window_failed(error);
    }
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    const Uint32 wake = SDL_RegisterEvents(1);
    // If SDL has no event number left, g_wake_event stays 0 and request_repaint does nothing;
    // finished results then appear with the next frame that some other event causes.
    if (wake != static_cast<Uint32>(-1)) g_wake_event = wake;

    IMGUI_CHECKVERSION();
    // Must come before the backends and before create_app, as both work on the current context.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing is saved
    io.LogFilename = nullptr;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL2_Init();

    // Worked out before `opts` is moved away. When the option settles the theme, the desktop is
    // not asked and start-up is spared the wait for the portal.
    const bool theme_given = opts.theme == "dark" || opts.theme == "light";
    std::unique_ptr<DesktopApp> app = create_app(std::move(opts), theme_given ? std::nullopt : desktop_prefers_dark());

    // Events already taken from SDL but held back for a later frame by frame_batch_length.
    std::deque<SDL_Event> pending;
    int frames_left = 3; // frames still to draw before the loop may sleep
    bool shown = false;
    for (bool running = true; running;) {
        if (pending.empty()) {
            SDL_Event e;
            // The loop sleeps only when no event is waiting and the follow-up frames are drawn. A
            // timeout for the cursor brings no event, so one frame is drawn and the next turn
            // waits again.
            if (frames_left <= 0) {
                // While a text field has the focus the cursor blinks, so the loop wakes for it.
                const bool got = ImGui::GetIO().WantTextInput ? SDL_WaitEventTimeout(&e, 500) : SDL_WaitEvent(&e);
                if (got) pending.push_back(e);
            }
            while (SDL_PollEvent(&e)) pending.push_back(e);
        }
        // Copied because frame_batch_length takes a span, which needs contiguous memory that a
        // deque does not provide.
        const std::vector<SDL_Event> waiting(pending.begin(), pending.end());
        const std::size_t n = frame_batch_length(waiting);
        FrameKeys keys;
        for (std::size_t i = 0; i < n; ++i) {
            const SDL_Event e = pending.front();
            pending.pop_front();
            if (g_wake_event != 0 && e.type == g_wake_event) {
                // Lowered before the frame is drawn, so a worker that finishes during the drawing
                // can post a new event and is not overlooked. The wake event itself goes no
                // further, but it counts as an event and brings its frames.
                g_wake_pending = false;
                continue;
            }
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                       e.window.windowID == SDL_GetWindowID(window)))
                running = false;
            if (note_key_event(e, keys)) continue; // the frame loop's own keys never reach a widget
            ImGui_ImplSDL2_ProcessEvent(&e);
        }
        if (!running) break;
        // The toolkit keeps no queue of input: a few frames after any event let a click or
        // a key finish its course before the loop sleeps.
        frames_left = n > 0 ? 3 : frames_left - 1;
        draw_frame(window, *app, keys);
        // The window was created hidden and is shown after its first frame, so it does not appear
        // empty.
        if (!shown) {
            SDL_ShowWindow(window);
            shown = true;
        }
    }

    // From here on a worker that asks for a repaint reads 0 and returns without posting to SDL,
    // which is about to shut down.
    g_wake_event = 0;
    // Undoes the set-up in reverse: the backends need the toolkit's context, the OpenGL backend
    // needs the GL context to free its objects, and that context needs its window.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

} // namespace kavori
