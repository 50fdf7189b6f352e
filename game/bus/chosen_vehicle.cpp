/*
 * Shows the one vehicle the save selects and hides the others, then copies that vehicle's handling
 * to the controller on the bus, all once, as the object awakes.
 */
#include "game/bus/chosen_vehicle.h"

#include "game/menus/saved_keys.h"
#include "platform/core/world.h"
#include "platform/vehicle/vehicle.h"

namespace game {

ENGINE_REGISTER(ChosenVehicle);

// With three vehicles, -1 and 3 both give 0, and 2 stands only when owned; vehicle 0 needs no
// ownership.
int ChosenVehicle::chosen() const {
    int i = world().prefs().get(keys::kSelectedVehicle);
    // A save edited by hand, or a vehicle sold back: never drive one that is not owned.
    if (i < 0 || i >= static_cast<int>(vehicles.size()) || (i > 0 && !keys::vehicle_owned(world(), i)))
        return 0;
    return i;
}

void ChosenVehicle::awake() {
    int pick = chosen();
    for (std::size_t i = 0; i < vehicles.size(); ++i)
        if (engine::Object* v = vehicles[i].get()) v->set_active(static_cast<int>(i) == pick);
    engine::Object& looks = *vehicles.at(static_cast<std::size_t>(pick));
    // Looks without a VehicleHandling leave the controller's handling as it was.
    if (auto h = looks.get_component<engine::VehicleHandling>())
        object().get_component<engine::BusController>()->handling = h->handling;
}

void ChosenVehicle::describe(engine::Schema<ChosenVehicle>& s) {
    s.field("vehicles", &ChosenVehicle::vehicles);
    s.property("chosen", "int", [](const ChosenVehicle& c) { return engine::Value(c.chosen()); });
}

} // namespace game
