/*
 * Parses JSON text into a tree of Value objects and writes such a tree back as compact JSON.
 * Numbers are kept as text, so a parsed number is written out digit for digit as it came in.
 * Parsing is recursive descent: the first character of a value picks the method, and arrays and
 * objects call back into the same step for their contents. These methods share one cursor and one
 * error, and the first failure passes up as false until parse returns it. Writing walks the tree
 * by kind and appends to a single string.
 */
#include "qo/text/json.hpp"

#include "qo/text/num.hpp"
#include "qo/text/utext.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace qo::json {

// JSON has no spelling for infinity or NaN, so these become null.
Value Value::from_double(double d) {
    if (!std::isfinite(d)) return Value();
    return number(json_float_text(d));
}

Value Value::from_int(std::int64_t i) { return number(std::to_string(i)); }

// The text is stored unchecked and write_to later emits it as it stands, so callers must pass a
// valid JSON number.
Value Value::number(std::string text) {
    Value v;
    v.v_ = NumberText{std::move(text)};
    return v;
}

double Value::as_double() const {
    const std::string& t = number_text();
    // strtod maps overflow to ±HUGE_VAL and underflow to 0, which is what a reader wants here.
    return std::strtod(t.c_str(), nullptr);
}

// Judges the spelling, not the value: "-7" counts as an integer, "1.0" and "1e3" do not. It says
// nothing about range, so a number of thirty digits passes as well.
bool Value::is_integer_text() const {
    const std::string& t = number_text();
    return t.find_first_of(".eE") == std::string::npos;
}

// Members are searched in stored order. The parser keeps repeated keys, and the first of them is
// the one found here.
const Value* Value::find(std::string_view key) const {
    for (const auto& [k, v] : as_object())
        if (k == key) return &v;
    return nullptr;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

// An existing key keeps its position and gets the new value; a new key goes to the end, so setting
// members does not reorder what is written.
void set_member(Object& object, std::string_view key, Value v) {
    for (auto& [k, value] : object) {
        if (k == key) {
            value = std::move(v);
            return;
        }
    }
    object.emplace_back(std::string(key), std::move(v));
}

// Numbers are equal only when spelled alike: "1", "1.0" and "1e0" all differ.
bool operator==(const NumberText& a, const NumberText& b);
bool operator==(const NumberText& a, const NumberText& b) { return a.text == b.text; }

std::string ParseError::to_string() const { return fmt::format("{} at line {} column {}", message, line, column); }

// Lines count from 1 and the column is the number of bytes since the last newline. Given an offset
// just past a byte, the column is therefore that byte's position counted from 1. An offset beyond
// the end stops at the end.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
    std::size_t line = 1, col = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 0;
        } else {
            ++col;
        }
    }
    return {line, col};
}

namespace {

// Each parsing method starts with pos_ on the first byte of its construct and on success leaves it
// just past the last one. On failure it returns false with err_ set. Many branches advance pos_
// right before fail so that the offending byte counts as read: "[1,]" is reported at column 4, the
// closing bracket.
class Parser {
  public:
    Parser(std::string_view text, ParseOptions opts) : s_(text), opts_(opts) {}

    std::expected<Value, ParseError> run() {
        Value v;
        if (!value(v, 0)) return std::unexpected(err_);
        skip_ws();
        // Only whitespace may follow the value, so "1 2" is an error, not a first result with a
        // remainder.
        if (pos_ < s_.size()) {
            ++pos_;
            fail("trailing characters");
            return std::unexpected(err_);
        }
        return v;
    }

  private:
    std::string_view s_;
    ParseOptions opts_;
    std::size_t pos_ = 0;
    ParseError err_;

    // Errors point at the last byte read, as line and column.
    bool fail(std::string_view msg) {
        auto [l, c] = line_column(s_, pos_);
        err_ = ParseError{std::string(msg), l, c};
        return false;
    }

    // Just the four whitespace bytes JSON allows; a form feed, for instance, ends up as "expected
    // value".
    void skip_ws() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    // `depth` is the number of arrays and objects around this value. Containers receive it raised
    // by one and pass that on to their contents.
    bool value(Value& out, std::size_t depth) {
        skip_ws();
        if (pos_ >= s_.size()) return fail("EOF while parsing a value");
        char c = s_[pos_];
        bool ok;
        switch (c) {
        // The comma operator sets `out` even after a mismatch. That has no effect, since `ok` is
        // then false and the callers drop the value.
        case 'n': ok = literal("null"), out = Value(); break;
        case 't': ok = literal("true"), out = Value(true); break;
        case 'f': ok = literal("false"), out = Value(false); break;
        case '"': {
            std::string str;
            ok = string(str);
            if (ok) out = Value(std::move(str));
            break;
        }
        case '[': ok = array(out, depth + 1); break;
        case '{': ok = object(out, depth + 1); break;
        default:
            if (c == '-' || utext::is_ascii_digit(c)) {
                ok = number(out);
            } else {
                ++pos_;
                return fail("expected value");
            }
        }
        // Recorded before the caller skips whitespace, so the offset is directly behind the
        // value's last byte.
        if (ok) out.set_end_offset(static_cast<std::uint32_t>(pos_));
        return ok;
    }

    // Does not look at what follows the word. For "nullx" this succeeds, and the caller then
    // rejects the x.
    bool literal(std::string_view word) {
        for (char w : word) {
            if (pos_ >= s_.size()) return fail("EOF while parsing a value");
            if (s_[pos_] != w) {
                ++pos_;
                return fail("expected value");
            }
            ++pos_;
        }
        return true;
    }

    bool number(Value& out) {
        std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size()) return fail("EOF while parsing a value");
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller then
        // stumbles over the 1.
        if (s_[pos_] == '0') {
            ++pos_;
        } else if (utext::is_ascii_digit(s_[pos_])) {
            while (pos_ < s_.size() && utext::is_ascii_digit(s_[pos_])) ++pos_;
        } else {
            ++pos_;
            return fail("invalid number");
        }
        // A decimal point needs a digit behind it, and so does an exponent after its optional
        // sign: "1.", "1.e5" and "1e+" are all refused.
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (pos_ >= s_.size()) return fail("EOF while parsing a value");
            if (!utext::is_ascii_digit(s_[pos_])) {
                ++pos_;
                return fail("invalid number");
            }
            while (pos_ < s_.size() && utext::is_ascii_digit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ >= s_.size()) return fail("EOF while parsing a value");
            if (!utext::is_ascii_digit(s_[pos_])) {
                ++pos_;
                return fail("invalid number");
            }
            while (pos_ < s_.size() && utext::is_ascii_digit(s_[pos_])) ++pos_;
        }
        out = Value::number(std::string(s_.substr(start, pos_ - start)));
        return true;
    }

    // Reads exactly four hex digits, the highest first: "00e9" gives 14 * 16 + 9 = 233. A wrong
    // character is already consumed when fail runs, so the error points at it.
    bool hex4(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= s_.size()) return fail("EOF while parsing a string");
            char c = s_[pos_++];
            int d;
            if (utext::is_ascii_digit(c))
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return fail("invalid escape");
            out = out * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // Expects pos_ on the opening quote, which it skips without looking, and appends the decoded
    // text to `out`.
    bool string(std::string& out) {
        ++pos_; // opening quote
        while (true) {
            if (pos_ >= s_.size()) return fail("EOF while parsing a string");
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
            // test below would take them for control characters.
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) {
                ++pos_;
                return fail("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) return fail("EOF while parsing a string");
                char e = s_[pos_++];
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                            return fail("unexpected end of hex escape");
                        pos_ += 2;
                        std::uint32_t lo;
                        if (!hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
                        // Each half carries ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utext::append(out, static_cast<char32_t>(cp));
                    break;
                }
                default: return fail("invalid escape");
                }
                continue;
            }
            // Copies a whole character at a time. A length of zero means the bytes here form no
            // valid one, so malformed text cannot get into a Value.
            std::size_t n = utext::valid_length(s_, pos_);
            if (n == 0) {
                ++pos_;
                return fail("invalid unicode code point");
            }
            out.append(s_.substr(pos_, n));
            pos_ += n;
        }
    }

    bool array(Value& out, std::size_t depth) {
        // Checked before the contents are read, which bounds the recursion. With max_depth 2, the
        // third bracket of "[[[" fails.
        if (depth > opts_.max_depth) {
            ++pos_;
            return fail("recursion limit exceeded");
        }
        ++pos_;
        Array items;
        skip_ws();
        // The empty array is settled here, so the loop can demand a value on every pass.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            out = Value(std::move(items));
            return true;
        }
        while (true) {
            Value v;
            if (!value(v, depth)) return false;
            items.push_back(std::move(v));
            skip_ws();
            if (pos_ >= s_.size()) return fail("EOF while parsing a list");
            char c = s_[pos_++];
            if (c == ']') break;
            if (c != ',') return fail("expected `,` or `]`");
            skip_ws();
            // Without this test the bracket after a comma would still be refused, but by value()
            // and as "expected value".
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return fail("trailing comma");
            }
        }
        out = Value(std::move(items));
        return true;
    }

    bool object(Value& out, std::size_t depth) {
        if (depth > opts_.max_depth) {
            ++pos_;
            return fail("recursion limit exceeded");
        }
        ++pos_;
        Object members;
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            out = Value(std::move(members));
            return true;
        }
        while (true) {
            skip_ws();
            if (pos_ >= s_.size()) return fail("EOF while parsing an object");
            // string() skips its first byte unseen, so the quote has to be confirmed here.
            if (s_[pos_] != '"') {
                ++pos_;
                return fail("key must be a string");
            }
            std::string key;
            if (!string(key)) return false;
            skip_ws();
            if (pos_ >= s_.size()) return fail("EOF while parsing an object");
            if (s_[pos_++] != ':') return fail("expected `:`");
            Value v;
            if (!value(v, depth)) return false;
            // Repeated keys are all kept in source order, neither merged nor refused.
            members.emplace_back(std::move(key), std::move(v));
            skip_ws();
            if (pos_ >= s_.size()) return fail("EOF while parsing an object");
            char c = s_[pos_++];
            if (c == '}') break;
            if (c != ',') return fail("expected `,` or `}`");
            skip_ws();
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return fail("trailing comma");
            }
        }
        out = Value(std::move(members));
        return true;
    }
};

} // namespace

// Strings and numbers are copied out of `text`, so it has to live only for the duration of this
// call.
std::expected<Value, ParseError> parse(std::string_view text, ParseOptions opts) { return Parser(text, opts).run(); }

// Escapes the quote, the backslash and control characters below 0x20. Other bytes, including those
// of non-ASCII characters, pass through unchanged and are not checked for validity.
void write_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Appends to `out` without clearing it, which lets nested values share one buffer. No whitespace
// is added, and object members keep their stored order.
void write_to(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::Number: out += v.number_text(); break;
    case Kind::String: write_string(out, v.as_string()); break;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const Value& e : v.as_array()) {
            if (!first) out += ',';
            first = false;
            write_to(out, e);
        }
        out += ']';
        break;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [k, e] : v.as_object()) {
            if (!first) out += ',';
            first = false;
            write_string(out, k);
            out += ':';
            write_to(out, e);
        }
        out += '}';
        break;
    }
    }
}

std::string write(const Value& v) {
    std::string out;
    write_to(out, v);
    return out;
}

} // namespace qo::json
