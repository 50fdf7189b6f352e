#include "platform/core/json_bridge.h"

#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/core/schema.h"

namespace engine {

nlohmann::ordered_json to_nlohmann(const Value& v) {
    using K = Value::Kind;
    switch (v.kind()) {
    case K::Null:
        return nullptr;
    case K::Bool:
        return v.as_bool();
    case K::Int:
        return v.as_int();
    case K::Float:
        return v.as_number();
    case K::String:
        return v.as_string();
    case K::Array: {
        auto a = nlohmann::ordered_json::array();
        for (auto& item : v.items())
            a.push_back(to_nlohmann(item));
        return a;
    }
    case K::Object: {
        auto o = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < v.keys().size(); ++i)
            o[v.keys()[i]] = to_nlohmann(v.items()[i]);
        return o;
    }
    }
    return nullptr;
}

Value from_nlohmann(const nlohmann::ordered_json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return j.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw FieldError("integer " + std::to_string(u) + " is out of range");
        return static_cast<std::int64_t>(u);
    }
    case nlohmann::json::value_t::number_float:
        return j.get<double>();
    case nlohmann::json::value_t::string:
        return j.get<std::string>();
    case nlohmann::json::value_t::array: {
        Value a = Value::array();
        for (auto& item : j)
            a.push_back(from_nlohmann(item));
        return a;
    }
    case nlohmann::json::value_t::object: {
        Value o = Value::object();
        for (auto it = j.begin(); it != j.end(); ++it)
            o.set(it.key(), from_nlohmann(it.value()));
        return o;
    }
    default:
        return Value();
    }
}

std::pair<int, int> line_column(std::string_view text, std::size_t offset) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

namespace {

// The byte offset where nesting first goes past kMaxJsonDepth, if it does. Brackets inside
// strings do not count; anything else malformed is left to the parser.
std::optional<std::size_t> too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace

nlohmann::ordered_json parse_nlohmann(std::string_view text) {
    if (auto at = too_deep(text)) {
        auto [line, col] = line_column(text, *at);
        throw std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(col) +
                                 ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // nlohmann reports the byte just past the offending token.
        auto [line, col] = line_column(text, e.byte == 0 ? 0 : e.byte - 1);
        std::string what = e.what();
        auto cut = what.find("syntax error");
        if (cut != std::string::npos) what = what.substr(cut);
        throw std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                                 what);
    }
}

} // namespace engine
