/*
 * Turns what the bus touches into level events: the tag of an entered zone picks a handler,
 * leaving a barrier closes it, and hitting an object tagged as failing fails the level. What
 * differs between levels sits in tables read through level_row(). The stop handlers hide the
 * controls, show a door object and brake, while the staged scenes are started separately by
 * CUTSCENE1(), Pick2nd() and Drop(). Braking is drag on the one rigid body, so the latest halt()
 * replaces whatever an earlier one set.
 */
#include "game/bus/player.h"

#include <array>
#include <string_view>

#include "game/bus/boarding.h"
#include "game/bus/road.h"
#include "game/bus/stop_ai.h"
#include "game/controls/music_cntrl.h"
#include "game/level/game_manager.h"
#include "game/level_index.h"
#include "platform/components/motion.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

namespace {

// The drag of a bus that is free to drive; DelayRigid() and emergency_stop() go back to it.
constexpr double kRolling = 0.01;
constexpr double kWaterDrag = 5;
constexpr double kDropDrag = 7;
constexpr double kStopDrag = 8; // a stop, the emergency stop and the first boarding
constexpr double kGoalDrag = 10;
constexpr double kSecondPickDrag = 15;
// Seconds from release_drag_later() until the bus rolls freely again.
constexpr double kDragRelease = 4.0;
// Seconds between entering the water and the failure.
constexpr double kWaterFailure = 3.0;
constexpr double kBoarded = 5.0; // the first boarding's riders are in by then

using Field = Player::ObjectRef Player::*;
using Voice = void (MusicCntrl::*)();
using Script = engine::Sequence (GameManager::*)();

// The voice line of a "stopvoice" zone, by level index.
constexpr std::array<Voice, kLevelCount> kStopVoice{nullptr,
                                                    nullptr,
                                                    &MusicCntrl::StopVoice,
                                                    nullptr,
                                                    &MusicCntrl::StopToListen,
                                                    &MusicCntrl::StopVoice,
                                                    nullptr,
                                                    &MusicCntrl::StopVoice,
                                                    &MusicCntrl::StopVoice,
                                                    &MusicCntrl::StopVoice};

// The scripted vehicles a "StartAI" zone releases, in this order, and the StopAI operation that
// starts their tyres, called by name so that the driver can count it.
struct Released {
    Field vehicle;
    // Null when no tyre operation is started with the vehicle.
    const char* tyres;
};
// Rows may share an operation, which is then called once for each shown vehicle: with Bus_go4_1
// and Bus_go5_1 both shown, "Bus_go3_1_Tyre" is called twice.
constexpr std::array<Released, 10> kReleased{{
    {&Player::busGo_2, nullptr},
    {&Player::Bus_go2_1, "Tyre_Rotate"},
    {&Player::Bus_go3_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go4_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go5_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go6_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go7_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go8_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go9_1, "Bus_go3_1_Tyre"},
    {&Player::Bus_go10_1, "Bus_go3_1_Tyre"},
}};

// The first boarding by level index: its staged scene, the checkpoints shown once it is over, and
// whether the riders who walked in take their seats here (elsewhere the level's script seats them).
struct FirstPickup {
    Field scene; // null: the level has no first boarding here
    Field checkpoints;
    bool seats = false;
};
// The three staged scenes are reused in turn, while each level has its own checkpoints. Index 4,
// for example, plays timeline_pick_2, shows checkpoints_5 and seats the riders here.
constexpr std::array<FirstPickup, kLevelCount> kFirstPickup{{
    {nullptr, nullptr},
    {&Player::timeline_pick_2, &Player::checkpoints_2},
    {&Player::timeline_pick_3, &Player::checkpoints_3},
    {&Player::timeline_pick_1, &Player::checkpoints_4},
    {&Player::timeline_pick_2, &Player::checkpoints_5, true},
    {&Player::timeline_pick_3, &Player::checkpoints_6},
    {&Player::timeline_pick_1, &Player::checkpoints_7, true},
    {&Player::timeline_pick_2, &Player::checkpoints_8},
    {&Player::timeline_pick_3, &Player::checkpoints_9},
    {&Player::timeline_pick_1, &Player::checkpoints_10},
}};

// The controller's script for the second pick-up, by level index.
constexpr std::array<Script, kLevelCount> kSecondPickup{nullptr,
                                                        nullptr,
                                                        &GameManager::Pick_L3_2nd,
                                                        &GameManager::Pick_L4_2nd,
                                                        &GameManager::Pick_L5_2nd,
                                                        &GameManager::Pick_L6_2nd,
                                                        nullptr,
                                                        &GameManager::Duck_L8,
                                                        &GameManager::Pick_L9_2nd,
                                                        &GameManager::Pick_L10_2nd};

// The drop-off by level index: its staged scene, and whether the bus is held harder first.
struct DropScene {
    Field scene;
    bool hold;
};
constexpr std::array<DropScene, kLevelCount> kDropScene{{
    {&Player::timeline_drop_1, false},
    {&Player::timeline_drop_2, false},
    {&Player::timeline_drop_3, false},
    {&Player::timeline_drop_1, false},
    {&Player::timeline_drop_2, true},
    {&Player::timeline_drop_3, false},
    {&Player::timeline_drop_1, false},
    {&Player::timeline_drop_2, false},
    {&Player::timeline_drop_3, false},
    {&Player::timeline_drop_1, false},
}};

// This level's row; null outside the levels, where nothing happens.
template <class Row, std::size_t N>
const Row* level_row(const std::array<Row, N>& table) {
    // For a table of N rows, -1 and N both give null. A row that is found may still hold null
    // entries, so callers test the row and then the entry they need.
    int l = CurrentLevel::LevelNo;
    return l >= 0 && static_cast<std::size_t>(l) < N ? &table[static_cast<std::size_t>(l)] : nullptr;
}

MusicCntrl& director() {
    return *MusicCntrl::instance;
}

} // namespace

// Undoes the time scale of 0 that on_collision_enter() leaves after a crash.
void Player::start() {
    clock().set_time_scale(1);
}

engine::RigidBody& Player::body() const {
    return *object().get_component<engine::RigidBody>();
}

// Sets drag only, so the bus slows down over some distance instead of stopping dead. The same call
// with kRolling lets it go.
void Player::halt(double drag) {
    body().set_drag(drag);
}

// The release sets the rolling drag whatever holds the bus by then: a halt() made during the wait
// is lifted along with the one before it.
void Player::release_drag_later() {
    start_sequence(DelayRigid(), "DelayRigid");
}

engine::Sequence Player::DelayRigid() {
    co_await engine::wait(kDragRelease);
    halt(kRolling);
}

void Player::on_trigger_enter(engine::Collider& zone) {
    struct Entry {
        std::string_view tag;
        engine::Sequence (Player::*run)(ObjectRef);
    };
    // Tested in this order; an object has one tag, so at most one acts.
    static constexpr std::array<Entry, 9> kEntries{{
        {road::kEmergencyStop, &Player::emergency_stop},
        {road::kStopVoice, &Player::stop_voice},
        {road::kBarrier, &Player::open_gate},
        {road::kStartTraffic, &Player::release_traffic},
        {road::kDrop, &Player::drop_stop},
        {road::kGoal, &Player::goal},
        {road::kPick, &Player::pick_stop},
        {road::kSecondPick, &Player::second_pick_stop},
        {road::kWater, &Player::water},
    }};
    engine::Object& o = zone.object();
    for (const Entry& e : kEntries)
        if (o.compare_tag(e.tag)) {
            // Handlers that never wait are sequences too, so that one pointer type fits the whole
            // table; they simply end at co_return.
            start_sequence((this->*e.run)(o), "on_trigger_enter");
            return;
        }
}

void Player::on_trigger_exit(engine::Collider& zone) {
    if (zone.object().compare_tag(road::kBarrier))
        start_sequence(road::close_barrier(zone.object()), "on_trigger_exit");
}

void Player::on_collision_enter(const engine::Collision& contact) {
    // Contacts with anything not tagged as failing leave the level running.
    if (!contact.other->compare_tag(road::kFail)) return;
    manager->fail();
    clock().set_time_scale(0);
    manager->failed_because("The bus hit " + road::obstacle_name(*contact.other) + ".");
}

// Students cross the road in front of the halted bus; it stands frozen for a while, then the
// driver gets the controls back while the students walk on.
engine::Sequence Player::emergency_stop(ObjectRef zone) {
    // Counted from the entry: the students set off at 0 seconds, the bus brakes at 1, is frozen at
    // 2 and freed at 8, the traffic object is hidden at 11 and the students at 33. The zone is
    // hidden at once, so driving through it again does not start a second run.
    director().StopForStudents();
    zone->set_active(false);
    traffic->set_active(true);
    for (auto& student : studends) {
        student->get_component<engine::WaypointFollower>()->set_enabled(true);
        student->get_component<engine::Animator>()->set_enabled(true);
    }
    co_await engine::wait(1.0);
    halt(kStopDrag);
    manager->uiHide->set_active(false);
    co_await engine::wait(1.0);
    // A kinematic body does not answer to forces, so the bus stands still here even if drag alone
    // has not stopped it.
    body().set_kinematic(true);
    co_await engine::wait(6.0);
    // The drag goes back before the body is dynamic again, so the bus does not start out against
    // the brake.
    halt(kRolling);
    manager->uiHide->set_active(true);
    body().set_kinematic(false);
    co_await engine::wait(3.0);
    traffic->set_active(false);
    co_await engine::wait(22.0);
    for (auto& student : studends)
        student->set_active(false);
}

engine::Sequence Player::stop_voice(ObjectRef zone) {
    zone->set_active(false);
    // The row is itself a member pointer, hence the two stars. The first test covers a level
    // outside the table, the second a level without a voice line.
    if (const Voice* voice = level_row(kStopVoice); voice && *voice) (director().**voice)();
    co_return;
}

engine::Sequence Player::open_gate(ObjectRef zone) {
    road::open_barrier(*zone);
    co_return;
}

engine::Sequence Player::release_traffic(ObjectRef zone) {
    zone->set_active(false);
    for (const Released& r : kReleased) {
        // Each field is dereferenced before the test for being shown, so all ten must be assigned,
        // even in levels that show only a few of the vehicles.
        engine::Object& vehicle = *(this->*r.vehicle);
        if (!vehicle.active_in_hierarchy()) continue;
        vehicle.get_component<engine::WaypointFollower>()->set_enabled(true);
        if (r.tyres) StopAI::instance->call(r.tyres);
    }
    co_return;
}

// Nothing releases this halt: the drop-off ends the level.
engine::Sequence Player::drop_stop(ObjectRef zone) {
    director().OpenDoorToGetOf();
    doorDrop->object().set_active(true);
    manager->uiHide->set_active(false);
    // Guidance no longer counts a hidden zone as serving, so it stops pointing here.
    zone->set_active(false);
    halt(kDropDrag);
    co_return;
}

// The goal stays live: every entry completes the level again.
engine::Sequence Player::goal(ObjectRef) {
    // This completion runs as a sequence of the player, unlike the one Drop() starts on the
    // controller. Partiocles needs an entry for each level index that has a goal.
    start_sequence(manager->complete(), "complete");
    manager->Partiocles[static_cast<std::size_t>(CurrentLevel::LevelNo)]->set_active(true);
    halt(kGoalDrag);
    co_return;
}

engine::Sequence Player::pick_stop(ObjectRef zone) {
    // Only the collider goes off: the stop cannot be entered again and Guidance passes it over,
    // yet the object and its other children stay shown. Its first child is the part to hide, so
    // the order of children matters.
    zone->get_component<engine::BoxCollider>()->set_enabled(false);
    zone->child(0).set_active(false);
    manager->uiHide->set_active(false);
    director().OpenTheBusDoor();
    doorCetscene->object().set_active(true);
    halt(kStopDrag);
    release_drag_later();
    co_return;
}

// Held hard until the second pick-up script releases the bus.
engine::Sequence Player::second_pick_stop(ObjectRef zone) {
    halt(kSecondPickDrag);
    // The zone is given up here, so nothing below may use it.
    zone->destroy();
    manager->uiHide->set_active(false);
    director().OpenTheBusDoor();
    door_pick2nd->object().set_active(true);
    co_return;
}

// On the controller, so that the failure comes even if the bus drives out of the water.
engine::Sequence Player::water(ObjectRef) {
    halt(kWaterDrag);
    // The reason is set right away, although the failure itself follows three seconds later.
    manager->invoke("fail", kWaterFailure);
    manager->failed_because("The bus drove into the water.");
    co_return;
}

void Player::CUTSCENE1() {
    start_sequence("Pick_1st_Cutscene");
}

engine::Sequence Player::Pick_1st_Cutscene() {
    const FirstPickup* row = level_row(kFirstPickup);
    // Index 0 has no scene, and applying a null member pointer is undefined, so this test must
    // come before any use of the row.
    if (!row || !row->scene) co_return;
    // The first child of the level's root is taken as the stage with the waiting riders and is
    // hidden once the walkers have their places. Putting another child first would break the
    // boarding.
    engine::Object& approach = manager->Levels[static_cast<std::size_t>(CurrentLevel::LevelNo)]->child(0);
    if (ObjectRef& scene = this->*row->scene) walk_from_waiting(*scene, approach); // while they still wait
    approach.set_active(false);
    (this->*row->scene)->set_active(true);
    halt(kStopDrag);
    release_drag_later();
    manager->count_boarding(*(this->*row->scene));
    // The two waits add up to 14 seconds whatever kBoarded is: seats fill after 5 and the
    // checkpoints appear 9 later. The drag is released on its own timer, at 4 seconds.
    co_await engine::wait(kBoarded);
    if (row->seats) show_seated(*manager->sit_Bus);
    co_await engine::wait(14.0 - kBoarded);
    (this->*row->checkpoints)->set_active(true);
}

void Player::Pick2nd() {
    const Script* script = level_row(kSecondPickup);
    // Levels without a script leave before the drag release too, so the bus keeps the drag it has.
    if (!script || !*script) return;
    // The script is a member of GameManager, but it runs as a sequence of this object.
    start_sequence(((*manager).**script)());
    release_drag_later();
}

// The completion runs on the controller: the bus stands at the stop until the level ends.
void Player::Drop() {
    const DropScene* row = level_row(kDropScene);
    if (!row) return;
    // Only index 4 asks for this; it raises the drag from the 7 set by drop_stop() to 10.
    if (row->hold) halt(kGoalDrag);
    walk_from_seats(*(this->*row->scene), object()); // while they still sit
    (this->*row->scene)->set_active(true);
    GameManager::Instance->start_sequence("complete");
}

// The number on R_door decides, not the door field. 1 means open; 2, or any other value the
// animator starts with, counts as shut, so the first Door() then opens it.
bool Player::door_open() const {
    return R_door->get_integer("door") == 1;
}

// Every door change passes through here, which keeps the door field, the animator and the sounds
// in step.
void Player::set_door(bool open) {
    door = open;
    R_door->set_integer("door", open ? 1 : 2);
    director().DoorSound();
    open ? director().DoorOpen() : director().DoorClose();
}

void Player::Door() {
    set_door(!door_open());
}

// Opening an open door does nothing, so a repeated call plays no second sound; ShutDoor() works
// the same way round.
void Player::OpenDoor() {
    if (!door_open()) set_door(true);
}

void Player::ShutDoor() {
    if (door_open()) set_door(false);
}

void Player::home() {
    world().load_scene("MainMenu1");
}

void Player::describe(engine::Schema<Player>& s) {
    s.field("manager", &Player::manager);
    s.field("barier_1", &Player::barier_1);
    s.field("barier_2", &Player::barier_2);
    s.field("doorCetscene", &Player::doorCetscene);
    s.field("doorDrop", &Player::doorDrop);
    s.field("door_pick2nd", &Player::door_pick2nd);
    s.state("door", &Player::door);
    s.field("R_door", &Player::R_door);
    s.field("busGo_2", &Player::busGo_2);
    s.field("buscomming", &Player::buscomming);
    s.field("timeline_drop_1", &Player::timeline_drop_1);
    s.field("timeline_drop_2", &Player::timeline_drop_2);
    s.field("timeline_drop_3", &Player::timeline_drop_3);
    s.field("timeline_pick_1", &Player::timeline_pick_1);
    s.field("timeline_pick_2", &Player::timeline_pick_2);
    s.field("timeline_pick_3", &Player::timeline_pick_3);
    s.field("Bus_go2_1", &Player::Bus_go2_1);
    s.field("Bus_go3_1", &Player::Bus_go3_1);
    s.field("Bus_go4_1", &Player::Bus_go4_1);
    s.field("Bus_go5_1", &Player::Bus_go5_1);
    s.field("Bus_go6_1", &Player::Bus_go6_1);
    s.field("Bus_go7_1", &Player::Bus_go7_1);
    s.field("Bus_go8_1", &Player::Bus_go8_1);
    s.field("Bus_go9_1", &Player::Bus_go9_1);
    s.field("Bus_go10_1", &Player::Bus_go10_1);
    s.field("checkpoints_1", &Player::checkpoints_1);
    s.field("checkpoints_2", &Player::checkpoints_2);
    s.field("checkpoints_3", &Player::checkpoints_3);
    s.field("checkpoints_4", &Player::checkpoints_4);
    s.field("checkpoints_5", &Player::checkpoints_5);
    s.field("checkpoints_6", &Player::checkpoints_6);
    s.field("checkpoints_7", &Player::checkpoints_7);
    s.field("checkpoints_8", &Player::checkpoints_8);
    s.field("checkpoints_9", &Player::checkpoints_9);
    s.field("checkpoints_10", &Player::checkpoints_10);
    s.field("traffic", &Player::traffic);
    s.field("studends", &Player::studends);

    s.op("DelayRigid", &Player::DelayRigid);
    s.op("CUTSCENE1", &Player::CUTSCENE1);
    // CUTSCENE1() starts this sequence by its name, so the string here and the one there must stay
    // the same.
    s.op("Pick_1st_Cutscene", &Player::Pick_1st_Cutscene);
    s.op("Pick2nd", &Player::Pick2nd);
    s.op("Drop", &Player::Drop);
    s.op("Door", &Player::Door);
    s.op("OpenDoor", &Player::OpenDoor);
    s.op("ShutDoor", &Player::ShutDoor);
    s.op("home", &Player::home);
}

ENGINE_REGISTER(Player);

} // namespace game
