#pragma once
// What each key and controller button does, as a table the game supplies: hold input keys (the
// names the driving controls' `key` fields use), push an input axis, or press the topmost button
// bound to an operation. The engine only looks rows up; which operation means what is the game's.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct KeyAction {
    std::vector<std::string> names{};     // "up", "w", "pad:a" (keys lower case, as SDL names them)
    std::string label{};                  // for the help overlay
    std::vector<std::string> hold{};      // input keys held while it is down
    std::string axis{};                   // an input axis it pushes ...
    double axis_sign = 0;                 // ... by this much while down
    std::vector<std::string> press_ops{}; // presses the topmost button bound to one of these
    bool help = false;                    // toggles the help overlay
};

struct KeyMap {
    std::vector<KeyAction> actions{};
    // Pressed when the window loses focus (a player who looks away is paused); may be empty.
    std::vector<std::string> focus_lost_ops{};
    // Lines the help overlay adds after the keys (the mouse, a controller).
    std::vector<std::string> notes{};

    // The action of a key or controller button name (case-insensitive); null for none.
    const KeyAction* find(std::string_view name) const;
    // The help overlay's lines: "keys: what", then the notes.
    std::vector<std::string> help_lines() const;
};

} // namespace engine
