#include "app/ui.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "resources.hpp"
#include "selftest.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <malloc.h>
#include <optional>

namespace kavori {

// Command line and start-up

std::string usage_text() {
    return fmt::format("usage: {} [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | "
                       "--selftest | --version\n",
                       app_id());
}

std::string help_text() {
    return usage_text() + R"(
  --open <model>/<capability>  open a capability's page and compute its worked example,
                               e.g. --open actuarial_science/act_annuity_certain
  --theme dark|light           start in the dark or the light theme instead of the desktop's,
                               e.g. --theme light
  --ask "question"             ask a question in words, as in the window's question box,
                               e.g. --ask "Accumulated value: P = 1000, i = 0.05, t = 10"
  --selftest                   compute every worked example without a window and print a report
                               ending in PASS or FAIL
  -V, --version                print the version
  -h, --help                   print this help
)";
}

std::string version_text() { return fmt::format("{} {} (model {})\n", window_title(), kAppVersion, kInstalledModel); }

std::string window_failure_text(std::string_view error) {
    return fmt::format("KAVORI could not open its window: {}\n", error);
}

namespace {

bool has_arg(std::span<const std::string> args, std::string_view a) {
    return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), a) != args.end();
}

std::optional<std::string> option_value(std::span<const std::string> args, std::string_view name) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 < args.size()) return args[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

LaunchOptions read_launch_options(std::span<const std::string> args) {
    return LaunchOptions{option_value(args, "--open"), option_value(args, "--theme"), option_value(args, "--ask")};
}

std::pair<std::string_view, std::string_view> split_open_value(std::string_view value) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) return {value, {}};
    return {value.substr(0, slash), value.substr(slash + 1)};
}

std::vector<std::string> unknown_argument_notes(std::span<const std::string> args) {
    std::vector<std::string> notes;
    constexpr std::string_view valued[] = {"--open", "--theme", "--ask"};
    constexpr std::string_view flags[] = {"-V", "--version", "-h", "--help", "--selftest"};
    auto is_one_of = [](std::string_view a, std::span<const std::string_view> names) {
        return std::find(names.begin(), names.end(), a) != names.end();
    };
    // Every argument after a valued option is its value (a later occurrence's value is never read,
    // but it is no stray argument either).
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool is_value = is_one_of(args[i - 1], valued);
        if (is_value || is_one_of(args[i], valued) || is_one_of(args[i], flags)) continue;
        notes.push_back(fmt::format("kavori: \"{}\" is not an option (see --help): it is ignored.\n", args[i]));
    }
    return notes;
}

std::vector<std::string> launch_notes(std::span<const std::string> args) {
    std::vector<std::string> notes;
    const LaunchOptions opts = read_launch_options(args);
    constexpr std::pair<std::string_view, std::string_view> examples[] = {
        {"--open", "--open actuarial_science/act_annuity_certain"},
        {"--theme", "--theme light"},
        {"--ask", "--ask \"Accumulated value: P = 1000, i = 0.05, t = 10\""},
    };
    for (auto [name, example] : examples)
        if (has_arg(args, name) && !option_value(args, name))
            notes.push_back(fmt::format("kavori: {} has no value (e.g. {}): it is ignored.\n", name, example));
    if (opts.theme && *opts.theme != "dark" && *opts.theme != "light")
        notes.push_back(fmt::format(
            "kavori: --theme \"{}\" is not understood (dark or light): the theme follows the desktop.\n", *opts.theme));
    if (opts.open && !opts.ask) {
        const IndexModel* model = find_model(catalogue(), kInstalledModel);
        auto known = [&](std::string_view key) { return model && cap_title(*model, key).has_value(); };
        auto [model_part, key] = split_open_value(*opts.open);
        if (model_part != kInstalledModel && known(*opts.open))
            notes.push_back(fmt::format("kavori: --open \"{0}\" names no model (e.g. --open {1}/{0}): the Home page "
                                        "is shown.\n",
                                        *opts.open, kInstalledModel));
        else if (model_part != kInstalledModel)
            notes.push_back(fmt::format("kavori: --open \"{}\" names no installed model (e.g. --open "
                                        "{}/act_annuity_certain): the Home page is shown.\n",
                                        *opts.open, kInstalledModel));
        else if (!key.empty() && !known(key))
            notes.push_back(fmt::format("kavori: --open \"{}\": the model {} has no capability \"{}\": the Home page "
                                        "is shown.\n",
                                        *opts.open, kInstalledModel, key));
    }
    return notes;
}

std::string_view video_drivers(std::string_view runtime_dir) { return runtime_dir.empty() ? "x11" : "wayland,x11"; }

std::string window_failure_hint(WindowFailure failure, const DisplayNames& names) {
    constexpr std::string_view headless = "; --selftest runs headless, without a window.\n";
    if (failure == WindowFailure::drawing)
        return fmt::format("kavori: the display gave no window that OpenGL 2.0 can draw in: start it in a desktop "
                           "session with OpenGL (the Mesa software renderer will do){}",
                           headless);
    if (names.display.empty() && names.wayland_display.empty()) return std::string(kNoDisplayHint);
    const bool wayland_tried =
        !names.wayland_display.empty() && video_drivers(names.runtime_dir).starts_with("wayland");
    std::string tried;
    if (wayland_tried) tried = fmt::format("WAYLAND_DISPLAY \"{}\"", names.wayland_display);
    if (!names.display.empty()) tried += fmt::format("{}DISPLAY \"{}\"", tried.empty() ? "" : " or ", names.display);
    std::string reason = tried.empty() ? "no display was found" : "no display answered at " + tried;
    if (!names.wayland_display.empty() && !wayland_tried)
        reason += fmt::format(" (WAYLAND_DISPLAY \"{}\" is set, but not XDG_RUNTIME_DIR, where its socket lies)",
                              names.wayland_display);
    return fmt::format("kavori: {}: start it in a desktop session (X11 or Wayland), or with DISPLAY or "
                       "WAYLAND_DISPLAY {}{}",
                       reason, tried.empty() ? "set" : "naming a running one", headless);
}

ScreenRect window_placement(ScreenRect usable, DecorationRoom room) {
    auto fit = [](int preferred, int minimum, int available) {
        return std::max(minimum, std::min(preferred, available));
    };
    const int width = fit(kWindowWidth, kWindowMinWidth, usable.width - room.width);
    const int height = fit(kWindowHeight, kWindowMinHeight, usable.height - room.height);
    return {usable.x + std::max(0, (usable.width - room.width - width) / 2),
            usable.y + std::max(0, (usable.height - room.height - height) / 2), width, height};
}

int app_main(std::span<const std::string> args) {
    // What the command line holds that is no option is said whatever the options do.
    for (const std::string& note : unknown_argument_notes(args)) std::fputs(note.c_str(), stderr);
    if (has_arg(args, "-V") || has_arg(args, "--version")) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    if (has_arg(args, "-h") || has_arg(args, "--help")) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (has_arg(args, "--selftest")) {
        const int status = run_selftest();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    // The window title comes from the catalogue, so it is read before the window exists.
    (void)catalogue();
    for (const std::string& note : launch_notes(args)) std::fputs(note.c_str(), stderr);
    const int status = run_window(read_launch_options(args));
    // Detached workers may still be computing: the process ends here without running the
    // destructors of the shared data they read.
    std::fflush(nullptr);
    std::_Exit(status);
}

// Waking the loop

namespace {

std::atomic<Uint32> g_wake_event{0};
std::atomic<bool> g_wake_pending{false};

} // namespace

void request_repaint() {
    const Uint32 type = g_wake_event.load();
    if (type == 0 || g_wake_pending.exchange(true)) return;
    SDL_Event e{};
    e.type = type;
    if (SDL_PushEvent(&e) != 1) g_wake_pending = false;
}

// Events

std::size_t frame_batch_length(std::span<const SDL_Event> events) {
    std::vector<SDL_Scancode> keys;
    std::vector<Uint8> buttons;
    constexpr Uint16 kModifiers = KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI;
    std::optional<Uint16> modifiers;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const SDL_Scancode sc = e.key.keysym.scancode;
            if (std::find(keys.begin(), keys.end(), sc) != keys.end()) return i;
            // The widgets see one state of the modifiers per frame, the last key event's: a Ctrl
            // released right after A (as a quick chord often is) must wait for the next frame.
            const Uint16 mod = e.key.keysym.mod & kModifiers;
            if (modifiers && *modifiers != mod) return i;
            modifiers = mod;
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

bool note_key_event(const SDL_Event& event, FrameKeys& keys) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode sym = event.key.keysym.sym;
    const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    switch (sym) {
    case SDLK_k:
        if (!ctrl) return false;
        keys.ctrl_k = true;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // A held Enter repeats its press: only the press itself asks or computes.
        if (ctrl) {
            keys.ctrl_enter = keys.ctrl_enter || !event.key.repeat;
            return true;
        }
        if (!event.key.repeat) ++keys.enter;
        return false;
    case SDLK_UP: ++keys.up; return false;
    case SDLK_DOWN: ++keys.down; return false;
    case SDLK_ESCAPE: ++keys.escape; return false;
    default: return false;
    }
}

void apply_key_modifiers(const SDL_Event& event, ImGuiIO& io) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const Uint16 mod = event.key.keysym.mod;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
}

// The window

namespace {

void set_window_icon(SDL_Window* window) {
    const std::string_view png = icon_png();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                            &w, &h, &channels, 4);
    if (!pixels) return; // a window without an icon
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
    }
    stbi_image_free(pixels);
}

int window_failed(WindowFailure failure, std::string_view error) {
    std::fputs(window_failure_text(error).c_str(), stderr);
    auto named = [](const char* var) {
        const char* v = std::getenv(var);
        return std::string_view(v != nullptr ? v : "");
    };
    const DisplayNames names{named("DISPLAY"), named("WAYLAND_DISPLAY"), named("XDG_RUNTIME_DIR")};
    std::fputs(window_failure_hint(failure, names).c_str(), stderr);
    return 1;
}

// The window's own OpenGL 2 renderer. ImGui's backend of this version draws every command from the
// start of its list's vertices, so one draw list is capped at 65,536 vertices by the 16-bit indices
// and ImGui asserts beyond; honouring each command's vertex offset lifts the cap (a long pasted
// text, a large list shown on a page). The window owns its context: no state to restore.
void render_draw_data(const ImDrawData* data) {
    const int fb_w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int fb_h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (fb_w <= 0 || fb_h <= 0) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glViewport(0, 0, fb_w, fb_h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const ImVec2 pos = data->DisplayPos;
    glOrtho(pos.x, pos.x + data->DisplaySize.x, pos.y + data->DisplaySize.y, pos.y, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const ImVec2 scale = data->FramebufferScale;
    constexpr GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - pos.x) * scale.x, y0 = (cmd.ClipRect.y - pos.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - pos.x) * scale.x, y1 = (cmd.ClipRect.w - pos.y) * scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            glScissor(static_cast<int>(x0), static_cast<int>(fb_h - y1), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0));
            const char* vtx = reinterpret_cast<const char*>(list->VtxBuffer.Data + cmd.VtxOffset);
            glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), vtx + offsetof(ImDrawVert, pos));
            glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), vtx + offsetof(ImDrawVert, uv));
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), vtx + offsetof(ImDrawVert, col));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), index_type,
                           list->IdxBuffer.Data + cmd.IdxOffset);
        }
    }
}

// The atlas's glyphs as an alpha-only texture: the renderer modulates the vertex colour by the
// texture, and white with the atlas's alpha (the toolkit's RGBA form of it) changes the colour
// exactly as much as no colour at all, at a quarter of the memory and without the conversion. The
// texture holds the glyphs from here on, so the atlas's own copy is released.
GLuint upload_font_texture(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)));
    atlas.ClearTexData();
    return name;
}

void draw_frame(SDL_Window* window, DesktopApp& app, const FrameKeys& keys, GLuint& font_texture, bool shown) {
    ImGuiIO& io = ImGui::GetIO();
    // A frame that asked for a font the first screen's atlas lacks is laid out again, without new
    // input, once the whole set is baked: no frame drawn with a stand-in ever reaches the screen.
    for (FrameKeys frame_keys = keys;; frame_keys = FrameKeys{}) {
        if (font_texture == 0) font_texture = upload_font_texture(*io.Fonts);
        ImGui_ImplSDL2_NewFrame();
        // The backend reads the pointer from the global mouse state, which SDL refreshes only on
        // raw input events; a pointer moved without them (warped, or by some input methods) would
        // stay where it was. The window's own pointer position follows every motion event.
        if (SDL_GetMouseFocus() == window) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
        } else if (!ImGui::IsAnyMouseDown()) {
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX); // the pointer is elsewhere
        }
        ImGui::NewFrame();
        per_frame_update(app, frame_keys);
        ImGui::Render();
        if (!complete_fonts(*io.Fonts, true)) break;
        glDeleteTextures(1, &font_texture);
        font_texture = 0;
    }
    // The frame before the window is shown only settles the layout: what it would draw never
    // reaches the screen, and the software renderer's time is better spent on the next one.
    if (!shown) return;
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    const ImVec4 bg = palette(app.dark).background.vec4();
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    render_draw_data(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
}

} // namespace

int run_window(LaunchOptions opts) {
    const std::string title = window_title();
    const std::string id = app_id();
    // One binary serves Wayland and X11 desktops.
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, video_drivers(runtime_dir ? runtime_dir : "").data());
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);

    // The glyphs are rasterised while the window system and the OpenGL driver start. Without a
    // thread of its own the atlas is built when it is first asked for. A plain start opens on the
    // Home page, which needs only part of the fonts; the rest is baked once it is shown.
    const bool first_fonts_only = !opts.open && !opts.ask;
    std::future<std::unique_ptr<ImFontAtlas>> atlas =
        std::async(std::launch::async | std::launch::deferred, [first_fonts_only] {
            auto fonts = std::make_unique<ImFontAtlas>();
            if (first_fonts_only)
                install_first_fonts(*fonts);
            else
                install_fonts(*fonts);
            return fonts;
        });

    // A page named on the command line needs the model and its index before its first frame:
    // they are read while the window system and the driver start, on a warm-up of its own.
    if (opts.open || opts.ask)
        (void)spawn_detached([] {
            // A defect met here is met again, and reported, on the window's thread.
            try {
                (void)model_index(kInstalledModel);
            } catch (...) {
            }
            warm_up();
        });

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return window_failed(WindowFailure::display, SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // A screen smaller than the default size gets a window that fits it: no window system shrinks
    // a new window to the screen, and a compositor leaves it cut off at the edges.
    ScreenRect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight};
    if (SDL_Rect usable{}; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool wayland = driver != nullptr && std::string_view(driver) == "wayland";
        place = window_placement({usable.x, usable.y, usable.w, usable.h},
                                 wayland ? kWaylandDecorationRoom : kX11DecorationRoom);
    }
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        const std::string error = SDL_GetError();
        SDL_Quit();
        return window_failed(WindowFailure::drawing, error);
    }
    SDL_SetWindowMinimumSize(window, kWindowMinWidth, kWindowMinHeight);
    set_window_icon(window);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return window_failed(WindowFailure::drawing, error);
    }
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    const Uint32 wake = SDL_RegisterEvents(1);
    if (wake != static_cast<Uint32>(-1)) g_wake_event = wake;

    IMGUI_CHECKVERSION();
    const std::unique_ptr<ImFontAtlas> fonts = atlas.get(); // outlives the context, which does not own it
    ImGui::CreateContext(fonts.get());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing is saved
    io.LogFilename = nullptr;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ui::install_paste_reader(window);
    io.BackendRendererName = "kavori_opengl2";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset; // render_draw_data honours it
    GLuint font_texture = 0;

    const bool theme_given = opts.theme == "dark" || opts.theme == "light";
    std::unique_ptr<DesktopApp> app = create_app(std::move(opts), theme_given ? std::nullopt : desktop_prefers_dark());

    // A developer's measurement of the start-up asks for the wall-clock time at which the first
    // frame reached the shown window (tools/measure-window).
    const bool report_first_frame = std::getenv("KAVORI_REPORT_FIRST_FRAME") != nullptr;
    std::deque<SDL_Event> pending;
    int frames_left = 3; // frames still to draw before the loop may sleep
    bool shown = false;
    bool reported = false;
    for (bool running = true; running;) {
        if (pending.empty()) {
            SDL_Event e;
            if (frames_left <= 0) {
                // While a text field has the focus the cursor blinks, so the loop wakes for it.
                const bool got = ImGui::GetIO().WantTextInput ? SDL_WaitEventTimeout(&e, 500) : SDL_WaitEvent(&e);
                if (got) pending.push_back(e);
            }
            while (SDL_PollEvent(&e)) pending.push_back(e);
        }
        const std::vector<SDL_Event> waiting(pending.begin(), pending.end());
        const std::size_t n = frame_batch_length(waiting);
        FrameKeys keys;
        for (std::size_t i = 0; i < n; ++i) {
            const SDL_Event e = pending.front();
            pending.pop_front();
            if (g_wake_event != 0 && e.type == g_wake_event) {
                g_wake_pending = false;
                continue;
            }
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                       e.window.windowID == SDL_GetWindowID(window)))
                running = false;
            if (note_key_event(e, keys)) continue; // the frame loop's own keys never reach a widget
            ImGui_ImplSDL2_ProcessEvent(&e);
            apply_key_modifiers(e, ImGui::GetIO());
        }
        if (!running) break;
        // The toolkit keeps no queue of input: a few frames after any event let a click or
        // a key finish its course before the loop sleeps.
        frames_left = n > 0 ? 3 : frames_left - 1;
        draw_frame(window, *app, keys, font_texture, shown);
        if (shown && report_first_frame && !reported) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "first frame shown at %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            reported = true;
        }
        // The first frame is on the screen: the fonts it did not need are baked now, before any
        // input is read, rather than when a later frame first asks for one.
        if (shown && complete_fonts(*ImGui::GetIO().Fonts, false)) {
            glDeleteTextures(1, &font_texture);
            font_texture = upload_font_texture(*ImGui::GetIO().Fonts);
            // The build's working memory and the atlas's pixels are free again, mostly below
            // memory still in use, where the allocator would keep them: they go back now.
            malloc_trim(0);
        }
        if (!shown) {
            SDL_ShowWindow(window);
            // On Wayland the decoration frame, which carries the minimum size to the
            // compositor, exists only from here on.
            SDL_SetWindowMinimumSize(window, kWindowMinWidth, kWindowMinHeight);
            shown = true;
        }
    }

    g_wake_event = 0;
    if (font_texture != 0) glDeleteTextures(1, &font_texture);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

} // namespace kavori
