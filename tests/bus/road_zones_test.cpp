// The stops, drop-offs and goals of the real gameplay scene hold a bus that comes in the other lane.
#include <gtest/gtest.h>

#include <functional>

#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// The halting drag each zone sets on entry.
const std::pair<const char*, double> kZoneDrag[] = {
    {"Pick", 8}, {"Pick_second", 15}, {"Drop", 7}, {"Complete", 10}};

void each_object(Object& o, const std::function<void(Object&)>& f) {
    f(o);
    for (Object* c : o.children())
        each_object(*c, f);
}

struct Play {
    World world;
    Scene* scene = nullptr;
    explicit Play(int level) : world(options(), standard_services()) {
        game::LevelSelection::LevelNo = level;
        world.load_scene("scene_day");
        world.frame();
        scene = world.scene();
    }
    static WorldOptions options() {
        WorldOptions o;
        o.quiet = true;
        return o;
    }
};

TEST(RoadZones, EveryStopDropAndGoalFiresForABusInTheOtherLane) {
    int zones = 0;
    for (int level = 0; level < 10; ++level) {
        std::vector<std::pair<std::string, double>> found; // each zone's path and its drag
        {
            Play p(level);
            ASSERT_NE(p.scene, nullptr);
            each_object(*p.scene->find("/Level" + std::to_string(level + 1)), [&](Object& z) {
                for (auto [tag, drag] : kZoneDrag)
                    if (z.tag() == tag) found.emplace_back(z.path(), drag);
            });
        }
        ASSERT_FALSE(found.empty()) << "level " << level + 1;
        for (auto& [path, drag] : found) {
            std::string where = "level " + std::to_string(level + 1) + " " + path;
            Play p(level);
            Object& zone = *p.scene->find(path);
            Object& bus = *p.scene->find("/Bus");
            RigidBody& body = *bus.get_component<RigidBody>();
            for (Object* o = &zone; o; o = o->parent())
                o->set_active(true); // a later stage, shown as the level would show it
            body.set_drag(0.01);
            // 4 m left of the driving lane (the other lane's centre), 12 m before, rolling in.
            Quat facing = zone.rotation();
            bus.set_position(zone.position() + facing * Vec3{-4, 0.3, -12});
            bus.set_rotation(facing);
            body.set_velocity(facing * Vec3{0, 0, 6});
            for (int i = 0; i < 180 && body.drag() == 0.01; ++i)
                p.world.frame();
            EXPECT_EQ(body.drag(), drag) << where;
            ++zones;
        }
    }
    EXPECT_GE(zones, 25);
}

} // namespace
