#pragma once
// The files built into the binary: the six font faces and the window icon.
#include <string_view>

namespace kavori {

enum class Face { Sans, SansBold, SansMono, Serif, SerifItalic, SerifBold };

struct EmbeddedFace {
    Face face;
    std::string_view family; // the family name inside the font file
    std::string_view bytes;
};

const EmbeddedFace& embedded_face(Face face);
std::string_view icon_png();

} // namespace kavori
