// A frame of a capability page whose table field holds a large triangle, as the window draws it
// about sixty times a second: the entries below the field are split once per change of its text,
// so a frame costs about what the same page costs with the worked example.
#include "app/events.hpp"
#include "app/launch.hpp"
#include "app/look.hpp"
#include "app/state.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

namespace {

using namespace kavori;

struct Fixture {
    Fixture() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
        install_fonts(*io.Fonts);
        apply_theme(true);
        open_capability(app, kInstalledModel, "act_mack_standard_error", false);
    }
    void set_triangle(int side) {
        std::string triangle;
        for (int r = 0; r < side; ++r) {
            if (r) triangle += "; ";
            for (int c = 0; c < side; ++c)
                triangle += (c ? " " : "") + std::to_string(c < side - r ? 100000 + 137 * r + 91 * c : 0);
        }
        capability_page(app)->form.fields.front().value = triangle;
    }
    void frame() {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        per_frame_update(app, FrameKeys{});
        ImGui::Render();
    }
    DesktopApp app;
};

Fixture& fixture() {
    static Fixture& f = *new Fixture();
    return f;
}

// The side of the triangle: 4 is the worked example's.
void BM_FrameOfAPageWithATriangle(benchmark::State& state) {
    Fixture& f = fixture();
    f.set_triangle(static_cast<int>(state.range(0)));
    f.frame();
    for (auto _ : state) f.frame();
}
BENCHMARK(BM_FrameOfAPageWithATriangle)->Arg(4)->Arg(150)->Unit(benchmark::kMillisecond);

} // namespace
