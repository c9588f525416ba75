#pragma once
// What a one-line field makes of a paste, and how long a field's text may be. A single-line
// field drops the line breaks and tabs of a paste, which would run a spreadsheet's column of
// numbers together; here they become the field's own separators before the text reaches it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavori {

// The longest text a field holds and the longest text a paste may bring, in characters. Both are
// checked before anything reads the text; a table of a few hundred rows and columns fits.
inline constexpr std::size_t kMaxFieldChars = 200'000;
inline constexpr std::size_t kMaxPasteChars = kMaxFieldChars;

// How a field reads what is pasted into it.
enum class PasteShape {
    Single, // one value or a sentence: line breaks and tabs become spaces
    List,   // a list: every line break and tab separates entries
    Table,  // a table (or edges): a line break separates rows, a tab separates columns
};
PasteShape paste_shape(std::string_view type_name);

struct PasteRead {
    std::string text;                   // what goes into the field; empty when refused
    std::optional<std::string> refusal; // why the field keeps what it had
};
// The clipboard's text for a field of the shape. `kept_chars` is how many characters of the
// field stay beside the paste (those outside the selection it replaces). Trailing line breaks are
// dropped; a text in brackets keeps its own separators and its line breaks become spaces.
PasteRead read_paste(std::string_view clipboard, PasteShape shape, std::size_t kept_chars = 0);

// Sentences of a refused paste or a field that is too long.
std::string paste_too_long_text(std::size_t limit);
std::string field_would_overflow_text(std::size_t limit);
std::string field_too_long_text(std::string_view symbol, std::size_t limit);
// Whether a field's text is beyond kMaxFieldChars, counted without reading more than needed.
bool field_too_long(std::string_view text);

} // namespace kavori
