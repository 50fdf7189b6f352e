#pragma once
// The windowed game: the engine's frame loop with real frame times, the window's input and
// rendering as its systems, and the tools for runs without a person (screenshots, frame
// statistics, scripted input).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace engine {

class World;
struct KeyMap;

struct PlayOptions {
    WindowOptions window;
    std::vector<std::pair<double, std::string>> screenshots; // seconds of real time, PNG file
    int frames = 0;           // stop after this many frames (0: play until closed)
    bool frame_stats = false; // print frame-time figures at the end
    std::string script;       // a file of timed input events
    std::string scene;        // start here (a build-list name or a scene file) instead of build index 0
    bool pause_on_focus_loss = true;
    double render_scale = 1;           // the 3D view's share of the window's size
    std::string smooth_edges = "auto"; // the 3D view's edges smoothed: on, off, auto (not in software)
    std::string audio_driver;          // SDL's audio driver ("dummy" for none); empty: SDL's choice
    const KeyMap* keys = nullptr;      // what the keys and controller buttons do; null: nothing
    // Set, the run is driven from outside (a replay): called before each frame instead of timing
    // it by the clock, it sets the frame time and feeds the frame's events, and false ends the
    // run; nothing is loaded at the start, and the window's keys and pointers stay out of the game
    // (closing the window still ends it). after_frame runs after each frame.
    std::function<bool()> before_frame;
    std::function<void()> after_frame;
};

// Whether the 3D view is anti-aliased: mode is on, off or auto; auto is on unless gl (the GL's or
// the GPU's name, as the driver tells it) names a software renderer, or is empty (not told).
inline bool software_gl(const std::string& gl) {
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Basic Render Driver"})
        if (gl.find(software) != std::string::npos) return true;
    return false;
}
inline bool antialiasing_wanted(const std::string& mode, const std::string& gl) {
    if (mode != "auto") return mode == "on";
    return !gl.empty() && !software_gl(gl);
}

// One run in the window, a frame at a time: the desktop loops over step(), a browser calls it
// from its own frame callback (its loop must return to the page between frames).
class PlaySession {
public:
    // Both must outlive the session.
    PlaySession(World& world, const PlayOptions& options);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Opens the window and loads the first scene. False when it cannot (without a display or a
    // GL context, one line saying what was tried); finish() then gives the exit code.
    bool start();
    // One frame; false once the run is over (the window closed, the game quit, the frames done).
    bool step();
    // The desktop's pause before the next frame: the game's frame-rate cap, or a slow tick while
    // the window is minimised. A browser paces the frames itself.
    void wait_for_next_frame();
    // Lets go of the window, reports what was asked for and returns the exit code.
    int finish();

private:
    struct State;
    World& world_;
    const PlayOptions& options_;
    std::unique_ptr<State> s_;
    int exit_code_ = 0;
};

// Plays until the window closes, the game quits or the frames are done. Returns the exit code;
// without a display or a GL context prints one line saying what was tried and returns 1.
int play_in_window(World& world, const PlayOptions& options);

} // namespace engine
