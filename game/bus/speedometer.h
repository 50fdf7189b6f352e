#pragma once
// The dashboard's speed readout: the bus's speed along its heading, in whole km/h, written on
// this object's text each frame ("0 km/h" while it stands, reversing counts as speed too).
#include "platform/core/behaviour.h"

namespace game {

class Speedometer : public engine::Behaviour {
public:
    engine::Ref<engine::Object> bus; // the object with the bus's rigid body

    void update() override;

    static void describe(engine::Schema<Speedometer>& s) { s.field("bus", &Speedometer::bus); }
};

} // namespace game
