#pragma once
// Scripted movement: a waypoint follower moves its object along a path while enabled (disabled,
// it stops where it stands; enabled again, it goes on from there); a tyre spinner turns its
// object about its own axes while enabled.
#include "platform/core/behaviour.h"

namespace engine {

class WaypointFollower : public Behaviour {
public:
    Ref<Object> path;  // its children, in order, are the waypoints
    double speed = 5;  // units per second of game time
    bool loop = false; // start again from the first waypoint after the last
    bool face_forward = true;

    void update() override;
    // Walks the path again from its first waypoint (one put back at its start).
    void restart() {
        next_ = 0;
        finished_ = false;
    }
    int next_waypoint() const { return next_; }
    bool finished() const { return finished_; }

    static void describe(Schema<WaypointFollower>& s);

private:
    int next_ = 0;
    bool finished_ = false;
};

class TyreSpinner : public Behaviour {
public:
    Vec3 speed{360, 0, 0}; // degrees per second about the local x, y and z axes
    void update() override;
    static void describe(Schema<TyreSpinner>& s) { s.field("speed", &TyreSpinner::speed); }

private:
    // The last frame's turn, kept while its angles stay the same bits (a fixed frame time).
    Vec3 step_angles_;
    Quat step_;
    bool step_known_ = false;
};

} // namespace engine
