// The steps that follow the stops' door scenes: the first boarding, the second pick-up, the
// drop-off, the bus door and leaving for the main menu.
#include <gtest/gtest.h>

#include "bus_scene.h"

using test::BusScene;
using test::Change;
using test::Recorder;

namespace {

// Runs a Player operation by its name inside the world's guard, which gets the same name as its
// label. It runs no frame, so checks straight after it see only the immediate effects.
void call(BusScene& b, const std::string& op) {
    b.world.guard(op, [&] { engine::call_operation(*b.player, op); });
}

// One row for the three level suites. An empty string means that nothing is expected of that kind,
// and the drop-off rows leave target empty because that test does not read it.
struct LevelCase {
    int level;
    std::string scene;  // the staged scene shown, or none
    std::string target; // first boarding: the checkpoint group; second pick-up: the script's marker
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level index " << c.level; }
};

// Gives each instance a readable suffix such as level_index_4. GoogleTest needs these names to be
// unique within a suite, so a level may appear only once in each list.
std::string level_name(const ::testing::TestParamInfo<LevelCase>& info) {
    return "level_index_" + std::to_string(info.param.level);
}

class FirstBoarding : public ::testing::TestWithParam<LevelCase> {};

// Records every probed value over 15 seconds and compares the whole list of changes, so an extra
// change fails the test just as a missing one does.
TEST_P(FirstBoarding, ShowsTheSceneHaltsThenShowsTheCheckpoints) {
    const LevelCase& c = GetParam();
    BusScene b(c.level);
    // A known starting drag, different from the 8 and 0.01 that follow, so that both steps are
    // recorded as changes.
    b.body().set_drag(1);
    Recorder r(b);
    r.probe("drag", [&] { return b.drag(); });
    r.probe("level_marker",
            [&] { return b.object("Levels" + std::to_string(c.level) + "_marker").active_self(); });
    // All three scenes are probed, not just the expected one, so showing a wrong scene is caught.
    // The checkpoint groups below are handled the same way.
    for (int i = 1; i <= 3; ++i) {
        std::string scene = "timeline_pick_" + std::to_string(i);
        r.probe(scene, [&b, scene] { return b.object(scene).active_self(); });
    }
    for (int i = 1; i <= 10; ++i) {
        std::string group = "checkpoints_" + std::to_string(i);
        r.probe(group, [&b, group] { return b.object(group).active_self(); });
    }
    // Switched off first, because the recorder notes only changes: seats that were already shown
    // would leave no entry.
    b.s.gm->sit_Bus->set_active(false);
    r.probe("seated", [&] { return b.s.gm->sit_Bus->active_self(); });
    r.run([&] { call(b, "CUTSCENE1"); }, 15);
    std::vector<Change> expected;
    // Level index 0 has no scene and expects no change at all. For index 3 the marker goes off,
    // timeline_pick_1 shows and drag becomes 8 at once; drag falls to 0.01 at 4 s and
    // checkpoints_4 shows at 14 s.
    if (!c.scene.empty())
        expected = {
            {"level_marker", 0, 0}, {c.scene, 0, 1}, {"drag", 0, 8}, {"drag", 4, 0.01}, {c.target, 14, 1}};
    // Where no script of the level seats the riders who walked in, they take their seats here.
    if (c.level == 4 || c.level == 6) expected.push_back({"seated", 5, 1});
    // The order across probes does not matter here, since the recorder sorts by probe name. That
    // is why the seated entry at 5 s may follow the one at 14 s.
    r.expect(expected);
}

INSTANTIATE_TEST_SUITE_P(Bus, FirstBoarding,
                         ::testing::Values(LevelCase{0, "", ""},
                                           LevelCase{1, "timeline_pick_2", "checkpoints_2"},
                                           LevelCase{2, "timeline_pick_3", "checkpoints_3"},
                                           LevelCase{3, "timeline_pick_1", "checkpoints_4"},
                                           LevelCase{4, "timeline_pick_2", "checkpoints_5"},
                                           LevelCase{5, "timeline_pick_3", "checkpoints_6"},
                                           LevelCase{6, "timeline_pick_1", "checkpoints_7"},
                                           LevelCase{7, "timeline_pick_2", "checkpoints_8"},
                                           LevelCase{8, "timeline_pick_3", "checkpoints_9"},
                                           LevelCase{9, "timeline_pick_1", "checkpoints_10"}),
                         level_name);

// Which script runs shows in where it places the bus, 0.1 s in, behind the cover.
class SecondPickup : public ::testing::TestWithParam<LevelCase> {};

// The cover, marker and drag changes are compared as one timeline. Drag must stay at 15 until 4 s,
// well after the cover has lifted at 1.3 s.
TEST_P(SecondPickup, StartsTheLevelsScriptAndReleasesTheHardHalt) {
    const LevelCase& c = GetParam();
    BusScene b(c.level);
    b.body().set_drag(15); // as the "Pick_second" zone left it
    Recorder r(b);
    r.probe("drag", [&] { return b.drag(); });
    r.probe("cover", [&] { return b.s.gm->black_panel->active_self(); });
    r.probe("marker", [&] { return b.s.bus_marker(); });
    r.run([&] { call(b, "Pick2nd"); }, 5);
    // Without a marker the operation must do nothing: no probe changes and no sound plays.
    if (c.target.empty()) {
        r.expect({});
        EXPECT_TRUE(b.sounds().empty());
    } else {
        r.expect(
            {{"cover", 0, 1}, {"marker", 0.1, std::stod(c.target)}, {"cover", 1.3, 0}, {"drag", 4, 0.01}});
    }
}

// Level indices 0, 1 and 6 have no second pick-up. Indices 5 and 7 both expect marker 9, so the
// marker alone does not tell those two apart.
INSTANTIATE_TEST_SUITE_P(Bus, SecondPickup,
                         ::testing::Values(LevelCase{0, "", ""}, LevelCase{1, "", ""}, LevelCase{2, "", "3"},
                                           LevelCase{3, "", "6"}, LevelCase{4, "", "7"},
                                           LevelCase{5, "", "9"}, LevelCase{6, "", ""}, LevelCase{7, "", "9"},
                                           LevelCase{8, "", "12"}, LevelCase{9, "", "15"}),
                         level_name);

// The bus is switched off at 1 s, before the cover would lift at 1.3 s. Running on to 3 s shows
// that the cover stays.
TEST(Bus, SecondPickupScriptRunsOnTheBus) {
    BusScene b(2);
    call(b, "Pick2nd");
    b.run(1);
    b.bus->set_active(false);
    b.run(2);
    EXPECT_TRUE(b.s.gm->black_panel->active_self())
        << "the script ended with the bus, before lifting the cover";
}

class DropOff : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DropOff, ShowsTheSceneAndCompletesTheLevel) {
    const LevelCase& c = GetParam();
    BusScene b(c.level);
    b.body().set_drag(7); // as the "Drop" zone left it
    call(b, "Drop");
    // Checked before any frame runs, so the scene has to show within the call itself, and the
    // other two must stay hidden.
    for (int i = 1; i <= 3; ++i) {
        std::string scene = "timeline_drop_" + std::to_string(i);
        EXPECT_EQ(b.object(scene).active_self(), scene == c.scene) << scene;
    }
    // Only level index 4 sets a drag of its own; the others keep the 7 set above.
    EXPECT_EQ(b.drag(), c.level == 4 ? 10 : 7);
    // Completion is due 14 s after the call, and the extra frame allows for rounding to frame
    // steps.
    b.run(14 + b.frame());
    EXPECT_TRUE(b.s.gm->compenel->active_self());
    EXPECT_EQ(b.world.prefs().get(engine::indexed_key("Level", c.level)), 1);
}

// The scenes repeat every three levels: index 4 gives 4 % 3 + 1 = 2, hence timeline_drop_2.
INSTANTIATE_TEST_SUITE_P(
    Bus, DropOff,
    ::testing::Values(LevelCase{0, "timeline_drop_1", ""}, LevelCase{1, "timeline_drop_2", ""},
                      LevelCase{2, "timeline_drop_3", ""}, LevelCase{3, "timeline_drop_1", ""},
                      LevelCase{4, "timeline_drop_2", ""}, LevelCase{5, "timeline_drop_3", ""},
                      LevelCase{6, "timeline_drop_1", ""}, LevelCase{7, "timeline_drop_2", ""},
                      LevelCase{8, "timeline_drop_3", ""}, LevelCase{9, "timeline_drop_1", ""}),
    level_name);

// The second call comes 0.5 s after the first and must neither cancel nor replace it. Running 15 s
// more takes both past their 14 s wait.
TEST(Bus, TwoDropOffsStartTwoCompletions) {
    BusScene b;
    call(b, "Drop");
    b.run(0.5);
    call(b, "Drop");
    b.run(15);
    std::vector<engine::TraceEvent> writes, cash;
    // Sorts the preference writes into cash and the rest, so the two completion writes can be
    // counted apart from the single payment.
    for (auto& e : b.world.trace().of_kind("pref_write"))
        (e.data.find("key")->as_string() == "TotalCash" ? cash : writes).push_back(e);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NEAR(engine::to_seconds(writes[1].game_nanos - writes[0].game_nanos), 0.5, b.frame());
    ASSERT_EQ(cash.size(), 1u) << "the level pays once";
    EXPECT_EQ(b.world.prefs().get("TotalCash"), b.s.gm->levelCash[3]);
}

// In the animator, 1 is open and 2 is shut. The player's own door flag has to agree after each
// press, and each press plays doorSound followed by the sound for its direction.
TEST(Bus, DoorAlternatesStartingWithOpen) {
    BusScene b;
    std::vector<int> door;
    std::vector<bool> open;
    for (int i = 0; i < 3; ++i) {
        call(b, "Door");
        door.push_back(b.player->R_door->get_integer("door"));
        // Read through the type's field table by name, not as a member.
        open.push_back(b.player->type().field("door")->get(*b.player).as_bool());
    }
    EXPECT_EQ(door, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(open, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(b.sounds(), (std::vector<std::string>{"doorSound", "doorOpen", "doorSound", "doorclose",
                                                    "doorSound", "doorOpen"}));
}

// A scene's open-then-shut pair leaves the door shut whatever the player did with the door
// button before, and a door the scripts moved through the animator is what the button flips.
TEST(Bus, ScenesSetTheDoorTheButtonFlipsWhatIsThere) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // the player's presses, or an animator write ("anim N")
        std::vector<int> after_open_shut; // "door" after the scene's OpenDoor, then after ShutDoor
        int after_button;                 // "door" after one more press of the button
    };
    const Case cases[] = {
        {"fresh", {}, {1, 2}, 1},
        {"opened while driving", {"Door"}, {1, 2}, 1},
        {"opened and shut", {"Door", "Door"}, {1, 2}, 1},
        {"opened by a script", {"anim 1"}, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so no door state carries over from the case before.
        BusScene b;
        for (auto& step : c.before)
            if (step.starts_with("anim "))
                b.player->R_door->set_integer("door", std::stoi(step.substr(5)));
            else
                call(b, step);
        std::vector<int> door;
        call(b, "OpenDoor");
        door.push_back(b.player->R_door->get_integer("door"));
        call(b, "ShutDoor");
        door.push_back(b.player->R_door->get_integer("door"));
        EXPECT_EQ(door, c.after_open_shut) << c.name;
        // The scene pair has left the door at 2, so this press must open it to 1, whatever was
        // done beforehand.
        call(b, "Door");
        EXPECT_EQ(b.player->R_door->get_integer("door"), c.after_button) << c.name;
    }
    // Asking for the state the door is in makes no sound.
    BusScene b;
    // The door starts shut, so this call is silent. Of the two OpenDoor calls only the first
    // changes anything, which leaves one pair of sounds.
    call(b, "ShutDoor");
    call(b, "OpenDoor");
    call(b, "OpenDoor");
    EXPECT_EQ(b.sounds(), (std::vector<std::string>{"doorSound", "doorOpen"}));
}

TEST(Bus, HomeLoadsTheMainMenuAndLeavesTheClockAlone) {
    BusScene b;
    // Copies the last build entry and renames it, so that a scene called MainMenu1 is there to
    // load with the copied entry's other settings.
    b.world.build_list().scenes.push_back(b.world.build_list().scenes.back());
    b.world.build_list().scenes.back().name = "MainMenu1";
    // Stops game time, as in a pause. The load must still happen within one frame, and the scale
    // must still be 0 afterwards.
    b.world.clock().set_time_scale(0);
    call(b, "home");
    b.world.frame();
    auto loads = b.world.trace().of_kind("scene_load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].data.find("scene")->as_string(), "MainMenu1");
    EXPECT_EQ(b.world.clock().time_scale(), 0);
}

} // namespace
