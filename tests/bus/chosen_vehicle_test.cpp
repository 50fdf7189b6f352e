// The bus of the real gameplay scene is the vehicle the shop's select button went on with.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/bus/chosen_vehicle.h"
#include "game/menus/level_selection.h"
#include "platform/core/world.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"
#include "platform/vehicle/vehicle.h"

using namespace engine;

namespace {

struct Case {
    const char* what;
    // Preferences written before the scene loads. In these cases a vehicle counts as owned only
    // when its "VehicleN" entry is exactly 1.
    std::map<std::string, int> saved;
    // Expected index into the bus's vehicles; a selection that is not owned or out of range falls
    // back to 0.
    int driven;
};

TEST(ChosenVehicle, TheBusIsTheSelectedOwnedVehicleWithItsLooksAndHandling) {
    const Case cases[] = {
        {"a fresh save", {}, 0},
        {"the first coach, owned", {{"SelectedVehicle", 1}, {"Vehicle1", 1}}, 1},
        {"the red coach, owned", {{"SelectedVehicle", 2}, {"Vehicle2", 1}}, 2},
        {"selected but not owned", {{"SelectedVehicle", 2}, {"Vehicle1", 1}}, 0},
        {"owned with a value other than 1", {{"SelectedVehicle", 1}, {"Vehicle1", 2}}, 0},
        {"an index past the row", {{"SelectedVehicle", 7}, {"Vehicle7", 1}}, 0},
        {"a negative index", {{"SelectedVehicle", -1}}, 0},
    };
    // The fallback cases add vehicle 0's speed again and the set drops repeats, so three entries
    // at the end mean that all three vehicles were driven, each with a different top speed.
    std::set<double> top_speeds;
    for (const Case& c : cases) {
        WorldOptions o;
        o.quiet = true;
        World world(o, standard_services());
        for (auto& [k, v] : c.saved)
            world.prefs().set(k, v);
        // The level number is static and outlives each world, so it is set before every load.
        game::LevelSelection::LevelNo = 1;
        world.load_scene("scene_day");
        world.frame();
        ASSERT_NE(world.scene(), nullptr) << c.what;
        Object& bus = *world.scene()->find("/Bus");
        auto& choice = *bus.get_component<game::ChosenVehicle>();
        EXPECT_EQ(choice.chosen(), c.driven) << c.what;
        // Fatal, because the checks below index this list with values up to 2.
        ASSERT_EQ(choice.vehicles.size(), 3u);
        for (std::size_t i = 0; i < choice.vehicles.size(); ++i)
            EXPECT_EQ(choice.vehicles[i]->active_self(), static_cast<int>(i) == c.driven)
                << c.what << ", looks " << i;
        // The expected handling is read from the chosen vehicle itself, so retuning a vehicle does
        // not break the test.
        const Handling& want =
            choice.vehicles[static_cast<std::size_t>(c.driven)]->get_component<VehicleHandling>()->handling;
        const Handling& got = bus.get_component<BusController>()->handling;
        EXPECT_EQ(got.top_speed, want.top_speed) << c.what;
        EXPECT_EQ(got.engine_power, want.engine_power) << c.what;
        EXPECT_EQ(got.key_steer_lateral, want.key_steer_lateral) << c.what;
        top_speeds.insert(got.top_speed);
        EXPECT_TRUE(world.trace().of_kind("aborted").empty()) << c.what;
    }
    EXPECT_EQ(top_speeds.size(), 3u) << "each vehicle drives as its own";
}

} // namespace
