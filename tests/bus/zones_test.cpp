// The bus entering and leaving tagged zones and hitting obstacles: halts by drag, one-shot
// zones, the emergency stop, barriers, released traffic, failure and completion.
#include <gtest/gtest.h>

#include "bus_scene.h"
#include "game/bus/road.h"
#include "game/menus/level_selection.h"

using test::BusScene;
using test::Change;
using test::Recorder;

namespace {

// It differs from the drags the halting zones write, so a case that expects this value says that
// the zone left the drag alone.
constexpr double kUntouched = 1; // the drag the bus has before it enters

// What a zone is after the bus entered it.
enum class After { Stays, Inactive, ColliderOff, Destroyed };

// One kind of zone and what must hold right after the bus enters it. An empty sound or scene means
// that none is played or shown.
struct ZoneCase {
    std::string name;
    std::string tag;
    double drag;
    bool controls;
    std::string sound;
    std::string scene; // the object the entry shows
    After after;
    bool again; // a later entry reacts again
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
};

class ZoneEntry : public ::testing::TestWithParam<ZoneCase> {};

// Enters the zone once and checks the bus, the sound and the scene, then lets a frame pass and
// checks the zone itself, then leaves and enters again to see whether it still reacts.
TEST_P(ZoneEntry, HaltsTheBusAndActsOnceOrOnEveryEntry) {
    const ZoneCase& c = GetParam();
    BusScene b;
    engine::Object& z = b.zone(c.tag);
    // A child of the zone. Its own active flag stays set when only the zone is deactivated, so a
    // cleared flag shows that the marker itself was switched off.
    engine::Object& marker = b.s.scene->create_object("marker", &z);
    // The zone may be destroyed by the entry, so later steps go through this reference, which can
    // report the object missing, and not through z.
    engine::Ref<engine::Object> zone(z);
    b.body().set_drag(kUntouched);

    b.enter(z);
    EXPECT_EQ(b.drag(), c.drag);
    EXPECT_EQ(b.controls(), c.controls);
    EXPECT_EQ(b.sounds(), c.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sound});
    // Comparing each name with the expected one also proves that the other scenes stay hidden.
    for (const char* scene : {"doorCetscene", "doorDrop", "door_pick2nd", "Partiocles3"})
        EXPECT_EQ(b.object(scene).active_self(), c.scene == scene) << scene;
    EXPECT_EQ(b.aborted(), 0);

    // The zone's fate is judged a frame after the entry, by when a destroyed one has to be
    // missing.
    b.world.frame();
    ASSERT_EQ(zone.missing(), c.after == After::Destroyed);
    if (!zone) return;
    EXPECT_EQ(zone->active_self(), c.after != After::Inactive);
    EXPECT_EQ(b.enabled<engine::BoxCollider>(*zone), c.after != After::ColliderOff);
    EXPECT_EQ(marker.active_self(), c.after != After::ColliderOff)
        << "a stop's marker goes with its collider";

    b.leave(*zone);
    // No case in the table sets a drag of 2, so finding it unchanged after the second entry means
    // that the zone did not react. Water, which does react again, puts it back to 5.
    b.body().set_drag(2);
    b.enter(*zone);
    EXPECT_EQ(b.drag(), c.again ? c.drag : 2);
}

// Tags must match exactly, so "pick" does nothing where "Pick" halts the bus, and "Fail" has no
// effect on a zone, only on a solid obstacle.
INSTANTIATE_TEST_SUITE_P(
    Bus, ZoneEntry,
    ::testing::Values(
        ZoneCase{"Drop", "Drop", 7, false, "openDoorTOgetoff", "doorDrop", After::Inactive, false},
        ZoneCase{"Complete", "Complete", 10, true, "", "Partiocles3", After::Stays, true},
        ZoneCase{"Pick", "Pick", 8, false, "openBusDoor", "doorCetscene", After::ColliderOff, false},
        ZoneCase{"Pick_second", "Pick_second", 15, false, "openBusDoor", "door_pick2nd", After::Destroyed,
                 false},
        ZoneCase{"Water", "Water", 5, true, "", "", After::Stays, true},
        ZoneCase{"stopvoice_at_a_silent_level", "stopvoice", kUntouched, true, "", "", After::Inactive,
                 false},
        ZoneCase{"StartAI", "StartAI", kUntouched, true, "", "", After::Inactive, false},
        ZoneCase{"untagged_zone", "", kUntouched, true, "", "", After::Stays, false},
        ZoneCase{"unknown_tag", "pick", kUntouched, true, "", "", After::Stays, false},
        ZoneCase{"Fail_as_a_zone", "Fail", kUntouched, true, "", "", After::Stays, false}),
    [](const auto& info) { return info.param.name; });

// The recorder lists each change of a probed value as name, second and new value. Running for 5
// seconds goes past the release at 4 and would show a further change of drag in that last second.
TEST(Bus, PickReleasesTheDragFourSecondsLater) {
    BusScene b;
    Recorder r(b);
    r.probe("drag", [&] { return b.drag(); });
    engine::Object& z = b.zone("Pick");
    b.s.scene->create_object("marker", &z);
    r.run([&] { b.put_into(z); }, 5);
    r.expect({{"drag", 0, 8}, {"drag", 4, 0.01}});
}

TEST(Bus, AStopWithoutASoundDirectorEndsAtTheVoiceLine) {
    BusScene b;
    b.object("Music").destroy();
    // Lets the removal of the sound director take effect before the bus reaches the stop.
    b.world.frame();
    engine::Object& z = b.zone("Pick");
    engine::Object& marker = b.s.scene->create_object("marker", &z);
    b.body().set_drag(kUntouched);
    b.enter(z);
    // The collider, the marker and the controls are dealt with before the voice line, so they
    // change even though the handler aborts there. The door scene and the drag come after it and
    // stay as they were, and exactly one abort is counted.
    EXPECT_FALSE(b.enabled<engine::BoxCollider>(z));
    EXPECT_FALSE(marker.active_self());
    EXPECT_FALSE(b.controls());
    EXPECT_FALSE(b.object("doorCetscene").active_self()) << "the steps after the voice line never ran";
    EXPECT_EQ(b.drag(), kUntouched);
    EXPECT_EQ(b.aborted(), 1);
}

TEST(Bus, StopVoiceByLevel) {
    // Indexed by level, with an empty string for a level that plays nothing. It needs at least
    // game::kLevelCount entries, since the loop below reads one for every level without a bounds
    // check.
    const std::vector<std::string> voice{"",          "", "stopvoice", "",          "stopTolisten",
                                         "stopvoice", "", "stopvoice", "stopvoice", "stopvoice"};
    for (int level = 0; level < game::kLevelCount; ++level) {
        // A new scene for each level, because the zone switches itself off on its first entry, at
        // the silent levels too.
        BusScene b(level);
        engine::Object& z = b.zone("stopvoice");
        b.enter(z);
        EXPECT_FALSE(z.active_self());
        auto expected = voice[static_cast<std::size_t>(level)];
        EXPECT_EQ(b.sounds(),
                  expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
            << "level index " << level;
    }
}

// The emergency stop's timeline, undisturbed and with a pause in the middle that stops its clock.
struct EmergencyCase {
    std::string name;
    double pause_at, resume_at; // real seconds; no pause when equal
    std::vector<Change> expected;
    friend void PrintTo(const EmergencyCase& c, std::ostream* os) { *os << c.name; }
};

// Each case runs the same stop and differs only in when the game is paused and in the changes that
// follow from it.
class EmergencyStop : public ::testing::TestWithParam<EmergencyCase> {};

// Probes the zone, the bus, the traffic and both students, so that the expected list fixes the
// order and the second of every change among them during 40 seconds.
TEST_P(EmergencyStop, StudentsCrossWhileTheBusStandsFrozen) {
    const EmergencyCase& c = GetParam();
    BusScene b;
    engine::Object& z = b.zone("EmergStop");
    Recorder r(b);
    r.probe("zone", [&] { return z.active_self(); });
    r.probe("drag", [&] { return b.drag(); });
    r.probe("kinematic", [&] { return b.body().is_kinematic(); });
    r.probe("controls", [&] { return b.controls(); });
    r.probe("traffic", [&] { return b.object("traffic").active_self(); });
    for (int i = 0; i < 2; ++i) {
        engine::Object& st = b.object("studends" + std::to_string(i));
        // The lambda outlives this turn of the loop, so it captures the student that st refers to
        // and never the counter i.
        r.probe("walking" + std::to_string(i),
                [&st] { return BusScene::enabled<engine::WaypointFollower>(st); });
        r.probe("animated" + std::to_string(i), [&st] { return BusScene::enabled<engine::Animator>(st); });
        r.probe("student" + std::to_string(i), [&st] { return st.active_self(); });
    }
    bool paused = false, resumed = false;
    r.run([&] { b.put_into(z); }, 40,
          [&](double t) {
              // Equal times mean no pause, as in the undisturbed case with 0 and 0.
              if (c.pause_at == c.resume_at) return;
              // The flags make each button press happen once although this runs again and again,
              // and the small tolerance accepts a time that rounding left just under the wanted
              // second.
              if (!paused && t >= c.pause_at - 1e-6) paused = true, b.s.press("pause");
              if (!resumed && t >= c.resume_at - 1e-6) resumed = true, b.s.press("resume");
          });
    r.expect(c.expected);
    EXPECT_EQ(b.sounds(), std::vector<std::string>{"stopforstudent"});
}

// Puts the changes that happen on entry, the same in both cases, in front of the later ones given,
// which keeps the list in order of time.
std::vector<Change> crossing(std::vector<Change> more) {
    std::vector<Change> at_once{{"zone", 0, 0},      {"traffic", 0, 1},  {"walking0", 0, 1},
                                {"animated0", 0, 1}, {"walking1", 0, 1}, {"animated1", 0, 1}};
    more.insert(more.begin(), at_once.begin(), at_once.end());
    return more;
}

// The pause from 4 to 9 takes five real seconds out of the stop's clock, so later steps move by
// five: the release from 8 to 13, the traffic from 11 to 16, the students from 33 to 38. The
// controls show no change at 4, being off since 1, and none at 13, because resuming already gave
// them back at 9.
INSTANTIATE_TEST_SUITE_P(Bus, EmergencyStop,
                         ::testing::Values(EmergencyCase{"undisturbed", 0, 0,
                                                         crossing({{"drag", 1, 8},
                                                                   {"controls", 1, 0},
                                                                   {"kinematic", 2, 1},
                                                                   {"drag", 8, 0.01},
                                                                   {"controls", 8, 1},
                                                                   {"kinematic", 8, 0},
                                                                   {"traffic", 11, 0},
                                                                   {"student0", 33, 0},
                                                                   {"student1", 33, 0}})},
                                           // Pause writes the drag and the controls itself; resume
                                           // gives back the drag it found.
                                           EmergencyCase{"paused_from_4_to_9_s", 4, 9,
                                                         crossing({{"drag", 1, 8},
                                                                   {"controls", 1, 0},
                                                                   {"kinematic", 2, 1},
                                                                   {"drag", 4, 10},
                                                                   {"drag", 9, 8},
                                                                   {"controls", 9, 1},
                                                                   {"drag", 13, 0.01},
                                                                   {"kinematic", 13, 0},
                                                                   {"traffic", 16, 0},
                                                                   {"student0", 38, 0},
                                                                   {"student1", 38, 0}})}),
                         [](const auto& info) { return info.param.name; });

// With an empty student list there is nobody to walk or hide, yet the bus freezes at 2, is freed
// at 8 and the traffic goes at 11, as in the undisturbed crossing.
TEST(Bus, EmergencyStopWithoutStudentsStillRunsItsSteps) {
    BusScene b;
    b.player->studends.clear();
    engine::Object& z = b.zone("EmergStop");
    Recorder r(b);
    r.probe("kinematic", [&] { return b.body().is_kinematic(); });
    r.probe("traffic", [&] { return b.object("traffic").active_self(); });
    r.run([&] { b.put_into(z); }, 12);
    r.expect({{"traffic", 0, 1}, {"kinematic", 2, 1}, {"kinematic", 8, 0}, {"traffic", 11, 0}});
}

// Failing: water fails later even if the bus leaves at once; a "Fail" obstacle fails at once and
// stops the clock; any other obstacle does nothing.
struct FailCase {
    std::string name;
    std::string tag;
    // True for an obstacle the bus collides with, false for a zone it drives through.
    bool solid;
    std::vector<Change> expected;
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
};

class Failure : public ::testing::TestWithParam<FailCase> {};

// The expected list is complete: a panel, a clock or a drag that changes without being named there
// fails the case.
TEST_P(Failure, ShowsTheFailurePanelOnTime) {
    const FailCase& c = GetParam();
    BusScene b;
    engine::Object& z = c.solid ? b.obstacle(c.tag) : b.zone(c.tag);
    Recorder r(b);
    r.probe("panel", [&] { return b.s.gm->Pannels[0]->active_self(); });
    r.probe("time_scale", [&] { return b.world.clock().time_scale(); });
    r.probe("drag", [&] { return b.drag(); });
    r.run(
        [&] {
            // Entering and moving on at once leaves the bus outside for the rest of the run, so a
            // failure that comes later cannot depend on it still being inside.
            b.enter(z);
            b.put_past(z);
        },
        5);
    r.expect(c.expected);
}

// Water slows the bus at once and shows the panel 3 seconds later, the obstacle shows the panel
// and sets the time scale to 0 in the same moment, and the wall must change nothing in 5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Bus, Failure,
    ::testing::Values(FailCase{"water_left_at_once", "Water", false, {{"drag", 0, 5}, {"panel", 3, 1}}},
                      FailCase{"Fail_obstacle", "Fail", true, {{"panel", 0, 1}, {"time_scale", 0, 0}}},
                      FailCase{"other_obstacle", "Wall", true, {}}),
    [](const auto& info) { return info.param.name; });

// The failure panel says why: what the bus hit (named on the obstacle or a group it belongs to),
// or the water.
TEST(Bus, FailurePanelSaysWhy) {
    struct Case {
        std::string tag;
        std::string named_on; // "self", "parent" or "" for none
        std::string reason;
    };
    for (const Case& c :
         {Case{"Fail", "self", "The bus hit a parked car."},
          Case{"Fail", "parent", "The bus hit a parked car."}, Case{"Fail", "", "The bus hit an obstacle."},
          Case{"Water", "", "The bus drove into the water."}}) {
        BusScene b;
        // The obstacle and the zone are both plain objects, so the rest of the test handles them
        // alike through this pointer.
        engine::Object* hit = c.tag == "Fail" ? &b.obstacle(c.tag) : &b.zone(c.tag);
        if (c.named_on == "self") hit->add_component<game::road::Obstacle>().what = "a parked car";
        if (c.named_on == "parent") {
            // The car's body is what the bus touches; the car is named.
            hit->add_component<game::road::Obstacle>().what = "a parked car";
            engine::Object& body = b.s.scene->create_object("Body", hit);
            body.set_tag("Fail");
            body.add_component<engine::BoxCollider>().set_size({4, 4, 4});
            // With its collider off and its tag cleared, the named object can no longer cause the
            // failure itself. Only the child is hit, so the reason has to be found on its parent.
            hit->get_component<engine::BoxCollider>()->set_enabled(false);
            hit->set_tag("");
        }
        engine::Object& z = *hit;
        b.enter(z);
        b.put_past(z);
        // Outlasts the 3 seconds that water takes to fail; an obstacle has failed long before.
        b.run(4);
        EXPECT_TRUE(b.s.gm->Pannels[0]->active_self()) << c.reason;
        EXPECT_EQ(b.s.gm->failReason->text, c.reason);
    }
}

// The bus and the scripted vehicles that hold for it open barriers alike.
class Barrier : public ::testing::TestWithParam<std::string> {};

TEST_P(Barrier, OpensOnEntryAndClosesOnExitThenSwitchesOff) {
    BusScene b;
    engine::Object& gate = b.zone("barier");
    engine::Object& arm = b.s.scene->create_object("arm", &gate);
    auto& a = arm.add_component<engine::Animator>();
    // The parameter has to exist on the animator before the barrier sets it and the probe reads
    // it.
    a.declare("move", engine::Animator::Kind::Int);
    // Starts switched off, so that the recorder sees the entry switch it on.
    a.set_enabled(false);
    engine::Object& passer = GetParam() == "bus" ? *b.bus : b.object(GetParam());
    Recorder r(b);
    r.probe("animating", [&] { return a.enabled(); });
    r.probe("move", [&] { return a.get_integer("move"); });
    bool left = false;
    r.run([&] { passer.set_position(gate.position()); }, 4,
          [&](double t) {
              // Moves the passer out once, at 1 second; the flag keeps later calls from placing it
              // again.
              if (!left && t >= 1 - 1e-6)
                  left = true, passer.set_position(gate.position() + engine::Vec3{0, 0, 10});
          });
    // On entry the animator is switched on with move at 1, the exit a second later sets move to 2,
    // and the animator goes off 2 seconds after that, at 3.
    r.expect({{"animating", 0, 1}, {"move", 0, 1}, {"move", 1, 2}, {"animating", 3, 0}});
}

INSTANTIATE_TEST_SUITE_P(Bus, Barrier, ::testing::Values("bus", "Bus_go2_1"),
                         [](const auto& info) { return info.param; });

// The release zone: active vehicles in the table's order, each with its tyres; a run without a
// registered holder ends at the first vehicle whose tyres need it.
struct ReleaseCase {
    // Names the vehicles shown at the start and those that must be driving after the bus enters
    // the zone, and says whether a holder is registered.
    std::string name;
    std::vector<std::string> active; // the vehicles shown; the others are hidden
    bool holder;
    std::vector<std::string> released;
    int go2_tyres_spun; // of Bus_go2_1's two: Tyre_Rotate ran
    bool go3_tyres;
    friend void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }
};

class ReleaseTraffic : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTraffic, EnablesTheActiveVehiclesInOrder) {
    const ReleaseCase& c = GetParam();
    BusScene b;
    for (auto& v : BusScene::vehicles())
        b.object(v).set_active(std::find(c.active.begin(), c.active.end(), v) != c.active.end());
    // Cleared after the scene is built, because the scene's own holder has registered itself by
    // then.
    if (!c.holder) game::StopAI::instance = nullptr;
    engine::Object& z = b.zone("StartAI");
    b.enter(z);
    EXPECT_FALSE(z.active_self());
    for (auto& v : BusScene::vehicles())
        EXPECT_EQ(BusScene::enabled<engine::WaypointFollower>(b.object(v)),
                  std::find(c.released.begin(), c.released.end(), v) != c.released.end())
            << v;
    // Counts the spinning tyres of Bus_go2_1, from 0 to 2, to tell whether the holder's tyre step
    // was reached.
    int spun = 0;
    for (auto& t : {"go2_tyre0", "go2_tyre1"})
        spun += BusScene::enabled<engine::TyreSpinner>(b.object(t));
    EXPECT_EQ(spun, c.go2_tyres_spun);
    for (auto& t : {"go3_tyre0", "go3_tyre1"})
        EXPECT_EQ(BusScene::enabled<engine::TyreSpinner>(b.object(t)), c.go3_tyres) << t;
    // Without a holder the handler aborts once, at the first vehicle that needs it, and the
    // vehicles after it stay parked.
    EXPECT_EQ(b.aborted(), c.holder ? 0 : 1);
}

// In the last case busGo_2 needs no holder and Bus_go2_1 starts moving before its tyres are asked
// for, so both are released. The run ends there with no tyre spinning, and Bus_go3_1 is never
// reached although it is shown.
INSTANTIATE_TEST_SUITE_P(
    Bus, ReleaseTraffic,
    ::testing::Values(
        ReleaseCase{"every_vehicle", BusScene::vehicles(), true, BusScene::vehicles(), 2, true},
        ReleaseCase{
            "hidden_ones_stay", {"Bus_go2_1", "Bus_go7_1"}, true, {"Bus_go2_1", "Bus_go7_1"}, 2, false},
        ReleaseCase{"none_shown", {}, true, {}, 0, false},
        ReleaseCase{"no_holder_registered",
                    {"busGo_2", "Bus_go2_1", "Bus_go3_1"},
                    false,
                    {"busGo_2", "Bus_go2_1"},
                    0,
                    false}),
    [](const auto& info) { return info.param.name; });

// The completion belongs to whoever started it: the bus at the goal, the controller at a drop-off.
struct CompletionCase {
    std::string name;
    bool goal;
    bool bus_leaves; // the bus object is deactivated 5 s in
    std::vector<Change> expected;
    friend void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }
};

// Seconds after the start: the controls go at 11, the loading screen shows from 12 to 14, and the
// completion panel appears as it closes.
const std::vector<Change> kCompletion{
    {"controls", 11, 0}, {"loading", 12, 1}, {"loading", 14, 0}, {"complete_panel", 14, 1}};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

// Starts the completion from either owner and, in some cases, switches the bus off before the
// first step is due, to see whose steps stop with it.
TEST_P(Completion, RunsOnItsOwner) {
    const CompletionCase& c = GetParam();
    BusScene b;
    Recorder r(b);
    r.probe("controls", [&] { return b.controls(); });
    r.probe("loading", [&] { return b.s.gm->loading->active_self(); });
    r.probe("complete_panel", [&] { return b.s.gm->compenel->active_self(); });
    engine::Object& goal = b.zone("Complete");
    // At the goal the bus's entry starts the completion; otherwise Drop() is called directly on
    // the controller, inside the world's guard.
    auto start = [&] { c.goal ? b.put_into(goal) : b.s.world.guard("Drop", [&] { b.player->Drop(); }); };
    r.run(start, 15, [&](double t) {
        // The tolerance picks out the call at 5 seconds, well before the first change at 11.
        if (c.bus_leaves && std::abs(t - 5) < 1e-6) b.bus->set_active(false);
    });
    r.expect(c.expected);
    // The saved progress must agree with the screen: 1 when the completion ran, 0 when it was cut
    // off with the bus.
    EXPECT_EQ(b.world.prefs().get(engine::indexed_key("Level", 3)), c.expected.empty() ? 0 : 1);
}

// Switching the bus off ends the completion it started at the goal, so nothing changes, while the
// controller's completion goes on with the same times as if the bus were there.
INSTANTIATE_TEST_SUITE_P(Bus, Completion,
                         ::testing::Values(CompletionCase{"at_the_goal", true, false, kCompletion},
                                           CompletionCase{"at_the_goal_bus_gone", true, true, {}},
                                           CompletionCase{"after_a_drop_off", false, false, kCompletion},
                                           CompletionCase{"after_a_drop_off_bus_gone", false, true,
                                                          kCompletion}),
                         [](const auto& info) { return info.param.name; });

} // namespace
