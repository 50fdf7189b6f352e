#include "platform/input/input.h"

#include "platform/core/world.h"

namespace engine {

double Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0 : it->second;
}

bool Input::key(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second;
}

template <class F>
void Input::deliver(Object& target, F&& f) {
    std::vector<Ref<Behaviour>> receivers;
    for (auto& c : target.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live()) receivers.emplace_back(b);
    for (auto& r : receivers)
        if (Behaviour* b = r.get(); b && b->live())
            world_.guard([&] { return b->type().name + " pointer event"; }, [&] { f(*b); });
}

void Input::pointer_down(Object& target, Vec2 position) {
    PointerEvent e{position, {}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_pointer_down(e); });
}

void Input::drag(Object& target, Vec2 position) {
    PointerEvent e{position, {position.x - pointer_.x, position.y - pointer_.y}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_drag(e); });
}

void Input::pointer_up(Object& target, Vec2 position) {
    PointerEvent e{position, {position.x - pointer_.x, position.y - pointer_.y}};
    pointer_ = position;
    deliver(target, [&](Behaviour& b) { b.on_pointer_up(e); });
}

} // namespace engine
