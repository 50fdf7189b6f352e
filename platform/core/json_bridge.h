#pragma once
// Inside platform/ only: parses text into our Value, and converts between Value and nlohmann::json.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace engine {

// Arrays and objects nest at most this deep in anything we parse (scene files, driver lines).
// Converting, copying and walking parsed data recurses with its depth, so a deeper document is
// refused at parsing, with its place, rather than left to overflow the stack later.
inline constexpr int kMaxJsonDepth = 128;

nlohmann::ordered_json to_nlohmann(const Value& v);
// Throws FieldError for an integer past the 64-bit signed range (rather than wrapping it).
Value from_nlohmann(const nlohmann::ordered_json& j);
// A value in parsed text that its type cannot hold; `place` is a JSON pointer ("/" for the root).
struct JsonProblem {
    std::string place;
    std::string what;
};

// Parses strictly, straight into a Value. Malformed text or nesting deeper than kMaxJsonDepth
// throws std::runtime_error "line L, column C: what". An integer past the 64-bit signed range is
// read as null and listed in `out_of_range`; without that list it throws FieldError "place: what".
Value parse_value(std::string_view text, std::vector<JsonProblem>* out_of_range = nullptr);

// The same into nlohmann's document (the driver's commands). On failure, or nesting deeper than
// kMaxJsonDepth, throws std::runtime_error "line L, column C: what".
nlohmann::ordered_json parse_nlohmann(std::string_view text);
// Line and column (1-based) of a byte offset in text.
std::pair<int, int> line_column(std::string_view text, std::size_t offset);

} // namespace engine
