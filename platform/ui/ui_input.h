#pragma once
// The UI's input: what a window, the automation driver and autoplay tell it in neutral terms
// (pointers going down, moving and up with an id, keys by name, a stick), turned into what the
// game sees. A pointer is captured by what it went down on: a button is pressed when the pointer
// comes up on it again, a slider follows it, a driving control gets its press, drag and release.
// Keys go through the key map (input keys and axes for the driving controls, presses of the
// topmost button bound to an operation). Presses are posted as UI events into the next frame's
// UI step, one path for a finger, a key, the driver's click and autoplay.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/system.h"
#include "platform/ui/layout.h"

namespace engine {

class World;
struct KeyMap;

// What the input side tells the drawing.
struct UiState {
    std::set<const Object*> held; // buttons under a pressed pointer: drawn pressed
    bool help = false;
    bool interstitial = false; // an interstitial advert is up until the player closes it
};

class UiInput : public System {
public:
    static constexpr std::int64_t kMouse = -1; // the mouse's pointer id; fingers count from 0
    static constexpr std::int64_t kClick = -2; // the pointer of click()

    explicit UiInput(World& world) : world_(world) {}

    // The screen in the points pointers come in; headless, the reference screen.
    void set_screen(Vec2 screen) { screen_ = screen; }
    Vec2 screen() const { return screen_; }
    // The UI as it stands on that screen.
    std::vector<UiItem> layout() const;

    void set_key_map(const KeyMap* keys) { keys_ = keys; }
    const KeyMap* key_map() const { return keys_; }
    const UiState& state() const { return state_; }
    UiState& state() { return state_; }

    void pointer_down(std::int64_t id, Vec2 p);
    void pointer_move(std::int64_t id, Vec2 p);
    void pointer_up(std::int64_t id, Vec2 p);
    bool pointer_held(std::int64_t id) const { return pointers_.count(id) > 0; }
    // A key or controller button by name ("up", "pad:a"), down or up.
    void key(const std::string& name, bool down);
    // The controller's stick that steers, -1..1.
    void set_stick(double x) { stick_x_ = x; }
    // Presses the topmost button bound to one of these operations that nothing covers.
    void press_ops(const std::vector<std::string>& ops);
    // Down and up at one point: what a finger's tap does there. The object it reached, or null.
    Object* click(Vec2 p);
    // Lets go of every key and pointer without pressing anything (focus lost, a pad unplugged).
    void release_all();

    // Once a frame after the events: the axes, input keys and touches the game reads.
    void update_input();

private:
    struct Pointer {
        enum class Kind { None, Button, Slider, Control } kind = Kind::None;
        Ref<Object> target;
        Vec2 position, last; // screen points
    };
    void refresh_keys();
    Vec2 reference(Vec2 p) const; // screen points to reference pixels, y up (the controls' frame)
    void slide(const Pointer& ptr);

    World& world_;
    // The scene's objects with live UI rects as of the last layout: walking a big scene on
    // every look costs more than the rest of the layout together.
    mutable const Scene* ui_scene_ = nullptr;
    mutable std::uint64_t ui_changes_ = 0;
    mutable std::vector<UiObject> ui_objects_;
    Vec2 screen_{kReferenceWidth, kReferenceHeight};
    const KeyMap* keys_ = nullptr;
    UiState state_;
    std::set<std::string> held_;       // key and pad button names down now
    std::set<std::string> input_keys_; // input keys we set, to clear them again
    std::map<std::int64_t, Pointer> pointers_;
    double stick_x_ = 0;
    Vec2 mouse_motion_;
    bool touched_ = false; // a finger has been seen
};

} // namespace engine
