#pragma once
// The level events the game reports to analytics, by the names its dashboards count.
#include <string>

namespace game {

enum class LevelEvent { Pause, Resume, Restart, Home, Complete, Fail };
// The kind's prefix followed by the level text ("level_pause_3").
std::string level_event_name(LevelEvent kind, const std::string& level_text);

} // namespace game
