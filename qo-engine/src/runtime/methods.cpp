// Method calls: dispatch by the receiver's kind, the str methods, and the routing of the re,
// Expr and Poly methods. List, tuple, dict and set methods are in container_methods.cpp.
#include "runtime/methods.hpp"
#include "qo/runtime/re.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/runtime/sym_expr.hpp"
#include "qo/text/utext.hpp"
#include "runtime/str_case.hpp"

#include <fmt/format.h>
#include <limits>

namespace qo {

namespace {

std::unexpected<ScriptError> type_error(std::string_view message) {
    return script_error(ErrorKind::Type, std::string(message));
}

// The pattern is known only at run time, so fmt cannot check it when compiling: a malformed one,
// or one with a second {}, throws at the call.
std::unexpected<ScriptError> unsupported(std::string_view pattern, std::string_view name) {
    return script_error(ErrorKind::Unsupported, fmt::format(fmt::runtime(pattern), name));
}

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    // The byte count is an upper bound on the characters, since each takes at least one byte.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(utext::next(s, i));
    return out;
}

bool contains(const std::vector<char32_t>& set, char32_t c) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// strip, lstrip, rstrip: from the left, the right or both, drop characters that `drop` accepts.
template <class Drop> std::string strip_text(std::string_view s, bool left, bool right, Drop drop) {
    std::size_t begin = 0;
    if (left) {
        while (begin < s.size()) {
            // The decoder moves the copy j, so begin stays in front of the first character that is
            // kept.
            std::size_t j = begin;
            if (!drop(utext::next(s, j))) break;
            begin = j;
        }
    }
    std::size_t end = s.size();
    if (right) {
        // The right end is found by walking forward: end is moved just past each kept character
        // and stays put over dropped ones. Stripping white space from "a b " sets end to 1, then
        // 3, and leaves "a b". If everything is dropped, end equals begin and the result is empty.
        end = begin;
        for (std::size_t i = begin; i < s.size();) {
            if (!drop(utext::next(s, i))) end = i;
        }
    }
    return std::string(s.substr(begin, end - begin));
}

// The name sets the sides: strip matches neither exclusion and trims both. An argument is a set of
// characters rather than a prefix or suffix, so stripping "abcba" with "ab" leaves "c".
Result<ScriptValue> str_strip(std::string_view s, std::string_view name, std::span<const ScriptValue> args) {
    bool left = name != "rstrip";
    bool right = name != "lstrip";
    if (args.empty()) return new_str(strip_text(s, left, right, utext::is_white));
    std::string chars = TRY(text_arg(args));
    std::vector<char32_t> set = code_points(chars);
    return new_str(strip_text(s, left, right, [&](char32_t c) { return contains(set, c); }));
}

// Without arguments, runs of white space separate the words and no empty piece is produced. With a
// separator, each occurrence cuts, and empty pieces are kept.
Result<ScriptValue> str_split(std::string_view s, std::span<const ScriptValue> args) {
    Items out;
    if (args.empty()) {
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            if (utext::is_white(utext::next(s, j))) {
                i = j;
                continue;
            }
            std::size_t word = i;
            std::size_t end = i;
            // The character at i is known not to be white, so the word has at least one character.
            // The scan stops in front of the next white one, which the outer loop skips.
            while (i < s.size()) {
                std::size_t k = i;
                if (utext::is_white(utext::next(s, k))) break;
                i = k;
                end = k;
            }
            out.push_back(new_str(s.substr(word, end - word)));
        }
        return new_list(std::move(out));
    }
    if (!args[0].is(Kind::Str)) return type_error(msg::str_required);
    std::string_view sep = args[0].as_str();
    // An empty separator gives each character with an empty string at both ends: "ab" becomes "",
    // "a", "b", "". It must be handled before the search below, where an empty match would never
    // move from forward.
    if (sep.empty()) {
        out.push_back(new_str(std::string_view()));
        for (std::size_t i = 0; i < s.size();) {
            std::size_t at = i;
            i += utext::lead_byte_length(s, i);
            out.push_back(new_str(s.substr(at, i - at)));
        }
        out.push_back(new_str(std::string_view()));
        return new_list(std::move(out));
    }
    std::size_t from = 0;
    for (std::size_t hit; (hit = s.find(sep, from)) != std::string_view::npos; from = hit + sep.size())
        out.push_back(new_str(s.substr(from, hit - from)));
    // The tail is pushed even when empty, so "a,b," split on "," ends with "", and an empty text
    // gives one empty piece.
    out.push_back(new_str(s.substr(from)));
    return new_list(std::move(out));
}

Result<ScriptValue> str_index(std::string_view s, std::span<const ScriptValue> args) {
    std::string sub = TRY(text_arg(args));
    std::size_t hit = s.find(sub);
    if (hit == std::string_view::npos) return script_error(ErrorKind::Value, std::string(msg::substring_not_found));
    // find returns a byte offset, while the script sees character positions, so the characters
    // before the hit are counted. In UTF-8 "éa", "a" is found at byte 2 and the result is 1.
    return make_int(static_cast<std::int64_t>(utext::count_by_lead_bytes(s.substr(0, hit))));
}

Result<ScriptValue> str_count(std::string_view s, std::span<const ScriptValue> args) {
    std::string sub = TRY(text_arg(args));
    // An empty substring matches before each character and at the end, so "abc" gives 4. The early
    // return also keeps the loop below from standing still.
    if (sub.empty()) return make_int(static_cast<std::int64_t>(utext::count_by_lead_bytes(s)) + 1);
    std::int64_t n = 0;
    // The search resumes after the whole match, so matches do not overlap: "aa" occurs once in
    // "aaa".
    for (std::size_t from = 0, hit; (hit = s.find(sub, from)) != std::string_view::npos; from = hit + sub.size()) ++n;
    return make_int(n);
}

// The width argument of zfill, ljust, rjust and center; `missing` is the message without one.
Result<std::int64_t> width_arg(std::span<const ScriptValue> args, std::string_view missing) {
    if (args.empty()) return type_error(missing);
    return value_to_i64(args[0]);
}

Result<std::string> padded(std::string_view s, std::uint64_t left, std::uint64_t right, char fill) {
    // Capping the size of s keeps the subtraction from wrapping; a text already at the limit
    // leaves room for 0 bytes of padding. The test precedes the reserve, so a huge width fails
    // without allocating.
    if (left + right > kMaxPaddedBytes - std::min(s.size(), kMaxPaddedBytes)) return script_error(ErrorKind::Overflow);
    std::string out;
    out.reserve(s.size() + left + right);
    out.append(left, fill);
    out.append(s);
    out.append(right, fill);
    return out;
}

Result<ScriptValue> str_pad(std::string_view s, std::string_view name, std::span<const ScriptValue> args) {
    std::int64_t width = TRY(width_arg(args, name == "zfill" ? "zfill" : "width"));
    auto n = static_cast<std::int64_t>(utext::count_by_lead_bytes(s));
    // Widths are in characters, not bytes. Zero and negative widths end here too, so width - n
    // below is positive and the cast to unsigned keeps its value.
    if (width <= n) return new_str(s);
    auto pad = static_cast<std::uint64_t>(width - n);
    if (name == "zfill") {
        // The zeros go between a leading sign and the rest: "-5" at width 4 has pad 2 and becomes
        // "-005".
        std::size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
        std::string zeros = TRY(padded("", pad, 0, '0'));
        std::string out(s.substr(0, sign));
        out += zeros;
        out.append(s.substr(sign));
        return new_str(std::move(out));
    }
    if (name == "ljust") return new_str(TRY(padded(s, 0, pad, ' ')));
    if (name == "rjust") return new_str(TRY(padded(s, pad, 0, ' ')));
    // An odd padding puts its extra space on the left only when the width is odd as well. "ab" at
    // width 5 has pad 3 and gets 2 left, 1 right; "a" at width 4 also has pad 3 but gets 1 left, 2
    // right.
    std::uint64_t left = pad / 2 + (pad & static_cast<std::uint64_t>(width) & 1);
    return new_str(TRY(padded(s, left, pad - left, ' ')));
}

Result<ScriptValue> str_method(const ScriptValue& receiver, std::string_view name, std::span<const ScriptValue> args) {
    std::string_view s = receiver.as_str();
    if (name == "upper") return new_str(utext::upper(s));
    if (name == "lower") return new_str(utext::lower(s));
    if (name == "title") return new_str(title_text(s));
    if (name == "strip" || name == "lstrip" || name == "rstrip") return str_strip(s, name, args);
    if (name == "split") return str_split(s, args);
    if (name == "index") return str_index(s, args);
    if (name == "count") return str_count(s, args);
    if (name == "zfill" || name == "ljust" || name == "rjust" || name == "center") return str_pad(s, name, args);
    return unsupported("str.{}", name);
}

Result<ScriptValue> pattern_method(const ScriptValue& receiver, std::string_view name,
                                   std::span<const ScriptValue> args) {
    // The name is tested before the arguments, so an unknown method is reported as unsupported
    // even when called with none.
    if (name != "search" && name != "match" && name != "split") return unsupported("re.{}", name);
    if (args.empty()) return type_error(fmt::format("{}()", name));
    if (!args[0].is(Kind::Str)) return type_error(msg::str_required);
    // The cast relies on call_method sending only Kind::Pattern receivers here.
    const CompiledPattern& pattern = *static_cast<const PatternObj&>(*receiver.payload()).compiled;
    if (name == "split") return regex_split(pattern, args[0].as_str());
    return re_search(pattern, name, args[0]);
}

Result<ScriptValue> expr_method(const ScriptValue& receiver, std::string_view name) {
    if (name == "expand")
        return symbolic_result(
            [&]() -> Result<ScriptValue> { return new_expr(expr_expand(*TRY(value_to_expr(receiver)))); });
    if (name == "evalf") {
        Ref<ExprNode> node = TRY(value_to_expr(receiver));
        // A failed evaluation is not a script error: NotReal gives a complex number with two NaN
        // parts, and other failures give a float NaN.
        auto r = expr_evalf(*node, no_symbol_values);
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        if (r) return make_float(*r);
        if (r.error() == EvalfFailure::NotReal) return make_complex(nan, nan);
        return make_float(nan);
    }
    return unsupported("expression method .{}", name);
}

Result<ScriptValue> poly_method(const ScriptValue& receiver, std::string_view name) {
    const PolyObj& p = receiver.as_poly();
    // With sym set, the coefficients are read from its items and degree is the only method
    // available.
    if (p.sym) {
        if (name == "degree") return make_int(static_cast<std::int64_t>(p.sym->items.size()) - 1);
        return unsupported("method .{} of a polynomial with irrational coefficients", name);
    }
    if (name == "degree") {
        // An empty coefficient list is the zero polynomial, whose degree is the float minus
        // infinity; the other degrees are ints.
        if (p.coeffs.empty()) return make_float(-std::numeric_limits<double>::infinity());
        return make_int(static_cast<std::int64_t>(p.coeffs.size()) - 1);
    }
    if (name == "monic") {
        return symbolic_result([&]() -> Result<ScriptValue> {
            std::vector<mpq_class> coeffs = p.coeffs;
            if (!coeffs.empty()) {
                // Coefficients are stored lowest power first, so the last one leads and must not
                // be zero. For [2, 0, 4] the inverse is 1/4 and the result [1/2, 0, 1]. The work
                // is on a copy, so the receiver keeps its coefficients.
                mpq_class inverse = 1 / coeffs.back();
                for (mpq_class& c : coeffs) {
                    charge_work(product_work(limbs(c), limbs(inverse)));
                    c *= inverse;
                    check_integer_size(c);
                }
            }
            return new_poly(std::move(coeffs), p.gen);
        });
    }
    return unsupported("polynomial method .{}", name);
}

} // namespace

Result<ScriptValue> method_arg(std::span<const ScriptValue> args, std::size_t i, std::string_view name) {
    if (i >= args.size()) return type_error(fmt::format("{}() missing an argument", name));
    return args[i];
}

Result<std::string> text_arg(std::span<const ScriptValue> args) {
    if (args.empty()) return type_error(msg::missing_argument);
    if (!args[0].is(Kind::Str)) return type_error(msg::str_required);
    return args[0].as_str();
}

// Trims by the same white space rule as rstrip without arguments, as both use strip_text with
// utext::is_white.
std::string trim_end_str(std::string_view text) { return strip_text(text, false, true, utext::is_white); }

std::string chars_to_string(std::span<const char32_t> chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) utext::append(out, c);
    return out;
}

Result<ScriptValue> call_method(const ScriptValue& receiver, std::string_view name, std::span<const ScriptValue> args) {
    switch (receiver.kind()) {
    case Kind::Str: return str_method(receiver, name, args);
    case Kind::List: return list_method(receiver, name, args);
    case Kind::Tuple: return tuple_method(receiver, name, args);
    case Kind::Dict: return dict_method(receiver, name, args);
    case Kind::Set: return set_method(receiver, name, args);
    case Kind::Pattern: return pattern_method(receiver, name, args);
    case Kind::Match:
        // The first argument is passed by pointer, null when there is none, because args[0] on an
        // empty span is undefined.
        return match_group(static_cast<const MatchData&>(*receiver.payload()), name, args.empty() ? nullptr : &args[0]);
    // The Expr and Poly handlers are not given the arguments, so whatever the script passes is
    // ignored.
    case Kind::Expr: return expr_method(receiver, name);
    case Kind::Poly: return poly_method(receiver, name);
    default: return unsupported("method .{}", name);
    }
}

} // namespace qo
