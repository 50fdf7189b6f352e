// The dashboard buttons and the game's effects on the driving camera's view switch.
#include "game/controls/music_cntrl.h"
#include "game/level/game_manager.h"

namespace game {

namespace {
// What each view does to the mirror view: -1 off, 1 on, 0 unchanged.
constexpr std::array<int, 6> kMirrorRule{-1, 1, -1, 0, 0, -1};
} // namespace

// The three indicator modes share one ticking sound; switching straight from one mode to
// another keeps it running and plays only the new mode's sound.
void GameManager::indicator(bool GameManager::*own, void (MusicCntrl::*on)(), void (MusicCntrl::*off)()) {
    bool now = !(this->*own);
    left = right = hazards = false;
    this->*own = now;
    indicatorSound->set_active(now);
    // The modes' lamps going dark before the one coming on: the scene may hang a lamp on two
    // modes (the hazards light both sides), and switching straight between them leaves it lit.
    const bool modes[] = {left, right, hazards};
    for (bool lit : {false, true})
        for (std::size_t i = 0; i < indicatorLamps.size() && i < std::size(modes); ++i)
            if (modes[i] == lit && indicatorLamps[i].get()) indicatorLamps[i]->set_active(lit);
    MusicCntrl& director = *MusicCntrl::instance;
    (director.*(now ? on : off))();
}

void GameManager::Indicator_Left() {
    indicator(&GameManager::left, &MusicCntrl::LeftIndicatorON, &MusicCntrl::LeftIndicatorOFF);
}
void GameManager::Indicator_Right() {
    indicator(&GameManager::right, &MusicCntrl::RightIndicatorON, &MusicCntrl::RightIndicatorOFF);
}
void GameManager::Indicator_Hazard() {
    indicator(&GameManager::hazards, &MusicCntrl::HazardsON, &MusicCntrl::HazardsOFF);
}

void GameManager::HeadLights() {
    headlights = !headlights;
    for (std::size_t lamp = 0; lamp < 2; ++lamp)
        hedlightsObjects->child(lamp).get_component<engine::Light>()->set_enabled(headlights);
}

void GameManager::Horn() {
    bool second = horn;
    horn = !horn;
    second ? MusicCntrl::instance->Horn2() : MusicCntrl::instance->Horn1();
}

void GameManager::ReverseSound() {
    reverseSound->set_active(true);
}
void GameManager::ReverseSound_off() {
    reverseSound->set_active(false);
}
void GameManager::BusMirrors() {
    busmirrors->set_active(true);
}

// The driving camera lives on the rig; a scene that puts it on the camera object works too.
void GameManager::watch_view_switch() {
    for (engine::Object* holder : {rccCamera.get(), rcc_cam.get()}) {
        engine::DrivingCamera* camera =
            holder ? holder->get_component<engine::DrivingCamera>().get() : nullptr;
        if (!camera) continue;
        camera->on_step([self = engine::Ref<GameManager>(this)](const engine::DrivingCamera::Step& step) {
            if (GameManager* gm = self.get()) gm->view_step(step);
        });
        return;
    }
}

// Runs inside the kit's switch loop, so nothing here may throw and cut the switch short.
void GameManager::view_step(const engine::DrivingCamera::Step& step) {
    if (MusicCntrl* director = MusicCntrl::instance.get()) director->CameraChange();
    if (!step.selected) return;
    GameManager* gm = Instance.get();
    engine::Object* mirrors = gm ? gm->busmirrors.get() : nullptr;
    int rule = kMirrorRule[static_cast<std::size_t>(step.view)];
    if (mirrors && rule != 0) mirrors->set_active(rule > 0);
}

} // namespace game
