/*
 * Checks the regex runtime from pattern text to script-level results. translate_pattern rewrites
 * Python syntax for the engine, compile_pattern builds and caches the compiled form, and re_search
 * and regex_split run it on UTF-8 text. The match and pattern values are then driven through
 * call_method, as a script would do. Expected results are written as Python reprs or error texts.
 */
#include "pyval.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/re.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace pyval;

TEST(RegexTranslate, PythonSyntaxToTheEngine) {
    // Without the multiline flag, $ also has to match before a final newline, hence the lookahead.
    // A brace that forms no valid repeat is literal and gets escaped, as in a{x}, while a{,2}
    // gains its lower bound 0. Inside a class, a leading ] and a bare [ are escaped.
    const std::tuple<const char*, std::int64_t, const char*> cases[] = {
        {R"(a$)", 0, R"(a(?:\z|(?=\n\z)))"},
        {R"(a$)", qo::re_multiline, R"(a$)"},
        {R"(a\Z)", 0, R"(a\z)"},
        {R"([\Z])", 0, R"([\Z])"},
        {R"([]a])", 0, R"([\]a])"},
        {R"([^]])", 0, R"([^\]])"},
        {R"([[])", 0, R"([\[])"},
        {R"([$])", 0, R"([$])"},
        {R"(a{2})", 0, R"(a{2})"},
        {R"(a{2,3})", 0, R"(a{2,3})"},
        {R"(a{2,})", 0, R"(a{2,})"},
        {R"(a{,2})", 0, R"(a{0,2})"},
        {R"(a{x})", 0, R"(a\{x\})"},
        {R"(a{,})", 0, R"(a\{,\})"},
        {R"(a{)", 0, R"(a\{)"},
        {R"(a})", 0, R"(a\})"},
        {R"(\{é\})", 0, R"(\{é\})"},
    };
    for (const auto& [pattern, flags, engine] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(show(qo::translate_pattern(pattern, flags)), engine);
    }
}

struct SearchCase {
    const char* pattern;
    const char* method;
    const char* text;
    // A failed match is the value None, not an error.
    const char* repr;
};

// Reprs from CPython; spans count code points.
TEST(RegexSearch, MatchesAgreeWithPython) {
    // Spans count code points: é takes two bytes in UTF-8, yet the a after it is at (1, 2). For
    // "xa\n" the match ends before the newline, which stays outside the span. fullmatch with
    // ab|abc has to go on to the second alternative, since ab leaves the c over.
    const SearchCase cases[] = {
        {R"(a$)", "search", "xa", "<re.Match object; span=(1, 2), match='a'>"},
        {R"(a$)", "search", "xa\n", "<re.Match object; span=(1, 2), match='a'>"},
        {R"(a$)", "search", "a\nb", "None"},
        {R"(a\Z)", "search", "a\n", "None"},
        {R"(a\Z)", "search", "xa", "<re.Match object; span=(1, 2), match='a'>"},
        {R"([]a]+)", "search", "x]a]", "<re.Match object; span=(1, 4), match=']a]'>"},
        {R"([^]]+)", "search", "ab]", "<re.Match object; span=(0, 2), match='ab'>"},
        {R"([[])", "search", "x[", "<re.Match object; span=(1, 2), match='['>"},
        {R"(a{2})", "search", "aaa", "<re.Match object; span=(0, 2), match='aa'>"},
        {R"(a{2,3})", "search", "aaaa", "<re.Match object; span=(0, 3), match='aaa'>"},
        {R"(a{,2})", "search", "aaa", "<re.Match object; span=(0, 2), match='aa'>"},
        {R"(a{x})", "search", "a{x}", "<re.Match object; span=(0, 4), match='a{x}'>"},
        {R"(a{)", "search", "a{", "<re.Match object; span=(0, 2), match='a{'>"},
        {R"(a})", "search", "a}", "<re.Match object; span=(0, 2), match='a}'>"},
        {R"(a{2,})", "search", "aaaaa", "<re.Match object; span=(0, 5), match='aaaaa'>"},
        {R"(b)", "match", "ab", "None"},
        {R"(a)", "match", "ab", "<re.Match object; span=(0, 1), match='a'>"},
        {R"(ab)", "fullmatch", "abc", "None"},
        {R"(ab|abc)", "fullmatch", "abc", "<re.Match object; span=(0, 3), match='abc'>"},
        {R"(\d+)", "search", "x٣4", "<re.Match object; span=(1, 3), match='٣4'>"},
        {R"(a)", "search", "éa", "<re.Match object; span=(1, 2), match='a'>"},
        {R"(\w+)", "search", "  çà9 ", "<re.Match object; span=(2, 5), match='çà9'>"},
        {R"((?P<y>\d+)-(?P<m>\d+))", "search", "on 2024-05", "<re.Match object; span=(3, 10), match='2024-05'>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.method + " " + c.text);
        auto p = qo::compile_pattern(c.pattern);
        ASSERT_TRUE(p.has_value()) << qo::describe(p.error());
        // The first star unwraps the result, the second the pointer to the compiled pattern.
        EXPECT_EQ(show(qo::re_search(**p, c.method, S(c.text))), c.repr);
    }
}

TEST(RegexSplit, GroupsAndEmptyMatches) {
    // Empty matches split too, even right after a non-empty one. In "axbc", x* matches empty at 0,
    // x at 1, then empty at 2, 3 and 4, which cuts the text into '', 'a', '', 'b', 'c' and ''.
    // Captured groups are put between the pieces, with None for a group that took no part.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"([;,]\s*)", "a, b;c", "['a', 'b', 'c']"},
        {R"((,))", "a,b", "['a', ',', 'b']"},
        {R"(x)", "abc", "['abc']"},
        {R"(x*)", "axbc", "['', 'a', '', 'b', 'c', '']"},
        {R"(x*)", "éé", "['', 'é', 'é', '']"},
        {R"(x*)", "", "['', '']"},
        {R"(\b)", "a b", "['', 'a', ' ', 'b', '']"},
        {R"(\s*)", " a  b", "['', '', 'a', '', 'b', '']"},
        {R"((?=b))", "abab", "['a', 'ba', 'b']"},
        {R"()", "abc", "['', 'a', 'b', 'c', '']"},
        {R"((a)|b)", "xaybz", "['x', 'a', 'y', None, 'z']"},
    };
    for (const auto& [pattern, text, pieces] : cases) {
        SCOPED_TRACE(std::string(pattern) + " on " + text);
        auto p = qo::compile_pattern(pattern);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(show(qo::regex_split(**p, text)), pieces);
    }
}

TEST(RegexMatch, GroupsStartsAndSelectors) {
    // Group 2 is optional and takes no part in "zéab", so its text is None and its start is -1.
    // The match begins at code point 2, after z and é.
    auto p = qo::compile_pattern(R"((a)(x)?(?P<n>b))");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ((*p)->group_count, 3u);
    ASSERT_EQ((*p)->capture_names.size(), 1u);
    EXPECT_EQ((*p)->capture_names[0].first, "n");
    EXPECT_EQ((*p)->capture_names[0].second, 3u);
    ScriptValue m = qo::re_search(**p, "search", S("zéab")).value();

    const std::tuple<const char*, std::vector<ScriptValue>, const char*> calls[] = {
        {"group", {}, "'ab'"},
        {"group", {I(1)}, "'a'"},
        {"group", {I(2)}, "None"},
        {"group", {S("n")}, "'b'"},
        {"group", {B(true)}, "'a'"},
        {"group", {I(4)}, "IndexError"},
        {"group", {I(-1)}, "IndexError"},
        {"group", {S("zz")}, "IndexError"},
        {"group", {F(1.0)}, "IndexError"},
        {"start", {}, "2"},
        {"start", {I(2)}, "-1"},
        {"start", {S("n")}, "3"},
        {"groups", {}, "('a', None, 'b')"},
        {"groups", {S("-")}, "('a', '-', 'b')"},
        {"end", {}, "Unsupported: Match.end"},
    };
    for (const auto& [name, args, result] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(show(qo::call_method(m, name, args)), result);
    }
    EXPECT_EQ(show(qo::value_getitem(m, I(3))), "'b'");
    EXPECT_EQ(show(qo::value_getitem(m, S("n"))), "'b'");
}

// The edge-list pair pattern of the input readers.
TEST(RegexMatch, EdgePairPattern) {
    // The third group is an optional number that may carry the Unicode minus sign as well as the
    // ASCII one. It is returned as written, so a caller still has to deal with that sign before
    // parsing it.
    auto p = qo::compile_pattern(R"(\s*(\S+)\s+(\S+)(?:\s+([-+−]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)");
    ASSERT_TRUE(p.has_value());
    ScriptValue m = qo::re_search(**p, "fullmatch", S("A B")).value();
    EXPECT_EQ(show(qo::call_method(m, "groups", {})), "('A', 'B', None)");
    ScriptValue w = qo::re_search(**p, "fullmatch", S(" A  B  −2.5e3 ")).value();
    EXPECT_EQ(show(qo::call_method(w, "groups", {})), "('A', 'B', '−2.5e3')");
}

TEST(RegexCompile, Errors) {
    EXPECT_EQ(show(qo::translate_pattern("ab\\", 0)), "Error: re.error: bad escape (end of pattern)");
    auto bad = qo::compile_pattern("ab\\");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, qo::ErrorKind::Other);
    EXPECT_EQ(bad.error().message, "re.error: bad escape (end of pattern)");

    auto unbalanced = qo::compile_pattern("(a");
    ASSERT_FALSE(unbalanced.has_value());
    EXPECT_EQ(unbalanced.error().kind, qo::ErrorKind::Other);
    // Only the prefix is fixed here; the wording after it may vary.
    EXPECT_TRUE(unbalanced.error().message.starts_with("re.error: ")) << unbalanced.error().message;

    // The message gives the whole flag value, so 4 | 2 is reported as 6.
    for (auto [flags, message] : {std::pair{1, "re flags 1"}, {4 | 2, "re flags 6"}, {128, "re flags 128"}}) {
        auto r = qo::compile_pattern("a", flags);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), (qo::ScriptError{qo::ErrorKind::Unsupported, message}));
    }
}

TEST(RegexCompile, Flags) {
    auto p = qo::compile_pattern("^b.c$", qo::re_ignorecase | qo::re_multiline | qo::re_dotall);
    ASSERT_TRUE(p.has_value());
    // The match needs all three flags: ^ and $ work at the line edges 2 and 5, the dot takes the
    // newline at 3, and case is ignored for B and C.
    EXPECT_EQ(show(qo::re_search(**p, "search", S("a\nB\nC\nd"))), "<re.Match object; span=(2, 5), match='B\\nC'>");
    auto v = qo::compile_pattern("a b # comment", qo::re_verbose);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(show(qo::re_search(**v, "fullmatch", S("ab"))), "<re.Match object; span=(0, 2), match='ab'>");
}

TEST(RegexCompile, CacheIsPerThread) {
    auto a = qo::compile_pattern("[;,]\\s*").value();
    auto b = qo::compile_pattern("[;,]\\s*").value();
    // Equal addresses prove that the second call reused the first entry; the flags are part of the
    // key, as the next check shows.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), qo::compile_pattern("[;,]\\s*", qo::re_ignorecase).value().get());
    const qo::CompiledPattern* other = nullptr;
    // join has to come before the comparison, so that the write to other is finished. The pointer
    // is only compared, never followed, because the other thread's entry may be gone by then.
    std::thread([&] { other = qo::compile_pattern("[;,]\\s*").value().get(); }).join();
    EXPECT_NE(other, a.get());
}

TEST(RegexMethods, PatternValues) {
    auto compiled = qo::compile_pattern("(b)").value();
    auto obj = qo::make_ref<qo::PatternObj>();
    obj->compiled = compiled;
    obj->text = "(b)";
    // Builds by hand the value a script would hold for a compiled pattern. obj stays in scope to
    // the end of the test, so the payload outlives the calls below.
    ScriptValue p = ScriptValue::from_payload(qo::Kind::Pattern, obj.get());
    const std::tuple<const char*, std::vector<ScriptValue>, const char*> calls[] = {
        {"search", {S("abc")}, "<re.Match object; span=(1, 2), match='b'>"},
        {"match", {S("abc")}, "None"},
        {"split", {S("abc")}, "['a', 'b', 'c']"},
        {"search", {}, "TypeError: search()"},
        {"split", {I(1)}, "TypeError: a str is required"},
        {"sub", {S("x")}, "Unsupported: re.sub"},
    };
    for (const auto& [name, args, result] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(show(qo::call_method(p, name, args)), result);
    }
}

} // namespace
