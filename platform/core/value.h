#pragma once
// A small JSON-like value: how scene data, the trace and the automation driver talk to the
// engine without the game ever seeing a parser library.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Value {
public:
    enum class Kind { Null, Bool, Int, Float, String, Array, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::Bool), b_(b) {}
    Value(int i) : kind_(Kind::Int), i_(i) {}
    Value(std::int64_t i) : kind_(Kind::Int), i_(i) {}
    Value(std::uint64_t i) : kind_(Kind::Int), i_(static_cast<std::int64_t>(i)) {}
    Value(double f) : kind_(Kind::Float), f_(f) {}
    Value(float f) : kind_(Kind::Float), f_(f) {}
    Value(const char* s) : kind_(Kind::String), s_(s) {}
    Value(std::string s) : kind_(Kind::String), s_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::String), s_(s) {}

    static Value array(std::vector<Value> items = {});
    static Value object();

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Bool; }
    bool is_int() const { return kind_ == Kind::Int; }
    bool is_number() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }
    const char* kind_name() const;

    bool as_bool() const { return b_; }
    std::int64_t as_int() const { return kind_ == Kind::Float ? static_cast<std::int64_t>(f_) : i_; }
    double as_number() const { return kind_ == Kind::Int ? static_cast<double>(i_) : f_; }
    const std::string& as_string() const { return s_; }

    // Arrays.
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    void push_back(Value v) { items_.push_back(std::move(v)); }
    std::size_t size() const { return items_.size(); }

    // Objects keep their members in insertion order.
    const std::vector<std::string>& keys() const { return keys_; }
    const Value* find(std::string_view key) const;
    Value& operator[](std::string_view key);
    // Returns this object, so that Value::object().set("a", 1).set("b", 2) builds one.
    Value& set(std::string_view key, Value v) {
        (*this)[key] = std::move(v);
        return *this;
    }

    bool operator==(const Value& o) const;

private:
    friend class ValueReader; // the parser builds values in place
    Kind kind_ = Kind::Null;
    bool b_ = false;
    std::int64_t i_ = 0;
    double f_ = 0;
    std::string s_;
    std::vector<Value> items_;      // array items, or object member values
    std::vector<std::string> keys_; // object member names, parallel to items_
};

// Compact one-line JSON text.
std::string to_json(const Value& v);
// Throws std::runtime_error with line and column on malformed text, FieldError naming the place
// of an integer past the 64-bit signed range.
Value parse_json(std::string_view text);

} // namespace engine
