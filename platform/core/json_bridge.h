#pragma once
// Inside platform/ only: converts between our Value and nlohmann::json.
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/value.h"

namespace engine {

nlohmann::ordered_json to_nlohmann(const Value& v);
Value from_nlohmann(const nlohmann::ordered_json& j);
// Parses strictly; on failure throws std::runtime_error "line L, column C: what".
nlohmann::ordered_json parse_nlohmann(std::string_view text);
// Line and column (1-based) of a byte offset in text.
std::pair<int, int> line_column(std::string_view text, std::size_t offset);

} // namespace engine
