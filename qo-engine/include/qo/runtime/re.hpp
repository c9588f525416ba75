#pragma once
// The runtime's `re` support: Python's pattern syntax compiled for PCRE2 (UTF and Unicode
// properties), a per-thread cache of compiled patterns, searches, splits and match groups.
// Positions reported to scripts count code points; the engine's byte offsets stay inside.
#include "qo/runtime/value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qo {

inline constexpr std::int64_t re_ignorecase = 2;
inline constexpr std::int64_t re_multiline = 8;
inline constexpr std::int64_t re_dotall = 16;
inline constexpr std::int64_t re_verbose = 64;

// One compiled engine program; owned by its pattern.
struct RegexProgram;
struct RegexProgramDeleter {
    void operator()(RegexProgram* p) const noexcept;
};
using RegexProgramPtr = std::unique_ptr<RegexProgram, RegexProgramDeleter>;

// Never changed after construction, so the cache and every re.Pattern value may share it.
struct CompiledPattern {
    RegexProgramPtr search_program;
    RegexProgramPtr match_program;     // anchored at the start
    RegexProgramPtr fullmatch_program; // anchored at both ends
    std::string pattern_text;
    std::vector<std::pair<std::string, std::uint64_t>> capture_names; // in group order
    std::int64_t flags = 0;
    std::uint64_t group_count = 0; // group 0 not counted
};

// Python's syntax in the engine's: "\Z" is "\z", "$" ends the text or precedes a final newline,
// "{" is literal unless it opens a quantifier ("{,n}" is "{0,n}"), "]" first in a class is a
// member. A backslash at the end is an `Other` error.
Result<std::string> translate_pattern(std::string_view pattern, std::int64_t flags);

// The thread's cached record for (pattern, flags), compiled on first use.
Result<std::shared_ptr<const CompiledPattern>> compile_pattern(std::string_view pattern, std::int64_t flags = 0);

// "search", "match", or (any other name) "fullmatch" over the whole of `text` (a `str`): a
// re.Match value or None.
Result<ScriptValue> re_search(const CompiledPattern& pattern, std::string_view method, const ScriptValue& text);

// Python's re.split without a limit: the pieces between matches with each match's groups.
Result<ScriptValue> regex_split(const CompiledPattern& pattern, std::string_view text);

// The methods of a match: "group", "start", "groups"; `arg` is the first argument, if any.
Result<ScriptValue> match_group(const MatchData& match, std::string_view name, const ScriptValue* arg);
// m[g]: the group's text, None when it took no part; an unknown selector is an `Index` error.
Result<ScriptValue> match_group_text(const MatchData& match, const ScriptValue& selector);

// Discards an error result nobody reports.
inline void drop_script_error(ScriptError&& e) { ScriptError gone = std::move(e); }

} // namespace qo
