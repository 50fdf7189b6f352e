#pragma once
#include "platform/core/behaviour.h"

namespace game {

// The start-up loading screen: hands over to the level selection hub 3 seconds after it shows.
class loading : public engine::Behaviour {
public:
    void on_enable() override;
    engine::Sequence loadingcll();

    static void describe(engine::Schema<loading>& s);
};

} // namespace game
