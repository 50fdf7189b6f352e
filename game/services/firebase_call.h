#pragma once
// Forwards level-event buttons to the analytics service, one report per press.
#include "platform/core/behaviour.h"
#include "platform/services/analytics.h"

namespace game {

class FirebaseCall : public engine::Behaviour {
public:
    void LevelPause() { report(engine::LevelEvent::Pause); }
    void LevelResume() { report(engine::LevelEvent::Resume); }
    void LevelRestart() { report(engine::LevelEvent::Restart); }
    void LevelHome() { report(engine::LevelEvent::Home); }
    void LevelComplete() { report(engine::LevelEvent::Complete); }
    void LevelFail() { report(engine::LevelEvent::Fail); }
    // These buttons have always reported under these kinds; the saved event names stay comparable.
    void LevelStart() { report(engine::LevelEvent::Complete); }
    void LevelSelect() { report(engine::LevelEvent::Fail); }
    void LevelNext() { report(engine::LevelEvent::Fail); }
    void SelectVehicle() { report(engine::LevelEvent::Fail); }

    static void describe(engine::Schema<FirebaseCall>& s);

    int level_index() const { return LevelIndex; }

private:
    void report(engine::LevelEvent kind);
    // The level the last report named: the current level index, taken at each report, so that
    // the events of every level do not all land on level 0.
    int LevelIndex = 0;
};

} // namespace game
