// Hostile input through the three doors a user's text reaches: the question reader, the solve
// path from a request text, and the JSON reader. Thousands of random and mutated texts from a
// fixed seed (invalid UTF-8, NUL bytes, control characters, huge and tiny numbers, deep nesting,
// 100,000-entry lists, the longest text each limit allows and one more): every one must give a
// well-formed outcome with a sentence, never a crash, a defect outcome or a hang.
#include "act/lib.hpp"
#include "qo/ask/ask.hpp"
#include "qo/solve/limits.hpp"
#include "qo/solve/solve.hpp"
#include "qo/text/json.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = qo::json;
using namespace std::string_literals;

// A sanity bound only, far above any case's time, so a runaway loop fails instead of hanging. It is
// taken on the thread's own processor time, which a busy machine does not stretch as it does the
// wall clock. The sanitizers' checks slow every step several times over.
#ifdef KAVORI_SANITIZE
constexpr auto kCaseBudget = std::chrono::seconds(60);
#else
constexpr auto kCaseBudget = std::chrono::seconds(5);
#endif

// splitmix64: the same sequence on every machine and library.
struct Rng {
    // The whole state of the generator, so the seed given at construction fixes every later draw.
    // One more or one fewer draw anywhere shifts all the cases after it.
    std::uint64_t state;
    // Steps the state by a fixed odd constant and mixes a copy of it with shifts and
    // multiplications. The arithmetic is unsigned, so overflow wraps by definition and gives the
    // same result everywhere.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n = 0 it gives 0 and leaves the state alone, which avoids a division
    // by zero.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    // The list must not be empty: below(0) is 0, and v[0] would then be read from nothing.
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
};

// Pieces that are awkward alone or once joined: bytes that are not valid UTF-8, control
// characters, numbers beyond the range of a double, and halves of brackets, escapes and operators.
// The NUL needs the s suffix, since a plain literal would end at it and give an empty string.
// Draws go by position, so adding or moving an entry changes the cases a seed produces.
const std::vector<std::string> kFragments = {"\xFF",
                                             "\xC0\x80",
                                             "\xED\xA0\x80",
                                             "\xF4\x90\x80\x80",
                                             "\xE2\x82",
                                             "\0"s,
                                             "\x01",
                                             "\x1B[2J",
                                             "\x7F",
                                             "\r\n",
                                             "\t",
                                             "\u0301",
                                             "\U0001F600",
                                             "\u200B",
                                             "\u00A0",
                                             "\u2212",
                                             "\u00E9",
                                             "1e308",
                                             "1e309",
                                             "-1e309",
                                             "4.9e-324",
                                             "1e-400",
                                             "-0",
                                             "0",
                                             "NaN",
                                             "nan",
                                             "inf",
                                             "-Infinity",
                                             "99999999999999999999999999",
                                             "0x1p3",
                                             "1_000",
                                             "[",
                                             "]",
                                             "{",
                                             "}",
                                             "(",
                                             ")",
                                             ",",
                                             ";",
                                             "%",
                                             "=",
                                             "\"",
                                             "\\",
                                             " ",
                                             "1/0",
                                             "1,000,000",
                                             "5%",
                                             "10 years",
                                             "age 150",
                                             "i = ",
                                             "...",
                                             "e",
                                             "+",
                                             "-",
                                             "*",
                                             "**",
                                             "^",
                                             "1.",
                                             ".5",
                                             "--1",
                                             "1e",
                                             "between",
                                             "and",
                                             "for",
                                             "of",
                                             "[1, 2, 3]",
                                             "[[1, 2], [3]]",
                                             "{\"a\": 1}",
                                             "null",
                                             "true",
                                             "\\u0000",
                                             "\\ud800"};

// The defect code is listed too, so a defect fails just the separate check in expect_outcome,
// which prints its message, and is not also reported as an unknown code.
const std::vector<std::string> kCodes = {std::string(qo::kSolved),       std::string(qo::kNeedsInput),
                                         std::string(qo::kInvalidInput), std::string(qo::kOutOfScope),
                                         std::string(qo::kAmbiguous),    std::string(qo::kUnrecognizedFormat),
                                         std::string(qo::kInternalError)};

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Entries run from 1 to 97 and start again: index 96 gives 97 and index 97 gives 1. The values
// stay small however long the list, so its length is what gets tested.
std::string number_list(std::size_t n, std::string_view sep = ", ") {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += sep;
        out += std::to_string(i % 97 + 1);
    }
    return out + "]";
}

// A text with one to four random edits: a fragment inserted, a span deleted or doubled, a cut.
std::string mutate(Rng& rng, std::string s) {
    // One to four edits, each working on the result of the one before.
    const std::size_t edits = 1 + rng.below(4);
    for (std::size_t e = 0; e < edits; ++e) {
        // The position may equal the length, which allows an insertion at the very end and is
        // still valid for erase and substr. It is drawn afresh for each edit because the length
        // changes. Positions count bytes, so an edit can split a UTF-8 character.
        const std::size_t at = rng.below(s.size() + 1);
        // Insertion holds two of the five cases and is therefore twice as likely as any other
        // edit.
        switch (rng.below(5)) {
        case 0:
        case 1: s.insert(at, rng.pick(kFragments)); break;
        // Removes up to 11 bytes; erase stops at the end of the text when fewer are left.
        case 2: s.erase(at, rng.below(12)); break;
        case 3: s.insert(at, s.substr(at, rng.below(40))); break;
        // Cuts everything from the position on, which leaves an empty text when the position is 0.
        default: s.resize(at); break;
        }
    }
    return s;
}

// Joins 1 to 40 fragments with nothing between them, so neighbours can merge into new tokens: "1e"
// followed by "-0" reads as "1e-0".
std::string fragment_soup(Rng& rng) {
    std::string s;
    const std::size_t n = 1 + rng.below(40);
    for (std::size_t i = 0; i < n; ++i) s += rng.pick(kFragments);
    return s;
}

// A missing member and one that is not a string both give the placeholder, which matches no
// outcome code, so the checks fail with something readable instead of following a null pointer.
std::string text_of(const json::Value* v) { return v && v->is_string() ? v->as_string() : "<none>"; }

// An outcome as the caller receives it: a known code other than the defect one, and a sentence
// unless the value itself is the answer.
void expect_outcome(const json::Value& v) {
    // A failed ASSERT leaves this function only; the caller goes on with its next check or case.
    ASSERT_TRUE(v.is_object());
    const std::string code = text_of(v.find("outcome"));
    EXPECT_NE(std::find(kCodes.begin(), kCodes.end(), code), kCodes.end()) << code;
    EXPECT_NE(code, qo::kInternalError) << text_of(v.find("message"));
    const json::Value* message = v.find("message");
    ASSERT_TRUE(message && message->is_string());
    if (code != qo::kSolved) {
        EXPECT_FALSE(message->as_string().empty()) << code;
    }
}

// The answer's own text must read back as JSON: what the window and the probe do with it.
json::Value reread(const std::string& text) {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed parse the caller gets a default value to go on with.
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().to_string());
    return v ? *v : json::Value();
}

// Counts the calling thread alone, so work done on another thread would not show. The starting
// point has no meaning; only the difference of two readings does.
std::chrono::nanoseconds thread_time() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs f once on this thread between two clock readings. The label is cut to 200 bytes because
// callers may pass the whole request, which can be very long.
template <class F> void within_budget(const std::string& label, F&& f) {
    const auto start = thread_time();
    f();
    EXPECT_LT(thread_time() - start, kCaseBudget) << label.substr(0, 200);
}

// Collects the questions of the forms first, then those of the procedures, keeping repeats. The
// order follows the model, so a fixed seed picks the same questions on each run with the same
// model.
std::vector<std::string> documented_questions(const qo::Model& model) {
    std::vector<std::string> out;
    for (const auto& form : model.forms)
        if (const json::Value* q = form.find("q"); q && q->is_string()) out.push_back(q->as_string());
    for (const auto& p : model.procedures)
        for (const auto& q : p.questions) out.push_back(q);
    return out;
}

// Checks one question at two levels: the reader's own outcome, then the solver's outcome nested
// under "answer" if there is one. The nested one is taken from the text read back, so writing and
// reading are tested as well.
void ask_one(const qo::Model& model, const std::string& question) {
    SCOPED_TRACE(question.substr(0, 120));
    within_budget(question, [&] {
        const json::Value answer = qo::ask_question(model, question);
        expect_outcome(answer);
        // Stricter than expect_outcome: here a solved question must carry a sentence too.
        EXPECT_FALSE(text_of(answer.find("message")).empty());
        const json::Value back = reread(json::write(answer));
        if (const json::Value* solved = back.find("answer"); solved && !solved->is_null()) expect_outcome(*solved);
    });
}

TEST(HostileInput, QuestionsAlwaysGetAnOutcomeAndASentence) {
    const qo::Model& model = act::shared_model();
    const std::vector<std::string> seeds = documented_questions(model);
    // Both seeds.front() and the random pick below need at least one question.
    ASSERT_FALSE(seeds.empty());
    // The first has 400 words once its last blank is cut, and 401 with another "a". The second is
    // 2000 characters but 4000 bytes, so a limit counted in bytes would treat it differently from
    // one counted in characters.
    const std::string word_400 = repeat("a ", 400), char_2000 = repeat("\u00E9", 2000);
    // Lengths come in pairs on either side of a boundary, such as 2000 and 2001 letters or list
    // entries. The others are far beyond it, or spend their length on brackets, combining marks or
    // blanks.
    const std::vector<std::string> edges = {
        "",
        std::string(1, '\0'),
        std::string(2000, 'a'),
        std::string(2001, 'a'),
        word_400.substr(0, word_400.size() - 1),
        word_400 + "a",
        char_2000,
        char_2000 + "\u00E9",
        repeat("\U0001F600", 20000),
        "a" + repeat("\u0301", 30000),
        std::string(20001, '['),
        repeat("(", 10000) + "1" + repeat(")", 10000),
        "Present value of cash flows " + number_list(2000) + " at i = 0.05",
        "Present value of cash flows " + number_list(2001) + " at i = 0.05",
        "Present value of cash flows " + number_list(100000) + " at i = 0.05",
        seeds.front() + std::string(2000, ' '),
        repeat(seeds.front() + " ", 200),
    };
    for (const std::string& q : edges) ask_one(model, q);

    Rng rng{20261217};
    for (int i = 0; i < 2500; ++i) {
        // One text in five is pure soup. The rest start from a documented question, so many stay
        // close enough to a real one to get past the first stage of reading.
        std::string q = rng.one_in(5) ? fragment_soup(rng) : mutate(rng, rng.pick(seeds));
        ask_one(model, q);
    }
}

// A value of any JSON shape an input might be given, weighted towards what the readers must refuse.
json::Value hostile_value(Rng& rng, int depth = 0) {
    // Containers are cases 8 to 11, and below depth 2 only cases 0 to 7 can be drawn. Recursion
    // therefore ends at depth 3, where every value is a scalar.
    switch (rng.below(depth > 2 ? 8 : 12)) {
    case 0: return json::Value::from_double(0.0);
    case 1: return json::Value::from_double(static_cast<double>(rng.below(200)) - 50.0);
    case 2: {
        // Values at the edges of a double: near overflow, the smallest subnormal and normal
        // numbers, a negative zero, and neighbours of 1. The literal 9007199254740993 is 2^53 + 1,
        // which a double cannot hold, so it becomes 9007199254740992.
        const double tiny_or_huge[] = {
            1e308, -1e308,         5e-324, -5e-324,    1e-300, 2.2250738585072014e-308, -0.0, 9007199254740993.0,
            1e16,  0.999999999999, 1e-12,  1.0 + 1e-15};
        return json::Value::from_double(tiny_or_huge[rng.below(std::size(tiny_or_huge))]);
    }
    // Runs from 0 to 999/997, about 1.002, so most draws could pass as a rate or probability and a
    // few land just above 1.
    case 3: return json::Value::from_double(static_cast<double>(rng.below(1000)) / 997.0);
    case 4: return json::Value(rng.pick(kFragments));
    case 5: return json::Value(fragment_soup(rng));
    case 6: return json::Value();
    case 7: return json::Value(bool(rng.one_in(2)));
    case 8:
    case 9: {
        // The first seven sizes are the small ones, and the draw goes beyond them one time in 40.
        // The order matters: a large size placed among the first seven would make the whole run
        // slow.
        const std::size_t sizes[] = {0, 1, 2, 3, 5, 10, 40, 2000, 2001, 100000};
        const std::size_t n = sizes[rng.below(rng.one_in(40) ? std::size(sizes) : 7)];
        json::Array items;
        items.reserve(n);
        // Lists of more than 100 entries hold plain numbers from 0 to 12/7. Drawing a hostile
        // value for each of 100,000 entries could nest large lists inside large lists.
        for (std::size_t k = 0; k < n; ++k)
            items.push_back(n > 100 ? json::Value::from_double(static_cast<double>(k % 13) / 7.0)
                                    : hostile_value(rng, depth + 1));
        return json::Value(std::move(items));
    }
    case 10: {
        json::Value v = json::Value::from_double(1.0);
        // Half the time a modest 3 levels, otherwise 127, 128 or 129, around the depth that the
        // JSON reader's own edge cases probe. The value may already sit inside other containers,
        // which adds to the depth.
        const std::size_t levels = rng.one_in(2) ? 3 : 127 + rng.below(3);
        for (std::size_t k = 0; k < levels; ++k) v = json::Value(json::Array{std::move(v)});
        return v;
    }
    default: {
        // The shape of a quantity with its unit, where the inner value may itself be hostile and
        // the unit is any fragment.
        json::Object o;
        json::set_member(o, "value", hostile_value(rng, depth + 1));
        json::set_member(o, "unit", json::Value(rng.pick(kFragments)));
        return json::Value(std::move(o));
    }
    }
}

// A request for a random capability: most often a solved request of a documented question with one
// or two of its inputs replaced by hostile values, else every input hostile.
std::string request_text(Rng& rng, const qo::Model& model, const std::vector<json::Value>& solved) {
    if (!solved.empty() && !rng.one_in(4)) {
        // A copy, so the changes below do not build up in the shared pool.
        json::Value request = rng.pick(solved);
        // The result is used without a test for the end, so every request in the pool must have an
        // "inputs" member. The test that fills the pool keeps only those that do.
        auto member = std::find_if(request.as_object().begin(), request.as_object().end(),
                                   [](const json::Member& m) { return m.first == "inputs"; });
        json::Object& inputs = member->second.as_object();
        // One or two changes, which may fall on the same input; the second then works on what the
        // first left.
        const std::size_t changes = 1 + rng.below(2);
        for (std::size_t k = 0; k < changes && !inputs.empty(); ++k) {
            json::Value& v = inputs[rng.below(inputs.size())].second;
            // A number moved towards an edge (zero, a sign, the tiny and the huge) keeps the request
            // readable, so the procedure itself meets it.
            const double factors[] = {0.0, -1.0, 1e-12, 1e-300, 1e12, 1e300, 1.0 + 1e-9, 1.0 - 1e-9, 1e-6, 1e6};
            // Half the numbers are scaled instead of replaced. A rate of 0.05 times 1e-12 becomes
            // 5e-14, still a number but close to where a formula may divide by almost nothing.
            if (v.is_number() && rng.one_in(2))
                v = json::Value::from_double(v.as_double() * factors[rng.below(std::size(factors))]);
            else
                v = hostile_value(rng);
        }
        // One request in ten also loses an input, so missing values are met among otherwise
        // sensible ones.
        if (rng.one_in(10) && !inputs.empty())
            inputs.erase(inputs.begin() + static_cast<std::ptrdiff_t>(rng.below(inputs.size())));
        return json::write(request);
    }
    // The other way builds a request from a procedure's own description. Each input is left out
    // one time in eight and is hostile otherwise.
    const qo::ProcedureSpec& p = rng.pick(model.procedures);
    json::Object inputs;
    for (const qo::InputSpec& in : p.inputs)
        if (!rng.one_in(8)) json::set_member(inputs, in.symbol, hostile_value(rng));
    // Now and then an input is added under a name made of fragments, which the procedure is
    // unlikely to declare.
    if (rng.one_in(10)) json::set_member(inputs, fragment_soup(rng), hostile_value(rng));
    json::Object request;
    json::set_member(request, "key", json::Value(rng.one_in(30) ? mutate(rng, p.key) : p.key));
    json::set_member(request, "inputs", json::Value(std::move(inputs)));
    // A third of the requests name a target, and a quarter of those are soup. The test for outputs
    // comes first because pick needs a list with something in it.
    if (!p.outputs.empty() && rng.one_in(3))
        json::set_member(request, "target",
                         json::Value(rng.one_in(4) ? fragment_soup(rng) : rng.pick(p.outputs).symbol));
    return json::write(json::Value(std::move(request)));
}

// Only the form of the answer is judged, not its value: for a random request there is no expected
// number to compare with.
void solve_one(const qo::Model& model, const std::string& request) {
    SCOPED_TRACE(request.substr(0, 200));
    within_budget(request, [&] { expect_outcome(reread(qo::answer_solve_request(model, request))); });
}

TEST(HostileInput, SolveRequestsAlwaysGetAnOutcomeAndASentence) {
    const qo::Model& model = act::shared_model();
    // Fills the pool by asking each documented question and keeping the requests of those that
    // were solved, so the mutations start from input known to reach a result.
    std::vector<json::Value> solved;
    for (const std::string& q : documented_questions(model)) {
        json::Value answer = qo::ask_question(model, q);
        const json::Value* request = answer.find("request");
        if (text_of(answer.find("outcome")) == qo::kSolved && request && request->find("inputs"))
            solved.push_back(*request);
    }
    // Guards the test's own strength: with an empty pool, request_text would quietly build every
    // request from scratch, and few of those get far into a procedure.
    EXPECT_GT(solved.size(), 50u);
    solve_one(model, "");
    solve_one(model, std::string(1, '\0'));
    // Brackets that open and never close, so the depth limit has to stop the reader.
    solve_one(model, repeat("[", 100000));
    Rng rng{7301};
    for (int i = 0; i < 2500; ++i) {
        std::string text = request_text(rng, model, solved);
        // One text in six is damaged after it was written, which breaks the JSON itself and not
        // just the values in it.
        if (rng.one_in(6)) text = mutate(rng, std::move(text));
        solve_one(model, text);
    }
}

// A rows x cols table as JSON, its entries written as `entry` gives them.
template <class F> std::string table_json(std::size_t rows, std::size_t cols, F&& entry) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows; ++i) {
        out += i ? ",[" : "[";
        for (std::size_t j = 0; j < cols; ++j) {
            if (j) out += ',';
            out += entry(i, j);
        }
        out += ']';
    }
    return out + "]";
}

// Rows differ in level and the entries within a row vary as well: row 0 reads 1, 2, 3, 1 and row 2
// reads 23, 21, 22, 23. A table of equal entries would have no variation to estimate from.
std::string small_entry(std::size_t i, std::size_t j) { return std::to_string(i * 10 + (i + j) % 3 + 1); }

// The same table as the form writes it, rows split by ";" and entries by blanks.
template <class F> std::string table_text(std::size_t rows, std::size_t cols, F&& entry) {
    std::string out;
    for (std::size_t i = 0; i < rows; ++i) {
        if (i) out += "; ";
        for (std::size_t j = 0; j < cols; ++j) {
            if (j) out += ' ';
            out += entry(i, j);
        }
    }
    return out;
}

// X goes in as raw JSON, so it can be a table or, through quoted(), a text.
std::string empirical(const std::string& X) { return R"({"key":"act_buhlmann_empirical","inputs":{"X":)" + X + "}}"; }
std::string straub(const std::string& X, const std::string& m) {
    return R"({"key":"act_buhlmann_straub","inputs":{"X":)" + X + R"(,"m":)" + m + "}}";
}
// Adds the quotes but escapes nothing, so the text must hold no quote, backslash or control
// character.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Tables and lists far beyond what any capability accepts, requests and input texts at their
// limits and one byte more, and the largest tables, which are read: each is answered at once (the
// times are measured by the credibility benchmark).
TEST(HostileInput, OversizedRequestsAndInputsAreAnsweredAtOnce) {
    const qo::Model& model = act::shared_model();
    // A table of 200 by 100 must really be solved. This shows that the requests with one row or
    // column more differ from an accepted shape by that alone.
    const std::string answer = qo::answer_solve_request(model, empirical(table_json(200, 100, small_entry)));
    EXPECT_NE(answer.find(R"("outcome":"SOLVED")"), std::string::npos) << answer.substr(0, 300);

    // The longest written form of a number, its minus signs the typographic ones.
    const auto longest = [](std::size_t, std::size_t) { return std::string("\u22122.2250738585072014e\u2212308,"); };
    // The most entries a limit lets through: one-digit entries, padded with blanks to the limit.
    const auto zero = [](std::size_t, std::size_t) { return std::string("0"); };
    // The length is checked first because resize would also shorten a text that is too long and
    // cut off its closing brackets.
    const auto padded = [](std::string text, std::size_t size) {
        EXPECT_LE(text.size(), size);
        text.resize(size, ' ');
        return text;
    };
    const std::string dense = table_json(2000, 2000, zero);
    // Each row takes 2001 bytes: 1000 digits, 999 commas and two brackets. The 995 rows with their
    // commas and outer brackets make 1,991,991 bytes, and blanks fill the rest up to the limit.
    const std::string at_request_limit = padded(empirical(table_json(995, 1000, zero)), qo::kMaxRequestBytes);
    // Here 374 rows of 1999 bytes and 373 separators of two bytes make 748,372 bytes before the
    // padding.
    const std::string table_at_input_limit = padded(table_text(374, 1000, zero), qo::kMaxInputTextBytes);
    const std::string number_at_input_limit = padded("1", qo::kMaxInputTextBytes);
    // Ten million ones in about 20 MB of text, built once and used by the last case.
    std::string list = "[";
    for (std::size_t k = 0; k < 10'000'000; ++k) list += k ? ",1" : "1";
    list += ']';
    const auto annuity = [](const std::string& q, const std::string& P) {
        return R"({"key":"act_deferred_annuity","inputs":{"q":)" + q + R"(,"i":0.05,"u":2,"P":)" + P + "}}";
    };

    const std::string largest = straub(table_json(200, 100, small_entry), table_json(200, 100, small_entry));
    // Each entry takes 29 bytes, as both minus signs need three bytes in UTF-8, so one table comes
    // to 600,198 bytes and the request holds two.
    const std::string longest_written =
        straub(quoted(table_text(200, 100, longest)), quoted(table_text(200, 100, longest)));
    // The two largest requests must not be turned away for their size. They may still be refused
    // for their values, so only the wording of the size message is looked for.
    for (const std::string& request : {largest, longest_written}) {
        SCOPED_TRACE(request.substr(0, 100));
        EXPECT_EQ(qo::answer_solve_request(model, request).find("allows at most"), std::string::npos);
    }

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"the largest tables", largest},
        {"the largest tables, every entry in its longest form", longest_written},
        {"one risk more", empirical(table_json(201, 100, small_entry))},
        {"one period more", straub(table_json(200, 101, small_entry), table_json(200, 101, small_entry))},
        {"4000 x 4000", empirical(table_json(4000, 4000, small_entry))},
        {"2000 x 2000 with exposures", straub(dense, dense)},
        {"a request at its limit", at_request_limit},
        {"a request one byte beyond it", at_request_limit + " "},
        {"a table text at its limit", empirical(quoted(table_at_input_limit))},
        {"a table text one byte beyond it", empirical(quoted(table_at_input_limit + " "))},
        {"a number text at its limit", annuity("[0.1, 1]", quoted(number_at_input_limit))},
        {"a number text one byte beyond it", annuity("[0.1, 1]", quoted(number_at_input_limit + " "))},
        {"a number of a million digits", annuity("[0.1, 1]", quoted(std::string(qo::kMaxInputTextBytes, '9')))},
        {"10,000,000 death probabilities", annuity(list, "1000")},
    };
    // The label goes to the trace and the budget instead of the request, which can run to many
    // megabytes.
    for (const auto& [label, request] : cases) {
        SCOPED_TRACE(label);
        within_budget(label, [&] { expect_outcome(reread(qo::answer_solve_request(model, request))); });
    }
}

// A JSON-ish text: a written value, a mutated one, or a soup of tokens.
std::string json_text(Rng& rng) {
    // Four equally likely sources, from well-formed text to plain soup, so both the accepting and
    // the refusing paths of the reader are used.
    switch (rng.below(4)) {
    case 0: return json::write(hostile_value(rng));
    case 1: return mutate(rng, json::write(hostile_value(rng)));
    case 2: {
        // Valid tokens mixed with near misses such as "01", "+1", "0." and "nul", and with broken
        // escapes and surrogates in the wrong order. They are joined without separators, so "1"
        // and "0." can merge into "10.".
        const std::vector<std::string> tokens = {"[",        "]",        "{",       "}",       ",",
                                                 ":",        "\"a\"",    "1",       "-0",      "1e400",
                                                 "-1e-400",  "true",     "nul",     "\"\\u",   "\"\\ud800\"",
                                                 "\"\xFF\"", "\"\x01\"", " ",       "0.",      "01",
                                                 "1e",       "+1",       "\"\\x\"", "\"\0\""s, "\"\\uDC00\\uD800\""};
        std::string s;
        const std::size_t n = 1 + rng.below(30);
        for (std::size_t i = 0; i < n; ++i) s += rng.pick(tokens);
        return s;
    }
    default: return fragment_soup(rng);
    }
}

void read_one(const std::string& text) {
    SCOPED_TRACE(text.substr(0, 200));
    within_budget(text, [&] {
        auto v = json::parse(text);
        // A refusal is a good answer as long as it says why; the return leaves only the lambda.
        if (!v) {
            EXPECT_FALSE(v.error().message.empty());
            return;
        }
        // What the reader accepts, the writer writes as text the reader reads to the same value.
        const std::string once = json::write(*v);
        // The comparison is between the first and second writing, not with the given text, whose
        // blanks and escapes may be spelled differently. Writing must have settled after one pass.
        auto again = json::parse(once);
        ASSERT_TRUE(again.has_value()) << again.error().to_string();
        EXPECT_EQ(json::write(*again), once);
    });
}

TEST(HostileInput, TheJsonReaderAnswersEveryTextWithAValueOrAnError) {
    // The nesting pairs stand at 128 and 129 levels, for arrays and for objects. Which side is
    // accepted is not asserted here: read_one asks only for a clear error or a stable round trip.
    // The long exponents would not fit a 64-bit integer.
    const std::vector<std::string> edges = {
        "",
        " ",
        std::string(1, '\0'),
        "[1]" + std::string(1, '\0'),
        repeat("[", 128) + repeat("]", 128),
        repeat("[", 129) + repeat("]", 129),
        repeat("{\"a\":", 128) + "1" + repeat("}", 128),
        repeat("{\"a\":", 129) + "1" + repeat("}", 129),
        repeat("[", 100000),
        number_list(100000, ","),
        "1" + std::string(10000, '0'),
        "0." + std::string(10000, '0') + "1",
        "1e99999999999999999999",
        "-1e-99999999999999999999",
        "\"" + std::string(100000, 'x') + "\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\\ud800\"",
        "\"\\u0000\"",
        "\"\t\"",
    };
    for (const std::string& t : edges) read_one(t);
    Rng rng{4242};
    for (int i = 0; i < 4000; ++i) read_one(json_text(rng));
}

} // namespace
