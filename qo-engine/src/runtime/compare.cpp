// Equality, identity, the orderings and the stable sort.
#include "qo/runtime/mpf.hpp"
#include "qo/runtime/sym.hpp"
#include "runtime/internal.hpp"

#include <cmath>

namespace qo {

using namespace py_detail;

namespace {

std::unexpected<ScriptError> recursion_error() { return script_error(ErrorKind::Other, std::string(msg::recursion)); }

bool same_payload(const ScriptValue& a, const ScriptValue& b) { return a.payload() == b.payload(); }

bool float_equal(const ScriptValue& a, const ScriptValue& b) {
    auto x = value_to_float(a), y = value_to_float(b);
    return x && y && *x == *y; // a failed conversion counts as NaN
}

bool poly_equal(const PolyObj& p, const PolyObj& q) {
    if (p.gen != q.gen || p.coeffs != q.coeffs) return false;
    if (!p.sym || !q.sym) return !p.sym && !q.sym;
    if (p.sym == q.sym) return true;
    if (p.sym->items.size() != q.sym->items.size()) return false;
    for (std::size_t i = 0; i < p.sym->items.size(); ++i)
        if (!expr_equal(*p.sym->items[i], *q.sym->items[i])) return false;
    return true;
}

// The steps of equality shared by every kind of a without a rule of its own.
bool generic_equal(const ScriptValue& a, const ScriptValue& b, int depth) {
    if (b.is(Kind::Mpf)) return mpf_compare(a, b) == Ordering::Equal;
    if (a.is(Kind::Poly) || b.is(Kind::Poly)) return false;
    if (a.is(Kind::Expr) || b.is(Kind::Expr)) {
        auto x = value_to_exact_expr(a), y = value_to_exact_expr(b);
        return x && y && expr_equal(**x, **y);
    }
    if (a.is(Kind::Dict) && b.is(Kind::Dict)) {
        const Pairs &pa = a.pairs(), &pb = b.pairs();
        if (pa.size() != pb.size()) return false;
        for (const Pair& x : pa) {
            bool found = false;
            for (const Pair& y : pb)
                if (equal_at(x.first, y.first, depth + 1) && equal_at(x.second, y.second, depth + 1)) {
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        return true;
    }
    if (a.is(Kind::Complex) || b.is(Kind::Complex)) {
        auto x = value_to_complex(a), y = value_to_complex(b);
        if (x && y) return x->re == y->re && x->im == y->im;
    }
    if (a.is(Kind::BigInt) || a.is(Kind::Fraction) || b.is(Kind::BigInt) || b.is(Kind::Fraction)) {
        auto r = value_compare_exact(a, b);
        return r && *r == Ordering::Equal;
    }
    bool a_num = is_numeric(a);
    bool b_num = b.is_small_int() || b.is(Kind::BigInt) || b.is(Kind::Float);
    if (a_num && b_num) {
        if (a.is_small_int() && b.is_small_int()) return a.as_int() == b.as_int();
        return float_equal(a, b);
    }
    return false;
}

bool items_equal(const Items& x, const Items& y, int depth) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!equal_at(x[i], y[i], depth + 1)) return false;
    return true;
}

bool set_subset_at(const Items& x, const Items& y, int depth) {
    for (const ScriptValue& v : x) {
        bool found = false;
        for (const ScriptValue& w : y)
            if (equal_at(v, w, depth + 1)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

} // namespace

bool py_detail::equal_at(const ScriptValue& a, const ScriptValue& b, int depth) {
    if (a.is_small_int() && b.is_small_int()) return a.as_int() == b.as_int();
    if (a.is(Kind::Float) && b.is(Kind::Float)) return a.as_float() == b.as_float();
    // A container nested this deep (or holding itself) is not walked further.
    if (depth > kMaxNesting) return false;
    switch (a.kind()) {
    case Kind::NoneType: return b.is_none();
    case Kind::Str: return b.is(Kind::Str) && (same_payload(a, b) || a.as_str() == b.as_str());
    case Kind::List:
    case Kind::Tuple: return b.kind() == a.kind() && items_equal(a.items(), b.items(), depth);
    case Kind::Set:
        return b.is(Kind::Set) && a.items().size() == b.items().size() && set_subset_at(a.items(), b.items(), depth);
    case Kind::Poly: return b.is(Kind::Poly) && poly_equal(a.as_poly(), b.as_poly());
    case Kind::Mpf: return mpf_compare(a, b) == Ordering::Equal;
    default: return generic_equal(a, b, depth);
    }
}

bool value_equal(const ScriptValue& a, const ScriptValue& b) { return equal_at(a, b, 0); }

bool value_is(const ScriptValue& a, const ScriptValue& b) {
    switch (a.kind()) {
    case Kind::NoneType: return b.is_none();
    case Kind::Bool: return b.is(Kind::Bool) && a.as_bool() == b.as_bool();
    case Kind::Int: return b.is(Kind::Int) && a.as_int() == b.as_int() && a.as_int() >= -5 && a.as_int() <= 256;
    case Kind::Str:
    case Kind::List:
    case Kind::Tuple:
    case Kind::Dict:
    case Kind::Set: return b.kind() == a.kind() && same_payload(a, b);
    default: return false;
    }
}

bool set_subset(const ScriptValue& a, const ScriptValue& b) { return set_subset_at(a.items(), b.items(), 0); }

// Orderings

namespace {

Ordering order_of(int c) { return c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal; }

template <class T> Ordering order_of(const T& x, const T& y) {
    return x < y ? Ordering::Less : y < x ? Ordering::Greater : Ordering::Equal;
}

// An exact rational for an exact comparison; nullopt marks a NaN.
Result<std::optional<mpq_class>> exact_of(const ScriptValue& v) {
    if (v.is(Kind::Float)) {
        if (std::isnan(v.as_float())) return std::optional<mpq_class>();
        return std::optional<mpq_class>(TRY(float_to_ratio(v.as_float())));
    }
    if (auto q = value_to_rational(v)) return std::optional<mpq_class>(std::move(*q));
    return operand_error("<");
}

Result<Ordering> float_order(const ScriptValue& a, const ScriptValue& b) {
    double x = TRY(value_to_float(a));
    double y = TRY(value_to_float(b));
    if (std::isnan(x) || std::isnan(y)) return script_error(ErrorKind::Unsupported, std::string(msg::nan));
    return order_of(x, y);
}

bool small_int_or_float(const ScriptValue& v) { return v.is_small_int() || v.is(Kind::Float); }

// The double of a bool, an int or a float, without a call.
double plain_double(const ScriptValue& v) { return v.is(Kind::Float) ? v.as_float() : static_cast<double>(v.as_int()); }

} // namespace

Result<Ordering> value_compare_exact(const ScriptValue& a, const ScriptValue& b) {
    if (b.is(Kind::Float) && std::isinf(b.as_float())) return b.as_float() > 0 ? Ordering::Less : Ordering::Greater;
    if (a.is(Kind::Float) && std::isinf(a.as_float())) return a.as_float() > 0 ? Ordering::Greater : Ordering::Less;
    auto x = TRY(exact_of(a));
    auto y = TRY(exact_of(b));
    if (!x || !y) return Ordering::Unordered;
    return order_of(cmp(*x, *y));
}

Result<Ordering> py_detail::compare_at(const ScriptValue& a, const ScriptValue& b, int depth) {
    if (a.is_small_int() && b.is_small_int()) return order_of(a.as_int(), b.as_int());
    if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) {
        Ordering o = mpf_compare(a, b);
        if (o == Ordering::Unordered) return script_error(ErrorKind::Unsupported, std::string(msg::nan_or_not_number));
        return o;
    }
    if (a.is(Kind::Expr) || b.is(Kind::Expr)) return float_order(a, b);
    if (a.is(Kind::BigInt) || a.is(Kind::Fraction) || b.is(Kind::BigInt) || b.is(Kind::Fraction)) {
        Ordering o = TRY(value_compare_exact(a, b));
        if (o == Ordering::Unordered) return script_error(ErrorKind::Unsupported, std::string(msg::nan));
        return o;
    }
    if (small_int_or_float(a) && small_int_or_float(b)) return float_order(a, b);
    if (a.is(Kind::Str) && b.is(Kind::Str)) return order_of(a.as_str().compare(b.as_str()));
    if ((a.is(Kind::List) && b.is(Kind::List)) || (a.is(Kind::Tuple) && b.is(Kind::Tuple))) {
        if (depth >= kMaxNesting) return recursion_error();
        const Items &x = a.items(), &y = b.items();
        std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i)
            if (!equal_at(x[i], y[i], depth + 1)) return compare_at(x[i], y[i], depth + 1);
        return order_of(x.size(), y.size());
    }
    return script_error(ErrorKind::Type, std::string(msg::lt_not_supported));
}

Result<Ordering> value_compare(const ScriptValue& a, const ScriptValue& b) { return compare_at(a, b, 0); }

Result<ScriptValue> value_lt(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    if (a.is(Kind::Int) && b.is(Kind::Int)) return make_bool(a.as_int() < b.as_int());
    if (a.is(Kind::Set) || b.is(Kind::Set)) {
        if (!(a.is(Kind::Set) && b.is(Kind::Set))) return operand_error("<");
        return make_bool(set_subset(a, b) && !set_subset(b, a));
    }
    if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) return make_bool(mpf_compare(a, b) == Ordering::Less);
    if ((a.is(Kind::Float) && small_int_or_float(b)) || (a.is_small_int() && b.is(Kind::Float)))
        return make_bool(plain_double(a) < plain_double(b));
    Ordering o = TRY(value_compare(a, b));
    return make_bool(o == Ordering::Less);
}

Result<ScriptValue> value_le(const ScriptValue& a, const ScriptValue& b) {
    TRY(count_step());
    if (a.is(Kind::Int) && b.is(Kind::Int)) return make_bool(a.as_int() <= b.as_int());
    if (a.is(Kind::Set) || b.is(Kind::Set)) {
        if (!(a.is(Kind::Set) && b.is(Kind::Set))) return operand_error("<=");
        return make_bool(set_subset(a, b));
    }
    auto plain = [](const ScriptValue& v) { return small_int_or_float(v) || v.is(Kind::BigInt) || v.is(Kind::Mpf); };
    if (plain(a) && plain(b)) {
        bool exact;
        if (a.is_small_int())
            exact = !(b.is(Kind::Float) || b.is(Kind::Mpf));
        else if (a.is(Kind::BigInt))
            exact = true;
        else
            exact = b.is(Kind::BigInt);
        if (!exact) {
            if (small_int_or_float(a) && small_int_or_float(b)) return make_bool(plain_double(a) <= plain_double(b));
            double x = TRY(value_to_float(a));
            double y = TRY(value_to_float(b));
            return make_bool(x <= y);
        }
    }
    Ordering o = TRY(value_compare(a, b));
    return make_bool(o != Ordering::Greater);
}

// The stable sort (a comparison may fail or meet a NaN: no standard algorithm may see it)

namespace {

struct SortLess {
    std::optional<ScriptError>& error;
    bool operator()(const ScriptValue& a, const ScriptValue& b) const {
        auto r = value_compare(a, b);
        if (!r) {
            error = std::move(r.error());
            return false;
        }
        return *r == Ordering::Less;
    }
};

void insertion_sort(ScriptValue* v, std::size_t n, const SortLess& less) {
    for (std::size_t i = 1; i < n; ++i) {
        ScriptValue x = std::move(v[i]);
        std::size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j) v[j] = std::move(v[j - 1]);
        v[j] = std::move(x);
    }
}

// Top-down merge sort of v[0, n) through the scratch buffer tmp; a later item goes first only
// when it is strictly less, which keeps equal items in order.
void merge_sort(ScriptValue* v, ScriptValue* tmp, std::size_t n, const SortLess& less) {
    if (n < 2) return;
    std::size_t h = n / 2;
    merge_sort(v, tmp, h, less);
    merge_sort(v + h, tmp, n - h, less);
    for (std::size_t k = 0; k < h; ++k) tmp[k] = std::move(v[k]);
    std::size_t i = 0, j = h, k = 0;
    while (i < h && j < n) {
        if (less(v[j], tmp[i]))
            v[k++] = std::move(v[j++]);
        else
            v[k++] = std::move(tmp[i++]);
    }
    while (i < h) v[k++] = std::move(tmp[i++]);
}

} // namespace

void value_sorted_insert(Items& items, std::optional<ScriptError>& error) {
    insertion_sort(items.data(), items.size(), SortLess{error});
}

void value_sorted(Items& items, std::optional<ScriptError>& error) {
    if (items.size() < 21) return value_sorted_insert(items, error);
    Items tmp(items.size() / 2);
    merge_sort(items.data(), tmp.data(), items.size(), SortLess{error});
}

} // namespace qo
