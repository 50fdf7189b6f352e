/*
 * Drives a simulated bus on a road frame by frame, and a follow camera in a separate world without
 * a road. Commands reach the bus as control values, keys, pointer events, a tilt axis or an
 * autopilot; the control scheme selects which of them steer, and the controller's throttle,
 * steering and speed are read back. Game code makes a change, frames run, then the result is
 * checked, so the number of frames between is part of what is tested. Tests that compare whole
 * drives build a new BusOnRoad for each case, so no speed or position carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/autopilot.h"
#include "tests/physics/support.h"

using namespace phys;

namespace {

// BusOnRoad is a base class, so its world exists before input and kit take their references from
// it.
struct Driving : ::testing::Test, BusOnRoad {
    Input& input = world.system<Input>();
    VehicleKit& kit = world.system<VehicleKit>();
    Vec3 at() const { return bus.object->position(); }
};

TEST_F(Driving, BusRestsOnItsWheels) {
    // No frame is run here: the fixture has to hand over a bus that has already settled.
    EXPECT_NEAR(bus.body->velocity().length(), 0, 0.05);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(bus.body->wheel_on_ground(i)) << i;
    EXPECT_GT(at().y, -0.4);
    EXPECT_LT(at().y, 0.2);
    Object& wheel = *bus.controller->wheels[0];
    EXPECT_NEAR(wheel.position().y, 0.5, 0.05) << "the wheel object follows its wheel onto the road";
}

// The wheels keep what they found under them from step to step: each change to the ground must
// reach them in the next step.
TEST_F(Driving, WheelsFeelEveryChangeGameCodeMakesToTheGround) {
    auto on_ground = [&] {
        int n = 0;
        for (std::size_t i = 0; i < 4; ++i)
            n += bus.body->wheel_on_ground(i);
        return n;
    };
    ASSERT_EQ(on_ground(), 4);
    ground.set_active(false);
    // A single frame, so a wheel still reporting the ground it found in the step before would keep
    // the count at 4.
    world.frames(1);
    EXPECT_EQ(on_ground(), 0) << "the road is gone";
    // The slab is 1 m thick around y = -0.6, so its top lies at -0.1, close under a bus that has
    // fallen for only one frame.
    Object& slab = box(scene, "Slab", {0, -0.6, 0}, {20, 1, 20});
    world.frames(1);
    EXPECT_EQ(on_ground(), 4) << "a new slab under the falling bus";
    world.frames(60);
    // Only the length along z shrinks: the slab now reaches 0.5 m either side of z = 0, and the
    // wheels stand further fore and aft than that.
    slab.get_component<BoxCollider>()->set_size({20, 1, 1});
    world.frames(1);
    EXPECT_EQ(on_ground(), 0) << "the slab made too narrow to reach the wheels";
    slab.get_component<BoxCollider>()->set_size({20, 1, 20});
    world.frames(1);
    EXPECT_EQ(on_ground(), 4) << "and wide again";
    // A moved collider's bounds follow it in the step after the move.
    slab.set_position({0, -0.6, 80});
    world.frames(2);
    EXPECT_EQ(on_ground(), 0) << "the slab moved far away";
    slab.set_position({0, -0.6, 0});
    world.frames(2);
    EXPECT_EQ(on_ground(), 4) << "and back under the bus from far away";
}

// A copy starts with the original's state: the body the original keeps must not carry over.
TEST_F(Driving, ABusCopiedFromADrivingOneWorksItsOwnBodyAndWheels) {
    Object& copy = scene.instantiate(*bus.object, {10, 0.2, 0}, {}, nullptr);
    input.set_key("up", true);
    world.frames(60);
    auto& controller = *copy.get_component<BusController>();
    for (std::size_t i = 0; i < 4; ++i) {
        // Even wheels sit 1.1 m to the low side of the bus's middle and odd ones 1.1 m to the high
        // side: 10 - 1.1 = 8.9 and 10 + 1.1 = 11.1. Wheels still following the original's body
        // would be found near -1.1 and 1.1.
        EXPECT_NEAR(controller.wheels[i]->position().x, i % 2 ? 11.1 : 8.9, 0.1) << i;
        EXPECT_TRUE(copy.get_component<RigidBody>()->wheel_on_ground(i)) << i;
    }
    EXPECT_GT(copy.get_component<RigidBody>()->forward_speed(), 1) << "its throttle drives its own body";
    EXPECT_EQ(controller.speed(), copy.get_component<RigidBody>()->forward_speed());
}

TEST_F(Driving, ThrottleDrivesForwardAndSteeringTurnsToItsSide) {
    struct Case {
        double steer;
        int side; // sign of x after the drive
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{-1, -1}}) {
        BusOnRoad r;
        Bus& b = r.bus;
        b.throttle->value = 1;
        b.wheel->value = c.steer;
        // Scheme 2 is the one that steers by the wheel control; under another scheme the value set
        // above would not turn the bus.
        ASSERT_TRUE(r.world.system<VehicleKit>().set_control_scheme(2));
        r.world.frames(180);
        Vec3 p = b.object->position();
        EXPECT_GT(p.z, 5) << c.steer;
        EXPECT_GT(b.controller->speed(), 3) << c.steer;
        if (c.side == 0)
            EXPECT_NEAR(p.x, 0, 0.05);
        else
            EXPECT_GT(p.x * c.side, 1) << c.steer;
    }
}

// The throttle control stays at 1 through all three phases. The first shows that a stopped engine
// ignores it, the second that the same held pedal works once the engine runs, and the third that
// the brake stops the moving bus with the engine off.
TEST_F(Driving, StoppedEngineGivesNoDriveButTheBrakesStillHold) {
    bus.controller->engine_running = false;
    bus.throttle->value = 1;
    world.frames(120);
    EXPECT_EQ(bus.controller->throttle(), 0);
    EXPECT_NEAR(at().z, 0, 0.05);
    bus.controller->engine_running = true;
    world.frames(120);
    EXPECT_GT(bus.controller->speed(), 3);
    bus.controller->engine_running = false;
    bus.brake->value = 1;
    world.frames(180);
    EXPECT_LT(std::abs(bus.controller->speed()), 0.1);
}

TEST_F(Driving, ReverseControlDrivesBackwards) {
    // The bus faces up z, so driving backwards shows as a negative speed and a falling z.
    control(scene, *bus.overlay, "Reverse", DrivingControl::Role::Reverse, {}).value = 1;
    world.frames(120);
    EXPECT_LT(bus.controller->speed(), -1);
    EXPECT_LT(at().z, -1);
}

TEST_F(Driving, HidingTheOverlayTakesTheControlsAway) {
    // The throttle is pressed twice, by value and by key, because hiding treats them differently:
    // the value is cleared for good, while the key is only ignored until the overlay returns.
    bus.throttle->value = 1;
    input.set_key("up", true);
    world.frame();
    ASSERT_EQ(bus.controller->throttle(), 1);
    bus.overlay->set_active(false);
    // Checked before any frame runs: the release has to happen within set_active itself.
    EXPECT_EQ(bus.throttle->value, 0) << "a hidden control lets go of the finger";
    EXPECT_TRUE(kit.live_controls().empty());
    world.frames(60);
    EXPECT_EQ(bus.controller->throttle(), 0) << "nor does its key count";
    EXPECT_LT(bus.controller->speed(), 3);
    bus.overlay->set_active(true);
    world.frame();
    EXPECT_EQ(bus.controller->throttle(), 1) << "the key held counts again";
    EXPECT_EQ(bus.throttle->value, 0);
}

TEST_F(Driving, SchemeSelectsWhichControlsSteer) {
    // Each source gets a value of its own, so the steering read back tells which one the scheme
    // used: the right button 1, tilt 0.25, the wheel 0.5, the joystick 0.75.
    bus.right->value = 1;
    input.set_axis("Tilt", 0.25);
    bus.wheel->value = 0.5;
    bus.joystick->value = 0.75;
    for (auto [scheme, steering] : {std::pair{0, 1.0}, {1, 0.25}, {2, 0.5}, {3, 0.75}}) {
        ASSERT_TRUE(kit.set_control_scheme(scheme));
        world.frame();
        EXPECT_EQ(bus.controller->steering(), steering) << "scheme " << scheme;
    }
    for (int refused : {-1, 4})
        EXPECT_FALSE(kit.set_control_scheme(refused));
    // A refused number leaves the scheme as it was, here 3 from the last round of the loop.
    EXPECT_EQ(kit.control_scheme(), 3);
}

TEST_F(Driving, KeyboardAndPointerFeedTheSameControls) {
    Object& pedal = bus.throttle->object();
    input.set_key("up", true);
    world.frame();
    EXPECT_EQ(bus.controller->throttle(), 1);
    input.set_key("up", false);
    world.frame();
    EXPECT_EQ(bus.controller->throttle(), 0);
    input.pointer_down(pedal, {10, 10});
    world.frame();
    EXPECT_EQ(bus.controller->throttle(), 1);
    input.pointer_up(pedal, {10, 10});
    world.frame();
    EXPECT_EQ(bus.controller->throttle(), 0);

    struct Drag {
        DrivingControl* control;
        int scheme;
        Vec2 to;
        double steering, throttle;
    };
    // Each drag starts at (100, 100), and 100 units of travel are full deflection. The wheel moved
    // by 50 gives 0.5, and moved by -500 is clamped to -1. The joystick moved by (-25, 50) gives
    // steering -0.25 and throttle 0.5.
    const Drag drags[] = {
        {bus.wheel, 2, {150, 100}, 0.5, 0},
        {bus.wheel, 2, {-400, 100}, -1, 0},
        {bus.joystick, 3, {75, 150}, -0.25, 0.5},
    };
    for (const Drag& d : drags) {
        kit.set_control_scheme(d.scheme);
        input.pointer_down(d.control->object(), {100, 100});
        input.drag(d.control->object(), d.to);
        world.frame();
        EXPECT_EQ(bus.controller->steering(), d.steering);
        EXPECT_EQ(bus.controller->throttle(), d.throttle);
        input.pointer_up(d.control->object(), d.to);
        world.frame();
        EXPECT_EQ(bus.controller->steering(), 0) << "released, it springs back";
    }
}

// A route with a bend, driven in every scheme through whichever controls the scheme has.
TEST_F(Driving, AutopilotDrivesThePathThroughTheControlsOfAnyScheme) {
    for (int scheme : {0, 1, 2, 3}) {
        BusOnRoad r;
        Bus& b = r.bus;
        Object& path = r.scene.create_object("Path");
        r.scene.create_object("P0", &path).set_position({0, 0, 30});
        r.scene.create_object("P1", &path).set_position({10, 0, 60});
        auto& pilot = b.object->add_component<Autopilot>();
        pilot.path = Ref<Object>(path);
        r.world.system<VehicleKit>().set_control_scheme(scheme);
        // Being finished is not enough to stop the loop, since the bus may still be rolling; the
        // distance below is meant for where it comes to rest. The frame limit ends a drive that
        // never arrives.
        for (int i = 0; i < 1800 && !(pilot.finished() && std::abs(b.controller->speed()) < 0.05); ++i)
            r.world.frame();
        Vec3 p = b.object->position();
        EXPECT_TRUE(pilot.finished()) << "scheme " << scheme;
        EXPECT_LT(std::hypot(p.x - 10, p.z - 60), pilot.reach + 1) << "scheme " << scheme;
    }
}

// The shown phase in the middle proves that the autopilot does drive this path; without it, the
// checks with the overlay hidden would also pass for an autopilot that does nothing.
TEST_F(Driving, AutopilotPressesNothingWhileTheOverlayIsHidden) {
    Object& path = scene.create_object("Path");
    scene.create_object("P0", &path).set_position({0, 0, 50});
    auto& pilot = bus.object->add_component<Autopilot>();
    pilot.path = Ref<Object>(path);
    bus.overlay->set_active(false);
    world.frames(120);
    EXPECT_NEAR(at().z, 0, 0.05);
    bus.overlay->set_active(true);
    world.frames(120);
    EXPECT_GT(at().z, 2);
    bus.overlay->set_active(false);
    EXPECT_EQ(bus.throttle->value, 0);
    // The value was cleared by the hiding itself; these frames give the autopilot the chance to
    // press the pedal again, which it must not take.
    world.frames(5);
    EXPECT_EQ(bus.throttle->value, 0);
}

// A bus object, a hood point under it and the camera, with no road or vehicle. The members are
// built in the order written, each from those above it, and the camera's step callback fills steps
// for press() to count.
struct Camera : ::testing::Test {
    World world{options(), engine::standard_services()};
    Scene& scene = world.create_scene("t");
    Object& bus = scene.create_object("Bus");
    Object& hood = scene.create_object("Hood", &bus);
    DrivingCamera& cam = scene.create_object("Camera").add_component<DrivingCamera>();
    std::vector<DrivingCamera::Step> steps;
    void SetUp() override {
        cam.target = Ref<Object>(bus);
        cam.on_step([this](const DrivingCamera::Step& s) { steps.push_back(s); });
        world.frame();
    }
    // Presses the camera button; returns how many steps the switch took.
    int press() {
        steps.clear();
        cam.ChangeCamera();
        // No frame runs before the count, so the camera has to report its steps while ChangeCamera
        // is still running.
        return static_cast<int>(steps.size());
    }
};

TEST_F(Camera, SwitchStepsOverUnavailableViewsAndCountsEachStep) {
    cam.use_hood = true;
    cam.hood_view = Ref<Object>(hood);
    cam.use_wheel = true; // enabled but without its view's object: not available
    EXPECT_EQ(press(), 1);
    EXPECT_EQ(cam.view(), 1);
    // From view 1 the switch tries 2, 3, 4 and 5, none of them available, and then selects 0: four
    // steps not selected and a fifth that is.
    EXPECT_EQ(press(), 5) << "passes over views 2 to 5";
    EXPECT_EQ(cam.view(), 0);
    EXPECT_EQ(cam.switch_counter(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(steps[static_cast<std::size_t>(i)].selected) << i;
    EXPECT_TRUE(steps.back().selected);
    EXPECT_EQ(steps.back().view, 0);
    EXPECT_EQ(press(), 1) << "the next press selects the hood in one step";
    EXPECT_EQ(cam.view(), 1);
}

TEST_F(Camera, EveryAvailableViewInTurnThenBackToTheFirst) {
    Object* views[] = {&hood, &scene.create_object("W"), &scene.create_object("F"),
                       &scene.create_object("C")};
    // Five views are switched on but only four get an object: the top view, number 5, has to be
    // available without one.
    cam.use_hood = cam.use_wheel = cam.use_fixed = cam.use_cinematic = cam.use_top = true;
    cam.hood_view = Ref<Object>(*views[0]);
    cam.wheel_view = Ref<Object>(*views[1]);
    cam.fixed_view = Ref<Object>(*views[2]);
    cam.cinematic_view = Ref<Object>(*views[3]);
    for (int view : {1, 2, 3, 4, 5, 0}) {
        EXPECT_EQ(press(), 1);
        EXPECT_EQ(cam.view(), view);
    }
}

TEST_F(Camera, PlacesItselfForItsView) {
    bus.set_position({5, 0, 5});
    hood.set_local_position({0, 2, 3});
    cam.use_hood = true;
    cam.hood_view = Ref<Object>(hood);
    world.frame();
    Vec3 behind = cam.object().position();
    // The bus stands unrotated at (5, 0, 5), so behind it is straight down z, and the camera's y
    // is the height alone.
    EXPECT_NEAR(behind.z, 5 - cam.distance, 1e-9);
    EXPECT_NEAR(behind.y, cam.height, 1e-9);
    cam.ChangeCamera();
    world.frame();
    EXPECT_EQ(cam.object().position(), hood.position());
}

// Behind the bus the camera keeps its look down between frames: bit for bit the pose worked out
// afresh, and a new height or distance is followed at once.
TEST_F(Camera, BehindTheBusItsPoseIsWorkedOutAfreshEachFrame) {
    struct Setting {
        Vec3 at, angles;
        double height, distance;
    };
    // Each row changes something a kept look could miss: the second moves and turns the bus, the
    // third alters only the height, and the fourth alters the distance and also pitches the bus by
    // 3 degrees, which the camera must ignore, as it follows the yaw alone.
    const Setting settings[] = {{{5, 0, 5}, {0, 30, 0}, 3, 8},
                                {{-2, 1, 7}, {0, 200, 0}, 3, 8},
                                {{-2, 1, 7}, {0, 200, 0}, 5, 8},
                                {{0, 0, 0}, {3, 91, 0}, 5, 12}};
    for (const Setting& s : settings) {
        bus.set_position(s.at);
        bus.set_rotation(Quat::euler(s.angles));
        cam.height = s.height;
        cam.distance = s.distance;
        world.frame();
        // The yaw is read back from the bus, not taken from the table: going through a quaternion
        // can change its last bits or its range, and the comparisons below are exact.
        double yaw = bus.euler_angles().y;
        Vec3 place = bus.position() + Quat::euler(0, yaw, 0) * Vec3{0, s.height, -s.distance};
        // The pitch aims the camera from its place down at the bus's origin: height 3 and distance
        // 8 give atan2(3, 8), about 20.6 degrees.
        Quat look = Quat::euler(rad2deg(std::atan2(s.height, s.distance)), yaw, 0).normalized();
        EXPECT_EQ(cam.object().position(), place) << s.height << " " << s.distance;
        EXPECT_EQ(cam.object().rotation(), look) << s.height << " " << s.distance;
    }
}

} // namespace
