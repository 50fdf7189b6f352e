/*
 * Swaps the marker for the second object when something tagged as the bus enters the zone, then
 * destroys the zone two seconds later.
 */
#include "game/bus/checkpoint.h"

#include "game/bus/road.h"
#include "platform/physics/physics.h"

namespace game {

void Checkpoint::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag(road::kBus)) return;
    str->set_active(true);
    checkpoint->set_active(false);
    start_sequence("delay_2sec");
}

engine::Sequence Checkpoint::delay_2sec() {
    co_await engine::wait(2.0);
    object().destroy();
}

ENGINE_REGISTER(Checkpoint);

} // namespace game
