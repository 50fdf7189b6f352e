// What the gameplay scene must hold for the level scripts, the stops and the bus to play: every
// entry of the controller's arrays and every reference that a script follows, and what kind of
// object each must be. `busgame validate` reports a scene that falls short, with the place.
//
// The indices are the ones the scripts in level_scripts.cpp, cutscenes.cpp and game_manager.cpp
// use (tests/validate checks that the scripts run on a controller holding only these).
#include <array>
#include <string>
#include <string_view>

#include "game/bus/road.h"
#include "platform/scene/validate.h"

namespace game {

namespace {

// What an entry is, which decides what it must carry.
enum class Kind {
    Entry,    // any object
    Marker,   // a bare place the bus is put on
    Root,     // a level root: child 0 is the approach that the first boarding hides
    Group,    // riders (or props) standing about: at least one figure
    Staged,   // riders or a scene seen through their own camera while the driving camera is off
    Camera,   // a camera
    Button,   // a button the player presses
    Follows,  // drives along a path of waypoints
    Walker,   // walks a path of waypoints, animated
    Bus,      // the player's bus: the scripts halt it by its body's drag
    Lamps,    // the headlamps: its first two children carry the lights
    Arriving, // the level-1 bus that pulls in: it follows a path with its engine sound aboard
    Revealed, // shown as its zone goes: never the zone itself or inside it
};

struct Use {
    std::string_view field;
    int index; // -1: every entry
    Kind kind;
    std::string_view by;
};

// The controller's arrays, entry by entry.
constexpr Use kArrays[] = {
    {"Highdevice", -1, Kind::Entry, "the high-detail switch hides every entry"},
    {"Pannels", -1, Kind::Entry, "resume hides every entry"},
    {"Pannels", 0, Kind::Entry, "fail shows it"},
    {"Pannels", 1, Kind::Entry, "pause shows it"},
    {"cameraa", 0, Kind::Camera, "the level-1 opening and its skip"},
    {"skip", 0, Kind::Button, "the level-1 opening and its skip"},
    {"skip", 1, Kind::Button, "Cutscene_L3 (level 3)"},
    {"skip", 2, Kind::Button, "Child_L5 (level 5)"},
    {"skip", 4, Kind::Button, "Cutscene_L9 (level 9)"},
    {"indicatorLamps", 0, Kind::Entry, "the left indicator lights it"},
    {"indicatorLamps", 1, Kind::Entry, "the right indicator lights it"},
    {"indicatorLamps", 2, Kind::Entry, "the hazard lights light it"},
    {"obj", 0, Kind::Entry, "Skip_Cutscene_L1 (level 1)"},
    {"obj", 1, Kind::Entry, "Skip_Cutscene_L1 (level 1)"},
    {"obj", 2, Kind::Entry, "Skip_Cutscene_L1 (level 1)"},
    {"obj", 3, Kind::Entry, "the openings and skips of levels 1, 3, 4, 5, 8, 9 and 10"},
    {"obj", 4, Kind::Root, "Skip_Cutscene_L1 (level 1) shows it and hides its child 0"},
    {"obj", 6, Kind::Entry, "Pick_L3 (level 3)"},
    {"obj", 8, Kind::Entry, "Pick_L4 (level 4)"},
    {"obj", 9, Kind::Entry, "Pick_L6 (level 6)"},
    {"obj", 11, Kind::Group, "Pick_L7 (level 7)"},
    {"obj", 12, Kind::Staged, "Pick_L7 (level 7)"},
    {"obj", 13, Kind::Staged, "Cutscene_L3 (level 3)"},
    {"obj", 14, Kind::Entry, "Pick_L8 (level 8)"},
    {"obj", 16, Kind::Entry, "Skip_Cutscene_L8 (level 8)"},
    {"obj", 17, Kind::Entry, "Skip_Cutscene_L8 (level 8)"},
    {"obj", 18, Kind::Entry, "Pick_L9 (level 9)"},
    {"obj", 19, Kind::Staged, "Cutscene_L9 (level 9)"},
    {"obj", 20, Kind::Entry, "Pick_L10 (level 10)"},
    {"obj", 21, Kind::Entry, "Pick_L10 (level 10)"},
    {"passenger", 2, Kind::Staged, "Drop_L2 (level 2)"},
    {"passenger", 3, Kind::Staged, "Pick_L3 (level 3)"},
    {"passenger", 4, Kind::Group, "Pick_L3 (level 3)"},
    {"passenger", 5, Kind::Group, "Pick_L3_2nd (level 3)"},
    {"passenger", 6, Kind::Staged, "Pick_L3_2nd (level 3)"},
    {"passenger", 7, Kind::Group, "Pick_L5_2nd (level 5)"},
    {"passenger", 8, Kind::Staged, "Pick_L5_2nd (level 5)"},
    {"passenger", 10, Kind::Staged, "start_L4 (level 4)"},
    {"passenger", 11, Kind::Group, "start_L4 (level 4)"},
    {"passenger", 12, Kind::Group, "Pick_L4 (level 4)"},
    {"passenger", 13, Kind::Staged, "Pick_L4 (level 4)"},
    {"passenger", 14, Kind::Group, "Pick_L4_2nd (level 4)"},
    {"passenger", 15, Kind::Staged, "Pick_L4_2nd (level 4)"},
    {"passenger", 16, Kind::Group, "Pick_L6 (level 6)"},
    {"passenger", 17, Kind::Staged, "Pick_L6 (level 6)"},
    {"passenger", 18, Kind::Group, "Pick_L6_2nd, Pick_L8 and Duck_L8 (levels 6 and 8)"},
    {"passenger", 19, Kind::Staged, "Pick_L6_2nd, Pick_L8 and Duck_L8 (levels 6 and 8)"},
    {"passenger", 24, Kind::Group, "Pick_L9_2nd (level 9)"},
    {"passenger", 25, Kind::Staged, "Pick_L9_2nd (level 9)"},
    {"passenger", 26, Kind::Group, "Drop_L10 (level 10)"},
    {"passenger", 27, Kind::Group, "Pick_L10 (level 10)"},
    {"passenger", 28, Kind::Staged, "Pick_L10 (level 10)"},
    {"passenger", 29, Kind::Staged, "Pick_L10_2nd (level 10)"},
    {"passenger", 30, Kind::Group, "Pick_L10_2nd (level 10)"},
    {"dummy_pos", 1, Kind::Marker, "Drop_L2 (level 2)"},
    {"dummy_pos", 2, Kind::Marker, "Pick_L3 (level 3)"},
    {"dummy_pos", 3, Kind::Marker, "Pick_L3_2nd (level 3)"},
    {"dummy_pos", 4, Kind::Marker, "Drop_L3 (level 3)"},
    {"dummy_pos", 5, Kind::Marker, "Pick_L4 (level 4)"},
    {"dummy_pos", 6, Kind::Marker, "Pick_L4_2nd (level 4)"},
    {"dummy_pos", 7, Kind::Marker, "Drop_L4 and Pick_L5_2nd (levels 4 and 5)"},
    {"dummy_pos", 8, Kind::Marker, "Pick_L6 (level 6)"},
    {"dummy_pos", 9, Kind::Marker, "Pick_L6_2nd, Pick_L8 and Duck_L8 (levels 6 and 8)"},
    {"dummy_pos", 12, Kind::Marker, "Pick_L9_2nd (level 9)"},
    {"dummy_pos", 13, Kind::Marker, "Drop_L10 (level 10)"},
    {"dummy_pos", 14, Kind::Marker, "Pick_L10 (level 10)"},
    {"dummy_pos", 15, Kind::Marker, "Pick_L10_2nd (level 10)"},
};

// The controller's single references that something follows.
constexpr Use kManagerFields[] = {
    {"Player", -1, Kind::Bus, "the level start and every script place the bus"},
    {"uiHide", -1, Kind::Entry, "the stops and scripts switch the driving controls"},
    {"rcc_cam", -1, Kind::Camera, "the scripts switch the driving camera"},
    {"rccCamera", -1, Kind::Entry, "the scripts switch the camera rig"},
    {"engineStart", -1, Kind::Button, "the level start shows the engine-start button"},
    {"black_panel", -1, Kind::Entry, "every level script covers the screen"},
    {"loading", -1, Kind::Entry, "the completion shows it"},
    {"compenel", -1, Kind::Entry, "the completion shows the complete panel"},
    {"sit_Bus", -1, Kind::Group, "the boardings seat riders"},
    {"sitdouble_Bus", -1, Kind::Group, "Pick_L8, start_L10 and the drop-offs"},
    {"drop_passenge", -1, Kind::Staged, "Drop_L3, Drop_L4, Drop_L7, Drop_L8 and start_L10"},
    {"drop_passengeL10", -1, Kind::Staged, "Drop_L10 (level 10)"},
    {"busmirrors", -1, Kind::Entry, "the mirrors button"},
    {"reverseSound", -1, Kind::Entry, "the reverse button"},
    {"indicatorSound", -1, Kind::Entry, "the indicator buttons"},
    {"hedlightsObjects", -1, Kind::Lamps, "the lights button"},
    {"passengStand_1", -1, Kind::Entry, "the level-1 opening"},
    {"pessng_1", -1, Kind::Entry, "the level-1 opening"},
    {"comingBus", -1, Kind::Arriving, "the level-1 opening"},
    {"_bus_door", -1, Kind::Entry, "the door of every boarding and drop-off"},
    {"doorR_1", -1, Kind::Entry, "the level-1 opening"},
};

// The bus's references.
constexpr Use kPlayerFields[] = {
    {"manager", -1, Kind::Entry, "every stop"},
    {"doorCetscene", -1, Kind::Entry, "the \"Pick\" stops"},
    {"door_pick2nd", -1, Kind::Entry, "the \"Pick_second\" stops"},
    {"doorDrop", -1, Kind::Entry, "the \"Drop\" stops"},
    {"R_door", -1, Kind::Entry, "the door button"},
    {"timeline_pick_1", -1, Kind::Entry, "CUTSCENE1 at levels 4, 7 and 10"},
    {"timeline_pick_2", -1, Kind::Entry, "CUTSCENE1 at levels 2, 5 and 8"},
    {"timeline_pick_3", -1, Kind::Entry, "CUTSCENE1 at levels 3, 6 and 9"},
    {"timeline_drop_1", -1, Kind::Entry, "Drop at levels 1, 4, 7 and 10"},
    {"timeline_drop_2", -1, Kind::Entry, "Drop at levels 2, 5 and 8"},
    {"timeline_drop_3", -1, Kind::Entry, "Drop at levels 3, 6 and 9"},
    // A "StartAI" release stops at the first vehicle that is not set.
    {"busGo_2", -1, Kind::Entry, "every \"StartAI\" release"},
    {"Bus_go2_1", -1, Kind::Follows, "the \"StartAI\" release at level 2"},
    {"Bus_go3_1", -1, Kind::Follows, "the \"StartAI\" release at level 3"},
    {"Bus_go4_1", -1, Kind::Follows, "the \"StartAI\" release at level 4"},
    {"Bus_go5_1", -1, Kind::Follows, "the \"StartAI\" release at level 5"},
    {"Bus_go6_1", -1, Kind::Follows, "the \"StartAI\" release at level 6"},
    {"Bus_go7_1", -1, Kind::Follows, "the \"StartAI\" release at level 7"},
    {"Bus_go8_1", -1, Kind::Follows, "the \"StartAI\" release at level 8"},
    {"Bus_go9_1", -1, Kind::Follows, "the \"StartAI\" release at level 9"},
    {"Bus_go10_1", -1, Kind::Follows, "the \"StartAI\" release at level 10"},
    {"checkpoints_2", -1, Kind::Entry, "Pick_1st_Cutscene at level 2"},
    {"checkpoints_3", -1, Kind::Entry, "Pick_1st_Cutscene at level 3"},
    {"checkpoints_4", -1, Kind::Entry, "Pick_1st_Cutscene at level 4"},
    {"checkpoints_5", -1, Kind::Entry, "Pick_1st_Cutscene at level 5"},
    {"checkpoints_6", -1, Kind::Entry, "Pick_1st_Cutscene at level 6"},
    {"checkpoints_7", -1, Kind::Entry, "Pick_1st_Cutscene at level 7"},
    {"checkpoints_8", -1, Kind::Entry, "Pick_1st_Cutscene at level 8"},
    {"checkpoints_9", -1, Kind::Entry, "Pick_1st_Cutscene at level 9"},
    {"checkpoints_10", -1, Kind::Entry, "Pick_1st_Cutscene at level 10"},
    {"traffic", -1, Kind::Entry, "the \"EmergStop\" zone"},
    {"studends", -1, Kind::Walker, "the \"EmergStop\" zone starts each student walking"},
};

// A ring or reveal zone: it hides its marker, shows the next thing and is destroyed 2 s later.
constexpr Use kCheckpoint[] = {
    {"checkpoint", -1, Kind::Entry, "the bus passing hides it"},
    {"str", -1, Kind::Revealed, "the bus passing shows it"},
};

// A guide sign: four arrows, each in two versions.
constexpr Use kArrows[] = {
    {"one", -1, Kind::Entry, "the sign lights it"},     {"two", -1, Kind::Entry, "the sign lights it"},
    {"three", -1, Kind::Entry, "the sign lights it"},   {"Four", -1, Kind::Entry, "the sign lights it"},
    {"one_a", -1, Kind::Entry, "the sign lights it"},   {"two_a", -1, Kind::Entry, "the sign lights it"},
    {"three_a", -1, Kind::Entry, "the sign lights it"}, {"Four_a", -1, Kind::Entry, "the sign lights it"},
};

std::vector<engine::Expect> expect(Kind k) {
    using E = engine::Expect;
    switch (k) {
    case Kind::Entry:
        return {E::present()};
    case Kind::Marker:
        return {E::present(), E::bare()};
    case Kind::Root:
    case Kind::Group:
        return {E::present(), E::children(1)};
    case Kind::Staged: // without a camera of its own the player sees whatever other camera is live
        return {E::present(), E::has_below("Camera").warn()};
    case Kind::Camera:
        return {E::present(), E::has_below("Camera")};
    case Kind::Button:
        return {E::present(), E::has_below("Button")};
    case Kind::Follows:
        return {E::present(), E::has("WaypointFollower")};
    case Kind::Walker:
        return {E::present(), E::has("WaypointFollower"), E::has("Animator")};
    case Kind::Bus:
        return {E::present(), E::has("RigidBody")};
    case Kind::Lamps:
        return {E::present(), E::children(2), E::has_below("Light")};
    case Kind::Revealed:
        return {E::present(), E::outside()};
    case Kind::Arriving:
        return {E::present(), E::has("WaypointFollower"), E::has_below("AudioSource")};
    }
    return {};
}

template <std::size_t N>
void add(engine::ContentChecks& c, std::string_view type, const Use (&uses)[N]) {
    for (const Use& u : uses)
        c.rules.push_back(
            {std::string(type), std::string(u.field), u.index, {}, expect(u.kind), std::string(u.by)});
}

engine::ContentChecks checks() {
    engine::ContentChecks c;
    for (std::string_view t : road::kTags)
        c.tags.emplace_back(t);
    // One start marker, level root and goal effect per level.
    auto level = [&](const char* field, int i, std::vector<engine::Expect> e, const std::string& why) {
        c.rules.push_back(
            {"GameManager", field, i, {}, std::move(e), why + " level " + std::to_string(i + 1)});
    };
    for (int i = 0; i < 10; ++i) {
        level("strtpos", i, expect(Kind::Marker), "the start of");
        level("Levels", i, expect(i == 0 ? Kind::Entry : Kind::Root), "the start of");
        // The playthrough's autopilot drives the waypoints of Levels[i]/Route, in order.
        level("Levels", i, {engine::Expect::child("Route", 2)}, "the autopilot drives");
        level("Partiocles", i, expect(Kind::Entry), "the goal of");
    }
    add(c, "GameManager", kArrays);
    add(c, "GameManager", kManagerFields);
    add(c, "Player", kPlayerFields);
    add(c, "Checkpoint", kCheckpoint);
    add(c, "MovingArrows", kArrows);
    // The zones the bus reacts to are trigger boxes; a stop's first child is its ground marker.
    for (std::string_view zone : road::kZones)
        c.rules.push_back(
            {{}, {}, -1, std::string(zone), {engine::Expect::has("BoxCollider")}, "the bus meets zones"});
    c.rules.push_back({{},
                       {},
                       -1,
                       std::string(road::kPick),
                       {engine::Expect::children(1)},
                       "the stop hides its ground marker, child 0"});
    return c;
}

const engine::ContentRegistrar kRegistered{&checks};

} // namespace

} // namespace game
