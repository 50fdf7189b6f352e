/*
 * Halts and restarts a scripted vehicle from its trigger events, and works the barriers it passes.
 * The bus or a hold marker entering calls drive(false) and the bus leaving calls drive(true),
 * which switches the waypoint follower and the tyre spinners together. Tyre_Rotate and
 * Bus_go3_1_Tyre turn tyres only and leave the follower as it is.
 */
#include "game/bus/stop_ai.h"

#include "game/bus/road.h"
#include "platform/components/motion.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

namespace {
// Precondition: the tyre carries a TyreSpinner on the object itself, not on a child.
void spin(engine::Object& tyre, bool on) {
    tyre.get_component<engine::TyreSpinner>()->set_enabled(on);
}
} // namespace

void StopAI::start() {
    if (!instance) instance = this;
}

void StopAI::on_trigger_enter(engine::Collider& other) {
    engine::Object& o = other.object();
    if (o.compare_tag(road::kBarrier))
        road::open_barrier(o);
    else if (o.compare_tag(road::kHoldMarker) || o.compare_tag(road::kBus))
        drive(false);
}

// Leaving a hold marker releases nothing: the bus passing by, or a "StartAI" zone, does.
void StopAI::on_trigger_exit(engine::Collider& other) {
    // Closing a gate runs as a sequence because it waits two seconds before disabling the
    // animator, and this callback can't wait.
    engine::Object& o = other.object();
    if (o.compare_tag(road::kBus))
        drive(true);
    else if (o.compare_tag(road::kBarrier))
        start_sequence(road::close_barrier(o), "on_trigger_exit");
}

// Tyres hidden at this moment are passed over and keep the spinner state they had.
void StopAI::drive(bool on) {
    object().get_component<engine::WaypointFollower>()->set_enabled(on);
    for (auto* tyres : {&busGo_2_Tyre, &bus_go2_1_tyre, &bus_go3_1_tyre, &bus_go4_1_tyre})
        for (auto& tyre : *tyres)
            if (tyre->active_in_hierarchy()) spin(*tyre, on);
}

void StopAI::Tyre_Rotate() {
    for (auto& tyre : bus_go2_1_tyre)
        spin(*tyre, true);
}

void StopAI::Bus_go3_1_Tyre() {
    for (auto& tyre : bus_go3_1_tyre)
        if (tyre->active_in_hierarchy()) spin(*tyre, true);
}

void StopAI::describe(engine::Schema<StopAI>& s) {
    s.static_field("instance", &StopAI::instance);
    s.field("busGo_2_Tyre", &StopAI::busGo_2_Tyre);
    s.field("bus_go2_1_tyre", &StopAI::bus_go2_1_tyre);
    s.field("bus_go3_1_tyre", &StopAI::bus_go3_1_tyre);
    s.field("bus_go4_1_tyre", &StopAI::bus_go4_1_tyre);
    s.op("Tyre_Rotate", &StopAI::Tyre_Rotate);
    s.op("Bus_go3_1_Tyre", &StopAI::Bus_go3_1_Tyre);
}

ENGINE_REGISTER(StopAI);

} // namespace game
