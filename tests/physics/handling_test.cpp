#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "support.h"

using namespace phys;

namespace {

// The test bus (1500 kg, 7 m between the axles) with a bus's engine, resistances and keys.
struct HandledBus : BusOnRoad {
    Input& input = world.system<Input>();
    Handling& h = bus.controller->handling;
    HandledBus() {
        h.max_engine_force = 6000;
        h.engine_power = 60000;
        h.top_speed = 40;
        h.rolling_resistance = 0.01;
        h.drag_area = 3;
        h.engine_braking = 600;
        h.max_steer_angle = 35;
        h.key_steer_rate = 1.2;
        h.key_return_rate = 2.5;
        h.key_steer_radius = 60;
        h.key_steer_ease = 18;
        h.key_steer_lateral = 3;
        bus.left->key = "left";
        bus.right->key = "right";
    }
    double kmh() const { return bus.controller->speed() * 3.6; }
    double at_z() const { return bus.object->position().z; }
    // Full throttle until the bus reaches this speed (or gives up after a minute).
    void speed_up_to(double kmh_wanted) {
        bus.throttle->value = 1;
        for (int i = 0; i < 3600 && kmh() < kmh_wanted; ++i)
            world.frame();
        bus.throttle->value = 0;
    }
};

struct Handled : ::testing::Test, HandledBus {};

TEST_F(Handled, TopSpeedIsHeldAtTheGovernor) {
    bus.throttle->value = 1;
    double top = 0;
    for (int i = 0; i < 15 * 60; ++i) {
        world.frame();
        top = std::max(top, kmh());
    }
    EXPECT_LE(top, h.top_speed + 0.5) << "the governor holds it";
    EXPECT_GT(top, h.top_speed - h.governor_band) << "and the engine has the power to get there";
    EXPECT_NEAR(kmh(), top, 1) << "it stays there under full throttle";
}

TEST_F(Handled, ForceIsFullUntilThePowerRunsOutThenFallsWithSpeed) {
    struct Case {
        double speed, force; // m/s, newtons
    };
    h.top_speed = 0;
    for (Case c : {Case{0, 6000}, Case{5, 6000}, Case{10, 6000}, Case{20, 3000}, Case{30, 2000}})
        EXPECT_NEAR(bus.controller->drive_force(c.speed), c.force, 1e-6) << c.speed;
    h.top_speed = 40; // km/h: the governor fades the force over its band below the top
    h.engine_power = 0;
    EXPECT_NEAR(bus.controller->drive_force((40 - h.governor_band / 2) / 3.6), 3000, 1e-6);
    EXPECT_EQ(bus.controller->drive_force(45 / 3.6), 0);
}

TEST_F(Handled, LetGoTheBusCoastsToAStopWithinWhatItsResistanceAllows) {
    speed_up_to(36);
    double v0 = bus.controller->speed();
    double z0 = at_z();
    int frames = 0;
    while (bus.controller->speed() > 0.05 && frames < 120 * 60) {
        world.frame();
        ++frames;
    }
    double distance = at_z() - z0;
    ASSERT_LT(frames, 120 * 60) << "it stops";
    // Rolling resistance and engine braking alone give the longest run; air resistance and the
    // body's own drag only shorten it.
    double weakest = h.rolling_resistance * 9.81 + h.engine_braking / bus.body->mass;
    EXPECT_LT(distance, v0 * v0 / (2 * weakest) + 2);
    EXPECT_GT(distance, v0 * v0 / (2 * (weakest + 0.5)));
    world.frames(120);
    EXPECT_NEAR(bus.controller->speed(), 0, 0.02) << "and stays stopped";
}

TEST_F(Handled, AHeldKeyRampsTheSteeringAndLetGoItReturnsToCentre) {
    input.set_key("right", true);
    world.frame();
    double first = bus.controller->steering();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, h.key_steer_rate / 60 + 1e-9) << "not full lock at once";
    world.frames(29);
    EXPECT_NEAR(bus.controller->steering(), h.key_steer_rate * 0.5, 0.03);
    world.frames(60);
    EXPECT_EQ(bus.controller->steering(), 1) << "standing, a held key reaches full lock";
    input.set_key("right", false);
    world.frames(static_cast<int>(60 / h.key_return_rate) + 1);
    EXPECT_EQ(bus.controller->steering(), 0) << "let go, back to centre";
    input.set_key("left", true);
    world.frames(30);
    EXPECT_LT(bus.controller->steering(), -0.5) << "the other way too";
}

TEST_F(Handled, TheFasterTheBusTheLessAHeldKeyTurns) {
    double last = bus.controller->key_lock(0);
    EXPECT_EQ(last, 1) << "standing: full lock";
    for (double kmh : {5, 10, 20, 30, 50, 80}) {
        double lock = bus.controller->key_lock(kmh / 3.6);
        EXPECT_LT(lock, last) << kmh;
        last = lock;
    }
}

TEST_F(Handled, AtSpeedAHeldKeyDrivesAWideCircleWithinTheBusesGrip) {
    struct Case {
        double kmh;
        double min_radius, max_radius; // metres
    };
    // The tightest circle is 10 m (7 m between the axles, 35° of lock).
    for (Case c : {Case{25, 30, h.key_steer_radius * 1.2}, Case{35, 35, h.key_steer_radius * 1.3}}) {
        HandledBus t;
        t.speed_up_to(c.kmh);
        t.input.set_key("right", true);
        double radius = 0, lateral = 0;
        for (int i = 0; i < 240; ++i) {
            double v = t.bus.controller->speed() * 3.6;
            t.bus.throttle->value = v < c.kmh ? 0.6 : 0;
            t.world.frame();
            if (i < 120) continue; // the key's ramp and the bus settle into the circle
            double yaw_rate = std::abs(t.bus.body->angular_velocity().y);
            double speed = t.bus.controller->speed();
            radius = speed / std::max(yaw_rate, 1e-6);
            lateral = std::max(lateral, speed * yaw_rate);
        }
        EXPECT_GT(radius, c.min_radius) << c.kmh;
        EXPECT_LT(radius, c.max_radius) << c.kmh;
        EXPECT_LT(lateral, h.key_steer_lateral * 1.1) << c.kmh;
    }
    // A finger on the steering button is not the keyboard: full press, full lock, at once.
    speed_up_to(36);
    bus.right->value = 1;
    world.frame();
    EXPECT_EQ(bus.controller->steering(), 1);
}

} // namespace
