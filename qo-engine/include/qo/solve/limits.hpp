#pragma once
// The longest texts the engine reads, checked before any parsing, so that a huge paste or request
// is refused at once with a sentence instead of exhausting the machine. The window takes its
// fields' and pastes' limits from here, so that what it accepts the engine reads.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

// The most entries one list or table input of a capability holds: a table of 200 risks by 100
// periods.
inline constexpr std::size_t kMaxListEntries = 20'000;
// One entry in its longest form with its separator, "−2.2250738585072014e−308, ".
inline constexpr std::size_t kLongestEntryBytes = 30;
// One input's text, in bytes: room for the largest list with every entry in its longest form, and
// for the brackets and spaces around its rows.
inline constexpr std::size_t kMaxInputTextBytes = 750'000;
static_assert(kMaxInputTextBytes >= kMaxListEntries * kLongestEntryBytes);
// A whole solve request, in bytes: two such texts and the rest of a request.
inline constexpr std::size_t kMaxRequestBytes = 2'000'000;

// "{symbol}: allows at most 750000 bytes of text, got {size}" when the text is longer.
std::optional<std::string> input_text_too_long(std::string_view symbol, std::string_view text);
// "A request allows at most 2000000 bytes, got {size}" when the request text is longer.
std::optional<std::string> request_too_long(std::string_view text);

} // namespace qo
