/*
 * Carries driver input through to the physics vehicle and places the camera that watches it. Live
 * controls register themselves with VehicleKit; each frame BusController::update gathers those of
 * the current scheme into throttle, brake, reverse and steering, turns these into forces using its
 * Handling, and hands them to the rigid body. The wheel objects are then moved to the poses the
 * body reports. BusController::awake must have run first, because it describes the wheels to the
 * body and records the rest rotations and wheelbase used later. DrivingCamera follows its target
 * separately, in late_update.
 */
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
ENGINE_REGISTER(VehicleHandling);
ENGINE_REGISTER(DrivingCamera);

namespace {

// Used in both directions by the "role" property, so a new role needs an entry here to be read or
// set by name.
constexpr std::pair<const char*, DrivingControl::Role> kRoles[] = {
    {"throttle", DrivingControl::Role::Throttle}, {"brake", DrivingControl::Role::Brake},
    {"left", DrivingControl::Role::Left},         {"right", DrivingControl::Role::Right},
    {"steer", DrivingControl::Role::Steer},       {"joystick", DrivingControl::Role::Joystick},
    {"reverse", DrivingControl::Role::Reverse}};

// Left and Right are not included: they act as buttons with a value of 0..1, while these two run
// from -1 to 1.
bool steers(DrivingControl::Role r) {
    return r == DrivingControl::Role::Steer || r == DrivingControl::Role::Joystick;
}

constexpr double kGravity = 9.81;   // m/s²
constexpr double kAirDensity = 1.2; // kg/m³
// Below this speed (m/s) the rolling resistance fades out, so that it never pushes a bus at rest.
constexpr double kRollingFade = 0.5;

// Shared by BusController and VehicleHandling, so both expose the same names. A new Handling
// member must be added here to be reachable through either.
constexpr std::pair<const char*, double Handling::*> kHandlingFields[] = {
    {"max_engine_force", &Handling::max_engine_force},
    {"max_reverse_force", &Handling::max_reverse_force},
    {"max_brake_force", &Handling::max_brake_force},
    {"max_steer_angle", &Handling::max_steer_angle},
    {"engine_power", &Handling::engine_power},
    {"top_speed", &Handling::top_speed},
    {"top_reverse_speed", &Handling::top_reverse_speed},
    {"governor_band", &Handling::governor_band},
    {"rolling_resistance", &Handling::rolling_resistance},
    {"drag_area", &Handling::drag_area},
    {"engine_braking", &Handling::engine_braking},
    {"key_steer_rate", &Handling::key_steer_rate},
    {"key_return_rate", &Handling::key_return_rate},
    {"key_steer_radius", &Handling::key_steer_radius},
    {"key_steer_ease", &Handling::key_steer_ease},
    {"key_steer_lateral", &Handling::key_steer_lateral}};

template <class T>
void describe_handling(Schema<T>& s, Handling T::*h) {
    // A copy of the member, not a structured binding: clang before 16 cannot capture those.
    for (const auto& field : kHandlingFields) {
        auto m = field.second;
        s.custom(
            field.first, "float", [h, m](const T& t) { return Value(t.*h.*m); },
            [h, m](T& t, const Value& v, const Resolver& r) { FieldTraits<double>::set(t.*h.*m, v, r); });
    }
}

// 1 well below the top speed, falling to 0 at it (all in km/h).
double governor(double kmh, double top, double band) {
    // A top of zero or less means no limit. With top 80 and band 4, 78 km/h gives 0.5. The floor
    // on band avoids a division by zero.
    if (top <= 0) return 1;
    return std::clamp((top - kmh) / std::max(band, 0.1), 0.0, 1.0);
}

} // namespace

// DrivingControl -------------------------------------------------------------------------

double DrivingControl::output() const {
    Input& in = input();
    if (steers(role)) {
        // The stronger of axis and value wins, whatever its sign: axis -0.3 against value 0.5
        // gives 0.5.
        double a = axis.empty() ? 0.0 : in.axis(axis);
        return std::clamp(std::abs(a) > std::abs(value) ? a : value, -1.0, 1.0);
    }
    return std::clamp(std::max(value, !key.empty() && in.key(key) ? 1.0 : 0.0), 0.0, 1.0);
}

Input& DrivingControl::input() const {
    if (!input_) input_ = &world().system<Input>();
    return *input_;
}

bool DrivingControl::key_held() const {
    return !key.empty() && input().key(key);
}

void DrivingControl::on_enable() {
    world().system<VehicleKit>().controls_.emplace_back(this);
}

// Clearing engaged_ as well makes a key that is still down when the control returns count as a new
// press.
void DrivingControl::on_disable() {
    std::erase(world().system<VehicleKit>().controls_, Ref<DrivingControl>(this));
    value = value_y = 0;
    engaged_ = false;
}

// Finds the moment of engaging, so a control held for many frames presses its button once.
// engaged_ is updated before the scheme check; otherwise a control already held when its scheme
// becomes current would press its button late.
void DrivingControl::update() {
    bool engaged = output() != 0 || value_y != 0;
    bool began = engaged && !engaged_;
    engaged_ = engaged;
    if (!began || !in_scheme(world().system<VehicleKit>().control_scheme())) return;
    if (auto button = object().get_component<Button>()) button->press();
}

// A steering control stays at its value until a drag, since a press alone gives no direction.
void DrivingControl::on_pointer_down(const PointerEvent& e) {
    origin_ = e.position;
    if (!steers(role)) value = 1;
}

// The offset is taken from where the press began, not from the previous drag event: with a range
// of 100, a finger 50 pixels to the right gives 0.5.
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
            // Reached for an unknown name and for a value that is not a string; the role is left
            // as it was.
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

// Only the filter of for_each_active changes. Controls of the former scheme stay registered but no
// longer reach the bus.
bool VehicleKit::set_control_scheme(int scheme) {
    if (scheme < 0 || scheme > 3) return false;
    scheme_ = scheme;
    return true;
}

// BusController ---------------------------------------------------------------------------

RigidBody* BusController::body() const {
    // A copy made from a template starts with the original's: looked for again then.
    RigidBody* rb = body_.get();
    if (!rb || &rb->object() != &object()) {
        body_ = object().get_component<RigidBody>();
        rb = body_.get();
    }
    return rb;
}

double BusController::speed() const {
    RigidBody* rb = body();
    return rb ? rb->forward_speed() : 0.0;
}

// Builds the physics vehicle from where the wheel objects stand. The object must carry a RigidBody
// and each entry of wheels must refer to an object, as both are dereferenced here.
void BusController::awake() {
    Object& bus = object();
    RigidBody& rb = *bus.get_component<RigidBody>();
    // Offsets are brought into the bus's own axes, so its position and heading in the scene do not
    // affect the setup.
    Quat inv = bus.rotation().conjugate();
    VehicleSetup setup;
    setup.rest_length = suspension_rest_length;
    setup.stiffness = suspension_stiffness;
    setup.friction_slip = friction_slip;
    wheel_rest_.clear();
    double front = 0, rear = 0;
    int fronts = 0, rears = 0;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        Object& w = *wheels[i];
        WheelSetup ws;
        // The wheel object marks the wheel's centre at rest; its suspension hangs above it.
        ws.connection = inv * (w.position() - bus.position()) + Vec3{0, suspension_rest_length, 0};
        ws.radius = wheel_radius;
        // The order of wheels decides their job: the first two steer, the rest are driven. A
        // six-wheeler thus has four driven wheels.
        ws.steered = i < 2;
        ws.driven = i >= 2;
        (ws.steered ? front : rear) += ws.connection.z;
        ++(ws.steered ? fronts : rears);
        setup.wheels.push_back(ws);
        wheel_rest_.push_back((inv * w.rotation()).normalized());
    }
    // The distance between the mean z of the front and of the rear wheels: fronts at 2.5 and rear
    // pairs at -1.5 and -2.5 give 4.5. If either group is empty it is 0, which makes key_lock
    // return 1.
    wheelbase_ = fronts && rears ? std::abs(front / fronts - rear / rears) : 0;
    rb.set_vehicle(std::move(setup));
}

double BusController::key_lock(double v) const {
    const Handling& h = handling;
    if (h.max_steer_angle <= 0 || wheelbase_ <= 0) return 1;
    double tightest = wheelbase_ / std::tan(deg2rad(std::min(h.max_steer_angle, 89.0)));
    double radius = tightest;
    if (h.key_steer_radius > tightest) {
        // Converted from km/h to m/s. The fraction below is one half when v equals ease, and the
        // floor keeps it from being 0 / 0 at a standstill.
        double ease = std::max(h.key_steer_ease, 0.1) / 3.6;
        radius += (h.key_steer_radius - tightest) * v * v / (v * v + ease * ease);
    }
    // Cornering acceleration is v² / radius, so this is the smallest radius that stays within the
    // limit.
    if (h.key_steer_lateral > 0) radius = std::max(radius, v * v / h.key_steer_lateral);
    return std::min(1.0, rad2deg(std::atan(wheelbase_ / radius)) / h.max_steer_angle);
}

double BusController::drive_force(double v) const {
    const Handling& h = handling;
    double f = h.max_engine_force;
    // Power is force times speed. With 4000 N and 40 kW the force is flat up to 10 m/s and down to
    // 2000 N at 20 m/s. The test on v keeps a standstill or backward roll at full force.
    if (h.engine_power > 0 && v > 0) f = std::min(f, h.engine_power / v);
    return f * governor(v * 3.6, h.top_speed, h.governor_band);
}

// Returns a magnitude for either direction; update picks the sign. For 10000 kg, a coefficient of
// 0.01 and a drag area of 5 at 20 m/s: 981 N rolling plus 1200 N air.
double BusController::resistance(double v) const {
    const Handling& h = handling;
    RigidBody* rb = body();
    double mass = rb ? rb->mass : 0;
    double s = std::abs(v);
    return h.rolling_resistance * mass * kGravity * std::min(1.0, s / kRollingFade) +
           0.5 * kAirDensity * h.drag_area * s * s;
}

void BusController::update() {
    // The requests are rebuilt from zero each frame. key_steer_ is left alone because it is a ramp
    // that continues from the previous frame.
    throttle_ = brake_ = steering_ = reverse_ = 0;
    double key_dir = 0;
    world().system<VehicleKit>().for_each_active([&](const DrivingControl& d) {
        double v = d.output();
        switch (d.role) {
        case DrivingControl::Role::Throttle:
            // The strongest control wins, so two throttles do not add up.
            throttle_ = std::max(throttle_, v);
            break;
        case DrivingControl::Role::Brake:
            brake_ = std::max(brake_, v);
            break;
        case DrivingControl::Role::Reverse:
            reverse_ = std::max(reverse_, v);
            break;
        case DrivingControl::Role::Left:
            // Reads value, not v: output() already counts a held key as a full 1, which would
            // bypass the ramp. The key goes into key_dir instead, where left and right held
            // together cancel out.
            steering_ -= std::clamp(d.value, 0.0, 1.0);
            if (d.key_held()) key_dir -= 1;
            break;
        case DrivingControl::Role::Right:
            steering_ += std::clamp(d.value, 0.0, 1.0);
            if (d.key_held()) key_dir += 1;
            break;
        case DrivingControl::Role::Steer:
            steering_ += v;
            break;
        case DrivingControl::Role::Joystick:
            steering_ += v;
            // Pulling the stick back brakes; it does not ask for reverse.
            throttle_ = std::max(throttle_, std::clamp(d.value_y, 0.0, 1.0));
            brake_ = std::max(brake_, std::clamp(-d.value_y, 0.0, 1.0));
            break;
        }
    });
    if (!engine_running) throttle_ = reverse_ = 0;
    double v = speed();
    // The keyboard's share: towards the eased lock while a key is held, back to centre when not.
    double target = std::clamp(key_dir, -1.0, 1.0) * key_lock(v);
    // The return rate applies while the wheel heads for centre, including when the opposite key is
    // held. From 0.6 towards -1 the product is negative until the wheel crosses centre; from there
    // the steer rate takes over.
    bool easing = std::abs(target) < std::abs(key_steer_) || target * key_steer_ < 0;
    const Handling& h = handling;
    // At 1.5 locks per second and a 0.02 s frame the step is 0.03. A negative rate counts as 0 and
    // leaves the wheel where it is.
    double step = std::max(easing ? h.key_return_rate : h.key_steer_rate, 0.0) * clock().delta_time();
    key_steer_ += std::clamp(target - key_steer_, -step, step);
    steering_ = std::clamp(steering_ + key_steer_, -1.0, 1.0);
    RigidBody* rb = body();
    if (!rb) return;
    // Speed is negative when backing up, so the reverse governor gets -v: at -5 m/s it sees 18
    // km/h.
    double engine = throttle_ * drive_force(v) -
                    reverse_ * h.max_reverse_force * governor(-v * 3.6, h.top_reverse_speed, h.governor_band);
    double brake = brake_ * h.max_brake_force;
    double resist = resistance(v);
    // Faded near rest like the rolling resistance, and applied only when neither drive pedal is
    // pressed.
    if (engine_running && throttle_ == 0 && reverse_ == 0)
        resist += h.engine_braking * std::min(1.0, std::abs(v) / kRollingFade);
    // Driven wheels ignore the brake while they drive, so the resistance comes off the drive then;
    // otherwise it works as a brake, which never pushes a bus at rest.
    if (engine != 0)
        engine -= v < 0 ? -resist : resist;
    else
        brake += resist;
    rb->set_vehicle_controls(engine, brake, steering_ * h.max_steer_angle);
    // wheel_rest_ was filled in awake, so the second bound covers a list of wheels that has grown
    // since.
    for (std::size_t i = 0; i < wheels.size() && i < wheel_rest_.size(); ++i) {
        Vec3 p;
        Quat q;
        Object* w = wheels[i].get();
        if (w && rb->wheel_pose(i, p, q)) {
            w->set_position(p);
            // The rest rotation is applied first, so a wheel modelled at an angle to the bus keeps
            // that angle as it turns and steers.
            w->set_rotation(q * wheel_rest_[i]);
        }
    }
}

// key_steer_ is cleared too, so steering starts centred when enabled again. The brake is released
// with the rest, so these controls do not hold the bus once it is disabled.
void BusController::on_disable() {
    throttle_ = brake_ = steering_ = reverse_ = key_steer_ = 0;
    if (RigidBody* rb = body()) rb->set_vehicle_controls(0, 0, 0);
}

void BusController::describe(Schema<BusController>& s) {
    s.field("engine_running", &BusController::engine_running);
    describe_handling(s, &BusController::handling);
    s.field("wheels", &BusController::wheels);
    s.field("wheel_radius", &BusController::wheel_radius);
    s.field("suspension_rest_length", &BusController::suspension_rest_length);
    s.field("suspension_stiffness", &BusController::suspension_stiffness);
    s.field("friction_slip", &BusController::friction_slip);
    s.state("throttle", &BusController::throttle_);
    s.state("brake", &BusController::brake_);
    s.state("steering", &BusController::steering_);
    s.state("reverse", &BusController::reverse_);
    s.state("key_steering", &BusController::key_steer_);
    s.property("speed", "float", [](const BusController& b) { return Value(b.speed()); });
    // Read from the kit, so it is the same for each bus in the world, and it has no setter here.
    s.property("control_scheme", "int",
               [](const BusController& b) { return Value(b.world().system<VehicleKit>().control_scheme()); });
}

void VehicleHandling::describe(Schema<VehicleHandling>& s) {
    describe_handling(s, &VehicleHandling::handling);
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

// With only wheel and top available, the first press steps through 1 to 2, the second through 3
// and 4 to 5, and the third reaches 6 and returns to 0. That wrap ends the loop even when no other
// view is available.
void DrivingCamera::ChangeCamera() {
    for (;;) {
        ++counter_;
        // A step that selects nothing still reports the view in use.
        Step step{counter_, false, view_};
        if (counter_ >= 6) {
            counter_ = 0;
            view_ = 0;
            step = {0, true, 0};
        } else if (available(counter_)) {
            view_ = counter_;
            step = {counter_, true, view_};
        }
        // Iterates over a copy, so a listener may add another without disturbing the loop; the new
        // one hears the next step. The members are already updated when listeners run.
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
        // If the view's object is gone, the camera stays where it was.
        if (Object* v = views[view_]->get()) {
            self.set_position(v->position());
            self.set_rotation(v->rotation());
        }
        return;
    }
    // Only the heading is taken from the bus, so the top and following views do not tilt with it
    // on slopes or in bends.
    double yaw = bus->euler_angles().y;
    if (view_ == 5) {
        self.set_position(bus->position() + Vec3{0, top_height, 0});
        self.set_rotation(Quat::euler(90, yaw, 0));
        return;
    }
    // Quat::euler(0, yaw, 0) and Quat::euler(pitch, yaw, 0) term for term, with the turn about y
    // made once and the pitch kept while the height and distance stay.
    static const Quat no_pitch = Quat::axis_angle({1, 0, 0}, 0), no_roll = Quat::axis_angle({0, 0, 1}, 0);
    // The pitch points the camera at the bus's origin: height 3 and distance 8 give atan2(3, 8),
    // about 20.6 degrees down. It is recomputed only when either value changes.
    if (!pitch_known_ || pitch_for_[0] != height || pitch_for_[1] != distance) {
        pitch_ = Quat::axis_angle({1, 0, 0}, rad2deg(std::atan2(height, distance)));
        pitch_for_[0] = height, pitch_for_[1] = distance;
        pitch_known_ = true;
    }
    Quat turn = Quat::axis_angle({0, 1, 0}, yaw);
    Quat heading = turn * no_pitch * no_roll;
    // Forward is positive z, so the negative distance puts the camera behind the bus.
    self.set_position(bus->position() + heading * Vec3{0, height, -distance});
    self.set_rotation(turn * pitch_ * no_roll);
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
