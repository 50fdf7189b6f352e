/*
 * Turns the scene's live UI rects into a flat list of screen boxes, then answers pointer, key and
 * coverage questions from that list. Walking the object tree is kept apart from placing the rects,
 * so a caller can hold on to the walk's result and pay only for the placement. Later items draw
 * over earlier ones, so the searches for a topmost item run from the end of the list. The item
 * pointers they return point into the caller's vector and die with it.
 */
#include "platform/ui/layout.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

double ui_scale(Vec2 screen) {
    // The smaller ratio wins, so the whole reference area fits: 1920x1080 gives 1.5, and 1280x1440
    // gives min(1, 2) = 1.
    return std::min(screen.x / kReferenceWidth, screen.y / kReferenceHeight);
}

// Size and offset scale with ui_scale, while anchor and stretch are fractions of the real screen.
// On 1920x1080 (scale 1.5), a 200x100 rect without stretch, with anchor and pivot at (1, 1) and
// offset (-20, -20), becomes 300x150 with its pivot at (1890, 1050), so its top left is (1590,
// 900).
ScreenRect place(const UiRect& r, Vec2 screen) {
    double s = ui_scale(screen);
    double w = r.size.x * s + r.stretch.x * screen.x, h = r.size.y * s + r.stretch.y * screen.y;
    double px = r.anchor.x * screen.x + r.offset.x * s, py = r.anchor.y * screen.y + r.offset.y * s;
    return {px - r.pivot.x * w, py - r.pivot.y * h, w, h};
}

bool UiItem::interactive() const {
    return (button && button->interactable) || slider || control;
}

namespace {

// The first component of type T, as get_component<T>() finds it, while going over the
// components once for all the kinds a layout reads.
template <class T>
void first_of(Component& c, T*& found) {
    if (!found && c.type().derives(cast_slot<T>(), c,
                                   [](const Component& x) { return dynamic_cast<const T*>(&x) != nullptr; }))
        found = static_cast<T*>(&c);
}

template <class T>
T* if_live(T* c) {
    return c && c->live() ? c : nullptr;
}

void find_parts(UiObject& u) {
    // Keeps only the object and its order. The part pointers must go back to null because first_of
    // fills only empty ones, and the new count tells layout_ui when to look again.
    u = UiObject{u.object, u.order, u.object->components().size()};
    for (auto& c : u.object->components()) {
        first_of(*c, u.rect);
        first_of(*c, u.button);
        first_of(*c, u.text);
        first_of(*c, u.slider);
        first_of(*c, u.control);
    }
}

void collect(Object& o, std::vector<UiObject>& out) {
    // An inactive object ends the walk here, so its children are not visited either.
    if (!o.active_in_hierarchy()) return;
    if (auto rect = o.get_component<UiRect>(); rect && rect->live()) {
        // The list's length before the push serves as the order, which makes it unique within one
        // walk.
        UiObject u{&o, out.size()};
        find_parts(u);
        out.push_back(u);
    }
    for (Object* c : o.children())
        collect(*c, out);
}

} // namespace

std::vector<UiObject> ui_objects(Scene& scene) {
    std::vector<UiObject> objects;
    for (Object* root : scene.roots())
        collect(*root, objects);
    return objects;
}

std::vector<UiItem> layout_ui(std::vector<UiObject>& ui_objects, Vec2 screen, int scheme) {
    // The list is kept in draw order (by layer, then in tree order), sorted again when a layer
    // changed; the items then come out in that order too.
    auto layer = [](const UiObject& u) { return u.rect ? u.rect->layer : 0; };
    auto draw_order = [&](const UiObject& a, const UiObject& b) {
        // Orders are unique within a list, so no two entries tie and the unstable std::sort below
        // still gives one fixed result.
        return std::pair(layer(a), a.order) < std::pair(layer(b), b.order);
    };
    for (UiObject& u : ui_objects)
        if (u.object->components().size() != u.components) find_parts(u);
    if (!std::is_sorted(ui_objects.begin(), ui_objects.end(), draw_order))
        std::sort(ui_objects.begin(), ui_objects.end(), draw_order);
    std::vector<UiItem> items;
    items.reserve(ui_objects.size());
    for (UiObject& u : ui_objects) {
        UiItem item;
        item.rect = if_live(u.rect);
        // A kept list may hold a rect that is no longer live, so this is checked again at each
        // layout.
        if (!item.rect) continue;
        item.object = u.object;
        item.button = if_live(u.button);
        item.text = if_live(u.text);
        item.slider = if_live(u.slider);
        DrivingControl* any_control = if_live(u.control);
        if (any_control && any_control->in_scheme(scheme)) item.control = any_control;
        // A control of another scheme is not on screen at all.
        if (any_control && !item.control) continue;
        item.box = place(*item.rect, screen);
        // One pixel of slack at each edge lets a rect that rounding left slightly short still
        // count as full-screen. A rect with alpha 0 never blocks, whatever its size.
        item.blocks = item.rect->alpha > 0 && item.box.x <= 1 && item.box.y <= 1 &&
                      item.box.x + item.box.w >= screen.x - 1 && item.box.y + item.box.h >= screen.y - 1;
        items.push_back(item);
    }
    return items;
}

std::vector<UiItem> layout_ui(Scene& scene, Vec2 screen, int control_scheme) {
    auto objects = ui_objects(scene);
    return layout_ui(objects, screen, control_scheme);
}

int covering_item(const std::vector<UiItem>& items) {
    // A half-transparent full-screen rect blocks presses but still shows what lies beneath, hence
    // the stricter alpha test here.
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items[std::size_t(i)].blocks && items[std::size_t(i)].rect->alpha >= 1) return i;
    return -1;
}

const UiItem* hit(const std::vector<UiItem>& items, Vec2 p) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Tested before `blocks`, so a full-screen button can itself be hit. An item that is
        // neither interactive nor blocking, such as a plain label, lets the pointer through to
        // what is below.
        if (it->interactive() && it->box.contains(p)) return &*it;
        if (it->blocks) return nullptr;
    }
    return nullptr;
}

const UiItem* reachable(const std::vector<UiItem>& items, const Button& button) {
    for (auto& item : items)
        if (item.button == &button) {
            const UiItem* top = hit(items, item.box.center());
            return top && top->object == item.object ? top : nullptr;
        }
    return nullptr;
}

bool op_matches(std::string_view pattern, std::string_view op) {
    // "Skip_*" matches "Skip_Intro" and also "Skip_" itself; a lone "*" leaves an empty prefix and
    // matches every operation.
    if (!pattern.empty() && pattern.back() == '*')
        return op.starts_with(pattern.substr(0, pattern.size() - 1));
    return pattern == op;
}

const UiItem* button_for_ops(const std::vector<UiItem>& items, const std::vector<std::string>& ops) {
    // The button's place on screen decides, not the order of `ops`: a higher button matching the
    // last pattern beats a lower one matching the first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->button && it->button->interactable)
            for (auto& b : it->button->bindings)
                for (auto& pattern : ops)
                    if (op_matches(pattern, b.op)) return &*it;
        if (it->blocks) return nullptr;
    }
    return nullptr;
}

const UiItem* button_for_binding(const std::vector<UiItem>& items, std::string_view op,
                                 std::string_view arg) {
    // Arguments compare as text: the integer 0 equals "0", and a binding without an argument
    // equals "".
    auto arg_text = [](const Arg& a) {
        return a.kind == Arg::Kind::Int      ? std::to_string(a.i)
               : a.kind == Arg::Kind::String ? a.s
                                             : std::string();
    };
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->button && it->button->interactable)
            for (auto& b : it->button->bindings)
                if (b.op == op && arg_text(b.arg) == arg) return &*it;
        if (it->blocks) return nullptr;
    }
    return nullptr;
}

ScreenRect interstitial_close(Vec2 screen) {
    double s = ui_scale(screen);
    // At scale 1 on a 1280-wide screen the box spans x 1190 to 1260 and y 20 to 90, leaving a
    // margin of 20 at the top and right.
    return {screen.x - 90 * s, 20 * s, 70 * s, 70 * s};
}

} // namespace engine
