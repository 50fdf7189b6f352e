#pragma once
// A checkpoint zone on the route: when the bus passes, its marker gives way to a second object
// and the zone removes itself shortly after.
#include "platform/core/behaviour.h"

namespace game {

class Checkpoint : public engine::Behaviour {
public:
    engine::Ref<engine::Object> checkpoint; // the marker, hidden when the bus passes
    engine::Ref<engine::Object> str;        // shown when the bus passes

    void on_trigger_enter(engine::Collider& other) override;
    engine::Sequence delay_2sec();

    static void describe(engine::Schema<Checkpoint>& s) {
        s.field("checkpoint", &Checkpoint::checkpoint);
        s.field("str", &Checkpoint::str);
        s.op("delay_2sec", &Checkpoint::delay_2sec);
    }
};

} // namespace game
