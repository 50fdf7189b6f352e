/*
 * Checks how a rigid body moves when physics and game code both act on it: drag, kinematic
 * freezing, poses set by hand, frozen rotation and bodies at rest. Each test builds its own world,
 * steps it by whole frames and compares velocities, poses or stopping times with the expected
 * ones. A frame counts as one fixed step of about 1/60 s, so frame counts stand for time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/services/standard_services.h"
#include "support.h"

using namespace phys;

namespace {

constexpr double kStep = 16666667e-9; // the fixed step, as the world counts it

TEST(Drag, EachStepScalesVelocityByOneOverOnePlusStepTimesDrag) {
    for (double drag : {0.0, 0.01, 5.0, 8.0, 15.0}) {
        World w{options(), engine::standard_services()};
        Scene& s = w.create_scene("t");
        RigidBody& rb = floating_body(s, "Body", {0, 0, 0});
        rb.set_velocity({0, 0, 10});
        rb.set_drag(drag);
        w.frames(60);
        // With drag 5 a step divides the velocity by about 1.0833, and sixty steps by about 122,
        // which leaves 0.082 m/s of the first 10.
        double expected = 10 / std::pow(1 + kStep * drag, 60);
        // The tolerance is relative because drag 15 leaves only about 0.000015 m/s, which a fixed
        // tolerance could not tell from zero.
        EXPECT_NEAR(rb.velocity().z, expected, expected * 1e-4) << "drag " << drag;
    }
}

// Seconds until a bus coasting at 10 m/s on its wheels with this drag is slower than `below`
// (10 at the most).
double seconds_to_slow(double drag, double below) {
    BusOnRoad r;
    r.bus.body->set_velocity({0, 0, 10});
    r.bus.body->set_drag(drag);
    int frames = 0;
    // The speed is tested before each frame, so a bus already below the limit takes 0 seconds, and
    // 90 frames give 1.5.
    for (; r.bus.controller->speed() >= below && frames < 600; ++frames)
        r.world.frame();
    return frames / 60.0;
}

TEST(Drag, HaltingDragsStopACoastingBusInTheirOrderAndTheReleaseBarelySlowsIt) {
    double previous = 0;
    for (double drag : {15.0, 10.0, 8.0, 7.0, 5.0}) {
        double t = seconds_to_slow(drag, 0.1);
        EXPECT_GT(t, previous) << "drag " << drag << " stops later than a stronger one";
        EXPECT_LT(t, 2) << "drag " << drag;
        previous = t;
    }
    // Over 5 s this drag alone would bring 10 m/s down to about 9.51, so the limit of 9.3 leaves a
    // little room for other losses.
    EXPECT_GT(seconds_to_slow(0.01, 9.3), 5);
}

TEST(Kinematic, FrozenBusIgnoresThrottleForceAndGravityUntilReleased) {
    BusOnRoad r;
    Bus& bus = r.bus;
    bus.body->set_velocity({0, 0, 5});
    bus.body->set_kinematic(true);
    Vec3 p = bus.object->position();
    Quat q = bus.object->rotation();
    bus.throttle->value = 1;
    for (int i = 0; i < 120; ++i) {
        bus.body->add_force({0, 1e6, 1e6});
        r.world.frame();
    }
    EXPECT_EQ(bus.object->position(), p);
    EXPECT_EQ(bus.object->rotation(), q);
    EXPECT_EQ(bus.body->velocity(), (Vec3{}));
    bus.body->set_kinematic(false);
    // The throttle is still at 1, so the release alone is enough to set the bus moving.
    r.world.frames(120);
    EXPECT_GT(bus.object->position().z, p.z + 2) << "drives off once released";
}

TEST(Kinematic, GameCodeStillMovesAKinematicBody) {
    World w{options(), engine::standard_services()};
    Scene& s = w.create_scene("t");
    Object& zone = box(s, "Zone", {0, 0, 20}, {4, 4, 4}, true);
    zone.add_component<ContactLog>();
    contact_log().clear();
    RigidBody& rb = floating_body(s, "Body", {0, 0, 0});
    rb.set_kinematic(true);
    // The zone spans z 18 to 22, so these frames step the body while it is still outside, and the
    // enter can come only from the move.
    w.frames(2);
    rb.object().set_position({0, 0, 20});
    w.frames(2);
    EXPECT_EQ(rb.object().position(), (Vec3{0, 0, 20}));
    EXPECT_EQ(contact_log(), (std::vector<std::string>{"Zone enter Body[]"}));
}

TEST(Teleport, BodyMovedByGameCodeFollowsAndKeepsItsVelocity) {
    World w{options(), engine::standard_services()};
    Scene& s = w.create_scene("t");
    RigidBody& rb = floating_body(s, "Body", {0, 0, 0});
    rb.set_velocity({1, 0, 0});
    w.frames(10);
    rb.object().set_position({0, 0, 50});
    rb.object().set_rotation(Quat::euler(0, 90, 0));
    w.frame();
    Vec3 p = rb.object().position();
    // One step from the new place at 1 m/s is about 0.0167 m; the distance covered before the move
    // is gone.
    EXPECT_NEAR(p.x, kStep, 1e-4);
    EXPECT_NEAR(p.z, 50, 1e-4);
    EXPECT_NEAR(rb.object().euler_angles().y, 90, 1e-3);
    // Velocity is kept in world axes, so turning the body by 90 degrees does not turn it.
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4);
}

TEST(FreezeRotation, TiltedBoxKeepsItsRotationOnlyWhenFrozen) {
    for (bool frozen : {true, false}) {
        World w{options(), engine::standard_services()};
        Scene& s = w.create_scene("t");
        road(s);
        Object& o = box(s, "Box", {0, 2, 0}, {1, 1, 1});
        // Tilted, so that it lands on a corner and the contact tries to turn it.
        o.set_rotation(Quat::euler(30, 0, 20));
        Quat start = o.rotation();
        o.add_component<RigidBody>().set_freeze_rotation(frozen);
        w.frames(120);
        Quat q = o.rotation();
        // The dot product of two unit quaternions is 1 or -1 for the same rotation, since q and -q
        // mean the same turn. The absolute value makes both give 0.
        double turned = 1 - std::abs(q.x * start.x + q.y * start.y + q.z * start.z + q.w * start.w);
        if (frozen)
            EXPECT_LT(turned, 1e-6);
        else
            EXPECT_GT(turned, 1e-3);
    }
}

} // namespace

namespace {

// Bullet keeps poses in single precision; a body at rest must keep the exact pose game code
// gave it (a bus placed at a stop's marker stands exactly on it), while a moving one follows.
TEST(BodyPose, ABodyAtRestKeepsItsExactPoseAndAMovingOneFollowsThePhysics) {
    engine::World w(phys::options(), engine::standard_services());
    auto& s = w.create_scene("pose");
    auto& obj = s.create_object("Bus");
    auto& body = obj.add_component<engine::RigidBody>();
    body.use_gravity = false;
    w.frame();
    // Neighbouring single-precision numbers near 24 are about 0.0000019 apart, so this x would
    // come back changed from a trip through Bullet and fail the exact comparison.
    const engine::Vec3 at{-24.000001, 1.1, 2.3};
    const engine::Quat facing = engine::Quat::euler(0, 160, 0);
    obj.set_position(at);
    obj.set_rotation(facing);
    w.frames(30);
    EXPECT_EQ(obj.position(), at);
    EXPECT_EQ(obj.rotation(), facing.normalized());
    body.set_velocity({0, 0, 3});
    w.frames(30);
    // 30 frames at 3 m/s are half a second, hence 1.5 m.
    EXPECT_NEAR(obj.position().z, at.z + 1.5, 0.05);
}

} // namespace
