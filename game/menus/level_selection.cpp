/*
 * Runs the hub's menus: start() paints the level buttons, badges and scheme marks from saved
 * state, and the operations listed in describe() then respond to the player. Choosing a level puts
 * its index in the static LevelNo, which outlives the scene change, before the Load sequence
 * brings in the gameplay scene. Panels are plain objects switched on and off, and the exit and
 * settings dialogs share two helpers that swap the advert banners. update() keeps the audio
 * volumes in line with the sliders.
 */
#include "game/menus/level_selection.h"

#include <stdexcept>

#include "game/menus/saved_keys.h"
#include "game/menus/sound_switch.h"
#include "game/services/ad_requests.h"
#include "platform/automation/recording.h"
#include "platform/core/world.h"
#include "platform/services/device.h"
#include "platform/vehicle/vehicle.h"

namespace game {

using engine::BannerPosition;

void LevelSelection::awake() {
    world().device().set_target_frame_rate(0);
}

void LevelSelection::start() {
    world().device().set_screen_never_sleeps(true);
    // Whatever time scale was in force on arrival, the hub starts at normal speed.
    clock().set_time_scale(1);
    // Unlocks only: a button whose level is not completed stays as the scene made it.
    for (int n = 0; n < LevelButton.length(); ++n) {
        // Entry n depends on the saved key for level index n: once level index 0 is completed,
        // LevelButton[0] opens and loses its lock overlay.
        if (!keys::level_completed(world(), n)) continue;
        LevelButton[n]->get_component<engine::Button>()->interactable = true;
        LevelButton[n]->child(1).set_active(false);
    }
    // Has to follow the unlock loop, because it reads the interactable flags set there; run
    // earlier, it would hide the badge of a button that is about to be unlocked.
    for (int n = 0; n < Playicon.length(); ++n) {
        engine::Object& icon = *Playicon[n];
        // A play badge on a button that cannot be pressed would invite to a locked level.
        auto button = icon.parent() ? icon.parent()->get_component<engine::Button>() : nullptr;
        // An icon without a parent, or whose parent has no Button, is judged by completion alone.
        // The loop only hides, so a badge left inactive by the scene stays inactive.
        if (keys::level_completed(world(), n) || (button && !button->interactable)) icon.set_active(false);
    }
    // Sets both states, so the result does not depend on how the scene left the icons.
    for (int n = 0; n < Doneicon.length(); ++n)
        Doneicon[n]->set_active(keys::level_completed(world(), n));
    mark_scheme();
    ads::request(world(), {ads::show(BannerPosition::Top)});
}

void LevelSelection::update() {
    // Set only on a change: the same value every frame would fill the trace with no news.
    double volume = soundSlider->value();
    if (engine::listener_volume(world()) != volume) engine::set_listener_volume(world(), volume);
    // A saved value other than 0 leaves the music source's volume alone. The sound buttons write
    // "Sound", not "Music", so they do not change this test.
    if (world().prefs().get(keys::kMusic) == 0) bgMusic->volume = musicSlider->value();
}

// The range check comes before any change, so a refused index leaves LevelNo, the clock and the
// loading panel as they were: 9 is accepted, 10 throws.
void LevelSelection::SelectLevel(int LevelS) {
    if (LevelS < 0 || LevelS >= kLevelCount)
        throw std::invalid_argument("SelectLevel: level index " + std::to_string(LevelS) + " outside 0.." +
                                    std::to_string(kLastLevel));
    LevelNo = LevelS;
    clock().set_time_scale(1);
    Loading->set_active(true);
    // Load is handed over as a sequence object because describe() does not register it for
    // starting by name.
    start_sequence(Load(), "Load");
}

// The load is requested before the wait, so it overlaps the 0.05 second pause; activation is
// granted after the pause.
engine::Sequence LevelSelection::Load() {
    auto op = world().load_scene_async("scene_day");
    co_await engine::wait(0.05);
    op->allow_activation = true;
}

// The panels form a path: mainmenu, modePanel, levelPanel. This method and the next three each
// move one step along it, hiding the panel they leave and showing its neighbour.
void LevelSelection::play() {
    mainmenu->set_active(false);
    modePanel->set_active(true);
}
void LevelSelection::career_mode() {
    modePanel->set_active(false);
    levelPanel->set_active(true);
}
void LevelSelection::back_Level() {
    modePanel->set_active(true);
    levelPanel->set_active(false);
}
void LevelSelection::back_mood() {
    modePanel->set_active(false);
    mainmenu->set_active(true);
}

// Takes the Loading panel down but does not raise it, so a caller that wants it seen during the 2
// seconds must show it first.
engine::Sequence LevelSelection::ModeWait() {
    co_await engine::wait(2.0);
    ads::request(world(), {ads::interstitial});
    Loading->set_active(false);
    levelPanel->set_active(true);
}

// Raises and lowers the Loading panel itself, and leaves the menu panels as they are, unlike
// ModeWait, which opens the level panel.
engine::Sequence LevelSelection::ModeBackWait() {
    Loading->set_active(true);
    co_await engine::wait(3.0);
    ads::request(world(), {ads::interstitial});
    Loading->set_active(false);
}

// A dialog covers the top banner and brings a rectangle advert with it.
void LevelSelection::dialog_banners() {
    ads::request(world(), {ads::hide(BannerPosition::Top), ads::show(BannerPosition::TopLeft),
                           ads::show_rectangle(BannerPosition::BottomLeft)});
}
// Undoes dialog_banners by hiding both positions it filled, the rectangle's included. A dialog's
// open and close methods must use the two helpers as a pair to get the top banner back.
void LevelSelection::closed_dialog_banners() {
    ads::request(world(), {ads::hide(BannerPosition::BottomLeft), ads::hide(BannerPosition::TopLeft),
                           ads::show(BannerPosition::Top)});
}

void LevelSelection::exit() {
    exitpanel->set_active(true);
    dialog_banners();
}
void LevelSelection::exitclose() {
    exitpanel->set_active(false);
    closed_dialog_banners();
}
void LevelSelection::quit() {
    world().device().quit();
}
void LevelSelection::setting() {
    settings->set_active(true);
    dialog_banners();
}
void LevelSelection::settingclose() {
    closed_dialog_banners();
    settings->set_active(false);
}

// In both sound handlers musicoff goes first, as the object shown while the sound is on; swapping
// the arguments would show the wrong button.
void LevelSelection::musicOnn() {
    switch_sound(world(), true, musicoff, musicon);
}
void LevelSelection::musicOfff() {
    switch_sound(world(), false, musicoff, musicon);
}

void LevelSelection::More() {
    world().device().open_url(moreUrl);
}
void LevelSelection::Rate_Us() {
    world().device().open_url(rateUsUrl);
}
void LevelSelection::Privacy() {
    world().device().open_url(privacyUrl);
}
// The address comes from the caller here, not from a field as with the three links above.
void LevelSelection::Ad(std::string link) {
    world().device().open_url(link);
}

// Schemes 0 to 3 are accepted; another index is ignored without an error. The marks are redrawn
// after the change because mark_scheme reads the scheme back from the vehicle kit.
void LevelSelection::SetMobileController(int index) {
    if (index < 0 || index > 3) return;
    world().system<engine::VehicleKit>().set_control_scheme(index);
    mark_scheme();
}

// With scheme 2 chosen, entry 2 is shown and the rest are hidden. A scheme with no matching entry
// leaves all marks off.
void LevelSelection::mark_scheme() {
    int chosen = world().system<engine::VehicleKit>().control_scheme();
    for (int k = 0; k < schemeMarks.length(); ++k)
        schemeMarks[k]->set_active(k == chosen);
}

void LevelSelection::Garage() {
    world().load_scene("VehicleSelectionN");
}

void LevelSelection::describe(engine::Schema<LevelSelection>& s) {
    s.static_field("LevelNo", &LevelSelection::LevelNo);
    s.field("LevelButton", &LevelSelection::LevelButton);
    s.field("Playicon", &LevelSelection::Playicon);
    s.field("Doneicon", &LevelSelection::Doneicon);
    s.field("mainmenu", &LevelSelection::mainmenu);
    s.field("modePanel", &LevelSelection::modePanel);
    s.field("levelPanel", &LevelSelection::levelPanel);
    s.field("exitpanel", &LevelSelection::exitpanel);
    s.field("settings", &LevelSelection::settings);
    s.field("musicoff", &LevelSelection::musicoff);
    s.field("musicon", &LevelSelection::musicon);
    s.field("Loading", &LevelSelection::Loading);
    s.field("soundSlider", &LevelSelection::soundSlider);
    s.field("musicSlider", &LevelSelection::musicSlider);
    s.field("bgMusic", &LevelSelection::bgMusic);
    s.field("schemeMarks", &LevelSelection::schemeMarks);
    s.field("moreUrl", &LevelSelection::moreUrl);
    s.field("rateUsUrl", &LevelSelection::rateUsUrl);
    s.field("privacyUrl", &LevelSelection::privacyUrl);
    s.op("SelectLevel", &LevelSelection::SelectLevel);
    s.op("play", &LevelSelection::play);
    s.op("career_mode", &LevelSelection::career_mode);
    s.op("back_Level", &LevelSelection::back_Level);
    s.op("back_mood", &LevelSelection::back_mood);
    s.op("ModeWait", &LevelSelection::ModeWait);
    s.op("ModeBackWait", &LevelSelection::ModeBackWait);
    s.op("exit", &LevelSelection::exit);
    s.op("exitclose", &LevelSelection::exitclose);
    s.op("quit", &LevelSelection::quit);
    s.op("setting", &LevelSelection::setting);
    s.op("settingclose", &LevelSelection::settingclose);
    s.op("musicOnn", &LevelSelection::musicOnn);
    s.op("musicOfff", &LevelSelection::musicOfff);
    s.op("More", &LevelSelection::More);
    s.op("Rate_Us", &LevelSelection::Rate_Us);
    s.op("Privacy", &LevelSelection::Privacy);
    s.op("Ad", &LevelSelection::Ad);
    s.op("SetMobileController", &LevelSelection::SetMobileController);
    s.op("Garage", &LevelSelection::Garage);
}

ENGINE_REGISTER(LevelSelection);

void set_level_from_outside(engine::World& world, int index) {
    // Both names are looked up as text, so they must match the registered class and the
    // static_field name in describe().
    engine::set_static_from_outside(world, "LevelSelection", "LevelNo", index);
}

} // namespace game
