/*
 * Builds formula trees from JSON nodes and evaluates them over complex doubles with symbol values
 * taken from an environment. Reading is recursive and reports the first problem as a text error.
 * Evaluation comes in two strengths: a plain value, or a value with a running bound on its
 * rounding error. On top of these, the estimates give the decimal logarithm and the sign of
 * formulas whose value overflows a double, and the checks compare the error bound with the value
 * to tell whether a result means anything. Trees and environments are only read during evaluation,
 * so each call stands alone.
 */
#include "qo/model/formula.hpp"

#include "qo/support/try.hpp"
#include "qo/text/num.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <fmt/format.h>
#include <limits>

namespace qo {

namespace {

constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;
constexpr double kEps = 2.220446049250313e-16;         // 2^-52
// Twice kEps: the result of an elementary function is charged more rounding error than a single
// arithmetic step.
constexpr double kFunctionEps = 4.440892098500626e-16; // 2^-51
// The smallest normal double, used as a floor for divisors so that a slope with a zero denominator
// gives a huge number instead of a division by zero.
constexpr double kTiny = 0x1p-1022;
constexpr double kLn10 = 2.302585092994046;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using TreeResult = std::expected<FormulaTree, std::string>;
using ListResult = std::expected<Formulas, std::string>;
using Value = std::expected<Complex, std::string>;

std::optional<double> finite_number(const json::Value* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    auto x = parse_decimal_text(v->number_text());
    // Text that parses to infinity is refused as well, so numbers read from JSON enter the tree
    // finite.
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

// Shortest round-trip digits, always positional, no ".0" on whole numbers: 1, 0.5, -2.
std::string shortest_decimal(double v) {
    ShortestDigits d = shortest_digits(v);
    // Negative zero prints as plain 0, because the sign is added only for nonzero values.
    std::string out = std::signbit(v) && v != 0 ? "-" : "";
    // The exponent is the decimal position of the first digit. For 0.05 the digits are "5" with
    // exponent -2, so one zero goes between "0." and the 5.
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (static_cast<std::size_t>(d.exponent) + 1 >= d.digits.size()) {
        // All digits lie before the point: 100 has digits "1" and exponent 2, so 2 + 1 - 1 = 2
        // zeros are appended.
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exponent) + 1 - d.digits.size(), '0');
    } else {
        // The point falls inside the digits: 12.5 has digits "125" and exponent 1, so the first
        // two digits go before it.
        out.append(d.digits, 0, static_cast<std::size_t>(d.exponent) + 1);
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(d.exponent) + 1);
    }
    return out;
}

std::optional<FormulaFunction> function_named(std::string_view name) {
    // LambertW maps to the principal branch only; read_function switches to the lower branch once
    // it has seen the second argument.
    static constexpr std::pair<std::string_view, FormulaFunction> kNames[] = {
        {"sin", FormulaFunction::Sin},     {"cos", FormulaFunction::Cos},     {"tan", FormulaFunction::Tan},
        {"asin", FormulaFunction::Asin},   {"acos", FormulaFunction::Acos},   {"atan", FormulaFunction::Atan},
        {"exp", FormulaFunction::Exp},     {"expm1", FormulaFunction::Expm1}, {"log", FormulaFunction::Log},
        {"log1p", FormulaFunction::Log1p}, {"Abs", FormulaFunction::Abs},     {"sinh", FormulaFunction::Sinh},
        {"cosh", FormulaFunction::Cosh},   {"tanh", FormulaFunction::Tanh},   {"LambertW", FormulaFunction::LambertW0},
    };
    for (const auto& [n, f] : kNames)
        if (n == name) return f;
    return std::nullopt;
}

std::string_view function_name(FormulaFunction f) {
    switch (f) {
    case FormulaFunction::Sin: return "sin";
    case FormulaFunction::Cos: return "cos";
    case FormulaFunction::Tan: return "tan";
    case FormulaFunction::Asin: return "asin";
    case FormulaFunction::Acos: return "acos";
    case FormulaFunction::Atan: return "atan";
    case FormulaFunction::Exp: return "exp";
    case FormulaFunction::Expm1: return "expm1";
    case FormulaFunction::Log: return "log";
    case FormulaFunction::Log1p: return "log1p";
    case FormulaFunction::Abs: return "Abs";
    case FormulaFunction::Sinh: return "sinh";
    case FormulaFunction::Cosh: return "cosh";
    case FormulaFunction::Tanh: return "tanh";
    case FormulaFunction::LambertW0:
    // Both branches share one name, so turning a function into its name and back loses the branch.
    case FormulaFunction::LambertWm1: return "LambertW";
    }
    return "";
}

// Element k of a two-element list, when it is a finite number.
std::optional<double> pair_part(const json::Array& list, std::size_t k) { return finite_number(&list[k]); }

TreeResult read_function(const json::Value& f, const json::Value& a) {
    std::optional<FormulaFunction> fn = f.is_string() ? function_named(f.as_string()) : std::nullopt;
    if (!fn) return std::unexpected(fmt::format("unsupported function {}", f.is_string() ? f.as_string() : ""));
    if (*fn == FormulaFunction::LambertW0) {
        if (!a.is_array() || a.as_array().empty() || a.as_array().size() > 2)
            return std::unexpected("bad LambertW arguments");
        // The branch must be a literal number node such as {"n": -1}; a symbol or a computed
        // expression is refused because the branch is fixed while reading. Without a second
        // argument the principal branch stays.
        if (a.as_array().size() == 2) {
            const json::Value& branch_node = a.as_array()[1];
            auto branch = branch_node.is_object() ? finite_number(branch_node.find("n")) : std::nullopt;
            if (!branch) return std::unexpected("bad LambertW branch");
            if (*branch == -1)
                fn = FormulaFunction::LambertWm1;
            else if (*branch != 0)
                return std::unexpected(fmt::format("unsupported LambertW branch {}", shortest_decimal(*branch)));
        }
    }
    // For LambertW the whole list is read, so a branch node also becomes children[1]. Evaluation
    // uses children[0] alone and takes the branch from the function value.
    Formulas args = TRY(read_formula_args(a));
    // A function without an argument has no value; refuse it when reading.
    if (args.empty()) return std::unexpected(fmt::format("{} without an argument", function_name(*fn)));
    return FormulaTree::call(*fn, std::move(args));
}

} // namespace

// These factories settle which fields a kind uses, and the evaluators rely on it: a Number keeps
// its value in a, a Rational is a over b, a Complex has its real part in a and its imaginary part
// in b, and the compound kinds use children.
FormulaTree FormulaTree::number(double x) {
    FormulaTree t;
    t.kind = Kind::Number;
    t.a = x;
    return t;
}
FormulaTree FormulaTree::rational(double p, double q) {
    FormulaTree t;
    t.kind = Kind::Rational;
    t.a = p;
    t.b = q;
    return t;
}
FormulaTree FormulaTree::complex(double re, double im) {
    FormulaTree t;
    t.kind = Kind::Complex;
    t.a = re;
    t.b = im;
    return t;
}
FormulaTree FormulaTree::symbol_node(std::string name) {
    FormulaTree t;
    t.kind = Kind::Symbol;
    t.symbol = std::move(name);
    return t;
}
FormulaTree FormulaTree::sum(std::vector<FormulaTree> terms) {
    FormulaTree t;
    t.kind = Kind::Sum;
    t.children = std::move(terms);
    return t;
}
FormulaTree FormulaTree::product(std::vector<FormulaTree> factors) {
    FormulaTree t;
    t.kind = Kind::Product;
    t.children = std::move(factors);
    return t;
}
// The base is children[0] and the exponent children[1]. The evaluators index both without checking
// the count, so a Power node has to be built with these two.
FormulaTree FormulaTree::power(FormulaTree base, FormulaTree exponent) {
    FormulaTree t;
    t.kind = Kind::Power;
    t.children.push_back(std::move(base));
    t.children.push_back(std::move(exponent));
    return t;
}
FormulaTree FormulaTree::call(FormulaFunction f, std::vector<FormulaTree> args) {
    FormulaTree t;
    t.kind = Kind::Function;
    t.function = f;
    t.children = std::move(args);
    return t;
}

// The node's kind is decided by the first known key in the order tested here, so a node holding
// both "n" and "s" is read as a number. It recurses through collect_formulas for nested lists, so
// the nesting depth of the JSON is also the depth of the call stack.
std::expected<FormulaTree, std::string> formula_from_json(const json::Value& node) {
    if (!node.is_object()) return std::unexpected("an expression node must be an object");
    if (const auto* n = node.find("n")) {
        auto x = finite_number(n);
        if (!x) return std::unexpected("bad number");
        return FormulaTree::number(*x);
    }
    // Unlike "n" or "s", a "k" that is not a string, or a "q" that is not an array, is no error
    // here; the later keys are still tried.
    if (const auto* k = node.find("k"); k && k->is_string()) {
        if (k->as_string() == "e") return FormulaTree::number(kE);
        if (k->as_string() == "pi") return FormulaTree::number(kPi);
        return std::unexpected(fmt::format("unknown constant {}", k->as_string()));
    }
    if (const auto* q = node.find("q"); q && q->is_array()) {
        const auto& list = q->as_array();
        // A rational needs both parts; a shorter list has no reading.
        if (list.size() < 2) return std::unexpected("bad rational");
        // Only the length is checked above. A part that is not a finite number falls back to 0 for
        // the numerator and 1 for the denominator.
        return FormulaTree::rational(pair_part(list, 0).value_or(0.0), pair_part(list, 1).value_or(1.0));
    }
    if (const auto* c = node.find("c")) {
        if (!c->is_array() || c->as_array().size() < 2) return std::unexpected("bad complex");
        const auto& list = c->as_array();
        return FormulaTree::complex(pair_part(list, 0).value_or(0.0), pair_part(list, 1).value_or(0.0));
    }
    if (const auto* s = node.find("s")) {
        if (!s->is_string()) return std::unexpected("bad symbol");
        return FormulaTree::symbol_node(s->as_string());
    }
    if (const auto* plus = node.find("+")) {
        if (!plus->is_array()) return std::unexpected("bad list");
        return FormulaTree::sum(TRY(collect_formulas(plus->as_array())));
    }
    if (const auto* times = node.find("*")) {
        return FormulaTree::product(TRY(read_formula_args(*times)));
    }
    if (const auto* pow = node.find("^")) {
        Formulas parts = TRY(read_formula_args(*pow));
        if (parts.size() < 2) return std::unexpected("bad power");
        // The exponent is taken off the back first, which leaves the base as the new last element
        // to be moved out.
        FormulaTree exponent = std::move(parts.back());
        parts.pop_back();
        return FormulaTree::power(std::move(parts.back()), std::move(exponent));
    }
    const auto* f = node.find("f");
    const auto* a = node.find("a");
    if (f == nullptr || a == nullptr) return std::unexpected("unknown expression node");
    return read_function(*f, *a);
}

std::expected<Formulas, std::string> read_formula_args(const json::Value& list) {
    if (!list.is_array()) return std::unexpected("bad list");
    return collect_formulas(list.as_array());
}

// Stops at the first element that cannot be read and returns its error, so a partly read list
// never reaches a caller. An empty array gives an empty list, which the caller has to judge: a sum
// accepts it, a function call does not.
std::expected<Formulas, std::string> collect_formulas(const json::Array& elements) {
    Formulas out;
    out.reserve(elements.size());
    for (const auto& e : elements) {
        out.push_back(TRY(formula_from_json(e)));
    }
    return out;
}

// complex elementary functions

double complex_abs(Complex z) { return std::hypot(z.re, z.im); }

Complex complex_log(Complex z) {
    // A positive real keeps an imaginary part of exactly 0, which later tests such as im == 0
    // depend on.
    if (z.re > 0 && z.im == 0) return {std::log(z.re), 0.0};
    // The principal value: the angle comes from atan2, so log(-1) is 0 + πi. Zero gives minus
    // infinity for the real part.
    return {std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

Complex complex_exp(Complex z) {
    double e = std::exp(z.re);
    // Without this exit an overflowing exp(1000) would give infinity times sin(0), a NaN imaginary
    // part on a real result.
    if (z.im == 0) return {e, 0.0};
    return {e * std::cos(z.im), e * std::sin(z.im)};
}

Complex complex_sin(Complex z) {
    if (z.im == 0) return {std::sin(z.re), 0.0};
    // Uses sin(a+bi) = sin a cosh b + i cos a sinh b. The real case is handled above so that its
    // imaginary part is exactly 0.
    return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

Complex complex_cos(Complex z) {
    if (z.im == 0) return {std::cos(z.re), 0.0};
    return {std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)};
}

// Computes the principal value of z^w. Real cases that have a real answer go to std::pow, powers
// of zero are settled by hand because log(0) is infinite, and the rest goes through exp(w · log
// z).
Complex complex_pow(Complex z, Complex w) {
    const double a = z.re, b = z.im, c = w.re, d = w.im;
    if (b == 0 && d == 0) {
        // A negative base is real only for a whole exponent, so (-2)^3 is -8 here, while
        // (-8)^(1/3) goes on to the logarithm.
        if (a > 0 || std::trunc(c) == c) return {std::pow(a, c), 0.0};
        if (a == 0) return {c > 0 ? 0.0 : kInf, 0.0};
    } else if (b == 0 && a == 0) {
        // A zero base with a complex exponent: it vanishes when the exponent's real part is
        // positive and has no value otherwise.
        return {c > 0 ? 0.0 : kNaN, 0.0};
    }
    Complex L = complex_log(z);
    if (d == 0 && L.im == 0) return {std::exp(c * L.re), 0.0};
    // With log z = p + qi and w = c + di, the modulus is exp(cp - dq) and the angle dp + cq. For
    // (-8)^(1/3) that is modulus 2 and angle π/3, giving about 1 + 1.732i.
    double m = std::exp(c * L.re - d * L.im);
    double theta = L.re * d + c * L.im;
    // An angle of zero must not reach sin: if m overflowed to infinity, infinity times 0 would put
    // NaN in the imaginary part.
    if (theta == 0) return {m, 0.0};
    return {m * std::cos(theta), m * std::sin(theta)};
}

namespace {

// s = sqrt(1 - z²) and L = log(s + i·z): the shared middle of asin and acos.
Complex asin_log(Complex z) {
    const double a = z.re, b = z.im;
    Complex u;
    if (b == 0) {
        u = {1 - a * a, 0.0};
    } else {
        double f = a * a - b * b;
        double g = 2 * a * b;
        // For finite f and g the products with 0 change nothing; for an infinite one they yield
        // NaN. When g is 0 the result is kept exactly real, so that the square root takes the real
        // path of complex_pow.
        u = g == 0 ? Complex{1 - f, 0.0} : Complex{1 - f - 0 * g, 0 * f - g};
    }
    Complex s = complex_pow(u, {0.5, 0.0});
    // i·z is -b + ai, hence the subtraction of b from the real part and the addition of a to the
    // imaginary part.
    return complex_log({s.re - b, s.im + a});
}

} // namespace

Complex complex_asin(Complex z) {
    if (z.im == 0 && std::fabs(z.re) <= 1) return {std::asin(z.re), 0.0};
    Complex L = asin_log(z);
    // asin z = -i·L, which swaps the parts and negates one. For z = 2, L is about 1.317 + 1.571i,
    // so the result is about 1.571 - 1.317i.
    return {L.im, -L.re};
}

Complex complex_acos(Complex z) {
    if (z.im == 0 && std::fabs(z.re) <= 1) return {std::acos(z.re), 0.0};
    Complex L = asin_log(z);
    // acos z = π/2 - asin z, so both functions share one logarithm and stay consistent with each
    // other.
    return {1.5707963267948966 - L.im, L.re};
}

// The hyperbolic functions of a complex argument keep its imaginary part (sinh(a+bi) =
// sinh a cos b + i cosh a sin b); the C library's versions handle the overflow regions.
Complex complex_sinh(Complex z) {
    if (z.im == 0) return {std::sinh(z.re), 0.0};
    auto r = std::sinh(std::complex<double>(z.re, z.im));
    return {r.real(), r.imag()};
}

Complex complex_cosh(Complex z) {
    if (z.im == 0) return {std::cosh(z.re), 0.0};
    auto r = std::cosh(std::complex<double>(z.re, z.im));
    return {r.real(), r.imag()};
}

Complex complex_tanh(Complex z) {
    if (z.im == 0) return {std::tanh(z.re), 0.0};
    auto r = std::tanh(std::complex<double>(z.re, z.im));
    return {r.real(), r.imag()};
}

// Lambert W

std::expected<double, std::string> lambert_w(double x, bool lower) {
    if (std::isnan(x)) return std::unexpected("LambertW of NaN");
    // 1 + e·x with e split into its double and the remainder beyond it.
    const double c = 1.4456468917292502e-16 * x + (2.718281828459045 * x + 1);
    if (c < 0) {
        // A slightly negative c is taken as rounding at x = -1/e, where both branches meet at -1.
        // Further below there is no real solution.
        if (c >= -0x1p-49) return -1.0;
        return std::unexpected("LambertW below -1/e has no real value");
    }
    if (lower && x >= 0) return std::unexpected("the lower branch of LambertW is real only for -1/e <= x < 0");
    if (x == 0) return 0.0;
    // Only plus infinity gets here, since minus infinity makes c negative and was refused above.
    if (std::isinf(x)) return kInf;
    // The distance from the branch point in the variable in which W has a power series; the two
    // branches differ only in the sign of p.
    const double p = std::sqrt(2 * c);
    auto series = [](double t) {
        return -1 + t - t * t / 3 + (11.0 / 72.0) * t * t * t - (43.0 / 540.0) * t * t * t * t;
    };
    double w;
    if (lower) {
        // Here the first omitted term is of order p^5, below about 1e-15. Iterating would be
        // worse, since Halley's formula divides by w + 1, which tends to 0 at the branch point.
        if (p < 0.001) return series(-p);
        if (p < 0.5) {
            w = series(-p);
        } else {
            // With p >= 0.5, x lies above about -0.322, so -log(-x) exceeds 1 and the second
            // logarithm exists. For x = -0.1 the start is about -3.50 and the root about -3.58.
            double L1 = std::log(-x), L2 = std::log(-L1);
            w = L1 - L2 + L2 / L1;
        }
    } else {
        if (p < 0.001) return series(p);
        if (p < 0.5) {
            w = series(p);
        } else if (x < 3) {
            w = std::log(1 + x);
        } else {
            // x >= 3 makes log x greater than 1, so L2 is positive and L1 can be divided by.
            // Smaller x uses log(1 + x), where log(log x) would fail for x <= 1.
            double L1 = std::log(x), L2 = std::log(L1);
            w = L1 - L2 + L2 / L1;
        }
    }
    // Halley's iteration.
    for (int it = 0; it < 64; ++it) {
        double f = std::exp(w);
        double g = w * f - x;
        double h = f * (w + 1) - (w + 2) * g / (2 * (w + 1));
        // A zero or non-finite denominator gives no usable step; the residual test after the loop
        // then decides whether w is good enough.
        if (h == 0 || !std::isfinite(h)) break;
        double step = g / h;
        w -= step;
        // Converged once the step is within a few units of rounding of w. The added 1 keeps the
        // test reachable when w is near 0.
        if ((std::fabs(w) + 1) * 0x1p-50 >= std::fabs(step)) return w;
    }
    // The iteration may end without meeting the step test although w already solves the equation,
    // so w is still accepted if w·e^w matches x to 1e-13 relative.
    if (std::isfinite(w) && std::fabs(std::exp(w) * w - x) <= std::max(std::fabs(x), 1e-300) * 1e-13) return w;
    return std::unexpected("LambertW did not converge");
}

// evaluation

namespace {

Complex add(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }

Complex multiply(Complex x, Complex y) {
    // Real factors stay real: no 0·inf in an imaginary part that is not there.
    if (x.im == 0 && y.im == 0) return {x.re * y.re, 0.0};
    return {x.re * y.re - x.im * y.im, y.re * x.im + x.re * y.im};
}

bool is_cube_root_exponent(const FormulaTree& e) {
    // Only a Rational node written with denominator 3 counts. A Number 0.333... or a rational 2/6
    // takes the general power, whose result for a real base can differ in the last digits.
    return e.kind == FormulaTree::Kind::Rational && e.b == 3 && (e.a == 1 || e.a == -1);
}

bool is_function(const FormulaTree& t, FormulaFunction f) {
    return t.kind == FormulaTree::Kind::Function && t.function == f;
}

Value apply_function(FormulaFunction f, Complex z) {
    const double a = z.re, b = z.im;
    switch (f) {
    case FormulaFunction::Sin: return complex_sin(z);
    case FormulaFunction::Cos: return complex_cos(z);
    case FormulaFunction::Tan: {
        Complex s = complex_sin(z), c = complex_cos(z);
        // Divides sin by cos by multiplying with the conjugate of cos; n is |cos z|².
        double n = c.re * c.re + c.im * c.im;
        return Complex{(s.re * c.re + s.im * c.im) / n, (s.im * c.re - s.re * c.im) / n};
    }
    case FormulaFunction::Asin: return complex_asin(z);
    case FormulaFunction::Acos: return complex_acos(z);
    case FormulaFunction::Atan:
        if (b != 0 || std::isnan(b)) return std::unexpected("complex atan");
        return Complex{std::atan(a), 0.0};
    case FormulaFunction::Exp: return complex_exp(z);
    case FormulaFunction::Expm1:
        if (b != 0 || std::isnan(b)) {
            Complex e = complex_exp(z);
            return Complex{e.re - 1, e.im};
        }
        // expm1 keeps the digits that exp(a) - 1 would lose for small a: at a = 1e-20 the
        // subtraction would give 0.
        return Complex{std::expm1(a), 0.0};
    case FormulaFunction::Log: return complex_log(z);
    case FormulaFunction::Log1p:
        // Real arguments above -1 keep their precision near 0 this way; the others need the
        // complex logarithm of 1 + z.
        if (a > -1 && b == 0) return Complex{log1p_f64(a), 0.0};
        return complex_log({1 + a, b});
    case FormulaFunction::Abs: return Complex{complex_abs(z), 0.0};
    case FormulaFunction::Sinh: return complex_sinh(z);
    case FormulaFunction::Cosh: return complex_cosh(z);
    case FormulaFunction::Tanh: return complex_tanh(z);
    case FormulaFunction::LambertW0:
    case FormulaFunction::LambertWm1: {
        // An imaginary part this small is treated as rounding noise from earlier steps and
        // dropped. With a = 50 the limit is 5e-11.
        if (std::fabs(b) > std::max(std::fabs(a), 1.0) * 1e-12) return std::unexpected("LambertW of a complex number");
        double w = TRY(lambert_w(a, f == FormulaFunction::LambertWm1));
        return Complex{w, 0.0};
    }
    }
    return std::unexpected("unknown function");
}

std::expected<double, std::string> lookup(const FormulaTree& t, const FormulaEnv& env) {
    auto it = env.find(std::string_view(t.symbol));
    if (it == env.end()) return std::unexpected(fmt::format("no value for {}", t.symbol));
    return it->second;
}

} // namespace

// Evaluates the tree bottom up and passes on the first error, such as a symbol without a value.
// Overflow is not an error: it comes back as infinity or NaN, and callers test for finite parts
// themselves. An empty sum is 0 and an empty product 1.
std::expected<Complex, std::string> eval_complex(const FormulaTree& t, const FormulaEnv& env) {
    using K = FormulaTree::Kind;
    switch (t.kind) {
    case K::Number: return Complex{t.a, 0.0};
    case K::Rational: return Complex{t.a / t.b, 0.0};
    case K::Complex: return Complex{t.a, t.b};
    case K::Symbol: {
        double v = TRY(lookup(t, env));
        return Complex{v, 0.0};
    }
    case K::Sum: {
        Complex acc{0.0, 0.0};
        for (const auto& term : t.children) {
            Complex v = TRY(eval_complex(term, env));
            acc = add(acc, v);
        }
        return acc;
    }
    case K::Product: {
        Complex acc{1.0, 0.0};
        for (const auto& factor : t.children) {
            Complex v = TRY(eval_complex(factor, env));
            acc = multiply(acc, v);
        }
        return acc;
    }
    case K::Power: {
        const FormulaTree& exponent = t.children[1];
        Complex base = TRY(eval_complex(t.children[0], env));
        // x^(1/3) of a real x >= 0 is the real cube root; anything else is the principal value.
        if (is_cube_root_exponent(exponent)) {
            if (base.im == 0 && base.re >= 0) {
                double r = std::cbrt(base.re);
                return Complex{exponent.a == 1 ? r : 1 / r, 0.0};
            }
            // For a negative base this is the complex principal root, not the real one: (-8)^(1/3)
            // is about 1 + 1.732i, not -2.
            return complex_pow(base, {exponent.a / 3, 0.0});
        }
        Complex e = TRY(eval_complex(exponent, env));
        return complex_pow(base, e);
    }
    case K::Function: {
        if (t.children.empty()) return std::unexpected("a function without an argument");
        const FormulaTree& arg = t.children[0];
        // log(x^y) = y·log x for a positive real x, even where x^y overflows.
        if (t.function == FormulaFunction::Log && arg.kind == K::Power) {
            Complex base = TRY(eval_complex(arg.children[0], env));
            Complex e = TRY(eval_complex(arg.children[1], env));
            // Example: log(10^400) gives 400 · 2.302585 = 921.03, although 10^400 itself is
            // infinite as a double.
            if (base.im == 0 && base.re > 0 && e.im == 0) return Complex{e.re * std::log(base.re), 0.0};
            return complex_log(complex_pow(base, e));
        }
        Complex z = TRY(eval_complex(arg, env));
        return apply_function(t.function, z);
    }
    }
    return std::unexpected("unknown expression node");
}

// Carries a first-order error bound alongside the value: each node combines the bounds of its
// children according to how strongly it amplifies them, then adds its own rounding. Leaves start
// with kEps times their size. The bound is an estimate for the checks below, not a strict
// enclosure.
std::expected<ValueBound, std::string> eval_with_error(const FormulaTree& t, const FormulaEnv& env) {
    using K = FormulaTree::Kind;
    auto leaf = [](Complex v) { return ValueBound{v, complex_abs(v) * kEps}; };
    switch (t.kind) {
    case K::Number:
    case K::Rational:
    case K::Complex:
    case K::Symbol: return leaf(TRY(eval_complex(t, env)));
    case K::Sum: {
        Complex v{0.0, 0.0};
        double bounds = 0, moduli = 0;
        for (const auto& term : t.children) {
            ValueBound r = TRY(eval_with_error(term, env));
            v = add(v, r.value);
            bounds += r.bound;
            moduli += complex_abs(r.value);
        }
        // The rounding share follows the size of the terms, not of the sum, which exposes
        // cancellation: 1e16 + 1 - 1e16 has a bound of about 8.9, far above its computed value.
        return ValueBound{v, bounds + kEps * moduli};
    }
    case K::Product: {
        std::vector<ValueBound> parts;
        parts.reserve(t.children.size());
        Complex v{1.0, 0.0};
        for (const auto& factor : t.children) {
            ValueBound r = TRY(eval_with_error(factor, env));
            v = multiply(v, r.value);
            parts.push_back(r);
        }
        double relative = 0, absolute = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            double mod = complex_abs(parts[k].value);
            if (mod > 0) {
                // Relative errors of factors add up in a product. A zero factor has no relative
                // error, so it contributes its absolute error times the moduli of the other
                // factors instead.
                relative += parts[k].bound / mod;
            } else { // zero or NaN: its error times the size of the rest
                double others = 1;
                for (std::size_t j = 0; j < parts.size(); ++j)
                    if (j != k) others *= complex_abs(parts[j].value);
                absolute += parts[k].bound * others;
            }
        }
        return ValueBound{v, absolute + (relative + kEps) * complex_abs(v)};
    }
    case K::Power: {
        ValueBound base = TRY(eval_with_error(t.children[0], env));
        ValueBound exponent = TRY(eval_with_error(t.children[1], env));
        Complex v = complex_pow(base.value, exponent.value);
        const double mb = complex_abs(base.value);
        const double eb = base.bound;
        const Complex x = exponent.value;
        // The base cannot be told from zero and the exponent is negative, so the result could be
        // arbitrarily large.
        if (x.re < 0 && mb <= eb) return ValueBound{v, kInf};
        const double mv = complex_abs(v);
        double e = mv * kEps;
        // From the differential of x^y: the exponent's error counts by |log x| and the base's
        // relative error by |y|. A computed zero base with a nonzero bound could really be as
        // large as eb, so eb^y is used.
        if (mb > 0)
            e += mv * (exponent.bound * std::fabs(std::log(mb)) + eb * complex_abs(x) / mb);
        else if (eb > 0)
            e += std::pow(eb, std::max(x.re, 0.0));
        return ValueBound{v, e};
    }
    case K::Function: {
        if (t.children.empty()) return std::unexpected("a function without an argument");
        ValueBound arg = TRY(eval_with_error(t.children[0], env));
        // Evaluated from the whole node, not from arg.value, so that the log(x^y) rule of
        // eval_complex also applies here.
        Complex whole = TRY(eval_complex(t, env));
        const Complex z = arg.value;
        const double ez = arg.bound;
        const double mv = complex_abs(whole);
        auto capped = [](double product, double cap) { return std::isnan(cap) ? product : std::min(product, cap); };
        // Each case multiplies the argument's bound by the size of the function's slope at the
        // argument.
        double spread = 0; // k·e_z
        switch (t.function) {
        case FormulaFunction::Tan: spread = (mv * mv + 1) * ez; break;
        case FormulaFunction::Asin:
        case FormulaFunction::Acos:
            // The slope of asin grows without limit near ±1, but asin itself moves by only about
            // sqrt(2·ez) there. With ez = 2e-16 at z = 1 the cap gives 2e-8 instead of a huge
            // quotient.
            spread = capped(ez / std::max(std::sqrt(std::fabs(1 - z.re * z.re)), kTiny), std::sqrt(2 * ez));
            break;
        case FormulaFunction::Atan: spread = ez / (z.re * z.re + 1); break;
        case FormulaFunction::Exp: spread = mv * ez; break;
        case FormulaFunction::Expm1: {
            double e = std::exp(z.re);
            spread = (std::isnan(e) ? mv + 1 : std::max(mv + 1, e)) * ez;
            break;
        }
        case FormulaFunction::Log: spread = ez / complex_abs(z); break;
        case FormulaFunction::Log1p: spread = ez / std::max(std::fabs(z.re + 1), kTiny); break;
        case FormulaFunction::Sinh:
        case FormulaFunction::Cosh: spread = std::cosh(z.re) * ez; break;
        case FormulaFunction::LambertW0:
        case FormulaFunction::LambertWm1: {
            double w = whole.re;
            // The slope of W is 1 / ((w + 1)·e^w), unbounded at w = -1. The cap plays the same
            // role as for asin; its factor is twice kE, matching the sqrt(2·(1 + e·x)) behaviour
            // at the branch point.
            spread = capped(ez / std::max(std::fabs((w + 1) * std::exp(w)), kTiny), std::sqrt(5.43656365691809 * ez));
            break;
        }
        case FormulaFunction::Sin:
        case FormulaFunction::Cos:
        case FormulaFunction::Abs:
        // On the real line the slope of these is at most 1, so the argument's bound passes through
        // unchanged.
        case FormulaFunction::Tanh: spread = ez; break;
        }
        return ValueBound{whole, spread + mv * kFunctionEps};
    }
    }
    return std::unexpected("unknown expression node");
}

// estimates

std::optional<double> direct_log10_magnitude(const FormulaTree& t, const FormulaEnv& env) {
    auto v = eval_complex(t, env);
    // Overflow, a failed evaluation and an exact zero all end as nullopt; callers with a
    // structural estimate use that as the signal to try it.
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) return std::nullopt;
    double m = complex_abs(*v);
    if (m == 0) return std::nullopt;
    return log10_f64(m);
}

// Finds log10 of the modulus without having to form the value itself, so that it also works far
// beyond the range of a double. Products add logarithms, powers multiply them, and sums need one
// dominating term. Nullopt means that no estimate could be made, which includes a value of zero.
std::optional<double> log10_magnitude(const FormulaTree& t, const FormulaEnv& env) {
    using K = FormulaTree::Kind;
    switch (t.kind) {
    case K::Sum: {
        if (auto direct = direct_log10_magnitude(t, env)) return direct;
        if (t.children.empty()) return std::nullopt;
        std::vector<double> estimates;
        for (const auto& term : t.children) {
            auto e = log10_magnitude(term, env);
            // A term of unknown size could be the largest one, so the estimate is given up.
            if (!e) return std::nullopt;
            estimates.push_back(*e);
        }
        // One term dominating all others by more than 17 orders of magnitude sets the size.
        std::optional<double> top;
        for (double e : estimates)
            if (!std::isnan(e) && (!top || e > *top)) top = e;
        if (!top) return std::nullopt;
        double second = -kInf;
        int at_top = 0;
        for (double e : estimates) {
            if (e == *top)
                ++at_top;
            else if (e < *top && e > second)
                second = e;
        }
        // For exp(1000) + 5 the estimates are about 434.29 and 0.70, so the answer is 434.29. Two
        // terms tied at the top might cancel, so they give no answer. A sole term passes because
        // second is still minus infinity.
        if (at_top == 1 && *top - second > 17) return top;
        return std::nullopt;
    }
    case K::Product: {
        double total = 0;
        for (const auto& factor : t.children) {
            auto e = log10_magnitude(factor, env);
            if (!e) return std::nullopt;
            // Adding logarithms gives 400 for 1e200 · 1e200, whose product overflows.
            total += *e;
        }
        return total;
    }
    case K::Power: {
        auto exponent = eval_complex(t.children[1], env);
        // |z^y| = |z|^y holds for a real y only, so a complex exponent is refused.
        if (!exponent || !std::isfinite(exponent->re) || exponent->im != 0) return std::nullopt;
        auto base = log10_magnitude(t.children[0], env);
        if (!base) return std::nullopt;
        return *base * exponent->re;
    }
    default:
        if (is_function(t, FormulaFunction::Exp) && !t.children.empty()) {
            auto arg = eval_complex(t.children[0], env);
            if (!arg || arg->im != 0 || !std::isfinite(arg->re)) return std::nullopt;
            // log10(e^x) = x / ln 10, so exp(1000) gives about 434.29 although its value is
            // infinite.
            return arg->re / kLn10;
        }
        return direct_log10_magnitude(t, env);
    }
}

// Returns 1 or -1, or nullopt when the sign cannot be settled, which covers zero, complex and
// non-finite values. Like log10_magnitude it works on the structure, so a product such as -2 ·
// exp(1000) still gets its sign.
std::optional<double> sign_of(const FormulaTree& t, const FormulaEnv& env) {
    using K = FormulaTree::Kind;
    auto direct = [&]() -> std::optional<double> {
        auto v = eval_complex(t, env);
        if (!v || v->im != 0 || !std::isfinite(v->re) || v->re == 0) return std::nullopt;
        return v->re > 0 ? 1.0 : -1.0;
    };
    switch (t.kind) {
    case K::Sum: {
        if (auto s = direct()) return s;
        auto top = log10_magnitude(t, env);
        if (!top) return std::nullopt;
        for (const auto& term : t.children) {
            auto e = log10_magnitude(term, env);
            // When the sum was too large to evaluate, its magnitude is that of the dominating
            // term. Repeating the same calculation gives the same double, so exact comparison
            // finds that term, and its sign is the sign of the sum.
            if (e && *e == *top) return sign_of(term, env);
        }
        return std::nullopt;
    }
    case K::Product: {
        double s = 1;
        for (const auto& factor : t.children) {
            auto f = sign_of(factor, env);
            if (!f) return std::nullopt;
            s *= *f;
        }
        return s;
    }
    case K::Power: {
        auto s = sign_of(t.children[0], env);
        if (!s) return std::nullopt;
        // A positive base stays positive under a real exponent, so only a negative base needs its
        // exponent evaluated.
        if (*s > 0) return 1.0;
        auto exponent = eval_complex(t.children[1], env);
        if (!exponent || exponent->im != 0 || std::trunc(exponent->re) != exponent->re) return std::nullopt;
        // A negative base follows the parity of its whole exponent: 3 gives -1, 4 gives 1. For -3,
        // fmod returns -1, which also counts as odd.
        return std::fmod(exponent->re, 2) == 0 ? 1.0 : -1.0;
    }
    default:
        if (is_function(t, FormulaFunction::Exp)) return 1.0;
        return direct();
    }
}

bool value_is_determined(const FormulaTree& t, const FormulaEnv& env) {
    auto r = eval_with_error(t, env);
    if (!r || !std::isfinite(r->value.re) || !std::isfinite(r->value.im) || !std::isfinite(r->bound)) return false;
    // The error may be at most half the value, which for a real value also fixes its sign. A zero
    // counts as determined only if its bound is exactly 0, as for a literal 0.
    return r->bound <= complex_abs(r->value) / 2;
}

// Asks whether the order of magnitude can be relied on, which is weaker than value_is_determined:
// an overflowing exp(1000) passes here but not there. It follows the same cases as
// log10_magnitude, so a change to one calls for a look at the other.
bool magnitude_is_determined(const FormulaTree& t, const FormulaEnv& env) {
    using K = FormulaTree::Kind;
    switch (t.kind) {
    case K::Sum:
        if (value_is_determined(t, env)) return true;
        // A sum that cannot be judged by value needs both an estimate, hence a dominating term,
        // and terms that are all determined themselves.
        if (!log10_magnitude(t, env)) return false;
        return std::all_of(t.children.begin(), t.children.end(),
                           [&](const FormulaTree& term) { return magnitude_is_determined(term, env); });
    case K::Product:
        return std::all_of(t.children.begin(), t.children.end(),
                           [&](const FormulaTree& factor) { return magnitude_is_determined(factor, env); });
    case K::Power: {
        auto x = eval_with_error(t.children[1], env);
        if (!x || x->value.im != 0 || !std::isfinite(x->value.re) || !std::isfinite(x->bound)) return false;
        if (!magnitude_is_determined(t.children[0], env)) return false;
        double L = log10_magnitude(t.children[0], env).value_or(0.0);
        // The exponent's error times |L| is the error in decimal orders. Half an order is allowed,
        // or one part in 1e9 once the logarithm passes 5e8: at a logarithm of 1e12 the allowance
        // is 1000.
        return x->bound * std::fabs(L) <= std::max(std::fabs(x->value.re * L) * 1e-9, 0.5);
    }
    default:
        if (is_function(t, FormulaFunction::Exp) && !t.children.empty()) {
            auto arg = eval_with_error(t.children[0], env);
            if (!arg || !std::isfinite(arg->value.re) || !std::isfinite(arg->bound) || arg->value.im != 0) return false;
            // The same tolerance as for powers, applied to the logarithm x / ln 10 of e^x.
            return arg->bound / kLn10 <= std::max(std::fabs(arg->value.re / kLn10) * 1e-9, 0.5);
        }
        return value_is_determined(t, env);
    }
}

bool contains_log1p(const FormulaTree& t) {
    if (is_function(t, FormulaFunction::Log1p)) return true;
    return std::any_of(t.children.begin(), t.children.end(), [](const FormulaTree& c) { return contains_log1p(c); });
}

// Adds up the terms with one symbol set to the given value and returns the sum together with the
// sum of the terms' error bounds. A term that fails, is not finite or has an imaginary part makes
// the whole result nullopt. An empty list gives 0 and 0.
std::optional<std::pair<double, double>> sum_terms_at(const Formulas& terms, const FormulaEnv& env,
                                                      std::string_view name, double value) {
    FormulaEnv copy = env;
    // Replaces an existing value of the same name; the change stays in the copy, so the caller's
    // environment keeps its own.
    copy.insert_or_assign(std::string(name), value);
    double sum = 0, bounds = 0;
    for (const auto& term : terms) {
        auto r = eval_with_error(term, copy);
        if (!r || !std::isfinite(r->value.re) || r->value.im != 0) return std::nullopt;
        sum += r->value.re;
        bounds += r->bound;
    }
    return std::pair{sum, bounds};
}

} // namespace qo
