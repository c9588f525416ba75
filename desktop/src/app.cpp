#include "app.hpp"

#include "data.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

namespace kavori {

std::string window_title() {
    if (const IndexModel* m = find_model(catalogue(), kInstalledModel)) return fmt::format("KAVORI {}", m->display);
    return "KAVORI";
}

std::string app_id() { return fmt::format("kavori-{}", "actuarial-science"); }

std::string usage_text() {
    return fmt::format("usage: {} [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | "
                       "--selftest | --version\n",
                       app_id());
}

std::string version_text() { return fmt::format("{} {} (model {})\n", window_title(), kAppVersion, kInstalledModel); }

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
    LaunchOptions opts = read_launch_options(args);
    (void)opts;
    std::fputs("kavori: the window is not built yet\n", stderr);
    return 1;
}

} // namespace kavori
