/*
 * Words the refusal of an input text or a whole request above its byte limit; a size equal to the
 * limit passes, and callers add the closing full stop.
 */
#include "qo/solve/limits.hpp"

#include <fmt/format.h>

namespace qo {

std::optional<std::string> input_text_too_long(std::string_view symbol, std::string_view text) {
    if (text.size() <= kMaxInputTextBytes) return std::nullopt;
    return fmt::format("{}: allows at most {} bytes of text, got {}", symbol, kMaxInputTextBytes, text.size());
}

std::optional<std::string> request_too_long(std::string_view text) {
    if (text.size() <= kMaxRequestBytes) return std::nullopt;
    return fmt::format("A request allows at most {} bytes, got {}", kMaxRequestBytes, text.size());
}

} // namespace qo
