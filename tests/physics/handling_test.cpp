#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "support.h"

using namespace phys;

namespace {

// The test bus (1500 kg, 7 m between the axles) with a bus's engine, resistances and keys.
struct Handled : ::testing::Test, BusOnRoad {
    Input& input = world.system<Input>();
    Handling& h = bus.controller->handling;
    Handled() {
        h.max_engine_force = 6000;
        h.engine_power = 60000;
        h.top_speed = 40;
        h.rolling_resistance = 0.01;
        h.drag_area = 3;
        h.engine_braking = 600;
        h.max_steer_angle = 35;
        h.key_steer_rate = 1.2;
        h.key_return_rate = 2.5;
        h.key_steer_lateral = 1.8;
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

TEST_F(Handled, AtSpeedAHeldKeyTurnsOnlyAsFarAsTheBusCanCorner) {
    speed_up_to(36);
    bus.throttle->value = 0.5;
    input.set_key("right", true);
    world.frames(60);
    double v = bus.controller->speed();
    double lock = bus.controller->key_lock(v);
    EXPECT_LT(lock, 0.3);
    EXPECT_NEAR(bus.controller->steering(), lock, 0.02);
    // The held key's circle: the tightest one plus v² over the lateral acceleration.
    double wheelbase = 7, tightest = wheelbase / std::tan(35 * kPi / 180);
    double radius = tightest + v * v / h.key_steer_lateral;
    EXPECT_NEAR(bus.controller->steering() * 35, std::atan(wheelbase / radius) * 180 / kPi, 0.5);
    // A finger on the steering button is not the keyboard: full press, full lock, at once.
    input.set_key("right", false);
    world.frames(60);
    bus.right->value = 1;
    world.frame();
    EXPECT_EQ(bus.controller->steering(), 1);
}

} // namespace
