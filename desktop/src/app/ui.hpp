#pragma once
// What the files of the window share: drawing helpers, pastes and the contents of the panels.
#include "app/look.hpp"
#include "app/state.hpp"
#include "paste.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;

namespace kavori::ui {

constexpr float kCardMargin = 16;
constexpr float kCardRounding = 10;
constexpr float kWidgetHeight = 26;

constexpr Rgba grey(std::uint8_t n, std::uint8_t a = 255) { return {n, n, n, a}; }
// The toolkit draws with straight alpha; the scheme's scaled colours are premultiplied.
ImVec4 straight(Rgba premultiplied);

// Drawing helpers

ImVec2 text_size(ImFont* font, std::string_view s, float wrap_width = -1.0f);
// Extra vertical space on top of the usual spacing between items.
void vspace(float points);
void label(ImFont* font, Rgba colour, std::string_view text);
void wrapped_label(ImFont* font, Rgba colour, std::string_view text, float width);
// Slanted text: the upright glyphs sheared about each line's baseline.
void italic_label(ImFont* font, Rgba colour, std::string_view text, float width);
// Clickable text in the link colour, wrapped at `width`, underlined while hovered.
bool link(const char* id, ImFont* font, Rgba colour, std::string_view text, float width);
// A selectable entry whose text wraps within `width`, filled while selected or hovered.
bool selectable(const char* id, ImFont* font, std::string_view text, bool selected, float width);
// A focused text field (the last item) is outlined with the selection stroke.
void focus_outline(const Palette& pal);
// A button in the button text style, 26 points high.
bool button(const char* text);

// A framed section of the central column: the card fill, a 1-point border, 16 points inside and
// a corner radius of 10. The frame is drawn behind the content once the content's height is known.
class Card {
  public:
    Card(const Palette& pal, float width) : pal_(pal), width_(width) {
        dl_ = ImGui::GetWindowDrawList();
        splitter_.Split(dl_, 2);
        splitter_.SetCurrentChannel(dl_, 1);
        start_ = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(start_.x + kCardMargin, start_.y + kCardMargin));
        ImGui::BeginGroup();
        ImGui::PushItemWidth(inner_width());
    }
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    ~Card() {
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        const float bottom = ImGui::GetItemRectMax().y + kCardMargin;
        const ImVec2 end(start_.x + width_, bottom);
        splitter_.SetCurrentChannel(dl_, 0);
        dl_->AddRectFilled(start_, end, pal_.card.u32(), kCardRounding);
        dl_->AddRect(start_, end, pal_.border.u32(), kCardRounding, 0, 1.0f);
        splitter_.Merge(dl_);
        ImGui::SetCursorScreenPos(start_);
        ImGui::Dummy(ImVec2(width_, bottom - start_.y));
    }
    float inner_width() const { return std::max(width_ - 2 * kCardMargin, 1.0f); }

  private:
    const Palette& pal_;
    float width_;
    ImDrawList* dl_ = nullptr;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
};

// A row of items that wraps onto the next line when the next item would pass `right`.
class FlowRow {
  public:
    explicit FlowRow(float width) : left_(ImGui::GetCursorScreenPos().x), right_(left_ + width) {}
    // Places the cursor for an item of the given width.
    void next(float item_width) {
        if (first_) {
            first_ = false;
            return;
        }
        ImGui::SameLine();
        if (ImGui::GetCursorScreenPos().x + item_width > right_) ImGui::NewLine();
    }
    float right() const { return right_; }

  private:
    float left_, right_;
    bool first_ = true;
};

// Pastes

// While it lives, a paste into the text field drawn in its scope reads as that field takes it;
// why a paste was refused goes to `refusal` (cleared by a paste that is taken). Without one, a
// paste reads as one line.
class PasteScope {
  public:
    PasteScope(PasteField field, std::optional<std::string>* refusal);
    PasteScope(const PasteScope&) = delete;
    PasteScope& operator=(const PasteScope&) = delete;
    ~PasteScope();
};
// Puts the window's paste reading in front of the clipboard of the toolkit's backend.
void install_paste_reader(SDL_Window* window);

// The contents of the panels

float top_row_height();
void top_bar(DesktopApp& app, const Palette& pal, const FrameKeys& keys);
// What the top panel holds below its row: the note of a refused paste into the question field.
float top_panel_extra_height(const DesktopApp& app);
void about_shadow(bool dark, bool open);
void about_window(const Palette& pal);
void search_panel(DesktopApp& app, const Palette& pal, const FrameKeys& keys);
void central_panel(DesktopApp& app, const Palette& pal);

} // namespace kavori::ui
