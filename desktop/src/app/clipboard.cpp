// Pastes into the window's text fields: the clipboard's text as the field reads it (paste.hpp),
// or nothing and a sentence when it is too long.
#include "app/ui.hpp"
#include "paste.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace kavori::ui {

namespace {

struct PasteTarget {
    PasteShape shape = PasteShape::Single;
    std::optional<std::string>* refusal = nullptr;
};
PasteTarget g_target;
const char* (*g_backend_get)(void*) = nullptr;
SDL_Window* g_window = nullptr;
std::string g_pasted;

// Whether another program offers its clipboard text on X11 in pieces, as it does beyond about a
// megabyte: the window system's text reader then hands over nothing at all. False when the text
// comes whole, when the window owns the clipboard, and on another window system.
bool x11_clipboard_in_pieces() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!g_window || !SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* own = info.info.x11.display;
    const Atom clipboard = XInternAtom(own, "CLIPBOARD", False);
    const Window owner = XGetSelectionOwner(own, clipboard);
    // The window answers for its own clipboard on this thread, so it is never asked here.
    if (owner == None || owner == info.info.x11.window) return false;

    Display* dpy = XOpenDisplay(DisplayString(own));
    if (!dpy) return false;
    bool pieces = false;
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "KAVORI_PASTE", False);
    const Atom incr = XInternAtom(dpy, "INCR", False);
    XConvertSelection(dpy, XInternAtom(dpy, "CLIPBOARD", False), utf8, property, probe, CurrentTime);
    XFlush(dpy);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent e;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        if (XCheckTypedWindowEvent(dpy, probe, SelectionNotify, &e))
            answered = true;
        else
            SDL_Delay(2);
    }
    if (answered && e.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, probe, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                               &data) == Success) {
            pieces = type == incr;
            if (data) XFree(data);
        }
    }
    XDestroyWindow(dpy, probe);
    XCloseDisplay(dpy);
    return pieces;
}

const char* read_clipboard(void* user_data) {
    const PasteTarget target = g_target;
    g_pasted.clear();
    // A text in pieces is far beyond what a paste may bring: it is not fetched at all.
    if (x11_clipboard_in_pieces()) {
        if (target.refusal) *target.refusal = paste_too_long_text(kMaxPasteChars);
        return g_pasted.c_str();
    }
    const char* raw = g_backend_get ? g_backend_get(user_data) : nullptr;
    std::size_t kept = 0;
    if (const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID())) {
        const int selected = std::abs(state->Stb.select_end - state->Stb.select_start);
        kept = static_cast<std::size_t>(std::max(state->CurLenW - selected, 0));
    }
    PasteRead read = read_paste(raw ? std::string_view(raw) : std::string_view(), target.shape, kept);
    if (target.refusal) *target.refusal = std::move(read.refusal);
    g_pasted = std::move(read.text);
    return g_pasted.c_str();
}

} // namespace

PasteScope::PasteScope(PasteShape shape, std::optional<std::string>* refusal) { g_target = {shape, refusal}; }
PasteScope::~PasteScope() { g_target = {}; }

void install_paste_reader(SDL_Window* window) {
    ImGuiIO& io = ImGui::GetIO();
    g_window = window;
    if (io.GetClipboardTextFn != read_clipboard) g_backend_get = io.GetClipboardTextFn;
    io.GetClipboardTextFn = read_clipboard;
}

} // namespace kavori::ui
