#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/vehicle/vehicle.h"

namespace engine {

ENGINE_REGISTER(Autopilot);

namespace {

double ground_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

void Autopilot::update() {
    Object* p = path.get();
    BusController* bus = object().get_component<BusController>().get();
    if (!p || !bus) return;
    Object& self = object();
    int count = static_cast<int>(p->child_count());
    while (next_ < count &&
           ground_distance(self.position(), p->child(static_cast<std::size_t>(next_)).position()) <
               std::max(reach, 0.1))
        ++next_;
    double v = bus->speed();
    if (next_ >= count) {
        finished_ = true;
        return press(0, 1, 0);
    }
    Vec3 target = p->child(static_cast<std::size_t>(next_)).position();
    Vec3 local = self.rotation().conjugate() * (target - self.position());
    double angle = rad2deg(std::atan2(local.x, local.z)); // right of straight ahead is positive
    double max_steer = bus->max_steer_angle > 0 ? bus->max_steer_angle : 30;
    double steer = std::clamp(angle / max_steer, -1.0, 1.0);
    // Slow down for bends and for the last waypoint.
    double want = speed * std::clamp(std::cos(deg2rad(angle)), 0.3, 1.0);
    if (next_ == count - 1)
        want = std::min(want, std::max(1.0, 0.5 * ground_distance(self.position(), target)));
    double err = want - v;
    press(std::clamp(err * 0.5, 0.0, 1.0), err < -1 ? std::clamp(-err * 0.3, 0.0, 1.0) : 0.0, steer);
}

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

void Autopilot::on_disable() {
    press(0, 0, 0);
}

void Autopilot::describe(Schema<Autopilot>& s) {
    s.field("path", &Autopilot::path);
    s.field("speed", &Autopilot::speed);
    s.field("reach", &Autopilot::reach);
    s.state("next_waypoint", &Autopilot::next_);
    s.state("finished", &Autopilot::finished_);
}

} // namespace engine
