#pragma once
// Riders who board walk from where they waited: when a stop shows its boarding riders and hides
// its waiting ones in the same step, each walker takes the place and the looks of a waiting rider.
// Riders who get off stand up from where they sat, the same way round.
#include "platform/core/object.h"

namespace game {

// The walkers of `boarding` (its children that follow a path), in order, take the places, facing
// and looks of the shown riders of the "Waiting" groups in `waiting` (it, or any group within it),
// in order, and walk their paths from the start. A walker left without a waiting rider is hidden:
// nobody appears out of thin air. Called while the waiting riders are still shown.
void walk_from_waiting(engine::Object& boarding, const engine::Object& waiting);

// The walkers of `leaving`, in order, take the places and looks of the riders seated in `bus`
// (shown figures holding the sit pose, or boarders who walked to their seat), the seats nearest
// the front first, and those seated riders are hidden. A leaver's path starts with the step into
// the aisle; it is moved level with the seat along the bus, so that the rider steps out of the
// row and walks down the aisle to the door. A walker with nobody left to stand up starts where
// its group put it. Called while the seated riders are still shown.
void walk_from_seats(engine::Object& leaving, engine::Object& bus);

// Shows a group of seated riders with every seat filled: those a drop-off stood up (above) sit
// again when a later boarding shows the group.
void show_seated(engine::Object& seated);

} // namespace game
