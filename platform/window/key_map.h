#pragma once
// What each key and controller button does, in one table: hold input keys (the names the
// driving controls' `key` fields use), push an input axis, or press the HUD button bound to an
// operation. The window only looks this up; which button means what stays in the scene data.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct KeyAction {
    std::vector<std::string> names;     // "up", "w", "pad:a" (keys lower case, as SDL names them)
    std::string label;                  // for the help overlay
    std::vector<std::string> hold;      // input keys held while it is down
    std::string axis;                   // an input axis it pushes ...
    double axis_sign = 0;               // ... by this much while down
    std::vector<std::string> press_ops; // presses the topmost button bound to one of these
    bool help = false;                  // toggles the help overlay
};

const std::vector<KeyAction>& key_actions();
// The action of a key or controller button name (case-insensitive); null for none.
const KeyAction* find_key_action(std::string_view name);

// The help overlay's lines: "keys: what".
std::vector<std::string> key_help_lines();

} // namespace engine
