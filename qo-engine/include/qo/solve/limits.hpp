#pragma once
// The longest texts the engine reads, checked before any parsing, so that a huge paste or request
// is refused at once with a sentence instead of exhausting the machine. The window's fields and
// pastes quote the same numbers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// One input's text, in bytes: room for a table of 20,000 entries (the most the capabilities accept),
// every entry in its longest form, "−2.2250738585072014e−308, " (30 bytes).
inline constexpr std::size_t kMaxInputTextBytes = 750'000;
// A whole solve request, in bytes: two such texts and the rest of a request.
inline constexpr std::size_t kMaxRequestBytes = 2'000'000;

// "{symbol}: allows at most 750000 bytes of text, got {size}" when the text is longer.
std::optional<std::string> input_text_too_long(std::string_view symbol, std::string_view text);
// "A request allows at most 2000000 bytes, got {size}" when the request text is longer.
std::optional<std::string> request_too_long(std::string_view text);

} // namespace qo
