// Text forms of values: str(), repr() and the decimal text of big integers.
#include "qo/runtime/mpf.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "runtime/internal.hpp"

#include <algorithm>
#include <cmath>

namespace qo {

using namespace py_detail;

namespace {

std::string mpz_text(const mpz_class& x) { return x.get_str(10); }

// The containers being written, outermost first: an inner occurrence of one of them is written
// "[...]" (or "{...}", "(...)") as Python does, and nesting past the limit is cut the same way.
struct ReprState {
    std::vector<const HeapObject*> open;
};

// Declared ahead because items_to and container_to call it, and it calls container_to in turn for
// nested values.
void repr_to(std::string& out, const ScriptValue& v, ReprState& st);

void items_to(std::string& out, const Items& items, ReprState& st) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        repr_to(out, items[i], st);
    }
}

void container_to(std::string& out, const ScriptValue& v, ReprState& st) {
    // These brackets serve the cut form alone; the full forms below write their own, since an
    // empty set has none.
    const char* open = v.is(Kind::List) ? "[" : v.is(Kind::Tuple) ? "(" : "{";
    const char* close = v.is(Kind::List) ? "]" : v.is(Kind::Tuple) ? ")" : "}";
    const HeapObject* self = v.payload();
    // The search covers the containers now open, not all those seen so far. A list holding itself
    // prints as "[[...]]", but a list holding the same inner list twice prints that inner list in
    // full both times.
    if (std::find(st.open.begin(), st.open.end(), self) != st.open.end() ||
        st.open.size() >= static_cast<std::size_t>(kMaxNesting)) {
        (out += open) += "...";
        out += close;
        return;
    }
    // Each push is matched by the pop after the switch, so the cases leave with break; a return
    // from inside one would keep the container marked as open.
    st.open.push_back(self);
    switch (v.kind()) {
    case Kind::List:
        out += '[';
        items_to(out, v.items(), st);
        out += ']';
        break;
    case Kind::Tuple:
        out += '(';
        items_to(out, v.items(), st);
        // The trailing comma tells a one-item tuple, (1,), from a parenthesised value.
        if (v.items().size() == 1) out += ',';
        out += ')';
        break;
    case Kind::Set:
        // An empty pair of braces would read as a dict.
        if (v.items().empty()) {
            out += "set()";
            break;
        }
        out += '{';
        items_to(out, v.items(), st);
        out += '}';
        break;
    default: { // dict
        out += '{';
        const Pairs& pairs = v.pairs();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i) out += ", ";
            repr_to(out, pairs[i].first, st);
            out += ": ";
            repr_to(out, pairs[i].second, st);
        }
        out += '}';
    }
    }
    st.open.pop_back();
}

void repr_to(std::string& out, const ScriptValue& v, ReprState& st) {
    switch (v.kind()) {
    case Kind::NoneType: out += "None"; return;
    case Kind::Bool: out += v.as_bool() ? "True" : "False"; return;
    case Kind::Int: out += std::to_string(v.as_int()); return;
    case Kind::BigInt: {
        // Past the digit limit the size in bits is written instead, so repr yields a text where
        // int_to_decimal gives an error.
        auto digits = int_to_decimal(v.as_bigint());
        if (digits)
            out += *digits;
        else
            out += "<int of " + std::to_string(mpz_sizeinbase(v.as_bigint().get_mpz_t(), 2)) + " bits>";
        return;
    }
    case Kind::Float: out += float_repr(v.as_float()); return;
    case Kind::Complex: {
        Complex c = v.as_complex();
        std::string im = complex_part_text(c.im);
        // The real part is omitted only for a positive zero. A real part of -0.0 fails the signbit
        // test and is written out, so its sign is not lost.
        if (c.re == 0.0 && !std::signbit(c.re)) {
            out += im + "j";
            return;
        }
        out += '(';
        out += complex_part_text(c.re);
        // A negative imaginary part brings its own minus sign; other values need the plus.
        if (im[0] != '-') out += '+';
        out += im;
        out += "j)";
        return;
    }
    case Kind::Fraction:
        out += "Fraction(" + mpz_text(v.as_fraction().get_num()) + ", " + mpz_text(v.as_fraction().get_den()) + ")";
        return;
    case Kind::Str: out += str_repr(v.as_str()); return;
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set:
    case Kind::Dict: container_to(out, v, st); return;
    case Kind::Function: out += "<function>"; return;
    case Kind::Pattern:
        out += "re.compile(" + str_repr(static_cast<const PatternObj*>(v.payload())->text) + ")";
        return;
    case Kind::Match: {
        const auto& m = *static_cast<const MatchData*>(v.payload());
        // If the subject is not a string the text is empty, and the clamping below then reduces
        // the span to (0, 0).
        std::string_view text = m.text.is(Kind::Str) ? std::string_view(m.text.as_str()) : std::string_view();
        MatchSpan s = m.spans.empty() ? MatchSpan{} : m.spans[0];
        // The end is clamped to the text first and the start to that end, so substr stays in range
        // and the length cannot wrap below zero. With 5 bytes of text, a span of 7 to 9 becomes 5
        // to 5.
        s.end = std::min(s.end, text.size());
        s.start = std::min(s.start, s.end);
        // The stored offsets are bytes, while the printed ones count characters: a match on the 1
        // in "é1" lies at bytes 2 to 3 and shows span=(1, 2).
        out += "<re.Match object; span=(" + std::to_string(utext::count_by_lead_bytes(text.substr(0, s.start))) + ", " +
               std::to_string(utext::count_by_lead_bytes(text.substr(0, s.end))) +
               "), match=" + str_repr(text.substr(s.start, s.end - s.start)) + ">";
        return;
    }
    case Kind::Expr: out += sym_print(v.as_expr()); return;
    case Kind::Poly: {
        const PolyObj& p = v.as_poly();
        out += "Poly(" + sym_print(*poly_as_expr(p)) + ", " + p.gen + ", domain='QQ')";
        return;
    }
    // The number passes through a double, so digits beyond double precision do not appear.
    case Kind::Mpf: out += "mpf('" + float_repr(mpf_to_float(v.as_mpf().v.get())) + "')"; return;
    }
}

} // namespace

std::string value_repr(const ScriptValue& v) {
    std::string out;
    ReprState st;
    repr_to(out, v, st);
    return out;
}

std::string to_text(const ScriptValue& v) {
    // A string is returned as it is only at the top level. Inside a container it goes through
    // repr_to and is quoted.
    if (v.is(Kind::Str)) return v.as_str();
    if (v.is(Kind::Fraction)) {
        const mpq_class& q = v.as_fraction();
        // A whole fraction prints as a plain integer and others as 3/4, unlike the Fraction(3, 4)
        // that repr gives.
        if (q.get_den() == 1) return mpz_text(q.get_num());
        return mpz_text(q.get_num()) + "/" + mpz_text(q.get_den());
    }
    return value_repr(v);
}

std::string complex_part_text(double x) {
    std::string s = float_repr(x);
    // Cuts "3.0" to "3", as complex numbers are written; texts without that ending, such as "inf",
    // stay as they are.
    if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
    return s;
}

Result<std::string> int_to_decimal(const mpz_class& x) {
    // Up to 14284 bits the digits are always within the limit, past 14288 always beyond it.
    std::size_t bits = mpz_sizeinbase(x.get_mpz_t(), 2);
    auto refuse = [] {
        return script_error(ErrorKind::Value, "Exceeds the limit (" + std::to_string(kMaxIntDigits) +
                                                  " digits) for integer string conversion; use "
                                                  "sys.set_int_max_str_digits() to increase the limit");
    };
    // Refusing on the bit count avoids converting a huge number just to find it too long. Near the
    // limit the bits cannot decide, so the digits are counted exactly below.
    if (bits > 14288) return refuse();
    std::string s = mpz_text(x);
    // A minus sign is not a digit and does not count towards the limit.
    std::size_t digits = s.size() - (s[0] == '-' ? 1 : 0);
    if (digits > kMaxIntDigits) return refuse();
    return s;
}

} // namespace qo
