#pragma once
// What the road's behaviours share: the tags they compare (exact text) and the barrier gates
// that the bus and the scripted vehicles open and close.
#include <array>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"

namespace game::road {

inline constexpr std::string_view kBus = "Player";
inline constexpr std::string_view kBarrier = "barier";
inline constexpr std::string_view kHoldMarker = "StopAI";
inline constexpr std::string_view kEmergencyStop = "EmergStop";
inline constexpr std::string_view kStopVoice = "stopvoice";
inline constexpr std::string_view kStartTraffic = "StartAI";
inline constexpr std::string_view kDrop = "Drop";
inline constexpr std::string_view kGoal = "Complete";
inline constexpr std::string_view kPick = "Pick";
inline constexpr std::string_view kSecondPick = "Pick_second";
inline constexpr std::string_view kWater = "Water";
inline constexpr std::string_view kFail = "Fail";       // a solid obstacle: touching it fails the level
inline constexpr std::string_view kWaiting = "Waiting"; // riders at a stop (a group, no collider)

// The zones and obstacles the bus reacts to (each a box collider), and every tag the game
// compares: the validator reports any other tag in a scene.
inline constexpr std::array kZones{kBarrier, kHoldMarker, kEmergencyStop, kStopVoice, kStartTraffic, kDrop,
                                   kGoal,    kPick,       kSecondPick,    kWater,     kFail};
inline constexpr std::array kTags{kBus,          kBarrier, kHoldMarker, kEmergencyStop, kStopVoice,
                                  kStartTraffic, kDrop,    kGoal,       kPick,          kSecondPick,
                                  kWater,        kFail,    kWaiting};

// What a "Fail" obstacle is, in the failure panel's words ("a parked car"); on the obstacle or
// an object it belongs to.
class Obstacle : public engine::Behaviour {
public:
    std::string what;
    static void describe(engine::Schema<Obstacle>& s) { s.field("what", &Obstacle::what); }
};
// The nearest description on the object or its parents; "an obstacle" without one.
std::string obstacle_name(const engine::Object& hit);

// The first animator on the gate or its children opens on "move" = 1 and closes on 2.
void open_barrier(engine::Object& gate);
// Closes the gate and switches its animator off two seconds later, once the gate has come down.
engine::Sequence close_barrier(engine::Ref<engine::Object> gate);

} // namespace game::road
