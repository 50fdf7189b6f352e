#pragma once
// What the road's behaviours share: the tags they compare (exact text) and the barrier gates
// that the bus and the scripted vehicles open and close.
#include <string_view>

#include "platform/core/behaviour.h"

namespace game::road {

inline constexpr std::string_view kBus = "Player";
inline constexpr std::string_view kBarrier = "barier";
inline constexpr std::string_view kHoldMarker = "StopAI";

// The first animator on the gate or its children opens on "move" = 1 and closes on 2.
void open_barrier(engine::Object& gate);
// Closes the gate and switches its animator off two seconds later, once the gate has come down.
engine::Sequence close_barrier(engine::Ref<engine::Object> gate);

} // namespace game::road
