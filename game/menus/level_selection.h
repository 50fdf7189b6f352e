#pragma once
#include "platform/core/behaviour.h"

namespace game {

// The level selection hub. LevelNo is the chosen level index (0 = level 1 .. 9 = level 10); it
// lives for the whole run and every gameplay behaviour reads it.
class LevelSelection : public engine::Behaviour {
public:
    static inline int LevelNo = 0;
};

} // namespace game
