/*
 * Turns the qo runtime's Result values into plain expressions for the bodies: where a runtime call
 * hands back an error, the code throws it as a ScriptError, so a body's first failure ends it at
 * once. The checks in detail run ahead of the computing and throw Value errors with fixed
 * sentences. They depend on a false finiteness test stopping the later comparisons. When a body is
 * done, clean_result passes each output through clean_value, which rounds floats and turns tuples
 * into lists.
 */
#include "act/body.hpp"

#include "qo/runtime/builtins.hpp"
#include "qo/runtime/format.hpp"
#include "qo/runtime/math.hpp"
#include "qo/text/num.hpp"

#include <cmath>

namespace act {

using qo::ErrorKind;
using qo::Kind;

void raise(ScriptError error) { throw std::move(error); }

// The result must hold an error. That error is moved out, so the result is of no use to the caller
// afterwards.
void raise_error_of(qo::Result<ScriptValue>& result) { raise(std::move(result.error())); }

void detail::Steps::overrun() const {
    // store() has to come first, because raise leaves by throwing and nothing after it would run.
    store();
    raise(qo::detail::work_limit_reached().error());
}

namespace {

std::string must_text(qo::Result<std::string> text) {
    if (!text) raise(std::move(text.error()));
    return std::move(*text);
}

[[noreturn]] void fail(std::string message) { raise(ScriptError{ErrorKind::Value, std::move(message)}); }

// The name as format(name, "") writes it, followed by a fixed tail.
Val sentence(const Val& name, std::string_view tail) {
    std::string text = must_text(qo::format_value(name.get(), ""));
    text += tail;
    return Val(qo::new_str(std::move(text)));
}

// Stricter than truthiness: a comparison that yields something other than a bool counts as not
// true, so the checks skip their second comparison and judge the first outcome as it stands.
bool is_true(const ScriptValue& b) { return b.is(Kind::Bool) && b.as_bool(); }

// Formatting a str or an int cannot fail, so its sentence may wait until a check fails; any
// other value is formatted before the check, as written.
bool formats_safely(const Val& v) { return v.kind() == Kind::Str || v.kind() == Kind::Int; }

// The loop shared by check_positive and check_nonnegative.
void check_each(const Val& name, const Val& values, bool strict, std::string_view tail) {
    const bool eager = !formats_safely(name);
    for (Val item : each(values)) {
        // Finiteness is tested first, so a str or a NaN is refused with the sentence and never
        // reaches the comparison. With strict set, 0 fails 0 < 0; without it, 0 passes 0 <= 0.
        Val c = is_finite(item);
        if (c) c = strict ? Val(0 < item) : Val(0 <= item);
        if (eager || !qo::value_truthy(c.get())) detail::require(c, sentence(name, tail));
    }
}

} // namespace

ScriptValue ops::Math::operator()(const Val& x) const { return must(qo::math_call(name, x.get())); }

// Answers false for a non-number instead of raising, which lets the checks refuse it in their own
// words. A bool counts as a non-number here, so True gives false. Only a BigInt is left to the
// runtime.
ScriptValue ops::IsFinite::operator()(const Val& x) const {
    const ScriptValue& v = x.get();
    if (v.is(Kind::Float)) return qo::make_bool(std::isfinite(v.as_float()));
    if (v.is(Kind::Int)) return qo::make_bool(true);
    if (!v.is(Kind::BigInt)) return qo::make_bool(false);
    return must(qo::math_call("isfinite", v));
}

ScriptValue ops::MinMax::call(std::span<const ScriptValue> args) const { return must(qo::builtin_min_max(args, max)); }
ScriptValue ops::Len::operator()(const Val& x) const { return must(qo::builtin_len(x.get())); }
ScriptValue ops::Sum::operator()(const Val& x) const { return must(qo::builtin_sum(x.get())); }
ScriptValue ops::Float::operator()(const Val& x) const { return must(qo::builtin_float(x.get())); }
ScriptValue ops::Int::operator()(const Val& x) const { return must(qo::builtin_int(x.get())); }
ScriptValue ops::Zip::operator()(const Val& a, const Val& b) const { return must(qo::builtin_zip(a.get(), b.get())); }
ScriptValue ops::SetOf::operator()(const Val& x) const { return must(qo::builtin_set(x.get())); }
ScriptValue ops::Sorted::operator()(const Val& x) const {
    qo::Result<qo::Items> items = qo::value_iter(x.get());
    if (!items) raise(std::move(items.error()));
    std::optional<ScriptError> error;
    // value_sorted reports a failed comparison through the out parameter, so it has to be read
    // before the items are handed on.
    qo::value_sorted(*items, error);
    if (error) raise(std::move(*error));
    return qo::new_list(std::move(*items));
}
ScriptValue ops::GetItem::slow(const Val& container, const Val& key) const {
    return must(qo::value_getitem(container.get(), key.get()));
}
ScriptValue ops::Contains::operator()(const Val& item, const Val& container) const {
    return must(qo::value_contains(container.get(), item.get()));
}
ScriptValue ops::Method::call(const Val& receiver, std::span<const ScriptValue> args) const {
    return must(qo::call_method(receiver.get(), name, args));
}

Each::Each(const Val& iterable) {
    qo::Result<qo::ScriptIter> it = qo::iter_begin(iterable.get());
    if (!it) raise(std::move(it.error()));
    it_ = std::move(*it);
}

ScriptValue ops::Invoke::operator()(const Val& f, const Val& x) const { return must(qo::value_call(f.get(), x.get())); }

void set_item(const Val& container, const Val& key, const Val& value) {
    qo::Result<void> r = qo::value_setitem(container.get(), key.get(), value.get());
    if (!r) raise(std::move(r.error()));
}

std::vector<Val> unpack_items(const Val& value, std::size_t count) {
    qo::Result<qo::Items> items = qo::value_iter(value.get());
    if (!items) raise(std::move(items.error()));
    // The count must match exactly: three items for a count of 2 raise the unpack error, and no
    // partial vector is returned.
    if (items->size() != count) fail(std::string(kUnpackMessage));
    return std::vector<Val>(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
}

std::int64_t to_i64(const Val& value) {
    qo::Result<std::int64_t> i = qo::value_to_i64(value.get());
    if (!i) raise(std::move(i.error()));
    return *i;
}

Val tuple_of_values(std::initializer_list<Val> values) {
    qo::Items items;
    items.reserve(values.size());
    for (const Val& v : values) items.push_back(v.get());
    return Val(qo::make_tuple(std::move(items)));
}

namespace detail {

// The message is a finished value even when the condition holds, which is why callers with a
// costly or fallible sentence test the condition themselves first.
void require(const Val& condition, const Val& message) {
    if (!qo::value_truthy(condition.get())) fail(qo::to_text(message.get()));
}

void require_finite(std::span<const Val> values) {
    for (const Val& v : values) detail::require(is_finite(v), kFiniteInputsMessage);
}

void check_interest_rate(const Val& i) {
    Val c = is_finite(i);
    // c keeps the first test that fails: i = 0 stops at 0 < 0, i = 1 passes that and fails 1 < 1,
    // and 0.05 passes both.
    if (c) {
        c = 0 < i;
        if (is_true(c.get())) c = i < 1;
    }
    detail::require(c, kInterestRateMessage);
}

void check_whole_number(const Val& name, const Val& value, const Val& k) {
    // isinstance(value, int) holds for a bool too, hence the second test.
    const ScriptValue& v = value.get();
    Val c = v.is(Kind::Int) || v.is(Kind::BigInt) || v.is(Kind::Bool);
    if (c) {
        c = !v.is(Kind::Bool);
        if (c) c = k <= value;
    }
    // The early return needs both texts to be ones that cannot fail. Otherwise they are formatted
    // even for a good value, so that a formatting error still surfaces. With k = 1, the value 3
    // passes, while True, 0 and the float 3.0 are refused.
    if (formats_safely(name) && formats_safely(k) && qo::value_truthy(c.get())) return;
    std::string text = must_text(qo::format_value(name.get(), ""));
    text += kWholeNumberTail;
    text += must_text(qo::format_value(k.get(), ""));
    detail::require(c, Val(qo::new_str(std::move(text))));
}

void check_positive(const Val& name, const Val& values) { check_each(name, values, true, kPositiveTail); }

void check_nonnegative(const Val& name, const Val& values) { check_each(name, values, false, kNonnegativeTail); }

void check_fraction(const Val& name, const Val& value, const Val& lower_strict, const Val& upper_strict) {
    // A value that is not finite is refused here with the general finite-input message, before the
    // bounds and before the name is formatted.
    require_finite_inputs(value);
    Val c = lower_strict ? Val(0 < value) : Val(0 <= value);
    // Each flag opens one end of the range: with lower_strict truthy and upper_strict falsy, 0 is
    // refused and 1 is accepted.
    if (is_true(c.get())) c = upper_strict ? Val(value < 1) : Val(value <= 1);
    if (formats_safely(name) && qo::value_truthy(c.get())) return;
    detail::require(c, sentence(name, kFractionTail));
}

} // namespace detail

// Rounds to 12 significant digits, so 0.30000000000000004 becomes 0.3. Lists and tuples are
// cleaned item by item, and both come back as a new list.
Val clean_value(const Val& value) {
    const ScriptValue& v = value.get();
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Str:
    case Kind::NoneType:
    case Kind::Int:
    case Kind::BigInt: return value;
    case Kind::List:
    case Kind::Tuple: {
        qo::Items cleaned;
        cleaned.reserve(v.items().size());
        for (const ScriptValue& item : v.items()) cleaned.push_back(clean_value(Val(item)).get());
        return Val(qo::new_list(std::move(cleaned)));
    }
    case Kind::Float: {
        // The float(format(x, ".12g")) below without the text round trip: same value, same step.
        const double x = v.as_float();
        // Also catches -0.0, which compares equal to 0.0, so no output carries a negative zero.
        if (x == 0.0) return Val(0.0);
        // An infinity or a NaN passes through unchanged, so it stays visible in the result and is
        // not hidden by rounding.
        if (!std::isfinite(x)) return value;
        Val rounded = qo::make_float(qo::round_sig(12, x));
        // Adding 0.0 leaves the nonzero number as it is; it matches the addition that ends the
        // text path.
        return rounded + 0.0;
    }
    default: break;
    }
    bool zero = qo::value_equal(v, qo::make_int(0));
    // Zero is settled first, so the finiteness call runs only for other values.
    bool special = zero || !must(qo::math_call("isfinite", v)).as_bool();
    if (special) return zero ? Val(0.0) : value;
    std::string digits = must_text(qo::format_value(v, ".12g"));
    Val x = must(qo::builtin_float(qo::new_str(std::move(digits))));
    return x + 0.0;
}

Val clean_result(const Val& result) {
    qo::Pairs pairs;
    if (result.kind() == Kind::Dict) {
        // What items() would list, read in place.
        const qo::Pairs& entries = result.get().pairs();
        pairs.reserve(entries.size());
        for (const qo::Pair& entry : entries) pairs.emplace_back(entry.first, clean_value(Val(entry.second)).get());
        return Val(qo::new_dict(std::move(pairs)));
    }
    // Anything but a dict must offer an items method whose entries each unpack into exactly two
    // parts; the first is kept as the key unchanged and only the second is cleaned.
    Val items = result.method("items");
    for (Val item : each(items)) {
        qo::Items parts = [&] {
            qo::Result<qo::Items> r = qo::value_iter(item.get());
            if (!r) raise(std::move(r.error()));
            return std::move(*r);
        }();
        if (parts.size() != 2) fail(std::string(kUnpackMessage));
        pairs.emplace_back(std::move(parts[0]), clean_value(Val(std::move(parts[1]))).get());
    }
    return Val(qo::new_dict(std::move(pairs)));
}

// Spares a body from building a dict first; the values take the same clean_value path, so both
// overloads round alike.
Val clean_result(std::initializer_list<std::pair<std::string_view, Val>> entries) {
    qo::Pairs pairs;
    pairs.reserve(entries.size());
    for (const auto& [key, value] : entries) pairs.emplace_back(qo::new_str(key), clean_value(value).get());
    return Val(qo::new_dict(std::move(pairs)));
}

} // namespace act
