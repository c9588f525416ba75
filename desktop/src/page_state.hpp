#pragma once
// The state of an open capability page: its form, its figures and the result it shows.
#include "model_index.hpp"

#include "act/lib.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo {
struct Model;
}

namespace kavori {

struct RasterImage;

// One input of a capability's form.
struct FormField {
    std::string symbol;
    std::string meaning;
    std::string unit_hint; // SI unit of the input's kind; empty when the package lacks the kind
    std::string type_name; // "number" when the package gives no type
    std::vector<std::string> choices;
    std::string value; // what the user edits
    std::string unit;
    std::string example_value; // as built
    std::string example_unit;
    bool required = false;
};

struct CapForm {
    std::string key;
    std::vector<FormField> fields; // the package's input order
    std::optional<std::string> target;
    std::optional<std::string> default_target;
    std::string_view model = act::kModelId;
    bool choose_target = false; // relations only
};

// A copy of the SI unit text of the package kind, or empty when the package has no such kind.
std::string kind_si_unit(const qo::Model& model, std::string_view kind);

// The form of a relation or procedure of the installed model, prefilled with the worked example
// of its index entry; none when the package has no such key.
std::optional<CapForm> build_form(std::string_view key);
// The same from any package of the family, with the capability's index record when there is one.
// A relation's form lets the user choose the quantity to find.
std::optional<CapForm> build_form(const qo::Model& model, const CapData* cap, std::string_view key,
                                  std::string_view model_id);

// One figure as the workers make it: its texts, its SVG (kept to rasterise it again for another
// theme) and its pixels, shared between copies; none when rasterising failed.
struct FigureView {
    std::string slug;
    std::string title;
    std::string caption;
    std::string svg;
    std::shared_ptr<const RasterImage> raster;
};

// A figure on the page. The texture handle's pointer is the toolkit's texture id and its deleter
// frees the texture, so dropping the last handle frees it; null when the view has no raster.
struct PageFigure {
    std::shared_ptr<void> texture;
    FigureView view;
};

// One computed value as the page shows it.
struct ValueRow {
    std::string symbol;
    std::string meaning;
    std::string text;      // short: 6 significant digits for a number with a point or exponent
    std::string copy_text; // every digit, as the answer wrote it
    std::string unit;      // empty for "1"
};

// What the page shows of one computation.
struct ComputeResult {
    std::string outcome;
    std::string message;
    std::vector<ValueRow> values;
    std::string equation_line;
    std::vector<std::string> assumptions;
    std::optional<std::string> explanation;
    double elapsed_ms = 0;
    bool solved = false;
};

// How a set of figures is drawn: for which scheme, and how many pixels wide (0: at twice the
// figures' own size, before the window has laid out a page to show them in).
struct FigureLook {
    bool dark = false;
    std::uint32_t width = 0;
    bool operator==(const FigureLook&) const = default;
};

// The state of one open capability page.
struct CapPage {
    std::string key;
    std::string title;
    std::string topic;
    CapForm form;
    std::vector<PageFigure> figures;
    std::optional<ComputeResult> result;
    std::optional<std::string> request_text;
    const ModelSource* source = nullptr;
    const CapData* cap_data = nullptr; // none when the index lacks the key
    bool figures_dark = false;
    std::uint32_t figures_width = 0; // the width the shown figures were drawn at (FigureLook)
    bool computing = false;
    // Which set of figures is shown: the generation of the computation that drew them (0 for
    // none). A re-render of an earlier set must not bring that set back.
    std::uint64_t figures_set = 0;
    // The look of the re-render of the shown set that is under way; one at a time.
    std::optional<FigureLook> redraw_pending;
    // A paste that a field refused: the field's symbol and why, shown below it until it changes.
    std::optional<std::pair<std::string, std::string>> paste_refusal;
    // The solve request of the newest computation while it runs: a repeated Enter on the same
    // inputs starts nothing new.
    std::string running_request;
};

// A new page for a capability of the installed model: title and documentation from the model
// index, topic from the catalogue, the form from build_form. None, and nothing changes, when the
// model id is not installed or the package lacks the key. Opening a page advances the request
// generation, so a result still on its way for the page shown before is never applied to it.
std::unique_ptr<CapPage> open_capability_page(std::string_view model_id, std::string_view key, bool dark,
                                              std::uint64_t& request_generation);

} // namespace kavori
