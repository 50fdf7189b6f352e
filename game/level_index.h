#pragma once
// The chosen level, shared by the hub that sets it and every gameplay behaviour that reads it.

namespace game {

// Levels 1 to 10 have the level indices 0 to 9; every per-level array of the gameplay scene has
// one entry per level.
inline constexpr int kLevelCount = 10;
inline constexpr int kLastLevel = kLevelCount - 1;

// LevelNo is the chosen level index; 0 when the game starts, and it lives for the whole run.
// The hub derives from this, so scenes, the driver and tests know it as LevelSelection.LevelNo.
struct CurrentLevel {
    static inline int LevelNo = 0;
};

} // namespace game
