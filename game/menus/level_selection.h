#pragma once
#include <string>

#include "game/level_index.h"
#include "platform/components/audio.h"
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

// The level selection hub. It sets LevelNo, the chosen level index (see level_index.h).
class LevelSelection : public engine::Behaviour, public CurrentLevel {
public:
    // Entry n unlocks once level index n is completed; child 1 of each entry is its lock overlay.
    engine::Refs<engine::Object> LevelButton;
    engine::Refs<engine::Object> Playicon; // entry n hides once level index n is completed
    engine::Refs<engine::Object> Doneicon; // entry n shows once level index n is completed
    engine::Ref<engine::Object> mainmenu;
    engine::Ref<engine::Object> modePanel;
    engine::Ref<engine::Object> levelPanel;
    engine::Ref<engine::Object> exitpanel;
    engine::Ref<engine::Object> settings;
    engine::Ref<engine::Object> musicoff; // shown while the sound is on
    engine::Ref<engine::Object> musicon;  // shown while the sound is off
    engine::Ref<engine::Object> Loading;
    engine::Ref<engine::Slider> soundSlider;
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::AudioSource> bgMusic;
    // Entry k is shown while control scheme k is the chosen one.
    engine::Refs<engine::Object> schemeMarks;
    // The addresses of the link buttons.
    std::string moreUrl;
    std::string rateUsUrl;
    std::string privacyUrl;

    void awake() override;
    void start() override;
    void update() override;

    // A level index outside 0..9 is refused as a wrong argument (logged): the gameplay scene
    // could not start it, and unlike a missing reference it is a fault of the scene's binding.
    void SelectLevel(int LevelS);
    void play();
    void career_mode();
    void back_Level();
    void back_mood();
    engine::Sequence ModeWait();
    engine::Sequence ModeBackWait();
    void exit();
    void exitclose();
    void quit();
    void setting();
    void settingclose();
    void musicOnn();
    void musicOfff();
    void More();
    void Rate_Us();
    void Privacy();
    void Ad(std::string link);
    void SetMobileController(int index);
    // The garage: the shop, where the cash the levels paid buys vehicles.
    void Garage();

    static void describe(engine::Schema<LevelSelection>& s);

private:
    engine::Sequence Load();
    void dialog_banners();
    void closed_dialog_banners();
    void mark_scheme();
};

// Sets the chosen level index as a change from outside the game (the driver's "load" with a level),
// so that a recording repeats it.
void set_level_from_outside(engine::World& world, int index);

} // namespace game
