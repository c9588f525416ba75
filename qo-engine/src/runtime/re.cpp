// Compiles script regular expressions into PCRE2 programs and runs searches, splits and group
// lookups with them. compile_pattern rewrites the pattern for PCRE2, builds a free, a
// start-anchored and a fully anchored program, and keeps the record in a per-thread cache.
// re_search stores the subject and its byte spans in a MatchData, from which match_group later
// cuts groups; regex_split uses the search program alone. Spans are in bytes, and only the "start"
// lookup converts to characters. This macro must come before pcre2.h, because it selects the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "qo/runtime/re.hpp"
#include "qo/text/utext.hpp"

#include <fmt/format.h>
#include <map>
#include <pcre2.h>

namespace qo {

// Owns the compiled code only through RegexProgramDeleter; a plain delete of this struct would
// leak it.
struct RegexProgram {
    pcre2_code* code = nullptr;
};

void RegexProgramDeleter::operator()(RegexProgram* p) const noexcept {
    if (p) pcre2_code_free(p->code);
    delete p;
}

namespace {

std::unexpected<ScriptError> re_error(std::string_view description) {
    return script_error(ErrorKind::Other, fmt::format("re.error: {}", description));
}

std::string engine_message(int code) {
    PCRE2_UCHAR buf[256];
    // A negative result means the code is unknown or the text did not fit the buffer; the number
    // is then reported instead.
    int n = pcre2_get_error_message(code, buf, sizeof buf);
    if (n < 0) return fmt::format("error {}", code);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// "digits", "digits,digits", "digits," or ",digits": the bodies of a counted repetition.
bool is_quantifier_body(std::string_view body) {
    std::size_t comma = body.find(',');
    // An empty string passes, which lets "3," and ",5" through with one side open; the separate
    // emptiness tests reject "" and ",".
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (comma == std::string_view::npos) return !body.empty() && digits(body);
    std::string_view lo = body.substr(0, comma);
    std::string_view hi = body.substr(comma + 1);
    if (!digits(lo) || !digits(hi)) return false;
    return !lo.empty() || !hi.empty();
}

Result<RegexProgramPtr> compile_program(const std::string& text) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    // UTF makes the engine read characters instead of bytes, and UCP makes classes such as \w and
    // \d follow Unicode properties. The explicit length lets a pattern contain a zero byte.
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), PCRE2_UTF | PCRE2_UCP, &code,
                                   &offset, nullptr);
    if (!re) return re_error(engine_message(code));
    return RegexProgramPtr(new RegexProgram{re});
}

// The flags belong to the key because the same text compiles to different programs under different
// flags.
struct CacheKey {
    std::string text;
    std::int64_t flags;
};
// Being transparent, it lets the map be searched with a CacheProbe, so a cache hit does not copy
// the pattern into a string.
struct CacheLess {
    using is_transparent = void;
    // Both key types are viewed as the same pair of text and flags, so probes and stored keys
    // follow one ordering.
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        return std::pair<std::string_view, std::int64_t>(a.text, a.flags) <
               std::pair<std::string_view, std::int64_t>(b.text, b.flags);
    }
};
// Borrows the text and must not outlive the lookup; stored entries use CacheKey, which owns its
// copy.
struct CacheProbe {
    std::string_view text;
    std::int64_t flags;
};

// Patterns are compiled once per thread; records are never evicted.
thread_local std::map<CacheKey, std::shared_ptr<const CompiledPattern>, CacheLess> pattern_cache;

// Runs a program at byte `start`; false for no match. The spans are byte offsets.
Result<bool> run_program(const RegexProgram& program, std::string_view text, std::size_t start, std::uint32_t options,
                         pcre2_match_data* md) {
    // Passing an offset instead of a shortened text lets lookbehind, \b and \A see what comes
    // before it. The offset must fall on a character boundary, or the engine reports an error.
    int rc =
        pcre2_match(program.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options, md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) return re_error(engine_message(rc));
    return true;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const noexcept { pcre2_match_data_free(md); }
};
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Sized from the program, so there is room for the whole match and each of its groups. Failure to
// allocate throws instead of returning a script error.
MatchDataPtr match_data_for(const RegexProgram& program) {
    MatchDataPtr md(pcre2_match_data_create_from_pattern(program.code, nullptr));
    if (!md) throw std::bad_alloc();
    return md;
}

std::vector<MatchSpan> spans_of(pcre2_match_data* md, std::uint64_t group_count) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::uint32_t pairs = pcre2_get_ovector_count(md);
    // Slot 0 is the whole match, and group g is read from offsets 2g and 2g + 1. A group that took
    // no part keeps its default slot.
    std::vector<MatchSpan> spans(group_count + 1);
    for (std::uint64_t g = 0; g <= group_count && g < pairs; ++g) {
        if (ov[2 * g] == PCRE2_UNSET) continue;
        // A \K inside a lookahead can place the start after the end; raising the end to the start
        // keeps later length subtractions from wrapping.
        spans[g] = MatchSpan{true, ov[2 * g], std::max(ov[2 * g], ov[2 * g + 1])};
    }
    return spans;
}

// The group a selector names: a capture name, or an index from 0 to the group count.
Result<std::size_t> select_group(const MatchData& m, const ScriptValue& selector) {
    if (selector.is(Kind::Str)) {
        // Names are compared one by one. An unknown name gives the same Index error as a number
        // out of range, and negative numbers do not count from the end.
        for (const auto& [name, index] : m.capture_names)
            if (name == selector.as_str()) return static_cast<std::size_t>(index);
        return script_error(ErrorKind::Index);
    }
    if (selector.is_small_int()) {
        std::int64_t g = selector.as_int();
        if (g >= 0 && static_cast<std::uint64_t>(g) < m.spans.size()) return static_cast<std::size_t>(g);
    }
    return script_error(ErrorKind::Index);
}

ScriptValue group_text(const MatchData& m, std::size_t g) {
    const MatchSpan& s = m.spans[g];
    if (!s.taken) return make_none();
    return new_str(std::string_view(m.text.as_str()).substr(s.start, s.end - s.start));
}

} // namespace

// Copies the pattern character by character and rewrites the constructs that PCRE2 would read
// differently. The in_class state decides which rules apply, because brackets, braces and "$" have
// other meanings inside a character class.
Result<std::string> translate_pattern(std::string_view p, std::int64_t flags) {
    std::string out;
    out.reserve(p.size() + 8);
    bool in_class = false;
    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t at = i;
        char32_t c = utext::next(p, i);
        std::string_view raw = p.substr(at, i - at);
        if (c == U'\\') {
            // A lone backslash must stop here, since it would otherwise escape the closing
            // parenthesis that compile_pattern appends.
            if (i >= p.size()) return re_error("bad escape (end of pattern)");
            std::size_t after = i;
            char32_t e = utext::next(p, after);
            // \Z means the very end of the text here, whereas PCRE2's \Z also matches before a
            // final newline; \z is its strict form.
            if (!in_class && e == U'Z') {
                out += "\\z";
            } else {
                out += '\\';
                // The escaped character is copied along with its backslash, so the next round does
                // not take "\[" for the start of a class or "\{" for a repetition.
                out.append(p.substr(i, after - i));
            }
            i = after;
            continue;
        }
        if (in_class) {
            // An inner "[" is a plain member; escaping it keeps PCRE2 from reading text such as
            // [:alpha:] as a POSIX class.
            if (c == U'[') {
                out += "\\[";
            } else {
                if (c == U']') in_class = false;
                out.append(raw);
            }
            continue;
        }
        switch (c) {
        case U'[':
            out += '[';
            in_class = true;
            // The "^" has to be taken first, so that a "]" right after it still counts as the
            // first member: "[^]a]" becomes "[^\]a]".
            if (i < p.size() && p[i] == '^') {
                out += '^';
                ++i;
            }
            if (i < p.size() && p[i] == ']') {
                out += "\\]";
                ++i;
            }
            break;
        case U'$':
            // With the multiline flag the engine's own "$" does the job. Otherwise the end is
            // spelled out: the end of the text, or just before a final newline, which the
            // lookahead leaves unconsumed.
            if (flags & re_multiline)
                out += '$';
            else
                out += "(?:\\z|(?=\\n\\z))";
            break;
        case U'{': {
            std::size_t close = p.find('}', i);
            if (close != std::string_view::npos && is_quantifier_body(p.substr(i, close - i))) {
                std::string_view body = p.substr(i, close - i);
                out += '{';
                // An open lower bound is written as zero: "x{,3}" becomes "x{0,3}".
                if (body[0] == ',') out += '0';
                out.append(body);
                out += '}';
                i = close + 1;
            } else {
                // A brace that starts no counted repetition is literal: "a{b}" becomes "a\{b\}",
                // its closing brace being escaped by the case below.
                out += "\\{";
            }
            break;
        }
        case U'}': out += "\\}"; break;
        default: out.append(raw); break;
        }
    }
    return out;
}

Result<std::shared_ptr<const CompiledPattern>> compile_pattern(std::string_view pattern, std::int64_t flags) {
    // A record is stored only after all three programs compiled, so a faulty pattern is compiled
    // again and fails again on each call.
    if (auto hit = pattern_cache.find(CacheProbe{pattern, flags}); hit != pattern_cache.end()) return hit->second;
    constexpr std::int64_t known = re_ignorecase | re_multiline | re_dotall | re_verbose;
    if (flags & ~known) return script_error(ErrorKind::Unsupported, fmt::format("re flags {}", flags));
    std::string prefix;
    // Flags become an inline option group ahead of everything else: ignorecase with dotall gives
    // "(?is)".
    if (flags) {
        prefix = "(?";
        if (flags & re_ignorecase) prefix += 'i';
        if (flags & re_multiline) prefix += 'm';
        if (flags & re_dotall) prefix += 's';
        if (flags & re_verbose) prefix += 'x';
        prefix += ')';
    }
    std::string body = TRY(translate_pattern(pattern, flags));
    auto record = std::make_shared<CompiledPattern>();
    record->search_program = TRY(compile_program(prefix + body));
    // In verbose mode a trailing comment would swallow the closing parenthesis: end it first.
    std::string close = flags & re_verbose ? "\n)" : ")";
    // The group holds an alternation together: "a|b" becomes "\A(?:a|b)", while without it \A
    // would bind to the first branch only.
    record->match_program = TRY(compile_program(prefix + "\\A(?:" + body + close));
    record->fullmatch_program = TRY(compile_program(prefix + "\\A(?:" + body + close + "\\z"));
    record->pattern_text = std::string(pattern);
    record->flags = flags;

    // The wrapper groups do not capture, so the group numbers and names read from this program
    // hold for the other two as well.
    pcre2_code* code = record->search_program->code;
    std::uint32_t groups = 0;
    std::uint32_t name_count = 0;
    std::uint32_t entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    record->group_count = groups;
    // The engine lists names alphabetically: each entry is a 16-bit group number, then the name.
    for (std::uint32_t k = 0; k < name_count; ++k) {
        PCRE2_SPTR entry = table + static_cast<std::size_t>(k) * entry_size;
        // The number is stored high byte first: bytes 1 and 2 give 258.
        std::uint64_t index = (static_cast<std::uint64_t>(entry[0]) << 8) | entry[1];
        record->capture_names.emplace_back(reinterpret_cast<const char*>(entry + 2), index);
    }
    // Puts the names in group order, replacing the alphabetical order of the table.
    std::sort(record->capture_names.begin(), record->capture_names.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });

    std::shared_ptr<const CompiledPattern> shared = std::move(record);
    pattern_cache.emplace(CacheKey{std::string(pattern), flags}, shared);
    return shared;
}

Result<ScriptValue> re_search(const CompiledPattern& pattern, std::string_view method, const ScriptValue& text) {
    // Any method name other than "search" and "match" runs the full match.
    const RegexProgram& program = method == "search"  ? *pattern.search_program
                                  : method == "match" ? *pattern.match_program
                                                      : *pattern.fullmatch_program;
    if (!text.is(Kind::Str)) return script_error(ErrorKind::Type, "a str is required");
    std::string_view s = text.as_str();
    MatchDataPtr md = match_data_for(program);
    if (!TRY(run_program(program, s, 0, 0, md.get()))) return make_none();
    auto data = make_ref<MatchData>();
    data->spans = spans_of(md.get(), pattern.group_count);
    // Names and text go into the match itself, so later group lookups need neither the pattern nor
    // the caller's text.
    data->capture_names = pattern.capture_names;
    data->text = text;
    data->text_length = s.size();
    return ScriptValue::from_payload(Kind::Match, data.get());
}

// Returns the text between matches, with the captured groups of each match in between: splitting
// "a,b" by "(,)" gives "a", ",", "b". Groups that took no part appear as None.
Result<ScriptValue> regex_split(const CompiledPattern& pattern, std::string_view text) {
    const RegexProgram& program = *pattern.search_program;
    MatchDataPtr md = match_data_for(program);
    Items pieces;
    // last is where the next piece begins and from is where the next search begins; they part when
    // the search steps over a character after an empty match.
    std::size_t last = 0;
    std::size_t from = 0;
    std::uint32_t options = 0;
    for (;;) {
        if (!TRY(run_program(program, text, from, options, md.get()))) {
            // After an empty match only a non-empty one may start at the same place; failing
            // that, the search moves on by one character.
            if (options == 0 || from >= text.size()) break;
            // Steps over a whole character to stay on a boundary. Since last does not move, the
            // skipped character falls into the next piece.
            from += utext::lead_byte_length(text, from);
            options = 0;
            continue;
        }
        std::vector<MatchSpan> spans = spans_of(md.get(), pattern.group_count);
        const MatchSpan& whole = spans[0];
        // The test gives an empty piece when the match does not start past last, where the
        // subtraction could wrap.
        pieces.push_back(new_str(text.substr(last, whole.start > last ? whole.start - last : 0)));
        for (std::size_t g = 1; g < spans.size(); ++g)
            pieces.push_back(spans[g].taken ? new_str(text.substr(spans[g].start, spans[g].end - spans[g].start))
                                            : make_none());
        last = whole.end;
        from = whole.end;
        // Splitting "axb" by "x*" shows the effect: empty matches at 0, 2 and 3 and the "x" at 1
        // give "", "a", "", "b", "".
        if (whole.start == whole.end) {
            if (whole.end >= text.size()) break;
            options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        } else {
            options = 0;
        }
    }
    pieces.push_back(new_str(text.substr(std::min(last, text.size()))));
    return new_list(std::move(pieces));
}

Result<ScriptValue> match_group_text(const MatchData& match, const ScriptValue& selector) {
    std::size_t g = TRY(select_group(match, selector));
    return group_text(match, g);
}

Result<ScriptValue> match_group(const MatchData& match, std::string_view name, const ScriptValue* arg) {
    // A null argument stands for group 0, the whole match.
    if (name == "group") return match_group_text(match, arg ? *arg : make_int(0));
    if (name == "start") {
        std::size_t g = TRY(select_group(match, arg ? *arg : make_int(0)));
        const MatchSpan& s = match.spans[g];
        if (!s.taken) return make_int(-1);
        // Scripts count characters, not bytes: a match right after a leading "é" starts at byte 2
        // but is reported as 1.
        return make_int(static_cast<std::int64_t>(
            utext::count_by_lead_bytes(std::string_view(match.text.as_str()).substr(0, s.start))));
    }
    if (name == "groups") {
        Items out;
        out.reserve(match.spans.size());
        // Group 0 is left out. Here the argument is not a selector but the value put in place of
        // groups that took no part.
        for (std::size_t g = 1; g < match.spans.size(); ++g)
            out.push_back(match.spans[g].taken ? group_text(match, g) : arg ? *arg : make_none());
        return make_tuple(std::move(out));
    }
    return script_error(ErrorKind::Unsupported, fmt::format("Match.{}", name));
}

} // namespace qo
