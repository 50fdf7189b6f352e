#pragma once
#include <string>

#include "platform/components/audio.h"
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

// Levels 1 to 10 have the level indices 0 to 9; every per-level array of the gameplay scene has
// one entry per level.
inline constexpr int kLevelCount = 10;

// The level selection hub. LevelNo is the chosen level index (0 = level 1 .. 9 = level 10); it
// lives for the whole run and every gameplay behaviour reads it.
class LevelSelection : public engine::Behaviour {
public:
    static inline int LevelNo = 0;
    // Entry n unlocks once level index n is completed; child 1 of each entry is its lock overlay.
    engine::Refs<engine::Object> LevelButton;
    engine::Refs<engine::Object> Playicon; // entry n hides once level index n is completed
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
    // The addresses of the link buttons.
    std::string moreUrl;
    std::string rateUsUrl;
    std::string privacyUrl;

    void awake() override;
    void start() override;
    void update() override;

    // A level index outside 0..9 is refused: the gameplay scene could not start it.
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

    static void describe(engine::Schema<LevelSelection>& s);

private:
    engine::Sequence Load();
    void dialog_banners();
    void closed_dialog_banners();
};

} // namespace game
