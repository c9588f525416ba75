#pragma once
// The compute module: the capability page's state and form, solving it on a worker thread, and
// turning figure SVG into pixels. Everything here runs headless; the window draws the records.
#include "act/lib.hpp"
#include "model_index.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavori {

struct RasterImage;

// Capability page state and form
// ------------------------------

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

// Compute worker and result messages
// ----------------------------------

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

inline constexpr std::string_view kComputePanicMessage = "This computation stopped unexpectedly. Try other inputs.";
inline constexpr std::string_view kComputeNotStartedMessage = "This computation could not be started.";

// A finished computation.
struct Computed {
    ComputeResult result;
    std::string request_text; // empty after a panic
    std::vector<FigureView> figures;
    std::uint64_t generation = 0;
    bool dark = false; // the theme the figures were drawn for
};

// The page's figures drawn again for another theme.
struct FiguresRedrawn {
    std::vector<FigureView> figures;
    std::uint64_t generation = 0;
    bool dark = false;
    // The figure set the views were copied from (`CapPage::figures_set`).
    std::uint64_t source_set = 0;
};

using WorkerMessage = std::variant<Computed, FiguresRedrawn>;

// The result channel: unbounded, many senders, one receiver; a send never blocks. After each
// send the wake hook runs on the sending thread, so the window's loop can drain the channel at
// once instead of waiting for the user.
class ResultChannel {
  public:
    // Set by the window before any worker starts.
    void set_wake(std::function<void()> wake);
    // Queues the message and wakes the receiver; a closed channel drops it silently.
    void send(WorkerMessage message);
    std::optional<WorkerMessage> try_receive();
    // The receiver is gone: what is queued and what comes later is dropped.
    void close();

  private:
    std::mutex mutex_;
    std::deque<WorkerMessage> queue_;
    std::function<void()> wake_;
    bool closed_ = false;
};
using ResultSender = std::shared_ptr<ResultChannel>;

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
    bool computing = false;
    // Which set of figures is shown: the generation of the computation that drew them (0 for
    // none). A re-render of an earlier set must not bring that set back.
    std::uint64_t figures_set = 0;
    // The scheme of a re-render of the shown set that is under way.
    std::optional<bool> redraw_pending;
};

// A new page for a capability of the installed model: title and documentation from the model
// index, topic from the catalogue, the form from build_form. None, and nothing changes, when the
// model id is not installed or the package lacks the key. Opening a page advances the request
// generation, so a result still on its way for the page shown before is never applied to it.
std::unique_ptr<CapPage> open_capability_page(std::string_view model_id, std::string_view key, bool dark,
                                              std::uint64_t& request_generation);

// Every worker thread of the application has this stack.
inline constexpr std::size_t kWorkerStack = std::size_t{64} << 20;

// Starts a detached thread with the given stack; false when the system refuses it.
bool spawn_detached(std::function<void()> body, std::size_t stack_bytes = kWorkerStack);

// Starts a thread for a body; false when it could not be started.
using Spawner = std::function<bool(std::function<void()> body)>;

// What one compute worker owns.
struct ComputeJob {
    ResultSender sender;
    CapForm form; // a copy: edits made while the worker runs change nothing
    const ModelSource* source = nullptr;
    std::uint64_t generation = 0;
    bool dark = false;
};

// Starts a computation of the page's form on a worker of its own: advances the generation,
// marks the page computing and hands the worker a copy of the form. When the thread cannot be
// started the page stops computing and shows INTERNAL_ERROR kComputeNotStartedMessage.
void start_compute(CapPage& page, std::uint64_t& request_generation, const ResultSender& sender, bool dark,
                   const Spawner& spawn = {});

// The worker's body: computes, draws the figures of a solved answer, turns any panic into an
// INTERNAL_ERROR result, and sends one Computed message.
void compute_thread(ComputeJob job);

// Gives figure views their textures, on the UI thread.
using FigureUploader = std::function<std::vector<PageFigure>(std::vector<FigureView>)>;

// Applies one message to the capability page on show (null when another page is shown). Only a
// message of the current generation counts; any other is dropped whole. True when applied.
bool apply_worker_message(CapPage* page, std::uint64_t request_generation, WorkerMessage message,
                          const FigureUploader& upload);

// Silences the standard-error report of panics caught on workers (the self-test's quiet runs).
void set_panic_reports(bool on);

// Solve request and answer handling
// ---------------------------------

// The form written as a solve request, with the explanation's view of the inputs that were sent.
struct FormRequest {
    std::string text;                   // {"key","inputs","target"}, compact
    qo::json::Value explanation_inputs; // symbol → {"value","unit"}
};
FormRequest write_solve_request(const CapForm& form);

// The JSON value that stands for a field's trimmed value text in the explanation object.
qo::json::Value typed_value(const FormField& field, std::string_view v);

// The whole computation of one form except the figures: (result, request text). Never fails.
std::pair<ComputeResult, std::string> compute_request(const ModelSource& source, const CapForm& form);

// Reads a request text, solves it, remembers a solved answer for this thread's figures, and
// writes the answer text.
std::string solve_json_text(const qo::Model& model, std::string_view request_text);

// What the page shows of an answer text. `cap` and `explain` are the capability's index records
// (none when the index lacks them); `explanation_inputs` comes with the request.
ComputeResult result_from_answer(std::string_view answer_text, const CapForm& form, const CapData* cap,
                                 const Explain* explain, const qo::json::Value& explanation_inputs, double elapsed_ms);

// The figures' key of a request: the compact text of [key, inputs, target], null when absent.
std::string figure_cache_key(const qo::json::Value& request);

// This thread's last solved answer, kept so the figures that follow on the same thread reuse it
// instead of solving again: a copy of the outcome, the figure key of its request and the work
// steps the solve took.
struct CachedAnswer {
    qo::Outcome outcome;
    std::string key;
    std::uint64_t steps = 0;
};
// None when the last solve on this thread was not solved, or nothing was solved here yet.
const CachedAnswer* cached_answer();

// Up to four figures of a solved request; none until the figure planner is part of the build.
std::vector<FigureView> make_figures(const ModelSource& source, std::string_view request_text, bool dark, float scale);

// Figure rasteriser (raster.cpp)
// ------------------------------
// Figures arrive as SVG documents; the window shows images, so every figure is rasterised on a
// worker thread. Nothing here keeps state between calls except the shared SVG options.

// A rasterised figure: straight-alpha RGBA, rows top to bottom, exactly width × height × 4 bytes.
struct RasterImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;  // 1 to kMaxRasterSide
    std::uint32_t height = 0; // 1 to kMaxRasterSide
};

inline constexpr std::uint32_t kMaxRasterSide = 4096;

// The parser's options: a private font database holding only the embedded DejaVu Sans, Sans Bold
// and Sans Mono, made the process's current font configuration. Built once, by the first caller
// of any thread, before any render; read-only afterwards.
struct SvgOptions {
    bool ready = false;  // false when the private fonts could not be set up; nothing is drawn then
    std::string problem; // why not, in a sentence
};
const SvgOptions& svg_options();

// Draws `svg` at `scale` (2.0 in the window, 1.0 in the self-test); none when the text is empty
// or is not a readable SVG document. Sides are cut to kMaxRasterSide pixels.
std::optional<RasterImage> rasterise_svg(std::string_view svg, bool dark, float scale);

// The single text scan before parsing: numbers of geometric attributes limited to ±100000, and
// far-out polylines in path data clipped to a box around the 520 × 340 canvas.
std::string rewrite_svg_attributes(std::string_view svg);
// The dark theme's lighter greys for the three text and tick colours of the figures' stylesheet.
std::string dark_svg_colours(std::string_view svg);

// Path data: absolute M/L polylines with a coordinate beyond ±3000 are clipped to x in
// [-4000, 4520] and y in [-4000, 4340]; other path data only has its numbers clamped.
std::string rewrite_path(std::string_view d);
// Every number of an attribute value passed through clamp_svg_number; the rest unchanged.
std::string clamp_svg_numbers(std::string_view value);
// Appends the number token, or its form limited to ±100000 ("0" for an infinite one).
void clamp_svg_number(std::string_view token, std::string& out);
// Two decimals without trailing zeros: 12.5, 3.14, 100000, -0 for -0.001.
std::string format_trimmed(double v);

} // namespace kavori
