// Scripted vehicles that halt for the bus: held while the bus is in their sensor zone or once
// they touch a hold marker, released when the bus leaves; the registered holder and its tyres.
#include <gtest/gtest.h>

#include "bus_scene.h"

using game::StopAI;
using test::BusScene;

namespace {

// The holder's vehicle on its way with every tyre turning, one of its own tyres hidden.
struct Traffic : BusScene {
    engine::Object& car = object("Bus_go2_1");
    StopAI& holder = *car.get_component<StopAI>();
    // Tyres that a hold has to stop; go2_tyre1 is left out because the constructor hides it.
    std::vector<std::string> shown{"go2_tyre0", "go3_tyre0", "go3_tyre1"};

    Traffic() {
        car.get_component<engine::WaypointFollower>()->set_enabled(true);
        for (auto* t : {"go2_tyre0", "go2_tyre1", "go3_tyre0", "go3_tyre1"})
            object(t).get_component<engine::TyreSpinner>()->set_enabled(true);
        // Its spinner was switched on first, so a test can tell a hidden tyre that was left alone
        // from one the hold switched off.
        object("go2_tyre1").set_active(false);
        world.frame();
    }
    // Reads only the follower's switch, whereas driving() lets half a second pass and compares
    // positions.
    bool moving() { return enabled<engine::WaypointFollower>(car); }
    bool spinning(const std::string& tyre) { return enabled<engine::TyreSpinner>(object(tyre)); }
    // Whether the car moved over half a second.
    bool driving() {
        engine::Vec3 at = car.position();
        run(0.5);
        return !(car.position() == at);
    }
};

// The parameter says whether the holder's tyre lists keep their entries or are emptied.
class Hold : public ::testing::TestWithParam<bool> {};

TEST_P(Hold, TheBusInTheSensorHoldsTheVehicleAndItsShownTyres) {
    bool tyres = GetParam();
    Traffic t;
    // With the lists empty the holder has no tyres to switch, so the vehicle must still halt while
    // its tyres keep spinning, and no handler may abort.
    if (!tyres)
        for (auto* list : {&t.holder.busGo_2_Tyre, &t.holder.bus_go2_1_tyre, &t.holder.bus_go3_1_tyre,
                           &t.holder.bus_go4_1_tyre})
            list->clear();
    ASSERT_TRUE(t.driving());

    t.enter(t.car);
    EXPECT_FALSE(t.moving());
    EXPECT_FALSE(t.driving());
    for (auto& tyre : t.shown)
        EXPECT_EQ(t.spinning(tyre), !tyres) << tyre;
    EXPECT_TRUE(t.spinning("go2_tyre1")) << "a hidden tyre is left alone";

    t.leave(t.car);
    EXPECT_TRUE(t.moving());
    EXPECT_TRUE(t.driving());
    for (auto& tyre : t.shown)
        EXPECT_TRUE(t.spinning(tyre)) << tyre;
    EXPECT_EQ(t.aborted(), 0);
}

INSTANTIATE_TEST_SUITE_P(Traffic, Hold, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "with_tyres" : "without_tyres"; });

// A hold marker on the vehicle's path holds it; only the bus passing through releases it.
struct MarkerCase {
    std::string name;
    bool marker_moved_away;
    bool bus_passes;
    bool released;
    friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }
};

class HoldMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(HoldMarker, HoldsUntilTheBusHasPassed) {
    const MarkerCase& c = GetParam();
    Traffic t;
    engine::Object& marker = t.s.scene->create_object("hold");
    marker.set_tag("StopAI");
    // Placed 8 units along z from the car, which drives into it within the three seconds run
    // below; the collider gives it something to touch.
    marker.set_position(t.car.position() + engine::Vec3{0, 0, 8});
    marker.add_component<engine::BoxCollider>();
    t.run(3);
    ASSERT_FALSE(t.moving()) << "held at the marker";
    if (c.marker_moved_away) {
        // Far from the car the marker no longer touches it, and the half second lets that take
        // effect; the hold must outlast the contact.
        marker.set_position({500, 0, 500});
        t.run(0.5);
    }
    if (c.bus_passes) {
        t.enter(t.car);
        t.leave(t.car);
    }
    EXPECT_EQ(t.moving(), c.released);
    EXPECT_EQ(t.driving(), c.released);
}

// Losing the marker alone leaves the car held, while the bus coming and going frees it even with
// the marker still there.
INSTANTIATE_TEST_SUITE_P(Traffic, HoldMarker,
                         ::testing::Values(MarkerCase{"marker_moved_away", true, false, false},
                                           MarkerCase{"bus_passes_with_the_marker_inside", false, true,
                                                      true}),
                         [](const auto& info) { return info.param.name; });

// StopAI::instance is static and outlives a scene, so the test follows it past a second holder in
// the same scene and then into a new scene.
TEST(Traffic, TheFirstHolderToStartStaysRegistered) {
    BusScene b;
    StopAI* first = b.object("Bus_go2_1").get_component<StopAI>().get();
    EXPECT_EQ(StopAI::instance.get(), first);

    engine::Object& other = b.object("Bus_go4_1");
    other.add_component<StopAI>();
    other.get_component<engine::WaypointFollower>()->set_enabled(true);
    // The frame lets the second holder start, which must not take over the registration.
    b.world.frame();
    EXPECT_EQ(StopAI::instance.get(), first);
    b.enter(other);
    EXPECT_FALSE(BusScene::enabled<engine::WaypointFollower>(other)) << "the second holds its own vehicle";

    // The next scene's first holder replaces the one that went with the old scene.
    auto& next = b.world.create_scene("next").create_object("car").add_component<StopAI>();
    b.world.frame();
    EXPECT_EQ(StopAI::instance.get(), &next);
}

TEST(Traffic, TyreRotateSpinsHiddenTyresTooAndLogsNothing) {
    BusScene b;
    engine::Object& car = b.object("Bus_go2_1");
    StopAI& holder = *car.get_component<StopAI>();
    // Emptied so that the list holds just the four tyres made below, of which 0 and 2 are shown
    // and 1 and 3 hidden, with their spinners off.
    holder.bus_go2_1_tyre.clear();
    for (int i = 0; i < 4; ++i) {
        engine::Object& tyre = b.s.scene->create_object("tyre" + std::to_string(i), &car);
        tyre.add_component<engine::TyreSpinner>().set_enabled(false);
        tyre.set_active(i % 2 == 0);
        holder.bus_go2_1_tyre.push_back(tyre);
    }
    b.world.guard("Tyre_Rotate", [&] { engine::call_operation(holder, "Tyre_Rotate"); });
    EXPECT_TRUE(b.world.trace().of_kind("log").empty()) << "no debugging line on standard error";
    engine::Object& hidden = *holder.bus_go2_1_tyre[1];
    EXPECT_TRUE(BusScene::enabled<engine::TyreSpinner>(hidden));
    // Taken while the tyre is still hidden, so the turn seen half a second after showing it comes
    // from the spinner just enabled.
    engine::Quat before = hidden.local_rotation();
    hidden.set_active(true);
    b.run(0.5);
    EXPECT_FALSE(hidden.local_rotation() == before) << "turns once shown";
}

} // namespace
