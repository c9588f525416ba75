/*
 * Solves a page's form away from the UI thread and brings the answer back to the page.
 * start_compute numbers the request and hands a copy of the form to compute_thread, which solves
 * it, draws the figures and sends one message through the ResultChannel. The receiver takes
 * messages out with try_receive and passes them to apply_worker_message, which compares their
 * generation with the current one and drops late results. The worker never touches the page, so
 * the two sides share little more than the channel's locked queue and the model source, which must
 * outlive the worker. Figures are drawn on the thread that solved the request, because the solved
 * answer is remembered there.
 */
#include "compute.hpp"

#include "model_index.hpp"
#include "paste.hpp"
#include "raster.hpp"
#include "search.hpp"

#include "qo/figures/plan.hpp"
#include "qo/model/pack.hpp"
#include "qo/runtime/value.hpp"
#include "qo/solve/explain.hpp"
#include "qo/solve/limits.hpp"
#include "qo/solve/solve.hpp"
#include "qo/support/panic.hpp"
#include "qo/text/json.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>
#include <mpfr.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

namespace kavori {

namespace json = qo::json;

namespace {

json::Value text_or_null(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); }

// Gives an empty string when v is no object, the member is missing or it holds something other
// than text, so callers cannot tell these cases apart.
std::string text_member(const json::Value& v, std::string_view key) {
    const json::Value* m = v.is_object() ? v.find(key) : nullptr;
    return m && m->is_string() ? m->as_string() : std::string();
}

// Sets the member, replacing an earlier one of the same name.
void put(json::Value& object, std::string_view key, json::Value v) {
    for (auto& [k, old] : object.as_object())
        if (k == key) {
            // The member keeps its place in the object; with two fields of one symbol the later
            // value wins.
            old = std::move(v);
            return;
        }
    object.push(std::string(key), std::move(v));
}

// Folds only A to Z and compares other bytes as they are, so the result does not depend on the
// locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

ComputeResult failure(std::string_view outcome, std::string_view message) {
    ComputeResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// Atomic because workers read it while another thread may set it.
std::atomic<bool> g_panic_reports{true};

// Takes ownership of the heap body that spawn_detached passes in. Nothing here catches exceptions,
// and one that left the body would end the program.
void* run_body(void* p) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
    (*body)();
    // The body and what it captured are destroyed first, so their destructors have run before the
    // thread's caches are freed.
    body.reset();
    // MPFR keeps caches per thread; this thread is about to end.
    mpfr_free_cache();
    return nullptr;
}

std::vector<PageFigure> without_textures(std::vector<FigureView> figures) {
    std::vector<PageFigure> out;
    out.reserve(figures.size());
    for (FigureView& f : figures) out.push_back(PageFigure{nullptr, std::move(f)});
    return out;
}

} // namespace

// The result channel

void ResultChannel::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

// The hook is copied under the lock but called after its release, so it may call try_receive at
// once without waiting on a mutex its own thread holds. A closed channel neither queues nor wakes.
void ResultChannel::send(WorkerMessage message) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        queue_.push_back(std::move(message));
        wake = wake_;
    }
    if (wake) wake();
}

std::optional<WorkerMessage> ResultChannel::try_receive() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    WorkerMessage m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

void ResultChannel::close() {
    // Declared before the lock and so destroyed after it: the dropped messages, with their
    // figures, are freed once the mutex is released.
    std::deque<WorkerMessage> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
}

// The compute worker

bool spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // On the heap because the new thread may still need it after this call returns. Once
    // pthread_create succeeds run_body owns it; until then it belongs to this function, which
    // deletes it on failure.
    auto* heap_body = new std::function<void()>(std::move(body));
    pthread_t thread;
    const bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                    pthread_create(&thread, &attr, run_body, heap_body) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) delete heap_body;
    return ok;
}

void set_panic_reports(bool on) { g_panic_reports = on; }

namespace {

// The refusal of the first field beyond what a field holds, found without reading any text.
std::optional<ComputeResult> oversized_field(const CapForm& form) {
    // The target's own field is skipped because it is never sent, so a long text left in it does
    // not block the computation.
    for (const FormField& field : form.fields)
        if (!(form.target && field.symbol == *form.target) && field_too_long(field.value))
            return failure("INVALID_INPUT", field_too_long_text(field.symbol, kMaxFieldBytes));
    return std::nullopt;
}

} // namespace

void start_compute(CapPage& page, std::uint64_t& request_generation, const ResultSender& sender, bool dark,
                   const Spawner& spawn, std::uint32_t figure_width) {
    // Advanced even when the form is then refused. An earlier worker may still be running, and its
    // result would otherwise match the generation and replace the refusal.
    const std::uint64_t generation = ++request_generation;
    // No worker answers this generation: its result is shown at once.
    auto finish = [&](ComputeResult result) {
        page.computing = false;
        page.running_request.clear();
        page.result = std::move(result);
        page.request_text = std::string();
        page.figures.clear();
        page.figures_dark = dark;
        page.figures_width = figure_width;
    };
    // A field too long for the engine is refused here, before its request is written on this thread.
    if (std::optional<ComputeResult> refusal = oversized_field(page.form)) {
        finish(std::move(*refusal));
        return;
    }
    page.computing = true;
    // Kept so that computing_same_inputs can compare the form as it is later with what was sent.
    page.running_request = write_solve_request(page.form).text;
    // std::function needs a copyable body, so the job sits behind a shared pointer. The body moves
    // the job out and must therefore run only once.
    auto job = std::make_shared<ComputeJob>(ComputeJob{sender, page.form, page.source, generation, dark, figure_width});
    std::function<void()> body = [job] { compute_thread(std::move(*job)); };
    const bool started = spawn ? spawn(std::move(body)) : spawn_detached(std::move(body));
    if (!started) finish(failure("INTERNAL_ERROR", kComputeNotStartedMessage));
}

void compute_thread(ComputeJob job) {
    Computed message;
    // Copied before anything can throw, so that a failure message also carries the current
    // generation; without it the page would drop the message and stay computing.
    message.generation = job.generation;
    message.dark = job.dark;
    message.figure_width = job.figure_width;
    // Any exception here is a defect of the computation, not of the window: it ends this
    // computation with a plain failure and never the program.
    try {
        if (!job.source) qo::panic("a computation without a model");
        auto [result, request_text] = compute_request(*job.source, job.form);
        // This must follow compute_request on the same thread and use the same request text, so
        // that the figures can reuse the answer just solved.
        if (result.solved)
            message.figures = make_figures(*job.source, request_text, job.dark, window_figure_size(job.figure_width));
        message.result = std::move(result);
        message.request_text = std::move(request_text);
    } catch (...) {
        if (g_panic_reports) {
            std::string what = "unknown";
            try {
                // Throwing again inside the handler gives access to the exception's text; a type
                // not derived from std::exception is reported as "unknown".
                throw;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "a computation panicked: %s\n", what.c_str());
        }
        // A failure while drawing figures also lands here, so even a solved result is given up and
        // the whole computation counts as failed.
        message.result = failure("INTERNAL_ERROR", kComputePanicMessage);
        message.request_text.clear();
        message.figures.clear();
    }
    if (job.sender) job.sender->send(std::move(message));
}

bool apply_worker_message(CapPage* page, std::uint64_t request_generation, WorkerMessage message,
                          const FigureUploader& upload) {
    if (!page) return false;
    auto textures = [&](std::vector<FigureView> figures) {
        return upload ? upload(std::move(figures)) : without_textures(std::move(figures));
    };
    if (auto* redrawn = std::get_if<FiguresRedrawn>(&message)) {
        // A re-render of a set that has been replaced since would bring old figures back.
        if (redrawn->generation != request_generation || redrawn->source_set != page->figures_set) return false;
        page->figures = textures(std::move(redrawn->figures));
        page->figures_dark = redrawn->dark;
        page->figures_width = redrawn->figure_width;
        page->redraw_pending.reset();
        return true;
    }
    auto& computed = std::get<Computed>(message);
    // The page stays computing here, since the newer request has yet to answer.
    if (computed.generation != request_generation) return false;
    page->computing = false;
    page->running_request.clear();
    page->result = std::move(computed.result);
    page->request_text = std::move(computed.request_text);
    page->figures = textures(std::move(computed.figures));
    page->figures_dark = computed.dark;
    page->figures_width = computed.figure_width;
    // A figure set is known by the generation that computed it; a redraw replaces the pictures but
    // leaves this number alone.
    page->figures_set = computed.generation;
    // A redraw still pending was meant for the figures just replaced.
    page->redraw_pending.reset();
    return true;
}

// The solve request and its answer

json::Value typed_value(const FormField& field, std::string_view v) {
    // Text other than true or false in a boolean field falls through and is read like that of any
    // other field.
    if (field.type_name == "boolean") {
        if (equals_ignoring_ascii_case(v, "true")) return true;
        if (equals_ignoring_ascii_case(v, "false")) return false;
    }
    const bool negative = v.starts_with('-');
    const std::string_view rest = (negative || v.starts_with('+')) ? v.substr(1) : v;
    if (qo::utext::is_ascii_digits(rest)) {
        // Leading zeros go but the last digit stays: "-007" becomes -7, "+5" becomes 5 and "000"
        // becomes 0. The digits are handed on as text, so a long integer is not rounded through a
        // double.
        std::size_t zeros = 0;
        while (zeros + 1 < rest.size() && rest[zeros] == '0') ++zeros;
        return json::Value::number((negative ? "-" : "") + std::string(rest.substr(zeros)));
    }
    // Any other decimal text ("2.5", "-.5", "1e3") is a float; everything else stays a text.
    auto d = qo::parse_decimal_text(v);
    // JSON has no infinity or NaN, so a value that is not finite stays a text.
    if (d && std::isfinite(*d)) return json::Value::from_double(*d);
    return json::Value(v);
}

// Builds two views of the same fields: value 2.5 with unit m is sent as the text "2.5 m" and
// explained as the number 2.5 with the unit "m" apart. The target and blank fields appear in
// neither.
FormRequest write_solve_request(const CapForm& form) {
    json::Value inputs = json::Object{};
    json::Value explained = json::Object{};
    for (const FormField& f : form.fields) {
        if (form.target && f.symbol == *form.target) continue;
        const std::string_view v = trim_space(f.value);
        // An empty field is not sent: the engine sees the input as missing.
        if (v.empty()) continue;
        // A field whose hint is empty or "1" takes no unit, so whatever its unit text holds is
        // left out.
        const std::string_view u =
            (f.unit_hint.empty() || f.unit_hint == "1") ? std::string_view() : trim_space(f.unit);
        std::string sent(v);
        if (!u.empty()) {
            sent += ' ';
            sent += u;
        }
        put(inputs, f.symbol, json::Value(std::move(sent)));
        json::Value entry = json::Object{};
        entry.push("value", typed_value(f, v));
        entry.push("unit", json::Value(u));
        put(explained, f.symbol, std::move(entry));
    }
    json::Value request = json::Object{};
    request.push("key", json::Value(form.key));
    request.push("inputs", std::move(inputs));
    request.push("target", text_or_null(form.target));
    return {json::write(request), std::move(explained)};
}

ComputeResult result_from_answer(std::string_view answer_text, const CapForm& form, const CapData* cap,
                                 const Explain* explain, const json::Value& explanation_inputs, double elapsed_ms) {
    auto parsed = json::parse(answer_text);
    // Text that does not parse ends up as a value that is no object, which gives the outcome
    // INTERNAL_ERROR below.
    const json::Value answer = parsed ? std::move(*parsed) : json::Value();
    ComputeResult r;
    const json::Value* outcome = answer.is_object() ? answer.find("outcome") : nullptr;
    r.outcome = outcome && outcome->is_string() ? outcome->as_string() : std::string("INTERNAL_ERROR");
    r.message = text_member(answer, "message");
    r.elapsed_ms = elapsed_ms;
    r.solved = r.outcome == "SOLVED";
    // Only an object can hold the outcome SOLVED, so the lookups below may call find on the answer
    // directly.
    if (!r.solved) return r;

    // The answer's rows: its values, or else its one primary value.
    struct Row {
        std::string symbol;
        json::Value value;
        std::string unit;
    };
    std::vector<Row> rows;
    const json::Value* values = answer.find("values");
    const json::Value* value = answer.find("value");
    // Each item is an array of symbol, value and unit. Missing or mistyped parts keep their
    // defaults, and an empty list falls back to the single value.
    if (values && values->is_array() && !values->as_array().empty()) {
        for (const json::Value& item : values->as_array()) {
            Row row;
            if (item.is_array()) {
                const auto& a = item.as_array();
                if (!a.empty() && a[0].is_string()) row.symbol = a[0].as_string();
                if (a.size() > 1) row.value = a[1];
                if (a.size() > 2 && a[2].is_string()) row.unit = a[2].as_string();
            }
            rows.push_back(std::move(row));
        }
    } else if (value && !value->is_null()) {
        Row row;
        const json::Value* target = answer.find("target");
        // The symbol comes from the answer's target, else the form's target, else the plain word
        // "value".
        row.symbol = target && target->is_string() ? target->as_string()
                     : form.target                 ? *form.target
                                                   : std::string("value");
        row.value = *value;
        row.unit = text_member(answer, "unit");
        rows.push_back(std::move(row));
    }

    for (const Row& row : rows) {
        ValueRow v;
        v.symbol = row.symbol;
        // The form's own wording is preferred; the index outputs are searched only when no field
        // has this symbol.
        bool found = false;
        for (const FormField& f : form.fields)
            if (f.symbol == row.symbol) {
                v.meaning = f.meaning;
                found = true;
                break;
            }
        if (!found && cap)
            for (const Output& o : cap->outputs)
                if (o.symbol == row.symbol) {
                    v.meaning = o.meaning;
                    break;
                }
        switch (row.value.kind()) {
        case json::Kind::Null: v.text = "none"; break;
        case json::Kind::Bool: v.text = row.value.as_bool() ? "true" : "false"; break;
        default: {
            auto shown = qo::value_text(row.value);
            v.text = shown ? std::move(*shown) : json::write(row.value);
        }
        }
        // Copying takes the number's own text, which can differ from the display text made above.
        if (row.value.is_number())
            v.copy_text = row.value.number_text();
        else if (row.value.is_string())
            v.copy_text = row.value.as_string();
        else
            v.copy_text = json::write(row.value);
        // Only the displayed unit is blanked; the row keeps "1", and the explanation below
        // receives it.
        v.unit = row.unit == "1" ? std::string() : row.unit;
        r.values.push_back(std::move(v));
    }

    const std::string name = text_member(answer, "name");
    const std::string equation = text_member(answer, "equation");
    r.equation_line = (equation.empty() || equation == name) ? name : fmt::format("{}: {}", name, equation);

    if (const json::Value* a = answer.find("assumptions"); a && a->is_array())
        for (const json::Value& item : a->as_array())
            if (item.is_string()) r.assumptions.push_back(item.as_string());

    if (explain) {
        json::Value outputs = json::Object{};
        for (const Row& row : rows) {
            json::Value entry = json::Object{};
            entry.push("value", row.value);
            entry.push("unit", json::Value(row.unit));
            put(outputs, row.symbol, std::move(entry));
        }
        json::Value object = json::Object{};
        object.push("inputs", explanation_inputs.is_object() ? explanation_inputs : json::Value(json::Object{}));
        object.push("outputs", std::move(outputs));
        // The standard explanation is tried first. The short one serves when the standard is
        // missing, empty or cannot be filled from these values; if both fail, the explanation is
        // left unset.
        for (const auto* t : {&explain->standard, &explain->short_}) {
            if (!*t || (*t)->empty()) continue;
            if (auto filled = qo::fill_explanation(**t, object)) {
                r.explanation = std::move(*filled);
                break;
            }
        }
    }
    return r;
}

// Compares request texts, so edits that do not reach the request, such as spaces around a value,
// still count as the same inputs.
bool computing_same_inputs(const CapPage& page) {
    // A form with a field too long never runs, and is not written out to be compared.
    return page.computing && !oversized_field(page.form) && page.running_request == write_solve_request(page.form).text;
}

std::pair<ComputeResult, std::string> compute_request(const ModelSource& source, const CapForm& form) {
    // A value beyond the size a field holds is refused before anything reads it.
    if (std::optional<ComputeResult> refusal = oversized_field(form)) return {std::move(*refusal), std::string()};
    const qo::Model& model = source.model();
    FormRequest request = write_solve_request(form);
    // Only the engine's work is timed, not writing the request or reading the answer.
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = solve_json_text(model, request.text);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    const CapData* cap = nullptr;
    const Explain* explain = nullptr;
    // Other models get no index records, so their results carry no explanation and take meanings
    // from the form's fields alone.
    if (source.id == kInstalledModel) {
        if (const ModelIndex* index = model_index(source.id)) {
            cap = find_cap(*index, form.key);
            explain = find_explain(*index, form.key);
        }
    }
    ComputeResult result = result_from_answer(answer, form, cap, explain, request.explanation_inputs, elapsed.count());
    return {std::move(result), std::move(request.text)};
}

// The callback stores the outcome for the figures drawn later on this thread.
std::string solve_json_text(const qo::Model& model, std::string_view request_text) {
    return qo::answer_solve_request(model, request_text,
                                    [](const json::Value& request, const qo::Outcome& outcome, std::uint64_t steps) {
                                        qo::figures::remember_answer(request, outcome, steps);
                                    });
}

// A width of 640 gives 1.0 and 640; a width of 0 sets no width and gives 2.0 instead.
RasterSize window_figure_size(std::uint32_t width) { return width > 0 ? RasterSize{1.0f, width} : RasterSize{2.0f, 0}; }

std::vector<FigureView> make_figures(const ModelSource& source, std::string_view request_text, bool dark,
                                     RasterSize size) {
    const std::string text = qo::figures::figures_json(source.model(), request_text);
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_array()) return {};
    std::vector<FigureView> views(parsed->as_array().size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const json::Value& object = parsed->as_array()[i];
        FigureView& view = views[i];
        view.svg = text_member(object, "svg");
        view.slug = text_member(object, "slug");
        view.title = text_member(object, "title");
        view.caption = text_member(object, "caption");
        // When the SVG cannot be rasterised the view stays in the list with its texts but without
        // a raster, so the figures keep their order and number.
        if (auto image = rasterise_svg(view.svg, dark, size))
            view.raster = std::make_shared<const RasterImage>(std::move(*image));
    }
    return views;
}

} // namespace kavori
