#include "app/figure_textures.hpp"
#include "app/ui.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "search.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace kavori {

using namespace ui;

// Warm-up, opening pages and computing

void warm_up() {
    // A model that cannot be built is a defect that its first user on the window's thread meets
    // again and reports; this thread has no one to tell.
    try {
        prepare_reader();
    } catch (...) {
    }
}

void show_page(DesktopApp& app, Page page) {
    app.page = std::move(page);
    app.home_notice.reset();
    app.asked_capability.reset();
}

void open_capability(DesktopApp& app, std::string_view model, std::string_view key, bool compute_now) {
    std::unique_ptr<CapPage> page = open_capability_page(model, key, app.dark, app.request_generation);
    if (!page) return; // the current page stays
    // The names may lie in the card the page change drops (a notice's link): kept before it goes.
    app.reveal_capability.emplace(std::string(model), std::string(key));
    show_page(app, std::move(page));
    app.scroll_to_top = true;
    if (compute_now) start_compute(app);
}

RequestFill fill_form_from_reading(CapForm& form, const AskReading& reading, bool same) {
    if (form.choose_target && reading.target &&
        std::any_of(form.fields.begin(), form.fields.end(),
                    [&](const FormField& f) { return f.symbol == *reading.target; }))
        form.target = *reading.target;

    auto takes_part = [&](const FormField& f) { return !(form.target && f.symbol == *form.target); };
    auto read_input = [&](const FormField& f) -> const AskInput* {
        for (const AskInput& in : reading.inputs)
            if (in.symbol == f.symbol) return &in;
        return nullptr;
    };
    const auto read_count = std::count_if(form.fields.begin(), form.fields.end(),
                                          [&](const FormField& f) { return takes_part(f) && read_input(f); });
    // A question that gave nothing this capability takes: its worked example, as from the list.
    if (read_count == 0 && !same) return {true, std::nullopt};

    std::optional<std::string> missing;
    for (FormField& f : form.fields) {
        if (!takes_part(f)) continue;
        if (const AskInput* in = read_input(f)) {
            f.value = in->value;
            if (!f.unit_hint.empty() && f.unit_hint != "1") f.unit = in->unit;
        } else {
            f.value.clear(); // the worked example's value is not the question's
        }
        if (f.required && is_blank(f.value) && !missing) missing = f.symbol;
    }

    if (same) {
        if (reading.has_answer) return {true, std::nullopt};
        return {false, !reading.needs.empty() ? std::optional<std::string>(reading.needs.front()) : missing};
    }
    if (!missing) return {true, std::nullopt};
    return {false, missing};
}

void open_with_request(DesktopApp& app, std::string_view model, std::string_view key) {
    if (!app.ask_reading) {
        open_capability(app, model, key, true);
        return;
    }
    const bool same = app.ask_reading->hit.model == model && app.ask_reading->hit.key == key;
    open_capability(app, model, key, false);
    CapPage* page = capability_page(app);
    // A key that opens nothing leaves the page shown before, which the question did not name.
    if (!page || page->key != key || page_model(*page) != model) return;
    // The page's own model id: the caller's text may not outlive this call.
    app.asked_capability.emplace(page_model(*page), page->key);
    const RequestFill fill = fill_form_from_reading(page->form, *app.ask_reading, same);
    if (fill.compute)
        start_compute(app);
    else
        app.page_notice = fill.notice;
}

void ask_from_home(DesktopApp& app) {
    const std::string question(trim_space(app.question_text));
    if (question.empty()) return;
    app.question_refusal.reset();
    AskResult result = ask_engine(question);
    if (auto* notice = std::get_if<HomeNotice>(&result)) {
        app.ask_reading.reset();
        app.home_notice = std::move(*notice);
        // Its card is the first of the page: a page scrolled down would hide what became of it.
        app.scroll_to_top = true;
        return;
    }
    app.home_notice.reset();
    app.ask_reading = std::move(std::get<AskReading>(result));
    const std::string key = app.ask_reading->hit.key;
    open_with_request(app, app.ask_reading->hit.model, key);
}

CapPage* capability_page(DesktopApp& app) {
    auto* p = std::get_if<std::unique_ptr<CapPage>>(&app.page);
    return p ? p->get() : nullptr;
}

std::string_view page_model(const CapPage& page) { return page.source ? page.source->id : kInstalledModel; }

void start_compute(DesktopApp& app) {
    if (CapPage* page = capability_page(app))
        start_compute(*page, app.request_generation, app.result_tx, app.dark, app.spawn, app.figure_width);
}

void start_compute_on_enter(DesktopApp& app) {
    // A second press soon after the first: the inputs already being computed are not started again.
    if (const CapPage* page = capability_page(app); page && computing_same_inputs(*page)) return;
    start_compute(app);
}

// Application creator and result messages

std::unique_ptr<DesktopApp> create_app(LaunchOptions opts, std::optional<bool> desktop_dark) {
    install_fonts(*ImGui::GetIO().Fonts);
    const bool dark = initial_dark(opts.theme, desktop_dark);
    apply_theme(dark);

    auto app = std::make_unique<DesktopApp>();
    app->dark = dark;
    app->result_tx->set_wake(request_repaint);
    // Without the warm-up the one-time builds simply happen on first use.
    (void)spawn_detached(warm_up);

    if (opts.ask) {
        app->question_text = *opts.ask;
        ask_from_home(*app);
    } else if (opts.open) {
        auto [model, cap] = split_open_value(*opts.open);
        if (model == kInstalledModel) {
            if (!cap.empty())
                open_capability(*app, kInstalledModel, cap, true);
            else
                show_page(*app, ModelOverviewPage{std::string(kInstalledModel)});
        }
    }
    return app;
}

void apply_worker_messages(DesktopApp& app) {
    // The page variant and the generation as they are when the frame starts decide.
    const std::uint64_t generation = app.request_generation;
    bool applied = false;
    while (auto message = app.result_rx->try_receive())
        applied |= apply_worker_message(capability_page(app), generation, std::move(*message), upload_figure_textures);
    // Figures drawn for the scheme the window has left since are drawn again for the current one.
    if (applied) start_figure_rerender(app);
}

// Layout arithmetic

ColumnLayout content_column_layout(float available) {
    const float width = std::min(available - 14.0f, 1180.0f);
    return {width, std::max((available - width) * 0.5f, 0.0f)};
}

int topic_columns(float available) {
    const float c = std::floor(available / 360.0f);
    return static_cast<int>(std::clamp(c, 1.0f, 3.0f));
}

float question_field_width(float available) { return std::max(available - 190.0f, 160.0f) - 70.0f; }

void apply_search_keys(const FrameKeys& keys, std::size_t hit_count, std::size_t& hit_index, std::string& text) {
    if (keys.down > 0 && hit_index + 1 < hit_count) ++hit_index;
    if (keys.up > 0 && hit_index > 0) --hit_index;
    if (keys.escape > 0) text.clear();
}

// Panels of the frame

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, Rgba fill) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.vec4());
    ImGui::Begin(id, nullptr, kPanelFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// The side panel's width lives in the toolkit's memory, like the state of a collapsing header.
float& side_panel_width() { return *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID("##side_width"), 330.0f); }

// The grip is a window of its own above the panels. (A window that never comes to the front
// is created behind every other one, so the grip must be allowed to.)
void side_resize_grip(float& width, float x, float top, float height) {
    ImGui::SetNextWindowPos(ImVec2(x - 3, top));
    ImGui::SetNextWindowSize(ImVec2(6, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin("##side_grip", nullptr,
                 (kPanelFlags & ~ImGuiWindowFlags_NoBringToFrontOnFocus) | ImGuiWindowFlags_NoBackground);
    ImGui::InvisibleButton("##grip", ImVec2(6, height));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (ImGui::IsItemActive()) width = std::clamp(width + ImGui::GetIO().MouseDelta.x, 250.0f, 560.0f);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

} // namespace

void per_frame_update(DesktopApp& app, const FrameKeys& keys) {
    apply_worker_messages(app);
    const Palette& pal = palette(app.dark);

    if (keys.ctrl_k) app.focus_search = true;
    const bool nothing_focused = ImGui::GetActiveID() == 0;
    if (keys.ctrl_enter)
        start_compute_on_enter(app);
    else if (capability_page(app) && nothing_focused && keys.enter > 0)
        start_compute_on_enter(app);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // A minimised window's display has no area: the panels are laid out as the window last was, so
    // that nothing changes behind it (a page taking a scroll bar it does not have, its figures a
    // width no one sees them at) and the restored window shows what it showed.
    ImVec2 size = vp->Size;
    if (size.x > 0 && size.y > 0)
        app.ui.display_size = size;
    else
        size = app.ui.display_size;
    const float top_h = 9 + top_row_height() + top_panel_extra_height(app) + 9;

    // Top panel.
    begin_panel("##top_panel", vp->Pos, ImVec2(size.x, top_h), ImVec2(14, 9), pal.panel);
    top_bar(app, pal, keys);
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(vp->Pos.x, vp->Pos.y + top_h - 0.5f),
                                        ImVec2(vp->Pos.x + size.x, vp->Pos.y + top_h - 0.5f), pal.border.u32());
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();

    // Side panel, resizable by dragging its edge.
    float& side_w = side_panel_width();
    side_w = std::clamp(side_w, 250.0f, 560.0f);
    const float body_top = vp->Pos.y + top_h;
    const float body_h = std::max(size.y - top_h, 1.0f);
    begin_panel("##side_panel", ImVec2(vp->Pos.x, body_top), ImVec2(side_w, body_h), ImVec2(12, 12), pal.panel);
    search_panel(app, pal, keys);
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(vp->Pos.x + side_w - 0.5f, body_top),
                                        ImVec2(vp->Pos.x + side_w - 0.5f, body_top + body_h), pal.border.u32());
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();

    // Central panel.
    begin_panel("##central_panel", ImVec2(vp->Pos.x + side_w, body_top), ImVec2(size.x - side_w, body_h),
                ImVec2(20, 14), pal.background);
    central_panel(app, pal);
    ImGui::End();

    side_resize_grip(side_w, vp->Pos.x + side_w, body_top, body_h);

    // About window.
    about_shadow(app.dark, app.about_open);
    if (app.about_open) {
        bool open = true;
        const std::string title = fmt::format("About {}###about", window_title());
        ImGui::SetNextWindowSize(ImVec2(420, 0));
        ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                                ImVec2(0.5f, 0.5f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
        ImGui::PushStyleColor(ImGuiCol_Border, (app.dark ? grey(60) : grey(190)).vec4());
        if (ImGui::Begin(title.c_str(), &open,
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings))
            about_window(pal);
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
        app.about_open = open;
    }
}

} // namespace kavori
