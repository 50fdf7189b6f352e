// The level controller's schema, its creation and start steps, and its singleton.
#include <gtest/gtest.h>

#include "level_scene.h"
#include "platform/services/device.h"

using game::GameManager;
using test::LevelScene;

namespace {

// Keeps the order of the type's field list, since the caller compares order as well as names.
std::vector<std::string> field_names(const engine::TypeInfo& t) {
    std::vector<std::string> names;
    for (auto& f : t.fields)
        names.push_back(f.name);
    return names;
}

// Scene data binds these by name and in this order.
TEST(LevelSchema, ListsEveryFieldInOrderAndEveryOperation) {
    // The type is looked up in the global registry, so no scene or controller object is needed
    // here.
    const engine::TypeInfo& gm = engine::TypeRegistry::global().of<GameManager>();
    EXPECT_EQ(gm.name, "GameManager");
    std::vector<std::string> fields{"Instance",       "Highdevice",       "isTesting",
                                    "levelNumber",    "strtpos",          "Levels",
                                    "Partiocles",     "Pannels",          "obj",
                                    "cameraa",        "passenger",        "dummy_pos",
                                    "skip",           "passengStand_1",   "reverseSound",
                                    "indicatorSound", "hedlightsObjects", "pessng_1",
                                    "comingBus",      "Player",           "uiHide",
                                    "rcc_cam",        "rccCamera",        "engineStart",
                                    "black_panel",    "loading_p",        "comp_loading",
                                    "loading",        "compenel",         "pausepanel",
                                    "Music",          "sit_Bus",          "sitdouble_Bus",
                                    "drop_passenge",  "drop_passengeL10", "trafficSpawner",
                                    "trafficManager", "busmirrors",       "level3",
                                    "level9",         "level10",          "_bus_door",
                                    "doorR_1",        "levelCash",        "completeSummary",
                                    "failReason",     "indicatorLamps",   "left",
                                    "right",          "hazards",          "headlights",
                                    "horn",           "drag_at_pause",    "started_at",
                                    "finished_at",    "riders",           "paid"};
    // Comparing whole vectors makes a missing, added, renamed or moved field fail. Whoever changes
    // the controller's fields has to change this list in step.
    EXPECT_EQ(field_names(gm), fields);
    // These fields are listed in the schema like the others but must not be settable.
    for (const char* private_state : {"level3", "left", "horn"})
        EXPECT_FALSE(gm.field(private_state)->settable) << private_state;
    // A static field is one value shared by the controllers, which is what the singleton test
    // below relies on.
    EXPECT_TRUE(gm.field("Instance")->is_static);

    std::vector<std::pair<const char*, bool>> ops{{"home", false},
                                                  {"pause", false},
                                                  {"Complete", false},
                                                  {"restart", false},
                                                  {"DAP", false},
                                                  {"resume", false},
                                                  {"next", false},
                                                  {"fail", false},
                                                  {"complete", true},
                                                  {"delayp", true},
                                                  {"Level_1_CutScene", true},
                                                  {"Cut__L1", false},
                                                  {"Skip_Cutscene_L1", false},
                                                  {"BUS_Delay", true},
                                                  {"Cutscene_L3", true},
                                                  {"Skip_Cutscene_L3", false},
                                                  {"Cutscene_L9", true},
                                                  {"Skip_Cutscene_L9", false},
                                                  {"engine", false},
                                                  {"Drop_L2", true},
                                                  {"Pick_L3", true},
                                                  {"Pick_L3_2nd", true},
                                                  {"Drop_L3", true},
                                                  {"start_L4", true},
                                                  {"Pick_L4", true},
                                                  {"Pick_L4_2nd", true},
                                                  {"Pick_L5_2nd", true},
                                                  {"Drop_L4", true},
                                                  {"Skip_Cutscene_L5", false},
                                                  {"Child_L5", true},
                                                  {"Pick_L6", true},
                                                  {"Pick_L6_2nd", true},
                                                  {"Pick_L7", true},
                                                  {"Drop_L7", true},
                                                  {"Pick_L8", true},
                                                  {"Drop_L8", true},
                                                  {"Skip_Cutscene_L8", false},
                                                  {"Duck_L8", true},
                                                  {"Pick_L9", true},
                                                  {"Pick_L9_2nd", true},
                                                  {"start_L10", true},
                                                  {"Drop_L10", true},
                                                  {"Pick_L10", true},
                                                  {"Pick_L10_2nd", true},
                                                  {"ReverseSound", false},
                                                  {"ReverseSound_off", false},
                                                  {"Indicator_Left", false},
                                                  {"Indicator_Right", false},
                                                  {"Indicator_Hazard", false},
                                                  {"HeadLights", false},
                                                  {"Horn", false},
                                                  {"BusMirrors", false}};
    // With the counts equal and each expected name found below, an operation added without being
    // listed here fails too. Unlike the fields, the order of the operations is not checked.
    EXPECT_EQ(gm.ops.size(), ops.size());
    for (auto [name, sequence] : ops) {
        // Names differ by case: "Complete" is a plain operation while "complete" is a sequence, so
        // the two must stay separate entries.
        const engine::OpInfo* op = gm.op(name);
        // This one is an ASSERT because the next lines read through the pointer; a missing name
        // ends the test there.
        ASSERT_NE(op, nullptr) << name;
        EXPECT_EQ(op->sequence, sequence) << name;
        // No operation on the list takes an argument.
        EXPECT_EQ(op->arg, engine::Arg::Kind::None) << name;
    }
}

// `level` counts from 0 and indexes strtpos and Levels directly, so 0 is what the comments call
// level 1 and 9 is level 10.
struct StartCase {
    int level;
    bool ads;
};

class LevelStart : public ::testing::TestWithParam<StartCase> {};

// Trace for index 9: the bus stands at strtpos[9], only Levels[9] is active, the key stays hidden
// because 9 is not below 8, and sit_Bus is active. For index 5 the key shows and sit_Bus does not.
TEST_P(LevelStart, PlacesTheBusShowsTheLevelAndResetsClockSoundAndBanners) {
    auto [level, ads] = GetParam();
    LevelScene s({.level = level, .ads = ads});
    // Time scale and volume are put at values other than 1 before the first frame, so finding 1
    // afterwards proves that the start steps reset them and did not merely leave a default alone.
    s.world.clock().set_time_scale(0.5);
    engine::set_listener_volume(s.world, 0);
    s.world.frame();

    EXPECT_EQ(s.bus->position(), s.gm->strtpos[static_cast<std::size_t>(level)]->position());
    EXPECT_EQ(s.bus->rotation(), s.gm->strtpos[static_cast<std::size_t>(level)]->rotation());
    // All ten levels are checked, not just the chosen one, so a level left active beside it fails.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.gm->Levels[static_cast<std::size_t>(i)]->active_self(), i == level) << i;
    // Levels 1, 3, 4, 9 and 10 open with a scene that shows the key at its end.
    EXPECT_EQ(s.gm->engineStart->active_self(), level != 0 && level != 2 && level != 3 && level < 8);
    // Of the levels after the first (whose opening the scene sets up), only levels 2 and 10
    // start with riders aboard.
    if (level != 0) {
        EXPECT_EQ(s.gm->sit_Bus->active_self(), level == 1 || level == 9);
    }
    EXPECT_EQ(s.world.clock().time_scale(), 1);
    EXPECT_EQ(engine::listener_volume(s.world), 1);
    EXPECT_EQ(s.world.device().target_frame_rate(), 0);
    EXPECT_EQ(GameManager::Instance.get(), s.gm);
    // Left empty without ads, so the one comparison below also proves that no request is made
    // then. With ads, the order and the repeated hide both count.
    std::vector<std::string> banners;
    if (ads)
        banners = {"hide_banner bottom_left", "hide_all_banners", "hide_banner bottom_left",
                   "show_banner top_right"};
    EXPECT_EQ(s.ad_requests(), banners);
    EXPECT_TRUE(s.world.trace().of_kind("aborted").empty());

    // Only level 1 opens with its story scene: the bus door opens 13 s in.
    s.world.advance(13.1);
    // The 13.1 s pass the 13 s mark by a small margin. For the other levels the same wait must
    // leave the door at 0, so the opening scene has not run there.
    EXPECT_EQ(s.bus_door().get_integer("door"), level == 0 ? 1 : 0);
}

// The indices cover the different openings: 0 has the story scene, 1 riders and the key, 2
// neither, 5 the key alone, 9 riders alone. Levels 0 and 9 run with and without ads.
INSTANTIATE_TEST_SUITE_P(Level, LevelStart,
                         ::testing::Values(StartCase{0, true}, StartCase{0, false}, StartCase{1, true},
                                           StartCase{2, true}, StartCase{5, true}, StartCase{9, true},
                                           StartCase{9, false}),
                         [](const auto& info) {
                             // Names must be unique and hold only letters, digits and underscores,
                             // so the suffix is what tells Level0 from Level0_NoAds.
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.ads ? "" : "_NoAds");
                         });

// One memory size in megabytes with the two results expected from it: whether the Highdevice
// objects stay active, and the camera's far clip distance.
struct MemoryCase {
    int mb;
    bool keeps_high_detail;
    double far_clip;
};

class MemoryTiers : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryTiers, TrimSceneryAndSetTheFarClipAtTheirBoundaries) {
    auto [mb, keeps, far_clip] = GetParam();
    // The level stays fixed at index 3 so that memory is the only thing that differs between
    // cases.
    LevelScene s({.level = 3, .memory_mb = mb});
    s.world.frame();
    for (auto& o : s.gm->Highdevice)
        EXPECT_EQ(o->active_self(), keeps);
    EXPECT_EQ(s.gm->rcc_cam->get_component<engine::Camera>()->far_clip_plane, far_clip);
    EXPECT_TRUE(s.world.trace().of_kind("aborted").empty());
}

// The sizes sit on both sides of each boundary. At 3072 the scenery is still switched off and at
// 3073 it stays; at 8191 the far clip is 1000 and at 8192 it is 200. The two limits are separate,
// so the scenery stays on across the second.
INSTANTIATE_TEST_SUITE_P(Level, MemoryTiers,
                         ::testing::Values(MemoryCase{2048, false, 1000}, MemoryCase{3072, false, 1000},
                                           MemoryCase{3073, true, 1000}, MemoryCase{8191, true, 1000},
                                           MemoryCase{8192, true, 200}),
                         [](const auto& info) { return std::to_string(info.param.mb) + "MB"; });

// 1024 MB is below the 3072 limit, so this start has scenery to trim but an empty list to do it
// on. The key showing at index 4 proves that the start steps got that far.
TEST(LevelStart, SmallDeviceWithNoHighDetailSceneryStartsNormally) {
    LevelScene s({.level = 4, .memory_mb = 1024});
    // The list must be emptied before the first frame, because the start steps run in it.
    s.gm->Highdevice.clear();
    s.world.frame();
    EXPECT_TRUE(s.world.trace().of_kind("aborted").empty());
    EXPECT_TRUE(s.gm->engineStart->active_self());
}

TEST(LevelSingleton, FirstLiveControllerStaysAndAReloadRegistersTheNewOne) {
    LevelScene s({.level = 3});
    engine::Object& other = s.scene->create_object("SecondManager");
    GameManager& second = other.add_component<GameManager>();
    // The second controller gets the same start places, bus, levels and key as the first, so its
    // own start steps have objects to work on.
    second.strtpos = s.gm->strtpos;
    second.Player = s.gm->Player;
    second.Levels = s.gm->Levels;
    second.engineStart = s.gm->engineStart;
    s.world.frame();
    // The second controller is neither removed nor held back: it starts as usual and only leaves
    // Instance alone.
    EXPECT_TRUE(second.started());
    EXPECT_EQ(GameManager::Instance.get(), s.gm);

    // `second` and `other` belong to the old scene and must not be used after this call.
    s.reload();
    EXPECT_FALSE(GameManager::Instance) << "the old controller went with its scene";
    // The new controller registers itself during a frame, not while the scene loads, so Instance
    // is empty until this line has run. Code that reads it between the two has to expect that.
    s.world.frame();
    EXPECT_EQ(GameManager::Instance.get(), s.gm);
}

} // namespace
