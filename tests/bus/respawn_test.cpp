// The real gameplay scene holds the bus in, and puts back on the road one that leaves it anyway.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bus/respawn.h"
#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

struct WorldEdge : ::testing::Test {
    World world{options(), standard_services()};
    Scene* scene = nullptr;
    Object* bus = nullptr;
    RigidBody* body = nullptr;
    game::Respawn* respawn = nullptr;

    static WorldOptions options() {
        WorldOptions o;
        o.quiet = true;
        return o;
    }
    void SetUp() override {
        game::LevelSelection::LevelNo = 1; // region 1: x from 2000 - 600 to 2000 + 600
        world.load_scene("scene_day");
        world.frame();
        scene = world.scene();
        ASSERT_NE(scene, nullptr);
        bus = scene->find("/Bus");
        body = bus->get_component<RigidBody>().get();
        respawn = bus->get_component<game::Respawn>().get();
        world.advance(1);
    }
    bool message() { return scene->find("/Canvas/BackOnRoad")->active_self(); }
    // Off the world: far beyond the region's field, in the air.
    void push_off() {
        bus->set_position({2000, 3, 1900});
        body->set_velocity({0, 0, 10});
    }
    // Runs until the bus has been put back (at most a minute).
    void until_respawned(int count) {
        for (int i = 0; i < 3600 && respawn->respawns() < count; ++i)
            world.frame();
        ASSERT_EQ(respawn->respawns(), count);
    }
    double off(Vec3 p) { return std::hypot(bus->position().x - p.x, bus->position().z - p.z); }
};

TEST_F(WorldEdge, ABusOffTheWorldIsPutBackAtTheLastCheckpointWithAMessage) {
    Vec3 start = scene->find("/Markers/Start2")->position();
    push_off();
    until_respawned(1);
    EXPECT_LT(off(start), 0.5) << "before any checkpoint: the level's start";
    EXPECT_TRUE(message());
    world.advance(2);
    EXPECT_GT(bus->position().y, -0.5) << "standing on the road";
    EXPECT_LT(body->velocity().length(), 0.3) << "still";
    EXPECT_LT(std::abs(bus->euler_angles().x) + std::abs(bus->euler_angles().z), 2) << "upright";
    world.advance(1.5);
    EXPECT_FALSE(message()) << "the message goes after a while";

    // Through the first ring of the level's checkpoints, then off the world again.
    Vec3 ring = scene->find("/Level2/checkpoints_2/Ring00")->position(); // a passed ring goes
    scene->find("/Level2/checkpoints_2")->set_active(true);
    bus->set_position(ring + Vec3{0, 0.3, -3});
    body->set_velocity({0, 0, 5});
    world.advance(3);
    ASSERT_EQ(scene->find("/Level2/checkpoints_2/Ring00"), nullptr) << "the ring was passed";
    push_off();
    until_respawned(2);
    EXPECT_LT(off(ring), 0.5);
    EXPECT_TRUE(message());
    world.advance(3);
    EXPECT_EQ(respawn->respawns(), 2) << "once back, it stays";
    EXPECT_LT(std::abs(bus->position().y), 0.5);
}

TEST_F(WorldEdge, TheEdgeOfTheLevelsFieldHoldsABusAtTopSpeed) {
    struct Case {
        Vec3 at;
        double yaw;
    };
    // 40 m inside each edge wall, heading for it at 90 km/h.
    for (Case c : {Case{{2000 + 560, 0.3, 400}, 90}, Case{{2000 - 560, 0.3, 400}, -90},
                   Case{{2000, 0.3, 1060}, 0}, Case{{2000, 0.3, -260}, 180}}) {
        Quat facing = Quat::euler(0, c.yaw, 0);
        bus->set_position(c.at);
        bus->set_rotation(facing);
        body->set_velocity(facing * Vec3{0, 0, 25});
        world.advance(4);
        EXPECT_LT(std::abs(bus->position().x - 2000), 600) << c.yaw;
        EXPECT_GT(bus->position().z, -300) << c.yaw;
        EXPECT_LT(bus->position().z, 1100) << c.yaw;
        EXPECT_EQ(respawn->respawns(), 0) << c.yaw;
        EXPECT_TRUE(world.trace().of_kind("aborted").empty());
    }
}

} // namespace
