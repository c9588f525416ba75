#pragma once
// Capabilities offered in lists (search hits, alternatives) and asking in words from the Home page.
#include "qo/text/json.hpp"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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

// The reading of the question that opened a capability page.
struct AskInput {
    std::string symbol;
    std::string value;
    std::string unit;
};

struct AskReading {
    SearchHit hit;
    std::vector<AskInput> inputs;
    std::vector<SearchHit> alternatives;
    std::string outcome;
    std::string message;
    std::vector<std::string> needs;
    std::optional<std::string> target;
    bool has_answer = false;
};

// What the central column shows above the page when a question opens no page.
struct HomeNotice {
    std::string message;
    std::vector<SearchHit> alternatives;
};

using AskResult = std::variant<HomeNotice, AskReading>;

inline constexpr std::string_view kEmptyQuestionMessage = "Type a question, e.g. one of the worked examples.";
inline constexpr std::string_view kNotReadMessage =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
inline constexpr std::size_t kMaxAlternatives = 6;

// The text without Unicode white space at either end.
std::string_view trim_space(std::string_view text);
// True when the text is empty or only white space.
bool is_blank(std::string_view text);
// The start of a text shown in part: its first `limit` characters (a broken byte counts as one),
// how many those are and how many the whole text has.
struct TextCut {
    std::string_view head;
    std::size_t head_chars = 0;
    std::size_t total_chars = 0;
    bool cut() const { return head_chars < total_chars; }
};
TextCut cut_text(std::string_view text, std::size_t limit);

// "Your question: ..." with the trimmed question; a question longer than anyone reads on screen
// (or than the reader reads) shows its first kQuestionEchoChars characters and says it was cut.
inline constexpr std::size_t kQuestionEchoChars = 500;
std::string question_echo(std::string_view question);

// A sentence as the window shows it. One that quotes a huge value keeps its first
// kShownSentenceHeadChars and last kShownSentenceTailChars characters, where the verdict after
// the quote stands, and says it was cut.
inline constexpr std::size_t kShownSentenceHeadChars = 400;
inline constexpr std::size_t kShownSentenceTailChars = 100;
std::string shown_sentence(std::string_view sentence);

// The shared model and the question reader's index, built once by whoever comes first (the
// warm-up worker, a question or a search). A caller that arrives while another thread builds them
// waits for that build rather than building a second index beside it.
void prepare_reader();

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

// Asks the question reader and turns its answer into a reading or a notice.
AskResult ask_engine(std::string_view text);

// The two halves of ask_engine, given the reader's answer: the reading of the capability the
// answer names (with its search score), and the notice of an answer that names none.
AskReading reading_from_answer(const qo::json::Value& answer, std::string_view capability, float score);
HomeNotice notice_from_answer(const qo::json::Value& answer, std::string_view question);

// The reading's own hit and its alternatives, without the page's own capability.
std::vector<const SearchHit*> other_readings(const AskReading& reading, std::string_view model, std::string_view key);

// The text items of a JSON list, in order; nothing for anything else.
std::vector<std::string> string_items(const qo::json::Value* list);

// A read input value as the form's (value text, unit text).
std::pair<std::string, std::string> input_text(const qo::json::Value& value);
// "1000 USD" → ("1000", "USD"); anything that is not a number, white space and a unit stays whole.
std::pair<std::string, std::string> split_number_unit(std::string_view text);

} // namespace kavori
