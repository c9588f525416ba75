/*
 * Pairs a face's enum value with its font family name and embedded bytes, and hands out the icon's
 * bytes the same way. Regular and bold cuts share a family name, so the name alone does not tell
 * two faces apart.
 */
#include "resources.hpp"

#include "qo/support/embed.hpp"

QO_EMBEDDED_DECLARE(kavori_icon_png);
QO_EMBEDDED_DECLARE(kavori_font_sans);
QO_EMBEDDED_DECLARE(kavori_font_sans_bold);
QO_EMBEDDED_DECLARE(kavori_font_sans_mono);
QO_EMBEDDED_DECLARE(kavori_font_serif);
QO_EMBEDDED_DECLARE(kavori_font_serif_italic);
QO_EMBEDDED_DECLARE(kavori_font_serif_bold);

namespace kavori {

const EmbeddedFace& embedded_face(Face face) {
    // Indexed by the enum's value, so the rows must keep the order of Face: Face::Serif is 3 and
    // must stay the fourth row.
    static const EmbeddedFace faces[] = {
        {Face::Sans, "DejaVu Sans", QO_EMBEDDED_VIEW(kavori_font_sans)},
        {Face::SansBold, "DejaVu Sans", QO_EMBEDDED_VIEW(kavori_font_sans_bold)},
        {Face::SansMono, "DejaVu Sans Mono", QO_EMBEDDED_VIEW(kavori_font_sans_mono)},
        {Face::Serif, "DejaVu Serif", QO_EMBEDDED_VIEW(kavori_font_serif)},
        {Face::SerifItalic, "DejaVu Serif", QO_EMBEDDED_VIEW(kavori_font_serif_italic)},
        {Face::SerifBold, "DejaVu Serif", QO_EMBEDDED_VIEW(kavori_font_serif_bold)},
    };
    return faces[static_cast<int>(face)];
}

std::string_view icon_png() { return QO_EMBEDDED_VIEW(kavori_icon_png); }

} // namespace kavori
