// Asking from the Home page: what a question opens, how the opened form is filled from the
// reading, when it computes at once, and the notice of a question that opens no page. The real
// question reader answers; computations are recorded instead of started.
#include "app/state.hpp"
#include "model_index.hpp"
#include "page_view.hpp"
#include "search.hpp"

#include "ask/asking.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavori;

// Builds one form input. The defaults give a required input with no units, so the tests spell out
// unit_hint and unit only where units matter.
FormField field(std::string symbol, std::string value, bool required = true, std::string unit_hint = "",
                std::string unit = "") {
    FormField f;
    f.symbol = std::move(symbol);
    f.value = std::move(value);
    f.unit_hint = std::move(unit_hint);
    f.unit = std::move(unit);
    f.required = required;
    return f;
}

// A form of P, i and t prefilled with a worked example, and an optional input n.
CapForm form_pit() {
    // The key matches the one reading_of puts in its hit. The order P, i, t, n matters because
    // values_of returns values by position, and n is the only input that may stay empty without
    // holding back a computation.
    CapForm form;
    form.key = "act_x";
    form.fields = {field("P", "1000"), field("i", "0.05"), field("t", "10"), field("n", "4", false)};
    return form;
}

// Builds a reading by hand, so the fill rules are tested without the real question reader. The
// defaults describe a question that was neither solved nor given a list of missing inputs.
AskReading reading_of(std::vector<AskInput> inputs, bool has_answer = false, std::vector<std::string> needs = {}) {
    AskReading r;
    r.hit = make_search_hit(0, kInstalledModel, "act_x", "", "");
    r.inputs = std::move(inputs);
    r.has_answer = has_answer;
    r.needs = std::move(needs);
    return r;
}

// Lists the values in field order, so a value written to the wrong input fails the comparison just
// as a wrong value does.
std::vector<std::string> values_of(const CapForm& form) {
    std::vector<std::string> out;
    for (const FormField& f : form.fields) out.push_back(f.value);
    return out;
}

// On the question's own page the decision to compute follows has_answer, so a complete but
// unsolved reading does not compute. On an alternative page has_answer and needs do not count:
// what matters is whether the form took any read input and, if so, whether a required one is still
// empty.
TEST(FillFromReading, ComputesOnlyACompleteQuestionOrAFilledAlternative) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        AskReading reading;
        // Passed as the third argument of the fill: true for the page the reading was made for,
        // false for one of its alternatives.
        bool same;
        bool compute;
        // The symbol of the input to focus, or nullopt when there is none to point at.
        std::optional<std::string> notice;
        V values;
    };
    // Once a question's values go in, the inputs it did not give are emptied, so a result never
    // mixes the question with the worked example. With P = 2000 and t = 3 read, i loses its 0.05
    // and n its 4; the empty i gives the notice, while n is optional and does not. Only an
    // alternative that takes no read input keeps 1000, 0.05, 10 and 4.
    const Case cases[] = {
        {"own page, solved by the reader", reading_of({{"P", "2000", ""}, {"i", "0.1", ""}, {"t", "3", ""}}, true),
         true, true, std::nullopt, V{"2000", "0.1", "3", ""}},
        {"own page, one input missing: the reader's first need",
         reading_of({{"P", "2000", ""}, {"t", "3", ""}}, false, {"i", "t"}), true, false, "i", V{"2000", "", "3", ""}},
        {"own page, no needs listed: the first empty required input", reading_of({{"P", "2000", ""}, {"t", "3", ""}}),
         true, false, "i", V{"2000", "", "3", ""}},
        {"own page, nothing read: every input emptied", reading_of({}), true, false, "P", V{"", "", "", ""}},
        {"own page, complete but not solved (ambiguous): nothing to focus",
         reading_of({{"P", "2000", ""}, {"i", "0.1", ""}, {"t", "3", ""}}), true, false, std::nullopt,
         V{"2000", "0.1", "3", ""}},
        {"own page, a blank value counts as empty", reading_of({{"P", "  ", ""}, {"i", "0.1", ""}, {"t", "3", ""}}),
         true, false, "P", V{"  ", "0.1", "3", ""}},
        {"alternative that takes none of the read inputs: its worked example",
         reading_of({{"x", "1", ""}, {"y", "2", ""}}), false, true, std::nullopt, V{"1000", "0.05", "10", "4"}},
        {"alternative that gets every required input",
         reading_of({{"t", "3", ""}, {"P", "2000", ""}, {"i", "0.1", ""}}, false, {"ignored"}), false, true,
         std::nullopt, V{"2000", "0.1", "3", ""}},
        {"alternative with a required input left empty: that input",
         reading_of({{"P", "2000", ""}, {"i", "0.1", ""}}, true, {"ignored"}), false, false, "t",
         V{"2000", "0.1", "", ""}},
        {"the first of repeated inputs counts",
         reading_of({{"P", "1", ""}, {"P", "2", ""}, {"i", "0.1", ""}, {"t", "3", ""}}), false, true, std::nullopt,
         V{"1", "0.1", "3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fill changes the form in place, so each case needs a fresh one with the worked
        // example still in it.
        CapForm form = form_pit();
        const RequestFill fill = fill_form_from_reading(form, c.reading, c.same);
        EXPECT_EQ(fill.compute, c.compute);
        EXPECT_EQ(fill.notice, c.notice);
        EXPECT_EQ(values_of(form), c.values);
    }
}

// A read unit replaces the form's unit only where unit_hint names a real unit. For v, km/h
// replaces m/s. For w, read without a unit, the unit becomes empty instead of staying m/s. For r,
// with the hint 1, and c, with no hint, the form's own unit stays and the read one is dropped; the
// number is taken as written, so 0.5 stays 0.5.
TEST(FillFromReading, UnitsOnlyWhereTheInputHasAUnitOfItsOwn) {
    CapForm form;
    form.fields = {field("v", "", true, "m/s", "m/s"), field("w", "", true, "m/s", "m/s"),
                   field("r", "", true, "1", "1"), field("c", "", true, "", "USD")};
    const AskReading reading =
        reading_of({{"v", "3", "km/h"}, {"w", "4", ""}, {"r", "0.5", "%"}, {"c", "7", "EUR"}}, true);
    EXPECT_TRUE(fill_form_from_reading(form, reading, true).compute);
    // Value and unit expected for each input, in the order of the form's fields; the loop below
    // indexes both lists together, so they must have the same length.
    const std::pair<const char*, const char*> expected[] = {{"3", "km/h"}, {"4", ""}, {"0.5", "1"}, {"7", "USD"}};
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
        SCOPED_TRACE(form.fields[i].symbol);
        EXPECT_EQ(form.fields[i].value, expected[i].first);
        EXPECT_EQ(form.fields[i].unit, expected[i].second);
    }
}

// The target is the quantity to solve for, so its input is neither filled from the reading nor
// emptied. With target t, its 10 stays although the question gave no t. With the unknown target AV
// the form keeps its default P, and P stays 1000 although the question said 2000. Without a choice
// of target, t is an ordinary input and is emptied.
TEST(FillFromReading, ATargetOfTheFormIsChosenAndLeftAsItIs) {
    struct Case {
        const char* what;
        bool choose_target;
        std::optional<std::string> read_target;
        std::optional<std::string> target;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"the reading's target", true, "t", "t", {"2000", "0.1", "10", ""}},
        {"a target that is no input", true, "AV", "P", {"1000", "0.1", "", ""}},
        {"a procedure chooses no target", false, "t", std::nullopt, {"2000", "0.1", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapForm form = form_pit();
        form.choose_target = c.choose_target;
        // Both are set only for a form that chooses a target; otherwise they stay unset, which is
        // what the last case expects to find after the fill.
        if (c.choose_target) form.target = form.default_target = "P";
        AskReading reading = reading_of({{"P", "2000", ""}, {"i", "0.1", ""}});
        reading.target = c.read_target;
        const RequestFill fill = fill_form_from_reading(form, reading, true);
        EXPECT_EQ(form.target, c.target);
        EXPECT_EQ(values_of(form), c.values) << "the target's own input keeps its value";
        // None of these readings has an answer, and on the question's own page that alone holds
        // the computation back.
        EXPECT_FALSE(fill.compute);
    }
}

// The real reader, through the application

class Asking : public ::testing::Test {
  protected:
    // Replaces the application's way of starting background work with a counter. The job is
    // dropped and true reports it as started, so a page that begins to compute stays in that state
    // for the test to see. The function lives in app_, so a test that assigns a new DesktopApp
    // must call SetUp again.
    void SetUp() override {
        app_.spawn = [this](std::function<void()>) {
            ++started_;
            return true;
        };
    }
    // Sets the question text and submits it the way the Home page does. It works from whatever
    // page is open, which the card and scroll tests rely on.
    void ask(const char* question) {
        app_.question_text = question;
        ask_from_home(app_);
    }
    // Gives an empty list when no capability page is open, so a question that opened nothing shows
    // up as a failed comparison and not as a null pointer.
    std::vector<std::string> form_values() {
        const CapPage* page = capability_page(app_);
        return page ? values_of(page->form) : std::vector<std::string>{};
    }

    DesktopApp app_;
    // Counts jobs handed to spawn. SetUp does not reset it, so the tests that renew app_ for each
    // case do not read it.
    int started_ = 0;
};

TEST_F(Asking, ACompleteQuestionOpensItsPageFilledAndComputesIt) {
    // An earlier notice is put in place first, so that the check for an empty one below proves the
    // reading removed it.
    app_.home_notice = HomeNotice{"earlier", {}};
    ask("  Accumulated value: P = 1000, i = 0.05, t = 10 ");
    const CapPage* page = capability_page(app_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->key, "act_accumulated_value");
    // The values are in the reader's own spelling, so 1000 in the question arrives as 1000.0 while
    // 0.05 stays as it is.
    EXPECT_EQ(form_values(), (std::vector<std::string>{"1000.0", "0.05", "10.0"}));
    EXPECT_EQ(started_, 1);
    EXPECT_TRUE(page->computing);
    EXPECT_FALSE(app_.home_notice) << "a reading clears the notice";
    EXPECT_FALSE(app_.page_notice);
    ASSERT_TRUE(app_.ask_reading);
    EXPECT_TRUE(app_.ask_reading->has_answer);
    EXPECT_GT(app_.ask_reading->hit.score, 0.0f);
    // The page shows how the question was read.
    EXPECT_EQ(reading_card_own(app_.asked_capability, app_.ask_reading, kInstalledModel, page->key), true);
    EXPECT_EQ(app_.reveal_capability, (std::pair<std::string, std::string>{"actuarial_science", page->key}));
}

TEST_F(Asking, AnIncompleteQuestionFocusesWhatItStillNeeds) {
    ask("Accumulated value: P = 1000, t = 10");
    const CapPage* page = capability_page(app_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->key, "act_accumulated_value");
    // The missing i is left empty instead of showing a worked example value, and the page notice
    // names it as the input to focus.
    EXPECT_EQ(form_values(), (std::vector<std::string>{"1000.0", "", "10.0"}));
    EXPECT_EQ(started_, 0);
    EXPECT_FALSE(page->computing);
    EXPECT_EQ(app_.page_notice, "i");
    ASSERT_TRUE(app_.ask_reading);
    EXPECT_FALSE(app_.ask_reading->alternatives.empty());

    // One of the other readings, opened from the page's reading card: its worked example
    // unless it takes a read input.
    const SearchHit alternative = app_.ask_reading->alternatives.front();
    // Clears the i left by the question, so the notice checked at the end can only come from
    // opening the alternative.
    app_.page_notice.reset();
    open_with_request(app_, alternative.model, alternative.key);
    // Fetched again because opening the alternative changes the page, and the earlier pointer must
    // not be used after that.
    page = capability_page(app_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->key, alternative.key);
    // The result has three states: true on the page the question opened, false on an alternative
    // reached from its card, and empty where no reading card belongs.
    EXPECT_EQ(reading_card_own(app_.asked_capability, app_.ask_reading, kInstalledModel, page->key), false);
    // Which alternative comes first is up to the reader, so the expected values are worked out by
    // filling a fresh form of that capability with the same reading. The test then holds whether
    // the alternative computes or waits for an input.
    CapForm expected = *build_form(alternative.key);
    const RequestFill fill = fill_form_from_reading(expected, *app_.ask_reading, false);
    EXPECT_EQ(form_values(), values_of(expected));
    // The count was still 0 after the incomplete question, so a 1 here can only come from the
    // alternative.
    EXPECT_EQ(started_, fill.compute ? 1 : 0);
    EXPECT_EQ(app_.page_notice, fill.compute ? std::nullopt : fill.notice);
}

TEST_F(Asking, AQuestionNoModelReadsShowsTheNoticeWithTheBestSearchHits) {
    const char* question = "what colour is the sky at noon";
    ask(question);
    // A question that is not read opens nothing, so the application stays on the page where it was
    // asked.
    EXPECT_TRUE(std::holds_alternative<HomePage>(app_.page));
    EXPECT_FALSE(app_.ask_reading);
    ASSERT_TRUE(app_.home_notice);
    EXPECT_EQ(app_.home_notice->message, kNotReadMessage);
    std::vector<std::string> keys, expected;
    for (const SearchHit& h : app_.home_notice->alternatives) keys.push_back(h.key);
    // The notice must offer the same hits in the same order as the search panel gives for these
    // words, up to kMaxAlternatives.
    for (const SearchHit& h : search_panel_hits(question, kMaxAlternatives)) expected.push_back(h.key);
    // Without this check the comparison below would also pass if both lists were empty.
    EXPECT_FALSE(keys.empty()) << "the search finds something in these words";
    EXPECT_EQ(keys, expected);

    // The next reading clears it.
    ask("Accumulated value: P = 1000, i = 0.05, t = 10");
    EXPECT_FALSE(app_.home_notice);
}

// The card a question leaves, its notice or its reading, belongs to the page it was asked on or
// opened, and leaves with that page whatever the next page is.
TEST_F(Asking, TheQuestionsCardLeavesWithItsPage) {
    // User actions that a case strings together. Alternative needs a reading left by an earlier
    // step, and NoticeLink needs a notice that lists capabilities, which is why its case starts
    // with NotReadWithHits.
    enum class Step {
        NotRead,
        NotReadWithHits,
        Read,
        Incomplete,
        OpenA,
        OpenB,
        OpenRead,
        Compute,
        Alternative,
        NoticeLink,
        Home,
        Overview
    };
    // What the user would see: no card, the notice of an unread question, the reading on its own
    // page, or the reading on an alternative chosen from it.
    enum class Card { None, Notice, Own, Choice };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Card card;
    };
    using enum Step;
    // Reopening a page counts as leaving it: after Read, OpenRead ends with no card although the
    // same capability is shown. Computing again does not, so Read then Compute keeps the card.
    const Case cases[] = {
        {"a notice on the Home page", {NotRead}, Card::Notice},
        {"a notice on a page that computes again", {OpenA, NotRead, Compute}, Card::Notice},
        {"a notice, then a capability from the side panel", {NotRead, OpenA}, Card::None},
        {"a notice, then a capability, then another", {NotRead, OpenA, OpenB}, Card::None},
        {"a notice asked on a page, then another page", {OpenA, NotRead, OpenB}, Card::None},
        {"a notice asked on a page, then the same capability opened again", {OpenA, NotRead, OpenA}, Card::None},
        {"a notice, then the overview", {NotRead, Overview}, Card::None},
        {"a notice asked on a page, then Home", {OpenA, NotRead, Home}, Card::None},
        {"a notice, then one of its capabilities", {NotReadWithHits, NoticeLink}, Card::None},
        {"a reading on the page it opened", {Read}, Card::Own},
        {"a reading on its page computed again", {Read, Compute}, Card::Own},
        {"a reading, then another page", {Read, OpenA}, Card::None},
        {"a reading, then its own page opened from the side panel", {Read, OpenRead}, Card::None},
        {"a reading, then Home", {Read, Home}, Card::None},
        {"a reading, then another reading of it chosen on its card", {Incomplete, Alternative}, Card::Choice},
        {"a reading, then a notice on its page", {Read, NotRead}, Card::Notice},
        {"a notice, then a reading", {NotRead, Read}, Card::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_ = DesktopApp{};
        // The new DesktopApp has lost the recording spawn, so it is installed again before any
        // step can start a computation.
        SetUp();
        for (Step step : c.steps) {
            switch (step) {
            case NotRead: ask("hello"); break;
            case NotReadWithHits: ask("what colour is the sky at noon"); break;
            case Read: ask("Accumulated value: P = 1000, i = 0.05, t = 10"); break;
            case Incomplete: ask("Accumulated value: P = 1000, t = 10"); break;
            case OpenA: open_capability(app_, kInstalledModel, "act_partial_credibility", true); break;
            case OpenB: open_capability(app_, kInstalledModel, "act_perpetuity", true); break;
            case OpenRead: open_capability(app_, kInstalledModel, "act_accumulated_value", true); break;
            case Compute: start_compute(app_); break;
            case Alternative:
                // A failed assertion here ends the whole test, so the remaining cases do not run.
                ASSERT_FALSE(app_.ask_reading->alternatives.empty());
                open_with_request(app_, app_.ask_reading->alternatives.front().model,
                                  app_.ask_reading->alternatives.front().key);
                break;
            case NoticeLink:
                ASSERT_FALSE(app_.home_notice->alternatives.empty());
                open_capability(app_, app_.home_notice->alternatives.front().model,
                                app_.home_notice->alternatives.front().key, true);
                break;
            case Home: show_page(app_, HomePage{}); break;
            case Overview: show_page(app_, ModelOverviewPage{std::string(kInstalledModel)}); break;
            }
        }
        // The notice is looked at first, then the reading. A reading card counts only on a
        // capability page, so a reading still stored while Home or the overview is open shows
        // nothing.
        Card shown = app_.home_notice ? Card::Notice : Card::None;
        if (const CapPage* page = capability_page(app_)) {
            const auto own = reading_card_own(app_.asked_capability, app_.ask_reading, page_model(*page), page->key);
            if (own) {
                // A notice and a reading card must not appear together; after Read then NotRead,
                // for instance, the notice has to displace the reading.
                EXPECT_EQ(shown, Card::None) << "one card at a time";
                shown = *own ? Card::Own : Card::Choice;
            }
        }
        EXPECT_EQ(shown, c.card);
    }
}

// Whatever became of a question, its card is the first of the page: a page scrolled down to its
// figures shows it at once. A blank question asks nothing and leaves the page where it is.
TEST_F(Asking, EveryOutcomeOfAQuestionScrollsThePageToItsCard) {
    // Grown past the 2000 character limit by repeating a question that can be read on its own.
    // Each copy adds 46 characters, so the loop stops after 44 copies at 2024.
    std::string long_question;
    while (long_question.size() <= 2000) long_question += "Accumulated value: P = 1000, i = 0.05, t = 10 ";
    const struct {
        const char* what;
        std::string question;
        bool scrolls;
    } cases[] = {
        {"not read", "hello", true},
        {"not read, with capabilities to try", "what colour is the sky at noon", true},
        {"refused as too long", long_question, true},
        {"read and solved", "Accumulated value: P = 1000, i = 0.05, t = 10", true},
        {"read, a value missing", "Accumulated value: P = 1000, t = 10", true},
        {"blank", "   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_ = DesktopApp{};
        SetUp();
        // The page is opened before the flag is cleared, so if the flag is set at the end, the
        // question set it and not the opening.
        open_capability(app_, kInstalledModel, "act_mack_standard_error", true);
        app_.scroll_to_top = false; // the central panel took it, and the user scrolled down
        ask(c.question.c_str());
        EXPECT_EQ(app_.scroll_to_top, c.scrolls);
    }
}

TEST_F(Asking, TheNoticeGivesTheReadersReasonWhereItGivesOne) {
    struct Case {
        const char* what;
        std::string question;
        std::string message;
    };
    std::string long_question;
    while (long_question.size() <= 2000) long_question += "Accumulated value: P = 1000, i = 0.05, t = 10 ";
    const Case cases[] = {
        {"too long", long_question, "The question is longer than 2000 characters."},
        {"no reading", "what colour is the sky at noon", std::string(kNotReadMessage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The application is kept between these cases, so the old notice is removed; otherwise it
        // could stand in for one the next question failed to give.
        app_.home_notice.reset();
        ask(c.question.c_str());
        ASSERT_TRUE(app_.home_notice);
        EXPECT_EQ(app_.home_notice->message, c.message);
    }
}

TEST(WarmUp, BuildsTheModelAndTheReadersIndexOnce) {
    warm_up();
    // Counts calls to the builder passed below. question_index calls it only when it has no index
    // for the model yet, so 0 shows that warm_up had already built one.
    int builds = 0;
    const auto& model = installed_sources()[0].model();
    qo::question_index(model, [&](const qo::Model& m) {
        ++builds;
        // Returns a real index, so question_index still gets a usable result if the builder does
        // run, and the failure shows up in the count.
        return qo::build_question_index(m);
    });
    EXPECT_EQ(builds, 0) << "the warm-up left the reader's index built";
    warm_up(); // a second run finds everything built
}

} // namespace
