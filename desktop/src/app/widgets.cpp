/*
 * Draws labels, links, list rows and buttons with Dear ImGui, using wrap_for_font for the line
 * breaks where a width is given. Labels go through ImGui's text items, while link and selectable
 * reserve a box, ask ImGui about clicks on it and paint into the window's draw list themselves.
 * Fonts, colours and style values are pushed and popped within one call, so the caller's style is
 * unchanged afterwards.
 */
#include "app/ui.hpp"
#include "text_wrap.hpp"

#include <cmath>

namespace kavori::ui {

ImVec2 text_size(ImFont* font, std::string_view s, float wrap_width) {
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap_width, s.data(), s.data() + s.size());
}

void vspace(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

void label(ImFont* font, Rgba colour, std::string_view text) {
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void wrapped_label(ImFont* font, Rgba colour, std::string_view text, float width) {
    ImGui::PushFont(font);
    // The font must already be pushed: GetFontSize reports the current font's size, and the line
    // breaks depend on it.
    const std::string lines = wrap_for_font(font, ImGui::GetFontSize(), text, width);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    ImGui::PushTextWrapPos(-1.0f); // already broken into lines
    ImGui::TextUnformatted(lines.data(), lines.data() + lines.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void italic_label(ImFont* font, Rgba colour, std::string_view text, float width) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int first = dl->VtxBuffer.Size;
    const float top = ImGui::GetCursorScreenPos().y;
    // The slant pushes glyph tops to the right, so the lines are wrapped three pixels narrower to
    // leave room.
    wrapped_label(font, colour, text, width - 3);
    const float line = font->FontSize;
    // Each glyph is one quad of four vertices; its line is the one its centre lies on, since a
    // descender reaches below the line's box.
    ImDrawVert* v = dl->VtxBuffer.Data;
    for (int i = first; i + 3 < dl->VtxBuffer.Size; i += 4) {
        const float centre = (v[i].pos.y + v[i + 2].pos.y) / 2;
        const float baseline = top + std::floor((centre - top) / line) * line + font->Ascent;
        for (int k = i; k < i + 4; ++k) v[k].pos.x += (baseline - v[k].pos.y) * 0.2f;
    }
}

bool link(const char* id, ImFont* font, Rgba colour, std::string_view text, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID gid = window->GetID(id);
    const std::string lines = wrap_for_font(font, font->FontSize, text, width);
    const ImVec2 size = text_size(font, lines);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size);
    // The space is reserved before this test, so a link scrolled out of view still holds its place
    // in the layout.
    if (!ImGui::ItemAdd(bb, gid)) return false;
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    ImDrawList* dl = window->DrawList;
    const char* s = lines.data();
    const char* end = lines.data() + lines.size();
    float y = pos.y;
    // After the last line s is end + 1, which stops the loop; a text that ends in a newline gets
    // one more, empty line.
    while (s <= end) {
        const char* line_end = std::find(s, end, '\n');
        dl->AddText(font, font->FontSize, ImVec2(pos.x, y), colour.u32(), s, line_end);
        if (hovered) {
            const float w = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s, line_end).x;
            const float uy = std::round(y + font->Ascent + 2) + 0.5f;
            dl->AddLine(ImVec2(pos.x, uy), ImVec2(pos.x + w, uy), colour.u32(), 1.0f);
        }
        y += font->FontSize;
        s = line_end + 1;
    }
    return clicked;
}

bool selectable(const char* id, ImFont* font, std::string_view text, bool selected, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID gid = window->GetID(id);
    const ImVec2 pad(4, 2);
    // The box takes the full width and the text wraps inside its padding: a width of 200 leaves
    // 192 for the lines.
    const std::string lines = wrap_for_font(font, font->FontSize, text, width - 2 * pad.x);
    const ImVec2 text_sz = text_size(font, lines);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + text_sz.y + 2 * pad.y));
    ImGui::ItemSize(bb.GetSize());
    if (!ImGui::ItemAdd(bb, gid)) return false;
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    if (selected || hovered)
        window->DrawList->AddRectFilled(bb.Min, bb.Max,
                                        ImGui::GetColorU32(held       ? ImGuiCol_HeaderActive
                                                           : selected ? ImGuiCol_Header
                                                                      : ImGuiCol_HeaderHovered),
                                        4);
    window->DrawList->AddText(font, font->FontSize, ImVec2(pos.x + pad.x, pos.y + pad.y),
                              ImGui::GetColorU32(ImGuiCol_Text), lines.data(), lines.data() + lines.size());
    return clicked;
}

// Call this directly after the item it outlines: the active test and the rectangle both refer to
// the last item submitted.
void focus_outline(const Palette& pal) {
    if (!ImGui::IsItemActive()) return;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), pal.accent.u32(),
                                        ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

bool button(const char* text) {
    ImGui::PushFont(style_font(TextStyle::Button));
    // ImGui adds the padding above and below the text, so a widget height of 30 with text of 16
    // gives 7 on each side.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(10, (kWidgetHeight - text_style(TextStyle::Button).size) / 2));
    const bool clicked = ImGui::Button(text);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return clicked;
}

} // namespace kavori::ui
