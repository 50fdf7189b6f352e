/*
 * Animates a sign with one coroutine that shows one version of each arrow and hides the other,
 * waits, and goes on to the next arrow; after the last step it starts itself again by name.
 */
#include "game/bus/moving_arrows.h"

#include <array>

namespace game {

void MovingArrows::start() {
    start_sequence("load");
}

engine::Sequence MovingArrows::load() {
    using Arrow = engine::Ref<engine::Object> MovingArrows::*;
    struct Versions {
        Arrow first, second;
    };
    static constexpr std::array<Versions, 4> kArrows{{{&MovingArrows::one, &MovingArrows::one_a},
                                                      {&MovingArrows::two, &MovingArrows::two_a},
                                                      {&MovingArrows::three, &MovingArrows::three_a},
                                                      {&MovingArrows::Four, &MovingArrows::Four_a}}};
    // Four steps to the second versions, four steps back.
    static constexpr std::array<bool, 2> kFirstShown{false, true};
    for (bool first_shown : kFirstShown)
        for (const Versions& arrow : kArrows) {
            (this->*arrow.first)->set_active(first_shown);
            (this->*arrow.second)->set_active(!first_shown);
            // The speed is read at each step, so a change counts from the next wait on; at 0.5 the
            // eight steps take about 4 seconds.
            co_await engine::wait(static_cast<double>(speed));
        }
    start_sequence("load");
}

ENGINE_REGISTER(MovingArrows);

} // namespace game
