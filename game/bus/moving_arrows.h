#pragma once
// A sign of four arrows that seem to move: each arrow switches between two versions in turn,
// from the first arrow to the fourth, one step every `speed` seconds.
#include "platform/core/behaviour.h"

namespace game {

class MovingArrows : public engine::Behaviour {
public:
    engine::Ref<engine::Object> one;
    engine::Ref<engine::Object> two;
    engine::Ref<engine::Object> three;
    engine::Ref<engine::Object> Four;
    engine::Ref<engine::Object> one_a;
    engine::Ref<engine::Object> two_a;
    engine::Ref<engine::Object> three_a;
    engine::Ref<engine::Object> Four_a;
    float speed = 0; // seconds per step; 0 steps once a frame

    void start() override;
    // One cycle of eight steps, then a fresh run of itself.
    engine::Sequence load();

    static void describe(engine::Schema<MovingArrows>& s) {
        s.field("one", &MovingArrows::one);
        s.field("two", &MovingArrows::two);
        s.field("three", &MovingArrows::three);
        s.field("Four", &MovingArrows::Four);
        s.field("one_a", &MovingArrows::one_a);
        s.field("two_a", &MovingArrows::two_a);
        s.field("three_a", &MovingArrows::three_a);
        s.field("Four_a", &MovingArrows::Four_a);
        s.field("speed", &MovingArrows::speed);
        s.op("load", &MovingArrows::load);
    }
};

} // namespace game
