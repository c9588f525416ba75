/*
 * Reads a unit expression such as "kW*h" or "m/s^2" into a UnitSpec with a dimension, a factor and
 * an offset. parse_unit_expr rewrites typographic characters to ASCII operators, splits the result
 * into tokens and runs a recursive descent parser over them. Names are resolved against a fixed
 * table, with SI prefixes tried only after the exact name. Dimensions combine as exact ratios
 * while factors are doubles. A unit with an offset is accepted only on its own, never in a product
 * or under a power.
 */
#include "qo/model/units.hpp"

#include "qo/text/utext.hpp"

#include <cmath>
#include <fmt/format.h>
#include <vector>

namespace qo {

namespace {

// The exps positions must match the axis numbers of Dimension, since from_row copies them index by
// index. The flag decides whether resolve_name may put a prefix in front of the name.
struct UnitRow {
    std::string_view name;
    double factor;
    std::array<std::int8_t, 8> exps;
    bool prefix_allowed;
};

// Exponents: mass, length, time, current, temperature, amount, luminous intensity, angle.
constexpr UnitRow kBaseUnits[] = {
    {"%", 0.01, {0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"A", 1, {0, 0, 0, 1, 0, 0, 0, 0}, true},
    {"C", 1, {0, 0, 1, 1, 0, 0, 0, 0}, true},
    {"F", 1, {-1, -2, 4, 2, 0, 0, 0, 0}, true},
    {"H", 1, {1, 2, -2, -2, 0, 0, 0, 0}, true},
    {"J", 1, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"K", 1, {0, 0, 0, 0, 1, 0, 0, 0}, true},
    {"L", 0.001, {0, 3, 0, 0, 0, 0, 0, 0}, true},
    {"N", 1, {1, 1, -2, 0, 0, 0, 0, 0}, true},
    {"S", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, true},
    {"T", 1, {1, 0, -2, -1, 0, 0, 0, 0}, true},
    {"V", 1, {1, 2, -3, -1, 0, 0, 0, 0}, true},
    {"W", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"g", 0.001, {1, 0, 0, 0, 0, 0, 0, 0}, true},
    {"h", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"m", 1, {0, 1, 0, 0, 0, 0, 0, 0}, true},
    {"s", 1, {0, 0, 1, 0, 0, 0, 0, 0}, true},
    {"t", 1000, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"kg", 1, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"cd", 1, {0, 0, 0, 0, 0, 0, 1, 0}, false},
    {"hr", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"Pa", 1, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {"Hz", 1, {0, 0, -1, 0, 0, 0, 0, 0}, true},
    {"Ω", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},
    {"Wb", 1, {1, 2, -2, -1, 0, 0, 0, 0}, true},
    {"eV", 1.602176634e-19, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"Wh", 3600, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"Nm", 1, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {"ft", 0.3048, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"mi", 1609.344, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"yd", 0.9144, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"hp", 745.6998715822702, {1, 2, -3, 0, 0, 0, 0, 0}, false},
    {"yr", 31557600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"VA", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"mol", 1, {0, 0, 0, 0, 0, 1, 0, 0}, true},
    {"rad", 1, {0, 0, 0, 0, 0, 0, 0, 1}, true},
    {"min", 60, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"day", 86400, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"atm", 101325, {1, -1, -2, 0, 0, 0, 0, 0}, false},
    {"bar", 100000, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {"ohm", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},
    {"mph", 0.44704, {0, 1, -1, 0, 0, 0, 0, 0}, false},
    {"cal", 4.184, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"Cal", 4184, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {"rpm", 0.10471975511965977, {0, 0, -1, 0, 0, 0, 0, 1}, false},
    {"var", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"VAr", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"mho", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, false},
    {"mmHg", 133.322387415, {1, -1, -2, 0, 0, 0, 0, 0}, false},
};

constexpr double kDegree = 0.017453292519943295; // π/180
constexpr double kTurn = 6.283185307179586;      // 2π
// A non-zero offset also marks a unit that can't be multiplied, divided or raised to a power.
constexpr double kCelsiusOffset = 273.15;
// Counted in code points after normalization, so a superscript two counts as two characters. The
// limit also bounds how deep nested parentheses can make the parser recurse.
constexpr std::size_t kMaxUnitChars = 60;

// A prefix is a single code point. Micro has three spellings: the letter u, the micro sign and the
// Greek mu.
std::optional<double> prefix_multiplier(char32_t c) {
    switch (c) {
    case U'G': return 1e9;
    case U'M': return 1e6;
    case U'k': return 1e3;
    case U'c': return 1e-2;
    case U'm': return 1e-3;
    case U'u':
    case U'\u00B5':
    case U'\u03BC': return 1e-6;
    case U'n': return 1e-9;
    case U'p': return 1e-12;
    case U'f': return 1e-15;
    default: return std::nullopt;
    }
}

UnitSpec with_exponent(std::size_t axis, double factor, double offset = 0.0) {
    UnitSpec u;
    u.dim.exps[axis] = Ratio::integer(1);
    u.factor = factor;
    u.offset = offset;
    return u;
}

// The factor is passed separately from the row so that a prefix can already be multiplied in.
UnitSpec from_row(const BaseUnit& row, double factor) {
    UnitSpec u;
    for (std::size_t k = 0; k < 8; ++k) u.dim.exps[k] = Ratio::integer(row.exps[k]);
    u.factor = factor;
    return u;
}

// Digits and the percent sign are left out: "m2" therefore doesn't tokenize, and % gets its own
// case in tokenize and never joins a longer name.
bool is_name_char(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'\u00B0' || c == U'\u00B5' || c == U'\u03BC' ||
           c == U'\u03A9';
}

enum class TokenKind { Open, Close, Times, Divide, One, Power, Name };

struct Token {
    TokenKind kind;
    std::string text;
};

std::string encode(const std::u32string& s, std::size_t begin, std::size_t end) {
    std::string out;
    for (std::size_t k = begin; k < end; ++k) utext::append(out, s[k]);
    return out;
}

// The end of a power token starting at s[i] == '^', or nothing when no power form follows.
std::optional<std::size_t> scan_power(const std::u32string& s, std::size_t i) {
    // Accepted forms are ^2, ^-2, ^0.5, ^(1/2) and ^( -3 / 2 ). Blanks are allowed only inside
    // parentheses and not after the minus; a decimal is allowed only outside them. The lambdas all
    // advance the shared cursor j.
    std::size_t j = i + 1, n = s.size();
    auto digits = [&] {
        std::size_t start = j;
        while (j < n && utext::is_ascii_digit(s[j])) ++j;
        return j > start;
    };
    auto blanks = [&] {
        while (j < n && utext::is_white(s[j])) ++j;
    };
    if (j < n && s[j] == U'(') {
        ++j;
        blanks();
        if (j < n && s[j] == U'-') ++j;
        if (!digits()) return std::nullopt;
        blanks();
        if (j < n && s[j] == U'/') {
            ++j;
            blanks();
            if (!digits()) return std::nullopt;
            blanks();
        }
        if (j >= n || s[j] != U')') return std::nullopt;
        return j + 1;
    }
    if (j < n && s[j] == U'-') ++j;
    if (!digits()) return std::nullopt;
    // The dot is taken only if a digit follows. In "m^2." the power ends after the 2, and tokenize
    // then refuses the dot.
    if (j + 1 < n && s[j] == U'.' && utext::is_ascii_digit(s[j + 1])) {
        ++j;
        digits();
    }
    return j;
}

// Returns nothing as soon as one character fits no token, so a partial list never reaches the
// parser. Blanks separate tokens but don't mean multiplication.
std::optional<std::vector<Token>> tokenize(const std::u32string& s) {
    std::vector<Token> tokens;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        char32_t c = s[i];
        if (utext::is_white(c)) {
            ++i;
            continue;
        }
        switch (c) {
        // The continue statements apply to the while loop, so only characters without a case of
        // their own reach the code after the switch.
        case U'(': tokens.push_back({TokenKind::Open, "("}), ++i; continue;
        case U')': tokens.push_back({TokenKind::Close, ")"}), ++i; continue;
        case U'*': tokens.push_back({TokenKind::Times, "*"}), ++i; continue;
        case U'/': tokens.push_back({TokenKind::Divide, "/"}), ++i; continue;
        case U'%': tokens.push_back({TokenKind::Name, "%"}), ++i; continue;
        default: break;
        }
        if (c == U'1') {
            // A 1 counts only as a standalone numerator, as in "1/s". Forms such as 10, 1.5 or 1m
            // are refused, because numeric scale factors aren't part of a unit.
            if (i + 1 < n && (utext::is_alnum(s[i + 1]) || s[i + 1] == U'.' || s[i + 1] == U'_')) return std::nullopt;
            tokens.push_back({TokenKind::One, "1"});
            ++i;
        } else if (is_name_char(c)) {
            // Takes the longest run of name characters, so "Nm" is one name found in the table,
            // not N times m.
            std::size_t j = i;
            while (j < n && is_name_char(s[j])) ++j;
            tokens.push_back({TokenKind::Name, encode(s, i, j)});
            i = j;
        } else if (c == U'^') {
            auto end = scan_power(s, i);
            if (!end) return std::nullopt;
            tokens.push_back({TokenKind::Power, encode(s, i, *end)});
            i = *end;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

using UnitResult = std::expected<UnitSpec, std::string>;

std::string not_a_unit(std::string_view text) { return fmt::format("not a unit: {}", text); }

// Tries the exact name, then the degree and revolution names, and last a prefix plus a table name.
// For "kWh" no row matches, k gives 1000 and the rest "Wh" gives 3600, so the factor is 3.6e6.
UnitResult resolve_name(const std::string& name) {
    if (auto row = base_unit(name)) return from_row(*row, row->factor);
    if (name == "\u00B0") return with_exponent(7, kDegree);
    if (name == "\u00B0C" || name == "degC") return with_exponent(4, 1.0, kCelsiusOffset);
    if (name == "deg") return with_exponent(7, kDegree);
    if (name == "rev") return with_exponent(7, kTurn);
    std::size_t i = 0;
    // Decoding a whole code point matters for the micro signs, which take two bytes in UTF-8; i
    // then points at the first byte after the prefix.
    char32_t first = utext::next(name, i);
    // Something must follow the prefix, so a bare "k" is an unknown unit.
    if (i < name.size()) {
        if (auto mult = prefix_multiplier(first)) {
            // Rows with prefix_allowed false stop forms such as "kmin" or "mft", and also a second
            // prefix as in "kkg".
            if (auto row = base_unit(std::string_view(name).substr(i)); row && row->prefix_allowed)
                return from_row(*row, *mult * row->factor);
        }
    }
    return std::unexpected(fmt::format("unknown unit: {}", name));
}

// Exponent arithmetic that leaves the 64-bit range makes the text unreadable rather than wrong.
std::optional<Dimension> combine(const Dimension& a, const Dimension& b, bool divide) {
    Dimension out;
    for (std::size_t k = 0; k < 8; ++k) {
        // Division subtracts exponents. J/N gives mass 1-1=0, length 2-1=1 and time -2+2=0, which
        // is a plain length.
        auto r = divide ? ratio_sub(a.exps[k], b.exps[k]) : ratio_add(a.exps[k], b.exps[k]);
        if (!r) return std::nullopt;
        out.exps[k] = *r;
    }
    return out;
}

// Grammar: a product is a unit followed by any number of * or / and another unit; a unit is 1, a
// name or a parenthesized product, with at most one power. All methods share pos, which only moves
// forward. The token vector is held by reference and must outlive the parser.
struct UnitParser {
    const std::vector<Token>& tokens;
    std::string_view original;
    std::size_t pos = 0;

    bool at(TokenKind k) const { return pos < tokens.size() && tokens[pos].kind == k; }

    // Operators have equal rank and group from the left, so "W/m*K" means (W/m)*K and "J/kg/K"
    // means (J/kg)/K. It stops at the first token that isn't an operator and leaves the caller to
    // judge it.
    UnitResult parse_unit_product() {
        auto left = parse_unit();
        if (!left) return left;
        while (at(TokenKind::Times) || at(TokenKind::Divide)) {
            bool divide = tokens[pos++].kind == TokenKind::Divide;
            auto right = parse_unit();
            if (!right) return right;
            // An offset has no meaning inside a product, so "degC/s" is refused while "K/s" works.
            // Even "1*degC" is refused.
            if (left->offset != 0.0 || right->offset != 0.0) return std::unexpected(std::string(kOffsetUnitCombined));
            auto dim = combine(left->dim, right->dim, divide);
            if (!dim) return std::unexpected(not_a_unit(original));
            left->dim = *dim;
            // For "km/h" this gives 1000 / 3600, about 0.2778, with length 1 and time -1.
            left->factor = divide ? left->factor / right->factor : left->factor * right->factor;
            left->offset = 0.0;
        }
        return left;
    }

    // A power binds to the unit directly before it: in "m/s^2" it applies to s alone, in "(m/s)^2"
    // to the whole group.
    UnitResult parse_unit() {
        if (pos >= tokens.size()) return std::unexpected(not_a_unit(original));
        const Token& tok = tokens[pos++];
        UnitResult factor;
        switch (tok.kind) {
        case TokenKind::One: factor = UnitSpec{}; break;
        case TokenKind::Open:
            // The recursive call leaves pos on the token that ended the inner product, which has
            // to be the closing parenthesis.
            factor = parse_unit_product();
            if (!factor) return factor;
            if (!at(TokenKind::Close)) return std::unexpected(std::string(kUnbalancedParenthesis));
            ++pos;
            break;
        case TokenKind::Close:
        case TokenKind::Times:
        case TokenKind::Divide:
        case TokenKind::Power: return std::unexpected(not_a_unit(original));
        case TokenKind::Name:
            factor = resolve_name(tok.text);
            if (!factor) return factor;
            break;
        }
        // Only one power is read. In "m^2^3" the second one stays unread and parse_unit_expr
        // rejects the text.
        if (at(TokenKind::Power)) {
            // Strip blanks and parentheses from both ends, then drop the blanks left inside.
            std::string_view body = std::string_view(tokens[pos++].text).substr(1);
            std::u32string chars;
            for (std::size_t i = 0; i < body.size();) chars += utext::next(body, i);
            auto strip = [](char32_t c) { return utext::is_white(c) || c == U'(' || c == U')'; };
            std::size_t b = 0, e = chars.size();
            while (b < e && strip(chars[b])) ++b;
            while (e > b && strip(chars[e - 1])) --e;
            std::string compact;
            for (std::size_t k = b; k < e; ++k)
                if (!utext::is_white(chars[k])) utext::append(compact, chars[k]);
            // The token "^( -3 / 2 )" arrives here as "-3/2".
            auto power = parse_ratio_text(compact);
            if (!power) return std::unexpected(not_a_unit(original));
            // Any power on an offset unit is refused, including ^1.
            if (factor->offset != 0.0) return std::unexpected(std::string(kOffsetUnitPower));
            auto dim = dimension_scale(factor->dim, *power);
            if (!dim) return std::unexpected(not_a_unit(original));
            factor->dim = *dim;
            // The factor takes the same power as the dimension: "cm^2" turns 0.01 into 0.0001 and
            // length 1 into 2.
            factor->factor =
                std::pow(factor->factor, static_cast<double>(power->num) / static_cast<double>(power->den));
        }
        return factor;
    }
};

} // namespace

// Matches exactly and with case: "cal" is 4.184 while "Cal" is 4184. Prefixes aren't handled here
// but in resolve_name.
std::optional<BaseUnit> base_unit(std::string_view name) {
    for (const auto& row : kBaseUnits)
        if (row.name == name) return BaseUnit{row.exps, row.factor, row.prefix_allowed};
    return std::nullopt;
}

// Returns a string because one character may become two, as superscript two becomes ^2. Characters
// without a case pass through unchanged and are judged by tokenize.
std::string normalize_unit_char(char32_t c) {
    switch (c) {
    case U'\u00B2': return "^2";
    case U'\u00B3': return "^3";
    case U'\u00B7':
    case U'\u22C5': return "*";
    case U'\u2212': return "-";
    default: {
        std::string out;
        utext::append(out, c);
        return out;
    }
    }
}

// Multiplies each exponent by r, so a square root of length 2 gives 2 * 1/2 = 1. Gives nothing if
// one product can't be represented.
std::optional<Dimension> dimension_scale(const Dimension& dim, Ratio r) {
    Dimension out;
    for (std::size_t k = 0; k < 8; ++k) {
        auto e = ratio_mul(dim.exps[k], r);
        if (!e) return std::nullopt;
        out.exps[k] = *e;
    }
    return out;
}

std::expected<UnitSpec, std::string> parse_unit_expr(std::string_view text) {
    std::string chars_text;
    for (std::size_t i = 0; i < text.size();) chars_text += normalize_unit_char(utext::next(text, i));
    std::string normal;
    for (std::size_t i = 0; i < chars_text.size(); ++i) {
        // Rewrites ** to ^, so "m**2" reads like "m^2". This runs after normalization and can work
        // on bytes, because an ASCII asterisk never occurs inside a multibyte UTF-8 character.
        if (chars_text[i] == '*' && i + 1 < chars_text.size() && chars_text[i + 1] == '*') {
            normal += '^';
            ++i;
        } else {
            normal += chars_text[i];
        }
    }
    std::string_view trimmed = utext::trim_white(normal);
    std::u32string chars;
    for (std::size_t i = 0; i < trimmed.size();) chars += utext::next(trimmed, i);
    if (chars.empty() || chars.size() > kMaxUnitChars) return std::unexpected(std::string(kUnitEmptyOrOversized));
    auto tokens = tokenize(chars);
    if (!tokens) return std::unexpected(not_a_unit(text));
    UnitParser parser{*tokens, text};
    auto unit = parser.parse_unit_product();
    if (!unit) return unit;
    // Leftover tokens mean that two units stand side by side without an operator, as in "N m", or
    // that a closing parenthesis is unmatched.
    if (parser.pos < tokens->size()) return std::unexpected(not_a_unit(text));
    return unit;
}

} // namespace qo
