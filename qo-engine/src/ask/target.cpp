// Which output of a capability a question asks for.
#include "ask/text.hpp"
#include "qo/ask.hpp"

namespace qo {

using namespace ask_detail;

std::vector<std::string> skip_stop_words(std::span<const std::string> words) {
    std::vector<std::string> out;
    for (const std::string& w : words)
        if (!is_stop_word(w) && !is_listed(CollectionWords, w)) out.push_back(w);
    return out;
}

std::vector<std::string> content_words(std::span<const std::string> words) {
    std::vector<std::string> all;
    for (const std::string& w : words) {
        all.push_back(normalize_word(w));
        if (w.find('-') == std::string::npos) continue;
        std::string_view v = w;
        std::size_t from = 0;
        while (from <= v.size()) {
            std::size_t dash = std::min(v.find('-', from), v.size());
            if (dash > from) all.push_back(normalize_word(v.substr(from, dash - from)));
            from = dash + 1;
        }
    }
    return skip_stop_words(all);
}

} // namespace qo
