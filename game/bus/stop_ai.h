#pragma once
// A scripted vehicle that halts for the player's bus: while the bus is inside the vehicle's
// sensor zone, or once the vehicle has touched a hold marker, it stands with its tyres stopped.
#include "platform/core/behaviour.h"

namespace game {

class StopAI : public engine::Behaviour {
public:
    // The first live one to start; the "StartAI" zone starts tyres through it.
    static inline engine::Ref<StopAI> instance;

    engine::Refs<engine::Object> busGo_2_Tyre;
    engine::Refs<engine::Object> bus_go2_1_tyre;
    engine::Refs<engine::Object> bus_go3_1_tyre;
    engine::Refs<engine::Object> bus_go4_1_tyre;

    void start() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    // Spins every tyre of bus_go2_1_tyre, shown or not, so that a hidden one turns once shown.
    void Tyre_Rotate();
    // Spins the shown tyres of bus_go3_1_tyre.
    void Bus_go3_1_Tyre();

    static void describe(engine::Schema<StopAI>& s);

private:
    // The state lives in the follower's enabled flag; the shown tyres follow it.
    void drive(bool on);
};

} // namespace game
