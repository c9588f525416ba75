// Word sets of the relation reader.
#include "ask/procedure.hpp"

namespace qo {

// Splits without dropping anything: "a,,b" also adds the empty word between its separators.
void add_split_words(WordSet& set, std::string_view text, char separator) {
    std::size_t from = 0;
    while (true) {
        std::size_t at = text.find(separator, from);
        set.insert(normalize_word(text.substr(from, at == std::string_view::npos ? text.npos : at - from)));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
}

// Lists the words of a missing from b, in the order a yields them; "how" is left out even where b
// lacks it.
std::vector<std::string> unmatched_words(const WordSet& a, const WordSet& b) {
    std::vector<std::string> out;
    for (const std::string& w : a)
        if (w != "how" && !b.contains(w)) out.push_back(w);
    return out;
}

} // namespace qo
