// The window's state logic, run headless: a GUI context without a display draws real frames.
#include "app/events.hpp"
#include "app/launch.hpp"
#include "app/look.hpp"
#include "app/state.hpp"
#include "app/ui.hpp"
#include "model_index.hpp"
#include "typeset.hpp"

#include <SDL2/SDL_events.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavori;

// Layout arithmetic

TEST(Layout, CentralColumnWidthAndMargin) {
    struct Case {
        float available, width, margin;
    };
    // Up to 1194 points the column is the available width less 7 on either side, as in 1194 - 14 =
    // 1180. Beyond that the width stays at 1180 and the margin takes half of what is left: (1500 -
    // 1180) / 2 = 160.
    const Case cases[] = {
        {1000, 986, 7}, {1193, 1179, 7}, {1194, 1180, 7}, {1500, 1180, 160}, {300, 286, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const ColumnLayout l = content_column_layout(c.available);
        EXPECT_FLOAT_EQ(l.width, c.width);
        EXPECT_FLOAT_EQ(l.margin, c.margin);
    }
}

TEST(Layout, TopicColumnsFollowTheColumnWidth) {
    // Both thresholds are tried one point below and exactly on the edge: 719 still gives one
    // column and 720 two, 1079 still two and 1080 three. A width of 0 keeps one column, and 4000
    // gets no fourth.
    const std::pair<float, int> cases[] = {{0, 1}, {300, 1}, {719, 1}, {720, 2}, {1079, 2}, {1080, 3}, {4000, 3}};
    for (auto [width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(topic_columns(width), columns);
    }
}

TEST(Layout, QuestionFieldKeepsNinetyPointsInANarrowWindow) {
    // The three values fit the available width less 260 with a floor of 90: 1000 - 260 = 740, 350
    // - 260 = 90 just meets the floor, and 100 would go negative without it.
    EXPECT_FLOAT_EQ(question_field_width(100), 90);
    EXPECT_FLOAT_EQ(question_field_width(350), 90);
    EXPECT_FLOAT_EQ(question_field_width(1000), 740);
}

TEST(SearchKeys, MoveTheHighlightWithinTheListAndEscClears) {
    struct Case {
        const char* what;
        FrameKeys keys;
        std::size_t hits, index_before, index_after;
        bool cleared;
    };
    // With no hits the index has to stay 0: a limit of hits - 1 would wrap around on an unsigned
    // size. The case of a shorter list expects 5 to become 4, since up takes one step and does not
    // pull the index back to the last hit.
    const Case cases[] = {
        {"down", {.down = 1}, 3, 0, 1, false},
        {"down on the last hit", {.down = 1}, 3, 2, 2, false},
        {"up on the first hit", {.up = 1}, 3, 0, 0, false},
        {"up", {.up = 1}, 3, 2, 1, false},
        {"down then up in one frame", {.up = 1, .down = 1}, 3, 1, 1, false},
        {"down with no hits", {.down = 1}, 0, 0, 0, false},
        {"index beyond a shorter list", {.up = 1}, 2, 5, 4, false},
        {"esc keeps the index", {.escape = 1}, 3, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t index = c.index_before;
        std::string text = "annuity";
        // The index and the text are both changed in place. The text starts out filled, so an
        // empty one afterwards shows that Esc cleared it, and the other keys have to leave it as
        // it was.
        apply_search_keys(c.keys, c.hits, index, text);
        EXPECT_EQ(index, c.index_after);
        EXPECT_EQ(text.empty(), c.cleared);
    }
}

// Visuals and texts

TEST(Visuals, SelectionFillIsTheScaledAccentPremultiplied) {
    // In a premultiplied colour no channel exceeds the alpha. An alpha of 115 out of 255 is about
    // 45 % opacity for the dark theme, and 64 is about 25 % for the light one.
    EXPECT_EQ(selection_fill(true), (Rgba{115, 41, 66, 115}));
    EXPECT_EQ(selection_fill(false), (Rgba{56, 12, 28, 64}));
}

TEST(Visuals, HitHighlightScalesEveryChannelOfTheAccent) {
    // The alpha shrinks along with the colour, so the result stays premultiplied: 56 of 255 is
    // about 22 % opacity in the dark theme, 26 about 10 % in the light one.
    EXPECT_EQ(hit_highlight(palette(true).accent, true), (Rgba{56, 20, 32, 56}));
    EXPECT_EQ(hit_highlight(palette(false).accent, false), (Rgba{22, 5, 11, 26}));
}

TEST(Visuals, PaletteFollowsTheDarkFlag) {
    EXPECT_EQ(palette(true).background, (Rgba{0x12, 0x11, 0x17, 255}));
    EXPECT_EQ(palette(false).background, (Rgba{0xF5, 0xF4, 0xF8, 255}));
    EXPECT_NE(palette(true).text, palette(false).text);
}

TEST(Texts, FormatCountGroupsThousands) {
    // 999 and 1000 lie on either side of the first separator. The last case is the largest 64-bit
    // value: 20 digits and six commas, 26 characters in all.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},   {999, "999"},           {1000, "1,000"},
        {91, "91"}, {1234567, "1,234,567"}, {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(format_count(n), text);
}

TEST(Texts, UpperCaseIsFullUnicodeUpperCasing) {
    EXPECT_EQ(upper_case("Figures for these inputs"), "FIGURES FOR THESE INPUTS");
    // One letter can become two here, so the result may hold more characters than the input;
    // mapping character by character would leave the ß as it is.
    EXPECT_EQ(upper_case("Straße"), "STRASSE");
    EXPECT_EQ(upper_case("Economics & Finance"), "ECONOMICS & FINANCE");
    EXPECT_EQ(upper_case("σ"), "Σ");
}

// Theme and options

TEST(Theme, StartingThemeFromOptionThenDesktopThenDark) {
    struct Case {
        std::optional<std::string> option;
        std::optional<bool> desktop;
        bool dark;
    };
    // Just the exact lower-case words count as an option. "Dark" on a light desktop therefore
    // gives light, and "Light" without a desktop preference ends at the dark default.
    const Case cases[] = {
        {"dark", false, true},
        {"light", true, false},
        {std::nullopt, false, false},
        {std::nullopt, true, true},
        {std::nullopt, std::nullopt, true},
        {"Dark", false, false},
        {"Light", std::nullopt, true},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.value_or("(none)"));
        EXPECT_EQ(initial_dark(c.option, c.desktop), c.dark);
    }
}

TEST(Theme, DesktopPreferenceTexts) {
    // No preference is not the same as light: given nullopt, initial_dark falls back to dark,
    // while false makes it choose light. A number without a meaning here, such as 7, must
    // therefore not turn into false.
    EXPECT_EQ(color_scheme_is_dark(0), std::nullopt);
    EXPECT_EQ(color_scheme_is_dark(1), true);
    EXPECT_EQ(color_scheme_is_dark(2), false);
    EXPECT_EQ(color_scheme_is_dark(7), std::nullopt);

    // A theme is dark by its ending, "-dark" or ":dark", and "Yaru-Dark" shows that capitals do
    // not matter. The bare name "dark" has no such ending and counts as light.
    const std::pair<const char*, std::optional<bool>> gtk[] = {
        {"", std::nullopt},  {"Adwaita", false},       {"Adwaita:dark", true}, {"Adwaita-dark", true},
        {"Yaru-Dark", true}, {"Adwaita:light", false}, {"dark", false},        {"Breeze-dark:dark", true},
    };
    for (auto [value, dark] : gtk) {
        SCOPED_TRACE(value);
        EXPECT_EQ(gtk_theme_is_dark(value), dark);
    }
}

TEST(Options, OpenValueSplitsAtTheFirstSlash) {
    // A model alone and a model with a trailing slash give the same pair, which is why both open
    // the overview in the Creator tests. Slashes after the first stay in the capability: "a/b".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"actuarial_science/act_accumulated_value", "actuarial_science", "act_accumulated_value"},
        {"actuarial_science", "actuarial_science", ""},
        {"actuarial_science/", "actuarial_science", ""},
        {"actuarial_science/a/b", "actuarial_science", "a/b"},
        {"/act_x", "", "act_x"},
        {"", "", ""},
    };
    for (auto [value, model, cap] : cases) {
        SCOPED_TRACE(value);
        auto [m, c] = split_open_value(value);
        EXPECT_EQ(m, model);
        EXPECT_EQ(c, cap);
    }
}

TEST(Options, TheWindowFitsTheUsableArea) {
    struct Case {
        const char* what;
        ScreenRect usable;
        DecorationRoom room;
        ScreenRect window;
    };
    // The X11 cases fit a reserve of 16 by 40 points for the window frame. On 1920 x 1040 the
    // default 1320 x 860 lands at x = (1920 - 1320 - 16) / 2 = 292 and y = (1040 - 860 - 40) / 2 =
    // 70. The Wayland reserve is 72 high, so a height of 600 leaves 528.
    const Case cases[] = {
        {"a large screen: the default size, centred", {0, 0, 1920, 1040}, kX11DecorationRoom, {292, 70, 1320, 860}},
        {"a netbook", {0, 0, 1024, 600}, kX11DecorationRoom, {0, 0, 1008, 560}},
        {"a laptop below its top panel", {0, 32, 1366, 736}, kX11DecorationRoom, {15, 32, 1320, 696}},
        {"a netbook's Wayland output, a panel's room kept",
         {0, 0, 1024, 600},
         kWaylandDecorationRoom,
         {0, 0, 1008, 528}},
        {"a second screen", {1920, 0, 1024, 600}, kX11DecorationRoom, {1920, 0, 1008, 560}},
        {"narrower than the minimum", {0, 0, 640, 900}, kX11DecorationRoom, {0, 0, 760, 860}},
        {"lower than the minimum", {0, 24, 1920, 480}, kX11DecorationRoom, {292, 24, 1320, 520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Centring is relative to the usable area's own origin, so the window on the second screen
        // starts at x = 1920. Where the minimum of 760 x 520 does not fit, the window keeps the
        // area's left or top edge and runs past the opposite one, instead of getting a negative
        // offset.
        const ScreenRect got = window_placement(c.usable, c.room);
        EXPECT_EQ(got, c.window) << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

// Events

SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
    // The modifiers travel inside the event, so a test can state that Ctrl was down without
    // touching SDL's keyboard state.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event down(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) { return key(SDL_KEYDOWN, sym, sc, mod); }
SDL_Event up(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) { return key(SDL_KEYUP, sym, sc, mod); }
// A press that a held key repeats.
SDL_Event repeated(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
    // A held key sends further SDL_KEYDOWN events with no SDL_KEYUP between them; the repeat flag
    // is what tells them from a new press.
    SDL_Event e = down(sym, sc, mod);
    e.key.repeat = 1;
    return e;
}
// SDL keeps presses and releases in the same button member, so the type alone tells them apart.
SDL_Event mouse(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
}
SDL_Event motion() {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    return e;
}

// frame_batch_length says how many of the waiting events one frame may take. A second event of a
// key or button already in the batch has to wait, because ImGui samples io.KeysDown once per
// NewFrame: a key pressed and released before that call would look as if it had never been down.
TEST(Events, APressAndItsReleaseReachTheWidgetsInDifferentFrames) {
    const SDL_Event enter_down = down(SDLK_RETURN, SDL_SCANCODE_RETURN);
    const SDL_Event enter_up = up(SDLK_RETURN, SDL_SCANCODE_RETURN);
    const SDL_Event a_down = down(SDLK_a, SDL_SCANCODE_A);
    const SDL_Event press = mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    const SDL_Event release = mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    const SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::size_t batch;
    };
    // A double click gives 1 again and again and so takes four frames, while two different buttons
    // go together. With Ctrl released before A the cut falls at index 2, so the widgets see A
    // while Ctrl is still down. A change of Caps Lock between two keys must not cut the batch.
    const Case cases[] = {
        {"nothing waiting", {}, 0},
        {"key press and release", {enter_down, enter_up}, 1},
        {"two keys together", {a_down, enter_down, enter_up}, 2},
        {"repeated press", {enter_down, enter_down}, 1},
        {"motion then click", {motion(), press, release}, 2},
        {"double click", {press, release, press, release}, 1},
        {"release then press", {release, press}, 1},
        {"two buttons", {press, right}, 2},
        {"motion only", {motion(), motion()}, 2},
        {"Ctrl released before A",
         {down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), down(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
          up(SDLK_LCTRL, SDL_SCANCODE_LCTRL), up(SDLK_a, SDL_SCANCODE_A)},
         2},
        {"Caps Lock is not a modifier of shortcuts",
         {down(SDLK_a, SDL_SCANCODE_A, KMOD_CAPS), down(SDLK_b, SDL_SCANCODE_B)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frame_batch_length(c.events), c.batch);
    }
}

TEST(Events, FrameKeysCountPressesAndKeepTheLoopsOwn) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool consumed;
        FrameKeys keys;
    };
    // A consumed event is kept from the widgets. The repeat of a held Ctrl+Enter is still consumed
    // but counts nothing, so it neither computes again nor reaches a field as a plain Enter.
    // Enter's repeats are not counted either, whereas an arrow's are, so that holding it keeps
    // moving the highlight.
    const Case cases[] = {
        {"ctrl+k", down(SDLK_k, SDL_SCANCODE_K, KMOD_LCTRL), true, {.ctrl_k = true}},
        {"plain k", down(SDLK_k, SDL_SCANCODE_K), false, {}},
        {"ctrl+enter", down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RCTRL), true, {.ctrl_enter = true}},
        {"keypad ctrl+enter", down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LCTRL), true, {.ctrl_enter = true}},
        {"enter", down(SDLK_RETURN, SDL_SCANCODE_RETURN), false, {.enter = 1}},
        {"shift+enter", down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LSHIFT), false, {.enter = 1}},
        {"up", down(SDLK_UP, SDL_SCANCODE_UP), false, {.up = 1}},
        {"down", down(SDLK_DOWN, SDL_SCANCODE_DOWN), false, {.down = 1}},
        {"esc", down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), false, {.escape = 1}},
        {"release of enter", up(SDLK_RETURN, SDL_SCANCODE_RETURN), false, {}},
        {"a held enter's repeat", repeated(SDLK_RETURN, SDL_SCANCODE_RETURN), false, {}},
        {"a held keypad enter's repeat", repeated(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), false, {}},
        {"a held ctrl+enter's repeat", repeated(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL), true, {}},
        {"a held down arrow's repeat", repeated(SDLK_DOWN, SDL_SCANCODE_DOWN), false, {.down = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameKeys keys;
        EXPECT_EQ(note_key_event(c.event, keys), c.consumed);
        // The fields are compared one by one, so a press that counts twice fails too: Ctrl+Enter
        // has to leave the plain enter count at 0.
        EXPECT_EQ(keys.ctrl_k, c.keys.ctrl_k);
        EXPECT_EQ(keys.ctrl_enter, c.keys.ctrl_enter);
        EXPECT_EQ(keys.enter, c.keys.enter);
        EXPECT_EQ(keys.up, c.keys.up);
        EXPECT_EQ(keys.down, c.keys.down);
        EXPECT_EQ(keys.escape, c.keys.escape);
    }
}

// Frames drawn headless

class Frames : public ::testing::Test {
  protected:
    // One context with its baked fonts serves the whole suite, so focus, window state and changes
    // to io outlive a test. SetUp replaces the app, not the GUI; a test that leaves a key down or
    // a callback set hands it on to the next.
    static void SetUpTestSuite() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Otherwise ImGui would load and save window positions in an ini file in the working
        // directory, and one run could change the layout of the next.
        io.IniFilename = nullptr;
        // No platform backend reports a size here, and NewFrame asserts on ImGui's default of -1
        // by -1.
        io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
        // ImGui finds its named keys through this map, whose values index io.KeysDown. The indices
        // are SDL scancodes, as in the window's SDL backend; a key that is not mapped does nothing
        // in the widgets, so tests that use A or V map them first.
        io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
        io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
        io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
        // NewFrame needs a built font atlas, so this has to come before the first frame.
        install_fonts(*io.Fonts);
    }
    static void TearDownTestSuite() { ImGui::DestroyContext(context_); }

    void SetUp() override {
        app_ = std::make_unique<DesktopApp>();
        // The work is counted and its body dropped, while true reports a started worker. No result
        // ever arrives, so a page stays in its computing state until the test clears the flag
        // itself.
        app_->spawn = [this](std::function<void()>) {
            ++computations_;
            return true;
        };
        apply_theme(true);
        ImGui::ClearActiveID(); // no field keeps the focus (and its text) from the test before
        frame();                // settle the layout
    }

    // One frame: the keys as the loop counted them, the same presses as the widgets see them.
    void frame(FrameKeys keys = {}, const char* typed = nullptr, int imgui_key = -1, float seconds = 1.0f / 60) {
        ImGuiIO& io = ImGui::GetIO();
        // ImGui's clock advances by this value alone, so double-click and key-repeat times depend
        // on the seconds a test passes, not on real time. It has to be above zero.
        io.DeltaTime = seconds;
        // ImGui empties this queue at the end of the frame, so the characters reach the field that
        // has the focus in this very frame, or no field.
        if (typed) io.AddInputCharactersUTF8(typed);
        if (imgui_key >= 0) io.KeysDown[imgui_key] = true;
        ImGui::NewFrame();
        per_frame_update(*app_, keys);
        ImGui::Render();
        // ImGui notices the release at the next NewFrame. Two calls in a row with the same key set
        // it again before that and read as one held key, so a frame without it must lie between
        // two separate presses.
        if (imgui_key >= 0) io.KeysDown[imgui_key] = false;
    }

    // A single click, well apart from any earlier one (two quick clicks would select a word).
    void click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        // This frame puts the hover under the new position before the button goes down, and its
        // half second is longer than ImGui's double-click time of 0.30 s.
        frame({}, nullptr, -1, 0.5f);
        io.MouseDown[0] = true;
        frame();
        // The release needs a frame of its own, since a button that acts on release must first
        // have seen the press.
        io.MouseDown[0] = false;
        frame();
        // ImGui takes -FLT_MAX as no mouse at all, so nothing stays hovered in the frames that
        // follow.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }

    // With false the press reaches the loop's count but not ImGui's key state, which is enough
    // where no widget has the focus.
    void press_enter(bool widget_sees = true) { frame({.enter = 1}, nullptr, widget_sees ? SDL_SCANCODE_RETURN : -1); }

    // Fixed points for the layout at the size set in SetUpTestSuite. A change that moves the field
    // or the brand has to move these too, or the clicks land elsewhere.
    static ImVec2 question_field() { return ImVec2(300, 22); }
    static ImVec2 brand() { return ImVec2(40, 22); }

    void show_capability_page() {
        // A key and a title are enough, since the fixture's spawn never runs the computation that
        // would need the model.
        auto page = std::make_unique<CapPage>();
        page->key = "act_accumulated_value";
        page->title = "Accumulated value";
        app_->page = std::move(page);
    }

    // Key events as the window's loop hands them to the widgets.
    static void key_events(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            // This has to follow the backend, which sets the modifiers from SDL's current keyboard
            // state on a key event; in the reverse order it would overwrite what the event says.
            apply_key_modifiers(e, ImGui::GetIO());
        }
    }

    static inline ImGuiContext* context_ = nullptr;
    std::unique_ptr<DesktopApp> app_;
    int computations_ = 0; // started, not run
};

TEST_F(Frames, SlantedTextLeansEveryGlyphAlikeDescendersIncluded) {
    // Descenders reach below their line's box, yet lean like the rest of their line.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("slanted");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Begin has already added the window's own background and title to the list. Counting from
    // here to the end of the label leaves just the label's vertices.
    const int first = dl->VtxBuffer.Size;
    ui::italic_label(style_font(TextStyle::Body), Rgba{0, 0, 0, 255},
                     "Kaplan-Meier, quite gappy: pqgjy pqgjy pqgjy pqgjy pqgjy pqgjy", 200);
    const int last = dl->VtxBuffer.Size;
    ImGui::End();
    ImGui::Render();
    // The text has 54 visible characters and blanks draw nothing. Asking for more than 40 glyphs
    // of four vertices keeps the loop below from passing on an empty range.
    ASSERT_GT(last - first, 4 * 40);
    // ImGui writes a glyph as four vertices in the order top left, top right, bottom right, bottom
    // left, so i and i + 3 are the two ends of its left edge.
    for (int i = first; i + 3 < last; i += 4) {
        // Every glyph's left edge leans by a fifth of its height, descenders included.
        const ImVec2 tl = dl->VtxBuffer[i].pos, bl = dl->VtxBuffer[i + 3].pos;
        SCOPED_TRACE(i);
        // y grows downwards, so bl.y - tl.y is the glyph's height: one 10 points high has its top
        // 2 points to the right of its bottom.
        EXPECT_NEAR(tl.x - bl.x, 0.2f * (bl.y - tl.y), 1e-3f);
    }
}

TEST_F(Frames, CtrlKFocusesTheSearchBoxAndTypingGoesThere) {
    frame({.ctrl_k = true});
    // The request is spent within the frame that drew the box; left set, it would take the focus
    // back in each later frame.
    EXPECT_FALSE(app_->focus_search);
    frame(); // the toolkit hands the focus over in the next frame
    frame({}, "annuity");
    EXPECT_EQ(app_->search_text, "annuity");
    EXPECT_EQ(app_->question_text, "");
}

TEST_F(Frames, EscInTheSearchBoxClearsItButKeepsTheHighlight) {
    frame({.ctrl_k = true});
    frame();
    frame({}, "life");
    // Set after the typing, because typing puts the highlight back to 0.
    app_->hit_index = 2;
    // The key goes both ways: the loop's count clears the text, and ImGui's key state makes the
    // field give up its focus.
    frame({.escape = 1}, nullptr, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app_->search_text, "");
    EXPECT_EQ(app_->hit_index, 2u);
    frame({}, "x"); // the field gave up its focus with Esc: nothing more arrives in it
    EXPECT_EQ(app_->search_text, "");
}

TEST_F(Frames, TypingInTheSearchBoxResetsTheHighlight) {
    frame({.ctrl_k = true});
    frame();
    // The 3 stands for a place in the old list; new text brings other hits, so the highlight has
    // to start again at the first.
    app_->hit_index = 3;
    frame({}, "a");
    EXPECT_EQ(app_->hit_index, 0u);
}

TEST_F(Frames, EnterInTheQuestionFieldAsksOnce) {
    click(question_field());
    frame({}, "   ");
    EXPECT_EQ(app_->question_text, "   ");
    press_enter();
    EXPECT_FALSE(app_->home_notice) << "a blank question asks nothing";

    // Enter ended the editing, so the field needs a new click. It lands to the right of the three
    // blanks and puts the caret after them, which is why the text below still begins with them.
    click(question_field());
    frame({}, "what is the meaning");
    press_enter();
    // The notice is the evidence that the question was asked. Checking the optional with ASSERT
    // stops the test before the next line would read an empty one.
    ASSERT_TRUE(app_->home_notice);
    EXPECT_EQ(app_->home_notice->message, kNotReadMessage);
    EXPECT_EQ(app_->question_text, "   what is the meaning");
}

TEST_F(Frames, CtrlEnterInTheQuestionFieldDoesNotAsk) {
    click(question_field());
    frame({}, "a question");
    frame({.ctrl_enter = true}); // the loop keeps Ctrl+Enter from the widgets
    EXPECT_FALSE(app_->home_notice);
    frame({}, "!");
    EXPECT_EQ(app_->question_text, "a question!") << "the field keeps its focus";
}

TEST_F(Frames, EnterComputesOnACapabilityPageOnlyWithoutAFocusedWidget) {
    press_enter();
    EXPECT_EQ(app_->request_generation, 0u) << "Home computes nothing";
    frame({.ctrl_enter = true});
    EXPECT_EQ(app_->request_generation, 0u);

    show_capability_page();
    frame();
    // No widget has the focus here, so the press is counted by the loop and not shown to ImGui.
    press_enter(false);
    EXPECT_EQ(app_->request_generation, 1u);
    EXPECT_TRUE(capability_page(*app_)->computing);
    press_enter(false);
    EXPECT_EQ(app_->request_generation, 1u) << "a held Enter does not start the inputs under way again";
    // A changed field makes a different request, which may start while the first is still under
    // way. The number goes from 1 to 2, so an answer to request 1 would now be stale.
    FormField rate;
    rate.symbol = "i";
    rate.value = "0.07";
    capability_page(*app_)->form.fields.push_back(rate);
    press_enter(false);
    EXPECT_EQ(app_->request_generation, 2u) << "other inputs compute at once";

    frame({.ctrl_k = true}); // the search box takes the focus
    frame();
    press_enter();
    EXPECT_EQ(app_->request_generation, 2u) << "Enter belongs to the focused field";
    // Cleared by hand because the fixture's workers never answer. The inputs are still those of
    // request 2, so this leaves Ctrl+Enter free to start them again.
    capability_page(*app_)->computing = false; // its result has come
    frame({.ctrl_enter = true});
    EXPECT_EQ(app_->request_generation, 3u) << "Ctrl+Enter computes whatever has the focus";
    EXPECT_EQ(computations_, 3);
}

TEST_F(Frames, AHeldEnterComputesTheSameInputsOnce) {
    show_capability_page();
    frame();
    // The keys of each event as the window's loop counts them, one frame each.
    auto frame_of = [this](const SDL_Event& event) {
        // A new FrameKeys for each event, as the counts belong to one frame; a repeat of Enter
        // therefore draws a frame with no keys at all.
        FrameKeys keys;
        note_key_event(event, keys);
        frame(keys);
    };
    frame_of(down(SDLK_RETURN, SDL_SCANCODE_RETURN));
    EXPECT_EQ(computations_, 1);
    for (int repeat = 0; repeat < 5; ++repeat) frame_of(repeated(SDLK_RETURN, SDL_SCANCODE_RETURN));
    // From here on nothing is under way, so the check for equal inputs can no longer hold a repeat
    // back. The next 20 frames show that the repeats themselves are not counted.
    capability_page(*app_)->computing = false; // its result has come
    for (int repeat = 0; repeat < 20; ++repeat) frame_of(repeated(SDLK_RETURN, SDL_SCANCODE_RETURN));
    frame_of(repeated(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL));
    EXPECT_EQ(computations_, 1) << "the repeats of a held Enter start nothing, before the result or after it";
    frame_of(up(SDLK_RETURN, SDL_SCANCODE_RETURN));
    frame_of(down(SDLK_RETURN, SDL_SCANCODE_RETURN));
    EXPECT_EQ(computations_, 2) << "a new press computes again";
}

// An Enter held down from before the question field took the focus: its repeats do not ask.
TEST_F(Frames, TheRepeatsOfAHeldEnterDoNotAsk) {
    click(question_field());
    frame({}, "what is the meaning");
    // Set directly, because frame() lets its key go after each frame. ImGui sees Enter down
    // throughout the loop while the window's own count stays at 0, and asking has to go by that
    // count.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = true;
    for (int repeat = 0; repeat < 20; ++repeat) {
        FrameKeys keys;
        note_key_event(repeated(SDLK_RETURN, SDL_SCANCODE_RETURN), keys);
        frame(keys);
    }
    // The context is shared by the suite, so the key is let go and one frame drawn for ImGui to
    // notice before another test runs.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = false;
    frame();
    EXPECT_FALSE(app_->home_notice) << "nothing was asked";
    EXPECT_EQ(app_->question_text, "what is the meaning");
}

// A paste the question field refuses says why right below the field, as a form field does, and
// the field keeps its question; typing in it or asking takes the sentence away.
TEST_F(Frames, ARefusedPasteIntoTheQuestionFieldSaysWhyBelowIt) {
    // ImGui takes the clipboard callback as a plain function pointer, so the lambda cannot capture
    // and the text has to be static. That also keeps the returned pointer valid after the call.
    static std::string clipboard;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
    ui::install_paste_reader(nullptr);
    // The note takes room of its own below the field: the panels below it move down, none is covered.
    auto panels_top = [] { return ImGui::FindWindowByName("##side_panel")->Pos.y; };
    frame();
    // The height without a note is measured first. A shown note has to push both panels down by at
    // least one line of small text from there.
    const float plain_top = panels_top();
    auto note_shown = [&] {
        const float top = panels_top();
        EXPECT_EQ(ImGui::FindWindowByName("##central_panel")->Pos.y, top);
        return top >= plain_top + text_style(TextStyle::Small).size;
    };
    auto paste = [&](std::string text) {
        clipboard = std::move(text);
        io.KeyCtrl = true;
        frame({}, nullptr, SDL_SCANCODE_V);
        io.KeyCtrl = false;
        // The refusal comes while the field is being drawn, so one more frame lets the panels take
        // their new places before their tops are read.
        frame();
    };
    click(question_field());
    frame({}, "what is the meaning");
    // One byte over the limit is the shortest paste that is refused for its length.
    paste(std::string(kMaxPasteBytes + 1, '1'));
    EXPECT_EQ(app_->question_text, "what is the meaning");
    EXPECT_EQ(app_->question_refusal, paste_too_long_text(kMaxPasteBytes));
    EXPECT_FALSE(app_->home_notice) << "the sentence is at the field, not in a card further down";
    EXPECT_TRUE(note_shown());

    frame({}, "?");
    EXPECT_FALSE(app_->question_refusal) << "an edit ends the sentence";
    frame();
    EXPECT_FALSE(note_shown());

    paste(std::string(kMaxPasteBytes + 1, '1'));
    // Without a sentence shown at this point, the check that asking takes it away would pass
    // without testing anything.
    ASSERT_TRUE(app_->question_refusal);
    press_enter();
    EXPECT_TRUE(app_->home_notice) << "the question was asked";
    EXPECT_FALSE(app_->question_refusal) << "asking ends the sentence";
    // The shared context would otherwise go on reading this test's clipboard. The paste reader is
    // installed again after the change, in the same order as at the start.
    io.GetClipboardTextFn = nullptr;
    ui::install_paste_reader(nullptr);
}

// A paste the search box refuses is said below the search box, above the list, and not in a
// question's card; an edit of the search ends the sentence.
TEST_F(Frames, ARefusedPasteIntoTheSearchBoxSaysWhyBelowIt) {
    static std::string clipboard;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
    ui::install_paste_reader(nullptr);
    // The list is read as the side panel's first child window, through ImGui's internal state. A
    // child window added ahead of it would be measured in its place.
    auto list_top = [] { return ImGui::FindWindowByName("##side_panel")->DC.ChildWindows[0]->Pos.y; };
    frame();
    const float plain_top = list_top();
    frame({.ctrl_k = true});
    frame();
    frame({}, "life");
    clipboard = std::string(kMaxPasteBytes + 1, '1');
    io.KeyCtrl = true;
    frame({}, nullptr, SDL_SCANCODE_V);
    io.KeyCtrl = false;
    frame();
    EXPECT_EQ(app_->search_text, "life");
    EXPECT_EQ(app_->search_refusal, paste_too_long_text(kMaxPasteBytes));
    EXPECT_FALSE(app_->home_notice) << "no question was asked";
    // The two refusals are kept apart: each belongs to the field that turned the paste down.
    EXPECT_FALSE(app_->question_refusal);
    EXPECT_GE(list_top(), plain_top + text_style(TextStyle::Small).size) << "the sentence sits above the list";

    frame({}, "s");
    EXPECT_EQ(app_->search_text, "lifes");
    EXPECT_FALSE(app_->search_refusal) << "an edit ends the sentence";
    frame();
    EXPECT_FLOAT_EQ(list_top(), plain_top);
    io.GetClipboardTextFn = nullptr;
    ui::install_paste_reader(nullptr);
}

// Ctrl's press and release have both reached SDL before the frame's events are handed on, so
// SDL's keyboard state already says no modifier is down; the events say Ctrl was down for the A.
TEST_F(Frames, AQuickCtrlAReachesTheFieldWithItsCtrl) {
    ImGui::GetIO().KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    click(question_field());
    frame({}, "abc");
    // The presses go in one frame and the releases in the next, the same cut that
    // frame_batch_length makes before the second event of A.
    key_events({down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL), down(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL)});
    frame();
    // The release of Ctrl carries no modifier and so clears KeyCtrl. With it still set, ImGui's
    // text field would ignore the typed x instead of putting it in place of the selected "abc".
    key_events({up(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), up(SDLK_LCTRL, SDL_SCANCODE_LCTRL)});
    frame({}, "x");
    EXPECT_EQ(app_->question_text, "x") << "Ctrl+A selected everything";
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

TEST(Events, ModifiersComeFromTheKeyEvent) {
    // The modifiers live in io, so a bare context is enough: no fonts are installed and no frame
    // is drawn.
    ImGuiContext* context = ImGui::CreateContext();
    struct Case {
        const char* what;
        SDL_Event event;
        bool ctrl, shift, alt, super;
    };
    const Case cases[] = {
        {"ctrl+a", down(SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL), true, false, false, false},
        {"shift and alt", down(SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT | KMOD_RALT), false, true, true, false},
        {"super", down(SDLK_c, SDL_SCANCODE_C, KMOD_LGUI), false, false, false, true},
        {"release of ctrl", up(SDLK_LCTRL, SDL_SCANCODE_LCTRL), false, false, false, false},
        {"a mouse event leaves them", mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImGuiIO& io = ImGui::GetIO();
        // Starting with the four set means that a false can come only from the event, and the
        // mouse case can show that they were left alone.
        io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = true;
        apply_key_modifiers(c.event, io);
        EXPECT_EQ(io.KeyCtrl, c.ctrl);
        EXPECT_EQ(io.KeyShift, c.shift);
        EXPECT_EQ(io.KeyAlt, c.alt);
        EXPECT_EQ(io.KeySuper, c.super);
    }
    ImGui::DestroyContext(context);
}

// The question stays in its field; its card leaves with the page it was asked on.
TEST_F(Frames, TheBrandGoesHomeAndKeepsTheQuestion) {
    show_capability_page();
    app_->question_text = "a question";
    // The question's card and its reading are both put up first, so that going home has something
    // to clear.
    app_->home_notice = HomeNotice{"not read", {}};
    app_->ask_reading = AskReading{};
    click(brand());
    EXPECT_TRUE(std::holds_alternative<HomePage>(app_->page));
    EXPECT_FALSE(app_->ask_reading);
    EXPECT_EQ(app_->question_text, "a question");
    EXPECT_FALSE(app_->home_notice);
}

TEST_F(Frames, TheAboutWindowsCloseButtonClearsItsFlag) {
    app_->about_open = true;
    for (int i = 0; i < 3; ++i) frame(); // the window sizes itself over its first frames
    // ImGui makes the window's identity from the part after "###" alone, so the visible title in
    // front of it may change without breaking this lookup.
    ImGuiWindow* about = ImGui::FindWindowByName("###about");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->Active);
    const ImRect title = about->TitleBarRect();
    // ImGui draws the close button as a square one font size wide, inset from the right end of the
    // title bar by the frame padding. Half a font size further in is its middle.
    click(ImVec2(title.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2,
                 title.Min.y + title.GetHeight() / 2));
    EXPECT_FALSE(app_->about_open);
}

// Minimised, the window's display has no size: the panels keep the layout they had, and the
// question being typed keeps the keyboard.
TEST_F(Frames, AMinimisedWindowKeepsTheFieldBeingEdited) {
    click(question_field());
    frame({}, "annu");
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(0, 0);
    for (int i = 0; i < 3; ++i) frame();
    io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
    frame();
    // These letters join "annu" only if the field is still active; had it lost the keyboard in the
    // frames without a size, they would go nowhere.
    frame({}, "ity");
    EXPECT_EQ(app_->question_text, "annuity");
}

TEST_F(Frames, ScrollToTopIsTakenByTheCentralPanel) {
    app_->scroll_to_top = true;
    frame();
    // A one-shot request: left set, it would pull the panel back to the top in each frame and make
    // scrolling impossible.
    EXPECT_FALSE(app_->scroll_to_top);
}

TEST_F(Frames, TheCatalogueTakesTheRevealRequestOnce) {
    // The pair is the model and then the capability's key, the same order that split_open_value
    // returns.
    app_->reveal_capability.emplace("actuarial_science", "act_accumulated_value");
    frame();
    EXPECT_FALSE(app_->reveal_capability);
}

// Result messages

Computed computed(std::uint64_t generation, const char* outcome) {
    // A worker's answer with one figure, drawn for the dark theme. The generation names the
    // request it answers, and apply_worker_messages compares it with the app's current one.
    Computed m;
    m.result.outcome = outcome;
    m.request_text = "{}";
    m.figures.push_back(FigureView{"slug", "title", "caption", "<svg/>", nullptr});
    m.generation = generation;
    m.dark = true;
    return m;
}

TEST(Messages, OnlyTheCurrentGenerationReachesTheCapabilityPage) {
    DesktopApp app;
    app.dark = true;
    auto page = std::make_unique<CapPage>();
    // The app takes over the page, so this pointer does not own it and is good only while app.page
    // holds the same page.
    CapPage* p = page.get();
    app.page = std::move(page);
    app.request_generation = 2;
    p->computing = true;

    app.result_tx->send(computed(1, "STALE"));
    apply_worker_messages(app);
    EXPECT_TRUE(p->computing) << "a newer computation is running";
    EXPECT_FALSE(p->result);

    // A redraw of the current generation changes the figures and their theme and nothing else: the
    // computation is still running and there is no result yet.
    app.result_tx->send(FiguresRedrawn{{FigureView{"a", "", "", "", nullptr}}, 2, false});
    apply_worker_messages(app);
    EXPECT_TRUE(p->computing);
    EXPECT_FALSE(p->result);
    ASSERT_EQ(p->figures.size(), 1u);
    EXPECT_EQ(p->figures[0].view.slug, "a");
    EXPECT_FALSE(p->figures_dark);

    app.result_tx->send(computed(2, "SOLVED"));
    // Waiting behind the good answer in the same pass, this message has an empty list that would
    // wipe out the new figure if its generation 1 were not checked.
    app.result_tx->send(FiguresRedrawn{{}, 1, true});
    apply_worker_messages(app);
    EXPECT_FALSE(p->computing);
    ASSERT_TRUE(p->result);
    EXPECT_EQ(p->result->outcome, "SOLVED");
    EXPECT_EQ(p->request_text, "{}");
    ASSERT_EQ(p->figures.size(), 1u) << "the stale re-render was dropped";
    EXPECT_EQ(p->figures[0].view.slug, "slug");
    EXPECT_TRUE(p->figures_dark);
}

TEST(Messages, AreDroppedWhileNoCapabilityPageIsShown) {
    for (int overview = 0; overview < 2; ++overview) {
        DesktopApp app;
        if (overview) app.page = ModelOverviewPage{"actuarial_science"};
        // Generation 0 is also a new app's current one, so the message is dropped for want of a
        // capability page and not for being stale.
        app.result_tx->send(computed(0, "SOLVED"));
        apply_worker_messages(app);
        // A message left in the channel would still be waiting when a capability page opens later.
        EXPECT_FALSE(app.result_rx->try_receive()) << "the channel is drained";
    }
}

TEST(Compute, StartsOnlyOnACapabilityPage) {
    DesktopApp app;
    std::vector<std::function<void()>> workers;
    app.spawn = [&](std::function<void()> body) {
        // The bodies are kept and not run, so the test decides when and in which order the workers
        // answer.
        workers.push_back(std::move(body));
        return true;
    };
    start_compute(app);
    app.page = ModelOverviewPage{"actuarial_science"};
    start_compute(app);
    EXPECT_EQ(app.request_generation, 0u);
    EXPECT_TRUE(workers.empty());
    app.page = std::make_unique<CapPage>();
    start_compute(app);
    // start_compute itself does not hold back inputs already under way: two calls make requests 1
    // and 2. Ignoring a second Enter is left to the key handling.
    start_compute(app);
    EXPECT_EQ(app.request_generation, 2u);
    EXPECT_TRUE(capability_page(app)->computing);
    ASSERT_EQ(workers.size(), 2u);

    // This page belongs to no model: each worker still answers, with a plain failure (its panic
    // report is not wanted here), and only the newer answer is applied.
    set_panic_reports(false);
    // The workers run on this thread, one after the other, so both answers are queued before any
    // is applied. With the current generation at 2, the first is dropped and the second ends the
    // computing state.
    for (auto& worker : workers) worker();
    set_panic_reports(true);
    apply_worker_messages(app);
    const CapPage* page = capability_page(app);
    EXPECT_FALSE(page->computing);
    ASSERT_TRUE(page->result);
    EXPECT_EQ(page->result->outcome, "INTERNAL_ERROR");
    EXPECT_EQ(page->result->message, kComputePanicMessage);
}

// The application creator

class Creator : public ::testing::Test {
  protected:
    void SetUp() override {
        // Unlike in Frames, each test gets a context of its own and with it an atlas not yet
        // built, so it can choose which fonts go in first.
        context_ = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override { ImGui::DestroyContext(context_); }
    ImGuiContext* context_ = nullptr;
};

TEST_F(Creator, AppliesOpenAskAndTheme) {
    struct Case {
        const char* what;
        LaunchOptions opts;
        std::optional<bool> desktop;
        bool overview, notice, dark;
    };
    // Neither an unknown model nor an unknown key opens the overview. A blank question stays in
    // its field but raises no notice, and "Dark" is no valid theme option, so the desktop's light
    // theme holds.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, false, false, true},
        {"model alone", {.open = "actuarial_science"}, std::nullopt, true, false, true},
        {"model and slash", {.open = "actuarial_science/"}, std::nullopt, true, false, true},
        {"another model", {.open = "physics/act_x"}, std::nullopt, false, false, true},
        {"unknown key", {.open = "actuarial_science/act_nothing"}, std::nullopt, false, false, true},
        {"ask wins over open", {.open = "actuarial_science", .ask = "what"}, std::nullopt, false, true, true},
        {"blank ask", {.ask = "  "}, std::nullopt, false, false, true},
        {"light", {.theme = "light"}, true, false, false, false},
        {"desktop light", {.theme = "Dark"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = create_app(c.opts, c.desktop);
        EXPECT_EQ(std::holds_alternative<ModelOverviewPage>(app->page), c.overview);
        EXPECT_EQ(app->home_notice.has_value(), c.notice);
        EXPECT_EQ(app->question_text, c.opts.ask.value_or(""));
        EXPECT_EQ(app->dark, c.dark);
        // The flag alone would not change what is drawn. The window background's red channel shows
        // that the creator also applied the theme to ImGui's style.
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, palette(c.dark).card.vec4().x);
    }
}

// Fonts

TEST_F(Creator, EveryFamilyDrawsTheCharactersOfTheWindowAndTheFormulas) {
    install_fonts(*ImGui::GetIO().Fonts);
    const char32_t names[] = {U'A', U'ß', U'é', U'ő', U'·', U'…', U'–', U'α', U'Σ'};
    const char32_t symbols[] = {U'↑', U'↓', U'→', U'≤', U'€', U'²'};
    const char32_t formula[] = {U'∑', U'∫', U'√', U'∞', U'≈', U'±', U'×', U'∂', U'ω', U'′', U'⟨', U'⌈'};
    for (FontFamily f : {FontFamily::Proportional, FontFamily::Monospace, FontFamily::Bold, FontFamily::Math,
                         FontFamily::MathIt, FontFamily::MathBf}) {
        for (float size : baked_sizes(f)) {
            ImFont* font = font_for(f, size);
            ASSERT_NE(font, nullptr);
            EXPECT_FLOAT_EQ(font->FontSize, size);
            // FindGlyph would return the font's fallback glyph for a missing character, and the
            // check would then pass for any character.
            auto has = [font](char32_t c) { return font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr; };
            SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(f) << " at " << size);
            for (char32_t c : names) EXPECT_TRUE(has(c)) << "U+" << std::hex << static_cast<int>(c);
            // This relies on the order of the enumerators: Math and those after it are the formula
            // families. They need the formula characters, but not the interface symbols checked
            // further down.
            if (f >= FontFamily::Math) {
                for (char32_t c : formula) EXPECT_TRUE(has(c)) << "U+" << std::hex << static_cast<int>(c);
                continue;
            }
            const bool heading = f == FontFamily::Bold && size >= 19; // names and titles only
            if (heading) continue;
            for (char32_t c : symbols) EXPECT_TRUE(has(c)) << "U+" << std::hex << static_cast<int>(c);
        }
    }
    // The theme button's glyphs come from the button face.
    EXPECT_NE(style_font(TextStyle::Button)->FindGlyphNoFallback(0x2600), nullptr);
    EXPECT_NE(style_font(TextStyle::Button)->FindGlyphNoFallback(0x263E), nullptr);
}

TEST_F(Creator, FontForPicksTheSmallestBakeThatIsLargeEnough) {
    install_fonts(*ImGui::GetIO().Fonts);
    // 12 gets the 14.5 bake because 11.5 would have to be enlarged. Glyphs are therefore scaled
    // down, not up, until the asked size passes the largest bake of 26.
    EXPECT_FLOAT_EQ(font_for(FontFamily::Bold, 12)->FontSize, 14.5f);
    EXPECT_FLOAT_EQ(font_for(FontFamily::Bold, 19)->FontSize, 19);
    EXPECT_FLOAT_EQ(font_for(FontFamily::Bold, 5)->FontSize, 11.5f);
    EXPECT_FLOAT_EQ(font_for(FontFamily::Bold, 60)->FontSize, 26) << "beyond the largest bake, the largest";
    EXPECT_EQ(font_for(font_family_named("prose"), 14.5f), font_for(FontFamily::Proportional, 14.5f));
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], style_font(TextStyle::Body)) << "body text is the default";
    // The formula families are the typesetter's own, on the same atlas.
    const MathFonts* math = math_fonts();
    ASSERT_NE(math, nullptr);
    // A formula family has a single bake that is scaled when drawn, so the sizes 10, 40 and 14.5
    // make no difference to which font comes back.
    EXPECT_EQ(font_for(font_family_named("math"), 10), math->math);
    EXPECT_EQ(font_for(font_family_named("math-it"), 40), math->math_it);
    EXPECT_EQ(font_for(font_family_named("math-bf"), 14.5f), math->math_bf);
    EXPECT_EQ(math->math->ContainerAtlas, ImGui::GetIO().Fonts);
}

// A plain start bakes only the Home page's fonts. Whatever else a frame asks for is noticed, so that
// the window draws that frame again once the whole set is baked; and the whole set is then the very
// atlas a start with every font makes, so the window looks the same from there on.
TEST_F(Creator, FirstScreenFontsDrawTheHomePageAndCompleteToTheWholeSet) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kWindowWidth, kWindowHeight);
    install_first_fonts(*io.Fonts);
    install_fonts(*io.Fonts); // as the app's creator calls it: a first-screen atlas stays as it is
    DesktopApp app;
    app.spawn = [](std::function<void()>) { return true; };
    apply_theme(true);
    for (int i = 0; i < 3; ++i) {
        ImGui::NewFrame();
        per_frame_update(app, {});
        ImGui::Render();
    }
    EXPECT_FALSE(complete_fonts(*io.Fonts, true)) << "the Home page drew with a font a plain start does not bake";

    // Asking for a size that is not baked returns another bake to draw with for now, and is noted:
    // the same call to complete_fonts that returned false above returns true below.
    const ImFont* stand_in = font_for(FontFamily::Bold, 22);
    ASSERT_NE(stand_in, nullptr);
    EXPECT_NE(stand_in->FontSize, 22.0f);
    EXPECT_EQ(math_fonts(), nullptr);
    ASSERT_TRUE(complete_fonts(*io.Fonts, true)) << "a font the first screen lacks went unnoticed";
    EXPECT_FLOAT_EQ(font_for(FontFamily::Bold, 22)->FontSize, 22.0f);
    ASSERT_NE(math_fonts(), nullptr);
    EXPECT_EQ(io.Fonts->Fonts[0], style_font(TextStyle::Body)) << "body text is still the default";
    EXPECT_FALSE(complete_fonts(*io.Fonts, false)) << "the whole set was baked again";

    unsigned char* completed = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&completed, &width, &height);
    // A second atlas with no context of its own. Each atlas owns the pixels it hands out, so both
    // have to live until the comparison is done.
    ImFontAtlas whole;
    install_fonts(whole);
    unsigned char* expected = nullptr;
    int whole_width = 0, whole_height = 0;
    whole.GetTexDataAsAlpha8(&expected, &whole_width, &whole_height);
    // The sizes must match before the pixels are compared, because memcmp reads width times height
    // bytes from both buffers and would run past the end of a smaller one.
    ASSERT_EQ(width, whole_width);
    ASSERT_EQ(height, whole_height);
    EXPECT_EQ(std::memcmp(completed, expected, static_cast<std::size_t>(width) * height), 0);
}

TEST_F(Creator, SerifFamiliesFallBackToSansForWhatSerifLacks) {
    install_fonts(*ImGui::GetIO().Fonts);
    // The prose family is DejaVu Sans at the same pixel height as the serif families, so advances
    // and glyph widths can be compared without scaling.
    ImFont* sans = math_fonts()->prose;
    for (FontFamily f : {FontFamily::Math, FontFamily::MathIt, FontFamily::MathBf}) {
        ImFont* serif = font_for(f, kFormulaFontPixels);
        // Latin letters come from the serif faces themselves ...
        EXPECT_NE(serif->FindGlyph('a')->AdvanceX, sans->FindGlyph('a')->AdvanceX);
        // ... and the empty set, which DejaVu Serif lacks, from Sans.
        const ImFontGlyph* from_sans = sans->FindGlyphNoFallback(0x2205);
        const ImFontGlyph* fallback = serif->FindGlyphNoFallback(0x2205);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->AdvanceX, from_sans->AdvanceX);
        // An equal advance and an equal width at the same pixel height show that the glyph was
        // taken from Sans.
        EXPECT_EQ(fallback->X1 - fallback->X0, from_sans->X1 - from_sans->X0);
    }
}

} // namespace
