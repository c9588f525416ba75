#pragma once
// The capability page drawn: its cards (header, reading of the question, form, outcome,
// explanation and figures) in the central column; page_view.hpp says what they show.
#include "app/look.hpp"
#include "app/state.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavori {

// The header card's upper-case first line: the model's display name and the topic.
std::string header_kicker(std::string_view model_display, std::string_view topic);

namespace ui {

// The capability page's sections (header, reading, form, outcome, figures).
void capability_sections(DesktopApp& app, const Palette& pal, float width);
// The width in pixels at which a page column `width` points wide has its figures drawn; a column
// without room for a card (a minimised window) keeps `drawn`.
std::uint32_t page_figure_width(float width, std::uint32_t drawn);

} // namespace ui

} // namespace kavori
