/*
 * Checks four kinds of flashing light against tables of times and expected states. Small builders
 * make the objects and wire up the components, then a test starts the scene, runs the world on to
 * each row's time and compares what is lit. One world runs through a whole table, so the rows
 * stand in rising time order. The light pair and the light bar follow game time and freeze in a
 * pause, while the pulsing lights follow real time. The blinker is also switched off and on to see
 * that its pattern starts afresh.
 */
#include "game/scenery/flashing_lights.h"

#include <set>

#include "platform/components/lights_camera.h"
#include "scenery_world.h"

using namespace engine;

namespace {

class FlashingLights : public scenery::SceneryTest {
protected:
    // An intensity of 1 is a level the steady pulse does not use, so a reading of 1 shows that the
    // pulse has not yet touched the light.
    Object& with_light(const std::string& name, double intensity = 1) {
        Object& o = object(name);
        o.add_component<engine::Light>().intensity = intensity;
        return o;
    }
    // Reads the light source's own switch, not whether its object is active; the pair test needs
    // the two kept apart. The object must carry a Light, as those from with_light do.
    static bool lit(const Object& o) { return o.get_component<engine::Light>()->enabled(); }
    static double intensity(const Object& o) { return o.get_component<engine::Light>()->intensity; }

    game::light& light_pair(Object& a, Object& b) {
        auto& l = object("Pair").add_component<game::light>();
        l.light1 = Ref<Object>(a);
        l.light2 = Ref<Object>(b);
        return l;
    }
    game::PoliceLight& light_bar(Object& a, Object& b) {
        auto& bar = object("Bar").add_component<game::PoliceLight>();
        bar.light_1 = Ref<Object>(a);
        bar.light_2 = Ref<Object>(b);
        // With these times a side takes three flashes of 0.1 s and two gaps of 0.05 s, 0.4 s in
        // all, so both sides make a cycle of 0.8 s.
        bar.speed = 0.1;
        bar.off = 0.05;
        return bar;
    }
    Object& pulsing(const std::string& name, bool lights) {
        Object& o = with_light(name);
        o.add_component<game::policelights>().lights = lights;
        return o;
    }
};

TEST_F(FlashingLights, LightPairSwitchesItsSourcesEveryFifthOfASecondAndKeepsBothObjectsActive) {
    Object& a = with_light("A");
    Object& b = with_light("B");
    // A starts off and B on, the reverse of the row for time 0, so that row passes only if the
    // component sets both sources itself.
    a.get_component<engine::Light>()->set_enabled(false);
    light_pair(a, b);
    begin();
    struct Row {
        double t;
        bool a, b;
    };
    // A switch falls on each multiple of 0.2 s, and A is lit after an even number of them: 0.6 s
    // is the third, so B is lit; 10 s is the fiftieth, so A is.
    for (Row row :
         {Row{0, true, false}, Row{0.15, true, false}, Row{0.2, false, true}, Row{0.35, false, true},
          Row{0.4, true, false}, Row{0.6, false, true}, Row{10.0, true, false}}) {
        run_to(row.t);
        SCOPED_TRACE(testing::Message() << "at " << row.t << " s");
        EXPECT_EQ(lit(a), row.a);
        EXPECT_EQ(lit(b), row.b);
    }
    EXPECT_TRUE(a.active_self() && b.active_self());
}

// Real time: the pattern is the same whether the game runs or is paused.
class Policelights : public FlashingLights, public testing::WithParamInterface<double> {};

TEST_P(Policelights, PulseFromEitherStartIntoTheSamePattern) {
    Object& pulse = pulsing("Pulse", true);
    Object& lead_in = pulsing("LeadIn", false);
    // Set before the scene starts, so that the very first wait already runs under the tested
    // scale.
    world.clock().set_time_scale(GetParam());
    begin();
    struct Row {
        double t, pulse, lead_in;
    };
    // From 0.2 s the pulse repeats every 0.7 s: 0.5 s at half intensity, then 0.2 s dark. The
    // other start goes through 0 and 0.001 first and joins at 0.9 s. Eleven rounds after 0.2 s
    // comes 7.9 s, where both are at half again, and 0.5 s later both are dark.
    for (Row row : {Row{0.15, 1, 1}, Row{0.2, 0.5, 0}, Row{0.65, 0.5, 0}, Row{0.7, 0, 0.001},
                    Row{0.85, 0, 0.001}, Row{0.9, 0.5, 0.5}, Row{1.35, 0.5, 0.5}, Row{1.4, 0, 0},
                    Row{1.6, 0.5, 0.5}, Row{7.9, 0.5, 0.5}, Row{8.4, 0, 0}}) {
        run_to(row.t);
        SCOPED_TRACE(testing::Message() << "at " << row.t << " s");
        EXPECT_DOUBLE_EQ(intensity(pulse), row.pulse);
        EXPECT_DOUBLE_EQ(intensity(lead_in), row.lead_in);
    }
}

// The names become part of the test's name, where the dot of a number like 1.0 is not allowed.
INSTANTIATE_TEST_SUITE_P(TimeScale, Policelights, testing::Values(1.0, 0.0),
                         [](const auto& info) { return info.param > 0 ? "Running" : "Paused"; });

TEST_F(FlashingLights, PoliceLightFlashesEachSideThreeTimesInAnEightTenthsCycle) {
    Object& left = object("Left");
    Object& right = object("Right");
    // The bar leaves both sides alone during its opening wait, so the right one must start dark
    // for the first row to hold.
    right.set_active(false);
    light_bar(left, right);
    begin();
    struct Row {
        double t;
        bool left, right;
    };
    // The first cycle; from the second on every 0.05 s frame repeats 0.8 s later. In the opening
    // wait both sides keep the scene's states, which here match the end of a cycle.
    const Row cycle[] = {{0.05, true, false}, {0.1, false, false},  {0.15, true, false}, {0.25, false, false},
                         {0.3, true, false},  {0.35, true, false},  {0.4, false, true},  {0.5, false, false},
                         {0.55, false, true}, {0.65, false, false}, {0.7, false, true},  {0.75, false, true}};
    // The last lap starts ten cycles in, where a small error in each cycle would have added up
    // enough to show.
    for (double lap : {0.0, 0.8, 1.6, 8.0}) {
        for (const Row& row : cycle) {
            run_to(lap + row.t);
            SCOPED_TRACE(testing::Message() << "at " << lap + row.t << " s");
            EXPECT_EQ(left.active_self(), row.left);
            EXPECT_EQ(right.active_self(), row.right);
        }
    }
}

TEST_F(FlashingLights, PauseFreezesTheGameTimeLightsWhilePolicelightsKeepPulsing) {
    Object& a = with_light("A");
    Object& b = with_light("B");
    light_pair(a, b);
    Object& left = object("Left");
    Object& right = object("Right");
    light_bar(left, right);
    Object& pulse = pulsing("Pulse", true);
    begin();
    run_to(0.5);
    auto snapshot = [&] {
        return std::vector<bool>{lit(a), lit(b), left.active_self(), right.active_self()};
    };
    const auto frozen = snapshot();
    world.clock().set_time_scale(0);
    std::set<double> seen;
    // Forty frames of 0.05 s are 2 s of real time, more than two rounds of the pulse, so both its
    // levels must turn up.
    for (int i = 0; i < 40; ++i) {
        world.frame();
        EXPECT_EQ(snapshot(), frozen);
        seen.insert(intensity(pulse));
    }
    EXPECT_EQ(seen, (std::set<double>{0, 0.5}));
    world.clock().set_time_scale(1);
    // Game time goes from 0.5 to 0.7 s and crosses just one switch of the pair, at 0.6 s; crossing
    // two would bring the old state back.
    run_for(0.2);
    EXPECT_NE(lit(a), frozen[0]) << "the pair goes on after the pause";
}

// The indicators' blinker: lit the moment it comes on, its lamps together, dark when it goes off,
// and lit first again when it comes back.
TEST_F(FlashingLights, BlinkerLightsItsLampsTogetherWhileActiveAndLeavesThemDark) {
    Object& a = object("A");
    Object& b = object("B");
    a.set_active(false);
    b.set_active(false);
    Object& mode = object("Mode");
    auto& blinker = mode.add_component<game::Blinker>();
    blinker.lamps = {Ref<Object>(a), Ref<Object>(b)};
    blinker.on = 0.3;
    blinker.off = 0.2;
    // Switched off before the scene starts, so that the first activation is the one made by the
    // test.
    mode.set_active(false);
    begin();
    EXPECT_FALSE(a.active_self() || b.active_self()) << "an inactive blinker leaves them as they are";
    // No frame runs before the check, so activation itself must light the lamps. The scene has
    // only just begun, so the times below also count from here.
    mode.set_active(true);
    EXPECT_TRUE(a.active_self() && b.active_self()) << "lit at once";
    struct Row {
        double t;
        bool lit;
    };
    // A round is 0.3 s lit and 0.2 s dark: 0.8 s is 0.3 s into the second round and dark, 5.0 s
    // starts the eleventh and is lit.
    for (Row row : {Row{0.25, true}, Row{0.3, false}, Row{0.45, false}, Row{0.5, true}, Row{0.75, true},
                    Row{0.8, false}, Row{5.0, true}, Row{5.3, false}}) {
        run_to(row.t);
        SCOPED_TRACE(testing::Message() << "at " << row.t << " s");
        EXPECT_EQ(a.active_self(), row.lit);
        EXPECT_EQ(b.active_self(), row.lit);
    }
    mode.set_active(false);
    EXPECT_FALSE(a.active_self() || b.active_self());
    run_for(1);
    EXPECT_FALSE(a.active_self() || b.active_self()) << "its sequence ended with it";
    mode.set_active(true);
    EXPECT_TRUE(a.active_self());
    // This is 6.6 s after the first activation, where the old pattern would be 0.1 s into a lit
    // phase; dark lamps therefore show a restart.
    run_for(0.3);
    EXPECT_FALSE(a.active_self()) << "a fresh pattern from the moment it came back";
}

// A lamp without a dark time still blinks frame by frame instead of spinning in one frame.
TEST_F(FlashingLights, BlinkerWithNoTimesStillAdvances) {
    Object& a = object("A");
    auto& blinker = object("Mode").add_component<game::Blinker>();
    blinker.lamps = {Ref<Object>(a)};
    blinker.on = blinker.off = 0;
    begin();
    std::set<bool> seen;
    // Only asks that both states show up at the end of some frame, not which frame has which.
    for (int i = 0; i < 6; ++i) {
        world.frame();
        seen.insert(a.active_self());
    }
    EXPECT_EQ(seen, (std::set<bool>{false, true}));
}

} // namespace
