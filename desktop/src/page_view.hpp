#pragma once
// What the capability page's cards show (header, reading of the question, form, outcome and
// figures), computed from the page's state without drawing: app/page.cpp draws it.
#include "page_state.hpp"
#include "search.hpp"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavori {

// Fixed texts

inline constexpr std::string_view kFillInstructions =
    "Fill in the inputs (prefilled with a worked example), then press Compute.";
inline constexpr std::string_view kTargetInstructions =
    "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute.";
inline constexpr std::string_view kChooseText = "\u2014 choose \u2014";
inline constexpr std::string_view kDefaultText = "\u2014 default \u2014";
inline constexpr std::string_view kOfflineNote = "Runs on this computer, offline.";
inline constexpr std::string_view kFiguresHeading = "Figures for these inputs";
inline constexpr std::string_view kNoFigureText = "No figure is drawn for these inputs.";
inline constexpr std::string_view kFigureFailedText = "This figure could not be drawn.";
inline constexpr std::string_view kExplanationHeading = "What this means";
inline constexpr std::size_t kMaxShownValueChars = 1500;

// What the cards show

// The banner's first line for an outcome code ("Answer" for "SOLVED", "Not computed" for any
// code it does not know).
std::string_view outcome_title(std::string_view outcome);
// "0.50 ms", "12.3 ms", "250 ms": two decimals below 1, one below 100, none from there on.
std::string format_elapsed(double ms);
// A value's text as its chip shows it: beyond 1500 characters, the first 1500 and " …".
std::string shown_value_text(std::string_view text);
// What the copy button puts on the clipboard: every digit, and the unit after a space.
std::string copied_value_text(const ValueRow& row);
// The full-digit text shown on hover: a list or object with a space after each of its commas, so
// that the tooltip wraps between items rather than inside a number; beyond 1500 characters it ends
// after its last whole item and " …", so that the tooltip fits the window.
std::string hovered_value_text(std::string_view copy_text);

struct ValueChip {
    std::string symbol;
    std::string text; // cut for showing
    std::string unit;
    std::string meaning;
    std::string copy;  // the clipboard text
    std::string hover; // every digit
};

// The outcome banner of one result, top to bottom.
struct BannerView {
    std::string_view title;
    bool success = false;
    std::string message; // shown alone when the result is not solved
    std::vector<ValueChip> chips;
    std::string equation_line;
    std::optional<std::string> assumptions; // "Assumes: …"
    std::string elapsed;                    // "Computed in … on this computer."
};
BannerView banner_view(const ComputeResult& result);

// The catalogue's display name of a model, or its id when the catalogue lacks it.
std::string model_display_name(std::string_view model);

// The reading of the question

// Whether the page shows the reading card: none when the question did not open this page or its
// reading names neither this capability nor it among its alternatives; true for the reading's own
// capability, false for an alternative the user chose.
std::optional<bool> reading_card_own(const std::optional<std::pair<std::string_view, std::string>>& asked,
                                     const std::optional<AskReading>& reading, std::string_view model,
                                     std::string_view key);
// "Read from the question: P = 1000 USD, i = 0.05." or none without read inputs.
std::optional<std::string> read_inputs_line(const AskReading& reading);

// The form

// Columns of inputs: floor(A / 330), between 1 and 3.
int form_columns(float available);
// The fields shown in the form, in order: all but the target's own.
std::vector<std::size_t> shown_fields(const CapForm& form);
// A field has a unit editor when its unit hint is neither empty nor "1".
bool has_unit_editor(const FormField& field);
// The value editor's width: max(A - 96 - 8, 60) beside a unit editor, else max(A - 8, 60).
float value_editor_width(float available, const FormField& field);
// "P — amount".
std::string field_choice_text(const FormField& field);
// What the closed "Find" drop-down shows.
std::string target_text(const CapForm& form);
// The editor of a field: a drop-down for booleans and choices, a text field otherwise.
bool is_choice_field(const FormField& field);
// What a closed drop-down shows: the value, else "— choose —" or "— default —".
std::string choice_closed_text(const FormField& field);
// One entry of a drop-down: its text and the value a click gives (empty for the default entry).
struct ChoiceEntry {
    std::string text;
    std::string value;
};
std::vector<ChoiceEntry> choice_entries(const FormField& field);
// The hint shown in an empty text field.
std::string_view value_hint(const FormField& field);
// Back to the worked example: every value and unit as built, and the first target.
void reset_form(CapForm& form);

// A list or matrix too wide for its one-line editor is shown again below it, whole: its entries as
// the computation will read them, a matrix one row to a line, in a box that scrolls.
inline constexpr std::size_t kMaxListViewEntries = 400;
struct ListView {
    std::string heading;                        // "100 entries", "10 rows × 10 columns"
    std::vector<std::vector<std::string>> rows; // a list is one row
    bool matrix = false;
    bool ragged = false; // a matrix whose rows differ in length, which the computation refuses
    std::string more;    // "… and 4600 more entries" beyond kMaxListViewEntries, else empty
};
// None for fields of other types and for values without entries.
std::optional<ListView> list_view(const FormField& field);

// Figures

// Columns of figures: two from 900 points on, else one.
int figure_columns(float available);
// The figures' own width in user units.
inline constexpr float kFigureUnits = 520;
// The width in pixels at which a figure is shown in a card `available` points wide, with
// `pixel_scale` pixels to the point: the card's width, at most 1.6 times the figure's own, in
// whole pixels. Figures are drawn that wide, so that the screen shows their pixels one for one.
std::uint32_t figure_pixel_width(float available, float pixel_scale);
// The width in pixels at which the page has its figures drawn, for cards `available` points wide:
// figure_pixel_width, except that cards without a positive width (a minimised window, whose
// display has no size) change nothing, and the figures keep `drawn`, the width they have.
std::uint32_t figure_draw_width(float available, float pixel_scale, std::uint32_t drawn);
// A figure's picture in points: `shown` pixels wide, in its raster's proportions; a raster drawn
// `shown` pixels wide keeps its own size.
ImVec2 figure_display_size(std::uint32_t width, std::uint32_t height, std::uint32_t shown, float pixel_scale);

} // namespace kavori
