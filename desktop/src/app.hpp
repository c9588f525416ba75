#pragma once
// The command line, the window's names and the application's entry.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavori {

inline constexpr std::string_view kAppVersion = "1.2.0";
inline constexpr std::string_view kInstalledModel = "actuarial_science";

// What the command line hands the application creator; each value is the exact argument text.
struct LaunchOptions {
    std::optional<std::string> open;
    std::optional<std::string> theme;
    std::optional<std::string> ask;
};

// "KAVORI " and the catalogue's display name of the installed model, or "KAVORI" alone.
std::string window_title();
// "kavori-actuarial-science".
std::string app_id();
std::string usage_text();
std::string version_text();

// Each option is looked for among all arguments (the program's name first) by itself: the
// argument after its first occurrence is its value, whatever it is.
LaunchOptions read_launch_options(std::span<const std::string> args);

// The process entry: answers --version, --help and --selftest, else opens the window.
int app_main(std::span<const std::string> args);

} // namespace kavori
