// len(), min(), max(), sum(), zip(), set(), float(), int() and the container syntax.
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/re.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "runtime/internal.hpp"

#include <cmath>
#include <fmt/format.h>

namespace qo {

std::string msg::float_text_invalid(std::string_view text) {
    return fmt::format("could not convert string to float: {}", str_repr(text));
}

std::string msg::int_text_invalid(std::string_view text) {
    return fmt::format("invalid literal for int() with base 10: {}", str_repr(text));
}

std::string msg::int_text_too_long(std::size_t digits) {
    return fmt::format("Exceeds the limit ({} digits) for integer string conversion: value has {} digits; use "
                       "sys.set_int_max_str_digits() to increase the limit",
                       kMaxIntDigits, digits);
}

namespace {

std::unexpected<ScriptError> type_error(std::string_view message) {
    return script_error(ErrorKind::Type, std::string(message));
}

// The index rule of x[i] and x[i] = v: bools and 64-bit ints, negatives counted from the end.
Result<std::size_t> resolve_index(const ScriptValue& index, std::size_t length) {
    std::int64_t i;
    if (index.is_small_int())
        i = index.as_int();
    else if (index.is(Kind::BigInt))
        return script_error(ErrorKind::Unsupported, std::string(msg::beyond_64_bits));
    else
        return type_error(msg::integer_required);
    auto n = static_cast<std::int64_t>(length);
    if (i < 0) i += n;
    if (i < 0 || i >= n) return script_error(ErrorKind::Index);
    return static_cast<std::size_t>(i);
}

// Byte offset of code point `k` of s (s.size() when k is the length).
std::size_t byte_offset(std::string_view s, std::size_t k) {
    std::size_t i = 0;
    for (; k > 0 && i < s.size(); --k) i += utext::lead_byte_length(s, i);
    return i;
}

// Python's clamping of a slice bound against n items.
std::size_t clamp_bound(std::int64_t v, std::size_t n) {
    auto sn = static_cast<std::int64_t>(n);
    if (v < 0) v += sn;
    if (v < 0) return 0;
    if (v > sn) return n;
    return static_cast<std::size_t>(v);
}

Result<ScriptValue> int_of_double(double x) {
    if (std::isnan(x)) return script_error(ErrorKind::Value, std::string(msg::float_nan_to_int));
    if (std::isinf(x)) return script_error(ErrorKind::Overflow);
    return float_to_int(std::trunc(x));
}

Result<ScriptValue> int_of_text(const std::string& text) {
    std::string_view t = utext::trim_white(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    bool ok = !t.empty() && t.front() != '_' && t.back() != '_' && t.find("__") == std::string_view::npos;
    std::string digits;
    digits.reserve(t.size() + 1);
    if (negative) digits += '-';
    for (char c : t) {
        if (c == '_') continue;
        if (c < '0' || c > '9') ok = false;
        digits += c;
    }
    if (!ok) return script_error(ErrorKind::Value, msg::int_text_invalid(text));
    std::size_t count = digits.size() - (negative ? 1 : 0);
    if (count > kMaxIntDigits) return script_error(ErrorKind::Value, msg::int_text_too_long(count));
    return bigint_result(mpz_class(digits, 10));
}

} // namespace

Result<ScriptValue> builtin_len(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Str: return make_int(static_cast<std::int64_t>(utext::count_by_lead_bytes(v.as_str())));
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return make_int(static_cast<std::int64_t>(v.items().size()));
    case Kind::Dict: return make_int(static_cast<std::int64_t>(v.pairs().size()));
    default: return type_error(msg::no_len);
    }
}

Result<ScriptValue> builtin_min_max(std::span<const ScriptValue> args, bool max) {
    Items owned;
    std::span<const ScriptValue> candidates = args;
    if (args.size() == 1) {
        owned = TRY(value_iter(args[0]));
        candidates = owned;
    }
    if (candidates.empty()) return script_error(ErrorKind::Value, std::string(msg::empty_min_max));
    std::size_t best = 0;
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        ScriptValue better =
            max ? TRY(value_lt(candidates[best], candidates[k])) : TRY(value_lt(candidates[k], candidates[best]));
        if (better.as_bool()) best = k;
    }
    return candidates[best];
}

Result<ScriptValue> builtin_sum(const ScriptValue& iterable, const ScriptValue* start) {
    Items items = TRY(value_iter(iterable));
    ScriptValue total = start ? *start : make_int(0);
    std::size_t k = 0;
    while (k < items.size() && total.is_integer() && (items[k].is_small_int() || items[k].is(Kind::BigInt)))
        total = TRY(value_add(total, items[k++]));
    if (k == items.size()) return total;

    bool all_plain = py_detail::is_numeric(total);
    for (std::size_t j = k; all_plain && j < items.size(); ++j) all_plain = py_detail::is_numeric(items[j]);
    if (all_plain) {
        double s = TRY(value_to_float(total));
        double c = 0.0;
        for (; k < items.size(); ++k) {
            double x = TRY(value_to_float(items[k]));
            double t = s + x;
            if (std::fabs(s) >= std::fabs(x))
                c += (s - t) + x;
            else
                c += (x - t) + s;
            s = t;
        }
        // An infinite or NaN compensation must not turn an infinite sum into NaN.
        return make_float(std::isfinite(c) && c != 0.0 ? s + c : s);
    }
    for (; k < items.size(); ++k) total = TRY(value_add(total, items[k]));
    return total;
}

Result<ScriptValue> builtin_zip(const ScriptValue& a, const ScriptValue& b) {
    Items xs = TRY(value_iter(a));
    Items ys = TRY(value_iter(b));
    std::size_t n = std::min(xs.size(), ys.size());
    Items out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back(make_tuple(Items{std::move(xs[k]), std::move(ys[k])}));
    return new_list(std::move(out));
}

Result<ScriptValue> builtin_set(const ScriptValue& iterable) {
    Items items = TRY(value_iter(iterable));
    return new_set(unique_values(std::move(items)));
}

Result<ScriptValue> builtin_float(const ScriptValue& v) {
    if (v.is(Kind::Str)) {
        std::optional<double> x = parse_float_text(v.as_str());
        if (!x) return script_error(ErrorKind::Value, msg::float_text_invalid(v.as_str()));
        return make_float(*x);
    }
    return make_float(TRY(value_to_float(v)));
}

ScriptValue float_to_int(double x) {
    if (std::fabs(x) < 9.2e18) return make_int(static_cast<std::int64_t>(x));
    return bigint_to_value(mpz_class(x));
}

Result<ScriptValue> builtin_int(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Bool: return make_int(v.as_int());
    case Kind::Int:
    case Kind::BigInt: return v;
    case Kind::Float: return int_of_double(v.as_float());
    case Kind::Fraction: {
        mpz_class q;
        mpz_tdiv_q(q.get_mpz_t(), v.as_fraction().get_num_mpz_t(), v.as_fraction().get_den_mpz_t());
        return bigint_to_value(q);
    }
    case Kind::Expr: {
        const ExprNode& node = v.as_expr();
        if (node.kind == ExprNode::Kind::Number) {
            mpz_class q;
            mpz_tdiv_q(q.get_mpz_t(), node.number.get_num_mpz_t(), node.number.get_den_mpz_t());
            return bigint_to_value(q);
        }
        return int_of_double(TRY(value_to_float(v)));
    }
    case Kind::Mpf: return int_of_double(TRY(value_to_float(v)));
    case Kind::Str: return int_of_text(v.as_str());
    default: return type_error(msg::unsupported_operand("int"));
    }
}

Result<ScriptValue> value_getitem(const ScriptValue& container, const ScriptValue& index) {
    switch (container.kind()) {
    case Kind::Str: {
        std::string_view s = container.as_str();
        std::size_t k = TRY(resolve_index(index, utext::count_by_lead_bytes(s)));
        std::size_t at = byte_offset(s, k);
        return new_str(s.substr(at, utext::lead_byte_length(s, at)));
    }
    case Kind::List:
    case Kind::Tuple: {
        const Items& items = container.items();
        return items[TRY(resolve_index(index, items.size()))];
    }
    case Kind::Dict: {
        if (const Pair* p = dict_find(container, index)) return p->second;
        return script_error(ErrorKind::Key, value_repr(index));
    }
    case Kind::Match: return match_group_text(static_cast<const MatchData&>(*container.payload()), index);
    default: return type_error(msg::not_subscriptable);
    }
}

Result<void> value_setitem(const ScriptValue& container, const ScriptValue& key, ScriptValue value) {
    if (container.is(Kind::List)) {
        Items& items = container.items();
        items[TRY(resolve_index(key, items.size()))] = std::move(value);
        return {};
    }
    if (container.is(Kind::Dict)) {
        if (Pair* p = dict_find(container, key))
            p->second = std::move(value);
        else
            container.pairs().emplace_back(key, std::move(value));
        return {};
    }
    return type_error(msg::no_item_assignment);
}

Result<ScriptValue> value_slice(const ScriptValue& seq, std::int64_t start, std::optional<std::int64_t> end) {
    if (seq.is(Kind::Str)) {
        std::string_view s = seq.as_str();
        std::size_t n = utext::count_by_lead_bytes(s);
        std::size_t a = clamp_bound(start, n);
        std::size_t b = end ? clamp_bound(*end, n) : n;
        if (a >= b) return new_str(std::string_view());
        std::size_t from = byte_offset(s, a);
        std::size_t to = from + byte_offset(s.substr(from), b - a);
        return new_str(s.substr(from, to - from));
    }
    Items items = TRY(value_iter(seq));
    std::size_t n = items.size();
    std::size_t a = clamp_bound(start, n);
    std::size_t b = end ? clamp_bound(*end, n) : n;
    Items out;
    if (a < b)
        out.assign(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(a)),
                   std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(b)));
    if (seq.is(Kind::Tuple)) return make_tuple(std::move(out));
    return new_list(std::move(out));
}

Result<ScriptValue> value_contains(const ScriptValue& container, const ScriptValue& item) {
    if (container.is(Kind::Str)) {
        if (!item.is(Kind::Str)) return type_error(msg::str_required);
        return make_bool(container.as_str().find(item.as_str()) != std::string::npos);
    }
    if (container.is(Kind::Dict)) return make_bool(dict_find(container, item) != nullptr);
    Items items = TRY(value_iter(container));
    return make_bool(find_equal(items, item) >= 0);
}

Result<ScriptValue> value_call(const ScriptValue& callee, const ScriptValue& arg) {
    if (!callee.is(Kind::Function)) return type_error(msg::not_callable);
    return callee.as_function()(std::span<const ScriptValue>(&arg, 1));
}

Result<ScriptValue> value_iadd(const ScriptValue& target, const ScriptValue& other) {
    if (target.is(Kind::List) && (other.is(Kind::List) || other.is(Kind::Tuple))) {
        // Copied out first, so that a list added to itself doubles.
        Items extra = other.items();
        Items& items = target.items();
        items.insert(items.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
        return target;
    }
    return value_add(target, other);
}

} // namespace qo
