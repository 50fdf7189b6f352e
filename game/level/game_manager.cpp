/*
 * Runs one level of the gameplay scene, from putting the bus on its start marker to paying out and
 * loading what comes next. CurrentLevel::LevelNo, counted from 0, picks the level's entry in each
 * per-level array and must already be set when awake runs. awake places the bus and fits the
 * detail to the device's memory; start then registers the controller, notes the time and switches
 * the level on. Finishing goes through complete, which waits, saves the level and hands over to
 * pay_and_sum_up. The helpers near the end (at, apply, place_at, number_door) are the steps that
 * the level scripts are built from, and describe publishes fields and operations by name.
 */
#include "game/level/game_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/controls/music_cntrl.h"
#include "game/level_index.h"
#include "game/menus/saved_keys.h"
#include "platform/components/motion.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/services/ads.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"

namespace game {

using engine::BannerPosition;

namespace {
constexpr int kSmallDeviceMb = 3072; // at most this: no high-detail scenery
constexpr int kLargeDeviceMb = 8192; // at least this: the driving camera sees further
constexpr double kLargeDeviceFarClip = 200;

// Levels whose opening scene shows the engine-start key at its end (as its skip does): until
// then the key is neither drawn over the scene nor pressed in its first moment.
constexpr std::array<bool, kLevelCount> kOpeningShowsKey{false, false, true,  true, false,
                                                         false, false, false, true, true};
// Levels that start with riders aboard; at the others the bus is empty until its first boarding.
constexpr std::array<bool, kLevelCount> kRidersAboard{true,  true,  false, false, false,
                                                      false, false, false, false, true};
} // namespace

void GameManager::awake() {
    // The index is used as it stands, so level 1 reads entry 0 and strtpos needs an entry for each
    // playable level.
    engine::Object& start_marker = *strtpos[CurrentLevel::LevelNo];
    Player->set_position(start_marker.position());
    Player->set_rotation(start_marker.rotation());
    if (world().device().system_memory_mb() <= kSmallDeviceMb)
        for (auto& o : Highdevice)
            o->set_active(false);
    // Both limits are inclusive, and a device between them, say with 4096 MB, keeps the scenery
    // and far clip that the scene came with.
    if (world().device().system_memory_mb() >= kLargeDeviceMb)
        rcc_cam->get_component<engine::Camera>()->far_clip_plane = kLargeDeviceFarClip;
}

void GameManager::start() {
    // First, and never throwing, so that a scene without a driving camera still starts.
    watch_view_switch();
    // A controller that starts while another is registered leaves that one in place; view_step
    // finds the mirrors through this reference.
    if (!Instance) Instance = this;
    // pause sets the scale to 0 and restart does not put it back, so a level restarted from the
    // pause panel gets its running clock here. The listener volume below is restored for the same
    // reason.
    clock().set_time_scale(1);
    started_at = clock().time();
    engine::AdService* ads = world().ads();
    if (ads) ads->hide_banner(BannerPosition::BottomLeft);
    Levels[CurrentLevel::LevelNo]->set_active(true);
    engine::set_listener_volume(world(), 1);
    // Under this name the level-1 skip ends the opening and Cut__L1 starts it again.
    if (CurrentLevel::LevelNo == 0) start_sequence(Level_1_CutScene(), "cutscene");
    // Index 0 is left out: at level 1 Skip_Cutscene_L1 shows the key, and sit_Bus keeps the state
    // it has in the scene.
    if (CurrentLevel::LevelNo >= 1 && CurrentLevel::LevelNo <= kLastLevel) {
        auto level = static_cast<std::size_t>(CurrentLevel::LevelNo);
        // At LevelNo 2 (level 3) the table holds true, so the key stays untouched here and
        // kLevel3's closing list or skip_story shows it.
        if (!kOpeningShowsKey[level]) engineStart->set_active(true);
        sit_Bus->set_active(kRidersAboard[level]);
    }
    world().device().set_target_frame_rate(0);
    if (ads) {
        ads->hide_all_banners();
        ads->hide_banner(BannerPosition::BottomLeft);
        // fail takes this banner down and resume puts it up again.
        ads->show_banner(BannerPosition::TopRight);
    }
    // The riders already aboard ride too.
    if (CurrentLevel::LevelNo >= 0 && CurrentLevel::LevelNo <= kLastLevel &&
        kRidersAboard[static_cast<std::size_t>(CurrentLevel::LevelNo)])
        riders += static_cast<int>(sit_Bus->children().size());
}

void GameManager::pause() {
    clock().set_time_scale(0);
    engine::set_listener_volume(world(), 0);
    auto body = Player->get_component<engine::RigidBody>();
    // A negative value means that no drag is saved. Without the test, a second pause before resume
    // would save the 10 set below as the bus's own drag, and resume would leave the bus braked.
    if (drag_at_pause < 0) drag_at_pause = body->drag();
    body->set_drag(10);
    controls(false);
    start_sequence(delayp(), "delayp");
}

// Real time: the game clock stands while the pause panel waits.
engine::Sequence GameManager::delayp() {
    co_await engine::wait_real(0.05);
    Pannels[1]->set_active(true);
}

void GameManager::resume() {
    engine::set_listener_volume(world(), 1);
    DAP();
    // Calling resume with no pause in force leaves the drag alone.
    if (drag_at_pause >= 0) Player->get_component<engine::RigidBody>()->set_drag(drag_at_pause);
    drag_at_pause = -1;
    controls(true);
    clock().set_time_scale(1);
    if (auto* ads = world().ads()) ads->show_banner(BannerPosition::TopRight);
}

void GameManager::DAP() {
    // Entries are followed without a test, which is why content_checks.cpp asks for every one of
    // them to be present.
    for (auto& panel : Pannels)
        panel->set_active(false);
}

// Only shows the panel and changes the ads; the clock, the bus and the controls stay as they are.
void GameManager::fail() {
    if (auto* ads = world().ads()) {
        ads->show_interstitial();
        ads->hide_banner(BannerPosition::TopRight);
    }
    Pannels[0]->set_active(true);
}

void GameManager::Complete() {
    start_sequence(complete(), "complete");
}

// Acts on this controller's fields whichever behaviour runs it.
engine::Sequence GameManager::complete() {
    // Taken before the waits, so the 11 + 1 + 2 = 14 seconds below do not count in the level's
    // time. A later run keeps the first finish.
    if (finished_at < 0) finished_at = clock().time();
    co_await engine::wait(11.0);
    controls(false);
    co_await engine::wait(1.0);
    loading->set_active(true);
    co_await engine::wait(2.0);
    loading->set_active(false);
    Player->get_component<engine::BusController>()->engine_running = false;
    compenel->set_active(true);
    world().prefs().set(engine::indexed_key("Level", CurrentLevel::LevelNo), 1);
    pay_and_sum_up();
}

// After the level's key, so that a scene without a price list or a summary still saves the level.
void GameManager::pay_and_sum_up() {
    int earned = 0;
    auto level = static_cast<std::size_t>(CurrentLevel::LevelNo);
    // A negative LevelNo turns into a huge unsigned value and fails the size test, so it earns 0,
    // as does a level beyond the end of the list or one with a negative price.
    if (level < levelCash.size()) earned = std::max(0, levelCash[level]);
    // A second completion of the same level run adds no cash but still writes the summary.
    if (!paid) {
        paid = true;
        auto& prefs = world().prefs();
        // The sum is made in 64 bits and capped before it is stored: 2147483000 + 1000 would
        // overflow an int, and is saved as 2147483647.
        long long total = static_cast<long long>(prefs.get(keys::kTotalCash)) + earned;
        prefs.set(keys::kTotalCash, static_cast<int>(std::min<long long>(total, INT32_MAX)));
    }
    // Adding 0.5 before the cut rounds to the nearest second: 125.6 becomes 126 and prints as
    // 2:06. Paused time is not in it, since the game clock stands still then.
    int seconds = static_cast<int>(finished_at - started_at + 0.5);
    char line[160];
    std::snprintf(line, sizeof line, "Time %d:%02d    Riders carried %d    Cash earned %d", seconds / 60,
                  seconds % 60, riders, earned);
    completeSummary->text = line;
}

// Only direct children that can walk a path count, so a group of three walkers and a prop adds 3.
// Each call adds again, so a group must be counted once per boarding. Riders aboard at the start
// are counted differently, by every child of sit_Bus.
void GameManager::count_boarding(const engine::Object& group) {
    for (const engine::Object* figure : group.children())
        if (figure->get_component<engine::WaypointFollower>()) ++riders;
}

// Only writes the text; showing the panel is left to fail.
void GameManager::failed_because(const std::string& why) {
    failReason->text = why;
}

// LevelNo is unchanged, so the reloaded scene starts the same level again.
void GameManager::restart() {
    world().load_scene(world().scene()->build_index());
}

void GameManager::next() {
    // The last level returns before the increment, which keeps LevelNo within the per-level
    // arrays.
    if (CurrentLevel::LevelNo == kLastLevel) {
        world().load_scene("mainmenu");
        return;
    }
    // Must come before the load: the same scene is loaded again, and its awake and start read
    // LevelNo to choose the level.
    ++CurrentLevel::LevelNo;
    world().load_scene(world().scene()->build_index());
}

void GameManager::home() {
    // The player may come here from the pause panel, with the listener muted.
    engine::set_listener_volume(world(), 1);
    world().load_scene("mainmenu");
    if (auto* ads = world().ads()) ads->show_interstitial();
}

// A target names either a single reference (one) or an array and an index into it (many, index).
// Neither an unset reference nor an index out of range is tested here, so callers must name
// entries that the scene fills.
engine::Object& GameManager::at(const Target& t) {
    return t.one ? *(this->*t.one) : *(this->*t.many)[static_cast<std::size_t>(t.index)];
}

void GameManager::apply(const Switch& s) {
    // The story rows have lists of fixed size; kLevel9.closing fills five of its six places, and
    // the blank one is skipped here.
    if (s.target) at(s.target).set_active(s.on);
}

// Takes over the marker's heading as well as its place. The body's drag is not touched, so halting
// the bus is up to the calling script.
void GameManager::place_at(int marker) {
    engine::Object& m = *dummy_pos[static_cast<std::size_t>(marker)];
    Player->set_position(m.position());
    Player->set_rotation(m.rotation());
}

// The door's animation reads a number, 1 for open and 2 for closed. The sound plays on each call,
// even if the door already stands that way.
void GameManager::number_door(bool open) {
    _bus_door->set_integer("door", open ? 1 : 2);
    MusicCntrl::instance->DoorSound();
}

void GameManager::describe(engine::Schema<GameManager>& s) {
    s.static_field("Instance", &GameManager::Instance);
    // The rules in content_checks.cpp name these fields by the same strings, odd spellings
    // included, so a name changed here must change there too.
    s.field("Highdevice", &GameManager::Highdevice);
    s.field("isTesting", &GameManager::isTesting);
    s.field("levelNumber", &GameManager::levelNumber);
    s.field("strtpos", &GameManager::strtpos);
    s.field("Levels", &GameManager::Levels);
    s.field("Partiocles", &GameManager::Partiocles);
    s.field("Pannels", &GameManager::Pannels);
    s.field("obj", &GameManager::obj);
    s.field("cameraa", &GameManager::cameraa);
    s.field("passenger", &GameManager::passenger);
    s.field("dummy_pos", &GameManager::dummy_pos);
    s.field("skip", &GameManager::skip);
    s.field("passengStand_1", &GameManager::passengStand_1);
    s.field("reverseSound", &GameManager::reverseSound);
    s.field("indicatorSound", &GameManager::indicatorSound);
    s.field("hedlightsObjects", &GameManager::hedlightsObjects);
    s.field("pessng_1", &GameManager::pessng_1);
    s.field("comingBus", &GameManager::comingBus);
    s.field("Player", &GameManager::Player);
    s.field("uiHide", &GameManager::uiHide);
    s.field("rcc_cam", &GameManager::rcc_cam);
    s.field("rccCamera", &GameManager::rccCamera);
    s.field("engineStart", &GameManager::engineStart);
    s.field("black_panel", &GameManager::black_panel);
    s.field("loading_p", &GameManager::loading_p);
    s.field("comp_loading", &GameManager::comp_loading);
    s.field("loading", &GameManager::loading);
    s.field("compenel", &GameManager::compenel);
    s.field("pausepanel", &GameManager::pausepanel);
    s.field("Music", &GameManager::Music);
    s.field("sit_Bus", &GameManager::sit_Bus);
    s.field("sitdouble_Bus", &GameManager::sitdouble_Bus);
    s.field("drop_passenge", &GameManager::drop_passenge);
    s.field("drop_passengeL10", &GameManager::drop_passengeL10);
    s.field("trafficSpawner", &GameManager::trafficSpawner);
    s.field("trafficManager", &GameManager::trafficManager);
    s.field("busmirrors", &GameManager::busmirrors);
    // level3 and level9 hold the handles that begin_story fills and skip_story stops.
    s.state("level3", &GameManager::level3);
    s.state("level9", &GameManager::level9);
    s.state("level10", &GameManager::level10);
    s.field("_bus_door", &GameManager::_bus_door);
    s.field("doorR_1", &GameManager::doorR_1);
    s.field("levelCash", &GameManager::levelCash);
    s.field("completeSummary", &GameManager::completeSummary);
    s.field("failReason", &GameManager::failReason);
    // The order is fixed by indicator: entry 0 is the left lamp, 1 the right and 2 the hazards.
    s.field("indicatorLamps", &GameManager::indicatorLamps);
    s.state("left", &GameManager::left);
    s.state("right", &GameManager::right);
    s.state("hazards", &GameManager::hazards);
    s.state("headlights", &GameManager::headlights);
    s.state("horn", &GameManager::horn);
    s.state("drag_at_pause", &GameManager::drag_at_pause);
    s.state("started_at", &GameManager::started_at);
    s.state("finished_at", &GameManager::finished_at);
    s.state("riders", &GameManager::riders);
    s.state("paid", &GameManager::paid);

    s.op("home", &GameManager::home);
    s.op("pause", &GameManager::pause);
    s.op("Complete", &GameManager::Complete);
    s.op("restart", &GameManager::restart);
    s.op("DAP", &GameManager::DAP);
    s.op("resume", &GameManager::resume);
    s.op("next", &GameManager::next);
    s.op("fail", &GameManager::fail);
    // Differs only in case from the operation that starts it on this controller.
    s.op("complete", &GameManager::complete);
    s.op("delayp", &GameManager::delayp);

    s.op("Level_1_CutScene", &GameManager::Level_1_CutScene);
    s.op("Cut__L1", &GameManager::Cut__L1);
    s.op("Skip_Cutscene_L1", &GameManager::Skip_Cutscene_L1);
    // Skip_Cutscene_L1 starts this sequence by its text name, so the two strings must stay equal.
    s.op("BUS_Delay", &GameManager::BUS_Delay);
    s.op("Cutscene_L3", &GameManager::Cutscene_L3);
    s.op("Skip_Cutscene_L3", &GameManager::Skip_Cutscene_L3);
    s.op("Cutscene_L9", &GameManager::Cutscene_L9);
    s.op("Skip_Cutscene_L9", &GameManager::Skip_Cutscene_L9);
    s.op("engine", &GameManager::engine);

    s.op("Drop_L2", &GameManager::Drop_L2);
    s.op("Pick_L3", &GameManager::Pick_L3);
    s.op("Pick_L3_2nd", &GameManager::Pick_L3_2nd);
    s.op("Drop_L3", &GameManager::Drop_L3);
    s.op("start_L4", &GameManager::start_L4);
    s.op("Pick_L4", &GameManager::Pick_L4);
    s.op("Pick_L4_2nd", &GameManager::Pick_L4_2nd);
    s.op("Pick_L5_2nd", &GameManager::Pick_L5_2nd);
    s.op("Drop_L4", &GameManager::Drop_L4);
    s.op("Skip_Cutscene_L5", &GameManager::Skip_Cutscene_L5);
    s.op("Child_L5", &GameManager::Child_L5);
    s.op("Pick_L6", &GameManager::Pick_L6);
    s.op("Pick_L6_2nd", &GameManager::Pick_L6_2nd);
    s.op("Pick_L7", &GameManager::Pick_L7);
    s.op("Drop_L7", &GameManager::Drop_L7);
    s.op("Pick_L8", &GameManager::Pick_L8);
    s.op("Drop_L8", &GameManager::Drop_L8);
    s.op("Skip_Cutscene_L8", &GameManager::Skip_Cutscene_L8);
    s.op("Duck_L8", &GameManager::Duck_L8);
    s.op("Pick_L9", &GameManager::Pick_L9);
    s.op("Pick_L9_2nd", &GameManager::Pick_L9_2nd);
    s.op("start_L10", &GameManager::start_L10);
    s.op("Drop_L10", &GameManager::Drop_L10);
    s.op("Pick_L10", &GameManager::Pick_L10);
    s.op("Pick_L10_2nd", &GameManager::Pick_L10_2nd);

    s.op("ReverseSound", &GameManager::ReverseSound);
    s.op("ReverseSound_off", &GameManager::ReverseSound_off);
    s.op("Indicator_Left", &GameManager::Indicator_Left);
    s.op("Indicator_Right", &GameManager::Indicator_Right);
    s.op("Indicator_Hazard", &GameManager::Indicator_Hazard);
    s.op("HeadLights", &GameManager::HeadLights);
    s.op("Horn", &GameManager::Horn);
    s.op("BusMirrors", &GameManager::BusMirrors);
}

ENGINE_REGISTER(GameManager);

} // namespace game
