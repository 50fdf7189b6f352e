// The pick-up and drop-off scripts of the levels. Most stops share one of three shapes, each
// written once below and driven by its table row; the few staged stops of their own follow.
#include "game/bus/boarding.h"
#include "game/controls/music_cntrl.h"
#include "game/level/game_manager.h"

namespace game {

using GM = GameManager;

namespace {
constexpr int kNoMarker = -1; // the bus stays where its stop zone halted it
} // namespace

// Shape A: boarding that ends with riders seated in the bus.
struct Boarding {
    int marker;                     // where the bus is placed (a dummy_pos index), or kNoMarker
    double settle;                  // after placing the bus, before the door opens
    Target boarding, waiting;       // the boarding scene shown, the waiting riders hidden
    std::array<Target, 2> seated{}; // shown in the bus once they are in
    std::array<Switch, 2> next_stage{};
    // Whichever of the two is switched off for the boarding shot is the one switched on again
    // after it.
    bool rig = false; // switches the camera rig rather than the camera component
};

// Shape B: a second pick-up, with the door sound as the door moves.
struct SecondPickup {
    // Must be a real dummy_pos index: board_second places the bus without testing for kNoMarker.
    int marker;
    // Both must name an object, since board_second passes them to at() unchecked.
    Target boarding, waiting;
    double stay;               // how long the boarding scene plays
    bool other_driver = false; // the other driver speaks as the group boards
};

// Shape C: the drop-off that ends the level.
struct DropOff {
    int marker;
    // May be empty: drop_off then starts no walk, but still clears the seats.
    Target leaving;
    bool clears_second_group = false; // the second group's seats empty too
    bool camera_back = false;         // the driving camera returns before the completion
};

namespace {

using namespace targets;
constexpr Target kNone{};
constexpr std::array<Target, 2> kSeated{the(&GM::sit_Bus), kNone};
// Fills one of the two slots; the other keeps an empty target.
constexpr std::array<Switch, 2> show(Target t) {
    return {Switch{t, true}, Switch{}};
}

constexpr Boarding kPickL3{.marker = 2,
                           .settle = 1.0,
                           .boarding = rider(3),
                           .waiting = rider(4),
                           .seated = kSeated,
                           .next_stage = show(obj(6)),
                           .rig = true};
constexpr Boarding kPickL4{.marker = 5,
                           .settle = 1.2,
                           .boarding = rider(13),
                           .waiting = rider(12),
                           .seated = kSeated,
                           .next_stage = show(obj(8))};
constexpr Boarding kPickL6{.marker = 8,
                           .settle = 1.2,
                           .boarding = rider(17),
                           .waiting = rider(16),
                           .seated = kSeated,
                           .next_stage = show(obj(9))};
// A second pick-up that uses shape A all the same. It names no seated group and no next stage, so
// after the walk only the controls, camera and door change.
constexpr Boarding kPickL6Second{.marker = 9, .settle = 1.2, .boarding = rider(19), .waiting = rider(18)};
// Fills both groups of seats at once, where the other rows of this shape fill one or none.
constexpr Boarding kPickL8{.marker = 9,
                           .settle = 1.2,
                           .boarding = rider(19),
                           .waiting = rider(18),
                           .seated = {the(&GM::sitdouble_Bus), the(&GM::sit_Bus)},
                           .next_stage = show(obj(14))};
// Nobody walks and nobody is counted here, but the shot still lasts its 5 seconds before the
// seated group appears.
constexpr Boarding kPickL9{.marker = kNoMarker,
                           .settle = 1.2,
                           .boarding = kNone,
                           .waiting = kNone,
                           .seated = kSeated,
                           .next_stage = show(obj(18))};
// The one row that uses both switches: obj[20] comes on as obj[21] goes off.
constexpr Boarding kPickL10{.marker = 14,
                            .settle = 1.2,
                            .boarding = rider(28),
                            .waiting = rider(27),
                            .seated = kSeated,
                            .next_stage = {Switch{obj(20), true}, Switch{obj(21), false}}};

constexpr SecondPickup kPickL3Second{.marker = 3, .boarding = rider(6), .waiting = rider(5), .stay = 5.0};
constexpr SecondPickup kPickL4Second{.marker = 6, .boarding = rider(15), .waiting = rider(14), .stay = 5.0};
constexpr SecondPickup kPickL5Second{
    .marker = 7, .boarding = rider(8), .waiting = rider(7), .stay = 8.0, .other_driver = true};
constexpr SecondPickup kDuckL8{.marker = 9, .boarding = rider(19), .waiting = rider(18), .stay = 8.0};
constexpr SecondPickup kPickL9Second{.marker = 12, .boarding = rider(25), .waiting = rider(24), .stay = 5.0};
// The boarding group has the lower index here; in the other second pick-ups it follows the waiting
// group's.
constexpr SecondPickup kPickL10Second{.marker = 15, .boarding = rider(29), .waiting = rider(30), .stay = 5.0};

constexpr DropOff kDropL2{.marker = 1, .leaving = rider(2)};
constexpr DropOff kDropL3{.marker = 4, .leaving = the(&GM::drop_passenge)};
constexpr DropOff kDropL4{.marker = 7, .leaving = the(&GM::drop_passenge), .clears_second_group = true};
// Without a marker the bus is not moved, and the cover stays up for 1.2 seconds instead of 1.3.
constexpr DropOff kDropL7{
    .marker = kNoMarker, .leaving = the(&GM::drop_passenge), .clears_second_group = true};
constexpr DropOff kDropL8{.marker = kNoMarker, .leaving = the(&GM::drop_passenge), .camera_back = true};

} // namespace

// The sequence keeps a reference to its row across every wait, so a row must outlive it; the
// constants above do, a temporary would not. With settle at 1.2 the whole run takes about 0.1 +
// 1.2 + 5.0 = 6.3 seconds.
engine::Sequence GameManager::board(const Boarding& row) {
    // The cover goes up before the bus is placed and comes down only after it has settled, which
    // hides the jump.
    cover(true);
    co_await engine::wait(0.1);
    if (row.marker != kNoMarker) place_at(row.marker);
    co_await engine::wait(row.settle);
    cover(false);
    flag_door(true);
    controls(false);
    // rig switches the whole camera object, driving_camera only the camera component. The same
    // choice has to be made again at the end, or the view would stay off.
    row.rig ? rig(false) : driving_camera(false);
    apply({row.boarding, true});
    // at() is reached only for targets that name an object, while apply is also given the empty
    // ones.
    if (row.boarding) count_boarding(at(row.boarding));
    // No wait separates showing the walkers, setting up their walk and hiding the waiting group,
    // so the two groups change over in one step.
    if (row.boarding && row.waiting) walk_from_waiting(at(row.boarding), at(row.waiting));
    apply({row.waiting, false});
    co_await engine::wait(5.0);
    // The walkers give way to the seated riders in the same step, before the driving view returns.
    apply({row.boarding, false});
    for (auto& t : row.seated)
        apply({t, true});
    controls(true);
    row.rig ? rig(true) : driving_camera(true);
    for (auto& s : row.next_stage)
        apply(s);
    flag_door(false);
}

// Unlike board, this opens the door through number_door before the cover goes up, and it neither
// fills seats nor switches a next stage. A row with a stay of 5.0 takes about 6.3 seconds, one
// with 8.0 about 9.3.
engine::Sequence GameManager::board_second(const SecondPickup& row) {
    number_door(true);
    cover(true);
    co_await engine::wait(0.1);
    place_at(row.marker);
    co_await engine::wait(1.2);
    cover(false);
    controls(false);
    driving_camera(false);
    apply({row.boarding, true});
    count_boarding(at(row.boarding));
    if (row.other_driver) MusicCntrl::instance->OtherDriverSpeaking();
    walk_from_waiting(at(row.boarding), at(row.waiting));
    apply({row.waiting, false});
    // The group's walk has to fit into this time, because its scene is hidden right after.
    co_await engine::wait(row.stay);
    apply({row.boarding, false});
    controls(true);
    driving_camera(true);
    number_door(false);
}

// Runs about 5.3 seconds with a marker and 5.2 without, then hands over to the completion. The
// controls are not given back here, and the driving camera only if the row asks for it.
engine::Sequence GameManager::drop_off(const DropOff& row) {
    cover(true);
    if (row.marker == kNoMarker) {
        co_await engine::wait(1.2);
    } else {
        co_await engine::wait(0.1);
        place_at(row.marker);
        co_await engine::wait(1.2);
    }
    cover(false);
    flag_door(false);
    controls(false);
    driving_camera(false);
    if (row.leaving) walk_from_seats(at(row.leaving), *Player); // while they still sit
    apply({row.leaving, true});
    // The first group's seats are emptied by every row; the second group's only on request.
    sit_Bus->set_active(false);
    if (row.clears_second_group) sitdouble_Bus->set_active(false);
    cover(true); // shown again at once: the riders leave behind it
    co_await engine::wait(1.0);
    cover(false);
    co_await engine::wait(3.0);
    if (row.camera_back) driving_camera(true);
    // Started by name as a sequence of its own, so this one ends without waiting for the
    // completion.
    start_sequence("complete");
}

engine::Sequence GameManager::Pick_L3() {
    return board(kPickL3);
}
engine::Sequence GameManager::Pick_L4() {
    return board(kPickL4);
}
engine::Sequence GameManager::Pick_L6() {
    return board(kPickL6);
}
engine::Sequence GameManager::Pick_L6_2nd() {
    return board(kPickL6Second);
}
engine::Sequence GameManager::Pick_L8() {
    return board(kPickL8);
}
engine::Sequence GameManager::Pick_L9() {
    return board(kPickL9);
}
engine::Sequence GameManager::Pick_L10() {
    return board(kPickL10);
}

engine::Sequence GameManager::Pick_L3_2nd() {
    return board_second(kPickL3Second);
}
engine::Sequence GameManager::Pick_L4_2nd() {
    return board_second(kPickL4Second);
}
engine::Sequence GameManager::Pick_L5_2nd() {
    return board_second(kPickL5Second);
}
engine::Sequence GameManager::Duck_L8() {
    return board_second(kDuckL8);
}
engine::Sequence GameManager::Pick_L9_2nd() {
    return board_second(kPickL9Second);
}
engine::Sequence GameManager::Pick_L10_2nd() {
    return board_second(kPickL10Second);
}

engine::Sequence GameManager::Drop_L2() {
    return drop_off(kDropL2);
}
engine::Sequence GameManager::Drop_L3() {
    return drop_off(kDropL3);
}
engine::Sequence GameManager::Drop_L4() {
    return drop_off(kDropL4);
}
engine::Sequence GameManager::Drop_L7() {
    return drop_off(kDropL7);
}
engine::Sequence GameManager::Drop_L8() {
    return drop_off(kDropL8);
}

// The level-10 drop-off: the level goes on after it.
engine::Sequence GameManager::Drop_L10() {
    // Close to drop_off, but only the second group leaves: sit_Bus is untouched, no completion is
    // started, and both camera and controls come back so that driving can continue.
    cover(true);
    co_await engine::wait(0.1);
    place_at(13);
    co_await engine::wait(1.2);
    cover(false);
    flag_door(false);
    controls(false);
    driving_camera(false);
    walk_from_seats(*drop_passengeL10, *Player);
    drop_passengeL10->set_active(true);
    sitdouble_Bus->set_active(false);
    // As long as drop_off's 1.0 and 3.0 seconds together, without the second cover between them.
    co_await engine::wait(4.0);
    driving_camera(true);
    controls(true);
    drop_passengeL10->set_active(false);
    passenger[26]->set_active(true);
}

// A staged stop of about 20 seconds that neither moves the bus nor counts riders. The controls
// stay on for the first 3 seconds, while obj[11] shows, and are taken away under the cover.
engine::Sequence GameManager::Pick_L7() {
    obj[11]->set_active(true);
    co_await engine::wait(3.0);
    cover(true);
    obj[11]->set_active(false);
    controls(false);
    co_await engine::wait(1.0);
    cover(false);
    driving_camera(false);
    // This scene plays for 15 seconds and stays active behind the closing cover for one more; it
    // is hidden in the same step that brings the driving camera back.
    obj[12]->set_active(true);
    co_await engine::wait(15.0);
    cover(true);
    co_await engine::wait(1.0);
    cover(false);
    controls(true);
    driving_camera(true);
    obj[12]->set_active(false);
}

// The level openings end as the story scenes do: rig on, engine-start button shown, controls
// left to that button.
engine::Sequence GameManager::start_L4() {
    // An opening with a boarding in it: the seats are emptied under the cover, the group walks in
    // for 5 seconds, and the seats are filled again once the walkers are hidden.
    cover(true);
    rig(true);
    controls(false);
    co_await engine::wait(0.1);
    obj[3]->set_active(false);
    sit_Bus->set_active(false);
    co_await engine::wait(1.0);
    cover(false);
    flag_door(true);
    rig(false);
    passenger[10]->set_active(true);
    // Counted here because this opening does not go through board, which does it for the table
    // rows.
    count_boarding(*passenger[10]);
    walk_from_waiting(*passenger[10], *passenger[11]);
    passenger[11]->set_active(false);
    co_await engine::wait(5.0);
    passenger[10]->set_active(false);
    show_seated(*sit_Bus);
    engineStart->set_active(true);
    rig(true);
    flag_door(false);
}

// An opening with a drop-off in it: the first group leaves, and the run ends with the second group
// seated, whose seats Drop_L10 later empties.
engine::Sequence GameManager::start_L10() {
    cover(true);
    rig(true);
    co_await engine::wait(1.2);
    cover(false);
    flag_door(false);
    controls(false);
    rig(false);
    // Set up before sit_Bus is hidden, while the riders are still in their seats, as in drop_off.
    walk_from_seats(*drop_passenge, *Player);
    sit_Bus->set_active(false);
    drop_passenge->set_active(true);
    // Covers the view again in the same step that shows the leaving group, so they first appear
    // when it lifts a second later.
    cover(true);
    co_await engine::wait(1.0);
    cover(false);
    co_await engine::wait(3.0);
    drop_passenge->set_active(false);
    rig(true);
    engineStart->set_active(true);
    obj[3]->set_active(false);
    show_seated(*sitdouble_Bus);
}

// Takes about 10 seconds if left to run; the skip button is offered for the last 8 of them.
engine::Sequence GameManager::Child_L5() {
    controls(false);
    driving_camera(false);
    co_await engine::wait(2.0);
    skip[2]->set_active(true);
    co_await engine::wait(8.0);
    skip[2]->set_active(false);
    controls(true);
    driving_camera(true);
}

void GameManager::Skip_Cutscene_L5() {
    obj[3]->set_active(false);
    // The name must match the one the sequence was started under. Once stopped, it never reaches
    // the steps after its current wait, so the button and the camera are put right here.
    stop_sequence("Child_L5");
    skip[2]->set_active(false); // the scene it skips hid it at its end
    driving_camera(true);
}

void GameManager::Skip_Cutscene_L8() {
    obj[16]->set_active(false);
    obj[17]->set_active(false);
    obj[3]->set_active(false);
    // Duck_L8 switches the driving camera off for the boarding and on again only at its end, so
    // stopping it midway leaves the camera to be restored here.
    stop_sequence("Duck_L8");
    driving_camera(true);
}

} // namespace game
