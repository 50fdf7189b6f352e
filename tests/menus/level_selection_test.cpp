/*
 * Drives the main menu's hub through its operations, buttons and sliders, and checks the panels,
 * stored keys, trace events and scene loads that result. Stored keys decide which level buttons
 * are open when the screen starts; pressing an open one sets the static LevelNo and starts a held
 * load of the gameplay scene behind an overlay. Keys that the start should see must therefore be
 * set before the scene is opened. The other tests cover the timed advert sequences, sound, control
 * schemes and links.
 */
#include "game/menus/level_selection.h"

#include <optional>

#include "platform/services/device.h"
#include "platform/vehicle/vehicle.h"
#include "support.h"

using game::LevelSelection;

namespace {

class Hub : public test::MenuWorld {
protected:
    LevelSelection& hub() { return component<LevelSelection>("/Hub"); }
    // Level buttons 2..4 are the entries 0..2 of LevelButton; level 1's is open from the start.
    std::string entry(int n) { return "/Canvas/LevelPanel/Level" + std::to_string(n + 2); }
    // Entry n opens with the key "Level" plus n, which records completion of the level before it.
    // So Level1 belongs to entry 1, which is the button of level 3.
    bool unlocked(int n) { return component<engine::Button>(entry(n)).interactable; }
};

TEST_F(Hub, StartUnlocksExactlyTheCompletedLevels) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> keys;
        std::vector<bool> unlocked; // entries 0..2
    };
    // In the second case Level0 opens entry 0 and Level2 opens entry 2, while entry 1 stays locked
    // because Level1 is absent. Only the exact value 1 under the exact name counts.
    const std::vector<Case> cases = {
        {"empty store", {}, {false, false, false}},
        {"levels 1 and 3 completed", {{"Level0", 1}, {"Level2", 1}}, {true, false, true}},
        {"a key holding 2 is not a completion", {{"Level1", 2}, {"Level0", -1}}, {false, false, false}},
        {"keys past the buttons are ignored", {{"Level3", 1}, {"Level9", 1}}, {false, false, false}},
        {"near-miss key names", {{"level0", 1}, {"Level00", 1}, {"Level 1", 1}}, {false, false, false}},
    };
    for (auto& c : cases) {
        // A new world for each case, with the keys written before the scene opens, since the start
        // is when they are read.
        make_world(true);
        for (auto& [k, v] : c.keys)
            prefs().set(k, v);
        open("mainmenu");
        EXPECT_TRUE(events("aborted").empty()) << c.name;
        // Level 1 depends on no key, so it must be open even with an empty store.
        EXPECT_TRUE(component<engine::Button>("/Canvas/LevelPanel/Level1").interactable) << c.name;
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(unlocked(n), c.unlocked[n]) << c.name << ", entry " << n;
            EXPECT_EQ(active(entry(n) + "/Lock"), !c.unlocked[n]) << c.name << ", entry " << n;
            // Here each badge sits on the button its own level's completion unlocks: hidden while
            // the button is locked (nothing to play) and once that level is completed.
            EXPECT_FALSE(active(entry(n) + "/Play")) << c.name << ", entry " << n;
            EXPECT_TRUE(active(entry(n) + "/Label")) << c.name << ", entry " << n;
        }
    }
}

// The game's own hub: a tick on each completed level, a play badge on each playable one that is
// not completed, a lock on each locked one and only there.
TEST_F(Hub, TheGamesLevelPanelSaysWhatIsDonePlayableAndLocked) {
    make_world(true, true);
    prefs().set("Level0", 1);
    prefs().set("Level1", 1);
    open("mainmenu");
    EXPECT_TRUE(events("aborted").empty());
    struct Mark {
        bool done, play, lock;
    };
    // Rows are levels 1 to 5. Level0 and Level1 mark the first two levels as done, and Level1 also
    // opens level 3, which is therefore playable. Level2 and Level3 are absent, so levels 4 and 5
    // are locked.
    const Mark expected[] = {{true, false, false},
                             {true, false, false},
                             {false, true, false},
                             {false, false, true},
                             {false, false, true}};
    for (int i = 0; i < 5; ++i) {
        std::string b = "/Canvas/LevelPanel/Level" + std::to_string(i + 1);
        EXPECT_EQ(active(b + "/Done"), expected[i].done) << b;
        EXPECT_EQ(active(b + "/Play"), expected[i].play) << b;
        // Level 1 is open from the start, so no lock is looked up for it.
        if (i > 0) {
            EXPECT_EQ(active(b + "/Lock"), expected[i].lock) << b;
        }
    }
}

// Settings marks the chosen control scheme, also when the hub opens again; the garage button
// leads to the shop.
TEST_F(Hub, SettingsShowTheChosenSchemeAndTheGarageIsOneButtonAway) {
    make_world(true, true);
    open("mainmenu");
    // Joins the names of all active marks, so two marks left on together would give a text such as
    // ButtonsTilt and fail the comparison.
    auto chosen = [&] {
        std::string out;
        for (const char* k : {"Buttons", "Tilt", "Wheel", "Joystick"})
            if (active(std::string("/Canvas/Settings/") + k + "Chosen")) out += k;
        return out;
    };
    EXPECT_EQ(chosen(), "Buttons");
    call(component<game::LevelSelection>("/Hub"), "SetMobileController", engine::Arg(3));
    EXPECT_EQ(chosen(), "Joystick");
    // Index 7 is outside 0 to 3, so the earlier choice of 3 must keep its mark.
    call(component<game::LevelSelection>("/Hub"), "SetMobileController", engine::Arg(7));
    EXPECT_EQ(chosen(), "Joystick");
    open("mainmenu");
    EXPECT_EQ(chosen(), "Joystick");
    component<engine::Button>("/Canvas/MainPanel/Garage").press();
    world->frame();
    EXPECT_EQ(world->scene()->name(), "VehicleSelectionN");
}

TEST_F(Hub, ACompletionTakesEffectTheNextTimeTheScreenStarts) {
    open("mainmenu");
    prefs().set("Level1", 1);
    // Frames alone must not pick up the new key; only the second opening below does.
    world->frames(3);
    EXPECT_FALSE(unlocked(1)) << "keys are read when the screen starts";
    open("mainmenu");
    EXPECT_TRUE(unlocked(1));
    EXPECT_FALSE(active(entry(1) + "/Lock"));
    EXPECT_FALSE(unlocked(0));
}

TEST_F(Hub, StartAndCreationSettleTheDevice) {
    // A stopped clock, as a paused scene could leave behind, must be running at normal speed once
    // the hub has opened.
    world->clock().set_time_scale(0);
    open("mainmenu");
    EXPECT_EQ(world->clock().time_scale(), 1.0);
    EXPECT_TRUE(world->device().screen_never_sleeps());
    EXPECT_EQ(world->device().target_frame_rate(), 0);
}

TEST_F(Hub, ALevelButtonLoadsTheGameplaySceneBehindTheOverlay) {
    prefs().set("Level1", 1); // opens level 3's button
    open("mainmenu");
    call(hub(), "career_mode");
    // Set after opening, because the start itself resets the scale to 1. With 0.5 here, the 1.0
    // expected below can only come from the press.
    world->clock().set_time_scale(0.5);
    double pressed = world->clock().time();
    ASSERT_TRUE(component<engine::Button>(entry(1)).press());
    // Entry 1 is the button of level 3, and LevelNo counts from zero, hence 2.
    EXPECT_EQ(LevelSelection::LevelNo, 2);
    EXPECT_EQ(world->clock().time_scale(), 1.0);
    EXPECT_EQ(events("scene_load_async").size(), 1u);
    // The time limit turns a load that never finishes into a failure instead of an endless loop.
    while (world->scene()->name() == "mainmenu") {
        EXPECT_TRUE(active("/Canvas/Loading")) << "the overlay stays until the scene is replaced";
        ASSERT_LT(world->clock().time(), pressed + 1) << "scene_day never loaded";
        world->frame();
    }
    auto loads = load_times("scene_day");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_GT(loads[0], pressed + 0.05) << "activation is held for 0.05 s";
    EXPECT_LT(loads[0], pressed + 0.15);
    EXPECT_EQ(LevelSelection::LevelNo, 2) << "the index outlives the hub";
}

TEST_F(Hub, ALockedLevelButtonDoesNothing) {
    open("mainmenu");
    call(hub(), "career_mode");
    // Only the key Level2 would open this entry, and the store has no such key, so press() reports
    // that it did nothing. The frames that follow would reveal a load that began late.
    EXPECT_FALSE(component<engine::Button>(entry(2)).press());
    world->frames(10);
    EXPECT_EQ(LevelSelection::LevelNo, 0);
    EXPECT_FALSE(active("/Canvas/Loading"));
    EXPECT_TRUE(events("scene_load_async").empty());
}

// Accepted indexes run from 0 to 9, and both ends are tested together with their nearest refused
// neighbours.
TEST_F(Hub, SelectLevelRefusesAnIndexNoLevelHas) {
    const struct {
        int level;
        bool accepted;
    } cases[] = {{0, true}, {9, true}, {-1, false}, {10, false}, {1000, false}};
    for (auto& c : cases) {
        make_world(true);
        // The value 4 is not among the tested levels, so finding it afterwards proves that a
        // refused call left the index alone.
        LevelSelection::LevelNo = 4;
        open("mainmenu");
        call(hub(), "SelectLevel", c.level);
        EXPECT_EQ(LevelSelection::LevelNo, c.accepted ? c.level : 4) << c.level;
        EXPECT_EQ(active("/Canvas/Loading"), c.accepted) << c.level;
        auto aborted = events("aborted");
        ASSERT_EQ(aborted.size(), c.accepted ? 0u : 1u) << c.level;
        if (!c.accepted) {
            // The refusal must be a deliberate stop with an error in the log that names the index,
            // not an abort caused by an object that could not be found.
            EXPECT_FALSE(aborted[0].data.find("missing_reference")->as_bool()) << c.level;
            auto logged = events("log");
            ASSERT_EQ(logged.size(), 1u) << c.level;
            EXPECT_EQ(logged[0].data.find("level")->as_string(), "error") << c.level;
            EXPECT_NE(logged[0].data.find("line")->as_string().find("level index " + std::to_string(c.level)),
                      std::string::npos)
                << c.level;
        }
        world->frames(10);
        EXPECT_EQ(load_times("scene_day").size(), c.accepted ? 1u : 0u) << c.level;
    }
}

TEST_F(Hub, PanelsReplaceOneAnother) {
    open("mainmenu");
    // Each step starts from the panels the previous one left, so the order matters. The last play
    // shows that the mode panel opens again after going all the way back.
    const struct {
        const char* op;
        bool main, mode, level;
    } steps[] = {
        {"play", false, true, false},       {"career_mode", false, false, true},
        {"back_Level", false, true, false}, {"back_mood", true, false, false},
        {"play", false, true, false},
    };
    for (auto& s : steps) {
        call(hub(), s.op);
        EXPECT_EQ(active("/Canvas/MainPanel"), s.main) << s.op;
        EXPECT_EQ(active("/Canvas/ModePanel"), s.mode) << s.op;
        EXPECT_EQ(active("/Canvas/LevelPanel"), s.level) << s.op;
    }
}

TEST_F(Hub, ModeSequencesShowTheAdvertAfterTheirWait) {
    const struct {
        const char* op;
        double wait;
        bool overlay_during;
    } cases[] = {{"ModeWait", 2, false}, {"ModeBackWait", 3, true}};
    for (auto& c : cases) {
        make_world(true);
        open("mainmenu");
        // Taken after opening, so the banner requested by the start does not count as part of the
        // sequence.
        std::size_t mark = world->trace().size();
        double t0 = world->clock().time();
        call(hub(), c.op);
        // Stops 0.02 seconds short of the wait, at 1.98 for ModeWait, so that clock steps near the
        // limit cannot fail the test. The three frames after the loop carry the clock past it.
        while (world->clock().time() < t0 + c.wait - 0.02) {
            EXPECT_EQ(active("/Canvas/Loading"), c.overlay_during) << c.op;
            EXPECT_TRUE(ad_requests(mark).empty()) << c.op;
            world->frame();
        }
        world->frames(3);
        EXPECT_EQ(ad_requests(mark), std::vector<std::string>{"show_interstitial"}) << c.op;
        EXPECT_FALSE(active("/Canvas/Loading")) << c.op;
        EXPECT_EQ(active("/Canvas/LevelPanel"), std::string(c.op) == "ModeWait") << c.op;
    }
}

TEST_F(Hub, ModeSequenceEndsWhenTheScreenIsDisabled) {
    open("mainmenu");
    call(hub(), "ModeBackWait");
    // Deactivating the object that runs the sequence ends it during the 3 second wait. The overlay
    // was raised before the wait and is lowered only after it, so it stays up, and no interstitial
    // joins the start's banner.
    at("/Hub").set_active(false);
    world->advance(4);
    EXPECT_TRUE(active("/Canvas/Loading")) << "the rest of the sequence never ran";
    EXPECT_EQ(ad_requests().size(), 1u) << "only the start's banner";
}

TEST_F(Hub, ListenerVolumeFollowsTheSoundSliderEveryFrame) {
    open("mainmenu");
    EXPECT_DOUBLE_EQ(engine::listener_volume(*world), 0.8);
    // The operation silences the listener at once, stores 0 under Sound and swaps the two music
    // buttons, but leaves the slider at 0.8. The next frame copies the slider to the volume again
    // without touching the stored key.
    call(hub(), "musicOfff");
    EXPECT_EQ(engine::listener_volume(*world), 0.0);
    EXPECT_EQ(prefs().get("Sound"), 0);
    EXPECT_TRUE(active("/Canvas/Settings/MusicOn"));
    EXPECT_FALSE(active("/Canvas/Settings/MusicOff"));
    world->frame();
    EXPECT_DOUBLE_EQ(engine::listener_volume(*world), 0.8) << "the slider wins on the next frame";
    EXPECT_EQ(prefs().get("Sound"), 0);
    component<engine::Slider>("/Canvas/Settings/Sound").set_value(0.25);
    world->frame();
    EXPECT_DOUBLE_EQ(engine::listener_volume(*world), 0.25);
}

TEST_F(Hub, BackgroundMusicFollowsItsSliderOnlyWhileMusicIsZero) {
    // An absent key behaves like 0. With any other value the source keeps its volume of 1.0
    // although the slider stands at 0.3.
    const struct {
        const char* name;
        std::optional<int> music;
        bool follows;
    } cases[] = {{"absent", {}, true}, {"0", 0, true}, {"1", 1, false}, {"2", 2, false}, {"-1", -1, false}};
    for (auto& c : cases) {
        make_world(true);
        if (c.music) prefs().set("Music", *c.music);
        open("mainmenu");
        component<engine::Slider>("/Canvas/Settings/Music").set_value(0.3);
        world->frame();
        EXPECT_DOUBLE_EQ(component<engine::AudioSource>("/Music").volume, c.follows ? 0.3 : 1.0) << c.name;
    }
}

TEST_F(Hub, SetMobileControllerTakesOnlyTheFourSchemes) {
    // The valid indexes end with 1, so each refused one after them must leave scheme 1 in place.
    // Reordering the rows would change the expected values.
    const struct { int index, scheme; } cases[] = {{2, 2}, {3, 3}, {0, 0}, {1, 1}, {4, 1}, {-1, 1}, {100, 1}};
    open("mainmenu");
    for (auto& c : cases) {
        call(hub(), "SetMobileController", c.index);
        EXPECT_EQ(world->system<engine::VehicleKit>().control_scheme(), c.scheme) << c.index;
    }
}

TEST_F(Hub, LinksOpenTheirOwnAddresses) {
    open("mainmenu");
    const struct {
        const char* op;
        engine::Arg arg;
        const char* url;
    } cases[] = {
        {"More", {}, "https://store.example.com/developer?id=Studio"},
        {"Rate_Us", {}, "https://store.example.com/details?id=com.studio.busgame"},
        {"Privacy", {}, "https://studio.example.com/privacy"},
        {"Ad", "https://promo.example.com/other-game", "https://promo.example.com/other-game"},
    };
    for (auto& c : cases) {
        // A new mark for each call, so that exactly one address is counted for it and earlier ones
        // are left out.
        std::size_t mark = world->trace().size();
        call(hub(), c.op, c.arg);
        auto opened = events("open_url", mark);
        ASSERT_EQ(opened.size(), 1u) << c.op;
        EXPECT_EQ(opened[0].data.find("url")->as_string(), c.url) << c.op;
    }
    std::size_t mark = world->trace().size();
    call(hub(), "Ad", engine::Arg("javascript:alert(1)"));
    EXPECT_TRUE(events("open_url", mark).empty()) << "only web addresses are opened";
}

} // namespace
