#pragma once
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace game {

// The menus' sound buttons: saves the choice under "Sound", shows the button that undoes it and
// sets the listener volume, in that order. `off_button` is the one shown while the sound is on.
void switch_sound(engine::World& w, bool on, const engine::Ref<engine::Object>& off_button,
                  const engine::Ref<engine::Object>& on_button);

} // namespace game
