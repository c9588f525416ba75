/*
 * Draws the page of one capability as a column of cards, redone each frame: how the question was
 * read, the conditions, the inputs, the outcome with its explanation, and the figures.
 * capability_sections fetches the page from the app and hands the pieces to the section functions,
 * which write typed values and choices straight into the form. Actions that would change the page,
 * such as computing, resetting or opening another reading, are only noted in a PageRequests and
 * carried out once the last card is drawn. The small scope classes change toolkit state in their
 * constructor and put it back in their destructor, so the block they live in decides what they
 * affect.
 */
#include "app/page.hpp"

#include "app/figure_textures.hpp"
#include "app/launch.hpp"
#include "app/look.hpp"
#include "app/ui.hpp"
#include "page_view.hpp"
#include "raster.hpp"
#include "text_wrap.hpp"
#include "typeset.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <unordered_map>

namespace kavori {

using namespace ui;

// The whole line is upper-cased after joining, so "Optics" and "Thin lens" give "OPTICS · THIN
// LENS".
std::string header_kicker(std::string_view model_display, std::string_view topic) {
    return upper_case(fmt::format("{} \u00B7 {}", model_display, topic));
}

namespace {

// Fixed colours of the Compute button, the same in the light and the dark scheme, unlike the
// palette's.
constexpr Rgba kComputeFill{0xE0, 0x30, 0x6F, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Pixels of the window's framebuffer to the point.
float pixel_scale() {
    // figure_card divides by this scale, so a zero, negative or non-finite value reported by the
    // backend is replaced with 1.
    const float s = ImGui::GetIO().DisplayFramebufferScale.x;
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

// The requests the page's widgets raise while it is drawn; carried out after its last card.
struct PageRequests {
    // When both flags are set in one frame, reset wins, and the computation it starts covers the
    // other request.
    bool compute = false;
    bool reset = false;
    // Model and key of the reading to open, as own copies: they are used after the drawing, when
    // the hit they came from is no longer at hand.
    std::optional<std::pair<std::string, std::string>> reopen;
};

// The current font for a family at any size: its nearest bake, scaled.
class FontAt {
  public:
    // The scale has to be set before PushFont, which works out the current font size from it. A
    // bake of 30 points asked for at 24 gets the scale 0.8. The font object is shared by all its
    // users, so the old scale is kept for the destructor.
    FontAt(FontFamily family, float size) : font_(font_for(family, size)), saved_(font_->Scale) {
        font_->Scale = size / font_->FontSize;
        ImGui::PushFont(font_);
    }
    // A copy would pop the font a second time and unbalance the toolkit's font stack.
    FontAt(const FontAt&) = delete;
    FontAt& operator=(const FontAt&) = delete;
    ~FontAt() {
        ImGui::PopFont();
        font_->Scale = saved_;
    }

  private:
    ImFont* font_;
    float saved_;
};

// Text in a family, size and colour, wrapped at `width` points from the cursor (0: no wrapping).
void text_at(FontFamily family, float size, Rgba colour, std::string_view text, float width = 0) {
    // Pushed before the wrapping, because the line below measures with the current font and size.
    FontAt font(family, size);
    const std::string lines =
        width > 0 ? wrap_for_font(ImGui::GetFont(), ImGui::GetFontSize(), text, width) : std::string(text);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    // A negative position turns the toolkit's own wrapping off. The lines are already broken by
    // wrap_for_font, and a second pass by other rules could break them again.
    ImGui::PushTextWrapPos(-1.0f);
    ImGui::TextUnformatted(lines.data(), lines.data() + lines.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void small_text(Rgba colour, std::string_view text, float width) {
    wrapped_label(style_font(TextStyle::Small), colour, text, width);
}

// Keeps the widgets of a card or column from reaching past its right edge: the toolkit measures
// the room left, and wraps text, up to the window's edge otherwise.
class RightEdge {
  public:
    // Only ever narrows: with an edge at 500 already in force, asking for 600 leaves 500. Nested
    // edges must end in the reverse of the order they began, as each puts back the values it
    // found. Both rectangles are changed because the room left is read from one and the wrap
    // position from the other.
    explicit RightEdge(float x) : window_(ImGui::GetCurrentWindow()) {
        saved_content_ = window_->ContentRegionRect.Max.x;
        saved_work_ = window_->WorkRect.Max.x;
        window_->ContentRegionRect.Max.x = std::min(x, saved_content_);
        window_->WorkRect.Max.x = std::min(x, saved_work_);
    }
    RightEdge(const RightEdge&) = delete;
    RightEdge& operator=(const RightEdge&) = delete;
    ~RightEdge() {
        window_->ContentRegionRect.Max.x = saved_content_;
        window_->WorkRect.Max.x = saved_work_;
    }

  private:
    ImGuiWindow* window_;
    float saved_content_, saved_work_;
};

// A card of the page whose content stays inside it.
class PageCard {
  public:
    PageCard(const Palette& pal, float width)
        : right_(ImGui::GetCursorScreenPos().x + width - kCardMargin), card_(pal, width), edge_(right_) {}
    float inner_width() const { return card_.inner_width(); }

  private:
    // The order of these members matters. The right edge is taken from the cursor before the
    // Card's constructor runs, and the limit is set after it; on destruction the limit is lifted
    // first, so the Card closes with the window's full width back in place.
    float right_;
    Card card_;
    RightEdge edge_;
};

// A filled frame inside a card, drawn behind its content once the content's height is known.
class Framed {
  public:
    // The content goes to channel 1 of the draw list while the frame is open; the destructor then
    // knows the height, draws the fill into channel 0 and merges, which puts the fill underneath.
    // The frame must be closed in the window it was opened in, before anything that belongs below
    // it is drawn.
    Framed(float width, ImVec2 margin, Rgba fill, std::optional<Rgba> stroke, float rounding)
        : width_(width), margin_(margin), fill_(fill), stroke_(stroke), rounding_(rounding),
          dl_(ImGui::GetWindowDrawList()), start_(ImGui::GetCursorScreenPos()) {
        splitter_.Split(dl_, 2);
        splitter_.SetCurrentChannel(dl_, 1);
        ImGui::SetCursorScreenPos(ImVec2(start_.x + margin.x, start_.y + margin.y));
        // The group turns all of the content into one item, whose rectangle gives the destructor
        // the content's bottom.
        ImGui::BeginGroup();
        edge_.emplace(start_.x + width - margin.x);
    }
    Framed(const Framed&) = delete;
    Framed& operator=(const Framed&) = delete;
    ~Framed() {
        // The edge is optional so that it can be lifted here, before the group ends, and not only
        // when the members are destroyed.
        edge_.reset();
        ImGui::EndGroup();
        const ImVec2 end(start_.x + width_, ImGui::GetItemRectMax().y + margin_.y);
        splitter_.SetCurrentChannel(dl_, 0);
        dl_->AddRectFilled(start_, end, fill_.u32(), rounding_);
        if (stroke_) dl_->AddRect(start_, end, stroke_->u32(), rounding_, 0, 1.0f);
        splitter_.Merge(dl_);
        // Steps back to the corner and claims the whole frame, margins included, as one item, so
        // that what follows is laid out below the frame and not below its content.
        ImGui::SetCursorScreenPos(start_);
        ImGui::Dummy(ImVec2(width_, end.y - start_.y));
    }
    // A width of 200 with margins of 12 leaves 176. The floor of 1 keeps narrow frames from
    // passing on a zero or negative width.
    float inner_width() const { return std::max(width_ - 2 * margin_.x, 1.0f); }

  private:
    float width_;
    ImVec2 margin_;
    Rgba fill_;
    std::optional<Rgba> stroke_;
    float rounding_;
    ImDrawList* dl_;
    // An own splitter, since the one built into the draw list cannot be split again while it is
    // already split.
    ImDrawListSplitter splitter_;
    ImVec2 start_;
    std::optional<RightEdge> edge_;
};

// Text of several runs on shared baselines

struct TextRun {
    FontFamily family;
    float size;
    Rgba colour;
    // Only a view: the text must live until layout_runs has returned, which copies it into the
    // pieces.
    std::string_view text;
};

// A stretch of text in one style on one line. Its position is relative to the layout's top left
// corner, and the vertical part is filled in only when the tallest ascent of its line is known.
struct PlacedText {
    ImFont* font;
    float size;
    ImU32 colour;
    std::string text;
    ImVec2 pos; // top-left corner
    float ascent;
};

// The size is the widest line by the sum of the line heights; both are zero when there was no
// text.
struct RunsLayout {
    std::vector<PlacedText> pieces;
    ImVec2 size;
};

// Lays runs out one after another, breaking lines at spaces (inside a word only when the word alone
// is wider than the line) so that no line passes `wrap` points.
RunsLayout layout_runs(std::span<const TextRun> runs, float wrap) {
    struct Line {
        std::vector<PlacedText> pieces;
        float width = 0, ascent = 0, descent = 0;
    };
    // Starts with one line so that back() is valid from the first token on.
    std::vector<Line> lines(1);
    // Callers subtract fixed amounts from their width, as value_chip does with 60, so the result
    // may be zero or negative here.
    wrap = std::max(wrap, 1.0f);
    for (const TextRun& run : runs) {
        ImFont* font = font_for(run.family, run.size);
        const float scale = run.size / font->FontSize;
        // The toolkit stores the descent as a negative number; with the sign turned, a line's
        // height is ascent plus descent.
        const float ascent = font->Ascent * scale, descent = -font->Descent * scale;
        auto width_of = [&](const char* b, const char* e) { return font->CalcTextSizeA(run.size, FLT_MAX, 0, b, e).x; };
        auto place = [&](const char* b, const char* e, float w) {
            Line& line = lines.back();
            // Neighbouring tokens of one style are joined into one piece, across runs too: the two
            // spaces and the meaning in input_label become a single text to draw.
            if (!line.pieces.empty() && line.pieces.back().font == font && line.pieces.back().size == run.size &&
                line.pieces.back().colour == run.colour.u32())
                line.pieces.back().text.append(b, e);
            else
                line.pieces.push_back(
                    {font, run.size, run.colour.u32(), std::string(b, e), ImVec2(line.width, 0), ascent});
            // Counts the spaces after a word as well, so the next word starts behind them.
            line.width += w;
            line.ascent = std::max(line.ascent, ascent);
            line.descent = std::max(line.descent, descent);
        };
        const char* s = run.text.data();
        const char* end = s + run.text.size();
        while (s < end) {
            // A token is a word with the spaces after it. A run that begins with a space yields an
            // empty word first, which only places the space.
            const char* word_end = s;
            while (word_end < end && *word_end != ' ') ++word_end;
            const char* token_end = word_end;
            while (token_end < end && *token_end == ' ') ++token_end;
            // Measured without the spaces after it, so those may hang over the edge: with a wrap
            // of 100 and a line at 70, a word of 30 and a space of 4 stay on the line.
            const float word_w = width_of(s, word_end);
            // The test for a width above zero keeps a too wide word from leaving an empty line
            // before it. The end of a run also counts as a place to break, even without a space
            // there.
            if (lines.back().width > 0 && lines.back().width + word_w > wrap) lines.emplace_back();
            if (word_w > wrap) {
                // A word wider than the line: as many characters as fit, then the next line.
                const char* c = s;
                while (c < word_end) {
                    unsigned int ch = 0;
                    const int n = ImTextCharFromUtf8(&ch, c, word_end);
                    // Steps at least one byte, so the loop ends even if the decoder reports no
                    // length.
                    const char* next = c + std::max(n, 1);
                    const float w = width_of(c, next);
                    // The first character of a line is placed even when it alone is wider than the
                    // wrap; otherwise new lines would be added without end.
                    if (lines.back().width > 0 && lines.back().width + w > wrap) lines.emplace_back();
                    place(c, next, w);
                    c = next;
                }
                place(word_end, token_end, width_of(word_end, token_end));
            } else {
                place(s, token_end, width_of(s, token_end));
            }
            s = token_end;
        }
    }
    RunsLayout out;
    float y = 0;
    for (Line& line : lines) {
        for (PlacedText& p : line.pieces) {
            // Puts the pieces of a line on one baseline: in a line with an ascent of 15, a piece
            // with an ascent of 12 starts 3 points lower.
            p.pos.y = y + line.ascent - p.ascent;
            out.pieces.push_back(std::move(p));
        }
        out.size.x = std::max(out.size.x, line.width);
        y += line.ascent + line.descent;
    }
    out.size.y = y;
    return out;
}

// Reserves the layout's rectangle at the cursor and draws it; true while the pointer is over it.
bool draw_runs(const RunsLayout& layout) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Drawing into the draw list does not move the cursor, so this item stands for the text: it
    // takes up the room, answers the hover test and gives callers the rectangle to read.
    ImGui::Dummy(ImVec2(std::max(layout.size.x, 1.0f), layout.size.y));
    const bool hovered = ImGui::IsItemHovered();
    // Text scrolled out of view keeps its place in the layout but costs no drawing.
    if (!ImGui::IsItemVisible()) return hovered;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const PlacedText& p : layout.pieces)
        dl->AddText(p.font, p.size, ImVec2(origin.x + p.pos.x, origin.y + p.pos.y), p.colour, p.text.data(),
                    p.text.data() + p.text.size());
    return hovered;
}

// Wrapped at spaces only, as the chips are: ImGui's own wrapping also breaks after a full stop,
// which splits a number across two lines.
void wrapped_tooltip(std::string_view text, Rgba colour) {
    ImGui::BeginTooltip();
    const TextRun run[] = {{FontFamily::Proportional, text_style(TextStyle::Body).size, colour, text}};
    // At most 36 times the current font size: 504 points at a size of 14.
    draw_runs(layout_runs(run, ImGui::GetFontSize() * 36.0f));
    ImGui::EndTooltip();
}

// The width of each of `columns` equal columns side by side.
float column_width(float width, int columns) {
    // Needs at least one column. Two columns in 620 points with a gap of 8 are 306 wide each.
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    return (width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
}

// Items of one group side by side in `columns` equal columns; `draw(i, width)` draws item i.
template <class Draw>
void in_columns(std::span<const std::size_t> items, int columns, float width, float gap_after, Draw draw) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float col_w = column_width(width, columns);
    // With zero columns the step would be zero and the loop would not end. The last row may hold
    // fewer items than there are columns.
    for (std::size_t first = 0; first < items.size(); first += static_cast<std::size_t>(columns)) {
        const ImVec2 row = ImGui::GetCursorScreenPos();
        float bottom = row.y;
        for (int k = 0; k < columns && first + static_cast<std::size_t>(k) < items.size(); ++k) {
            const float x = row.x + static_cast<float>(k) * (col_w + gap);
            ImGui::SetCursorScreenPos(ImVec2(x, row.y));
            // The id is the item's own index and not its place in the grid, so a field keeps its
            // focus and edit state when the number of columns or the set of shown items changes.
            // It also tells apart the equal labels, such as "##value", that the cells use.
            ImGui::PushID(static_cast<int>(items[first + static_cast<std::size_t>(k)]));
            ImGui::BeginGroup();
            {
                RightEdge edge(x + col_w);
                draw(items[first + static_cast<std::size_t>(k)], col_w);
            }
            ImGui::EndGroup();
            ImGui::PopID();
            // The next row starts below the tallest cell of this one.
            bottom = std::max(bottom, ImGui::GetItemRectMax().y);
        }
        ImGui::SetCursorScreenPos(ImVec2(row.x, bottom));
        ImGui::Dummy(ImVec2(width, 0));
        // The empty item above has already added the normal spacing, so it is taken off again: a
        // gap of 4 with a spacing of 8 asks for -4.
        vspace(gap_after - ImGui::GetStyle().ItemSpacing.y);
    }
}

// Header

void conditions_section(std::string_view model, const CapPage& page, const Palette& pal, float width) {
    label(font_for(FontFamily::Bold, 11.5f), pal.muted, header_kicker(model_display_name(model), page.topic));
    text_at(FontFamily::Bold, 24, pal.text, page.title, width);
    const CapData* cap = page.cap_data;
    // Without the capability's data the card ends after its title; without the formula fonts it
    // ends there too, the plain purpose text included.
    if (!cap) return;
    const MathFonts* fonts = math_fonts();
    if (!fonts) return;
    // Either form of the equation is enough. The widget gets a null tree when only the text
    // segments exist.
    if (cap->math || !cap->eq.empty()) {
        vspace(4);
        std::vector<EqRun> eq;
        eq.reserve(cap->eq.size());
        for (const EqSegment& s : cap->eq) eq.push_back({s.text, s.style});
        Framed frame(width, ImVec2(14, 10), pal.inset, pal.border, 8);
        math_widget(*fonts, cap->math ? &*cap->math : nullptr, eq, pal.text.u32());
    }
    if (!cap->purpose.empty()) {
        vspace(4);
        wrapped_label(style_font(TextStyle::Body), pal.text, cap->purpose, width);
    }
    if (cap->conditions.empty()) return;
    vspace(4);
    bold_heading(pal.muted, "Holds when");
    for (std::size_t i = 0; i < cap->conditions.size(); ++i) {
        const qo::json::Value* tree = nullptr;
        // There may be fewer trees than conditions, or one that fails the check; the widget then
        // gets a null tree beside the condition's plain text.
        if (i < cap->cond_math.size() && cap->cond_math[i] && check_math_tree(*cap->cond_math[i]))
            tree = &*cap->cond_math[i];
        ImGui::PushID(static_cast<int>(i));
        condition_math_widget(*fonts, pal.text.u32(), pal.accent.u32(), tree, cap->conditions[i]);
        ImGui::PopID();
    }
}

// Reading of the question

void reading_section(std::string_view model, const CapPage& page, const Palette& pal, bool own,
                     const std::string& question, const AskReading& reading, float width, PageRequests& req) {
    {
        // Each item's width is given to the row before the item is drawn, and the block ends the
        // row before the question is drawn below it.
        FlowRow row(width);
        ImFont* bold = font_for(FontFamily::Bold, 14.5f);
        row.next(text_size(bold, "Read as:").x);
        label(bold, pal.text, "Read as:");
        row.next(text_size(bold, page.title).x);
        wrapped_label(bold, pal.accent, page.title, std::max(row.right() - ImGui::GetCursorScreenPos().x, 1.0f));
        if (!own) {
            ImFont* small = style_font(TextStyle::Small);
            row.next(text_size(small, "(your choice)").x);
            // On the title's baseline.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::round(bold->Ascent - small->Ascent));
            label(small, pal.muted, "(your choice)");
        }
    }
    // The error and the line of inputs below are shown only when the page is the question's own
    // reading, not one marked as the user's choice.
    italic_label(style_font(TextStyle::Body), pal.muted, question_echo(question), width);
    if (own && !reading.has_answer && !reading.message.empty())
        wrapped_label(style_font(TextStyle::Body), pal.error, shown_sentence(reading.message), width);
    if (own)
        if (auto line = read_inputs_line(reading)) small_text(pal.muted, *line, width);

    const std::vector<const SearchHit*> others = other_readings(reading, model, page.key);
    if (others.empty()) return;
    ImFont* small = style_font(TextStyle::Small);
    FlowRow row(width);
    row.next(text_size(small, "Or read as:").x);
    label(small, pal.muted, "Or read as:");
    for (std::size_t i = 0; i < others.size(); ++i) {
        const SearchHit& hit = *others[i];
        // The model is named only where it differs from this page's, so that equal names from
        // different models can be told apart.
        const std::string text = hit.model == model ? hit.name : fmt::format("{} ({})", hit.name, hit.model_display);
        const float w = text_size(small, text).x;
        row.next(w);
        // The links share one label, so the index gives each its own id.
        ImGui::PushID(static_cast<int>(i));
        if (link("##reading", small, pal.accent, text, std::max(w, row.right() - ImGui::GetCursorScreenPos().x)))
            req.reopen.emplace(std::string(hit.model), hit.key);
        ImGui::PopID();
    }
}

// Form

bool enter_pressed() {
    // A held key counts once, as repeats are turned off. text_field joins this with the field
    // losing the focus in the same frame, since Tab or a click elsewhere takes the focus away as
    // well.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// Writes the chosen symbol straight into the form. inputs_section asks for the shown fields
// afterwards, so a new choice already changes the inputs of the same frame.
void target_picker(CapForm& form, const Palette& pal, float width) {
    FlowRow row(width);
    ImFont* bold = font_for(FontFamily::Bold, 14.5f);
    row.next(text_size(bold, "Find").x);
    ImGui::AlignTextToFramePadding();
    label(bold, pal.text, "Find");
    const float w = std::min(width - 8, 460.0f);
    row.next(w);
    ImGui::SetNextItemWidth(w);
    const std::string shown = target_text(form);
    if (ImGui::BeginCombo("##find", shown.c_str())) {
        for (const FormField& f : form.fields) {
            const bool selected = form.target == f.symbol;
            if (ImGui::Selectable(field_choice_text(f).c_str(), selected)) form.target = f.symbol;
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
}

// The runs hold views of the local text, which therefore has to outlive the layout call.
void input_label(const FormField& field, const Palette& pal, float width) {
    const std::string meaning = field.required ? field.meaning : fmt::format("{} (optional)", field.meaning);
    const TextRun runs[] = {
        {FontFamily::Monospace, text_style(TextStyle::Monospace).size, pal.accent, field.symbol},
        {FontFamily::Proportional, text_style(TextStyle::Small).size, pal.muted, "  "},
        {FontFamily::Proportional, text_style(TextStyle::Small).size, pal.muted, meaning},
    };
    draw_runs(layout_runs(runs, width));
}

// A one-line text field in the monospace style; true when Enter left it in this frame. A paste
// reads as `paste_as` says; a refused one leaves its sentence in `refusal`.
bool text_field(const char* id, const char* hint, std::string& value, float width, bool focus, const Palette& pal,
                const PasteField& paste_as, std::optional<std::string>& refusal, bool& edited) {
    ImGui::PushFont(style_font(TextStyle::Monospace));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 4));
    // Applies to the next item, so it must stay ahead of the input field.
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    {
        // The paste rule holds for this one field only; it ends with the block, before the next
        // widget is drawn.
        PasteScope paste(paste_as, &refusal);
        ImGui::InputTextWithHint(id, hint, &value);
    }
    // Refers to the last item, so it is read before anything else is submitted.
    edited = ImGui::IsItemEdited();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    focus_outline(pal);
    // A one-line field gives up the focus on Enter.
    return ImGui::IsItemDeactivated() && enter_pressed();
}

// Why the last paste into a field was refused, shown below it until its text changes.
using PasteRefusal = std::optional<std::pair<std::string, std::string>>;

// Draws the editor of one input: a list of choices, or a text field, with a unit field beside it
// where there is one. Enter in either text field asks for a computation; picking a choice only
// changes the value.
void input_editor(FormField& field, const Palette& pal, float width, const std::optional<std::string>& notice,
                  PasteRefusal& paste_refusal, PageRequests& req) {
    const float value_w = value_editor_width(width, field);
    // Shared by the value and the unit field, whose refusals are shown in the same place.
    std::optional<std::string> refused;
    bool edited = false;
    if (is_choice_field(field)) {
        ImGui::SetNextItemWidth(value_w);
        const std::string shown = choice_closed_text(field);
        if (ImGui::BeginCombo("##value", shown.c_str())) {
            for (const ChoiceEntry& e : choice_entries(field)) {
                const bool selected = field.value == e.value;
                if (ImGui::Selectable(e.text.c_str(), selected)) field.value = e.value;
                if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
    } else {
        const std::string hint(value_hint(field));
        // The focus is asked for only if a notice names this symbol; an empty notice compares
        // unequal to any symbol.
        if (text_field("##value", hint.c_str(), field.value, value_w, notice == field.symbol, pal,
                       paste_field(field.type_name, field.symbol, field.meaning), refused, edited))
            req.compute = true;
    }
    if (has_unit_editor(field)) {
        ImGui::SameLine();
        bool unit_edited = false;
        if (text_field("##unit", "", field.unit, 84, false, pal, PasteShape::Single, refused, unit_edited))
            req.compute = true;
        edited = edited || unit_edited;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", fmt::format("Unit (any unit of the same kind, e.g. {})", field.unit_hint).c_str());
    }
    // The page holds one refusal, stored with its symbol. A new one replaces it, even one from
    // another field, while an edit clears it only in the field it belongs to. A refusal and an
    // edit in the same frame leave the refusal standing.
    const bool mine = paste_refusal && paste_refusal->first == field.symbol;
    if (refused)
        paste_refusal.emplace(field.symbol, std::move(*refused));
    else if (mine && edited)
        paste_refusal.reset();
    // Asked again instead of using the flag above, because the refusal may have been set or
    // cleared just now.
    if (paste_refusal && paste_refusal->first == field.symbol)
        small_text(pal.error, paste_refusal->second, std::max(width - 8, 60.0f));
}

// A field's text is split into entries, and measured, once per change of the text, not in
// every frame that shows it.
struct ListViewMemo {
    // The type belongs to the key along with the text, as one text can be split differently as a
    // list and as a matrix.
    std::string type_name;
    std::string text;
    // Zero stands for an entry that was not filled yet.
    float text_width = 0;
    std::optional<ListView> view;
};

const ListViewMemo& list_view_memo(const FormField& field) {
    // One entry per symbol: the texts of the pages seen last, never destroyed (the window's
    // lifetime).
    static auto& memos = *new std::unordered_map<std::string, ListViewMemo>();
    // Pages that use the same symbol share an entry, and the comparison below refills it when
    // their texts differ. Further insertions into the map leave this reference valid. There is no
    // lock, so this belongs to the UI thread.
    ListViewMemo& memo = memos[field.symbol];
    if (memo.text != field.value || memo.type_name != field.type_name || memo.text_width == 0) {
        memo.type_name = field.type_name;
        memo.text = field.value;
        memo.text_width = text_size(style_font(TextStyle::Monospace), field.value).x;
        memo.view = list_view(field);
    }
    return memo;
}

// The entries of a list or matrix too wide for its editor, right-aligned in columns after the number
// of the line's first entry (a matrix's row), in an inset box of at most ten lines that scrolls
// (sideways too, for a matrix wider than the column).
void list_view_box(const FormField& field, const Palette& pal, float column) {
    const ListViewMemo& memo = list_view_memo(field);
    // The 12 points are the text field's padding of 6 on each side: an editor of 200 shows up to
    // 188 points of text, and only longer text gets the box.
    if (memo.text_width + 12 <= value_editor_width(column, field)) return;
    const float width = std::max(column - 8, 60.0f);
    const std::optional<ListView>& view = memo.view;
    if (!view) return;
    small_text(view->ragged ? pal.error : pal.muted, view->heading, width);

    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 pad(8, 6);
    const float gap = 14;
    FontAt font(FontFamily::Monospace, 12.5f);
    ImFont* f = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    // 12.5 points give 15.625, rounded to 16.
    const float line_h = std::round(size * 1.25f);
    auto text_w = [&](std::string_view t) {
        return f->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
    };
    std::size_t entries_shown = 0;
    for (const auto& row : view->rows) entries_shown += row.size();
    // Wide enough for the largest number that can appear, an entry's in a list or a row's in a
    // matrix: 120 entries reserve three digits.
    const float gutter = text_w(std::to_string(std::max(entries_shown, view->rows.size()))) + gap;
    // The scrollbar's width is taken off even when none is needed, so the columns do not depend on
    // whether it appears.
    const float room = std::max(width - 2 * pad.x - style.ScrollbarSize - gutter, 1.0f);

    // Lines of cells: a matrix row to a line; a list as many cells to a line as fit.
    std::vector<std::span<const std::string>> lines;
    std::vector<std::size_t> first; // the number of each line's first entry or row
    std::vector<float> col_w;
    if (view->matrix) {
        for (const auto& row : view->rows) {
            first.push_back(lines.size() + 1);
            // The lines are views into the remembered entries, which stay unchanged until the next
            // call of list_view_memo.
            lines.emplace_back(row);
            // Rows of a ragged matrix differ in length; the columns follow the longest one.
            if (row.size() > col_w.size()) col_w.resize(row.size(), 0.0f);
            for (std::size_t j = 0; j < row.size(); ++j) col_w[j] = std::max(col_w[j], text_w(row[j]));
        }
    } else {
        // A list is read from its first row, which must exist.
        const std::vector<std::string>& entries = view->rows.front();
        float cell = 0;
        for (const std::string& e : entries) cell = std::max(cell, text_w(e));
        // n cells need n cells' widths and n - 1 gaps. With a room of 300, cells of 40 and a gap
        // of 14, 314 / 54 is 5.8, so 5 cells take 256 points, while 6 would need 310. At least one
        // cell is placed however wide it is.
        const auto per_line = static_cast<std::size_t>(std::max(1.0f, std::floor((room + gap) / (cell + gap))));
        for (std::size_t k = 0; k < entries.size(); k += per_line) {
            first.push_back(k + 1);
            lines.emplace_back(entries.data() + k, std::min(per_line, entries.size() - k));
        }
        col_w.assign(std::min(per_line, entries.size()), cell);
    }
    float content_w = 0;
    for (float w : col_w) content_w += w + gap;
    // Takes off the gap after the last column; the floor covers a view without columns.
    content_w = std::max(content_w - gap, 0.0f) + gutter;
    // One more line for the closing note, when there is one.
    const std::size_t line_count = lines.size() + (view->more.empty() ? 0 : 1);
    const bool sideways = content_w > room + gutter;
    // 25 lines of 16 points show as ten: 160 plus 12 of padding is 172, and the sideways scrollbar
    // is added so that it does not cover the last line.
    const float height =
        std::min(static_cast<float>(line_count), 10.0f) * line_h + 2 * pad.y + (sideways ? style.ScrollbarSize : 0.0f);

    ImGui::PushStyleColor(ImGuiCol_ChildBg, pal.inset.vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pad);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
    // No vertical spacing, so that a row takes exactly the line height the clipper counts with;
    // otherwise the skipped rows would be misjudged.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 0));
    // A child without a border ignores the window padding unless the flag asks for it.
    ImGui::BeginChild("##list", ImVec2(width, height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | (sideways ? ImGuiWindowFlags_HorizontalScrollbar : 0));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(line_count), line_h);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (static_cast<std::size_t>(i) < lines.size()) {
                const std::string number = std::to_string(first[static_cast<std::size_t>(i)]);
                // Right-aligned, ending one gap before the first column.
                dl->AddText(f, size, ImVec2(at.x + gutter - gap - text_w(number), at.y), pal.muted.u32(), number.data(),
                            number.data() + number.size());
                float x = at.x + gutter;
                const std::span<const std::string> cells = lines[static_cast<std::size_t>(i)];
                for (std::size_t j = 0; j < cells.size(); ++j) {
                    const std::string& c = cells[j];
                    dl->AddText(f, size, ImVec2(x + col_w[j] - text_w(c), at.y), pal.text.u32(), c.data(),
                                c.data() + c.size());
                    x += col_w[j] + gap;
                }
            } else {
                dl->AddText(f, size, at, pal.muted.u32(), view->more.data(), view->more.data() + view->more.size());
            }
            // Moves the cursor on by one line and tells the child how wide its content is, which
            // the text drawn above does not; sideways scrolling depends on it.
            ImGui::Dummy(ImVec2(content_w, line_h));
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

// The toolkit has no spinner: an arc turning with the clock.
void spinner(Rgba colour) {
    const float h = kWidgetHeight;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(h, h));
    const ImVec2 centre(pos.x + h / 2, pos.y + h / 2);
    // Six radians a second is a little under one turn a second; the arc covers three quarters of
    // the circle.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, h / 2 - 4, start, start + IM_PI * 1.5f, 24);
    dl->PathStroke(colour.u32(), 0, 2.5f);
    request_repaint(); // keep turning while the computation runs
}

void form_buttons(bool computing, const Palette& pal, PageRequests& req) {
    const float row_h = 30;
    const float top = ImGui::GetCursorPosY();
    {
        ImGui::PushFont(font_for(FontFamily::Bold, 14.5f));
        ImGui::PushStyleColor(ImGuiCol_Button, kComputeFill.vec4());
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Rgba{0xEA, 0x45, 0x80, 255}.vec4());
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, Rgba{0xC8, 0x25, 0x5F, 255}.vec4());
        ImGui::PushStyleColor(ImGuiCol_Text, kWhite.vec4());
        // The border takes the fill's colour, so the button shows no outline of its own.
        ImGui::PushStyleColor(ImGuiCol_Border, kComputeFill.vec4());
        const float w = std::max(110.0f, ImGui::CalcTextSize("Compute").x + 24);
        // Blocks only the button. Enter in a field still raises the request while a computation
        // runs, and start_compute_on_enter receives it.
        ImGui::BeginDisabled(computing);
        if (ImGui::Button("Compute", ImVec2(w, row_h))) req.compute = true;
        ImGui::EndDisabled();
        ImGui::PopStyleColor(5);
        ImGui::PopFont();
        // Asked after the font is popped, so the tooltip is in the normal font. A disabled item
        // reports no hover without the flag.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Enter");
    }
    ImGui::SameLine();
    {
        ImGui::PushFont(style_font(TextStyle::Button));
        const float w = std::max(80.0f, ImGui::CalcTextSize("Reset").x + 24);
        if (ImGui::Button("Reset", ImVec2(w, row_h))) req.reset = true;
        ImGui::PopFont();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the worked example");
    }
    if (computing) {
        ImGui::SameLine();
        ImGui::SetCursorPosY(top + (row_h - kWidgetHeight) / 2);
        spinner(pal.muted);
    }
    ImGui::SameLine();
    ImFont* small = style_font(TextStyle::Small);
    // Centres the note on the buttons: a 12-point font starts 9 points below the top of the
    // 30-point row.
    ImGui::SetCursorPosY(top + (row_h - small->FontSize) / 2);
    label(small, pal.muted, kOfflineNote);
    // The centred note is shorter than the buttons, so the cursor may end up too high; this brings
    // it below the whole row.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + row_h + ImGui::GetStyle().ItemSpacing.y));
}

void inputs_section(CapPage& page, const Palette& pal, float width, const std::optional<std::string>& notice,
                    PageRequests& req) {
    CapForm& form = page.form;
    text_at(FontFamily::Bold, 17, pal.text, "Compute");
    small_text(pal.muted, form.choose_target ? kTargetInstructions : kFillInstructions, width);
    vspace(6);
    if (form.choose_target) {
        target_picker(form, pal, width);
        vspace(4);
    }
    const std::vector<std::size_t> shown = shown_fields(form);
    in_columns(shown, form_columns(width), width, 4, [&](std::size_t i, float col_w) {
        FormField& field = form.fields[i];
        input_label(field, pal, col_w);
        input_editor(field, pal, col_w, notice, page.paste_refusal, req);
        list_view_box(field, pal, col_w);
    });
    vspace(6);
    form_buttons(page.computing, pal, req);
}

// Outcome

void value_chip(const ValueChip& chip, const Palette& pal, float width) {
    // The space belongs to the unit, so a line may break between number and unit, and a value
    // without a unit ends without a space.
    const std::string unit = chip.unit.empty() ? std::string() : fmt::format(" {}", chip.unit);
    const TextRun runs[] = {
        {FontFamily::Monospace, 17, pal.accent, chip.symbol},
        {FontFamily::Monospace, 17, pal.muted, " = "},
        {FontFamily::Bold, 19, pal.text, chip.text},
        {FontFamily::Proportional, 16, pal.text, unit},
    };
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // Wraps 60 points early to leave room for the copy button at the right.
    if (draw_runs(layout_runs(runs, width - 60))) wrapped_tooltip(chip.hover, pal.text);
    const float bottom = ImGui::GetItemRectMax().y;

    // The copy button sits at the row's right end, level with its top.
    ImGui::PushFont(style_font(TextStyle::Small));
    // The same width a small button gives itself, its label and the padding on both sides, needed
    // here to place it flush right.
    const float button_w = ImGui::CalcTextSize("Copy").x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SetCursorScreenPos(ImVec2(top.x + width - button_w, top.y));
    if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(chip.copy.c_str());
    ImGui::PopFont();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Copy every digit");
    // Continues below the lower of the two, since the text may wrap to several lines or be shorter
    // than the button.
    ImGui::SetCursorScreenPos(ImVec2(top.x, std::max(bottom, ImGui::GetItemRectMax().y)));
    ImGui::Dummy(ImVec2(width, 0));
    if (!chip.meaning.empty()) {
        vspace(-4);
        small_text(pal.muted, chip.meaning, width);
    }
}

void outcome_banner(const ComputeResult& result, const Palette& pal, float width) {
    const BannerView v = banner_view(result);
    text_at(FontFamily::Bold, 17, v.success ? pal.success : pal.error, v.title, width);
    if (!v.success) {
        wrapped_label(style_font(TextStyle::Body), pal.text, v.message, width);
        return;
    }
    for (std::size_t i = 0; i < v.chips.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        {
            // The block closes the frame, and so draws its fill, before the id is popped and the
            // spacing is added.
            Framed chip(width, ImVec2(12, 8), pal.inset, std::nullopt, 8);
            value_chip(v.chips[i], pal, chip.inner_width());
        }
        ImGui::PopID();
        // Leaves chips 2 points apart instead of the normal spacing: with a spacing of 8 this asks
        // for -6, and the line after the loop gives the 6 back for the text that follows.
        vspace(2 - ImGui::GetStyle().ItemSpacing.y);
    }
    vspace(ImGui::GetStyle().ItemSpacing.y - 2);
    if (!v.equation_line.empty()) small_text(pal.muted, v.equation_line, width);
    if (v.assumptions) small_text(pal.muted, *v.assumptions, width);
    small_text(pal.muted, v.elapsed, width);
}

void explanation_section(const std::string& explanation, const Palette& pal, float width) {
    text_at(FontFamily::Bold, 17, pal.text, kExplanationHeading, width);
    wrapped_label(style_font(TextStyle::Body), pal.text, explanation, width);
}

// Figures

void figure_card(const PageFigure& figure, const Palette& pal, float width) {
    text_at(FontFamily::Bold, 15, pal.text, figure.view.title, width);
    // A figure that could not be drawn keeps its card, with its title and caption around the
    // message.
    if (!figure.texture || !figure.view.raster) {
        wrapped_label(style_font(TextStyle::Body), pal.error, kFigureFailedText, width);
    } else {
        // The raster is measured in pixels and the layout in points; this factor converts between
        // them.
        const float scale = pixel_scale();
        const ImVec2 size = figure_display_size(figure.view.raster->width, figure.view.raster->height,
                                                figure_pixel_width(width, scale), scale);
        // On whole pixels: a raster as wide as its picture is then drawn one pixel for one.
        auto snap = [&](float v) { return std::round(v * scale) / scale; };
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Centred in the card first, then moved to the pixel grid: at a scale of 1.5, 100.5 points
        // are 150.75 pixels, which become pixel 151.
        ImGui::SetCursorScreenPos(ImVec2(snap(at.x + std::floor((width - size.x) / 2)), snap(at.y)));
        ImGui::Image(figure.texture.get(), size);
    }
    if (!figure.view.caption.empty()) small_text(pal.muted, figure.view.caption, width);
}

void figures_section(const CapPage& page, const Palette& pal, float width) {
    if (page.figures.empty()) {
        // The absence of figures is mentioned only for a solved result at rest; while computing,
        // or after a failure, nothing is said.
        if (page.result && page.result->solved && !page.computing) small_text(pal.muted, kNoFigureText, width);
        return;
    }
    bold_heading(pal.muted, kFiguresHeading);
    // in_columns works on indices, so all figures are listed in their order.
    std::vector<std::size_t> items(page.figures.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = i;
    in_columns(items, figure_columns(width), width, 8, [&](std::size_t i, float col_w) {
        PageCard card(pal, col_w);
        figure_card(page.figures[i], pal, card.inner_width());
    });
}

} // namespace

void ui::capability_sections(DesktopApp& app, const Palette& pal, float width) {
    CapPage* page = capability_page(app);
    if (!page) return;
    PageRequests req;
    // The notice of an input the question still needs focuses its field in this frame only.
    const std::optional<std::string> notice = std::exchange(app.page_notice, std::nullopt);
    const std::string_view model = page_model(*page);
    // Keeps widget state such as focus and scrolling apart between pages whose fields carry the
    // same labels.
    ImGui::PushID(page->key.c_str());

    // No value means no card; otherwise the value says whether this page is the question's own
    // reading. It may be given only when ask_reading is set, which is dereferenced below.
    if (const std::optional<bool> own = reading_card_own(app.asked_capability, app.ask_reading, model, page->key)) {
        {
            PageCard card(pal, width);
            reading_section(model, *page, pal, *own, app.question_text, *app.ask_reading, card.inner_width(), req);
        }
        vspace(10);
    }
    {
        PageCard card(pal, width);
        conditions_section(model, *page, pal, card.inner_width());
    }
    vspace(10);
    {
        PageCard card(pal, width);
        inputs_section(*page, pal, card.inner_width(), notice, req);
    }
    vspace(10);
    if (page->result) {
        {
            PageCard card(pal, width);
            outcome_banner(*page->result, pal, card.inner_width());
        }
        vspace(10);
        if (page->result->solved && page->result->explanation) {
            {
                PageCard card(pal, width);
                explanation_section(*page->result->explanation, pal, card.inner_width());
            }
            vspace(10);
        }
    }
    figures_section(*page, pal, width);
    ImGui::PopID();

    // The page is changed only after it has been drawn.
    if (req.reset) {
        // The refusal spoke of text that the reset has just replaced.
        reset_form(page->form);
        page->paste_refusal.reset();
    }
    if (req.reset)
        start_compute(app);
    else if (req.compute)
        start_compute_on_enter(app);
    // Comes last of the requests because it can put another page in place of this one; the page
    // pointer is not used after it.
    if (req.reopen) open_with_request(app, req.reopen->first, req.reopen->second);
    // Figures drawn for another width (the window or the side panel was resized) or scheme.
    start_figure_rerender(app);
}

// Repeats the layout of figures_section: the width of one column less the card's margin on both
// sides. With 800 points, two columns and a gap of 8, that is 396 less the two margins. The two
// must change together, or figures are drawn for a width they are not shown at.
std::uint32_t ui::page_figure_width(float width, std::uint32_t drawn) {
    const float card = column_width(width, figure_columns(width)) - 2 * kCardMargin;
    return figure_draw_width(card, pixel_scale(), drawn);
}

} // namespace kavori
