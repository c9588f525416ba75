#pragma once
// Short constructors for script values in case tables, and one text for a result: the repr of
// the value, or the error as "KindError: message".
#include "qo/runtime/value.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace pyval {

using qo::Items;
using qo::ScriptValue;

inline ScriptValue S(std::string_view s) { return qo::new_str(s); }
inline ScriptValue I(std::int64_t i) { return qo::make_int(i); }
inline ScriptValue F(double d) { return qo::make_float(d); }
inline ScriptValue B(bool b) { return qo::make_bool(b); }
inline ScriptValue None() { return qo::make_none(); }
inline ScriptValue C(double re, double im) { return qo::make_complex(re, im); }
inline ScriptValue L(std::initializer_list<ScriptValue> xs = {}) { return qo::new_list(Items(xs)); }
inline ScriptValue T(std::initializer_list<ScriptValue> xs = {}) { return qo::make_tuple(Items(xs)); }
inline ScriptValue Set(std::initializer_list<ScriptValue> xs = {}) { return qo::new_set(qo::unique_values(Items(xs))); }
inline ScriptValue D(std::initializer_list<qo::Pair> kvs = {}) { return qo::new_dict(qo::Pairs(kvs)); }
// An exact integer from its decimal text (a big int when it does not fit 64 bits).
inline ScriptValue Big(const char* decimal) { return qo::bigint_to_value(mpz_class(decimal, 10)); }
inline ScriptValue Pow10(unsigned long e) {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), 10, e);
    return qo::bigint_to_value(x);
}
inline ScriptValue Frac(long n, long d) {
    mpq_class q(n, d);
    q.canonicalize();
    return qo::new_fraction(q);
}

inline std::string show(const qo::Result<ScriptValue>& r) { return r ? qo::value_repr(*r) : qo::describe(r.error()); }
inline std::string show(const qo::Result<std::string>& r) { return r ? *r : qo::describe(r.error()); }

// "type repr" of a value, or the error as "KindError: message".
inline std::string shown(const qo::Result<ScriptValue>& r) {
    if (!r) return qo::describe(r.error());
    return std::string(qo::type_name(r->kind())) + " " + qo::value_repr(*r);
}

using Binary = qo::Result<ScriptValue> (*)(const ScriptValue&, const ScriptValue&);

struct BinaryCase {
    const char* what;
    Binary op;
    ScriptValue a, b;
    const char* expected;
};

inline void run(const std::vector<BinaryCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown(c.op(c.a, c.b)), c.expected);
    }
}

} // namespace pyval
