#pragma once
// The bus of the gameplay scene as the vehicle chosen in the shop (the saved "SelectedVehicle"):
// that vehicle's looks are shown and its handling drives the bus.
#include "platform/core/behaviour.h"

namespace game {

class ChosenVehicle : public engine::Behaviour {
public:
    // By the shop's vehicle index: each one's looks (a child of the bus), carrying its handling.
    engine::Refs<engine::Object> vehicles;

    // The saved choice when that vehicle is owned and exists here; otherwise vehicle 0.
    int chosen() const;
    void awake() override;

    static void describe(engine::Schema<ChosenVehicle>& s);
};

} // namespace game
