#pragma once
// The window's state, what opens and computes its pages, and the frame that draws it.
#include "app/events.hpp"
#include "app/launch.hpp"
#include "compute.hpp"
#include "search.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavori {

// The capability page's records (CapPage, CapForm, FormField), the worker messages and the result
// channel live in the compute module.

struct HomePage {};
struct ModelOverviewPage {
    std::string model;
};
// The page on show; replacing it drops what the old one owned.
using Page = std::variant<HomePage, ModelOverviewPage, std::unique_ptr<CapPage>>;

// What the window remembers between frames beyond the application's own state.
struct UiMemory {
    std::size_t last_hit_index = static_cast<std::size_t>(-1);
    std::vector<std::string> last_hit_keys;
    bool last_query_blank = true;
    ImVec2 display_size{0, 0}; // the last with an area: a minimised window has none
};

// The whole state of the window.
struct DesktopApp {
    Page page = HomePage{};
    ResultSender result_tx = std::make_shared<ResultChannel>();
    std::shared_ptr<ResultChannel> result_rx = result_tx;
    std::string search_text;
    std::string question_text;
    // Why the last paste into the question field was refused, shown below it until it changes.
    std::optional<std::string> question_refusal;
    float question_refusal_height = 0; // as drawn in the last frame
    // Why the last paste into the search box was refused, shown below it until its text changes.
    std::optional<std::string> search_refusal;
    std::optional<AskReading> ask_reading;
    // The card of the last question belongs to the page on show: the notice of a question that
    // opened no page, or the reading card of the page it opened (asked_capability). Both leave
    // with that page (show_page).
    std::optional<HomeNotice> home_notice;
    std::optional<std::string> page_notice;
    std::optional<std::pair<std::string_view, std::string>> asked_capability;
    std::optional<std::pair<std::string, std::string>> reveal_capability;
    std::size_t hit_index = 0;
    std::uint64_t request_generation = 0;
    // The width in pixels at which the page column shows figures, as laid out in the last frame
    // (0 before the first): computations and re-renders draw them that wide.
    std::uint32_t figure_width = 0;
    bool dark = true;
    bool focus_search = false;
    bool about_open = false;
    bool scroll_to_top = false;
    UiMemory ui;
    // How computations start: on a detached worker of their own unless a test hands its own.
    Spawner spawn;
};

CapPage* capability_page(DesktopApp& app);
// The model id of a page: its source's, or the installed model's for a page without one.
std::string_view page_model(const CapPage& page);

// Installs fonts and theme on the current GUI context, builds the state, starts the warm-up
// worker and applies --ask or --open.
std::unique_ptr<DesktopApp> create_app(LaunchOptions opts, std::optional<bool> desktop_dark);
// The warm-up worker's body: builds the model and the reader's index ahead of the first question.
void warm_up();

// One frame: worker results, palette, keys, top panel, side panel, central panel, About window.
void per_frame_update(DesktopApp& app, const FrameKeys& keys);
// Applies every message on the result channel (the first step of a frame).
void apply_worker_messages(DesktopApp& app);

// Every change of the page on show: the page is replaced, and the card of the question asked on
// it, or of the question that opened it, leaves with it.
void show_page(DesktopApp& app, Page page);
// Opens a capability page, computing its worked example at once when asked.
void open_capability(DesktopApp& app, std::string_view model, std::string_view key, bool compute_now);
// Opens the page that the stored question reading names, filled from the reading.
void open_with_request(DesktopApp& app, std::string_view model, std::string_view key);
// Submits the application's question text: a notice, or the page the question names.
void ask_from_home(DesktopApp& app);

// What a page opened for a question does once its form holds the reading: compute at once, or
// focus the input the question still needs (none: focus nothing).
struct RequestFill {
    bool compute = false;
    std::optional<std::string> notice;
};
// Fills the form from the reading: its target, the read values (and their units where the input
// has one), every other input emptied. `same` is true on the page of the reading's own
// capability. A form that takes none of the read inputs on another capability's page keeps its
// worked example and computes it.
RequestFill fill_form_from_reading(CapForm& form, const AskReading& reading, bool same);
// Starts a computation of the capability page on show; nothing on any other page.
void start_compute(DesktopApp& app);
// The same for Enter, Ctrl+Enter and the Compute request: nothing while the page is computing
// the inputs its form holds now.
void start_compute_on_enter(DesktopApp& app);

struct ColumnLayout {
    float width;
    float margin;
};
// The central column: min(A - 14, 1180) wide, centred, for an available width A.
ColumnLayout content_column_layout(float available);
// Columns of topic cards on the overview: floor(A / 360), between 1 and 3.
int topic_columns(float available);
// The question field's desired width for the width left in the top bar row.
float question_field_width(float available);

// The search box's keys while it has the focus: Down, then Up, then Esc (which clears the text).
void apply_search_keys(const FrameKeys& keys, std::size_t hit_count, std::size_t& hit_index, std::string& text);

} // namespace kavori
