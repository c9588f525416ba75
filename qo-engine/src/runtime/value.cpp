// Values, constructors, truthiness, conversions at the edges and iteration.
#include "qo/runtime/mpf.hpp"
#include "qo/runtime/sym.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"
#include "runtime/internal.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

namespace qo {

// Each thread has its own state, so reaching the limit on one does not mark another. constinit
// requires constant initialisation, so the state is ready before its first use.
constinit thread_local detail::WorkState detail::work_state;

// Sets the flag as well as returning the error, so the thread's state still shows that the limit
// was reached if a caller drops the error.
std::unexpected<ScriptError> detail::work_limit_reached() {
    work_state.exceeded = true;
    return script_error(ErrorKind::Unsupported, std::string(msg::work_limit));
}

std::string msg::unsupported_operand(std::string_view op) {
    std::string s = "unsupported operand for ";
    s += op;
    return s;
}

std::string_view error_kind_name(ErrorKind k) {
    switch (k) {
    case ErrorKind::Value: return "ValueError";
    case ErrorKind::ZeroDivision: return "ZeroDivisionError";
    case ErrorKind::Overflow: return "OverflowError";
    case ErrorKind::Type: return "TypeError";
    case ErrorKind::Key: return "KeyError";
    case ErrorKind::Index: return "IndexError";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::Other: return "Error";
    }
    return "Error";
}

std::string describe(const ScriptError& e) {
    std::string s(error_kind_name(e.kind));
    // Without a message the name stands alone, with no dangling colon.
    if (!e.message.empty()) {
        s += ": ";
        s += e.message;
    }
    return s;
}

std::string_view type_name(Kind k) {
    // Indexed by the numeric value of Kind, so a new kind needs its name at the same position.
    // "int" appears twice because Int and BigInt are two storage forms of what a script sees as
    // one type.
    static constexpr std::string_view names[] = {
        "NoneType", "bool", "int", "int",      "float",      "complex",  "Fraction", "str",  "list",
        "tuple",    "dict", "set", "function", "re.Pattern", "re.Match", "Expr",     "Poly", "mpf",
    };
    return names[static_cast<unsigned>(k)];
}

// ScriptValue

void ScriptValue::release() noexcept {
    // The holder that brings the count to zero destroys the payload. p_ is dereferenced without a
    // test, so this must be called only for values that own a heap object.
    if (--p_->refs == 0) delete p_;
}

// These accessors cast without checking the kind, so the caller must have tested it first. The
// references they return point into the payload and are good only while some value keeps it alive.
const mpz_class& ScriptValue::as_bigint() const { return static_cast<BigIntObj*>(p_)->v; }
const mpq_class& ScriptValue::as_fraction() const { return static_cast<FractionObj*>(p_)->v; }
const std::string& ScriptValue::as_str() const { return static_cast<StrObj*>(p_)->s; }
// The const applies to the handle, not to the dict: the pairs come back mutable, and a change is
// visible through each value that shares this payload. dict_find relies on this.
Pairs& ScriptValue::pairs() const { return static_cast<DictObj*>(p_)->pairs; }
const NativeFunction& ScriptValue::as_function() const { return static_cast<FunctionObj*>(p_)->fn; }
const ExprNode& ScriptValue::as_expr() const { return *static_cast<ExprObj*>(p_)->node; }
// Returns an owning reference, unlike as_expr, so the node can outlive the value it came from.
Ref<ExprNode> ScriptValue::expr_ref() const { return static_cast<ExprObj*>(p_)->node; }
const PolyObj& ScriptValue::as_poly() const { return *static_cast<PolyObj*>(p_); }
const MpfObj& ScriptValue::as_mpf() const { return *static_cast<MpfObj*>(p_); }

// Constructors

ScriptValue new_str(std::string_view text) {
    auto* o = new StrObj;
    o->s.assign(text);
    return ScriptValue::from_payload(Kind::Str, o);
}

ScriptValue new_str(std::string&& text) {
    auto* o = new StrObj;
    o->s = std::move(text);
    return ScriptValue::from_payload(Kind::Str, o);
}

// Lists, tuples and sets share one payload type; the kind tag alone tells them apart.
static ScriptValue new_items(Kind k, Items items) {
    auto* o = new ItemsObj;
    o->items = std::move(items);
    return ScriptValue::from_payload(k, o);
}

ScriptValue new_list(Items items) { return new_items(Kind::List, std::move(items)); }
ScriptValue make_tuple(Items items) { return new_items(Kind::Tuple, std::move(items)); }
// Stores the items as given, with no search for duplicates; unique_values is the function that
// removes them.
ScriptValue new_set(Items items) { return new_items(Kind::Set, std::move(items)); }

// Repeated keys are not merged here. If two are equal, dict_find reaches the first.
ScriptValue new_dict(Pairs pairs) {
    auto* o = new DictObj;
    o->pairs = std::move(pairs);
    return ScriptValue::from_payload(Kind::Dict, o);
}

ScriptValue new_float_list(std::span<const double> xs) {
    Items items;
    items.reserve(xs.size());
    for (double x : xs) items.push_back(make_float(x));
    return new_list(std::move(items));
}

ScriptValue new_function(NativeFunction fn) {
    auto* o = new FunctionObj;
    o->fn = std::move(fn);
    return ScriptValue::from_payload(Kind::Function, o);
}

ScriptValue new_expr(Ref<ExprNode> node) {
    auto* o = new ExprObj;
    o->node = std::move(node);
    return ScriptValue::from_payload(Kind::Expr, o);
}

// Truthiness and conversions

bool value_truthy(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::NoneType: return false;
    case Kind::Bool:
    case Kind::Int: return v.as_int() != 0;
    // Rests on the rule that integers fitting 64 bits, zero among them, are held as Int and not as
    // BigInt.
    case Kind::BigInt: return true;
    case Kind::Float: return v.as_float() != 0.0; // NaN != 0.0 holds
    case Kind::Complex: return v.as_complex().re != 0.0 || v.as_complex().im != 0.0;
    case Kind::Fraction: return sgn(v.as_fraction()) != 0;
    case Kind::Str: return !v.as_str().empty();
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return !v.items().empty();
    case Kind::Dict: return !v.pairs().empty();
    // The zero polynomial is the one with no coefficients, so a stored list holding just a zero
    // would count as true.
    case Kind::Poly: return !v.as_poly().coeffs.empty();
    case Kind::Expr: {
        const ExprNode& n = v.as_expr();
        // Only a literal zero is false. Other expressions are true without being evaluated, even a
        // sum whose terms would cancel.
        return n.kind != ExprNode::Kind::Number || sgn(n.number) != 0;
    }
    case Kind::Mpf: return !mpfr_zero_p(v.as_mpf().v.get());
    case Kind::Function:
    case Kind::Pattern:
    case Kind::Match: return true;
    }
    return true;
}

Result<std::int64_t> value_to_i64(const ScriptValue& v) {
    if (v.is_small_int()) return v.as_int();
    // A big integer has the right type but does not fit, so it gets a different error from a value
    // that is no integer at all. Floats are not truncated: 3.0 ends in the type error below.
    if (v.is(Kind::BigInt)) return script_error(ErrorKind::Unsupported, std::string(msg::beyond_64_bits));
    return script_error(ErrorKind::Type, std::string(msg::integer_required));
}

Result<double> value_to_float(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int: return static_cast<double>(v.as_int());
    case Kind::Float: return v.as_float();
    case Kind::BigInt: {
        double d = bigint_to_double(v.as_bigint());
        // An integer beyond the range of double, such as 10**400, is reported as an overflow
        // instead of passing on as infinity.
        if (std::isinf(d)) return script_error(ErrorKind::Overflow);
        return d;
    }
    case Kind::Fraction: return rational_to_double(v.as_fraction());
    case Kind::Expr: {
        // Evaluated without values for symbols; if that fails, the script sees a type error and
        // not the evaluator's own failure.
        auto r = expr_evalf(v.as_expr(), no_symbol_values);
        if (!r) return script_error(ErrorKind::Type, std::string(msg::expr_to_float));
        return *r;
    }
    case Kind::Mpf: return mpf_to_float(v.as_mpf().v.get());
    default: return script_error(ErrorKind::Type, std::string(msg::number_required));
    }
}

ScriptValue arg_to_value(const ArgValue& a) {
    // There is an overload for each alternative's exact type, so a bool stays a Bool and is not
    // converted to a number.
    struct Visitor {
        ScriptValue operator()(double d) const { return make_float(d); }
        ScriptValue operator()(std::int64_t i) const { return make_int(i); }
        ScriptValue operator()(const std::string& s) const { return new_str(std::string_view(s)); }
        ScriptValue operator()(bool b) const { return make_bool(b); }
        ScriptValue operator()(const std::vector<double>& xs) const { return new_float_list(xs); }
        ScriptValue operator()(const ArgMatrix& rows) const {
            Items items;
            items.reserve(rows.size());
            for (const auto& row : rows) items.push_back(new_float_list(row));
            return new_list(std::move(items));
        }
        ScriptValue operator()(const std::vector<Edge>& edges) const {
            Items items;
            items.reserve(edges.size());
            for (const Edge& e : edges) {
                Items t{new_str(std::string_view(e.from)), new_str(std::string_view(e.to))};
                // The weight is optional, so an edge becomes a tuple of two or three items, and
                // script code has to allow for both lengths.
                if (e.weight) t.push_back(make_float(*e.weight));
                items.push_back(make_tuple(std::move(t)));
            }
            return new_list(std::move(items));
        }
    };
    return std::visit(Visitor{}, a);
}

// JSON

static json::Value float_json(double d) {
    // JSON has no notation for NaN or infinity, so both become null.
    if (!std::isfinite(d)) return nullptr;
    return json::Value::from_double(d + 0.0); // -0.0 is written as 0.0
}

static Result<json::Value> to_json_at(const ScriptValue& v, int depth);

// The depth passed in is already that of the items, one more than their container's. The first
// item that fails ends the whole conversion, and the partial array is dropped.
static Result<json::Value> items_to_json(std::span<const ScriptValue> vs, int depth) {
    json::Array arr;
    arr.reserve(vs.size());
    for (const ScriptValue& x : vs) arr.push_back(TRY(to_json_at(x, depth)));
    return json::Value(std::move(arr));
}

static Result<json::Value> to_json_at(const ScriptValue& v, int depth) {
    switch (v.kind()) {
    case Kind::NoneType: return json::Value(nullptr);
    case Kind::Bool: return json::Value(v.as_bool());
    case Kind::Int: return json::Value::from_int(v.as_int());
    case Kind::BigInt: {
        auto digits = int_to_decimal(v.as_bigint());
        // An integer past the digit limit becomes null, not an error, so one huge number does not
        // spoil the rest of the result.
        if (!digits) return json::Value(nullptr);
        // The digits go out as number text, so an integer wider than 64 bits is not rounded
        // through a double.
        return json::Value::number(std::move(*digits));
    }
    case Kind::Float: return float_json(v.as_float());
    case Kind::Complex: {
        json::Object o;
        // Each part follows the float rule by itself, so one may be null while the other is a
        // number.
        o.emplace_back("re", float_json(v.as_complex().re));
        o.emplace_back("im", float_json(v.as_complex().im));
        return json::Value(std::move(o));
    }
    case Kind::Fraction: return float_json(rational_to_double(v.as_fraction()));
    case Kind::Str: return json::Value(v.as_str());
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: {
        // This also ends the recursion for a list that contains itself: it fails with an error
        // here, where repr writes "[...]". Depth starts at 0, so kMaxNesting levels are accepted
        // and the next one is refused.
        if (depth >= kMaxNesting) return script_error(ErrorKind::Other, std::string(msg::recursion));
        return items_to_json(v.items(), depth + 1);
    }
    case Kind::Dict: {
        if (depth >= kMaxNesting) return script_error(ErrorKind::Other, std::string(msg::recursion));
        json::Object o;
        for (const Pair& p : v.pairs()) {
            // JSON names are strings, so the keys 1 and "1" both turn into "1"; what then happens
            // to the second is left to set_member.
            std::string name = to_text(p.first);
            json::Value member = TRY(to_json_at(p.second, depth + 1));
            json::set_member(o, name, std::move(member));
        }
        return json::Value(std::move(o));
    }
    case Kind::Expr: {
        const ExprNode& n = v.as_expr();
        // Written as the float it evaluates to, by the float rule (an infinity is null).
        auto d = expr_evalf(n, no_symbol_values);
        // Needs both a value and the absence of free symbols. Something like x + 1 is written as
        // its text instead.
        if (d && free_symbols(n).empty()) return float_json(*d);
        return json::Value(sym_print(n));
    }
    case Kind::Poly: return json::Value(sym_print(*poly_as_expr(v.as_poly())));
    case Kind::Mpf: return float_json(mpf_to_float(v.as_mpf().v.get()));
    case Kind::Function:
    case Kind::Pattern:
    case Kind::Match: return json::Value(nullptr);
    }
    return json::Value(nullptr);
}

Result<json::Value> value_to_json(const ScriptValue& v) { return to_json_at(v, 0); }

// Iteration and containers

bool is_printable(char32_t c) {
    // The plain space has to be let through first, because its category, U_SPACE_SEPARATOR, is
    // refused below along with the other spaces, such as the no-break space.
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return false;
    default: return true;
    }
}

Result<Items> value_iter(const ScriptValue& v) {
    switch (v.kind()) {
    case Kind::Str: {
        const std::string& s = v.as_str();
        Items out;
        // The byte count is an upper bound on the number of characters, so the vector does not
        // have to grow in the loop.
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            // The lead byte gives the length of the sequence, so "é1" splits into pieces of 2 and
            // 1 bytes. If the text ends inside a sequence, substr shortens the last piece. The
            // loop ends only because n is at least 1.
            std::size_t n = utext::lead_byte_length(s, i);
            out.push_back(new_str(std::string_view(s).substr(i, n)));
            i += n;
        }
        return out;
    }
    case Kind::List:
    case Kind::Tuple:
    // A copy of the items, so later changes to the container do not reach the caller.
    case Kind::Set: return Items(v.items());
    case Kind::Dict: {
        Items out;
        out.reserve(v.pairs().size());
        // Iterating a dict yields its keys, in the order of the pairs.
        for (const Pair& p : v.pairs()) out.push_back(p.first);
        return out;
    }
    default: return script_error(ErrorKind::Type, std::string(msg::not_iterable));
    }
}

Result<ScriptIter> iter_begin(const ScriptValue& v) {
    ScriptIter it;
    if (v.is(Kind::List)) {
        // Keeps a reference to the list itself and not a copy, which holds it alive during the
        // loop and lets iter_next see changes made by the loop body. The other kinds are copied up
        // front.
        it.list = v;
        return it;
    }
    it.snapshot = TRY(value_iter(v));
    return it;
}

std::optional<ScriptValue> iter_next(ScriptIter& it) {
    if (it.list.is(Kind::List)) {
        std::size_t i = it.index++;
        // The items and their number are read afresh on each call, so an element appended during
        // the loop is still visited and a list that shrinks ends it early.
        const Items& items = it.list.items();
        if (i < items.size()) return items[i];
        return std::nullopt;
    }
    // A snapshot belongs to the iterator alone and each slot is read once, so the value can be
    // moved out; list items above are copied because the list still owns them.
    if (it.index < it.snapshot.size()) return std::move(it.snapshot[it.index++]);
    return std::nullopt;
}

// Keeps the first of several equal values and the original order: 1, 2, 1 gives 1, 2. Each value
// is compared with those kept so far, so the cost grows with the square of the number of distinct
// values.
Items unique_values(Items items) {
    Items kept;
    kept.reserve(items.size());
    for (ScriptValue& v : items) {
        bool seen = false;
        for (const ScriptValue& k : kept)
            if (value_equal(k, v)) {
                seen = true;
                break;
            }
        if (!seen) kept.push_back(std::move(v));
    }
    return kept;
}

// Returns the index of the first equal item, or -1 if there is none; callers must test for -1
// before using it as an index.
std::ptrdiff_t find_equal(std::span<const ScriptValue> items, const ScriptValue& v) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (value_equal(items[i], v)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The pointer leads into the dict's own storage, so writing through it changes the dict, and
// adding or removing pairs can leave it dangling. The search is linear, in pair order, and gives
// null when the key is absent.
Pair* dict_find(const ScriptValue& dict, const ScriptValue& key) {
    for (Pair& p : dict.pairs())
        if (value_equal(p.first, key)) return &p;
    return nullptr;
}

} // namespace qo
