#pragma once
#include "platform/components/lights_camera.h"
#include "platform/core/behaviour.h"

namespace game {

// A camera on a configurable joint that turns with horizontal input, within two limits.
class HoodCamera : public engine::Behaviour {
public:
    double rotationSpeed = 2; // degrees per unit of input
    double minXRotation = -10;
    double maxXRotation = -15;
    engine::Ref<engine::ConfigurableJoint> joint; // the own object's, found at start

    void start() override;
    void update() override;

    static void describe(engine::Schema<HoodCamera>& s) {
        s.field("rotationSpeed", &HoodCamera::rotationSpeed);
        s.field("minXRotation", &HoodCamera::minXRotation);
        s.field("maxXRotation", &HoodCamera::maxXRotation);
        s.field("joint", &HoodCamera::joint);
    }
};

// An orbit camera around a target, for showing a vehicle: dragged by mouse or touch, with an
// optional idle spin. The drag flags are shared by every instance.
class RG_RotateAround : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    double distance = 10;
    double xSpeed = 250;
    double ySpeed = 120;
    double yMinLimit = -20;
    double yMaxLimit = 80;
    double rotationSpeed = 0; // idle spin factor
    double x = 0;             // yaw, degrees
    double y = 0;             // pitch, degrees
    engine::Vec3 position;
    engine::Quat rotation;
    static inline bool isDrag = false;
    static inline bool isMousePressed = false;
    double counter = 0; // seconds counted after a long drag was released
    engine::Vec3 mouseUpPosition;
    engine::Vec3 mouseDownPosition;
    double xMouseMoved = 0;
    double yMouseMoved = 0;

    // Wraps once by a full turn either way, then clamps, the lower bound first.
    static double ClampAngle(double angle, double min, double max);

    void start() override;
    void update() override;
    void late_update() override;
    void on_pointer_down(const engine::PointerEvent& e) override;
    void on_drag(const engine::PointerEvent& e) override;
    void on_pointer_up(const engine::PointerEvent& e) override;
    void StartCounting();

    static void describe(engine::Schema<RG_RotateAround>& s) {
        s.field("target", &RG_RotateAround::target);
        s.field("distance", &RG_RotateAround::distance);
        s.field("xSpeed", &RG_RotateAround::xSpeed);
        s.field("ySpeed", &RG_RotateAround::ySpeed);
        s.field("yMinLimit", &RG_RotateAround::yMinLimit);
        s.field("yMaxLimit", &RG_RotateAround::yMaxLimit);
        s.field("rotationSpeed", &RG_RotateAround::rotationSpeed);
        s.field("x", &RG_RotateAround::x);
        s.field("y", &RG_RotateAround::y);
        s.field("position", &RG_RotateAround::position);
        s.field("rotation", &RG_RotateAround::rotation);
        s.static_field("isDrag", &RG_RotateAround::isDrag);
        s.static_field("isMousePressed", &RG_RotateAround::isMousePressed);
        s.field("counter", &RG_RotateAround::counter);
        s.field("mouseUpPosition", &RG_RotateAround::mouseUpPosition);
        s.field("mouseDownPosition", &RG_RotateAround::mouseDownPosition);
        s.field("xMouseMoved", &RG_RotateAround::xMouseMoved);
        s.field("yMouseMoved", &RG_RotateAround::yMouseMoved);
        s.op("StartCounting", &RG_RotateAround::StartCounting);
    }

private:
    void place();
    // Two fingers on a phone are a pinch, never a drag.
    void end_drag_on_pinch() const;
    engine::Vec3 pointer_position(const engine::PointerEvent& e) const;
};

} // namespace game
