/*
 * Moves objects a little each frame, scaled by the clock's delta time. A follower spends its
 * frame's distance across as many waypoints as it covers, while a spinner multiplies a cached turn
 * onto the local rotation.
 */
#include "platform/components/motion.h"

#include <cmath>
#include <cstring>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(WaypointFollower);
ENGINE_REGISTER(TyreSpinner);

void WaypointFollower::update() {
    Object* p = path.get();
    int count = p ? static_cast<int>(p->child_count()) : 0;
    if (count == 0 || finished_) return;
    double step = speed * clock().delta_time();
    Object& self = object();
    // Each waypoint is reached at most once a frame, so that a looped path whose points all
    // coincide cannot hold the frame forever.
    for (int reached = 0; step > 0 && reached <= count;) {
        // Checked before child() is called, so the index stays valid even if the path has lost
        // children since the last frame.
        if (next_ >= count) {
            if (!loop) {
                finished_ = true;
                break;
            }
            next_ = 0;
        }
        Vec3 target = p->child(static_cast<std::size_t>(next_)).position();
        Vec3 to = target - self.position();
        double dist = to.length();
        if (dist <= step) {
            self.set_position(target);
            // Distance left over carries on to the next waypoint: with a step of 3 and a point 2
            // away, 1 remains.
            step -= dist;
            ++next_;
            ++reached;
        } else {
            // Here dist exceeds a positive step, so the division is never by zero.
            Vec3 dir = to * (1.0 / dist);
            self.set_position(self.position() + dir * step);
            // Yaw only: 0 faces +z, 90 faces +x, and any climb is ignored.
            if (face_forward) self.set_rotation(Quat::euler(0, rad2deg(std::atan2(dir.x, dir.z)), 0));
            step = 0;
        }
    }
}

void WaypointFollower::describe(Schema<WaypointFollower>& s) {
    s.field("path", &WaypointFollower::path);
    s.field("speed", &WaypointFollower::speed);
    s.field("loop", &WaypointFollower::loop);
    s.field("face_forward", &WaypointFollower::face_forward);
    s.state("next_waypoint", &WaypointFollower::next_);
    s.state("finished", &WaypointFollower::finished_);
}

void TyreSpinner::update() {
    double dt = clock().delta_time();
    Vec3 angles{speed.x * dt, speed.y * dt, speed.z * dt};
    if (!step_known_ || std::memcmp(&angles, &step_angles_, sizeof angles) != 0) {
        step_ = Quat::euler(angles);
        step_angles_ = angles;
        step_known_ = true;
    }
    Object& o = object();
    o.set_local_rotation(o.local_rotation() * step_);
}

} // namespace engine
