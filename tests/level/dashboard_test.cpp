// The dashboard buttons and the game's effects on the driving camera's view switch.
#include <gtest/gtest.h>

#include "level_scene.h"

using test::LevelScene;

namespace {

// Fixture for the button tests: it holds a started level at index 3 and drives the controller by
// operation name. Each press returns just the sounds it caused, while flags and object states
// carry over from one press to the next within a test.
struct Dashboard : ::testing::Test {
    LevelScene s{{.level = 3}};
    // The scene is only built by its constructor; this first frame creates and starts it, so it
    // must run before any press.
    void SetUp() override { s.world.frame(); }
    // The sounds that `op` plays.
    std::vector<std::string> press(const std::string& op) {
        // Dropping the earlier trace events keeps sounds from startup or a previous press out of
        // the result.
        s.world.trace().clear();
        s.press(op);
        return s.sounds();
    }
};

TEST_F(Dashboard, IndicatorsShareOneTickingSoundAndOnlyTheNewModeSpeaksAndLightsItsLamps) {
    struct Step {
        const char* press;
        bool left, right, hazards;
        const char* sound;
    };
    // The rows form one continuous run, so their order matters: each starts in the mode the row
    // before left. Row five, for example, presses left while the hazards are on and expects left
    // alone.
    const Step steps[] = {
        {"Indicator_Left", true, false, false, "leftindicatorON"},
        {"Indicator_Right", false, true, false, "righttindicatorON"},
        {"Indicator_Right", false, false, false, "righttindicatorOFF"},
        {"Indicator_Hazard", false, false, true, "hazardsON"},
        {"Indicator_Left", true, false, false, "leftindicatorON"},
        {"Indicator_Left", false, false, false, "leftindicatorOFF"},
        {"Indicator_Hazard", false, false, true, "hazardsON"},
        {"Indicator_Hazard", false, false, false, "hazardsOFF"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.press);
        // Comparing the whole list also proves that the mode being replaced stays silent: going
        // from left to right must not add leftindicatorOFF.
        EXPECT_EQ(press(st.press), std::vector<std::string>{st.sound});
        EXPECT_EQ(s.flag("left"), st.left);
        EXPECT_EQ(s.flag("right"), st.right);
        EXPECT_EQ(s.flag("hazards"), st.hazards);
        EXPECT_EQ(s.gm->indicatorSound->active_self(), st.left || st.right || st.hazards);
        // Each mode's lamps are on while it is, and only then.
        EXPECT_EQ(s.gm->indicatorLamps[0]->active_self(), st.left);
        EXPECT_EQ(s.gm->indicatorLamps[1]->active_self(), st.right);
        EXPECT_EQ(s.gm->indicatorLamps[2]->active_self(), st.hazards);
    }
}

TEST_F(Dashboard, HeadlightsHornReverseAndMirrors) {
    auto lamp = [&](int i) {
        return s.object("lamp" + std::to_string(i)).get_component<engine::Light>()->enabled();
    };
    press("HeadLights");
    EXPECT_TRUE(lamp(0) && lamp(1));
    press("HeadLights");
    EXPECT_FALSE(lamp(0) || lamp(1));

    // The horn alternates between two clips, and the third press shows it wrapping back to the
    // first.
    for (const char* horn : {"horn1", "horn2", "horn1"})
        EXPECT_EQ(press("Horn"), std::vector<std::string>{horn});

    // The scene builds this object inactive, so the first call checks that switching off what is
    // already off changes nothing.
    press("ReverseSound_off");
    EXPECT_FALSE(s.gm->reverseSound->active_self());
    press("ReverseSound");
    EXPECT_TRUE(s.gm->reverseSound->active_self());
    press("ReverseSound_off");
    EXPECT_FALSE(s.gm->reverseSound->active_self());

    press("BusMirrors");
    // The mirrors start hidden, so a toggle would have hidden them again on this second press; the
    // operation has to leave them shown.
    press("BusMirrors");
    EXPECT_TRUE(s.gm->busmirrors->active_self());
}

struct SwitchCase {
    std::string name;
    bool all_views;
    bool director;
    // Per camera press: mirrors shown before it, then the view, the camera-change sounds and
    // the mirrors after it.
    struct Press {
        // Set by the test before the press, replacing whatever the previous press left.
        bool mirrors_before;
        int view;
        // One sound per view stepped through, including views that are skipped because they are
        // not enabled. With only views 0 and 1 in use, leaving 1 passes 2, 3, 4 and 5 before
        // reaching 0, which makes 5.
        int sounds;
        bool mirrors;
    };
    std::vector<Press> presses;
};

class ViewSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Expected mirror rule: view 1 shows them, views 0, 2 and 5 hide them, and 3 and 4 keep the state
// set before the press.
TEST_P(ViewSwitch, PlaysTheCameraSoundPerStepAndAppliesTheMirrorRule) {
    const SwitchCase& c = GetParam();
    LevelScene s({.level = 3});
    engine::DrivingCamera& cam = *s.driving_camera;
    cam.use_hood = true;
    cam.hood_view = s.object("obj20");
    if (c.all_views) {
        cam.use_wheel = cam.use_fixed = cam.use_cinematic = cam.use_top = true;
        cam.wheel_view = cam.fixed_view = cam.cinematic_view = s.object("obj21");
    }
    s.world.frame();
    // Without the sound director the view and mirrors must still change, just with no sounds.
    if (!c.director) s.remove("Music");
    for (auto& p : c.presses) {
        s.gm->busmirrors->set_active(p.mirrors_before);
        s.world.trace().clear();
        // Called on the camera itself, since the scene's own press helper targets the level
        // controller.
        s.world.guard("camera button", [&] { engine::call_operation(cam, "ChangeCamera"); });
        EXPECT_EQ(cam.view(), p.view);
        // Builds that many copies of the clip name, so a count of 0 expects an empty list.
        EXPECT_EQ(s.sounds(), std::vector<std::string>(static_cast<std::size_t>(p.sounds), "cameraChange"));
        EXPECT_EQ(s.gm->busmirrors->active_self(), p.mirrors) << "into view " << p.view;
    }
    EXPECT_TRUE(s.world.trace().of_kind("aborted").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Level, ViewSwitch,
    ::testing::Values(SwitchCase{"only_behind_and_hood",
                                 false,
                                 true,
                                 {{false, 1, 1, true}, {true, 0, 5, false}, {false, 1, 1, true}}},
                      // Fixed and cinematic views leave the mirror view as it was, shown or not.
                      SwitchCase{"every_view_mirrors_shown",
                                 true,
                                 true,
                                 {{false, 1, 1, true},
                                  {true, 2, 1, false},
                                  {true, 3, 1, true},
                                  {true, 4, 1, true},
                                  {true, 5, 1, false},
                                  {true, 0, 1, false}}},
                      SwitchCase{"every_view_mirrors_hidden",
                                 true,
                                 true,
                                 {{true, 1, 1, true},
                                  {false, 2, 1, false},
                                  {false, 3, 1, false},
                                  {false, 4, 1, false},
                                  {false, 5, 1, false},
                                  {false, 0, 1, false}}},
                      SwitchCase{
                          "without_a_director", false, false, {{false, 1, 0, true}, {true, 0, 0, false}}}),
    [](const auto& info) { return info.param.name; });

} // namespace
