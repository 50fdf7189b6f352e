// The real level 1 driven as a player on a keyboard would: its first bend (about 100 m across)
// taken at town speed with the right arrow held through most of it, let go a few times at most,
// staying on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/level/game_manager.h"
#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/vehicle.h"

using namespace engine;

namespace {

// Signed ground distance from the polyline, right of its direction positive.
double across(const std::vector<Vec3>& line, Vec3 p) {
    double best = std::numeric_limits<double>::infinity(), signed_best = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        Vec3 a = line[i], b = line[i + 1];
        double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
        double t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0);
        double ox = p.x - (a.x + t * dx), oz = p.z - (a.z + t * dz), d = std::hypot(ox, oz);
        if (d < best) best = d, signed_best = (dz * ox - dx * oz) > 0 ? d : -d;
    }
    return signed_best;
}

struct BendRun {
    int presses = 0;
    double held = 0;                        // share of the bend driven with the key down
    double worst_left = 0, worst_right = 0; // metres across the lane
    bool through = false, failed = false;
};

// Level 1 from its first stop to the street after the bend, at about `kmh`, steering with the
// right arrow as a player who looks a second ahead would. `instant`: the key steers to full lock
// at once at any speed, as a bare key would.
BendRun drive_level1(double kmh, bool instant) {
    WorldOptions o;
    o.quiet = true;
    World world(o, standard_services());
    game::LevelSelection::LevelNo = 0;
    world.load_scene("scene_day");
    world.frame();
    Scene& scene = *world.scene();
    auto& gm = *scene.find("/GameManager")->get_component<game::GameManager>();
    world.guard("skip", [&] { call_operation(gm, "Skip_Cutscene_L1"); });
    world.advance(1);
    world.guard("engine key", [&] { call_operation(gm, "engine"); });
    world.advance(0.5);
    std::vector<Vec3> lane; // the autopilot's route: the driving lane
    for (Object* w : scene.find("/Level1/Route")->children())
        lane.push_back(w->position());
    Object& bus = *scene.find("/Bus");
    auto& controller = *bus.get_component<BusController>();
    if (instant) {
        controller.handling.key_steer_rate = controller.handling.key_return_rate = 1e6;
        controller.handling.key_steer_radius = controller.handling.key_steer_lateral = 0;
    }
    Input& input = world.system<Input>();
    Vec3 bend = lane.front(); // the bend starts 240 m up the road from the first stop
    BendRun r;
    int frames_in_bend = 0, frames_held = 0;
    double off = 0, before = 0;
    for (int frame = 0; frame < 60 * 60 && bus.position().x < bend.x + 150; ++frame) {
        double v = controller.speed() * 3.6;
        input.set_key("up", v < kmh - 2 || (v < kmh + 2 && input.key("up")));
        bool in_bend = bus.position().z > bend.z + 225;
        // Right while the bus would be left of its lane a second from now.
        double ahead = off + (off - before) * 60;
        bool hold = in_bend && bus.position().x < bend.x + 120 && ahead < (input.key("right") ? 0.5 : -0.3);
        r.presses += hold && !input.key("right");
        input.set_key("right", hold);
        world.frame();
        before = off;
        off = across(lane, bus.position());
        if (in_bend) {
            ++frames_in_bend;
            frames_held += hold;
            r.worst_left = std::min(r.worst_left, off), r.worst_right = std::max(r.worst_right, off);
        }
    }
    r.held = frames_in_bend ? double(frames_held) / frames_in_bend : 0;
    r.through = bus.position().x > bend.x + 150;
    r.failed = gm.Pannels[0]->active_self();
    return r;
}

TEST(KeyboardDriving, LevelOnesFirstBendTakesAHeldKey) {
    for (double kmh : {30.0, 40.0, 50.0}) {
        BendRun r = drive_level1(kmh, false);
        EXPECT_TRUE(r.through) << kmh << " km/h: through the bend and up the street";
        EXPECT_FALSE(r.failed) << kmh << " km/h";
        EXPECT_LE(r.presses, 6) << kmh << " km/h: a held key, not a run of taps";
        EXPECT_GT(r.held, 0.5) << kmh << " km/h";
        // The lane is 2 m right of the centre of an 8 m road: the road is -6..+2 m across it.
        EXPECT_GT(r.worst_left, -6) << kmh << " km/h";
        EXPECT_LT(r.worst_right, 2) << kmh << " km/h";
    }
    // The same player with a key that turns to full lock at once taps dozens of times.
    EXPECT_GT(drive_level1(40, true).presses, 20);
}

} // namespace
