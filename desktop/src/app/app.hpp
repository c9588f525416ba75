#pragma once
// The command line, the window and everything drawn in it: fonts and visuals, the
// application state, the frame loop and its panels.
#include "compute.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "search.hpp"

#include <imgui.h>

#include <SDL2/SDL_events.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavori {

struct MathFonts; // the formula families, installed on the same atlas as the window's

// Command line and start-up

// What the command line hands the application creator; each value is the exact argument text.
struct LaunchOptions {
    std::optional<std::string> open = {};
    std::optional<std::string> theme = {};
    std::optional<std::string> ask = {};
};

std::string usage_text();
// The usage line, then every option with what it does and an example.
std::string help_text();
std::string version_text();
// What the program says on standard error when the window or its OpenGL context cannot be made.
std::string window_failure_text(std::string_view error);

// Each option is looked for among all arguments (the program's name first) by itself: the
// argument after its first occurrence is its value, whatever it is.
LaunchOptions read_launch_options(std::span<const std::string> args);

// What the window will not do as the command line asks, one line each for standard error: an
// argument that is no option, an option without its value, a --theme or an --open value that is
// not understood, each with what is done instead.
std::vector<std::string> launch_notes(std::span<const std::string> args);
// Said after the window failure when no display is named: how to start the window, and that the
// self-test needs none.
inline constexpr std::string_view kNoDisplayHint =
    "kavori: no display was found: start it in a desktop session (X11 or Wayland), or with DISPLAY or "
    "WAYLAND_DISPLAY set; --selftest runs headless, without a window.\n";

// The process entry: answers --version, --help and --selftest, else opens the window.
int app_main(std::span<const std::string> args);

// Opens the window and runs it until it is closed: 0, or 1 after the failure message.
int run_window(LaunchOptions opts);

// The --open value split at its first "/": (model part, capability part).
std::pair<std::string_view, std::string_view> split_open_value(std::string_view value);

// The window's size and its smallest size, in points.
inline constexpr int kWindowWidth = 1320;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 760;
inline constexpr int kWindowMinHeight = 520;

// Wakes the window's loop from any thread so that the next frame runs at once. Requests that
// arrive before the loop has woken are folded into one.
void request_repaint();

// Fonts, text styles and visuals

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

// Application state

// The ten colours of a frame, chosen afresh every frame from the dark flag.
struct Palette {
    Rgba background, panel, card, border, text, muted, accent, success, error, inset;
};
const Palette& palette(bool dark);

// The fill of the highlighted search hit: the accent times 0.22 (dark) or 0.10, alpha included.
Rgba hit_highlight(Rgba accent, bool dark);

// The capability page's records (CapPage, CapForm, FormField), the worker messages and the result
// channel live in the compute module.

struct HomePage {};
struct ModelOverviewPage {
    std::string model;
};
// The page on show; replacing it drops what the old one owned.
using Page = std::variant<HomePage, ModelOverviewPage, std::unique_ptr<CapPage>>;

// What the window remembers between frames beyond the application's own state.
struct UiMemory {
    std::size_t last_hit_index = static_cast<std::size_t>(-1);
    std::vector<std::string> last_hit_keys;
    bool last_query_blank = true;
};

// The whole state of the window.
struct DesktopApp {
    Page page = HomePage{};
    ResultSender result_tx = std::make_shared<ResultChannel>();
    std::shared_ptr<ResultChannel> result_rx = result_tx;
    std::string search_text;
    std::string question_text;
    std::optional<AskReading> ask_reading;
    std::optional<HomeNotice> home_notice;
    std::optional<std::string> page_notice;
    std::optional<std::pair<std::string_view, std::string>> asked_capability;
    std::optional<std::pair<std::string, std::string>> reveal_capability;
    std::size_t hit_index = 0;
    std::uint64_t request_generation = 0;
    bool dark = true;
    bool focus_search = false;
    bool about_open = false;
    bool scroll_to_top = false;
    UiMemory ui;
    // How computations start: on a detached worker of their own unless a test hands its own.
    Spawner spawn;
};

CapPage* capability_page(DesktopApp& app);
// The model id of a page: its source's, or the installed model's for a page without one.
std::string_view page_model(const CapPage& page);

// The keys the frame loop reads from one frame's input, counted before the widgets see them.
// Ctrl+K and Ctrl+Enter never reach the widgets.
struct FrameKeys {
    bool ctrl_k = false;
    bool ctrl_enter = false;
    int enter = 0;
    int up = 0;
    int down = 0;
    int escape = 0;
};

// Installs fonts and theme on the current GUI context, builds the state, starts the warm-up
// worker and applies --ask or --open.
std::unique_ptr<DesktopApp> create_app(LaunchOptions opts, std::optional<bool> desktop_dark);
// The warm-up worker's body: builds the model and the reader's index ahead of the first question.
void warm_up();

// One frame: worker results, palette, keys, top panel, side panel, central panel, About window.
void per_frame_update(DesktopApp& app, const FrameKeys& keys);
// Applies every message on the result channel (the first step of a frame).
void apply_worker_messages(DesktopApp& app);

// Opens a capability page, computing its worked example at once when asked.
void open_capability(DesktopApp& app, std::string_view model, std::string_view key, bool compute_now);
// Opens the page that the stored question reading names, filled from the reading.
void open_with_request(DesktopApp& app, std::string_view model, std::string_view key);
// Submits the application's question text: a notice, or the page the question names.
void ask_from_home(DesktopApp& app);

// What a page opened for a question does once its form holds the reading: compute at once, or
// focus the input the question still needs (none: focus nothing).
struct RequestFill {
    bool compute = false;
    std::optional<std::string> notice;
};
// Fills the form from the reading: its target, the read values (and their units where the input
// has one), every other input emptied. `same` is true on the page of the reading's own
// capability. A form that takes none of the read inputs on another capability's page keeps its
// worked example and computes it.
RequestFill fill_form_from_reading(CapForm& form, const AskReading& reading, bool same);
// Starts a computation of the capability page on show; nothing on any other page.
void start_compute(DesktopApp& app);
// The same for Enter, Ctrl+Enter and the Compute request: nothing while the page is computing
// the inputs its form holds now.
void start_compute_on_enter(DesktopApp& app);
// Gives a message's figures their textures (UI thread only).
std::vector<PageFigure> upload_figure_textures(std::vector<FigureView> figures);

// Layout arithmetic of the panels

struct ColumnLayout {
    float width;
    float margin;
};
// The central column: min(A - 14, 1180) wide, centred, for an available width A.
ColumnLayout content_column_layout(float available);
// Columns of topic cards on the overview: floor(A / 360), between 1 and 3.
int topic_columns(float available);
// The question field's desired width for the width left in the top bar row.
float question_field_width(float available);

// The search box's keys while it has the focus: Down, then Up, then Esc (which clears the text).
void apply_search_keys(const FrameKeys& keys, std::size_t hit_count, std::size_t& hit_index, std::string& text);

// Events

// How many of the waiting events belong to the next frame. The toolkit keeps only the state of
// a key at the start of a frame, so a press and its release (or two presses) of one key or
// mouse button must reach it in different frames or the press is lost.
std::size_t frame_batch_length(std::span<const SDL_Event> events);
// Folds one event into the frame's keys; true when the event is the frame loop's own (Ctrl+K,
// Ctrl+Enter) and must not reach the widgets.
bool note_key_event(const SDL_Event& event, FrameKeys& keys);
// After a key event has reached the widgets: the modifiers as the event carries them. The
// toolkit's backend reads them from the keyboard's state at the time it handles the event, which
// is the state after every event already waiting, so a quick Ctrl+A would lose its Ctrl.
void apply_key_modifiers(const SDL_Event& event, ImGuiIO& io);

} // namespace kavori
