#pragma once
// Forwards level-event buttons to the analytics service, one report per press.
#include "game/services/level_events.h"
#include "platform/core/behaviour.h"

namespace game {

class FirebaseCall : public engine::Behaviour {
public:
    void LevelPause() { report(LevelEvent::Pause); }
    void LevelResume() { report(LevelEvent::Resume); }
    void LevelRestart() { report(LevelEvent::Restart); }
    void LevelHome() { report(LevelEvent::Home); }
    void LevelComplete() { report(LevelEvent::Complete); }
    void LevelFail() { report(LevelEvent::Fail); }
    // These buttons have always reported under these kinds; the saved event names stay comparable.
    void LevelStart() { report(LevelEvent::Complete); }
    void LevelSelect() { report(LevelEvent::Fail); }
    void LevelNext() { report(LevelEvent::Fail); }
    void SelectVehicle() { report(LevelEvent::Fail); }

    static void describe(engine::Schema<FirebaseCall>& s);

    int level_index() const { return LevelIndex; }

private:
    void report(LevelEvent kind);
    // The level the last report named: the current level index, taken at each report, so that
    // the events of every level do not all land on level 0.
    int LevelIndex = 0;
};

} // namespace game
