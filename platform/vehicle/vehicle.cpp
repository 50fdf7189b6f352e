#include "platform/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace engine {

ENGINE_REGISTER(DrivingControl);
ENGINE_REGISTER(BusController);
ENGINE_REGISTER(DrivingCamera);

namespace {

constexpr std::pair<const char*, DrivingControl::Role> kRoles[] = {
    {"throttle", DrivingControl::Role::Throttle}, {"brake", DrivingControl::Role::Brake},
    {"left", DrivingControl::Role::Left},         {"right", DrivingControl::Role::Right},
    {"steer", DrivingControl::Role::Steer},       {"joystick", DrivingControl::Role::Joystick},
    {"reverse", DrivingControl::Role::Reverse}};

bool steers(DrivingControl::Role r) {
    return r == DrivingControl::Role::Steer || r == DrivingControl::Role::Joystick;
}

} // namespace

// DrivingControl -------------------------------------------------------------------------

double DrivingControl::output() const {
    Input& in = world().system<Input>();
    if (steers(role)) {
        double a = axis.empty() ? 0.0 : in.axis(axis);
        return std::clamp(std::abs(a) > std::abs(value) ? a : value, -1.0, 1.0);
    }
    return std::clamp(std::max(value, !key.empty() && in.key(key) ? 1.0 : 0.0), 0.0, 1.0);
}

bool DrivingControl::in_scheme(int scheme) const {
    return schemes.empty() || std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

void DrivingControl::on_enable() {
    world().system<VehicleKit>().controls_.emplace_back(this);
}

void DrivingControl::on_disable() {
    std::erase(world().system<VehicleKit>().controls_, Ref<DrivingControl>(this));
    value = value_y = 0;
    engaged_ = false;
}

void DrivingControl::update() {
    bool engaged = output() != 0 || value_y != 0;
    bool began = engaged && !engaged_;
    engaged_ = engaged;
    if (!began || !in_scheme(world().system<VehicleKit>().control_scheme())) return;
    if (auto button = object().get_component<Button>()) button->press();
}

void DrivingControl::on_pointer_down(const PointerEvent& e) {
    origin_ = e.position;
    if (!steers(role)) value = 1;
}

void DrivingControl::on_drag(const PointerEvent& e) {
    if (!steers(role)) return;
    double range = drag_range > 0 ? drag_range : 1;
    value = std::clamp((e.position.x - origin_.x) / range, -1.0, 1.0);
    if (role == Role::Joystick) value_y = std::clamp((e.position.y - origin_.y) / range, -1.0, 1.0);
}

void DrivingControl::on_pointer_up(const PointerEvent&) {
    value = value_y = 0;
}

void DrivingControl::describe(Schema<DrivingControl>& s) {
    s.property(
        "role", "string",
        [](const DrivingControl& c) {
            for (auto& [n, r] : kRoles)
                if (r == c.role) return Value(n);
            return Value();
        },
        [](DrivingControl& c, const Value& v) {
            if (v.is_string())
                for (auto& [n, r] : kRoles)
                    if (v.as_string() == n) {
                        c.role = r;
                        return;
                    }
            throw FieldError("role is one of throttle, brake, left, right, steer, joystick, reverse");
        });
    s.field("schemes", &DrivingControl::schemes);
    s.field("key", &DrivingControl::key);
    s.field("axis", &DrivingControl::axis);
    s.field("drag_range", &DrivingControl::drag_range);
    s.field("value", &DrivingControl::value);
    s.field("value_y", &DrivingControl::value_y);
    s.property("output", "float", [](const DrivingControl& c) { return Value(c.output()); });
}

bool VehicleKit::set_control_scheme(int scheme) {
    if (scheme < 0 || scheme > 3) return false;
    scheme_ = scheme;
    return true;
}

// BusController ---------------------------------------------------------------------------

RigidBody* BusController::body() const {
    return object().get_component<RigidBody>().get();
}

double BusController::speed() const {
    RigidBody* rb = body();
    return rb ? rb->forward_speed() : 0.0;
}

void BusController::awake() {
    Object& bus = object();
    RigidBody& rb = *bus.get_component<RigidBody>();
    Quat inv = bus.rotation().conjugate();
    VehicleSetup setup;
    setup.rest_length = suspension_rest_length;
    setup.stiffness = suspension_stiffness;
    setup.friction_slip = friction_slip;
    wheel_rest_.clear();
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        Object& w = *wheels[i];
        WheelSetup ws;
        // The wheel object marks the wheel's centre at rest; its suspension hangs above it.
        ws.connection = inv * (w.position() - bus.position()) + Vec3{0, suspension_rest_length, 0};
        ws.radius = wheel_radius;
        ws.steered = i < 2;
        ws.driven = i >= 2;
        setup.wheels.push_back(ws);
        wheel_rest_.push_back((inv * w.rotation()).normalized());
    }
    rb.set_vehicle(std::move(setup));
}

void BusController::update() {
    throttle_ = brake_ = steering_ = reverse_ = 0;
    world().system<VehicleKit>().for_each_active([&](const DrivingControl& d) {
        double v = d.output();
        switch (d.role) {
        case DrivingControl::Role::Throttle:
            throttle_ = std::max(throttle_, v);
            break;
        case DrivingControl::Role::Brake:
            brake_ = std::max(brake_, v);
            break;
        case DrivingControl::Role::Reverse:
            reverse_ = std::max(reverse_, v);
            break;
        case DrivingControl::Role::Left:
            steering_ -= v;
            break;
        case DrivingControl::Role::Right:
        case DrivingControl::Role::Steer:
            steering_ += v;
            break;
        case DrivingControl::Role::Joystick:
            steering_ += v;
            throttle_ = std::max(throttle_, std::clamp(d.value_y, 0.0, 1.0));
            brake_ = std::max(brake_, std::clamp(-d.value_y, 0.0, 1.0));
            break;
        }
    });
    steering_ = std::clamp(steering_, -1.0, 1.0);
    if (!engine_running) throttle_ = reverse_ = 0;
    RigidBody* rb = body();
    if (!rb) return;
    rb->set_vehicle_controls(throttle_ * max_engine_force - reverse_ * max_reverse_force,
                             brake_ * max_brake_force, steering_ * max_steer_angle);
    for (std::size_t i = 0; i < wheels.size() && i < wheel_rest_.size(); ++i) {
        Vec3 p;
        Quat q;
        Object* w = wheels[i].get();
        if (w && rb->wheel_pose(i, p, q)) {
            w->set_position(p);
            w->set_rotation(q * wheel_rest_[i]);
        }
    }
}

void BusController::on_disable() {
    throttle_ = brake_ = steering_ = reverse_ = 0;
    if (RigidBody* rb = body()) rb->set_vehicle_controls(0, 0, 0);
}

void BusController::describe(Schema<BusController>& s) {
    s.field("engine_running", &BusController::engine_running);
    s.field("max_engine_force", &BusController::max_engine_force);
    s.field("max_reverse_force", &BusController::max_reverse_force);
    s.field("max_brake_force", &BusController::max_brake_force);
    s.field("max_steer_angle", &BusController::max_steer_angle);
    s.field("wheels", &BusController::wheels);
    s.field("wheel_radius", &BusController::wheel_radius);
    s.field("suspension_rest_length", &BusController::suspension_rest_length);
    s.field("suspension_stiffness", &BusController::suspension_stiffness);
    s.field("friction_slip", &BusController::friction_slip);
    s.state("throttle", &BusController::throttle_);
    s.state("brake", &BusController::brake_);
    s.state("steering", &BusController::steering_);
    s.state("reverse", &BusController::reverse_);
    s.property("speed", "float", [](const BusController& b) { return Value(b.speed()); });
    s.property("control_scheme", "int",
               [](const BusController& b) { return Value(b.world().system<VehicleKit>().control_scheme()); });
}

// DrivingCamera ---------------------------------------------------------------------------

bool DrivingCamera::available(int v) const {
    switch (v) {
    case 0:
        return true;
    case 1:
        return use_hood && hood_view;
    case 2:
        return use_wheel && wheel_view;
    case 3:
        return use_fixed && fixed_view;
    case 4:
        return use_cinematic && cinematic_view;
    case 5:
        return use_top;
    default:
        return false;
    }
}

void DrivingCamera::ChangeCamera() {
    for (;;) {
        ++counter_;
        Step step{counter_, false, view_};
        if (counter_ >= 6) {
            counter_ = 0;
            view_ = 0;
            step = {0, true, 0};
        } else if (available(counter_)) {
            view_ = counter_;
            step = {counter_, true, view_};
        }
        auto listeners = listeners_;
        for (auto& f : listeners)
            f(step);
        if (step.selected) return;
    }
}

void DrivingCamera::late_update() {
    Object* bus = target.get();
    if (!bus) return;
    Object& self = object();
    const Ref<Object>* views[] = {nullptr, &hood_view, &wheel_view, &fixed_view, &cinematic_view};
    if (view_ >= 1 && view_ <= 4) {
        if (Object* v = views[view_]->get()) {
            self.set_position(v->position());
            self.set_rotation(v->rotation());
        }
        return;
    }
    double yaw = bus->euler_angles().y;
    if (view_ == 5) {
        self.set_position(bus->position() + Vec3{0, top_height, 0});
        self.set_rotation(Quat::euler(90, yaw, 0));
        return;
    }
    Quat heading = Quat::euler(0, yaw, 0);
    self.set_position(bus->position() + heading * Vec3{0, height, -distance});
    self.set_rotation(Quat::euler(rad2deg(std::atan2(height, distance)), yaw, 0));
}

void DrivingCamera::describe(Schema<DrivingCamera>& s) {
    s.field("target", &DrivingCamera::target);
    s.field("use_hood", &DrivingCamera::use_hood);
    s.field("use_wheel", &DrivingCamera::use_wheel);
    s.field("use_fixed", &DrivingCamera::use_fixed);
    s.field("use_cinematic", &DrivingCamera::use_cinematic);
    s.field("use_top", &DrivingCamera::use_top);
    s.field("hood_view", &DrivingCamera::hood_view);
    s.field("wheel_view", &DrivingCamera::wheel_view);
    s.field("fixed_view", &DrivingCamera::fixed_view);
    s.field("cinematic_view", &DrivingCamera::cinematic_view);
    s.field("distance", &DrivingCamera::distance);
    s.field("height", &DrivingCamera::height);
    s.field("top_height", &DrivingCamera::top_height);
    s.state("view", &DrivingCamera::view_);
    s.state("switch_counter", &DrivingCamera::counter_);
    s.op("ChangeCamera", &DrivingCamera::ChangeCamera);
}

} // namespace engine
