#pragma once
// JSON values whose objects keep their member order and whose numbers keep the decimal text
// they were read from, with a depth-limited reader and a compact writer.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qo::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>; // insertion order; repeated keys are kept for the caller to judge

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct NumberText {
    std::string text;
};

class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}
    // Numbers are made with from_double, from_int or number, which say which text is meant.
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) Value(T)
    = delete;

    // A number from a double, written as JSON float text (non-finite becomes null).
    static Value from_double(double d);
    static Value from_int(std::int64_t i);
    // A number that keeps exactly this text (the caller vouches that it is a JSON number).
    static Value number(std::string text);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    bool as_bool() const { return std::get<bool>(v_); }
    const std::string& number_text() const { return std::get<NumberText>(v_).text; }
    // The nearest double to the number text (±inf past the range).
    double as_double() const;
    // True when the number text is an integer literal (no fraction, no exponent).
    bool is_integer_text() const;
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // The first member with this key, or null when there is none (objects only).
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
    // Appends a member (objects only).
    void push(std::string key, Value v) { as_object().emplace_back(std::move(key), std::move(v)); }

    // Byte offset just past this value in the text it was read from (0 when built in code).
    std::uint32_t end_offset() const { return end_; }
    void set_end_offset(std::uint32_t e) { end_ = e; }

    friend bool operator==(const Value& a, const Value& b);

  private:
    std::variant<std::monostate, bool, NumberText, std::string, Array, Object> v_;
    std::uint32_t end_ = 0;
};

// Structural equality; numbers compare by their text ("5" is not "5.0").
bool operator==(const Value& a, const Value& b);

// Gives the first member with this key the value where it stands, or appends the member.
void set_member(Object& object, std::string_view key, Value v);

struct ParseError {
    std::string message;
    std::size_t line = 0;   // 1-based
    std::size_t column = 0; // 1-based, in bytes; 0 when the error is at the start of a line
    // "{message} at line {line} column {column}"
    std::string to_string() const;
};

struct ParseOptions {
    std::size_t max_depth = 128;
};

// Reads one JSON value; only white space may follow it.
std::expected<Value, ParseError> parse(std::string_view text, ParseOptions opts = {});

// The 1-based line and column of a byte offset in a text, as ParseError counts them.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset);

// Compact text: no white space, RFC 8259 escapes, non-ASCII as its UTF-8 bytes.
std::string write(const Value& v);
void write_to(std::string& out, const Value& v);
void write_string(std::string& out, std::string_view s);

} // namespace qo::json
