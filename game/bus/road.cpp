/*
 * Works the barrier gates through the integer "move" on their animator, and finds the words for an
 * obstacle that was hit. Opening takes effect in the call; closing is a sequence that the caller
 * has to start.
 */
#include "game/bus/road.h"

#include "platform/components/animation.h"

namespace game::road {

namespace {
constexpr int kOpen = 1;
constexpr int kClose = 2;
constexpr double kClosing = 2.0;

engine::Animator& gate_animator(engine::Object& gate) {
    return *gate.get_component_in_children<engine::Animator>();
}
} // namespace

std::string obstacle_name(const engine::Object& hit) {
    // An Obstacle with empty text is passed over, so the search goes on to its parents.
    for (const engine::Object* o = &hit; o; o = o->parent())
        if (auto d = o->get_component<Obstacle>(); d && !d->what.empty()) return d->what;
    return "an obstacle";
}

void open_barrier(engine::Object& gate) {
    engine::Animator& a = gate_animator(gate);
    // An earlier close leaves the animator disabled, so it is enabled before "move" is set.
    a.set_enabled(true);
    a.set_integer("move", kOpen);
}

engine::Sequence close_barrier(engine::Ref<engine::Object> gate) {
    gate_animator(*gate).set_integer("move", kClose);
    co_await engine::wait(kClosing);
    // Looked up again: the gate may have changed while it came down.
    gate_animator(*gate).set_enabled(false);
}

ENGINE_REGISTER(Obstacle);

} // namespace game::road
