#pragma once
// The level controller of the gameplay scene: it prepares the chosen level, and its operations
// and timed sequences run the level's pause, outcome, story scenes, stops and dashboard.
#include <array>
#include <string>
#include <vector>

#include "platform/components/animation.h"
#include "platform/components/lights_camera.h"
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace game {

class GameManager;
class MusicCntrl;

// A scene object named by a field of the controller: one reference, or an entry of an array
// of them. An empty target stands for "no object" in the script tables.
struct Target {
    engine::Ref<engine::Object> GameManager::*one = nullptr;
    engine::Refs<engine::Object> GameManager::*many = nullptr;
    int index = 0;
    explicit constexpr operator bool() const { return one || many; }
};
struct Switch {
    Target target;
    bool on = false;
};

// Rows of the table-driven level scripts and story scenes (level_scripts.cpp, cutscenes.cpp).
struct Boarding;
struct SecondPickup;
struct DropOff;
struct Story;

class GameManager : public engine::Behaviour {
public:
    using ObjectRef = engine::Ref<engine::Object>;
    using ObjectRefs = engine::Refs<engine::Object>;

    static inline engine::Ref<GameManager> Instance;

    ObjectRefs Highdevice;
    bool isTesting = false;
    int levelNumber = 0;
    ObjectRefs strtpos;
    ObjectRefs Levels;
    ObjectRefs Partiocles;
    ObjectRefs Pannels;
    ObjectRefs obj;
    ObjectRefs cameraa;
    ObjectRefs passenger;
    ObjectRefs dummy_pos;
    ObjectRefs skip;
    ObjectRef passengStand_1;
    ObjectRef reverseSound;
    ObjectRef indicatorSound;
    ObjectRef hedlightsObjects;
    ObjectRef pessng_1;
    ObjectRef comingBus;
    ObjectRef Player;
    ObjectRef uiHide;
    ObjectRef rcc_cam;
    ObjectRef rccCamera;
    ObjectRef engineStart;
    ObjectRef black_panel;
    ObjectRef loading_p;
    ObjectRef comp_loading;
    ObjectRef loading;
    ObjectRef compenel;
    ObjectRef pausepanel;
    ObjectRef Music;
    ObjectRef sit_Bus;
    ObjectRef sitdouble_Bus;
    ObjectRef drop_passenge;
    ObjectRef drop_passengeL10;
    ObjectRef trafficSpawner;
    ObjectRef trafficManager;
    ObjectRef busmirrors;

private:
    engine::SequenceHandle level3;
    engine::SequenceHandle level9;
    engine::SequenceHandle level10;

public:
    engine::Ref<engine::Animator> _bus_door;
    engine::Ref<engine::Animator> doorR_1;
    // What a completed level pays into "TotalCash", by level index.
    std::vector<int> levelCash;
    // The complete panel's account of the level (time, riders, cash) and the failure panel's why.
    engine::Ref<engine::Text> completeSummary;
    engine::Ref<engine::Text> failReason;
    // One per indicator mode (left, right, hazards), each active while its mode is on: what the
    // scene lights with it (the bus's lamps, the dashboard's lit arrows) hangs off these.
    ObjectRefs indicatorLamps;

private:
    bool left = false;
    bool right = false;
    bool hazards = false;
    bool headlights = false;
    bool horn = false;
    // The bus's drag when the level was paused, given back on resume; negative while not paused.
    double drag_at_pause = -1;
    double started_at = 0;   // game time of the level's start
    double finished_at = -1; // when its first completion began
    int riders = 0;          // carried: those aboard at the start and each who walked in
    bool paid = false;       // a level pays once however many completions run

public:
    void awake() override;
    void start() override;

    // Pause, outcome and leaving the level.
    void home();
    void pause();
    void Complete();
    void restart();
    void DAP();
    void resume();
    void next();
    void fail();
    engine::Sequence complete();

    // Story scenes.
    engine::Sequence Level_1_CutScene();
    void Cut__L1();
    void Skip_Cutscene_L1();
    engine::Sequence BUS_Delay();
    engine::Sequence Cutscene_L3();
    void Skip_Cutscene_L3();
    engine::Sequence Cutscene_L9();
    void Skip_Cutscene_L9();
    void engine();

    // Level scripts.
    engine::Sequence Drop_L2();
    engine::Sequence Pick_L3();
    engine::Sequence Pick_L3_2nd();
    engine::Sequence Drop_L3();
    engine::Sequence start_L4();
    engine::Sequence Pick_L4();
    engine::Sequence Pick_L4_2nd();
    engine::Sequence Pick_L5_2nd();
    engine::Sequence Drop_L4();
    void Skip_Cutscene_L5();
    engine::Sequence Child_L5();
    engine::Sequence Pick_L6();
    engine::Sequence Pick_L6_2nd();
    engine::Sequence Pick_L7();
    engine::Sequence Drop_L7();
    engine::Sequence Pick_L8();
    engine::Sequence Drop_L8();
    void Skip_Cutscene_L8();
    engine::Sequence Duck_L8();
    engine::Sequence Pick_L9();
    engine::Sequence Pick_L9_2nd();
    engine::Sequence start_L10();
    engine::Sequence Drop_L10();
    engine::Sequence Pick_L10();
    engine::Sequence Pick_L10_2nd();

    // Dashboard.
    void ReverseSound();
    void ReverseSound_off();
    void Indicator_Left();
    void Indicator_Right();
    void Indicator_Hazard();
    void HeadLights();
    void Horn();
    void BusMirrors();

    // The riders of a group that walks into the bus: its walking figures.
    void count_boarding(const engine::Object& group);
    // The failure panel's reason, written once the failure itself is done.
    void failed_because(const std::string& why);

    static void describe(engine::Schema<GameManager>& s);

private:
    engine::Sequence delayp();
    void pay_and_sum_up();

    // The three script shapes and the story-scene family, each driven by its table row.
    engine::Sequence board(const Boarding& row);
    engine::Sequence board_second(const SecondPickup& row);
    engine::Sequence drop_off(const DropOff& row);
    engine::Sequence story(const Story& row);
    // Starts the story on the controller and keeps its handle, so that its skip can stop it.
    engine::Sequence begin_story(const Story& row, engine::SequenceHandle& handle, std::string name);
    void skip_story(const Story& row, const engine::SequenceHandle& handle);

    // Common actions of the scripts.
    engine::Object& at(const Target& t);
    void apply(const Switch& s);
    void place_at(int marker);
    void cover(bool on) { black_panel->set_active(on); }
    void controls(bool on) { uiHide->set_active(on); }
    void driving_camera(bool on) { rcc_cam->get_component<engine::Camera>()->set_enabled(on); }
    void rig(bool on) { rccCamera->set_active(on); }
    void flag_door(bool open) { _bus_door->set_bool("door", open); }
    void number_door(bool open);
    void indicator(bool GameManager::*own, void (MusicCntrl::*on)(), void (MusicCntrl::*off)());

    // The game's effects on each step of the driving camera's view switch.
    void watch_view_switch();
    void view_step(const engine::DrivingCamera::Step& step);
};

// Shorthands for the script tables.
namespace targets {
constexpr Target the(GameManager::ObjectRef GameManager::*field) {
    return {field, nullptr, 0};
}
constexpr Target obj(int i) {
    return {nullptr, &GameManager::obj, i};
}
constexpr Target rider(int i) {
    return {nullptr, &GameManager::passenger, i};
}
constexpr Target skip_button(int i) {
    return {nullptr, &GameManager::skip, i};
}
} // namespace targets

} // namespace game
