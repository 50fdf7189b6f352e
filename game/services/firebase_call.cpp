/*
 * Turns a button press into an analytics report: the level number is read at that moment, joined
 * to the event's name and passed to the world's analytics.
 */
#include "game/services/firebase_call.h"

#include <string>

#include "game/level_index.h"
#include "platform/core/world.h"
#include "platform/services/analytics.h"

namespace game {

void FirebaseCall::report(LevelEvent kind) {
    // Stored before the name is built, so level_index() agrees with the event sent; level 3 with
    // Pause reports "level_pause_3".
    LevelIndex = CurrentLevel::LevelNo;
    world().analytics().report(level_event_name(kind, std::to_string(LevelIndex)));
}

void FirebaseCall::describe(engine::Schema<FirebaseCall>& s) {
    s.state("LevelIndex", &FirebaseCall::LevelIndex);
    s.op("LevelPause", &FirebaseCall::LevelPause);
    s.op("LevelResume", &FirebaseCall::LevelResume);
    s.op("LevelRestart", &FirebaseCall::LevelRestart);
    s.op("LevelHome", &FirebaseCall::LevelHome);
    s.op("LevelComplete", &FirebaseCall::LevelComplete);
    s.op("LevelFail", &FirebaseCall::LevelFail);
    s.op("LevelStart", &FirebaseCall::LevelStart);
    s.op("LevelSelect", &FirebaseCall::LevelSelect);
    s.op("LevelNext", &FirebaseCall::LevelNext);
    s.op("SelectVehicle", &FirebaseCall::SelectVehicle);
}

ENGINE_REGISTER(FirebaseCall);

} // namespace game
