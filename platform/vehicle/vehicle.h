#pragma once
// The vehicle kit: the player's bus, the driving controls that feed it, the mobile control
// schemes and the driving camera with its six views.
#include <functional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

// One on-screen driving control (pedal, steering button, wheel, joystick). Controls live under
// the driving-controls overlay: hiding the overlay takes them away from the bus.
class DrivingControl : public Component {
public:
    enum class Role { Throttle, Brake, Left, Right, Steer };
    Role role = Role::Throttle;
    double value = 0; // 0..1 for pedals and buttons, -1..1 for Steer
    static void describe(Schema<DrivingControl>& s);

protected:
    void on_live_changed(bool live) override;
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

private:
    friend class DrivingControl;
    int scheme_ = 0;
    std::vector<Ref<DrivingControl>> controls_;
};

// The player's bus.
class BusController : public Behaviour {
public:
    bool engine_running = true; // cleared: no drive force
    double max_engine_force = 4000;
    double max_brake_force = 200;
    double max_steer_angle = 30; // degrees
    Refs<Object> wheels;         // four or six wheel objects, front ones first

    // What the live driving controls ask for this frame.
    double throttle() const { return throttle_; }
    double brake() const { return brake_; }
    double steering() const { return steering_; }

    void update() override;
    static void describe(Schema<BusController>& s);

private:
    double throttle_ = 0, brake_ = 0, steering_ = 0;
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
    // The objects that carry each view's own component (hood, wheel, fixed, cinematic).
    Ref<Object> hood_view, wheel_view, fixed_view, cinematic_view;

    int view() const { return view_; }
    int switch_counter() const { return counter_; }
    bool available(int view) const;
    // The camera button.
    void ChangeCamera();
    // Listeners run on every step of a switch, in the order added.
    void on_step(std::function<void(const Step&)> f) { listeners_.push_back(std::move(f)); }

    static void describe(Schema<DrivingCamera>& s);

private:
    int view_ = 0, counter_ = 0;
    std::vector<std::function<void(const Step&)>> listeners_;
};

} // namespace engine
