/*
 * Searches the game's key table and words it for the help overlay. The pointer find returns leads
 * into the table itself, so it holds only while `actions` is unchanged.
 */
#include "platform/input/key_map.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

const KeyAction* KeyMap::find(std::string_view name) const {
    // Only the name asked for is lowered; names in the table must be lower case already. The first
    // matching row wins.
    std::string n = lower(name);
    for (auto& a : actions)
        if (std::find(a.names.begin(), a.names.end(), n) != a.names.end()) return &a;
    return nullptr;
}

std::vector<std::string> KeyMap::help_lines() const {
    std::vector<std::string> lines;
    for (auto& a : actions) {
        std::string keys;
        for (auto& n : a.names) {
            // Controller names stay out: "up", "w" and "pad:a" show as "Up / W".
            if (n.starts_with("pad:")) continue;
            if (!keys.empty()) keys += " / ";
            std::string shown = n;
            shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
            keys += shown;
        }
        lines.push_back(keys + ": " + a.label);
    }
    lines.insert(lines.end(), notes.begin(), notes.end());
    return lines;
}

} // namespace engine
