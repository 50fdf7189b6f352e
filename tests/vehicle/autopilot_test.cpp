// What the autoplay relies on in the autopilot besides following a path: it picks the route up
// again after a level script has placed the bus on a marker, it holds the bus on request, and it
// notes where the bus has been.
#include <gtest/gtest.h>

#include "platform/vehicle/autopilot.h"
#include "tests/physics/support.h"

using namespace phys;

namespace {

// A straight route up the road, waypoints every 20 m from z = 20 to z = 120.
struct RouteScene : BusOnRoad {
    Object& path = scene.create_object("Route");
    Autopilot& pilot = bus.object->add_component<Autopilot>();
    RouteScene() {
        for (int i = 0; i < 6; ++i)
            scene.create_object("W" + std::to_string(i), &path).set_position({0, 0, 20.0 + 20 * i});
        pilot.path = Ref<Object>(path);
    }
    // Runs until the autopilot has finished and the bus stands, or the frames run out.
    void drive(int frames = 3600) {
        for (int i = 0; i < frames && !(pilot.finished() && std::abs(bus.controller->speed()) < 0.05); ++i)
            world.frame();
    }
};
struct Route : ::testing::Test, RouteScene {};

// The route runs up the road and turns right at W2 onto a cross street; the script places the
// bus on the cross street, facing along it, where following the legs alone would send it back.
TEST_F(Route, AfterThePlacementTheWaypointsBehindTheBusAreSkipped) {
    struct Case {
        double x; // where on the cross street the bus is put
        int next; // the waypoint it drives to then
    };
    for (Case c : {Case{25, 4}, Case{14, 3}}) {
        RouteScene r;
        const Vec3 turn[] = {{20, 0, 60}, {40, 0, 60}, {60, 0, 60}};
        for (int i = 0; i < 3; ++i)
            r.scene.find("/Route/W" + std::to_string(i + 3))->set_position(turn[i]);
        r.ground.set_local_scale({3, 1, 1}); // wide enough for the cross street
        r.world.frames(30);                  // under way towards W0
        ASSERT_EQ(r.pilot.next_waypoint(), 0);
        r.bus.object->set_position({c.x, 0.2, 58}); // in its lane, short of the turn's line
        r.bus.object->set_rotation(Quat::euler(0, 90, 0));
        r.world.frame();
        EXPECT_EQ(r.pilot.next_waypoint(), c.next) << "placed at x = " << c.x;
        double least = r.bus.object->position().x;
        for (int i = 0; i < 3600 && !(r.pilot.finished() && std::abs(r.bus.controller->speed()) < 0.05);
             ++i) {
            r.world.frame();
            least = std::min(least, r.bus.object->position().x);
        }
        EXPECT_GT(least, c.x - 1) << "it never turned back, placed at x = " << c.x;
        EXPECT_TRUE(r.pilot.finished());
        EXPECT_NEAR(r.bus.object->position().x, 60, r.pilot.reach + 1);
    }
}

TEST_F(Route, HoldBrakesTheBusAndLettingGoDrivesOn) {
    world.frames(240);
    ASSERT_GT(bus.controller->speed(), 3);
    pilot.hold = true;
    world.frames(240);
    EXPECT_NEAR(bus.controller->speed(), 0, 0.05);
    double z = bus.object->position().z;
    world.frames(120);
    EXPECT_NEAR(bus.object->position().z, z, 0.05);
    pilot.hold = false;
    drive();
    EXPECT_TRUE(pilot.finished());
}

TEST_F(Route, NotesTheLastTaggedZoneAndObstacle) {
    box(scene, "Reveal", {0, 1.5, 30}, {10, 3, 2}, true);                // untagged: not a place
    box(scene, "Stop1", {0, 1.5, 50}, {10, 3, 2}, true).set_tag("Pick"); // a stop
    box(scene, "Wall", {0, 1.5, 140}, {10, 3, 1}).set_tag("Fail");       // past the route's end
    scene.find("/Route/W5")->set_position({0, 0, 150});
    world.frames(200);
    EXPECT_EQ(pilot.last_zone(), "");
    drive();
    EXPECT_EQ(pilot.last_zone(), "Pick \"Stop1\"");
    EXPECT_EQ(pilot.last_zone_tag(), "Pick");
    EXPECT_EQ(pilot.last_hit(), "Fail \"Wall\"");
    EXPECT_EQ(pilot.last_hit_tag(), "Fail");
}

} // namespace
