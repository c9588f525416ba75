/*
 * Turns the outcome of a procedure's first run into an answer with a residual, a refusal with a
 * reason, or no answer. run_with_check sorts the errors, turns away non-finite results, converts
 * the entries to JSON and then measures the residual, either by the procedure's own check or by
 * running the body again and comparing the two results through output_diff. Script errors travel
 * as Result values, which TRY passes up to the caller. The residual is reported rather than
 * enforced here, and diagnostics go to stderr only while QO_DEBUG is set.
 */
#include "act/runner.hpp"

#include "qo/runtime/builtins.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace act {

using qo::ErrorKind;
using qo::Kind;
using qo::Result;
using qo::ScriptError;
using qo::ScriptValue;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

ScriptValue infinity() { return qo::make_float(kInf); }

// Two ways to fail: no_answer carries no reason, while refusal carries a message that explains it.
NativeResult no_answer() { return std::unexpected(qo::NativeFailure{}); }
NativeResult refusal(std::string message) { return std::unexpected(qo::NativeFailure{std::move(message)}); }

// Read afresh at every use: a variable present with any value, the empty one included, is set.
bool debug_enabled() { return std::getenv("QO_DEBUG") != nullptr; }

// One write per line, so lines of parallel runs never interleave within a line.
void write_diagnostic(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

// The line is put together in full, newline included, so that it goes out in a single write.
void diagnose_error(std::string_view prefix, const ScriptError& error) {
    std::string line(prefix);
    script_error_debug(line, error);
    line += '\n';
    write_diagnostic(line);
}

// Whether a result holds a float (or a complex part) that is infinite or NaN at any depth.
bool holds_non_finite(const ScriptValue& v, int depth = 0) {
    // Bounds the recursion; anything nested deeper counts as finite.
    if (depth > qo::kMaxNesting) return false;
    switch (v.kind()) {
    case Kind::Float: return !std::isfinite(v.as_float());
    case Kind::Complex: return !std::isfinite(v.as_complex().re) || !std::isfinite(v.as_complex().im);
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set:
        for (const ScriptValue& item : v.items())
            if (holds_non_finite(item, depth + 1)) return true;
        return false;
    case Kind::Dict:
        // Only the values are searched, not the keys.
        for (const auto& [key, value] : v.pairs())
            if (holds_non_finite(value, depth + 1)) return true;
        return false;
    default: return false;
    }
}

Result<ScriptValue> larger(const ScriptValue& a, const ScriptValue& b) {
    const ScriptValue pair[] = {a, b};
    return qo::builtin_min_max(pair, true);
}

// A pair of a dict's items, unpacked as `key, value = item` would.
Result<std::pair<ScriptValue, ScriptValue>> unpack_pair(const ScriptValue& item) {
    qo::Items parts = TRY(qo::value_iter(item));
    if (parts.size() != 2) return qo::script_error(ErrorKind::Value, "unpack");
    return std::pair{std::move(parts[0]), std::move(parts[1])};
}

// The comparison loop of the re-run check; any error it meets is the check value.
Result<ScriptValue> compare_runs(const ScriptValue& first, const ScriptValue& second) {
    ScriptValue maximum = qo::make_float(0.0);
    if (first.is(Kind::Dict) && second.is(Kind::Dict)) {
        // The loop below over items() with `in` and `[]`, each entry looked up once, in place.
        for (const auto& [key, value] : second.pairs()) {
            const qo::Pair* known = qo::dict_find(first, key);
            // An entry the first run did not have makes the runs incomparable, and infinity
            // exceeds any finite limit.
            if (known == nullptr) return infinity();
            ScriptValue diff = TRY(output_diff(known->second, value));
            maximum = TRY(larger(maximum, diff));
        }
        return maximum;
    }
    // run_with_check has already made sure that the first result is a dict, so this path is taken
    // when the second run returns something else. An error from these calls becomes the outcome of
    // the check.
    ScriptValue items = TRY(qo::call_method(second, "items", {}));
    qo::ScriptIter it = TRY(qo::iter_begin(items));
    while (std::optional<ScriptValue> item = qo::iter_next(it)) {
        auto [key, value] = TRY(unpack_pair(*item));
        ScriptValue known = TRY(qo::value_contains(first, key));
        if (!known.as_bool()) return infinity();
        ScriptValue before = TRY(qo::value_getitem(first, key));
        ScriptValue diff = TRY(output_diff(before, value));
        maximum = TRY(larger(maximum, diff));
    }
    return maximum;
}

// A failure of the lookups or of the body's second run: the work limit (Unsupported) stays an
// error, anything else means the runs cannot be compared.
Result<ScriptValue> rerun_failure(ScriptError error) {
    if (error.kind == ErrorKind::Unsupported) return std::unexpected(std::move(error));
    return infinity();
}

// argdict[symbol], found without making the key.
Result<ScriptValue> argument(const ScriptValue& argdict, std::string_view symbol) {
    for (const auto& [key, value] : argdict.pairs())
        if (key.is(Kind::Str) && key.as_str() == symbol) return value;
    // A symbol that is absent is left to the runtime's own lookup, so that the error is the
    // runtime's too.
    return qo::value_getitem(argdict, qo::new_str(symbol));
}

// Runs the body a second time on arguments taken from argdict and compares the result with the
// first. The symbols set the order of the values, and there may be at most kMaxInputs of them, the
// size of the fixed array.
Result<ScriptValue> rerun_check(const Procedure& procedure, const ScriptValue& first, const ScriptValue& argdict) {
    std::array<ScriptValue, kMaxInputs> values;
    std::span<const std::string_view> symbols = procedure.inputs();
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        Result<ScriptValue> v = argument(argdict, symbols[k]);
        if (!v) return rerun_failure(std::move(v.error()));
        values[k] = std::move(*v);
    }
    Result<ScriptValue> second = procedure.body(std::span(values.data(), symbols.size()));
    if (!second) return rerun_failure(std::move(second.error()));
    return compare_runs(first, *second);
}

// A float from builtin float(), or nothing for a value that is no number at all (it compares as
// +infinity, even with itself).
Result<std::optional<ScriptValue>> as_float_or_incomparable(const ScriptValue& v) {
    Result<ScriptValue> f = qo::builtin_float(v);
    if (f) return std::optional<ScriptValue>(std::move(*f));
    const ScriptError& e = f.error();
    // These kinds mean that float() does not accept the value, which is an answer for the
    // comparison. Any other error is passed on.
    if (e.kind == ErrorKind::Value || e.kind == ErrorKind::Type ||
        (e.kind == ErrorKind::Other && e.message == "TypeError"))
        return std::optional<ScriptValue>();
    return std::unexpected(f.error());
}

bool is_sequence(const ScriptValue& v) { return v.is(Kind::List) || v.is(Kind::Tuple); }

void append_code_point_escape(std::string& out, char32_t c) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
}

// The next code point of UTF-8 text; nothing for a byte that starts no valid sequence.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
    // Validity is read before next() moves i on. The index has to advance for an invalid byte too,
    // or the loop in debug_quoted would not end.
    const bool valid = qo::utext::valid_length(s, i) > 0;
    const char32_t c = qo::utext::next(s, i);
    return valid ? std::optional<char32_t>(c) : std::nullopt;
}

} // namespace

void debug_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        std::optional<char32_t> c = next_code_point(text, i);
        if (!c) {
            append_code_point_escape(out, U'\uFFFD');
            continue;
        }
        switch (*c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\t': out += "\\t"; break;
        case U'\r': out += "\\r"; break;
        case U'\n': out += "\\n"; break;
        case U'\0': out += "\\0"; break;
        default:
            if (qo::is_printable(*c))
                out.append(text.substr(start, i - start));
            else
                append_code_point_escape(out, *c);
        }
    }
    out += '"';
}

// The kinds that return at once are written as a bare name without their message; the others give
// the form Value("text").
void script_error_debug(std::string& out, const ScriptError& error) {
    switch (error.kind) {
    case ErrorKind::Value: out += "Value"; break;
    case ErrorKind::ZeroDivision: out += "ZeroDivision"; return;
    case ErrorKind::Overflow: out += "Overflow"; return;
    case ErrorKind::Type: out += "Type"; break;
    case ErrorKind::Key: out += "Key"; break;
    case ErrorKind::Index: out += "Index"; return;
    case ErrorKind::Unsupported: out += "Unsupported"; break;
    case ErrorKind::Other: out += "Other"; break;
    }
    out += '(';
    debug_quoted(out, error.message);
    out += ')';
}

// Writes the residual in plain decimals, never with an exponent, from its shortest digits and the
// decimal exponent of the first one. Negative zero loses its sign.
std::string residual_text(double residual) {
    if (std::isnan(residual)) return "NaN";
    if (std::isinf(residual)) return residual > 0 ? "inf" : "-inf";
    std::string out = std::signbit(residual) && residual != 0.0 ? "-" : "";
    qo::ShortestDigits sd = qo::shortest_digits(residual);
    const std::string& d = sd.digits;
    // Digits 15 with exponent -7 take six zeros after the point: 0.00000015.
    if (sd.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-sd.exponent - 1), '0');
        out += d;
    } else {
        auto whole = static_cast<std::size_t>(sd.exponent) + 1;
        // With no fraction left, zeros fill up the whole part: digits 12 with exponent 3 become
        // 1200. Otherwise the point goes inside, so 125 with exponent 1 becomes 12.5.
        if (d.size() <= whole) {
            out += d;
            out.append(whole - d.size(), '0');
        } else {
            out += d.substr(0, whole);
            out += '.';
            out += d.substr(whole);
        }
    }
    return out;
}

// Measures how far apart two results are: 0 for equal values, infinity for values that cannot be
// compared, and otherwise the difference relative to the larger magnitude. Sequences give the
// largest difference of their items, so [1, 2] against [1, 2.5] gives 0.5 / 2.5 = 0.2. A list and
// a tuple of equal length are compared like two lists.
Result<ScriptValue> output_diff(const ScriptValue& a, const ScriptValue& b) {
    if (is_sequence(a) || is_sequence(b)) {
        if (!is_sequence(a) || !is_sequence(b)) return infinity();
        ScriptValue la = TRY(qo::builtin_len(a));
        ScriptValue lb = TRY(qo::builtin_len(b));
        if (!qo::value_equal(la, lb)) return infinity();
        ScriptValue pairs = TRY(qo::builtin_zip(a, b));
        qo::Items diffs;
        for (const ScriptValue& pair : pairs.items()) {
            const qo::Items& ab = pair.items();
            diffs.push_back(TRY(output_diff(ab[0], ab[1])));
        }
        // Gives the maximum something to work on when both sequences are empty, without changing
        // it otherwise, as no difference is negative.
        diffs.push_back(qo::make_float(0.0));
        const ScriptValue all[] = {qo::new_list(std::move(diffs))};
        return qo::builtin_min_max(all, true);
    }
    // Must come before the conversion to float, which would turn True into 1 and a numeric string
    // into its number.
    if (a.is(Kind::Bool) || a.is(Kind::Str) || b.is(Kind::Bool) || b.is(Kind::Str))
        return qo::make_float(qo::value_equal(a, b) ? 0.0 : kInf);
    std::optional<ScriptValue> fa = TRY(as_float_or_incomparable(a));
    if (!fa) return infinity();
    std::optional<ScriptValue> fb = TRY(as_float_or_incomparable(b));
    if (!fb) return infinity();
    ScriptValue d = TRY(qo::value_abs(TRY(qo::value_sub(*fa, *fb))));
    if (qo::value_equal(d, qo::make_int(0))) return qo::make_float(0.0);
    ScriptValue abs_a = TRY(qo::value_abs(*fa));
    ScriptValue abs_b = TRY(qo::value_abs(*fb));
    ScriptValue tiny = qo::make_float(kTinyMagnitude);
    // Both magnitudes must be tiny: between two values near zero, rounding alone can make a large
    // relative difference.
    if (TRY(qo::value_lt(abs_a, tiny)).as_bool() && TRY(qo::value_lt(abs_b, tiny)).as_bool())
        return qo::make_float(0.0);
    // Past the test above, the larger magnitude is at least kTinyMagnitude, so the division is not
    // by zero. Opposite signs can take the result up to 2, as 1 against -1 does.
    ScriptValue scale = TRY(larger(abs_a, abs_b));
    return qo::value_truediv(d, scale);
}

// Builds the symbol-to-value dict that both kinds of check receive.
ScriptValue argument_dict(const qo::ArgMap& args) {
    qo::Pairs pairs;
    pairs.reserve(args.size());
    for (const auto& [symbol, value] : args) pairs.emplace_back(qo::new_str(symbol), qo::arg_to_value(value));
    return qo::new_dict(std::move(pairs));
}

// Expects the body to have been run already: first is the outcome of that run, and args are the
// inputs it had, needed again for the check.
NativeResult run_with_check(const Procedure& procedure, Result<ScriptValue> first, const qo::ArgMap& args) {
    if (!first) {
        const ScriptError& e = first.error();
        // A Value error gives its own message as the refusal, so the wording of such errors is
        // text for the user.
        if (e.kind == ErrorKind::Value) return refusal(e.message);
        // Inputs the checks accept can still be too large or too small for floating point.
        if (e.kind == ErrorKind::ZeroDivision || e.kind == ErrorKind::Overflow)
            return refusal(std::string(kTooExtremeMessage));
        // Other kinds are internal failures: the caller learns only that there is no answer, and
        // the details appear in debug mode.
        if (debug_enabled()) diagnose_error("internal error: ", e);
        return no_answer();
    }
    const ScriptValue& result = *first;
    // The output is built from named entries, which only a dict has.
    if (!result.is(Kind::Dict)) return no_answer();
    // The self-check cannot see an infinity or a NaN that both runs produce alike.
    if (holds_non_finite(result)) return refusal(std::string(kNotFiniteMessage));

    qo::NativeOutput output;
    output.entries.reserve(result.pairs().size());
    for (const auto& [key, value] : result.pairs()) {
        Result<qo::json::Value> json = qo::value_to_json(value);
        if (!json) {
            if (debug_enabled()) diagnose_error("internal error: ", json.error());
            return no_answer();
        }
        output.entries.emplace_back(qo::to_text(key), std::move(*json));
    }

    ScriptValue argdict = argument_dict(args);
    // A check of the procedure's own takes precedence; the re-run is the fallback.
    Result<ScriptValue> check =
        procedure.check ? procedure.check(result, argdict) : rerun_check(procedure, result, argdict);

    // Starts as NaN so that a check that fails, or gives something that is no float, leaves a
    // residual that passes no comparison with the limit.
    double residual = std::numeric_limits<double>::quiet_NaN();
    if (check) {
        Result<double> r = qo::value_to_float(*check);
        if (r)
            residual = *r;
        else
            check = std::unexpected(std::move(r.error()));
    }
    if (!check && debug_enabled()) diagnose_error("check error: ", check.error());
    // Written as a negated <= because NaN compares false both ways: residual > kResidualLimit
    // would miss it.
    if (!(residual <= kResidualLimit) && debug_enabled())
        write_diagnostic("check failed: residual " + residual_text(residual) + "\n");
    // The entries are returned even when the check failed or the residual is too large; the caller
    // has to judge the residual.
    output.residual = residual;
    return output;
}

} // namespace act
