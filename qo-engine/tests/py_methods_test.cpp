/*
 * Drives the runtime's named method calls on strings, lists, tuples, dicts, sets, expressions and
 * polynomials, and compares the outcome with expected text. Most tests hand a table to run_cases,
 * which passes each row through qo::call_method and checks the shown result or error. Methods that
 * change their receiver have their own loops: these copy the receiver handle before the call and
 * read the value back through that copy. Such rows need a fresh receiver each, since a change
 * stays in the shared payload. Error texts are part of the expectations, so rewording a message in
 * the runtime breaks rows here.
 */
#include "pyval.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/sym.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace pyval;

// One call and its expected outcome. Success and failure share the single text field, so a row
// expecting an error looks like any other, for example "TypeError: a str is required" beside
// "'hi'".
struct MethodCase {
    ScriptValue receiver;
    const char* name;
    std::vector<ScriptValue> args;
    const char* result; // repr of the result, or the error
};

// Runs each row through call_method and compares the shown text. EXPECT_EQ lets the remaining rows
// run after a mismatch, and the scoped trace names the receiver, the method and the argument
// count, since the assertion itself is the same line for each row.
void run_cases(const std::vector<MethodCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(qo::value_repr(c.receiver) + "." + c.name + "(" + std::to_string(c.args.size()) + " args)");
        EXPECT_EQ(show(qo::call_method(c.receiver, c.name, c.args)), c.result);
    }
}

// Results from CPython unless marked; case mapping is the full Unicode mapping of the root locale.
TEST(StrMethods, CaseMapping) {
    // One character may map to several, so the result can be longer than the input: 'ß' becomes
    // 'SS'. Lowercasing Σ depends on its place: at the end of a word it becomes ς, as in 'ας', but
    // at the start it becomes σ, as in 'σα'. The argument 5 given to upper is ignored, not
    // refused. The title rows keep both spaces of 'hello  world', so words are not split and
    // joined again with a single one.
    run_cases({
        {S("ß"), "upper", {}, "'SS'"},
        {S("straße"), "upper", {I(5)}, "'STRASSE'"},
        {S("ﬁ"), "upper", {}, "'FI'"},
        {S("ǆemal"), "upper", {}, "'ǄEMAL'"},
        {S("ΑΣ ΟΔΟΣ"), "lower", {}, "'ας οδος'"},
        {S("ΣΑ"), "lower", {}, "'σα'"},
        {S("İ"), "lower", {}, "'i̇'"},
        {S("hello  world"), "title", {}, "'Hello  World'"},
        {S(""), "title", {}, "''"},
        {S(" aB"), "title", {}, "' Ab'"},
        // Words are separated by spaces only, and a word's first letter takes its full
        // uppercase mapping (CPython: 'Hello-World', 'Ssa Bc', 'A\tB').
        {S("hello-world"), "title", {}, "'Hello-world'"},
        {S("ßa bc"), "title", {}, "'SSa Bc'"},
        {S("a\tb"), "title", {}, "'A\\tb'"},
        {S("ΟΔΟΣ ΣΑ"), "title", {}, "'Οδος Σα'"},
    });
}

TEST(StrMethods, StripAndSplit) {
    // The strip argument is a set of characters, not a prefix: lstrip of "abcab" with "ba" drops
    // a, then b, and stops at c, leaving "cab". An empty set strips nothing. With an explicit
    // separator, empty pieces are kept, so ",a," gives three items, while the form without
    // arguments treats a run of white space as one break and gives an empty list for blank text.
    // The count passed to split has no effect: "a,b,c" with 1 still gives three pieces.
    run_cases({
        {S("xxhixx"), "strip", {S("x")}, "'hi'"},
        {S("abcab"), "lstrip", {S("ba")}, "'cab'"},
        {S("éaé"), "rstrip", {S("é")}, "'éa'"},
        {S("  hi\u2003"), "strip", {}, "'hi'"},
        {S("\u00a0hi "), "lstrip", {}, "'hi '"},
        {S("xhix"), "strip", {S("")}, "'xhix'"},
        // U+001C is no white space here (CPython strips it).
        {S("\x1chi "), "strip", {}, "'\\x1chi'"},
        {S("hi"), "strip", {None()}, "TypeError: a str is required"},
        {S("a,b,,c"), "split", {S(",")}, "['a', 'b', '', 'c']"},
        {S(",a,"), "split", {S(",")}, "['', 'a', '']"},
        {S("a--b--"), "split", {S("--")}, "['a', 'b', '']"},
        {S("a,b,c"), "split", {S(","), I(1)}, "['a', 'b', 'c']"},
        {S("a\t\u3000  b"), "split", {}, "['a', 'b']"},
        {S("  "), "split", {}, "[]"},
        {S(""), "split", {}, "[]"},
        {S("é b"), "split", {}, "['é', 'b']"},
        // An empty separator splits around every character (CPython refuses it).
        {S("abc"), "split", {S("")}, "['', 'a', 'b', 'c', '']"},
        {S("abc"), "split", {I(1)}, "TypeError: a str is required"},
    });
}

TEST(StrMethods, SearchAndPadding) {
    // Positions and widths are in characters, not bytes: "héllo" has five characters, so the empty
    // string is counted six times, once in each gap and at both ends. When center has an odd
    // amount of padding, the side that gets the extra space depends on the width: "ab" in 5 has
    // two spaces on the left and one on the right, "abc" in 6 has one and two. A fill character
    // given to ljust is ignored, and zfill puts its zeros after a leading sign.
    run_cases({
        {S("aaaa"), "count", {S("aa")}, "2"},
        {S("abc"), "count", {S("")}, "4"},
        {S("héllo"), "count", {S("")}, "6"},
        {S("héllo"), "index", {S("llo")}, "2"},
        {S("abc"), "index", {S("")}, "0"},
        {S("abc"), "index", {S("x")}, "ValueError: substring not found"},
        {S("abc"), "index", {}, "TypeError: missing argument"},
        {S("abc"), "count", {I(1)}, "TypeError: a str is required"},
        {S("ab"), "center", {I(5)}, "'  ab '"},
        {S("abc"), "center", {I(6)}, "' abc  '"},
        {S("ab"), "ljust", {I(-3)}, "'ab'"},
        {S("ab"), "ljust", {I(4), S("*")}, "'ab  '"},
        {S("é"), "rjust", {I(3)}, "'  é'"},
        {S("ab"), "rjust", {B(true)}, "'ab'"},
        {S("ab"), "zfill", {I(-3)}, "'ab'"},
        {S("-42"), "zfill", {I(5)}, "'-0042'"},
        {S("+7"), "zfill", {I(3)}, "'+07'"},
        {S("abc"), "zfill", {I(2)}, "'abc'"},
        {S(""), "zfill", {I(3)}, "'000'"},
        {S("ab"), "center", {}, "TypeError: width"},
        {S("ab"), "zfill", {}, "TypeError: zfill"},
        {S("ab"), "ljust", {F(3.0)}, "TypeError: an integer is required"},
        {S("ab"), "ljust", {Pow10(20)}, "Unsupported: an integer beyond 64 bits"},
        // A width whose text could not be stored fails instead of exhausting memory.
        {S("ab"), "ljust", {I(INT64_MAX)}, "OverflowError"},
        {S("ab"), "zfill", {I(INT64_MAX)}, "OverflowError"},
        {S("abc"), "find", {S("a")}, "Unsupported: str.find"},
        {F(1.5), "is_integer", {}, "Unsupported: method .is_integer"},
        {None(), "x", {}, "Unsupported: method .x"},
    });
}

TEST(StrMethods, SharedTextHelpers) {
    // The trimmed tail mixes an ASCII space, a newline and U+3000, which takes three bytes in
    // UTF-8, so trimming has to step back by whole characters.
    EXPECT_EQ(qo::trim_end_str("ab \u3000\n"), "ab");
    EXPECT_EQ(qo::trim_end_str("  "), "");
    // These four characters take one, two, three and four bytes in UTF-8, so each encoded length
    // is exercised once.
    const char32_t chars[] = {U'a', U'é', U'€', U'𝄞'};
    EXPECT_EQ(qo::chars_to_string(chars), "aé€𝄞");
}

TEST(ListMethods, TableOfCalls) {
    // Elements are matched by value equality across number types: index finds 2.0 at the place of
    // 2, and count sees 1, 1 and 1.0 as three hits for 1. Argument checks tell a missing argument
    // from one of the wrong type. Dict items and values come in insertion order, so 'b' stays
    // before 'a'.
    run_cases({
        {L({I(1), I(2)}), "insert", {I(-1), S("x")}, "None"},
        {L({I(1), I(2)}), "insert", {I(1)}, "TypeError: insert() missing an argument"},
        {L({I(1), I(2)}), "insert", {F(1.0), S("x")}, "TypeError: an integer is required"},
        {L({I(1), I(2)}), "insert", {}, "TypeError: insert() missing an argument"},
        {L({I(1), I(2)}), "index", {F(2.0)}, "1"},
        {L({I(1), I(2)}), "index", {I(3)}, "ValueError: 3 is not in list"},
        {T({I(1), I(2)}), "index", {S("a")}, "ValueError: 'a' is not in list"},
        {T({I(1), I(1), F(1.0), I(2)}), "count", {I(1)}, "3"},
        {L(), "remove", {I(1)}, "ValueError: list.remove(x): x not in list"},
        {L(), "append", {}, "TypeError: append() missing an argument"},
        {L(), "extend", {I(5)}, "TypeError: object is not iterable"},
        {L(), "pop", {}, "Unsupported: method .pop"},
        {L(), "copy", {}, "Unsupported: method .copy"},
        {T(), "append", {I(1)}, "Unsupported: method .append"},
        {D(), "keys", {}, "Unsupported: method .keys"},
        {D(), "get", {I(1)}, "Unsupported: method .get"},
        {D(), "update", {L({T({I(1), I(2)})})}, "Unsupported: dict.update with a non-dict"},
        {D(), "update", {}, "TypeError: update() missing an argument"},
        {D(), "items", {}, "[]"},
        {D({{S("b"), I(1)}, {S("a"), I(2)}}), "items", {}, "[('b', 1), ('a', 2)]"},
        {D({{S("b"), I(1)}, {S("a"), I(2)}}), "values", {}, "[1, 2]"},
    });
}

// In-place methods: the receiver after the call, seen through another reference.
TEST(ListMethods, ChangeTheSharedList) {
    struct Case {
        ScriptValue list;
        const char* name;
        std::vector<ScriptValue> args;
        const char* after;
    };
    // These two rows pass the receiver as its own argument. Extending a list by itself must read
    // the original length first: [1] becomes [1, 1], where a loop over the growing list would not
    // end.
    ScriptValue self = L({I(1)});
    ScriptValue dict_self = D({{I(1), S("a")}});
    // Insert positions are clamped, not refused: in a list of two, -1 means position 1, -10
    // becomes 0 and 10 becomes 2, and True counts as 1. The insert without a value fails, and its
    // row checks that the list is left as it was. Update on a list appends just the values not yet
    // present, so [1, 2] with [2, 3, 3] ends as [1, 2, 3]. A dict update with the key 1.0 replaces
    // the value of the key 1 but keeps the old key object.
    const Case cases[] = {
        {L({I(1), I(2)}), "insert", {I(-1), S("x")}, "[1, 'x', 2]"},
        {L({I(1), I(2)}), "insert", {I(-10), S("x")}, "['x', 1, 2]"},
        {L({I(1), I(2)}), "insert", {I(10), S("x")}, "[1, 2, 'x']"},
        {L({I(1), I(2)}), "insert", {B(true), S("x")}, "[1, 'x', 2]"},
        {L({I(1), I(2)}), "insert", {I(0)}, "[1, 2]"},
        {L({I(1), I(1), I(2)}), "remove", {I(1)}, "[1, 2]"},
        {L({I(1), I(2)}), "update", {L({I(2), I(3), I(3)})}, "[1, 2, 3]"},
        {L({S("a")}), "extend", {S("bc")}, "['a', 'b', 'c']"},
        {L(), "extend", {D({{I(1), I(2)}, {I(3), I(4)}})}, "[1, 3]"},
        {L({I(1)}), "append", {L()}, "[1, []]"},
        {L({I(1)}), "clear", {}, "[]"},
        {self, "extend", {self}, "[1, 1]"},
        {L({I(1), I(2)}), "update", {T({F(2.0), I(4)})}, "[1, 2, 4]"},
        {D({{I(1), S("a")}}), "update", {D({{F(1.0), S("b")}, {I(2), S("c")}})}, "{1: 'b', 2: 'c'}"},
        {dict_self, "update", {dict_self}, "{1: 'a'}"},
        {D({{I(1), S("a")}}), "clear", {}, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.after);
        // Copying the handle shares the payload, so a method that built a new list instead of
        // changing this one would leave the alias with the old text.
        ScriptValue alias = c.list;
        (void)qo::call_method(c.list, c.name, c.args);
        EXPECT_EQ(qo::value_repr(alias), c.after);
    }
}

TEST(ListMethods, AppendToItself) {
    ScriptValue x = L({I(1)});
    // The argument vector holds a second handle to the receiver's own payload, so append must
    // store that handle, not a copy of the contents. The size check that follows has to be fatal,
    // because the next line reads index 1.
    ASSERT_TRUE(qo::call_method(x, "append", std::vector<ScriptValue>{x}).has_value());
    ASSERT_EQ(x.items().size(), 2u);
    // Payload addresses are compared, since a value comparison of a list that contains itself
    // would recurse.
    EXPECT_EQ(x.items()[1].payload(), x.payload());
    x.items().clear(); // break the cycle
}

TEST(SetMethods, NewSetsAndTests) {
    // Results keep first-seen order, so {3, 1} joined with [2] prints as {3, 1, 2} and pop takes
    // the first element. union and difference accept several arguments, while issubset looks at
    // the first and ignores the rest. Arguments are checked for being iterable before the method
    // name is: an unknown method given 5 reports the TypeError, and the same name without
    // arguments reports Unsupported.
    run_cases({
        {Set({I(1), I(2)}), "union", {L({I(2), I(3)}), T({I(3), I(4)})}, "{1, 2, 3, 4}"},
        {Set({I(3), I(1)}), "union", {L({I(2)})}, "{3, 1, 2}"},
        {Set({I(1), I(2)}), "intersection", {L({I(2), I(1), I(5)})}, "{1, 2}"},
        {Set({I(1)}), "intersection", {}, "{1}"},
        {Set({I(1), I(2)}), "difference", {L({I(2)}), L({I(3)})}, "{1}"},
        {Set({I(1), I(2)}), "symmetric_difference", {L({I(2), I(3), I(3)})}, "{1, 3}"},
        {Set({I(1), I(2)}), "issubset", {L({I(1), I(2), I(3)}), L({I(9)})}, "True"},
        {Set(), "issubset", {L()}, "True"},
        {Set({I(1)}), "issubset", {}, "TypeError: issubset() missing an argument"},
        {Set({I(1)}), "isdisjoint", {S("ab")}, "True"},
        {Set({I(1), I(2)}), "issuperset", {L({F(2.0)})}, "True"},
        {Set({I(1)}), "issuperset", {L({I(1), I(3)})}, "False"},
        {Set({I(1)}), "symmetric_difference", {}, "TypeError: symmetric_difference() missing an argument"},
        {Set({I(1), I(2)}), "pop", {}, "1"},
        {Set(), "pop", {}, "KeyError: 'pop from an empty set'"},
        {Set({I(1), I(2)}), "remove", {I(3)}, "KeyError: 3"},
        {Set({I(1), I(2)}), "remove", {S("a")}, "KeyError: 'a'"},
        {Set({I(1), I(2)}), "discard", {I(3)}, "None"},
        {Set({I(1)}), "add", {}, "TypeError: add() missing an argument"},
        {Set({I(1)}), "update", {I(5)}, "TypeError: object is not iterable"},
        {Set({I(1)}), "copy", {I(5)}, "TypeError: object is not iterable"},
        {Set({I(1)}), "frobnicate", {I(5)}, "TypeError: object is not iterable"},
        {Set({I(1)}), "frobnicate", {}, "Unsupported: method set.frobnicate"},
    });
}

TEST(SetMethods, ChangeTheSharedSet) {
    struct Case {
        ScriptValue set;
        const char* name;
        std::vector<ScriptValue> args;
        const char* after;
    };
    // Three separate sets, because each is changed by its own row and they are passed as their own
    // argument. Emptying a set by its own difference must not depend on elements already removed
    // during the walk.
    ScriptValue s1 = Set({I(1), I(2)});
    ScriptValue s2 = Set({I(1), I(2)});
    ScriptValue s3 = Set({I(1), I(2)});
    // An equal value already present wins, so adding 1 to {1.0} leaves 1.0, and removing 1.0 takes
    // out 1.
    const Case cases[] = {
        {Set({F(1.0)}), "add", {I(1)}, "{1.0}"},
        {Set({I(1)}), "add", {I(2)}, "{1, 2}"},
        {Set({I(1), I(2)}), "pop", {}, "{2}"},
        {Set({I(1), I(2)}), "remove", {F(1.0)}, "{2}"},
        {Set({I(1)}), "update", {S("ab")}, "{1, 'a', 'b'}"},
        {Set({I(1), I(2), I(3)}), "intersection_update", {L({I(3), I(1)})}, "{1, 3}"},
        {Set({I(1), I(2), I(3)}), "difference_update", {L({I(3)}), L({I(1)})}, "{2}"},
        {Set({I(1)}), "clear", {}, "set()"},
        {s1, "update", {s1}, "{1, 2}"},
        {s2, "intersection_update", {s2}, "{1, 2}"},
        {s3, "difference_update", {s3}, "set()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.after);
        ScriptValue alias = c.set;
        // Unlike the list loop above, each row here must succeed, and a failure ends the test.
        ASSERT_TRUE(qo::call_method(c.set, c.name, c.args).has_value());
        EXPECT_EQ(qo::value_repr(alias), c.after);
    }
}

} // namespace

namespace {

using qo::ExprNode;

ScriptValue expr(qo::Ref<ExprNode> node) { return qo::new_expr(std::move(node)); }
// Builds a number node from n/d. GMP does not reduce a fraction built from two integers, and its
// arithmetic and comparisons expect the reduced form, hence the canonicalize call.
qo::Ref<ExprNode> num(long n, long d = 1) {
    mpq_class q(n, d);
    q.canonicalize();
    return ExprNode::make_number(q);
}

TEST(SymbolicMethods, ExprAndPoly) {
    auto x = ExprNode::make_symbol("x");
    // The square root of -1 written as a power node with exponent 1/2. Its evalf gives a complex
    // nan, where the plain symbol gives a real one.
    auto sqrt_minus_one = ExprNode::make(ExprNode::Kind::Pow, {num(-1), num(1, 2)});
    ScriptValue zero_poly = qo::new_poly({}, "x");
    // Coefficients run from the constant term upwards, so {2, 4} is 4x + 2. Dividing by the
    // leading 4 gives the monic form x + 1/2.
    ScriptValue poly = qo::new_poly({mpq_class(2), mpq_class(4)}, "x");
    // A polynomial assembled by hand with the symbolic coefficients 1 and pi. Its rational list
    // has one entry, which alone would mean degree 0; the expected degree 1 shows that the
    // symbolic list decides.
    auto irrational = qo::make_ref<qo::PolyObj>();
    irrational->coeffs = {mpq_class(1)};
    irrational->gen = "x";
    irrational->sym = qo::make_ref<qo::SymCoeffs>();
    irrational->sym->items = {num(1), ExprNode::make(ExprNode::Kind::Pi)};
    ScriptValue sym_poly = ScriptValue::from_payload(qo::Kind::Poly, irrational.get());
    run_cases({
        {expr(num(1, 2)), "evalf", {}, "0.5"},
        {expr(x), "evalf", {}, "nan"},
        {expr(sqrt_minus_one), "evalf", {}, "(nan+nanj)"},
        {expr(x), "expand", {}, "x"},
        {expr(x), "subs", {}, "Unsupported: expression method .subs"},
        {zero_poly, "degree", {}, "-inf"},
        {poly, "degree", {}, "1"},
        {poly, "monic", {}, "Poly(x + 1/2, x, domain='QQ')"},
        {qo::new_poly({mpq_class(4), mpq_class(0), mpq_class(2)}, "x"), "monic", {}, "Poly(x**2 + 2, x, domain='QQ')"},
        {qo::new_poly({mpq_class(3)}, "x"), "monic", {}, "Poly(1, x, domain='QQ')"},
        {qo::new_poly({mpq_class(3)}, "x"), "degree", {}, "0"},
        {zero_poly, "monic", {}, "Poly(0, x, domain='QQ')"},
        {poly, "roots", {}, "Unsupported: polynomial method .roots"},
        {sym_poly, "degree", {}, "1"},
        {sym_poly, "monic", {}, "Unsupported: method .monic of a polynomial with irrational coefficients"},
    });
    // The table compares text alone, and "x" could also come from another kind of value, so the
    // kind of the result is checked separately.
    auto expanded = qo::call_method(expr(x), "expand", {});
    ASSERT_TRUE(expanded.has_value());
    EXPECT_EQ(expanded->kind(), qo::Kind::Expr);
}

} // namespace
