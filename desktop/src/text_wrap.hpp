#pragma once
// Word wrap for the window's texts. The toolkit's own wrap also breaks after "." and ",", which
// splits a number such as 0.05 across two lines; this one breaks only at spaces and tabs, and
// inside a word only when the word alone is wider than the line. A name and its value
// ("P = 1000") stay on one line unless together they are wider than it.
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavori {

// The lines of `text` no wider than `width` as `width_of` measures them (a word wider than the
// line fills lines of its own, at least one character each). No line ends next to a word that
// ends or starts with "=" unless that run of words alone is wider than the line. A line feed
// always ends a line; the spaces at a break are dropped. An empty text is one empty line.
std::vector<std::string_view> wrap_lines(std::string_view text, float width,
                                         const std::function<float(std::string_view)>& width_of);

// The text wrapped for `font` at `size` points, its lines joined by line feeds, ready to be drawn
// unwrapped.
std::string wrap_for_font(ImFont* font, float size, std::string_view text, float width);

} // namespace kavori
