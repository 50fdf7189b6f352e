/*
 * Holds the run-time side of three small scene components, two of which act once at start and one
 * every frame.
 */
#include "game/scenery/scene_props.h"

#include "platform/core/scene.h"

namespace game {

ENGINE_REGISTER(Environment);
ENGINE_REGISTER(FollowPlayer);
ENGINE_REGISTER(IgnoreCollisions);

void Environment::start() {
    object().scene().instantiate(*environment, {0, 0, 0}, engine::Quat::identity());
}

// Writing back the object's own y keeps any height set elsewhere; a player at (4, 9, 7) gives (4,
// own y, 7).
void FollowPlayer::late_update() {
    engine::Vec3 p = player->position();
    object().set_position({p.x, object().position().y, p.z});
    object().set_rotation(engine::Quat::identity());
}

void IgnoreCollisions::start() {
    if (ignoreCollisionWith.empty()) return;
    auto own = object().get_component<engine::Collider>();
    if (!own) return;
    for (auto& other : ignoreCollisionWith)
        engine::ignore_collision(*own, *other);
}

} // namespace game
