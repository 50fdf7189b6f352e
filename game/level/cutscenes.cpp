// The story scenes of levels 1, 3 and 9, their skips and the engine-start button.
#include "game/controls/music_cntrl.h"
#include "game/level/game_manager.h"
#include "platform/components/motion.h"

namespace game {

using GM = GameManager;

// The level-3 and level-9 scenes: switch the scene on, show its skip button 2 s later, and
// after the scene's length switch it off and hand over to driving.
struct Story {
    std::array<Switch, 2> opening;
    int skip;      // the entry of `skip` shown 2 s in
    double length; // from the skip button showing to the hand-over
    std::array<Switch, 6> closing;
    Target scene; // what a skip switches off
};

namespace {

using namespace targets;

constexpr Story kLevel3{.opening = {{{obj(13), true}}},
                        .skip = 1,
                        .length = 13.0,
                        .closing = {{{obj(13), false},
                                     {the(&GM::rccCamera), true},
                                     {the(&GM::engineStart), true},
                                     {obj(3), false},
                                     {skip_button(1), false},
                                     {the(&GM::sit_Bus), false}}},
                        .scene = obj(13)};

constexpr Story kLevel9{.opening = {{{obj(3), false}, {obj(19), true}}},
                        .skip = 4,
                        .length = 22.8,
                        .closing = {{{skip_button(4), false},
                                     {obj(19), false},
                                     {the(&GM::rccCamera), true},
                                     {the(&GM::engineStart), true},
                                     {the(&GM::sit_Bus), false}}},
                        .scene = obj(19)};

constexpr const char* kOpening = "cutscene";

void stop_coming_bus(engine::Object& bus) {
    bus.get_component<engine::WaypointFollower>()->set_enabled(false);
}
void silence_coming_bus(engine::Object& bus) {
    bus.get_component_in_children<engine::AudioSource>()->set_enabled(false);
}

} // namespace

engine::Sequence GameManager::Level_1_CutScene() {
    co_await engine::wait(13.0);
    number_door(true);
    co_await engine::wait(6.0);
    MusicCntrl::instance->DoorSound();
    count_boarding(*passengStand_1);
    passengStand_1->set_active(false);
    _bus_door->set_integer("door", 2);
    co_await engine::wait(13.5);
    stop_coming_bus(*comingBus);
    co_await engine::wait(0.5);
    silence_coming_bus(*comingBus);
    pessng_1->set_active(true);
    doorR_1->set_integer("door", 1);
    MusicCntrl::instance->DoorSound();
    co_await engine::wait(5.0);
    doorR_1->set_integer("door", 2);
    MusicCntrl::instance->DoorSound();
    co_await engine::wait(5.0);
    pessng_1->set_active(false);
}

void GameManager::Cut__L1() {
    start_sequence(Level_1_CutScene(), kOpening);
}

void GameManager::Skip_Cutscene_L1() {
    for (int i = 0; i <= 3; ++i)
        obj[static_cast<std::size_t>(i)]->set_active(false);
    obj[4]->set_active(true);
    black_panel->set_active(false);
    skip[0]->set_active(false);
    cameraa[0]->set_active(false);
    obj[3]->set_active(false);
    obj[4]->child(0).set_active(false);
    controls(false);
    // The arriving-bus sequence replays the end of the opening; both would drive the same bus.
    stop_sequence(kOpening);
    rig(true);
    engineStart->set_active(true);
    comingBus->set_active(true);
    start_sequence("BUS_Delay");
}

engine::Sequence GameManager::BUS_Delay() {
    co_await engine::wait(5.1);
    stop_coming_bus(*comingBus);
    co_await engine::wait(1.0);
    silence_coming_bus(*comingBus);
    co_await engine::wait(0.5);
    pessng_1->set_active(true);
    doorR_1->set_enabled(true);
    // The hand-over ends the opening before it opens this door: the rider steps off through it.
    doorR_1->set_integer("door", 1);
    MusicCntrl::instance->DoorSound();
    co_await engine::wait(7.0);
    pessng_1->set_active(false);
    doorR_1->set_integer("door", 2);
    MusicCntrl::instance->DoorSound();
}

engine::Sequence GameManager::story(const Story& row) {
    for (auto& s : row.opening)
        apply(s);
    co_await engine::wait(2.0);
    skip[static_cast<std::size_t>(row.skip)]->set_active(true);
    co_await engine::wait(row.length);
    for (auto& s : row.closing)
        apply(s);
}

// The story runs on the controller whoever starts it, so that the skip's handle names it.
engine::Sequence GameManager::begin_story(const Story& row, engine::SequenceHandle& handle,
                                          std::string name) {
    handle = start_sequence(story(row), std::move(name));
    co_return;
}

void GameManager::skip_story(const Story& row, const engine::SequenceHandle& handle) {
    at(row.scene).set_active(false);
    obj[3]->set_active(false);
    sit_Bus->set_active(false);
    if (handle.running()) stop_sequence(handle);
    rig(true);
    engineStart->set_active(true);
}

engine::Sequence GameManager::Cutscene_L3() {
    return begin_story(kLevel3, level3, "Cutscene_L3");
}
engine::Sequence GameManager::Cutscene_L9() {
    return begin_story(kLevel9, level9, "Cutscene_L9");
}
void GameManager::Skip_Cutscene_L3() {
    skip_story(kLevel3, level3);
}
void GameManager::Skip_Cutscene_L9() {
    skip_story(kLevel9, level9);
}

void GameManager::engine() {
    controls(true);
    engineStart->set_active(false);
}

} // namespace game
