/*
 * Turns two kinds of camera from player input. HoodCamera feeds horizontal mouse movement into its
 * joint's target rotation. RG_RotateAround holds yaw and pitch in x and y: pointer events decide
 * whether a drag is running, late_update turns movement or idle spin into angles, and place()
 * derives rotation and position from them. Its drag flags are static, so a press on one instance
 * affects the others.
 */
#include "game/scenery/cameras.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace game {

ENGINE_REGISTER(HoodCamera);
ENGINE_REGISTER(RG_RotateAround);

using engine::Quat;
using engine::Vec3;

void HoodCamera::start() {
    joint = object().get_component<engine::ConfigurableJoint>();
    if (!joint) {
        world().log().error("HoodCamera: no ConfigurableJoint found on " + object().path());
        // update() uses the joint without a check, so the behaviour must not run without one.
        set_enabled(false);
    }
}

void HoodCamera::update() {
    double a = world().system<engine::Input>().axis("Mouse X");
    // Starts from the target's x component, not its angle: the scenes' limits are tuned to that.
    double v = joint->target_rotation.x - a * rotationSpeed;
    // Lower bound first: with the default limits (-10 above -15) this picks -10 or -15.
    if (v < minXRotation)
        v = minXRotation;
    else if (v > maxXRotation)
        v = maxXRotation;
    joint->target_rotation = Quat::axis_angle({1, 0, 0}, v);
}

// With limits -20 and 80, 370 wraps to 10 and is kept, while 800 wraps to 440 and is cut to 80.
double RG_RotateAround::ClampAngle(double angle, double min, double max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

void RG_RotateAround::start() {
    isDrag = false;
    Vec3 e = object().euler_angles();
    // Crossed on purpose: yaw is the turn about the y axis and pitch the turn about the x axis.
    // place() crosses them back.
    x = e.y;
    y = e.x;
    if (auto body = object().get_component<engine::RigidBody>()) body->set_freeze_rotation(true);
    if (target) place();
}

void RG_RotateAround::update() {
    end_drag_on_pinch();
}

void RG_RotateAround::late_update() {
    if (!target) return;
    auto& input = world().system<engine::Input>();
    if (isDrag) {
        if (input.mobile()) {
            if (!input.touches().empty()) {
                engine::Vec2 d = input.touches().front().delta;
                // At xSpeed 250, a touch movement of 10 turns the camera 20 degrees; below, one
                // unit of mouse axis turns it 5.
                x += d.x * xSpeed * 0.008;
                y -= d.y * ySpeed * 0.008;
            }
        } else {
            x += input.axis("Mouse X") * xSpeed * 0.02;
            y -= input.axis("Mouse Y") * ySpeed * 0.02;
        }
    } else {
        // Scaled by frame time, unlike the drag input: rotationSpeed 1 with xSpeed 250 gives 5
        // degrees a second.
        x += rotationSpeed * xSpeed * 0.02 * clock().delta_time();
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    place();
}

void RG_RotateAround::place() {
    rotation = Quat::euler(y, x, 0);
    // Unrotated and at distance 10, the camera sits 10 behind the target on z; the rotation swings
    // that offset around it.
    position = rotation * Vec3{0, 0, -distance} + target->position();
    object().set_rotation(rotation);
    object().set_position(position);
}

void RG_RotateAround::end_drag_on_pinch() const {
    auto& input = world().system<engine::Input>();
    if (input.mobile() && input.touches().size() >= 2) isDrag = false;
}

Vec3 RG_RotateAround::pointer_position(const engine::PointerEvent& e) const {
    auto& input = world().system<engine::Input>();
    engine::Vec2 p =
        input.mobile() && !input.touches().empty() ? input.touches().front().position : e.position;
    return {p.x, p.y, 0};
}

void RG_RotateAround::on_pointer_down(const engine::PointerEvent& e) {
    end_drag_on_pinch();
    mouseDownPosition = pointer_position(e);
    isMousePressed = true;
}

// Cancels the countdown left by an earlier release, which would otherwise end this new drag.
void RG_RotateAround::on_drag(const engine::PointerEvent&) {
    cancel_invoke("StartCounting");
    counter = 0;
    isDrag = true;
}

// A short release ends the drag at once; a long one lets it coast until StartCounting ends it.
void RG_RotateAround::on_pointer_up(const engine::PointerEvent& e) {
    end_drag_on_pinch();
    isMousePressed = false;
    mouseUpPosition = pointer_position(e);
    xMouseMoved = std::abs(mouseUpPosition.x - mouseDownPosition.x);
    yMouseMoved = std::abs(mouseUpPosition.y - mouseDownPosition.y);
    // A long release needs at least 5 on both axes: 40 across and 3 up counts as short.
    if (xMouseMoved < 5 || yMouseMoved < 5)
        isDrag = false;
    else
        invoke_repeating("StartCounting", 0.02, 0.02);
}

void RG_RotateAround::StartCounting() {
    counter += clock().delta_time();
    // At 60 frames a second the first tick adds about 0.017 and ends the drag; shorter frames may
    // need more ticks.
    if (counter > 0.01) isDrag = false;
}

} // namespace game
