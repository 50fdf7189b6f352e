#include "platform/vehicle/vehicle.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(DrivingControl);
ENGINE_REGISTER(BusController);
ENGINE_REGISTER(DrivingCamera);

void DrivingControl::describe(Schema<DrivingControl>& s) {
    s.property(
        "role", "string",
        [](const DrivingControl& c) {
            static const char* names[] = {"throttle", "brake", "left", "right", "steer"};
            return Value(names[static_cast<int>(c.role)]);
        },
        [](DrivingControl& c, const Value& v) {
            static const std::pair<const char*, Role> roles[] = {{"throttle", Role::Throttle},
                                                                 {"brake", Role::Brake},
                                                                 {"left", Role::Left},
                                                                 {"right", Role::Right},
                                                                 {"steer", Role::Steer}};
            if (v.is_string())
                for (auto& [n, r] : roles)
                    if (v.as_string() == n) {
                        c.role = r;
                        return;
                    }
            throw FieldError("role is one of throttle, brake, left, right, steer");
        });
    s.field("value", &DrivingControl::value);
}

void DrivingControl::on_live_changed(bool live) {
    auto& list = world().system<VehicleKit>().controls_;
    std::erase(list, Ref<DrivingControl>(this));
    if (live) list.emplace_back(this);
}

bool VehicleKit::set_control_scheme(int scheme) {
    if (scheme < 0 || scheme > 3) return false;
    scheme_ = scheme;
    return true;
}

void BusController::update() {
    // Only controls that are live (their overlay shown) count.
    throttle_ = brake_ = steering_ = 0;
    for (auto& ref : world().system<VehicleKit>().live_controls()) {
        DrivingControl* d = ref.get();
        if (!d) continue;
        switch (d->role) {
        case DrivingControl::Role::Throttle:
            throttle_ = std::max(throttle_, d->value);
            break;
        case DrivingControl::Role::Brake:
            brake_ = std::max(brake_, d->value);
            break;
        case DrivingControl::Role::Left:
            steering_ -= d->value;
            break;
        case DrivingControl::Role::Right:
        case DrivingControl::Role::Steer:
            steering_ += d->value;
            break;
        }
    }
    steering_ = std::clamp(steering_, -1.0, 1.0);
    if (!engine_running) throttle_ = 0;
}

void BusController::describe(Schema<BusController>& s) {
    s.field("engine_running", &BusController::engine_running);
    s.field("max_engine_force", &BusController::max_engine_force);
    s.field("max_brake_force", &BusController::max_brake_force);
    s.field("max_steer_angle", &BusController::max_steer_angle);
    s.field("wheels", &BusController::wheels);
    s.state("throttle", &BusController::throttle_);
    s.state("brake", &BusController::brake_);
    s.state("steering", &BusController::steering_);
}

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
    s.state("view", &DrivingCamera::view_);
    s.state("switch_counter", &DrivingCamera::counter_);
    s.op("ChangeCamera", &DrivingCamera::ChangeCamera);
}

} // namespace engine
