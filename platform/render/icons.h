#pragma once
// The UI's drawn icons ("lock", "play", "wheel", ...): simple shapes that scale with their rect.
#include <string_view>

struct ImDrawList;

namespace engine {

// Draws icon `name` inside the square that fits the rect (x, y, w, h) in `color` (ImGui's packed
// RGBA), turned by `turn` radians (the steering wheel). False for a name it does not know.
bool draw_icon(ImDrawList* dl, std::string_view name, float x, float y, float w, float h, unsigned color,
               float turn = 0);
bool known_icon(std::string_view name);

} // namespace engine
