// Pastes into the window's text fields: the clipboard's text as the field reads it (paste.hpp),
// or nothing and a sentence when it is too long.
#include "app/ui.hpp"
#include "paste.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

namespace kavori::ui {

namespace {

struct PasteTarget {
    PasteField field;
    std::optional<std::string>* refusal = nullptr;
};
PasteTarget g_target;
const char* (*g_backend_get)(void*) = nullptr;
SDL_Window* g_window = nullptr;
std::string g_pasted;

using Clock = std::chrono::steady_clock;
// The owner of the clipboard answers within a second, as the window system's own reader waits;
// a text in pieces has arrived whole within three.
constexpr std::chrono::seconds kAnswerWait{1};
constexpr std::chrono::seconds kPiecesWait{3};

// What another program's clipboard gave on X11.
struct X11Text {
    enum { Whole, TooLong, Late, Nothing } how = Nothing;
    std::string text;
};

// The next event of the connection, or false once the deadline has passed.
bool next_event(Display* dpy, XEvent& e, Clock::time_point deadline) {
    for (;;) {
        if (XPending(dpy) > 0) {
            XNextEvent(dpy, &e);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

// Another program's clipboard text on X11, read on a connection of its own. A text beyond about a
// megabyte (less for some programs) is handed over in pieces, which the window system's reader
// does not take; here the pieces are read up to `limit` bytes and the rest is taken and dropped,
// so that the program is not left waiting to hand it over. No value when the window system's
// reader serves: on another window system, when the window owns the clipboard (it answers for
// it on this thread) or when nobody does.
std::optional<X11Text> x11_clipboard_text(std::size_t limit) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!g_window || !SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    Display* own = info.info.x11.display;
    const Window owner = XGetSelectionOwner(own, XInternAtom(own, "CLIPBOARD", False));
    if (owner == None || owner == info.info.x11.window) return std::nullopt;

    Display* dpy = XOpenDisplay(DisplayString(own));
    if (!dpy) return std::nullopt;
    const Window requestor = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    // The pieces are announced by changes of the property, which must be watched before the first.
    XSelectInput(dpy, requestor, PropertyChangeMask);
    const Atom property = XInternAtom(dpy, "KAVORI_PASTE", False);
    const Atom incr = XInternAtom(dpy, "INCR", False);
    XConvertSelection(dpy, XInternAtom(dpy, "CLIPBOARD", False), XInternAtom(dpy, "UTF8_STRING", False), property,
                      requestor, CurrentTime);
    XFlush(dpy);

    X11Text got;
    const Clock::time_point start = Clock::now();
    XEvent e;
    bool answered = false;
    while (!answered && next_event(dpy, e, start + kAnswerWait))
        answered = e.type == SelectionNotify && e.xselection.requestor == requestor;
    if (!answered) got.how = X11Text::Late;

    // Reads the property into `into`, at most `room` + 1 bytes of it, and deletes it, which asks
    // the owner for the next piece; the property's whole length in bytes.
    auto take = [&](std::string& into, std::size_t room, bool& incremental) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const long longs = static_cast<long>(std::min<std::size_t>(room / 4 + 1, LONG_MAX / 4));
        if (XGetWindowProperty(dpy, requestor, property, 0, longs, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) != Success)
            return std::size_t{0};
        incremental = type == incr;
        const std::size_t bytes = incremental ? 0 : items * static_cast<std::size_t>(format / 8);
        if (data && bytes > 0) into.append(reinterpret_cast<const char*>(data), std::min(bytes, room + 1));
        if (data) XFree(data);
        XDeleteProperty(dpy, requestor, property);
        XFlush(dpy);
        return bytes + after;
    };

    if (answered && e.xselection.property != None) {
        bool incremental = false;
        const std::size_t whole = take(got.text, limit, incremental);
        if (!incremental) {
            got.how = whole > limit ? X11Text::TooLong : X11Text::Whole;
        } else {
            // The pieces, each announced by a new value of the property; an empty one ends them.
            got.how = X11Text::Late;
            std::size_t total = 0;
            const Clock::time_point deadline = start + kPiecesWait;
            while (next_event(dpy, e, deadline)) {
                if (e.type != PropertyNotify || e.xproperty.atom != property || e.xproperty.state != PropertyNewValue)
                    continue;
                std::string piece;
                bool again = false;
                const std::size_t n = take(piece, total >= limit ? 0 : limit - total, again);
                if (n == 0) {
                    got.how = total > limit ? X11Text::TooLong : X11Text::Whole;
                    break;
                }
                total += n;
                if (total <= limit) got.text += piece;
            }
            if (got.how == X11Text::Late && total > limit) got.how = X11Text::TooLong;
        }
        if (got.how != X11Text::Whole) got.text.clear();
    } else if (answered) {
        got.how = X11Text::Nothing; // the owner has no text to give
    }
    XDestroyWindow(dpy, requestor);
    XCloseDisplay(dpy);
    return got;
}

// How many bytes of the active field stay beside a paste: those outside its selection.
std::size_t kept_bytes() {
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    if (!state) return 0;
    const int from = std::clamp(std::min(state->Stb.select_start, state->Stb.select_end), 0, state->CurLenW);
    const int to = std::clamp(std::max(state->Stb.select_start, state->Stb.select_end), 0, state->CurLenW);
    const int selected = ImTextCountUtf8BytesFromStr(state->TextW.Data + from, state->TextW.Data + to);
    return static_cast<std::size_t>(std::max(state->CurLenA - selected, 0));
}

const char* read_clipboard(void* user_data) {
    const PasteTarget target = g_target;
    g_pasted.clear();
    auto refuse = [&](std::string sentence) {
        if (target.refusal) *target.refusal = std::move(sentence);
        return g_pasted.c_str();
    };
    std::string fetched;
    std::string_view raw;
    if (std::optional<X11Text> x11 = x11_clipboard_text(kMaxPasteBytes)) {
        if (x11->how == X11Text::TooLong) return refuse(paste_too_long_text(kMaxPasteBytes));
        if (x11->how == X11Text::Late) return refuse(paste_not_arrived_text());
        fetched = std::move(x11->text);
        raw = fetched;
    } else if (const char* backend = g_backend_get ? g_backend_get(user_data) : nullptr) {
        raw = backend;
    }
    PasteRead read = read_paste(raw, target.field, kept_bytes());
    if (target.refusal) *target.refusal = std::move(read.refusal);
    g_pasted = std::move(read.text);
    return g_pasted.c_str();
}

} // namespace

PasteScope::PasteScope(PasteField field, std::optional<std::string>* refusal) {
    g_target = {std::move(field), refusal};
}
PasteScope::~PasteScope() { g_target = {}; }

void install_paste_reader(SDL_Window* window) {
    ImGuiIO& io = ImGui::GetIO();
    g_window = window;
    if (io.GetClipboardTextFn != read_clipboard) g_backend_get = io.GetClipboardTextFn;
    io.GetClipboardTextFn = read_clipboard;
}

} // namespace kavori::ui
