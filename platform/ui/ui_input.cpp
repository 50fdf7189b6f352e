/*
 * Keeps track of held keys and pointers between events and turns them into button presses, slider
 * moves and the input state the game reads. Events that touch game objects are not run on the spot
 * but posted to the world, holding references that are resolved again when they run. Hit tests use
 * screen points with y down, while the game gets reference pixels with y up. While an interstitial
 * is up, new presses can only close it. The axes and touches are published by update_input, which
 * also uses up the movement gathered since its last call.
 */
#include "platform/ui/ui_input.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/key_map.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

namespace {

// Unity-like mouse axes: a tenth of a unit per pixel of movement.
constexpr double kMouseAxisPerPixel = 0.1;

void post_press(World& world, Button* button) {
    // The posted event keeps a reference rather than the raw pointer, since the button may be gone
    // by the time it runs.
    Ref<Button> b(button);
    world.post([b] {
        if (Button* pressed = b.get()) pressed->press();
    });
}

} // namespace

std::vector<UiItem> UiInput::layout() const {
    Scene* scene = world_.scene();
    if (!scene) return {};
    // Asked for, not made: a world without driving controls has no kit yet.
    const VehicleKit* kit = world_.find_system<VehicleKit>();
    // Only the walk is cached. The boxes are computed on every call, so a new screen size or
    // control scheme takes effect without clearing anything.
    if (scene != ui_scene_ || UiRect::live_changes() != ui_changes_) {
        ui_objects_ = ui_objects(*scene);
        ui_scene_ = scene;
        ui_changes_ = UiRect::live_changes();
    }
    return layout_ui(ui_objects_, screen_, kit ? kit->control_scheme() : 0);
}

Vec2 UiInput::reference(Vec2 p) const {
    double k = ui_scale(screen_);
    // Flips y as well as scaling: on a 1920x1080 screen (scale 1.5), the point (960, 270) becomes
    // (640, 540).
    return {p.x / k, (screen_.y - p.y) / k};
}

void UiInput::update_input() {
    Input& in = world_.system<Input>();
    double h = 0, v = 0;
    // Contributions add up before clamping, so keys of opposite sign cancel out, and a key at +1
    // with the stick at +1 still gives 1.
    for (auto& name : held_)
        if (const KeyAction* a = keys_ ? keys_->find(name) : nullptr) {
            if (a->axis == "Horizontal") h += a->axis_sign;
            if (a->axis == "Vertical") v += a->axis_sign;
        }
    in.set_axis("Horizontal", std::clamp(h + stick_x_, -1.0, 1.0));
    in.set_axis("Tilt", std::clamp(h + stick_x_, -1.0, 1.0)); // a desktop has no tilt: the same steering
    in.set_axis("Vertical", std::clamp(v, -1.0, 1.0));
    in.set_axis("Mouse X", mouse_motion_.x * kMouseAxisPerPixel);
    // Screen y grows downwards, so the sign is turned: moving up 10 pixels gives +1.0.
    in.set_axis("Mouse Y", -mouse_motion_.y * kMouseAxisPerPixel);
    // Cleared so that each movement counts in one update only.
    mouse_motion_ = {};
    std::vector<Touch> touches;
    for (auto& [id, p] : pointers_) {
        if (id < 0) continue; // the mouse and clicks are no touches
        Vec2 now = reference(p.position), before = reference(p.last);
        touches.push_back({now, {now.x - before.x, now.y - before.y}});
        // Moved forward only here, not in pointer_move, so the delta covers all movement since the
        // previous update however many move events arrived.
        p.last = p.position;
    }
    in.set_touches(std::move(touches));
    in.set_mobile(touched_); // a touch screen in use: the game's touch gestures apply
}

void UiInput::key(const std::string& name, bool down) {
    // Drops repeats of a key already down and releases of a key not held, so one physical press
    // acts once.
    if (down == (held_.count(name) > 0)) return;
    if (down)
        held_.insert(name);
    else
        held_.erase(name);
    // Done before the advert check, so the input keys stay in step with the held ones even while
    // an advert is up.
    refresh_keys();
    if (!down) return;
    // The advert swallows every key press; only these four names close it.
    if (state_.interstitial) {
        if (name == "escape" || name == "return" || name == "pad:a" || name == "pad:b")
            state_.interstitial = false;
        return;
    }
    const KeyAction* a = keys_ ? keys_->find(name) : nullptr;
    if (!a) return;
    if (a->help) state_.help = !state_.help;
    if (!a->press_ops.empty()) press_ops(a->press_ops);
}

void UiInput::refresh_keys() {
    Input& in = world_.system<Input>();
    // Clears all and sets all again because two held keys may hold the same input key: letting go
    // of one must not release it while the other is still down.
    for (auto& k : input_keys_)
        in.set_key(k, false);
    input_keys_.clear();
    for (auto& name : held_) {
        input_keys_.insert(name);
        if (const KeyAction* a = keys_ ? keys_->find(name) : nullptr)
            for (auto& h : a->hold)
                input_keys_.insert(h);
    }
    for (auto& k : input_keys_)
        in.set_key(k, true);
}

void UiInput::press_ops(const std::vector<std::string>& ops) {
    auto items = layout();
    if (const UiItem* item = button_for_ops(items, ops)) post_press(world_, item->button);
}

void UiInput::slide(const Pointer& ptr) {
    Object* o = ptr.target.get();
    if (!o) return;
    auto rect = o->get_component<UiRect>();
    if (!rect) return;
    ScreenRect box = place(*rect, screen_);
    // A box starting at 100 and 200 wide with the pointer at 150 gives 0.25, or 2.5 on a range of
    // 0 to 10. Past either end the value stays at that end, and a box without width gives 0.
    double t = box.w > 0 ? std::clamp((ptr.position.x - box.x) / box.w, 0.0, 1.0) : 0;
    Ref<Object> target = ptr.target;
    // Only the fraction is captured; the slider's range is read when the event runs.
    world_.post([target, t] {
        if (Object* obj = target.get())
            if (auto s = obj->get_component<Slider>())
                s->set_value(s->min_value + t * (s->max_value - s->min_value));
    });
}

void UiInput::pointer_down(std::int64_t id, Vec2 p) {
    // Nothing in this class sets it back, so one finger is enough to keep the touch mode on.
    if (id >= 0) touched_ = true;
    if (state_.interstitial) {
        if (interstitial_close(screen_).contains(p)) state_.interstitial = false;
        // This pointer is not stored, so its later moves and release are ignored and cannot press
        // what was under the advert.
        return;
    }
    Pointer ptr;
    ptr.position = ptr.last = p;
    auto items = layout();
    if (const UiItem* item = hit(items, p)) {
        ptr.target = Ref<Object>(item->object);
        if (item->control) {
            ptr.kind = Pointer::Kind::Control;
            Ref<Object> target = ptr.target;
            Vec2 at = reference(p);
            world_.post([this, target, at] {
                if (Object* o = target.get()) world_.system<Input>().pointer_down(*o, at);
            });
        } else if (item->slider) {
            ptr.kind = Pointer::Kind::Slider;
            slide(ptr);
        } else {
            // hit returns interactive items only, so one with neither a control nor a slider must
            // have an interactable button.
            ptr.kind = Pointer::Kind::Button;
            state_.held.insert(item->object);
        }
    }
    // Stored even when it hit nothing: such a pointer still feeds the touches or the mouse motion.
    pointers_[id] = ptr;
}

void UiInput::pointer_move(std::int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& ptr = it->second;
    // Must come before the position is overwritten, since the step is measured from it. The mouse
    // moves the axes only while it is held down on no UI item.
    if (id == kMouse && ptr.kind == Pointer::Kind::None)
        mouse_motion_ = mouse_motion_ + Vec2{p.x - ptr.position.x, p.y - ptr.position.y};
    ptr.position = p;
    if (ptr.kind == Pointer::Kind::Control) {
        Ref<Object> target = ptr.target;
        Vec2 at = reference(p);
        world_.post([this, target, at] {
            if (Object* o = target.get()) world_.system<Input>().drag(*o, at);
        });
    } else if (ptr.kind == Pointer::Kind::Slider) {
        slide(ptr);
    }
}

void UiInput::pointer_up(std::int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied because the erase destroys the stored entry, and the rest still needs its kind and
    // target.
    Pointer ptr = it->second;
    pointers_.erase(it);
    Ref<Object> target = ptr.target;
    if (ptr.kind == Pointer::Kind::Control) {
        Vec2 at = reference(p);
        world_.post([this, target, at] {
            if (Object* o = target.get()) world_.system<Input>().pointer_up(*o, at);
        });
    } else if (ptr.kind == Pointer::Kind::Button) {
        Object* o = target.get();
        if (o) state_.held.erase(o);
        // A press counts when the pointer comes up on the button it went down on.
        auto items = layout();
        // The layout is made afresh, so a button hidden or covered since the pointer went down is
        // not pressed.
        const UiItem* item = hit(items, p);
        if (o && item && item->object == o && item->button) post_press(world_, item->button);
    }
}

Object* UiInput::click(Vec2 p) {
    auto items = layout();
    // Worked out before the pointer goes down, because that may close the advert and the click
    // would then seem to have reached the item beneath it.
    const UiItem* item = state_.interstitial ? nullptr : hit(items, p);
    Object* reached = item ? item->object : nullptr;
    pointer_down(kClick, p);
    pointer_up(kClick, p);
    return reached;
}

void UiInput::release_all() {
    held_.clear();
    refresh_keys();
    stick_x_ = 0;
    // pointer_up erases from the map, so the ids are gathered first rather than erasing during the
    // walk.
    std::vector<std::int64_t> ids;
    for (auto& [id, p] : pointers_)
        ids.push_back(id);
    for (auto id : ids) {
        Pointer& p = pointers_[id];
        // Sliders and controls keep their kind, so a driving control still gets its release and is
        // not left pressed.
        p.kind = p.kind == Pointer::Kind::Button ? Pointer::Kind::None : p.kind; // no press on focus loss
        pointer_up(id, p.position);
    }
    // Pointers changed to None skip the branch of pointer_up that removes their button from this
    // set, so it is emptied here.
    state_.held.clear();
}

} // namespace engine
