#pragma once
// The compute module: solving a capability page's form on a worker thread and drawing its figures
// (raster.hpp turns their SVG into pixels). Everything here runs headless; the window draws the
// records.
#include "page_state.hpp"
#include "raster.hpp"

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

// Compute worker and result messages

inline constexpr std::string_view kComputePanicMessage = "This computation stopped unexpectedly. Try other inputs.";
inline constexpr std::string_view kComputeNotStartedMessage = "This computation could not be started.";

// A finished computation.
struct Computed {
    ComputeResult result;
    std::string request_text; // empty after a panic
    std::vector<FigureView> figures;
    std::uint64_t generation = 0;
    bool dark = false;              // the theme the figures were drawn for
    std::uint32_t figure_width = 0; // and their width (FigureLook)
};

// The page's figures drawn again for another theme or width.
struct FiguresRedrawn {
    std::vector<FigureView> figures;
    std::uint64_t generation = 0;
    bool dark = false;
    // The figure set the views were copied from (`CapPage::figures_set`).
    std::uint64_t source_set = 0;
    std::uint32_t figure_width = 0;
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
    std::uint32_t figure_width = 0; // the width the page shows its figures at (FigureLook)
};

// Starts a computation of the page's form on a worker of its own: advances the generation,
// marks the page computing and hands the worker a copy of the form. When the thread cannot be
// started the page stops computing and shows INTERNAL_ERROR kComputeNotStartedMessage. Its
// figures are drawn for the scheme and `figure_width` pixels wide (FigureLook).
void start_compute(CapPage& page, std::uint64_t& request_generation, const ResultSender& sender, bool dark,
                   const Spawner& spawn = {}, std::uint32_t figure_width = 0);

// Whether the page is computing the inputs its form holds now (the newest computation's).
bool computing_same_inputs(const CapPage& page);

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

// Up to four figures of a solved request, rasterised for the theme at the size; the answer this
// thread has just solved for the same request is reused.
std::vector<FigureView> make_figures(const ModelSource& source, std::string_view request_text, bool dark,
                                     RasterSize size);
// The size a figure of the window is drawn at for a FigureLook's width.
RasterSize window_figure_size(std::uint32_t width);

} // namespace kavori
