/*
 * Shows the saved cash and requests two corner banners on start, then serves the button handlers
 * registered in describe(). These switch the exit and settings dialogs, pass the sound choice to
 * switch_sound, open links through the device, or load the vehicle selection scene. The class
 * keeps no state of its own beyond which objects are active.
 */
#include "game/menus/main_menu.h"

#include "game/menus/saved_keys.h"
#include "game/menus/sound_switch.h"
#include "game/services/ad_requests.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

namespace game {

using engine::BannerPosition;

void MainMenu1::start() {
    clock().set_time_scale(1);
    // Read once: nothing in this class changes the cash, so the text needs no refresh.
    TotalCoins->text = keys::cash_text(world());
    ads::request(world(), {ads::show(BannerPosition::TopLeft), ads::show(BannerPosition::TopRight)});
}

void MainMenu1::play() {
    world().load_scene("VehicleSelectionN");
}

void MainMenu1::exitbtn() {
    exitpanel->set_active(true);
    ads::request(world(), {ads::show(BannerPosition::TopLeft), ads::show(BannerPosition::TopRight),
                           ads::interstitial});
}
void MainMenu1::yes() {
    world().device().quit();
}
// The banners need no restoring, since exitbtn asks for the same two that start() shows.
void MainMenu1::no() {
    exitpanel->set_active(false);
}

void MainMenu1::setting() {
    Settingpannel->set_active(true);
    ads::request(world(), {ads::show(BannerPosition::TopLeft), ads::show(BannerPosition::TopRight)});
}
void MainMenu1::settingclose() {
    Settingpannel->set_active(false);
}

// The handlers musicon and musicOfff differ in spelling from the button objects musicOn and
// musicOff. musicOff is passed first as the one shown while the sound is on.
void MainMenu1::musicon() {
    switch_sound(world(), true, musicOff, musicOn);
}
void MainMenu1::musicOfff() {
    switch_sound(world(), false, musicOff, musicOn);
}

void MainMenu1::more() {
    world().device().open_url(moreUrl);
}
void MainMenu1::rateus() {
    // Adds the package identifier as the "id" query parameter, so the page address and the
    // identifier stay separate scene fields.
    world().device().open_url(engine::with_query_parameter(storeDetailsUrl, "id", applicationId));
}
void MainMenu1::pp() {
    world().device().open_url(privacyUrl);
}

void MainMenu1::describe(engine::Schema<MainMenu1>& s) {
    s.field("exitpanel", &MainMenu1::exitpanel);
    s.field("Settingpannel", &MainMenu1::Settingpannel);
    s.field("musicOn", &MainMenu1::musicOn);
    s.field("musicOff", &MainMenu1::musicOff);
    s.field("TotalCoins", &MainMenu1::TotalCoins);
    s.field("moreUrl", &MainMenu1::moreUrl);
    s.field("privacyUrl", &MainMenu1::privacyUrl);
    s.field("storeDetailsUrl", &MainMenu1::storeDetailsUrl);
    s.field("applicationId", &MainMenu1::applicationId);
    s.op("play", &MainMenu1::play);
    s.op("exitbtn", &MainMenu1::exitbtn);
    s.op("yes", &MainMenu1::yes);
    s.op("no", &MainMenu1::no);
    s.op("setting", &MainMenu1::setting);
    s.op("settingclose", &MainMenu1::settingclose);
    s.op("musicon", &MainMenu1::musicon);
    s.op("musicOfff", &MainMenu1::musicOfff);
    s.op("more", &MainMenu1::more);
    s.op("rateus", &MainMenu1::rateus);
    s.op("pp", &MainMenu1::pp);
}

ENGINE_REGISTER(MainMenu1);

} // namespace game
