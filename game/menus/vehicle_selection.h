#pragma once
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

// The vehicle selection screen ("VehicleSelectionN"): browse the vehicles one at a time, buy one
// with the saved cash, go on with an owned one.
class VehicleSelection : public engine::Behaviour {
public:
    // Entry 0: the cash is short of the price; entry 1: the purchase went through.
    engine::Refs<engine::Object> Panel;
    engine::Refs<engine::Object> Vehicle; // exactly one is active: the shown vehicle
    std::vector<int> VehiclePrice;        // by the same index as Vehicle
    engine::Ref<engine::Object> buyButton;
    engine::Ref<engine::Object> selectButton;
    engine::Ref<engine::Object> Loading_p;
    engine::Ref<engine::Text> totalCoins;
    engine::Ref<engine::Text> price;
    static inline int _index = 0; // the shown vehicle

    void start() override;

    void Left();
    void Right();
    void Buy();
    void Ok();
    void SelectVehicle();
    void Next_Scene();
    void Back();
    void SetVehicle();
    void DisableAllVehicles();

    static void describe(engine::Schema<VehicleSelection>& s);

private:
    int shown_price() const;
};

} // namespace game
