#pragma once
// Riders who board walk from where they waited: when a stop shows its boarding riders and hides
// its waiting ones in the same step, each walker takes the place and the looks of a waiting rider.
#include "platform/core/object.h"

namespace game {

// The walkers of `boarding` (its children that follow a path), in order, take the places, facing
// and looks of the shown riders of the "Waiting" groups in `waiting` (it, or any group within it),
// in order, and walk their paths from the start. A walker left without a waiting rider is hidden:
// nobody appears out of thin air. Called while the waiting riders are still shown.
void walk_from_waiting(engine::Object& boarding, const engine::Object& waiting);

} // namespace game
