// Stand-in for the unit reader of the documented-question templates.
#include "qo/ask.hpp"
#include "qo/units.hpp"

namespace qo {

std::optional<UnitRun> read_unit_after(std::span<const Token> tokens, std::size_t position) {
    std::optional<UnitRun> best;
    std::string text;
    for (std::size_t j = 1; j <= 7 && position + j < tokens.size(); ++j) {
        const Token& k = tokens[position + j];
        if ((j >= 2 && k.spaced) || k.kind == TokenKind::List || (k.kind == TokenKind::Number && j == 1)) break;
        if (k.kind == TokenKind::Symbol) {
            bool ok = j == 1 ? k.raw == "%" || k.raw == "\u00b0"
                             : std::string_view("/^*()%-").find(k.raw) != std::string_view::npos || k.raw == "\u00b0";
            if (!ok || k.raw.empty()) break;
        }
        text += k.raw;
        char last = text.back();
        if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
        if (auto u = parse_unit_expr(text)) best = UnitRun{text, j, *u};
    }
    return best;
}

} // namespace qo
