// Timelines of the story scenes and level scripts: every change each one makes to the scene,
// when it makes it, the sounds it plays, and where a missing reference stops it.
#include <gtest/gtest.h>

#include "timeline.h"

using game::GameManager;
using test::Flip;
using test::Heard;
using test::LevelScene;

namespace {

using Step = std::function<void(LevelScene&)>;

// Checks scripts against tables of expected changes. Each case names a level, a setup, a start and
// the flips and sounds that should follow, with times in seconds from the start; small helpers
// build the flips that scripts of the same shape share. The test runs the setup, primes a timeline
// with the case's flips, runs the start under watch and compares what was recorded with the table.
// A change made by the setup is outside the watch, so anything a case expects has to come from its
// start or from a script still running then.
struct ScriptCase {
    std::string name;
    int level;
    Step setup; // after the scene has started, before the watch begins
    // Runs inside the watch, so what it changes at once counts as time 0.
    Step start;
    // Need not be in time order, as the helpers append flips from different moments to one list.
    std::vector<Flip> flips = {};
    std::vector<Heard> sounds = {};
    double run_for = 0; // 0: one second past the last change
    // How many "aborted" events the watched run must add to the trace; 0 also demands that no
    // script breaks off unnoticed.
    int aborted = 0;
    // Any negative value means no pause. 0 would press the button at the very start.
    double pause_at = -1; // the pause button, then resume `pause_for` seconds later
    double pause_for = 0;
};

// Mostly a setup, but the opening story of level 0 begins with the scene itself, so there this
// first frame is the start being watched.
Step first_frame = [](LevelScene& s) { s.world.frame(); };

// The name is captured by copy, because the step runs long after this call has returned.
Step press(const std::string& op) {
    return [op](LevelScene& s) { s.press(op); };
}
// As the bus behaviour starts the second pick-ups: on itself, under no name.
Step on_bus(engine::Sequence (GameManager::*op)()) {
    return [op](LevelScene& s) { s.bus_owner->start_sequence((s.gm->*op)()); };
}
// Runs `a` before `b`, and nests for longer chains. Both are captured by copy, since the arguments
// are gone when the step runs.
Step then(Step a, Step b) {
    return [a, b](LevelScene& s) {
        a(s);
        b(s);
    };
}
// In a setup this moves a script on before the watch, and its later changes then come that much
// earlier. Duck_L8 shuts its door at 9.3 s, so after a wait of 2 the case expects it at 7.3.
Step wait_for(double seconds) {
    return [seconds](LevelScene& s) { s.world.advance(seconds); };
}

std::string rider(int i) {
    return "passenger" + std::to_string(i);
}
std::string obj(int i) {
    return "obj" + std::to_string(i);
}

// Boarding with seated riders: cover, place, door open while the group boards, then driving.
std::vector<Flip> boarding(int marker, double settle, int board, int wait, std::vector<std::string> seated,
                           std::vector<std::pair<std::string, int>> next, bool rig) {
    // A settle of 1.2 opens the door at 1.3 s and ends the boarding at 6.3 s; 1.0 gives 1.1 and
    // 6.1.
    double open = 0.1 + settle, done = open + 5;
    // The two views are separate probes, so a script that switched the wrong one would fail both
    // for the missing flip and for the stray one.
    std::string view = rig ? "rccCamera" : "camera";
    std::vector<Flip> f{{"black_panel", 0, 1}, {"black_panel", open, 0}, {"doorflag", open, 1},
                        {"doorflag", done, 0}, {"uiHide", open, 0},      {"uiHide", done, 1},
                        {view, open, 0},       {view, done, 1}};
    // A negative index leaves its flip out. As unnamed objects must not change, this also says
    // that the script moves no marker; Pick_L9 passes -1 for the marker and both groups.
    if (marker >= 0) f.push_back({"marker", 0.1, marker});
    // The boarding group is seen only while the door is open, whereas the waiting group goes at
    // opening and does not return.
    if (board >= 0) f.insert(f.end(), {{rider(board), open, 1}, {rider(board), done, 0}});
    if (wait >= 0) f.push_back({rider(wait), open, 0});
    for (auto& s : seated)
        f.push_back({s, done, 1});
    // Each entry carries its own value, because a boarding can hide an object as well as show one:
    // Pick_L10 shows obj20 and hides obj21.
    for (auto& [o, v] : next)
        f.push_back({o, done, v});
    return f;
}

// Second pick-up: the number-form door with its sound at both ends.
std::vector<Flip> second_pickup(int marker, int board, int wait, double stay) {
    // A stay of 5 ends at 6.3 s and one of 8 at 9.3 s. The same stay must be given to
    // `door_sounds`, or the sounds and the door part ways.
    double done = 1.3 + stay;
    // The door is a number here, not on or off: 1 as the pick-up starts and 2 when it is done.
    return {{"door", 0, 1},          {"door", done, 2},      {"black_panel", 0, 1},   {"black_panel", 1.3, 0},
            {"marker", 0.1, marker}, {"uiHide", 1.3, 0},     {"uiHide", done, 1},     {"camera", 1.3, 0},
            {"camera", done, 1},     {rider(board), 1.3, 1}, {rider(board), done, 0}, {rider(wait), 1.3, 0}};
}
// The first sound comes with the door at 0 and the last with its second change at 1.3 + `stay`;
// the other driver is heard in between, as the cover lifts.
std::vector<Heard> door_sounds(double stay, bool other_driver) {
    std::vector<Heard> h{{"doorSound", 0}};
    if (other_driver) h.push_back({"otherdriver", 1.3});
    h.push_back({"doorSound", 1.3 + stay});
    return h;
}

// Drop-off ending the level: the completion follows 4 s after the riders leave.
std::vector<Flip> drop_off(int marker, const std::string& leaving, bool clears_double, bool camera_back) {
    // Moving a marker costs the script 0.1 s, so the riders leave at 1.3 s with one and at 1.2 s
    // without. The completion then starts at 5.3 or 5.2.
    double out = marker >= 0 ? 1.3 : 1.2, finish = out + 4;
    // The last four entries are `kCompletion` counted from `finish`: with a marker, loading shows
    // at 17.3 s and the complete panel at 19.3. Its `uiHide` step at 11 s is left out on purpose,
    // because the controls have been off since `out` and switching them off again is no change.
    std::vector<Flip> f{{"black_panel", 0, 1},
                        {"black_panel", out + 1, 0},
                        {"doorflag", out, 0},
                        {"uiHide", out, 0},
                        {"camera", out, 0},
                        {leaving, out, 1},
                        {"sit_Bus", out, 0},
                        {"loading", finish + 12, 1},
                        {"loading", finish + 14, 0},
                        {"compenel", finish + 14, 1},
                        {"engine_running", finish + 14, 0}};
    if (marker >= 0) f.push_back({"marker", 0.1, marker});
    if (clears_double) f.push_back({"sitdouble_Bus", out, 0});
    // Comes with the start of the completion, not with its end.
    if (camera_back) f.push_back({"camera", finish, 1});
    return f;
}

// The same changes with a pause of `length` seconds at `at`: later ones come that much later.
std::vector<Flip> delayed(std::vector<Flip> flips, double at, double length) {
    // Strictly later, so a flip at the very moment of the pause keeps its time. Pick_L4 paused at
    // 0.5 for 2 s keeps its marker at 0.1, while the opening moves from 1.3 to 3.3 and the end
    // from 6.3 to 8.3. Flips made by the pause and resume buttons must be added after this call,
    // or they would be shifted too.
    for (auto& f : flips)
        if (f.at > at) f.at += length;
    return flips;
}
// Joins the lists without sorting or merging, so a flip present in both would be expected twice.
std::vector<Flip> operator+(std::vector<Flip> a, const std::vector<Flip>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The completion sequence from its start: controls gone at 11 s, loading from 12 s to 14 s.
const std::vector<Flip> kCompletion{{"uiHide", 11, 0},
                                    {"loading", 12, 1},
                                    {"loading", 14, 0},
                                    {"engine_running", 14, 0},
                                    {"compenel", 14, 1}};

// The level-1 skip: the hand-over at once, then the arriving bus replayed.
const std::vector<Flip> kSkipL1{
    {"obj0", 0, 0},       {"obj1", 0, 0},       {"obj2", 0, 0},         {"obj3", 0, 0},
    {"obj4", 0, 1},       {"obj4_child", 0, 0}, {"black_panel", 0, 0},  {"skip0", 0, 0},
    {"cameraa0", 0, 0},   {"uiHide", 0, 0},     {"rccCamera", 0, 1},    {"engineStart", 0, 1},
    {"comingBus", 0, 1},  {"waypoint", 5.1, 0}, {"bus_engine", 6.1, 0}, {"pessng_1", 6.6, 1},
    {"doorR_on", 6.6, 1}, {"doorR", 6.6, 1},    {"pessng_1", 13.6, 0},  {"doorR", 13.6, 2}};
// The second bus's door opens for its rider after a hand-over too, and shuts behind them.
const std::vector<test::Heard> kSkipL1Sounds{{"doorSound", 6.6}, {"doorSound", 13.6}};

// `level` is an index from 0, one below the number in a script's name: Drop_L2 runs at level 1.
// Case names become test names, so they must be unique and hold only letters, digits and
// underscores. A new case has to list every change its script makes to a watched object, including
// those made by a completion it leads to.
std::vector<ScriptCase> cases() {
    using P = std::vector<std::pair<std::string, int>>;
    // The paused cases show how to combine lists. In Complete_paused_while_driving_on the pause at
    // 5 hides the controls at once and shows its panel at 5.05, resume undoes both at 7.5, and
    // `delayed` moves the completion's steps from 11, 12 and 14 to 13.5, 14.5 and 16.5. When the
    // pause falls at 13, after the completion has hidden the controls, no flip is listed for
    // hiding them, but resume still switches them on at 14.
    return {
        // Story scenes.
        {"Level_1_CutScene",
         0,
         [](LevelScene&) {},
         first_frame,
         {{"Levels0", 0, 1},
          {"door", 13, 1},
          {"door", 19, 2},
          {"passengStand_1", 19, 0},
          {"waypoint", 32.5, 0},
          {"bus_engine", 33, 0},
          {"pessng_1", 33, 1},
          {"doorR", 33, 1},
          {"doorR", 38, 2},
          {"pessng_1", 43, 0}},
         {{"doorSound", 13}, {"doorSound", 19}, {"doorSound", 33}, {"doorSound", 38}}},
        {"Skip_Cutscene_L1_ends_the_opening", 0, then(first_frame, wait_for(2)), press("Skip_Cutscene_L1"),
         kSkipL1, kSkipL1Sounds, 45},
        {"Cut__L1_starts_the_opening",
         0,
         first_frame,
         then(press("Skip_Cutscene_L1"), press("Cut__L1")),
         kSkipL1 + std::vector<Flip>{{"door", 13, 1}},
         {{"doorSound", 6.6}, {"doorSound", 13}, {"doorSound", 13.6}},
         14},
        {"Cutscene_L3",
         2,
         first_frame,
         press("Cutscene_L3"),
         {{"obj13", 0, 1},
          {"skip1", 2, 1},
          {"obj13", 15, 0},
          {"rccCamera", 15, 1},
          {"engineStart", 15, 1},
          {"obj3", 15, 0},
          {"skip1", 15, 0},
          {"sit_Bus", 15, 0}}},
        {"Cutscene_L9",
         8,
         first_frame,
         press("Cutscene_L9"),
         {{"obj3", 0, 0},
          {"obj19", 0, 1},
          {"skip4", 2, 1},
          {"skip4", 24.8, 0},
          {"obj19", 24.8, 0},
          {"rccCamera", 24.8, 1},
          {"engineStart", 24.8, 1},
          {"sit_Bus", 24.8, 0}}},
        {"Skip_Cutscene_L3_stops_the_story",
         2,
         then(first_frame, then(press("Cutscene_L3"), wait_for(5))),
         press("Skip_Cutscene_L3"),
         {{"obj13", 0, 0}, {"obj3", 0, 0}, {"sit_Bus", 0, 0}, {"rccCamera", 0, 1}, {"engineStart", 0, 1}},
         {},
         15},
        {"Skip_Cutscene_L9_without_a_story",
         8,
         first_frame,
         press("Skip_Cutscene_L9"),
         {{"obj19", 0, 0}, {"obj3", 0, 0}, {"sit_Bus", 0, 0}, {"rccCamera", 0, 1}, {"engineStart", 0, 1}}},
        {"engine", 3, first_frame, press("engine"), {{"uiHide", 0, 1}, {"engineStart", 0, 0}}},

        // Shape A.
        {"Pick_L3", 2, first_frame, press("Pick_L3"),
         boarding(2, 1.0, 3, 4, {"sit_Bus"}, P{{obj(6), 1}}, true)},
        {"Pick_L4", 3, first_frame, press("Pick_L4"),
         boarding(5, 1.2, 13, 12, {"sit_Bus"}, P{{obj(8), 1}}, false)},
        {"Pick_L6", 5, first_frame, press("Pick_L6"),
         boarding(8, 1.2, 17, 16, {"sit_Bus"}, P{{obj(9), 1}}, false)},
        {"Pick_L6_2nd", 5, first_frame, on_bus(&GameManager::Pick_L6_2nd),
         boarding(9, 1.2, 19, 18, {}, {}, false)},
        {"Pick_L8", 7, first_frame, press("Pick_L8"),
         boarding(9, 1.2, 19, 18, {"sitdouble_Bus", "sit_Bus"}, P{{obj(14), 1}}, false)},
        {"Pick_L9", 8, first_frame, press("Pick_L9"),
         boarding(-1, 1.2, -1, -1, {"sit_Bus"}, P{{obj(18), 1}}, false)},
        {"Pick_L10", 9, first_frame, press("Pick_L10"),
         boarding(14, 1.2, 28, 27, {"sit_Bus"}, P{{obj(20), 1}, {obj(21), 0}}, false)},

        // Shape B, on the bus behaviour.
        {"Pick_L3_2nd", 2, first_frame, on_bus(&GameManager::Pick_L3_2nd), second_pickup(3, 6, 5, 5),
         door_sounds(5, false)},
        {"Pick_L4_2nd", 3, first_frame, on_bus(&GameManager::Pick_L4_2nd), second_pickup(6, 15, 14, 5),
         door_sounds(5, false)},
        {"Pick_L5_2nd", 4, first_frame, on_bus(&GameManager::Pick_L5_2nd), second_pickup(7, 8, 7, 8),
         door_sounds(8, true)},
        {"Duck_L8", 7, first_frame, on_bus(&GameManager::Duck_L8), second_pickup(9, 19, 18, 8),
         door_sounds(8, false)},
        {"Pick_L9_2nd", 8, first_frame, on_bus(&GameManager::Pick_L9_2nd), second_pickup(12, 25, 24, 5),
         door_sounds(5, false)},
        {"Pick_L10_2nd", 9, first_frame, on_bus(&GameManager::Pick_L10_2nd), second_pickup(15, 29, 30, 5),
         door_sounds(5, false)},

        // Shape C.
        {"Drop_L2", 1, first_frame, press("Drop_L2"), drop_off(1, rider(2), false, false)},
        {"Drop_L3", 2, first_frame, press("Drop_L3"), drop_off(4, "drop_passenge", false, false)},
        {"Drop_L4", 3, first_frame, press("Drop_L4"), drop_off(7, "drop_passenge", true, false)},
        {"Drop_L7", 6, first_frame, press("Drop_L7"), drop_off(-1, "drop_passenge", true, false)},
        {"Drop_L8", 7, first_frame, press("Drop_L8"), drop_off(-1, "drop_passenge", false, true)},

        // Scripts of their own.
        {"Drop_L10_goes_on",
         9,
         first_frame,
         press("Drop_L10"),
         {{"black_panel", 0, 1},
          {"black_panel", 1.3, 0},
          {"marker", 0.1, 13},
          {"doorflag", 1.3, 0},
          {"uiHide", 1.3, 0},
          {"uiHide", 5.3, 1},
          {"camera", 1.3, 0},
          {"camera", 5.3, 1},
          {"drop_passengeL10", 1.3, 1},
          {"drop_passengeL10", 5.3, 0},
          {"sitdouble_Bus", 1.3, 0},
          {rider(26), 5.3, 1}},
         {},
         20},
        {"Pick_L7",
         6,
         first_frame,
         press("Pick_L7"),
         {{obj(11), 0, 1},
          {obj(11), 3, 0},
          {"black_panel", 3, 1},
          {"black_panel", 4, 0},
          {"black_panel", 19, 1},
          {"black_panel", 20, 0},
          {"uiHide", 3, 0},
          {"uiHide", 20, 1},
          {"camera", 4, 0},
          {"camera", 20, 1},
          {obj(12), 4, 1},
          {obj(12), 20, 0}}},
        {"start_L4",
         3,
         first_frame,
         press("start_L4"),
         {{"black_panel", 0, 1},
          {"black_panel", 1.1, 0},
          {"rccCamera", 0, 1},
          {"rccCamera", 1.1, 0},
          {"rccCamera", 6.1, 1},
          {"uiHide", 0, 0},
          {obj(3), 0.1, 0},
          {"sit_Bus", 0.1, 0},
          {"sit_Bus", 6.1, 1},
          {"doorflag", 1.1, 1},
          {"doorflag", 6.1, 0},
          {rider(10), 1.1, 1},
          {rider(10), 6.1, 0},
          {rider(11), 1.1, 0},
          {"engineStart", 6.1, 1}}},
        {"start_L10",
         9,
         first_frame,
         press("start_L10"),
         {{"black_panel", 0, 1},
          {"black_panel", 2.2, 0},
          {"rccCamera", 0, 1},
          {"rccCamera", 1.2, 0},
          {"rccCamera", 5.2, 1},
          {"doorflag", 1.2, 0},
          {"uiHide", 1.2, 0},
          {"sit_Bus", 1.2, 0},
          {"drop_passenge", 1.2, 1},
          {"drop_passenge", 5.2, 0},
          {"engineStart", 5.2, 1},
          {obj(3), 5.2, 0},
          {"sitdouble_Bus", 5.2, 1}}},
        {"Child_L5",
         4,
         first_frame,
         press("Child_L5"),
         {{"uiHide", 0, 0},
          {"uiHide", 10, 1},
          {"camera", 0, 0},
          {"camera", 10, 1},
          {"skip2", 2, 1},
          {"skip2", 10, 0}}},
        {"Skip_Cutscene_L5_stops_Child_L5",
         4,
         then(first_frame, then(press("Child_L5"), wait_for(3))),
         press("Skip_Cutscene_L5"),
         {{obj(3), 0, 0}, {"skip2", 0, 0}, {"camera", 0, 1}},
         {},
         10},
        {"Skip_Cutscene_L8_leaves_Duck_L8_on_the_bus",
         7,
         then(first_frame, then(on_bus(&GameManager::Duck_L8), wait_for(2))),
         press("Skip_Cutscene_L8"),
         {{obj(16), 0, 0},
          {obj(17), 0, 0},
          {obj(3), 0, 0},
          {"camera", 0, 1},
          {rider(19), 7.3, 0},
          {"uiHide", 7.3, 1},
          {"door", 7.3, 2}},
         {{"doorSound", 7.3}}},

        // The completion sequence, and pauses during it and during a script.
        {"Complete", 3, first_frame, press("Complete"), kCompletion},
        {"Complete_paused_while_driving_on",
         3,
         then(first_frame, press("engine")),
         press("Complete"),
         delayed(kCompletion, 5, 2.5) + std::vector<Flip>{{"uiHide", 5, 0},
                                                          {"Pannels1", 5.05, 1},
                                                          {"uiHide", 7.5, 1},
                                                          {"Pannels1", 7.5, 0},
                                                          {"Pannels0", 7.5, 0}},
         {},
         0,
         0,
         5,
         2.5},
        {"Complete_paused_while_loading",
         3,
         first_frame,
         press("Complete"),
         std::vector<Flip>{{"uiHide", 11, 0},
                           {"loading", 12, 1},
                           {"Pannels1", 13.05, 1},
                           {"uiHide", 14, 1},
                           {"Pannels1", 14, 0},
                           {"Pannels0", 14, 0},
                           {"loading", 15, 0},
                           {"engine_running", 15, 0},
                           {"compenel", 15, 1}},
         {},
         0,
         0,
         13,
         1},
        {"Pick_L4_paused",
         3,
         first_frame,
         press("Pick_L4"),
         delayed(boarding(5, 1.2, 13, 12, {"sit_Bus"}, P{{obj(8), 1}}, false), 0.5, 2) +
             std::vector<Flip>{{"uiHide", 0.5, 0},
                               {"Pannels1", 0.55, 1},
                               {"uiHide", 2.5, 1},
                               {"Pannels1", 2.5, 0},
                               {"Pannels0", 2.5, 0}},
         {},
         0,
         0,
         0.5,
         2},

        // Missing references end a script at the step that needs them.
        {"Pick_L4_without_its_marker",
         3,
         then(first_frame, [](LevelScene& s) { s.gm->dummy_pos.items().resize(5); }),
         press("Pick_L4"),
         {{"black_panel", 0, 1}},
         {},
         8,
         1},
        {"Drop_L2_without_its_riders",
         1,
         then(first_frame, [](LevelScene& s) { s.gm->passenger[2] = {}; }),
         press("Drop_L2"),
         {{"black_panel", 0, 1},
          {"marker", 0.1, 1},
          {"black_panel", 1.3, 0},
          {"doorflag", 1.3, 0},
          {"uiHide", 1.3, 0},
          {"camera", 1.3, 0}},
         {},
         20,
         1},
        {"Pick_L3_2nd_without_a_director",
         2,
         then(first_frame, [](LevelScene& s) { s.remove("Music"); }),
         on_bus(&GameManager::Pick_L3_2nd),
         {{"door", 0, 1}},
         {},
         8,
         1},
        {"Skip_Cutscene_L1_without_the_child_of_obj4",
         0,
         then(first_frame, [](LevelScene& s) { s.remove("obj4_child"); }),
         press("Skip_Cutscene_L1"),
         {{"obj0", 0, 0},
          {"obj1", 0, 0},
          {"obj2", 0, 0},
          {"obj3", 0, 0},
          {"obj4", 0, 1},
          {"black_panel", 0, 0},
          {"skip0", 0, 0},
          {"cameraa0", 0, 0}},
         {},
         8,
         1},
    };
}

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of `ScriptCase`.
// Without it a failure would print the case as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// Run twice: once with every object the case does not name active, once with all inactive, so
// that a stray change is seen whichever way it goes.
TEST_P(Scripts, ChangeTheSceneOnTimeAndNothingElse) {
    const ScriptCase& c = GetParam();
    // The largest time has to be searched for, as the flips are not sorted. With no flips it stays
    // 0 and the watch lasts one second.
    double last = 0;
    for (auto& f : c.flips)
        last = std::max(last, f.at);
    // A case that expects the complete panel is one that finishes its level; the saved level flag
    // is checked against this at the end.
    bool completes =
        std::any_of(c.flips.begin(), c.flips.end(), [](const Flip& f) { return f.probe == "compenel"; });
    for (bool others : {true, false}) {
        SCOPED_TRACE(others ? "other objects active" : "other objects inactive");
        // Built anew for each pass, so the second does not start from what the first left behind.
        LevelScene s({.level = c.level});
        // Must come before the timeline is made and primed, or the setup's own changes would mix
        // with the script's.
        c.setup(s);
        test::Timeline watch(s);
        // Sets the starting states for the watch, so it has to follow the setup, which can itself
        // switch objects.
        watch.prime(c.flips, others);
        // The trace already holds the events of the setup, so only the growth from here on is
        // compared.
        std::size_t aborted_before = s.world.trace().of_kind("aborted").size();
        bool paused = false, resumed = false;
        // Presses each button once, at the first call that reaches its time. The time passed in
        // has to run on during the pause, or the moment to resume would never come.
        auto pause_button = [&](double t) {
            // The small allowance keeps a rounding error in `t` from putting the press off to the
            // next frame.
            if (c.pause_at < 0 || resumed || t < c.pause_at - 1e-9) return;
            if (!paused) {
                s.press("pause");
                paused = true;
            } else if (t >= c.pause_at + c.pause_for - 1e-9) {
                s.press("resume");
                resumed = true;
            }
        };
        // The default leaves a second in which a late stray change can still show. Cases that
        // expect something not to happen set a longer time: the level 3 story skipped at 5 s would
        // hand over at 15, which is 10 s into the watch, so that case runs for 15.
        watch.run([&] { c.start(s); }, c.run_for > 0 ? c.run_for : last + 1, pause_button);

        // Scripts are stepped frame by frame, so the comparison is given the length of a frame
        // along with both lists.
        double frame = engine::to_seconds(s.world.frame_time());
        test::Timeline::expect_same(c.flips, watch.flips(), frame);
        test::Timeline::expect_same(c.sounds, watch.heard(), frame);
        EXPECT_EQ(s.world.trace().of_kind("aborted").size() - aborted_before,
                  static_cast<std::size_t>(c.aborted));
        // Read for every case, so a script that ends the level when it should not is caught here
        // too. Drop_L10_goes_on must leave 0 even after 20 s.
        EXPECT_EQ(s.world.prefs().get(engine::indexed_key("Level", c.level)), completes ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Level, Scripts, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
