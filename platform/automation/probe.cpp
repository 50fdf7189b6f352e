/*
 * Writes the steps of a timed coroutine to the trace and holds a background scene load until it is
 * allowed to activate.
 */
#include "platform/automation/probe.h"

namespace engine {

ENGINE_REGISTER(Probe);

void Probe::mark(const char* step) {
    // Skips building the event when nothing would record it.
    if (!trace().on()) return;
    Value d = Value::object();
    d.set("object", object().path());
    d.set("step", step);
    d.set("real_time", clock().real_time());
    trace().record("probe", std::move(d));
}

Sequence Probe::run() {
    mark("begin");
    co_await wait(game_wait);
    mark("game");
    co_await wait_real(real_wait);
    mark("real");
    target->set_active(!target->active_self());
    mark("end");
}

void Probe::load_held(std::string scene) {
    // A second call replaces the handle, so allow() then reaches only the newer load.
    load_ = world().load_scene_async(scene);
}

void Probe::allow() {
    if (load_) load_->allow_activation = true;
}

void Probe::describe(Schema<Probe>& s) {
    s.field("game_wait", &Probe::game_wait);
    s.field("real_wait", &Probe::real_wait);
    s.field("target", &Probe::target);
    s.op("run", &Probe::run);
    s.op("load_held", &Probe::load_held);
    s.op("allow", &Probe::allow);
}

} // namespace engine
