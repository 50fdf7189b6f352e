/*
 * Builds an analytics event name by choosing a fixed prefix for the kind and appending the
 * caller's level text unchanged.
 */
#include "game/services/level_events.h"

namespace game {

std::string level_event_name(LevelEvent kind, const std::string& level_text) {
    // Stays empty for a value outside the enumerators, which would leave the level text alone as
    // the name.
    const char* prefix = "";
    switch (kind) {
    case LevelEvent::Pause:
        prefix = "level_pause_";
        break;
    case LevelEvent::Resume:
        prefix = "level_resume_";
        break;
    case LevelEvent::Restart:
        prefix = "level_restart_";
        break;
    case LevelEvent::Home:
        prefix = "level_home_";
        break;
    case LevelEvent::Complete:
        prefix = "level_complete_";
        break;
    // Misspelt on purpose: the dashboards count events under this name.
    case LevelEvent::Fail:
        prefix = "leve_fail_";
        break;
    }
    return prefix + level_text;
}

} // namespace game
