// A stop of the real gameplay scene as a player sees it: the waiting riders stand until they walk
// to the bus (once, even where a level comes back to the stop), a door camera films the boarding
// or the drop-off and gives the view back after, and a restart in the middle of it leaves nothing
// of it behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/bus/boarding.h"
#include "game/level/game_manager.h"
#include "game/menus/level_selection.h"
#include "platform/components/audio.h"
#include "platform/components/lights_camera.h"
#include "platform/components/motion.h"
#include "platform/components/render.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

double distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}

class Stop : public ::testing::Test {
protected:
    std::unique_ptr<World> world;

    void open(int level) {
        WorldOptions o;
        o.quiet = true;
        o.assets_dir = std::string(BUSGAME_SOURCE_DIR) + "/assets";
        world = std::make_unique<World>(o, standard_services());
        game::LevelSelection::LevelNo = level;
        world->load_scene("scene_day");
        world->frame();
        ASSERT_NE(world->scene(), nullptr);
        // A player skips the level's story (its camera is above all others) once its skip shows.
        if (level != 2 && level != 8) return;
        for (int i = 0; i < 600; ++i) {
            world->frame();
            for (auto& b : gm().skip.items())
                if (b && b->active_in_hierarchy()) {
                    b->get_component<Button>()->press();
                    run(0.5);
                    return;
                }
        }
        FAIL() << "no skip for the story";
    }
    Object& at(const std::string& path) {
        Object* o = world->scene()->find(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    game::GameManager& gm() { return *at("/GameManager").get_component<game::GameManager>(); }
    double now() { return world->clock().time(); }
    void run(double seconds) {
        double until = now() + seconds;
        while (now() < until - 1e-9)
            world->frame();
    }
    // The bus rolls into the zone in its own lane, as a player brings it in (a later stage's
    // zone shown as the level would show it); the time it entered.
    double drive_into(const std::string& zone_path) {
        Object& zone = at(zone_path);
        Object& bus = at("/Bus");
        RigidBody& body = *bus.get_component<RigidBody>();
        for (Object* o = &zone; o; o = o->parent())
            o->set_active(true);
        Quat facing = zone.rotation();
        bus.set_position(zone.position() + facing * Vec3{0, 0.3, -9});
        bus.set_rotation(facing);
        body.set_velocity(facing * Vec3{0, 0, 5});
        for (int i = 0; i < 240 && body.drag() < 1; ++i)
            world->frame();
        EXPECT_GE(body.drag(), 1) << zone_path << " never halted the bus";
        return now();
    }
    const Object* view() {
        const Camera* c = world->system<AudioSystem>().listener();
        return c ? &c->object() : nullptr;
    }
    std::string view_path() {
        const Object* v = view();
        return v ? v->path() : "(none)";
    }
    static std::vector<const Object*> walkers(const Object& group) {
        std::vector<const Object*> out;
        for (const Object* c : group.children())
            if (c->get_component<WaypointFollower>()) out.push_back(c);
        return out;
    }
    static std::vector<const Object*> figures(const Object& group) {
        std::vector<const Object*> out;
        for (const Object* c : group.children())
            if (c->get_component<Model>()) out.push_back(c);
        return out;
    }
};

// At each kind of stop, the shared door scene's camera is the view from soon after the halt while
// the riders board or leave, and is let go before the controls come back (the scene stays shown).
TEST_F(Stop, TheDoorCameraFilmsEveryBoardingAndDropOffAndLetsGoAfter) {
    struct Case {
        int level;
        const char* zone;
        const char* camera;
        double from, until; // seconds after the halt
        bool driving_after; // the driving camera is the view again once it lets go
    };
    const Case cases[] = {
        {1, "/Level2/Stop1", "/Bus/DoorScenePick/DoorCamera", 0.9, 6.5, true},  // shared boarding only
        {4, "/Level5/Stop1", "/Bus/DoorScenePick/DoorCamera", 0.9, 6.5, true},  // shared, then the child's
        {2, "/Level3/Stop1", "/Bus/DoorScenePick/DoorCamera", 0.9, 6.5, false}, // the level's own boarding
        {2, "/Level3/Stage2/Stop2", "/Bus/DoorScenePick2/DoorCamera", 1.1, 7.1, true},
        {2, "/Level3/L3_Stage3/DropOff", "/Bus/DoorSceneDrop/DoorCamera", 1.1, 10.4, false},
        {4, "/Level5/L5_Stage3/DropOff", "/Bus/DoorSceneDrop/DoorCamera", 1.1, 10.4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level index ") + std::to_string(c.level) + " " + c.zone);
        open(c.level);
        Object& door_camera = at(c.camera);
        Object& driving = *gm().rcc_cam;
        EXPECT_EQ(view(), &driving) << view_path();
        double halted = drive_into(c.zone);
        EXPECT_NE(view(), &door_camera) << "not before the bus has stopped";
        run(c.from - (now() - halted));
        for (double t = c.from; t <= c.until; t += 0.4) {
            EXPECT_EQ(view(), &door_camera) << "at " << t << " s: " << view_path();
            run(0.4);
        }
        run(c.until + 1.0 - (now() - halted));
        EXPECT_FALSE(door_camera.active_self()) << "let go";
        EXPECT_NE(view(), &door_camera);
        if (c.driving_after) {
            run(10);
            EXPECT_EQ(view(), &driving) << view_path();
        }
    }
}

// The riders waiting at a stop stand there, in view, until the boarding starts; then the riders
// who walk in start from exactly where they stood, in their looks, and walk off towards the door.
// A boarding scene with nobody waiting for it shows nobody (the shared scene at a stop whose own
// riders board).
TEST_F(Stop, WaitingRidersStayUntilTheyWalkToTheBus) {
    struct Case {
        int level;
        const char* zone;
        const char* waiting;
        const char* boarding; // shown at the switch
        const char* unused;   // a boarding scene that, with nobody to take over from, shows nobody
    };
    const Case cases[] = {
        {1, "/Level2/Stop1", "/Level2/Approach/Stop1Waiting", "/Bus/BoardingScene2", nullptr},
        {2, "/Level3/Stop1", "/Level3/Stop1Waiting", "/Level3/Stop1Boarding", "/Bus/BoardingScene3"},
        {2, "/Level3/Stage2/Stop2", "/Level3/Stop2Waiting", "/Level3/Stop2Boarding", nullptr},
        {4, "/Level5/Stop1", "/Level5/Approach/Stop1Waiting", "/Bus/BoardingScene2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level index ") + std::to_string(c.level) + " " + c.zone);
        open(c.level);
        Object& waiting = at(c.waiting);
        Object& boarding = at(c.boarding);
        std::vector<const Object*> stand = figures(waiting);
        ASSERT_FALSE(stand.empty());
        std::vector<Vec3> spots;
        std::vector<std::string> looks;
        for (const Object* f : stand) {
            spots.push_back(f->position());
            looks.push_back(f->get_component<Model>()->model);
        }
        drive_into(c.zone);
        int frames = 0;
        while (!boarding.active_in_hierarchy() && frames++ < 60 * 20) {
            ASSERT_TRUE(waiting.active_in_hierarchy()) << "gone before anyone walks, at frame " << frames;
            for (std::size_t i = 0; i < stand.size(); ++i)
                ASSERT_LT(distance(stand[i]->position(), spots[i]), 1e-9);
            world->frame();
        }
        ASSERT_TRUE(boarding.active_in_hierarchy()) << "nobody boarded";
        EXPECT_FALSE(waiting.active_in_hierarchy()) << "hidden as the walk starts, not left standing twice";
        std::vector<const Object*> walk = walkers(boarding);
        ASSERT_EQ(walk.size(), stand.size()) << "as many walk in as waited";
        std::vector<Vec3> from;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            ASSERT_TRUE(walk[i]->active_self());
            // One frame of walking at most since the switch.
            EXPECT_LT(distance(walk[i]->position(), spots[i]), 0.1) << "walker " << i;
            EXPECT_EQ(walk[i]->get_component<Model>()->model, looks[i]) << "walker " << i;
            from.push_back(walk[i]->position());
        }
        Object& bus = at("/Bus");
        run(1.5);
        for (std::size_t i = 0; i < walk.size(); ++i) {
            Vec3 door = bus.position() + bus.rotation() * Vec3{1.45, 0, 4.4};
            EXPECT_LT(distance(walk[i]->position(), door), distance(from[i], door)) << "walker " << i;
        }
        if (c.unused) {
            Object& unused = at(c.unused);
            ASSERT_TRUE(unused.active_in_hierarchy()) << "the shared scene plays here too";
            for (const Object* w : walkers(unused))
                EXPECT_FALSE(w->active_self()) << w->path() << " out of thin air";
        }
    }
}

// Level 8 boards at the shared stop 9 twice (its first stop, and again on the way back, where the
// ducks cross): the same boarding scene plays both times with the same waiting group. The riders
// of the first visit walk once; at the second their group is gone, so the scene shows nobody
// rather than figures standing again where they waited.
TEST_F(Stop, AGroupThatBoardsTwiceWalksInOnlyOnce) {
    open(7);
    Object& waiting = *gm().passenger[18];
    Object& boarding = *gm().passenger[19];
    std::vector<Vec3> spots;
    for (const Object* f : figures(waiting))
        spots.push_back(f->position());
    ASSERT_FALSE(spots.empty());
    auto until_shown = [&](const char* what) {
        for (int frames = 0; !boarding.active_in_hierarchy() && frames < 60 * 20; ++frames)
            world->frame();
        ASSERT_TRUE(boarding.active_in_hierarchy()) << what << ": nobody boarded";
    };

    drive_into("/Level8/Stop1");
    until_shown("first visit");
    std::vector<const Object*> walk = walkers(boarding);
    ASSERT_EQ(walk.size(), spots.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        EXPECT_TRUE(walk[i]->active_self()) << "walker " << i;
        EXPECT_LT(distance(walk[i]->position(), spots[i]), 0.1) << "walker " << i;
    }
    run(8);
    ASSERT_FALSE(boarding.active_in_hierarchy()) << "the first boarding is over";
    ASSERT_FALSE(waiting.active_in_hierarchy());

    drive_into("/Level8/Stage2/Stop2");
    until_shown("second visit");
    EXPECT_FALSE(waiting.active_in_hierarchy());
    for (int step = 0; step < 5; ++step) {
        for (const Object* w : walk)
            EXPECT_FALSE(w->active_self()) << w->path() << " shown again at " << w->position().x << ", "
                                           << w->position().z << " (step " << step << ")";
        run(1.0);
    }
}

// At a drop-off the riders who leave are ones who sat in the bus: each stands up from its seat,
// the seats nearest the door first, and is no longer shown seated; it steps into the aisle level
// with its seat and leaves through the door, never through the bus's side. With nobody seated,
// the leavers stand in the aisle behind the door. The shared drop-off scene of level 5.
TEST_F(Stop, RidersWhoGetOffStandUpFromTheirSeatsAndLeaveThroughTheDoor) {
    for (bool anyone_seated : {true, false}) {
        SCOPED_TRACE(anyone_seated ? "riders seated" : "nobody seated");
        open(4);
        Object& bus = at("/Bus");
        Object& seats = *gm().sit_Bus;
        seats.set_active(anyone_seated);
        Object& leaving = at("/Bus/DropScene2");
        auto local = [&](Vec3 p) { return bus.rotation().conjugate() * (p - bus.position()); };
        drive_into("/Level5/L5_Stage3/DropOff");
        for (int frames = 0; !leaving.active_in_hierarchy() && frames < 60 * 20; ++frames)
            world->frame();
        ASSERT_TRUE(leaving.active_in_hierarchy()) << "nobody got off";
        std::vector<const Object*> walk = walkers(leaving);
        ASSERT_FALSE(walk.empty());
        // The seated riders, front first, as they were just before (a frame of walking since).
        std::vector<Object*> sat;
        for (Object* f : seats.children())
            if (f->get_component<Model>()) sat.push_back(f);
        std::stable_sort(sat.begin(), sat.end(), [&](Object* a, Object* b) {
            return local(a->position()).z > local(b->position()).z;
        });
        for (std::size_t i = 0; i < walk.size(); ++i) {
            SCOPED_TRACE("walker " + std::to_string(i));
            Vec3 at_start = local(walk[i]->position());
            if (anyone_seated) {
                ASSERT_LT(i, sat.size());
                Vec3 seat = local(sat[i]->position());
                EXPECT_LT(distance(at_start, seat), 0.1) << "starts where it sat";
                EXPECT_FALSE(sat[i]->active_self()) << "no longer shown seated";
                EXPECT_EQ(walk[i]->get_component<Model>()->model, sat[i]->get_component<Model>()->model);
                const Object& aisle = walk[i]->get_component<WaypointFollower>()->path->child(0);
                EXPECT_NEAR(local(aisle.position()).z, seat.z, 1e-6)
                    << "steps into the aisle beside its seat";
            } else {
                EXPECT_LT(std::abs(at_start.x), 0.3) << "in the aisle";
                EXPECT_GT(at_start.z, 1.0) << "behind the door";
                EXPECT_LT(at_start.z, 4.4);
            }
            EXPECT_NEAR(at_start.y, 0.35, 0.05) << "on the floor";
        }
        for (std::size_t i = walk.size(); anyone_seated && i < sat.size(); ++i)
            EXPECT_TRUE(sat[i]->active_self()) << "seat " << i << " stays";
        // Out through the door: where a walker first passes the bus's side, it is in the doorway.
        std::vector<bool> out(walk.size(), false);
        for (int frames = 0; frames < 60 * 8; ++frames) {
            world->frame();
            for (std::size_t i = 0; i < walk.size(); ++i) {
                Vec3 p = local(walk[i]->position());
                if (out[i] || p.x < 1.25) continue;
                out[i] = true;
                EXPECT_GT(p.z, 3.8) << "walker " << i << " through the side";
                EXPECT_LT(p.z, 5.0) << "walker " << i << " through the side";
            }
        }
        for (std::size_t i = 0; i < walk.size(); ++i)
            EXPECT_TRUE(out[i]) << "walker " << i << " never got off";
        // A later boarding shows the seated riders again: every seat is filled, as before.
        seats.set_active(false);
        game::show_seated(seats);
        for (std::size_t i = 0; i < sat.size(); ++i)
            EXPECT_TRUE(sat[i]->active_in_hierarchy()) << "seat " << i << " filled again";
    }
}

// A restart in the middle of a boarding takes everything of it away: the new level has no door
// camera, no boarding riders, the waiting riders back at their places, the driving camera as the
// view and the clock running.
TEST_F(Stop, ARestartMidBoardingLeavesNothingBehind) {
    open(2);
    std::vector<Vec3> spots;
    for (const Object* f : figures(at("/Level3/Stop1Waiting")))
        spots.push_back(f->position());
    drive_into("/Level3/Stop1");
    run(3.5);
    ASSERT_TRUE(at("/Level3/Stop1Boarding").active_in_hierarchy()) << "mid-boarding";
    ASSERT_EQ(view(), &at("/Bus/DoorScenePick/DoorCamera"));
    gm().restart();
    world->frame();
    world->frame();
    ASSERT_NE(world->scene(), nullptr);
    EXPECT_EQ(world->clock().time_scale(), 1.0);
    EXPECT_EQ(view(), &*gm().rcc_cam) << view_path();
    for (const char* p :
         {"/Bus/DoorScenePick", "/Bus/DoorScenePick/DoorCamera", "/Bus/DoorScenePick2/DoorCamera",
          "/Bus/DoorSceneDrop/DoorCamera", "/Bus/BoardingScene3", "/Level3/Stop1Boarding"})
        EXPECT_FALSE(at(p).active_self()) << p;
    EXPECT_FALSE(gm().black_panel->active_self());
    std::vector<const Object*> stand = figures(at("/Level3/Stop1Waiting"));
    ASSERT_EQ(stand.size(), spots.size());
    for (std::size_t i = 0; i < stand.size(); ++i) {
        EXPECT_TRUE(stand[i]->active_in_hierarchy());
        EXPECT_LT(distance(stand[i]->position(), spots[i]), 1e-9);
    }
    run(20);
    EXPECT_EQ(view(), &*gm().rcc_cam) << "and nothing left running takes the view later";
}

} // namespace
