#pragma once
// The figures of the page on show as the window holds them: their textures, and their re-render
// on a worker when the scheme changes.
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
};
// The job for the page on show when its figures were drawn for the other scheme than the
// window's and no re-render for the window's scheme is under way; none otherwise.
std::optional<RerenderJob> rerender_job(const DesktopApp& app);
// The re-render worker's body: rasterises every view again and sends one FiguresRedrawn.
void rerender_figures(RerenderJob job);

namespace ui {

// The figure re-render after a theme switch (64 MiB detached worker).
void start_figure_rerender(DesktopApp& app);

} // namespace ui

} // namespace kavori
