#pragma once
// Drawing helpers shared by the panels and pages of the window: labels in a family and colour,
// links, buttons, the card frame of the central column and rows that wrap.
#include "app.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

namespace kavori::ui {

inline constexpr float kCardMargin = 16;
inline constexpr float kCardRounding = 10;
// The height of buttons and one-line fields.
inline constexpr float kWidgetHeight = 26;

ImVec2 text_size(ImFont* font, std::string_view s, float wrap_width = -1.0f);

// Extra vertical space on top of the usual spacing between items.
void vspace(float points);

void label(ImFont* font, Rgba colour, std::string_view text);
void wrapped_label(ImFont* font, Rgba colour, std::string_view text, float width);
// Slanted text: the upright glyphs sheared about each line's baseline.
void italic_label(ImFont* font, Rgba colour, std::string_view text, float width);
// Clickable text in the link colour, wrapped at `width`, underlined while hovered.
bool link(const char* id, ImFont* font, Rgba colour, std::string_view text, float width);
// A focused text field is outlined with the selection stroke.
void focus_outline(const Palette& pal);
bool button(const char* text);

// A framed section of the central column: the card fill, a 1-point border, 16 points inside and
// a corner radius of 10. The frame is drawn behind the content once the content's height is known.
class Card {
  public:
    Card(const Palette& pal, float width);
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    ~Card();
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

} // namespace kavori::ui
