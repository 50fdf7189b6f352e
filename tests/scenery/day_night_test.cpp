#include "game/scenery/day_night.h"

#include "scenery_world.h"

using namespace engine;

namespace {

struct SkyAt {
    double t; // seconds after the scene started
    double intensity;
    const char* sky;
    bool lights;
};

class DayNightTest : public scenery::SceneryTest {
protected:
    Object& lights = object("NightLights");
    game::DayNight& cycle = object("Sky").add_component<game::DayNight>();

    void SetUp() override {
        cycle.day = Material{"day"};
        cycle.night = Material{"night"};
        cycle.lights = Ref<Object>(lights);
        lights.set_active(false);
        // The scene's own daylight, which the cycle leaves alone until the first dusk.
        scene.render_settings().ambient_intensity = 0.8;
        scene.render_settings().sky = Material{"scene_sky"};
    }

    void expect(const std::vector<SkyAt>& rows) {
        for (const SkyAt& row : rows) {
            run_to(row.t);
            SCOPED_TRACE(testing::Message() << "at " << row.t << " s");
            EXPECT_DOUBLE_EQ(scene.render_settings().ambient_intensity, row.intensity);
            EXPECT_EQ(scene.render_settings().sky.name, row.sky);
            EXPECT_EQ(lights.active_self(), row.lights);
        }
    }
};

TEST_F(DayNightTest, OneCycleDimsAndBrightensAtItsTimestampsAndRepeatsEvery140Seconds) {
    begin();
    expect({
        {67.45, 0.8, "scene_sky", false}, // a level shorter than this never gets dark
        {67.5, 0.95, "scene_sky", false}, // the dusk ramp begins
        {68.7, 0.8, "scene_sky", false},
        {69.05, 0.8, "scene_sky", false},
        {69.1, 0.7, "night", true}, // straight from 0.8 to 0.7, then the night
        {70.7, 0.3, "night", true},
        {119.95, 0.3, "night", true},
        {120.0, 0.35, "night", true}, // dawn starts above where dusk ended
        {121.55, 0.6, "night", true},
        {121.6, 0.7, "day", true},
        {121.95, 0.7, "day", true},
        {122.0, 0.8, "day", false},
        {122.8, 1.0, "day", false},
        {207.45, 1.0, "day", false},
        {207.5, 0.95, "day", false}, // the next cycle began at 140 s
        {209.1, 0.7, "night", true},
    });
}

TEST_F(DayNightTest, AFurtherCycleRunsWithItsOwnOffsetAndEachRampStartsFromItsFirstStep) {
    begin();
    run_to(30);
    call_operation(cycle, "DayAndNight");
    expect({
        {97.45, 0.3, "night", true},
        {97.5, 0.95, "night", true}, // a dusk in the dark first brightens
        {99.1, 0.7, "night", true},
        {149.95, 1.0, "day", false}, // the first cycle's second round is in daylight
        {150.0, 0.35, "day", false}, // a dawn in daylight first darkens
        {152.8, 1.0, "day", false},
    });
}

TEST_F(DayNightTest, PauseHoldsTheRampAndDisablingEndsTheCycle) {
    begin();
    run_to(67.9);
    ASSERT_DOUBLE_EQ(scene.render_settings().ambient_intensity, 0.9);
    world.clock().set_time_scale(0);
    run_for(5);
    EXPECT_DOUBLE_EQ(scene.render_settings().ambient_intensity, 0.9);
    world.clock().set_time_scale(1);
    run_for(0.4);
    EXPECT_DOUBLE_EQ(scene.render_settings().ambient_intensity, 0.85);
    cycle.object().set_active(false);
    run_for(200);
    EXPECT_DOUBLE_EQ(scene.render_settings().ambient_intensity, 0.85);
    EXPECT_EQ(world.scheduler().live_sequences(), 0u);
}

} // namespace
