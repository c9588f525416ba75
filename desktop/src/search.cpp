#include "search.hpp"

#include "app.hpp"
#include "compute.hpp"
#include "data.hpp"
#include "qo/ask.hpp"
#include "qo/json.hpp"

#include <cmath>
#include <utility>

namespace kavori {

namespace json = qo::json;

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `i` and its length in bytes; a malformed sequence reads as one
// byte that is not white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (cb & 0x3F);
    }
    return {c, len};
}

// The start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    for (int k = 0; k < 3 && i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) --i;
    return i;
}

// Higher score first; scores that do not compare (NaN) count as equal; then model id and key.
bool hit_before(const SearchHit& a, const SearchHit& b) {
    if (a.score > b.score) return true;
    if (a.score < b.score) return false;
    if (a.model != b.model) return a.model < b.model;
    return a.key < b.key;
}

// Our own stable sorts: the order above is not a strict weak order when a NaN meets a number,
// which the standard algorithms do not allow.
void insertion_sort(SearchHit* v, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        SearchHit x = std::move(v[i]);
        std::size_t j = i;
        while (j > 0 && hit_before(x, v[j - 1])) {
            v[j] = std::move(v[j - 1]);
            --j;
        }
        v[j] = std::move(x);
    }
}

void merge_sort(SearchHit* v, SearchHit* tmp, std::size_t n) {
    if (n <= 20) {
        insertion_sort(v, n);
        return;
    }
    const std::size_t h = n / 2;
    merge_sort(v, tmp, h);
    merge_sort(v + h, tmp, n - h);
    std::size_t i = 0, j = h, k = 0;
    while (i < h && j < n) tmp[k++] = hit_before(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
    while (i < h) tmp[k++] = std::move(v[i++]);
    while (j < n) tmp[k++] = std::move(v[j++]);
    for (std::size_t m = 0; m < n; ++m) v[m] = std::move(tmp[m]);
}

} // namespace

std::string_view trim_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, len] = decode_at(text, begin);
        if (!is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        if (start < begin || !is_white_space(decode_at(text, start).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_space(text).empty(); }

SearchHit make_search_hit(float score, std::string_view model, std::string_view key, std::string_view name,
                          std::string_view topic_fallback) {
    SearchHit hit{std::string(key), {}, {}, std::string(model), model, score};
    const IndexModel* entry = find_model(catalogue(), model);
    if (entry) hit.model_display = entry->display;
    if (auto t = entry ? cap_title(*entry, key) : std::nullopt) {
        hit.name = t->title;
        hit.topic = t->topic;
    } else {
        hit.name = name.empty() ? std::string(key) : std::string(name);
        hit.topic = topic_fallback;
    }
    return hit;
}

std::vector<SearchHit> hits_from_search_json(std::string_view text) {
    std::vector<SearchHit> hits;
    auto list = json::parse(text);
    if (!list || !list->is_array()) return hits;
    for (const json::Value& item : list->as_array()) {
        const json::Value* key = item.is_object() ? item.find("key") : nullptr;
        if (!key || !key->is_string()) continue;
        float score = 0;
        if (const json::Value* s = item.find("score"); s && s->is_number() && std::isfinite(s->as_double()))
            score = static_cast<float>(s->as_double());
        const json::Value* name = item.find("name");
        const json::Value* topic = item.find("topic");
        hits.push_back(make_search_hit(score, kInstalledModel, key->as_string(),
                                       name && name->is_string() ? name->as_string() : std::string(),
                                       topic && topic->is_string() ? topic->as_string() : std::string()));
    }
    return hits;
}

void sort_hits(std::vector<SearchHit>& hits) {
    if (hits.size() <= 20) {
        insertion_sort(hits.data(), hits.size());
        return;
    }
    std::vector<SearchHit> tmp(hits.size());
    merge_sort(hits.data(), tmp.data(), hits.size());
}

std::vector<SearchHit> SearchCache::hits(std::string_view query, std::size_t limit, const CapabilitySearch& search) {
    const std::string_view q = trim_space(query);
    if (q.empty()) return {};
    {
        std::lock_guard lock(mutex_);
        if (entry_ && entry_->query == q && entry_->limit == limit) return entry_->hits;
    }
    std::vector<SearchHit> hits = hits_from_search_json(search(q, limit));
    sort_hits(hits);
    if (hits.size() > limit) hits.resize(limit);
    // The entry is built before the lock is taken, so storing it cannot fail half-way.
    Entry entry{std::string(q), limit, hits};
    std::lock_guard lock(mutex_);
    entry_ = std::move(entry);
    return hits;
}

std::vector<SearchHit> search_panel_hits(std::string_view query, std::size_t limit) {
    static SearchCache cache;
    return cache.hits(query, limit, [](std::string_view q, std::size_t n) {
        return qo::search_capabilities(find_source(kInstalledModel)->model(), q, n);
    });
}

} // namespace kavori
