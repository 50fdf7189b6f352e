#pragma once
// The saved keys of the preference store, spelt exactly as the saved data has them.
#include <string>

#include "platform/core/world.h"
#include "platform/services/preferences.h"

namespace game::keys {

inline constexpr const char* kLevel = "Level";     // + level index: 1 once that level is completed
inline constexpr const char* kVehicle = "Vehicle"; // + vehicle index: 1 once that vehicle is owned
inline constexpr const char* kTotalCash = "TotalCash";
// The vehicle index the shop's select button last went on with; the gameplay scene's bus is that
// vehicle (when it is owned).
inline constexpr const char* kSelectedVehicle = "SelectedVehicle";
inline constexpr const char* kSound = "Sound"; // 1 after sound on, 0 after sound off; never read back
inline constexpr const char* kMusic = "Music"; // 0: the hub's music follows its slider

inline bool level_completed(engine::World& w, int level) {
    return engine::is_flag_set(w.prefs().get(engine::indexed_key(kLevel, level)));
}
inline bool vehicle_owned(engine::World& w, int vehicle) {
    return engine::is_flag_set(w.prefs().get(engine::indexed_key(kVehicle, vehicle)));
}
inline std::string cash_text(engine::World& w) {
    return std::to_string(w.prefs().get(kTotalCash));
}

} // namespace game::keys
