#pragma once
// Inside platform/ only: converts between our Value and nlohmann::json.
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/value.h"

namespace engine {

// Arrays and objects nest at most this deep in anything we parse (scene files, driver lines).
// Converting, copying and walking parsed data recurses with its depth, so a deeper document is
// refused at parsing, with its place, rather than left to overflow the stack later.
inline constexpr int kMaxJsonDepth = 128;

nlohmann::ordered_json to_nlohmann(const Value& v);
// Throws FieldError for an integer past the 64-bit signed range (rather than wrapping it).
Value from_nlohmann(const nlohmann::ordered_json& j);
// Parses strictly; on failure, or nesting deeper than kMaxJsonDepth, throws
// std::runtime_error "line L, column C: what".
nlohmann::ordered_json parse_nlohmann(std::string_view text);
// Line and column (1-based) of a byte offset in text.
std::pair<int, int> line_column(std::string_view text, std::size_t offset);

} // namespace engine
