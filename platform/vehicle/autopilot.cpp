/*
 * Steers a bus along a row of waypoints by writing values into the active driving controls, which
 * the bus reads like a player's input. Each update first checks whether the bus was moved from
 * outside, then advances next_ past the waypoints it has reached, and last turns the position of
 * the next one into steering, throttle and brake. The members from_, last_ and next_ carry the
 * progress from frame to frame, so the jump check has to run before last_ is overwritten. Trigger
 * and collision callbacks work apart from this and only record labels.
 */
#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

ENGINE_REGISTER(Autopilot);

namespace {

double ground_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Further than this beyond what the bus could have driven since the last frame is a placement.
constexpr double kJump = 5;

std::string label(const Object& o) {
    return o.tag() + " \"" + o.name() + "\"";
}

} // namespace

int Autopilot::waypoint_count() const {
    const Object* p = path.get();
    return p ? static_cast<int>(p->child_count()) : 0;
}

// next_ is kept, so enabling again resumes at the same waypoint. Clearing placed_ keeps the first
// update from measuring a jump against an old position.
void Autopilot::on_enable() {
    from_ = object().position();
    placed_ = false;
}

// Picks the nearest waypoint from next_ on; of two equally near, the earlier wins. The caller must
// have checked that path is set.
void Autopilot::skip_behind() {
    Object& p = *path;
    Object& self = object();
    int count = static_cast<int>(p.child_count());
    int best = next_;
    double nearest = std::numeric_limits<double>::infinity();
    for (int j = next_; j < count; ++j) {
        double d = ground_distance(self.position(), p.child(static_cast<std::size_t>(j)).position());
        if (d < nearest) nearest = d, best = j;
    }
    if (best < count) {
        // The conjugate rotation brings the offset into the bus's own axes, where positive z is
        // ahead.
        Vec3 local = self.rotation().conjugate() *
                     (p.child(static_cast<std::size_t>(best)).position() - self.position());
        if (local.z < 0) ++best; // the marker stands just past it: drive on to the next
    }
    next_ = best;
    // The new leg starts where the bus was put down, so the line test in update does not use a leg
    // from before the jump.
    from_ = self.position();
}

void Autopilot::update() {
    Object* p = path.get();
    BusController* bus = object().get_component<BusController>().get();
    if (!p || !bus) return;
    Object& self = object();
    Vec3 here = self.position();
    double v = bus->speed();
    // At 10 m/s and a 0.02 s frame the limit is 10 * 0.02 * 2 + 5 = 5.4 m.
    if (placed_ && ground_distance(here, last_) > std::abs(v) * clock().delta_time() * 2 + kJump)
        skip_behind();
    last_ = here;
    placed_ = true;
    int count = static_cast<int>(p->child_count());
    // Passed: close enough, or already beyond the line across the leg at the waypoint (a wide
    // bend that misses it by more than `reach` must not turn back for it).
    while (next_ < count) {
        Vec3 at = p->child(static_cast<std::size_t>(next_)).position();
        Vec3 leg{at.x - from_.x, 0, at.z - from_.z};
        // The dot product is positive once the bus is past the waypoint along the leg. For a leg
        // from (0, 0) to (0, 10) and a bus at (6, 11) it is 10, so the waypoint counts as passed
        // from 6 m away. A leg of 0.1 m or less gives no usable direction.
        bool beyond = std::hypot(leg.x, leg.z) > 0.1 && (here.x - at.x) * leg.x + (here.z - at.z) * leg.z > 0;
        if (ground_distance(here, at) >= std::max(reach, 0.1) && !beyond) break;
        from_ = at;
        ++next_;
    }
    finished_ = next_ >= count;
    if (finished_ || hold) return press(0, 1, 0);
    Vec3 target = p->child(static_cast<std::size_t>(next_)).position();
    Vec3 local = self.rotation().conjugate() * (target - here);
    double angle = rad2deg(std::atan2(local.x, local.z)); // right of straight ahead is positive
    // Steering is a share of full lock: 15 degrees off with a 30 degree limit gives 0.5.
    double max_steer = bus->handling.max_steer_angle > 0 ? bus->handling.max_steer_angle : 30;
    double steer = std::clamp(angle / max_steer, -1.0, 1.0);
    // Slow down for bends and for the last waypoint.
    double want = speed * std::clamp(std::cos(deg2rad(angle)), 0.3, 1.0);
    // Half the remaining distance as speed: 5 m/s at 10 m. The floor of 1 m/s keeps the bus
    // creeping until the waypoint counts as passed.
    if (next_ == count - 1) want = std::min(want, std::max(1.0, 0.5 * ground_distance(here, target)));
    double err = want - v;
    // Full throttle from 2 m/s too slow. The brake starts only beyond 1 m/s too fast (0.6 at 2 m/s
    // over); in between the bus coasts, which avoids flicking between pedals.
    press(std::clamp(err * 0.5, 0.0, 1.0), err < -1 ? std::clamp(-err * 0.3, 0.0, 1.0) : 0.0, steer);
}

// Steering is split by sign for the two buttons: -0.4 gives Left 0.4 and Right 0.
void Autopilot::press(double throttle, double brake, double steer) {
    world().system<VehicleKit>().for_each_active([&](DrivingControl& c) {
        switch (c.role) {
        case DrivingControl::Role::Throttle:
            c.value = throttle;
            break;
        case DrivingControl::Role::Brake:
            c.value = brake;
            break;
        case DrivingControl::Role::Reverse:
            c.value = 0;
            break;
        case DrivingControl::Role::Left:
            c.value = std::max(0.0, -steer);
            break;
        case DrivingControl::Role::Right:
            c.value = std::max(0.0, steer);
            break;
        case DrivingControl::Role::Steer:
            c.value = steer;
            break;
        case DrivingControl::Role::Joystick:
            c.value = steer;
            c.value_y = throttle - brake;
            break;
        }
    });
}

// Written values stay in the controls, so they are let go here; no further update would do it.
void Autopilot::on_disable() {
    press(0, 0, 0);
}

void Autopilot::on_trigger_enter(Collider& zone) {
    const Object& o = zone.object();
    if (o.tag().empty()) return; // reveal zones and checkpoint rings carry no tag
    last_zone_tag_ = o.tag();
    last_zone_ = label(o);
}

// An untagged or vanished object leaves the previous record in place.
void Autopilot::on_collision_enter(const Collision& contact) {
    const Object* o = contact.other.get();
    if (!o || o->tag().empty()) return;
    last_hit_tag_ = o->tag();
    last_hit_ = label(*o);
}

void Autopilot::describe(Schema<Autopilot>& s) {
    s.field("path", &Autopilot::path);
    s.field("speed", &Autopilot::speed);
    s.field("reach", &Autopilot::reach);
    s.field("hold", &Autopilot::hold);
    s.state("next_waypoint", &Autopilot::next_);
    s.state("finished", &Autopilot::finished_);
    s.state("last_zone", &Autopilot::last_zone_);
    s.state("last_hit", &Autopilot::last_hit_);
}

} // namespace engine
