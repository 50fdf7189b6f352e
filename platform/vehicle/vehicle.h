#pragma once
// The vehicle kit: the player's bus, the driving controls that feed it, the mobile control
// schemes and the driving camera with its six views.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

class Input;

// One on-screen driving control (pedal, button, steering wheel, joystick). Controls live under
// the driving-controls overlay: hiding the overlay takes them away from the bus, and a control
// that goes away lets go of whatever held it.
//
// A finger (pointer press, drag and release on the control's object), the autopilot and the
// driver set `value`; the keyboard feeds the same control through its `key` or `axis`.
class DrivingControl : public Behaviour {
public:
    enum class Role { Throttle, Brake, Left, Right, Steer, Joystick, Reverse };
    Role role = Role::Throttle;
    // The mobile control schemes it belongs to (0 touch buttons, 1 tilt, 2 steering wheel,
    // 3 joystick); empty: all of them. Only the controls of the current scheme drive the bus.
    std::vector<int> schemes;
    std::string key;         // a key that holds a pedal or button down
    std::string axis;        // an input axis that turns a steering control ("Horizontal", "Tilt")
    double drag_range = 100; // pixels of drag for a full turn of a steering wheel or joystick
    double value = 0;        // 0..1 for pedals and buttons, -1..1 (right positive) when steering
    double value_y = 0;      // the joystick's vertical: forward positive, -1..1

    // What the bus reads: the press, or the key or axis when that asks for more.
    double output() const;
    // The key is held down (the keyboard's share of a steering button, which the bus ramps).
    bool key_held() const;
    bool in_scheme(int scheme) const {
        return schemes.empty() || std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
    }

    void on_enable() override;
    void on_disable() override;
    // A control that carries a button presses it as it engages, whatever engages it (a finger,
    // the mouse, its key or axis, the autopilot): its bindings hear every input alike.
    void update() override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;

    static void describe(Schema<DrivingControl>& s);

private:
    // The world's input, read at every frame; it lives as long as the world.
    Input& input() const;
    mutable Input* input_ = nullptr;
    Vec2 origin_;          // where the drag began (pointer positions in pixels, y up)
    bool engaged_ = false; // pressed, held or turned at the last frame
};

// Process-wide settings of the kit.
class VehicleKit : public System {
public:
    explicit VehicleKit(World&) {}
    // 0 touch buttons, 1 tilt, 2 steering wheel, 3 joystick.
    int control_scheme() const { return scheme_; }
    // Values outside 0..3 are refused (returns false, nothing changes).
    bool set_control_scheme(int scheme);
    // The driving controls that are live now, in the order they became live.
    const std::vector<Ref<DrivingControl>>& live_controls() const { return controls_; }
    // Calls f for each live control of the current scheme: those that drive the bus.
    template <class F>
    void for_each_active(F&& f) const {
        for (auto& ref : controls_)
            if (DrivingControl* c = ref.get(); c && c->in_scheme(scheme_)) f(*c);
    }

private:
    friend class DrivingControl;
    int scheme_ = 0;
    std::vector<Ref<DrivingControl>> controls_;
};

class RigidBody;

// How a vehicle drives: its engine, brakes, resistances and steering. The bus and each vehicle
// of the shop carry one (VehicleHandling), so that the chosen vehicle drives as it should.
struct Handling {
    double max_engine_force = 4000;  // newtons at full throttle
    double max_reverse_force = 2000; // newtons with the reverse control fully pressed
    double max_brake_force = 10000;  // newtons with the brake fully pressed
    double max_steer_angle = 30;     // degrees
    // The engine gives full force up to the speed where that reaches `engine_power`, then the
    // force falls as power / speed; a governor fades it out over the last `governor_band` km/h
    // below `top_speed` (backwards: `top_reverse_speed`). 0 turns each of them off.
    double engine_power = 0;      // watts
    double top_speed = 0;         // km/h
    double top_reverse_speed = 0; // km/h
    double governor_band = 4;     // km/h
    // What holds the bus back: rolling resistance (coefficient × weight), air resistance
    // (½ ρ × drag_area × v²) and, with the engine running and no pedal pressed, engine braking.
    double rolling_resistance = 0; // about 0.01 on asphalt
    double drag_area = 0;          // square metres: drag coefficient × frontal area
    double engine_braking = 0;     // newtons
    // The keyboard's steering: a held key turns the wheel at `key_steer_rate` (full locks per
    // second) up to a lock that shrinks with speed; let go, the wheel returns at
    // `key_return_rate`. The circle a held key drives widens from the tightest one at a standstill
    // towards `key_steer_radius` metres (halfway there at `key_steer_ease` km/h), and never
    // corners harder than `key_steer_lateral` m/s². 0 turns either off. Fingers, tilt, wheel,
    // joystick and the autopilot steer in proportion, as they are.
    double key_steer_rate = 1.5;
    double key_return_rate = 2.5;
    double key_steer_radius = 0;
    double key_steer_ease = 20;
    double key_steer_lateral = 0;
};

// A vehicle's handling as a component of its own: the shop's vehicles in the gameplay scene.
class VehicleHandling : public Component {
public:
    Handling handling;
    static void describe(Schema<VehicleHandling>& s);
};

// The player's bus: a raycast vehicle on the rigid body of its object, driven by the live
// driving controls of the current scheme. Wheel objects (children of the bus, without colliders)
// mark where the wheels are at rest and are moved to follow them.
class BusController : public Behaviour {
public:
    bool engine_running = true; // cleared: no drive force; the brakes still work
    Handling handling;          // its fields are the controller's own in the scene
    Refs<Object> wheels;        // four or six wheel objects, the two front ones first
    double wheel_radius = 0.5;
    double suspension_rest_length = 0.3;
    double suspension_stiffness = 20;
    double friction_slip = 10;

    // What the live driving controls ask for this frame.
    double throttle() const { return throttle_; }
    double brake() const { return brake_; }
    double steering() const { return steering_; }
    double reverse() const { return reverse_; }
    // Metres per second along the bus's forward axis.
    double speed() const;
    // The share of full lock a held key reaches at this speed (m/s).
    double key_lock(double speed) const;
    // Newtons: the engine's force at full throttle, and the resistance, at this speed (m/s).
    double drive_force(double speed) const;
    double resistance(double speed) const;

    void awake() override;
    void update() override;
    void on_disable() override;
    static void describe(Schema<BusController>& s);

private:
    // The object's rigid body, asked for many times a frame: kept once found.
    RigidBody* body() const;
    mutable Ref<RigidBody> body_;
    double throttle_ = 0, brake_ = 0, steering_ = 0, reverse_ = 0;
    double key_steer_ = 0;         // the keyboard's share of the steering, ramped
    double wheelbase_ = 0;         // metres between the front and the rear axle
    std::vector<Quat> wheel_rest_; // each wheel object's rotation relative to the bus at rest
};

// The driving camera: views 0 behind the bus, 1 hood, 2 wheel, 3 fixed, 4 cinematic, 5 top.
// Each press of the camera button steps the switch counter until an available view is reached
// (or the counter passes 5, which returns to view 0). Step listeners see every step.
class DrivingCamera : public Behaviour {
public:
    struct Step {
        int counter;   // the counter after this step
        bool selected; // this step selected a view
        int view;      // the view selected (when selected)
    };
    Ref<Object> target; // the bus
    bool use_hood = false, use_wheel = false, use_fixed = false, use_cinematic = false, use_top = false;
    // The objects that carry each view's own component (hood, wheel, fixed, cinematic); the
    // camera takes their place in those views.
    Ref<Object> hood_view, wheel_view, fixed_view, cinematic_view;
    double distance = 8, height = 3; // behind the bus
    double top_height = 25;          // above it

    int view() const { return view_; }
    int switch_counter() const { return counter_; }
    bool available(int view) const;
    // The camera button.
    void ChangeCamera();
    // Listeners run on every step of a switch, in the order added.
    void on_step(std::function<void(const Step&)> f) { listeners_.push_back(std::move(f)); }

    // Places the camera's object for its view, after the bus has moved.
    void late_update() override;
    static void describe(Schema<DrivingCamera>& s);

private:
    int view_ = 0, counter_ = 0;
    std::vector<std::function<void(const Step&)>> listeners_;
    Quat pitch_; // the look down behind the bus, for pitch_for_ = {height, distance}
    double pitch_for_[2] = {0, 0};
    bool pitch_known_ = false;
};

} // namespace engine
