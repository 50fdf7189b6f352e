#pragma once
// Where the UI objects of a scene are on a screen of a given size, in what order they draw and
// which one a pointer or a key reaches. One answer for the window, the renderer, the automation
// driver and autoplay; nothing here draws.
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/render.h"

namespace engine {

class Button;
class DrivingControl;
class Scene;
class Slider;
class Text;

inline constexpr double kReferenceWidth = 1280, kReferenceHeight = 720;
inline constexpr Vec2 kReferenceScreen{kReferenceWidth, kReferenceHeight};

struct ScreenRect {
    double x = 0, y = 0, w = 0, h = 0; // pixels from the top left, y down
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

// Reference pixels to screen pixels: the reference screen fits inside the window.
double ui_scale(Vec2 screen);
ScreenRect place(const UiRect& rect, Vec2 screen);

struct UiItem {
    Object* object = nullptr;
    UiRect* rect = nullptr;
    Button* button = nullptr; // live ones only, likewise below
    Text* text = nullptr;
    Slider* slider = nullptr;
    DrivingControl* control = nullptr; // only when it belongs to the current control scheme
    ScreenRect box;
    bool blocks = false; // a full-screen rect with a background: nothing below it takes presses
    bool interactive() const;
};

// Every live UI rect of the scene's active objects in draw order: by layer, then in the order of
// the object tree (parents before their children).
std::vector<UiItem> layout_ui(Scene& scene, Vec2 screen, int control_scheme);
// An object that carries a live UI rect, with the first component of each kind a layout reads
// (live or not), as found when it had `components` of them: an object never loses one, so
// these stay right until it gains one.
struct UiObject {
    Object* object = nullptr;
    std::size_t order = 0; // its place in the tree
    std::size_t components = 0;
    UiRect* rect = nullptr;
    Button* button = nullptr;
    Text* text = nullptr;
    Slider* slider = nullptr;
    DrivingControl* control = nullptr;
};
// The objects of a scene with live UI rects, in tree order.
std::vector<UiObject> ui_objects(Scene& scene);
// The same layout from such a list: a caller that keeps it while UiRect::live_changes() stands
// still skips the walk of the scene. Entries of objects that gained components are looked again,
// and the list is put in draw order.
std::vector<UiItem> layout_ui(std::vector<UiObject>& ui_objects, Vec2 screen, int control_scheme);

// The topmost opaque full-screen rect: nothing drawn before it (the 3D view, lower layers) can
// be seen. The index into `items`, or -1 for none.
int covering_item(const std::vector<UiItem>& items);

// The item a pointer at `p` reaches: the topmost interactive one under it, unless a blocking
// rect lies above it. Null for none.
const UiItem* hit(const std::vector<UiItem>& items, Vec2 p);

// The item of this button when a finger on the middle of its rect would reach it; null when the
// button is not on screen, greyed, or something above it takes the finger.
const UiItem* reachable(const std::vector<UiItem>& items, const Button& button);

// Whether a binding's operation name matches `pattern`: exact, or a prefix when the pattern
// ends in '*' ("Skip_Cutscene_*").
bool op_matches(std::string_view pattern, std::string_view op);

// The button a key bound to these operations presses: the topmost interactable one bound to any
// of them that no blocking rect covers. Null for none.
const UiItem* button_for_ops(const std::vector<UiItem>& items, const std::vector<std::string>& ops);
// Likewise for one operation with its argument as written ("0", "scene_day"; "" for none).
const UiItem* button_for_binding(const std::vector<UiItem>& items, std::string_view op, std::string_view arg);

// Where the close button of an interstitial advert's overlay is.
ScreenRect interstitial_close(Vec2 screen);

} // namespace engine
