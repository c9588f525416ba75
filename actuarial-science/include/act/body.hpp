#pragma once
// The body façade: procedure bodies read like the formulas they implement, while every step is
// one of the runtime's operations (counted, typed, with Python's semantics). A failed operation
// throws its ScriptError; the body adapter (`procedure`) catches it and hands it to the runner.
//
//     Val accumulated_value(Val P, Val i, Val t) {
//         require_finite_inputs(P);
//         check_interest_rate(i);
//         require(is_finite(t) && 0 <= t && t <= 200, "the time t must lie between 0 and 200 years");
//         Val factor = pow(1.0 + i, t);
//         return clean_result({{"AV", P * factor}, {"PV", P / factor}, {"factor", factor}});
//     }
//
// Literals keep their kind: 1.0 is a float, 0 an int, true a bool, "text" a str. `&&`, `||` and
// `!` are C++'s own and short-circuit as `and`, `or` and `not` do (their result is a bool).
//
// Order. The compiler may evaluate the operands of an overloaded operator in any order (g++ takes
// the right one first), so operators and the value functions below do not compute at once: they
// build a small expression that is evaluated, left operand first, where a value is needed
// (assigned to a Val, passed to a check, tested by `if`, `&&`, `||`). An expression is an rvalue
// only: name a part with `Val x = ...`. `auto x = ...` does not build: such a variable can be
// neither copied, moved nor evaluated, and left unused it is an unused-variable error. A body's
// own helper of two or more values takes them as `Arg`s, which no expression converts to: called
// with a computed argument it goes through `call(helper, a, b)`, which keeps the order as well. A
// method called for its effect is a statement of its own: `eval(xs.method("append", x));`.
//
// A topic file under src/procedures/ lists its bodies with their package inputs, in order:
//     procedure<accumulated_value>("act_accumulated_value", {"P", "i", "t"})
#include "act/runner.hpp"
#include "qo/runtime/builtins.hpp"
#include "qo/runtime/value.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace act {

using qo::ScriptError;
using qo::ScriptValue;

// The fixed sentences of the checks.
inline constexpr std::string_view kFiniteInputsMessage = "every input must be a finite number";
inline constexpr std::string_view kInterestRateMessage =
    "the interest rate i must lie between 0 and 100% (write 5% or 0.05)";
inline constexpr std::string_view kWholeNumberTail = " must be a whole number of at least ";
inline constexpr std::string_view kPositiveTail = " must be a positive number";
inline constexpr std::string_view kNonnegativeTail = " must be zero or positive";
inline constexpr std::string_view kFractionTail = " must be a fraction between 0 and 1";
inline constexpr std::string_view kUnpackMessage = "unpack";

[[noreturn]] void raise(ScriptError error);
[[noreturn, gnu::cold]] void raise_error_of(qo::Result<ScriptValue>& result);
// The value of a runtime operation, or its error thrown. Inline: every step of a formula passes here.
inline ScriptValue must(qo::Result<ScriptValue>&& result) {
    if (!result) [[unlikely]]
        raise_error_of(result);
    return std::move(*result);
}

template <class F, class... A> class Lazy;

namespace detail {
template <class L> struct Held;
template <class T> struct is_lazy : std::false_type {};
template <class F, class... A> struct is_lazy<Lazy<F, A...>> : std::true_type {};
} // namespace detail

template <class T>
concept LazyExpr = detail::is_lazy<std::remove_cvref_t<T>>::value;

// A script value in a body.
class Val {
  public:
    Val() = default; // None
    Val(ScriptValue v) : v_(std::move(v)) {}
    Val(bool b) : v_(qo::make_bool(b)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Val(T i) : v_(from_integer(i)) {}
    template <std::floating_point T> Val(T x) : v_(qo::make_float(static_cast<double>(x))) {}
    Val(const char* text) : v_(qo::new_str(std::string_view(text))) {}
    Val(std::string_view text) : v_(qo::new_str(text)) {}
    Val(const std::string& text) : v_(qo::new_str(std::string_view(text))) {}
    // Evaluates an expression. Taken by value, so only an expression just built is accepted: a named
    // one would have to be moved, which the façade alone may do.
    template <class F, class... A> Val(Lazy<F, A...> e) : Val(std::move(e).eval()) {}

    const ScriptValue& get() const { return v_; }
    ScriptValue take() && { return std::move(v_); }
    qo::Kind kind() const { return v_.kind(); }
    // Python truthiness.
    explicit operator bool() const { return qo::value_truthy(v_); }

    // x[key]
    template <class K> auto operator[](K&& key) const;
    // x.name(args...)
    template <class... A> auto method(std::string_view name, A&&... args) const;

    // a += b extends a list in place; on numbers it is a + b.
    template <class B> Val& operator+=(B&& b);
    template <class B> Val& operator-=(B&& b);
    template <class B> Val& operator*=(B&& b);
    template <class B> Val& operator/=(B&& b);

  private:
    template <class T> static ScriptValue from_integer(T i) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (i > static_cast<T>(INT64_MAX)) return qo::bigint_to_value(mpz_class(static_cast<unsigned long>(i)));
        }
        return qo::make_int(static_cast<std::int64_t>(i));
    }

    ScriptValue v_;
};

template <class T>
concept Literal = !LazyExpr<T> && !std::derived_from<std::remove_cvref_t<T>, Val> &&
                  (std::is_arithmetic_v<std::remove_cvref_t<T>> || std::convertible_to<T, std::string_view>);

// Anything a formula may hold: a Val (or an Arg), an unevaluated expression (as an rvalue) or a
// literal.
template <class T>
concept Operand = std::derived_from<std::remove_cvref_t<T>, Val> || Literal<T> ||
    (LazyExpr<T> && !std::is_lvalue_reference_v<T>);

// A parameter of a body's own helper that takes two or more values; inside the helper it is a Val.
// The compiler computes a call's arguments in an order of its own (g++ the last first), so such a
// helper takes no expression: a named value, a literal or a value already made is accepted, and a
// call with a computed argument goes through `call(helper, ...)`, which keeps the formula's order.
class Arg : public Val {
  public:
    Arg(const Val& v) : Val(v) {}
    Arg(Val&& v) : Val(std::move(v)) {}
    template <class T>
    requires Literal<T> Arg(T&& x) : Val(std::forward<T>(x)) {}
    // An expression passed straight to a helper: write call(helper, ...).
    template <class F, class... A> Arg(Lazy<F, A...>) = delete;
};

namespace detail {

// An operand expression inside another: the one place besides the façade's own functions that
// may move an expression.
template <class L> struct Held {
    explicit Held(L&& e) : expr(std::move(e)) {}
    L expr;
};

// A named Val an expression reads in place: the expression is evaluated within the statement that
// builds it, while the name still lives, so the value is neither copied nor counted again.
struct Borrowed {
    const Val* v;
};

template <class T>
concept NamedVal = std::is_lvalue_reference_v<T> && std::derived_from<std::remove_cvref_t<T>, Val>;

// What an expression keeps of an operand: the expression itself, a named Val borrowed, or the
// operand (a literal or a Val just made) as a Val.
template <class T>
using stored_t =
    std::conditional_t<LazyExpr<T>, Held<std::remove_cvref_t<T>>, std::conditional_t<NamedVal<T>, Borrowed, Val>>;

template <class T> stored_t<T> store(T&& x) {
    if constexpr (LazyExpr<T>)
        return Held<std::remove_cvref_t<T>>(std::move(x));
    else if constexpr (NamedVal<T>)
        return Borrowed{&x};
    else
        return Val(std::forward<T>(x));
}

// The thread's step counter while one formula is evaluated: a local copy the compiler can keep in
// a register across the formula's inline steps, where the thread's own counter would be stored and
// read back around every one of them. It is written back before anything else counts or reads it
// (every call out of the formula) and read again after, so steps, budget and errors are the ones
// the runtime's own counting gives.
class Steps {
  public:
    Steps() { load(); }
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;
    // One step, as qo::count_step counts it.
    void count() {
        if (++counter_ > budget_) [[unlikely]]
            overrun();
    }
    void store() const { qo::detail::work_state.counter = counter_; }
    void load() {
        counter_ = qo::detail::work_state.counter;
        budget_ = qo::detail::work_state.budget;
    }
    // Anything that counts on its own or may run other formulas: the counter is handed over for it.
    // An error it throws leaves the formula, so nothing is read back then.
    template <class Fn> auto outside(Fn&& fn) {
        store();
        auto result = std::forward<Fn>(fn)();
        load();
        return result;
    }

  private:
    [[noreturn, gnu::cold, gnu::noinline]] void overrun() const;
    std::uint64_t counter_ = 0;
    std::uint64_t budget_ = 0;
};

// An operand as a step reads it: a stored or borrowed value in place, an inner expression evaluated.
inline const Val& force(Val& v, Steps&) { return v; }
inline const Val& force(Borrowed& b, Steps&) { return *b.v; }
template <class L> [[gnu::always_inline]] inline Val force(Held<L>& h, Steps& steps) {
    return std::move(h.expr).eval(steps);
}
template <class T> struct forced { using type = Val; };
template <> struct forced<Val> { using type = const Val&; };
template <> struct forced<Borrowed> { using type = const Val&; };

} // namespace detail

// A step of a formula waiting for its operands: evaluated once, operands left to right. It cannot
// be copied, and only the façade moves it, so `auto` cannot hold one for later: an unused one is
// an unused-variable error (warn_unused), and every use of a named one fails to build.
template <class F, class... A> class [[nodiscard, gnu::warn_unused]] Lazy {
  public:
    Lazy(F f, A... args) : f_(std::move(f)), args_(std::move(args)...) {}
    Lazy(const Lazy&) = delete;
    Lazy& operator=(const Lazy&) = delete;
    Lazy& operator=(Lazy&&) = delete;

    Val eval()&& {
        detail::Steps steps;
        Val v = std::move(*this).eval(steps);
        steps.store();
        return v;
    }
    // Within an enclosing formula, on its step counter.
    [[gnu::always_inline]] Val eval(detail::Steps & steps)&& {
        return std::apply(
            [ this, &steps ](A & ... args) __attribute__((always_inline)) {
                // A braced list is evaluated left to right, a constructor's arguments as well.
                std::tuple<typename detail::forced<A>::type...> v{detail::force(args, steps)...};
                return [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
                    // A step with a path of its own counts on the formula's counter; any other
                    // runs outside it.
                    if constexpr (requires { f_.step(steps, std::get<I>(v)...); })
                        return Val(f_.step(steps, std::get<I>(v)...));
                    else
                        return Val(steps.outside([&] { return Val(f_(std::get<I>(v)...)); }));
                }
                (std::index_sequence_for<A...>{});
            },
            args_);
    }
    // Python truthiness of the value.
    explicit operator bool()&& { return static_cast<bool>(std::move(*this).eval()); }

    template <class K> auto operator[](K&& key)&&;
    template <class... M> auto method(std::string_view name, M && ... args)&&;

  private:
    Lazy(Lazy &&) = default;
    template <class L> friend struct detail::Held;

    F f_;
    std::tuple<A...> args_;
};

template <class F, class... A> auto lazy(F f, A&&... args) {
    return Lazy<F, detail::stored_t<A>...>(std::move(f), detail::store(std::forward<A>(args))...);
}

// Evaluates anything a formula may hold.
template <Operand T> Val eval(T&& x) {
    if constexpr (LazyExpr<T>)
        return std::move(x).eval();
    else
        return Val(std::forward<T>(x));
}
inline Val eval(const Val& x) { return x; }

// The runtime's operations as functors of one, two or more values.

namespace detail {
// Both operands bool, int or float and at least one a float: the runtime would take its float
// rule at once, so the step is counted and the doubles combined here, without a call.
inline bool float_pair(const ScriptValue& a, const ScriptValue& b, double& x, double& y) {
    constexpr unsigned plain =
        (1u << unsigned(qo::Kind::Bool)) | (1u << unsigned(qo::Kind::Int)) | (1u << unsigned(qo::Kind::Float));
    if (!((plain >> unsigned(a.kind())) & (plain >> unsigned(b.kind())) & 1u)) return false;
    if (a.is_small_int() && b.is_small_int()) return false;
    x = a.is(qo::Kind::Float) ? a.as_float() : static_cast<double>(a.as_int());
    y = b.is(qo::Kind::Float) ? b.as_float() : static_cast<double>(b.as_int());
    return true;
}
// Both operands ints of 64 bits (not bools): the runtime's first integer rule.
inline bool int_pair(const ScriptValue& a, const ScriptValue& b) { return a.is(qo::Kind::Int) && b.is(qo::Kind::Int); }
inline void count_float_step() {
    if (qo::Result<void> counted = qo::count_step(); !counted) [[unlikely]]
        raise(std::move(counted.error()));
}
} // namespace detail

namespace ops {
// + - *: the float rule and the rule of two 64-bit ints that do not overflow are taken here, on
// the formula's counter; everything else (bools, big ints, fractions, an overflow) is the runtime's.
template <class Floats, class Ints>
[[gnu::always_inline]] inline ScriptValue
arithmetic(detail::Steps& steps, const Val& a, const Val& b, Floats floats, Ints ints,
           qo::Result<ScriptValue> (*runtime)(const ScriptValue&, const ScriptValue&)) {
    if (double x, y; detail::float_pair(a.get(), b.get(), x, y)) [[likely]] {
        steps.count();
        return qo::make_float(floats(x, y));
    }
    if (std::int64_t r; detail::int_pair(a.get(), b.get()) && !ints(a.get().as_int(), b.get().as_int(), r)) {
        steps.count();
        return qo::make_int(r);
    }
    return steps.outside([&] { return must(runtime(a.get(), b.get())); });
}
struct Add {
    [[gnu::always_inline]] ScriptValue step(detail::Steps& steps, const Val& a, const Val& b) const {
        return arithmetic(
            steps, a, b, [](double x, double y) { return x + y; },
            [](std::int64_t x, std::int64_t y, std::int64_t& r) { return __builtin_add_overflow(x, y, &r); },
            qo::value_add);
    }
};
struct Sub {
    [[gnu::always_inline]] ScriptValue step(detail::Steps& steps, const Val& a, const Val& b) const {
        return arithmetic(
            steps, a, b, [](double x, double y) { return x - y; },
            [](std::int64_t x, std::int64_t y, std::int64_t& r) { return __builtin_sub_overflow(x, y, &r); },
            qo::value_sub);
    }
};
struct Mul {
    [[gnu::always_inline]] ScriptValue step(detail::Steps& steps, const Val& a, const Val& b) const {
        return arithmetic(
            steps, a, b, [](double x, double y) { return x * y; },
            [](std::int64_t x, std::int64_t y, std::int64_t& r) { return __builtin_mul_overflow(x, y, &r); },
            qo::value_mul);
    }
};
// Two ints are divided as floats too; a zero divisor is left to the runtime's error.
struct Div {
    [[gnu::always_inline]] ScriptValue step(detail::Steps& steps, const Val& a, const Val& b) const {
        if (double x, y; detail::float_pair(a.get(), b.get(), x, y) && y != 0.0) [[likely]] {
            steps.count();
            return qo::make_float(x / y);
        }
        return steps.outside([&] { return must(qo::value_truediv(a.get(), b.get())); });
    }
};
struct Pow {
    ScriptValue operator()(const Val& a, const Val& b) const { return must(qo::value_pow(a.get(), b.get())); }
};
struct Neg {
    ScriptValue operator()(const Val& a) const { return must(qo::value_neg(a.get())); }
};
struct Abs {
    ScriptValue operator()(const Val& a) const { return must(qo::value_abs(a.get())); }
};
struct Lt {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const { return must(qo::value_lt(a.get(), b.get())); }
};
struct Le {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const { return must(qo::value_le(a.get(), b.get())); }
};
// a > b and a >= b are b < a and b <= a, once both sides are known.
struct Gt {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const { return must(qo::value_lt(b.get(), a.get())); }
};
struct Ge {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const { return must(qo::value_le(b.get(), a.get())); }
};
struct Eq {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const {
        return qo::make_bool(qo::value_equal(a.get(), b.get()));
    }
};
struct Ne {
    static constexpr bool comparison = true;
    ScriptValue operator()(const Val& a, const Val& b) const {
        return qo::make_bool(!qo::value_equal(a.get(), b.get()));
    }
};
struct Math {
    std::string_view name;
    ScriptValue operator()(const Val& x) const;
};
struct IsFinite {
    ScriptValue operator()(const Val& x) const;
};
struct MinMax {
    bool max;
    template <class... V> ScriptValue operator()(const V&... v) const {
        const ScriptValue args[] = {v.get()...};
        return call(args);
    }
    ScriptValue call(std::span<const ScriptValue> args) const;
};
struct Len {
    ScriptValue operator()(const Val& x) const;
};
struct Sum {
    ScriptValue operator()(const Val& x) const;
};
struct Float {
    ScriptValue operator()(const Val& x) const;
};
struct Int {
    ScriptValue operator()(const Val& x) const;
};
struct Zip {
    ScriptValue operator()(const Val& a, const Val& b) const;
};
struct SetOf {
    ScriptValue operator()(const Val& x) const;
};
struct Sorted {
    ScriptValue operator()(const Val& x) const;
};
struct GetItem {
    // An item of a list or tuple at a 64-bit index in range is read here; everything else, the
    // errors included, is the runtime's.
    [[gnu::always_inline]] ScriptValue step(detail::Steps& steps, const Val& container, const Val& key) const {
        const ScriptValue& c = container.get();
        const ScriptValue& k = key.get();
        if ((c.is(qo::Kind::List) || c.is(qo::Kind::Tuple)) && k.is_small_int()) [[likely]] {
            const qo::Items& items = c.items();
            std::int64_t i = k.as_int();
            if (i < 0) i += static_cast<std::int64_t>(items.size());
            if (i >= 0 && static_cast<std::uint64_t>(i) < items.size()) return items[static_cast<std::size_t>(i)];
        }
        return steps.outside([&] { return slow(container, key); });
    }
    ScriptValue slow(const Val& container, const Val& key) const;
};
struct Contains {
    ScriptValue operator()(const Val& item, const Val& container) const;
};
struct Method {
    std::string_view name;
    template <class... V> ScriptValue operator()(const Val& receiver, const V&... v) const {
        const ScriptValue args[] = {ScriptValue(), v.get()...};
        return call(receiver, std::span<const ScriptValue>(args).subspan(1));
    }
    ScriptValue call(const Val& receiver, std::span<const ScriptValue> args) const;
};
struct MakeList {
    template <class... V> ScriptValue operator()(const V&... v) const { return qo::new_list(qo::Items{v.get()...}); }
};
struct MakeTuple {
    template <class... V> ScriptValue operator()(const V&... v) const { return qo::make_tuple(qo::Items{v.get()...}); }
};
template <class Fn> struct Call {
    Fn fn;
    template <class... V> Val operator()(V&... v) const { return fn(v...); }
};
// f(x) on a function value.
struct Invoke {
    ScriptValue operator()(const Val& f, const Val& x) const;
};
struct RelativeDifference {
    ScriptValue operator()(const Val& a, const Val& b) const { return must(output_diff(a.get(), b.get())); }
};
} // namespace ops

namespace detail {
template <class T> struct is_comparison : std::false_type {};
template <class F, class... A>
requires requires { F::comparison; }
struct is_comparison<Lazy<F, A...>> : std::true_type {};

template <class A, class B>
concept Formula = Operand<A> && Operand<B> &&(!Literal<A> || !Literal<B>);
// `0 <= t <= 200` would compare a bool with 200 in C++: write `0 <= t && t <= 200`.
template <class A, class B>
concept Comparable =
    Formula<A, B> && !is_comparison<std::remove_cvref_t<A>>::value && !is_comparison<std::remove_cvref_t<B>>::value;
} // namespace detail

// Operators: one counted runtime operation each (== and != count none).

template <class A, class B>
requires detail::Formula<A, B>
auto operator+(A&& a, B&& b) { return lazy(ops::Add{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Formula<A, B>
auto operator-(A&& a, B&& b) { return lazy(ops::Sub{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Formula<A, B>
auto operator*(A&& a, B&& b) { return lazy(ops::Mul{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Formula<A, B>
auto operator/(A&& a, B&& b) { return lazy(ops::Div{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A>
requires(Operand<A> && !Literal<A>) auto operator-(A&& a) { return lazy(ops::Neg{}, std::forward<A>(a)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator<(A&& a, B&& b) { return lazy(ops::Lt{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator<=(A&& a, B&& b) { return lazy(ops::Le{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator>(A&& a, B&& b) { return lazy(ops::Gt{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator>=(A&& a, B&& b) { return lazy(ops::Ge{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator==(A&& a, B&& b) { return lazy(ops::Eq{}, std::forward<A>(a), std::forward<B>(b)); }
template <class A, class B>
requires detail::Comparable<A, B>
auto operator!=(A&& a, B&& b) { return lazy(ops::Ne{}, std::forward<A>(a), std::forward<B>(b)); }

// Functions: a ** b (not counted), abs(), the math module, builtins and containers.

template <Operand A, Operand B> auto pow(A&& a, B&& b) {
    return lazy(ops::Pow{}, std::forward<A>(a), std::forward<B>(b));
}
template <Operand A> auto abs(A&& a) { return lazy(ops::Abs{}, std::forward<A>(a)); }
// math.<name>(x)
template <Operand A> auto math(std::string_view name, A&& x) { return lazy(ops::Math{name}, std::forward<A>(x)); }
template <Operand A> auto exp(A&& x) { return math("exp", std::forward<A>(x)); }
template <Operand A> auto log(A&& x) { return math("log", std::forward<A>(x)); }
template <Operand A> auto log1p(A&& x) { return math("log1p", std::forward<A>(x)); }
template <Operand A> auto expm1(A&& x) { return math("expm1", std::forward<A>(x)); }
template <Operand A> auto sqrt(A&& x) { return math("sqrt", std::forward<A>(x)); }
// True for an int or float (not a bool) that is neither infinite nor NaN; an int too large for a
// float is an Overflow.
template <Operand A> auto is_finite(A&& x) { return lazy(ops::IsFinite{}, std::forward<A>(x)); }
// min(iterable) or min(a, b, ...): the first extreme is kept on ties and a NaN never replaces it.
template <Operand... A> auto min(A&&... args) { return lazy(ops::MinMax{false}, std::forward<A>(args)...); }
template <Operand... A> auto max(A&&... args) { return lazy(ops::MinMax{true}, std::forward<A>(args)...); }
template <Operand A> auto len(A&& x) { return lazy(ops::Len{}, std::forward<A>(x)); }
template <Operand A> auto sum(A&& x) { return lazy(ops::Sum{}, std::forward<A>(x)); }
template <Operand A> auto to_float(A&& x) { return lazy(ops::Float{}, std::forward<A>(x)); }
template <Operand A> auto to_int(A&& x) { return lazy(ops::Int{}, std::forward<A>(x)); }
template <Operand A, Operand B> auto zip(A&& a, B&& b) {
    return lazy(ops::Zip{}, std::forward<A>(a), std::forward<B>(b));
}
// set(iterable): the items without repeats, first occurrences in order.
template <Operand A> auto set_of(A&& x) { return lazy(ops::SetOf{}, std::forward<A>(x)); }
// sorted(iterable): a new list in ascending order, stable; comparisons count no step.
template <Operand A> auto sorted(A&& x) { return lazy(ops::Sorted{}, std::forward<A>(x)); }
// item in container
template <Operand A, Operand B> auto contains(B&& container, A&& item) {
    return lazy(ops::Contains{}, std::forward<A>(item), std::forward<B>(container));
}
// [a, b, ...] and (a, b, ...)
template <Operand... A> auto list_of(A&&... items) { return lazy(ops::MakeList{}, std::forward<A>(items)...); }
template <Operand... A> auto tuple_of(A&&... items) { return lazy(ops::MakeTuple{}, std::forward<A>(items)...); }
// A body's own helper, its arguments evaluated left to right.
template <class Fn, Operand... A> auto call(Fn fn, A&&... args) {
    return lazy(ops::Call<Fn>{fn}, std::forward<A>(args)...);
}
// f(x) for a function value f; anything else is the Type error "object is not callable".
template <Operand F, Operand X> auto invoke(F&& f, X&& x) {
    return lazy(ops::Invoke{}, std::forward<F>(f), std::forward<X>(x));
}

// The runner's comparison of two outputs (output_diff): 0.0 when they agree, +infinity when they
// cannot be compared.
template <Operand A, Operand B> auto relative_difference(A&& a, B&& b) {
    return lazy(ops::RelativeDifference{}, std::forward<A>(a), std::forward<B>(b));
}

// A function value around `fn(Val x) -> Val`, which holds its own copies of what it captures;
// an error it throws becomes the call's result, and a call without an argument passes None.
template <class Fn> Val function_of(Fn fn) {
    return Val(qo::new_function([fn = std::move(fn)](std::span<const ScriptValue> args) -> qo::Result<ScriptValue> {
        try {
            return fn(args.empty() ? Val() : Val(args[0])).take();
        } catch (ScriptError& e) {
            return std::unexpected(std::move(e));
        }
    }));
}

// container[key] = value, in place: every holder of the list sees it. Counts no step.
void set_item(const Val& container, const Val& key, const Val& value);

// `a, b, c = value`: the value's items, exactly N of them, else the Value error "unpack".
std::vector<Val> unpack_items(const Val& value, std::size_t count);
template <std::size_t N> std::array<Val, N> unpack(const Val& value) {
    const ScriptValue& v = value.get();
    if ((v.is(qo::Kind::Tuple) || v.is(qo::Kind::List)) && v.items().size() == N) {
        // What iterating would give, read in place.
        const qo::Items& taken = v.items();
        return [&]<std::size_t... I>(std::index_sequence<I...>) { return std::array<Val, N>{Val(taken[I])...}; }
        (std::make_index_sequence<N>{});
    }
    std::vector<Val> items = unpack_items(value, N);
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return std::array<Val, N>{std::move(items[I])...}; }
    (std::make_index_sequence<N>{});
}

// A bool or int as a 64-bit integer (a float is the Type error "an integer is required").
std::int64_t to_i64(const Val& value);

template <class K> auto Val::operator[](K&& key) const { return lazy(ops::GetItem{}, *this, std::forward<K>(key)); }
template <class... A> auto Val::method(std::string_view name, A&&... args) const {
    return lazy(ops::Method{name}, *this, std::forward<A>(args)...);
}
template <class F, class... A> template <class K> auto Lazy<F, A...>::operator[](K&& key) && {
    return lazy(ops::GetItem{}, std::move(*this), std::forward<K>(key));
}
template <class F, class... A> template <class... M> auto Lazy<F, A...>::method(std::string_view name, M&&... args) && {
    return lazy(ops::Method{name}, std::move(*this), std::forward<M>(args)...);
}

template <class B> Val& Val::operator+=(B&& b) {
    Val rhs = eval(std::forward<B>(b));
    if (double x, y; detail::float_pair(v_, rhs.get(), x, y)) [[likely]] {
        detail::count_float_step();
        v_ = qo::make_float(x + y);
        return *this;
    }
    v_ = must(qo::value_iadd(v_, rhs.get()));
    return *this;
}
template <class B> Val& Val::operator-=(B&& b) {
    Val rhs = eval(std::forward<B>(b));
    v_ = must(qo::value_sub(v_, rhs.get()));
    return *this;
}
template <class B> Val& Val::operator*=(B&& b) {
    Val rhs = eval(std::forward<B>(b));
    v_ = must(qo::value_mul(v_, rhs.get()));
    return *this;
}
template <class B> Val& Val::operator/=(B&& b) {
    Val rhs = eval(std::forward<B>(b));
    v_ = must(qo::value_truediv(v_, rhs.get()));
    return *this;
}

// for (Val x : each(values)): a list is walked in place, anything else through a snapshot.
class Each {
  public:
    explicit Each(const Val& iterable);

    struct End {};
    class Iterator {
      public:
        explicit Iterator(qo::ScriptIter* it) : it_(it) { advance(); }
        Val operator*() const { return *current_; }
        Iterator& operator++() {
            advance();
            return *this;
        }
        bool operator!=(End) const { return current_.has_value(); }

      private:
        void advance() { current_ = qo::iter_next(*it_); }
        qo::ScriptIter* it_;
        std::optional<ScriptValue> current_;
    };

    Iterator begin() { return Iterator(&it_); }
    End end() const { return {}; }

  private:
    qo::ScriptIter it_;
};
inline Each each(const Val& iterable) { return Each(iterable); }

// Checks: each passes silently or throws a Value error with its sentence. Arguments are
// evaluated left to right before the check runs.

namespace detail {
void require(const Val& condition, const Val& message);
void require_finite(std::span<const Val> values);
void check_interest_rate(const Val& i);
void check_whole_number(const Val& name, const Val& value, const Val& k);
void check_positive(const Val& name, const Val& values);
void check_nonnegative(const Val& name, const Val& values);
void check_fraction(const Val& name, const Val& value, const Val& lower_strict, const Val& upper_strict);
} // namespace detail

// A tuple of values already computed, as the generated code passes a group of inputs.
Val tuple_of_values(std::initializer_list<Val> values);

// The condition's truthiness; failing, the message as str() writes it.
template <class C, class M> void require(C&& condition, M&& message) {
    Val c = eval(std::forward<C>(condition));
    // A fixed sentence is made into a value only for a check that fails.
    if constexpr (Literal<M> && std::is_convertible_v<M, std::string_view>)
        if (qo::value_truthy(c.get())) return;
    Val m = eval(std::forward<M>(message));
    detail::require(c, m);
}
// Every value an int or float (not a bool), neither infinite nor NaN; the first that is not ends
// the check with "every input must be a finite number".
template <Operand... A> void require_finite_inputs(A&&... values) {
    if constexpr (sizeof...(A) == 0) {
        return;
    } else {
        std::array<Val, sizeof...(A)> v{eval(std::forward<A>(values))...};
        detail::require_finite(v);
    }
}
inline void require_finite_inputs(std::initializer_list<Val> values) {
    detail::require_finite(std::span<const Val>(values.begin(), values.size()));
}
// 0 < i < 1 on a finite number.
template <Operand A> void check_interest_rate(A&& i) { detail::check_interest_rate(eval(std::forward<A>(i))); }
// An int (not a bool) of at least k.
template <Operand N, Operand V, Operand K> void check_whole_number(N&& name, V&& value, K&& k) {
    std::array<Val, 3> v{eval(std::forward<N>(name)), eval(std::forward<V>(value)), eval(std::forward<K>(k))};
    detail::check_whole_number(v[0], v[1], v[2]);
}
// Every item of an iterable a finite number greater than 0 (or at least 0).
template <Operand N, Operand V> void check_positive(N&& name, V&& values) {
    std::array<Val, 2> v{eval(std::forward<N>(name)), eval(std::forward<V>(values))};
    detail::check_positive(v[0], v[1]);
}
template <Operand N> void check_positive(N&& name, std::initializer_list<Val> values) {
    detail::check_positive(eval(std::forward<N>(name)), tuple_of_values(values));
}
template <Operand N, Operand V> void check_nonnegative(N&& name, V&& values) {
    std::array<Val, 2> v{eval(std::forward<N>(name)), eval(std::forward<V>(values))};
    detail::check_nonnegative(v[0], v[1]);
}
template <Operand N> void check_nonnegative(N&& name, std::initializer_list<Val> values) {
    detail::check_nonnegative(eval(std::forward<N>(name)), tuple_of_values(values));
}
// A finite number within 0 and 1, each bound strict when its flag is truthy.
template <Operand N, Operand V, Operand L, Operand U>
void check_fraction(N&& name, V&& value, L&& lower_strict, U&& upper_strict) {
    std::array<Val, 4> v{eval(std::forward<N>(name)), eval(std::forward<V>(value)), eval(std::forward<L>(lower_strict)),
                         eval(std::forward<U>(upper_strict))};
    detail::check_fraction(v[0], v[1], v[2], v[3]);
}

// Result cleaning: every float reduced to 12 significant digits, zeros to 0.0, tuples to lists.

Val clean_value(const Val& v);
// A new dict with the same keys in the same order and every value cleaned.
Val clean_result(const Val& result);
Val clean_result(std::initializer_list<std::pair<std::string_view, Val>> entries);

// The adapter from a body written against the façade to the runner's Body.

namespace detail {
template <class... P> constexpr std::size_t arity(Val (*)(P...)) {
    static_assert((std::same_as<P, Val> && ...), "a body takes every input as a Val");
    return sizeof...(P);
}
} // namespace detail

template <auto F> qo::Result<ScriptValue> run_body(std::span<ScriptValue> args) {
    try {
        return [&]<std::size_t... I>(std::index_sequence<I...>) { return F(Val(std::move(args[I]))...).take(); }
        (std::make_index_sequence<detail::arity(F)>{});
    } catch (ScriptError& e) {
        return std::unexpected(std::move(e));
    }
}

// The adapter from a check written against the façade, F(first result, argument dict) returning
// the residual, to the runner's EquationCheck. A check stopped by an error cannot confirm the
// answer, so its residual is +infinity; the work limit (Unsupported) stays an error, as it does
// for the re-run.
template <auto F> qo::Result<ScriptValue> run_check(const ScriptValue& first, const ScriptValue& args) {
    try {
        return F(Val(first), Val(args)).take();
    } catch (ScriptError& e) {
        if (e.kind == qo::ErrorKind::Unsupported) return std::unexpected(std::move(e));
        return qo::make_float(std::numeric_limits<double>::infinity());
    }
}

// A runner instance for a body; the input symbols are the package's, in its order.
template <auto F>
consteval Procedure procedure(std::string_view key, std::initializer_list<std::string_view> inputs,
                              EquationCheck check = nullptr) {
    if (inputs.size() != detail::arity(F)) throw "the body takes one argument per input";
    if (inputs.size() > kMaxInputs) throw "more inputs than a procedure may have";
    Procedure p{key, {}, inputs.size(), &run_body<F>, check};
    std::size_t k = 0;
    for (std::string_view s : inputs) p.input_array[k++] = s;
    return p;
}

} // namespace act
