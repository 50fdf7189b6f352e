#include "game/scenery/flashing_lights.h"

#include <algorithm>

#include "platform/components/lights_camera.h"

namespace game {

ENGINE_REGISTER(light);
ENGINE_REGISTER(policelights);
ENGINE_REGISTER(PoliceLight);
ENGINE_REGISTER(Blinker);

using engine::Object;
using engine::Ref;
using engine::Sequence;

void light::start() {
    start_sequence("liggg1");
}

Sequence light::liggg1() {
    return show(true, "liggg2");
}

Sequence light::liggg2() {
    return show(false, "liggg1");
}

Sequence light::show(bool first_lit, std::string_view next) {
    light1->get_component<engine::Light>()->set_enabled(first_lit);
    light2->get_component<engine::Light>()->set_enabled(!first_lit);
    co_await engine::wait(0.2);
    start_sequence(next);
}

void policelights::start() {
    start_sequence(lights ? "Wait" : "Wait1");
}

// Lit 0.2 s in, dark 0.5 s later, then again.
Sequence policelights::Wait() {
    return pulse(0.5, 0);
}

// A dark lead-in of one pulse's length before the pulse loop; 0.001 is the value it leaves.
Sequence policelights::Wait1() {
    return pulse(0, 0.001);
}

Sequence policelights::pulse(double first, double second) {
    co_await engine::wait_real(0.2);
    set_intensity(first);
    co_await engine::wait_real(0.5);
    set_intensity(second);
    start_sequence("Wait");
}

void policelights::set_intensity(double v) {
    object().get_component<engine::Light>()->intensity = v;
}

void PoliceLight::start() {
    start_sequence("HornLight");
}

void PoliceLight::Light() {
    start_sequence("HornLight");
}

// One cycle: 6 x speed lit and 4 x off dark; the first opening wait leaves both sides as the
// scene set them.
Sequence PoliceLight::HornLight() {
    co_await engine::wait(speed);
    for (int side = 0; side < 2; ++side) {
        Ref<Object> lit = side == 0 ? light_1 : light_2;
        Ref<Object> next = side == 0 ? light_2 : light_1;
        for (int gap = 0; gap < 2; ++gap) {
            lit->set_active(false);
            co_await engine::wait(off);
            lit->set_active(true);
            co_await engine::wait(speed);
        }
        lit->set_active(false);
        next->set_active(true);
        if (side == 0) co_await engine::wait(speed);
    }
    start_sequence("HornLight");
}

void Blinker::on_enable() {
    show(true);
    start_sequence(blink());
}

void Blinker::on_disable() {
    show(false);
}

Sequence Blinker::blink() {
    // Never a zero wait: a lamp with no dark time would spin within one frame.
    for (;;) {
        co_await engine::wait(std::max(on, 0.02));
        show(false);
        co_await engine::wait(std::max(off, 0.02));
        show(true);
    }
}

void Blinker::show(bool lit) {
    for (auto& lamp : lamps)
        if (Object* o = lamp.get()) o->set_active(lit);
}

} // namespace game
