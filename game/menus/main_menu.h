#pragma once
#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

// The second main menu ("MainMenu1"): the cash balance, the way on to vehicle selection, an exit
// dialog, a settings dialog with the sound buttons, and three links.
class MainMenu1 : public engine::Behaviour {
public:
    engine::Ref<engine::Object> exitpanel;
    engine::Ref<engine::Object> Settingpannel;
    engine::Ref<engine::Object> musicOn;  // shown while the sound is off
    engine::Ref<engine::Object> musicOff; // shown while the sound is on
    engine::Ref<engine::Text> TotalCoins;
    // The links: the developer's store page, the privacy policy, and the store's details page
    // that `rateus` opens for this application's package identifier.
    std::string moreUrl;
    std::string privacyUrl;
    std::string storeDetailsUrl;
    std::string applicationId;

    void start() override;

    void play();
    void exitbtn();
    void yes();
    void no();
    void setting();
    void settingclose();
    void musicon();
    void musicOfff();
    void more();
    void rateus();
    void pp();

    static void describe(engine::Schema<MainMenu1>& s);
};

} // namespace game
