#pragma once
// The game's keys and controller buttons: what each one holds, pushes or presses.
#include "platform/input/key_map.h"

namespace game {

const engine::KeyMap& key_map();

} // namespace game
