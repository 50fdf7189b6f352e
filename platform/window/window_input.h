#pragma once
// The window's input step: pumps SDL's events into the engine at frame step 3. Keys and
// controller buttons go through the key map (input keys and axes for the driving controls,
// presses of the HUD button bound to an operation); the mouse and every finger are pointers on
// the UI (button presses on release, slider drags, the driving controls' press, drag and
// release). Presses are posted as UI events, the path the automation driver's press takes.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/system.h"
#include "platform/render/ui_layout.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class UiLayer;
class Window;
class World;
struct KeyAction;
struct UiState;

class WindowInput : public System {
public:
    explicit WindowInput(World& world) : world_(world) {}
    ~WindowInput() override;
    void attach(Window* window, UiLayer* ui, UiState* state);
    // Before the window goes: lets go of the controllers and of the window.
    void detach();
    // Losing focus lets go of everything and presses the button bound to "pause" (on by default).
    void set_pause_on_focus_loss(bool on) { pause_on_focus_loss_ = on; }
    // Off (a replay in the window), only closing the window is taken; nothing reaches the game.
    void set_feed_game(bool on) { feed_game_ = on; }

    void input_step() override;
    bool quit_requested() const { return quit_; }
    bool minimised() const { return minimised_; }

    // The UI as it stands, in window points.
    Vec2 screen() const;
    std::vector<UiItem> layout() const;

    // Scripted input, queued as the window's own events (key names as SDL names them).
    bool inject_key(const std::string& name, bool down);
    void inject_click(Vec2 points, bool down);
    // A finger (SDL's finger events, as a touch screen sends them) going down or up.
    void inject_finger(std::int64_t finger, Vec2 points, bool down);

private:
    struct Pointer {
        enum class Kind { None, Button, Slider, Control } kind = Kind::None;
        Ref<Object> target;
        Vec2 position, last; // window points
    };
    void handle(const SDL_Event& e);
    void key(const std::string& name, bool down);
    void press_ops(const std::vector<std::string>& ops);
    void pointer_down(std::int64_t id, Vec2 p);
    void pointer_move(std::int64_t id, Vec2 p);
    void pointer_up(std::int64_t id, Vec2 p);
    void release_all();
    void refresh_keys();
    void lose_focus();
    Vec2 reference(Vec2 p) const; // window points to reference pixels, y up (the controls' frame)
    void slide(const Pointer& ptr);

    World& world_;
    Window* window_ = nullptr;
    UiLayer* ui_ = nullptr;
    UiState* state_ = nullptr;
    std::set<std::string> held_;       // key and pad button names down now
    std::set<std::string> input_keys_; // input keys we set, to clear them again
    std::map<std::int64_t, Pointer> pointers_;
    std::map<std::int32_t, _SDL_GameController*> pads_;
    double stick_x_ = 0;
    Vec2 mouse_motion_;
    bool touched_ = false; // a finger has been seen
    bool quit_ = false, minimised_ = false, focused_ = true, pause_on_focus_loss_ = true, feed_game_ = true;
};

} // namespace engine
