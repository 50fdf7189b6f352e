/*
 * Keeps the latest axes, keys, touches and pointer position, and passes pointer events on to
 * behaviours. Changes follow one path: compare with what is held, tell the recorder if it is
 * listening, then store. Pointer events are recorded without a comparison, and then delivered
 * inside an outside-event scope.
 */
#include "platform/input/input.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

double Input::axis(std::string_view name) const {
    // An unknown name reads as zero and adds no entry.
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0 : it->second;
}

bool Input::key(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second;
}

void Input::set_axis(const std::string& name, double value) {
    auto it = axes_.find(name);
    // An axis not yet in the map goes on to be recorded and stored even when the value is 0.
    if (it != axes_.end() && it->second == value) return;
    if (world_.recording_outside())
        world_.record_outside(Value::object().set("axis", name).set("value", value));
    axes_[name] = value;
}

void Input::clear_axes() {
    if (axes_.empty()) return;
    if (world_.recording_outside()) world_.record_outside(Value::object().set("clear_axes", true));
    axes_.clear();
}

void Input::set_key(const std::string& name, bool down) {
    // An unknown key counts as up, so a first release is stored but not recorded.
    if (key(name) != down && world_.recording_outside())
        world_.record_outside(Value::object().set("key", name).set("down", down));
    keys_[name] = down;
}

void Input::set_touches(std::vector<Touch> t) {
    auto same = [](const Touch& a, const Touch& b) {
        return a.position.x == b.position.x && a.position.y == b.position.y && a.delta.x == b.delta.x &&
               a.delta.y == b.delta.y;
    };
    // The sizes must be compared first: this form of std::equal trusts the second range to be as
    // long as the first. Order counts too, so the same touches in another order are a change.
    if (t.size() == touches_.size() && std::equal(t.begin(), t.end(), touches_.begin(), same)) return;
    if (world_.recording_outside()) {
        Value list = Value::array();
        for (auto& touch : t) {
            Value one = Value::array();
            for (double v : {touch.position.x, touch.position.y, touch.delta.x, touch.delta.y})
                one.push_back(v);
            list.push_back(std::move(one));
        }
        world_.record_outside(Value::object().set("touches", std::move(list)));
    }
    touches_ = std::move(t);
}

void Input::set_mobile(bool m) {
    if (m == mobile_) return;
    if (world_.recording_outside()) world_.record_outside(Value::object().set("mobile", m));
    mobile_ = m;
}

template <class F>
void Input::deliver(Object& target, F&& f) {
    // Gathered before any handler runs, because a handler may add or remove components and upset
    // the loop over them. Each receiver is checked again just before its turn, since an earlier
    // handler may have ended it.
    std::vector<Ref<Behaviour>> receivers;
    for (auto& c : target.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live()) receivers.emplace_back(b);
    for (auto& r : receivers)
        if (Behaviour* b = r.get(); b && b->live())
            world_.guard([&] { return b->type().name + " pointer event"; }, [&] { f(*b); });
}

// A pointer event as a recording holds it: the phase, the object and where.
static Value pointer_event(const char* phase, const Object& target, Vec2 position) {
    return Value::object()
        .set("pointer", phase)
        .set("path", target.scene().reference(target))
        .set("x", position.x)
        .set("y", position.y);
}

void Input::pointer_down(Object& target, Vec2 position) {
    if (world_.recording_outside()) world_.record_outside(pointer_event("down", target, position));
    World::OutsideEvent part(world_);
    // A press starts a movement, so its delta is zero whatever the pointer did before.
    PointerEvent e{position, {}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_pointer_down(e); });
}

void Input::drag(Object& target, Vec2 position) {
    if (world_.recording_outside()) world_.record_outside(pointer_event("drag", target, position));
    World::OutsideEvent part(world_);
    // The delta must be taken before pointer_ is overwritten: from (100, 50) to (103, 48) it is
    // (3, -2). pointer_ is then updated ahead of delivery, so handlers that ask for the position
    // see the new one.
    PointerEvent e{position, {position.x - pointer_.x, position.y - pointer_.y}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_drag(e); });
}

void Input::pointer_up(Object& target, Vec2 position) {
    if (world_.recording_outside()) world_.record_outside(pointer_event("up", target, position));
    World::OutsideEvent part(world_);
    // The release carries the last stretch of movement, which no drag may have reported.
    PointerEvent e{position, {position.x - pointer_.x, position.y - pointer_.y}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_pointer_up(e); });
}

} // namespace engine
