/*
 * Turns page state into the texts, choices and sizes that the cards show, without drawing
 * anything. A computed result becomes a banner whose chips carry a short text, a clipboard text
 * and a hover text for each value. The form functions work from the fields and target of a
 * CapForm, and the list view reads a typed value back into its entries. The figure functions
 * convert between points and pixels, with pixel_scale as the number of pixels to a point. Apart
 * from reset_form, which writes to the form it is given, the functions return new values or views.
 */
#include "page_view.hpp"

#include "model_index.hpp"
#include "paste.hpp"
#include "raster.hpp"

#include "qo/model/coerce.hpp"
#include "qo/text/user_list.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavori {

std::string_view outcome_title(std::string_view outcome) {
    // The titles are string literals, so the returned view stays valid for as long as a BannerView
    // keeps it.
    static constexpr std::pair<std::string_view, std::string_view> kTitles[] = {
        {"SOLVED", "Answer"},
        {"AMBIGUOUS", "More than one reading"},
        {"OUT_OF_SCOPE", "Outside this model"},
        {"NEEDS_INPUT", "A value is missing"},
        {"INVALID_INPUT", "An input cannot be used"},
        {"UNRECOGNIZED_FORMAT", "Not understood"},
    };
    for (const auto& [code, title] : kTitles)
        if (code == outcome) return title;
    return "Not computed";
}

std::string format_elapsed(double ms) {
    if (ms < 1) return fmt::format("{:.2f} ms", ms);
    if (ms < 100) return fmt::format("{:.1f} ms", ms);
    return fmt::format("{:.0f} ms", ms);
}

std::string shown_value_text(std::string_view text) {
    const TextCut c = cut_text(text, kMaxShownValueChars);
    if (!c.cut()) return std::string(text);
    return fmt::format("{} \u2026", c.head);
}

std::string copied_value_text(const ValueRow& row) {
    if (row.unit.empty()) return row.copy_text;
    return fmt::format("{} {}", row.copy_text, row.unit);
}

std::string hovered_value_text(std::string_view copy_text) {
    // Numbers and texts are shown as they are; only the compact JSON of a list or object is spaced.
    const bool spaced = copy_text.starts_with('[') || copy_text.starts_with('{');
    // A number or plain text is copied here and the loop below does not run; a list or object
    // starts empty and is built up character by character.
    std::string out(spaced ? std::string_view() : copy_text);
    bool in_string = false;
    for (std::size_t i = 0; spaced && i < copy_text.size(); ++i) {
        const char c = copy_text[i];
        out += c;
        if (in_string) {
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string. Commas inside strings get no space: ["a,b",2] becomes ["a,b",
            // 2].
            if (c == '\\' && i + 1 < copy_text.size()) out += copy_text[++i];
            if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == ',') {
            out += ' ';
        }
    }
    // A tooltip taller than the window would be cut off at its edge without a sign: a long list
    // ends after its last whole item within the limit, and " …" says there is more to copy.
    const TextCut c = cut_text(out, kMaxShownValueChars);
    if (!c.cut()) return out;
    // The cut may fall inside a number, which would then read as a different one. Going back to
    // the last comma and keeping it turns a head of "[1, 2, 3" into "[1, 2, …". A head without
    // such a comma is shown as cut.
    const std::size_t item_end = spaced ? c.head.rfind(", ") : std::string::npos;
    return fmt::format("{} \u2026", item_end == std::string::npos ? c.head : c.head.substr(0, item_end + 1));
}

BannerView banner_view(const ComputeResult& result) {
    BannerView v;
    v.title = outcome_title(result.outcome);
    v.success = result.solved;
    // An unsolved result returns with only its title and message, so chips, equation, assumptions
    // and elapsed time stay empty.
    if (!result.solved) {
        v.message = shown_sentence(result.message);
        return v;
    }
    // The initialisers follow the member order of ValueChip. All six are strings, so a swapped
    // pair would still compile and show the wrong text.
    for (const ValueRow& row : result.values)
        v.chips.push_back({row.symbol, shown_value_text(row.text), row.unit, row.meaning, copied_value_text(row),
                           hovered_value_text(row.copy_text)});
    v.equation_line = result.equation_line;
    if (!result.assumptions.empty()) v.assumptions = fmt::format("Assumes: {}", fmt::join(result.assumptions, "; "));
    v.elapsed = fmt::format("Computed in {} on this computer.", format_elapsed(result.elapsed_ms));
    return v;
}

std::string model_display_name(std::string_view model) {
    const IndexModel* m = find_model(catalogue(), model);
    return m ? m->display : std::string(model);
}

// The reading of the question

std::optional<bool> reading_card_own(const std::optional<std::pair<std::string_view, std::string>>& asked,
                                     const std::optional<AskReading>& reading, std::string_view model,
                                     std::string_view key) {
    if (!asked || asked->first != model || asked->second != key || !reading) return std::nullopt;
    auto names_page = [&](const SearchHit& hit) { return hit.model == model && hit.key == key; };
    // Tested before the alternatives, so the reading's own capability gives true even if it is
    // listed among them as well.
    if (names_page(reading->hit)) return true;
    for (const SearchHit& alt : reading->alternatives)
        if (names_page(alt)) return false;
    return std::nullopt;
}

std::optional<std::string> read_inputs_line(const AskReading& reading) {
    if (reading.inputs.empty()) return std::nullopt;
    std::vector<std::string> parts;
    for (const AskInput& in : reading.inputs)
        parts.push_back(in.unit.empty() ? fmt::format("{} = {}", in.symbol, in.value)
                                        : fmt::format("{} = {} {}", in.symbol, in.value, in.unit));
    return fmt::format("Read from the question: {}.", fmt::join(parts, ", "));
}

// The form

int form_columns(float available) { return static_cast<int>(std::clamp(std::floor(available / 330.0f), 1.0f, 3.0f)); }

// Returns positions in form.fields, so an edit reaches the field itself. With fields P, i, n and
// target i the result is 0 and 2; it has to be computed again when the target changes.
std::vector<std::size_t> shown_fields(const CapForm& form) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < form.fields.size(); ++i)
        if (!form.target || form.fields[i].symbol != *form.target) out.push_back(i);
    return out;
}

bool has_unit_editor(const FormField& field) { return !field.unit_hint.empty() && field.unit_hint != "1"; }

// With 300 points available the editor is 196 wide beside a unit editor and 292 without one; at
// 100 points the floor of 60 applies beside a unit editor.
float value_editor_width(float available, const FormField& field) {
    const float unit_room = has_unit_editor(field) ? 96.0f : 0.0f;
    return std::max(available - unit_room - 8.0f, 60.0f);
}

std::string field_choice_text(const FormField& field) {
    return fmt::format("{} \u2014 {}", field.symbol, field.meaning);
}

std::string target_text(const CapForm& form) {
    if (!form.target) return {};
    for (const FormField& f : form.fields)
        if (f.symbol == *form.target) return field_choice_text(f);
    // A target that is not among the fields is shown by its bare symbol.
    return *form.target;
}

bool is_choice_field(const FormField& field) { return field.type_name == "boolean" || field.type_name == "choice"; }

std::string choice_closed_text(const FormField& field) {
    if (!field.value.empty()) return field.value;
    // An empty value means that nothing is chosen, which is why the default entry of
    // choice_entries carries an empty value and then shows as the default text here.
    return std::string(field.required ? kChooseText : kDefaultText);
}

std::vector<ChoiceEntry> choice_entries(const FormField& field) {
    std::vector<ChoiceEntry> out;
    // A required field gets no default entry, so the list offers no way back to an empty value.
    if (!field.required) out.push_back({std::string(kDefaultText), ""});
    if (field.type_name == "boolean") {
        for (const char* b : {"true", "false"}) out.push_back({b, b});
    } else {
        for (const std::string& c : field.choices) out.push_back({c, c});
    }
    return out;
}

std::string_view value_hint(const FormField& field) {
    // The list and matrix examples come first, so an optional vector shows its format rather than
    // the note about the default.
    if (field.type_name == "vector") return "e.g. 1, 2, 3";
    if (field.type_name == "matrix") return "e.g. [[1, 2], [3, 4]]";
    return field.required ? "" : "leave empty for the default";
}

namespace {

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

} // namespace

std::optional<ListView> list_view(const FormField& field) {
    const bool matrix = field.type_name == "matrix";
    if (!matrix && field.type_name != "vector") return std::nullopt;
    // A text beyond what a field holds is refused by the computation, unread.
    if (field_too_long(field.value)) return std::nullopt;
    // The entries as the engine's coercion reads the text; a list that reads two ways shows none.
    const auto read =
        qo::read_user_list(field.value, matrix ? qo::ListShape::table : qo::ListShape::list, qo::ListSource::typed);
    if (!read) return std::nullopt;

    ListView view;
    view.matrix = matrix;
    std::size_t total = 0, shown = 0, width = 0;
    bool rectangular = true;
    // The loop runs over all rows even after the display limit, because the heading and the ragged
    // flag describe the whole value. The limit counts entries, not rows: a 50 × 100 matrix shows 4
    // rows and reports 4600 more entries.
    for (std::size_t i = 0; i < read->rows.size(); ++i) {
        const auto& row = read->rows[i];
        if (i == 0) width = row.size();
        rectangular = rectangular && row.size() == width;
        total += row.size();
        if (shown >= kMaxListViewEntries) continue;
        std::vector<std::string>& entries = view.rows.emplace_back();
        // begin and end are offsets into field.value, so each entry keeps the spelling the user
        // typed. The limit can also end a row partway.
        for (std::size_t k = 0; k < row.size() && shown < kMaxListViewEntries; ++k, ++shown)
            entries.emplace_back(field.value, row[k].begin, row[k].end - row[k].begin);
    }
    // Brackets without entries give no view, rather than an empty box under a heading.
    if (total == 0) return std::nullopt;
    if (!matrix)
        view.heading = counted(total, "entry", "entries");
    else if (rectangular)
        view.heading =
            fmt::format("{} \u00D7 {}", counted(read->rows.size(), "row", "rows"), counted(width, "column", "columns"));
    else
        view.heading = fmt::format("{} of different lengths", counted(read->rows.size(), "row", "rows"));
    view.ragged = matrix && !rectangular;
    if (total > shown)
        view.more = fmt::format("\u2026 and {} more {}", total - shown, total - shown == 1 ? "entry" : "entries");
    return view;
}

// Uses the copies stored when the form was built, so neither the package nor the index is read
// again.
void reset_form(CapForm& form) {
    for (FormField& f : form.fields) {
        f.value = f.example_value;
        f.unit = f.example_unit;
    }
    form.target = form.default_target;
}

// Figures

int figure_columns(float available) { return available >= 900.0f ? 2 : 1; }

std::uint32_t figure_pixel_width(float available, float pixel_scale) {
    // The cap is 1.6 × 520 = 832 points, so a card 1000 points wide at scale 2 asks for 1664
    // pixels, subject to kMaxRasterSide.
    const float pixels = std::floor(std::min(available, 1.6f * kFigureUnits) * pixel_scale);
    // Written as a negated comparison because NaN fails every ordered comparison; zero and
    // negative widths end here too.
    if (!(pixels >= 1.0f)) return 1; // NaN too
    // Limited before the conversion, since converting a float beyond the integer's range is
    // undefined.
    return static_cast<std::uint32_t>(std::min(pixels, static_cast<float>(kMaxRasterSide)));
}

std::uint32_t figure_draw_width(float available, float pixel_scale, std::uint32_t drawn) {
    return available > 0.0f ? figure_pixel_width(available, pixel_scale) : drawn; // NaN keeps it too
}

ImVec2 figure_display_size(std::uint32_t width, std::uint32_t height, std::uint32_t shown, float pixel_scale) {
    // Both values are divisors below, so a raster without width or an unusable scale gives an
    // empty size.
    if (width == 0 || !(pixel_scale > 0.0f)) return ImVec2(0, 0);
    const float w = static_cast<float>(shown);
    // A raster of 1000 × 500 shown 800 pixels wide at scale 2 measures 400 × 200 points.
    return ImVec2(w / pixel_scale, w * static_cast<float>(height) / static_cast<float>(width) / pixel_scale);
}

} // namespace kavori
