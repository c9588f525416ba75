#pragma once
// Capabilities offered in lists: the side panel's search hits and the Home notice's fallback.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavori {

// One capability offered in a list.
struct SearchHit {
    std::string key;
    std::string name;
    std::string topic;
    std::string model_display;
    std::string_view model;
    float score = 0;
};

// The text without Unicode white space at either end.
std::string_view trim_space(std::string_view text);
// True when the text is empty or only white space.
bool is_blank(std::string_view text);

// The side panel's and the Home notice's search: at most `limit` hits, best first. The last
// query is cached, so an unchanged search box costs one comparison and one copy per frame.
std::vector<SearchHit> search_panel_hits(std::string_view query, std::size_t limit);

// A hit completed with the catalogue's title, topic and display name.
SearchHit make_search_hit(float score, std::string_view model, std::string_view key, std::string_view name,
                          std::string_view topic_fallback);

// The hits of the capability search's JSON text, in its order; malformed items are skipped or
// read with defaults, and a text that is not a JSON list gives none.
std::vector<SearchHit> hits_from_search_json(std::string_view text);

// Stable: higher score first (scores that do not compare count as equal), then model id, then key.
void sort_hits(std::vector<SearchHit>& hits);

// The capability search: JSON text of at most `limit` hits for a query.
using CapabilitySearch = std::function<std::string(std::string_view query, std::size_t limit)>;

// The one-entry cache of the last (trimmed query, limit) and its hits. The lock is held only to
// compare and copy or to store, never while searching: two callers that miss together both
// search, and the last to store wins.
class SearchCache {
  public:
    std::vector<SearchHit> hits(std::string_view query, std::size_t limit, const CapabilitySearch& search);

  private:
    struct Entry {
        std::string query;
        std::size_t limit = 0;
        std::vector<SearchHit> hits;
    };
    std::mutex mutex_;
    std::optional<Entry> entry_;
};

} // namespace kavori
