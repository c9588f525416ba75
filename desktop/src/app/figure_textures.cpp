/*
 * Turns rasterised figures into OpenGL textures and redraws them when the window's scheme or
 * figure width no longer matches. On the UI thread, a job is built from the page on show and moved
 * to a detached worker, which rasterises each SVG again without touching the application state or
 * OpenGL. The result returns over the page's result channel, and its textures are made by the
 * upload on the UI thread.
 */
#include "app/figure_textures.hpp"

#include "app/launch.hpp"
#include "raster.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdint>

namespace kavori {

namespace {

// A texture of the window's OpenGL context; none without a current context (headless).
std::shared_ptr<void> make_texture(const RasterImage& image) {
    if (SDL_GL_GetCurrentContext() == nullptr) return nullptr;
    // The binding found here is put back after the upload, so the caller's GL state keeps its
    // texture.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return nullptr;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Zero means that rows are exactly image.width pixels long, whatever an earlier upload had
    // set.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Straight alpha, as the renderer blends it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The pointer's value is the texture name itself and must not be dereferenced; the last copy
    // to go deletes the texture.
    return std::shared_ptr<void>(reinterpret_cast<void*>(static_cast<std::uintptr_t>(name)), [](void* p) {
        // After the window is gone its context took the texture with it.
        if (SDL_GL_GetCurrentContext() == nullptr) return;
        const auto t = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(p));
        glDeleteTextures(1, &t);
    });
}

} // namespace

std::vector<PageFigure> upload_figure_textures(std::vector<FigureView> figures) {
    std::vector<PageFigure> out;
    out.reserve(figures.size());
    for (FigureView& view : figures) {
        PageFigure f;
        // A view without a raster still gets its entry, with no texture, so order and count are
        // kept.
        if (view.raster) f.texture = make_texture(*view.raster);
        f.view = std::move(view);
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<RerenderJob> rerender_job(const DesktopApp& app) {
    const auto* holder = std::get_if<std::unique_ptr<CapPage>>(&app.page);
    if (!holder || !*holder) return std::nullopt;
    const CapPage& page = **holder;
    const FigureLook wanted{app.dark, app.figure_width};
    // Figures drawn dark at width 600 need a job once the window is light or the width is 640, but
    // not while redraw_pending is set.
    if (page.figures.empty() || page.redraw_pending || FigureLook{page.figures_dark, page.figures_width} == wanted)
        return std::nullopt;
    RerenderJob job{app.result_tx, {}, app.request_generation, page.figures_set, wanted.dark, wanted.width};
    job.figures.reserve(page.figures.size());
    for (const PageFigure& f : page.figures) job.figures.push_back(f.view); // rasters shared, not copied
    return job;
}

void rerender_figures(RerenderJob job) {
    for (FigureView& view : job.figures) {
        std::optional<RasterImage> r = rasterise_svg(view.svg, job.dark, window_figure_size(job.width));
        // A failed rasterisation clears the old raster, which was drawn for the former look.
        view.raster = r ? std::make_shared<const RasterImage>(std::move(*r)) : nullptr;
    }
    job.sender->send(FiguresRedrawn{std::move(job.figures), job.generation, job.dark, job.source_set, job.width});
    request_repaint();
}

void ui::start_figure_rerender(DesktopApp& app) {
    std::optional<RerenderJob> job = rerender_job(app);
    if (!job) return;
    // Copied out before the job moves into the worker; a job exists only for a capability page, so
    // the page pointer below is not null.
    const FigureLook look{job->dark, job->width};
    // A thread that cannot start leaves the figures as they are.
    if (spawn_detached([job = std::move(*job)]() mutable { rerender_figures(std::move(job)); }))
        capability_page(app)->redraw_pending = look;
}

} // namespace kavori
