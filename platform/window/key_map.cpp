/*
 * Keeps one fixed table of what keys and controller buttons do, and answers two questions from it:
 * which action a name has, and what the help overlay should say. Both read the same rows, so a
 * changed key or label shows up in lookup and help together. The table is built on the first call
 * and never changes afterwards.
 */
#include "platform/window/key_map.h"

#include <algorithm>
#include <cctype>

namespace engine {

// Rows fill KeyAction by position, so they must follow the order of its fields.
const std::vector<KeyAction>& key_actions() {
    // Driving: arrows or WASD. A key holds its own name, the arrow it stands for and the pedal's
    // name, so a driving control may name any of them ("up", "w" or "throttle").
    static const std::vector<KeyAction> table = {
        {{"up", "w", "pad:righttrigger"}, "throttle", {"up", "throttle"}, "Vertical", 1, {}, false},
        {{"down", "s", "pad:lefttrigger"}, "brake", {"down", "brake"}, "Vertical", -1, {}, false},
        {{"space", "pad:b"}, "brake", {"down", "brake"}, "", 0, {}, false},
        {{"r"}, "reverse", {"r", "reverse"}, "", 0, {}, false},
        {{"left", "a", "pad:dpleft"}, "steer left", {"left"}, "Horizontal", -1, {}, false},
        {{"right", "d", "pad:dpright"}, "steer right", {"right"}, "Horizontal", 1, {}, false},
        {{"h", "pad:x"}, "horn", {}, "", 0, {"Horn"}, false},
        {{"l", "pad:back"}, "headlights", {}, "", 0, {"HeadLights"}, false},
        {{"q", "pad:leftshoulder"}, "left indicator", {}, "", 0, {"Indicator_Left"}, false},
        {{"e", "pad:rightshoulder"}, "right indicator", {}, "", 0, {"Indicator_Right"}, false},
        {{"x", "pad:dpdown"}, "hazard lights", {}, "", 0, {"Indicator_Hazard"}, false},
        {{"c", "pad:y"}, "camera view", {}, "", 0, {"ChangeCamera"}, false},
        {{"f", "pad:dpup"}, "bus door", {}, "", 0, {"Door"}, false},
        {{"m"}, "mirrors", {}, "", 0, {"BusMirrors"}, false},
        {{"return", "pad:a"},
         "start engine, skip, next",
         {},
         "",
         0,
         {"engine", "Skip_Cutscene_*", "next"},
         false},
        {{"escape", "pad:start"}, "pause / resume", {}, "", 0, {"pause", "resume"}, false},
        {{"f1"}, "this help", {}, "", 0, {}, true},
    };
    return table;
}

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // Taking unsigned char matters: tolower is undefined for a negative char, which a non-ASCII
    // byte can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

// Only the argument is lowered, so a table name with a capital would never match. The pointer
// leads into the static table and stays valid; the caller must not free it.
const KeyAction* find_key_action(std::string_view name) {
    std::string n = lower(name);
    // The first row holding the name wins, so a name repeated in a later row would have no effect.
    for (auto& a : key_actions())
        if (std::find(a.names.begin(), a.names.end(), n) != a.names.end()) return &a;
    return nullptr;
}

std::vector<std::string> key_help_lines() {
    std::vector<std::string> lines;
    for (auto& a : key_actions()) {
        std::string keys;
        for (auto& n : a.names) {
            // Controller names are left out here, so the first row reads "Up / W: throttle"; the
            // fixed controller line below must be kept in step with the table by hand.
            if (n.starts_with("pad:")) continue;
            if (!keys.empty()) keys += " / ";
            std::string shown = n;
            shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
            keys += shown;
        }
        lines.push_back(keys + ": " + a.label);
    }
    lines.push_back("Mouse or touch: the buttons and the on-screen driving controls");
    lines.push_back("Controller: left stick steers, triggers drive, A starts, Start pauses");
    return lines;
}

} // namespace engine
