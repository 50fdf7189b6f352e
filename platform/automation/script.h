#pragma once
// Timed input for runs without a person (the smoke test, the benchmark): one event a line,
//
//   # comment
//   2.0  key return          tap a key (down, and up 0.1 s later)
//   4.5  hold up 3           hold a key for 3 seconds
//   6.0  click 640 360       click at a point of the 1280x720 reference screen
//   6.0  tap SelectLevel 0   click the middle of the button bound to SelectLevel(0)
//   7.0  touch 1200 600 2    a finger on a point of the reference screen for 2 seconds
//   9.0  screenshot a.png    save the next frame drawn
//   9.5  measure 300         frame statistics over the next 300 frames, then quit
//   12   quit
//
// Times are seconds of real game time from the start. The events go in through the same paths
// as a person's (key, mouse button and motion events of the window).
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct ScriptEvent {
    enum class Kind { Key, Hold, Click, Tap, Touch, Screenshot, Measure, Quit };
    double time = 0;
    Kind kind = Kind::Key;
    std::string name;     // key name, operation, file
    std::string arg;      // tap: the binding's argument ("" for none)
    double x = 0, y = 0;  // click: reference pixels
    double seconds = 0.1; // hold: how long
    int frames = 0;       // measure
};

inline constexpr std::size_t kMaxScriptBytes = 1u << 20;

// Events in time order (stable for equal times). Throws std::runtime_error "file:line: what".
std::vector<ScriptEvent> parse_script(const std::string& text, const std::string& file);
std::vector<ScriptEvent> read_script(const std::filesystem::path& file);

} // namespace engine
