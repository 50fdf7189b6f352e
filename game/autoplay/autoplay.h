#pragma once
// The game played headless, from the start-up screen through the hub and the chosen levels, as
// a person plays it. It presses the screens' own buttons (found by what they are bound to) where
// a finger would, through the UI's hit test; it drives with the bus's autopilot through the live
// driving controls along the route the level's content provides, and watches what shows: panels,
// overlays, story cameras, the zones the bus has entered. It never moves the bus or calls a level
// script. `busgame autoplay` is its command line.
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace engine {
class World;
}

namespace game {

struct AutoplaySettings {
    std::vector<int> levels;  // level numbers (1 to kLevelCount), in the order they are played
    double level_limit = 600; // seconds of game time before a level counts as timed out
    bool skip_stories = true; // press the story scenes' skip buttons, or watch them through
    bool real_time = false;   // pace the run at wall-clock speed
};

struct LevelResult {
    enum class Outcome { NotPlayed, Completed, Failed, TimedOut };
    int level = 0;
    Outcome outcome = Outcome::NotPlayed;
    std::string why = "not played";
    double game_time = 0, real_time = 0;
    int stops_done = 0, stops = 0, voices = 0, missing = 0;

    // "completed", "failed: why", "timed out after ...".
    std::string result() const;
};

struct AutoplayReport {
    std::vector<LevelResult> levels; // one per level chosen, in the same order
    std::string hub;                 // "hub after the run: level buttons unlocked: ..."
    std::string stopped;             // why the run stopped before its end; empty when it did not
};

// Plays from the world's build index 0. A line per step goes to `log`; every trace event to
// `trace` (a JSON object a line) when it is given.
AutoplayReport autoplay(engine::World& world, const AutoplaySettings& settings, std::ostream& log,
                        std::ostream* trace);

// What the run watch reports as autoplay runs (panels, overlays, the level; docs/replays.md).
engine::Value autoplay_watch();

// Whether a clip is a spoken one: the sound director's voice prompts and the story scenes' lines.
bool voice_line(const std::string& clip);

// "1-3, 5, 7-10"; "none" for an empty list.
std::string level_list(const std::vector<int>& levels);

} // namespace game
