#pragma once
#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"

namespace game {

// Creates one copy of the environment template at the origin when the scene starts.
class Environment : public engine::Behaviour {
public:
    engine::Ref<engine::Object> environment;

    void start() override;

    static void describe(engine::Schema<Environment>& s) {
        s.field("environment", &Environment::environment);
    }
};

// Keeps the own object under the player over the ground: the player's x and z, its own height,
// no rotation.
class FollowPlayer : public engine::Behaviour {
public:
    engine::Ref<engine::Object> player;

    void late_update() override;

    static void describe(engine::Schema<FollowPlayer>& s) { s.field("player", &FollowPlayer::player); }
};

// Tells the physics engine that the own collider never collides with the listed ones.
class IgnoreCollisions : public engine::Behaviour {
public:
    engine::Refs<engine::Collider> ignoreCollisionWith;

    void start() override;

    static void describe(engine::Schema<IgnoreCollisions>& s) {
        s.field("ignoreCollisionWith", &IgnoreCollisions::ignoreCollisionWith);
    }
};

} // namespace game
