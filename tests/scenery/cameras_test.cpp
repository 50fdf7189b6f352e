/*
 * Checks two camera components by running a small world frame by frame on made-up input. The hood
 * camera gets a joint, limits and a mouse axis, and its joint's target angle is read back after
 * some frames; without a joint it must log one error and disable itself. The orbit camera is
 * driven by pointer, touch and axis input, and its angles, place and drag state are compared with
 * worked values. Its drag flags are static, so the fixture clears them before a test and the tests
 * clear them again between table rows.
 */
#include "game/scenery/cameras.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "scenery_world.h"

using namespace engine;

namespace {

// Holds only for a turn about x alone, where x is the sine and w the cosine of half the angle: 20
// degrees has x = 0.174 and w = 0.985, which gives 20 back.
double angle_about_x(Quat q) {
    return rad2deg(2 * std::atan2(q.x, q.w));
}

// ---- HoodCamera

struct HoodCase {
    const char* name;
    double min, max;  // limits; -10 and -15 are the defaults
    double start_deg; // the joint's target before the first frame
    double mouse_x;
    int frames;
    double expected_deg;
};

class HoodCameraClamp : public scenery::SceneryTest, public testing::WithParamInterface<HoodCase> {};

TEST_P(HoodCameraClamp, TurnsTheJointByInputWithinItsLimitsLowerBoundFirst) {
    const HoodCase& c = GetParam();
    Object& cam = object("HoodCam");
    auto& joint = cam.add_component<ConfigurableJoint>();
    // Set before the first frame because the hood camera works from the previous target, so the
    // start angle decides the first result.
    joint.target_rotation = Quat::axis_angle({1, 0, 0}, c.start_deg);
    auto& hood = cam.add_component<game::HoodCamera>();
    hood.minXRotation = c.min;
    hood.maxXRotation = c.max;
    world.system<Input>().set_axis("Mouse X", c.mouse_x);
    world.frames(c.frames);
    // The tolerance lets the settling case pass as zero: from 20 degrees the three frames give
    // about 0.17, 0.0015 and 0.00001 degrees.
    EXPECT_NEAR(angle_about_x(joint.target_rotation), c.expected_deg, 1e-4);
    // The test never hands the joint over, so the component must have found the one on its own
    // object.
    EXPECT_EQ(hood.joint.get(), &joint);
}

// With the defaults the computed value v = x component - 2 * input: -10 below -10, else -15.
INSTANTIATE_TEST_SUITE_P(Cases, HoodCameraClamp,
                         testing::Values(HoodCase{"NoInput", -10, -15, 0, 0, 1, -15},
                                         HoodCase{"JustAtMin", -10, -15, 0, 5, 1, -15},
                                         HoodCase{"BetweenTheBounds", -10, -15, 0, 6, 1, -10},
                                         HoodCase{"FarBelow", -10, -15, 0, 10, 1, -10},
                                         HoodCase{"AboveBoth", -10, -15, 0, -3, 1, -15},
                                         HoodCase{"HoldsAcrossFrames", -10, -15, 0, 6, 5, -10},
                                         // The previous target's x component, sin(10 deg), read as degrees.
                                         HoodCase{"WideLimitsOneFrame", -30, 30, 20, 0, 1,
                                                  std::sin(deg2rad(10))},
                                         HoodCase{"WideLimitsSettleNearZero", -30, 30, 20, 0, 3, 0},
                                         HoodCase{"WideLimitsInput", -30, 30, 0, 5, 1, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

using HoodCamera = scenery::SceneryTest;

TEST_F(HoodCamera, WithoutAJointLogsOnceAndSwitchesItselfOff) {
    // Entries from building the world must not count towards the single log expected below.
    world.trace().clear();
    Object& cam = object("HoodCam");
    auto& hood = cam.add_component<game::HoodCamera>();
    world.system<Input>().set_axis("Mouse X", 3);
    world.frames(10);
    auto logs = world.trace().of_kind("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].data.find("level")->as_string(), "error");
    EXPECT_NE(logs[0].data.find("line")->as_string().find("ConfigurableJoint"), std::string::npos);
    EXPECT_FALSE(hood.enabled());
    EXPECT_TRUE(world.trace().of_kind("aborted").empty()) << "its per-frame step never ran";
}

// ---- RG_RotateAround

class RotateAround : public scenery::SceneryTest {
protected:
    // The expected spin per frame and the frame counts of a release below are worked out for 60
    // frames a second.
    RotateAround() : SceneryTest(1.0 / 60) {}
    Input& input = world.system<Input>();
    Object& pivot = object("Bus");
    Object& cam = object("OrbitCam");
    game::RG_RotateAround& orbit = cam.add_component<game::RG_RotateAround>();

    void SetUp() override {
        game::RG_RotateAround::isDrag = false;
        game::RG_RotateAround::isMousePressed = false;
        pivot.set_position({1, 2, 3});
        cam.set_rotation(Quat::euler(10, 30, 0));
        orbit.target = Ref<Object>(pivot);
    }
    void swipe(Vec2 from, Vec2 to) {
        input.pointer_down(cam, from);
        input.drag(cam, to);
        input.pointer_up(cam, to);
    }
};

TEST(RotateAroundClamp, WrapsOnceByAFullTurnThenClampsLowerBoundFirst) {
    struct Row {
        double angle, min, max, expected;
    };
    // -370 wraps to -10 and 400 to 40, both within range, while -800 wraps to -440 and stops at
    // -20. The last row has its bounds crossed: 0 is below 10 and gives 10, which the upper bound
    // of 5 must not cut down afterwards.
    for (Row r :
         {Row{-370, -20, 80, -10}, Row{370, -20, 80, 10}, Row{400, -20, 80, 40}, Row{-30, -20, 80, -20},
          Row{100, -20, 80, 80}, Row{-800, -20, 80, -20}, Row{0, 10, 5, 10}}) {
        EXPECT_DOUBLE_EQ(game::RG_RotateAround::ClampAngle(r.angle, r.min, r.max), r.expected)
            << r.angle << " in [" << r.min << ", " << r.max << "]";
    }
}

TEST_F(RotateAround, StartsFromItsOwnAnglesFreezesItsBodyAndOrbitsTheTarget) {
    auto& body = cam.add_component<RigidBody>();
    body.use_gravity = false; // an orbit camera's body holds still unless the camera moves it
    world.frame();
    // The orbit's x is the turn about the vertical axis and its y the pitch, the reverse of the
    // argument order of Quat::euler.
    EXPECT_NEAR(orbit.x, 30, 1e-9);
    EXPECT_NEAR(orbit.y, 10, 1e-9);
    EXPECT_TRUE(body.freeze_rotation());
    Quat r = Quat::euler(10, 30, 0);
    // Ten units back along the camera's own z axis from the pivot at (1, 2, 3).
    Vec3 expected = r * Vec3{0, 0, -10} + Vec3{1, 2, 3};
    EXPECT_NEAR((cam.position() - expected).length(), 0, 1e-9);
    EXPECT_NEAR((orbit.position - expected).length(), 0, 1e-9);
    EXPECT_NEAR((cam.position() - pivot.position()).length(), orbit.distance, 1e-9);

    orbit.target = nullptr; // no target: no placement, no fault
    cam.set_position({0, 0, 0});
    world.frames(3);
    EXPECT_EQ(cam.position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(world.trace().of_kind("aborted").empty());
}

TEST_F(RotateAround, TurnsWithTheDraggingPointerOrSpinsWhenIdle) {
    struct Row {
        const char* name;
        bool mobile;
        std::vector<Touch> touches;
        double mouse_x, mouse_y, spin;
        bool drag;
        double dx, dy;
    };
    // One unit of mouse axis turns 5 degrees sideways and -2.4 in pitch; one pixel of touch
    // movement turns 2 and -0.96. A mouse y of -50 would add 120 to the pitch of 10, but the limit
    // of 80 leaves a change of 70. The touch rows also set the mouse axes to 1, to show that a
    // phone ignores them.
    const Row rows[] = {
        {"mouse", false, {}, 1, 0.5, 0, true, 5, -1.2},
        {"mouse pitch clamps", false, {}, 0, -50, 0, true, 0, 70},
        {"one finger", true, {{{0, 0}, {10, 5}}}, 1, 1, 0, true, 20, -4.8},
        {"two fingers end the drag", true, {{{0, 0}, {10, 5}}, {{50, 50}, {1, 1}}}, 1, 1, 0, true, 0, 0},
        {"idle spin", false, {}, 1, 1, 1, false, 250 * 0.02 / 60, 0},
        {"mouse without a drag", false, {}, 1, 1, 0, false, 0, 0},
    };
    // Lets the component take its start angles before the rows write their own into x and y.
    world.frame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        input.set_mobile(row.mobile);
        input.set_touches(row.touches);
        input.set_axis("Mouse X", row.mouse_x);
        input.set_axis("Mouse Y", row.mouse_y);
        orbit.rotationSpeed = row.spin;
        orbit.x = 30;
        orbit.y = 10;
        // No release follows, so the drag is still on during the frame and the flag has to be
        // cleared by hand at the end of the row.
        if (row.drag) input.drag(cam, {0, 0});
        world.frame();
        EXPECT_NEAR(orbit.x - 30, row.dx, 1e-6);
        EXPECT_NEAR(orbit.y - 10, row.dy, 1e-6);
        // Compares where the two rotations point, since a quaternion and its negative are the same
        // rotation and may differ in each component.
        EXPECT_NEAR(
            (cam.rotation() * Vec3{0, 0, 1} - Quat::euler(orbit.y, orbit.x, 0) * Vec3{0, 0, 1}).length(), 0,
            1e-9);
        game::RG_RotateAround::isDrag = false;
    }
}

TEST_F(RotateAround, AReleaseEndsTheDragAtOnceAfterAShortMoveOrAtTheFirstCountAfterALongOne) {
    world.frame();
    struct Row {
        double dx, dy;
        double frame_time;
        // 0 means the release itself ends the drag, as when either axis moved only 4 pixels. At
        // 1/60 s the call due at 0.02 s falls in the second frame; at 0.005 s the third call, at
        // 0.06 s, is frame 12.
        int frames_to_end; // frames after the release until the drag ends
    };
    // The count comes 0.02 s after the release and every 0.02 s after that, adding one frame's
    // time each call: at 60 frames a second the first call ends it; at 200 only the third, whose
    // count is above 0.01 and not just at it.
    for (Row row : {Row{4, 100, 1.0 / 60, 0}, Row{100, 4, 1.0 / 60, 0}, Row{20, 20, 1.0 / 60, 2},
                    Row{20, 20, 0.005, 12}}) {
        SCOPED_TRACE(testing::Message()
                     << row.dx << " x " << row.dy << " pixels at " << row.frame_time << " s");
        world.set_frame_time(row.frame_time);
        input.pointer_down(cam, {100, 100});
        EXPECT_TRUE(game::RG_RotateAround::isMousePressed);
        input.drag(cam, {100 + row.dx, 100 + row.dy});
        ASSERT_TRUE(game::RG_RotateAround::isDrag);
        input.pointer_up(cam, {100 + row.dx, 100 + row.dy});
        EXPECT_FALSE(game::RG_RotateAround::isMousePressed);
        EXPECT_DOUBLE_EQ(orbit.xMouseMoved, row.dx);
        EXPECT_DOUBLE_EQ(orbit.yMouseMoved, row.dy);
        int frames = 0;
        // The cap of 100 turns a drag that never ends into a failed count instead of an endless
        // loop.
        for (; game::RG_RotateAround::isDrag && frames < 100; ++frames)
            world.frame();
        EXPECT_EQ(frames, row.frames_to_end);
        if (row.frames_to_end > 0) {
            world.frames(10);
            EXPECT_TRUE(orbit.is_invoking("StartCounting")) << "it repeats until the next drag";
            // A new drag must cancel the repeating count and zero it, or the old count would end
            // the new drag early. It also sets the flag again, which is cleared for the next row.
            input.drag(cam, {0, 0});
            EXPECT_FALSE(orbit.is_invoking("StartCounting"));
            EXPECT_EQ(orbit.counter, 0.0);
            game::RG_RotateAround::isDrag = false;
        } else {
            EXPECT_FALSE(orbit.is_invoking("StartCounting"));
        }
    }
}

TEST_F(RotateAround, APressOnAPhoneTakesTheFirstTouchAndTwoFingersEndADrag) {
    world.frame();
    input.set_mobile(true);
    game::RG_RotateAround::isDrag = true;
    input.set_touches({{{30, 40}, {}}, {{300, 400}, {}}});
    // The pointer's own position (1, 2) must lose to the first touch. No frame runs before the
    // checks, so the press itself has to store the position and end the drag.
    input.pointer_down(cam, {1, 2});
    EXPECT_EQ(orbit.mouseDownPosition, (Vec3{30, 40, 0}));
    EXPECT_FALSE(game::RG_RotateAround::isDrag);
}

} // namespace
