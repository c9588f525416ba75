// The capability page's form, the compute worker with its result messages, and the solve request
// and answer handling.
#include "compute.hpp"
#include "model_index.hpp"
#include "paste.hpp"
#include "raster.hpp"

#include "figures/planner.hpp"
#include "qo/model/pack.hpp"
#include "qo/support/panic.hpp"
#include "qo/text/json.hpp"
#include "qo/text/num.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using kavori::CapForm;
using kavori::CapPage;
using kavori::Computed;
using kavori::ComputeResult;
using kavori::FormField;
using kavori::ResultChannel;
namespace json = qo::json;

const kavori::ModelSource& installed() { return kavori::installed_sources()[0]; }

// A channel whose receiver can wait for the next message.
struct WaitingChannel {
    std::shared_ptr<ResultChannel> channel = std::make_shared<ResultChannel>();
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;

    WaitingChannel() {
        channel->set_wake([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        });
    }
    // The messages of `count` wakes, in arrival order.
    std::vector<kavori::WorkerMessage> wait_for(int count) {
        std::unique_lock lock(mutex);
        woken.wait(lock, [&] { return wakes >= count; });
        std::vector<kavori::WorkerMessage> out;
        while (auto m = channel->try_receive()) out.push_back(std::move(*m));
        return out;
    }
};

FormField field(std::string symbol, std::string value, std::string unit_hint = "", std::string unit = "",
                std::string type = "number") {
    FormField f;
    f.symbol = std::move(symbol);
    f.value = std::move(value);
    f.unit_hint = std::move(unit_hint);
    f.unit = std::move(unit);
    f.type_name = std::move(type);
    return f;
}

// The form

TEST(CapabilityForm, EveryCapabilityIsPrefilledWithItsWorkedExample) {
    const kavori::ModelIndex* index = kavori::model_index("actuarial_science");
    ASSERT_NE(index, nullptr);
    const qo::Model& model = installed().model();
    for (const qo::ProcedureSpec& proc : model.procedures) {
        SCOPED_TRACE(proc.key);
        auto form = kavori::build_form(proc.key);
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(form->key, proc.key);
        EXPECT_EQ(form->model, "actuarial_science");
        EXPECT_FALSE(form->target.has_value());
        EXPECT_FALSE(form->choose_target);
        const kavori::CapData* cap = kavori::find_cap(*index, proc.key);
        ASSERT_NE(cap, nullptr);
        ASSERT_EQ(form->fields.size(), proc.inputs.size());
        for (std::size_t i = 0; i < proc.inputs.size(); ++i) {
            const FormField& f = form->fields[i];
            EXPECT_EQ(f.symbol, proc.inputs[i].symbol);
            EXPECT_EQ(f.meaning, proc.inputs[i].meaning);
            EXPECT_EQ(f.value, cap->example.at(f.symbol).first);
            EXPECT_EQ(f.value, f.example_value);
            EXPECT_EQ(f.unit, f.example_unit);
            EXPECT_EQ(f.unit_hint, ""); // the kind "number" is not one of the package's kinds
            EXPECT_TRUE(f.required);
        }
    }

    auto av = kavori::build_form("act_accumulated_value");
    ASSERT_TRUE(av.has_value());
    std::vector<std::string> values;
    for (const FormField& f : av->fields) values.push_back(f.symbol + "=" + f.value + "|" + f.unit + "|" + f.type_name);
    EXPECT_EQ(values, (std::vector<std::string>{"P=1000||number", "i=0.05||number", "t=10||number"}));
    auto rate = kavori::build_form("act_nominal_to_effective_rate");
    ASSERT_TRUE(rate.has_value());
    EXPECT_EQ(rate->fields[2].type_name, "choice");
    EXPECT_FALSE(rate->fields[2].choices.empty());

    EXPECT_FALSE(kavori::build_form("act_no_such_capability").has_value());
    EXPECT_FALSE(kavori::build_form("").has_value());
}

TEST(CapabilityForm, KindSiUnit) {
    const qo::Model& model = installed().model();
    EXPECT_EQ(kavori::kind_si_unit(model, "acceleration"), "m/s^2");
    EXPECT_EQ(kavori::kind_si_unit(model, "number"), "");
    EXPECT_EQ(kavori::kind_si_unit(model, "Acceleration"), "");
}

TEST(CapabilityPage, OpensWithTitleTopicAndFormAndAdvancesTheGeneration) {
    std::uint64_t generation = 4;
    auto page = kavori::open_capability_page("actuarial_science", "act_accumulated_value", true, generation);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(generation, 5u);
    EXPECT_EQ(page->title, "Accumulated and present value of a single amount");
    EXPECT_EQ(page->topic, "Interest theory");
    EXPECT_EQ(page->form.fields.size(), 3u);
    EXPECT_EQ(page->source, &installed());
    ASSERT_NE(page->cap_data, nullptr);
    EXPECT_EQ(page->cap_data->name, page->title);
    EXPECT_TRUE(page->figures_dark);
    EXPECT_FALSE(page->computing);
    EXPECT_FALSE(page->result.has_value());

    // Refused openings change nothing, the generation included.
    EXPECT_EQ(kavori::open_capability_page("physics", "act_accumulated_value", true, generation), nullptr);
    EXPECT_EQ(kavori::open_capability_page("actuarial_science", "act_nothing", true, generation), nullptr);
    EXPECT_EQ(generation, 5u);
}

// The solve request

TEST(SolveRequest, WritesTheFormInOrderAsTexts) {
    auto av = kavori::build_form("act_accumulated_value");
    ASSERT_TRUE(av.has_value());
    EXPECT_EQ(kavori::write_solve_request(*av).text,
              R"({"key":"act_accumulated_value","inputs":{"P":"1000","i":"0.05","t":"10"},"target":null})");

    struct Case {
        std::string name;
        CapForm form;
        std::string request;
    };
    const Case cases[] = {
        {"every field empty sends no inputs",
         {"k", {field("a", ""), field("b", " \u00a0 ")}, {}, {}, "m", false},
         R"({"key":"k","inputs":{},"target":null})"},
        {"values are trimmed",
         {"k", {field("P", "  1000 \t")}, {}, {}, "m", false},
         R"({"key":"k","inputs":{"P":"1000"},"target":null})"},
        {"a unit is sent only with a real SI unit hint",
         {"k",
          {field("a", "1", "1", "kg"), field("b", "2", "", "kg"), field("v", "3", "m/s", " km/h "),
           field("w", "4", "m/s", "  ")},
          {},
          {},
          "m",
          false},
         R"({"key":"k","inputs":{"a":"1","b":"2","v":"3 km/h","w":"4"},"target":null})"},
        {"the target's field is not sent",
         {"k", {field("x", "1"), field("y", "2")}, "y", "y", "m", true},
         R"({"key":"k","inputs":{"x":"1"},"target":"y"})"},
        {"texts are escaped",
         {"k\"", {field("s", "a\\b\n\x01")}, {}, {}, "m", false},
         R"({"key":"k\"","inputs":{"s":"a\\b\n\u0001"},"target":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kavori::write_solve_request(c.form).text, c.request);
    }
}

TEST(SolveRequest, ExplanationInputsCarryTypedValuesAndSentUnits) {
    CapForm form{"k", {field("P", " 007 "), field("v", "3", "m/s", "km/h"), field("e", "")}, {}, {}, "m", false};
    EXPECT_EQ(json::write(kavori::write_solve_request(form).explanation_inputs),
              R"({"P":{"value":7,"unit":""},"v":{"value":3,"unit":"km/h"}})");
}

TEST(SolveRequest, TypedValue) {
    struct Case {
        std::string type;
        std::string v;
        std::string json;
    };
    const Case cases[] = {
        {"boolean", "TRUE", "true"},
        {"boolean", "fAlse", "false"},
        {"number", "TRUE", R"("TRUE")"},
        {"number", "007", "7"},
        {"number", "-0", "-0"},
        {"number", "-000", "-0"},
        {"number", "+42", "42"},
        {"number", "0", "0"},
        {"number", "1e3", "1000.0"},
        {"number", "1e999", R"("1e999")"},
        {"number", ".5", "0.5"},
        {"number", "5%", R"("5%")"},
        {"number", "-2.50", "-2.5"},
        {"number", "+", R"("+")"},
        {"number", "1e5e3", R"("1e5e3")"},
        {"number", "e5", R"("e5")"},
        {"number", "1,000", R"("1,000")"},
        {"number", "12345678901234567890123", "12345678901234567890123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.v);
        EXPECT_EQ(json::write(kavori::typed_value(field("x", "", "", "", c.type), c.v)), c.json);
    }
}

// The answer

TEST(SolveAnswer, ResultRowsLineAndAssumptions) {
    CapForm form{"k", {field("P", "1")}, {}, {}, "m", false};
    form.fields[0].meaning = "amount";
    kavori::CapData cap;
    cap.outputs = {{"AV", "accumulated value", ""}, {"P", "not this one", ""}};
    const json::Value no_inputs = json::Object{};

    struct Row {
        std::string symbol, meaning, text, copy, unit;
    };
    struct Case {
        std::string name;
        std::string answer;
        std::optional<std::string> form_target;
        std::vector<Row> rows;
        std::string line;
    };
    const Case cases[] = {
        {"values in answer order, meanings from the form then the index",
         R"({"outcome":"SOLVED","message":"","value":1628.894626777442,"unit":null,"values":[["AV",1628.894626777442,""],["P",1000,"1"],["zz","text","USD"]],"name":"N","equation":"E"})",
         {},
         {{"AV", "accumulated value", "1628.89", "1628.894626777442", ""},
          {"P", "amount", "1000", "1000", ""},
          {"zz", "", "text", "text", "USD"}},
         "N: E"},
        {"an empty values list falls back to the value under the answer's target",
         R"({"outcome":"SOLVED","message":"","value":2.5,"unit":"m","values":[],"target":"x","name":"N","equation":"N"})",
         "y",
         {{"x", "", "2.5", "2.5", "m"}},
         "N"},
        {"then under the form's target",
         R"({"outcome":"SOLVED","message":"","value":2,"unit":"1"})",
         "y",
         {{"y", "", "2", "2", ""}},
         ""},
        {"then under value",
         R"({"outcome":"SOLVED","message":"","value":-0,"unit":null,"name":"N","equation":""})",
         {},
         {{"value", "", "0", "-0", ""}},
         "N"},
        {"no value, no rows", R"({"outcome":"SOLVED","message":"","value":null,"unit":null})", {}, {}, ""},
        {"null, booleans, lists and malformed items",
         R"({"outcome":"SOLVED","message":"","value":null,"unit":null,"values":[["a",null,""],["b",true,""],["c",[1,2.5],""],["d"],5,["e",{"re":1}]]})",
         {},
         {{"a", "", "none", "null", ""},
          {"b", "", "true", "true", ""},
          {"c", "", "[1, 2.5]", "[1,2.5]", ""},
          {"d", "", "none", "null", ""},
          {"", "", "none", "null", ""},
          {"e", "", "{re: 1}", R"({"re":1})", ""}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.target = c.form_target;
        ComputeResult r = kavori::result_from_answer(c.answer, form, &cap, nullptr, no_inputs, 1.5);
        EXPECT_EQ(r.outcome, "SOLVED");
        EXPECT_TRUE(r.solved);
        EXPECT_EQ(r.elapsed_ms, 1.5);
        ASSERT_EQ(r.values.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.values[i].symbol, c.rows[i].symbol);
            EXPECT_EQ(r.values[i].meaning, c.rows[i].meaning);
            EXPECT_EQ(r.values[i].text, c.rows[i].text);
            EXPECT_EQ(r.values[i].copy_text, c.rows[i].copy);
            EXPECT_EQ(r.values[i].unit, c.rows[i].unit);
        }
        EXPECT_EQ(r.equation_line, c.line);
        EXPECT_FALSE(r.explanation.has_value());
    }

    ComputeResult a = kavori::result_from_answer(
        R"({"outcome":"SOLVED","message":"","value":1,"unit":null,"assumptions":["0 < i < 1",3,"t >= 0"]})", form,
        nullptr, nullptr, no_inputs, 0);
    EXPECT_EQ(a.assumptions, (std::vector<std::string>{"0 < i < 1", "t >= 0"}));
}

TEST(SolveAnswer, ExplanationTakesTheFirstTemplateThatFills) {
    const CapForm form{"k", {field("P", "1000"), field("v", "3", "m/s", "km/h")}, {}, {}, "m", false};
    const kavori::FormRequest request = kavori::write_solve_request(form);
    const std::string answer =
        R"({"outcome":"SOLVED","message":"","value":1628.894626777442,"unit":null,"values":[["AV",1628.894626777442,""]]})";
    struct Case {
        std::string name;
        std::optional<std::string> standard, short_, text;
    };
    const std::vector<Case> cases = {
        {"standard", "{in:P} grows to {out:AV} at {val:v}.", "short", "1000 grows to 1628.89 at 3 km/h."},
        {"short when the standard does not fill", "{out:missing}", "AV = {val:AV}", "AV = 1628.89"},
        {"short when the standard is empty", "", "{unit:v}", "km/h"},
        {"short when the standard is absent", std::nullopt, "{in:P}", "1000"},
        {"none when neither fills", "{in:AV}", "{unit:P}", std::nullopt},
        {"none without templates", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kavori::Explain explain{c.standard, c.short_};
        ComputeResult r = kavori::result_from_answer(answer, form, nullptr, &explain, request.explanation_inputs, 0);
        EXPECT_EQ(r.explanation, c.text);
    }
}

TEST(SolveAnswer, AnythingButSolvedKeepsOnlyOutcomeAndMessage) {
    const CapForm form{"k", {}, {}, {}, "m", false};
    const json::Value no_inputs = json::Object{};
    struct Case {
        std::string answer, outcome, message;
    };
    const Case cases[] = {
        {R"({"outcome":"NEEDS_INPUT","message":"I need i.","value":3,"values":[["x",1,""]],"name":"N"})", "NEEDS_INPUT",
         "I need i."},
        {R"({"outcome":"solved","message":""})", "solved", ""},
        {R"({"outcome":5,"message":["m"]})", "INTERNAL_ERROR", ""},
        {"not json", "INTERNAL_ERROR", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ComputeResult r = kavori::result_from_answer(c.answer, form, nullptr, nullptr, no_inputs, 2);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.solved);
        EXPECT_TRUE(r.values.empty());
        EXPECT_EQ(r.equation_line, "");
        EXPECT_TRUE(r.assumptions.empty());
    }
}

TEST(SolveAnswer, RequestThatIsNotJson) {
    const std::string answer = kavori::solve_json_text(installed().model(), "{\"key\":");
    auto parsed = json::parse(answer);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->as_object().size(), 2u);
    EXPECT_EQ(parsed->find("outcome")->as_string(), "UNRECOGNIZED_FORMAT");
    EXPECT_TRUE(parsed->find("message")->as_string().starts_with("not a JSON request: "));
}

// The installed package with a stand-in for the field's procedures: every output of the
// procedure gets a value of its own, and the self-check passes.
qo::Model model_with_stand_in_procedures() {
    qo::Model model = installed().model();
    const qo::Model* spec = &installed().model();
    model.native_dispatcher = [spec](std::string_view key,
                                     const qo::ArgMap& args) -> std::expected<qo::NativeOutput, qo::NativeFailure> {
        qo::NativeOutput out;
        for (const qo::ProcedureSpec& p : spec->procedures) {
            if (p.key != key) continue;
            for (const qo::InputSpec& in : p.inputs)
                if (!args.contains(in.symbol)) return std::unexpected(qo::NativeFailure{});
            for (std::size_t i = 0; i < p.outputs.size(); ++i)
                out.entries.emplace_back(p.outputs[i].symbol, json::Value::from_double(0.25 + static_cast<double>(i)));
            return out;
        }
        return std::unexpected(qo::NativeFailure{});
    };
    return model;
}

const qo::Model& stand_in_model() {
    static const qo::Model model = model_with_stand_in_procedures();
    return model;
}

// The installed model's id and index with the stand-in procedures.
const kavori::ModelSource kStandInSource{"actuarial_science", stand_in_model, ""};

TEST(SolveAnswer, EveryWorkedExampleSolvesThroughTheForm) {
    const qo::Model model = model_with_stand_in_procedures();
    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), "actuarial_science");
    ASSERT_NE(entry, nullptr);
    for (std::string_view key : kavori::cap_keys(*entry)) {
        SCOPED_TRACE(key);
        auto form = kavori::build_form(key);
        ASSERT_TRUE(form.has_value());
        const kavori::FormRequest request = kavori::write_solve_request(*form);
        auto sent = json::parse(request.text);
        ASSERT_TRUE(sent.has_value());
        const kavori::CapData* cap = kavori::find_cap(*kavori::model_index("actuarial_science"), key);
        ASSERT_NE(cap, nullptr);
        const auto& inputs = sent->find("inputs")->as_object();
        ASSERT_EQ(inputs.size(), form->fields.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].first, form->fields[i].symbol);
            EXPECT_EQ(inputs[i].second, json::Value(cap->example.at(inputs[i].first).first));
        }

        const std::string answer = kavori::solve_json_text(model, request.text);
        ComputeResult r = kavori::result_from_answer(answer, *form, cap, nullptr, request.explanation_inputs, 0.5);
        ASSERT_TRUE(r.solved) << answer;
        ASSERT_EQ(r.values.size(), cap->outputs.size());
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            EXPECT_EQ(r.values[i].symbol, cap->outputs[i].symbol);
            EXPECT_EQ(r.values[i].meaning, cap->outputs[i].meaning);
            EXPECT_EQ(r.values[i].copy_text, qo::json_float_text(0.25 + static_cast<double>(i)));
        }
        EXPECT_EQ(r.equation_line.substr(0, cap->name.size()), cap->name);
        EXPECT_EQ(r.assumptions.size(), cap->conditions.size());

        const qo::figures::AnswerCache* cached = qo::figures::cached_answer();
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->answer.outcome, "SOLVED");
        EXPECT_EQ(cached->key, qo::figures::figure_cache_key(*sent));
    }
}

TEST(SolveAnswer, OnlyASolvedAnswerIsCached) {
    const qo::Model model = model_with_stand_in_procedures();
    auto form = kavori::build_form("act_accumulated_value");
    ASSERT_TRUE(form.has_value());
    kavori::solve_json_text(model, kavori::write_solve_request(*form).text);
    ASSERT_NE(qo::figures::cached_answer(), nullptr);
    EXPECT_EQ(qo::figures::cached_answer()->key, R"(["act_accumulated_value",{"P":"1000","i":"0.05","t":"10"},null])");

    // A form with every field emptied: the engine asks for the inputs, and the cache is dropped.
    for (FormField& f : form->fields) f.value = "  ";
    const std::string request = kavori::write_solve_request(*form).text;
    EXPECT_EQ(request, R"({"key":"act_accumulated_value","inputs":{},"target":null})");
    ComputeResult r =
        kavori::result_from_answer(kavori::solve_json_text(model, request), *form, nullptr, nullptr, json::Object{}, 0);
    EXPECT_EQ(r.outcome, "NEEDS_INPUT");
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(qo::figures::cached_answer(), nullptr);

    // A request that is not JSON leaves the cache alone.
    kavori::solve_json_text(model, kavori::write_solve_request(*kavori::build_form("act_perpetuity")).text);
    ASSERT_NE(qo::figures::cached_answer(), nullptr);
    kavori::solve_json_text(model, "not json");
    EXPECT_NE(qo::figures::cached_answer(), nullptr);
}

// The worker and its messages

Computed computed(std::uint64_t generation, std::string outcome) {
    Computed m;
    m.result.outcome = std::move(outcome);
    m.request_text = "request " + std::to_string(generation);
    m.generation = generation;
    return m;
}

TEST(ComputeWorker, OnlyTheCurrentGenerationIsApplied) {
    CapPage page;
    page.computing = true;
    EXPECT_FALSE(kavori::apply_worker_message(&page, 3, computed(2, "OLD"), {}));
    EXPECT_TRUE(page.computing); // a newer computation is still running
    EXPECT_FALSE(page.result.has_value());

    kavori::FigureView view;
    view.slug = "s";
    kavori::FiguresRedrawn redrawn{{view}, 3, true};
    EXPECT_TRUE(kavori::apply_worker_message(&page, 3, redrawn, {}));
    EXPECT_TRUE(page.computing); // figures only
    EXPECT_FALSE(page.result.has_value());
    ASSERT_EQ(page.figures.size(), 1u);
    EXPECT_TRUE(page.figures_dark);
    EXPECT_FALSE(kavori::apply_worker_message(&page, 4, redrawn, {}));

    Computed current = computed(3, "SOLVED");
    current.dark = false;
    EXPECT_TRUE(kavori::apply_worker_message(&page, 3, current, {}));
    EXPECT_FALSE(page.computing);
    EXPECT_EQ(page.result->outcome, "SOLVED");
    EXPECT_EQ(page.request_text, "request 3");
    EXPECT_TRUE(page.figures.empty());
    EXPECT_FALSE(page.figures_dark);

    // No capability page on show: every message is dropped, whatever its generation.
    EXPECT_FALSE(kavori::apply_worker_message(nullptr, 3, computed(3, "SOLVED"), {}));
}

TEST(ComputeWorker, ComputesTheFormCopiedAtTheStart) {
    std::uint64_t generation = 0;
    auto page = kavori::open_capability_page("actuarial_science", "act_accumulated_value", false, generation);
    ASSERT_NE(page, nullptr);
    WaitingChannel rx;
    std::function<void()> held;
    kavori::start_compute(*page, generation, rx.channel, true, [&](std::function<void()> body) {
        held = std::move(body);
        return true;
    });
    EXPECT_EQ(generation, 2u);
    EXPECT_TRUE(page->computing);
    page->form.fields[0].value = "5"; // an edit while the worker runs
    held();
    auto messages = rx.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    const Computed& m = std::get<Computed>(messages[0]);
    EXPECT_EQ(m.generation, 2u);
    EXPECT_TRUE(m.dark);
    EXPECT_EQ(m.request_text,
              R"({"key":"act_accumulated_value","inputs":{"P":"1000","i":"0.05","t":"10"},"target":null})");
}

TEST(ComputeWorker, SecondStartWinsAndAStartedPageDropsResultsOfThePageBefore) {
    std::uint64_t generation = 0;
    WaitingChannel rx;
    auto first = kavori::open_capability_page("actuarial_science", "act_perpetuity", false, generation);
    ASSERT_NE(first, nullptr);
    kavori::start_compute(*first, generation, rx.channel, false);
    kavori::start_compute(*first, generation, rx.channel, false);
    auto both = rx.wait_for(2);
    ASSERT_EQ(both.size(), 2u);
    int applied = 0;
    for (auto& m : both) applied += kavori::apply_worker_message(first.get(), generation, std::move(m), {});
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(first->computing);

    // A computation still running for the page shown before never lands on a page opened since,
    // even one opened without a computation of its own.
    kavori::start_compute(*first, generation, rx.channel, false);
    auto second = kavori::open_capability_page("actuarial_science", "act_annuity_certain", false, generation);
    ASSERT_NE(second, nullptr);
    auto late = rx.wait_for(3);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_FALSE(kavori::apply_worker_message(second.get(), generation, std::move(late[0]), {}));
    EXPECT_FALSE(second->result.has_value());
}

TEST(ComputeWorker, AThreadThatCannotStartShowsAFailure) {
    std::uint64_t generation = 0;
    auto page = kavori::open_capability_page("actuarial_science", "act_perpetuity", false, generation);
    ASSERT_NE(page, nullptr);
    page->figures.push_back({});
    page->result = ComputeResult{"SOLVED", "", {}, "", {}, {}, 1, true};
    WaitingChannel rx;
    kavori::start_compute(*page, generation, rx.channel, true, [](std::function<void()>) { return false; });
    EXPECT_EQ(generation, 2u);
    EXPECT_FALSE(page->computing);
    ASSERT_TRUE(page->result.has_value());
    EXPECT_EQ(page->result->outcome, "INTERNAL_ERROR");
    EXPECT_EQ(page->result->message, "This computation could not be started.");
    EXPECT_FALSE(page->result->solved);
    EXPECT_TRUE(page->figures.empty());
    EXPECT_FALSE(rx.channel->try_receive().has_value());
}

// A field beyond what a field holds is refused on the window's thread before the request that
// would carry it is written: no worker starts, and the sentence is the result at once.
TEST(ComputeWorker, AFieldTooLongIsRefusedBeforeItsRequestIsWritten) {
    std::uint64_t generation = 0;
    auto page = kavori::open_capability_page("actuarial_science", "act_present_value_cash_flows", false, generation);
    ASSERT_NE(page, nullptr);
    page->figures.push_back({});
    for (kavori::FormField& f : page->form.fields)
        if (f.symbol == "amounts") f.value = std::string(kavori::kMaxFieldBytes + 1, '1');
    WaitingChannel rx;
    int started = 0;
    const auto spawn = [&](std::function<void()>) {
        ++started;
        return true;
    };
    kavori::start_compute(*page, generation, rx.channel, true, spawn);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(generation, 2u) << "a result still on its way is not shown over the sentence";
    EXPECT_FALSE(page->computing);
    EXPECT_EQ(page->running_request, "");
    EXPECT_FALSE(kavori::computing_same_inputs(*page));
    ASSERT_TRUE(page->result.has_value());
    EXPECT_EQ(page->result->outcome, "INVALID_INPUT");
    EXPECT_EQ(page->result->message, kavori::field_too_long_text("amounts", kavori::kMaxFieldBytes));
    EXPECT_TRUE(page->figures.empty());
}

TEST(ComputeWorker, SolvesOnItsOwnThreadAndWakesTheWindow) {
    std::uint64_t generation = 0;
    auto page = kavori::open_capability_page("actuarial_science", "act_accumulated_value", false, generation);
    ASSERT_NE(page, nullptr);
    page->source = &kStandInSource;
    WaitingChannel rx;
    kavori::start_compute(*page, generation, rx.channel, false);
    auto messages = rx.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(kavori::apply_worker_message(page.get(), generation, std::move(messages[0]), {}));
    EXPECT_FALSE(page->computing);
    ASSERT_TRUE(page->result.has_value());
    EXPECT_TRUE(page->result->solved);
    EXPECT_EQ(page->result->outcome, "SOLVED");
    ASSERT_EQ(page->result->values.size(), 3u);
    EXPECT_EQ(page->result->values[0].symbol, "AV");
    EXPECT_EQ(page->result->values[0].meaning, "accumulated value P(1+i)^t");
    EXPECT_EQ(page->result->equation_line.rfind("Accumulated and present value of a single amount", 0), 0u);
    EXPECT_GE(page->result->elapsed_ms, 0);
    EXPECT_EQ(page->request_text,
              R"({"key":"act_accumulated_value","inputs":{"P":"1000","i":"0.05","t":"10"},"target":null})");
    // The figures come with the answer, rasterised at twice the figure's size.
    ASSERT_FALSE(page->figures.empty());
    for (std::size_t i = 0; i < page->figures.size(); ++i) {
        const kavori::FigureView& view = page->figures[i].view;
        EXPECT_EQ(view.slug, "act-accumulated-value-live-" + std::to_string(i + 1));
        ASSERT_NE(view.raster, nullptr);
        EXPECT_EQ(view.raster->width, 1040u);
        EXPECT_EQ(view.raster->height, 680u);
    }
}

TEST(ComputeWorker, EveryWorkedExampleOfTheInstalledModelSolves) {
    const kavori::IndexModel* entry = kavori::find_model(kavori::catalogue(), "actuarial_science");
    ASSERT_NE(entry, nullptr);
    std::uint64_t generation = 0;
    WaitingChannel rx;
    int wakes = 0;
    for (std::string_view key : kavori::cap_keys(*entry)) {
        SCOPED_TRACE(key);
        auto page = kavori::open_capability_page("actuarial_science", key, false, generation);
        ASSERT_NE(page, nullptr);
        const std::string expected_request = kavori::write_solve_request(page->form).text;
        kavori::start_compute(*page, generation, rx.channel, false);
        auto messages = rx.wait_for(++wakes);
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_TRUE(kavori::apply_worker_message(page.get(), generation, std::move(messages[0]), {}));
        ASSERT_TRUE(page->result.has_value());
        EXPECT_EQ(page->result->outcome, "SOLVED") << page->result->message;
        EXPECT_EQ(page->request_text, expected_request);
        EXPECT_EQ(page->result->values.size(), page->cap_data->outputs.size());
        EXPECT_EQ(page->result->assumptions.size(), page->cap_data->conditions.size());
        EXPECT_EQ(page->result->equation_line.rfind(page->title + ": ", 0), 0u);
    }

    // The worked example of the accumulated value, value by value.
    auto av = kavori::build_form("act_accumulated_value");
    ASSERT_TRUE(av.has_value());
    auto [result, request] = kavori::compute_request(installed(), *av);
    EXPECT_EQ(request, R"({"key":"act_accumulated_value","inputs":{"P":"1000","i":"0.05","t":"10"},"target":null})");
    ASSERT_TRUE(result.solved);
    std::vector<std::string> rows;
    for (const kavori::ValueRow& v : result.values) rows.push_back(v.symbol + " " + v.text + " " + v.copy_text);
    EXPECT_EQ(rows, (std::vector<std::string>{"AV 1628.89 1628.89462678", "PV 613.913 613.913253541",
                                              "factor 1.62889 1.62889462678"}));
    EXPECT_EQ(result.values[1].meaning, "present value P v^t");
    EXPECT_EQ(result.equation_line,
              "Accumulated and present value of a single amount: AV = P(1+i)^t; PV = P(1+i)^(-t)");
    EXPECT_EQ(result.assumptions, (std::vector<std::string>{"0 < i < 1", "0 <= t <= 200"}));
    ASSERT_NE(qo::figures::cached_answer(), nullptr);
    EXPECT_GT(qo::figures::cached_answer()->steps, 0u); // the body's counted operations on this thread
}

TEST(ComputeWorker, APanicBecomesAPlainFailure) {
    kavori::set_panic_reports(false);
    WaitingChannel rx;
    const kavori::ModelSource broken{"actuarial_science",
                                     []() -> const qo::Model& { qo::panic("the bundled model data is valid"); }, ""};
    kavori::ComputeJob job{rx.channel, *kavori::build_form("act_perpetuity"), &broken, 7, false};
    kavori::compute_thread(std::move(job));
    kavori::set_panic_reports(true);
    auto messages = rx.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    const Computed& m = std::get<Computed>(messages[0]);
    EXPECT_EQ(m.generation, 7u);
    EXPECT_EQ(m.result.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(m.result.message, "This computation stopped unexpectedly. Try other inputs.");
    EXPECT_EQ(m.result.elapsed_ms, 0);
    EXPECT_TRUE(m.result.values.empty());
    EXPECT_EQ(m.request_text, "");
    EXPECT_TRUE(m.figures.empty());
}

TEST(ComputeWorker, WorkersHaveA64MiBStack) {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::size_t> stack;
    ASSERT_TRUE(kavori::spawn_detached([&] {
        pthread_attr_t attr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        std::lock_guard lock(mutex);
        stack = size;
        done.notify_all();
    }));
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return stack.has_value(); });
    EXPECT_GE(*stack, std::size_t{64} << 20);
}

TEST(ResultChannel, AClosedChannelDropsWhatIsSent) {
    WaitingChannel rx;
    rx.channel->send(computed(1, "A"));
    rx.channel->close();
    rx.channel->send(computed(2, "B"));
    EXPECT_FALSE(rx.channel->try_receive().has_value());
    EXPECT_EQ(rx.wakes, 1);
}

} // namespace
