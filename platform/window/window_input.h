#pragma once
// The window's input step: pumps SDL's events at frame step 3 and hands them to the UI's input
// in neutral terms (keys and controller buttons by name, the stick, the mouse and every finger as
// pointers with an id), as Dear ImGui's SDL backend feeds its io. What a key or a pointer does is
// platform/ui's business.
#include <cstdint>
#include <map>
#include <string>

#include "platform/core/math.h"
#include "platform/core/system.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class UiInput;
class UiLayer;
class Window;
class World;

class WindowInput : public System {
public:
    explicit WindowInput(World& world) : world_(world) {}
    ~WindowInput() override;
    void attach(Window* window, UiLayer* ui);
    // Before the window goes: lets go of the controllers and of the window.
    void detach();
    // Losing focus lets go of everything and presses what the key map presses then (on by default).
    void set_pause_on_focus_loss(bool on) { pause_on_focus_loss_ = on; }
    // Off (a replay in the window), only closing the window is taken; nothing reaches the game.
    void set_feed_game(bool on) { feed_game_ = on; }

    void input_step() override;
    bool quit_requested() const { return quit_; }
    bool minimised() const { return minimised_; }

    // The window's size in points.
    Vec2 screen() const;

    // Scripted input, queued as the window's own events (key names as SDL names them).
    bool inject_key(const std::string& name, bool down);
    void inject_click(Vec2 points, bool down);
    // A finger (SDL's finger events, as a touch screen sends them) going down or up.
    void inject_finger(std::int64_t finger, Vec2 points, bool down);

private:
    void handle(const SDL_Event& e);
    void lose_focus();
    UiInput& ui() const;

    World& world_;
    Window* window_ = nullptr;
    UiLayer* layer_ = nullptr;
    std::map<std::int32_t, _SDL_GameController*> pads_;
    bool quit_ = false, minimised_ = false, focused_ = true, pause_on_focus_loss_ = true, feed_game_ = true;
};

} // namespace engine
