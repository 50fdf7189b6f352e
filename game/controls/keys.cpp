/*
 * Builds the table that ties keys and controller buttons to what they do: names held while
 * driving, a signed push on an axis, or ops named by text. Several inputs may share one entry, and
 * an entry may combine a hold with an axis, as the throttle and steering entries do. The table
 * also carries the ops for lost focus and the notes for the player.
 */
#include "game/controls/keys.h"

namespace game {

// The table is a local static: it is built on the first call, and later calls get the same
// constant object. Designated initialisers have to follow the order in which the struct declares
// its fields, so a new field can't be slotted in anywhere. Space and "s" both hold "down" and
// "brake", but only "s" also pushes "Vertical" by -1. Op names such as "Door" are plain text, so
// the compiler won't notice when an op is renamed elsewhere.
const engine::KeyMap& key_map() {
    // Driving: arrows or WASD. A key holds its own name, the arrow it stands for and the pedal's
    // name, so a driving control may name any of them ("up", "w" or "throttle").
    static const engine::KeyMap keys{
        .actions =
            {
                {.names = {"up", "w", "pad:righttrigger"},
                 .label = "throttle",
                 .hold = {"up", "throttle"},
                 .axis = "Vertical",
                 .axis_sign = 1},
                {.names = {"down", "s", "pad:lefttrigger"},
                 .label = "brake",
                 .hold = {"down", "brake"},
                 .axis = "Vertical",
                 .axis_sign = -1},
                {.names = {"space", "pad:b"}, .label = "brake", .hold = {"down", "brake"}},
                {.names = {"r"}, .label = "reverse", .hold = {"r", "reverse"}},
                {.names = {"left", "a", "pad:dpleft"},
                 .label = "steer left",
                 .hold = {"left"},
                 .axis = "Horizontal",
                 .axis_sign = -1},
                {.names = {"right", "d", "pad:dpright"},
                 .label = "steer right",
                 .hold = {"right"},
                 .axis = "Horizontal",
                 .axis_sign = 1},
                {.names = {"h", "pad:x"}, .label = "horn", .press_ops = {"Horn"}},
                {.names = {"l", "pad:back"}, .label = "headlights", .press_ops = {"HeadLights"}},
                {.names = {"q", "pad:leftshoulder"},
                 .label = "left indicator",
                 .press_ops = {"Indicator_Left"}},
                {.names = {"e", "pad:rightshoulder"},
                 .label = "right indicator",
                 .press_ops = {"Indicator_Right"}},
                {.names = {"x", "pad:dpdown"}, .label = "hazard lights", .press_ops = {"Indicator_Hazard"}},
                {.names = {"c", "pad:y"}, .label = "camera view", .press_ops = {"ChangeCamera"}},
                {.names = {"f", "pad:dpup"}, .label = "bus door", .press_ops = {"Door"}},
                {.names = {"m"}, .label = "mirrors", .press_ops = {"BusMirrors"}},
                {.names = {"return", "pad:a"},
                 .label = "start engine, skip, next",
                 .press_ops = {"engine", "Skip_Cutscene_*", "next"}},
                {.names = {"escape", "pad:start"},
                 .label = "pause / resume",
                 .press_ops = {"pause", "resume"}},
                {.names = {"f1"}, .label = "this help", .help = true},
            },
        // Looking away pauses the game the way the player would.
        .focus_lost_ops = {"pause"},
        .notes = {"Mouse or touch: the buttons and the on-screen driving controls",
                  "Controller: left stick steers, triggers drive, A starts, Start pauses"},
    };
    // A reference to the static, so callers may keep it without copying the table.
    return keys;
}

} // namespace game
