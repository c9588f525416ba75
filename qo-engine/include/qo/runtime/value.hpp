#pragma once
// The script value runtime: dynamic values with the semantics of Python's built-in types, on which
// every procedure of the field computes. Operations are free functions returning Result<T>; the
// operator façade for procedure bodies is built on top of them.
#include "qo/runtime/arg.hpp"
#include "qo/runtime/complex.hpp"
#include "qo/support/try.hpp"
#include "qo/text/json.hpp"
#include "qo/text/rational.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmpxx.h>

namespace qo {

// Errors and results

enum class ErrorKind : std::uint8_t { Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other };

// Value, Type, Key, Unsupported and Other carry a message; the other three an empty one.
struct ScriptError {
    ErrorKind kind = ErrorKind::Other;
    std::string message;

    friend bool operator==(const ScriptError&, const ScriptError&) = default;
};

template <class T> using Result = std::expected<T, ScriptError>;

// "ValueError", "ZeroDivisionError", ... : the kind's name, for logs and test output.
std::string_view error_kind_name(ErrorKind k);
// "{kind name}: {message}" (or the kind name alone).
std::string describe(const ScriptError& e);

inline std::unexpected<ScriptError> script_error(ErrorKind k, std::string message = {}) {
    return std::unexpected(ScriptError{k, std::move(message)});
}

// Fixed message texts of the runtime's errors.
namespace msg {
inline constexpr std::string_view beyond_64_bits = "an integer beyond 64 bits";
inline constexpr std::string_view work_limit = "work limit";
inline constexpr std::string_view integer_required = "an integer is required";
inline constexpr std::string_view number_required = "a number is required";
inline constexpr std::string_view not_iterable = "object is not iterable";
inline constexpr std::string_view expr_to_float = "Cannot convert expression to float";
inline constexpr std::string_view nan_ratio = "cannot convert NaN to integer ratio";
inline constexpr std::string_view lt_not_supported = "'<' not supported";
inline constexpr std::string_view nan = "nan";
inline constexpr std::string_view nan_or_not_number = "nan or not a number";
inline constexpr std::string_view exact_power_limit = "an exact power beyond 100000";
inline constexpr std::string_view recursion = "maximum recursion depth exceeded";
// "unsupported operand for {}" with the operator text.
std::string unsupported_operand(std::string_view op);
} // namespace msg

// Values

// Declaration order is the order of the type-name table.
enum class Kind : std::uint8_t {
    NoneType,
    Bool,
    Int,    // signed 64-bit
    BigInt, // exact integer outside the signed 64-bit range
    Float,
    Complex,
    Fraction,
    Str,
    List,
    Tuple,
    Dict,
    Set,
    Function,
    Pattern, // re.Pattern
    Match,   // re.Match
    Expr,
    Poly,
    Mpf,
};

// "NoneType", "bool", "int", "int", "float", ... "re.Pattern", "re.Match", "Expr", "Poly", "mpf".
std::string_view type_name(Kind k);

// The shared payload of the 13 shared kinds. Counts are plain: values never cross threads.
struct HeapObject {
    std::uint32_t refs = 0;
    HeapObject() = default;
    HeapObject(const HeapObject&) = delete;
    HeapObject& operator=(const HeapObject&) = delete;
    virtual ~HeapObject() = default;
};

// An owning reference to a payload (or an expression node).
template <class T> class Ref {
  public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {
        if (p_) ++p_->refs;
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}
    ~Ref() { reset(); }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_ && --p_->refs == 0) delete p_;
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

  private:
    T* p_ = nullptr;
};

template <class T, class... Args> Ref<T> make_ref(Args&&... args) { return Ref<T>(new T(std::forward<Args>(args)...)); }

class ScriptValue;
struct PolyObj;         // qo/runtime/sym.hpp
struct MpfObj;          // qo/runtime/mpf.hpp
struct CompiledPattern; // the regular-expression module

// A node of a symbolic expression tree (the symbolic kinds are in qo/runtime/sym.hpp): shared and immutable once built.
struct ExprNode final : HeapObject {
    enum class Kind : std::uint8_t { Number, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };
    // Function codes of Func nodes.
    enum Func : std::uint8_t {
        Sin,
        Cos,
        Tan,
        Sec,
        Csc,
        Cot,
        Asin,
        Acos,
        Atan,
        Sinh,
        Cosh,
        Tanh,
        Exp,
        Log,
        Abs,
    };

    Kind kind = Kind::Number;
    mpq_class number;                // Number: canonical rational
    std::string name;                // Symbol
    std::vector<Ref<ExprNode>> args; // Add terms, Mul factors, Pow {base, exponent}, Func {argument}
    std::uint8_t func = 0;           // Func
    std::uint32_t depth = 1;         // levels of the tree, this node included

    static Ref<ExprNode> make_number(mpq_class q);
    static Ref<ExprNode> make_symbol(std::string name);
    static Ref<ExprNode> make(Kind k, std::vector<Ref<ExprNode>> args = {});
    static Ref<ExprNode> make_func(std::uint8_t code, Ref<ExprNode> arg);
};

using Items = std::vector<ScriptValue>;
using Pair = std::pair<ScriptValue, ScriptValue>;
using Pairs = std::vector<Pair>;
using NativeFunction = std::function<Result<ScriptValue>(std::span<const ScriptValue>)>;

class ScriptValue {
  public:
    ScriptValue() noexcept : kind_(Kind::NoneType), c_{} {}
    ScriptValue(const ScriptValue& o) noexcept : kind_(o.kind_) {
        take_payload(o);
        if (is_shared()) ++p_->refs;
    }
    ScriptValue(ScriptValue&& o) noexcept : kind_(o.kind_) {
        take_payload(o);
        o.kind_ = Kind::NoneType;
    }
    ScriptValue& operator=(const ScriptValue& o) noexcept {
        // The payload is taken before the old one is released, which may own `o`; no swap, whose
        // full-width moves would wait on the narrower stores that wrote a fresh value.
        ScriptValue t(o);
        *this = std::move(t);
        return *this;
    }
    ScriptValue& operator=(ScriptValue&& o) noexcept {
        if (this != &o) {
            if (is_shared()) release();
            kind_ = o.kind_;
            take_payload(o);
            o.kind_ = Kind::NoneType;
        }
        return *this;
    }
    ~ScriptValue() {
        if (is_shared()) release();
    }
    void swap(ScriptValue& o) noexcept {
        std::swap(kind_, o.kind_);
        std::swap(c_, o.c_);
    }

    static ScriptValue from_bool(bool b) noexcept {
        ScriptValue v;
        v.kind_ = Kind::Bool;
        v.i_ = b ? 1 : 0;
        return v;
    }
    static ScriptValue from_int(std::int64_t i) noexcept {
        ScriptValue v;
        v.kind_ = Kind::Int;
        v.i_ = i;
        return v;
    }
    static ScriptValue from_float(double d) noexcept {
        ScriptValue v;
        v.kind_ = Kind::Float;
        v.f_ = d;
        return v;
    }
    static ScriptValue from_complex(double re, double im) noexcept {
        ScriptValue v;
        v.kind_ = Kind::Complex;
        v.c_ = {re, im};
        return v;
    }
    // Takes a payload for a shared kind. BigInt payloads come only through bigint_to_value.
    static ScriptValue from_payload(Kind k, HeapObject* p) noexcept {
        ScriptValue v;
        v.kind_ = k;
        v.p_ = p;
        ++p->refs;
        return v;
    }

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    bool is_none() const { return kind_ == Kind::NoneType; }
    // bool or 64-bit int: the pairs every operator tries first.
    bool is_small_int() const { return kind_ == Kind::Bool || kind_ == Kind::Int; }
    // int of either width (not bool).
    bool is_integer() const { return kind_ == Kind::Int || kind_ == Kind::BigInt; }
    bool is_shared() const { return (kSharedMask >> static_cast<unsigned>(kind_)) & 1u; }

    // Accessors; the caller has checked the kind.
    bool as_bool() const { return i_ != 0; }
    std::int64_t as_int() const { return i_; } // Bool gives 0 or 1 as well
    double as_float() const { return f_; }
    Complex as_complex() const { return c_; }
    const mpz_class& as_bigint() const;
    const mpq_class& as_fraction() const;
    const std::string& as_str() const;
    // The item vector of a list, tuple or set (tuples must not be changed through it).
    Items& items() const;
    Pairs& pairs() const; // dict
    const NativeFunction& as_function() const;
    const ExprNode& as_expr() const;
    Ref<ExprNode> expr_ref() const;
    const PolyObj& as_poly() const;
    const MpfObj& as_mpf() const;
    HeapObject* payload() const { return is_shared() ? p_ : nullptr; }

  private:
    static constexpr std::uint32_t kSharedMask =
        (1u << unsigned(Kind::BigInt)) | (1u << unsigned(Kind::Fraction)) | (1u << unsigned(Kind::Str)) |
        (1u << unsigned(Kind::List)) | (1u << unsigned(Kind::Tuple)) | (1u << unsigned(Kind::Dict)) |
        (1u << unsigned(Kind::Set)) | (1u << unsigned(Kind::Function)) | (1u << unsigned(Kind::Pattern)) |
        (1u << unsigned(Kind::Match)) | (1u << unsigned(Kind::Expr)) | (1u << unsigned(Kind::Poly)) |
        (1u << unsigned(Kind::Mpf));
    void release() noexcept;
    // Copies only the payload words in use: a wider load than the store that wrote a fresh
    // result would stall the store forwarding on every step of a formula.
    void take_payload(const ScriptValue& o) noexcept {
        if (o.kind_ == Kind::Complex)
            c_ = o.c_;
        else
            i_ = o.i_;
    }

    Kind kind_;
    union {
        std::int64_t i_;
        double f_;
        Complex c_;
        HeapObject* p_;
    };
};

inline void swap(ScriptValue& a, ScriptValue& b) noexcept { a.swap(b); }

// Payloads that other modules read.
struct BigIntObj final : HeapObject {
    mpz_class v;
};
struct FractionObj final : HeapObject {
    mpq_class v; // canonical: reduced, positive denominator
};
struct StrObj final : HeapObject {
    std::string s;
};
struct ItemsObj final : HeapObject { // list, tuple, set
    Items items;
};
// Inline: every subscript of a list passes here.
inline Items& ScriptValue::items() const { return static_cast<ItemsObj*>(p_)->items; }
struct DictObj final : HeapObject {
    Pairs pairs;
};
struct FunctionObj final : HeapObject {
    NativeFunction fn;
};
struct ExprObj final : HeapObject {
    Ref<ExprNode> node;
};
// A re.Pattern: the shared compiled pattern and its text as written (for repr).
struct PatternObj final : HeapObject {
    std::shared_ptr<const CompiledPattern> compiled;
    std::string text;
};
// A re.Match: one span per group 0..n (byte offsets into the searched text).
struct MatchSpan {
    bool taken = false;
    std::size_t start = 0;
    std::size_t end = 0;
};
struct MatchData final : HeapObject {
    std::vector<MatchSpan> spans;
    std::vector<std::pair<std::string, std::uint64_t>> capture_names;
    ScriptValue text; // the searched str
    std::size_t text_length = 0;
};

// Constructors

inline ScriptValue make_none() { return {}; }
inline ScriptValue make_bool(bool b) { return ScriptValue::from_bool(b); }
inline ScriptValue make_int(std::int64_t i) { return ScriptValue::from_int(i); }
inline ScriptValue make_float(double d) { return ScriptValue::from_float(d); }
inline ScriptValue make_complex(double re, double im) { return ScriptValue::from_complex(re, im); }
ScriptValue new_str(std::string_view text);
ScriptValue new_str(std::string&& text);
inline ScriptValue new_str(const char* text) { return new_str(std::string_view(text)); }
ScriptValue new_list(Items items);
ScriptValue make_tuple(Items items);
ScriptValue new_dict(Pairs pairs); // no check for repeated keys
ScriptValue new_set(Items items);  // the items must already be distinct (see unique_values)
ScriptValue new_float_list(std::span<const double> xs);
ScriptValue new_function(NativeFunction fn);
ScriptValue new_expr(Ref<ExprNode> node);

// Conversions at the edges, truthiness, iteration

bool value_truthy(const ScriptValue& v);
Result<std::int64_t> value_to_i64(const ScriptValue& v);
Result<double> value_to_float(const ScriptValue& v);
ScriptValue arg_to_value(const ArgValue& a);
// Fails only for a container that holds itself (or nests past the depth limit): Other
// "maximum recursion depth exceeded".
Result<json::Value> value_to_json(const ScriptValue& v);

Result<Items> value_iter(const ScriptValue& v);

// A for-loop's iterator: a list is iterated live, everything else from a snapshot.
struct ScriptIter {
    ScriptValue list;      // live list (shared), or None for a snapshot
    std::size_t index = 0; // live: next index; snapshot: next item
    Items snapshot;
};
Result<ScriptIter> iter_begin(const ScriptValue& v);
std::optional<ScriptValue> iter_next(ScriptIter& it);

// The distinct values by value_equal, first occurrence kept, in order.
Items unique_values(Items items);
// Index of the first item equal to v, or -1.
std::ptrdiff_t find_equal(std::span<const ScriptValue> items, const ScriptValue& v);
// The first pair whose key equals the key, or nullptr.
Pair* dict_find(const ScriptValue& dict, const ScriptValue& key);

// Numeric tower and arithmetic

// The largest exact product, in bits.
inline constexpr std::size_t kMaxProductBits = 4194304;

Result<ScriptValue> value_add(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_sub(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_mul(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_truediv(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_neg(const ScriptValue& a);
Result<ScriptValue> value_abs(const ScriptValue& a);
Result<double> value_complex_abs(double re, double im);

std::optional<mpq_class> value_to_rational(const ScriptValue& v);
std::optional<Complex> value_to_complex(const ScriptValue& v);
// An int of the right width: a 64-bit int whenever the value fits.
ScriptValue bigint_to_value(const mpz_class& x);
Result<ScriptValue> bigint_result(const mpz_class& x);
ScriptValue new_fraction(mpq_class q); // canonicalised here
Result<mpq_class> float_to_ratio(double x);
std::optional<Ref<ExprNode>> value_to_exact_expr(const ScriptValue& v);

// Looks up a symbol's value for expr_evalf.
using SymbolResolver = std::function<std::optional<double>(std::string_view name)>;

// Powers

Result<ScriptValue> value_pow(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> bigint_pow(const mpz_class& x, std::int64_t n);
Result<mpq_class> rational_pow_int(const mpq_class& q, std::int64_t n);
Result<ScriptValue> float_pow(double x, double y);
Result<ScriptValue> value_complex_pow(Complex a, Complex b);

// Work limit (per thread)

namespace detail {
struct WorkState {
    std::uint64_t counter = 0;
    std::uint64_t budget = ~std::uint64_t{0};
    bool exceeded = false;
};
extern constinit thread_local WorkState work_state;
[[gnu::cold, gnu::noinline]] std::unexpected<ScriptError> work_limit_reached();
} // namespace detail

// One counted step: an increment and a compare on the success path.
inline Result<void> count_step() {
    auto& w = detail::work_state;
    if (++w.counter > w.budget) [[unlikely]]
        return detail::work_limit_reached();
    return {};
}
// n counted steps at once, for an operation whose work grows with its operands.
inline Result<void> count_steps(std::uint64_t n) {
    auto& w = detail::work_state;
    w.counter = n > ~w.counter ? ~std::uint64_t{0} : w.counter + n;
    if (w.counter > w.budget) [[unlikely]]
        return detail::work_limit_reached();
    return {};
}
inline std::uint64_t read_step_counter() { return detail::work_state.counter; }
inline void set_step_budget(std::uint64_t budget) { detail::work_state.budget = budget; }
inline std::uint64_t read_step_budget() { return detail::work_state.budget; }
inline bool take_budget_exceeded() { return std::exchange(detail::work_state.exceeded, false); }
inline void clear_budget_exceeded() { detail::work_state.exceeded = false; }

// Comparison, equality and ordering

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

// Containers nested deeper than this (a container that holds itself, for one) end the walk:
// equality answers not equal, ordering and JSON fail with "maximum recursion depth exceeded".
inline constexpr int kMaxNesting = 1000;

bool value_equal(const ScriptValue& a, const ScriptValue& b);
bool value_is(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_lt(const ScriptValue& a, const ScriptValue& b);
Result<ScriptValue> value_le(const ScriptValue& a, const ScriptValue& b);
// Less, Equal or Greater.
Result<Ordering> value_compare(const ScriptValue& a, const ScriptValue& b);
// Less, Equal, Greater or Unordered (a NaN).
Result<Ordering> value_compare_exact(const ScriptValue& a, const ScriptValue& b);
bool set_subset(const ScriptValue& a, const ScriptValue& b);
bool expr_equal(const ExprNode& x, const ExprNode& y);
// Stable ascending sort by value_compare; a failing comparison counts as not less and its error
// is kept in `error` (the last one wins); the sort always finishes.
void value_sorted(Items& items, std::optional<ScriptError>& error);
void value_sorted_insert(Items& items, std::optional<ScriptError>& error);

// Text forms (float_repr and str_repr are in qo/text/num.hpp)

std::string to_text(const ScriptValue& v);
std::string value_repr(const ScriptValue& v);
std::string complex_part_text(double x);
// The decimal digits of an exact integer; Value error beyond 4300 digits.
Result<std::string> int_to_decimal(const mpz_class& x);
inline constexpr std::size_t kMaxIntDigits = 4300;

// Text helpers: runtime text is UTF-8 and counts code points.

// Whether c stands as itself in a debug form: Python's str.isprintable for one character (neither
// Other nor Separator, the space excepted).
bool is_printable(char32_t c);

} // namespace qo
