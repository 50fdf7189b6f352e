/*
 * Turns the sound fully on or off for the menus, keeping saved flag, visible button and listener
 * volume in step.
 */
#include "game/menus/sound_switch.h"

#include "game/menus/saved_keys.h"
#include "platform/components/audio.h"

namespace game {

void switch_sound(engine::World& w, bool on, const engine::Ref<engine::Object>& off_button,
                  const engine::Ref<engine::Object>& on_button) {
    w.prefs().set(keys::kSound, on ? 1 : 0);
    off_button->set_active(on);
    on_button->set_active(!on);
    engine::set_listener_volume(w, on ? 1.0 : 0.0);
}

} // namespace game
