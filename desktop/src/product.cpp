/*
 * Builds the window title from a catalogue lookup, and a constant application id.
 */
#include "product.hpp"

#include "model_index.hpp"

#include <fmt/format.h>

namespace kavori {

std::string window_title() {
    if (const IndexModel* m = find_model(catalogue(), kInstalledModel)) return fmt::format("KAVORI {}", m->display);
    // Reached when the lookup returns null.
    return "KAVORI";
}

std::string app_id() { return fmt::format("kavori-{}", "actuarial-science"); }

} // namespace kavori
