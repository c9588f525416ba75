#pragma once
// The program's name and version, as the window, the command line and the self-test give them.
#include <string>
#include <string_view>

namespace kavori {

inline constexpr std::string_view kAppVersion = "1.2.0";

// "KAVORI " and the catalogue's display name of the installed model, or "KAVORI" alone.
std::string window_title();
// "kavori-actuarial-science".
std::string app_id();

} // namespace kavori
