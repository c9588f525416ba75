#pragma once
// The figures of the page on show as the window holds them: their textures, and their re-render
// on a worker when the scheme or the width they are shown at changes.
#include "app/state.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kavori {

// Gives a message's figures their textures (UI thread only).
std::vector<PageFigure> upload_figure_textures(std::vector<FigureView> figures);

// What the theme re-render worker owns.
struct RerenderJob {
    ResultSender sender;
    std::vector<FigureView> figures;
    std::uint64_t generation = 0;
    std::uint64_t source_set = 0;
    bool dark = false;
    std::uint32_t width = 0;
};
// The job for the page on show when its figures were drawn for another scheme or width than the
// window shows them at and no re-render is under way; none otherwise. One at a time: a window
// being resized asks again once the re-render under way has come back.
std::optional<RerenderJob> rerender_job(const DesktopApp& app);
// The re-render worker's body: rasterises every view again and sends one FiguresRedrawn.
void rerender_figures(RerenderJob job);

namespace ui {

// The figure re-render after a theme switch or a change of the figures' width (64 MiB detached
// worker); nothing when the page's figures are drawn as the window shows them.
void start_figure_rerender(DesktopApp& app);

} // namespace ui

} // namespace kavori
