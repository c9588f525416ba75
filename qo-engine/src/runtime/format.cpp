// The format-spec parser and the integer, float and fraction formatting cores.
#include "qo/runtime/format.hpp"
#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <vector>

namespace qo {

namespace {

// Widths are measured in characters, so pad_field must not use the byte length of UTF-8 text.
std::size_t code_point_count(std::string_view s) { return utext::count_chars(s); }

bool is_alignment(char32_t c) { return c == U'<' || c == U'=' || c == U'>' || c == U'^'; }

// Reads a run of decimal digits into a 64-bit value; false when it does not fit.
bool read_u64(std::string_view digits, std::uint64_t& out) {
    // The input must hold only ASCII digits, since nothing here checks them; an empty run reads as
    // 0.
    std::uint64_t v = 0;
    for (char d : digits) {
        std::uint64_t digit = static_cast<std::uint64_t>(d - '0');
        // The test comes before the multiplication, so v never wraps. With v = 1844674407370955161
        // a digit of 5 still fits, as it gives UINT64_MAX, while a digit of 6 is refused. On
        // refusal out keeps its old value.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

// glibc's printf converts from the exact binary value and rounds halfway cases to even, which
// is exactly the rounding every form here asks for.
std::string printf_double(const char* conversion, int precision, double x) {
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion, precision, x);
    // snprintf reports the length the whole text needs without its terminating NUL, so 127
    // characters still fit in the buffer and 128 do not.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    // The second call writes a terminating NUL as well, hence the extra byte that the resize below
    // removes.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), conversion, precision, x);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sig_text(double x, std::uint64_t digits) { return format_sig(static_cast<unsigned>(digits), x); }

std::string exponent_text(double x, std::uint64_t decimals) {
    // Infinities and NaN go to the significant-digit formatter, as in format_fixed, so decimals
    // has no effect on them.
    if (!std::isfinite(x)) return sig_text(x, 6);
    return printf_double("%.*e", static_cast<int>(decimals), x);
}

// Carries no message, because script_error_of in format_value.cpp turns an Overflow into an error
// without text.
FormatError precision_overflow() { return FormatError{FormatError::Kind::Overflow, {}}; }

// Changes ASCII letters only, so digits, signs, points and separators pass through. It serves both
// the upper-case float forms and the hexadecimal digits of 'X'.
std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The float formatter's text-level rules, applied to the spec exactly as written.
FormatText float_text_level(double x, std::string_view s) {
    // Only a '+' and then a ',' are taken as leading flags, in that order. format_float writes its
    // reduced spec in the same order, so the two must change together.
    bool plus = false;
    bool grouping = false;
    if (!s.empty() && s[0] == '+') {
        plus = true;
        s.remove_prefix(1);
        if (!s.empty() && s[0] == ',') {
            grouping = true;
            s.remove_prefix(1);
        }
    } else if (!s.empty() && s[0] == ',') {
        grouping = true;
        s.remove_prefix(1);
    }
    // The first ASCII letter or '%' splits the rest: "+,.2f" leaves ".2" as the precision part and
    // "f" as the type. Without such a character the type is empty.
    std::size_t t = 0;
    while (t < s.size() && s[t] != '%' && !(s[t] >= 'a' && s[t] <= 'z') && !(s[t] >= 'A' && s[t] <= 'Z')) ++t;
    std::string_view prec_part = s.substr(0, t);
    std::string_view type = s.substr(t);

    std::optional<std::uint64_t> precision;
    // The digits may follow a '+', so ".+3f" means three decimals. A precision part that does not
    // read as a number is no error: precision stays unset and the form below uses its own default.
    if (prec_part.size() >= 2 && prec_part[0] == '.') {
        std::string_view digits = prec_part.substr(prec_part[1] == '+' ? 2 : 1);
        std::uint64_t p = 0;
        if (utext::is_ascii_digits(digits) && read_u64(digits, p)) precision = p;
    }

    std::string out;
    // An empty type shares the 's' form, and a type longer than one character becomes '?', which
    // lands in the default case.
    char form = type.size() == 1 ? type[0] : type.empty() ? 's' : '?';
    switch (form) {
    case 's':
    case 'g':
    case 'G': {
        // Without a type 12 significant digits are used, and 6 for an explicit g or G.
        std::uint64_t p = precision.value_or(form == 's' ? 12 : 6);
        // p counts all significant digits here. An exponent form with format_precision_limit
        // decimals shows one digit more than that, so this bound is one higher than the others.
        if (p > format_precision_limit + 1) return std::unexpected(precision_overflow());
        out = sig_text(x, p);
        if (grouping) out = group_thousands(out);
        break;
    }
    case 'f':
    case 'F':
    case '%': {
        std::uint64_t p = precision.value_or(6);
        if (p > format_precision_limit) return std::unexpected(precision_overflow());
        // The percent form scales first and rounds afterwards: 0.25 with ".1%" becomes 25.0 and
        // then "25.0%".
        out = form == '%' ? format_fixed(x * 100.0, p, grouping) + "%" : format_fixed(x, p, grouping);
        break;
    }
    case 'e':
    case 'E': {
        std::uint64_t p = precision.value_or(6);
        if (p > format_precision_limit) return std::unexpected(precision_overflow());
        out = exponent_text(x, p);
        break;
    }
    // An unknown type gives the plain representation, without precision or grouping; a requested
    // '+' is still added below.
    default: out = float_repr(x); break;
    }
    if (form == 'E' || form == 'F' || form == 'G') out = ascii_upper(std::move(out));
    // The decision rests on the text and not on x, so a negative zero printed as "-0.00" gets no
    // plus.
    if (plus && (out.empty() || out[0] != '-')) out.insert(out.begin(), '+');
    return out;
}

} // namespace

// Walks once through the optional parts in their fixed order, each step consuming its characters
// or leaving i alone. "*>+10,.2f" yields fill '*', alignment '>', sign '+', width 10, grouping
// ',', precision 2 and type "f". A result of nullopt means the text is no spec of this grammar,
// and the callers then choose another route or fail.
std::optional<FormatSpec> parse_format_spec(std::string_view spec) {
    // Decoding to code points first lets the fill be a multi-byte character and still have the
    // alignment at index 1.
    std::vector<char32_t> cs;
    for (std::size_t i = 0; i < spec.size();) cs.push_back(utext::next(spec, i));
    FormatSpec out;
    std::size_t i = 0;
    // The second character is tested first, so that an alignment character can itself be the fill:
    // "<<5" fills with '<', whereas "<5" only aligns.
    if (cs.size() >= 2 && is_alignment(cs[1])) {
        out.fill = cs[0];
        out.alignment = static_cast<char>(cs[1]);
        i = 2;
    } else if (!cs.empty() && is_alignment(cs[0])) {
        out.alignment = static_cast<char>(cs[0]);
        i = 1;
    }
    if (i < cs.size() && (cs[i] == U'+' || cs[i] == U'-' || cs[i] == U' ')) out.sign = static_cast<char>(cs[i++]);
    if (i < cs.size() && cs[i] == U'z') ++i;
    if (i < cs.size() && cs[i] == U'#') {
        out.alternate = true;
        ++i;
    }
    // The zero flag is consumed before the width is read, so "010" means zero padding with width
    // 10.
    if (i < cs.size() && cs[i] == U'0') {
        out.zero = true;
        ++i;
    }
    std::string digits;
    while (i < cs.size() && utext::is_ascii_digit(cs[i])) digits += static_cast<char>(cs[i++]);
    // Without digits the width keeps its default. The limit bounds how much padding a spec can ask
    // pad_field to build.
    if (!digits.empty() && (!read_u64(digits, out.width) || out.width > format_width_limit)) return std::nullopt;
    if (i < cs.size() && (cs[i] == U',' || cs[i] == U'_')) out.grouping = static_cast<char>(cs[i++]);
    if (i < cs.size() && cs[i] == U'.') {
        ++i;
        digits.clear();
        while (i < cs.size() && utext::is_ascii_digit(cs[i])) digits += static_cast<char>(cs[i++]);
        // A point needs at least one digit. The size of the precision is not limited here; the
        // formatters check it against their own limits.
        if (digits.empty() || !read_u64(digits, out.precision)) return std::nullopt;
        out.precision_given = true;
    }
    // At most one character may remain, and it becomes the type. i never passes cs.size(), so the
    // unsigned subtraction cannot wrap.
    if (cs.size() - i > 1) return std::nullopt;
    if (i < cs.size()) utext::append(out.type, cs[i]);
    // An explicit alignment wins over the zero flag: "<05" keeps its alignment and fill. Plain
    // "05" turns into '=' with fill '0', which makes -7 come out as "-0007".
    if (out.zero && out.alignment == 0) {
        out.fill = U'0';
        out.alignment = '=';
    }
    return out;
}

std::string repeat_char(std::uint64_t count, char32_t c) {
    std::string one;
    utext::append(one, c);
    std::string out;
    // count is in characters, so the byte size depends on how long the encoded fill is.
    out.reserve(one.size() * count);
    for (std::uint64_t k = 0; k < count; ++k) out += one;
    return out;
}

// The sign and prefix arrive apart from the body so that '=' can place the fill between them and
// the digits. The default alignment applies only when the spec names none. Text that already
// reaches the width is returned whole, never cut.
std::string pad_field(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                      char default_alignment) {
    std::uint64_t n = code_point_count(sign) + code_point_count(prefix) + code_point_count(body);
    std::string out;
    if (spec.width <= n) {
        out.reserve(sign.size() + prefix.size() + body.size());
        out.append(sign).append(prefix).append(body);
        return out;
    }
    // Cannot wrap, because the branch above has returned for every width up to n.
    std::uint64_t k = spec.width - n;
    char align = spec.alignment ? spec.alignment : default_alignment;
    switch (align) {
    case '<': out.append(sign).append(prefix).append(body).append(repeat_char(k, spec.fill)); break;
    case '=': out.append(sign).append(prefix).append(repeat_char(k, spec.fill)).append(body); break;
    // An odd remainder goes to the right: three fill characters split into one before and two
    // after.
    case '^':
        out.append(repeat_char(k / 2, spec.fill)).append(sign).append(prefix).append(body);
        out.append(repeat_char(k - k / 2, spec.fill));
        break;
    default: out.append(repeat_char(k, spec.fill)).append(sign).append(prefix).append(body); break;
    }
    return out;
}

// Separates only the run of digits at the front, after an optional minus, and copies the rest
// untouched: "-1234567.891" becomes "-1,234,567.891". Text that does not begin with a digit there
// gains no commas.
std::string group_thousands(std::string_view text) {
    std::string out;
    if (!text.empty() && text[0] == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    std::size_t run = 0;
    while (run < text.size() && utext::is_ascii_digit(text[run])) ++run;
    for (std::size_t i = 0; i < run; ++i) {
        // Counting from the right end of the run puts the commas before indexes 1 and 4 of a
        // seven-digit run. The test on i prevents a leading comma when the run length is a
        // multiple of three.
        if (i > 0 && (run - i) % 3 == 0) out += ',';
        out += text[i];
    }
    out.append(text.substr(run));
    return out;
}

// decimals is narrowed to int for printf, so callers must bound it first, as float_text_level does
// with format_precision_limit.
std::string format_fixed(double x, std::uint64_t decimals, bool grouping) {
    if (!std::isfinite(x)) return sig_text(x, 6);
    std::string out = printf_double("%.*f", static_cast<int>(decimals), x);
    return grouping ? group_thousands(out) : out;
}

// A spec that is only a precision and a type (".12g") has no fill, alignment, sign or width: the
// text-level rules take it as it stands, without the full parse.
bool precision_and_type_only(std::string_view spec) {
    // Accepts ".5", ".12g" and ".2%", but not ".f" or ".2ff"; whatever is refused still gets the
    // full parse in format_float.
    if (spec.size() < 2 || spec[0] != '.') return false;
    std::size_t k = 1;
    while (k < spec.size() && utext::is_ascii_digit(spec[k])) ++k;
    if (k == 1) return false;
    if (k == spec.size()) return true;
    const char t = spec[k];
    return k + 1 == spec.size() && ((t >= 'a' && t <= 'z') || (t >= 'A' && t <= 'Z') || t == '%');
}

// Specs without padding go to float_text_level unchanged. The others are split in two: a reduced
// spec without fill, alignment and width produces the number, and pad_field then lays it out.
FormatText format_float(double x, std::string_view spec) {
    if (spec.empty()) return float_repr(x);
    if (precision_and_type_only(spec)) return float_text_level(x, spec);
    auto parsed = parse_format_spec(spec);
    // A spec that does not parse also lands here, since the text-level rules tolerate forms the
    // parser refuses. A space sign needs the longer path because float_text_level knows only '+'.
    if (!parsed || (parsed->width == 0 && parsed->alignment == 0 && parsed->sign != ' '))
        return float_text_level(x, spec);
    // For 3.14159 and "*>+10.2f" the reduced spec is "+.2f", which gives "+3.14"; five stars then
    // fill the field to "*****+3.14".
    std::string reduced;
    if (parsed->sign == '+') reduced += '+';
    if (parsed->grouping == ',') reduced += ',';
    if (parsed->precision_given) reduced += "." + std::to_string(parsed->precision);
    reduced += parsed->type;
    auto text = format_float(x, reduced);
    if (!text) return text;
    // t and possibly sign are views into text, so text has to stay alive and unchanged until
    // pad_field has copied them.
    std::string_view t = *text;
    std::string_view sign = parsed->sign == ' ' ? " " : "";
    // A sign already in the text replaces the requested space, and it is cut off so that '=' can
    // pad after it.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        sign = t.substr(0, 1);
        t.remove_prefix(1);
    }
    return pad_field(*parsed, sign, "", t, '>');
}

// Has three outcomes: a text, an error, or an empty optional meaning that the spec is not an
// integer one and the caller should try the float formatter. The magnitude must be non-negative,
// since the sign comes only from the flag.
std::expected<std::optional<std::string>, FormatError> format_int(bool negative, const mpz_class& magnitude,
                                                                  std::string_view spec) {
    auto parsed = parse_format_spec(spec);
    if (!parsed) return std::nullopt;
    const FormatSpec& f = *parsed;
    int base;
    // The type is one code point but may take several bytes in UTF-8; such a type becomes '?' and
    // is refused with the unknown ones.
    char type = f.type.size() == 1 ? f.type[0] : f.type.empty() ? 'd' : '?';
    switch (type) {
    case 'd':
    case 'n': base = 10; break;
    case 'b': base = 2; break;
    case 'o': base = 8; break;
    case 'x':
    case 'X': base = 16; break;
    case 'c': {
        // Only Unicode scalar values pass, which leaves out the surrogates. The range is checked
        // on the big integer, before get_ui could drop its high bits.
        bool scalar = !negative && magnitude <= 0x10FFFF && !(magnitude >= 0xD800 && magnitude <= 0xDFFF);
        if (!scalar)
            return std::unexpected(FormatError{FormatError::Kind::Value, std::string(char_out_of_range_message)});
        std::string body;
        utext::append(body, static_cast<char32_t>(magnitude.get_ui()));
        // A character returns before the precision and grouping checks, ignores the sign option
        // and aligns left by default, unlike the numbers.
        return pad_field(f, "", "", body, '<');
    }
    default: return std::nullopt;
    }
    // Comes after the type switch on purpose of order: ".2f" has already left for the float
    // formatter, and only a precision on an integer type is an error.
    if (f.precision_given)
        return std::unexpected(FormatError{FormatError::Kind::Value, std::string(precision_not_allowed_message)});
    if (f.grouping == ',' && base != 10)
        return std::unexpected(
            FormatError{FormatError::Kind::Value, fmt::format(fmt::runtime(comma_with_type_message), type)});
    // Zero is set apart because mpz_sizeinbase reports 1 for it; in base 2 the size is otherwise
    // exact.
    std::size_t bits = magnitude == 0 ? 0 : mpz_sizeinbase(magnitude.get_mpz_t(), 2);
    // Below 2^14284 a magnitude has at most 4300 digits and from 2^14288 on more: only the
    // few magnitudes between are converted to count their digits.
    if (base == 10 && bits > 14284 && (bits > 14288 || magnitude.get_str(10).size() > 4300))
        return std::unexpected(FormatError{FormatError::Kind::Value, std::string(int_digits_limit_message)});
    std::string digits = magnitude.get_str(base);
    if (type == 'X') digits = ascii_upper(std::move(digits));
    if (f.grouping) {
        // Decimal digits go in threes and the other bases in fours, so 0xdeadbeef with "_x" prints
        // as "dead_beef".
        std::size_t every = base == 10 ? 3 : 4;
        std::string grouped;
        grouped.reserve(digits.size() + digits.size() / every);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % every == 0) grouped += f.grouping;
            grouped += digits[i];
        }
        digits = std::move(grouped);
    }
    std::string_view sign = negative ? "-" : f.sign == '+' ? "+" : f.sign == ' ' ? " " : "";
    std::string_view prefix;
    // The prefix is handed over separately, so zero padding follows it: 255 with "#010x" gives
    // "0x000000ff".
    if (f.alternate) {
        switch (type) {
        case 'b': prefix = "0b"; break;
        case 'o': prefix = "0o"; break;
        case 'x': prefix = "0x"; break;
        case 'X': prefix = "0X"; break;
        default: break;
        }
    }
    return pad_field(f, sign, prefix, digits, '>');
}

// Rounds the exact fraction instead of a double near it. It takes only '.', an optional '+',
// digits and a final 'f'; for anything else nullopt sends the caller to the float formatter.
std::optional<std::string> format_fraction_fixed(const mpq_class& q, std::string_view spec) {
    if (spec.size() < 3 || spec.front() != '.' || spec.back() != 'f') return std::nullopt;
    std::string_view digits = spec.substr(1, spec.size() - 2);
    if (digits[0] == '+') digits.remove_prefix(1);
    // At most 16 digits remain, which always fit in 64 bits, so the result of read_u64 below needs
    // no check.
    if (digits.empty() || digits.size() >= 17) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    read_u64(digits, n);
    // Longer precisions than the float forms build are left to them (and their overflow).
    if (n > format_precision_limit) return std::nullopt;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(n));
    mpz_class scaled = q.get_num() * scale;
    mpz_class quot, rem;
    // Floor division leaves a remainder from zero up to the denominator for negative values too,
    // so rounding only ever has to step up.
    mpz_fdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), scaled.get_mpz_t(), q.get_den_mpz_t());
    int half = cmp(mpz_class(rem * 2), q.get_den());
    // Ties go to the even quotient. For -1/8 with ".2f", -100 divided by 8 gives -13 with
    // remainder 4, an exact tie; -13 is odd, so it steps to -12 and prints "-0.12".
    if (half > 0 || (half == 0 && mpz_odd_p(quot.get_mpz_t()))) ++quot;
    std::string d = mpz_class(abs(quot)).get_str(10);
    // Leading zeros guarantee one digit before the point: "12" with two decimals becomes "012" and
    // then "0.12".
    if (d.size() <= n) d.insert(0, n + 1 - d.size(), '0');
    std::string out;
    // A negative fraction that rounds to zero keeps its minus, so -1/1000 with ".2f" prints
    // "-0.00".
    if (quot < 0 || (quot == 0 && q < 0)) out += '-';
    if (n == 0) {
        out += d;
    } else {
        out.append(d, 0, d.size() - n);
        out += '.';
        out.append(d, d.size() - n);
    }
    return out;
}

} // namespace qo
