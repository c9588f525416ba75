/*
 * Title-cases a text piece by piece between spaces, copying each space back to where it stood.
 */
#include "runtime/str_case.hpp"
#include "qo/text/utext.hpp"

namespace qo {

std::string title_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    while (true) {
        std::size_t end = s.find(' ', start);
        std::string_view piece = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Consecutive spaces yield empty pieces with no first character to read; skipping them
        // still keeps the spaces, so "a  b" becomes "A  B".
        if (!piece.empty()) {
            std::size_t first = 0;
            utext::next(piece, first);
            out += utext::upper(piece.substr(0, first));
            out += utext::lower(piece.substr(first));
        }
        if (end == std::string_view::npos) break;
        out += ' ';
        start = end + 1;
    }
    return out;
}

} // namespace qo
