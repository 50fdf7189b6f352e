/*
 * Rewrites the text from the bus body's forward speed each frame; while the bus or either
 * component is absent, the old text stays.
 */
#include "game/bus/speedometer.h"

#include <cmath>

#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace game {

ENGINE_REGISTER(Speedometer);

void Speedometer::update() {
    auto* text = object().get_component<engine::Text>().get();
    auto* body = bus ? bus->get_component<engine::RigidBody>().get() : nullptr;
    if (!text || !body) return;
    // The sign goes before rounding: -10 m/s gives 36.
    long kmh = std::lround(std::abs(body->forward_speed()) * 3.6);
    text->text = std::to_string(kmh) + " km/h";
}

} // namespace game
