/*
 * Builds, searches and compares JSON-like values, and turns them into text and back through the
 * JSON bridge. An object keeps its names in keys_ and its values in items_ at the same positions,
 * so lookups are linear scans and both vectors must grow together.
 */
#include "platform/core/value.h"

#include "platform/core/json_bridge.h"

namespace engine {

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

Value Value::object() {
    Value v;
    v.kind_ = Kind::Object;
    return v;
}

const char* Value::kind_name() const {
    switch (kind_) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "boolean";
    case Kind::Int:
        return "integer";
    case Kind::Float:
        return "number";
    case Kind::String:
        return "string";
    case Kind::Array:
        return "array";
    case Kind::Object:
        return "object";
    }
    return "?";
}

const Value* Value::find(std::string_view key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    return nullptr;
}

Value& Value::operator[](std::string_view key) {
    // Only a null value turns into an object here. The returned reference lasts until another
    // member is added, since that can move items_.
    if (kind_ == Kind::Null) kind_ = Kind::Object;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return items_[i];
    keys_.emplace_back(key);
    items_.emplace_back();
    return items_.back();
}

bool Value::operator==(const Value& o) const {
    // Int and Float compare by number, so 1 equals 1.0.
    if (is_number() && o.is_number()) return as_number() == o.as_number();
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return b_ == o.b_;
    case Kind::String:
        return s_ == o.s_;
    case Kind::Array:
        return items_ == o.items_;
    case Kind::Object:
        // Insertion order counts: a, b and b, a are different objects.
        return keys_ == o.keys_ && items_ == o.items_;
    default:
        return false;
    }
}

// Bad UTF-8 in game text must not break a trace or an answer: it becomes U+FFFD.
std::string to_json(const Value& v) {
    // Indent -1 keeps the text on one line, and false leaves non-ASCII characters unescaped.
    return to_nlohmann(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Value parse_json(std::string_view text) {
    return parse_value(text);
}

} // namespace engine
