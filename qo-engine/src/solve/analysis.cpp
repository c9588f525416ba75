// Evaluation analysis of a relation's solved forms: which formula to trust, whether its value is
// real, representable, of the right sign and consistent with the relation, and the sentences
// that explain a refusal.
#include "qo/runtime/libm.hpp"
#include "qo/solve/relation.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace qo {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Nonzero doubles below this are subnormal and have lost digits; analyse_form reports them as out
// of range and does not accept them.
constexpr double kSmallestNormal = 2.2250738585072014e-308; // 2^-1022

bool finite(Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// Merges failure to evaluate and an infinite or NaN result into one empty answer, for callers that
// need a usable number.
std::optional<Complex> finite_value(const FormulaTree& t, const FormulaEnv& env) {
    auto z = eval_complex(t, env);
    if (!z || !finite(*z)) return std::nullopt;
    return *z;
}

const std::string& sign_text(const std::vector<RelationSymbol>& symbols, std::string_view name) {
    // Static because the function returns a reference. The text "any" matches neither rule in
    // sign_forbids, so an unknown symbol is unrestricted.
    static const std::string any = "any";
    const RelationSymbol* s = find_symbol(symbols, name);
    return s ? s->sign : any;
}

bool sign_forbids(std::string_view sign, double x) {
    // Zero breaks "positive" but not "nonnegative". NaN fails both comparisons and so is not
    // forbidden here.
    return (sign == "positive" && x <= 0) || (sign == "nonnegative" && x < 0);
}

// The formula whose magnitude is known: the form itself, else its first such variant.
const FormulaTree* determined_formula(const RelationForm& f, const FormulaEnv& env) {
    if (magnitude_is_determined(f.form, env)) return &f.form;
    for (const auto& w : f.variants)
        if (magnitude_is_determined(w, env)) return &w;
    return nullptr;
}

struct Analysis {
    std::string_view sign;
    // accepted and bounds run in parallel: bounds[i] is the error bound of accepted[i], so the two
    // must be appended together.
    std::vector<double> accepted, bounds, rejected;
    // Holds the decimal exponent, not the value, which a double could not represent: -310 stands
    // for about 1e-310.
    std::optional<double> out_of_range;
    std::optional<std::pair<double, double>> wrong_sign_out_of_range; // sign, exponent
    bool unreliable = false;
};

// A form that has no finite value at all: it may still tell that the target lies beyond range.
void note_without_value(const RelationForm& f, const FormulaEnv& env, Analysis& a) {
    const FormulaTree* d = determined_formula(f, env);
    if (d == nullptr) {
        // With no formula of known magnitude, only a form containing log1p is noted as unreliable.
        // Other forms leave no trace, and if nothing else is found the result is NoRealValue.
        if (contains_log1p(f.form)) a.unreliable = true;
        return;
    }
    auto m = log10_magnitude(*d, env);
    // Up to an exponent of 307 the magnitude fits in a double, so overflow does not explain the
    // missing value and nothing is noted.
    if (!m || *m <= 307) return;
    auto s = sign_of(*d, env);
    if (!s)
        a.unreliable = true;
    else if (sign_forbids(a.sign, *s))
        a.wrong_sign_out_of_range = std::pair{*s, *m};
    else
        a.out_of_range = *m;
}

// Newton steps on the residual terms from x; returns the refined x and its bound, or the bound
// +infinity with x unchanged when the terms cannot be evaluated.
std::pair<double, double> refine(const RelationSpec& r, std::string_view t, const FormulaEnv& env, double x0) {
    auto at = [&](double y) { return sum_terms_at(r.residual_terms, env, t, y); };
    // The steps below are scaled by x, so a start at zero gives no usable scale.
    if (x0 == 0) return {x0, kInf};
    auto fe = at(x0);
    if (!fe) return {x0, kInf};
    double x = x0, f = fe->first, e = fe->second, d = kInf;
    bool have_d = false;
    for (int i = 0; i < 6; ++i) {
        // The floor keeps the difference step from vanishing: at 1e-300, h is 1e-307, still a
        // normal double.
        double s = std::max(std::fabs(x), 1e-300);
        double h = s * 1e-7;
        auto up = at(x + h), down = at(x - h);
        // Falls back to the starting value, not the last refined one, so a caller never gets a
        // half-finished refinement marked with an infinite bound.
        if (!up || !down) return {x0, kInf};
        d = (up->first - down->first) / (2 * h);
        have_d = true;
        // Once the residual is within twice its own error bound, a further step would follow
        // rounding noise. The slope is computed before this test because the bound at the end
        // needs it even when no step is taken.
        if (f == 0 || 2 * e >= std::fabs(f) || d == 0 || !std::isfinite(d)) break;
        double next = x - f / d;
        // Refinement should polish the formula's value, not find another root, so a step of more
        // than 0.1 % of x is refused.
        if (!std::isfinite(next) || std::fabs(next - x) > s * 0.001) break;
        auto fn = at(next);
        if (!fn) return {x0, kInf};
        // A step that does not shrink the residual is thrown away, and x stays where it was.
        if (std::fabs(fn->first) >= std::fabs(f)) break;
        x = next;
        f = fn->first;
        e = fn->second;
    }
    // Dividing by the slope turns uncertainty in the residual into uncertainty in x: with e = |f|
    // = 1e-12 and a slope of 4, the bound is 2e-12 / 4 = 5e-13. Without a usable slope it is
    // infinite.
    double bound = have_d && std::isfinite(d) && d != 0 ? (e + std::fabs(f)) / std::fabs(d) : kInf;
    return {x, bound};
}

// NaN on either side counts as absent.
double smaller_bound(double a, double b) {
    // std::min alone would not do: comparisons with NaN are false, so it would return a NaN given
    // as its first argument.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

void analyse_form(const RelationSpec& r, std::string_view t, const FormulaEnv& env, const RelationForm& f,
                  Analysis& a) {
    auto first = eval_complex(f.form, env);
    // If the form itself cannot be evaluated it is skipped without a note, and its variants are
    // not tried.
    if (!first) return;
    const FormulaTree* T = &f.form;
    Complex z = *first;
    if (!finite(z)) {
        const FormulaTree* v = nullptr;
        Complex vz{};
        for (const auto& w : f.variants)
            if (auto wz = finite_value(w, env)) {
                v = &w;
                vz = *wz;
                break;
            }
        // A finite alternative takes precedence over a variant found above.
        if (f.alt) {
            if (auto az = finite_value(*f.alt, env)) {
                v = &*f.alt;
                vz = *az;
            }
        }
        if (v == nullptr) return note_without_value(f, env, a);
        T = v;
        z = vz;
    }
    // A variant replaces the formula only with a strictly smaller relative error bound.
    for (const auto& w : f.variants) {
        auto we = eval_with_error(w, env);
        auto te = eval_with_error(*T, env);
        if (!we || !te) continue;
        double zm = complex_abs(z);
        // A value of zero counts as having infinite relative error, so a finite nonzero variant
        // with a finite bound replaces it. Otherwise the ratios decide: 2 with bound 2e-6 gives
        // 1e-6 and loses to a variant at 1e-12.
        double rt = zm == 0 ? kInf : te->bound / zm;
        double wm = complex_abs(we->value);
        if (finite(we->value) && wm > 0 && rt > we->bound / wm) {
            T = &w;
            z = we->value;
        }
    }
    // A formula of known magnitude is preferred even over one with a smaller error bound; without
    // this the tests for zero below could not tell underflow from cancellation.
    if (!magnitude_is_determined(*T, env)) {
        for (const auto& w : f.variants) {
            if (!magnitude_is_determined(w, env)) continue;
            if (auto wz = finite_value(w, env)) {
                T = &w;
                z = *wz;
                break;
            }
        }
    }
    if (z.im == 0 && z.re != 0 && std::fabs(z.re) < kSmallestNormal) {
        a.out_of_range = log10_f64(std::fabs(z.re));
        return;
    }
    if (z.re == 0 && z.im == 0) {
        // The zero may come from cancelled digits and not be the true value. Another formula of
        // known magnitude has to settle it; if there is none, the form counts as unreliable.
        if (!magnitude_is_determined(*T, env) && contains_log1p(*T)) {
            const FormulaTree* d = determined_formula(f, env);
            if (d == nullptr) {
                a.unreliable = true;
                return;
            }
            // A positive target cannot be zero, so the magnitude explains the result: an exponent
            // below -307 means underflow, and anything else means the digits were lost.
            if (a.sign == "positive") {
                auto m = log10_magnitude(*d, env);
                if (m && *m < -307)
                    a.out_of_range = *m;
                else
                    a.unreliable = true;
                return;
            }
        }
        // With other signs zero is a legitimate answer, so it goes on as an ordinary candidate.
        auto m = log10_magnitude(*T, env);
        if (a.sign == "positive" && m && *m < -307) {
            a.out_of_range = *m;
            return;
        }
    }
    // Complex evaluation can leave a small imaginary remainder in a real result. The limit is
    // relative above 1 and absolute below: for a real part of 200 it is 2e-7. Beyond it the
    // candidate is dropped without a note.
    if (std::fabs(z.im) > std::max(std::fabs(z.re), 1.0) * 1e-9) return;
    // Turns -0.0 into plain 0.0, so no minus sign reaches the texts.
    double x = z.re == 0 ? 0.0 : z.re;
    auto E = eval_with_error(*T, env);
    double b_n = kInf;
    // When the error bound is as large as the value, the value cannot be told from zero and is
    // taken as zero. Refinement is skipped and b_n stays infinite, so the formula's own bound is
    // the one kept below.
    if (E && x != 0 && E->bound >= std::fabs(x)) {
        x = 0;
    } else {
        std::tie(x, b_n) = refine(r, t, env, x);
    }
    // This comes after rounding to zero and refinement, so a positive target whose value drowned
    // in its error is rejected here as 0.
    if (sign_forbids(a.sign, x)) {
        a.rejected.push_back(x);
        return;
    }
    // Works on a copy, so the caller's inputs stay unchanged; the target may already have an entry
    // there, which is overwritten.
    FormulaEnv with_target = copy_si_map(env);
    with_target.insert_or_assign(std::string(t), x);
    auto residual = relation_residual(r, with_target);
    if (!residual) return;
    // The candidate has to satisfy the relation itself, to 1e-9 of its scale or within four times
    // the residual's own error. The negated form also drops a NaN residual, which a plain
    // greater-than test would let through.
    if (!(residual->first <= 1e-9 || residual->first <= 4.0 * residual->second)) return;
    // Different forms often reach the same root with different rounding. 2 and 2.000001 differ by
    // 1e-6, within the allowed 2e-6, so the second is dropped and the result does not look like
    // two values.
    for (double y : a.accepted)
        if (std::fabs(x - y) <= std::max(std::fabs(y), 1.0) * 1e-6) return;
    a.accepted.push_back(x);
    // Either estimate may be missing, as infinity or NaN; the tighter usable one is kept.
    a.bounds.push_back(smaller_bound(E ? E->bound : kInf, b_n));
}

std::string unit_of(const Model& model, const RelationSymbol& y) {
    auto k = model.kinds.find(y.kind);
    // The unit "1" marks a quantity without dimension, and a bare number reads better without it.
    if (k == model.kinds.end() || k->second.unit == "1") return {};
    return k->second.unit;
}

// Rounds down so the result is the true power of ten for small numbers too: -310.2 is about 6e-311
// and gives -311.
std::string exponent_text(double m) { return fmt::format("{:.0f}", std::floor(m)); }

} // namespace

const std::string& status_name(const EvalStatus& status) {
    return std::visit([](const auto& s) -> const std::string& { return s.name; }, status);
}

EvalResult analyse_evaluation(const RelationSpec& r, std::string_view t, const FormulaEnv& env) {
    // Checked before the forms, so an input of forbidden sign is named as the cause instead of
    // showing up as a missing result. The first such symbol in the relation's order is reported.
    for (const auto& s : r.symbols) {
        auto v = env.find(s.name);
        if (v != env.end() && sign_forbids(s.sign, v->second)) return InputSign{v->second, s.name};
    }
    Analysis a;
    a.sign = sign_text(r.symbols, t);
    const std::string name(t);
    auto forms = r.forms.find(t);
    if (forms == r.forms.end() || forms->second.empty()) return NoRealValue{name};
    for (const auto& f : forms->second) analyse_form(r, t, env, f, a);

    // The notes gathered from the forms count only when no value was accepted, and the order sets
    // which reason wins: a magnitude beyond range explains more than a rejected sign or the
    // general NoRealValue.
    if (a.accepted.empty()) {
        if (a.out_of_range) return OutOfRange{*a.out_of_range, name};
        if (a.wrong_sign_out_of_range)
            return WrongSignOutOfRange{a.wrong_sign_out_of_range->first, a.wrong_sign_out_of_range->second, name};
        if (a.unreliable) return Unreliable{name};
        if (!a.rejected.empty()) return WrongSign{name, a.rejected};
        return NoRealValue{name};
    }
    if (a.accepted.size() > 1) return SeveralValues{name, a.accepted};
    double v = a.accepted[0], e = a.bounds[0];
    // A bound at least as large as the value leaves no certain digit, so the answer is zero with
    // that bound. Zero is not allowed for a positive target, which therefore gets WrongSign with
    // 0.
    if (std::isfinite(e) && e >= std::fabs(v)) {
        if (a.sign == "positive") return WrongSign{name, {0.0}};
        return BoundedValue{0.0, e};
    }
    return BoundedValue{v, e};
}

// Returns how far the terms are from summing to zero and the error bound of that sum, both divided
// by the scale. Terms 5 and -5.0001 give 0.0001 / 10.0001, about 1e-5, which analyse_form refuses.
// A term that fails or is not finite leaves no result.
std::optional<std::pair<double, double>> relation_residual(const RelationSpec& r, const FormulaEnv& env) {
    Complex sum{0, 0};
    double S = 0, E = 0, B = 0;
    for (const auto& term : r.residual_terms) {
        auto v = eval_with_error(term, env);
        if (!v || !finite(v->value)) return std::nullopt;
        sum = {sum.re + v->value.re, sum.im + v->value.im};
        S += complex_abs(v->value);
        E += v->bound;
    }
    for (const auto& term : r.residual_bounded) {
        auto v = finite_value(term, env);
        if (!v) return std::nullopt;
        // These terms enlarge the scale but do not enter the sum.
        B += complex_abs(*v);
    }
    double scale = std::max(S, B);
    if (scale > 0) return std::pair{std::hypot(std::fabs(sum.re), std::fabs(sum.im)) / scale, E / scale};
    // All the terms are zero, so the relation holds exactly, and dividing by the scale would give
    // NaN.
    return std::pair{0.0, 0.0};
}

std::string check_admissible(const std::vector<RelationSymbol>& symbols, const Model& model, const EvalStatus& status,
                             const TextMap& texts) {
    const std::string& n = status_name(status);
    const RelationSymbol* y = find_symbol(symbols, n);
    // An empty text means there is no sentence for this status; without the symbol there is no
    // description, unit or sign to speak of.
    if (y == nullptr) return {};
    const std::string d = y->desc.empty() ? utext::underscores_to_spaces(y->kind) : y->desc;
    const std::string u = unit_of(model, *y);
    const std::string suffix = u.empty() ? std::string() : " " + u;
    const std::string_view p = y->sign == "positive"      ? "greater than zero"
                               : y->sign == "nonnegative" ? "zero or more"
                                                          : "valid";
    constexpr std::string_view h = "These inputs cannot all hold at once: check each value and its unit.";
    // A local struct cannot capture the surrounding variables, so it holds references to them. It
    // is built and used within the final return, while they still exist.
    struct Sentence {
        const std::string& d;
        const std::string& n;
        const std::string& u;
        const std::string& suffix;
        std::string_view p, h;
        const TextMap& texts;

        std::string operator()(const InputSign& s) const {
            // The text the input was given in is preferred, because it is what the user typed; the
            // formatted value stands in when there is none.
            auto given = texts.find(n);
            return fmt::format("{} ({}) must be {}, but it was given as {}. Check this input.", d, n, p,
                               given != texts.end() ? given->second : value_with_unit(s.value, u));
        }
        std::string operator()(const WrongSign& s) const {
            if (s.values.empty()) return {};
            return fmt::format(
                "with these inputs, {} ({}) would come out as {}, which is impossible: it must be {}. {}", d, n,
                value_with_unit(s.values[0], u), p, h);
        }
        std::string operator()(const NoRealValue&) const {
            return fmt::format("with these inputs, no real value of {} ({}) satisfies the formula (it would need, "
                               "for example, the square root or logarithm of a negative number, or a division by "
                               "zero). {}",
                               d, n, h);
        }
        std::string operator()(const SeveralValues& s) const {
            if (s.values.empty()) return {};
            std::vector<std::string> shown;
            for (double v : s.values) shown.push_back(value_with_unit(v, u));
            return fmt::format("these inputs allow {} values of {} ({}): {}. The formula alone cannot choose between "
                               "them; use a capability or a condition that tells them apart.",
                               s.values.size(), d, n, join_texts(shown));
        }
        std::string operator()(const OutOfRange& s) const {
            // The sign of the exponent tells underflow from overflow, since values near 1 are not
            // reported as out of range.
            if (s.exponent < 0)
                return fmt::format("with these inputs, {} ({}) comes out at about 1e{}{}, smaller than the smallest "
                                   "number this program can represent (about 1e-308): it is effectively zero.",
                                   d, n, exponent_text(s.exponent), suffix);
            return fmt::format("with these inputs, {} ({}) comes out at about 1e{}{}, larger than the largest number "
                               "this program can represent (about 1e308).",
                               d, n, exponent_text(s.exponent), suffix);
        }
        std::string operator()(const Unreliable&) const {
            return fmt::format("with these inputs {} ({}) cannot be computed reliably: nearly equal quantities cancel "
                               "in the formula and no digit of the result survives in double precision. Check each "
                               "value and its unit.",
                               d, n);
        }
        std::string operator()(const WrongSignOutOfRange& s) const {
            return fmt::format("with these inputs, {} ({}) would come out at about {}1e{}{}, which is impossible: it "
                               "must be {}. {}",
                               d, n, s.sign < 0 ? "-" : "", exponent_text(s.exponent), suffix, p, h);
        }
    };
    return std::visit(Sentence{d, n, u, suffix, p, h, texts}, status);
}

std::string fallback_sentence(const std::vector<RelationSymbol>& symbols, const EvalStatus& status) {
    const std::string& n = status_name(status);
    if (const auto* s = std::get_if<InputSign>(&status)) {
        const RelationSymbol* y = find_symbol(symbols, n);
        // An unknown symbol leaves the quoted sign empty; unlike check_admissible, this function
        // returns a sentence for each status.
        return fmt::format("{} = {} violates '{}'.", n, format_sig(6, s->value), y ? y->sign : std::string());
    }
    if (const auto* s = std::get_if<SeveralValues>(&status))
        return fmt::format("{} admissible values for {} ({}); the branch is not determined.", s->values.size(), n,
                           join_texts(values_text(s->values)));
    if (std::holds_alternative<Unreliable>(status)) return fmt::format("{} cannot be computed reliably.", n);
    // Covers the remaining cases: no real value, a wrong sign, and both kinds of value beyond
    // range.
    return fmt::format("no admissible real value for {}.", n);
}

FormulaEnv copy_si_map(const FormulaEnv& env) { return env; }

std::string value_with_unit(double value, std::string_view unit) {
    std::string out = format_sig(4, value);
    if (!unit.empty()) fmt::format_to(std::back_inserter(out), " {}", unit);
    return out;
}

std::vector<std::string> values_text(const std::vector<double>& values) {
    std::vector<std::string> out;
    for (double v : values) out.push_back(format_sig(6, v));
    return out;
}

// Returns the first match or null. The pointer leads into the given vector and is good only while
// that vector is alive and unchanged.
const RelationSymbol* find_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name) {
    for (const auto& s : symbols)
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace qo
