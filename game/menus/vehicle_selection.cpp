/*
 * Shows one vehicle at a time for the player to buy or take into the game. The static _index is
 * the centre of it: Left and Right move it, Buy and SelectVehicle act on it, and SetVehicle
 * redraws the screen from it. Cash and ownership live in the preference store, so a change is
 * saved first and the screen then repainted from the store.
 */
#include "game/menus/vehicle_selection.h"

#include <string>

#include "game/menus/saved_keys.h"
#include "game/services/ad_requests.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

namespace game {

using engine::BannerPosition;

void VehicleSelection::start() {
    clock().set_time_scale(1);
    // The index is static and outlives the scene, so without this reset the screen would reopen on
    // the vehicle last shown.
    _index = 0;
    world().device().set_screen_never_sleeps(true);
    // Must come before SetVehicle, which reads ownership to choose between the buy and select
    // buttons.
    world().prefs().set(engine::indexed_key(keys::kVehicle, 0), 1); // the first vehicle is always owned
    totalCoins->text = keys::cash_text(world());
    SetVehicle();
    ads::request(world(), {ads::show(BannerPosition::TopLeft), ads::show(BannerPosition::TopRight),
                           ads::hide(BannerPosition::BottomLeft), ads::hide(BannerPosition::BottomRight)});
}

// A price list shorter than the row of vehicles is a scene fault, treated like a missing entry;
// so is a negative price, which would raise the cash that only ever goes down.
int VehicleSelection::shown_price() const {
    if (_index < 0 || static_cast<std::size_t>(_index) >= VehiclePrice.size())
        throw engine::MissingReference("vehicle " + std::to_string(_index) + " has no price");
    int p = VehiclePrice[static_cast<std::size_t>(_index)];
    if (p < 0) throw engine::MissingReference("vehicle " + std::to_string(_index) + " has a negative price");
    return p;
}

void VehicleSelection::Left() {
    if (_index - 1 >= 0) --_index;
    SetVehicle();
}

void VehicleSelection::Right() {
    // Stops at the end without wrapping: with 5 vehicles the index stays at 4, just as Left stays
    // at 0.
    if (_index < Vehicle.length() - 1) ++_index;
    SetVehicle();
}

// An owned vehicle goes straight to the redraw, so a second press cannot charge again. With cash
// 500 and price 300, 200 is saved, the vehicle is marked owned and Panel[1] opens; cash equal to
// the price is enough. A missing or negative price throws before anything is written.
void VehicleSelection::Buy() {
    if (!keys::vehicle_owned(world(), _index)) {
        auto& prefs = world().prefs();
        int cash = prefs.get(keys::kTotalCash);
        int cost = shown_price();
        if (cash < cost) {
            Panel[0]->set_active(true);
        } else {
            prefs.set(keys::kTotalCash, cash - cost);
            prefs.set(engine::indexed_key(keys::kVehicle, _index), 1);
            Panel[1]->set_active(true);
        }
    }
    SetVehicle();
}

void VehicleSelection::Ok() {
    Panel[0]->set_active(false);
    Panel[1]->set_active(false);
}

void VehicleSelection::SelectVehicle() {
    // Saved before the 4 second delay, so the choice is already stored when the gameplay scene
    // loads.
    world().prefs().set(keys::kSelectedVehicle, _index);
    Loading_p->set_active(true);
    invoke("Next_Scene", 4.0);
}

void VehicleSelection::Next_Scene() {
    // A second press of select left its own call pending: only the first one loads.
    cancel_invoke("Next_Scene");
    world().load_scene("scene_day");
}

void VehicleSelection::Back() {
    world().load_scene("mainmenu");
}

void VehicleSelection::SetVehicle() {
    bool owned = keys::vehicle_owned(world(), _index);
    // The price list is consulted just for a vehicle not yet owned; an owned one shows 0 and needs
    // no valid entry.
    price->text = owned ? "0" : std::to_string(shown_price());
    buyButton->set_active(!owned);
    selectButton->set_active(owned);
    totalCoins->text = keys::cash_text(world());
    // Clearing the whole row first means the previously shown vehicle need not be remembered.
    DisableAllVehicles();
    Vehicle[static_cast<std::size_t>(_index)]->set_active(true);
}

void VehicleSelection::DisableAllVehicles() {
    for (auto& v : Vehicle)
        v->set_active(false);
}

void VehicleSelection::describe(engine::Schema<VehicleSelection>& s) {
    s.field("Panel", &VehicleSelection::Panel);
    s.field("Vehicle", &VehicleSelection::Vehicle);
    s.field("VehiclePrice", &VehicleSelection::VehiclePrice);
    s.field("buyButton", &VehicleSelection::buyButton);
    s.field("selectButton", &VehicleSelection::selectButton);
    s.field("Loading_p", &VehicleSelection::Loading_p);
    s.field("totalCoins", &VehicleSelection::totalCoins);
    s.field("price", &VehicleSelection::price);
    s.static_field("_index", &VehicleSelection::_index);
    s.op("Left", &VehicleSelection::Left);
    s.op("Right", &VehicleSelection::Right);
    s.op("Buy", &VehicleSelection::Buy);
    s.op("Ok", &VehicleSelection::Ok);
    s.op("SelectVehicle", &VehicleSelection::SelectVehicle);
    s.op("Next_Scene", &VehicleSelection::Next_Scene);
    s.op("Back", &VehicleSelection::Back);
    s.op("SetVehicle", &VehicleSelection::SetVehicle);
    s.op("DisableAllVehicles", &VehicleSelection::DisableAllVehicles);
}

ENGINE_REGISTER(VehicleSelection);

} // namespace game
