#pragma once
// Never left falling: a bus that drops out of the world (below `lowest`) is put back on the road
// at the last checkpoint it passed (a ring or a stop's reveal zone; the level's start before
// any), held still for a moment, with a short message.
#include "platform/core/behaviour.h"

namespace game {

class Respawn : public engine::Behaviour {
public:
    double lowest = -20;                 // metres: below this the bus has left the world
    engine::Ref<engine::Object> message; // shown for `message_time` seconds after a respawn
    double message_time = 3;

    int respawns() const { return respawns_; }
    engine::Vec3 last_checkpoint() const { return place_; }

    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& zone) override;
    void HideMessage();

    static void describe(engine::Schema<Respawn>& s);

private:
    engine::Sequence put_back();
    engine::Vec3 place_;
    double yaw_ = 0;
    int respawns_ = 0;
    bool putting_back_ = false;
};

} // namespace game
