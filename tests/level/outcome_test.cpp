// Pause and resume, failure, and leaving the level: restart, next and home.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <tuple>

#include "level_scene.h"

using game::LevelSelection;
using test::LevelScene;

namespace {

// Plays a level scene through its named buttons and scripts and checks the state they leave:
// clock, sound, drag, panels, cash, ad requests and scene loads. `Outcome` starts level 3 and its
// engine before each test, once with ads and once without, so its tests open on a running level
// with an empty trace. The price-list and leaving tests build their own scenes, since they need
// other prices or levels. A press may only begin something, so the tests step frames until the
// effect is due before they look.
class Outcome : public ::testing::TestWithParam<bool> {
protected:
    LevelScene s{{.level = 3, .ads = GetParam()}};
    void SetUp() override {
        s.world.frame();
        s.press("engine");
        s.world.trace().clear();
    }
    double drag() { return s.bus->get_component<engine::RigidBody>()->drag(); }
    // Lets one test body serve both parameters: the given list is expected with ads on, and an
    // empty one with ads off.
    std::vector<std::string> when_ads(std::vector<std::string> requests) {
        return GetParam() ? requests : std::vector<std::string>{};
    }
};

TEST_P(Outcome, PauseStopsTheClockAndShowsThePanelAfterAMomentOfRealTime) {
    s.bus->get_component<engine::RigidBody>()->set_drag(0.01);
    s.press("pause");
    EXPECT_EQ(s.world.clock().time_scale(), 0);
    EXPECT_EQ(engine::listener_volume(s.world), 0);
    EXPECT_EQ(drag(), 10);
    EXPECT_FALSE(s.gm->uiHide->active_self());

    double paused_at = s.world.clock().real_time(), game_at = s.world.clock().time();
    // Real time goes on while the game clock stands, so the wait counts real seconds. The limit of
    // 1 ends the loop if the panel never shows, and the upper bound below then fails.
    while (!s.gm->Pannels[1]->active_self() && s.world.clock().real_time() - paused_at < 1)
        s.world.frame();
    double shown_after = s.world.clock().real_time() - paused_at;
    double frame = engine::to_seconds(s.world.frame_time());
    EXPECT_GE(shown_after, 0.05 - 1e-9);
    EXPECT_LE(shown_after, 0.05 + frame + 1e-9);
    EXPECT_EQ(s.world.clock().time(), game_at) << "the game clock stands while paused";

    // Shown by hand, so that the check that resume hides it cannot pass on a panel that was off
    // anyway.
    s.gm->Pannels[0]->set_active(true);
    s.press("resume");
    EXPECT_EQ(engine::listener_volume(s.world), 1);
    EXPECT_FALSE(s.gm->Pannels[0]->active_self());
    EXPECT_FALSE(s.gm->Pannels[1]->active_self());
    EXPECT_EQ(drag(), 0.01) << "the drag pause found";
    EXPECT_TRUE(s.gm->uiHide->active_self());
    EXPECT_EQ(s.world.clock().time_scale(), 1);
    EXPECT_EQ(s.ad_requests(), when_ads({"show_banner top_right"}));
}

// A bus held at a stop or in the goal bay stays held over a pause: resuming with no drag would
// roll it out of the bay into the bollards.
TEST_P(Outcome, ResumeGivesBackTheDragPauseFound) {
    struct Case {
        double before;
        int pauses; // a second pause while paused must not take the pause's own drag as the one found
    };
    // In the last case a second pause that stored the drag again would store 10, and resume would
    // give 10 instead of 15.
    for (Case c : {Case{0.01, 1}, Case{8, 1}, Case{10, 1}, Case{15, 2}}) {
        s.bus->get_component<engine::RigidBody>()->set_drag(c.before);
        for (int i = 0; i < c.pauses; ++i)
            s.press("pause");
        EXPECT_EQ(drag(), 10);
        s.world.frame();
        s.press("resume");
        EXPECT_EQ(drag(), c.before) << c.pauses << " pauses";
    }
    // A resume with no pause before it (a panel's button) leaves the drag alone.
    s.bus->get_component<engine::RigidBody>()->set_drag(7);
    // The loop's last resume gave back 15, so a stored drag used a second time would show here as
    // 15, not 7.
    s.press("resume");
    EXPECT_EQ(drag(), 7);
}

// A completed level pays its cash once, however many completions run, and the complete panel
// says what the level took: from its start to the goal, the riders who walked in, the cash.
TEST_P(Outcome, CompletionPaysOnceAndSaysWhatTheLevelTook) {
    s.world.prefs().set("TotalCash", 40);
    // The group that Pick_L4 boards; its children are the figures the summary counts.
    engine::Object& boarding = *s.gm->passenger[13];
    for (int i = 0; i < 3; ++i) {
        engine::Object& figure = s.scene->create_object("R" + std::to_string(i), &boarding);
        if (i < 2) figure.add_component<engine::WaypointFollower>(); // the third is scenery
    }
    while (s.world.clock().time() < 65 - 1e-9)
        s.world.frame();
    s.press("Pick_L4");
    s.press("Complete");
    for (int i = 0; i < 60; ++i)
        s.world.frame();
    s.press("Complete");
    // The panel comes 14 s after a completion starts, so at 82 s the one begun at 65 s and the one
    // begun 60 frames later have both run out. A second payment, or a later time in the summary,
    // would show by then.
    while (s.world.clock().time() < 65 + 17)
        s.world.frame();
    EXPECT_TRUE(s.gm->compenel->active_self());
    EXPECT_EQ(s.world.prefs().get("TotalCash"), 40 + s.gm->levelCash[3]);
    EXPECT_EQ(s.gm->completeSummary->text, "Time 1:05    Riders carried 2    Cash earned 400");
}

TEST(Completion, PaysNothingBeyondThePriceListAndNeverWrapsTheCash) {
    // With no price for level 3 the cash stays 7; one below the maximum plus 500 stops at
    // INT32_MAX; a price of -500 takes nothing away.
    for (auto [cash, list, expected] : {std::tuple{7, std::vector<int>{}, 7},
                                        std::tuple{INT32_MAX - 1, std::vector<int>(10, 500), INT32_MAX},
                                        std::tuple{7, std::vector<int>(10, -500), 7}}) {
        LevelScene s({.level = 3});
        s.world.frame();
        s.world.prefs().set("TotalCash", cash);
        s.gm->levelCash = list;
        s.press("Complete");
        for (int i = 0; i < 15 * 60; ++i)
            s.world.frame();
        EXPECT_TRUE(s.gm->compenel->active_self());
        EXPECT_EQ(s.world.prefs().get("TotalCash"), expected);
    }
}

TEST_P(Outcome, FailShowsTheFailurePanelAndLeavesClockAndSoundAlone) {
    s.press("fail");
    EXPECT_TRUE(s.gm->Pannels[0]->active_self());
    EXPECT_EQ(s.world.clock().time_scale(), 1);
    EXPECT_EQ(engine::listener_volume(s.world), 1);
    EXPECT_TRUE(s.gm->uiHide->active_self());
    // The lists are compared whole, so the order counts and an extra request fails.
    EXPECT_EQ(s.ad_requests(), when_ads({"show_interstitial", "hide_banner top_right"}));
}

INSTANTIATE_TEST_SUITE_P(Level, Outcome, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAds" : "WithoutAds"; });

struct LeaveCase {
    std::string name;
    std::vector<std::string> presses;
    int level;
    std::string loads;
    int level_after;
    double time_scale_after;
    bool interstitial;
};

class Leaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leaving, LoadsTheRightSceneAtTheRightLevel) {
    const LeaveCase& c = GetParam();
    LevelScene s({.level = c.level});
    s.world.frame();
    // Drops the events of the scene's own start, so that a load counted below comes from the
    // presses.
    s.world.trace().clear();
    for (auto& op : c.presses)
        s.press(op);
    s.world.frame();

    auto loads = s.world.trace().of_kind("scene_load");
    // Stops the test here on any other count, because the next line reads the first entry.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].data.find("scene")->as_string(), c.loads);
    EXPECT_EQ(LevelSelection::LevelNo, c.level_after);
    EXPECT_EQ(s.world.clock().time_scale(), c.time_scale_after);
    EXPECT_EQ(engine::listener_volume(s.world), 1);
    auto ads = s.ad_requests();
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "show_interstitial"), c.interstitial ? 1 : 0);
}

// `fail` asks for an interstitial itself, so the single one expected after a restart means the
// restart adds none. From index 3 `next` goes to 4; from 9 it goes to the menu and the index stays
// 9. Home from a pause leaves the time scale at 0 but brings the sound back.
INSTANTIATE_TEST_SUITE_P(
    Level, Leaving,
    ::testing::Values(LeaveCase{"restart_after_failure", {"fail", "restart"}, 3, "scene_day", 3, 1, true},
                      LeaveCase{"next_at_index_3", {"next"}, 3, "scene_day", 4, 1, false},
                      LeaveCase{"next_after_the_last_level", {"next"}, 9, "mainmenu", 9, 1, false},
                      LeaveCase{"home_while_paused", {"pause", "home"}, 3, "mainmenu", 3, 0, true}),
    [](const auto& info) { return info.param.name; });

} // namespace
