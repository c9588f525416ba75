/*
 * Draws the window's panels with immediate-mode ImGui: the top bar, the About window and its
 * shadow, the side panel with search and catalogue, and the central page column. Nothing is kept
 * here between frames; page, texts, highlight, refusal notes and one-frame requests such as
 * scroll_to_top live in DesktopApp, which these functions read and change as they draw. In the
 * lists and pages a click is collected while drawing and acted on once the loop is over, because
 * opening a page changes the state being drawn. Clicks and Enter lead to open_capability,
 * show_page or ask_from_home, and capability_view then picks what to draw from app.page. Many
 * calls query ImGui's last item, so their place right after a widget matters.
 */
#include "app/figure_textures.hpp"
#include "app/page.hpp"
#include "app/ui.hpp"
#include "model_index.hpp"
#include "product.hpp"
#include "search.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace kavori::ui {

// Top bar, theme switch and About window

constexpr const char* kQuestionHint = "Ask in words, e.g. A 3 kg object moves at 4 m/s. What is its kinetic energy?";
// Shown as plain text in the About window when the catalogue holds exactly one model.
constexpr const char* kMakerAddress = "https://kavori.app";
// Between the question field's row and the note of a refused paste below it.
constexpr float kQuestionNoteGap = 4;

// The row is as high as a widget, or as the brand's 19-point font plus 6 if that is more, so
// neither is cut. top_bar centres its parts in this height.
float top_row_height() {
    ImFont* brand = font_for(FontFamily::Bold, 19);
    return std::max(kWidgetHeight, std::ceil(brand->FontSize) + 6);
}

// Lays out both buttons from the right edge leftwards, so their widths are measured before either
// is drawn. With right = 1000 and "About" 40 points wide, that button starts at 1000 - (40 + 20) =
// 940, and the theme button ends one item spacing before it.
void theme_switch(DesktopApp& app, float row_top, float row_h, float right) {
    ImFont* font = style_font(TextStyle::Button);
    const float pad = 10;
    auto width_of = [&](const char* s) { return text_size(font, s).x + 2 * pad; };
    const char* theme_label = app.dark ? "\xE2\x98\x80 Light" : "\xE2\x98\xBE Dark";
    const float y = row_top + (row_h - kWidgetHeight) / 2;

    const float about_x = right - width_of("About");
    const float theme_x = about_x - ImGui::GetStyle().ItemSpacing.x - width_of(theme_label);
    ImGui::SetCursorScreenPos(ImVec2(theme_x, y));
    // The label was chosen from app.dark before the click, so the new label appears in the next
    // frame.
    if (button(theme_label)) {
        app.dark = !app.dark;
        apply_theme(app.dark);
        const CapPage* page = capability_page(app);
        // Figures carry the theme they were drawn in, so a switch leaves them in the old colours
        // until they are redrawn. Only a capability page that has figures of the other theme
        // starts that work.
        if (page && !page->figures.empty() && page->figures_dark != app.dark) start_figure_rerender(app);
    }
    // This asks about the last item, so it has to stay before the About button is drawn.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
    ImGui::SetCursorScreenPos(ImVec2(about_x, y));
    if (button("About")) app.about_open = true;
}

// A refused paste's sentence: it replaces the one shown, and an edit of the field ends it.
void keep_refusal(std::optional<std::string>& shown, std::optional<std::string> refused, bool edited) {
    // The refusal is tested first: when a frame brings both a refusal and an edit, the new
    // sentence stays. With neither, the sentence shown before is left alone.
    if (refused)
        shown = std::move(refused);
    else if (edited)
        shown.reset();
}

// The sentence of a refused paste below its field, as a form field says it below itself.
void refusal_note(const std::string& sentence, float width, const Palette& pal) {
    // The lower bound of 60 points keeps the sentence from wrapping into a sliver when the field
    // is very narrow.
    wrapped_label(style_font(TextStyle::Small), pal.error, sentence, std::max(width, 60.0f));
}

// Why a paste into the question field was refused, right below the field. The top panel grows by
// the note's height (that of the last frame), so the note pushes the panels below it down rather
// than covering them.
void question_refusal_note(DesktopApp& app, const std::string& sentence, ImVec2 at, float width, const Palette& pal) {
    ImGui::SetCursorScreenPos(at);
    refusal_note(sentence, width, pal);
    // The height is how far the cursor moved while the note was drawn, so it follows the wrapping
    // at the current width. top_panel_extra_height reads it.
    app.question_refusal_height = ImGui::GetCursorScreenPos().y - at.y;
}

// Draws brand, question field, Ask button and theme switch in one row, then any refusal note
// beneath. Each part is placed from the row's origin, because the brand button is row_h high while
// the other widgets are kWidgetHeight high and have to be centred by hand.
void top_bar(DesktopApp& app, const Palette& pal, const FrameKeys& keys) {
    const float row_h = top_row_height();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float right = origin.x + ImGui::GetContentRegionAvail().x;

    // The brand doubles as the way back to the Home page.
    ImFont* brand = font_for(FontFamily::Bold, 19);
    const ImVec2 brand_size = text_size(brand, "KAVORI");
    // The invisible button takes the clicks and reserves the space; the word itself is painted
    // later through the draw list, which does not move the layout cursor.
    if (ImGui::InvisibleButton("##brand", ImVec2(brand_size.x + 4, row_h))) {
        show_page(app, HomePage{});
        app.ask_reading.reset();
    }
    const bool brand_hovered = ImGui::IsItemHovered();
    if (brand_hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("Home");
    }
    ImGui::GetWindowDrawList()->AddText(brand, brand->FontSize,
                                        ImVec2(origin.x, std::round(origin.y + (row_h - brand_size.y) / 2)),
                                        pal.accent.u32(), "KAVORI");

    ImGui::SameLine(0, 10);
    // SameLine is used only to learn the x after the brand; the y is set again below to centre the
    // field in the row.
    const float field_x = ImGui::GetCursorScreenPos().x;
    const float field_w = question_field_width(right - field_x);
    ImGui::SetCursorScreenPos(ImVec2(field_x, origin.y + (row_h - kWidgetHeight) / 2));
    ImGui::SetNextItemWidth(field_w);
    // A field is as high as its font plus twice the vertical padding, so this padding gives
    // exactly kWidgetHeight for Body text: with 30 and 14 it is 8, and 14 + 16 = 30.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, (kWidgetHeight - text_style(TextStyle::Body).size) / 2));
    std::optional<std::string> refused;
    bool edited = false;
    {
        // The scope covers this one field, so that a paste refused here is reported through this
        // local and not mixed with the search box's. The value is read after the scope has closed.
        PasteScope paste(PasteShape::Single, &refused);
        edited = ImGui::InputTextWithHint("##question", kQuestionHint, &app.question_text);
    }
    keep_refusal(app.question_refusal, std::move(refused), edited);
    // The rectangle is taken now because the Ask button becomes the last item further down; it
    // later gives the refusal note its left edge and width.
    const ImVec2 field_min = ImGui::GetItemRectMin(), field_max = ImGui::GetItemRectMax();
    ImGui::PopStyleVar();
    focus_outline(pal);
    // A single-line field gives up the focus on Enter.
    const bool entered = ImGui::IsItemDeactivated() && keys.enter > 0;

    ImGui::SameLine();
    // The blank test greys out the button only. Enter goes to ask_from_home with whatever the
    // field holds.
    ImGui::BeginDisabled(is_blank(app.question_text));
    const bool ask_clicked = button("Ask");
    ImGui::EndDisabled();
    if (ask_clicked || entered) ask_from_home(app);

    theme_switch(app, origin.y, row_h, right);
    // Without a refusal the height goes back to 0, so the next note does not start from the height
    // of an old one.
    if (app.question_refusal)
        question_refusal_note(app, *app.question_refusal, ImVec2(field_min.x, origin.y + row_h + kQuestionNoteGap),
                              field_max.x - field_min.x, pal);
    else
        app.question_refusal_height = 0;
}

// What the top panel needs beyond its row. Once a note has been measured as 18 points high this
// gives 4 + 18 = 22, and without a refusal 0.
float top_panel_extra_height(const DesktopApp& app) {
    return app.question_refusal ? kQuestionNoteGap + app.question_refusal_height : 0.0f;
}

// Soft shadow under the About window, drawn from the window's place in the previous frame. Its
// layer exists from the first frame on, so that it lies above the panels and below the window.
void about_shadow(bool dark, bool open) {
    // The layer spans the whole viewport but takes no input, focus or navigation, so clicks pass
    // through to the panels beneath it.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::Begin("##about_shadow", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // ImGui takes the ID from "###" onwards, so the lookup does not depend on the window's visible
    // title. The pointer is null until that window has been created, and WasActive tells whether
    // it was shown in the previous frame.
    ImGuiWindow* about = ImGui::FindWindowByName("###about");
    if (!open || !about || !about->WasActive) {
        // Begin needs its End on this early way out too, or ImGui's window stack would be
        // unbalanced.
        ImGui::End();
        return;
    }
    ImDrawList* shadow = ImGui::GetWindowDrawList();
    shadow->PushClipRectFullScreen();
    const float alpha = dark ? 96.0f : 25.0f;
    const int steps = 10;
    const float blur = 15;
    // The shadow is the window's rectangle moved 10 points right and 20 down.
    const ImVec2 a(about->Pos.x + 10, about->Pos.y + 20);
    const ImVec2 b(a.x + about->Size.x, a.y + about->Size.y);
    // Ten translucent rectangles are stacked from the largest to the smallest, and their overlap
    // makes the soft edge. The growth runs from 15 - 7.5 = 7.5 at i = 10 to 1.5 - 7.5 = -6 at i =
    // 1, so the inner ones are smaller than the window and the middle gets all ten layers.
    for (int i = steps; i >= 1; --i) {
        const float grow = blur * (static_cast<float>(i) / steps) - blur / 2;
        // Alpha is a whole number per layer: 96 / 10 = 9.6 becomes 10 in the dark theme, and 25 /
        // 10 = 2.5 becomes 3 in the light one.
        const auto col = static_cast<int>(std::round(alpha / steps));
        shadow->AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow), IM_COL32(0, 0, 0, col),
                              kCardRounding + std::max(grow, 0.0f));
    }
    shadow->PopClipRect();
    ImGui::End();
}

void about_window(const Palette& pal) {
    const float width = ImGui::GetContentRegionAvail().x;
    wrapped_label(font_for(FontFamily::Bold, 24), pal.accent, window_title(), width);
    label(style_font(TextStyle::Body), pal.text, fmt::format("Version {}", kAppVersion));

    // The capability total is summed over the whole catalogue. The one-model wording reads cat[0],
    // which the size test makes valid.
    const auto& cat = catalogue();
    std::uint64_t caps = 0;
    for (const IndexModel& m : cat) caps += cap_count(m);
    std::string counts;
    if (cat.size() == 1)
        counts = fmt::format("{} capabilities in {} topics (model version {}). The app with every KAVORI model is "
                             "at {}.",
                             format_count(caps), cat[0].topics.size(), cat[0].version, kMakerAddress);
    else
        counts = fmt::format("{} models, {} capabilities.", cat.size(), format_count(caps));
    wrapped_label(style_font(TextStyle::Body), pal.text, counts, width);
    vspace(4);
    wrapped_label(style_font(TextStyle::Body), pal.text,
                  "Everything is computed on this computer. The app makes no network connection.", width);
    vspace(4);
    wrapped_label(style_font(TextStyle::Small), pal.text,
                  "Keyboard: Ctrl+K search \xC2\xB7 Enter compute \xC2\xB7 \xE2\x86\x91 \xE2\x86\x93 choose a search "
                  "result \xC2\xB7 Esc clear the search",
                  width);
    wrapped_label(style_font(TextStyle::Small), pal.text,
                  "Questions, ideas and reports of wrong results are welcome at hello@kavori.app.", width);
    wrapped_label(style_font(TextStyle::Small), pal.muted, "Made by the KAVORI team.", width);
}

// Side panel: search box and catalogue list

struct CatalogueClicks {
    // Model id and capability key of the row clicked in this frame.
    std::optional<std::pair<std::string, std::string>> capability;
    // Id of the model whose overview link was clicked.
    std::optional<std::string> overview;
};

// Draws one row per capability, where cap[0] is the key and cap[1] the text shown. open_key is
// empty unless the open page belongs to this model, so comparing keys alone is enough to find the
// selected row.
void topic_list(const IndexModel& model, const IndexTopic& topic, const std::optional<std::string>& open_key,
                bool revealing, CatalogueClicks& clicks) {
    ImFont* font = font_for(FontFamily::Proportional, 13.5f);
    for (const auto& cap : topic.caps) {
        const std::string& key = cap[0];
        const bool selected = open_key && *open_key == key;
        // All rows share the label "##cap"; the key on the ID stack is what tells them apart.
        ImGui::PushID(key.c_str());
        if (selectable("##cap", font, cap[1], selected, ImGui::GetContentRegionAvail().x))
            clicks.capability.emplace(model.id, key);
        // Scrolls to the row just drawn, 0.5 putting it in the middle. It happens only in the
        // frame of a reveal, otherwise the list would jump back while the user scrolls.
        if (selected && revealing) ImGui::SetScrollHereY(0.5f);
        ImGui::PopID();
    }
}

// Draws a model's overview link and below it one tree node per topic, with the capabilities of the
// open ones. A reveal request opens the topic that contains its key and leaves the other topics as
// the user had them.
void overview_link(const IndexModel& model, const Palette& pal, const std::optional<std::string>& open_key,
                   const std::optional<std::pair<std::string, std::string>>& reveal, CatalogueClicks& clicks) {
    const std::string text = fmt::format("Overview \xC2\xB7 {} capabilities", cap_count(model));
    ImGui::PushID(model.id.c_str());
    if (link("##overview", style_font(TextStyle::Small), pal.accent, text, ImGui::GetContentRegionAvail().x))
        clicks.overview = model.id;
    vspace(2);
    for (const IndexTopic& topic : model.topics) {
        const bool reveal_here =
            reveal && reveal->first == model.id &&
            std::any_of(topic.caps.begin(), topic.caps.end(), [&](const auto& c) { return c[0] == reveal->second; });
        // This applies to the next item, so it has to come right before the tree node.
        if (reveal_here) ImGui::SetNextItemOpen(true);
        ImGui::PushID(topic.name.c_str());
        ImGui::PushFont(font_for(FontFamily::Proportional, 13.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, pal.muted.vec4());
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 4));
        const bool open = ImGui::TreeNodeEx(
            "##topic", ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_FramePadding, "%s", topic.name.c_str());
        // The styles are popped before the rows are drawn, so the muted colour and the padding
        // stay with the topic's heading.
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
        ImGui::PopFont();
        if (open) {
            topic_list(model, topic, open_key, reveal_here, clicks);
            // TreePop belongs to an open node only; a closed one has pushed nothing.
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

// Lists the installed model's topics, marks the open capability and carries out the clicks
// afterwards.
void catalogue_list(DesktopApp& app, const Palette& pal) {
    std::optional<std::string> open_model, open_key;
    if (const CapPage* page = capability_page(app)) {
        open_model = std::string(page_model(*page));
        open_key = page->key;
    }
    // Taking the request out of the state makes it work for one frame, after which the user can
    // close the topic again. While a search is shown this function is not called, so the request
    // waits until the catalogue is back.
    const auto reveal = std::exchange(app.reveal_capability, std::nullopt);

    const auto& cat = catalogue();
    // The distinct fields in order of first appearance; they set the order in which models are
    // visited.
    std::vector<std::string_view> fields;
    for (const IndexModel& m : cat)
        if (std::find(fields.begin(), fields.end(), m.field) == fields.end()) fields.push_back(m.field);

    CatalogueClicks clicks;
    for (std::string_view field : fields) {
        for (const IndexModel& m : cat) {
            if (m.field != field || m.id != kInstalledModel) continue;
            overview_link(m, pal, open_model == m.id ? open_key : std::nullopt, reveal, clicks);
        }
    }
    if (clicks.capability) {
        open_capability(app, kInstalledModel, clicks.capability->second, true);
        app.reveal_capability.reset(); // the list already shows it
    }
    if (clicks.overview) {
        show_page(app, ModelOverviewPage{*clicks.overview});
        app.scroll_to_top = true;
    }
}

// Draws the search results as two-line rows, name above model and topic, and opens the one
// clicked. The keys of the list are kept in app.ui to tell in the next frame whether the list has
// changed.
void hit_list(DesktopApp& app, const Palette& pal, const std::vector<SearchHit>& hits) {
    if (hits.empty()) {
        wrapped_label(style_font(TextStyle::Body), pal.muted, "Nothing matches. Try fewer or shorter words.",
                      ImGui::GetContentRegionAvail().x);
        return;
    }
    // The highlighted hit is brought into view only when the highlight or the list has changed,
    // so that the list can still be scrolled by hand.
    std::vector<std::string> keys;
    keys.reserve(hits.size());
    for (const SearchHit& h : hits) keys.push_back(h.key);
    const bool changed = app.hit_index != app.ui.last_hit_index || keys != app.ui.last_hit_keys;

    ImFont* name_font = style_font(TextStyle::Body);
    ImFont* meta_font = style_font(TextStyle::Small);
    // The highlight is the accent scaled with its alpha, which is a premultiplied colour.
    const ImU32 fill = ImGui::GetColorU32(straight(hit_highlight(pal.accent, app.dark)));
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const SearchHit& hit = hits[i];
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x;
        // Two text lines with 5 points above and below and 2 between: fonts of 15 and 12 give 5 +
        // 15 + 2 + 12 + 5 = 39.
        const float h = 5 + name_font->FontSize + 2 + meta_font->FontSize + 5;
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##hit", ImVec2(w, h))) clicked = i;
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::PopID();
        const ImVec2 end(pos.x + w, pos.y + h);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (i == app.hit_index) {
            dl->AddRectFilled(pos, end, fill, 6);
            // A single hit needs no scrolling, and KeepVisibleEdgeY moves the list only as far as
            // it takes to show the row.
            if (hits.size() > 1 && changed)
                ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(pos, end), ImGuiScrollFlags_KeepVisibleEdgeY);
        }
        const std::string meta = fmt::format("{} \xC2\xB7 {}", hit.model_display, hit.topic);
        const float text_right = end.x - 8;
        // RenderTextEllipsis draws with the current font and text colour, hence the pushes around
        // each line. Text too long for the row ends in an ellipsis 8 points before its right edge.
        ImGui::PushFont(name_font);
        ImGui::PushStyleColor(ImGuiCol_Text, pal.text.vec4());
        ImGui::RenderTextEllipsis(dl, ImVec2(pos.x + 8, pos.y + 5), ImVec2(text_right, pos.y + 5 + name_font->FontSize),
                                  text_right, text_right, hit.name.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::PushFont(meta_font);
        ImGui::PushStyleColor(ImGuiCol_Text, pal.muted.vec4());
        const float meta_y = pos.y + 5 + name_font->FontSize + 2;
        ImGui::RenderTextEllipsis(dl, ImVec2(pos.x + 8, meta_y), ImVec2(text_right, meta_y + meta_font->FontSize),
                                  text_right, text_right, meta.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    // Stored after the loop, since the values of the previous frame were needed for the comparison
    // above.
    app.ui.last_hit_index = app.hit_index;
    app.ui.last_hit_keys = std::move(keys);
    if (clicked) open_capability(app, hits[*clicked].model, hits[*clicked].key, true);
}

// Draws the search box and below it either the catalogue, for a blank text, or the hits. The order
// matters: field, hits for its text, keys applied to those hits, then Enter, and the list last so
// that it shows the outcome in the same frame.
void search_panel(DesktopApp& app, const Palette& pal, const FrameKeys& keys) {
    // The focus call acts on the widget that follows, so it must precede the field; the flag is
    // cleared so that the focus is not seized in every frame.
    if (app.focus_search) {
        ImGui::SetKeyboardFocusHere();
        app.focus_search = false;
    }
    // A tiny negative width makes the field reach the right edge of the panel.
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, (kWidgetHeight - text_style(TextStyle::Body).size) / 2));
    std::optional<std::string> refused;
    bool changed = false;
    {
        PasteScope paste(PasteShape::Single, &refused);
        changed = ImGui::InputTextWithHint("##search", "Search this model  (Ctrl+K)", &app.search_text);
    }
    ImGui::PopStyleVar();
    focus_outline(pal);
    const bool deactivated = ImGui::IsItemDeactivated();
    // Enter and Esc take the focus from the field, so it is no longer active in the frame of the
    // key. Counting the deactivation as focus keeps those keys from being lost.
    const bool had_focus = ImGui::IsItemActive() || deactivated;
    // Esc makes the field give back its text; that is not an edit of the user's.
    if (changed && !(had_focus && keys.escape > 0)) app.hit_index = 0;

    const std::vector<SearchHit> hits = search_panel_hits(app.search_text, 60);
    // Noted before the keys are applied, because they may empty the text. That clearing is not
    // reported by the field as an edit, yet it also has to end a refusal note.
    const bool had_text = !app.search_text.empty();
    if (had_focus) apply_search_keys(keys, hits.size(), app.hit_index, app.search_text);
    // The search box says why it refused a paste itself: the question's card is not about it.
    keep_refusal(app.search_refusal, std::move(refused), changed || (had_text && app.search_text.empty()));
    if (app.search_refusal) refusal_note(*app.search_refusal, ImGui::GetContentRegionAvail().x, pal);
    // The index test also covers an empty result list, where Enter does nothing.
    if (deactivated && keys.enter > 0 && app.hit_index < hits.size())
        open_capability(app, hits[app.hit_index].model, hits[app.hit_index].key, true);

    // ImGui adds its item spacing by itself, so it is subtracted to leave a gap of 6 points.
    vspace(6 - ImGui::GetStyle().ItemSpacing.y);
    // The list has its own scrolling area, which keeps the search box in place above it.
    ImGui::BeginChild("##side_list", ImVec2(0, 0), false);
    if (is_blank(app.search_text)) {
        // With the remembered keys gone, the first hits of the next search count as a changed list
        // and the highlight is brought into view.
        app.ui.last_hit_keys.clear();
        catalogue_list(app, pal);
    } else {
        hit_list(app, pal, hits);
    }
    ImGui::EndChild();
}

// Central panel, Home notice and model overview

void question_reading_section(DesktopApp& app, const Palette& pal, const HomeNotice& notice, float width,
                              std::optional<SearchHit>& clicked) {
    label(font_for(FontFamily::Bold, 14.5f), pal.text, "Not read");
    italic_label(style_font(TextStyle::Body), pal.muted, question_echo(app.question_text), width);
    wrapped_label(style_font(TextStyle::Body), pal.error, shown_sentence(notice.message), width);
    if (notice.alternatives.empty()) return;

    ImFont* small = style_font(TextStyle::Small);
    FlowRow row(width);
    const char* lead = "Closest capabilities:";
    // The row is given each piece's width before the piece is drawn, so that it can place the
    // piece on the current line or a new one.
    row.next(text_size(small, lead).x);
    label(small, pal.muted, lead);
    for (std::size_t i = 0; i < notice.alternatives.size(); ++i) {
        const SearchHit& hit = notice.alternatives[i];
        const std::string text = fmt::format("{} ({})", hit.name, hit.model_display);
        const float w = text_size(small, text).x;
        row.next(w);
        ImGui::PushID(static_cast<int>(i));
        // The link gets the room left in the row if that is more than its text needs.
        if (link("##alt", small, pal.accent, text, std::max(w, row.right() - ImGui::GetCursorScreenPos().x)))
            clicked = hit;
        ImGui::PopID();
    }
}

void overview_section(const IndexModel& m, const Palette& pal, float width) {
    label(font_for(FontFamily::Bold, 11.5f), pal.muted, upper_case(m.field));
    wrapped_label(font_for(FontFamily::Bold, 26), pal.text, m.display, width);
    wrapped_label(style_font(TextStyle::Body), pal.muted, m.summary, width);
    label(style_font(TextStyle::Small), pal.accent,
          fmt::format("{} capabilities in {} topics \xC2\xB7 version {}", cap_count(m), m.topics.size(), m.version));
}

void overview_topic(const IndexTopic& topic, const Palette& pal, float width, std::optional<std::string>& clicked) {
    wrapped_label(font_for(FontFamily::Bold, 15), pal.text, topic.name, width);
    vspace(2);
    ImFont* body = style_font(TextStyle::Body);
    for (const auto& cap : topic.caps) {
        ImGui::PushID(cap[0].c_str());
        if (link("##cap", body, pal.accent, cap[1], width)) clicked = cap[0];
        ImGui::PopID();
    }
}

// Draws the model's summary card and then its topics as cards in a grid. An id that is not in the
// catalogue draws nothing.
void overview_page(DesktopApp& app, const Palette& pal, std::string_view model_id, float width) {
    const IndexModel* m = find_model(catalogue(), model_id);
    if (!m) return;
    {
        Card card(pal, width);
        overview_section(*m, pal, card.inner_width());
    }
    vspace(10);

    const int columns = topic_columns(width);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // The gaps lie between columns only: a width of 820 with two columns and a gap of 10 gives
    // (820 - 10) / 2 = 405 each.
    const float col_w = (width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    std::optional<std::string> clicked;
    for (std::size_t first = 0; first < m->topics.size(); first += static_cast<std::size_t>(columns)) {
        const ImVec2 row = ImGui::GetCursorScreenPos();
        float bottom = row.y;
        // The second test ends a last row that has fewer topics than columns.
        for (int k = 0; k < columns && first + static_cast<std::size_t>(k) < m->topics.size(); ++k) {
            const IndexTopic& topic = m->topics[first + static_cast<std::size_t>(k)];
            ImGui::SetCursorScreenPos(ImVec2(row.x + static_cast<float>(k) * (col_w + gap), row.y));
            ImGui::PushID(topic.name.c_str());
            {
                Card card(pal, col_w);
                overview_topic(topic, pal, card.inner_width(), clicked);
            }
            ImGui::PopID();
            // Read after the card's scope has closed, so that the last item is the finished card.
            // The tallest card of the row decides where the next row begins.
            bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        }
        // The cursor goes below the tallest card, since the last one drawn may be shorter. The
        // empty item then makes ImGui count that position as content.
        ImGui::SetCursorScreenPos(ImVec2(row.x, bottom));
        ImGui::Dummy(ImVec2(width, 0));
        vspace(6 - ImGui::GetStyle().ItemSpacing.y);
    }
    if (clicked) open_capability(app, model_id, *clicked, true);
}

// Draws the notice about an unread question, if there is one, above whichever page is open.
void capability_view(DesktopApp& app, const Palette& pal, float width) {
    // Whatever the page, a computation started in this frame draws its figures as wide as this
    // column shows them.
    app.figure_width = page_figure_width(width, app.figure_width);
    if (app.home_notice) {
        std::optional<SearchHit> clicked;
        {
            Card card(pal, width);
            question_reading_section(app, pal, *app.home_notice, card.inner_width(), clicked);
        }
        vspace(10);
        // Opened only after the section is done, because the section holds a reference into
        // app.home_notice, which opening a page may change.
        if (clicked) open_capability(app, clicked->model, clicked->key, true);
    }
    if (std::holds_alternative<HomePage>(app.page)) {
        overview_page(app, pal, kInstalledModel, width);
    } else if (auto* overview = std::get_if<ModelOverviewPage>(&app.page)) {
        const std::string model = overview->model; // the page may change while it is drawn
        overview_page(app, pal, model, width);
    } else {
        capability_sections(app, pal, width);
    }
    ImGui::Dummy(ImVec2(width, 24));
}

void central_panel(DesktopApp& app, const Palette& pal) {
    ImGui::BeginChild("##page", ImVec2(0, 0), false);
    // A request from another panel, carried out once and cleared so that the page can be scrolled
    // afterwards.
    if (app.scroll_to_top) {
        ImGui::SetScrollY(0);
        app.scroll_to_top = false;
    }
    const ColumnLayout col = content_column_layout(ImGui::GetContentRegionAvail().x);
    // The margin is rounded to 1/32 of a point: 100.02 * 32 = 3200.64 becomes 3201, which is
    // 100.03125.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::round(col.margin * 32) / 32);
    // Inside the group each new line starts at the column's left edge; without it only the first
    // item would be indented.
    ImGui::BeginGroup();
    capability_view(app, pal, col.width);
    ImGui::EndGroup();
    ImGui::EndChild();
}

} // namespace kavori::ui
