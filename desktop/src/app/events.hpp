#pragma once
// The input of one frame: the keys the frame loop reads itself, and how waiting events are handed
// to the toolkit.
#include <SDL2/SDL_events.h>
#include <imgui.h>

#include <cstddef>
#include <span>

namespace kavori {

// The keys the frame loop reads from one frame's input, counted before the widgets see them.
// Ctrl+K and Ctrl+Enter never reach the widgets. Enter counts its presses, not the repeats of a
// held key; the arrows count both.
struct FrameKeys {
    bool ctrl_k = false;
    bool ctrl_enter = false;
    int enter = 0;
    int up = 0;
    int down = 0;
    int escape = 0;
};

// How many of the waiting events belong to the next frame. The toolkit keeps only the state of
// a key at the start of a frame, so a press and its release (or two presses) of one key or
// mouse button must reach it in different frames or the press is lost.
std::size_t frame_batch_length(std::span<const SDL_Event> events);
// Folds one event into the frame's keys; true when the event is the frame loop's own (Ctrl+K,
// Ctrl+Enter) and must not reach the widgets.
bool note_key_event(const SDL_Event& event, FrameKeys& keys);
// After a key event has reached the widgets: the modifiers as the event carries them. The
// toolkit's backend reads them from the keyboard's state at the time it handles the event, which
// is the state after every event already waiting, so a quick Ctrl+A would lose its Ctrl.
void apply_key_modifiers(const SDL_Event& event, ImGuiIO& io);

} // namespace kavori
