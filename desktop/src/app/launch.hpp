#pragma once
// The command line and the window: what the program says and reads on its command line, and the
// window it opens.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavori {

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

// Each argument that is no option, one line each for standard error, saying it is ignored. Said
// whatever the other options do.
std::vector<std::string> unknown_argument_notes(std::span<const std::string> args);
// What the window will not do as the command line asks, one line each for standard error: an
// option without its value, a --theme or an --open value that is not understood, each with what
// is done instead.
std::vector<std::string> launch_notes(std::span<const std::string> args);
// Said after the window failure when no display is named: how to start the window, and that the
// self-test needs none.
inline constexpr std::string_view kNoDisplayHint =
    "kavori: no display was found: start it in a desktop session (X11 or Wayland), or with DISPLAY or "
    "WAYLAND_DISPLAY set; --selftest runs headless, without a window.\n";

// Where the window's start failed.
enum class WindowFailure {
    display, // no window system answered
    drawing, // the window system answered, but gave no window that OpenGL 2.0 can draw in
};
// The environment's names for the display, each empty when unset.
struct DisplayNames {
    std::string_view display;         // DISPLAY (X11)
    std::string_view wayland_display; // WAYLAND_DISPLAY
    std::string_view runtime_dir;     // XDG_RUNTIME_DIR, where a Wayland socket lies
};
// The video drivers the window tries, in order. Without a runtime directory no Wayland compositor
// can be reached, and asking the Wayland library anyway only prints a complaint.
std::string_view video_drivers(std::string_view runtime_dir);
// The sentence said after every window failure: what failed (the displays tried, by the names the
// environment gives them), how to start the window, and that the self-test needs none.
std::string window_failure_hint(WindowFailure failure, const DisplayNames& names);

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

// A rectangle of the screen, in points.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};
// The room kept free across and down for what the window system adds around the window's content,
// which none reports before the window is shown: borders and a title bar (a window manager's on
// X11, the one SDL draws on Wayland). Wayland tells a program nothing of panels, so there the usable
// area is the whole output, and the room holds a panel as well.
struct DecorationRoom {
    int width = 0, height = 0;
};
inline constexpr DecorationRoom kX11DecorationRoom{16, 40};
inline constexpr DecorationRoom kWaylandDecorationRoom{16, 72};
// Where the window's content opens within the display's usable area (panels left out): the
// default size or what fits with the room for its decoration, whichever is smaller across and
// down, never below the minimum. The window and its room are centred in the area; a window larger
// than the area starts at its top left corner, where the title bar stays within reach. The
// position is the decoration's top left corner, as window managers place a new window.
ScreenRect window_placement(ScreenRect usable, DecorationRoom room);

// Wakes the window's loop from any thread so that the next frame runs at once. Requests that
// arrive before the loop has woken are folded into one.
void request_repaint();

} // namespace kavori
